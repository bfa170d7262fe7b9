#include "platform/FileStatements.h"

#include "platform/FileState.h"
#include "platform/LargePages.h"
#include "platform/NativePath.h"
#include "platform/Parallel.h"
#include "platform/Process.h"
#include "platform/ReadAhead.h"
#include "platform/RegularFile.h"
#include "platform/RuntimeError.h"
#include "platform/TextDecoding.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <time.h>
#include <unistd.h>
#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// Reading one item
// ----------------
// - Spaces and tabs before the item are skipped.
// - An item that begins with a double quote runs to the next double quote; the quotes are not
//   part of it, everything between them is (commas, spaces, tabs, line ends). A quote that is
//   never closed runs to the end of the file.
// - Any other item runs up to the next comma or line end; spaces and tabs at its end are dropped.
//   A double quote inside it is an ordinary character (ab"cd stays ab"cd).
// - The delimiter that ends the item is consumed: a comma, or one line end. A line end is CR LF,
//   a lone CR or a lone LF, so files saved on Linux (LF) or on old Macs (CR) read one entry per
//   line just like Windows ones. LF CR counts as two line ends.
// - A comma or line end with nothing before it gives the empty text.
// - Asking for an item when no characters are left is error 62.
//
// After a closing quote, the characters up to the next delimiter are skipped: "ab" cd, gives ab.
// The end of the file ends the last item like a line end, so a last line without its line end
// reads like one with it; in the same way a comma that is the very last character of the file
// still leaves one empty item to read (as "x," followed by a line end would). Only spaces or tabs
// left at the end make one more empty item, as an empty line does.

namespace {
inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
inline bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The first comma or line end in [p, end), or end. Long values (descriptions and reviews run to
// hundreds of characters) are scanned sixteen bytes at a time, or thirty-two where the processor
// has the wider compares.
inline const char* findDelimiterNarrow(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_cmpeq_epi8(chunk, comma),
                         _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (const int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != ',' && !isLineEnd(*p))
        ++p;
    return p;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLMERE_WIDE_SCAN 1
__attribute__((target("avx2"))) const char* findDelimiterWide(const char* p, const char* end) {
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    while (end - p >= 32) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hit = _mm256_or_si256(
            _mm256_cmpeq_epi8(chunk, comma),
            _mm256_or_si256(_mm256_cmpeq_epi8(chunk, cr), _mm256_cmpeq_epi8(chunk, lf)));
        if (const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hit)))
            return p + __builtin_ctz(mask);
        p += 32;
    }
    return findDelimiterNarrow(p, end);
}

const bool kWideScan = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

inline const char* findDelimiter(const char* p, const char* end) {
#if defined(QUILLMERE_WIDE_SCAN)
    if (kWideScan)
        return findDelimiterWide(p, end);
#endif
    return findDelimiterNarrow(p, end);
}
} // namespace

SequentialText::SequentialText(const QString& text) : mBytes(text.toUtf8()), mUtf8(true) {}

SequentialText::SequentialText(QByteArray bytes, bool utf8, qsizetype start)
    : mBytes(std::move(bytes)), mUtf8(utf8), mPos(start) {}

SequentialText SequentialText::fromFileBytes(QByteArray bytes) {
    return fromFileBytes(std::move(bytes), nullptr);
}

SequentialText SequentialText::fromFileBytes(QByteArray bytes, std::shared_ptr<const void> keep) {
    const bool bom = QByteArrayView(bytes).startsWith("\xEF\xBB\xBF");
    const bool utf8 = QByteArrayView(bytes).sliced(bom ? 3 : 0).isValidUtf8();
    // A UTF-8 file's mark is not text; a Windows-1252 file's first bytes are.
    SequentialText reader(std::move(bytes), utf8, utf8 && bom ? 3 : 0);
    reader.mKeep = std::move(keep);
    return reader;
}

void SequentialText::readItem(QString& item) {
    const ItemSpan span = readSpan();
    item = decodeItem(QByteArrayView(mBytes.constData() + span.start, span.length), mUtf8);
}

