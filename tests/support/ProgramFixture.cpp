/*
 * Puts the program back to a clean state between test cases and gives tests small file helpers.
 * One shared slot holds the windows' install and unload functions; an executable that registers
 * none leaves it empty, and both steps are skipped. A reset deals with leftover answers first,
 * then unloads the windows, and only then clears the globals.
 */
#include "support/ProgramFixture.h"

#include "support/ModalAnswer.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "errors/LibErr_ErrorLibrary.h"
#include "platform/FileStatements.h"
#include "platform/RuntimeError.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sys/stat.h>
#include <time.h>

namespace testsupport {

namespace {
struct ProgramWindows {
    std::function<void()> install;
    std::function<void()> unload;
};
// Built on the first call, so another file's static initialiser can register before main() runs,
// whatever the initialisation order.
ProgramWindows& programWindows() {
    static ProgramWindows windows;
    return windows;
}
} // namespace

int registerProgramWindows(std::function<void()> install, std::function<void()> unload) {
    programWindows() = {std::move(install), std::move(unload)};
    return 0;
}

void installProgramWindows() {
    if (programWindows().install)
        programWindows().install();
}

void resetProgram() {
    failOnUnusedAnswers();
    clearModalAnswers();
    if (programWindows().unload)
        programWindows().unload();
    // Lets events still queued after the unload run while the globals are intact.
    QApplication::processEvents();
    platform::CloseAll();
    GLBL_ClearGlobals();
    LibErr_InitVariables();
}

QString dataPath(const QString& relative) {
    return QStringLiteral(QUILLMERE_TEST_DATA) + QLatin1Char('/') + relative;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

void letTheFileAge(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        qFatal("cannot find %s", qPrintable(path));
    // Polls without sleeping; an equal time keeps looping, so only a strictly later tick ends the
    // wait.
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec ||
            (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return;
    }
}

// A file that cannot be opened reads as empty, just like one of zero bytes.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

int raisedError(const std::function<void()>& fn) {
    return platform::trapRuntimeError(fn).value_or(0);
}

} // namespace testsupport
