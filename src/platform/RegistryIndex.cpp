#include "platform/RegistryIndex.h"

#include "platform/Parallel.h"
#include "platform/RegistryHive.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUILL_REGISTRY_AVX2 1
#endif

namespace platform::registry {

std::string foldedBytes(QStringView path) {
    std::string out;
    out.reserve(static_cast<std::size_t>(path.size()));
    for (QChar ch : path) {
        const char16_t c = ch.unicode();
        if (c == u'\\') {
            out += "\\\\";
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

uint64_t hashBits(std::string_view folded) {
    // Sixteen bytes at a time, in two lanes that do not wait for each other: the hash only sorts
    // the entries into groups, each confirmed against its line, so it needs to be cheap and
    // spread, not strong.
    const char* p = folded.data();
    std::size_t n = folded.size();
    uint64_t a = 0x243f6a8885a308d3ull ^ (uint64_t(n) * 0x9e3779b97f4a7c15ull);
    uint64_t b = 0x13198a2e03707344ull;
    for (; n >= 16; p += 16, n -= 16) {
        uint64_t first = 0;
        uint64_t second = 0;
        std::memcpy(&first, p, 8);
        std::memcpy(&second, p + 8, 8);
        a = (a ^ first) * 0xff51afd7ed558ccdull;
        a ^= a >> 32;
        b = (b ^ second) * 0xc4ceb9fe1a85ec53ull;
        b ^= b >> 29;
    }
    if (n >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, 8);
        a = (a ^ word) * 0xff51afd7ed558ccdull;
        a ^= a >> 32;
        p += 8;
        n -= 8;
    }
    uint64_t word = 0;
    for (std::size_t k = 0; k < n; ++k)
        word |= uint64_t(static_cast<uint8_t>(p[k])) << (8 * k);
    uint64_t h = (a ^ ((b << 31) | (b >> 33)) ^ word) * 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 29;
    h *= 0x9e3779b97f4a7c15ull;
    h ^= h >> 32;
    return (h >> kHashShift) << kHashShift;
}

Index::Index(Index&& other) noexcept : mRuns(std::exchange(other.mRuns, {})) {}

Index& Index::operator=(Index&& other) noexcept {
    if (this != &other) {
        release();
        mRuns = std::exchange(other.mRuns, {});
    }
    return *this;
}

Index::~Index() {
    release();
}

void Index::release() {
    for (const Run& run : mRuns)
        ::munmap(run.data, run.mappedBytes);
    mRuns.clear();
}

void Index::add(Run run) {
    if (run.size == 0) {
        if (run.data)
            ::munmap(run.data, run.mappedBytes);
        return;
    }
    mRuns.push_back(run);
}

std::vector<uint64_t> Index::withHash(uint64_t hash) const {
    std::vector<uint64_t> found;
    for (const Run& run : mRuns) {
        const uint64_t* end = run.data + run.size;
        const uint64_t* first = std::lower_bound(static_cast<const uint64_t*>(run.data), end, hash);
        const uint64_t* last =
            std::upper_bound(first, end, hash | ((uint64_t(1) << kHashShift) - 1));
        found.insert(found.end(), first, last);
    }
    return found;
}

std::vector<uint64_t> Index::entries() const {
    std::vector<uint64_t> all;
    all.reserve(size());
    for (const Run& run : mRuns)
        all.insert(all.end(), run.data, run.data + run.size);
    std::sort(all.begin(), all.end());
    return all;
}

std::size_t Index::size() const {
    std::size_t total = 0;
    for (const Run& run : mRuns)
        total += run.size;
    return total;
}

namespace {

// A range's entries as the pass finds them, in one mapping of their own that grows without a
// copy (its pages are moved, not copied) and is sorted where it lies once the range is done:
// it becomes one run of the index.
class Entries {
public:
    Entries() = default;
    Entries(Entries&& other) noexcept { *this = std::move(other); }
    Entries& operator=(Entries&& other) noexcept {
        if (this != &other) {
            release();
            mData = std::exchange(other.mData, nullptr);
            mSize = std::exchange(other.mSize, 0);
            mCapacity = std::exchange(other.mCapacity, 0);
        }
        return *this;
    }
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;
    ~Entries() { release(); }

    // Room for `entries` at once (so that a range of the usual kind never grows its mapping).
    void reserve(std::size_t entries) {
        if (!mData && entries > 0)
            grow(entries);
    }
    void push(uint64_t entry) {
        if (mSize == mCapacity)
            grow();
        mData[mSize++] = entry;
    }
    // Sorts the entries, which were pushed in file order: by the bits above the offset, in two
    // passes of a counting sort that keep the file order among equals (so that they end up sorted
    // by their whole values).
    void sort(std::vector<uint64_t>& scratch) {
        if (mSize < 64) {
            std::sort(mData, mData + mSize);
            return;
        }
        scratch.resize(std::max(scratch.size(), mSize));
        uint64_t* from = mData;
        uint64_t* to = scratch.data();
        std::array<std::size_t, kDigits + 1> at{};
        for (const int shift : {kOffsetBits, kOffsetBits + kDigitBits}) {
            at.fill(0);
            for (std::size_t k = 0; k < mSize; ++k)
                ++at[((from[k] >> shift) & (kDigits - 1)) + 1];
            for (std::size_t d = 1; d < at.size(); ++d)
                at[d] += at[d - 1];
            for (std::size_t k = 0; k < mSize; ++k)
                to[at[(from[k] >> shift) & (kDigits - 1)]++] = from[k];
            std::swap(from, to);
        }
    }
    // The entries as a run of the index, which takes their mapping over.
    Index::Run intoRun() {
        const Index::Run run{mData, mSize, mCapacity * sizeof(uint64_t)};
        mData = nullptr;
        mSize = mCapacity = 0;
        return run;
    }

private:
    static constexpr std::size_t kFirstEntries = std::size_t(1) << 13;
    // Two digits of the bits above the offset: the second pass leaves the entries where they were.
    static constexpr int kDigitBits = (64 - kOffsetBits) / 2;
    static_assert((64 - kOffsetBits) % 2 == 0, "two digits sort every bit above the offset");
    static constexpr std::size_t kDigits = std::size_t(1) << kDigitBits;

    void grow(std::size_t wanted = 0) {
        const std::size_t capacity = std::max(wanted, mCapacity ? mCapacity * 2 : kFirstEntries);
        void* grown = mData ? ::mremap(mData, mCapacity * sizeof(uint64_t),
                                       capacity * sizeof(uint64_t), MREMAP_MAYMOVE)
                            : ::mmap(nullptr, capacity * sizeof(uint64_t), PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        mData = static_cast<uint64_t*>(grown);
        mCapacity = capacity;
    }
    void release() {
        if (mData)
            ::munmap(mData, mCapacity * sizeof(uint64_t));
        mData = nullptr;
        mSize = mCapacity = 0;
    }

    uint64_t* mData = nullptr;
    std::size_t mSize = 0;
    std::size_t mCapacity = 0;
};

// The keys listed last, folded: a key above one of them (or one of them) has its entry already.
class RecentKeys {
public:
    static constexpr std::size_t kKeys = 16;

    void add(std::string_view path) {
        mKeys[mNext].assign(path);
        mNext = (mNext + 1) % kKeys;
        mCount = std::min(mCount + 1, kKeys);
    }
    std::size_t count() const { return mCount; }
    // Whether `key` is one of them or above one (the newest looked at first). Two paths that
    // differ mostly differ in their last part: its last eight bytes are compared first.
    bool cover(std::string_view key) const {
        const std::size_t n = key.size();
        uint64_t last = 0;
        if (n >= 8)
            std::memcpy(&last, key.data() + n - 8, 8);
        for (std::size_t k = 1; k <= mCount; ++k) {
            const std::string& recent = mKeys[(mNext + kKeys - k) % kKeys];
            if (recent.size() < n || (recent.size() != n && recent[n] != '\\'))
                continue;
            if (n >= 8) {
                uint64_t theirs = 0;
                std::memcpy(&theirs, recent.data() + n - 8, 8);
                if (theirs != last)
                    continue;
            }
            if (std::memcmp(recent.data(), key.data(), n) == 0)
                return true;
        }
        return false;
    }

private:
    std::array<std::string, kKeys> mKeys;
    std::size_t mNext = 0;
    std::size_t mCount = 0;
};

// The entries for the keys above a listed one (at `path`, its line at `line`) that are not above
// one of the keys listed just before it as well: those are in the index already. From the
// longest on: the keys above one that is covered are covered too. In a store's usual order, with
// a key's sub-keys after it, none or few.
void addAbove(Entries& entries, std::string_view path, const RecentKeys& recent, uint64_t line) {
    // Each separator is a pair of backslashes: `end` is the second of one.
    for (std::size_t end = path.rfind('\\'); end != std::string_view::npos && end >= 2;
         end = path.rfind('\\', end - 2)) {
        const std::string_view above = path.substr(0, end - 1);
        if (recent.cover(above))
            return;
        entries.push(hashBits(above) | kAbove | line);
    }
}

// How a key line is written.
enum class KeyForm {
    None,   // no key line: no closing bracket
    Folded, // ASCII with no escape but a doubled backslash: `out` holds its folded path
    Other,  // any other: read by the full rules
};

// The folded form of a key line's name read straight from its bytes where that form is the
// name's bytes in lower case: ASCII, every backslash one of a pair (a separator), and no empty
// part. Checked 16 bytes at a time for a name of up to 128 bytes.
bool foldedPlainly(const char* name, std::size_t length, const char* readable, std::string& out) {
#if defined(__SSE2__)
    constexpr std::size_t kMost = 128;
    if (length > kMost)
        return false;
    // The name is read where it lies when the blocks of 16 it takes are readable (what follows
    // it is left out below), else from a copy.
    alignas(16) char copy[kMost + 16];
    const char* bytes = name;
    if (readable - name < static_cast<std::ptrdiff_t>((length + 15) / 16 * 16)) {
        std::memset(copy, 0, sizeof copy);
        std::memcpy(copy, name, length);
        bytes = copy;
    }
    if (out.size() < length + 16)
        out.resize(length + 16);
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i beforeA = _mm_set1_epi8('A' - 1);
    const __m128i afterZ = _mm_set1_epi8('Z' + 1);
    const __m128i toLower = _mm_set1_epi8('a' - 'A');
    unsigned __int128 separators = 0;
    unsigned __int128 nonAscii = 0;
    for (std::size_t i = 0; i < length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        separators |= static_cast<unsigned __int128>(
                          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash))))
                      << i;
        nonAscii |= static_cast<unsigned __int128>(static_cast<unsigned>(_mm_movemask_epi8(v)))
                    << i;
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, beforeA), _mm_cmpgt_epi8(afterZ, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + i),
                         _mm_add_epi8(v, _mm_and_si128(upper, toLower)));
    }
    const unsigned __int128 one = 1;
    if (length < kMost) {
        separators &= (one << length) - 1;
        nonAscii &= (one << length) - 1;
    }
    if (nonAscii != 0)
        return false;
    // Runs of exactly two backslashes (each run's start followed by its end), none at either end.
    const unsigned __int128 starts = separators & ~(separators << 1);
    const unsigned __int128 ends = separators & ~(separators >> 1);
    if ((starts << 1) != ends || (separators & one) != 0 ||
        (length > 0 && ((separators >> (length - 1)) & one) != 0))
        return false;
    out.resize(length);
    return true;
#else
    (void)name;
    (void)length;
    (void)readable;
    (void)out;
    return false;
#endif
}

