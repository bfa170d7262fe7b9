// The registry calls: status codes and sizes as the Windows calls give them, and files that are
// not what they should be.
#include "support/TestRegistry.h"

#include "platform/Batch.h"
#include "platform/Registry.h"
#include "platform/RegistryHive.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
// A value as the calls hand it out: 0 and its type and data, or the status of the failing call.
struct Read {
    // A failed open leaves type at 0 and data empty, which is what the rows with status 2 expect.
    int32_t status = 0;
    uint32_t type = 0;
    QByteArray data;
};

// Opens the key under HKEY_LOCAL_MACHINE, asks for the value's type and size, then fetches the
// data into a buffer of that size. Text therefore comes back with its terminator: a stored "x"
// gives two bytes.
Read readValue(const QString& subKey, const QString& name) {
    Read read;
    platform::HKEY key = 0;
    read.status = platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, subKey, 0,
                                          platform::KEY_QUERY_VALUE, &key);
    if (read.status != 0)
        return read;
    // The null buffer makes the first query report only type and size; the second query takes the
    // size as its room and fills data.
    uint32_t size = 0;
    read.status = platform::RegQueryValueExA(key, name, nullptr, &read.type, nullptr, &size);
    if (read.status == 0) {
        read.data.resize(size);
        read.status =
            platform::RegQueryValueExA(key, name, nullptr, &read.type, read.data.data(), &size);
    }
    // Reached whether a query succeeded or failed, so an opened handle is given back either way;
    // the early return above has none to close.
    platform::RegCloseKey(key);
    return read;
}

// A modification time well in the past, as a prefix's store has it.
void setOldMtime(const QString& path, time_t seconds, long nanoseconds) {
    // The first entry is the access time, the second the modification time, and only the latter
    // gets the nanoseconds. The file's change time can't be set this way; the system moves it to
    // the present.
    const struct timespec times[2] = {{seconds, 0}, {seconds, nanoseconds}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}
} // namespace

// The tests share one temporary prefix and the process-wide WINEPREFIX variable. Each test writes
// its own store or sets the variable before its first read, so none relies on what the one before
// it left behind.
class RegistryCallsTest : public QObject {
    Q_OBJECT
    QTemporaryDir mPrefix;

