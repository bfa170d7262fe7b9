/*
 * Builds keys whose first byte, B or T, keeps raw bytes and folded text apart.
 */
#include "platform/NameMatch.h"

#include <QString>

namespace platform {

QByteArray nameMatchKey(QByteArrayView name) {
    if (!name.isValidUtf8())
        return QByteArray(1, 'B') + name.toByteArray();
    return QByteArray(1, 'T') + QString::fromUtf8(name).toCaseFolded().toUtf8();
}

bool namesMatch(QByteArrayView a, QByteArrayView b) {
    // Equal bytes settle it without building either key.
    return a == b || nameMatchKey(a) == nameMatchKey(b);
}

} // namespace platform
