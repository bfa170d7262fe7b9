#pragma once
// The program-wide state: the catalog record, the three record arrays with their counts, the
// shared paths and the search terms. Every array keeps an always-empty element 0 once it has been
// reset; entries are numbered from 1 and the count beside each array is its number of entries.

#include "core/CatalogRecord.h"
#include "platform/SharedArray.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// CatalogRecord and CatalogField: see CatalogRecord.h for how an entry's fields are held.

// The fields of a record in record order, by name. The first nine are the values of an entry in
// the catalog file, in file order; the first seven are also the search criteria of those names.
struct CatalogFieldEntry {
    const char* name;
    CatalogField field;
};
inline constexpr std::array<CatalogFieldEntry, 10> kCatalogFields = {{
    {"Category", &CatalogRecord::Category},
    {"Name", &CatalogRecord::Name},
    {"Author", &CatalogRecord::Author},
    {"Email", &CatalogRecord::Email},
    {"Rating", &CatalogRecord::Rating},
    {"Description", &CatalogRecord::Description},
    {"Review", &CatalogRecord::Review},
    {"Package", &CatalogRecord::Package},
    {"InstallMethod", &CatalogRecord::InstallMethod},
    {"Spare", &CatalogRecord::Spare},
}};
inline constexpr std::size_t kFileFieldCount = 9;
inline constexpr std::size_t kCriterionFieldCount = 7;

struct SearchTerm {
    QString Criterion;
    QString Term;

    bool operator==(const SearchTerm&) const = default;
};

// A record array: a copy shares the records until one of the two is changed.
using RecordArray = SharedArray<CatalogRecord>;

// Every entry of the catalog file, in file order.
extern RecordArray gAllRecords;
extern int16_t giAllCount;
// All entries after start-up; the matches of the last search afterwards.
extern RecordArray gResultRecords;
extern int16_t giResultCount;
// The entries shown in the main list: list line i shows entry i + 1.
extern RecordArray gListRecords;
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
template <class Array> void GLBL_ResetArray(Array& array) {
    array.clear();
    array.emplace_back();
}

// Back to the state before start-up (empty texts, no elements, counts 0).
void GLBL_ClearGlobals();
