/*
 * Builds the catalogs, installations, level packs and Wine prefixes that the benchmarks run on, in
 * one temporary folder per process. A maker derives a path from its arguments and returns it at
 * once if its marker file or folder is already there, so equal arguments share one input, with
 * whatever callers have changed in it. Where a catalog or system.reg is the marker, it is written
 * after the folders and files around it. The contents come from fixed values or generators with
 * fixed seeds and reach the disk through helpers that end the process on failure, so the makers
 * return plain paths and no error value.
 */
#include "BenchInputs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <time.h>

#ifndef QUILLMERE_SOURCE_DIR
#error "QUILLMERE_SOURCE_DIR must name the source tree"
#endif

namespace bench {

namespace {

// The static is set up by the first call and destroyed at normal exit, which is when QTemporaryDir
// removes the folder. The base folder must exist already, as QTemporaryDir does not make missing
// parents.
QTemporaryDir& tempDir() {
    static std::unique_ptr<QTemporaryDir> dir = [] {
        const QString base = qEnvironmentVariable("QUILLMERE_BENCH_TMP", QDir::tempPath());
        auto d = std::make_unique<QTemporaryDir>(base + QStringLiteral("/quillmere-bench-XXXXXX"));
        if (!d->isValid())
            qFatal("cannot make a temporary folder under %s", qPrintable(base));
        // QUILLMERE_BENCH_KEEP=1 keeps the inputs for a profiler run afterwards.
        d->setAutoRemove(qEnvironmentVariableIntValue("QUILLMERE_BENCH_KEEP") == 0);
        return d;
    }();
    return *dir;
}

// Words may use only letters found in Latin-1, because catalogText ends with toLatin1. A word
// longer than ten characters also needs more spare room in Maker::text.
const QStringList kWords = {
    QStringLiteral("castle"),    QStringLiteral("river"),      QStringLiteral("tower"),
    QStringLiteral("lantern"),   QStringLiteral("cellar"),     QStringLiteral("garden"),
    QStringLiteral("harbour"),   QStringLiteral("frozen"),     QStringLiteral("ancient"),
    QStringLiteral("clockwork"), QStringLiteral("mirror"),     QStringLiteral("crimson"),
    QStringLiteral("café"),      QStringLiteral("château"),    QStringLiteral("façade"),
    QStringLiteral("naïve"),     QStringLiteral("Zürich"),     QStringLiteral("señor"),
    QStringLiteral("crème"),     QStringLiteral("Ærøskøbing"), QStringLiteral("déjà"),
    QStringLiteral("the"),       QStringLiteral("of"),         QStringLiteral("with"),
    QStringLiteral("and"),       QStringLiteral("a"),          QStringLiteral("through"),
    QStringLiteral("keys"),      QStringLiteral("platforms"),  QStringLiteral("boss"),
    QStringLiteral("secret"),    QStringLiteral("passage"),    QStringLiteral("flooded"),
    QStringLiteral("moving"),    QStringLiteral("balanced"),   QStringLiteral("hard"),
    QStringLiteral("fair"),      QStringLiteral("ÉCLAIR"),     QStringLiteral("Öresund"),
    QStringLiteral("level"),     QStringLiteral("jumps"),      QStringLiteral("puzzles"),
};
// Written to the catalog without quotes, so a category must not hold a comma.
const QStringList kCategories = {
    QStringLiteral("Action"),     QStringLiteral("Action/Adventure"),
    QStringLiteral("Puzzle"),     QStringLiteral("Exploration"),
    QStringLiteral("Énigme"),     QStringLiteral("Arena"),
    QStringLiteral("Speedrun"),   QStringLiteral("Story"),
    QStringLiteral("Non-Action"),
};
// These also form the e-mail addresses, where catalogText replaces é, ö and ç. A name with another
// accented letter needs its own replacement there.
const QStringList kFirstNames = {
    QStringLiteral("Ann"),    QStringLiteral("Björn"),  QStringLiteral("Chloé"),
    QStringLiteral("Dmitri"), QStringLiteral("Eve"),    QStringLiteral("François"),
    QStringLiteral("Greta"),  QStringLiteral("Hamish"), QStringLiteral("Inés"),
};
const QStringList kLastNames = {
    QStringLiteral("Smith"),   QStringLiteral("Müller"),   QStringLiteral("O'Hara"),
    QStringLiteral("Lefèvre"), QStringLiteral("Nakamura"), QStringLiteral("Kowalski"),
    QStringLiteral("Brontë"),  QStringLiteral("García"),   QStringLiteral("Andersson"),
};

// All draws come from one generator, so adding, removing or reordering a call changes everything
// drawn after it.
class Maker {
public:
    explicit Maker(uint32_t seed) : mRandom(seed) {}

