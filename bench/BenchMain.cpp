// The suite's entry: an offscreen QApplication (the file operations show the shell's progress
// window, the search drives the criteria window), the program's windows installed as at start-up
// and its error library, then the benchmarks.
#include "errors/LibErr_ErrorLibrary.h"
#include "ui/UI_InstallWindows.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The install records the file operations write go to a state folder of the run's own.
    const QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome.path()));
    QApplication app(argc, argv);
    UI_InstallWindows();
    LibErr_InitVariables();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
