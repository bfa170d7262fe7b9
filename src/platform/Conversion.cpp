/*
 * Turns a text into a 16-bit integer or raises a type mismatch or an overflow. CInt trims blanks,
 * then sends a text marked with "&" to fromRadix, which reads the digits as a bit pattern. Other
 * text is first checked by hand against the decimal form, and only then read as a double, bounded
 * and rounded.
 */
#include "platform/Conversion.h"

#include "platform/RuntimeError.h"

#include <QByteArray>
#include <QStringView>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace platform {

namespace {
inline bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
inline bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// bits16 and bits32 are the greatest digit counts, not bit counts, for a 16-bit and a 32-bit
// pattern.
int16_t fromRadix(QStringView digits, int radix, int bits16, int bits32) {
    if (digits.isEmpty() || digits.size() > bits32)
        raise(ERR_TYPE_MISMATCH);
    int64_t value = 0;
    for (QChar c : digits) {
        const char16_t u = c.toLower().unicode();
        // 99 exceeds both radixes, so a foreign character fails the same test as an 8 in an octal
        // number.
        const int d = (u >= u'0' && u <= u'9')   ? u - u'0'
                      : (u >= u'a' && u <= u'f') ? u - u'a' + 10
                                                 : 99;
        if (d >= radix)
            raise(ERR_TYPE_MISMATCH);
        value = value * radix + d;
    }
    // The count of digits, leading zeros included, picks the width: "FFFF" is -1 here, while
    // "0FFFF" goes on as the 32-bit 65535.
    if (digits.size() <= bits16) {
        if (value > 0xFFFF)
            raise(ERR_OVERFLOW); // six octal digits can reach past 16 bits
        return static_cast<int16_t>(static_cast<uint16_t>(value));
    }
    // Only octal gets here: eleven digits can hold 33 bits, eight hex digits just 32.
    if (value > 0xFFFFFFFFLL)
        raise(ERR_OVERFLOW);
    return toInt16(static_cast<int32_t>(static_cast<uint32_t>(value)));
}
} // namespace

int16_t CInt(const QString& text) {
    QStringView s(text);
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    s = s.sliced(b, e - b);
    if (s.isEmpty())
        raise(ERR_TYPE_MISMATCH);

    // A lone "&" falls through to the decimal check, which refuses it for want of digits.
    if (s.size() >= 2 && s[0] == QLatin1Char('&')) {
        const QChar kind = s[1].toUpper();
        if (kind == QLatin1Char('H'))
            return fromRadix(s.sliced(2), 16, 4, 8);
        if (kind == QLatin1Char('O'))
            return fromRadix(s.sliced(2), 8, 6, 11);
        raise(ERR_TYPE_MISMATCH);
    }

    // Decimal: [sign] digits [. digits] [e [sign] digits], at least one digit before the exponent.
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))
        ++i;
    qsizetype mantissaDigits = 0;
    while (i < n && isDigit(s[i]))
        ++i, ++mantissaDigits;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(s[i]))
            ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        raise(ERR_TYPE_MISMATCH);
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            raise(ERR_TYPE_MISMATCH);
    }
    // Whatever the form did not consume is refused, such as the comma in "1,5".
    if (i != n)
        raise(ERR_TYPE_MISMATCH);

    // The form was checked above; from_chars reads it the same in every locale.
    const QByteArray ascii = (s[0] == QLatin1Char('+') ? s.sliced(1) : s).toLatin1();
    double value = 0;
    const auto [ptr, ec] =
        std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    // value is not set in this case, so the exponent's sign decides: "1e-400" gives 0, "1e400"
    // overflows.
    if (ec == std::errc::result_out_of_range) {
        // Too small to tell from 0, or too large for any integer.
        const qsizetype expAt = std::max(ascii.indexOf('e'), ascii.indexOf('E'));
        // The search starts at the exponent, so the leading minus of "-1e400" is not taken for its
        // sign.
        if (expAt >= 0 && ascii.indexOf('-', expAt) > expAt)
            return 0;
        raise(ERR_OVERFLOW);
    }
    if (ec != std::errc() || ptr != ascii.constData() + ascii.size())
        raise(ERR_TYPE_MISMATCH);
    // A coarse bound before rounding; 40000 passes it and is left to roundToInt16.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        raise(ERR_OVERFLOW);
    return roundToInt16(value);
}

} // namespace platform
