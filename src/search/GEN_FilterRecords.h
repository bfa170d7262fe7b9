#pragma once
// The filter's selection: every entry of a record array that holds all the search terms, copied
// into a result array rebuilt from nothing, in the source's order. It runs as statements of the
// caller's protocol, so Retry and Ignore act on each of its statements as on the caller's own.
//
// Statements, in order: empty the results, set their count to 0, then per term read its
// criterion, read its term, clear the field, compare the criterion with each criterion name up to
// the one it is (taking that field), lower the term, keep it; then per entry start as matching,
// take the entry, test each term until one fails (and mark the entry as not matching), test
// whether it still matches and, if so, count up, grow the results and copy each field.
// An entry whose taking fails (and is ignored) holds no term; a criterion of no known name
// selects no field, so its term never holds.

#include "core/GLBL_GlobalDeclarations.h"

#include <cstdint>
#include <vector>

namespace errors {
class Protocol;
}

// The counts are read afresh at each step, as the loops of the protocol read them.
void GEN_FilterRecords(errors::Protocol& p, const std::vector<SearchTerm>& terms,
                       const int16_t& termCount, const RecordArray& source,
                       const int16_t& sourceCount, RecordArray& results, int16_t& resultCount);
