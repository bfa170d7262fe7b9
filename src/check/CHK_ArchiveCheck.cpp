#include "check/CHK_ArchiveCheck.h"

#include "platform/archive/PackSource.h"

#include <QHash>

bool CHK_CheckArchivePack(const QString& programFolder, const QString& package, int line,
                          CHK_Report& report) {
    const auto add = [&](const QString& place, const QString& text) {
        report.problems.push_back({place, 0, text, line});
    };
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
    // The first name met for each name as Windows compares them (letter case ignored).
    QHash<QString, QString> seen;
    const bool whole = pack->forEach(
        [&](const platform::archive::PackItem& item, platform::archive::PackData*) {
            if (item.kind == platform::archive::PackItem::Kind::Refused) {
                add(prefix + u'/' + item.name, item.refusal);
                return true;
            }
            const QString path = item.names.join(u'/');
            const QString key = path.toCaseFolded();
            const auto at = seen.constFind(key);
            if (at == seen.cend())
                seen.insert(key, path);
            else if (*at != path)
                add(prefix + u'/' + path,
                    QStringLiteral("It differs from \"%1\" only in letter case, and "
                                          "Windows holds only one of them.")
                               .arg(prefix + u'/' + *at));
            return true;
        },
        why);
    if (!whole)
        add(prefix + u'/' + pack->describe(), why);
    return true;
}
