#include "search/GEN_FilterRecords.h"

#include "errors/Protocol.h"
#include "platform/Elements.h"
#include "platform/RuntimeError.h"
#include "search/GEN_Filter.h"

#include <algorithm>

namespace {
// How many entries ahead the matcher is told of the entry it will meet.
constexpr int kPrefetchAhead = 16;
} // namespace

void GEN_FilterRecords(errors::Protocol& p, const std::vector<SearchTerm>& terms,
                       const int16_t& termCount, const RecordArray& source,
                       const int16_t& sourceCount, RecordArray& results, int16_t& resultCount) {
    QString criterion;
    QString term;
    GEN_PreparedTerm next;
    std::vector<GEN_PreparedTerm> prepared;
    const GEN_Lowerer lowerer;
    GEN_EntryMatcher matcher(lowerer);
    bool matching = false;

    // The results are drawn afresh from the whole source.
    p.statement([&] { GLBL_ResetArray(results); });
    p.statement([&] { resultCount = 0; });

    // The criterion and the lowered text of a term are the same for every entry, so each term is
    // read, resolved to its field and lowered once for the search.
    p.statement([&] {
        prepared.clear();
        prepared.reserve(platform::slotsFor(std::max<int16_t>(termCount, 0)));
    });
    for (int i = 1; i <= termCount; ++i) {
        p.statement([&] { criterion = platform::element(terms, i).Criterion; });
        p.statement([&] { term = platform::element(terms, i).Term; });
        p.statement([&] { next.field = nullptr; });
        for (const GEN_Criterion& c : GEN_CRITERIA) {
            if (p.test([&] { return criterion == QLatin1String(c.name); })) {
                p.statement([&] { next.field = c.field; });
                break;
            }
        }
        p.statement([&] { next.loweredTerm = lowerer.lower(term); });
        p.statement([&] { prepared.push_back(next); });
    }
    p.statement([&] { matcher.setTerms(prepared); });

    // Every entry against the terms; an entry that holds them all is a result.
    for (int k = 1; k <= sourceCount; ++k) {
        p.statement([&] { matching = true; });
        p.statement([&] {
            // Should taking the entry fail (and be ignored), no term holds for it, rather than
            // the previous entry's fields being matched again.
            matcher.startEntry(nullptr);
            matcher.startEntry(&platform::element(source, k));
            if (k + kPrefetchAhead <= sourceCount)
                matcher.prefetch(platform::element(source, k + kPrefetchAhead));
        });
        // Once one term fails the entry is out; the later terms cannot bring it back.
        for (std::size_t i = 0; i < prepared.size(); ++i) {
            if (p.test([&] { return !matcher.holds(i); })) {
                p.statement([&] { matching = false; });
                break;
            }
        }
        if (p.test([&] { return matching; })) {
            p.statement([&] { resultCount = platform::add16(resultCount, 1); });
            p.statement([&] { results.resize(platform::slotsFor(resultCount)); });
            for (const CatalogFieldEntry& f : kCatalogFields)
                p.statement([&] {
                    f.field.set(platform::elementToChange(results, resultCount),
                                f.field.of(platform::element(source, k)));
                });
        }
    }
}
