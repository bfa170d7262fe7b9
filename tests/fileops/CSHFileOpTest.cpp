// CSHFileOp: defaults, the flag word and the packed texts it hands to the shell, its own error.
#include "support/TestRegistry.h"

#include "fileops/CSHFileOp.h"
#include "platform/RuntimeError.h"
#include "platform/ShellTestKit.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// The length is passed explicitly because a packed list has NULs inside it; building the
// QByteArray from the bare literal would stop at the first one.
QByteArray z(const char* text, int size) {
    return QByteArray(text, size);
}
} // namespace

// Qt Test runs each private slot as a test and feeds a slot from the _data function of the same
// name. Every test builds its own CSHFileOp, so no list or setting carries over. The tests that
// call buildRequest look only at the record and its texts, while those that call CopyFiles or
// DeleteFiles work in a temporary folder.
class CSHFileOpTest : public QObject {
    Q_OBJECT
private slots:
    void defaults() {
        CSHFileOp op;
        QCOMPARE(op.AllowUndo(), int16_t{0});
        QCOMPARE(op.ConfirmMakeDir(), int16_t{0});
        QCOMPARE(op.ConfirmOperation(), int16_t{0});
        QCOMPARE(op.RenameOnCollision(), int16_t{0});
        QCOMPARE(op.SilentMode(), int16_t{0});
        // The one option that starts as True, which is -1 in these 16-bit values; False is 0.
        QCOMPARE(op.IncludeDirectories(), int16_t{-1});
        QCOMPARE(op.ParentWnd(), 0);
        QCOMPARE(op.CustomText(), QString());
        op.AddSourceFile(QStringLiteral("a"));
        // Both confirmations are off by default, and each one that is off adds a "do not ask" bit:
        // 0x200 for making folders plus 0x10 for the operation gives 0x210.
        QCOMPARE(op.buildRequest(platform::FO_COPY).record.fFlags, uint16_t{0x210});
    }

    void flagWord_data() {
        QTest::addColumn<int>("allowUndo");
        QTest::addColumn<int>("confirmMakeDir");
        QTest::addColumn<int>("confirmOperation");
        QTest::addColumn<int>("includeDirectories");
        QTest::addColumn<int>("renameOnCollision");
        QTest::addColumn<int>("silent");
        QTest::addColumn<QString>("customText");
        QTest::addColumn<int>("destinations");
        QTest::addColumn<int>("flags");
        QTest::newRow("defaults") << 0 << 0 << 0 << -1 << 0 << 0 << "" << 1 << 0x210;
        QTest::newRow("both confirmations") << 0 << -1 << -1 << -1 << 0 << 0 << "" << 1 << 0;
        QTest::newRow("undo") << -1 << 0 << 0 << -1 << 0 << 0 << "" << 1 << 0x250;
        // Silent is 1 here, not -1, so any nonzero value has to count as True. It adds 0x4 to the
        // default 0x210.
        QTest::newRow("silent") << 0 << 0 << 0 << -1 << 0 << 1 << "" << 0 << 0x214;
        QTest::newRow("rename on collision") << 0 << 0 << 0 << -1 << -1 << 0 << "" << 1 << 0x218;
        // IncludeDirectories works in reverse: setting it to 0 adds the files-only bit, 0x80.
        QTest::newRow("files only") << 0 << 0 << 0 << 0 << 0 << 0 << "" << 1 << 0x290;
        QTest::newRow("custom text") << 0 << 0 << 0 << -1 << 0 << 0 << "T" << 1 << 0x310;
        // The 0x1 bit marks several destinations. It appears with two or three of them, but not
        // with none or one.
        QTest::newRow("two destinations") << 0 << 0 << 0 << -1 << 0 << 0 << "" << 2 << 0x211;
        // With both confirmations on, 0x210 drops out, leaving 0x40 + 0x8 + 0x80 + 0x4 + 0x100 +
        // 0x1 = 0x1CD.
        QTest::newRow("everything") << -1 << -1 << -1 << 0 << -1 << -1 << "Busy" << 3 << 0x1CD;
    }
    void flagWord() {
        QFETCH(int, allowUndo);
        QFETCH(int, confirmMakeDir);
        QFETCH(int, confirmOperation);
        QFETCH(int, includeDirectories);
        QFETCH(int, renameOnCollision);
        QFETCH(int, silent);
        QFETCH(QString, customText);
        QFETCH(int, destinations);
        QFETCH(int, flags);
        CSHFileOp op;
        op.setAllowUndo(int16_t(allowUndo));
        op.setConfirmMakeDir(int16_t(confirmMakeDir));
        op.setConfirmOperation(int16_t(confirmOperation));
        op.setIncludeDirectories(int16_t(includeDirectories));
        op.setRenameOnCollision(int16_t(renameOnCollision));
        op.setSilentMode(int16_t(silent));
        op.setCustomText(customText);
        op.AddSourceFile(QStringLiteral("a"));
        for (int k = 0; k < destinations; ++k)
            op.AddDestFile(QStringLiteral("d%1").arg(k));
        const CSHFileOp::Request r = op.buildRequest(platform::FO_MOVE);
        QCOMPARE(int(r.record.fFlags), flags);
        // The title is UTF-8 with one closing NUL, so an empty text gives a single NUL. Only a
        // text that is not empty adds the 0x100 bit.
        QCOMPARE(r.title, customText.toUtf8() + '\0');
        QCOMPARE(r.record.wFunc, platform::FO_MOVE);
    }

