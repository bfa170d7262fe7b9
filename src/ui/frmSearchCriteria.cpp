#include "ui/frmSearchCriteria.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "platform/Elements.h"
#include "platform/gui/ProgramIcon.h"
#include "platform/gui/Twips.h"
#include "ui/DesignFont.h"
#include "ui/LabelledComboBox.h"
#include "ui/UnclaimedAltKeys.h"
#include "ui/frmMainForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

namespace {
QLabel* newBorderedLabel(const QString& text, QWidget* parent, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setIndent(3);
    label->setGeometry(place);
    return label;
}

// The longest free-text criterion: the splitting into terms counts positions in 16 bits, and a
// comma at position 32,767 would put the position after it out of range, an error that no answer
// gets past. One character less keeps every text that a box can hold searchable.
constexpr int kLongestCriterion = 32766;

QLineEdit* newTextBox(QWidget* parent, const QRect& place) {
    auto* box = new QLineEdit(parent);
    box->setMaxLength(kLongestCriterion);
    box->setGeometry(place);
    return box;
}

// An editable drop-down whose list sorts itself as text, whatever the order items come in.
// Typing never adds an item and never completes the text by itself.
QComboBox* newDropDown(QWidget* parent, const QRect& place, QStandardItemModel*& items) {
    auto* combo = new ui::LabelledComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setDuplicatesEnabled(true);
    items = new QStandardItemModel(0, 1, combo);
    auto* sorted = new QSortFilterProxyModel(combo);
    sorted->setSourceModel(items);
    sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    sorted->setDynamicSortFilter(true);
    sorted->sort(0, Qt::AscendingOrder);
    combo->setModel(sorted);
    combo->setCurrentIndex(-1);
    combo->setGeometry(place);
    return combo;
}

QPushButton* newButton(const QString& caption, QWidget* parent, const QRect& place) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(place);
    return button;
}
} // namespace

frmSearchCriteria* frmSearchCriteria::instance() {
    return Holder::loadOnce();
}

bool frmSearchCriteria::isLoaded() {
    return Holder::held();
}

void frmSearchCriteria::unload() {
    delete Holder::detach();
}

frmSearchCriteria::frmSearchCriteria() : QDialog(nullptr) {
    createControls();
}

frmSearchCriteria::~frmSearchCriteria() {
    Holder::forget(this);
}

