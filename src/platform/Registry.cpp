#include "platform/Registry.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/NativePath.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <cstring>

namespace platform {

namespace {

struct Value {
    uint32_t type = REG_NONE;
    QByteArray data; // as the 8-bit calls hand it out
};
using ValueTable = QHash<QString, Value>; // by case-folded name

struct Hive {
    QHash<QString, ValueTable> keys; // by case-folded path, parts joined with one backslash
    QSet<QString> existing;          // every listed key and every key above one
    bool win64 = false;
};

struct OpenKey {
    QString path;
    ValueTable values;
};

QHash<HKEY, OpenKey>& openKeys() {
    static QHash<HKEY, OpenKey> keys;
    return keys;
}

HKEY gNextHandle = 0x1000;

QString normalisedPath(const QString& path) {
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts << part.toCaseFolded();
    return parts.join(QLatin1Char('\\'));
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
bool parseEscaped(const QString& line, qsizetype& pos, QChar end, QString& out) {
    out.clear();
    while (pos < line.size()) {
        QChar c = line[pos++];
        if (c == end)
            return true;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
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
            while (digits < 4 && pos < line.size() && hexDigit(line[pos]) >= 0) {
                value = value * 16 + hexDigit(line[pos++]);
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

// "hex:01,02,..." data (the part after the colon); false on anything else.
bool parseHexBytes(const QString& text, QByteArray& out) {
    out.clear();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    for (const QString& item : trimmed.split(QLatin1Char(','))) {
        const QString byte = item.trimmed();
        if (byte.isEmpty() || byte.size() > 2)
            return false;
        int value = 0;
        for (QChar c : byte) {
            const int d = hexDigit(c);
            if (d < 0)
                return false;
            value = value * 16 + d;
        }
        out += static_cast<char>(value);
    }
    return true;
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
std::optional<TypePrefix> parseTypePrefix(const QString& rest) {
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
bool parseTextData(const QString& line, qsizetype pos, Value& value) {
    QString text;
    if (!parseEscaped(line, pos, QLatin1Char('"'), text))
        return false;
    value.data = text.toUtf8();
    value.data += '\0';
    return true;
}

// Up to eight hexadecimal digits, held as four bytes, lowest first.
bool parseDwordData(const QString& digitsText, Value& value) {
    const QString digits = digitsText.trimmed();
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
bool parseHexData(const QString& bytes, uint32_t type, Value& value) {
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
bool parseValueData(const QString& line, qsizetype pos, Value& value) {
    const QString rest = line.mid(pos);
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

void markExisting(Hive& hive, const QString& path) {
    QString p = path;
    for (;;) {
        if (hive.existing.contains(p))
            return;
        hive.existing.insert(p);
        const qsizetype cut = p.lastIndexOf(QLatin1Char('\\'));
        if (cut < 0)
            break;
        p.truncate(cut);
    }
    hive.existing.insert(QString());
}

Hive loadHive() {
    Hive hive;
    hive.existing.insert(QString());
    // A store that cannot be read (missing, a folder, a FIFO) holds no keys.
    const std::optional<QByteArray> stored = readRegularFile(registryFilePath());
    if (!stored)
        return hive;
    const QByteArray& bytes = *stored;
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8);
    QString text = toUtf16(bytes);
    if (toUtf16.hasError())
        text = QString::fromLatin1(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || !lines[0].startsWith(QLatin1String("WINE REGISTRY Version 2")))
        return hive;

    ValueTable* current = nullptr;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1String("#arch="))) {
            if (!current)
                hive.win64 = line.mid(6).trimmed() == QLatin1String("win64");
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            qsizetype pos = 1;
            QString name;
            current = nullptr;
            if (!parseEscaped(line, pos, QLatin1Char(']'), name))
                continue;
            const QString path = normalisedPath(name);
            current = &hive.keys[path];
            markExisting(hive, path);
            continue;
        }
        if (!current || line.isEmpty())
            continue;
        QString name;
        qsizetype pos = 0;
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (line.startsWith(QLatin1Char('"'))) {
            pos = 1;
            if (!parseEscaped(line, pos, QLatin1Char('"'), name))
                continue;
        } else {
            continue;
        }
        if (pos >= line.size() || line[pos] != QLatin1Char('='))
            continue;
        ++pos;
        // Long hex data goes on over several lines, each but the last ending with a backslash.
        while (line.endsWith(QLatin1Char('\\')) && line.mid(pos).startsWith(QLatin1String("hex")) &&
               i + 1 < lines.size()) {
            line.chop(1);
            QString next = lines[++i];
            if (next.endsWith(QLatin1Char('\r')))
                next.chop(1);
            line += next.trimmed();
        }
        Value value;
        if (parseValueData(line, pos, value))
            current->insert(name.toCaseFolded(), value);
    }
    return hive;
}

// The path that a 32-bit program sees for `path` (case-folded), or the path itself.
QString viewedPath(const Hive& hive, const QString& path) {
    static const QString software = QStringLiteral("software");
    static const QString wow = QStringLiteral("software\\wow6432node");
    if (!hive.win64)
        return path;
    if (path != software && !path.startsWith(software + QLatin1Char('\\')))
        return path;
    if (path == wow || path.startsWith(wow + QLatin1Char('\\')))
        return path;
    const QString redirected = wow + path.mid(software.size());
    if (hive.existing.contains(redirected))
        return redirected;
    return path;
}

} // namespace

QString registryFilePath() {
    return winePrefix() + QStringLiteral("/system.reg");
}

int32_t RegOpenKeyExA(HKEY parent, const QString& subKey, uint32_t, uint32_t, HKEY* result) {
    QString parentPath;
    if (parent != HKEY_LOCAL_MACHINE) {
        auto it = openKeys().constFind(parent);
        if (it == openKeys().constEnd())
            return ERROR_INVALID_HANDLE;
        parentPath = it->path;
    }
    if (!result)
        return ERROR_INVALID_PARAMETER;
    const Hive hive = loadHive();
    QString path = normalisedPath(subKey);
    if (!parentPath.isEmpty())
        path = path.isEmpty() ? parentPath : parentPath + QLatin1Char('\\') + path;
    path = viewedPath(hive, path);
    if (!hive.existing.contains(path))
        return ERROR_FILE_NOT_FOUND;
    OpenKey key;
    key.path = path;
    key.values = hive.keys.value(path);
    HKEY handle = gNextHandle;
    gNextHandle += 4;
    if (gNextHandle <= 0 || gNextHandle >= 0x40000000)
        gNextHandle = 0x1000;
    openKeys().insert(handle, key);
    *result = handle;
    return ERROR_SUCCESS;
}

int32_t RegQueryValueExA(HKEY key, const QString& valueName, uint32_t*, uint32_t* type, void* data,
                         uint32_t* size) {
    ValueTable rootValues;
    const ValueTable* values = nullptr;
    if (key == HKEY_LOCAL_MACHINE) {
        rootValues = loadHive().keys.value(QString());
        values = &rootValues;
    } else {
        auto it = openKeys().constFind(key);
        if (it == openKeys().constEnd())
            return ERROR_INVALID_HANDLE;
        values = &it->values;
    }
    auto found = values->constFind(valueName.toCaseFolded());
    if (found == values->constEnd())
        return ERROR_FILE_NOT_FOUND;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    if (type)
        *type = found->type;
    const uint32_t needed = static_cast<uint32_t>(found->data.size());
    if (!size)
        return ERROR_SUCCESS;
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed > 0)
            std::memcpy(data, found->data.constData(), needed);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

int32_t RegCloseKey(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    return openKeys().remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

} // namespace platform
