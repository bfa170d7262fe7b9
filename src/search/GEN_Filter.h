#pragma once
// The matching rule of the filter: a search term holds for a catalog entry when the term, lowered
// with the system locale's letter-case conversion, occurs as a contiguous run in the entry's field
// that the term's criterion selects, lowered the same way. An empty field never holds a term.
//
// GEN_TermHolds is the rule written plainly. GEN_EntryMatcher gives the same answers faster: it
// lowers each term once per search, and matches a field that is a piece of the catalog file on
// its bytes, through a table of what the locale lowers each byte's character to, with no text
// decoded or lowered at all; any other field it lowers at most once however many terms look at it.

#include "core/GLBL_GlobalDeclarations.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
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

    // What the locale lowers the character of each byte to, as a byte of the same encoding:
    // for Windows-1252 text, and for the ASCII bytes of UTF-8 text. Valid only where the locale
    // lowers every such character to one character of the same encoding, on its own, whatever
    // stands around it; where it does not, fields are lowered as texts.
    struct ByteTable {
        bool valid = false;
        std::array<uint8_t, 256> lowered{};
    };
    const ByteTable& windows1252() const { return mWindows1252; }
    const ByteTable& ascii() const { return mAscii; }

private:
    QLocale mLocale;
    bool mAsciiIsPlain = false; // the locale lowers A-Z to a-z, one letter for one
    ByteTable mWindows1252;
    ByteTable mAscii;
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
    // A hint that `entry` comes soon: the start of the field its first term looks at is fetched
    // into the cache meanwhile (a large catalog does not fit there; its entries are met in file
    // order).
    void prefetch(const CatalogRecord& entry) const;

private:
    // A term in the encodings of the catalog file: empty `valid` where the lowered term has a
    // character that no lowered byte gives (then it holds for no field of that encoding).
    struct TermBytes {
        bool valid = false;
        QByteArray bytes;
        uint8_t starts[2] = {0, 0}; // the bytes that lower to the first byte, if only one or two
        int startCount = 0;
        uint8_t seconds[2] = {0, 0}; // likewise for its second byte
        int secondCount = 0;
    };
    bool holdsOnBytes(std::size_t field, const TermBytes& windows1252, const TermBytes& ascii,
                      bool& decided) const;

    const GEN_Lowerer& mLowerer;
    const std::vector<GEN_PreparedTerm>* mTerms = nullptr;
    const CatalogRecord* mEntry = nullptr;
    // Lowered fields of the current entry, by criterion index; valid when the stamp is current.
    std::array<QString, kCriterionFieldCount> mLowered;
    std::array<unsigned, kCriterionFieldCount> mStamp{};
    unsigned mCurrent = 0;
    std::vector<int> mSlotOfTerm; // criterion index of each term, -1 for none
    std::vector<TermBytes> mWindows1252Terms;
    std::vector<TermBytes> mAsciiTerms;
};
