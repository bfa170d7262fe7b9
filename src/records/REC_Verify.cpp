/*
 * Gathers what the record says and what the disk shows of one entry into a verdict, then turns the
 * verdict into lines of text. The cases that need no comparison are settled first; what remains is
 * compared with a pack folder or an archive, both giving the same kind of result.
 */
#include "records/REC_Verify.h"

#include "platform/shell/Descriptor.h"
#include "records/REC_PackCompare.h"
#include "records/REC_Store.h"

#include <QFile>
#include <cerrno>
#include <cstring>

using platform::shell::UniqueFd;

bool REC_VerifyEntry(REC_Store& store, const QString& package, int levels, int pack,
                     REC_Verdict& verdict, platform::archive::PackSource* archive) {
    verdict = REC_Verdict{};
    verdict.package = package;
    verdict.folder = store.levels() + QLatin1Char('/') + package;
    // The store is asked before the folder is opened, because its own file access could overwrite
    // the errno tested below.
    const std::optional<bool> state = store.state(package);
    const UniqueFd folder(REC_OpenEntryFolder(levels, package));
    if (!folder.valid() && errno != ENOENT) {
        verdict.comparison.error = errno;
        return true;
    }
    if (!folder.valid() && !state)
        return false; // not installed: nothing to verify
    // A folder without a record is not called incomplete; it is still compared.
    verdict.incomplete = state && !*state;
    if (!folder.valid()) {
        // An unfinished entry may rightly have no folder yet or any more, so it is told as
        // incomplete alone.
        verdict.folderMissing = !verdict.incomplete;
        return true;
    }
    // The archive is used only when no pack folder is open.
    if (pack < 0 && archive) {
        verdict.comparison = REC_ComparePack(*archive, folder.get());
        return true;
    }
    if (pack < 0) {
        verdict.comparison.error = errno ? errno : ENOENT;
        verdict.comparison.errorPath = QByteArrayLiteral("(the pack)");
        return true;
    }
    verdict.comparison = REC_CompareTrees(pack, folder.get());
    return true;
}

// A verdict that matches gives no lines. Differences can stand beside "cannot be read", having
// been found before the error.
QStringList REC_VerdictLines(const REC_Verdict& verdict) {
    QStringList lines;
    const QString name = verdict.package + QStringLiteral(": ");
    if (verdict.incomplete)
        lines << name + QStringLiteral("incomplete");
    if (verdict.folderMissing)
        lines << name + QStringLiteral("missing ") + verdict.folder + QLatin1Char('/');
    for (const REC_Difference& d : verdict.comparison.differences) {
        const char* word = d.change == REC_Change::Missing   ? "missing "
                           : d.change == REC_Change::Changed ? "changed "
                                                             : "extra ";
        lines << name + QLatin1String(word) + QFile::decodeName(d.path);
    }
    if (verdict.unreadable()) {
        const QString where = verdict.comparison.errorPath.isEmpty()
                                  ? verdict.folder
                                  : QFile::decodeName(verdict.comparison.errorPath);
        // arg() applies to the literal alone and fills both places at once, so a "%1" or "%2" in a
        // package name or path stays as it is.
        lines << name + QStringLiteral("cannot be read: %1 (%2)")
                            .arg(where,
                                 QString::fromLocal8Bit(std::strerror(verdict.comparison.error)));
    }
    return lines;
}
