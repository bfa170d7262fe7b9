// The logging categories are off by default: a refusal of the engine leaves its one line in
// quillmere.shell when QT_LOGGING_RULES turns the category on, and nothing at all without it.
#include "support/TestRegistry.h"

#include "platform/ShellTestKit.h"

#include <QTemporaryDir>
#include <QTest>

using namespace shelltest;
using testsupport::ChildResult;
using testsupport::runChild;

namespace {

// A delete with no scope open, which the gate refuses, in the folder the parent names.
int refusedDeleteScenario() {
    Op op;
    const QString folder = qEnvironmentVariable("QUILLMERE_LOGGING_FOLDER");
    return op.run(platform::FO_DELETE, {folder + "/levels/Pack1"}, {}, kDefaults) ==
                   platform::SHERR_ACCESS_DENIED
               ? 0
               : 1;
}

} // namespace

QUILL_CHILD(refusedDeleteScenario, refusedDeleteScenario)

class LoggingTest : public QObject {
    Q_OBJECT

private slots:
    void aRefusalLeavesOneLineWhenTheRuleIsOn_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<int>("lines");
        QTest::newRow("no rule for the program") << "qt.qpa.*=false" << 0;
        QTest::newRow("the engine's category on") << "quillmere.shell=true" << 1;
        QTest::newRow("every category on") << "quillmere.*=true" << 1;
        QTest::newRow("another category on") << "quillmere.fileops=true" << 0;
        QTest::newRow("the engine's debug level alone") << "quillmere.shell.debug=true" << 0;
    }
    void aRefusalLeavesOneLineWhenTheRuleIsOn() {
        QFETCH(QString, rules);
        QFETCH(int, lines);
        QTemporaryDir dir;
        put(dir.path() + "/levels/Pack1/a.map", "a");
        const ChildResult r =
            runChild(QStringLiteral("refusedDeleteScenario"), 30000,
                     {"QT_LOGGING_RULES=" + rules, "QUILLMERE_LOGGING_FOLDER=" + dir.path()});
        QCOMPARE(r.exitCode, 0);
        const QStringList logged = r.output.split('\n').filter("quillmere.");
        QCOMPARE(logged.size(), lines);
        if (lines == 1)
            QVERIFY2(logged.first().startsWith("quillmere.shell: refused to delete \"" +
                                               dir.path() + "/levels/Pack1\": ") &&
                         logged.first().contains("No folder was named"),
                     qPrintable(logged.first()));
        QCOMPARE(get(dir.path() + "/levels/Pack1/a.map"), QByteArray("a"));
    }
};

QUILL_TEST(LoggingTest)
#include "LoggingTest.moc"
