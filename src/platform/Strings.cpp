/*
 * Slices, searches and trims strings with positions that count from 1, turning them into the
 * 0-based offsets QString uses. Arguments are 64-bit and are compared with the string's size
 * before being narrowed to qsizetype, so an oversized value shortens the result instead of
 * wrapping.
 */
#include "platform/Strings.h"

#include "platform/RuntimeError.h"

namespace platform {

QString Left(const QString& s, int64_t n) {
    if (n < 0)
        raise(ERR_INVALID_CALL);
    return n >= s.size() ? s : s.left(static_cast<qsizetype>(n));
}

QString Right(const QString& s, int64_t n) {
    if (n < 0)
        raise(ERR_INVALID_CALL);
    return n >= s.size() ? s : s.right(static_cast<qsizetype>(n));
}

// The length is compared with what is left after the start, not added to it, so a huge n cannot
// overflow. Mid("abcd", 3, 9) has from = 2 and 9 >= 2, which gives "cd".
QString Mid(const QString& s, int64_t start, int64_t n) {
    if (start < 1)
        raise(ERR_INVALID_CALL);
    if (start > s.size())
        return QString();
    const qsizetype from = static_cast<qsizetype>(start - 1);
    if (n < 0 || n >= s.size() - from)
        return s.mid(from);
    return s.mid(from, static_cast<qsizetype>(n));
}

int64_t InStr(int64_t start, const QString& s, const QString& needle) {
    if (start < 1)
        raise(ERR_INVALID_CALL);
    // This test comes first, so even an empty needle gives 0 beyond the end.
    if (start > s.size())
        return 0;
    const qsizetype at = s.indexOf(needle, static_cast<qsizetype>(start - 1));
    return at < 0 ? 0 : at + 1;
}

QString LTrim(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString RTrim(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString Trim(const QString& s) {
    return LTrim(RTrim(s));
}

} // namespace platform
