/*
 * Turns records, indexes and journals into lines of text and back, with one strict grammar for all
 * three. Writing escapes each name and joins the fields with blanks. Reading goes through Lines,
 * which hands out one bounded line at a time, then `fields`, then the decoders for names and
 * numbers, and the first broken rule ends it with a reason. One `problem` string runs through the
 * helpers: it must be empty at the start, and while it stays empty, a missing line means the plain
 * end of the text.
 */
#include "records/REC_Record.h"

#include <QSet>
#include <charconv>

namespace {

// The reader compares the first line with these byte for byte, so a changed text makes the files
// already written unreadable.
const QByteArray kRecordHeader = QByteArrayLiteral("Quillmere install record 1");
const QByteArray kIndexHeader = QByteArrayLiteral("Quillmere install index 1");
const QByteArray kJournalHeader = QByteArrayLiteral("Quillmere install journal 1");

// Shared by the writer and the reader, so both agree on which bytes stand plain. The cast matters
// where char is signed: without it the bytes from 0x80 up, as in UTF-8 names, would be negative
// and compare as below 0x21.
bool needsEscape(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x21 || u == 0x7f || c == '%';
}

// Appends `bytes` to `out`, escaped.
void appendEscaped(QByteArray& out, const QByteArray& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        if (needsEscape(c)) {
            const auto u = static_cast<unsigned char>(c);
            // The high half of the byte comes first: a blank (0x20) becomes %20 and '%' (0x25)
            // becomes %25.
            const char code[3] = {'%', hex[u >> 4], hex[u & 15]};
            out.append(code, 3);
        } else {
            out += c;
        }
    }
}

QByteArray escaped(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    appendEscaped(out, bytes);
    return out;
}

