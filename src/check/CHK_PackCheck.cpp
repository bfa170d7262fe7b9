/*
 * Looks for what would make an entry's install copy nothing, lose a level or fail to start. For a
 * pack, CHK_ListPackFolder turns the folder into a sorted list of names and CHK_CheckPackNames
 * judges that list without touching the disk. The list should name a folder before its contents,
 * as the sorting ensures, because a refused folder silences everything below it.
 * CHK_CheckInstaller stands apart: it judges a single file by its type, size, first bytes, suffix
 * and permissions, and reports at most one problem.
 */
#include "check/CHK_PackCheck.h"

#include "check/CHK_Report.h"
#include "platform/RegularFile.h"
#include "platform/WindowsNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <unistd.h>

namespace {

// Why Windows cannot hold one name (a component of a path), or the empty text when it can.
QString windowsNameProblem(const QString& name) {
    // The returned text is a clause that begins in lower case, since the caller sets it after a
    // colon.
    const platform::WindowsNameFault fault = platform::windowsNameFault(name);
    switch (fault.kind) {
    case platform::WindowsNameFault::None:
        return QString();
    case platform::WindowsNameFault::ControlCharacter:
        return QStringLiteral("it holds a control character");
    case platform::WindowsNameFault::Character:
        return QStringLiteral("it holds the character %1, which Windows does not allow in a "
                              "name (none of : * ? \" < > | \\)")
            .arg(fault.character);
    case platform::WindowsNameFault::TrailingDot:
        return QStringLiteral("it ends with a dot, which Windows drops");
    case platform::WindowsNameFault::TrailingSpace:
        return QStringLiteral("it ends with a space, which Windows drops");
    case platform::WindowsNameFault::DeviceName:
        return QStringLiteral("%1 is a device name on Windows").arg(fault.device);
    case platform::WindowsNameFault::TooLong:
        return QStringLiteral("it is longer than the 255 characters Windows allows in a name");
    }
    return QString();
}

QString shown(const QString& package, const QString& path) {
    return package + QLatin1Char('/') + path;
}

} // namespace

void CHK_CheckPackNames(const QString& package, int line, const std::vector<CHK_PackName>& names,
                        CHK_Report& report) {
    // Folders alone do not count, since without a file there is no level to copy; the two messages
    // tell an empty pack from one that holds only folders.
    const bool anyFile = std::any_of(names.begin(), names.end(),
                                     [](const CHK_PackName& name) { return !name.folder; });
    if (!anyFile) {
        report.addFor(line, package,
                      names.empty() ? QStringLiteral("the pack is an empty folder, so Install "
                                                     "copies nothing into the levels folder")
                                    : QStringLiteral("the pack holds folders but no file, so "
                                                     "Install copies no level"));
        return;
    }
    // A name Windows cannot hold, or one that clashes, is told once, not again for what lies
    // below it.
    QStringList refused;
    QHash<QString, QString> byFolded; // the case-folded path and the first name of that spelling
    for (const CHK_PackName& name : names) {
        // The added slash limits the match to real contents: a refused "Ice" covers "Ice/a.map"
        // but not "Iceberg/a.map".
        const bool below = std::any_of(refused.begin(), refused.end(), [&](const QString& top) {
            return name.path.startsWith(top + QLatin1Char('/'));
        });
        if (below)
            continue;
        // Only the last component is tested, because each parent folder has its own place in the
        // list and was judged there.
        const QString last = name.path.section(QLatin1Char('/'), -1);
        const QString why = windowsNameProblem(last);
        if (!why.isEmpty()) {
            refused << name.path;
            // Added as a warning, unlike the clash below, so it does not count as a problem. The
            // name is also kept out of byFolded, so no later name is compared with it.
            report.addFor(line, shown(package, name.path),
                          QStringLiteral("Windows cannot hold the name \"%1\": %2, so the game "
                                         "under Wine does not find it under that name")
                              .arg(last, why),
                          true);
            continue;
        }
        // The whole path is folded, so equal file names in different folders do not clash.
        // "Maps/A.map" and "Maps/a.map" both fold to "maps/a.map", and the second one in the list
        // is reported against the first.
        const QString folded = name.path.toCaseFolded();
        const auto seen = byFolded.constFind(folded);
        if (seen == byFolded.constEnd()) {
            byFolded.insert(folded, name.path);
            continue;
        }
        // For folders "Maps" and "maps" this gives one report instead of one more for every file
        // that both of them hold.
        refused << name.path; // what lies below it clashes alike
        report.addFor(line, shown(package, name.path),
                      QStringLiteral("differs from %1 only in letter case; Windows, and the game "
                                     "under Wine, see one of the two only, so a level goes "
                                     "missing: give one of them another name")
                          .arg(shown(package, *seen)));
    }
}