void frmSearchCriteria::createControls() {
    using gui::twipsRect;
    setWindowTitle(QStringLiteral("Search/Filter Criteria"));
    setWindowIcon(gui::programIcon());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(gui::toPixelsX(6165), gui::toPixelsY(3495));
    // The same font rule as the main window: a large desktop font would clip the captions.
    ui::keepDesignFont(this);

    // Created in tab order; the labels take no focus.
    Label1 = newBorderedLabel(QStringLiteral("Category"), this, twipsRect(120, 240, 1575, 255));
    cboCategory = newDropDown(this, twipsRect(1785, 240, 4155, 315), mCategoryItems);
    Label8 = newBorderedLabel(QStringLiteral("Name"), this, twipsRect(120, 600, 1575, 255));
    txtName = newTextBox(this, twipsRect(1785, 600, 3915, 285));
    Label7 = newBorderedLabel(QStringLiteral("Author"), this, twipsRect(120, 960, 1575, 255));
    txtAuthor = newTextBox(this, twipsRect(1785, 960, 3915, 285));
    Label6 =
        newBorderedLabel(QStringLiteral("Author's Email"), this, twipsRect(120, 1320, 1575, 255));
    txtEmail = newTextBox(this, twipsRect(1785, 1320, 3915, 285));
    Label5 = newBorderedLabel(QStringLiteral("Rating"), this, twipsRect(120, 1680, 1575, 255));
    cboRating = newDropDown(this, twipsRect(1800, 1680, 4155, 315), mRatingItems);
    Label4 = newBorderedLabel(QStringLiteral("Description"), this, twipsRect(120, 2040, 1575, 255));
    txtDescription = newTextBox(this, twipsRect(1785, 2040, 3915, 285));
    Label3 = newBorderedLabel(QStringLiteral("Review"), this, twipsRect(120, 2400, 1575, 255));
    txtReview = newTextBox(this, twipsRect(1800, 2400, 3915, 285));
    cmdApplyFilter = newButton(QStringLiteral("&OK"), this, twipsRect(120, 2880, 1695, 375));
    cmdClear = newButton(QStringLiteral("C&lear"), this, twipsRect(2160, 2880, 1695, 375));
    cmdCloseForm =
        newButton(QStringLiteral("&Cancel/Close"), this, twipsRect(4200, 2880, 1695, 375));

    // Enter presses OK (or the button that has the focus); Esc presses Cancel/Close (reject).
    cmdApplyFilter->setDefault(true);

    // Each field is named by its label; the editable combo boxes' text fields as well, since the
    // focus goes there.
    const std::pair<QLabel*, QWidget*> labelled[] = {
        {Label1, cboCategory}, {Label8, txtName},        {Label7, txtAuthor}, {Label6, txtEmail},
        {Label5, cboRating},   {Label4, txtDescription}, {Label3, txtReview}};
    for (const auto& [label, input] : labelled) {
        label->setBuddy(input);
        if (auto* combo = qobject_cast<QComboBox*>(input))
            combo->lineEdit()->setAccessibleName(label->text());
        ui::ignoreUnclaimedAltKeys(input);
    }

    QWidget* const tabOrder[] = {cboCategory,    txtName,   txtAuthor,      txtEmail, cboRating,
                                 txtDescription, txtReview, cmdApplyFilter, cmdClear, cmdCloseForm};
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i], tabOrder[i + 1]);

    connect(cmdApplyFilter, &QPushButton::clicked, this, [this] { cmdApplyFilter_Click(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
    connect(cmdCloseForm, &QPushButton::clicked, this, [this] { cmdCloseForm_Click(); });
}

void frmSearchCriteria::clearList(QComboBox* combo, QStandardItemModel* items,
                                  QSet<QString>& listed) {
    const QString typed = combo->currentText();
    items->removeRows(0, items->rowCount());
    listed.clear();
    combo->setEditText(typed);
}

void frmSearchCriteria::addListItem(QComboBox* combo, QStandardItemModel* items,
                                    QSet<QString>& listed, const QString& text) {
    // The first item of an empty list would otherwise become the box's text.
    const QString typed = combo->currentText();
    const bool picked = combo->currentIndex() >= 0;
    items->appendRow(new QStandardItem(text));
    listed.insert(text);
    if (!picked && combo->currentIndex() >= 0) {
        combo->setCurrentIndex(-1);
        combo->setEditText(typed);
    }
}

void frmSearchCriteria::Form_Load() {
    errors::Protocol p(QStringLiteral("frmSearchCriteria"), QStringLiteral("Form_Load"));
    QString category;
    QString rating;
    p.run([&] {
        p.statement([&] { clearList(cboCategory, mCategoryItems, mCategoryListed); });
        p.statement([&] { clearList(cboRating, mRatingItems, mRatingListed); });
        // Every distinct category and rating of the whole catalog, compared exactly (letter case
        // and spaces count).
        for (int k = 1; k <= giAllCount; ++k) {
            p.statement([&] { category = platform::element(gAllRecords, k).Category; });
            p.statement([&] { rating = platform::element(gAllRecords, k).Rating; });
            if (p.test([&] { return !mCategoryListed.contains(category); }))
                p.statement(
                    [&] { addListItem(cboCategory, mCategoryItems, mCategoryListed, category); });
            if (p.test([&] { return !mRatingListed.contains(rating); }))
                p.statement([&] { addListItem(cboRating, mRatingItems, mRatingListed, rating); });
        }
    });
}

void frmSearchCriteria::cmdClear_Click() {
    cboCategory->setCurrentIndex(-1);
    cboCategory->setEditText(QString());
    txtName->setText(QString());
    txtAuthor->setText(QString());
    txtEmail->setText(QString());
    cboRating->setCurrentIndex(-1);
    cboRating->setEditText(QString());
    txtDescription->setText(QString());
    txtReview->setText(QString());
}

void frmSearchCriteria::cmdCloseForm_Click() {
    hide();
}

void frmSearchCriteria::reject() {
    cmdCloseForm_Click();
}

void frmSearchCriteria::closeEvent(QCloseEvent* event) {
    // The system close command unloads the window: the inputs are discarded, and the next
    // Search loads it again (Form_Load runs once more). The object goes once the modal display
    // that shows it has returned.
    event->accept();
    Holder::forget(this);
    hide();
    deleteLater();
}

QSize frmSearchCriteria::ExpectedOuterSize(const QSize& inner, const QSize& outer,
                                           const QSize& ownerInner, const QSize& ownerOuter) {
    if (outer != inner)
        return outer;
    return inner + (ownerOuter - ownerInner);
}

QSize frmSearchCriteria::centreOnOwner() {
    QRect owner;
    QSize outer = frameGeometry().size();
    if (frmMainForm::isLoaded()) {
        const frmMainForm* main = frmMainForm::instance();
        owner = main->frameGeometry();
        outer = ExpectedOuterSize(size(), outer, main->size(), owner.size());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        owner = screen->availableGeometry();
    }
    if (owner.isValid())
        move(frmMainForm::isLoaded() ? ui::centredPosition(owner, outer)
                                     : ui::screenPosition(owner, outer));
    return outer;
}

void frmSearchCriteria::showEvent(QShowEvent* event) {
    mPlacement.shown();
    QDialog::showEvent(event);
    // Each showing begins at the first input (a key typed goes there, never into OK).
    cboCategory->setFocus(Qt::OtherFocusReason);
}

bool frmSearchCriteria::event(QEvent* event) {
    mPlacement.event(*this, *event);
    return QDialog::event(event);
}
