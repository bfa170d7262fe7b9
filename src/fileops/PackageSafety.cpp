#include "fileops/PackageSafety.h"

#include "config/GEN_ProcessRegistry.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/NativePath.h"
#include "platform/ProgramStart.h"
#include "platform/RuntimeError.h"
#include "platform/gui/ElidedText.h"
#include "platform/gui/MsgBox.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool holdsControl(const QString& text) {
    return std::any_of(text.begin(), text.end(), isControl);
}

// The real place of a native path: the canonical form of its deepest part that exists, followed
// by the rest as written. The empty text when that cannot be told: nothing of it exists, a link
// on the way leads nowhere, or the part that does not exist yet still climbs with "." or "..".
QString resolvedPlace(const QString& nativePath) {
    if (nativePath.isEmpty())
        return QString();
    QString existing = QFileInfo(nativePath).absoluteFilePath();
    QStringList rest;
    while (!QFileInfo::exists(existing)) {
        if (QFileInfo(existing).isSymLink())
            return QString();
        const qsizetype cut = existing.lastIndexOf(QLatin1Char('/'));
        if (cut <= 0)
            return QString();
        const QString name = existing.mid(cut + 1);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return QString();
        rest.prepend(name);
        existing.truncate(cut);
    }
    QString place = QFileInfo(existing).canonicalFilePath();
    if (place.isEmpty())
        return QString();
    for (const QString& name : rest)
        place += (place.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
    return place;
}

bool isWithin(const QString& place, const QString& folder) {
    return place == folder ||
           place.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

} // namespace

QString PKG_PackageProblem(const QString& package) {
    if (package.trimmed().isEmpty())
        return QStringLiteral("Its package name is empty, so it would name the whole folder "
                              "instead of the entry's own.");
    // A NUL ends a name where the system reads it, so the rest would go unchecked.
    if (holdsControl(package))
        return QStringLiteral("Its package name \"%1\" holds a control character (such as a "
                              "NUL), which no file name may hold.")
            .arg(gui::shownValue(package));
    if (package.contains(QLatin1Char('*')) || package.contains(QLatin1Char('?')))
        return QStringLiteral("Its package name \"%1\" holds a wildcard (\"*\" or \"?\"), so it "
                              "would name other entries' folders too.")
            .arg(gui::shownValue(package));
    if (package.size() >= 2 && package[1] == QLatin1Char(':') && package[0].isLetter())
        return QStringLiteral("Its package name \"%1\" names a drive; it must be a name beside "
                              "the program.")
            .arg(gui::shownValue(package));
    if (package.startsWith(QLatin1Char('\\')) || package.startsWith(QLatin1Char('/')) ||
        package.startsWith(QLatin1Char('~')))
        return QStringLiteral("Its package name \"%1\" is an absolute path; it must be a name "
                              "beside the program.")
            .arg(gui::shownValue(package));
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    const QStringList parts = package.split(separators, Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Windows drops trailing dots and spaces, so "..", ". ." and "..." all climb or stay.
        QString stripped = part;
        stripped.remove(QLatin1Char(' '));
        if (!stripped.isEmpty() && stripped.count(QLatin1Char('.')) == stripped.size())
            return QStringLiteral("Its package name \"%1\" climbs out of its folder with "
                                  "\"..\".")
                .arg(gui::shownValue(package));
        if (part.contains(QLatin1Char(':')))
            return QStringLiteral("Its package name \"%1\" names a drive; it must be a name "
                                  "beside the program.")
                .arg(gui::shownValue(package));
    }
    return QString();
}

QString PKG_LevelsProblem(const GEN_Resolution& resolution, const QString& package,
                          const QString& levelsDirectory, PKG_Action action) {
    if (!resolution.complete)
        return QStringLiteral("Its folders could not be worked out.");
    if (resolution.gamePath.isEmpty() && !QFileInfo(platform::winePrefix()).isDir()) {
        const QString looked =
            qEnvironmentVariableIsEmpty("WINEPREFIX")
                ? QStringLiteral("WINEPREFIX is not set and \"%1\" does not exist")
                : QStringLiteral("WINEPREFIX names \"%1\", which does not exist");
        return QStringLiteral("No Wine prefix was found (%1), so the registry that names the game "
                              "folder could not be read. Install the game in a Wine prefix, or "
                              "set WINEPREFIX to the prefix that holds it.")
            .arg(looked.arg(gui::shownValue(platform::winePrefix())));
    }
    if (resolution.gamePath.isEmpty())
        return QStringLiteral("The registry gave no game folder at \"%1\" (the PATHKEY setting "
                              "of Quillmere.INI), so its levels folder would be \"%2\".")
            .arg(gui::shownValue(resolution.pathKey), gui::shownValue(levelsDirectory));
    if (holdsControl(resolution.levels))
        return QStringLiteral("The levels folder \"%1\" (the LEVELS setting of Quillmere.INI) "
                              "holds a control character (such as a NUL), which no folder name "
                              "may hold.")
            .arg(gui::shownValue(resolution.levels));
    if (holdsControl(resolution.gamePath))
        return QStringLiteral("The game folder \"%1\" that the registry gives at \"%2\" holds a "
                              "control character (such as a NUL), which no folder name may hold.")
            .arg(gui::shownValue(resolution.gamePath), gui::shownValue(resolution.pathKey));
    if (holdsControl(levelsDirectory))
        return QStringLiteral("Its folder \"%1\" holds a control character (such as a NUL).")
            .arg(gui::shownValue(levelsDirectory));
    const QString suffix = QLatin1Char('\\') + package;
    if (!levelsDirectory.endsWith(suffix))
        return QStringLiteral("Its folder in the levels directory could not be worked out.");
    const QString levelsRoot = levelsDirectory.left(levelsDirectory.size() - suffix.size());
    QString gameFolder, game, root, parent;
    QFileInfo own;
    try {
        gameFolder = platform::toNativePath(resolution.gamePath);
        game = resolvedPlace(gameFolder);
        root = resolvedPlace(platform::toNativePath(levelsRoot));
        const QString entryFolder = platform::toNativePath(levelsDirectory);
        parent = resolvedPlace(QFileInfo(entryFolder).path());
        own = QFileInfo(entryFolder);
    } catch (const platform::RuntimeError&) {
        return QStringLiteral("Its folder \"%1\" lies on a drive that the Wine prefix does not "
                              "have.")
            .arg(gui::shownValue(levelsDirectory));
    }
    // A copy would create the whole game folder it names; only the levels folder inside an
    // existing game folder is created.
    if (action == PKG_Action::Install && !QFileInfo(gameFolder).isDir())
        return QStringLiteral("The game folder \"%1\" that the registry gives at \"%2\" does not "
                              "exist, so there is no game to install it into.")
            .arg(gui::shownValue(resolution.gamePath), gui::shownValue(resolution.pathKey));
    // Where a place cannot be told, the entry is left alone.
    if (game.isEmpty() || root.isEmpty() || parent.isEmpty())
        return QStringLiteral("Where its folder \"%1\" lies could not be told.")
            .arg(gui::shownValue(levelsDirectory));
    // The levels directory lies in the game folder, and the entry's folder in the levels
    // directory, also where a folder on the way is a symbolic link.
    if (!isWithin(root, game))
        return QStringLiteral("The levels folder \"%1\" (the LEVELS setting of Quillmere.INI) "
                              "would lie outside the game folder \"%2\".")
            .arg(gui::shownValue(resolution.levels), gui::shownValue(resolution.gamePath));
    if (!isWithin(parent, root))
        return QStringLiteral("Its folder \"%1\" would lie outside the levels directory.")
            .arg(gui::shownValue(levelsDirectory));
    // The entry's folder itself may be a link left there by someone else: a copy into it
    // would write wherever it points.
    if (own.isSymLink())
        return QStringLiteral("Its folder \"%1\" is a link to \"%2\", not a folder of its "
                              "own.")
            .arg(gui::shownValue(levelsDirectory), gui::shownValue(own.symLinkTarget()));
    return QString();
}

QString PKG_StartProblem(const QString& program) {
    platform::ProgramCommand command;
    try {
        command = platform::programStartCommand(program);
    } catch (const platform::RuntimeError&) {
        return QString(); // the start itself reports the missing file
    }
    if (command.program == QLatin1String("wine") && !platform::wineInstalled())
        return QStringLiteral("Its installer \"%1\" is a Windows program, and starting it needs "
                              "wine, which is not installed. Install wine, then try again.")
            .arg(gui::shownValue(program));
    return QString();
}

QString PKG_EntryRefusal(const CatalogRecord& entry, PKG_Action action, bool folder) {
    QString reason;
    try {
        reason = PKG_PackageProblem(entry.Package);
        if (reason.isEmpty() && folder)
            reason =
                PKG_LevelsProblem(GEN_LastResolution(), entry.Package, gsLevelsDirectory, action);
        else if (reason.isEmpty())
            reason = PKG_StartProblem(gsFromToDirectory);
    } catch (...) {
        reason = QStringLiteral("Its folders could not be checked.");
    }
    return reason;
}
