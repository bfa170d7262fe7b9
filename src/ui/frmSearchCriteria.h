#pragma once
// The search criteria window: one input per searchable field; OK runs the filter, Clear empties
// the inputs, Cancel/Close hides the window. It keeps its inputs while hidden; the system close
// command (close box, Alt+F4) unloads it, so its inputs are gone and the next Search loads it
// afresh.

#include "ui/FirstPlacement.h"
#include "ui/FormHolder.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>

class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QStandardItemModel;

class frmSearchCriteria : public QDialog {
    Q_OBJECT
public:
    // The first access loads the window (Form_Load fills the two lists).
    static frmSearchCriteria* instance();
    static bool isLoaded();
    static void unload();

    QLabel* Label1 = nullptr; // "Category"
    QComboBox* cboCategory = nullptr;
    QLabel* Label8 = nullptr; // "Name"
    QLineEdit* txtName = nullptr;
    QLabel* Label7 = nullptr; // "Author"
    QLineEdit* txtAuthor = nullptr;
    QLabel* Label6 = nullptr; // "Author's Email"
    QLineEdit* txtEmail = nullptr;
    QLabel* Label5 = nullptr; // "Rating"
    QComboBox* cboRating = nullptr;
    QLabel* Label4 = nullptr; // "Description"
    QLineEdit* txtDescription = nullptr;
    QLabel* Label3 = nullptr; // "Review"
    QLineEdit* txtReview = nullptr;
    QPushButton* cmdApplyFilter = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdCloseForm = nullptr;

    // The outer size of a window whose inner size is `inner`: its frame as the window system
    // reports it (`outer`), or, before the window manager has framed it (`outer` is still the
    // inner size), with a frame like the owner's (`ownerOuter` around `ownerInner`).
    static QSize ExpectedOuterSize(const QSize& inner, const QSize& outer, const QSize& ownerInner,
                                   const QSize& ownerOuter);

    void Form_Load();
    void cmdApplyFilter_Click();
    void cmdClear_Click();
    void cmdCloseForm_Click();

public slots:
    // Esc presses Cancel/Close.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class ui::FormHolder<frmSearchCriteria>;
    using Holder = ui::FormHolder<frmSearchCriteria>;
    frmSearchCriteria();
    ~frmSearchCriteria() override;
    void createControls();
    // Centres the window on the main window (on the screen when there is none); returns the outer
    // size it reckoned with.
    QSize centreOnOwner();
    // Adds an item to a drop-down's list, which keeps itself sorted; the text in the box stays.
    static void addListItem(QComboBox* combo, QStandardItemModel* items, QSet<QString>& listed,
                            const QString& text);
    static void clearList(QComboBox* combo, QStandardItemModel* items, QSet<QString>& listed);

    // The items of the two lists, in the order added; the drop-downs show them sorted.
    QStandardItemModel* mCategoryItems = nullptr;
    QStandardItemModel* mRatingItems = nullptr;
    // The texts each list holds, for the exact comparison of Form_Load.
    QSet<QString> mCategoryListed;
    QSet<QString> mRatingListed;
    // Placed over the main window on the first show.
    ui::FirstPlacement mPlacement{[this] { return centreOnOwner(); }};
};
