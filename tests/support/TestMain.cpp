#include "support/TestRegistry.h"

#include "support/ChildProgram.h"

#include <QApplication>
#include <QTest>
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto& reg = testsupport::registry();

    const QString child = qEnvironmentVariable(testsupport::kChildVariable);
    if (!child.isEmpty()) {
        auto it = reg.children.find(child);
        if (it == reg.children.end())
            return 97;
        return it->second();
    }

    int failures = 0;
    for (auto& [name, factory] : reg.classes) {
        std::unique_ptr<QObject> test(factory());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
