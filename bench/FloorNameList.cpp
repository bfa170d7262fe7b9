// The floor of the start-up figure: the least a program can do to show the names of a catalog.
// It reads the file given as its argument into memory (or, with --map before it, maps the file
// instead of reading it), notes where each line starts, and shows a list view whose model finds
// and decodes a line's name (the second value) only when the list shows that line; then it ends
// as the start-up harness does, once its event loop is idle after the show. No error handling, no
// other controls, no pictures, no configuration.
//
// With --anonymous before the file it is the floor that a catalog shrinking under the program
// cannot crash: the file is read into fresh anonymous memory (huge pages asked for, where the
// kernel gives them), and split into entries lazily, as far as the list has asked for lines.
#include "FloorLines.h"
#include "IdleExit.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFile>
#include <QListView>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class Lines : public QAbstractListModel {
public:
    explicit Lines(QByteArray bytes) : mBytes(std::move(bytes)) {
        const char* data = mBytes.constData();
        const char* end = data + mBytes.size();
        for (const char* p = data; p < end;) {
            mStarts.push_back(static_cast<qsizetype>(p - data));
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            p = lf ? static_cast<const char*>(lf) + 1 : end;
        }
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(mStarts.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const char* data = mBytes.constData();
        return bench::nameOfLine(data + mStarts[static_cast<std::size_t>(index.row())],
                                 data + mBytes.size());
    }

private:
    QByteArray mBytes;
    std::vector<qsizetype> mStarts;
};

} // namespace

// The file's bytes through a private read-only mapping, left mapped until the process ends.
QByteArray mapped(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0)
        return {};
    void* data =
        ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED)
        return {};
    return QByteArray::fromRawData(static_cast<const char*>(data),
                                   static_cast<qsizetype>(st.st_size));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--anonymous") == 0) {
        const auto [data, size] = bench::readAnonymous(argv[2]);
        if (size == 0)
            return 1;
        bench::LazyLines lines(data, size);
        QListView list;
        list.setUniformItemSizes(true);
        list.setModel(&lines);
        list.resize(599, 387);
        lines.fetchMore({}); // the first block of lines, so that the first line can be selected
        list.setCurrentIndex(lines.index(0));
        list.show();
        bench::exitWhenIdle();
        return QApplication::exec();
    }
    const bool map = argc > 2 && std::strcmp(argv[1], "--map") == 0;
    const char* path = argc > 1 ? argv[map ? 2 : 1] : "inputdat.txt";
    QByteArray bytes;
    if (map) {
        bytes = mapped(path);
    } else {
        QFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        bytes = file.readAll();
    }
    if (bytes.isEmpty())
        return 1;
    Lines lines(std::move(bytes));
    QListView list;
    list.setUniformItemSizes(true);
    list.setModel(&lines);
    list.resize(599, 387);
    list.setCurrentIndex(lines.index(0));
    list.show();
    bench::exitWhenIdle();
    return QApplication::exec();
}