    void packedTexts() {
        CSHFileOp op;
        op.setParentWnd(77);
        op.AddSourceFile(QStringLiteral("A"));
        op.AddSourceFile(QStringLiteral("B"));
        CSHFileOp::Request r = op.buildRequest(platform::FO_DELETE);
        // Each entry ends with a NUL and one more closes the list: A, NUL, B, NUL, NUL makes 5
        // bytes.
        QCOMPARE(r.from, z("A\0B\0\0", 5));
        // A list without entries is just the closing NUL, not an empty array.
        QCOMPARE(r.to, z("\0", 1));
        QCOMPARE(r.title, z("\0", 1));
        QCOMPARE(r.record.hwnd, 77);
        QCOMPARE(r.record.fAnyOperationsAborted, 0);
        QCOMPARE(r.record.hNameMappings, 0);
        op.AddDestFile(QStringLiteral("C:\\To"));
        r = op.buildRequest(platform::FO_COPY);
        // Five characters of path, the NUL that ends the entry and the NUL that ends the list make
        // 7 bytes.
        QCOMPARE(r.to, z("C:\\To\0\0", 7));
    }

    void emptySourceIsTheObjectsOwnError() {
        QTemporaryDir dir;
        const shelltest::TestScope scope(dir.path());
        CSHFileOp op;
        // A real folder is added and then cleared, so a ClearSourceFiles that left it behind would
        // show up as a deleted folder at the end of the test.
        op.AddSourceFile(dir.path());
        op.ClearSourceFiles();
        try {
            op.DeleteFiles();
            QFAIL("no error");
        } catch (const platform::RuntimeError& e) {
            QCOMPARE(e.number(), -2147220504);
            QCOMPARE(e.description(), QStringLiteral("No source files specified file operation"));
        }
        QVERIFY(QFileInfo::exists(dir.path())); // the shell was not called
    }