    // Both ends are included, and low must not exceed high.
    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(mRandom);
    }
    // The list must not be empty, or the range handed to between would be 0 to -1.
    const QString& pick(const QStringList& list) {
        return list.at(between(0, static_cast<int>(list.size()) - 1));
    }
    bool oneIn(int n) { return between(1, n) == 1; }

    // Words up to a length in [low, high]; with `commas`, some words are followed by a comma.
    QString text(int low, int high, bool commas) {
        const int length = between(low, high);
        QString s;
        // A word is added only while the text is shorter than length, so it overshoots by at most
        // eleven characters: a two-character separator and a ten-letter word, less one. The 16
        // spare places cover that.
        s.reserve(length + 16);
        while (s.size() < length) {
            // Without commas the && stops before oneIn, so no number is drawn for the separator.
            if (!s.isEmpty())
                s += (commas && oneIn(6)) ? QStringLiteral(", ") : QStringLiteral(" ");
            s += pick(kWords);
        }
        // The cut may fall inside a word or just after a separator. Separators left at the end are
        // then removed, so a text can come out a character or two shorter than the length drawn,
        // even below low.
        s.truncate(length);
        while (s.endsWith(QLatin1Char(' ')) || s.endsWith(QLatin1Char(',')))
            s.chop(1);
        if (!s.isEmpty())
            s[0] = s[0].toUpper();
        return s;
    }

