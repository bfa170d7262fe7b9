// The profile reader: the Windows rules for sections, keys, values, defaults and the buffer.
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "platform/Batch.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {
// Writes small INI files, reads them through GetPrivateProfileStringA and checks the value, the
// returned count and what is left in the buffer. The helper read makes the call with a buffer full
// of spaces and hands all three back in a Read. The first tests cover parsing, buffer sizes and
// defaults. The later ones read a file twice, change or replace it, and read again, with and
// without an open Batch or a held program folder. Each test works in its own temporary folder; a
// held program folder has to be released before the next test.
struct Read {
    QString value; // up to the NUL
    // What the reader returned: the length of the value without its NUL, 3 for abc.
    int32_t count = 0;
    // The whole buffer after the call, so a test can also check what lies beyond the NUL.
    QString buffer;
};

// The buffer has 255 characters whatever size is passed, so a smaller size shows whether the
// reader keeps to it. The spaces mark every position the reader did not write.
Read read(const QString& path, const QString& section, const QString& key, const QString& def,
          int32_t size = 255) {
    Read r;
    r.buffer = QString(255, QLatin1Char(' '));
    r.count = platform::GetPrivateProfileStringA(section, key, def, r.buffer, size, path);
    r.value = r.buffer.section(QChar(0), 0, 0);
    return r;
}
} // namespace

