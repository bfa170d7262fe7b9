// The OK button of the search window: collect the criteria into search terms, hide the window,
// select every catalog entry that holds all terms, and list the results in the main window.
#include "ui/frmSearchCriteria.h"

#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "platform/RuntimeError.h"
#include "platform/Strings.h"
#include "search/GEN_Filter.h"
#include "search/GEN_ParseStringIntoSearchArray.h"
#include "ui/frmMainForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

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

    // A whole-text criterion (category, rating): one term, appended as four statements.
    auto appendWhole = [&](const QString& name) {
        p.statement([&] { giSearchTermCount = platform::add16(giSearchTermCount, 1); });
        p.statement([&] { gSearchTerms.resize(static_cast<std::size_t>(giSearchTermCount) + 1); });
        p.statement(
            [&] { gSearchTerms.at(static_cast<std::size_t>(giSearchTermCount)).Criterion = name; });
        p.statement(
            [&] { gSearchTerms.at(static_cast<std::size_t>(giSearchTermCount)).Term = text; });
    };
    auto collectWhole = [&](QComboBox* input, const QString& name) {
        p.statement([&] { text = platform::Trim(input->currentText()); });
        if (p.test([&] { return !text.isEmpty(); }))
            appendWhole(name);
    };
    // A free-text criterion: split at its commas.
    auto collectSplit = [&](QLineEdit* input, const QString& name) {
        p.statement([&] { text = platform::Trim(input->text()); });
        if (p.test([&] { return !text.isEmpty(); }))
            p.statement([&] { GEN_ParseStringIntoSearchArray(name, text); });
    };

    p.run([&] {
        // 1. The term list starts empty.
        p.statement([&] { GLBL_ResetArray(gSearchTerms); });
        p.statement([&] { giSearchTermCount = 0; });

        // 2. The criteria, in the order of the inputs.
        collectWhole(cboCategory, QStringLiteral("Category"));
        collectSplit(txtName, QStringLiteral("Name"));
        collectSplit(txtAuthor, QStringLiteral("Author"));
        collectSplit(txtEmail, QStringLiteral("Email"));
        collectWhole(cboRating, QStringLiteral("Rating"));
        collectSplit(txtDescription, QStringLiteral("Description"));
        collectSplit(txtReview, QStringLiteral("Review"));

        // 3. Everything below runs with the window hidden.
        p.statement([&] { hide(); });

        // 4. The results are drawn afresh from the whole catalog.
        p.statement([&] { GLBL_ResetArray(gResultRecords); });
        p.statement([&] { giResultCount = 0; });

        // The criterion and the lowered text of a term are the same for every entry, so each
        // term is read, resolved to its field and lowered once for the search.
        p.statement([&] {
            prepared.clear();
            prepared.reserve(static_cast<std::size_t>(std::max<int16_t>(giSearchTermCount, 0)));
        });
        for (int i = 1; i <= giSearchTermCount; ++i) {
            const auto t = static_cast<std::size_t>(i);
            p.statement([&] { criterion = gSearchTerms.at(t).Criterion; });
            p.statement([&] { term = gSearchTerms.at(t).Term; });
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

        // 5. Every entry against every term; an entry that holds them all is a result.
        for (int k = 1; k <= giAllCount; ++k) {
            const auto entry = static_cast<std::size_t>(k);
            p.statement([&] { matching = true; });
            p.statement([&] {
                // Should taking the entry fail (and be ignored), no term holds for it, rather
                // than the previous entry's fields being matched again.
                matcher.startEntry(nullptr);
                matcher.startEntry(&gAllRecords.at(entry));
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
                p.statement(
                    [&] { gResultRecords.resize(static_cast<std::size_t>(giResultCount) + 1); });
                for (const CatalogFieldEntry& f : kCatalogFields)
                    p.statement([&] {
                        gResultRecords.at(static_cast<std::size_t>(giResultCount)).*(f.field) =
                            gAllRecords.at(entry).*(f.field);
                    });
            }
        }

        // 6. The main list shows the results.
        p.statement([&] { GLBL_ResetArray(gListRecords); });
        p.statement([&] { giListCount = 0; });
        p.statement([&] { GEN_CopyResultToListRecords(); });
        p.statement([&] { GEN_FillNameList(); });

        // 7. The heading says what the list shows.
        p.statement([&] {
            frmMainForm::instance()->lblSearchResults->setText(QStringLiteral("Search Results"));
        });
    });
}
