// Reading a full catalog (32,767 entries of a few hundred characters) with GEN_FillAllRecordsArray,
// against the floor of reading and decoding the same file.
#include "core/GEN_CatalogReader.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/LibErr_ErrorLibrary.h"
#include "platform/TextDecoding.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
QTemporaryDir* gDir = nullptr;

// One entry of about 400 characters: quoted values with commas, Windows-1252 accents in some.
QByteArray entry(int k, bool ansi) {
    const QByteArray n = QByteArray::number(k);
    QByteArray accent = ansi ? QByteArray("Caf\xE9 \xC6r\xF8") : QByteArray("Cafe Aero");
    return "Action,\"Castle Run " + n + ", the return\",Ann Author " + n + ",ann" + n +
           "@example.org,4.5,\"A long winding level through the castle " + accent +
           ", with three keys to find, a flooded cellar, moving platforms, and a boss at the end "
           "of the tower that takes a while to beat\",\"Well balanced, hard but fair; the "
           "cellar section drags a little, but the ending is worth it\",CastleRun" +
           n + ",D\r\n";
}

void writeCatalog(const QString& path, int count) {
    QByteArray text;
    text.reserve(qsizetype(count) * 420);
    for (int k = 1; k <= count; ++k)
        text += entry(k, k % 7 == 0);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(text);
}

QString catalogPath() {
    return gDir->filePath(QStringLiteral("inputdat.txt"));
}

void BM_ReadAndDecode(benchmark::State& state) {
    for (auto _ : state) {
        QFile f(catalogPath());
        f.open(QIODevice::ReadOnly);
        QString text = platform::decodeText(f.readAll());
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * QFile(catalogPath()).size());
}
BENCHMARK(BM_ReadAndDecode)->Unit(benchmark::kMillisecond);

void BM_FillAllRecordsArray(benchmark::State& state) {
    gsAppPath = gDir->path();
    for (auto _ : state) {
        GEN_FillAllRecordsArray();
        if (giAllCount != 32767)
            state.SkipWithError("wrong entry count");
        benchmark::DoNotOptimize(gAllRecords.data());
    }
    state.SetBytesProcessed(state.iterations() * QFile(catalogPath()).size());
    state.counters["entries"] = giAllCount;
}
BENCHMARK(BM_FillAllRecordsArray)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LibErr_InitVariables();
    QTemporaryDir dir;
    gDir = &dir;
    writeCatalog(catalogPath(), 32767);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