// The folded, normalised path of a key line in the usual form, read straight from its bytes
// (as foldedBytes() makes it of normalisedPath() of the name keyName() reads). `close` is the
// line's first closing bracket (null for none); the bytes up to `readable` may be read past the
// line's end.
KeyForm foldedKey(QByteArrayView line, const char* close, const char* readable, std::string& out) {
    const char* name = line.data() + 1;
    // A name ends at a closing bracket: without one the line is no key.
    if (!close)
        return KeyForm::None;
    // The first one unless an escape comes before it, which the loop below leaves to the full
    // rules.
    const auto length = static_cast<std::size_t>(close - name);
    if (foldedPlainly(name, length, readable, out))
        return KeyForm::Folded;
    if (!isAscii(name, length))
        return KeyForm::Other;
    if (out.size() < length)
        out.resize(length);
    char* folded = out.data();
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '\\') {
            if (i + 1 >= length || name[i + 1] != '\\')
                return KeyForm::Other;
            ++i;
            // Empty parts are left out.
            if (n > 0 && folded[n - 1] != '\\') {
                folded[n++] = '\\';
                folded[n++] = '\\';
            }
            continue;
        }
        folded[n++] = static_cast<char>(static_cast<unsigned>(c - 'A') < 26u ? c + ('a' - 'A') : c);
    }
    if (n > 0 && folded[n - 1] == '\\')
        n -= 2;
    out.resize(n);
    return KeyForm::Folded;
}

