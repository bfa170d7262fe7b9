// The engine's containment gate: inside a FileOperationScope, items that lie outside the scope's
// folders by their text, by a path, through a link or through a folder swapped for a link while
// the operation runs are refused or kept from escaping, and nothing outside the allowed folder
// changes.
#include "support/TestRegistry.h"

#include "platform/ShellTestKit.h"
#include "platform/shell/FileOperationScope.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

using namespace shelltest;
using platform::FO_COPY;
using platform::FO_DELETE;
using platform::FO_MOVE;

namespace {

// The site: the program folder with the entry's pack Pack1 and another pack, the levels folder
// with the installed Pack1 and another entry's folder, and a sentinel folder elsewhere.
struct Site {
    QTemporaryDir dir;
    QString p(const QString& rel) const { return dir.path() + QLatin1Char('/') + rel; }
    Site() {
        put(p("app/Pack1/a.map"), "new a");
        put(p("app/Pack1/sub/b.map"), "new b");
        put(p("app/Pack2/other.map"), "other pack");
        put(p("levels/Pack1/a.map"), "old a");
        put(p("levels/Pack1/sub/b.map"), "old b");
        put(p("levels/Pack2/keep.map"), "another entry");
        put(p("sentinel/secret.txt"), "secret");
    }
    // Program paths as the program builds them: backslashes after the folder.
    QString app(const QString& rest) const { return p("app") + QLatin1Char('\\') + rest; }
    QString levels(const QString& rest) const { return p("levels") + QLatin1Char('\\') + rest; }
    void link(const QString& target, const QString& at) const {
        QDir().mkpath(QFileInfo(p(at)).path());
        QVERIFY(QFile::link(target, p(at)));
    }
};

// The trash's environment for one case: XDG_DATA_HOME and HOME beneath `home`, the working
// folder `working` and the umask 022; all put back afterwards.
struct TrashEnvironment {
    QByteArray data = qgetenv("XDG_DATA_HOME");
    QByteArray userHome = qgetenv("HOME");
    QString cwd = QDir::currentPath();
    mode_t mask = ::umask(022);
    TrashEnvironment(const QString& home, const QString& working) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/data"));
        qputenv("HOME", QFile::encodeName(home + "/home"));
        QDir::setCurrent(working);
    }
    ~TrashEnvironment() {
        data.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", data);
        userHome.isNull() ? qunsetenv("HOME") : qputenv("HOME", userHome);
        QDir::setCurrent(cwd);
        ::umask(mask);
    }
};

} // namespace

class ShellContainmentTest : public QObject {
    Q_OBJECT
    std::unique_ptr<InstalledRecordingShellUi> ui;

private slots:
    void init() { ui = std::make_unique<InstalledRecordingShellUi>(); }
    void cleanup() { ui.reset(); }

