#pragma once
// Each test executable holds one Qt Test class, registered here with QUILL_TEST and declared under
// the same name in tests/CMakeLists.txt (quill_add_test); the shared main runs it with the command
// line, as every Qt Test executable does (`test_X function`, `-o`, …).
// A test that needs a fresh process (the program ending) registers a child scenario and starts
// it with runChild(): the same executable again, running only that scenario.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>

namespace testsupport {

int registerTestClass(const char* name, std::function<QObject*()> factory);
int registerChildScenario(const char* name, std::function<int()> scenario);

struct ChildResult {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString output; // what the child wrote on stdout and stderr
};
// Runs this test executable again with only the named scenario; waits at most timeoutMs.
ChildResult runChild(const QString& scenario, int timeoutMs = 30000,
                     const QStringList& extraEnvironment = {});

} // namespace testsupport

// The class is the one that the test's declaration in tests/CMakeLists.txt names
// (quill_add_test(NAME Class …) hands the name in as QUILLMERE_TEST_CLASS).
#ifdef QUILLMERE_TEST_CLASS
#define QUILL_TEST_NAMED(Class)                                                                    \
    static_assert(std::string_view(#Class) == QUILLMERE_TEST_CLASS,                                \
                  "QUILL_TEST(" #Class                                                             \
                  ") in the test that tests/CMakeLists.txt names " QUILLMERE_TEST_CLASS);
#else
#define QUILL_TEST_NAMED(Class)
#endif

#define QUILL_TEST(Class)                                                                          \
    QUILL_TEST_NAMED(Class)                                                                        \
    static const int Class##_registered =                                                          \
        ::testsupport::registerTestClass(#Class, [] { return static_cast<QObject*>(new Class); });

#define QUILL_CHILD(Name, ...)                                                                     \
    static const int Name##_child = ::testsupport::registerChildScenario(#Name, __VA_ARGS__);