    // Rewrites system.reg by truncating it, so an existing store stays the same file with new
    // contents, and points WINEPREFIX at it. A failed check in here returns only from this helper,
    // not from the test that called it.
    void writeStore(const QByteArray& bytes) {
        QFile f(mPrefix.path() + QStringLiteral("/system.reg"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // QFile buffers what it writes; closing it puts the bytes on disk before a registry call
        // opens the store.
        f.close();
        qputenv("WINEPREFIX", mPrefix.path().toLocal8Bit());
    }

private slots:
    // The variable would otherwise still name the temporary prefix after that directory is gone.
    void cleanupTestCase() { qunsetenv("WINEPREFIX"); }

    void sizesAndStatusCodes() {
        // After C++ unescaping the file holds doubled backslashes, which the store format reads as
        // single ones: the key is Software\A and the text C:\Dir.
        writeStore("WINE REGISTRY Version 2\n\n[Software\\\\A] 1\n\"Path\"=\"C:\\\\Dir\"\n"
                   "\"N\"=dword:00000102\n");
        // Only Software\A is listed, so Software exists just as its parent.
        platform::HKEY key = 0;
        QCOMPARE(platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software"),
                                         0, platform::KEY_QUERY_VALUE, &key),
                 0); // a key above a listed one exists
        platform::HKEY sub = 0;
        // The sub-key is looked up relative to the open handle, and "a" has to match the listed
        // "A".
        QCOMPARE(
            platform::RegOpenKeyExA(key, QStringLiteral("a"), 0, platform::KEY_QUERY_VALUE, &sub),
            0);
        uint32_t type = 0;
        uint32_t size = 0;
        QCOMPARE(
            platform::RegQueryValueExA(sub, QStringLiteral("Path"), nullptr, &type, nullptr, &size),
            0);
        QCOMPARE(type, platform::REG_SZ);
        QCOMPARE(size, 7u); // C:\Dir and its terminator
        // Three bytes are too few for the seven needed. The call must fail and still set size to
        // 7, which the next call then passes on as the room in its buffer.
        char small[3] = {};
        size = sizeof small;
        QCOMPARE(
            platform::RegQueryValueExA(sub, QStringLiteral("Path"), nullptr, &type, small, &size),
            platform::ERROR_MORE_DATA);
        QCOMPARE(size, 7u);
        char buffer[7] = {};
        QCOMPARE(
            platform::RegQueryValueExA(sub, QStringLiteral("Path"), nullptr, &type, buffer, &size),
            0);
        // The length of 7 takes in the literal's own terminator, so the zero byte after the six
        // characters is compared too.
        QCOMPARE(QByteArray(buffer, 7), QByteArray("C:\\Dir", 7));
        // dword digits are hexadecimal, so 00000102 is 258, not 102. The name is asked for as "n"
        // though the store has "N".
        int32_t n = 0;
        size = 4;
        QCOMPARE(platform::RegQueryValueExA(sub, QStringLiteral("n"), nullptr, &type, &n, &size),
                 0);
        QCOMPARE(type, platform::REG_DWORD);
        QCOMPARE(n, 0x102);
        QCOMPARE(platform::RegCloseKey(sub), 0);
        // No key is opened between the two closes, so the number can't have been given out again
        // and must now be refused, by the query below as well.
        QCOMPARE(platform::RegCloseKey(sub), platform::ERROR_INVALID_HANDLE);
        QCOMPARE(
            platform::RegQueryValueExA(sub, QStringLiteral("Path"), nullptr, &type, nullptr, &size),
            platform::ERROR_INVALID_HANDLE);
        platform::RegCloseKey(key);
    }

    void missingStoreFindsNothing() {
        // Nothing exists at this path, and a missing store must look like a missing key. The
        // variable keeps this value afterwards; the next writeStore sets it back.
        qputenv("WINEPREFIX", (mPrefix.path() + QStringLiteral("/nowhere")).toLocal8Bit());
        platform::HKEY key = 0;
        QCOMPARE(platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software"),
                                         0, platform::KEY_QUERY_VALUE, &key),
                 platform::ERROR_FILE_NOT_FOUND);
    }