std::vector<CHK_PackName> CHK_ListPackFolder(const QString& nativeFolder) {
    std::vector<CHK_PackName> names;
    const QDir top(nativeFolder);
    // Hidden and System widen the listing to dot files and, on Unix, to broken links and special
    // files, which a plain listing leaves out.
    QDirIterator it(nativeFolder,
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A link to a folder is recorded as a non-folder, in step with the iterator, which does
        // not enter it. Paths are made relative so that they can be shown behind the package name.
        names.push_back({top.relativeFilePath(info.filePath()), info.isDir() && !info.isSymLink()});
    }
    // The iterator promises no order. Sorting makes the report repeatable and puts "a" before
    // "a/b"; as the comparison goes by character code, "Maps" comes before "maps", so the
    // lower-case spelling is the one reported.
    std::sort(names.begin(), names.end(),
              [](const CHK_PackName& a, const CHK_PackName& b) { return a.path < b.path; });
    return names;
}

void CHK_CheckInstaller(const QString& package, int line, const QString& nativeFile,
                        CHK_Report& report) {
    const QString place = QStringLiteral("inputdat.txt");
    const QFileInfo info(nativeFile);
    // isFile() follows links, so a link to a regular file passes, while a folder or a missing file
    // stops here.
    if (!info.isFile()) {
        report.add(place, line,
                   QStringLiteral("its installer \"%1\" is not a regular file, so Install cannot "
                                  "start it")
                       .arg(package));
        return;
    }
    if (info.size() == 0) {
        report.add(place, line,
                   QStringLiteral("its installer \"%1\" is an empty file (0 bytes), so Install "
                                  "starts nothing")
                       .arg(package));
        return;
    }
    QByteArray head;
    // Four bytes are enough for the longest mark tested below, 7F followed by ELF. When the file
    // cannot be opened, head stays empty and matches none of them.
    const int fd = platform::openRegularFile(nativeFile);
    if (fd >= 0) {
        head.resize(4);
        const ssize_t got = ::read(fd, head.data(), 4);
        // Cut to what was really read: a shorter file gives a shorter head, and a failed read,
        // which returns -1, gives an empty one.
        head.resize(got > 0 ? int(got) : 0);
        ::close(fd);
    }
    const QString suffix = info.suffix().toLower();
    const bool pe = head.startsWith("MZ");
    // The suffixes exe and com promise a Windows program, so the content must agree. A script
    // renamed to setup.exe is caught here, before the suffix list below would let it through.
    if ((suffix == QLatin1String("exe") || suffix == QLatin1String("com")) && !pe) {
        report.add(place, line,
                   QStringLiteral("its installer \"%1\" is named as a Windows program but is not "
                                  "one (it does not begin with MZ), so wine cannot start it")
                       .arg(package));
        return;
    }
    static const QStringList kWine = {QStringLiteral("exe"), QStringLiteral("com"),
                                      QStringLiteral("bat"), QStringLiteral("cmd"),
                                      QStringLiteral("msi")};
    // Either sign is enough: a file that begins with MZ passes under any suffix, while bat, cmd
    // and msi files pass by suffix alone, since they do not begin with MZ.
    if (pe || kWine.contains(suffix))
        return; // wine starts it
    // Anything else is started as a program of this system: it must be one, or a script.
    const bool runnable = head.startsWith("#!") || head.startsWith("\x7f"
                                                                   "ELF");
    // The kind of file is judged before its permission, so advice to set the execute bit is given
    // only for a script or program that this system could run.
    if (!runnable)
        report.add(place, line,
                   QStringLiteral("its installer \"%1\" is not a Windows program (.exe, .bat, "
                                  ".cmd, .com, .msi or a file beginning with MZ), and not a "
                                  "program or a script (#!) of this system, so Install cannot "
                                  "start it")
                       .arg(package));
    else if (!info.isExecutable())
        report.add(place, line,
                   QStringLiteral("its installer \"%1\" is a %2 of this system that may not be "
                                  "run (it lacks the execute permission), so Install cannot "
                                  "start it: chmod +x it")
                       .arg(package, head.startsWith("#!") ? QStringLiteral("script")
                                                           : QStringLiteral("program")));
}
