#include "support/TestRegistry.h"

#include "support/ChildProgram.h"
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace testsupport {

namespace {
struct Registry {
    std::vector<std::pair<QString, std::function<QObject*()>>> classes;
    std::map<QString, std::function<int()>> children;
};
Registry& registry() {
    static Registry r;
    return r;
}
const char* kChildVariable = "QUILLMERE_TEST_CHILD";

// A test function that runs longer than this fails and ends the executable, naming the function
// (Qt Test's own watchdog), so a window nobody answers is a failure, not a hang.
const char* kFunctionTimeoutMs = "120000";

void setDefault(const char* variable, const char* value) {
    if (qEnvironmentVariableIsEmpty(variable))
        qputenv(variable, value);
}
} // namespace

int registerTestClass(const char* name, std::function<QObject*()> factory) {
    registry().classes.emplace_back(QString::fromLatin1(name), std::move(factory));
    return 0;
}

int registerChildScenario(const char* name, std::function<int()> scenario) {
    registry().children[QString::fromLatin1(name)] = std::move(scenario);
    return 0;
}

ChildResult runChild(const QString& scenario, int timeoutMs, const QStringList& extraEnvironment) {
    return runChildProgram(QCoreApplication::applicationFilePath(), scenario, timeoutMs,
                           extraEnvironment);
}

} // namespace testsupport

int main(int argc, char** argv) {
    // The suite runs headless unless told otherwise (QT_QPA_PLATFORM=xcb shows the windows).
    testsupport::setDefault("QT_QPA_PLATFORM", "offscreen");
    testsupport::setDefault("QT_LOGGING_RULES", "qt.qpa.*=false");
    testsupport::setDefault("QTEST_FUNCTION_TIMEOUT", testsupport::kFunctionTimeoutMs);
    // The program keeps its install records in the user's state folder: every test executable
    // (and every child and program it starts, which inherit it) gets one of its own, so that no
    // test reads or writes the machine's.
    std::unique_ptr<QTemporaryDir> stateHome;
    if (qEnvironmentVariableIsEmpty(testsupport::kChildVariable)) {
        stateHome = std::make_unique<QTemporaryDir>();
        qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome->path()));
    }
    QApplication app(argc, argv);
    testsupport::installProgramWindows();
    auto& reg = testsupport::registry();

    const QString child = qEnvironmentVariable(testsupport::kChildVariable);
    if (!child.isEmpty()) {
        auto it = reg.children.find(child);
        if (it == reg.children.end())
            return 97;
        return it->second();
    }

    if (reg.classes.size() != 1) {
        std::fprintf(stderr, "%s: a test executable holds exactly one test class; it has %d\n",
                     argv[0], static_cast<int>(reg.classes.size()));
        return 2;
    }
    std::unique_ptr<QObject> test(reg.classes.front().second());
    const int failed = QTest::qExec(test.get(), argc, argv);
    // Each function's cleanup() checks its answers; answers still queued now were left by a last
    // function that did not.
    if (const QString unused = testsupport::takeUnusedAnswers(); !unused.isEmpty()) {
        std::fprintf(stderr, "FAIL!  : %s %s\n", reg.classes.front().first.toLatin1().constData(),
                     qPrintable(unused));
        return failed + 1;
    }
    return failed;
}
