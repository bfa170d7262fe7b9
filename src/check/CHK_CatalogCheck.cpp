#include "check/CHK_CatalogCheck.h"

#include "check/CHK_ArchiveCheck.h"
#include "check/CHK_PackCheck.h"
#include "check/CHK_Report.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/PackageSafety.h"
#include "platform/FileStatements.h"
#include "platform/NativePath.h"
#include "platform/RuntimeError.h"
#include "platform/TextDecoding.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <vector>

namespace {

const QString kCatalog = QStringLiteral("inputdat.txt");
constexpr int kMostEntries = 32767;

// Where each line of the file begins; a line ends at CR LF, a lone CR or a lone LF, as the
// reader's line ends do.
class Lines {
public:
    explicit Lines(const QByteArray& bytes) {
        mStarts.push_back(0);
        for (qsizetype k = 0; k < bytes.size(); ++k) {
            const char c = bytes.at(k);
            if (c == '\r' && k + 1 < bytes.size() && bytes.at(k + 1) == '\n')
                ++k;
            if (c == '\r' || c == '\n')
                mStarts.push_back(k + 1);
        }
    }
    // The line, counted from 1, that holds the byte at `offset`.
    int of(qsizetype offset) const {
        return int(std::upper_bound(mStarts.begin(), mStarts.end(), offset) - mStarts.begin());
    }
    int count() const { return int(mStarts.size()); }
    // Where line n (from 1) begins; the line runs, with its line end, up to where n + 1 begins.
    qsizetype start(int n) const { return mStarts[std::size_t(n - 1)]; }

private:
    std::vector<qsizetype> mStarts;
};

QString fieldName(std::size_t k) {
    return QStringLiteral("value %1 (%2)")
        .arg(QString::number(k + 1), QLatin1String(kCatalogFields[k].name));
}

// The length of the valid UTF-8 sequence at `p`, or 0 when none begins there.
int utf8Sequence(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = *p;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (end - p < length || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    return length;
}

// How the file's text is taken. The reader takes the whole file as UTF-8 when all of it is valid
// UTF-8, else every byte as one Windows-1252 character: a file of both kinds shows its UTF-8
// lines with wrong characters, and a UTF-16 file is read as nonsense.
bool checkEncoding(const QByteArray& bytes, bool utf8, const Lines& lines, CHK_Report& report) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.contains('\0')) {
        report.add(kCatalog, lines.of(std::max<qsizetype>(0, bytes.indexOf('\0'))),
                   QStringLiteral("the file is UTF-16 or holds NUL bytes; the program reads "
                                  "UTF-8 or Windows-1252 text only, so save it as one of those"));
        return false;
    }
    if (utf8)
        return true;
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = begin + bytes.size();
    qsizetype firstUtf8 = -1, firstOther = -1;
    for (const unsigned char* p = begin; p < end;) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = utf8Sequence(p, end);
        if (n > 0 && firstUtf8 < 0)
            firstUtf8 = p - begin;
        if (n == 0 && firstOther < 0)
            firstOther = p - begin;
        p += n > 0 ? n : 1;
    }
    if (firstUtf8 >= 0)
        report.add(
            kCatalog, lines.of(firstOther),
            QStringLiteral("this line is not UTF-8 (byte 0x%1), but line %2 is: the "
                           "program then reads the whole file as Windows-1252, so line "
                           "%2 shows wrong characters; save the file in one encoding")
                .arg(
                    QString::number(static_cast<unsigned char>(bytes.at(firstOther)), 16).toUpper(),
                    QString::number(lines.of(firstUtf8))));
    // Five bytes are no character in Windows-1252.
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        const auto c = static_cast<unsigned char>(bytes.at(k));
        if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) {
            report.add(kCatalog, lines.of(k),
                       QStringLiteral("byte 0x%1 is no character in Windows-1252, as which the "
                                      "program reads this file")
                           .arg(QString::number(c, 16).toUpper()));
            break;
        }
    }
    return true;
}