    // A value as the file holds it: a tenth are quoted with commas inside.
    QString value(int low, int high) {
        // Commas separate the catalog's fields, so only the quoted form asks text for them. The
        // two quotation marks come on top of the drawn length.
        if (oneIn(10))
            return QLatin1Char('"') + text(low, high, true) + QLatin1Char('"');
        return text(low, high, false);
    }

private:
    std::mt19937 mRandom;
};

QByteArray catalogText(int entries) {
    // The number of entries is part of the seed, so a catalog of 100 entries is not the start of
    // one of 1,000.
    Maker m(20240601u + static_cast<uint32_t>(entries));
    QString out;
    // An estimate per entry: the two long texts average about 400 characters each and the short
    // fields take up the rest. The cast keeps the product out of int arithmetic.
    out.reserve(qsizetype(entries) * 900);
    for (int k = 1; k <= entries; ++k) {
        const QString first = m.pick(kFirstNames);
        const QString last = m.pick(kLastNames);
        QString name = m.value(10, 40);
        QString author = first + QLatin1Char(' ') + last;
        // One author in ten is written last name first. That form holds a comma, hence the quotes.
        if (m.oneIn(10))
            author = QLatin1Char('"') + last + QStringLiteral(", ") + first + QLatin1Char('"');
        QString email = first.toLower() + QLatin1Char('.') + QString::number(k) +
                        QStringLiteral("@example.org");
        email.replace(QStringLiteral("é"), QStringLiteral("e"))
            .replace(QStringLiteral("ö"), QStringLiteral("o"))
            .replace(QStringLiteral("ç"), QStringLiteral("c"));
        // Half of the ratings get .5 added, so they run from 1 to 10.5.
        const QString rating =
            QString::number(m.between(1, 10)) + (m.oneIn(2) ? QStringLiteral(".5") : QString());
        const QString package = QStringLiteral("Level") + QString::number(k);
        // One record has nine fields, with the package second to last and a fixed D at the end.
        out += m.pick(kCategories) + QLatin1Char(',') + name + QLatin1Char(',') + author +
               QLatin1Char(',') + email + QLatin1Char(',') + rating + QLatin1Char(',') +
               m.value(200, 600) + QLatin1Char(',') + m.value(200, 600) + QLatin1Char(',') +
               package + QStringLiteral(",D\r\n");
    }
    // Every character above is in Latin-1, where Windows-1252 agrees with it.
    return out.toLatin1();
}

void writeOrDie(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A short write counts as a failure too, so a truncated input does not go on to be measured.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void copyOrDie(const QString& from, const QString& to) {
    // QFile::copy refuses to overwrite, so an earlier file has to go first. The result is ignored
    // because there may be none.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s to %s", qPrintable(from), qPrintable(to));
}

// Wine's registry escapes: a backslash and a quotation mark are written with a backslash.
QByteArray regEscaped(const QByteArray& text) {
    QByteArray out = text;
    // Backslashes must be doubled first; the other way round, those added before quotation marks
    // would be doubled as well.
    out.replace("\\", "\\\\").replace("\"", "\\\"");
    return out;
}

// A value's bytes as Wine writes hex data: comma-separated, wrapped before column 80 with a
// backslash, the continuation lines indented by two spaces. `head` is the line's start up to the
// colon after the type.
QByteArray hexValue(const QByteArray& head, const QByteArray& data) {
    QByteArray out = head;
    qsizetype column = head.size();
    for (qsizetype k = 0; k < data.size(); ++k) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed, and the
        // padding writes 5 as 05.
        out += QByteArray::number(static_cast<uint8_t>(data[k]), 16).rightJustified(2, '0');
        column += 2;
        if (k + 1 == data.size())
            break;
        out += ',';
        ++column;
        // The test comes after the comma. With the 11-character head of "Data", 22 bytes bring the
        // column to 77 and the line breaks; a continuation line starts at 2 and holds 25 bytes.
        if (column > 76) {
            out += "\\\n  ";
            column = 2;
        }
    }
    out += '\n';
    return out;
}

// Puts a zero after each byte, which is UTF-16 little-endian for ASCII input only.
QByteArray utf16(const QByteArray& ascii) {
    QByteArray out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The backslashes are already doubled in the text itself, as key names stand in the store, so
// these must not pass through regEscaped. storeText picks with group % 6, so the count and that
// number must change together.
const char* const kRoots[] = {
    "Software\\\\Classes\\\\CLSID",
    "Software\\\\Classes\\\\Interface",
    "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion",
    "Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\Fonts",
    "System\\\\CurrentControlSet\\\\Services",
    "System\\\\CurrentControlSet\\\\Control\\\\Class",
};

// Path is the Windows name of the drive_c/Games/Lanternfall folder that the prefix makers create,
// so the two must stay in step.
QByteArray gameKey() {
    return "[Software\\\\Marrowlight\\\\Lanternfall] 1700000000\n#time=1da0b2c3d4e5f60\n"
           "\"Path\"=\"C:\\\\Games\\\\Lanternfall\"\n\"Version\"=\"1.4\"\n\n";
}

QByteArray storeText(qint64 bytes) {
    QByteArray out = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                     "#arch=win32\n\n";
    if (bytes <= 0)
        return out + gameKey();
    out.reserve(bytes + 4096);
    std::mt19937 random(1700u);
    auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    bool gameWritten = false;
    // Groups as Wine's tree has them: a key below one of the roots, and one to three keys below
    // that one, each listed with its time line and values.
    static const char* const kSubKeys[] = {"InprocServer32", "ProgID", "TypeLib", "Parameters"};
    // The size is tested only between groups, so the store ends on a whole group and may run
    // somewhat past bytes.
    for (qint64 group = 0; out.size() < bytes; ++group) {
        if (!gameWritten && out.size() >= bytes / 2) {
            out += gameKey();
            gameWritten = true;
        }
        // The random part has eight hex digits over its whole range, and the group number keeps
        // parents distinct even if it repeats. Group 7 goes below the second root.
        const QByteArray parent =
            QByteArray(kRoots[group % 6]) + "\\\\{" +
            QByteArray::number(between(0x10000000, 0x7fffffff), 16).toUpper() + "-" +
            QByteArray::number(group) + "}";
        const int children = between(1, 3);
        // Child 0 is the parent key itself, so a group has two to four keys.
        for (int child = 0; child <= children; ++child) {
            // Child is at most 3, so key numbers do not repeat: group 2, child 1 is key 9.
            const qint64 key = group * 4 + child;
            const QByteArray path =
                child == 0 ? parent : parent + "\\\\" + kSubKeys[(child + group) % 4];
            // Children 1 to 3 take consecutive names, so no name occurs twice below one parent.
            out += "[" + path + "] 1700000000\n#time=1da0b2c3d4e5f60\n";
            out += "@=\"" +
                   regEscaped("C:\\windows\\system32\\module" + QByteArray::number(key) + ".dll") +
                   "\"\n";
            out += "\"ThreadingModel\"=\"Both\"\n";
            // Seven zeros and one digit make the eight that a dword has, so the value must stay a
            // single digit.
            out += "\"Start\"=dword:0000000" + QByteArray::number(between(0, 4)) + "\n";
            // Keys 0, 5 and 9 of every 16 are child 0 or 1, which each group has, so four
            // successive groups yield exactly one value of each kind.
            switch (key % 16) {
            case 0: {
                QByteArray data;
                const int size = between(20, 160);
                for (int b = 0; b < size; ++b)
                    data += static_cast<char>(between(0, 255));
                out += hexValue("\"Data\"=hex:", data);
                break;
            }
            case 5:
                // A list of strings: two zero bytes end the first, and of the last four, two end
                // the second string and two end the list. That makes 32 bytes, enough to wrap
                // once.
                out += hexValue("\"DependOnService\"=hex(7):",
                                utf16("RpcSs") + QByteArray(2, '\0') + utf16("PlugPlay") +
                                    QByteArray(4, '\0'));
                break;
            case 9:
                out += "\"ImagePath\"=str(2):\"" +
                       regEscaped("%SystemRoot%\\system32\\drivers\\driver" +
                                  QByteArray::number(key) + ".sys") +
                       "\"\n";
                break;
            default:
                break;
            }
            out += '\n';
        }
    }
    // Needed when the loop ends without meeting the halfway test, as when one group carries a
    // small store from below half to its full size.
    if (!gameWritten)
        out += gameKey();
    return out;
}

// The sample installation's configuration and pictures, copied into `dir` (its catalog left out:
// each input writes its own).
void copySampleFiles(const QString& dir) {
    const QString sample = QStringLiteral(QUILLMERE_SOURCE_DIR "/demo/installation");
    for (const QFileInfo& f : QDir(sample).entryInfoList(QDir::Files))
        if (f.fileName() != QStringLiteral("inputdat.txt"))
            copyOrDie(f.filePath(), dir + QLatin1Char('/') + f.fileName());
}

} // namespace

QString winePrefix(qint64 bytes) {
    const QString prefix = workDir() + QStringLiteral("/prefix-%1").arg(bytes);
    const QString store = prefix + QStringLiteral("/system.reg");
    // A store already there is returned as it is. Callers asking for the same bytes share its
    // levels folder, so they must remove what they install.
    if (QFileInfo::exists(store))
        return prefix;
    QDir().mkpath(prefix + QStringLiteral("/drive_c/Games/Lanternfall/Levels"));
    writeOrDie(store, storeText(bytes));
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Sets access and modification time alike, in whole seconds.
    const struct timespec times[2] = {{now.tv_sec - 3600, 0}, {now.tv_sec - 3600, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(store).constData(), times, 0);
    return prefix;
}

QString winePrefixWithLevels(int folders) {
    const QString prefix = workDir() + QStringLiteral("/prefix-levels-%1").arg(folders);
    const QString levels = prefix + QStringLiteral("/drive_c/Games/Lanternfall/Levels");
    if (QFileInfo::exists(prefix + QStringLiteral("/system.reg")))
        return prefix;
    QDir().mkpath(levels);
    for (int k = 0; k < folders; ++k) {
        // The name does not match the Pack* pattern by which BatchBench clears its installs, so
        // these folders survive from click to click.
        const QString folder = levels + QStringLiteral("/Installed Level %1").arg(k);
        QDir().mkpath(folder);
        writeOrDie(folder + QStringLiteral("/level.dat"), QByteArray(512, 'l'));
    }
    // Copied after the level folders, since its presence marks the prefix as complete. The call
    // makes the minimal prefix first if it is not there yet.
    copyOrDie(winePrefix(0) + QStringLiteral("/system.reg"),
              prefix + QStringLiteral("/system.reg"));
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The hour-old time is set again here rather than left to QFile::copy to carry over.
    const struct timespec times[2] = {{now.tv_sec - 3600, 0}, {now.tv_sec - 3600, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(prefix + QStringLiteral("/system.reg")).constData(),
                times, 0);
    return prefix;
}

QString folderInstallation(int entries) {
    const QString dir = workDir() + QStringLiteral("/folders-%1").arg(entries);
    if (QFileInfo::exists(dir + QStringLiteral("/inputdat.txt")))
        return dir;
    QDir().mkpath(dir);
    copySampleFiles(dir);
    QByteArray catalog;
    for (int k = 1; k <= entries; ++k) {
        const QByteArray package = "Pack" + QByteArray::number(k);
        catalog += "Action,Level " + QByteArray::number(k) + ",Ann Smith,ann@example.org,5," +
                   "A level,Good," + package + ",D\r\n";
        QDir().mkpath(dir + QLatin1Char('/') + QString::fromLatin1(package));
        // file0.dat is filled with the letter a and file1.dat with b.
        for (int f = 0; f < 2; ++f)
            writeOrDie(dir + QLatin1Char('/') + QString::fromLatin1(package) +
                           QStringLiteral("/file%1.dat").arg(f),
                       QByteArray(1024, static_cast<char>('a' + f)));
    }
    // The catalog comes last because the check at the top looks for it; copySampleFiles leaves it
    // out for that reason too.
    writeOrDie(dir + QStringLiteral("/inputdat.txt"), catalog);
    return dir;
}

QString workDir() {
    return tempDir().path();
}

QString binDir() {
    // Qt takes this path from the application object, so one must exist before the call.
    return QCoreApplication::applicationDirPath();
}

QString catalogFile(int entries) {
    const QString path = workDir() + QStringLiteral("/catalog-%1.txt").arg(entries);
    if (!QFileInfo::exists(path))
        writeOrDie(path, catalogText(entries));
    return path;
}

QString installationDir(int entries) {
    const QString dir = workDir() + QStringLiteral("/installation-%1").arg(entries);
    if (QFileInfo::exists(dir + QStringLiteral("/inputdat.txt")))
        return dir;
    QDir().mkpath(dir);
    copySampleFiles(dir);
    // The catalog is copied from catalogFile, so its text is generated once for each size.
    copyOrDie(catalogFile(entries), dir + QStringLiteral("/inputdat.txt"));
    return dir;
}

QString levelPack(int files, qint64 totalBytes) {
    const QString root = workDir() + QStringLiteral("/pack-%1-%2").arg(files).arg(totalBytes);
    // The folder itself is the marker although it appears with the first file. A failed write ends
    // the process, and the next one starts in a new temporary folder. With files 0 nothing is
    // created and the path names no folder.
    if (QFileInfo::exists(root))
        return root;
    Maker m(7u);
    std::mt19937_64 bytes(11u);
    // Sizes around the mean, from a fifth of it to nine fifths, scaled to the total exactly.
    QList<qint64> sizes;
    qint64 sum = 0;
    for (int i = 0; i < files; ++i) {
        sizes << m.between(20, 180);
        sum += sizes.last();
    }
    qint64 written = 0;
    for (int i = 0; i < files; ++i) {
        // Division rounds down and the last file takes the remainder. Weights 50, 100 and 150 with
        // a total of 1000 give 166, 333 and 501.
        qint64 size = sizes[i] * totalBytes / sum;
        if (i == files - 1)
            size = totalBytes - written;
        written += size;
        // Ten areas of ten folders (some a level deeper), ten files in each.
        QString folder = root + QStringLiteral("/area%1/part%2").arg(i / 100).arg(i / 10 % 10);
        // Files 120 to 129 go to area1/part2/textures, while 130 to 139 stay in area1/part3.
        if (i / 10 % 3 == 0)
            folder += QStringLiteral("/textures");
        QDir().mkpath(folder);
        QByteArray data(size, Qt::Uninitialized);
        // The buffer starts uninitialized, so the words must cover it to the end. For 501 bytes
        // the last step copies only five, where a whole word would overrun.
        for (qint64 j = 0; j < size; j += 8) {
            const uint64_t word = bytes();
            std::memcpy(data.data() + j, &word,
                        static_cast<std::size_t>(qMin<qint64>(8, size - j)));
        }
        writeOrDie(folder + QStringLiteral("/file%1.dat").arg(i), data);
    }
    return root;
}

} // namespace bench
