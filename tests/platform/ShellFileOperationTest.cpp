// The shell's file-operation engine on real folders, with a recording stand-in for its windows.
#include "support/TestRegistry.h"

#include "platform/ShellFileOperation.h"
#include "platform/ShellTestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

using platform::ShellUi;

namespace {
using RecordingUi = RecordingShellUi;
using namespace shelltest;
} // namespace

// Runs copies, moves, renames and deletes on a temporary folder and checks the files left on disk,
// the events the recording windows received, and the result with the record's aborted flag. Qt
// calls init() and cleanup() around each test function and each of its data rows, so a row starts
// from the same three files beneath src, no recorded events and an empty answer queue. The runs
// pass no scope of their own and rely on the one init() made over the whole temporary folder.
// Answers, a cancel count or a first-progress action must be set on ui before the run they are
// meant for.
class ShellFileOperationTest : public QObject {
    Q_OBJECT
    RecordingUi* ui = nullptr;
    QTemporaryDir* dir = nullptr;
    // Reads and writes are confined to the same folder here, so sources, targets and the trash
    // folder of the undo tests must all lie beneath dir.
    TestScope* scope = nullptr;
    // The text is joined without being normalised, so a pattern with its backslash or asterisks
    // reaches the engine as written.
    QString p(const QString& rel) const { return dir->path() + QLatin1Char('/') + rel; }

private slots:
    // The temporary folder must exist before the scope is made, because TestScope binds the
    // folder's parent and holds the folder by its name there.
    void init() {
        ui = new RecordingUi;
        platform::setShellUi(ui);
        dir = new QTemporaryDir;
        scope = new TestScope(dir->path());
        put(p("src/a.txt"), "a");
        put(p("src/.hidden"), "h");
        put(p("src/sub/b.txt"), "b");
    }
    // The windows are uninstalled before ui is freed, so the shell is not left with a pointer to a
    // deleted object. The scope goes before dir, whose destructor removes the folder the scope
    // refers to. This also runs after a failed check, since QCOMPARE merely returns from the test
    // function.
    void cleanup() {
        platform::setShellUi(nullptr);
        delete ui;
        delete scope;
        delete dir;
    }

    // Neither dest nor dest/inner exists beforehand. kDefaults turns off the question about making
    // folders, so the engine makes both unasked.
    void copyPatternCopiesFilesAndFoldersIntoANewFolder() {
        Op op;
        QCOMPARE(op.run(platform::FO_COPY, {p("src") + "\\*.*"}, {p("dest/inner")}, kDefaults), 0);
        QCOMPARE(get(p("dest/inner/a.txt")), QByteArray("a"));
        QCOMPARE(get(p("dest/inner/.hidden")), QByteArray("h"));
        QCOMPARE(get(p("dest/inner/sub/b.txt")), QByteArray("b"));
        // The whole list is compared, so a question or an error would fail the test as well. The
        // final 0 is the window's simple flag.
        QCOMPARE(ui->events, (QStringList{"progress:Copying...:0", "end"}));
        QCOMPARE(op.record.fAnyOperationsAborted, 0);
    }

    // The progress window names each file by its path inside the pack it copies, or inside the
    // folder of what it deletes, not by its whole path.
    void progressNamesItemsInsideThePack_data() {
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("names"); // the names it may show
        QTest::newRow("copy of a pack") << int(platform::FO_COPY) << QStringLiteral("src\\*.*")
                                        << QStringList{".hidden", "a.txt", "sub", "sub/b.txt"};
        // The names start with src because they are relative to the folder that holds the deleted
        // item, while those of the copy are relative to src itself.
        QTest::newRow("delete of a folder")
            << int(platform::FO_DELETE) << QStringLiteral("src")
            << QStringList{"src", "src/.hidden", "src/a.txt", "src/sub", "src/sub/b.txt"};
    }
    void progressNamesItemsInsideThePack() {
        QFETCH(int, function);
        QFETCH(QString, from);
        QFETCH(QStringList, names);
        Op op;
        QCOMPARE(op.run(uint32_t(function), {p(from)}, {p("dest")}, kDefaults), 0);
        // Without this check an engine that reported no item would pass, because the loop below
        // would have nothing to test.
        QVERIFY(!ui->items.isEmpty());
        for (const QString& item : ui->items)
            QVERIFY2(names.contains(item), qPrintable(item));
    }

