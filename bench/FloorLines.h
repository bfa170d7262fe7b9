#pragma once
// What the floor programs of the start-up figure share: the catalog's bytes read into fresh
// anonymous memory, and a list model that splits them into lines lazily, as far as a list has
// asked for lines, finding and decoding a line's name (the second value) only when it is shown.

#include <QAbstractListModel>
#include <QString>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

// The name (the second value) of the line that starts at `p`, the bytes ending at `end`.
inline QString nameOfLine(const char* p, const char* end) {
    while (p < end && *p != ',')
        ++p;
    if (p < end)
        ++p;
    const char stop = (p < end && *p == '"') ? '"' : ',';
    if (stop == '"')
        ++p;
    const char* q = p;
    while (q < end && *q != stop && *q != '\r' && *q != '\n')
        ++q;
    return QString::fromLatin1(p, q - p);
}

// The lines of the bytes, found as the list asks for them (a block of lines at a time).
class LazyLines : public QAbstractListModel {
public:
    LazyLines(const char* data, qsizetype size) : mData(data), mSize(size) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(mStarts.size());
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && mScanned < mSize;
    }
    void fetchMore(const QModelIndex& parent) override {
        if (parent.isValid())
            return;
        std::vector<qsizetype> more;
        while (mScanned < mSize && more.size() < 256) {
            more.push_back(mScanned);
            const void* lf =
                std::memchr(mData + mScanned, '\n', static_cast<std::size_t>(mSize - mScanned));
            mScanned = lf ? static_cast<const char*>(lf) - mData + 1 : mSize;
        }
        const int first = static_cast<int>(mStarts.size());
        beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
        mStarts.insert(mStarts.end(), more.begin(), more.end());
        endInsertRows();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return nameOfLine(mData + mStarts[static_cast<std::size_t>(index.row())], mData + mSize);
    }

private:
    const char* mData;
    qsizetype mSize;
    qsizetype mScanned = 0;
    std::vector<qsizetype> mStarts;
};

// The nine values of the line that starts at `p`, the bytes ending at `end`: each up to its
// comma, or between quotes when it starts with one.
inline std::array<QString, 9> valuesOfLine(const char* p, const char* end) {
    std::array<QString, 9> values;
    for (QString& value : values) {
        if (p >= end || *p == '\r' || *p == '\n')
            break;
        const char stop = *p == '"' ? '"' : ',';
        if (stop == '"')
            ++p;
        const char* q = p;
        while (q < end && *q != stop && *q != '\r' && *q != '\n')
            ++q;
        value = QString::fromLatin1(p, q - p);
        p = q;
        if (stop == '"' && p < end && *p == '"')
            ++p;
        if (p < end && *p == ',')
            ++p;
    }
    return values;
}

// The file's bytes read into fresh anonymous memory, huge pages asked for; left until the end.
inline std::pair<const char*, qsizetype> readAnonymous(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0)
        return {nullptr, 0};
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        return {nullptr, 0};
    ::madvise(data, size, MADV_HUGEPAGE);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(data) + got, size - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return {static_cast<const char*>(data), static_cast<qsizetype>(got)};
}

} // namespace bench
