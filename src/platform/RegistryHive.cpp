#include "platform/RegistryHive.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry {

namespace {

int hexDigit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Reads an escaped text from `pos` up to the unescaped `end` character, leaving `pos` after it.
// `line` is a decoded line or an ASCII one.
template <class Line> bool parseEscaped(Line line, qsizetype& pos, QChar end, QString& out) {
    out.resize(0);
    while (pos < line.size()) {
        // The characters up to the next backslash or `end` go in as one piece.
        qsizetype stop = pos;
        while (stop < line.size() && line[stop] != end && line[stop] != QLatin1Char('\\'))
            ++stop;
        out += line.sliced(pos, stop - pos);
        pos = stop;
        if (pos >= line.size())
            break;
        QChar c = line[pos++];
        if (c == end)
            return true;
        if (pos >= line.size())
            return false;
        c = line[pos++];
        // The one-letter escapes of the store, and the character each stands for.
        static constexpr std::pair<char, char16_t> kEscapes[] = {
            {'a', 7}, {'b', 8}, {'e', 27}, {'f', 12}, {'n', 10}, {'r', 13}, {'t', 9}, {'v', 11}};
        const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                          [c](const auto& e) { return c == QLatin1Char(e.first); });
        if (escape != std::end(kEscapes)) {
            out += QChar(escape->second);
            continue;
        }
        switch (c.unicode()) {
        case 'x': {
            int value = 0;
            int digits = 0;
            while (digits < 4 && pos < line.size() && hexDigit(QChar(line[pos])) >= 0) {
                value = value * 16 + hexDigit(QChar(line[pos++]));
                ++digits;
            }
            if (digits == 0)
                out += QLatin1Char('x');
            else
                out += QChar(static_cast<char16_t>(value));
            break;
        }
        default:
            if (c >= QLatin1Char('0') && c <= QLatin1Char('7')) {
                int value = c.unicode() - '0';
                int digits = 1;
                while (digits < 3 && pos < line.size() && line[pos] >= QLatin1Char('0') &&
                       line[pos] <= QLatin1Char('7')) {
                    value = value * 8 + (line[pos++].unicode() - '0');
                    ++digits;
                }
                out += QChar(static_cast<char16_t>(value));
            } else {
                out += c;
            }
            break;
        }
    }
    return false;
}

// "hex:01,02,..." data (the part after the colon): bytes of one or two hexadecimal digits between
// commas, spaces allowed around each; false on anything else.
bool parseHexBytes(QStringView text, QByteArray& out) {
    out.clear();
    const QStringView bytes = text.trimmed();
    if (bytes.isEmpty())
        return true;
    out.reserve(bytes.size() / 3 + 1);
    qsizetype from = 0;
    for (;;) {
        qsizetype comma = bytes.indexOf(QLatin1Char(','), from);
        if (comma < 0)
            comma = bytes.size();
        const QStringView item = bytes.sliced(from, comma - from).trimmed();
        if (item.isEmpty() || item.size() > 2)
            return false;
        int value = 0;
        for (QChar c : item) {
            const int d = hexDigit(c);
            if (d < 0)
                return false;
            value = value * 16 + d;
        }
        out += static_cast<char>(value);
        if (comma == bytes.size())
            return true;
        from = comma + 1;
    }
}

