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

// A Wine prefix whose system.reg names the sample installation's game folder (made on first use,
// with the game's levels folder in its drive_c). `bytes` 0 gives a minimal store: the header and
// the game's key. Otherwise the store is about `bytes` long and shaped like a real prefix's: keys
// at depths of three to seven below the usual roots, each with its time line, texts, numbers,
// str(2) texts and hex values wrapped over continuation lines as Wine writes them, about one
// continuation line in every 800 bytes, and the game's key in the middle. Its modification time
// is set an hour back, as a prefix's store that the program finds already written.
QString winePrefix(qint64 bytes);

// A Wine prefix with the minimal store whose levels folder holds `folders` folders already, each
// with one small file, as a player's installed levels (made on first use).
QString winePrefixWithLevels(int folders);

// An installation of `entries` entries whose packages are small folders beside the program (two
// files of 1 KiB each), all installed by copying (made on first use).
QString folderInstallation(int entries);

// The folder of this executable, where the helper executables are built.
QString binDir();

} // namespace bench