struct Value {
    platform::ItemSpan span;
    int line = 0;
};

// How one value was written, against what the reader makes of it.
void checkQuoting(const QByteArray& bytes, bool utf8, const Lines& lines, const Value& value,
                  std::size_t k, CHK_Report& report) {
    const platform::ItemSpan& s = value.span;
    const QByteArrayView text(bytes.constData() + s.start, s.length);
    const QString name = fieldName(k);
    // The line's value was read from the line alone: a quote it does not close runs, for the
    // reader, on to the next quote of the file.
    if (s.quote == platform::ItemSpan::Quote::Unclosed) {
        const qsizetype closer = bytes.indexOf('"', s.begin + 1);
        const int last = lines.of(std::max<qsizetype>(0, bytes.size() - 1));
        if (closer < 0)
            report.add(kCatalog, value.line,
                       last > value.line
                           ? QStringLiteral("%1 opens a quote that is never closed, so lines %2 "
                                            "to %3 (the rest of the file) are read into it")
                                 .arg(name, QString::number(value.line + 1), QString::number(last))
                           : QStringLiteral("%1 opens a quote that is never closed").arg(name));
        else {
            const int closing = lines.of(closer);
            report.add(kCatalog, value.line,
                       QStringLiteral("%1 opens a quote that closes only on line %2, so %3 read "
                                      "into it")
                           .arg(name, QString::number(closing),
                                closing == value.line + 1
                                    ? QStringLiteral("that line is")
                                    : QStringLiteral("lines %1 to %2 are")
                                          .arg(QString::number(value.line + 1),
                                               QString::number(closing))));
        }
        return;
    }
    if (s.quote == platform::ItemSpan::Quote::Closed) {
        const QByteArray after =
            QByteArray(bytes.constData() + s.start + s.length + 1, s.skipped).trimmed();
        if (!after.isEmpty())
            report.add(kCatalog, lines.of(s.start + s.length),
                       QStringLiteral("%1: the text %2 after its closing quote is dropped")
                           .arg(name, platform::decodeItem(after, utf8)));
        return;
    }
    if (text.contains('"'))
        report.add(kCatalog, value.line,
                   QStringLiteral("%1 holds a double quote but does not begin with one: a "
                                  "quoted value begins with its quote, so this one lost it (or "
                                  "holds a quote of its own, which no value can)")
                       .arg(name));
}

// The values of one line, read from the line alone. Returns whether they make one entry.
bool checkValueCount(const std::vector<Value>& values, CHK_Report& report) {
    const bool unclosed =
        !values.empty() && values.back().span.quote == platform::ItemSpan::Quote::Unclosed;
    if (values.empty() || unclosed)
        return false; // the end of the file, or a quote that is reported for itself
    const platform::ItemSpan& only = values.front().span;
    if (values.size() == 1 && only.length == 0 && only.quote == platform::ItemSpan::Quote::None)
        report.add(kCatalog, values.front().line,
                   QStringLiteral("an empty line, which the reader takes as one empty "
                                  "value: the entries after it are shifted by one value"));
    else if (values.size() != kFileFieldCount)
        report.add(kCatalog, values.front().line,
                   QStringLiteral("%1 values where an entry has nine; the reader takes "
                                  "nine values for each entry whatever the lines, so the "
                                  "entries after it are shifted")
                       .arg(QString::number(values.size())));
    return values.size() == kFileFieldCount;
}

// Entries that share one Package, by the Package as folders are matched (without regard to case).
struct Sharing {
    QString package; // as the first entry spells it
    std::vector<int> lines;
};

