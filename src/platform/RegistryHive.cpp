#include "platform/RegistryHive.h"

#include "platform/Registry.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform::registry {

namespace {

// One line of the text starting at `from` (a line's start, at most the text's size), without its
// line feed and one carriage return before it. `next` becomes the start of the line after it, or
// -1 when this is the last line (no line feed ends it).
QStringView lineAt(const QString& text, qsizetype from, qsizetype& next) {
    const qsizetype feed = text.indexOf(QLatin1Char('\n'), from);
    const qsizetype end = feed < 0 ? text.size() : feed;
    next = feed < 0 ? -1 : feed + 1;
    QStringView line = QStringView(text).sliced(from, end - from);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// The same over a text that is all ASCII, held as its bytes.
QLatin1String lineAt(const QByteArray& text, qsizetype from, qsizetype& next) {
    const char* data = text.constData();
    const void* feed = std::memchr(data + from, '\n', static_cast<std::size_t>(text.size() - from));
    const qsizetype end = feed ? static_cast<const char*>(feed) - data : text.size();
    next = feed ? end + 1 : -1;
    QLatin1String line(data + from, end - from);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// A line as the parsers below take it: a view of the decoded text, or the ASCII line decoded.
QStringView decodedLine(QStringView line) {
    return line;
}
QString decodedLine(QLatin1String line) {
    return QString(line);
}

bool isAscii(const QByteArray& bytes) {
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    uint64_t high = 0;
    for (; end - p >= 8; p += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; p < end; ++p)
        high |= static_cast<uint8_t>(*p);
    return (high & 0x8080808080808080ull) == 0;
}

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

// The value line `first` with its continuation lines joined on (each without its backslash, the
// next one trimmed), taking lines from `next` on; `next` ends after the last line taken. Each
// line is appended once, so the cost is the length of the value.
template <class Text>
QString joinContinuation(const Text& text, QStringView first, qsizetype& next) {
    QString line = first.toString();
    while (line.endsWith(QLatin1Char('\\')) && next >= 0) {
        line.chop(1);
        qsizetype after = -1;
        line += lineAt(text, next, after).trimmed();
        next = after;
    }
    return line;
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

Hive::Hive() {
    mKeys.insert(QString(), Key());
}

Hive::Hive(const QByteArray& bytes) : Hive() {
    if (isAscii(bytes)) {
        // Every decoding reads ASCII as it is: the bytes are the text.
        mBytes = bytes;
        mKeys.reserve(mBytes.size() / 256);
        index(mBytes);
        return;
    }
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8);
    mText = toUtf16(bytes);
    if (toUtf16.hasError())
        mText = QString::fromLatin1(bytes);
    mKeys.reserve(mText.size() / 256);
    index(mText);
}

// A listed key, and every key above it (known to exist, with no values of their own). The keys
// above the last listed one exist already, so only those above this one that the two do not
// share are looked up: in a store's usual order, with a key's sub-keys after it, none.
void Hive::addKey(const QString& path, qsizetype firstLine) {
    Key& key = mKeys[path];
    if (key.first < 0)
        key.first = firstLine;
    else
        key.more.append(firstLine);
    const QChar separator = QLatin1Char('\\');
    // The longest key above this one (or this one) that is also the last one or above it: the
    // two paths agree up to `same`; a backslash before that is a cut in both.
    const qsizetype common = std::min(path.size(), mLastKey.size());
    const qsizetype same =
        std::mismatch(path.constData(), path.constData() + common, mLastKey.constData()).first -
        path.constData();
    const bool cutInPath = same == path.size() || path[same] == separator;
    const bool cutInLast = same == mLastKey.size() || mLastKey[same] == separator;
    qsizetype shared = 0;
    if (cutInPath && cutInLast)
        shared = same;
    else if (same > 0)
        shared = std::max<qsizetype>(path.lastIndexOf(separator, same - 1), 0);
    for (qsizetype cut = path.lastIndexOf(separator); cut > shared;
         cut = path.lastIndexOf(separator, cut - 1)) {
        const QString above = path.left(cut);
        if (mKeys.contains(above))
            break;
        mKeys.insert(above, Key());
    }
    mLastKey = path;
}

// The keys and where each one's lines begin. Only key lines, the architecture line and the first
// line of a continued value are looked at closely; a continued value's lines are taken as one, as
// its reader takes them, so that a line inside one is never mistaken for a key.
template <class Text> void Hive::index(const Text& text) {
    qsizetype next = -1;
    if (!lineAt(text, 0, next).startsWith(QLatin1String("WINE REGISTRY Version 2")))
        return;
    bool inKey = false;
    QString name;
    for (qsizetype from = next; from >= 0; from = next) {
        const auto line = lineAt(text, from, next);
        if (line.startsWith(QLatin1String("#arch="))) {
            if (!inKey)
                mWin64 = line.mid(6).trimmed() == QLatin1String("win64");
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            inKey = false;
            qsizetype pos = 1;
            if (!parseEscaped(line, pos, QLatin1Char(']'), name))
                continue;
            addKey(normalisedPath(name), next < 0 ? text.size() : next);
            inKey = true;
            continue;
        }
        if (!inKey || !line.endsWith(QLatin1Char('\\')) ||
            !(line.startsWith(QLatin1Char('"')) || line.startsWith(QLatin1Char('@'))))
            continue;
        qsizetype dataStart = 0;
        if (parseValueName(line, name, dataStart) && continues(line, dataStart))
            joinContinuation(text, decodedLine(line), next);
    }
}

// The values of the lines from `from` up to the next key line.
template <class Text>
void Hive::parseSection(const Text& text, qsizetype from, ValueTable& into) const {
    QString name;
    qsizetype next = -1;
    for (; from >= 0 && from <= text.size(); from = next) {
        const auto line = lineAt(text, from, next);
        if (line.startsWith(QLatin1Char('[')))
            return;
        if (!line.startsWith(QLatin1Char('"')) && !line.startsWith(QLatin1Char('@')))
            continue;
        const auto decoded = decodedLine(line);
        qsizetype dataStart = 0;
        if (!parseValueName(decoded, name, dataStart))
            continue;
        Value value;
        bool parsed = false;
        if (continues(decoded, dataStart))
            parsed = parseValueData(joinContinuation(text, decoded, next), dataStart, value);
        else
            parsed = parseValueData(decoded, dataStart, value);
        if (parsed)
            into.insert(name.toCaseFolded(), value);
    }
}

const ValueTable& Hive::values(const QString& path) {
    static const ValueTable kNone;
    auto found = mKeys.find(path);
    if (found == mKeys.end() || found->first < 0)
        return kNone;
    if (!found->values) {
        ValueTable values;
        auto parse = [&](qsizetype from) {
            if (mBytes.isEmpty())
                parseSection(mText, from, values);
            else
                parseSection(mBytes, from, values);
        };
        parse(found->first);
        for (qsizetype from : found->more)
            parse(from);
        found->values = std::move(values);
    }
    return *found->values;
}

} // namespace platform::registry