#if defined(QUILL_REGISTRY_AVX2)
// What nextCandidate() looks for, 32 bytes at a time from `q` (which has a byte before it) while
// 32 are left: the candidate, or null with `q` where fewer are left.
__attribute__((target("avx2"))) const char* wideCandidate(const char*& q, const char* end,
                                                          bool hashes) {
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i bracket = _mm256_set1_epi8('[');
    const __m256i hash = _mm256_set1_epi8(hashes ? '#' : '[');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i cr = _mm256_set1_epi8('\r');
    for (; end - q >= 32; q += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 1));
        const __m256i starts = _mm256_and_si256(
            _mm256_cmpeq_epi8(before, feed),
            _mm256_or_si256(_mm256_cmpeq_epi8(here, bracket), _mm256_cmpeq_epi8(here, hash)));
        const __m256i ends = _mm256_and_si256(
            _mm256_cmpeq_epi8(here, feed),
            _mm256_or_si256(_mm256_cmpeq_epi8(before, backslash), _mm256_cmpeq_epi8(before, cr)));
        const auto mask =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(starts, ends)));
        if (mask != 0)
            return q + __builtin_ctz(mask);
    }
    return nullptr;
}
#endif

// The first byte at or after `p` and before `end` that is `a` or `b`, null for none.
const char* firstOf(const char* p, const char* end, char a, char b) {
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, first), _mm_cmpeq_epi8(v, second)));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b)
            return p;
    return nullptr;
}