void checkPackage(const QString& package, const QString& method, int line,
                  QHash<QString, Sharing>& seen, CHK_Report& report) {
    const QString refusal = PKG_PackageProblem(package);
    if (!refusal.isEmpty()) {
        report.add(kCatalog, line, QStringLiteral("Install would refuse this entry: ") + refusal);
        return;
    }
    Sharing& sharing = seen[package.toCaseFolded()];
    if (sharing.lines.empty())
        sharing.package = package;
    sharing.lines.push_back(line);
    if (sharing.lines.size() > 1)
        return; // the first entry of the Package has been looked at on disk

    QString native;
    try {
        native = platform::toNativePath(gsAppPath + QLatin1Char('\\') + package);
    } catch (const platform::RuntimeError&) {
        report.add(
            kCatalog, line,
            QStringLiteral("its Package \"%1\" cannot be found beside the program").arg(package));
        return;
    }
    const QFileInfo info(native);
    const bool folder = method == QLatin1String("D");
    if (!info.exists() && folder &&
        CHK_CheckArchivePack(QFileInfo(native).path(), QFileInfo(native).fileName(), line, report))
        return; // the pack is an archive beside the program, read as Install reads it
    if (!info.exists())
        report.add(
            kCatalog, line,
            QStringLiteral("its Package \"%1\" is missing: there is no %2").arg(package, native));
    else if (info.isDir() && !folder)
        report.add(kCatalog, line,
                   QStringLiteral("its Package \"%1\" is a folder, but its install method is "
                                  "\"%2\", not \"D\", so Install would start it as a program")
                       .arg(package, method));
    else if (!info.isDir() && folder)
        report.add(kCatalog, line,
                   QStringLiteral("its Package \"%1\" is a file, but its install method \"D\" "
                                  "copies a folder")
                       .arg(package));
    else if (folder)
        CHK_CheckPackNames(package, line, CHK_ListPackFolder(native), report);
    else
        CHK_CheckInstaller(package, line, native, report);
}

// Each shared Package once, at its second entry, in the order of the file.
void reportShared(const QHash<QString, Sharing>& packages, CHK_Report& report) {
    std::vector<const Sharing*> shared;
    for (const Sharing& sharing : packages)
        if (sharing.lines.size() > 1)
            shared.push_back(&sharing);
    std::sort(shared.begin(), shared.end(),
              [](const Sharing* a, const Sharing* b) { return a->lines[1] < b->lines[1]; });
    for (const Sharing* sharing : shared) {
        const std::size_t others = sharing->lines.size() - 1;
        report.add(kCatalog, sharing->lines[1],
                   QStringLiteral("its Package \"%1\" is also the Package of line %2%3; entries "
                                  "that share a Package install and uninstall one and the same "
                                  "thing")
                       .arg(sharing->package, QString::number(sharing->lines[0]),
                            others > 1 ? QStringLiteral(" (and of %1 more entries)")
                                             .arg(QString::number(others - 1))
                                       : QString()));
    }
}

// Entries that share one name, which the list shows alike: a warning at the second of them.
void reportSameNames(const QHash<QString, std::vector<int>>& names, CHK_Report& report) {
    std::vector<std::pair<int, QString>> same; // the second line, the name
    for (auto it = names.begin(); it != names.end(); ++it)
        if (it.value().size() > 1)
            same.emplace_back(it.value()[1], it.key());
    std::sort(same.begin(), same.end());
    for (const auto& [second, name] : same) {
        const std::vector<int>& lines = names.value(name);
        const std::size_t others = lines.size() - 1;
        report.warn(kCatalog, second,
                    QStringLiteral("the name \"%1\" is also the name of the entry on line %2%3; "
                                   "the list shows them alike")
                        .arg(name, QString::number(lines[0]),
                             others > 1 ? QStringLiteral(" (and of %1 more entries)")
                                              .arg(QString::number(others - 1))
                                        : QString()));
    }
}
} // namespace

namespace {
void checkValues(CHK_Report& report);
}

// The catalog's problems in the order of its lines.
void CHK_CheckCatalog(CHK_Report& report) {
    const std::size_t first = report.problems.size();
    checkValues(report);
    std::stable_sort(report.problems.begin() + qsizetype(first), report.problems.end(),
                     [](const CHK_Problem& a, const CHK_Problem& b) {
                         return std::max(a.line, a.entryLine) < std::max(b.line, b.entryLine);
                     });
}

