#pragma once
// `quillmere --verify [FOLDER]`: every installed folder entry of the collection in FOLDER (a
// native path) compared with its pack, byte for byte; one line per difference, then a summary.
// It writes nothing: no record, no state folder, nothing in the game's folders.

#include <QString>

struct CHK_VerifyReport {
    QString text;     // the lines and the summary, each ending with a line end
    int exitCode = 0; // 0 all match, 1 differences, 2 the collection or levels folder unreadable
};

CHK_VerifyReport CHK_VerifyCollection(const QString& folder);