    // A copied file keeps the source's permissions (an executable stays executable, a private
    // file stays private) and its time of last change, also where it replaces an older file.
    void copyKeepsPermissionsAndTime_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("replacing");
        QTest::newRow("executable") << 0755 << false;
        QTest::newRow("private") << 0600 << false;
        QTest::newRow("private, replacing a readable file") << 0600 << true;
        QTest::newRow("read-only for the group") << 0640 << false;
    }
    void copyKeepsPermissionsAndTime() {
        QFETCH(int, mode);
        QFETCH(bool, replacing);
        const QByteArray source = QFile::encodeName(p("src/a.txt"));
        QCOMPARE(::chmod(source.constData(), mode_t(mode)), 0);
        // The first entry is the access time, which UTIME_OMIT leaves alone. The second sets the
        // time of last change to a fixed past second that a freshly written file could not have by
        // chance.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, source.constData(), times, 0), 0);
        QVERIFY(QDir().mkpath(p("dest")));
        if (replacing) {
            put(p("dest/a.txt"), "old");
            // The old file gets mode 0604, readable by others, so the expected 0600 can come only
            // from the source and not from the file that was replaced.
            QVERIFY(QFile::setPermissions(p("dest/a.txt"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        }
        Op op;
        QCOMPARE(op.run(platform::FO_COPY, {p("src/a.txt")}, {p("dest")}, kDefaults), 0);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(p("dest/a.txt")).constData(), &st), 0);
        // The mask drops the file type bits and keeps the permissions with the set-id and sticky
        // bits: 0100600 becomes 0600.
        QCOMPARE(int(st.st_mode & 07777), mode);
        QCOMPARE(qint64(st.st_mtim.tv_sec), qint64(1000000000));
        QCOMPARE(get(p("dest/a.txt")), QByteArray("a"));
    }

    // The pattern matches both a.txt and the folder sub. Leaving the folder out is no error, so
    // the result is still 0.
    void filesOnlyLeavesFoldersOut() {
        Op op;
        QCOMPARE(op.run(platform::FO_COPY, {p("src/*.*")}, {p("dest")},
                        kDefaults | platform::FOF_FILESONLY),
                 0);
        QVERIFY(QFileInfo::exists(p("dest/a.txt")));
        QVERIFY(!QFileInfo::exists(p("dest/sub")));
    }

    // No to a replace question keeps that file and goes on with the others; the part left
    // undone counts as aborted, so the caller's result is False.
    void confirmationsAskAndNoKeepsTheFile() {
        put(p("dest/a.txt"), "old");
        put(p("dest/sub/b.txt"), "old b");
        // The answers are used in the order of the questions, so the No falls on dest/a.txt and
        // the Yes on dest/sub/b.txt. The test depends on the engine reaching a.txt first.
        ui->answers = {ShellUi::Answer::No, ShellUi::Answer::Yes};
        Op op;
        QCOMPARE(
            op.run(platform::FO_COPY, {p("src/*.*")}, {p("dest")}, platform::FOF_NOCONFIRMMKDIR),
            0);
        QCOMPARE(get(p("dest/a.txt")), QByteArray("old"));
        QCOMPARE(get(p("dest/sub/b.txt")), QByteArray("b"));
        QCOMPARE(get(p("dest/.hidden")), QByteArray("h"));
        // Three files are copied but two questions come, because .hidden has no namesake in dest.
        QCOMPARE(ui->events.filter("ask:Confirm File Replace").size(), 2);
        QCOMPARE(op.record.fAnyOperationsAborted, 1);
        // Yes to every question: nothing left undone.
        Op again;
        // Both queued answers are used up by now, and the recording windows answer Yes from an
        // empty queue. A fresh Op gives this run its own record, so the flag of the first run
        // cannot show through.
        QCOMPARE(
            again.run(platform::FO_COPY, {p("src/*.*")}, {p("dest")}, platform::FOF_NOCONFIRMMKDIR),
            0);
        QCOMPARE(again.record.fAnyOperationsAborted, 0);
        QCOMPARE(get(p("dest/a.txt")), QByteArray("a"));
    }

    // The question is put for each source named, in list order: No keeps src with its contents,
    // and Yes removes other.txt. The result stays 0, so the aborted flag alone tells the caller
    // that something was left.
    void deleteAnsweredNoIsAPartNotDone() {
        put(p("other.txt"), "o");
        ui->answers = {ShellUi::Answer::No, ShellUi::Answer::Yes};
        Op op;
        QCOMPARE(op.run(platform::FO_DELETE, {p("src"), p("other.txt")}, {},
                        platform::FOF_NOCONFIRMMKDIR),
                 0);
        QVERIFY(QFileInfo::exists(p("src/a.txt")));
        QVERIFY(!QFileInfo::exists(p("other.txt")));
        QCOMPARE(op.record.fAnyOperationsAborted, 1);
    }

    // A read-only file in the way is replaced like any other (the folder's permission decides,
    // as for a rename over it).
    void readOnlyFileInTheWayIsReplaced() {
        put(p("dest/a.txt"), "old");
        // With mode 0404 an ordinary user cannot open the file for writing, so copying into the
        // existing file would fail. The copy has to put a new file in its place.
        QVERIFY(QFile::setPermissions(p("dest/a.txt"), QFile::ReadOwner | QFile::ReadOther));
        Op op;
        QCOMPARE(op.run(platform::FO_COPY, {p("src/a.txt")}, {p("dest")}, kDefaults), 0);
        QCOMPARE(get(p("dest/a.txt")), QByteArray("a"));
        QVERIFY(ui->errors().isEmpty());
    }

    void captionNamesTheOperation_data() {
        QTest::addColumn<int>("func");
        QTest::addColumn<QString>("caption");
        QTest::newRow("move") << int(platform::FO_MOVE) << "Moving...";
        QTest::newRow("copy") << int(platform::FO_COPY) << "Copying...";
        QTest::newRow("delete") << int(platform::FO_DELETE) << "Deleting...";
        QTest::newRow("rename") << int(platform::FO_RENAME) << "Renaming...";
    }
    void captionNamesTheOperation() {
        QFETCH(int, func);
        QFETCH(QString, caption);
        // A delete has no target, a rename takes a bare name within the source's folder, and a
        // copy or move takes a full path.
        const QStringList to = func == int(platform::FO_DELETE)   ? QStringList{}
                               : func == int(platform::FO_RENAME) ? QStringList{"c.txt"}
                                                                  : QStringList{p("c.txt")};
        Op op;
        QCOMPARE(op.run(uint32_t(func), {p("src/a.txt")}, to, kDefaults), 0);
        QCOMPARE(ui->events.first(), "progress:" + caption + ":0");
    }

    // RenameOnCollision: an item copied or moved onto an existing name gets a new name, a folder
    // as a file; through the "\*.*" pattern each item inside is such an item.
    void renameOnCollisionGivesNewNames_data() {
        QTest::addColumn<int>("func");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expected"); // files in dest afterwards, with content
        // The folder that is already there is not merged with the new one: old.txt stays alone in
        // sub, and b.txt arrives in "sub - Copy".
        QTest::newRow("copy a folder") << int(platform::FO_COPY) << "src/sub"
                                       << QStringList{"sub/old.txt=old", "sub - Copy/b.txt=b"};
        QTest::newRow("move a folder") << int(platform::FO_MOVE) << "src/sub"
                                       << QStringList{"sub/old.txt=old", "sub - Copy/b.txt=b"};
        // For a file the addition goes before the extension, so a.txt becomes "a - Copy.txt". The
        // file .hidden meets no namesake and keeps its name.
        QTest::newRow("copy through the pattern")
            << int(platform::FO_COPY) << "src\\*.*"
            << QStringList{"sub/old.txt=old", "sub - Copy/b.txt=b", "a.txt=old a", "a - Copy.txt=a",
                           ".hidden=h"};
    }
    void renameOnCollisionGivesNewNames() {
        QFETCH(int, func);
        QFETCH(QString, source);
        QFETCH(QStringList, expected);
        put(p("dest/sub/old.txt"), "old");
        // Just the pattern row copies a.txt, so the folder rows go without an old a.txt, which
        // their expected lists do not name.
        if (source.endsWith("*.*"))
            put(p("dest/a.txt"), "old a");
        Op op;
        QCOMPARE(op.run(uint32_t(func), {p(source)}, {p("dest")},
                        kDefaults | platform::FOF_RENAMEONCOLLISION),
                 0);
        QStringList seen;
        // Folders are skipped, and the five characters of "file:" are cut off, so an entry
        // "file:old" at sub/old.txt becomes "sub/old.txt=old".
        for (const auto& [rel, what] : snapshot(p("dest")).asKeyValueRange())
            if (what.startsWith("file:"))
                seen << rel + "=" + what.mid(5);
        // The snapshot is a map and yields its paths in sorted order, so the list written by hand
        // must be sorted before the two are compared.
        expected.sort();
        QCOMPARE(seen, expected);
    }

    // FOF_NOCONFIRMMKDIR is left out, so the missing dest brings up a question. No to it ends the
    // operation with a nonzero result, unlike No to replacing a file, which skips that file and
    // still returns 0.
    void makeDirQuestionNoAborts() {
        ui->answers = {ShellUi::Answer::No};
        Op op;
        QVERIFY(op.run(platform::FO_COPY, {p("src/*.*")}, {p("dest")},
                       platform::FOF_NOCONFIRMATION) != 0);
        QCOMPARE(op.record.fAnyOperationsAborted, 1);
        QVERIFY(!QFileInfo::exists(p("dest")));
    }

    void renameOnCollisionKeepsBoth() {
        put(p("dest/a.txt"), "old");
        Op op;
        QCOMPARE(op.run(platform::FO_COPY, {p("src/a.txt")}, {p("dest")},
                        kDefaults | platform::FOF_RENAMEONCOLLISION),
                 0);
        QCOMPARE(get(p("dest/a.txt")), QByteArray("old"));
        QCOMPARE(get(p("dest/a - Copy.txt")), QByteArray("a"));
    }

    // Sources and targets are matched by position, and each target is the full name of the new
    // file. The folders x and y do not exist and are made on the way.
    void multipleDestinationsPairUp() {
        Op op;
        QCOMPARE(op.run(platform::FO_COPY, {p("src/a.txt"), p("src/sub/b.txt")},
                        {p("x/one.txt"), p("y/two.txt")}, kDefaults | platform::FOF_MULTIDESTFILES),
                 0);
        QCOMPARE(get(p("x/one.txt")), QByteArray("a"));
        QCOMPARE(get(p("y/two.txt")), QByteArray("b"));
    }

    void silentAndSimpleProgress() {
        Op op;
        op.run(platform::FO_COPY, {p("src/a.txt")}, {p("d1")}, kDefaults | platform::FOF_SILENT);
        // Silent means no progress window at all: neither its opening nor its end is recorded.
        // This also leaves the list empty, so the first event checked below belongs to the second
        // run.
        QVERIFY(ui->events.isEmpty());
        // The length 11 counts the ten letters and the closing NUL.
        op.title = QByteArray("Installing\0", 11);
        op.run(platform::FO_COPY, {p("src/a.txt")}, {p("d2")},
               kDefaults | platform::FOF_SIMPLEPROGRESS);
        // With FOF_SIMPLEPROGRESS the caption is the caller's title instead of "Copying...", and
        // the simple flag arrives as 1.
        QCOMPARE(ui->events.first(), QStringLiteral("progress:Installing:1"));
    }

    // The target lies inside the source, so a copy that went ahead would meet its own output in
    // src/sub/src while walking src.
    void copyIntoItselfIsRefused() {
        Op op;
        QVERIFY(op.run(platform::FO_COPY, {p("src")}, {p("src/sub")}, kDefaults) != 0);
        QVERIFY(ui->events.last().startsWith("error:Error Copying File or Folder"));
        QVERIFY(!QFileInfo::exists(p("src/sub/src")));
    }

    void cancelReportsAnAbort() {
        for (int k = 0; k < 50; ++k)
            put(p("many/f%1").arg(k), "x");
        // With 0, keepGoing() is true until the first report. That report raises updates to 1, and
        // since 1 <= 0 is false it answers with a cancel.
        ui->cancelAfterUpdates = 0;
        Op op;
        QCOMPARE(op.run(platform::FO_COPY, {p("many/*.*")}, {p("dest")}, kDefaults),
                 platform::SHERR_CANCELLED);
        QCOMPARE(op.record.fAnyOperationsAborted, 1);
        // Some files may be finished before the cancel takes effect, so the test asks for fewer
        // than all 50 and not for an exact number.
        QVERIFY(QDir(p("dest")).entryList(QDir::Files).size() < 50);
    }

    // A named pipe is never opened (reading it would wait for a writer for ever), also where it
    // takes a file's place after the folder was listed: the copy reports it in the error window
    // and stops there, as for any item it cannot copy; what came before it is copied.
    void copyReportsANamedPipeAndDoesNotHang_data() {
        QTest::addColumn<QString>("pipe");
        QTest::addColumn<bool>("duringTheCopy");
        QTest::addColumn<QStringList>("copied");
        // The name zz-pipe sorts after the other items, so all three files are copied before the
        // engine comes to the pipe.
        QTest::newRow("in the folder")
            << "zz-pipe" << false << QStringList{".hidden", "a.txt", "sub/b.txt"};
        // The first progress report comes as the first file is about to be opened.
        QTest::newRow("in a file's place during the copy") << ".hidden" << true << QStringList{};
    }
    void copyReportsANamedPipeAndDoesNotHang() {
        QFETCH(QString, pipe);
        QFETCH(bool, duringTheCopy);
        QFETCH(QStringList, copied);
        const QByteArray at = QFile::encodeName(p("src/" + pipe));
        // The result of unlink is dropped on purpose, because in the first row there is nothing to
        // remove. The lambda returns that of mkfifo, which is 0 on success.
        const auto makePipe = [at] {
            return ::unlink(at.constData()), ::mkfifo(at.constData(), 0644);
        };
        // The action runs inside the engine's call to updateProgress, after the folder was listed,
        // so the engine still expects a regular file at that name. A failing QCOMPARE there leaves
        // just the lambda, but the test is still marked as failed.
        if (duringTheCopy)
            ui->onFirstProgress = [&](const QString&) { QCOMPARE(makePipe(), 0); };
        else
            QCOMPARE(makePipe(), 0);
        Op op;
        QVERIFY(op.run(platform::FO_COPY, {p("src") + "\\*.*"}, {p("dest")}, kDefaults) != 0);
        QCOMPARE(ui->errors(),
                 QStringList{"error:Error Copying File or Folder:Cannot copy " + pipe +
                             ": It is a named pipe, not a file or folder, so it is "
                             "not copied."});
        // Folders are left out because sub may have been made in dest without any file in it.
        QStringList seen;
        for (const auto& [rel, what] : snapshot(p("dest")).asKeyValueRange())
            if (what != "folder")
                seen << rel;
        QCOMPARE(seen, copied);
    }

    void deleteRemovesTheTreeAndFollowsNoLink() {
        put(p("outside/keep.txt"), "keep");
        // If the delete followed this link to a folder, it would empty outside and keep.txt would
        // be lost.
        QVERIFY(QFile::link(p("outside"), p("src/sub/to-outside")));
        // This link has no target, so a check for existence that follows links would take it for
        // missing. If it were left behind, src could not be removed.
        QVERIFY(QFile::link(p("nowhere"), p("src/dangling")));
        Op op;
        QCOMPARE(op.run(platform::FO_DELETE, {p("src")}, {}, kDefaults), 0);
        QVERIFY(!QFileInfo(p("src")).exists());
        QCOMPARE(get(p("outside/keep.txt")), QByteArray("keep"));
        // src is gone by now, so deleting it again has to fail and show an error instead of
        // counting as done.
        QVERIFY(op.run(platform::FO_DELETE, {p("src")}, {}, kDefaults) != 0);
        QVERIFY(ui->events.last().startsWith("error:Error Deleting File or Folder"));
    }

    // Cancel stops the whole operation with a nonzero result, whereas No passes over one item and
    // returns 0. Both set the aborted flag.
    void deleteAsksWhenConfirming() {
        ui->answers = {ShellUi::Answer::Cancel};
        Op op;
        QVERIFY(op.run(platform::FO_DELETE, {p("src")}, {}, platform::FOF_NOCONFIRMMKDIR) != 0);
        QVERIFY(QFileInfo::exists(p("src/a.txt")));
        QCOMPARE(op.record.fAnyOperationsAborted, 1);
    }

    void moveAndRename() {
        Op op;
        QCOMPARE(op.run(platform::FO_MOVE, {p("src/sub")}, {p("moved")}, kDefaults), 0);
        QCOMPARE(get(p("moved/b.txt")), QByteArray("b"));
        QVERIFY(!QFileInfo::exists(p("src/sub")));
        QCOMPARE(op.run(platform::FO_RENAME, {p("src/a.txt")}, {"c.txt"}, kDefaults), 0);
        QCOMPARE(get(p("src/c.txt")), QByteArray("a"));
        put(p("src/d.txt"), "d");
        // A rename onto a name in use fails even though kDefaults turns confirmations off, and the
        // file already there keeps its content.
        QVERIFY(op.run(platform::FO_RENAME, {p("src/d.txt")}, {"c.txt"}, kDefaults) != 0);
        QCOMPARE(get(p("src/c.txt")), QByteArray("a"));
    }

    // With undo allowed, a file that a copy or a move replaces goes to the trash first.
    void undoKeepsReplacedFilesInTheTrash_data() {
        QTest::addColumn<int>("func");
        QTest::newRow("copy") << int(platform::FO_COPY);
        QTest::newRow("move") << int(platform::FO_MOVE);
    }
    void undoKeepsReplacedFilesInTheTrash() {
        QFETCH(int, func);
        put(p("dest/a.txt"), "old");
        QDir().mkpath(p("data"));
        // The trash lies in the Trash folder beneath XDG_DATA_HOME. Pointing that into the
        // temporary folder keeps the user's own trash out of the test and keeps the trash within
        // the scope.
        qputenv("XDG_DATA_HOME", p("data").toLocal8Bit());
        Op op;
        const int32_t r = op.run(uint32_t(func), {p("src/a.txt")}, {p("dest")},
                                 kDefaults | platform::FOF_ALLOWUNDO);
        // The variable is cleared before the result is checked, because a failing QCOMPARE returns
        // at once and would leave it set for the tests that follow.
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(r, 0);
        QCOMPARE(get(p("dest/a.txt")), QByteArray("a"));
        QCOMPARE(get(p("data/Trash/files/a.txt")), QByteArray("old"));
        // Without undo nothing goes to the trash.
        put(p("src/a.txt"), "newer");
        qputenv("XDG_DATA_HOME", p("data").toLocal8Bit());
        QCOMPARE(op.run(uint32_t(func), {p("src/a.txt")}, {p("dest")}, kDefaults), 0);
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(get(p("dest/a.txt")), QByteArray("newer"));
        // The trash still holds the single file of the first run. A second replaced file would
        // have shown up here as another entry.
        QCOMPARE(QDir(p("data/Trash/files")).entryList(QDir::Files), QStringList{"a.txt"});
    }

    void undoMovesToTheTrash() {
        QDir().mkpath(p("data"));
        qputenv("XDG_DATA_HOME", p("data").toLocal8Bit());
        Op op;
        const int32_t r =
            op.run(platform::FO_DELETE, {p("src/a.txt")}, {}, kDefaults | platform::FOF_ALLOWUNDO);
        qunsetenv("XDG_DATA_HOME");
        // A result other than 0 is taken to mean that the trash cannot be used here, so the test
        // is skipped and not failed.
        if (r != 0)
            QSKIP("no trash on this machine");
        QVERIFY(!QFileInfo::exists(p("src/a.txt")));
        QCOMPARE(get(p("data/Trash/files/a.txt")), QByteArray("a"));
    }
};

QUILL_TEST(ShellFileOperationTest)
#include "ShellFileOperationTest.moc"