namespace {
void checkValues(CHK_Report& report) {
    int16_t fileNumber = 0;
    try {
        fileNumber = platform::FreeFile();
        platform::OpenForInput(gsAppPath + QLatin1Char('\\') + kCatalog, fileNumber);
    } catch (const platform::RuntimeError& e) {
        report.unreadable = true;
        report.add(kCatalog, 0,
                   QStringLiteral("cannot be read: %1 (error %2)")
                       .arg(e.description(), QString::number(e.number())));
        return;
    }
    const platform::SequentialText& file = platform::OpenFileText(fileNumber);
    const QByteArray bytes = file.bytes();
    const bool utf8 = file.isUtf8();
    const Lines lines(bytes);
    if (!checkEncoding(bytes, utf8, lines, report)) {
        platform::Close(fileNumber);
        return;
    }

    // The values, entry by entry, as the reader takes them: nine for each entry while characters
    // are left at an entry's start.
    std::vector<Value> values;
    std::size_t incomplete = 0; // values of a last entry that the file ends in
    while (!platform::Eof(fileNumber)) {
        std::size_t read = 0;
        try {
            for (; read < kFileFieldCount; ++read) {
                const platform::ItemSpan span = platform::InputSpan(fileNumber);
                values.push_back({span, lines.of(span.begin)});
            }
        } catch (const platform::RuntimeError&) {
            incomplete = read;
            break;
        }
    }
    platform::Close(fileNumber);

    // Line by line, each line read on its own as an author writes it: a broken quote or a
    // short line is reported where it is, and the lines after it are still looked at as entries,
    // so one run finds what a reader that is thrown off would hide.
    QHash<QString, Sharing> packages;       // by the Package, case folded
    QHash<QString, std::vector<int>> names; // the lines of the entries of each name
    int lineEntries = 0;
    for (int n = 1; n <= lines.count(); ++n) {
        const qsizetype from = lines.start(n);
        const qsizetype to = n < lines.count() ? lines.start(n + 1) : bytes.size();
        if (from >= to)
            continue;
        platform::SequentialText line =
            platform::SequentialText::fromFileBytes(bytes.mid(from, to - from));
        std::vector<Value> lineValues;
        while (!line.atEnd()) {
            platform::ItemSpan span = line.readSpan();
            span.start += from;
            span.begin += from;
            lineValues.push_back({span, n});
        }
        for (std::size_t k = 0; k < lineValues.size(); ++k)
            checkQuoting(bytes, utf8, lines, lineValues[k], k % kFileFieldCount, report);
        if (!checkValueCount(lineValues, report) || ++lineEntries > kMostEntries)
            continue;
        auto text = [&](std::size_t k) {
            const platform::ItemSpan& s = lineValues[k].span;
            return platform::decodeItem(QByteArrayView(bytes.constData() + s.start, s.length),
                                        utf8);
        };
        names[text(1)].push_back(n);
        checkPackage(text(7), text(8), n, packages, report);
    }

    // What the reader, thrown off or not, makes of the file as a whole.
    const std::size_t entries = (values.size() + kFileFieldCount - 1) / kFileFieldCount;
    report.entries = int(entries);
    if (entries == 0)
        report.add(kCatalog, 0, QStringLiteral("holds no entries, so the list stays empty"));
    if (incomplete > 0)
        report.add(kCatalog, values[values.size() - incomplete].line,
                   QStringLiteral("the last entry has only %1 of its nine values; the program's "
                                  "start stops at it with \"Input past end of file\"")
                       .arg(QString::number(incomplete)));
    if (entries > std::size_t(kMostEntries))
        report.add(kCatalog, values[std::size_t(kMostEntries) * kFileFieldCount].line,
                   QStringLiteral("entry 32,768 begins here, but the program holds at most "
                                  "32,767 entries: its start stops here with \"Overflow\""));
    reportShared(packages, report);
    reportSameNames(names, report);
}
} // namespace