// The first place at or after `p` (a line's start) where the pass must look at a line: a line
// beginning with '[' (or with '#' when `hashes`), or a line feed after a backslash or a carriage
// return (the end of a line that may end with a backslash). `end` when there is none. Every other
// line is one the pass has nothing to do with.
const char* nextCandidate(const char* p, const char* end, bool hashes) {
    if (p == end)
        return end;
    if (*p == '[' || (hashes && *p == '#'))
        return p;
    const char* q = p + 1;
#if defined(QUILL_REGISTRY_AVX2)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide)
        if (const char* found = wideCandidate(q, end, hashes))
            return found;
#endif
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i bracket = _mm_set1_epi8('[');
    const __m128i hash = _mm_set1_epi8(hashes ? '#' : '[');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - q >= 16; q += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 1));
        const __m128i starts =
            _mm_and_si128(_mm_cmpeq_epi8(before, feed),
                          _mm_or_si128(_mm_cmpeq_epi8(here, bracket), _mm_cmpeq_epi8(here, hash)));
        const __m128i ends = _mm_and_si128(
            _mm_cmpeq_epi8(here, feed),
            _mm_or_si128(_mm_cmpeq_epi8(before, backslash), _mm_cmpeq_epi8(before, cr)));
        const int mask = _mm_movemask_epi8(_mm_or_si128(starts, ends));
        if (mask != 0)
            return q + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; q < end; ++q) {
        const char before = q[-1];
        if (before == '\n' && (*q == '[' || (hashes && *q == '#')))
            return q;
        if (*q == '\n' && (before == '\\' || before == '\r'))
            return q;
    }
    return end;
}