// Appends ' ' and the number.
void appendNumber(QByteArray& out, qint64 value) {
    // Room enough for any value: the blank and at most 20 characters, as in -9223372036854775808,
    // so to_chars cannot run out of space.
    char digits[24];
    digits[0] = ' ';
    const auto end = std::to_chars(digits + 1, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

// Lower-case digits give -1, since the writer uses upper case and a second spelling of the same
// name must be refused.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of an escaped field; nothing when an escape is malformed or a byte stands there that
// the writer would have escaped.
std::optional<QByteArray> unescaped(QByteArrayView field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype k = 0; k < field.size(); ++k) {
        const char c = field[k];
        if (c != '%') {
            if (needsEscape(c))
                return std::nullopt;
            out += c;
            continue;
        }
        // Both digits must lie within the field: in "a%2" the '%' is at 1 and 1 + 2 reaches the
        // size 3, so it is refused.
        if (k + 2 >= field.size())
            return std::nullopt;
        const int high = hexValue(field[k + 1]);
        const int low = hexValue(field[k + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        // "%41" is refused here because the writer leaves 'A' plain. Without this, two different
        // fields could name the same item.
        if (!needsEscape(byte))
            return std::nullopt; // one spelling for every name
        out += byte;
        // Steps over the two digits; the loop's own step passes the '%'.
        k += 2;
    }
    return out;
}

std::optional<qint64> number(QByteArrayView field) {
    // The largest qint64 has 19 digits, so a longer field cannot fit; a number of 19 digits that
    // is still too large fails in from_chars. "0" is accepted but "07" is not.
    if (field.isEmpty() || field.size() > 19 || (field.size() > 1 && field[0] == '0'))
        return std::nullopt;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars stops quietly at the first character that is not a digit, so "12x" is caught by
    // comparing `end` with the end of the field.
    if (error != std::errc() || end != field.data() + field.size() || value < 0)
        return std::nullopt;
    return value;
}

// A time of last change: a file dated before 1970 has one below 0 ("-" and a number above 0).
std::optional<qint64> changeTime(QByteArrayView field) {
    if (!field.startsWith('-'))
        return number(field);
    const auto below = number(field.sliced(1));
    if (!below || *below == 0)
        return std::nullopt; // one spelling for every time
    // "-5" is read as 5 and negated here. The value is above 0 at this point, so the negation
    // cannot overflow.
    return -*below;
}

// The lines of a record's text, each within the bound; the text must end with a line end.
class Lines {
public:
    explicit Lines(const QByteArray& text) : mText(text) {}
    qsizetype size() const { return mText.size(); }
    // The next line, or nothing at the end; `problem` says why when the text breaks a rule.
    std::optional<QByteArrayView> next(QString& problem) {
        // Leaves `problem` untouched, which is how callers tell the plain end of the text from a
        // broken rule.
        if (mAt >= mText.size())
            return std::nullopt;
        const qsizetype end = mText.indexOf('\n', mAt);
        const qsizetype stop = end < 0 ? mText.size() : end;
        // Counted before the checks, so a refused line is named by its own number, the first being
        // 1.
        ++mNumber;
        if (stop - mAt > kRecordLongestLine) {
            problem = QStringLiteral("line %1 is longer than %2 bytes")
                          .arg(mNumber)
                          .arg(kRecordLongestLine);
            return std::nullopt;
        }
        if (end < 0) {
            problem = QStringLiteral("it ends in the middle of line %1").arg(mNumber);
            return std::nullopt;
        }
        const QByteArrayView line(mText.constData() + mAt, stop - mAt);
        mAt = end + 1;
        return line;
    }
    int number() const { return mNumber; }

private:
    const QByteArray& mText;
    qsizetype mAt = 0;
    int mNumber = 0;
};

// Splits at every blank and keeps empty fields. Even an empty line gives one field, so callers may
// look at parts[0] unasked, and a doubled blank raises the count and fails their checks on it.
std::vector<QByteArrayView> fields(QByteArrayView line) {
    std::vector<QByteArrayView> out;
    out.reserve(4); // an item's line has at most four
    qsizetype start = 0;
    for (qsizetype k = 0; k <= line.size(); ++k) {
        // The turn at k == line.size() closes the last field; testing it first keeps line[k]
        // within the line.
        if (k == line.size() || line[k] == ' ') {
            out.push_back(line.sliced(start, k - start));
            start = k + 1;
        }
    }
    return out;
}

// A text field: escaped UTF-8 that decodes without loss.
std::optional<QString> textField(QByteArrayView field) {
    const auto bytes = unescaped(field);
    if (!bytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(*bytes);
    // fromUtf8 puts a replacement character where the bytes are not valid UTF-8, so encoding the
    // text again shows whether anything was lost.
    if (text.toUtf8() != *bytes)
        return std::nullopt;
    return text;
}

// Reads "key value" with the expected key.
std::optional<QString> keyed(Lines& lines, const char* key, QString& problem) {
    const auto line = lines.next(problem);
    if (!line) {
        // A reason set by Lines is kept, being more exact than this one.
        if (problem.isEmpty())
            problem = QStringLiteral("it ends before its \"%1\" line").arg(QLatin1String(key));
        return std::nullopt;
    }
    const auto parts = fields(*line);
    if (parts.size() != 2 || parts[0] != QByteArrayView(key)) {
        problem = QStringLiteral("line %1 is not its \"%2\" line")
                      .arg(lines.number())
                      .arg(QLatin1String(key));
        return std::nullopt;
    }
    auto value = textField(parts[1]);
    if (!value)
        problem = QStringLiteral("line %1 holds a malformed name").arg(lines.number());
    return value;
}

// Whether the next line is `key` naming `wanted`; else `problem` says why (`other`: what the file
// is when it names another, "the index of another levels folder").
bool keyedAs(Lines& lines, const char* key, const QString& wanted, const char* other,
             QString& problem) {
    const auto value = keyed(lines, key, problem);
    if (!value)
        return false;
    if (*value == wanted)
        return true;
    problem = QStringLiteral("it is ") + QLatin1String(other);
    return false;
}

// How every file of the records opens: within its bound `largest`, with its head line `expected`.
bool header(Lines& lines, qsizetype largest, const QByteArray& expected, QString& problem) {
    // The size is tested before any line is read, which also bounds what the parsers reserve and
    // collect afterwards.
    if (lines.size() > largest) {
        problem = QStringLiteral("it is larger than %1 bytes").arg(largest);
        return false;
    }
    const auto line = lines.next(problem);
    if (line && *line == expected)
        return true;
    if (problem.isEmpty())
        problem = line ? QStringLiteral("it is not an install record of this program")
                       : QStringLiteral("it is empty");
    return false;
}

// "end N" as the last line, nothing after it.
bool ending(Lines& lines, QByteArrayView line, std::size_t count, QString& problem) {
    // The count catches lines lost from the middle: "end 3" after two items is refused. A text cut
    // off at a line end has no such line at all and is refused by the caller.
    const auto parts = fields(line);
    const auto n = parts.size() == 2 && parts[0] == "end" ? number(parts[1]) : std::nullopt;
    if (!n || static_cast<std::size_t>(*n) != count) {
        problem = QStringLiteral("its last line does not count its %1 items").arg(count);
        return false;
    }
    // Success needs both no further line and no reason: next also returns nothing when what
    // follows breaks a rule, and that must not pass for the end.
    if (lines.next(problem) || !problem.isEmpty()) {
        if (problem.isEmpty())
            problem = QStringLiteral("line %1 follows its last line").arg(lines.number());
        return false;
    }
    return true;
}

template <class T> REC_Read<T> refused(QString problem) {
    return {std::nullopt, std::move(problem)};
}

} // namespace

// Takes the path apart at its slashes without resolving anything. A leading slash gives an empty
// first name, so an absolute path is refused, while a name such as "..a" passes.
bool REC_PathIsBeneath(const QByteArray& path) {
    if (path.isEmpty() || path.contains('\0'))
        return false;
    // Each name between the slashes, looked at in place (a record's every line has a path).
    for (qsizetype start = 0; start <= path.size();) {
        qsizetype end = path.indexOf('/', start);
        if (end < 0)
            end = path.size();
        const QByteArrayView name(path.constData() + start, end - start);
        if (name.isEmpty() || name == "." || name == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Writes the lines in the fixed order that REC_ParseRecord expects, with the optional partial line
// before the first item. The items are written as given: the caller must list a folder before what
// it holds and no path twice, or the record is refused when read back.
QByteArray REC_WriteRecord(const REC_Record& record) {
    QByteArray text = kRecordHeader + '\n';
    text += "package " + escaped(record.package.toUtf8()) + '\n';
    text += "levels " + escaped(record.levels.toUtf8()) + '\n';
    text += record.complete ? "state installed\n" : "state incomplete\n";
    text += "time " + QByteArray::number(record.installedAt) + '\n';
    if (!record.partial.isEmpty())
        text += "partial " + escaped(record.partial) + '\n';
    // 32 covers the "end" line. 44 covers an item besides its path: the kind, a blank and 19
    // digits, a blank and 20 characters of time, a blank and the line end (1 + 20 + 21 + 1 + 1).
    // Escapes may need more, and then the text simply grows.
    qsizetype size = text.size() + 32;
    for (const REC_Item& item : record.items)
        size += item.path.size() + 44;
    text.reserve(size);
    for (const REC_Item& item : record.items) {
        // The enum's values are the letters themselves. A folder gives "d maps", a file of 12
        // bytes "f 12 1700000000000000000 maps/a%20b".
        text += static_cast<char>(item.kind);
        if (item.kind != REC_Kind::Folder) {
            appendNumber(text, item.size);
            appendNumber(text, item.mtimeNs);
        }
        text += ' ';
        appendEscaped(text, item.path);
        text += '\n';
    }
    text += "end " + QByteArray::number(static_cast<qulonglong>(record.items.size())) + '\n';
    return text;
}

// Reads the fixed head lines first, then items until the "end" line. The record under construction
// is handed out at that line and nowhere else, so a failure halfway yields a reason and no items.
REC_Read<REC_Record> REC_ParseRecord(const QByteArray& text, const QString& package,
                                     const QString& levels) {
    Lines lines(text);
    QString problem;
    REC_Record record;
    if (!header(lines, kRecordLargestList, kRecordHeader, problem) ||
        !keyedAs(lines, "package", package, "the record of another entry", problem) ||
        !keyedAs(lines, "levels", levels, "the record of another levels folder", problem))
        return refused<REC_Record>(problem);
    const auto state = keyed(lines, "state", problem);
    if (!state)
        return refused<REC_Record>(problem);
    if (*state != QLatin1String("installed") && *state != QLatin1String("incomplete"))
        return refused<REC_Record>(QStringLiteral("line %1 names no state").arg(lines.number()));
    // The caller's strings can be taken because keyedAs has just found the file's own equal to
    // them.
    record.package = package;
    record.levels = levels;
    record.complete = *state == QLatin1String("installed");
    const auto time = keyed(lines, "time", problem);
    // A character outside Latin-1 becomes '?', which `number` then refuses.
    const auto seconds = time ? number(time->toLatin1()) : std::nullopt;
    if (!seconds)
        return refused<REC_Record>(problem.isEmpty()
                                       ? QStringLiteral("line %1 holds no time").arg(lines.number())
                                       : problem);
    record.installedAt = *seconds;

    // An item a line, past the few lines above.
    const qsizetype lineCount = text.count('\n');
    record.items.reserve(static_cast<std::size_t>(lineCount));
    // Paths of folder lines alone, so that a file or a link cannot serve as the parent of a later
    // item; `seen` holds the paths of all kinds.
    QSet<QByteArray> folders;
    QSet<QByteArray> seen;
    seen.reserve(lineCount);
    for (;;) {
        const auto line = lines.next(problem);
        if (!line)
            return refused<REC_Record>(problem.isEmpty() ? QStringLiteral("it has no last line")
                                                         : problem);
        const auto parts = fields(*line);
        const int at = lines.number();
        if (parts[0] == "end") {
            if (!ending(lines, *line, record.items.size(), problem))
                return refused<REC_Record>(problem);
            return {std::move(record), QString()};
        }
        // Accepted once and before the first item. A second or later one falls through to the item
        // checks and is refused there as not an item.
        if (parts[0] == "partial" && parts.size() == 2 && record.items.empty() &&
            record.partial.isEmpty()) {
            const auto partial = unescaped(parts[1]);
            // A partial folder is a single name, so a path with a slash is refused even if it
            // stays beneath.
            if (!partial || !REC_PathIsBeneath(*partial) || partial->contains('/'))
                return refused<REC_Record>(
                    QStringLiteral("line %1 names no partial folder of its own").arg(at));
            record.partial = *partial;
            continue;
        }
        REC_Item item;
        // The number of fields belongs to the kind: two for a folder, four for a file or a link,
        // whose size and time come before the path.
        const bool folderLine = parts[0] == "d" && parts.size() == 2;
        const bool sized = (parts[0] == "f" || parts[0] == "l") && parts.size() == 4;
        if (!folderLine && !sized)
            return refused<REC_Record>(QStringLiteral("line %1 is not an item").arg(at));
        // The cast holds because the checks above let through nothing but the exact words "d", "f"
        // and "l".
        item.kind = static_cast<REC_Kind>(parts[0][0]);
        if (sized) {
            const auto size = number(parts[1]);
            const auto mtime = changeTime(parts[2]);
            if (!size || !mtime)
                return refused<REC_Record>(QStringLiteral("line %1 holds no size").arg(at));
            item.size = *size;
            item.mtimeNs = *mtime;
        }
        const auto path = unescaped(parts.back());
        if (!path || !REC_PathIsBeneath(*path))
            return refused<REC_Record>(
                QStringLiteral("line %1 names a place outside the entry's folder").arg(at));
        const qsizetype slash = path->lastIndexOf('/');
        // For "a/b/c" the last slash is at 3 and "a/b" must already be listed as a folder; a name
        // without a slash needs no parent. fromRawData makes the lookup key without copying, which
        // will do because the key is not kept.
        if (slash >= 0 && !folders.contains(QByteArray::fromRawData(path->constData(), slash)))
            return refused<REC_Record>(
                QStringLiteral("line %1 names an item in a folder not listed before it").arg(at));
        // Inserting a path already present leaves the size as it was, so one insertion both tests
        // and records it.
        const qsizetype known = seen.size();
        seen.insert(*path);
        if (seen.size() == known)
            return refused<REC_Record>(QStringLiteral("line %1 names an item twice").arg(at));
        if (item.kind == REC_Kind::Folder)
            folders.insert(*path);
        item.path = *path;
        record.items.push_back(std::move(item));
    }
}

// Gives each entry one line, the state word first, and closes with the count that REC_ParseIndex
// checks. An entry with an empty package, or one listed twice, would make the whole index
// unreadable.
QByteArray REC_WriteIndex(const REC_Index& index) {
    QByteArray text = kIndexHeader + '\n';
    text += "levels " + escaped(index.levels.toUtf8()) + '\n';
    for (const REC_IndexEntry& entry : index.entries)
        text += (entry.complete ? "installed " : "incomplete ") + escaped(entry.package.toUtf8()) +
                '\n';
    text += "end " + QByteArray::number(static_cast<qulonglong>(index.entries.size())) + '\n';
    return text;
}

REC_Read<REC_Index> REC_ParseIndex(const QByteArray& text, const QString& levels) {
    Lines lines(text);
    QString problem;
    if (!header(lines, kRecordLargestIndex, kIndexHeader, problem) ||
        !keyedAs(lines, "levels", levels, "the index of another levels folder", problem))
        return refused<REC_Index>(problem);
    REC_Index index;
    index.levels = levels;
    QSet<QString> seen;
    for (;;) {
        const auto line = lines.next(problem);
        if (!line)
            return refused<REC_Index>(problem.isEmpty() ? QStringLiteral("it has no last line")
                                                        : problem);
        const auto parts = fields(*line);
        if (parts[0] == "end") {
            if (!ending(lines, *line, index.entries.size(), problem))
                return refused<REC_Index>(problem);
            return {std::move(index), QString()};
        }
        // False for any word but "installed"; the condition below then refuses a word that is not
        // "incomplete" either.
        const bool complete = parts[0] == "installed";
        const auto package = parts.size() == 2 && (complete || parts[0] == "incomplete")
                                 ? textField(parts[1])
                                 : std::nullopt;
        // Each package may appear once, since two lines could give it opposite states.
        if (!package || package->isEmpty() || seen.contains(*package))
            return refused<REC_Index>(
                QStringLiteral("line %1 is not an entry of its own").arg(lines.number()));
        seen.insert(*package);
        index.entries.push_back({*package, complete});
    }
}

// Must stand at the start of the file before any line is appended, because REC_ParseJournal reads
// these two lines first.
QByteArray REC_WriteJournalHead(const QString& levels) {
    return kJournalHeader + '\n' + "levels " + escaped(levels.toUtf8()) + '\n';
}

QByteArray REC_WriteJournalLine(const REC_JournalLine& line) {
    using Change = REC_JournalLine::Change;
    const char* word = line.change == Change::Installed    ? "installed "
                       : line.change == Change::Incomplete ? "incomplete "
                       : line.change == Change::Started    ? "started "
                                                           : "removed ";
    QByteArray text = word + escaped(line.package.toUtf8());
    // The partial folder is written for Started alone: the reader refuses a third field after any
    // other word.
    if (line.change == Change::Started && !line.partial.isEmpty())
        text += ' ' + escaped(line.partial);
    return text + '\n';
}

// Unlike the index, a journal has no closing count, as it is still growing while in use. The plain
// end of the text is therefore its normal finish, and a journal with nothing after its head gives
// an empty list. An entry may appear many times; the changes are returned in the order of the
// file, which a caller must keep for the last state to win.
REC_Read<std::vector<REC_JournalLine>> REC_ParseJournal(const QByteArray& text,
                                                        const QString& levels) {
    using Changes = std::vector<REC_JournalLine>;
    Lines lines(text);
    QString problem;
    if (!header(lines, kRecordLargestJournal, kJournalHeader, problem) ||
        !keyedAs(lines, "levels", levels, "the journal of another levels folder", problem))
        return refused<Changes>(problem);
    Changes changes;
    for (;;) {
        const auto line = lines.next(problem);
        if (!line) {
            if (!problem.isEmpty())
                return refused<Changes>(problem);
            return {std::move(changes), QString()};
        }
        const auto parts = fields(*line);
        REC_JournalLine change;
        bool known = true;
        if (parts[0] == "installed")
            change.change = REC_JournalLine::Change::Installed;
        else if (parts[0] == "incomplete")
            change.change = REC_JournalLine::Change::Incomplete;
        else if (parts[0] == "started")
            change.change = REC_JournalLine::Change::Started;
        else if (parts[0] == "removed")
            change.change = REC_JournalLine::Change::Removed;
        else
            known = false;
        // An unknown word leaves the default, Installed, in place, so `known` is needed below to
        // refuse the line.
        const bool started = change.change == REC_JournalLine::Change::Started;
        const bool fits = parts.size() == 2 || (started && parts.size() == 3);
        const auto package = known && fits ? textField(parts[1]) : std::nullopt;
        if (!package || package->isEmpty())
            return refused<Changes>(
                QStringLiteral("line %1 is not an entry's change").arg(lines.number()));
        change.package = *package;
        // Three fields can reach this point with "started" alone, through `fits`.
        if (parts.size() == 3) {
            const auto partial = unescaped(parts[2]);
            if (!partial || !REC_PathIsBeneath(*partial) || partial->contains('/'))
                return refused<Changes>(QStringLiteral("line %1 names no partial folder of its own")
                                            .arg(lines.number()));
            change.partial = *partial;
        }
        changes.push_back(std::move(change));
    }
}
