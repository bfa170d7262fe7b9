#include "platform/NativePath.h"

namespace platform {

QString toNativePath(const QString& programPath) {
    QString path = programPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

} // namespace platform