// Where a pass over the lines stands after a line.
struct ScanState {
    bool inKey = false;
    bool continuing = false;
    int trailing = 0;  // the backslashes that end what is kept of a continued value
    RecentKeys recent; // the keys listed last
    int win64 = -1;    // what the last "#arch=" line outside a key said, -1 for none
};

struct Range {
    uint64_t from = 0;
    uint64_t to = UINT64_MAX; // UINT64_MAX: to the file's end
};

// Aligned to a cache line of its own: each is written by its thread at every entry.
struct alignas(64) RangeResult {
    Entries entries;
    ScanState state; // at the range's end
    // The range's first listed keys when the keys above them are left to the merge, which knows
    // the keys listed before them.
    std::vector<std::pair<std::string, uint64_t>> deferred;
    std::size_t keys = 0; // the keys listed in the range
    bool failed = false;
    bool invalidUtf8 = false;
};

constexpr std::size_t kBlock = 64 * 1024; // the buffer a range is read into

// One range of the pass. Its lines are read in blocks; the lines between two places where
// something may happen (nextCandidate) are passed over without a look at each.
class RangeScanner {
public:
    RangeScanner(const StoreFile& file, Range range, bool utf8, bool deferFirst, RangeResult& out)
        : mFile(file), mRange(range), mUtf8(utf8), mDeferFirst(deferFirst), mOut(out),
          mOffset(range.from) {}

    void run(bool skipFirstLine) {
        QByteArrayView line;
        uint64_t start = 0;
        if (skipFirstLine && !nextLine(line, start))
            return;
        ScanState& state = mOut.state;
        while (!mOut.failed) {
            if (state.continuing) {
                if (!nextLine(line, start))
                    break;
                state.continuing = continuesAfter(line, mUtf8, state.trailing);
                continue;
            }
            const char* data = mBuffer.get();
            const char* found = nextCandidate(data + mBegin, data + mEnd, !state.inKey);
            if (found == data + mEnd) {
                // Nothing in the lines read: only the last, which may go on past them, is kept.
                if (mEnd > mBegin)
                    if (const void* feed = ::memrchr(data + mBegin, '\n', mEnd - mBegin))
                        mBegin =
                            static_cast<std::size_t>(static_cast<const char*>(feed) + 1 - data);
                if (mEof) {
                    if (nextLine(line, start))
                        handleLine(line, start);
                    break;
                }
                fill();
                continue;
            }
            if (*found == '\n') {
                // A line that may end with a backslash, from its start.
                const auto* feed = static_cast<const char*>(::memrchr(
                    data + mBegin, '\n', static_cast<std::size_t>(found - (data + mBegin))));
                if (feed)
                    mBegin = static_cast<std::size_t>(feed + 1 - data);
            } else {
                mBegin = static_cast<std::size_t>(found - data);
                if (*found == '[' && keyLineInBlock())
                    continue;
            }
            if (!nextLine(line, start))
                break;
            handleLine(line, start);
        }
    }

private:
    // More of the range into the buffer, the unread rest moved to its front and the buffer grown
    // for a long line; false at the range's end or when the file cannot be read.
    bool fill() {
        if (mEof)
            return false;
        if (mBegin > 0) {
            std::memmove(mBuffer.get(), mBuffer.get() + mBegin, mEnd - mBegin);
            mOffset += mBegin;
            mEnd -= mBegin;
            mBegin = 0;
        }
        if (mEnd == mCapacity) {
            const std::size_t capacity = std::max(kBlock, mCapacity * 2);
            auto grown = std::make_unique_for_overwrite<char[]>(capacity);
            if (mEnd > 0)
                std::memcpy(grown.get(), mBuffer.get(), mEnd);
            mBuffer = std::move(grown);
            mCapacity = capacity;
        }
        const uint64_t at = mOffset + mEnd;
        std::size_t wanted = mCapacity - mEnd;
        if (mRange.to != UINT64_MAX)
            wanted = static_cast<std::size_t>(
                std::min<uint64_t>(wanted, mRange.to > at ? mRange.to - at : 0));
        const ssize_t got = wanted > 0 ? mFile.read(at, mBuffer.get() + mEnd, wanted) : 0;
        if (got < 0) {
            mOut.failed = mEof = true;
            return false;
        }
        checkUtf8(mBuffer.get() + mEnd, static_cast<std::size_t>(got));
        mEnd += static_cast<std::size_t>(got);
        mEof = static_cast<std::size_t>(got) < wanted || wanted == 0 ||
               (mRange.to != UINT64_MAX && at + static_cast<uint64_t>(got) >= mRange.to);
        return got > 0;
    }

