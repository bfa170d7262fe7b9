#pragma once
// Owners for what the engine opens and the steps through descriptors that the engine and the
// held folders share: a file descriptor that closes itself, the listing of an open folder, a
// folder opened beneath another without following a link (a name matched as Wine matches it is
// NameIndex.h's matchName).

#include <QByteArray>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform::shell {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : mFd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.mFd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return mFd; }
    bool valid() const { return mFd >= 0; }
    int release() { return std::exchange(mFd, -1); }
    void reset(int fd = -1);
    // Closes now; 0, or the error that closing reported (a write that the disk refused late).
    int close();

private:
    int mFd = -1;
};

// A name in a folder and the kind of item the listing says it is (DT_REG, DT_DIR, ...; DT_UNKNOWN
// where the file system does not say). The kind is a hint that saves a look at each item; every
// use of it is checked where the item is opened.
struct FolderEntry {
    QByteArray name;
    unsigned char type;
    ino_t inode = 0;
};

// Opens the folder `name` in the open folder `dir`; unless `follow`, a link there is not followed
// and gives ELOOP (whatever error the kernel chose for it). The descriptor, or -1 with errno.
int openFolderAt(int dir, const char* name, bool follow = false);

// An item's time of last change in nanoseconds, as the install records keep it: the copy's
// account of what it wrote and a walk of the installed folder read it the same way.
inline qint64 mtimeNsOf(const struct stat& st) {
    return static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The order of a listing: the names' byte order, or the order of the items on the disk (their
// inode numbers), which is far quicker to work through for a folder of many items.
enum class ListOrder { Name, Disk };

// The names in the open folder `dir` (without "." and ".."), in `order`; `error` is set and the
// list empty when the folder cannot be read.
std::vector<FolderEntry> listFolder(int dir, int& error, ListOrder order = ListOrder::Name);

// Renames `name` in `dir` to `to` in `into`, never over something that stands there (EEXIST).
// 0, or the error.
int renameNoReplace(int dir, const char* name, int into, const char* to);

// Writes all of `bytes` to `fd`, going on after an interrupted write; false (errno set) when a
// write fails or writes nothing.
bool writeAll(int fd, const QByteArray& bytes);

// True when the item `name` in the open folder `dir` is the folder `folder` (by device and inode)
// or lies beneath it: the item itself, then each folder above it through "..", up to the top (a
// name that does not exist yet counts by the folder it would be in).
bool liesWithin(int dir, const QByteArray& name, const struct stat& folder);

// Opens the folder `parts` beneath the open folder `base` without following any link;
// `createFolders` makes the missing ones. The descriptor, or -1 with errno set.
int openBeneath(int base, const std::vector<QByteArray>& parts, bool createFolders);

} // namespace platform::shell
