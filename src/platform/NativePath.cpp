#include "platform/NativePath.h"

#include "platform/RuntimeError.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QString winePrefix() {
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty())
        prefix = QDir::homePath() + QStringLiteral("/.wine");
    while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return prefix;
}

namespace {

bool isDriveLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The folder that a drive letter stands for, or raises 76.
QString driveRoot(QChar letter) {
    const QString prefix = winePrefix();
    const QString lower = QString(letter).toLower();
    const QString device = prefix + QStringLiteral("/dosdevices/") + lower + QLatin1Char(':');
    if (QFileInfo(device).isDir())
        return device;
    if (lower == QLatin1String("c")) {
        const QString driveC = prefix + QStringLiteral("/drive_c");
        if (QFileInfo(driveC).isDir())
            return driveC;
    }
    raise(ERR_PATH_NOT_FOUND);
}

// Appends the components of `rest` to `base`, each matched without regard to case while the
// folders exist.
QString appendComponents(QString base, const QString& rest) {
    const QStringList parts = rest.split(QLatin1Char('/'));
    bool matching = true;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QString& part = parts[k];
        if (part.isEmpty() && k != parts.size() - 1)
            continue; // doubled separators name the same folder
        QString chosen = part;
        if (matching && !part.isEmpty() && part != QLatin1String(".") &&
            part != QLatin1String("..")) {
            const QString folder = base;
            if (!QFileInfo::exists(folder + QLatin1Char('/') + part)) {
                QDir dir(folder);
                const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot);
                bool found = false;
                for (const QString& name : names) {
                    if (name.compare(part, Qt::CaseInsensitive) == 0) {
                        chosen = name;
                        found = true;
                        break;
                    }
                }
                if (!found)
                    matching = false;
            }
        }
        if (base.endsWith(QLatin1Char('/')))
            base += chosen;
        else
            base += QLatin1Char('/') + chosen;
    }
    return base;
}

} // namespace

QString toNativePath(const QString& programPath) {
    QString path = programPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.size() >= 2 && path[1] == QLatin1Char(':') && isDriveLetter(path[0])) {
        const QString root = driveRoot(path[0]);
        QString rest = path.mid(2);
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        if (rest.isEmpty())
            return root;
        return appendComponents(root, rest);
    }
    if (path.startsWith(QLatin1Char('/'))) {
        QString rest = path.mid(1);
        if (rest.isEmpty())
            return path;
        return appendComponents(QStringLiteral("/"), rest);
    }
    if (path.isEmpty())
        return path;
    // Relative paths are matched from the current folder but stay relative.
    const QString matched = appendComponents(QDir::currentPath(), path);
    const QString current = QDir::currentPath();
    if (matched.startsWith(current + QLatin1Char('/')))
        return matched.mid(current.size() + 1);
    return path;
}

} // namespace platform