    // Every byte read is checked once, in file order, while the text is taken as UTF-8.
    void checkUtf8(const char* bytes, std::size_t size) {
        if (!mUtf8 || mOut.invalidUtf8 || size == 0 || (!mMidSequence && isAscii(bytes, size)))
            return;
        const QString discarded = mCheck(QByteArrayView(bytes, static_cast<qsizetype>(size)));
        mOut.invalidUtf8 = mCheck.hasError();
        mMidSequence = false;
        for (std::size_t k = size > 3 ? size - 3 : 0; k < size; ++k)
            mMidSequence = mMidSequence || (static_cast<uint8_t>(bytes[k]) & 0x80);
    }

    // The next line, without its line feed and one carriage return before it, and where it
    // begins; false when none is left in the range.
    bool nextLine(QByteArrayView& line, uint64_t& start) {
        for (;;) {
            const char* data = mBuffer.get();
            const void* feed =
                mEnd > mBegin ? std::memchr(data + mBegin, '\n', mEnd - mBegin) : nullptr;
            if (feed || (mEof && mBegin < mEnd)) {
                const std::size_t end =
                    feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - data) : mEnd;
                start = mOffset + mBegin;
                line = QByteArrayView(data + mBegin, static_cast<qsizetype>(end - mBegin));
                if (line.endsWith('\r'))
                    line.chop(1);
                mBegin = feed ? end + 1 : mEnd;
                return true;
            }
            if (mEof)
                return false;
            fill();
        }
    }

    // The line at the buffer's next line when it is a key line ('[' at its start) that lies whole
    // in the bytes read, handled as handleLine() handles it, its end and its name's closing
    // bracket found in one look; false, with nothing done, when its end is not read yet.
    bool keyLineInBlock() {
        const char* data = mBuffer.get();
        const char* from = data + mBegin;
        const char* end = data + mEnd;
        const char* stop = firstOf(from + 1, end, ']', '\n');
        if (!stop)
            return false;
        const char* close = nullptr;
        const char* feed = stop;
        if (*stop == ']') {
            close = stop;
            feed = static_cast<const char*>(
                std::memchr(stop, '\n', static_cast<std::size_t>(end - stop)));
            if (!feed)
                return false;
        }
        QByteArrayView line(from, feed - from);
        if (line.endsWith('\r'))
            line.chop(1);
        const uint64_t start = mOffset + mBegin;
        mBegin = static_cast<std::size_t>(feed + 1 - data);
        handleKeyLine(line, close, start);
        return true;
    }

    void handleLine(QByteArrayView line, uint64_t start) {
        ScanState& state = mOut.state;
        if (line.startsWith("#arch=")) {
            if (!state.inKey)
                state.win64 =
                    decoded(line.sliced(6), mUtf8).trimmed() == QLatin1String("win64") ? 1 : 0;
            return;
        }
        if (line.startsWith('[')) {
            handleKeyLine(line,
                          static_cast<const char*>(std::memchr(
                              line.data() + 1, ']', static_cast<std::size_t>(line.size() - 1))),
                          start);
            return;
        }
        if (!state.inKey || !line.endsWith('\\') || !(line.startsWith('"') || line.startsWith('@')))
            return;
        state.continuing = beginsContinuedValue(line, mUtf8, state.trailing);
    }

    // A line beginning with '[', its first closing bracket at `close` (null for none).
    void handleKeyLine(QByteArrayView line, const char* close, uint64_t start) {
        ScanState& state = mOut.state;
        state.inKey = keyPath(line, close);
        if (state.inKey) {
            if (start > kOffsetMask) {
                mOut.failed = true;
                return;
            }
            addKey(start);
        }
    }

    // The folded path of a key line into mPath; false for a line that is no key.
    bool keyPath(QByteArrayView line, const char* close) {
        switch (foldedKey(line, close, mBuffer.get() + mEnd, mPath)) {
        case KeyForm::None:
            return false;
        case KeyForm::Folded:
            return true;
        case KeyForm::Other:
            break;
        }
        if (!keyName(line, mUtf8, mName))
            return false;
        mPath = foldedBytes(normalisedPath(mName));
        return true;
    }

    void addKey(uint64_t line) {
        mOut.entries.push(hashBits(mPath) | line);
        if (mDeferFirst && mOut.keys < RecentKeys::kKeys)
            mOut.deferred.emplace_back(mPath, line);
        else
            addAbove(mOut.entries, mPath, mOut.state.recent, line);
        ++mOut.keys;
        mOut.state.recent.add(mPath);
    }

    const StoreFile& mFile;
    const Range mRange;
    const bool mUtf8;
    const bool mDeferFirst;
    RangeResult& mOut;
    std::unique_ptr<char[]> mBuffer;
    std::size_t mCapacity = 0;
    std::size_t mBegin = 0; // the next line's start in the buffer
    std::size_t mEnd = 0;   // the bytes read
    uint64_t mOffset;       // the file offset of the buffer's first byte
    bool mEof = false;      // the range is read to its end
    QStringDecoder mCheck{QStringDecoder::Utf8};
    bool mMidSequence = false; // the last bytes checked may begin a sequence the next ones end
    std::string mPath;
    QString mName;
};