class ProfileReaderTest : public QObject {
    Q_OBJECT
private slots:
    // Every row is read from section RegPath with the default DEF. A row expecting D therefore
    // means that no value was found, which differs from a value found empty.
    void rules_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString D = QStringLiteral("DEF");
        QTest::newRow("plain") << QByteArray("[RegPath]\r\nLEVELS=Levels\r\n") << "LEVELS"
                               << "Levels";
        QTest::newRow("key case") << QByteArray("[RegPath]\r\nlevels=L\r\n") << "LEVELS"
                                  << "L";
        QTest::newRow("section case") << QByteArray("[REGPATH]\r\nLEVELS=L\r\n") << "LEVELS"
                                      << "L";
        QTest::newRow("spaces in brackets")
            << QByteArray("  [ RegPath ]  \r\nLEVELS=L\r\n") << "LEVELS"
            << "L";
        // The name runs to the last bracket, so this section is called "RegPath]" and RegPath
        // itself is missing.
        QTest::newRow("section up to the last ]")
            << QByteArray("[RegPath]]\r\nLEVELS=L\r\n") << "LEVELS" << D;
        // Without a closing bracket the line starts nothing new, so T still belongs to RegPath.
        QTest::newRow("an unclosed [ opens no section")
            << QByteArray("[RegPath]\r\n[Broken\r\nT=x\r\n") << "T"
            << "x";
        // The reverse case: the broken header leaves T in Other, and RegPath is never opened.
        QTest::newRow("keys after an unclosed [ stay in the section before")
            << QByteArray("[Other]\r\n[RegPath\r\nT=x\r\n") << "T" << D;
        QTest::newRow("an unclosed [ line is read as a key")
            << QByteArray("[RegPath]\r\n[A = 1\r\n") << "[A"
            << "1";
        // Tabs are trimmed like spaces, while the space inside My Levels stays.
        QTest::newRow("spaces around key and value")
            << QByteArray("[RegPath]\r\n  LEVELS  =   My Levels \t \r\n") << "LEVELS"
            << "My Levels";
        QTest::newRow("double quotes removed")
            << QByteArray("[RegPath]\r\nT=\" spaced \"\r\n") << "T"
            << " spaced ";
        QTest::newRow("single quotes removed") << QByteArray("[RegPath]\r\nT='a b'\r\n") << "T"
                                               << "a b";
        // Only the outer pair goes: ""a"" becomes "a", still in quotes.
        QTest::newRow("only one pair removed") << QByteArray("[RegPath]\r\nT=\"\"a\"\"\r\n") << "T"
                                               << "\"a\"";
        // The first and last characters must be the same quote to count as a pair.
        QTest::newRow("unmatched quotes kept") << QByteArray("[RegPath]\r\nT=\"a'\r\n") << "T"
                                               << "\"a'";
        // A single quote is both the first and the last character of the value, yet it is no pair
        // and must survive.
        QTest::newRow("a lone quote kept") << QByteArray("[RegPath]\r\nT=\"\r\n") << "T"
                                           << "\"";
        // The value is found and empty, with a count of 0; the default does not step in.
        QTest::newRow("empty quotes") << QByteArray("[RegPath]\r\nT=\"\"\r\n") << "T"
                                      << "";
        QTest::newRow("empty value") << QByteArray("[RegPath]\r\nT=\r\n") << "T"
                                     << "";
        QTest::newRow("value after first =") << QByteArray("[RegPath]\r\nT=a=b\r\n") << "T"
                                             << "a=b";
        QTest::newRow("semicolon kept in value") << QByteArray("[RegPath]\r\nT=a ; b\r\n") << "T"
                                                 << "a ; b";
        // The first line has the key ";T", which does not match T, so the second line supplies the
        // value.
        QTest::newRow("semicolon line is no comment, just another key")
            << QByteArray("[RegPath]\r\n;T=x\r\nT=y\r\n") << "T"
            << "y";
        QTest::newRow("line without = is no value") << QByteArray("[RegPath]\r\nT\r\n") << "T" << D;
        // Keys match without regard to case, so both lines qualify and the earlier one gives 1.
        QTest::newRow("first key wins") << QByteArray("[RegPath]\r\nT=1\r\nt=2\r\n") << "T"
                                        << "1";
        // The search ends with the first section that matches. T=2 stands in a second one, which
        // would match by case, and is not reached.
        QTest::newRow("first section only")
            << QByteArray("[RegPath]\r\nA=1\r\n[Other]\r\nT=0\r\n[regpath]\r\nT=2\r\n") << "T" << D;
        QTest::newRow("key in another section")
            << QByteArray("[Other]\r\nT=1\r\n[RegPath]\r\nA=1\r\n") << "T" << D;
        QTest::newRow("key before any section") << QByteArray("T=1\r\n[RegPath]\r\n") << "T" << D;
        QTest::newRow("missing section") << QByteArray("[Other]\r\nT=1\r\n") << "T" << D;
        QTest::newRow("empty file") << QByteArray() << "T" << D;
        QTest::newRow("LF only") << QByteArray("[RegPath]\nA=1\nT=x\n") << "T"
                                 << "x";
        QTest::newRow("CR only") << QByteArray("[RegPath]\rA=1\rT=x\r") << "T"
                                 << "x";
        QTest::newRow("no final line end") << QByteArray("[RegPath]\r\nT=x") << "T"
                                           << "x";
        // The three BOM bytes have to be skipped, or the first line would not start with a bracket
        // and RegPath would not be found.
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF[RegPath]\r\nT=Ærø\r\n") << "T"
                                   << "Ærø";
        // The lone byte E9 is not valid UTF-8, so the text is read as Windows-1252, where it is é.
        QTest::newRow("Windows-1252") << QByteArray("[RegPath]\r\nT=Caf\xE9\r\n") << "T"
                                      << "Café";
    }
    void rules() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        writeFile(dir.filePath("Q.INI"), ini);
        const Read r = read(dir.filePath("Q.INI"), "RegPath", key, "DEF");
        QCOMPARE(r.value, value);
        // The count is in characters after decoding, not in bytes of the file: Café counts 4 in
        // either encoding.
        QCOMPARE(r.count, int32_t(value.size()));
    }

    void bufferHoldsValueNulThenTheCallersRest() {
        QTemporaryDir dir;
        writeFile(dir.filePath("Q.INI"), "[RegPath]\r\nT=abc\r\n");
        QString buffer = QStringLiteral("0123456789");
        const QString callersCopy = buffer; // the same text, shared until one of them changes
        // The size of 10 equals the buffer's length, so the value fits without being cut or the
        // buffer growing.
        QCOMPARE(platform::GetPrivateProfileStringA("RegPath", "T", "", buffer, 10,
                                                    dir.filePath("Q.INI")),
                 3);
        // abc fills positions 0 to 2 and the NUL position 3; the caller's 4 to 9 stay as they
        // were.
        QCOMPARE(buffer, QStringLiteral("abc") + QChar(0) + QStringLiteral("456789"));
        // QString shares its data between copies, so the reader must detach the buffer before
        // writing; otherwise this copy would change with it.
        QCOMPARE(callersCopy, QStringLiteral("0123456789"));
        // A buffer too short for the value and its NUL grows to hold them.
        for (const QString& start : {QString(), QStringLiteral("01"), QStringLiteral("012")}) {
            QString small = start;
            QCOMPARE(platform::GetPrivateProfileStringA("RegPath", "T", "", small, 10,
                                                        dir.filePath("Q.INI")),
                     3);
            // From 0, 2 or 3 characters the buffer grows to exactly 4, three for the value and one
            // for the NUL, and not to the 10 passed as size.
            QCOMPARE(small, QStringLiteral("abc") + QChar(0));
        }
    }

    // The size counts the NUL. With 255, the 300 characters are cut to 254, the NUL takes index
    // 254 and the buffer keeps its length.
    void longValuesAreCutToSizeMinusOne() {
        QTemporaryDir dir;
        const QByteArray value(300, 'v');
        writeFile(dir.filePath("Q.INI"), "[RegPath]\r\nT=" + value + "\r\n");
        const Read r = read(dir.filePath("Q.INI"), "RegPath", "T", "");
        QCOMPARE(r.count, 254);
        QCOMPARE(r.value, QString(254, 'v'));
        QCOMPARE(r.buffer.size(), 255);
        QCOMPARE(r.buffer.at(254), QChar(0));
        // A size of 4 leaves room for three characters and the NUL at index 3. The 251 spaces from
        // index 4 on must be untouched, although the buffer could hold more.
        const Read small = read(dir.filePath("Q.INI"), "RegPath", "T", "", 4);
        QCOMPARE(small.value, QStringLiteral("vvv"));
        QCOMPARE(small.buffer.mid(4), QString(251, ' '));
    }

    void defaults_data() {
        QTest::addColumn<QString>("file"); // relative to a temporary folder
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("value");
        QTest::newRow("no file") << "none.INI"
                                 << "NOLEVELS"
                                 << "NOLEVELS";
        // The backslash separates a folder that does not exist; this too gives the default and no
        // error.
        QTest::newRow("no folder") << "nofolder\\none.INI"
                                   << "x"
                                   << "x";
        // defaults() makes a folder of this name, which must read like a missing file.
        QTest::newRow("a folder") << "folder"
                                  << "x"
                                  << "x";
        // Only the end is trimmed; the leading space of the default stays.
        QTest::newRow("trailing spaces of the default removed") << "none.INI"
                                                                << " a b  "
                                                                << " a b";
        QTest::newRow("quoted default") << "none.INI"
                                        << "\"a b\""
                                        << "a b";
        QTest::newRow("single-quoted default") << "none.INI"
                                               << "'x'"
                                               << "x";
        // The order matters: once the trailing spaces are gone the closing quote is last, so the
        // pair is recognised and removed. The spaces inside the quotes are kept.
        QTest::newRow("trailing spaces, then the quotes") << "none.INI"
                                                          << "\" a \"  "
                                                          << " a ";
        QTest::newRow("unmatched quote of the default kept") << "none.INI"
                                                             << "\"a"
                                                             << "\"a";
        QTest::newRow("empty default") << "none.INI"
                                       << ""
                                       << "";
    }
    void defaults() {
        QFETCH(QString, file);
        QFETCH(QString, def);
        QFETCH(QString, value);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("folder");
        const Read r = read(dir.path() + '\\' + file, "RegPath", "LEVELS", def);
        QCOMPARE(r.value, value);
        QCOMPARE(r.count, int32_t(value.size()));
        QCOMPARE(r.buffer.size(), 255);
        // A default is written like a value, with the rest of the buffer untouched. NOLEVELS has 8
        // characters, so the NUL is at index 8 and 246 spaces follow.
        QCOMPARE(r.buffer.mid(value.size() + 1), QString(254 - value.size(), ' '));
    }

    // A read gives the file as it stands now, within a click (a batch) as outside one: an edit
    // between two entries of one click is seen, one that keeps the file's size among them.
    void editsBetweenReadsAreSeen_data() {
        QTest::addColumn<bool>("inBatch");
        QTest::addColumn<bool>("longAgo");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QByteArray>("edited");
        const QByteArray longer("[RegPath]\r\nLEVELS=Second Levels\r\n");
        // Other is as long as First, so this text has exactly the size of the one it replaces.
        const QByteArray sameSize("[RegPath]\r\nLEVELS=Other\r\n");
        QTest::newRow("edited in a click") << true << false << false << longer;
        QTest::newRow("edited outside a click") << false << false << false << longer;
        // Size alone cannot show this change: the name now leads to a different file of the same
        // length.
        QTest::newRow("replaced in a click") << true << false << true << sameSize;
        // The file and its size stay the same here; what differs is the modification time, about
        // an hour later than that of the first text.
        QTest::newRow("same size, its time set back, in a click")
            << true << true << false << sameSize;
        QTest::newRow("same size, its time set back, outside")
            << false << true << false << sameSize;
    }
    void editsBetweenReadsAreSeen() {
        QFETCH(bool, inBatch);
        QFETCH(bool, longAgo); // the first text's time an hour back
        QFETCH(bool, replaced);
        QFETCH(QByteArray, edited);
        QTemporaryDir dir;
        const QString ini = dir.path() + QStringLiteral("/Quillmere.INI");
        writeFile(ini, "[RegPath]\r\nLEVELS=First\r\n");
        if (longAgo) {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // setFileTime works only on an open file, hence the QFile opened just for this.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
        }
        // Held in an optional so that a batch, when the row asks for one, stays open over the
        // first reads, the edit and the last read.
        std::optional<platform::Batch> batch;
        if (inBatch)
            batch.emplace();
        QCOMPARE(read(ini, "RegPath", "LEVELS", "D").value, QStringLiteral("First"));
        // The repeated read means that anything the reader may keep from an earlier read is in
        // place before the edit.
        QCOMPARE(read(ini, "RegPath", "LEVELS", "D").value, QStringLiteral("First"));
        if (replaced) {
            writeFile(ini + QStringLiteral(".new"), edited);
            // rename puts the new file at the old name in one step, so the name is never absent.
            QVERIFY(::rename(QFile::encodeName(ini + QStringLiteral(".new")).constData(),
                             QFile::encodeName(ini).constData()) == 0);
        } else {
            writeFile(ini, edited);
        }
        // Takes the text after the first equals sign and trims the line end, which gives Second
        // Levels or Other.
        const QString expected = QString::fromLatin1(edited).section('=', 1).trimmed();
        QCOMPARE(read(ini, "RegPath", "LEVELS", "D").value, expected);
    }

    // A file read before and then put out of reach, or another file put at its name, is read as
    // a file read for the first time would be, beneath the held program folder as elsewhere: a
    // link out of the held folder is not followed, a folder or a FIFO reads as no file, a name
    // that now exists as written wins over the other case the first read matched.
    void aFileReadBeforeThenChangedIsReadAsNew_data() {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("error");
        for (const bool held : {true, false}) {
            const QByteArray where = held ? "held folder, " : "no folder held, ";
            // The link leads to the very file read first, by a second name outside the folder.
            QTest::newRow(where + "link out")
                << held << "link out" << (held ? "D" : "First") << (held ? EXDEV : 0);
            QTest::newRow(where + "folder") << held << "folder"
                                            << "D" << EISDIR;
            // The read must return at once; a plain blocking open of a FIFO would wait for a
            // writer.
            QTest::newRow(where + "FIFO") << held << "fifo"
                                          << "D" << ENXIO;
            QTest::newRow(where + "removed") << held << "removed"
                                             << "D" << ENOENT;
            // The first reads find quillmere.ini by ignoring case. That file stays, still saying
            // First, while the exact name appears beside it.
            QTest::newRow(where + "as written") << held << "as written"
                                                << "Written" << 0;
        }
    }
    void aFileReadBeforeThenChangedIsReadAsNew() {
        QFETCH(bool, held);
        QFETCH(QString, change);
        QFETCH(QString, value);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(program));
        const QString ini = program + QStringLiteral("/Quillmere.INI");
        const QString firstName = change == QLatin1String("as written")
                                      ? program + QStringLiteral("/quillmere.ini")
                                      : ini;
        writeFile(firstName, "[RegPath]\r\nLEVELS=First\r\n");
        const QString outside = dir.filePath(QStringLiteral("outside.ini"));
        // This hard link keeps the file alive after its first name is unlinked. The symbolic link
        // made later thus leads to the same contents, size and time, and only the way there
        // differs.
        QVERIFY(::link(QFile::encodeName(firstName).constData(),
                       QFile::encodeName(outside).constData()) == 0);
        if (held)
            QVERIFY(platform::holdProgramFolder(program));
        // Set before the checks that can leave the test early, so the folder does not stay held
        // for later tests. The batch is declared after it and therefore ends first.
        const auto release = qScopeGuard([] { platform::releaseProgramFolder(); });
        const platform::Batch batch;
        const QString programPath = program + QStringLiteral("\\Quillmere.INI");
        QCOMPARE(read(programPath, "RegPath", "LEVELS", "D").value, QStringLiteral("First"));
        QCOMPARE(read(programPath, "RegPath", "LEVELS", "D").value, QStringLiteral("First"));
        const QByteArray name = QFile::encodeName(ini);
        // In the "as written" case nothing has this exact name yet, so there is nothing to unlink.
        // The "removed" case needs no further step after this one.
        if (change != QLatin1String("as written"))
            QVERIFY(::unlink(name.constData()) == 0);
        if (change == QLatin1String("link out"))
            QVERIFY(::symlink(QFile::encodeName(outside).constData(), name.constData()) == 0);
        else if (change == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(ini));
        else if (change == QLatin1String("fifo"))
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        else if (change == QLatin1String("as written"))
            writeFile(ini, "[RegPath]\r\nLEVELS=Written\r\n");
        QCOMPARE(read(programPath, "RegPath", "LEVELS", "D").value, value);
        // A folder, a FIFO and a missing file all read as the default D; only this error number
        // tells them apart.
        const int why = platform::profileReadError(programPath);
        // Refusing the link may show as EXDEV for leaving the folder or as ELOOP for meeting a
        // symbolic link, so that row accepts either.
        QVERIFY2(error == EXDEV ? (why == EXDEV || why == ELOOP) : why == error,
                 qPrintable(QString::number(why)));
    }
};
QUILL_TEST(ProfileReaderTest)

#include "ProfileReaderTest.moc"