    // Each row: the operation, its items (with {app}, {levels} and {site} standing for the
    // folders), a change made to the site first, whether it is done, and a piece of the error
    // window's text when it is refused.
    void gate_data() {
        QTest::addColumn<int>("func");
        QTest::addColumn<QStringList>("from");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("why");
        const QString outside = "outside the folder";
        const QString dots = "\"..\"";
        QTest::newRow("copy inside") << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"}
                                     << QStringList{"{levels}Pack1"} << "" << true << "";
        // The levels folder is held from the moment the entry was resolved; the engine makes
        // nothing above it.
        QTest::newRow("copy inside, levels folder missing")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "no levels" << false << "cannot find the path";
        QTest::newRow("copy with no scope open")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "no scope" << false << "No folder was named";
        QTest::newRow("delete with no scope open")
            << int(FO_DELETE) << QStringList{"{levels}Pack1"} << QStringList{} << "no scope"
            << false << "No folder was named";
        QTest::newRow("delete inside")
            << int(FO_DELETE) << QStringList{"{levels}Pack1"} << QStringList{} << "" << true << "";
        QTest::newRow("delete an entry folder that is a link (the link goes)")
            << int(FO_DELETE) << QStringList{"{levels}Pack1"} << QStringList{}
            << "installed is link" << true << "";
        QTest::newRow("copy from .. out of the pack")
            << int(FO_COPY) << QStringList{"{app}Pack1\\..\\Pack2\\*.*"}
            << QStringList{"{levels}Pack1"} << "" << false << dots;
        QTest::newRow("copy into .. out of the entry folder")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"}
            << QStringList{"{levels}Pack1\\..\\Pack2"} << "" << false << dots;
        QTest::newRow("delete .. out of the entry folder")
            << int(FO_DELETE) << QStringList{"{levels}Pack1\\..\\Pack2"} << QStringList{} << ""
            << false << dots;
        QTest::newRow("delete a .. inside the entry folder")
            << int(FO_DELETE) << QStringList{"{levels}Pack1\\sub\\.."} << QStringList{} << ""
            << false << dots;
        QTest::newRow("delete an absolute path") << int(FO_DELETE) << QStringList{"{site}sentinel"}
                                                 << QStringList{} << "" << false << outside;
        QTest::newRow("copy from an absolute path")
            << int(FO_COPY) << QStringList{"{site}sentinel\\*.*"} << QStringList{"{levels}Pack1"}
            << "" << false << outside;
        QTest::newRow("copy to an absolute path")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{site}sentinel"} << ""
            << false << outside;
        QTest::newRow("the packed list split by a NUL")
            << int(FO_DELETE) << QStringList{"{levels}Pack1", "{site}sentinel"} << QStringList{}
            << "" << false << outside;
        QTest::newRow("the packed list split by a NUL before .")
            << int(FO_DELETE) << QStringList{"{levels}Pack1", "."} << QStringList{} << "" << false
            << outside;
        QTest::newRow("delete through a link in the entry folder")
            << int(FO_DELETE) << QStringList{"{levels}Pack1\\out\\secret.txt"} << QStringList{}
            << "installed link" << false << "symbolic link";
        QTest::newRow("copy into an entry folder that is a link")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "installed is link" << false << "symbolic link";
        QTest::newRow("copy from a pack that is a link")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "pack is link" << false << "symbolic link";
        // The folders on the way to the entry's folder are made through descriptors too (the
        // walk that makes them, not the kernel's one-call lookup): a link among them is refused.
        QTest::newRow("copy into an entry folder below a link")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Sub\\Pack1"}
            << "levels link below" << false << "symbolic link";
        QTest::newRow("wildcard for the pack")
            << int(FO_COPY) << QStringList{"{app}Pack?\\*.*"} << QStringList{"{levels}Pack1"} << ""
            << false << "wildcard";
        // A pattern in the last name matches in the folder before it, which lies outside here.
        QTest::newRow("wildcard in the delete") << int(FO_DELETE) << QStringList{"{levels}*"}
                                                << QStringList{} << "" << false << outside;
        QTest::newRow("wildcard above the last name")
            << int(FO_DELETE) << QStringList{"{levels}Pack*\\sub"} << QStringList{} << "" << false
            << "wildcard";
        // (a pattern in the last name inside the entry's folder: patternsBeneathTheScope)
        QTest::newRow("wildcard in the destination")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack*"} << ""
            << false << "wildcard";
        // A levels folder that resolves to the program folder: every file would land on itself.
        QTest::newRow("copy onto the pack itself")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "levels is app" << false << "are the same";
        // What a pack's permissions bring: the permission bits alone, under the umask (022 here).
        QTest::newRow("mode: set-user-id file")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "mode 4755 0755" << true << "";
        QTest::newRow("mode: set-group-id file")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "mode 2755 0755" << true << "";
        QTest::newRow("mode: sticky world-writable file")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "mode 1777 0755" << true << "";
        QTest::newRow("mode: world-writable file")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "mode 0666 0644" << true << "";
        QTest::newRow("mode: private file")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "mode 0600 0600" << true << "";
        QTest::newRow("mode: made folder from a set-group-id sticky one")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "folder mode 3777 0755" << true << "";
        // Undo: the item is renamed from its held folder into a trash folder that has been
        // checked (the trash lies outside the site; XDG_DATA_HOME and HOME point there).
        QTest::newRow("undo: delete into the home trash, made when missing")
            << int(FO_DELETE) << QStringList{"{levels}Pack1"} << QStringList{} << "undo" << true
            << "";
        QTest::newRow("undo: a name already in the trash")
            << int(FO_DELETE) << QStringList{"{levels}Pack1"} << QStringList{} << "undo name taken"
            << true << "";
        QTest::newRow("undo: the levels folder swapped for a link meanwhile")
            << int(FO_DELETE) << QStringList{"{levels}Pack1"} << QStringList{} << "undo swapped"
            << true << "";
        QTest::newRow("undo: copy over a file, the old one into the trash")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "undo" << true << "";
        QTest::newRow("undo: no data folder for a trash")
            << int(FO_DELETE) << QStringList{"{levels}Pack1"} << QStringList{}
            << "undo no data folder" << false << "There is no Trash";
        QTest::newRow("undo: the trash folder is a link")
            << int(FO_DELETE) << QStringList{"{levels}Pack1"} << QStringList{}
            << "undo trash is link" << false << "Trash' is a symbolic link.";
        QTest::newRow("undo: the trash's files folder is a link")
            << int(FO_DELETE) << QStringList{"{levels}Pack1"} << QStringList{}
            << "undo files is link" << false << "files' is a symbolic link.";
        QTest::newRow("undo: the trash's info is a file")
            << int(FO_DELETE) << QStringList{"{levels}Pack1"} << QStringList{}
            << "undo info is file" << false << "info' is not a folder.";
        QTest::newRow("undo: the trash belongs to another user")
            << int(FO_DELETE) << QStringList{"{levels}Pack1"} << QStringList{}
            << "undo trash not owned" << false << "does not belong to this user.";
        QTest::newRow("undo: copy over a file, no trash: the old file stays")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack1"}
            << "undo trash is link" << false << "Trash' is a symbolic link.";
    }
    void gate() {
        QFETCH(int, func);
        QFETCH(QStringList, from);
        QFETCH(QStringList, to);
        QFETCH(QString, prepare);
        QFETCH(bool, done);
        QFETCH(QString, why);
        Site site;
        // The trash's own place, outside the site; the working folder, which nothing may reach.
        QTemporaryDir trashHome;
        QTemporaryDir working;
        const TrashEnvironment environment(trashHome.path(), working.path());
        const bool undo = prepare.startsWith("undo");
        const QString data = trashHome.path() + "/data";
        if (undo && prepare != "undo no data folder")
            QVERIFY(QDir().mkpath(data));
        if (prepare == "undo name taken")
            put(data + "/Trash/files/Pack1", "an item trashed before");
        if (prepare == "undo trash is link")
            QVERIFY(QFile::link(site.p("sentinel"), data + "/Trash"));
        if (prepare == "undo files is link") {
            QVERIFY(QDir().mkpath(data + "/Trash"));
            QVERIFY(QFile::link(site.p("sentinel"), data + "/Trash/files"));
        }
        if (prepare == "undo info is file")
            put(data + "/Trash/info", "a file");
        if (prepare == "undo trash not owned") {
            QVERIFY(QDir().mkpath(data + "/Trash"));
            if (::geteuid() != 0)
                QSKIP("needs root to give the trash to another user");
            QCOMPARE(::chown(QFile::encodeName(data + "/Trash").constData(), 4321, 4321), 0);
        }
        if (prepare == "undo swapped")
            ui->onFirstProgress = [&](const QString&) {
                QVERIFY(QDir().rename(site.p("levels"), site.p("levels-aside")));
                site.link(site.p("sentinel"), "levels");
            };
        const QStringList mode = prepare.split(' ');
        if (prepare.startsWith("mode"))
            QCOMPARE(::chmod(QFile::encodeName(site.p("app/Pack1/a.map")).constData(),
                             mode[1].toUInt(nullptr, 8)),
                     0);
        if (prepare.startsWith("folder mode")) {
            QVERIFY(QDir(site.p("levels/Pack1")).removeRecursively());
            QCOMPARE(::chmod(QFile::encodeName(site.p("app/Pack1/sub")).constData(),
                             mode[2].toUInt(nullptr, 8)),
                     0);
        }
        if (prepare == "levels is app") {
            QVERIFY(QDir(site.p("levels")).removeRecursively());
            site.link(site.p("app"), "levels");
        }
        if (prepare == "no levels")
            QVERIFY(QDir(site.p("levels")).removeRecursively());
        if (prepare == "installed is link") {
            QVERIFY(QDir(site.p("levels/Pack1")).removeRecursively());
            site.link(site.p("sentinel"), "levels/Pack1");
        }
        if (prepare == "installed link")
            site.link(site.p("sentinel"), "levels/Pack1/out");
        if (prepare == "levels link below")
            site.link(site.p("sentinel"), "levels/Sub");
        if (prepare == "pack is link") {
            QVERIFY(QDir(site.p("app/Pack1")).removeRecursively());
            site.link(site.p("sentinel"), "app/Pack1");
        }
        const auto expand = [&](QStringList items) {
            for (QString& i : items)
                i.replace("{app}", site.p("app") + '\\')
                    .replace("{levels}", site.p("levels") + '\\')
                    .replace("{site}", site.dir.path() + '/');
            return items;
        };
        const auto outsideBefore = snapshot(site.dir.path(), {"levels/Pack1"});
        const auto sentinelBefore = snapshot(site.p("sentinel"));
        const auto trashBefore = snapshot(trashHome.path());
        int32_t result = 0;
        if (prepare == "no scope") {
            Op op;
            result = op.run(uint32_t(func), expand(from), expand(to), kDefaults);
        } else {
            const platform::FileOperationScope scope(
                {platform::bindNativeFolder(site.p("app")), "Pack1"},
                {platform::bindNativeFolder(site.p("levels")),
                 prepare == "levels link below" ? "Sub\\Pack1" : "Pack1"});
            Op op;
            result = op.run(uint32_t(func), expand(from), expand(to),
                            undo ? kDefaults | platform::FOF_ALLOWUNDO : kDefaults);
        }
        QVERIFY(
            QDir(working.path())
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        if (prepare == "undo swapped") {
            // What moved to the trash is the folder the engine held, now beside the link.
            QVERIFY(QFileInfo(site.p("levels")).isSymLink());
            QVERIFY(QFile::remove(site.p("levels")));
            QVERIFY(QDir().rename(site.p("levels-aside"), site.p("levels")));
        }
        QCOMPARE(snapshot(site.p("sentinel")), sentinelBefore);
        QCOMPARE(snapshot(site.dir.path(), {"levels/Pack1"}), outsideBefore);
        if (prepare.contains("mode")) {
            const QString copied =
                site.p(prepare.startsWith("mode") ? "levels/Pack1/a.map" : "levels/Pack1/sub");
            struct stat st {};
            QCOMPARE(::lstat(QFile::encodeName(copied).constData(), &st), 0);
            QCOMPARE(QString::number(st.st_mode & 07777, 8),
                     QString::number(mode.last().toUInt(nullptr, 8), 8));
        }
        if (undo && done) {
            // The item and its record, in the home trash; a taken name gives the next one.
            const QString name = prepare == "undo name taken" ? "Pack1.2" : "Pack1";
            const bool copy = func == int(FO_COPY);
            QCOMPARE(get(data + "/Trash/files/" + (copy ? "a.map" : name + "/sub/b.map")),
                     QByteArray(copy ? "old a" : "old b"));
            const QByteArray info =
                get(data + "/Trash/info/" + (copy ? "a.map" : name) + ".trashinfo");
            QVERIFY2(info.startsWith("[Trash Info]\nPath=") &&
                         info.contains(QUrl::toPercentEncoding(
                             site.p(copy ? "levels/Pack1/a.map" : "levels/Pack1"), "/")) &&
                         info.contains("\nDeletionDate="),
                     info.constData());
        } else {
            QCOMPARE(snapshot(trashHome.path()).keys(), trashBefore.keys());
        }
        if (undo && !done)
            QCOMPARE(get(site.p("levels/Pack1/a.map")), QByteArray("old a"));
        if (done) {
            QCOMPARE(result, 0);
            QVERIFY2(ui->errors().isEmpty(), qPrintable(ui->errors().join('\n')));
            if (func == int(FO_COPY))
                QCOMPARE(get(site.p("levels/Pack1/sub/b.map")), QByteArray("new b"));
            else
                QVERIFY(!QFileInfo(site.p("levels/Pack1")).exists() &&
                        !QFileInfo(site.p("levels/Pack1")).isSymLink());
        } else {
            QVERIFY(result != 0);
            QCOMPARE(ui->errors().size(), 1);
            QVERIFY2(ui->errors().first().contains(why), qPrintable(ui->errors().first()));
            if (prepare != "installed is link")
                QVERIFY(!snapshot(site.p("levels/Pack1")).contains("secret.txt"));
        }
    }

    // A folder is swapped for a link to the sentinel while the operation runs, at the first
    // progress report: after the engine has looked at the folder and opened it. The copy goes on
    // with the folders it holds open, the delete removes the link, never what it points to.
    void swappedDuringTheWalk_data() {
        QTest::addColumn<int>("func");
        QTest::addColumn<QString>("swapped"); // relative to the site
        QTest::newRow("copy: the pack's folder") << int(FO_COPY) << "app/Pack1/sub";
        QTest::newRow("copy: the installed folder being written")
            << int(FO_COPY) << "levels/Pack1/sub";
        QTest::newRow("delete: a folder inside the installed folder")
            << int(FO_DELETE) << "levels/Pack1/sub";
        QTest::newRow("delete: the installed folder itself") << int(FO_DELETE) << "levels/Pack1";
        // The folders held since the entry was resolved: the operation goes on in them, wherever
        // they were moved, and never follows the link put in their place.
        QTest::newRow("copy: the levels folder") << int(FO_COPY) << "levels";
        QTest::newRow("delete: the levels folder") << int(FO_DELETE) << "levels";
        QTest::newRow("copy: the program folder") << int(FO_COPY) << "app";
    }
    void swappedDuringTheWalk() {
        QFETCH(int, func);
        QFETCH(QString, swapped);
        Site site;
        // The copy's first progress report comes from inside the pack's only folder.
        QVERIFY(QFile::remove(site.p("app/Pack1/a.map")));
        put(site.p("app/Pack1/sub/c.map"), "new c");
        const auto sentinelBefore = snapshot(site.p("sentinel"));
        bool swappedIt = false;
        ui->onFirstProgress = [&](const QString&) {
            const QString aside = site.p("aside");
            swappedIt = QDir().rename(site.p(swapped), aside) &&
                        QFile::link(site.p("sentinel"), site.p(swapped));
        };
        {
            const platform::FileOperationScope scope(
                {platform::bindNativeFolder(site.p("app")), "Pack1"},
                {platform::bindNativeFolder(site.p("levels")), "Pack1"});
            Op op;
            if (func == int(FO_COPY))
                op.run(FO_COPY, {site.app("Pack1\\*.*")}, {site.levels("Pack1")}, kDefaults);
            else
                op.run(FO_DELETE, {site.levels("Pack1")}, {}, kDefaults);
        }
        QVERIFY(swappedIt);
        QCOMPARE(snapshot(site.p("sentinel")), sentinelBefore);
        // The levels folder, wherever it was moved.
        const QString levels = swapped == "levels" ? "aside" : "levels";
        QCOMPARE(snapshot(site.p(levels + "/Pack2")),
                 (QMap<QString, QByteArray>{{"keep.map", "file:another entry"}}));
        // Nothing of the sentinel was read into the installed folder either.
        for (const QString& name : snapshot(site.p(levels)).keys())
            QVERIFY2(!name.endsWith("secret.txt") ||
                         QFileInfo(site.p(levels + "/" + name)).isSymLink(),
                     qPrintable(name));
    }

    // A scope handed to the engine confines the operation by itself: the one open meanwhile (for
    // another entry) neither widens nor narrows it, while SHFileOperationA keeps to the open one.
    void scopeHandedOver() {
        Site site;
        QVERIFY(QDir(site.p("levels/Pack1")).removeRecursively());
        const platform::FileOperationScope pack1(
            {platform::bindNativeFolder(site.p("app")), "Pack1"},
            {platform::bindNativeFolder(site.p("levels")), "Pack1"});
        const platform::FileOperationScope pack2(
            {platform::bindNativeFolder(site.p("app")), "Pack2"},
            {platform::bindNativeFolder(site.p("levels")), "Pack2"});
        const QStringList from{site.app("Pack1\\*.*")};
        const QStringList to{site.levels("Pack1")};
        Op ambient;
        QVERIFY(ambient.run(FO_COPY, from, to, kDefaults) != 0);
        QCOMPARE(ui->errors().size(), 1);
        QVERIFY2(ui->errors().first().contains("outside the folder"),
                 qPrintable(ui->errors().first()));
        QVERIFY(!QFileInfo::exists(site.p("levels/Pack1")));
        Op handed;
        QCOMPARE(handed.run(FO_COPY, from, to, kDefaults, &pack1), 0);
        QCOMPARE(ui->errors().size(), 1);
        QCOMPARE(get(site.p("levels/Pack1/sub/b.map")), QByteArray("new b"));
        Op outside;
        QVERIFY(outside.run(FO_DELETE, {site.levels("Pack2")}, {}, kDefaults, &pack1) != 0);
        QCOMPARE(get(site.p("levels/Pack2/keep.map")), QByteArray("another entry"));
    }

    // A pattern in the last name of an entry beneath the scope's root matches as the object
    // describes: every name for "*.*", those ending so for "*.lvl", folders among them unless
    // IncludeDirectories is false (FOF_FILESONLY). Each row: the operation, the pattern, whether
    // folders are included, and the names that end up in the destination folder (copy, move) or
    // are left in the folder (delete).
    void patternsBeneathTheScope_data() {
        QTest::addColumn<int>("func");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("folders");
        QTest::addColumn<QStringList>("names");
        const QStringList all = {"a.lvl", "b.txt", "maps.lvl", "maps.lvl/c.map"};
        const QStringList files = {"a.lvl", "b.txt"};
        const QStringList lvl = {"a.lvl", "maps.lvl", "maps.lvl/c.map"};
        const QStringList lvlFiles = {"a.lvl"};
        for (const int func : {int(FO_COPY), int(FO_MOVE), int(FO_DELETE)}) {
            const char* op = func == int(FO_COPY)   ? "copy"
                             : func == int(FO_MOVE) ? "move"
                                                    : "delete";
            const bool del = func == int(FO_DELETE);
            QTest::addRow("%s dir\\*.*, folders included", op)
                << func << "*.*" << true << (del ? QStringList{} : all);
            QTest::addRow("%s dir\\*.*, files only", op)
                << func << "*.*" << false
                << (del ? QStringList{"maps.lvl", "maps.lvl/c.map"} : files);
            QTest::addRow("%s dir\\*.lvl, folders included", op)
                << func << "*.lvl" << true << (del ? QStringList{"b.txt"} : lvl);
            QTest::addRow("%s dir\\*.lvl, files only", op)
                << func << "*.lvl" << false
                << (del ? QStringList{"b.txt", "maps.lvl", "maps.lvl/c.map"} : lvlFiles);
        }
    }
    void patternsBeneathTheScope() {
        QFETCH(int, func);
        QFETCH(QString, pattern);
        QFETCH(bool, folders);
        QFETCH(QStringList, names);
        Site site;
        // The items the pattern picks from: beside the pack for a copy, in the installed folder
        // for a move or a delete (which change only there).
        const QString from = func == int(FO_COPY) ? "app/Pack1/dir" : "levels/Pack1/dir";
        put(site.p(from + "/a.lvl"), "a");
        put(site.p(from + "/b.txt"), "b");
        put(site.p(from + "/maps.lvl/c.map"), "c");
        const auto outsideBefore = snapshot(site.dir.path(), {"levels/Pack1"});
        const platform::FileOperationScope scope(
            {platform::bindNativeFolder(site.p("app")), "Pack1"},
            {platform::bindNativeFolder(site.p("levels")), "Pack1"});
        Op op;
        const QString base = func == int(FO_COPY) ? site.app("Pack1") : site.levels("Pack1");
        const QStringList to =
            func == int(FO_DELETE) ? QStringList{} : QStringList{site.levels("Pack1\\out")};
        const uint16_t flags = kDefaults | (folders ? 0 : platform::FOF_FILESONLY);
        QCOMPARE(op.run(uint32_t(func), {base + "\\dir\\" + pattern}, to, flags), 0);
        QVERIFY2(ui->errors().isEmpty(), qPrintable(ui->errors().join('\n')));
        const QString looked =
            site.p(func == int(FO_DELETE) ? "levels/Pack1/dir" : "levels/Pack1/out");
        QCOMPARE(QStringList(snapshot(looked).keys()), names);
        QCOMPARE(snapshot(site.dir.path(), {"levels/Pack1"}), outsideBefore);
    }

    // A pattern anywhere but in the last name, or one whose folder is not beneath the scope's
    // root, is refused for every operation, and nothing changes.
    void patternsElsewhereStayRefused_data() {
        QTest::addColumn<int>("func");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("why");
        QTest::newRow("copy, pattern in the pack's name") << int(FO_COPY) << "{app}Pack?\\*.lvl"
                                                          << "wildcard";
        QTest::newRow("copy, pattern beside the pack") << int(FO_COPY) << "{app}*"
                                                       << "outside";
        QTest::newRow("move, pattern above the last name")
            << int(FO_MOVE) << "{levels}Pack1\\d*\\a.lvl"
            << "wildcard";
        QTest::newRow("delete, pattern beside the entry's folder")
            << int(FO_DELETE) << "{levels}Pack*"
            << "outside";
    }
    void patternsElsewhereStayRefused() {
        QFETCH(int, func);
        QFETCH(QString, entry);
        QFETCH(QString, why);
        Site site;
        put(site.p("levels/Pack1/dir/a.lvl"), "a");
        const auto before = snapshot(site.dir.path());
        const platform::FileOperationScope scope(
            {platform::bindNativeFolder(site.p("app")), "Pack1"},
            {platform::bindNativeFolder(site.p("levels")), "Pack1"});
        Op op;
        entry.replace("{app}", site.p("app") + '\\').replace("{levels}", site.p("levels") + '\\');
        const QStringList to =
            func == int(FO_DELETE) ? QStringList{} : QStringList{site.levels("Pack1\\out")};
        QVERIFY(op.run(uint32_t(func), {entry}, to, kDefaults) != 0);
        QCOMPARE(ui->errors().size(), 1);
        QVERIFY2(ui->errors().first().contains(why), qPrintable(ui->errors().first()));
        QCOMPARE(snapshot(site.dir.path()), before);
    }
};

QUILL_TEST(ShellContainmentTest)
#include "ShellContainmentTest.moc"
