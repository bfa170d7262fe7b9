#pragma once
// Reads one value of an open registry key.

#include <QString>
#include <QVariant>
#include <cstdint>

// Status 0 and the value (a text for REG_SZ, a 32-bit integer for REG_DWORD), the registry's own
// status when a call fails (the value is then left as it was, or made empty when the second read
// of a text fails), or -1 for a value of any other type (left as it was). A run-time error inside
// ends the read quietly with the status of the last registry call.
int32_t REG_ReadValue(int32_t hKey, QString valueName, QVariant& value);

// A value that REG_ReadValue gave, as text: nothing gives the empty text, a text stays as it is,
// a 32-bit integer gives its decimal digits.
QString REG_ValueText(const QVariant& value);
