// The sequential file statements: the item rules of Input, and the file-number table with the
// runtime's error numbers.
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "platform/FileStatements.h"
#include "platform/RuntimeError.h"
#include "platform/TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace testsupport;

namespace {
// Every item of the text, read until no characters are left.
QStringList readAll(const QString& text) {
    // The reader keeps its position between calls. Because the loop asks atEnd before each read,
    // an empty item after a comma at the very end is not collected: "a," gives just "a".
    platform::SequentialText reader(text);
    QStringList items;
    while (!reader.atEnd()) {
        QString item;
        reader.readItem(item);
        items << item;
        // Stopping at 1001 items makes the row's comparison fail instead of hanging the run.
        if (items.size() > 1000)
            break; // a reader that does not advance
    }
    return items;
}

} // namespace

// The item rules are checked on SequentialText directly, without files; the later slots go through
// the numbered statements. Those share one table of open numbers, which outlives a single test, so
// each test counts on starting with it empty.
class SequentialInputTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every row, also when a failed comparison left its slot early. Without it a number
    // left open would break tests that expect FreeFile to return 1.
    void cleanup() { platform::CloseAll(); }

    void itemRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("empty text") << "" << QStringList{};
        // CR LF counts as one line end, and a final line end adds no item.
        QTest::newRow("one line, CR LF") << "a,b,c\r\n" << QStringList{"a", "b", "c"};
        QTest::newRow("no final line end") << "a,b,c" << QStringList{"a", "b", "c"};
        QTest::newRow("LF only") << "a,b\nc,d\n" << QStringList{"a", "b", "c", "d"};
        QTest::newRow("CR only") << "a,b\rc,d\r" << QStringList{"a", "b", "c", "d"};
        // LF ends "a"; the CR then ends an empty line, which gives the empty item before "b".
        QTest::newRow("LF CR is two line ends") << "a\n\rb" << QStringList{"a", "", "b"};
        QTest::newRow("spaces around unquoted dropped") << "  a b  ,   c\t\r\n"
                                                        << QStringList{"a b", "c"};
        QTest::newRow("tabs before and after") << "\ta\t,\t\"b\"" << QStringList{"a", "b"};
        QTest::newRow("quoted keeps spaces and commas") << "\" a, b \",c\r\n"
                                                        << QStringList{" a, b ", "c"};
        QTest::newRow("quoted spans line ends") << "\"a\r\nb\",c" << QStringList{"a\r\nb", "c"};
        // Line one gives "a", "", "b" and the empty value between its last comma and the CR LF.
        // Line two, a lone comma, gives an empty value on each side: six in all.
        QTest::newRow("empty values") << "a,,b,\r\n,\r\n" << QStringList{"a", "", "b", "", "", ""};
        QTest::newRow("empty line is one empty value") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
        QTest::newRow("empty quoted") << "\"\",x" << QStringList{"", "x"};
        // Whatever stands between a closing quote and the next comma or line end is dropped, so "
        // cd" and "g" vanish while "e" and "h" stay items of their own.
        QTest::newRow("text after closing quote skipped")
            << "\"ab\" cd,e\r\n\"f\"g\r\nh" << QStringList{"ab", "e", "f", "h"};
        // A quote opens a quoted value only as the first character after leading blanks; later it
        // is ordinary text.
        QTest::newRow("quote inside unquoted kept") << "ab\"cd,e" << QStringList{"ab\"cd", "e"};
        QTest::newRow("unclosed quote runs to the end") << "a,\"b,c\r\n"
                                                        << QStringList{"a", "b,c\r\n"};
        // The two blanks are still characters, so atEnd is false after "a" and one more read
        // yields an empty item.
        QTest::newRow("spaces left at the end") << "a\r\n  " << QStringList{"a", ""};
        // Long values are scanned in blocks: delimiters at and around block edges.
        const QString x15(15, 'x'), x16(16, 'x'), x33(33, 'x');
        // The delimiters stand 15, 16, 17 and 33 characters after the start of their values, on
        // both sides of multiples of 16.
        QTest::newRow("long values, comma at each block edge")
            << x15 + "," + x16 + "," + x16 + "y," + x33 + "\r\n" + x16
            << QStringList{x15, x16, x16 + "y", x33, x16};
        QTest::newRow("long value ending in LF and in CR")
            << x33 + "\n" + x16 + "\r" + x15 << QStringList{x33, x16, x15};
        // Trimming stops at the last character that is not a blank: the space before "a" stays,
        // the run of blanks and the tab after it goes.
        QTest::newRow("long value with trailing spaces")
            << x16 + " a   \t ,b" << QStringList{x16 + " a", "b"};
        QTest::newRow("long text after closing quote skipped")
            << "\"q\"" + x33 + ",z" << QStringList{"q", "z"};
        QTest::newRow("long last value without line end") << x33 + x33 << QStringList{x33 + x33};
        const QString x31(31, 'x'), x32(32, 'x'), x63(63, 'x'), x64(64, 'x');
        // The same around 32 and 64: delimiters at 31, 32, 63 and 64, then 95 characters ended by
        // the text itself, which leaves 31 after two blocks of 32.
        QTest::newRow("long values, delimiter at each wide block edge")
            << x31 + "," + x32 + "," + x63 + "\r\n" + x64 + "\n" + x64 + x31
            << QStringList{x31, x32, x63, x64, x64 + x31};
        QTest::newRow("non-ASCII") << QString::fromUtf8("Café,Ærø") << QStringList{"Café", "Ærø"};
        // U+FEFF is no blank, so trimming stops at it: the blanks before it are dropped, those
        // after it belong to the value.
        QTest::newRow("U+FEFF inside the text is a character")
            << QStringLiteral("  \uFEFF  a,\uFEFFb")
            << QStringList{QStringLiteral("\uFEFF  a"), QStringLiteral("\uFEFFb")};
    }
    void itemRules() {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(readAll(text), items);
    }

    void readingPastTheEndIsError62_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("after line end") << "a\r\n";
        QTest::newRow("after last value") << "a";
        QTest::newRow("after closing quote") << "\"a\"";
    }
    void readingPastTheEndIsError62() {
        QFETCH(QString, text);
        platform::SequentialText reader(text);
        // In the "empty" row the loop below never runs, so this value is what the failed reads
        // must leave alone.
        QString item = QStringLiteral("kept");
        while (!reader.atEnd())
            reader.readItem(item);
        const QString before = item;
        // Twice: a failed read does not change the position either.
        QCOMPARE(raisedError([&] { reader.readItem(item); }), platform::ERR_INPUT_PAST_END);
        QCOMPARE(raisedError([&] { reader.readItem(item); }), platform::ERR_INPUT_PAST_END);
        // A failed read leaves the caller's variable untouched; it is not cleared.
        QCOMPARE(item, before);
    }

    void commaAtTheVeryEndLeavesOneEmptyItem() {
        // "...,p," without a line end: the entry's last, empty value is still there to read.
        platform::SequentialText reader(QStringLiteral("a,"));
        QString item;
        reader.readItem(item);
        QCOMPARE(item, QStringLiteral("a"));
        // atEnd means that no characters are left, not that no item is: the comma still owes one
        // empty value.
        QVERIFY(reader.atEnd());
        // A non-empty start value shows that the next read really stores the empty item. That item
        // is given once; the read after it raises the error.
        item = QStringLiteral("old");
        reader.readItem(item);
        QCOMPARE(item, QString());
        QCOMPARE(raisedError([&] { reader.readItem(item); }), platform::ERR_INPUT_PAST_END);
    }

    // The items found on a file's bytes are those of its decoded text, whichever encoding it has.
    void fileItemsAreThoseOfItsDecodedText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("leading mark skipped")
            << QByteArray("\xEF\xBB\xBFx,y") << QStringList{"x", "y"};
        QTest::newRow("a second mark is a character")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx,y")
            << QStringList{QStringLiteral("\uFEFFx"), "y"};
        // Only a mark at the very first byte is skipped. Here two blanks precede it, so it decodes
        // to U+FEFF and starts the value.
        QTest::newRow("mark after blanks keeps the blanks after it")
            << QByteArray("  \xEF\xBB\xBF  A") << QStringList{QStringLiteral("\uFEFF  A")};
        // 0x80 cannot start a UTF-8 character, so the bytes are taken as Windows-1252, and the
        // mark's three bytes later on become three ordinary characters.
        QTest::newRow("Windows-1252") << QByteArray("\x80 caf\xE9,\xEF\xBB\xBF")
                                      << QStringList{QStringLiteral("\u20AC caf\u00E9"),
                                                     QStringLiteral("\u00EF\u00BB\u00BF")};
    }
    void fileItemsAreThoseOfItsDecodedText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, items);
        platform::SequentialText reader = platform::SequentialText::fromFileBytes(bytes);
        QStringList read;
        while (!reader.atEnd() && read.size() < 100) {
            QString item;
            reader.readItem(item);
            read << item;
        }
        QCOMPARE(read, items);
        // Both routes must agree: items read straight from the bytes, and items read from the text
        // that decodeText makes of them.
        QCOMPARE(read, readAll(platform::decodeText(bytes)));
    }

    void openReadsThroughTheFileNumber() {
        QTemporaryDir dir;
        writeFile(dir.filePath("sub/in.txt"), "x, y\r\n\"z\"\r\n");
        const int16_t n = platform::FreeFile();
        QCOMPARE(n, int16_t{1});
        // A program path with backslashes.
        platform::OpenForInput(dir.path() + QStringLiteral("\\sub\\in.txt"), n);
        // FreeFile names the lowest free number without taking it; the open is what moves the
        // answer from 1 to 2.
        QCOMPARE(platform::FreeFile(), int16_t{2});
        QString a, b, c;
        QVERIFY(!platform::Eof(n));
        platform::Input(n, a);
        platform::Input(n, b);
        platform::Input(n, c);
        // Reading "z" also consumed its line end, so Eof is true at once and no empty item
        // follows.
        QVERIFY(platform::Eof(n));
        QCOMPARE((QStringList{a, b, c}), (QStringList{"x", "y", "z"}));
        QCOMPARE(raisedError([&] { platform::Input(n, a); }), platform::ERR_INPUT_PAST_END);
        platform::Close(n);
        QCOMPARE(platform::FreeFile(), int16_t{1});
        QCOMPARE(raisedError([&] { platform::Eof(n); }), platform::ERR_BAD_FILE_NUMBER);
        QCOMPARE(raisedError([&] { platform::Close(n); }),
                 0); // closing a closed number is no error
    }

    // The file is read when it is opened: another program truncating it while the reader waits
    // (an error message is up) changes nothing of what is read, and cannot bring the program down.
    void aFileTruncatedWhileOpenReadsAsItWas() {
        QTemporaryDir dir;
        QByteArray text;
        // Two items a line, so 20000 lines give 40000 items; the comma inside the quotes does not
        // split the second.
        for (int i = 0; i < 20000; ++i)
            text += "entry" + QByteArray::number(i) + ",\"a, b\"\r\n";
        writeFile(dir.filePath("in.txt"), text);
        const int16_t n = platform::FreeFile();
        platform::OpenForInput(dir.filePath("in.txt"), n);
        QString item;
        platform::Input(n, item);
        QVERIFY(QFile::resize(dir.filePath("in.txt"), 0));
        // Starts at 1 for the item read before the truncation.
        int items = 1;
        while (!platform::Eof(n)) {
            platform::Input(n, item);
            ++items;
        }
        QCOMPARE(items, 40000);
        QCOMPARE(item, QStringLiteral("a, b"));
        platform::Close(n);
    }

    void openErrors_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<int>("error");
        // 53 means the folder exists but the file does not, 76 that a step on the way is missing
        // or is no folder, 75 that the path is there but cannot be opened as a file.
        QTest::newRow("missing file") << "nothing.txt" << 53;
        QTest::newRow("missing folder on the way") << "nofolder\\nothing.txt" << 76;
        QTest::newRow("a file on the way") << "file.txt\\nothing.txt" << 76;
        QTest::newRow("a folder") << "folder" << 75;
    }
    void openErrors() {
        QFETCH(QString, relative);
        QFETCH(int, error);
        QTemporaryDir dir;
        writeFile(dir.filePath("file.txt"), "a");
        QDir(dir.path()).mkdir("folder");
        QCOMPARE(raisedError([&] { platform::OpenForInput(dir.path() + '\\' + relative, 1); }),
                 error);
        QCOMPARE(platform::FreeFile(), int16_t{1}); // a failed open leaves the number free
        QCOMPARE(raisedError([&] { platform::Eof(1); }), platform::ERR_BAD_FILE_NUMBER);
    }

    void unreadableFileIsError75() {
        // Permission bits do not stop root from reading, so the open would succeed and the check
        // would fail.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const QString path = dir.filePath("locked.txt");
        writeFile(path, "a");
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        QCOMPARE(raisedError([&] { platform::OpenForInput(path, 1); }),
                 platform::ERR_PATH_FILE_ACCESS);
    }

    void fileNumberErrors() {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.txt"), "a");
        QString item;
        QCOMPARE(raisedError([&] { platform::Input(3, item); }), platform::ERR_BAD_FILE_NUMBER);
        // 0 and 512 are refused for the number alone: the file exists and can be read.
        QCOMPARE(raisedError([&] { platform::OpenForInput(dir.filePath("a.txt"), 0); }), 52);
        QCOMPARE(raisedError([&] { platform::OpenForInput(dir.filePath("a.txt"), 512); }), 52);
        platform::OpenForInput(dir.filePath("a.txt"), 3);
        QCOMPARE(raisedError([&] { platform::OpenForInput(dir.filePath("a.txt"), 3); }), 55);
        // With only 3 open the search still starts at 1, so gaps below an open number are found.
        // The next open also shows that one file may be open under two numbers.
        QCOMPARE(platform::FreeFile(), int16_t{1});
        platform::OpenForInput(dir.filePath("a.txt"), 1);
        platform::CloseAll();
        QCOMPARE(raisedError([&] { platform::Eof(1); }), platform::ERR_BAD_FILE_NUMBER);
        QCOMPARE(raisedError([&] { platform::Eof(3); }), platform::ERR_BAD_FILE_NUMBER);
    }

    void everyNumberInUseIsError67() {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.txt"), "a");
        // With 1 to 255 taken, FreeFile raises 67 rather than answer with a higher number.
        for (int16_t n = 1; n <= 255; ++n)
            platform::OpenForInput(dir.filePath("a.txt"), n);
        QCOMPARE(raisedError([] { platform::FreeFile(); }), 67);
    }
};
QUILL_TEST(SequentialInputTest)

#include "SequentialInputTest.moc"
