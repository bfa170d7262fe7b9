#include "support/TestRegistry.h"

#include "support/ChildProgram.h"
#include "support/ModalAnswer.h"

#include <QApplication>
#include <QMetaMethod>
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

bool isTestFunction(const QMetaObject& meta, int relativeIndex) {
    const QMetaMethod method = meta.method(meta.methodOffset() + relativeIndex);
    if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
        method.parameterCount() != 0)
        return false;
    const QByteArray name = method.name();
    return !name.endsWith("_data") && name != "init" && name != "cleanup" &&
           name != "initTestCase" && name != "cleanupTestCase";
}

void testFunctionFinished() {
    failOnUnusedAnswers();
}

} // namespace testsupport

int main(int argc, char** argv) {
    // The suite runs headless unless told otherwise (QT_QPA_PLATFORM=xcb shows the windows).
    testsupport::setDefault("QT_QPA_PLATFORM", "offscreen");
    testsupport::setDefault("QT_LOGGING_RULES", "qt.qpa.*=false");
    testsupport::setDefault("QTEST_FUNCTION_TIMEOUT", testsupport::kFunctionTimeoutMs);
    QApplication app(argc, argv);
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
    return QTest::qExec(test.get(), argc, argv);
}
