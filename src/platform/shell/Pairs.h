#pragma once
// What copy and move share: each entry of the list placed and paired with its target, what the
// sources hold measured and the room checked, all before anything is made; then each pair handed
// to the operation (Pairs.cpp, Measure.cpp).

#include "platform/shell/Operation.h"
#include "platform/shell/Walk.h"

#include <QStringList>

namespace platform::shell {

class PairedOperation : public Operation {
public:
    int32_t run(const QStringList& from, const QStringList& to);

protected:
    struct Pair {
        Item source;
        Item target;
        bool fresh = false; // the target lies in a folder the copy made (FreshFolder.cpp)
    };

    explicit PairedOperation(Work& work) : Operation(work) {}
    ~PairedOperation() = default;

    // What the operation does with each pair, and with the result of them all at the end.
    virtual int32_t transfer(const Pair& pair) = 0;
    virtual int32_t finish(int32_t result) { return result; }
    // A move takes its items away, so they must lie where the operation may delete.
    virtual Access sourceAccess() const = 0;
    // A folder's listing as the measure read it (`folder` is its stat), for an operation that
    // walks the same folders again.
    virtual void measured(const struct stat& folder, const std::vector<FolderEntry>& names);
    // False (the error shown) when `need` bytes do not fit the file system that `dest` is on.
    virtual bool roomFor(const Item& dest, qint64 need, int32_t& error);
    // The folder `dest` that `sources` go into, opened (made when missing); `fresh` when the
    // operation made it for them alone.
    virtual bool openTargetFolder(const Item& dest, const std::vector<Item>& sources,
                                  UniqueFd& folder, bool& fresh, int32_t& error);

    bool openFolder(const Item& at, bool create, UniqueFd& out, int32_t& error);

private:
    // The pairs made and run; the result before the operation's own end (finish).
    int32_t runPairs(const QStringList& from, const QStringList& to);
    // Each entry of `from` with the entry of `to` at the same place (FOF_MULTIDESTFILES).
    bool pairEach(const QStringList& from, const QStringList& to, std::vector<Pair>& pairs,
                  int32_t& error);
    // Every entry of `from` into the one destination `to`.
    bool pairAll(const QStringList& from, const QString& to, std::vector<Pair>& pairs,
                 int32_t& error);
    // The destination `text`; its missing folders are made when `make` allows (after the
    // question that the flags ask for).
    bool locateDestination(const QString& text, bool make, Item& out, int32_t& error);
    // What the sources hold, measured before anything is made at the destination: a tree nested
    // too deep, or a copy too large for the destination's file system, is refused with nothing
    // done.
    bool measureSources(const std::vector<Item>& sources, const Item& dest, int32_t& error);
    // Each source paired with its own name inside the folder `dest` (made when missing).
    bool pairInto(const std::vector<Item>& sources, const Item& dest, std::vector<Pair>& pairs,
                  int32_t& error);

    // Measure.cpp. Adds up what `item` holds, everything beneath it included; false (the error
    // shown) when its folders are nested too deep. With `lands`, where the item will land: the
    // files there that the copy would replace are added up as what they give back
    // (Extent::replaced).
    bool measure(const Item& item, const Item* lands, Extent& sum, int32_t& error);
};

} // namespace platform::shell
