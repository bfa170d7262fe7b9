#pragma once
// The search criteria window: one input per searchable field; OK runs the filter, Clear empties
// the inputs, Cancel/Close hides the window. It keeps its inputs while hidden.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmSearchCriteria : public QDialog {
    Q_OBJECT
public:
    // The first access loads the window (Form_Load fills the two lists).
    static frmSearchCriteria* instance();
    static bool isLoaded();
    static void unload();

    QComboBox* cboCategory = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtAuthor = nullptr;
    QLineEdit* txtEmail = nullptr;
    QComboBox* cboRating = nullptr;
    QLineEdit* txtDescription = nullptr;
    QLineEdit* txtReview = nullptr;
    QPushButton* cmdApplyFilter = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdCloseForm = nullptr;

    void Form_Load();
    void cmdApplyFilter_Click();
    void cmdClear_Click();
    void cmdCloseForm_Click();

private:
    frmSearchCriteria();
    ~frmSearchCriteria() override;
};
