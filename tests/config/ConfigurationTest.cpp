// The configuration reads of section "RegPath" and what each caller makes of the buffer.
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "config/CFG_Configuration.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/RuntimeError.h"

#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {
// One read as the callers do it: a fresh buffer of 255 spaces.
QString readKey(const QString& key, const QString& def, int32_t* count = nullptr) {
    // The buffer is new for each read, so no text left by an earlier key can be taken for part of
    // this one.
    QString buffer = CFG_NewBuffer();
    // The text lands in the buffer and the return value is its length. With no file and the
    // default "NOPATHKEY" it is 9, and buffer.left(9) is the text itself.
    const int32_t n = CFG_ReadProfile(key, def, buffer, CFG_ConfigPath());
    if (count)
        *count = n;
    return buffer;
}

} // namespace

// Each test puts a Quillmere.INI into mDir, or leaves it out, reads one key through readKey and
// hands the filled buffer to the function that its caller would use. The read and the
// interpretation of the buffer are thus tested together.
class ConfigurationTest : public QObject {
    Q_OBJECT
    QTemporaryDir mDir;

    void useIni(const QByteArray& text) { writeFile(mDir.filePath("Quillmere.INI"), text); }

private slots:
    void init() {
        // The reset comes before gsAppPath is set, so the path holds whatever the reset does to
        // the globals. Removing the file matters because mDir is shared by all tests here, and an
        // INI left by one would replace the defaults expected by the next.
        resetProgram();
        QFile::remove(mDir.filePath("Quillmere.INI"));
        gsAppPath = mDir.path();
    }

    void pathAndBuffer() {
        // The separator is a literal backslash even after a path with forward slashes, while the
        // tests write the file through mDir.filePath. Both spellings have to reach the same file.
        QCOMPARE(CFG_ConfigPath(), mDir.path() + QStringLiteral("\\Quillmere.INI"));
        QCOMPARE(CFG_NewBuffer(), QString(255, ' '));
    }

    void noFileGivesEveryDefault() {
        QCOMPARE(CFG_BackgroundCount(readKey("BACKGROUNDS", "0")), int16_t{0});
        QCOMPARE(CFG_TextUpToTerminator(readKey("BACKGND1", "cover.bmp")),
                 QStringLiteral("cover.bmp"));
        QCOMPARE(CFG_TextUpToTerminator(readKey("TITLEBAR", "Quillmere")),
                 QStringLiteral("Quillmere"));
        QCOMPARE(CFG_LevelsName(readKey("LEVELS", "NOLEVELS")), QStringLiteral("NOLEVELS"));
        int32_t n = 0;
        const QString pathKey = readKey("PATHKEY", "NOPATHKEY", &n);
        QCOMPARE(n, 9);
        QCOMPARE(pathKey.left(n), QStringLiteral("NOPATHKEY"));
        // Too short to cut: the first cut works (4 characters), the second is an invalid call.
        const QString first = CFG_PathKeyFirstCut(pathKey, n);
        // The first cut drops five characters, the length of "\Path": 9 - 5 leaves 4. The second
        // drops 19 more from the front, and 9 - 24 is negative, hence the error.
        QCOMPARE(first, QStringLiteral("NOPA"));
        QCOMPARE(raisedError([&] { CFG_PathKeySecondCut(first, n); }), platform::ERR_INVALID_CALL);
    }

    void aSampleFile() {
        writeFile(mDir.filePath("Quillmere.INI"), readFile(dataPath("ini/Quillmere.INI")));
        QCOMPARE(CFG_BackgroundCount(readKey("BACKGROUNDS", "0")), int16_t{3});
        QCOMPARE(CFG_TextUpToTerminator(readKey("BACKGND1", "cover.bmp")),
                 QStringLiteral("back1.bmp"));
        QCOMPARE(CFG_TextUpToTerminator(readKey("BACKGND2", "cover.bmp")),
                 QStringLiteral("back two.bmp"));
        // The count in this file is 3, so BACKGND4 lies beyond it and yields the caller's default.
        QCOMPARE(CFG_TextUpToTerminator(readKey("BACKGND4", "cover.bmp")),
                 QStringLiteral("cover.bmp"));
        QCOMPARE(CFG_TextUpToTerminator(readKey("TITLEBAR", "Quillmere")),
                 QStringLiteral("Quillmere Levels Catalog"));
        QCOMPARE(CFG_LevelsName(readKey("levels", "NOLEVELS")), QStringLiteral("Data\\Levels"));
        int32_t n = 0;
        const QString pathKey = readKey("PATHKEY", "NOPATHKEY", &n);
        // Both cuts take the length n of the whole value, not the length of the text that the
        // first cut returned.
        QCOMPARE(CFG_PathKeySecondCut(CFG_PathKeyFirstCut(pathKey, n), n),
                 QStringLiteral("SOFTWARE\\Example\\Game"));
    }

