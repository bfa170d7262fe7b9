#include "fileops/PackageSafety.h"

#include "config/GEN_ProcessRegistry.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/NativePath.h"
#include "platform/RuntimeError.h"
#include "platform/gui/MsgBox.h"

#include <QFileInfo>
#include <QRegularExpression>

QString PKG_PackageProblem(const QString& package) {
    if (package.trimmed().isEmpty())
        return QStringLiteral("Its package name is empty, so it would name the whole folder "
                              "instead of the entry's own.");
    if (package.size() >= 2 && package[1] == QLatin1Char(':') && package[0].isLetter())
        return QStringLiteral("Its package name \"%1\" names a drive; it must be a name beside "
                              "the program.")
            .arg(package);
    if (package.startsWith(QLatin1Char('\\')) || package.startsWith(QLatin1Char('/')) ||
        package.startsWith(QLatin1Char('~')))
        return QStringLiteral("Its package name \"%1\" is an absolute path; it must be a name "
                              "beside the program.")
            .arg(package);
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    const QStringList parts = package.split(separators, Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Windows drops trailing dots and spaces, so "..", ". ." and "..." all climb or stay.
        QString stripped = part;
        stripped.remove(QLatin1Char(' '));
        if (!stripped.isEmpty() && stripped.count(QLatin1Char('.')) == stripped.size())
            return QStringLiteral("Its package name \"%1\" climbs out of its folder with "
                                  "\"..\".")
                .arg(package);
        if (part.contains(QLatin1Char(':')))
            return QStringLiteral("Its package name \"%1\" names a drive; it must be a name "
                                  "beside the program.")
                .arg(package);
    }
    return QString();
}

QString PKG_LevelsProblem(const GEN_Resolution& resolution, const QString& package,
                          const QString& levelsDirectory) {
    if (!resolution.complete)
        return QStringLiteral("Its folders could not be worked out.");
    if (resolution.gamePath.isEmpty())
        return QStringLiteral("The registry gave no game folder at \"%1\" (the PATHKEY setting "
                              "of Quillmere.INI), so its levels folder would be \"%2\".")
            .arg(resolution.pathKey, levelsDirectory);
    // The entry's folder must lie in the levels directory itself, also where a folder on the
    // way there is a symbolic link.
    const QString suffix = QLatin1Char('\\') + package;
    if (!levelsDirectory.endsWith(suffix))
        return QStringLiteral("Its folder in the levels directory could not be worked out.");
    const QString levelsRoot = levelsDirectory.left(levelsDirectory.size() - suffix.size());
    try {
        const QString root = QFileInfo(platform::toNativePath(levelsRoot)).canonicalFilePath();
        const QString parent = QFileInfo(QFileInfo(platform::toNativePath(levelsDirectory)).path())
                                   .canonicalFilePath();
        if (!root.isEmpty() && !parent.isEmpty() && parent != root &&
            !parent.startsWith(root + QLatin1Char('/')))
            return QStringLiteral("Its folder \"%1\" would lie outside the levels directory.")
                .arg(levelsDirectory);
        // The entry's folder itself may be a link left there by someone else: a copy into it
        // would write wherever it points.
        const QFileInfo own(platform::toNativePath(levelsDirectory));
        if (own.isSymLink())
            return QStringLiteral("Its folder \"%1\" is a link to \"%2\", not a folder of its "
                                  "own.")
                .arg(levelsDirectory, own.symLinkTarget());
    } catch (const platform::RuntimeError&) {
        // A drive that the prefix does not know: the shell reports the missing path itself.
    }
    return QString();
}

bool PKG_EntryAllowed(const CatalogRecord& entry, PKG_Action action, bool folder) {
    QString reason;
    try {
        reason = PKG_PackageProblem(entry.Package);
        if (reason.isEmpty() && folder)
            reason = PKG_LevelsProblem(GEN_LastResolution(), entry.Package, gsLevelsDirectory);
    } catch (...) {
        reason = QStringLiteral("Its folders could not be checked.");
    }
    if (reason.isEmpty())
        return true;
    const bool install = action == PKG_Action::Install;
    const QString text =
        QStringLiteral("\"%1\" was not %2.\n\n%3\n\nNothing was changed.")
            .arg(entry.Name, install ? QStringLiteral("installed") : QStringLiteral("uninstalled"),
                 reason);
    MsgBox(text, MB_OK | MB_ICONEXCLAMATION,
           install ? QStringLiteral("Install Refused") : QStringLiteral("Uninstall Refused"));
    return false;
}
