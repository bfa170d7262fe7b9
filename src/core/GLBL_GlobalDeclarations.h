#pragma once
// The program-wide state: the catalog record, the three record arrays with their counts, the
// shared paths and the search terms. Every array keeps an always-empty element 0 once it has been
// reset; entries are numbered from 1 and the count beside each array is its number of entries.

#include <QString>
#include <cstdint>
#include <vector>

struct CatalogRecord {
    QString Category;
    QString Name;
    QString Author;
    QString Email;
    QString Rating;
    QString Description;
    QString Review;
    QString Package;
    QString InstallMethod;
    QString Spare; // never set, never read: always empty

    bool operator==(const CatalogRecord&) const = default;
};

struct SearchTerm {
    QString Criterion;
    QString Term;

    bool operator==(const SearchTerm&) const = default;
};

// Every entry of the catalog file, in file order.
extern std::vector<CatalogRecord> gAllRecords;
extern int16_t giAllCount;
// All entries after start-up; the matches of the last search afterwards.
extern std::vector<CatalogRecord> gResultRecords;
extern int16_t giResultCount;
// The entries shown in the main list: list line i shows entry i + 1.
extern std::vector<CatalogRecord> gListRecords;
extern int16_t giListCount;

// The program directory, without a trailing backslash.
extern QString gsAppPath;
// The current entry's source beside the program, and its folder in the game's levels directory.
extern QString gsFromToDirectory;
extern QString gsLevelsDirectory;

// The terms of the current search.
extern std::vector<SearchTerm> gSearchTerms;
extern int16_t giSearchTermCount;

// Resets an array to empty: element 0 only.
template <class T> void GLBL_ResetArray(std::vector<T>& array) {
    array.clear();
    array.emplace_back();
}

// Back to the state before start-up (empty texts, no elements, counts 0).
void GLBL_ClearGlobals();
