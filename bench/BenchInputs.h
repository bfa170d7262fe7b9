#pragma once
// The inputs the benchmarks work on, generated afresh by the suite itself and deterministic from
// a fixed seed: catalogs with realistic entries, a level pack of many files in nested folders, and
// an installation folder that the start-up harness runs in.

#include <QString>
#include <cstdint>

namespace bench {

// The folder that every generated input lives under (made on first use, removed at exit).
QString workDir();

// The path of a catalog of `entries` entries (written on first use): names of 10-40 characters,
// descriptions and reviews of 200-600, a tenth of the values quoted and holding commas, accented
// letters, Windows-1252 text with CR LF line ends as the catalog file has it.
QString catalogFile(int entries);

// An installation folder holding the sample installation's configuration and pictures and a
// catalog of `entries` entries (made on first use). The start-up harness is copied into it.
QString installationDir(int entries);

// A level pack of `files` files, `totalBytes` bytes in all, spread over nested folders (made on
// first use).
QString levelPack(int files, qint64 totalBytes);

// The folder of this executable, where the helper executables are built.
QString binDir();

} // namespace bench
