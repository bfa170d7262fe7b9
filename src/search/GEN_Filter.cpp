#include "search/GEN_Filter.h"

#include "platform/TextDecoding.h"

#include <QHash>
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const std::array<GEN_Criterion, kCriterionFieldCount> GEN_CRITERIA = [] {
    std::array<GEN_Criterion, kCriterionFieldCount> criteria{};
    std::copy_n(kCatalogFields.begin(), kCriterionFieldCount, criteria.begin());
    return criteria;
}();

namespace {
int criterionIndexOfField(CatalogField field) {
    for (std::size_t i = 0; i < GEN_CRITERIA.size(); ++i)
        if (GEN_CRITERIA[i].field == field)
            return static_cast<int>(i);
    return -1;
}

bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// The characters of the first `count` bytes of Windows-1252 (the first 128 are ASCII), byte b
// standing for character b.
QString encodingCharacters(int count) {
    QByteArray all(count, Qt::Uninitialized);
    for (int b = 0; b < count; ++b)
        all[b] = static_cast<char>(b);
    return platform::decodeWindows1252(all);
}

// The lowered character of every byte of an encoding of `count` one-byte characters, when the
// locale lowers each of them to one character that a byte of the encoding stands for, and lowers
// all of them side by side as it lowers each alone. (The locales' context rules look at
// characters these encodings do not have: final sigma, combining dots and accents.)
GEN_Lowerer::ByteTable byteTable(const GEN_Lowerer& lowerer, int count) {
    GEN_Lowerer::ByteTable table;
    const QString characters = encodingCharacters(count);
    QHash<char16_t, uint8_t> byteOf;
    for (int b = 0; b < count; ++b)
        byteOf.insert(characters.at(b).unicode(), static_cast<uint8_t>(b));
    QString each;
    for (int b = 0; b < count; ++b) {
        const QString lowered = lowerer.lower(characters.mid(b, 1));
        if (lowered.size() != 1 || !byteOf.contains(lowered.at(0).unicode()))
            return {};
        table.lowered[static_cast<std::size_t>(b)] = byteOf.value(lowered.at(0).unicode());
        each += lowered;
    }
    if (lowerer.lower(characters) != each)
        return {};
    table.valid = true;
    return table;
}

// The lowered term as bytes of the encoding of `count` one-byte characters; not valid when the
// term has a character the encoding does not have (it then holds for no field so encoded).
QByteArray termBytes(const QString& loweredTerm, const GEN_Lowerer::ByteTable& table, int count,
                     bool& valid) {
    valid = false;
    if (!table.valid)
        return {};
    const QString characters = encodingCharacters(count);
    QByteArray bytes;
    bytes.reserve(loweredTerm.size());
    for (QChar c : loweredTerm) {
        const qsizetype b = characters.indexOf(c);
        if (b < 0)
            return {};
        bytes.append(static_cast<char>(b));
    }
    valid = true;
    return bytes;
}

bool allAscii(QByteArrayView bytes) {
    unsigned char any = 0;
    for (char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Whether the lowered term occurs at position i of the field, lowered through the table.
inline bool loweredAt(const uint8_t* f, qsizetype i, const uint8_t* t, qsizetype n,
                      const std::array<uint8_t, 256>& lowered) {
    qsizetype j = 1;
    while (j < n && lowered[f[i + j]] == t[j])
        ++j;
    return j == n;
}

// The bytes that lower to byte `at` of the term, when there are one or two of them.
int startBytes(const QByteArray& term, qsizetype at, const std::array<uint8_t, 256>& lowered,
               int count, uint8_t (&starts)[2]) {
    if (term.size() <= at)
        return 0;
    int found = 0;
    for (int b = 0; b < count; ++b) {
        if (lowered[static_cast<std::size_t>(b)] != static_cast<uint8_t>(term[at]))
            continue;
        if (found == 2)
            return 0;
        starts[found++] = static_cast<uint8_t>(b);
    }
    return found;
}

#if defined(__SSE2__)
// The bytes of `chunk` equal to either of `bytes` (one or two of them), as a mask of 16 bits.
inline unsigned equalTo(__m128i chunk, const uint8_t (&bytes)[2], int count) {
    const __m128i a = _mm_set1_epi8(static_cast<char>(bytes[0]));
    const __m128i b = _mm_set1_epi8(static_cast<char>(bytes[count - 1]));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, a), _mm_cmpeq_epi8(chunk, b))));
}
#endif