    void backgroundCount_data() {
        QTest::addColumn<QByteArray>("line"); // the line in [RegPath]
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("error");
        // A missing key yields the default "0", which converts without error. An empty value
        // further down is a key that was found, so the default does not step in and the conversion
        // fails with 13.
        QTest::newRow("missing key") << QByteArray("OTHER=1") << 0 << 0;
        QTest::newRow("spaces around") << QByteArray("BACKGROUNDS=   12   ") << 12 << 0;
        QTest::newRow("quoted with spaces") << QByteArray("BACKGROUNDS=\" 7 \"") << 7 << 0;
        QTest::newRow("negative") << QByteArray("BACKGROUNDS=-2") << -2 << 0;
        // A half goes to the even neighbour, so 2.5 gives 2 and not 3.
        QTest::newRow("fraction to even") << QByteArray("BACKGROUNDS=2.5") << 2 << 0;
        QTest::newRow("empty value") << QByteArray("BACKGROUNDS=") << 0 << 13;
        QTest::newRow("not a number") << QByteArray("BACKGROUNDS=three") << 0 << 13;
        // The count is an int16_t, whose largest value is 32767. 40000 is a valid number but does
        // not fit, so the error is 6 and not 13.
        QTest::newRow("beyond 16 bits") << QByteArray("BACKGROUNDS=40000") << 0 << 6;
    }
    void backgroundCount() {
        QFETCH(QByteArray, line);
        QFETCH(int, count);
        QFETCH(int, error);
        useIni("[RegPath]\r\n" + line + "\r\n");
        const QString buffer = readKey("BACKGROUNDS", "0");
        // No row expects -99, so a call that returned without storing a count would show up in the
        // comparison below. For rows with an error the value is not looked at.
        int16_t got = -99;
        QCOMPARE(raisedError([&] { got = CFG_BackgroundCount(buffer); }), error);
        if (!error)
            QCOMPARE(int(got), count);
    }

    void longValuesAreCutTo254() {
        useIni("[RegPath]\r\nLEVELS=" + QByteArray(300, 'L') +
               "\r\nTITLEBAR=" + QByteArray(300, 'T') + "\r\n");
        // The buffer has 255 places and one goes to the terminator, which leaves 254 of the 300
        // characters.
        QCOMPARE(CFG_LevelsName(readKey("LEVELS", "NOLEVELS")), QString(254, 'L'));
        QCOMPARE(CFG_TextUpToTerminator(readKey("TITLEBAR", "Quillmere")), QString(254, 'T'));
    }

    void emptyLevelsGivesTheEmptyName() {
        useIni("[RegPath]\r\nLEVELS=\r\n");
        // LEVELS is present but empty, so the result is the empty text and not NOLEVELS.
        QCOMPARE(CFG_LevelsName(readKey("LEVELS", "NOLEVELS")), QString());
    }

    void pathKeyOfExactly24GivesTheEmptySubKey() {
        useIni("[RegPath]\r\nPATHKEY=HKEY_LOCAL_MACHINE\\\\Path\r\n");
        int32_t n = 0;
        const QString buffer = readKey("PATHKEY", "NOPATHKEY", &n);
        // "HKEY_LOCAL_MACHINE" has 18 characters, the two backslashes make 20 and "Path" makes 24.
        // The cuts take 5 from the end and 19 from the front, so exactly nothing is left, without
        // an error.
        QCOMPARE(n, 24);
        QCOMPARE(CFG_PathKeySecondCut(CFG_PathKeyFirstCut(buffer, n), n), QString());
    }
};
QUILL_TEST(ConfigurationTest)

#include "ConfigurationTest.moc"