    // A NUL would cut the entry in two in the packed list; the whole operation is refused in the
    // shell's error window, and nothing is touched.
    void entryHoldingANulIsRefused_data() {
        QTest::addColumn<int>("func");
        QTest::addColumn<QString>("source"); // {d} stands for the test folder
        QTest::addColumn<QString>("dest");
        // The NUL is joined in as a QChar, since a plain literal converted to QString would end at
        // it.
        const QChar nul(0);
        // Split at the NUL, this entry would name two paths, and the delete would take the
        // sentinel folder as well.
        QTest::newRow("delete: a second path")
            << int(platform::FO_DELETE) << "{d}/Pack1" + QString(nul) + "{d}/sentinel"
            << "";
        QTest::newRow("delete: a second name .")
            << int(platform::FO_DELETE) << "{d}/Pack1" + QString(nul) + "."
            << "";
        QTest::newRow("copy: in the destination") << int(platform::FO_COPY) << "{d}/Pack1/*.*"
                                                  << "{d}/levels" + QString(nul) + "{d}/sentinel";
    }
    void entryHoldingANulIsRefused() {
        QFETCH(int, func);
        QFETCH(QString, source);
        QFETCH(QString, dest);
        QTemporaryDir dir;
        const shelltest::TestScope scope(dir.path());
        shelltest::put(dir.path() + "/Pack1/a.map", "a");
        shelltest::put(dir.path() + "/sentinel/secret.txt", "secret");
        const auto before = shelltest::snapshot(dir.path());
        RecordingShellUi ui;
        platform::setShellUi(&ui);
        CSHFileOp op;
        op.AddSourceFile(source.replace("{d}", dir.path()));
        if (!dest.isEmpty())
            op.AddDestFile(dest.replace("{d}", dir.path()));
        const int16_t result = func == int(platform::FO_DELETE) ? op.DeleteFiles() : op.CopyFiles();
        // Put back before the first check: a failing QCOMPARE returns from the function at once,
        // and the shell would keep a pointer to the destroyed local ui.
        platform::setShellUi(nullptr);
        // This refusal comes back as False, unlike the empty source list, which throws.
        QCOMPARE(result, int16_t{0});
        QCOMPARE(shelltest::snapshot(dir.path()), before);
        QCOMPARE(ui.errors().size(), 1);
        QVERIFY2(ui.errors().first().contains("NUL character"), qPrintable(ui.errors().first()));
        // The message has to describe the NUL without carrying the raw character into the window
        // text.
        QVERIFY(!ui.errors().first().contains(QChar(0)));
    }

    // No to a replace question leaves a part of the operation undone: the result is False.
    void answeringNoIsNotASuccess() {
        QTemporaryDir dir;
        const shelltest::TestScope scope(dir.path());
        shelltest::put(dir.path() + "/a.txt", "new");
        shelltest::put(dir.path() + "/dest/a.txt", "old");
        RecordingShellUi ui;
        ui.answers = {platform::ShellUi::Answer::No};
        platform::setShellUi(&ui);
        CSHFileOp op;
        // Without this the default 0x10 bit would suppress the replace question, and the No
        // prepared above would never be used.
        op.setConfirmOperation(-1);
        op.AddSourceFile(dir.path() + "/a.txt");
        op.AddDestFile(dir.path() + "/dest");
        const int16_t result = op.CopyFiles();
        platform::setShellUi(nullptr);
        QCOMPARE(result, int16_t{0});
        QCOMPARE(shelltest::get(dir.path() + "/dest/a.txt"), QByteArray("old"));
        QCOMPARE(ui.events.filter("ask:").size(), 1);
    }

    void listsStayAfterAnOperation() {
        QTemporaryDir dir;
        const shelltest::TestScope scope(dir.path());
        const QString from = dir.path() + QStringLiteral("/a.txt");
        QFile f(from);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        CSHFileOp op;
        op.AddSourceFile(from);
        op.AddDestFile(dir.path() + QStringLiteral("/b.txt"));
        QCOMPARE(op.CopyFiles(), int16_t{-1});
        QCOMPARE(op.sourceFiles(), QStringList{from});
        QCOMPARE(op.destFiles(), QStringList{dir.path() + QStringLiteral("/b.txt")});
        // Again with the same lists: the copy onto b.txt is replaced without asking.
        QCOMPARE(op.CopyFiles(), int16_t{-1});
        // Only the destinations are cleared. The source list still holds a.txt, which the
        // DeleteFiles calls below rely on.
        op.ClearDestFiles();
        QCOMPARE(op.CopyFiles(), int16_t{0}); // a copy needs a destination
        QCOMPARE(op.DeleteFiles(), int16_t{-1});
        QVERIFY(!QFileInfo::exists(from));
        // The deleted path is still in the source list, so the second call fails on a missing file
        // and returns False instead of throwing the empty-list error.
        QCOMPARE(op.DeleteFiles(), int16_t{0}); // gone now
    }
};

// The .moc include that follows has to stay, because a Q_OBJECT class defined in a .cpp file gets
// its meta-object code from there.
QUILL_TEST(CSHFileOpTest)
#include "CSHFileOpTest.moc"
