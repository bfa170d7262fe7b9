#pragma once
// Text files of the program (the catalog, the configuration) are prepared by hand in whatever
// editor the author had: older ones save them in the Windows ANSI code page, newer ones in UTF-8.
// A file is taken as UTF-8 when all of it is valid UTF-8 (a leading byte-order mark is skipped);
// otherwise every byte is one Windows-1252 character.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

QString decodeText(const QByteArray& bytes);

// The Windows-1252 reading of the bytes alone (each byte one character).
QString decodeWindows1252(QByteArrayView bytes);

// One item of a file already judged as a whole: UTF-8 (`utf8`) or Windows-1252. Inside the file a
// leading U+FEFF of an item is a character like any other and is kept.
QString decodeItem(QByteArrayView item, bool utf8);

} // namespace platform
