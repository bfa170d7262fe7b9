// An install's record made from its copy's own account of what it wrote: the same record as a
// walk of the installed folder gives (a first install's everything, a replacement's only the
// pack's items, every size and time as a look at the item reads it), the walk kept for whatever
// the account cannot tell, and the record's end run as the last part of the copy's work, its
// problems told on the windows' thread.
#include "support/ModalAnswer.h"
#include "support/TestRegistry.h"

#include "config/GEN_LevelsResolution.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/FILE_FileRoutines.h"
#include "platform/Batch.h"
#include "platform/ShellTestKit.h"
#include "platform/gui/ShellWindows.h"
#include "platform/shell/Descriptor.h"
#include "records/REC_Install.h"
#include "records/REC_Mark.h"
#include "records/REC_Store.h"

#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

using namespace shelltest;

namespace {

const QString kPackage = QStringLiteral("Pack1");

// Lays out `items` beneath `root`: "path=bytes" a file, "path/" a folder, "path->text" a link.
// Every file gets a time of last change with nanoseconds of its own, as a pack's files have (one
// whose name begins with "1960" a time in that year).
void layOut(const QString& root, const QStringList& items) {
    QDir().mkpath(root);
    long nanoseconds = 123456789;
    for (const QString& item : items) {
        const QString path = root + QLatin1Char('/') + item.section(QLatin1Char('='), 0, 0);
        if (item.contains(QStringLiteral("->"))) {
            const QString at = root + QLatin1Char('/') + item.section(QStringLiteral("->"), 0, 0);
            QDir().mkpath(QFileInfo(at).path());
            QVERIFY(QFile::link(item.section(QStringLiteral("->"), 1), at));
        } else if (item.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
        } else {
            put(path, item.section(QLatin1Char('='), 1).toUtf8());
            const bool old = QFileInfo(path).fileName().startsWith(QLatin1String("1960"));
            const struct timespec times[2] = {{0, UTIME_OMIT},
                                              {old ? -300000000 : 1700000000, nanoseconds += 1111}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        }
    }
}

int openDir(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::vector<REC_Item> byPath(std::vector<REC_Item> items) {
    std::sort(items.begin(), items.end(),
              [](const REC_Item& a, const REC_Item& b) { return a.path < b.path; });
    return items;
}

QString shown(const std::vector<REC_Item>& items) {
    QStringList lines;
    for (const REC_Item& item : items)
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(QChar(char(item.kind)))
                     .arg(item.size)
                     .arg(item.mtimeNs)
                     .arg(QString::fromUtf8(item.path));
    return lines.join(QLatin1Char('\n'));
}

// The program's folders of one entry, as its resolution binds them.
struct Site {
    QTemporaryDir dir;
    QString app() const { return dir.path() + QStringLiteral("/app"); }
    QString pack() const { return app() + QLatin1Char('/') + kPackage; }
    QString levels() const { return dir.path() + QStringLiteral("/levels"); }
    QString installed() const { return levels() + QLatin1Char('/') + kPackage; }

    void install() {
        QDir().mkpath(levels());
        gsAppPath = app();
        gsFromToDirectory = gsAppPath + QLatin1Char('\\') + kPackage;
        gsLevelsDirectory = levels() + QLatin1Char('\\') + kPackage;
        GEN_EntryFolders folders;
        folders.program = platform::bindNativeFolder(app());
        folders.levels = platform::bindNativeFolder(levels());
        folders.package = kPackage;
        FILE_CopyDirectory(gsFromToDirectory, gsLevelsDirectory, folders);
        gsAppPath.clear();
        gsFromToDirectory.clear();
        gsLevelsDirectory.clear();
    }
};

bool onTheWindowsThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The program's shell windows, with a step of the test at the first progress they show.
struct FirstProgressWindows : ShellWindows {
    std::function<void()> atFirstProgress;
    bool updateProgress(const QString& item, int permille) override {
        if (atFirstProgress)
            std::exchange(atFirstProgress, nullptr)();
        return ShellWindows::updateProgress(item, permille);
    }
};

} // namespace

class RecordFromCopyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> mState;
    QStringList mTold;
    QList<bool> mToldOnWindowsThread;

private slots:
    void init() {
        mState = std::make_unique<QTemporaryDir>();
        qputenv("XDG_STATE_HOME", QFile::encodeName(mState->path()));
        mTold.clear();
        mToldOnWindowsThread.clear();
        REC_SetProblemSink([this](const QString& text) {
            mTold << text;
            mToldOnWindowsThread << onTheWindowsThread();
        });
        testsupport::clearModalAnswers();
    }
    void cleanup() {
        platform::setShellUi(nullptr);
        ShellWindows::setProgressDelay(500);
        testsupport::failOnUnusedAnswers();
    }

    void recordIsTheWalksRecord_data() {
        QTest::addColumn<QStringList>("pack");
        QTest::addColumn<QStringList>("before");  // in the entry's folder before; none: a first
        QTest::addColumn<QString>("fault");       // what happens while the copy runs
        QTest::addColumn<QString>("state");       // the record's state afterwards
        QTest::addColumn<bool>("fromTheAccount"); // recorded without a walk
        const QStringList pack{"a.map=aaa",       "readme.txt=read me", "maps/",
                               "maps/one.map=1",  "maps/empty/",        "deep/er/est/x.bin=xx",
                               "link.map->a.map", "maps/up->../a.map",  "sounds/"};
        const QStringList played{"a.map=old",           "saves/one.sav=saved",
                                 "maps/extra.map=mine", "maps/one.map=old one",
                                 "notes->/etc/passwd",  "maps/empty/kept.txt=k"};
        QTest::newRow("first install: files, nested, empty folders, links")
            << pack << QStringList{"(none)"} << ""
            << "installed" << true;
        QTest::newRow("first install, a file dated 1960")
            << QStringList{"1960.map=old", "maps/1960 too.map=older"} << QStringList{"(none)"} << ""
            << "installed" << true;
        QTest::newRow("first install of an empty pack")
            << QStringList{} << QStringList{"(none)"} << ""
            << "installed" << false;
        QTest::newRow("replacement over the player's files") << pack << played << ""
                                                             << "installed" << true;
        QTest::newRow("replacement over an empty folder") << pack << QStringList{} << ""
                                                          << "installed" << true;
        QTest::newRow("first install, a folder made under its name meanwhile")
            << pack << QStringList{"(none)"} << "intruder"
            << "installed" << false;
        QTest::newRow("first install, cancelled") << pack << QStringList{"(none)"} << "cancel"
                                                  << "none" << false;
        QTest::newRow("replacement, cancelled") << pack << played << "cancel"
                                                << "incomplete" << false;
        QTest::newRow("replacement, a file where the pack has a folder")
            << pack << QStringList{"maps=a file"} << ""
            << "incomplete" << false;
    }

    // Whatever the account tells, the record is the walk's: the same items with the same sizes
    // and times (in the copy's order rather than the disk's, a folder before what it holds in
    // both), and where the copy did not complete, the same state.
    void recordIsTheWalksRecord() {
        QFETCH(QStringList, pack);
        QFETCH(QStringList, before);
        QFETCH(QString, fault);
        QFETCH(QString, state);
        QFETCH(bool, fromTheAccount);
        Site site;
        layOut(site.pack(), pack);
        if (before != QStringList{"(none)"})
            layOut(site.installed(), before);
        RecordingShellUi ui;
        if (fault == QLatin1String("cancel"))
            ui.cancelAfterUpdates = 1;
        if (fault == QLatin1String("intruder"))
            ui.onFirstProgress = [&](const QString&) {
                put(site.installed() + QStringLiteral("/theirs.txt"), "not the pack's");
            };
        platform::setShellUi(&ui);
        const int walks = REC_InstallWalks();
        site.install();
        platform::setShellUi(nullptr);

        REC_Store store(site.levels(), true);
        const std::optional<bool> now = store.state(kPackage);
        QCOMPARE(!now   ? QStringLiteral("none")
                 : *now ? QStringLiteral("installed")
                        : QStringLiteral("incomplete"),
                 state);
        QCOMPARE(REC_InstallWalks() - walks,
                 state == QLatin1String("installed") && !fromTheAccount);
        QVERIFY2(mTold.isEmpty(), qPrintable(mTold.join('\n')));
        if (state != QLatin1String("installed"))
            return;
        const auto record = store.record(kPackage);
        QVERIFY(record && record->complete);
        // The walk's record of the same folder, kept under another name of the levels folder.
        REC_Store walked(site.levels() + QStringLiteral("-walked"));
        const platform::shell::UniqueFd levels(openDir(site.levels()));
        const platform::shell::UniqueFd packFolder(openDir(site.pack()));
        QVERIFY(REC_RecordInstall(walked, kPackage, levels.get(),
                                  before == QStringList{"(none)"} ? -1 : packFolder.get()));
        const auto walk = walked.record(kPackage);
        QVERIFY(walk);
        QCOMPARE(shown(byPath(record->items)), shown(byPath(walk->items)));
        // A folder before what it holds.
        QSet<QByteArray> folders;
        for (const REC_Item& item : record->items) {
            const qsizetype slash = item.path.lastIndexOf('/');
            QVERIFY2(slash < 0 || folders.contains(item.path.left(slash)), item.path.constData());
            if (item.kind == REC_Kind::Folder)
                folders.insert(item.path);
        }
    }

    void accountOfTheCopyAndItsEnd_data() {
        QTest::addColumn<QString>("answer"); // to the question before the file is replaced
        QTest::addColumn<bool>("completed");
        QTest::newRow("replaced") << "Yes" << true;
        QTest::newRow("not replaced") << "No" << false;
        QTest::newRow("cancelled") << "Cancel" << false;
    }

    // The engine's end of a copy: told whether the copy completed (a file the user chose not to
    // replace is a part not done), after the account holds what the copy made.
    void accountOfTheCopyAndItsEnd() {
        QFETCH(QString, answer);
        QFETCH(bool, completed);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        const QString dest = dir.filePath(QStringLiteral("dest"));
        put(src + QStringLiteral("/new.txt"), "new");
        put(src + QStringLiteral("/a.txt"), "replacing");
        put(dest + QStringLiteral("/a.txt"), "old");
        TestScope scope(src, dest);
        platform::CopyAccount account;
        std::optional<bool> told;
        std::size_t itemsWhenTold = 0;
        platform::EntryInstall install;
        install.set = true;
        install.account = &account;
        install.afterWork = [&](bool done) {
            told = done;
            itemsWhenTold = account.items.size();
        };
        scope.scope.setEntryInstall(install);
        RecordingShellUi ui;
        ui.answers << (answer == QLatin1String("Yes")  ? platform::ShellUi::Answer::Yes
                       : answer == QLatin1String("No") ? platform::ShellUi::Answer::No
                                                       : platform::ShellUi::Answer::Cancel);
        platform::setShellUi(&ui);
        Op op;
        op.run(platform::FO_COPY, {src + QStringLiteral("\\*.*")}, {dest},
               platform::FOF_NOCONFIRMMKDIR, &scope.scope);
        QCOMPARE(told, std::optional<bool>(completed));
        QCOMPARE(ui.events.filter(QStringLiteral("ask:")).size(), 1);
        if (!completed)
            return;
        QVERIFY(account.whole && account.placed);
        QStringList paths;
        for (const platform::CopyAccount::Item& item : account.items)
            paths << QString::fromUtf8(item.path) + QLatin1Char(' ') + QString::number(item.size);
        paths.sort();
        QCOMPARE(paths, (QStringList{"a.txt 9", "new.txt 3"}));
        QCOMPARE(itemsWhenTold, std::size_t(2));
    }

    void anAccountOfAFolderThatStood_data() {
        QTest::addColumn<bool>("firstInstall"); // the install found no folder under the name
        QTest::addColumn<bool>("whole");
        QTest::newRow("first install: a folder made under the name since it looked")
            << true << false;
        QTest::newRow("replacement") << false << true;
    }

    // The copy fills a folder that stands at the target. For a replacement the account holds the
    // pack's items, all its record wants; a first install's record holds all there is beneath the
    // folder, which the account of a folder it did not make cannot tell.
    void anAccountOfAFolderThatStood() {
        QFETCH(bool, firstInstall);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        const QString dest = dir.filePath(QStringLiteral("dest"));
        put(src + QStringLiteral("/new.txt"), "new");
        put(dest + QStringLiteral("/theirs.txt"), "not the pack's");
        TestScope scope(src, dest);
        platform::CopyAccount account;
        platform::EntryInstall install;
        install.set = true;
        install.allOrNothing = firstInstall;
        install.account = &account;
        scope.scope.setEntryInstall(install);
        RecordingShellUi ui;
        platform::setShellUi(&ui);
        Op op;
        op.run(platform::FO_COPY, {src + QStringLiteral("\\*.*")}, {dest},
               platform::FOF_NOCONFIRMMKDIR, &scope.scope);
        QCOMPARE(get(dest + QStringLiteral("/new.txt")), QByteArray("new"));
        QVERIFY(account.placed);
        QCOMPARE(account.whole, whole);
    }

    // With the program's windows the copy's work, its record included, runs beside the event
    // loop: a record that cannot be written is told on the windows' thread (and then the list
    // that stands in its way, which cannot be read either), and the entry stays marked
    // incomplete.
    void aRecordsProblemIsToldOnTheWindowsThread() {
        Site site;
        layOut(site.pack(), {"a.map=aaa", "maps/one.map=1"});
        // The entry's list cannot be written once the copy is under way: a folder stands at its
        // name by the time the progress window shows the first file.
        const QString list = REC_Store(site.levels()).folderPath() + QLatin1Char('/') +
                             QString::fromLatin1(REC_Store::listName(kPackage));
        FirstProgressWindows windows;
        windows.atFirstProgress = [&] {
            QVERIFY(QFile::remove(list));
            QVERIFY(QDir().mkpath(list + QStringLiteral("/in the way")));
        };
        platform::setShellUi(&windows);
        ShellWindows::setProgressDelay(0);
        site.install();
        QVERIFY(!windows.atFirstProgress);
        QVERIFY(QFileInfo(site.installed() + QStringLiteral("/maps/one.map")).isFile());
        QVERIFY2(mTold.size() == 2, qPrintable(mTold.join(QLatin1Char('\n'))));
        QVERIFY2(mTold[0].contains(QStringLiteral("cannot be written (")), qPrintable(mTold[0]));
        QVERIFY2(mTold[1].contains(QStringLiteral("cannot be used")), qPrintable(mTold[1]));
        QCOMPARE(mToldOnWindowsThread, (QList<bool>{true, true}));
        QCOMPARE(REC_Store(site.levels(), true).state(kPackage), std::optional<bool>(false));
    }

    void marksDuringTheRecord_data() {
        QTest::addColumn<bool>("click");        // within a click: the changes go to its journal
        QTest::addColumn<bool>("listInTheWay"); // the entry's list cannot be written: told
        QTest::newRow("within a click, the record written") << true << false;
        QTest::newRow("a problem told while the record's work waits") << false << true;
    }

    // The list's marks on the windows' thread write records of their own (within a click, to its
    // journal) while the install's record is written on its copy's thread, and a mark may be
    // made from what the windows' thread is told meanwhile. Neither waits for the other longer
    // than the other's file work, and both records come out whole.
    void marksDuringTheRecord() {
        QFETCH(bool, click);
        QFETCH(bool, listInTheWay);
        const QString other = QStringLiteral("Pack2");
        const QStringList otherPack{"b.map=bb", "maps/two.map=22"};
        Site site;
        layOut(site.pack(), {"a.map=aaa", "maps/one.map=1"});
        layOut(site.app() + QLatin1Char('/') + other, otherPack);
        layOut(site.levels() + QLatin1Char('/') + other, otherPack);
        const platform::shell::UniqueFd levels(openDir(site.levels()));
        const platform::shell::UniqueFd otherFolder(openDir(site.app() + QLatin1Char('/') + other));
        int marks = 0;
        // The other entry's mark made afresh: its folder is its pack's, so its record is written.
        const auto mark = [&] {
            REC_Store store(site.levels());
            store.remove(other);
            QCOMPARE(REC_WorkOutMark(store, other, levels.get(), otherFolder.get()),
                     REC_MarkState::Installed);
            ++marks;
        };
        REC_SetProblemSink([&](const QString& text) {
            mTold << text;
            mToldOnWindowsThread << onTheWindowsThread();
            mark();
        });
        const QString list = REC_Store(site.levels()).folderPath() + QLatin1Char('/') +
                             QString::fromLatin1(REC_Store::listName(kPackage));
        FirstProgressWindows windows;
        windows.atFirstProgress = [&] {
            mark(); // while the copy is under way
            if (!listInTheWay)
                return;
            QVERIFY(QFile::remove(list));
            QVERIFY(QDir().mkpath(list + QStringLiteral("/in the way")));
        };
        platform::setShellUi(&windows);
        ShellWindows::setProgressDelay(0);
        QTimer beat;
        beat.setInterval(0);
        connect(&beat, &QTimer::timeout, mark);
        {
            const std::optional<platform::Batch> batch =
                click ? std::make_optional<platform::Batch>() : std::nullopt;
            beat.start();
            site.install();
            beat.stop();
            mark();
            // The click's journal as it stands, read whole.
            QCOMPARE(REC_Store(site.levels(), true).state(other), std::optional<bool>(true));
        }
        QVERIFY(!windows.atFirstProgress);
        QVERIFY(marks >= (listInTheWay ? 3 : 2));
        QCOMPARE(mTold.isEmpty(), !listInTheWay);
        // (That the list cannot be written was told once already, by the test before.)
        if (listInTheWay)
            QVERIFY2(mTold.last().contains(QStringLiteral("cannot be used")),
                     qPrintable(mTold.last()));
        QCOMPARE(mToldOnWindowsThread, QList<bool>(mTold.size(), true));
        const qsizetype told = mTold.size();
        REC_Store store(site.levels(), true);
        QCOMPARE(store.state(kPackage), std::optional<bool>(!listInTheWay));
        const auto otherRecord = store.record(other);
        QVERIFY(otherRecord && otherRecord->complete);
        QCOMPARE(otherRecord->items.size(), std::size_t(3));
        if (!listInTheWay) {
            const auto record = store.record(kPackage);
            QVERIFY(record && record->complete);
            QCOMPARE(record->items.size(), std::size_t(3));
        }
        QCOMPARE(mTold.size(), told); // nothing more to tell of the records
    }
};

QUILL_TEST(RecordFromCopyTest)
#include "RecordFromCopyTest.moc"