bool isTextType(uint32_t type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// How a value's data is written, as its prefix says.
enum class DataForm { Text, Dword, Hex };

struct TypePrefix {
    DataForm form = DataForm::Text;
    uint32_t type = REG_NONE;
    qsizetype dataStart = 0; // where the data begins, counted from the prefix's start
};

// The type prefix of a value: `"` text, `str(N):"` text of type N, `dword:` a 32-bit number,
// `hex:` bytes, `hex(N):` bytes of type N (N in hexadecimal digits); nothing for any other.
std::optional<TypePrefix> parseTypePrefix(QStringView rest) {
    if (rest.startsWith(QLatin1Char('"')))
        return TypePrefix{DataForm::Text, REG_SZ, 1};
    if (rest.startsWith(QLatin1String("dword:")))
        return TypePrefix{DataForm::Dword, REG_DWORD, 6};
    if (rest.startsWith(QLatin1String("hex:")))
        return TypePrefix{DataForm::Hex, REG_BINARY, 4};
    const bool str = rest.startsWith(QLatin1String("str("));
    if (!str && !rest.startsWith(QLatin1String("hex(")))
        return std::nullopt;
    const qsizetype close = rest.indexOf(QLatin1String("):"));
    if (close < 0)
        return std::nullopt;
    bool ok = false;
    const uint32_t type = rest.mid(4, close - 4).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    if (!str)
        return TypePrefix{DataForm::Hex, type, close + 2};
    // A typed text opens its quotation right after the colon.
    if (rest.mid(close + 2, 1) != QLatin1String("\""))
        return std::nullopt;
    return TypePrefix{DataForm::Text, type, close + 3};
}

// A text, held as the 8-bit calls hand it out: UTF-8 with its terminator.
bool parseTextData(QStringView line, qsizetype pos, Value& value) {
    QString text;
    if (!parseEscaped(line, pos, QLatin1Char('"'), text))
        return false;
    value.data = text.toUtf8();
    value.data += '\0';
    return true;
}

// Up to eight hexadecimal digits, held as four bytes, lowest first.
bool parseDwordData(QStringView digitsText, Value& value) {
    const QStringView digits = digitsText.trimmed();
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    bool ok = false;
    const uint32_t n = digits.toUInt(&ok, 16);
    if (!ok)
        return false;
    value.data = QByteArray(4, '\0');
    for (int k = 0; k < 4; ++k)
        value.data[k] = static_cast<char>((n >> (8 * k)) & 0xFF);
    return true;
}

// Comma-separated bytes; for a text type the store keeps them as UTF-16, and the 8-bit calls
// hand the text out converted.
bool parseHexData(QStringView bytes, uint32_t type, Value& value) {
    QByteArray raw;
    if (!parseHexBytes(bytes, raw))
        return false;
    if (isTextType(type)) {
        QString text(raw.size() / 2, Qt::Uninitialized);
        for (qsizetype k = 0; k + 1 < raw.size(); k += 2)
            text[k / 2] = QChar(static_cast<char16_t>(static_cast<uint8_t>(raw[k]) |
                                                      (static_cast<uint8_t>(raw[k + 1]) << 8)));
        value.data = text.toUtf8();
    } else {
        value.data = raw;
    }
    return true;
}

// The value part of `"name"=...`, from `pos` (just after the equals sign).
bool parseValueData(QStringView line, qsizetype pos, Value& value) {
    const QStringView rest = line.mid(pos);
    const std::optional<TypePrefix> prefix = parseTypePrefix(rest);
    if (!prefix)
        return false;
    bool parsed = false;
    switch (prefix->form) {
    case DataForm::Text:
        parsed = parseTextData(line, pos + prefix->dataStart, value);
        break;
    case DataForm::Dword:
        parsed = parseDwordData(rest.mid(prefix->dataStart), value);
        break;
    case DataForm::Hex:
        parsed = parseHexData(rest.mid(prefix->dataStart), prefix->type, value);
        break;
    }
    if (parsed)
        value.type = prefix->type;
    return parsed;
}

// The name of a value line (`@` or `"name"`) and where its data begins, after the equals sign;
// false for a line that is no value.
template <class Line> bool parseValueName(Line line, QString& name, qsizetype& pos) {
    name.resize(0);
    pos = 0;
    if (line.startsWith(QLatin1Char('@'))) {
        pos = 1;
    } else if (line.startsWith(QLatin1Char('"'))) {
        pos = 1;
        if (!parseEscaped(line, pos, QLatin1Char('"'), name))
            return false;
    } else {
        return false;
    }
    if (pos >= line.size() || line[pos] != QLatin1Char('='))
        return false;
    ++pos;
    return true;
}

// Long hex data goes on over several lines, each but the last ending with a backslash.
template <class Line> bool continues(Line line, qsizetype dataStart) {
    return line.endsWith(QLatin1Char('\\')) && line.mid(dataStart).startsWith(QLatin1String("hex"));
}

} // namespace

namespace {
// Empty parts left out: no backslash at either end, none doubled.
QString withoutEmptyParts(const QString& path) {
    const QChar separator = QLatin1Char('\\');
    QString out;
    out.reserve(path.size());
    for (QChar c : path) {
        if (c == separator && (out.isEmpty() || out.endsWith(separator)))
            continue;
        out += c;
    }
    if (out.endsWith(separator))
        out.chop(1);
    return out;
}
} // namespace

QString normalisedPath(const QString& path) {
    // Folding each part alone or the whole path is the same: a backslash folds to itself. An
    // ASCII path (the usual one) is folded and cut in one pass: its letters fold to lower case.
    QString out(path.size(), Qt::Uninitialized);
    QChar* folded = out.data();
    qsizetype n = 0;
    for (QChar ch : path) {
        const char16_t c = ch.unicode();
        if (c >= 0x80)
            return withoutEmptyParts(path.toCaseFolded());
        if (c == u'\\' && (n == 0 || folded[n - 1] == QLatin1Char('\\')))
            continue;
        folded[n++] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c);
    }
    if (n > 0 && folded[n - 1] == QLatin1Char('\\'))
        --n;
    out.truncate(n);
    return out;
}

