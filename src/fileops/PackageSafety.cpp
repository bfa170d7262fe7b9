#include "fileops/PackageSafety.h"

#include "config/CFG_Configuration.h"
#include "config/GEN_ProcessRegistry.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/Logging.h"
#include "platform/NativePath.h"
#include "platform/ProgramStart.h"
#include "platform/Registry.h"
#include "platform/RegularFile.h"
#include "platform/RuntimeError.h"
#include "platform/archive/PackSource.h"
#include "platform/gui/ElidedText.h"
#include "platform/gui/MsgBox.h"
#include "platform/shell/BoundFolder.h"
#include "platform/shell/NameIndex.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool holdsControl(const QString& text) {
    return std::any_of(text.begin(), text.end(), isControl);
}

// The names of a Package ("\" or "/" between them). Split without a regular expression: the
// list's marks check the Package of every line shown, and an expression engine started for that
// costs the window's start half a megabyte.
QStringList packageNames(const QString& package) {
    return QString(package)
        .replace(QLatin1Char('\\'), QLatin1Char('/'))
        .split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// What stands at the Package beneath the held folder `base`, without following any link: 0 and
// `st` filled, else an errno value (ELOOP when a folder on the way is a link). `shown` receives
// its native path, `link` what a link there points to. The last name is matched with the look
// matchName takes at it (once where it stands as written).
int packageAt(const platform::BoundFolder& base, const QString& package, struct stat& st,
              QString& shown, QString& link) {
    const QStringList names = packageNames(package);
    shown = base.native();
    if (!base.valid() || names.isEmpty())
        return base.valid() ? EINVAL : base.error();
    platform::shell::UniqueFd held; // the folder on the way, once below `base`
    int current = base.fd();
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QByteArray written = QFile::encodeName(names[k]);
        if (k + 1 == names.size()) {
            int error = 0;
            const QByteArray name = platform::shell::matchName(current, written, st, error);
            shown += QLatin1Char('/') + QFile::decodeName(name);
            if (error != 0)
                return error;
            if (S_ISLNK(st.st_mode)) {
                QByteArray target(4096, '\0');
                const ssize_t n = ::readlinkat(current, name.constData(), target.data(),
                                               std::size_t(target.size()));
                link = QFile::decodeName(target.left(n < 0 ? 0 : n));
            }
            return 0;
        }
        const QByteArray name = platform::shell::matchName(current, written);
        shown += QLatin1Char('/') + QFile::decodeName(name);
        const int fd = platform::shell::openFolderAt(current, name.constData());
        if (fd < 0)
            return errno;
        held.reset(fd);
        current = held.get();
    }
    return EINVAL;
}

