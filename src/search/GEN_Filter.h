#pragma once
// The matching rule of the filter: a search term holds for a catalog entry when the term, lowered
// with the system locale's letter-case conversion, occurs as a contiguous run in the entry's field
// that the term's criterion selects, lowered the same way. An empty field never holds a term.
//
// GEN_TermHolds is the rule written plainly. GEN_EntryMatcher gives the same answers faster: it
// lowers each term once per search and each field of an entry at most once, however many terms
// look at it, and lowers pure ASCII text directly when the locale lowers A-Z to a-z.

#include "core/GLBL_GlobalDeclarations.h"

#include <QLocale>
#include <QString>
#include <array>
#include <cstddef>
#include <vector>

// The criterion names in the order of the search window's inputs, with the field each selects:
// the first seven fields of the record, each criterion named as its field.
using GEN_Criterion = CatalogFieldEntry;
extern const std::array<GEN_Criterion, kCriterionFieldCount> GEN_CRITERIA;

// The field a criterion name selects (exact, case-sensitive names); nullptr for any other name.
CatalogField GEN_FieldOfCriterion(const QString& criterion);

// The system locale's lower-casing.
QString GEN_LowerText(const QString& text);

// The rule itself: lowers both sides and tests containment.
bool GEN_TermHolds(const QString& field, const QString& term);
// Containment of already lowered texts; an empty field never holds.
bool GEN_LoweredTermHolds(const QString& loweredField, const QString& loweredTerm);

// A term made ready for matching: the field it looks at (nullptr: none, it never holds) and the
// lowered term.
struct GEN_PreparedTerm {
    CatalogField field = nullptr;
    QString loweredTerm;
};

// Lowers texts exactly as GEN_LowerText does, taking the locale once.
class GEN_Lowerer {
public:
    GEN_Lowerer();
    QString lower(const QString& text) const;

private:
    QLocale mLocale;
    bool mAsciiIsPlain = false; // the locale lowers A-Z to a-z, one letter for one
};

// Matches the entries of a catalog one after the other against prepared terms.
class GEN_EntryMatcher {
public:
    explicit GEN_EntryMatcher(const GEN_Lowerer& lowerer);
    // The terms to match (kept, not copied: they must outlive the matching).
    void setTerms(const std::vector<GEN_PreparedTerm>& terms);
    // Starts on an entry, forgetting the lowered fields of the previous one; nullptr: no entry,
    // so no term holds.
    void startEntry(const CatalogRecord* entry);
    // Whether prepared term i holds for the current entry.
    bool holds(std::size_t i);

private:
    const GEN_Lowerer& mLowerer;
    const std::vector<GEN_PreparedTerm>* mTerms = nullptr;
    const CatalogRecord* mEntry = nullptr;
    // Lowered fields of the current entry, by criterion index; valid when the stamp is current.
    std::array<QString, kCriterionFieldCount> mLowered;
    std::array<unsigned, kCriterionFieldCount> mStamp{};
    unsigned mCurrent = 0;
    std::vector<int> mSlotOfTerm; // criterion index of each term, -1 for none
};