    // Values over several lines, line ends of both kinds, and lines that only look like keys.
    void continuationLines_data() {
        // Each row's values are placed below a single [A] key. Status 2 is ERROR_FILE_NOT_FOUND,
        // given when either the key or the value is missing.
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QString>("subKey");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        const QString a = QStringLiteral("A");
        const QString v = QStringLiteral("V");
        const uint binary = platform::REG_BINARY;
        // A backslash at the end of a line carries the value on, and the indentation of the next
        // line is not data.
        QTest::newRow("hex over three lines")
            << QByteArray("\"V\"=hex:01,02,\\\n  03,04,\\\n  05\n") << a << v << 0 << binary
            << QByteArray("\1\2\3\4\5");
        QTest::newRow("spaces and tabs around the bytes")
            << QByteArray("\"V\"=hex: 01 ,02,\\\n\t 03 \t\n") << a << v << 0 << binary
            << QByteArray("\1\2\3");
        // The stored bytes are UTF-16, low byte first: 41 00, 42 00 and a 00 00 terminator. They
        // are handed out as narrow text, so six stored bytes become the three of "AB" and its
        // zero.
        QTest::newRow("hex(2) text over two lines")
            << QByteArray("\"V\"=hex(2):41,00,\\\n  42,00,00,00\n") << a << v << 0
            << uint(platform::REG_EXPAND_SZ) << QByteArray("AB", 3);
        // An untyped value is handed out byte for byte. The length is given explicitly because the
        // expected data ends in a zero byte.
        QTest::newRow("hex(0) over two lines")
            << QByteArray("\"V\"=hex(0):ff,\\\n  00\n") << a << v << 0 << uint(platform::REG_NONE)
            << QByteArray("\xff\0", 2);
        // The backslash stands before a carriage return here and must still continue the line. The
        // first expected byte, written as a line feed, is the data byte 0a and not a line end.
        QTest::newRow("CRLF line ends")
            << QByteArray("\"V\"=hex:0a,\\\r\n  0b,\\\r\n  0c\r\n\"W\"=dword:1\r\n") << a << v << 0
            << binary << QByteArray("\n\x0b\x0c");
        // The same kind of value seen from its other side: it has to stop at its own CRLF so that
        // W is found. A dword is four bytes, lowest first.
        QTest::newRow("CRLF line ends, the next value")
            << QByteArray("\"V\"=hex:0a,\\\r\n  0b\r\n\"W\"=dword:1\r\n") << a
            << QStringLiteral("W") << 0 << uint(platform::REG_DWORD) << QByteArray("\1\0\0\0", 4);
        // The continuation leads to an empty rest of the file, and the value keeps the two bytes
        // it has. Without the final line feed, as in the next row, the value is not found at all.
        QTest::newRow("backslash before the last line feed")
            << QByteArray("\"V\"=hex:01,02\\\n") << a << v << 0 << binary << QByteArray("\1\2");
        QTest::newRow("backslash at the very end of the file")
            << QByteArray("\"V\"=hex:01,02\\") << a << v << 2 << 0u << QByteArray();
        // The backslash makes "[B] 1" a part of V's data, so no key B comes into being and the
        // open itself fails.
        QTest::newRow("a key line inside a value is part of it")
            << QByteArray("\"V\"=hex:01,\\\n[B] 1\n\"W\"=dword:2\n") << QStringLiteral("B") << v
            << 2 << 0u << QByteArray();
        QTest::newRow("the value after it still belongs to its key")
            << QByteArray("\"V\"=hex:01,\\\n[B] 1\n\"W\"=dword:2\n") << a << QStringLiteral("W")
            << 0 << uint(platform::REG_DWORD) << QByteArray("\2\0\0\0", 4);
        // Only hex data goes on after a backslash. This text has no closing quote on its line, so
        // V is not found, while the next row shows that W is still read as a value of its own.
        QTest::newRow("str(2) text is not continued")
            << QByteArray("\"V\"=str(2):\"C:\\\n\"W\"=\"x\"\n") << a << v << 2 << 0u
            << QByteArray();
        QTest::newRow("the line after a str(2) text stands on its own")
            << QByteArray("\"V\"=str(2):\"C:\\\n\"W\"=\"x\"\n") << a << QStringLiteral("W") << 0
            << uint(platform::REG_SZ) << QByteArray("x", 2);
        // Twelve characters and the terminator make 13. The variable between the percent signs is
        // handed out unexpanded.
        QTest::newRow("str(2) text on one line")
            << QByteArray("\"V\"=str(2):\"%Root%\\\\Games\"\n") << a << v << 0
            << uint(platform::REG_EXPAND_SZ) << QByteArray("%Root%\\Games", 13);
        QTest::newRow("UTF-8 store, continued hex")
            << QByteArray("\"N\"=\"Caf\xc3\xa9\"\n\"V\"=hex:01,\\\n  02\n") << a << v << 0 << binary
            << QByteArray("\1\2");
        QTest::newRow("UTF-8 store, text")
            << QByteArray("\"N\"=\"Caf\xc3\xa9\"\n\"V\"=hex:01,\\\n  02\n") << a
            << QStringLiteral("N") << 0 << uint(platform::REG_SZ) << QByteArray("Caf\xc3\xa9", 6);
        // A lone e9 is not valid UTF-8, so the store is read as Latin-1. The call still answers in
        // UTF-8, where the one stored byte becomes c3 a9.
        QTest::newRow("Latin-1 store, text")
            << QByteArray("\"N\"=\"Caf\xe9\"\n\"V\"=hex:01,\\\n  02\n") << a << QStringLiteral("N")
            << 0 << uint(platform::REG_SZ) << QByteArray("Caf\xc3\xa9", 6);
        // One byte on the first line and 16 on each of 20000 more make 320001. Every line's bytes
        // start one higher than those of the line before, so lines joined in the wrong order show
        // up in the comparison.
        QByteArray longValue("\"V\"=hex:00");
        QByteArray longData(1, '\0');
        for (int line = 0; line < 20000; ++line) {
            longValue += ",\\\n  ";
            for (int k = 0; k < 16; ++k) {
                longValue += QByteArray::number((line + k) & 0xff, 16).rightJustified(2, '0');
                // No comma follows the sixteenth byte, because the next line's prefix begins with
                // one; the last line thus ends without a comma.
                longValue += k < 15 ? "," : "";
                longData += static_cast<char>((line + k) & 0xff);
            }
        }
        QTest::newRow("a long value over many lines") << longValue + "\n"
                                                      << a << v << 0 << binary << longData;
    }
    void continuationLines() {
        QFETCH(QByteArray, values);
        QFETCH(QString, subKey);
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        writeStore("WINE REGISTRY Version 2\n\n[A] 1\n" + values);
        const Read read = readValue(subKey, name);
        QCOMPARE(read.status, status);
        QCOMPARE(read.type, type);
        QCOMPARE(read.data, data);
    }

