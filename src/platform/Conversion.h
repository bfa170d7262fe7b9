#pragma once
// The runtime's conversion of a text to a 16-bit integer (CInt).
//
// Accepted, with spaces or tabs allowed before and after:
//   - a decimal number: an optional sign (+ or -), digits with an optional fraction after a
//     point (".5" and "5." too), an optional exponent (e or E, optional sign, digits): "+5",
//     "-12", "2.5", "1e2" (100), "1.5E+1" (15);
//   - a hexadecimal or octal number in the runtime's literal form, "&H" or "&O" then digits (case
//     does not matter): up to 4 hex / 6 octal digits are a 16-bit pattern (&HFFFF is -1), up to 8
//     hex / 11 octal digits a 32-bit one (&H10000 is 65536, which then overflows).
// A fraction is rounded to the nearest integer, halves to the even one (2.5 -> 2, 3.5 -> 4).
// Errors: 13 (type mismatch) for anything else, the empty text and spaces alone included; the
// point is the only decimal separator and thousands separators or currency signs are not taken.
// 6 (overflow) when the rounded value lies outside -32,768..32,767.

#include <QString>
#include <cstdint>

namespace platform {

int16_t CInt(const QString& text);

} // namespace platform
