// Copy and move: each entry of the list placed and paired with its target, what the sources
// hold measured and the room for a copy checked, all before anything is made; then each pair
// copied or moved.
#include "platform/shell/Pairs.h"

#include <cerrno>
#include <fcntl.h>

namespace platform::shell {

namespace {

// A link is looked at itself and not followed, so a link to a folder is no folder for the callers
// here.
bool statOf(const Item& at, struct stat& st) {
    return ::fstatat(at.dir, at.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool isFolder(const Item& at) {
    struct stat st {};
    return statOf(at, st) && S_ISDIR(st.st_mode);
}

} // namespace

// Opens first and makes the folder only when the open says ENOENT and `create` is set, so the user
// is not asked about a folder that is there.
bool PairedOperation::openFolder(const Item& at, bool create, UniqueFd& out, int32_t& error) {
    out.reset(openFolderAt(at.dir, at.name.constData()));
    if (!out.valid() && errno == ENOENT && create) {
        if (!mReport.confirmMakeDir(at.path(), error))
            return false;
        // EEXIST is let through: something else took the name since the first open, and the second
        // open decides whether it is a usable folder.
        if (::mkdirat(at.dir, at.name.constData(), 0777) != 0 && errno != EEXIST) {
            error = fail(SHERR_ACCESS_DENIED, at.path(),
                         QStringLiteral("The folder could not be created. Access is denied."));
            return false;
        }
        out.reset(openFolderAt(at.dir, at.name.constData()));
    }
    if (out.valid())
        return true;
    // Kept before the reporter's calls, which may change errno.
    const int e = errno;
    error = e == ELOOP ? refuse(SHERR_ACCESS_DENIED, at.path(), linkRefusal())
                       : fail(codeFor(e), at.path(), reasonFor(e));
    return false;
}

int32_t PairedOperation::run(const QStringList& from, const QStringList& to) {
    return finish(runPairs(from, to));
}

// Destination folders may be made while the pairs are formed, but no item is transferred until
// every pair has been formed, measured and checked. `from` must hold at least one entry, as the
// errors name its first.
int32_t PairedOperation::runPairs(const QStringList& from, const QStringList& to) {
    if (to.isEmpty())
        return fail(SHERR_INVALID_PARAMETER, from.front(),
                    QStringLiteral("No destination was given."));
    int32_t error = 0;
    for (const QString& d : to)
        if (refusedText(d, false, error))
            return error;
    std::vector<Pair> pairs;
    // With the flag but a single destination, the call goes to pairAll like any other. With the
    // flag, three sources and two destinations are refused. Without it, only the first destination
    // is used.
    if (flag(FOF_MULTIDESTFILES) && to.size() > 1) {
        if (to.size() != from.size())
            return fail(SHERR_INVALID_PARAMETER, from.front(),
                        QStringLiteral("The number of destinations does not match."));
        if (!pairEach(from, to, pairs, error))
            return error;
    } else if (!pairAll(from, to.front(), pairs, error)) {
        return error;
    }
    for (const Pair& p : pairs)
        if (const int32_t refused = refuseOntoItself(p.source, p.target))
            return refused;
    // Begun only now, when measureSources has added every source to mTotal.
    mReport.beginProgress();
    for (const Pair& p : pairs) {
        const int32_t r = transfer(p);
        // A cancelled transfer may still return 0, so the reporter is asked as well. Pairs already
        // transferred stay as they are.
        if (r != 0 || mReport.cancelled())
            return r;
    }
    tick(QString(), true);
    return 0;
}

// Pairs the k-th entry with the k-th destination; runPairs has checked that the counts agree. Room
// is checked for each destination by itself, while mTotal grows over all of them.
bool PairedOperation::pairEach(const QStringList& from, const QStringList& to,
                               std::vector<Pair>& pairs, int32_t& error) {
    for (qsizetype k = 0; k < from.size(); ++k) {
        std::vector<Item> sources;
        bool wildcard = false;
        if (!expand(from[k], sourceAccess(), sources, wildcard, error))
            return false;
        Item dest;
        if (!locateDestination(to[k], true, dest, error) || !measureSources(sources, dest, error))
            return false;
        // A wildcard needs a folder even when it matched one item. A plain entry a.txt sent to b
        // becomes b/a.txt when b is a folder, else b itself.
        if (wildcard || isFolder(dest)) {
            if (!pairInto(sources, dest, pairs, error))
                return false;
        } else {
            for (const Item& s : sources)
                pairs.push_back({s, dest});
        }
    }
    return true;
}

// Gathers the sources of all entries before measuring, so the room is checked once for their sum.
bool PairedOperation::pairAll(const QStringList& from, const QString& to, std::vector<Pair>& pairs,
                              int32_t& error) {
    std::vector<Item> sources;
    bool anyWildcard = false;
    for (const QString& entry : from) {
        bool wildcard = false;
        if (!expand(entry, sourceAccess(), sources, wildcard, error))
            return false;
        anyWildcard = anyWildcard || wildcard;
    }
    // Decides that the destination has to be a folder, by the entries given and not by the number
    // of matches: one pattern matching one file still counts as several.
    const bool several = anyWildcard || from.size() > 1;
    Item dest;
    if (!locateDestination(to, several, dest, error) || !measureSources(sources, dest, error))
        return false;
    struct stat st {};
    const bool stands = statOf(dest, st);
    const bool folder = stands && S_ISDIR(st.st_mode);
    if (several || folder) {
        // Only something that stands and is no folder is refused here; a missing destination goes
        // on to pairInto, which opens or makes it.
        if (!folder && stands) {
            error = S_ISLNK(st.st_mode)
                        ? refuse(SHERR_ACCESS_DENIED, dest.path(), linkRefusal())
                        : fail(SHERR_ALREADY_EXISTS, dest.path(), reasonFor(EEXIST));
            return false;
        }
        return pairInto(sources, dest, pairs, error);
    }
    // The destination is missing or no folder, so the source lands under the destination's own
    // name; what already stands there is left to the transfer.
    for (const Item& s : sources)
        pairs.push_back({s, dest});
    return true;
}

bool PairedOperation::locateDestination(const QString& text, bool make, Item& out, int32_t& error) {
    if (!make)
        return locate(text, Access::Write, false, out, error);
    // Found without making a folder: that is the destination (a second walk would find it again).
    QString refusal;
    // The refusal text is dropped: on any failure the locate below runs again and reports for
    // itself. Only ENOENT asks the user first, since only then is a folder missing.
    const int found = mGate.locate(text, Access::Write, false, out, refusal);
    if (found == 0)
        return true;
    if (found == ENOENT && !mReport.confirmMakeDir(text, error))
        return false;
    return locate(text, Access::Write, true, out, error);
}

bool PairedOperation::measureSources(const std::vector<Item>& sources, const Item& dest,
                                     int32_t& error) {
    // A file replaced at the target gives its room back when the new one is renamed over it,
    // unless it goes to the trash (undo) or the new file takes another name (collisions).
    const bool givesBack = !flag(FOF_ALLOWUNDO) && !flag(FOF_RENAMEONCOLLISION);
    // Opened once for all sources. The -1 leaves it invalid, as does a destination that is missing
    // or cannot be opened as a folder.
    auto into =
        std::make_shared<UniqueFd>(givesBack ? openFolderAt(dest.dir, dest.name.constData()) : -1);
    Extent all;
    for (const Item& s : sources) {
        // Into a folder that is there, each item lands under its own name in it; a single item
        // onto anything else lands as the destination itself.
        Item lands = into->valid() ? Item::in(into, s.name, dest.path()) : dest;
        // Several sources without an open folder have no existing files to replace, so measure
        // gets a null landing place and credits nothing.
        const bool replacing = givesBack && (into->valid() || sources.size() == 1);
        Extent extent;
        if (!measure(s, replacing ? &lands : nullptr, extent, error))
            return false;
        mTotal = addCapped(mTotal, extent.progress);
        all.disk = addCapped(all.disk, extent.disk);
        all.replaced = addCapped(all.replaced, extent.replaced);
        // The largest is the size of one file, so it is not summed. If one source replaces files
        // of 100 and 200 bytes and the next one of 500, `replaced` is 800 and `largestReplaced`
        // 500.
        all.largestReplaced = std::max(all.largestReplaced, extent.largestReplaced);
    }
    return roomFor(dest, all.need(), error);
}

bool PairedOperation::pairInto(const std::vector<Item>& sources, const Item& dest,
                               std::vector<Pair>& pairs, int32_t& error) {
    // Held by a shared pointer because the pairs outlive this function and their targets are
    // reached through this descriptor.
    auto folder = std::make_shared<UniqueFd>();
    bool fresh = false;
    if (!openTargetFolder(dest, sources, *folder, fresh, error))
        return false;
    // Each target keeps its source's name, and every pair carries the same `fresh`, false unless
    // an override of openTargetFolder sets it.
    for (const Item& s : sources)
        pairs.push_back({s, Item::in(folder, s.name, dest.path()), fresh});
    return true;
}

// The default makes a missing folder after asking, and leaves the `fresh` flag as the caller set
// it.
bool PairedOperation::openTargetFolder(const Item& dest, const std::vector<Item>&, UniqueFd& folder,
                                       bool&, int32_t& error) {
    return openFolder(dest, true, folder, error);
}

// Called by measure for each folder it could list. The listing is moved on right after the call,
// so an override has to copy what it wants to keep.
void PairedOperation::measured(const struct stat&, const std::vector<FolderEntry>&) {}

// The default asks for no room, whatever the need; a move, which does not override it, is not held
// back here.
bool PairedOperation::roomFor(const Item&, qint64, int32_t&) {
    return true;
}

} // namespace platform::shell