// Whether the lowered term occurs in the field's bytes lowered through the table. The places
// where the term can start are found sixteen bytes at a time when at most two bytes lower to its
// first byte (a letter and its capital), and, where the same holds of its second byte, only
// where that byte follows.
bool containsLowered(QByteArrayView field, const QByteArray& term, const uint8_t (&starts)[2],
                     int startCount, const uint8_t (&seconds)[2], int secondCount,
                     const std::array<uint8_t, 256>& lowered) {
    const qsizetype n = term.size();
    if (n > field.size())
        return false;
    if (n == 0)
        return true;
    const auto* f = reinterpret_cast<const uint8_t*>(field.data());
    const auto* t = reinterpret_cast<const uint8_t*>(term.constData());
    const qsizetype last = field.size() - n;
    qsizetype i = 0;
#if defined(__SSE2__)
    if (startCount > 0) {
        // With a second byte, the load one byte on ends at most at the field's last byte.
        const bool pairs = n >= 2 && secondCount > 0;
        for (; i + 16 <= last + 1; i += 16) {
            unsigned mask = equalTo(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i)),
                                    starts, startCount);
            if (pairs && mask)
                mask &= equalTo(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i + 1)),
                                seconds, secondCount);
            while (mask) {
                const qsizetype at = i + __builtin_ctz(mask);
                if (loweredAt(f, at, t, n, lowered))
                    return true;
                mask &= mask - 1;
            }
        }
    }
#endif
    const uint8_t first = t[0];
    for (; i <= last; ++i)
        if (lowered[f[i]] == first && loweredAt(f, i, t, n, lowered))
            return true;
    return false;
}

} // namespace

CatalogField GEN_FieldOfCriterion(const QString& criterion) {
    for (const GEN_Criterion& c : GEN_CRITERIA)
        if (criterion == QLatin1String(c.name))
            return c.field;
    return nullptr;
}

QString GEN_LowerText(const QString& text) {
    return QLocale::system().toLower(text);
}

bool GEN_LoweredTermHolds(const QString& loweredField, const QString& loweredTerm) {
    if (loweredField.isEmpty() || loweredField.size() < loweredTerm.size())
        return false;
    return loweredField.contains(loweredTerm);
}

bool GEN_TermHolds(const QString& field, const QString& term) {
    return GEN_LoweredTermHolds(GEN_LowerText(field), GEN_LowerText(term));
}

GEN_Lowerer::GEN_Lowerer() : mLocale(QLocale::system()) {
    // Some locales lower the Latin capitals differently (Turkish I to dotless i); only where the
    // locale maps A-Z to a-z letter for letter may ASCII text be lowered directly.
    mAsciiIsPlain = mLocale.toLower(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) ==
                    QLatin1String("abcdefghijklmnopqrstuvwxyz");
    mWindows1252 = byteTable(*this, 256);
    mAscii = byteTable(*this, 128);
}

QString GEN_Lowerer::lower(const QString& text) const {
    if (mAsciiIsPlain && isAscii(text)) {
        QString lowered = text;
        // Detaches once; nothing to change leaves the shared text as it was.
        const QChar* src = text.constData();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = src[i].unicode();
            if (c >= u'A' && c <= u'Z') {
                QChar* out = lowered.data();
                for (qsizetype j = i; j < text.size(); ++j) {
                    const char16_t d = out[j].unicode();
                    if (d >= u'A' && d <= u'Z')
                        out[j] = QChar(static_cast<char16_t>(d + (u'a' - u'A')));
                }
                break;
            }
        }
        return lowered;
    }
    return mLocale.toLower(text);
}

GEN_EntryMatcher::GEN_EntryMatcher(const GEN_Lowerer& lowerer) : mLowerer(lowerer) {}

