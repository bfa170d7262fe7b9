#pragma once
// How a file name on disk is matched against the name the program asks for, as Wine matches
// them: without regard to letter case, but only where both are valid text. A name holding bytes
// that are not valid UTF-8 is matched by its bytes alone, so it is never taken for another name
// whose text decodes the same way (a byte 0xFF and the character U+FFFD that stands in for it
// when the bytes are shown).

#include <QByteArray>
#include <QByteArrayView>

namespace platform {

// The key under which the name is matched: two names match exactly when their keys are equal
// (for an index of a folder's names). Valid UTF-8 gives its case-folded text, any other name its
// bytes; the two kinds never share a key.
QByteArray nameMatchKey(QByteArrayView name);

// Whether the two names match: equal bytes, or both valid UTF-8 and equal without regard to
// letter case.
bool namesMatch(QByteArrayView a, QByteArrayView b);

} // namespace platform
