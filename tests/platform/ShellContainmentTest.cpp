// The engine's containment gate: inside a FileOperationScope, items that lie outside the scope's
// folders by their text, by a path, through a link or through a folder swapped for a link while
// the operation runs are refused or kept from escaping, and nothing outside the allowed folder
// changes.
#include "support/TestRegistry.h"

#include "platform/ShellTestKit.h"
#include "platform/shell/FileOperationScope.h"

#include <QTemporaryDir>
#include <QTest>

using namespace shelltest;
using platform::FO_COPY;
using platform::FO_DELETE;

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

} // namespace

class ShellContainmentTest : public QObject {
    Q_OBJECT
    RecordingShellUi* ui = nullptr;

private slots:
    void init() {
        ui = new RecordingShellUi;
        platform::setShellUi(ui);
    }
    void cleanup() {
        platform::setShellUi(nullptr);
        delete ui;
    }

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
        QTest::newRow("wildcard in the delete") << int(FO_DELETE) << QStringList{"{levels}*"}
                                                << QStringList{} << "" << false << "wildcard";
        QTest::newRow("wildcard inside the entry folder")
            << int(FO_DELETE) << QStringList{"{levels}Pack1\\*.*"} << QStringList{} << "" << false
            << "wildcard";
        QTest::newRow("wildcard in the destination")
            << int(FO_COPY) << QStringList{"{app}Pack1\\*.*"} << QStringList{"{levels}Pack*"} << ""
            << false << "wildcard";
    }
    void gate() {
        QFETCH(int, func);
        QFETCH(QStringList, from);
        QFETCH(QStringList, to);
        QFETCH(QString, prepare);
        QFETCH(bool, done);
        QFETCH(QString, why);
        Site site;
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
            result = op.run(uint32_t(func), expand(from), expand(to), kDefaults);
        }
        QCOMPARE(snapshot(site.p("sentinel")), sentinelBefore);
        QCOMPARE(snapshot(site.dir.path(), {"levels/Pack1"}), outsideBefore);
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
};

QUILL_TEST(ShellContainmentTest)
#include "ShellContainmentTest.moc"