void GEN_EntryMatcher::setTerms(const std::vector<GEN_PreparedTerm>& terms) {
    mTerms = &terms;
    mSlotOfTerm.clear();
    mWindows1252Terms.clear();
    mAsciiTerms.clear();
    for (const GEN_PreparedTerm& t : terms) {
        mSlotOfTerm.push_back(t.field ? criterionIndexOfField(t.field) : -1);
        TermBytes w, a;
        w.bytes = termBytes(t.loweredTerm, mLowerer.windows1252(), 256, w.valid);
        a.bytes = termBytes(t.loweredTerm, mLowerer.ascii(), 128, a.valid);
        if (w.valid) {
            w.startCount = startBytes(w.bytes, 0, mLowerer.windows1252().lowered, 256, w.starts);
            w.secondCount = startBytes(w.bytes, 1, mLowerer.windows1252().lowered, 256, w.seconds);
        }
        if (a.valid) {
            a.startCount = startBytes(a.bytes, 0, mLowerer.ascii().lowered, 128, a.starts);
            a.secondCount = startBytes(a.bytes, 1, mLowerer.ascii().lowered, 128, a.seconds);
        }
        mWindows1252Terms.push_back(std::move(w));
        mAsciiTerms.push_back(std::move(a));
    }
    mEntry = nullptr;
}

void GEN_EntryMatcher::startEntry(const CatalogRecord* entry) {
    mEntry = entry;
    if (++mCurrent == 0) { // the stamp wrapped: forget everything
        mStamp.fill(0);
        mCurrent = 1;
    }
}

// A Windows-1252 field is lowered byte by byte; a UTF-8 field only when it is all ASCII (a
// character of more bytes may lower to something no byte table can tell).
bool GEN_EntryMatcher::holdsOnBytes(std::size_t field, const TermBytes& windows1252,
                                    const TermBytes& ascii, bool& decided) const {
    decided = false;
    QByteArrayView bytes;
    bool utf8 = false;
    // An empty field is no piece of the file: the rule itself says it never holds.
    if (!mEntry->bytesView(field, bytes, utf8))
        return false;
    if (!utf8 && mLowerer.windows1252().valid) {
        decided = true;
        return windows1252.valid &&
               containsLowered(bytes, windows1252.bytes, windows1252.starts, windows1252.startCount,
                               windows1252.seconds, windows1252.secondCount,
                               mLowerer.windows1252().lowered);
    }
    if (utf8 && mLowerer.ascii().valid && allAscii(bytes)) {
        decided = true;
        return ascii.valid &&
               containsLowered(bytes, ascii.bytes, ascii.starts, ascii.startCount, ascii.seconds,
                               ascii.secondCount, mLowerer.ascii().lowered);
    }
    return false;
}

void GEN_EntryMatcher::prefetch(const CatalogRecord& entry) const {
    // Every entry is tested on the first term; the later terms only once it held, which few do
    // (fetching their fields too cost more than it saved).
    if (mSlotOfTerm.empty() || mSlotOfTerm.front() < 0)
        return;
    QByteArrayView bytes;
    bool utf8 = false;
    if (entry.bytesView(GEN_CRITERIA[static_cast<std::size_t>(mSlotOfTerm.front())].field.index(),
                        bytes, utf8))
        __builtin_prefetch(bytes.data());
}

bool GEN_EntryMatcher::holds(std::size_t i) {
    const int slot = mSlotOfTerm.at(i);
    if (slot < 0 || !mEntry || !mTerms)
        return false;
    const std::size_t s = static_cast<std::size_t>(slot);
    const std::size_t field = GEN_CRITERIA[s].field.index();
    bool decided = false;
    const bool onBytes = holdsOnBytes(field, mWindows1252Terms.at(i), mAsciiTerms.at(i), decided);
    if (decided)
        return onBytes;
    if (mStamp[s] != mCurrent) {
        mLowered[s] = mLowerer.lower(mEntry->field(field));
        mStamp[s] = mCurrent;
    }
    return GEN_LoweredTermHolds(mLowered[s], mTerms->at(i).loweredTerm);
}
