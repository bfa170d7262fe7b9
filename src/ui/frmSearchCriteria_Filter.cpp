// The OK button of the search window: collect the criteria into search terms, hide the window,
// let the filter select every catalog entry that holds all terms, and list the results in the
// main window.
#include "ui/frmSearchCriteria.h"

#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "platform/Strings.h"
#include "search/GEN_FilterRecords.h"
#include "search/GEN_ParseStringIntoSearchArray.h"
#include "ui/frmMainForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

void frmSearchCriteria::cmdApplyFilter_Click() {
    errors::Protocol p(QStringLiteral("frmSearchCriteria"), QStringLiteral("cmdApplyFilter_Click"));
    QString text;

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

        // The entries of the whole catalog that hold every term.
        GEN_FilterRecords(p, gSearchTerms, giSearchTermCount, gAllRecords, giAllCount,
                          gResultRecords, giResultCount);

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
