// The suite's entry: an offscreen QApplication (the file operations show the shell's progress
// window, the search drives the criteria window) and the program's error library, then the
// benchmarks.
#include "errors/LibErr_ErrorLibrary.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LibErr_InitVariables();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
