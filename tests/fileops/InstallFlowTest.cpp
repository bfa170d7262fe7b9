// The work of one Install click without its window: the flow reads and moves the list through
// its small interface, and every one of those steps is a statement of the click handler's
// protocol, so a step that fails is reported under "cmdInstallClick" and Retry and Ignore act on
// it as on any other statement (a failing test under Ignore counts as true).
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"
#include "ui/InstallFixture.h"

#include "core/GEN_NameList.h"
#include "errors/LibErr_State.h"
#include "fileops/INS_InstallFlow.h"
#include "platform/RuntimeError.h"
#include "platform/shell/NameIndex.h"

#include <QDir>

#include <QScopeGuard>
#include <QTest>

using namespace testsupport;
using installfixture::entry;
using installfixture::Site;

namespace {

// The main list with "All In List", as the flow and the levels resolution see it. One of its
// steps can be made to fail once.
class FakeList final : public INS_EntryList, public GEN_NameList {
public:
    int lines = 0;
    bool ticked = false;
    int selected = -1;
    QString failing; // "count", "allInList", "select" or "isSelected"

    int count() const override { return step("count"), lines; }
    bool allInList() const override { return step("allInList"), ticked; }
    void selectEntry(int index) override {
        step("select");
        selected = index;
    }
    bool isSelected(int index) const override { return step("isSelected"), index == selected; }
    int currentEntry() const override { return selected; }

    void clearLines() override {}
    void clearDetails() override {}
    void appendLines(const RecordArray&, int) override {}
    void selectLine(int index) override { selected = index; }
    int currentLine() const override { return selected; }

private:
    mutable bool mFailed = false;
    void step(const char* name) const {
        if (!mFailed && failing == QLatin1String(name)) {
            mFailed = true;
            platform::raise(platform::ERR_INVALID_CALL);
        }
    }
};

} // namespace

class InstallFlowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { resetProgram(); }
    void cleanup() {
        resetProgram();
        qunsetenv("WINEPREFIX");
    }

    // Entries A and B are refused (their Package is a wildcard), so each entry the loop
    // processes shows up as a refusal: in its own box when "All In List" was not ticked for it,
    // else in the click's report.
    void eachListStepIsAStatement_data() {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("reported");
        const QStringList none;
        QTest::newRow("every line") << true << -1 << ""
                                    << "" << none << QStringList{"A", "B"};
        QTest::newRow("the selected line") << false << 1 << ""
                                           << "" << QStringList{"B"} << none;
        QTest::newRow("count fails, Ignore: no line") << false << 0 << "count"
                                                      << "Ignore" << none << none;
        QTest::newRow("count fails, Retry") << false << 0 << "count"
                                            << "Retry" << QStringList{"A"} << none;
        QTest::newRow("All In List fails, Ignore: ticked for that line")
            << false << -1 << "allInList"
            << "Ignore" << none << QStringList{"A"};
        QTest::newRow("selecting fails, Ignore: that line stays unselected")
            << true << -1 << "select"
            << "Ignore" << none << QStringList{"B"};
        QTest::newRow("selected test fails, Ignore: the current entry for that line")
            << false << 1 << "isSelected"
            << "Ignore" << QStringList{"B", "B"} << none;
        QTest::newRow("selected test fails, Retry") << false << 1 << "isSelected"
                                                    << "Retry" << QStringList{"B"} << none;
    }
    void eachListStepIsAStatement() {
        QFETCH(bool, ticked);
        QFETCH(int, selected);
        QFETCH(QString, failing);
        QFETCH(QString, answer);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, reported);
        Site site;
        site.setUp(Site::standardConfig());
        GLBL_ResetArray(gListRecords);
        gListRecords.push_back(entry("A", "*", "D"));
        gListRecords.push_back(entry("B", "*", "D"));
        FakeList list;
        list.lines = 2;
        list.ticked = ticked;
        list.selected = selected;
        list.failing = failing;
        GEN_NameList* const windowList = GEN_InstalledNameList();
        GEN_InstallNameList(&list);
        const auto restore = qScopeGuard([windowList] { GEN_InstallNameList(windowList); });

        QStringList answers;
        if (!answer.isEmpty())
            answers << answer;
        for (qsizetype k = 0; k < boxes.size(); ++k)
            answers << QStringLiteral("OK");
        answerClicks(answers);
        const INS_ClickReport report = INS_ProcessList(list, PKG_Action::Install);

        QStringList shown;
        for (const SeenModal& m : seenModals()) {
            if (m.title == QLatin1String("Program Runtime Error")) {
                QVERIFY(m.text.contains(QStringLiteral("cmdInstallClick")));
                continue;
            }
            QCOMPARE(m.title, QStringLiteral("Install Refused"));
            shown << m.text.section(QLatin1Char('"'), 1, 1);
        }
        QCOMPARE(shown, boxes);
        QStringList names;
        for (const PKG_Refusal& r : report.refusals)
            names << r.name;
        QCOMPARE(names, reported);
        QCOMPARE(int(seenModals().size()), int(answers.size()));
        QCOMPARE(glProcStackCount, 0);
    }

    // A run over the whole list into a levels folder of many folders lists that folder once, and
    // its case-free match still sees the folders the run itself made and removed: an entry whose
    // Package differs from an earlier one's only in letter case goes into the same folder.
    void aRunListsTheLevelsFolderOnce_data() {
        QTest::addColumn<int>("action");
        QTest::newRow("install") << int(PKG_Action::Install);
        QTest::newRow("uninstall") << int(PKG_Action::Uninstall);
    }
    void aRunListsTheLevelsFolderOnce() {
        QFETCH(int, action);
        Site site;
        site.setUp(Site::standardConfig());
        for (int k = 0; k < 200; ++k)
            QVERIFY(QDir().mkpath(site.levels() + QStringLiteral("/Installed%1").arg(k)));
        QVERIFY(QDir().mkpath(site.levels() + QStringLiteral("/Mixed/old")));
        const bool install = action == int(PKG_Action::Install);
        // Uninstall removes what is there; Install also copies into a folder it made itself.
        const QStringList packages = install ? QStringList{"Pack1", "PACK1", "MIXED", "Pack2"}
                                             : QStringList{"Pack1", "MIXED", "pack2"};
        for (const QString& package : packages)
            writeFile(site.app() + QLatin1Char('/') + package + QStringLiteral("/") + package +
                          QStringLiteral(".lvl"),
                      package.toUtf8());
        if (!install)
            for (const char* made : {"Pack1", "Pack2"})
                QVERIFY(QDir().mkpath(site.levels() + QLatin1Char('/') + QLatin1String(made)));
        GLBL_ResetArray(gListRecords);
        for (const QString& package : packages)
            gListRecords.push_back(entry(package, package, "D"));
        FakeList list;
        list.lines = static_cast<int>(packages.size());
        list.ticked = true;
        GEN_NameList* const windowList = GEN_InstalledNameList();
        GEN_InstallNameList(&list);
        const auto restore = qScopeGuard([windowList] { GEN_InstallNameList(windowList); });

        const int before = platform::shell::caseFreeListings();
        const INS_ClickReport report = INS_ProcessList(list, PKG_Action(action));
        QVERIFY(report.refusals.empty());
        QVERIFY(platform::shell::caseFreeListings() - before <= 1);
        QStringList made = QDir(site.levels()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        made.removeIf([](const QString& n) { return n.startsWith(QLatin1String("Installed")); });
        const auto files = [&](const char* folder) {
            QStringList names = QDir(site.levels() + QLatin1Char('/') + QLatin1String(folder))
                                    .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
            names.sort();
            return names;
        };
        if (install) {
            QCOMPARE(made, (QStringList{"Mixed", "Pack1", "Pack2"}));
            QCOMPARE(files("Pack1"), (QStringList{"PACK1.lvl", "Pack1.lvl"}));
            QCOMPARE(files("Mixed"), (QStringList{"MIXED.lvl", "old"}));
        } else {
            QCOMPARE(made, QStringList());
        }
        QCOMPARE(QDir(site.levels()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                 made.size() + 200);
    }
};

QUILL_TEST(InstallFlowTest)
#include "InstallFlowTest.moc"
