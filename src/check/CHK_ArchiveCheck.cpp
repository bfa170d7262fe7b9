/*
 * Opens the archive that stands for a pack and gathers the paths that its entries would create,
 * without using their data. Refused entries and a failed read are reported at once, while accepted
 * paths are collected, sorted and handed to CHK_CheckPackNames. The result tells only whether an
 * archive was found, so true can come with problems in the report.
 */
#include "check/CHK_ArchiveCheck.h"

#include "check/CHK_PackCheck.h"
#include "platform/archive/PackSource.h"

#include <QSet>
#include <algorithm>

bool CHK_CheckArchivePack(const QString& programFolder, const QString& package, int line,
                          CHK_Report& report) {
    const platform::BoundFolder held = platform::bindNativeFolder(programFolder);
    if (!held.valid())
        return false;
    QString why;
    std::unique_ptr<platform::archive::PackSource> pack =
        platform::archive::openPackSource(held, package, why);
    if (!pack || pack->describe() == QLatin1String("folder"))
        return false;
    QString prefix = package;
    prefix.replace(u'\\', u'/');
    // What Install would write, folders that its entries imply included, for the rules every
    // pack's names are checked by.
    std::vector<CHK_PackName> names;
    QSet<QString> folders;
    const bool whole = pack->forEach(
        [&](const platform::archive::PackItem& item, platform::archive::PackData*) {
            if (item.kind == platform::archive::PackItem::Kind::Refused) {
                report.addFor(line, prefix + u'/' + item.name, item.refusal);
                return true;
            }
            // Adds each parent path: the names a, b, c.txt give "a" and "a/b". The set keeps a
            // folder shared by many entries from being listed twice.
            for (qsizetype k = 1; k < item.names.size(); ++k)
                folders.insert(item.names.mid(0, k).join(u'/'));
            const bool folder = item.kind == platform::archive::PackItem::Kind::Folder;
            if (folder)
                folders.insert(item.names.join(u'/'));
            else
                names.push_back({item.names.join(u'/'), false});
            return true;
        },
        why);
    if (!whole)
        report.addFor(line, prefix + u'/' + pack->describe(), why);
    for (const QString& folder : folders)
        names.push_back({folder, true});
    std::sort(names.begin(), names.end(),
              [](const CHK_PackName& a, const CHK_PackName& b) { return a.path < b.path; });
    // A read that failed before giving a name has nothing to check; an intact but empty archive
    // still goes through the check.
    if (whole || !names.empty())
        CHK_CheckPackNames(prefix, line, names, report);
    return true;
}
