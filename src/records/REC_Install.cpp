#include "records/REC_Install.h"

#include "platform/shell/Descriptor.h"
#include "platform/shell/FileOperationScope.h"
#include "platform/shell/Walk.h"
#include "records/REC_Mark.h"
#include "records/REC_Store.h"
#include "records/REC_Tree.h"

#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Whether something stands under the entry's name (in any letter case), a folder or not.
bool entryStands(int levels, const QString& package) {
    const platform::shell::UniqueFd folder(REC_OpenEntryFolder(levels, package));
    return folder.valid() || errno != ENOENT;
}

// Whether `name` stands in the open folder `dir` (anything at all, a link not followed).
bool stands(int dir, const QByteArray& name) {
    struct stat st {};
    return ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// A Package of one name: its partial folder lies in the levels folder itself.
bool singleName(const QString& package) {
    return !package.contains(QLatin1Char('\\')) && !package.contains(QLatin1Char('/'));
}

// The partial folder the entry's record names, when it is provably the entry's: a folder of the
// partial kind in the levels folder that no entry of the index has as its own name.
QByteArray ownPartial(REC_Store& store, const std::optional<REC_Record>& record, int levels) {
    if (!record || record->partial.isEmpty() || !record->partial.startsWith(".partial-copy-"))
        return {};
    if (store.state(QFile::decodeName(record->partial)))
        return {}; // another entry is installed under that very name
    struct stat st {};
    if (::fstatat(levels, record->partial.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode))
        return {};
    return record->partial;
}

std::atomic<int> gWalks{0};

// The account names an item's kind by the letter the records give it.
using AccountKind = platform::CopyAccount::Kind;
static_assert(char(AccountKind::Folder) == char(REC_Kind::Folder) &&
              char(AccountKind::File) == char(REC_Kind::File) &&
              char(AccountKind::Link) == char(REC_Kind::Link));

// The copy's account as the entry's items, where it tells all of them: whole, of the folder
// that stands under the entry's name now, every path within the length a walk of it keeps to.
std::optional<std::vector<REC_Item>> accountedItems(const platform::CopyAccount* account,
                                                    int levels, const QString& package) {
    if (!account || !account->whole || !account->placed)
        return std::nullopt;
    const platform::shell::UniqueFd folder(REC_OpenEntryFolder(levels, package));
    struct stat st {};
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0 || st.st_dev != account->device ||
        st.st_ino != account->inode)
        return std::nullopt;
    std::vector<REC_Item> items;
    items.reserve(account->items.size());
    for (const platform::CopyAccount::Item& item : account->items) {
        if (item.path.size() > platform::shell::kLongestPath)
            return std::nullopt;
        items.push_back({item.path, static_cast<REC_Kind>(item.kind), item.size, item.mtimeNs});
    }
    return items;
}

} // namespace

int REC_InstallWalks() {
    return gWalks;
}

QByteArray REC_NewPartialName() {
    return ".partial-copy-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

REC_InstallStart REC_BeginInstall(REC_Store& store, const QString& package, int levels) {
    REC_InstallStart start;
    start.first = !entryStands(levels, package);
    if (!singleName(package)) {
        store.markIncomplete(package);
        return start;
    }
    std::optional<REC_Record> record = store.record(package);
    start.ownPartial = ownPartial(store, record, levels);
    if (start.first)
        start.partial = REC_NewPartialName();
    store.markIncomplete(package, start.first ? start.partial : start.ownPartial,
                         std::move(record));
    return start;
}

void REC_EndInstall(REC_Store& store, const REC_InstallStart& start, const QString& package,
                    int levels, int pack, bool completed, const platform::CopyAccount* account) {
    if (completed) {
        // A first install's copy made all there is beneath the folder; a replacement's account
        // holds the pack's items alone, as the walk keeps of what it finds.
        if (auto items = accountedItems(account, levels, package)) {
            if (REC_RecordItems(store, package, std::move(*items)))
                return;
            store.markIncomplete(package);
            return;
        }
        ++gWalks;
        if (REC_RecordInstall(store, package, levels, start.first ? -1 : pack))
            return;
        // The folder could not be listed: what stands there is not known to be the pack.
        store.markIncomplete(package);
        return;
    }
    if (start.first && !entryStands(levels, package) &&
        (start.partial.isEmpty() || !stands(levels, start.partial)))
        store.remove(package); // nothing was left: nothing to record
}

REC_UninstallStart REC_BeginUninstall(REC_Store& store, const QString& package, int levels) {
    REC_UninstallStart start;
    start.folder = entryStands(levels, package);
    std::optional<REC_Record> record;
    if (singleName(package)) {
        record = store.record(package);
        start.ownPartial = ownPartial(store, record, levels);
    }
    if (!start.folder && !store.state(package))
        return start;
    if (singleName(package))
        store.markIncomplete(package, start.ownPartial, std::move(record));
    else
        store.markIncomplete(package, start.ownPartial);
    return start;
}

void REC_EndUninstall(REC_Store& store, const REC_UninstallStart& start, const QString& package,
                      int levels) {
    if (entryStands(levels, package))
        return;
    if (!start.ownPartial.isEmpty() && stands(levels, start.ownPartial))
        return;
    store.remove(package);
}