ItemSpan SequentialText::readSpan() {
    const char* data = mBytes.constData();
    const qsizetype end = mBytes.size();
    if (mPos >= end) {
        if (!mPendingEmpty)
            raise(ERR_INPUT_PAST_END);
        mPendingEmpty = false;
        ItemSpan last;
        last.start = last.begin = end;
        return last;
    }
    mPendingEmpty = false;
    ItemSpan span;
    qsizetype p = mPos;
    while (p < end && isBlank(data[p]))
        ++p;
    span.begin = p;

    if (p < end && data[p] == '"') {
        const qsizetype start = p + 1;
        const char* close = static_cast<const char*>(
            std::memchr(data + start, '"', static_cast<std::size_t>(end - start)));
        const qsizetype stop = close ? close - data : end;
        span.start = start;
        span.length = stop - start;
        span.quote = close ? ItemSpan::Quote::Closed : ItemSpan::Quote::Unclosed;
        p = stop < end ? stop + 1 : end;
        const qsizetype afterQuote = p;
        p = findDelimiter(data + p, data + end) - data;
        span.skipped = p - afterQuote;
    } else {
        const qsizetype start = p;
        p = findDelimiter(data + p, data + end) - data;
        qsizetype stop = p;
        while (stop > start && isBlank(data[stop - 1]))
            --stop;
        span.start = start;
        span.length = stop - start;
    }
    // The delimiter that ended the item is consumed: a comma, CR LF, a lone CR or a lone LF.
    if (p < end) {
        const char c = data[p++];
        if (c == ',') {
            span.comma = true;
            if (p >= end)
                mPendingEmpty = true;
        } else if (c == '\r' && p < end && data[p] == '\n') {
            ++p;
        }
    }
    mPos = p;
    return span;
}

// The file-number table
// ---------------------

namespace {
constexpr int kHighestNumber = 511;
constexpr int kHighestFree = 255;

std::array<std::unique_ptr<SequentialText>, kHighestNumber + 1>& table() {
    static std::array<std::unique_ptr<SequentialText>, kHighestNumber + 1> files;
    return files;
}

SequentialText& openFile(int16_t fileNumber) {
    if (fileNumber < 1 || fileNumber > kHighestNumber || !table()[fileNumber])
        raise(ERR_BAD_FILE_NUMBER);
    return *table()[fileNumber];
}

// Reads the rest of fd into [data, data + size); returns the count read (less at an early end).
std::size_t readInto(int fd, char* data, std::size_t size) {
    const ssize_t done = readFully(fd, data, size);
    if (done < 0)
        raise(57); // Device I/O error
    return static_cast<std::size_t>(done);
}

// A reader over the `size` bytes of fd, read into one buffer of that size by as few reads as the
// system allows: the file as long as it was when opened (shorter if it shrank meanwhile).
std::unique_ptr<SequentialText> readSized(int fd, qint64 size) {
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    preferLargePages(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.truncate(
        static_cast<qsizetype>(readInto(fd, bytes.data(), static_cast<std::size_t>(bytes.size()))));
    return std::make_unique<SequentialText>(SequentialText::fromFileBytes(std::move(bytes)));
}

} // namespace

// The file as the read ahead read it, and what the system said of it then.
struct InputRead {
    struct stat st {};
    std::unique_ptr<SequentialText> text;
};
struct InputReadAhead::State : ReadAheadState<InputRead> {};

namespace {
using ReadAhead = InputReadAhead::State;

// The `size` bytes of fd read in two halves at once, one on a thread of its own (the time is
// mostly the system's, giving the buffer's pages and copying into them); nothing at an error or
// an early end.
std::optional<QByteArray> readInHalves(int fd, qint64 size) {
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    char* data = bytes.data();
    preferLargePages(data, static_cast<std::size_t>(size));
    const qint64 half = size / 2;
    bool whole[2] = {false, false};
    inParallel(2, [&](std::size_t k) {
        const qint64 from = k == 0 ? 0 : half;
        const qint64 count = k == 0 ? half : size - half;
        whole[k] = readFully(fd, data + from, static_cast<std::size_t>(count),
                             static_cast<off_t>(from)) == count;
    });
    if (!whole[0] || !whole[1])
        return std::nullopt;
    return bytes;
}

// The file read as Open for Input reads it, or nothing for any file it would not read so (the
// open then finds out why on its own).
std::optional<InputRead> readAhead(const QString& nativePath, const InputReadAhead::Then& then) {
    try {
        InputRead read;
        const int fd = openRegularFile(nativePath, &read.st);
        if (fd < 0)
            return std::nullopt;
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        if (read.st.st_size <= 0 || read.st.st_size > kInputFileLimit)
            return std::nullopt;
        std::optional<QByteArray> bytes = readInHalves(fd, read.st.st_size);
        if (!bytes)
            return std::nullopt;
        read.text =
            std::make_unique<SequentialText>(SequentialText::fromFileBytes(std::move(*bytes)));
        if (then) {
            try {
                then(*read.text);
            } catch (...) {
                // what `then` makes of the reader is its own affair; the bytes stay good
            }
        }
        return read;
    } catch (...) {
        return std::nullopt;
    }
}

// The reader read ahead for the file that was opened as `nativePath` and is now `st`, when it is
// that file unchanged; nothing otherwise. Either way the read ahead is used up.
std::unique_ptr<SequentialText> takeReadAhead(const QString& nativePath, const struct stat& st) {
    ReadAhead* ahead = currentReadAhead<ReadAhead>();
    if (!ahead || !ahead->read.valid() || ahead->path != nativePath)
        return nullptr;
    std::optional<InputRead> read = ahead->read.get();
    if (!read)
        return nullptr;
    const FileState now(st);
    if (!(FileState(read->st) == now) || !now.changedBefore(ahead->began))
        return nullptr;
    ahead->taken = true;
    return std::move(read->text);
}

// A reader over the whole file, or the runtime's error for why it cannot be read. The file is
// read once into memory of the program's own, so that nothing another program does to the file
// afterwards (truncating it while an error message waits, a share going away) can reach the
// reader.
std::unique_ptr<SequentialText> openWholeFile(const QString& nativePath) {
    if (nativePath.isEmpty())
        raise(ERR_PATH_FILE_ACCESS);
    // A FIFO, socket or device is never opened blocking: it is a file that cannot be read.
    struct stat st {};
    const int fd = openRegularFile(nativePath, &st);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) {
            // Windows tells a missing file from a missing folder on the way.
            const QFileInfo parent(QFileInfo(nativePath).absolutePath());
            raise(parent.isDir() ? ERR_FILE_NOT_FOUND : ERR_PATH_NOT_FOUND);
        }
        if (err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP)
            raise(ERR_PATH_NOT_FOUND);
        raise(ERR_PATH_FILE_ACCESS);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // A file larger than the bound is one that cannot be read (a sparse one counts by its size),
    // before any memory is taken for it.
    const auto tooLarge = [] {
        raise(ERR_PATH_FILE_ACCESS,
              QStringLiteral("The file is larger than %1, the most that is read of it.")
                  .arg(sizeText(kInputFileLimit)));
    };
    if (st.st_size > kInputFileLimit)
        tooLarge();