// A store is split into more ranges than there are threads, each thread taking the next one left
// as it is done, so that a thread held up by the machine's other work holds up little of the
// pass.
constexpr std::size_t kMostRanges = 64;

// Whether the text begins with the store's header (after a byte-order mark in UTF-8).
bool hasHeader(const StoreFile& file, bool utf8) {
    static constexpr QByteArrayView kHeader("WINE REGISTRY Version 2");
    char start[3 + kHeader.size()] = {};
    const ssize_t got = file.read(0, start, sizeof start);
    if (got < 0)
        return false;
    QByteArrayView line(start, got);
    if (const qsizetype feed = line.indexOf('\n'); feed >= 0)
        line.truncate(feed);
    return headerOf(line, utf8).startsWith(kHeader);
}

// The first key line's start at or after `from` and before `before`, 0 for none.
uint64_t keyLineAfter(const StoreFile& file, uint64_t from, uint64_t before) {
    constexpr std::size_t kWindow = 4096; // a key line is usually within a few hundred bytes
    std::vector<char> window(kWindow);
    for (uint64_t at = from - 1; at + 1 < before; at += kWindow - 1) {
        const ssize_t got = file.read(at, window.data(), kWindow);
        if (got < 2)
            return 0;
        const QByteArrayView bytes(window.data(), got);
        const qsizetype found = bytes.indexOf("\n[");
        if (found >= 0)
            return at + static_cast<uint64_t>(found) + 1 < before
                       ? at + static_cast<uint64_t>(found) + 1
                       : 0;
        if (static_cast<std::size_t>(got) < kWindow)
            return 0;
    }
    return 0;
}

// The entries a range of the usual kind holds at most (a key's line and its values take a few
// hundred bytes): room for them is made at once.
std::size_t expectedEntries(const Range& range, uint64_t size) {
    constexpr uint64_t kBytesPerEntry = 64;
    const uint64_t to = std::min(range.to, size);
    return to > range.from ? static_cast<std::size_t>((to - range.from) / kBytesPerEntry) : 0;
}

