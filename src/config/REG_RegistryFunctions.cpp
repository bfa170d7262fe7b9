/*
 * Reads a registry value with two queries, the first for its type and size and the second for its
 * data, and turns the stored result into text on request.
 */
#include "config/REG_RegistryFunctions.h"

#include "platform/Registry.h"
#include "platform/RuntimeError.h"

#include <QByteArray>

namespace {
// The leftmost n bytes; a negative n is an invalid call, as for text.
QByteArray leftBytes(const QByteArray& bytes, int64_t n) {
    if (n < 0)
        platform::raise(platform::ERR_INVALID_CALL);
    return bytes.left(static_cast<qsizetype>(n));
}
} // namespace

int32_t REG_ReadValue(int32_t hKey, QString valueName, QVariant& value) {
    int32_t status = 0;
    try {
        uint32_t type = 0;
        uint32_t size = 0;
        status = platform::RegQueryValueExA(hKey, valueName, nullptr, &type, nullptr, &size);
        if (status != 0)
            return status;
        switch (type) {
        case platform::REG_SZ: {
            QByteArray buffer(static_cast<qsizetype>(size), '\0');
            status =
                platform::RegQueryValueExA(hKey, valueName, nullptr, &type, buffer.data(), &size);
            // The size counts the closing zero: "C:\Game" comes as 8 bytes and gives 7. A size of
            // 0 asks for -1 bytes, which raises an error caught below, so the value stays as it
            // was.
            if (status == 0)
                value = QString::fromUtf8(leftBytes(buffer, static_cast<int64_t>(size) - 1));
            else
                value = QString();
            return status;
        }
        case platform::REG_DWORD: {
            int32_t number = 0;
            // The size goes in as the room available and comes back as the bytes used, so it is
            // set again before the second query.
            size = sizeof number;
            status = platform::RegQueryValueExA(hKey, valueName, nullptr, &type, &number, &size);
            if (status == 0)
                value = number;
            return status;
        }
        default:
            return -1;
        }
    } catch (const platform::RuntimeError&) {
        // The status may be 0 here although no value was stored.
        return status;
    } catch (const std::bad_alloc&) {
        return status;
    }
}

QString REG_ValueText(const QVariant& value) {
    if (value.typeId() == QMetaType::Int)
        return QString::number(value.toInt());
    return value.toString();
}
