/*
 * Verifies the installed folder entries of the collection in one folder and hands back a report
 * text and an exit code. The catalog is read first, then the levels folder is resolved through the
 * global program path, which points at the given folder for the length of the call. Both folders
 * are then held open as descriptors while the entries are compared one after the other. An entry's
 * pack is a folder or, failing that, an archive beside the program. The verdicts supply the lines
 * and the counts from which the summary and exit code are made.
 */
#include "check/CHK_VerifyCollection.h"

#include "check/CHK_LevelsFolder.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/PackageSafety.h"
#include "platform/FileStatements.h"
#include "platform/RuntimeError.h"
#include "platform/archive/PackSource.h"
#include "platform/shell/Descriptor.h"
#include "records/REC_Store.h"
#include "records/REC_Tree.h"
#include "records/REC_Verify.h"

#include <QFile>
#include <QSet>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <vector>

using platform::shell::UniqueFd;

namespace {

struct Entry {
    QString package;
    QString method;
};

// The catalog's folder entries, read with the program's own file statements; false when the
// catalog cannot be read.
bool folderEntries(std::vector<Entry>& entries, QString& problem) {
    int16_t number = 0;
    try {
        number = platform::FreeFile();
        platform::OpenForInput(gsAppPath + QStringLiteral("\\inputdat.txt"), number);
        while (!platform::Eof(number)) {
            // The array is made anew for every record, so the values after an early end of file
            // stay empty. Such an entry is still stored, and one without a method is passed over
            // later.
            std::array<QString, kFileFieldCount> values;
            for (QString& value : values) {
                if (platform::Eof(number))
                    break;
                platform::Input(number, value);
            }
            entries.push_back({values[7], values[8]});
        }
        platform::Close(number);
        return true;
    } catch (const platform::RuntimeError& e) {
        // The error may come before the file is open or halfway through it. Entries read until
        // then stay in the vector, and the false result keeps the caller from using them.
        platform::CloseAll();
        problem = e.description();
        return false;
    }
}

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

CHK_VerifyReport CHK_VerifyCollection(const QString& folder) {
    CHK_VerifyReport report;
    // Puts the global program path back on every way out, the early returns included.
    struct Restore {
        QString folder = gsAppPath;
        ~Restore() { gsAppPath = folder; }
    } restore;
    // One trailing slash goes, as the paths built later bring their own separator: "/games/"
    // becomes "/games", while "/" stays whole.
    gsAppPath = folder.endsWith(QLatin1Char('/')) && folder.size() > 1 ? folder.chopped(1) : folder;

    std::vector<Entry> entries;
    QString problem;
    if (!folderEntries(entries, problem)) {
        report.text = QStringLiteral("quillmere: the catalog %1/inputdat.txt cannot be read: %2\n")
                          .arg(gsAppPath, problem);
        report.exitCode = 2;
        return report;
    }
    const CHK_Levels levels = CHK_ResolveLevels();
    if (!levels.problem.isEmpty() || levels.levelsFolder.isEmpty()) {
        report.text = QStringLiteral("quillmere: no levels folder to verify, as %1\n")
                          .arg(levels.problem.isEmpty() ? QStringLiteral("none can be told")
                                                        : levels.problem);
        report.exitCode = 2;
        return report;
    }
    const UniqueFd levelsFd(::open(QFile::encodeName(levels.levelsFolder).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A missing levels folder is no failure: the descriptor stays invalid, the loop skips every
    // entry, and the summary says that none is installed.
    if (!levelsFd.valid() && errno != ENOENT) {
        report.text = QStringLiteral("quillmere: the levels folder %1 cannot be read: %2\n")
                          .arg(levels.levelsFolder, errorText(errno));
        report.exitCode = 2;
        return report;
    }
    const UniqueFd program(
        ::open(QFile::encodeName(gsAppPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const platform::BoundFolder heldProgram = platform::bindNativeFolder(gsAppPath);
    REC_Store store(levels.levelsFolder, true);
    int verified = 0, matching = 0, differing = 0, unreadable = 0;
    // A Package listed twice is verified and counted once. It is noted before the comparison, so a
    // repeat is not tried again even when the first try gave no verdict.
    QSet<QString> seen;
    for (const Entry& entry : entries) {
        // The Package is checked before it is used as a name beneath the held folders.
        if (entry.method != QLatin1String("D") || !PKG_PackageProblem(entry.package).isEmpty() ||
            seen.contains(entry.package) || !levelsFd.valid())
            continue;
        seen.insert(entry.package);
        const UniqueFd pack(program.valid() ? REC_OpenEntryFolder(program.get(), entry.package)
                                            : -1);
        // A pack that is an archive beside the program, where there is no folder of its name.
        std::unique_ptr<platform::archive::PackSource> archive;
        if (!pack.valid() && heldProgram.valid()) {
            QString why;
            archive = platform::archive::openPackSource(heldProgram, entry.package, why);
            // A source that turns out to be a folder is dropped, so the comparison gets either a
            // folder descriptor, an archive, or neither (-1 and null).
            if (archive && archive->describe() == QLatin1String("folder"))
                archive.reset();
        }
        REC_Verdict verdict;
        if (!REC_VerifyEntry(store, entry.package, levelsFd.get(), pack.get(), verdict,
                             archive.get()))
            continue;
        ++verified;
        for (const QString& line : REC_VerdictLines(verdict))
            report.text += line + QLatin1Char('\n');
        // Unreadable is asked first, so each verdict lands in one count and the three add up to
        // `verified`.
        if (verdict.unreadable())
            ++unreadable;
        else if (verdict.matches())
            ++matching;
        else
            ++differing;
    }
    if (verified == 0)
        report.text += QStringLiteral("No entry of the collection is installed in %1.\n")
                           .arg(levels.levelsFolder);
    else
        report.text +=
            QStringLiteral(
                "Verified %1 installed %2 in %3: %4 as installed, %5 with differences%6.\n")
                .arg(verified)
                .arg(verified == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
                .arg(levels.levelsFolder)
                .arg(matching)
                .arg(differing)
                .arg(unreadable ? QStringLiteral(", %1 could not be read").arg(unreadable)
                                : QString());
    // Unreadable outranks differing: 5 verified with 2 differing and 1 unreadable report 2 as
    // installed and give 2. With nothing verified the code is 0.
    report.exitCode = unreadable ? 2 : differing ? 1 : 0;
    return report;
}