// The entry the checks refused: its line in the quillmere.fileops log (values quoted, so that
// whatever they hold the entry stays one line).
void logRefusal(const char* what, const CatalogRecord& entry, const QString& reason) {
    qCWarning(lcFileops).nospace() << "refused to " << what << " entry " << entry.Name
                                   << " (Package " << entry.Package << "): " << reason;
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
    const QStringList parts = packageNames(package);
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

namespace {
QString nativeOrAsWritten(const QString& programPath) {
    try {
        return platform::toNativePath(programPath);
    } catch (const platform::RuntimeError&) {
        return programPath;
    }
}

// What could not be read of the files the resolution reads, where one of them could not be:
// the configuration (so PATHKEY took its default) and the registry's file.
QString unreadSettingsCause() {
    QString cause;
    const QString config = CFG_ConfigPath();
    if (const QString why = CFG_ReadFailure(config); !why.isEmpty())
        cause += QStringLiteral(" The configuration file \"%1\" could not be read, so every "
                                "setting took its default: %2")
                     .arg(gui::shownValue(nativeOrAsWritten(config)), why);
    const int registryError = platform::registryReadError();
    if (registryError != 0 && registryError != ENOENT)
        cause += QStringLiteral(" The registry file \"%1\" could not be read: %2")
                     .arg(gui::shownValue(platform::registryFilePath()),
                          platform::fileReadReason(registryError, platform::kRegistryFileLimit));
    return cause;
}
} // namespace

QString PKG_LevelsProblem(const GEN_Resolution& resolution, PKG_Action action) {
    const QString& package = resolution.folders.package;
    const QString& levelsDirectory = resolution.levelsDirectory;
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
                   .arg(gui::shownValue(resolution.pathKey), gui::shownValue(levelsDirectory)) +
               unreadSettingsCause();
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
    if (platform::isSharePath(resolution.gamePath))
        return QStringLiteral("The game folder \"%1\" that the registry gives at \"%2\" is a "
                              "network share or device path; only folders on the Wine prefix's "
                              "drives are used.")
            .arg(gui::shownValue(resolution.gamePath), gui::shownValue(resolution.pathKey));

    // The folders as the resolution opened them; the copy and the delete use the same ones.
    const GEN_EntryFolders& folders = resolution.folders;
    const int gameError = folders.game.valid() ? 0 : folders.game.error();
    if (gameError == ENODEV)
        return QStringLiteral("Its folder \"%1\" lies on a drive that the Wine prefix does not "
                              "have.")
            .arg(gui::shownValue(levelsDirectory));
    if (gameError == EXDEV || gameError == ELOOP)
        return QStringLiteral("The game folder \"%1\" that the registry gives at \"%2\" passes "
                              "through a link that leads outside its drive.")
            .arg(gui::shownValue(resolution.gamePath), gui::shownValue(resolution.pathKey));
    // A copy would create the whole game folder it names; only the levels folder inside an
    // existing game folder is created. A delete finds nothing to remove and says so itself.
    if (gameError == ENOENT || gameError == ENOTDIR)
        return action == PKG_Action::Install
                   ? QStringLiteral("The game folder \"%1\" that the registry gives at \"%2\" "
                                    "does not exist, so there is no game to install it into.")
                         .arg(gui::shownValue(resolution.gamePath),
                              gui::shownValue(resolution.pathKey))
                   : QString();
    if (gameError != 0)
        return QStringLiteral("Where its folder \"%1\" lies could not be told.")
            .arg(gui::shownValue(levelsDirectory));

    // The levels folder lies strictly inside the game folder, also where a folder on the way is
    // a symbolic link.
    const int levelsError = folders.levels.valid() ? 0 : folders.levels.error();
    if (levelsError == EINVAL || sameFolder(folders.levels, folders.game))
        return QStringLiteral("The levels folder \"%1\" (the LEVELS setting of Quillmere.INI) "
                              "names the game folder \"%2\" itself; it must name a folder inside "
                              "it.")
            .arg(gui::shownValue(resolution.levels), gui::shownValue(resolution.gamePath));
    if (levelsError == EXDEV || levelsError == ELOOP)
        return QStringLiteral("The levels folder \"%1\" (the LEVELS setting of Quillmere.INI) "
                              "would lie outside the game folder \"%2\".")
            .arg(gui::shownValue(resolution.levels), gui::shownValue(resolution.gamePath));
    if (levelsError == ENOENT)
        return QString(); // made by the copy; nothing there to delete
    if (levelsError != 0)
        return QStringLiteral("Where its folder \"%1\" lies could not be told.")
            .arg(gui::shownValue(levelsDirectory));

    struct stat st {};
    QString shown, link;
    const int entryError = packageAt(folders.levels, package, st, shown, link);
    if (entryError == ELOOP || entryError == EXDEV)
        return QStringLiteral("Its folder \"%1\" would lie outside the levels directory.")
            .arg(gui::shownValue(levelsDirectory));
    // The entry's folder itself may be a link left there by someone else: a copy into it
    // would write wherever it points.
    if (entryError == 0 && S_ISLNK(st.st_mode))
        return QStringLiteral("Its folder \"%1\" is a link to \"%2\", not a folder of its "
                              "own.")
            .arg(gui::shownValue(levelsDirectory), gui::shownValue(link));
    return QString();
}

QString PKG_InstalledFolder(const platform::BoundFolder& levels, const QString& package) {
    struct stat st {};
    QString shown, link;
    if (packageAt(levels, package, st, shown, link) != 0 || !S_ISDIR(st.st_mode))
        return QString();
    return shown;
}

QString PKG_PackFolderProblem(const GEN_Resolution& resolution) {
    struct stat st {};
    QString shown, link;
    const int error =
        packageAt(resolution.folders.program, resolution.folders.package, st, shown, link);
    if ((error == ENOENT || error == ENOTDIR) &&
        platform::archive::packArchivePath(resolution.folders.program, resolution.folders.package)
            .isEmpty())
        return QStringLiteral("Its folder \"%1\" is not there beside the program, nor an "
                              "archive of that name (.zip, .7z, .tar, .tar.gz, .tar.xz or "
                              ".tar.zst), so there is nothing to install.")
            .arg(gui::shownValue(shown));
    return QString(); // anything else the copy reports itself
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

QString PKG_FolderRefusal(const CatalogRecord& entry, PKG_Action action,
                          const GEN_Resolution& resolution) {
    QString reason;
    try {
        reason = PKG_PackageProblem(entry.Package);
        if (reason.isEmpty())
            reason = PKG_LevelsProblem(resolution, action);
        if (reason.isEmpty() && action == PKG_Action::Install)
            reason = PKG_PackFolderProblem(resolution);
    } catch (...) {
        reason = QStringLiteral("Its folders could not be checked.");
    }
    if (!reason.isEmpty())
        logRefusal(action == PKG_Action::Install ? "install" : "uninstall", entry, reason);
    return reason;
}

QString PKG_StartRefusal(const CatalogRecord& entry, const QString& program) {
    QString reason;
    try {
        reason = PKG_PackageProblem(entry.Package);
        if (reason.isEmpty())
            reason = PKG_StartProblem(program);
    } catch (...) {
        reason = QStringLiteral("Its folders could not be checked.");
    }
    if (!reason.isEmpty())
        logRefusal("start the installer of", entry, reason);
    return reason;
}