StoreFile::~StoreFile() {
    if (mFd >= 0)
        ::close(mFd);
}

ssize_t StoreFile::read(uint64_t offset, char* into, std::size_t size) const {
    // Nothing past the bound and one byte (which tells a file larger than the bound).
    const uint64_t most = uint64_t(kStoreFileLimit) + 1;
    size = offset >= most ? 0 : std::min<uint64_t>(size, most - offset);
    return readFully(mFd, into, size, static_cast<off_t>(offset));
}

namespace {

// The lines of the file from an offset on, read in blocks, each without its line feed and one
// carriage return before it. As in a text split at its line feeds, every line feed has a line
// after it (an empty one after the last). A line longer than a block is read whole.
template <class File> class LineReader {
public:
    LineReader(const File& file, uint64_t from, qsizetype block)
        : mFile(file), mOffset(from), mBlock(block) {}

    // The next line; false when none is left, or the file could not be read (failed()).
    bool next(QByteArrayView& line) {
        if (mDone)
            return false;
        for (;;) {
            const char* data = mBuffer.constData();
            const void* feed =
                std::memchr(data + mBegin, '\n', static_cast<std::size_t>(mEnd - mBegin));
            if (feed || mEof) {
                const qsizetype end = feed ? static_cast<const char*>(feed) - data : mEnd;
                mLineStart = mOffset + static_cast<uint64_t>(mBegin);
                line = QByteArrayView(data + mBegin, end - mBegin);
                if (line.endsWith('\r'))
                    line.chop(1);
                mBegin = feed ? end + 1 : mEnd;
                mDone = !feed;
                return true;
            }
            // The rest of the block goes to its front, and the block grows for a long line.
            if (mBegin > 0) {
                std::memmove(mBuffer.data(), data + mBegin,
                             static_cast<std::size_t>(mEnd - mBegin));
                mOffset += static_cast<uint64_t>(mBegin);
                mEnd -= mBegin;
                mBegin = 0;
            }
            if (mEnd == mBuffer.size())
                mBuffer.resize(std::max(mBlock, mBuffer.size() * 2));
            const std::size_t wanted = static_cast<std::size_t>(mBuffer.size() - mEnd);
            const ssize_t got =
                mFile.read(mOffset + static_cast<uint64_t>(mEnd), mBuffer.data() + mEnd, wanted);
            if (got < 0) {
                mFailed = mDone = true;
                return false;
            }
            mEnd += got;
            mEof = static_cast<std::size_t>(got) < wanted;
        }
    }
    // Where the line last given begins in the file.
    uint64_t lineStart() const { return mLineStart; }
    bool failed() const { return mFailed; }

private:
    const File& mFile;
    uint64_t mOffset; // the file offset of the buffer's first byte
    qsizetype mBlock;
    QByteArray mBuffer;
    qsizetype mBegin = 0;
    qsizetype mEnd = 0;
    uint64_t mLineStart = 0;
    bool mEof = false;
    bool mDone = false;
    bool mFailed = false;
};

constexpr qsizetype kKeyBlock = 4096; // a key's own lines

// How many backslashes end the joined text once `text` is added to a joined text that `before`
// backslashes end, counted within its last kJoinedTail characters (as much of it as is kept).
template <class Text> int trailingBackslashes(Text text, int before) {
    qsizetype n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == u'\\')
        ++n;
    const qsizetype count = n == text.size() ? before + n : n;
    return static_cast<int>(std::min<qsizetype>(count, kJoinedTail));
}

// Where the data of an ASCII value line (`@=` or `"name"=`) begins, after its equals sign; -1 for
// a line that is no value. As parseValueName() reads it: an escape is a backslash and the
// character after it (the digits a few escapes take are never a quotation mark or a backslash).
qsizetype asciiDataStart(QByteArrayView line) {
    qsizetype pos = 1;
    if (line.startsWith('"')) {
        for (;;) {
            if (pos >= line.size())
                return -1;
            const char c = line[pos++];
            if (c == '"')
                break;
            if (c == '\\') {
                if (pos >= line.size())
                    return -1;
                ++pos;
            }
        }
    } else if (!line.startsWith('@')) {
        return -1;
    }
    if (pos >= line.size() || line[pos] != '=')
        return -1;
    return pos + 1;
}

} // namespace

QByteArrayView headerOf(QByteArrayView line, bool utf8) {
    // A UTF-8 text may begin with a byte-order mark, which is not part of its first line.
    if (utf8 && line.startsWith("\xef\xbb\xbf"))
        line = line.sliced(3);
    return line;
}

