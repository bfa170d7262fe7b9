#pragma once
#include <QString>
#include <memory>

// The catalog file: gsAppPath + "\\inputdat.txt".
QString GEN_CatalogPath();
// Reads the catalog file into gAllRecords / giAllCount.
void GEN_FillAllRecordsArray();

// Reads the catalog file ahead on a thread of its own and splits it into entries there, while
// the program goes on (the main window is built meanwhile). GEN_FillAllRecordsArray, while this
// lives, opens the catalog as always and takes the entries split ahead only when the file it
// opened is the one read ahead, unchanged (platform::InputReadAhead), and splitting it met no
// error; otherwise it reads the file entry by entry, so that every error is told at its moment as
// always. The entries are taken at most once. One at a time, on the program's main thread.
class GEN_CatalogReadAhead {
public:
    GEN_CatalogReadAhead();
    ~GEN_CatalogReadAhead();
    GEN_CatalogReadAhead(const GEN_CatalogReadAhead&) = delete;
    GEN_CatalogReadAhead& operator=(const GEN_CatalogReadAhead&) = delete;
    // Whether GEN_FillAllRecordsArray took the entries split ahead.
    bool used() const;
    // Waits until the file has been read and split ahead.
    void wait() const;

    struct State;

private:
    // The state outlives the read, which writes into it.
    std::unique_ptr<State> mState;
};
