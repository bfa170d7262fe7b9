#pragma once
// The runtime's string functions, with its argument checks: a negative length or a start below 1
// is an invalid call (error 5). Positions count from 1; lengths and positions count UTF-16 units.

#include <QString>
#include <cstdint>

namespace platform {

QString Left(const QString& s, int64_t n);
QString Right(const QString& s, int64_t n);
// At most n characters from position start (1-based); n < 0 means "to the end".
QString Mid(const QString& s, int64_t start, int64_t n = -1);
// Position (1-based) of needle in s at or after start, 0 when absent or start is beyond the end.
int64_t InStr(int64_t start, const QString& s, const QString& needle);
// Trimming removes spaces (U+0020) only.
QString Trim(const QString& s);
QString LTrim(const QString& s);
QString RTrim(const QString& s);

} // namespace platform