QString decoded(QByteArrayView line, bool utf8) {
    return utf8 ? QString::fromUtf8(line) : QString::fromLatin1(line);
}

bool keyName(QByteArrayView line, bool utf8, QString& name) {
    if (!line.startsWith('['))
        return false;
    qsizetype pos = 1;
    if (isAscii(line.data(), static_cast<std::size_t>(line.size())))
        return parseEscaped(QLatin1String(line.data(), line.size()), pos, QLatin1Char(']'), name);
    const QString text = decoded(line, utf8);
    return parseEscaped(QStringView(text), pos, QLatin1Char(']'), name);
}

bool beginsContinuedValue(QByteArrayView line, bool utf8, int& trailing) {
    // An ASCII line (the usual one) is read as it lies; any other decoded first.
    if (isAscii(line.data(), static_cast<std::size_t>(line.size()))) {
        const qsizetype dataStart = asciiDataStart(line);
        if (dataStart < 0 || !line.endsWith('\\') || !line.sliced(dataStart).startsWith("hex"))
            return false;
        trailing = trailingBackslashes(line, 0);
        return true;
    }
    const QString value = decoded(line, utf8);
    QString name;
    qsizetype dataStart = 0;
    if (!parseValueName(QStringView(value), name, dataStart) ||
        !continues(QStringView(value), dataStart))
        return false;
    trailing = trailingBackslashes(QStringView(value), 0);
    return true;
}

bool continuesAfter(QByteArrayView line, bool utf8, int& trailing) {
    // The backslash that ended the text so far is cut.
    const int before = std::max(trailing - 1, 0);
    if (isAscii(line.data(), static_cast<std::size_t>(line.size())))
        trailing = trailingBackslashes(line.trimmed(), before);
    else
        trailing = trailingBackslashes(QStringView(decoded(line, utf8).trimmed()), before);
    return trailing > 0;
}

Hive::Hive() = default;

Hive::Hive(int fd, std::size_t rangeBytes, std::size_t threads)
    : mFile(std::make_shared<StoreFile>(fd)) {
    IndexPass pass = indexStore(*mFile, rangeBytes, threads);
    mComplete = pass.complete;
    mUtf8 = pass.utf8;
    mWin64 = pass.win64;
    mIndex = std::move(pass.index);
}

std::vector<uint64_t> Hive::candidates(const QString& path) const {
    return mIndex.withHash(hashBits(foldedBytes(path)));
}

// Whether the key line an entry points at names `path` (a listed entry) or a key below it (an
// entry for a key above the listed one).
bool Hive::confirms(uint64_t entry, const QString& path) const {
    LineReader<StoreFile> reader(*mFile, entry & kOffsetMask, kKeyBlock);
    QByteArrayView line;
    QString name;
    if (!reader.next(line) || !keyName(line, mUtf8, name))
        return false;
    const QString listed = normalisedPath(name);
    if (!(entry & kAbove))
        return listed == path;
    return listed.size() > path.size() && listed.startsWith(path) &&
           listed[path.size()] == QLatin1Char('\\');
}

bool Hive::exists(const QString& path) const {
    if (path.isEmpty())
        return true;
    const std::vector<uint64_t> entries = candidates(path);
    return std::any_of(entries.begin(), entries.end(),
                       [&](uint64_t entry) { return confirms(entry, path); });
}

const ValueTable& Hive::values(const QString& path) {
    static const ValueTable kNone;
    const auto cached = mValues.constFind(path);
    if (cached != mValues.constEnd())
        return *cached;
    if (!mFile)
        return kNone;
    ValueTable values;
    bool listed = false;
    for (const uint64_t entry : candidates(path)) {
        if ((entry & kAbove) || !confirms(entry, path))
            continue;
        listed = true;
        // The key's lines, up to the next key line.
        LineReader<StoreFile> reader(*mFile, entry & kOffsetMask, kKeyBlock);
        QByteArrayView line;
        reader.next(line);
        QString name;
        while (reader.next(line)) {
            if (line.startsWith('['))
                break;
            if (!line.startsWith('"') && !line.startsWith('@'))
                continue;
            QString text = decoded(line, mUtf8);
            qsizetype dataStart = 0;
            if (!parseValueName(QStringView(text), name, dataStart))
                continue;
            if (continues(QStringView(text), dataStart)) {
                while (text.endsWith(QLatin1Char('\\')) && reader.next(line)) {
                    text.chop(1);
                    text += decoded(line, mUtf8).trimmed();
                }
            }
            Value value;
            if (parseValueData(text, dataStart, value))
                values.insert(name.toCaseFolded(), value);
        }
    }
    if (!listed)
        return kNone;
    return *mValues.insert(path, std::move(values));
}

} // namespace platform::registry