    if (st.st_size > 0) {
        if (std::unique_ptr<SequentialText> ahead = takeReadAhead(nativePath, st))
            return ahead;
        return readSized(fd, st.st_size);
    }

    // A file that reports no size (those of /proc): read it in chunks.
    QByteArray bytes;
    char chunk[65536];
    while (const std::size_t n = readInto(fd, chunk, sizeof chunk)) {
        if (bytes.size() + qint64(n) > kInputFileLimit)
            tooLarge();
        bytes.append(chunk, static_cast<qsizetype>(n));
    }
    return std::make_unique<SequentialText>(SequentialText::fromFileBytes(std::move(bytes)));
}
} // namespace

int16_t FreeFile() {
    for (int n = 1; n <= kHighestFree; ++n)
        if (!table()[n])
            return static_cast<int16_t>(n);
    raise(67); // Too many files
}

void OpenForInput(const QString& programPath, int16_t fileNumber) {
    if (fileNumber < 1 || fileNumber > kHighestNumber)
        raise(ERR_BAD_FILE_NUMBER);
    if (table()[fileNumber])
        raise(55); // File already open
    registerCloseHook(&CloseAll);
    const QString nativePath = toNativePath(programPath);
    table()[fileNumber] = openWholeFile(nativePath);
}

bool Eof(int16_t fileNumber) {
    return openFile(fileNumber).atEnd();
}

qint64 Lof(int16_t fileNumber) {
    return openFile(fileNumber).size();
}

void Input(int16_t fileNumber, QString& item) {
    openFile(fileNumber).readItem(item);
}

ItemSpan InputSpan(int16_t fileNumber) {
    return openFile(fileNumber).readSpan();
}

const SequentialText& OpenFileText(int16_t fileNumber) {
    return openFile(fileNumber);
}

SequentialText& OpenFileReader(int16_t fileNumber) {
    return openFile(fileNumber);
}

InputReadAhead::InputReadAhead(const QString& programPath, Then then) {
    if (currentReadAhead<State>())
        return; // one at a time: the open reads the file itself
    QString nativePath;
    try {
        nativePath = toNativePath(programPath);
    } catch (const RuntimeError&) {
        return; // the open raises that error itself
    }
    if (nativePath.isEmpty())
        return;
    mState = startReadAhead<State>(nativePath,
                                   [then = std::move(then)](const QString& path, const timespec&) {
                                       return readAhead(path, then);
                                   });
}

bool InputReadAhead::taken() const {
    return mState && mState->taken;
}

void InputReadAhead::wait() const {
    if (mState && mState->read.valid())
        mState->read.wait();
}

// The state's end waits for the read if it still runs.
InputReadAhead::~InputReadAhead() {
    endReadAhead(mState.get());
}

void Close(int16_t fileNumber) {
    if (fileNumber < 1 || fileNumber > kHighestNumber)
        raise(ERR_BAD_FILE_NUMBER);
    table()[fileNumber].reset();
}

void CloseAll() {
    for (auto& file : table())
        file.reset();
}

} // namespace platform