// One pass with the text taken as UTF-8 or as Latin-1.
IndexPass scan(const StoreFile& file, bool utf8, std::size_t rangeBytes, std::size_t threads) {
    IndexPass pass;
    pass.utf8 = utf8;
    if (!hasHeader(file, utf8)) {
        // Still read to its end, as a store of no keys.
        char byte = 0;
        pass.complete = file.read(0, &byte, 1) >= 0;
        return pass;
    }
    // The ranges, split at key lines.
    struct stat st {};
    const uint64_t size = ::fstat(file.fd(), &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
    std::size_t count = 1;
    if (rangeBytes > 0)
        count = static_cast<std::size_t>(std::clamp<uint64_t>(size / rangeBytes, 1, kMostRanges));
    std::vector<Range> ranges{Range{}};
    for (std::size_t k = 1; k < count; ++k) {
        const uint64_t nominal = std::max<uint64_t>(size * k / count, ranges.back().from + 1);
        const uint64_t split = keyLineAfter(file, nominal, size * (k + 1) / count);
        if (split == 0)
            continue;
        ranges.back().to = split;
        ranges.push_back(Range{split, UINT64_MAX});
    }
    std::vector<RangeResult> results(ranges.size());
    std::atomic<std::size_t> next{0};
    inParallel(std::clamp<std::size_t>(threads, 1, ranges.size()), [&](std::size_t) {
        std::vector<uint64_t> scratch;
        for (std::size_t k = next++; k < ranges.size(); k = next++) {
            results[k].entries.reserve(expectedEntries(ranges[k], size));
            RangeScanner(file, ranges[k], utf8, k > 0, results[k]).run(k == 0);
            results[k].entries.sort(scratch);
        }
    });

    // Each range after the first began as a range of its own; the state the range before ends in
    // settles what it holds.
    ScanState carry = std::move(results[0].state);
    Entries deferred; // the entries for keys above the ranges' first keys
    int win64 = carry.win64;
    bool failed = results[0].failed;
    bool invalid = results[0].invalidUtf8;
    for (std::size_t k = 1; k < results.size(); ++k) {
        RangeResult& result = results[k];
        if (carry.continuing) {
            // It begins inside a value that goes on from the range before: read it again from
            // there.
            RangeResult again;
            again.state = carry;
            again.state.win64 = -1;
            RangeScanner(file, ranges[k], utf8, false, again).run(false);
            std::vector<uint64_t> scratch;
            again.entries.sort(scratch);
            result = std::move(again);
        } else {
            // In file order, in a run of their own.
            for (const auto& [path, line] : result.deferred) {
                addAbove(deferred, path, carry.recent, line);
                carry.recent.add(path);
            }
            // Once the range has listed as many keys as are kept, its own are the ones listed last.
            if (result.keys >= RecentKeys::kKeys)
                carry.recent = std::move(result.state.recent);
            result.state.recent = std::move(carry.recent);
        }
        failed = failed || result.failed;
        invalid = invalid || result.invalidUtf8;
        if (result.state.win64 >= 0)
            win64 = result.state.win64;
        carry = std::move(result.state);
    }
    if (failed)
        return IndexPass{};
    pass.complete = true;
    pass.utf8 = utf8 && !invalid;
    pass.win64 = win64 == 1;
    if (utf8 && invalid)
        return pass; // read again as Latin-1: this pass's index would only be thrown away

    // The index: each range's entries as they were sorted, no entry copied.
    for (RangeResult& result : results)
        pass.index.add(result.entries.intoRun());
    std::vector<uint64_t> scratch;
    deferred.sort(scratch);
    pass.index.add(deferred.intoRun());
    return pass;
}

} // namespace

std::size_t mostPassThreads() {
    static const std::size_t most =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
    return most;
}

IndexPass indexStore(const StoreFile& file, std::size_t rangeBytes, std::size_t threads) {
    IndexPass pass = scan(file, true, rangeBytes, threads);
    if (pass.complete && !pass.utf8)
        pass = scan(file, false, rangeBytes, threads);
    if (!pass.complete)
        return IndexPass{};
    return pass;
}

} // namespace platform::registry
