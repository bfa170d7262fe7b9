#include "core/GEN_RecordViews.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "platform/RuntimeError.h"
#include "ui/frmMainForm.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {
void copyRecords(const std::vector<CatalogRecord>& source, int16_t sourceCount,
                 std::vector<CatalogRecord>& target, int16_t& targetCount) {
    GLBL_ResetArray(target);
    target.reserve(static_cast<std::size_t>(sourceCount) + 1);
    for (int16_t k = 1; k <= sourceCount; k = platform::add16(k, 1)) {
        // A QString copy is a value copy: writing to one array never shows in another.
        target.push_back(source.at(static_cast<std::size_t>(k)));
        if (k == sourceCount)
            break; // the loop variable would leave the 16-bit range past the last entry
    }
    targetCount = sourceCount;
}
} // namespace

void GEN_CopyAllToResultRecords() {
    copyRecords(gAllRecords, giAllCount, gResultRecords, giResultCount);
}

void GEN_CopyAllToListRecords() {
    copyRecords(gAllRecords, giAllCount, gListRecords, giListCount);
}

void GEN_CopyResultToListRecords() {
    copyRecords(gResultRecords, giResultCount, gListRecords, giListCount);
}

void GEN_FillNameList() {
    frmMainForm* form = frmMainForm::instance();
    form->lstName->clear();
    form->txtCategory->clear();
    form->txtName->clear();
    form->txtAuthor->clear();
    form->txtEmail->clear();
    form->txtRating->clear();
    form->txtDescription->clear();
    form->txtReview->clear();
    // A line shows at most what the name box holds: measuring a name of megabytes for the list
    // would stall the window for many seconds.
    const int shown = form->txtName->maxLength();
    QStringList names;
    names.reserve(giListCount);
    for (int k = 1; k <= giListCount; ++k)
        names.push_back(gListRecords.at(static_cast<std::size_t>(k)).Name.left(shown));
    form->lstName->addItems(names);
    if (giListCount > 0)
        form->lstName->setCurrentRow(0);
}