    // Which keys exist: every listed key and every key above one, found whatever the order of
    // the listing, the letter case or empty parts of the name asked for.
    void keysAboveListedOnesExist_data() {
        QTest::addColumn<QString>("subKey");
        QTest::addColumn<int>("status");
        QTest::newRow("listed") << "A\\B\\C" << 0;
        QTest::newRow("above a listed key") << "A\\B" << 0;
        // A\D is not listed itself; it exists through A\D\E, which comes after A\B\C in the store.
        QTest::newRow("above a key listed after a cousin") << "A\\D" << 0;
        // The store lists X\Y and XY\Z, so X and XY are both parents, and neither may be lost
        // because one name begins with the other.
        QTest::newRow("a name that begins like a listed one") << "XY" << 0;
        QTest::newRow("the shorter one of the two") << "X" << 0;
        QTest::newRow("below a listed key, not listed") << "A\\B\\C\\D" << 2;
        QTest::newRow("a part of a name is no key") << "A\\B\\Q" << 2;
        QTest::newRow("other case") << "a\\b\\c" << 0;
        // Leading, doubled and trailing separators are dropped, which leaves A\B\C.
        QTest::newRow("empty parts") << "\\A\\\\B\\C\\" << 0;
        // The store spells this name in the other case and with \x escapes. Matching it takes both
        // decoding the escapes and folding letters outside ASCII.
        QTest::newRow("non-ASCII name, other case") << QStringLiteral("Caf\u00c9\\\u00d6l") << 0;
        QTest::newRow("non-ASCII name above") << QStringLiteral("caf\u00e9") << 0;
    }
    void keysAboveListedOnesExist() {
        QFETCH(QString, subKey);
        QFETCH(int, status);
        // In the file the last key reads caf\x00e9\\\x00f6L: an escape, a doubled backslash as the
        // separator, then another escape.
        writeStore("WINE REGISTRY Version 2\n[A\\\\B\\\\C] 1\n[A\\\\D\\\\E] 1\n[X\\\\Y] 1\n"
                   "[XY\\\\Z] 1\n[caf\\x00e9\\\\\\x00f6L] 1\n");
        platform::HKEY key = 0;
        QCOMPARE(platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, subKey, 0,
                                         platform::KEY_QUERY_VALUE, &key),
                 status);
        if (status == 0)
            platform::RegCloseKey(key);
    }

    // The store changes while the program runs; the next read sees the change, also when the new
    // file has the old one's size (and even its modification time).
    void changesAreSeenAtTheNextRead_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("after");
        // The only row whose modification time is left as the write made it; the others work on
        // times long past.
        QTest::newRow("edited just now, same size") << "now" << QByteArray("\"V\"=\"bbbb\"\n");
        QTest::newRow("rewritten in place, same size, one nanosecond later")
            << "in place" << QByteArray("\"V\"=\"bbbb\"\n");
        // Size and modification time both match the old store here, so the change shows only in
        // its being a different file.
        QTest::newRow("replaced by another file of the same size and time")
            << "replaced" << QByteArray("\"V\"=\"bbbb\"\n");
        QTest::newRow("shrinks, same time") << "shrinks" << QByteArray("\"V\"=\"b\"\n");
        QTest::newRow("value removed") << "in place" << QByteArray("\"W\"=\"bbbb\"\n");
    }
    void changesAreSeenAtTheNextRead() {
        QFETCH(QString, change);
        QFETCH(QByteArray, after);
        const QString store = mPrefix.path() + QStringLiteral("/system.reg");
        const QByteArray header("WINE REGISTRY Version 2\n[A] 1\n");
        // Each case starts from a time of its own, so that no case finds the last one's state.
        static time_t seconds = 1577836800;
        // The variable is static and so carries over from row to row: the first uses 1577836810,
        // the second 1577836820.
        seconds += 10;
        writeStore(header + "\"V\"=\"aaaa\"\n");
        if (change != QLatin1String("now"))
            setOldMtime(store, seconds, 0);
        // The second pass asks again with nothing changed, so the later write is tested against a
        // store already read more than once.
        for (int pass = 0; pass < 2; ++pass)
            QCOMPARE(readValue(QStringLiteral("A"), QStringLiteral("V")).data,
                     QByteArray("aaaa", 5));
        if (change == QLatin1String("replaced")) {
            const QString other = store + QStringLiteral(".new");
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(header + after);
            // The file must be closed before its time is set, as bytes flushed later would move
            // the modification time to the present.
            f.close();
            setOldMtime(other, seconds, 0);
            // The rename puts a different file under the store's name in one step, whereas
            // writeStore keeps the file and changes its contents.
            QCOMPARE(std::rename(QFile::encodeName(other).constData(),
                                 QFile::encodeName(store).constData()),
                     0);
        } else {
            writeStore(header + after);
            // One nanosecond past the time set before the first read. "now" matches neither branch
            // and keeps the time of its write.
            if (change == QLatin1String("in place"))
                setOldMtime(store, seconds, 1);
            else if (change == QLatin1String("shrinks"))
                setOldMtime(store, seconds, 0);
        }
        const Read read = readValue(QStringLiteral("A"), QStringLiteral("V"));
        if (after.startsWith("\"V\"")) {
            QCOMPARE(read.status, 0);
            // Cuts the text out of the line: five characters stand before it, and the closing
            // quote and line feed after it. For bbbb the line has 11 characters, so mid(5, 4)
            // gives the text, and the terminator is added.
            QCOMPARE(read.data, after.mid(5, after.size() - 7) + '\0');
        } else {
            QCOMPARE(read.status, platform::ERROR_FILE_NOT_FOUND);
        }
    }

    // Within one batch a store written just now is read once for one state of its file; a file
    // that changes its state is read again, in a batch as outside one.
    void aBatchReadsAJustWrittenStoreOnce() {
        const QString store = mPrefix.path() + QStringLiteral("/system.reg");
        const QByteArray header("WINE REGISTRY Version 2\n[A] 1\n");
        // The clock is read once and every write is stamped with that reading, so two writes of
        // equal length agree in size and modification time.
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // The second write keeps the file's size and time, as one within its clock tick does.
        auto write = [&](const QByteArray& value) {
            writeStore(header + "\"V\"=\"" + value + "\"\n");
            setOldMtime(store, now.tv_sec, now.tv_nsec);
        };
        const auto value = [] { return readValue(QStringLiteral("A"), QStringLiteral("V")).data; };
        {
            platform::Batch batch;
            write("aaaa");
            QCOMPARE(value(), QByteArray("aaaa", 5));
            write("bbbb");
            // The old value is the expected one: inside the batch a store with an unchanged state
            // is not read again.
            QCOMPARE(value(), QByteArray("aaaa", 5));
            {
                // The end of the inner batch must not end the outer one; the check after this
                // block would find bbbb if it did.
                platform::Batch inner; // part of the outer one
                QCOMPARE(value(), QByteArray("aaaa", 5));
            }
            QCOMPARE(value(), QByteArray("aaaa", 5));
            // Two characters fewer change the file's size, and that alone must bring a new read
            // within the same batch.
            write("cc");
            QCOMPARE(value(), QByteArray("cc", 3));
        }
        // Outside a batch "dd" has the size and time of "cc" and must be seen all the same, as
        // must "ee" after it.
        write("dd");
        QCOMPARE(value(), QByteArray("dd", 3));
        write("ee");
        QCOMPARE(value(), QByteArray("ee", 3));
        {
            // A new batch must not answer from the earlier one, whose last value, "cc", came from
            // a file of this same size and time.
            platform::Batch next;
            QCOMPARE(value(), QByteArray("ee", 3));
        }
    }

    // Stores longer than the blocks they are read in: keys, lines and characters that cross a
    // block's end, a line longer than a block, and a byte that is not UTF-8 only near the end.
    void storesReadInBlocks_data() {
        // longLine is a length in MiB, 0 for none. The tail is added after the last key and so
        // becomes one of its values.
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("longLine");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("ASCII, 3 MiB") << 30000 << 0 << QByteArray();
        QTest::newRow("a line of 3 MiB") << 2000 << 3 << QByteArray();
        QTest::newRow("UTF-8 throughout") << 30000 << 0 << QByteArray("\"U\"=\"\xc3\xa9\"\n");
        // A single byte at the very end decides how the whole store is read, including the blocks
        // that looked like valid UTF-8 before it.
        QTest::newRow("Latin-1 at the end") << 30000 << 0 << QByteArray("\"U\"=\"\xe9\"\n");
    }
    void storesReadInBlocks() {
        QFETCH(int, keys);
        QFETCH(int, longLine);
        QFETCH(QByteArray, tail);
        QByteArray bytes("WINE REGISTRY Version 2\n");
        // Key 12, for example, is Software\Group5\Key12 with N as dword:c and two spaces in S. The
        // changing number of spaces shifts where the two-byte character falls.
        for (int k = 0; k < keys; ++k) {
            // Each key holds one character of two bytes, so that some fall across a block's end.
            bytes += "[Software\\\\Group" + QByteArray::number(k % 7) + "\\\\Key" +
                     QByteArray::number(k) + "] 1\n\"N\"=dword:" + QByteArray::number(k, 16) +
                     "\n\"S\"=\"x" + QByteArray(k % 5, ' ') + "\xc3\xa9\"\n";
            if (longLine && k == keys / 2)
                bytes += "\"L\"=\"" + QByteArray(longLine << 20, 'y') + "\"\n";
        }
        bytes += tail;
        writeStore(bytes);
        const platform::Batch batch; // the store is new: read once for all the keys below
        // False only for the tail with a bare e9, which makes the store Latin-1.
        const bool utf8 = !tail.contains('\xe9') || tail.contains('\xc3');
        // Read as Latin-1, the stored bytes c3 a9 are two characters, and each takes two bytes
        // when handed out as UTF-8.
        const QByteArray e = utf8 ? QByteArray("\xc3\xa9") : QByteArray("\xc3\x83\xc2\xa9");
        // Samples the keys evenly instead of reading them all: 30000 keys give a step of 310 and
        // 97 samples.
        for (int k = 0; k < keys; k += keys / 97 + 1) {
            const QString key = QStringLiteral("software\\GROUP%1\\key%2").arg(k % 7).arg(k);
            const Read n = readValue(key, QStringLiteral("N"));
            QCOMPARE(n.status, 0);
            // A dword's first byte is its lowest: key 310 is 0x136, so 0x36 is expected.
            QCOMPARE(n.data.at(0), char(k & 0xff));
            QCOMPARE(readValue(key, QStringLiteral("S")).data,
                     "x" + QByteArray(k % 5, ' ') + e + '\0');
        }
        if (longLine) {
            // The key that got the long line in the middle of the loop: with 2000 keys it is
            // Key1000 in Group6.
            const QString key =
                QStringLiteral("software\\group%1\\key%2").arg((keys / 2) % 7).arg(keys / 2);
            // 3 << 20 is 3145728 characters, and the terminator adds one.
            QCOMPARE(readValue(key, QStringLiteral("L")).data.size(), (longLine << 20) + 1);
        }
        QCOMPARE(readValue(QStringLiteral("Software\\Group3"), QStringLiteral("N")).status,
                 platform::ERROR_FILE_NOT_FOUND); // a key above listed ones, no values
        // k % 7 stops at 6, so there is no Group7 and the open fails, while for Group3 it is the
        // query that finds nothing.
        QCOMPARE(readValue(QStringLiteral("Software\\Group7"), QStringLiteral("N")).status,
                 platform::ERROR_FILE_NOT_FOUND);
    }

    // A large store is read in ranges at once; whatever line a range begins at, the index is the
    // one a single pass makes: keys above a range's first key, values that go on over lines that
    // look like keys (the range then begins inside one), "#arch=" lines after a line that is no
    // key, names read by the full rules, Latin-1 text.
    void rangesIndexAsOnePass_data() {
        QTest::addColumn<QByteArray>("unit"); // repeated, with %1 a running number
        QTest::addColumn<QString>("listed");  // a key of the second unit
        // S1 is asked for though only S1\Deep\Er is listed, so the parents have to be in the index
        // as well.
        QTest::newRow("keys and their sub-keys")
            << QByteArray("[Software\\\\Classes\\\\G%1] 1\n#time=1\n@=\"x\"\n"
                          "[Software\\\\Classes\\\\G%1\\\\Sub] 1\n\"V\"=dword:1\n"
                          "[System\\\\Services\\\\S%1\\\\Deep\\\\Er] 1\n")
            << QStringLiteral("System\\Services\\S1");
        // The first value's backslash draws the [InValue] line into its data. A range that begins
        // at that line can't tell this from the line alone.
        QTest::newRow("values over lines that look like keys")
            << QByteArray("[K%1] 1\n\"V\"=hex:01,\\\n[InValue%1] 1\n\"W\"=hex:01\\\\\n\n"
                          "[AlsoInValue%1]\n\"X\"=hex:02,\\\r\n\\\n[Too%1]\n")
            << QStringLiteral("K1");
        QTest::newRow("#arch after a line that is no key")
            << QByteArray("[A%1] 1\n#arch=win64\n[Unclosed%1\n#arch=win32\n\"V\"=\"[B]\"\n")
            << QStringLiteral("a1");
        // The last line has neither a closing bracket nor a line feed, so the text that follows is
        // joined to it, usually the next unit's first key.
        QTest::newRow("names read by the full rules")
            << QByteArray("[\\x41\\\\B%1] 1\n[\\\\\\\\C\\\\\\\\%1\\\\] 1\n[Caf\xc3\xa9\\\\%1] 1\n"
                          "[D\\]%1] 1\n[E\\\\F%1")
            << QStringLiteral("Caf\u00e9\\1");
        QTest::newRow("Latin-1") << QByteArray(
                                        "[Caf\xe9\\\\%1] 1\n\"V\"=\"\xe9\"\n[\xc3\\\\%1] 1\n")
                                 << QStringLiteral("Caf\u00e9\\1");
    }
    void rangesIndexAsOnePass() {
        QFETCH(QByteArray, unit);
        QFETCH(QString, listed);
        QByteArray bytes("WINE REGISTRY Version 2\n#arch=win32\n");
        for (int k = 0; k < 400; ++k) {
            // replace changes the array it is called on, so it works on a copy; otherwise the %1
            // would be gone after the first round.
            bytes += QByteArray(unit).replace("%1", QByteArray::number(k));
            // This line is much longer than an eighth of the store, so with eight ranges some of
            // them begin in the middle of it.
            if (k == 200)
                bytes += "[Long] 1\n\"L\"=\"" + QByteArray(100000, 'y') + "\"\n";
        }
        // The header says win32 and this line win64. The later one counts, which is why win64 is
        // expected below, and a split read must settle it the same way.
        bytes += "[Unclosed\n#arch=win64\n"; // the last word, outside a key
        writeStore(bytes);
        const QByteArray path = QFile::encodeName(mPrefix.path() + QStringLiteral("/system.reg"));
        // A range length of 0 gives the single pass whose index is the measure for the split
        // reads.
        const platform::registry::Hive whole(::open(path.constData(), O_RDONLY), 0);
        QVERIFY(whole.complete());
        QVERIFY(whole.win64());
        QVERIFY(whole.exists(platform::registry::normalisedPath(listed)));
        const std::vector<uint64_t> expected = whole.index();
        // The length is rounded down, so the ranges begin at different places for each count,
        // wherever in a line or value that may be.
        for (qsizetype ranges = 2; ranges <= 8; ++ranges) {
            const platform::registry::Hive split(::open(path.constData(), O_RDONLY),
                                                 static_cast<std::size_t>(bytes.size() / ranges));
            QVERIFY(split.complete());
            QVERIFY(split.win64());
            // The vectors are compared element by element, so the order of the entries has to
            // agree as well as their contents.
            QCOMPARE(split.index(), expected);
        }
    }

    // Unlike the rows of continuationLines, these are complete files, so the header and the key
    // line can be damaged too.
    void garbageNeverCrashes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no header") << QByteArray("[Software\\\\A] 1\n\"Path\"=\"x\"\n");
        QTest::newRow("unterminated key")
            << QByteArray("WINE REGISTRY Version 2\n[Software\\\\A\n\"Path\"=\"x\n");
        // Each line breaks off or goes wrong in its own way: bad dword digits, a hex byte of three
        // digits, an unclosed type, a name with no value.
        QTest::newRow("unterminated values")
            << QByteArray("WINE REGISTRY Version 2\n[A] 1\n\"Path\"=\"x\\\n\"B\"=dword:zz\n"
                          "\"C\"=hex:1,22,333\n\"D\"=hex(\n\"E\"=str(2):\"\n@\n\"F\"\n");
        QTest::newRow("endless continuation")
            << (QByteArray("WINE REGISTRY Version 2\n[A] 1\n\"Path\"=hex:01,\\\n") +
                QByteArray(20000, '\\') + "\n");
        // The file ends right after a backslash inside a key name, with no character left for the
        // escape to take.
        QTest::newRow("escapes at the end") << QByteArray("WINE REGISTRY Version 2\n[A\\");
        QByteArray noise("WINE REGISTRY Version 2\n");
        // The fixed seed makes the same noise on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        // The literal has 14 characters and the index runs from 0 to 14, so its terminating zero
        // is drawn as well and the noise contains zero bytes.
        for (int k = 0; k < 200000; ++k)
            noise += static_cast<char>("[]\"\\=@:,x0a\n #"[random.bounded(15)]);
        QTest::newRow("noise") << noise;
    }
    void garbageNeverCrashes() {
        QFETCH(QByteArray, bytes);
        writeStore(bytes);
        platform::HKEY key = 0;
        const int32_t status = platform::RegOpenKeyExA(
            platform::HKEY_LOCAL_MACHINE, QStringLiteral("A"), 0, platform::KEY_QUERY_VALUE, &key);
        // Whether key A exists depends on the row, so both answers are accepted; any other status
        // fails the test.
        QVERIFY(status == 0 || status == platform::ERROR_FILE_NOT_FOUND);
        if (status == 0) {
            uint32_t type = 0;
            uint32_t size = 0;
            // The result is left unchecked, since any status will do: the query is there to send
            // the damaged value through the parser.
            platform::RegQueryValueExA(key, QStringLiteral("Path"), nullptr, &type, nullptr, &size);
            platform::RegCloseKey(key);
        }
    }
};

QUILL_TEST(RegistryCallsTest)
#include "RegistryTest.moc"
