// The OK button of the search window: collect the criteria into search terms, hide the window,
// select every catalog entry that holds all terms, and list the results in the main window.
#include "ui/frmSearchCriteria.h"

#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "platform/Elements.h"
#include "platform/RuntimeError.h"
#include "platform/Strings.h"
#include "search/GEN_Filter.h"
#include "search/GEN_ParseStringIntoSearchArray.h"
#include "ui/frmMainForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {
// How many entries ahead the matcher is told of the entry it will meet.
constexpr int kPrefetchAhead = 16;
} // namespace

void frmSearchCriteria::cmdApplyFilter_Click() {
    errors::Protocol p(QStringLiteral("frmSearchCriteria"), QStringLiteral("cmdApplyFilter_Click"));
    QString text;
    QString criterion;
    QString term;
    GEN_PreparedTerm next;
    std::vector<GEN_PreparedTerm> prepared;
    const GEN_Lowerer lowerer;
    GEN_EntryMatcher matcher(lowerer);
    bool matching = false;

    // A whole-text criterion (category, rating): one term.
    auto collectWhole = [&](QComboBox* input, const QString& name) {
        p.statement([&] { text = platform::Trim(input->currentText()); });
        if (p.test([&] { return !text.isEmpty(); }))
            GEN_AppendSearchTerm(p, name, text);
    };
    // A free-text criterion: split at its commas.
    auto collectSplit = [&](QLineEdit* input, const QString& name) {
        p.statement([&] { text = platform::Trim(input->text()); });
        if (p.test([&] { return !text.isEmpty(); }))
            p.statement([&] { GEN_ParseStringIntoSearchArray(name, text); });
    };

    p.run([&] {
        p.statement([&] { GLBL_ResetArray(gSearchTerms); });
        p.statement([&] { giSearchTermCount = 0; });

        // The criteria, in the order of the inputs.
        collectWhole(cboCategory, QStringLiteral("Category"));
        collectSplit(txtName, QStringLiteral("Name"));
        collectSplit(txtAuthor, QStringLiteral("Author"));
        collectSplit(txtEmail, QStringLiteral("Email"));
        collectWhole(cboRating, QStringLiteral("Rating"));
        collectSplit(txtDescription, QStringLiteral("Description"));
        collectSplit(txtReview, QStringLiteral("Review"));

        // Everything below runs with the window hidden.
        p.statement([&] { hide(); });

        // The results are drawn afresh from the whole catalog.
        p.statement([&] { GLBL_ResetArray(gResultRecords); });
        p.statement([&] { giResultCount = 0; });

        // The criterion and the lowered text of a term are the same for every entry, so each
        // term is read, resolved to its field and lowered once for the search.
        p.statement([&] {
            prepared.clear();
            prepared.reserve(platform::slotsFor(std::max<int16_t>(giSearchTermCount, 0)));
        });
        for (int i = 1; i <= giSearchTermCount; ++i) {
            p.statement([&] { criterion = platform::element(gSearchTerms, i).Criterion; });
            p.statement([&] { term = platform::element(gSearchTerms, i).Term; });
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
        for (int k = 1; k <= giAllCount; ++k) {
            p.statement([&] { matching = true; });
            p.statement([&] {
                // Should taking the entry fail (and be ignored), no term holds for it, rather
                // than the previous entry's fields being matched again.
                matcher.startEntry(nullptr);
                matcher.startEntry(&platform::element(gAllRecords, k));
                if (k + kPrefetchAhead <= giAllCount)
                    matcher.prefetch(platform::element(gAllRecords, k + kPrefetchAhead));
            });
            // Once one term fails the entry is out; the later terms cannot bring it back.
            for (std::size_t i = 0; i < prepared.size(); ++i) {
                if (p.test([&] { return !matcher.holds(i); })) {
                    p.statement([&] { matching = false; });
                    break;
                }
            }
            if (p.test([&] { return matching; })) {
                p.statement([&] { giResultCount = platform::add16(giResultCount, 1); });
                p.statement([&] { gResultRecords.resize(platform::slotsFor(giResultCount)); });
                for (const CatalogFieldEntry& f : kCatalogFields)
                    p.statement([&] {
                        platform::elementToChange(gResultRecords, giResultCount).*(f.field) =
                            platform::element(gAllRecords, k).*(f.field);
                    });
            }
        }

        // The main list shows the results.
        p.statement([&] { GLBL_ResetArray(gListRecords); });
        p.statement([&] { giListCount = 0; });
        p.statement([&] { GEN_CopyResultToListRecords(); });
        p.statement([&] { GEN_FillNameList(); });

        // The heading says what the list shows.
        p.statement([&] {
            frmMainForm::instance()->lblSearchResults->setText(QStringLiteral("Search Results"));
        });
    });
}
