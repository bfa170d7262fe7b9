#pragma once
// The case-free match of a name in a folder (the rule of platform/NameMatch.h), with an index of a
// folder's names for the open batch (platform/Batch.h). Without an index every name that is not
// there as written costs a listing of the folder; within a batch a folder is listed once, its
// names kept by their folded form, and the batch's own changes are noted as it makes them, so a
// run over many entries into a levels folder of many folders lists that folder once.

#include <QByteArray>
#include <sys/stat.h>

namespace platform::shell {

// The name in the open folder `dir` that matches `name` (namesMatch, NameMatch.h: without regard
// to letter case where both are valid text, by the bytes otherwise): `name` itself when it is
// there (or nothing matches), else the first match in byte order.
QByteArray matchName(int dir, const QByteArray& name);
// The same, with the look it took at the name it gives: `error` 0 and `st` filled (a link not
// followed), else the errno value of that look.
QByteArray matchName(int dir, const QByteArray& name, struct stat& st, int& error);

// The name in the open folder `dir` that matches `name` without regard to case, first in byte
// order; `name` itself when none matches. Within a batch it comes from the batch's index of the
// folder (listed now when the batch has none, or when the folder was changed by others since);
// otherwise, or when the folder cannot be listed for the index, the folder is listed for it.
QByteArray caseFreeMatch(int dir, const QByteArray& name);

// After the batch has made, renamed or removed `name` (any letter case) in the open folder `dir`:
// the index keeps the names of that folded form that are there now.
void noteNameChanged(int dir, const QByteArray& name);

// How many times a folder was listed for the case-free match, since the program started.
int caseFreeListings();

} // namespace platform::shell
