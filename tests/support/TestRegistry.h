#pragma once
// Each test executable holds one Qt Test class, registered here with QUILL_TEST; the shared main
// runs it with the command line, as every Qt Test executable does (`test_X function`, `-o`, …).
// A test that needs a fresh process (the program ending) registers a child scenario and starts
// it with runChild(): the same executable again, running only that scenario.

#include <QMetaObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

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

// Runs after every call of a test function (once per data row), before cleanup(): fails the
// function on modal answers it queued and never used.
void testFunctionFinished();
// Whether the method at `relativeIndex` of `meta` is one that Qt Test runs as a test function.
bool isTestFunction(const QMetaObject& meta, int relativeIndex);

// A test class as Qt Test sees it: the class itself, whose meta-object reports each call of a
// test function to testFunctionFinished. Qt Test finds and calls the slots
// through metaObject(), so a copy of the class's own meta-object with its call entry wrapped is
// all it takes; names, slots and indexes stay the class's.
template <class T> class HookedTest : public T {
public:
    const QMetaObject* metaObject() const override { return &hookedMeta(); }

private:
    static void hookedCall(QObject* object, QMetaObject::Call call, int index, void** args) {
        const bool testFunction =
            call == QMetaObject::InvokeMetaMethod && isTestFunction(T::staticMetaObject, index);
        T::staticMetaObject.d.static_metacall(object, call, index, args);
        if (testFunction)
            testFunctionFinished();
    }
    static const QMetaObject& hookedMeta() {
        static const QMetaObject meta = [] {
            QMetaObject copy = T::staticMetaObject;
            copy.d.static_metacall = &hookedCall;
            return copy;
        }();
        return meta;
    }
};

} // namespace testsupport

#define QUILL_TEST(Class)                                                                          \
    static const int Class##_registered = ::testsupport::registerTestClass(                        \
        #Class, [] { return static_cast<QObject*>(new ::testsupport::HookedTest<Class>); });

#define QUILL_CHILD(Name, ...)                                                                     \
    static const int Name##_child = ::testsupport::registerChildScenario(#Name, __VA_ARGS__);
