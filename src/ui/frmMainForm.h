#pragma once
// The main window: the list of catalog entries, the detail boxes of the selected one, the cover
// and background pictures, and the Search, Reset, Install, Uninstall and Exit buttons.

#include "ui/DetailBoxes.h"
#include "ui/FirstPlacement.h"
#include "ui/FormHolder.h"
#include "ui/NameListBox.h"

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class frmMainForm : public QWidget {
    Q_OBJECT
public:
    // The first access loads the window (Form_Load runs before it is shown).
    static frmMainForm* instance();
    static bool isLoaded();
    static void unload();

    QLabel* lblSearchResults = nullptr;
    NameListBox* lstName = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdInstall = nullptr;
    QPushButton* cmdUninstall = nullptr;
    QCheckBox* chkAllInList = nullptr;
    QPushButton* cmdExit = nullptr;
    QLabel* Label1 = nullptr; // "Category"
    QLabel* Label2 = nullptr; // "Name"
    QLabel* Label3 = nullptr; // "Review"
    QLabel* Label4 = nullptr; // "Description"
    QLabel* Label5 = nullptr; // "Rating"
    QLabel* Label6 = nullptr; // "Email"
    QLabel* Label7 = nullptr; // "Author"
    QLineEdit* txtName = nullptr;
    QLineEdit* txtAuthor = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtCategory = nullptr;
    QPlainTextEdit* txtDescription = nullptr;
    QLineEdit* txtRating = nullptr;
    QPlainTextEdit* txtReview = nullptr;
    QLabel* pbxCover = nullptr;

    // The window's background picture (drawn at natural size from the top-left, behind all).
    QPixmap Picture;

    // The background number of a start: n = Int(count * r + 1), the product and the sum taken in
    // double precision, rounded down and stored as a 16-bit integer (error 6 outside its range).
    // r is uniform in [0, 1), so a count of 1 or more gives 1..count and a count of 0 gives 1.
    static int16_t BackgroundNumber(int16_t count, float r);
    // Loads a picture file named by a program path: error 53 when it does not exist, 75 when it
    // cannot be read, 481 when it holds no picture.
    static QPixmap LoadPicture(const QString& programPath);

    void Form_Load();
    void lstName_Click();
    void cmdSearch_Click();
    void cmdReset_Click();
    void cmdExit_Click();
    void cmdInstall_Click();
    void cmdUninstall_Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class ui::FormHolder<frmMainForm>;
    using Holder = ui::FormHolder<frmMainForm>;
    frmMainForm();
    ~frmMainForm() override;
    void createControls();
    // Centres the window on its screen; returns the outer size it reckoned with.
    QSize centreOnScreen();
    // A value wider than its box shows whole in the box's tooltip (at most this many characters);
    // a value that fits has none.
    static constexpr int kWholeValueChars = 2000;
    // The single-line boxes as lstName_Click fills them: name, category, author, email, rating.
    std::vector<ui::DetailLine> mDetailLines;

    // Placed in the middle of the screen on the first show.
    ui::FirstPlacement mPlacement{[this] { return centreOnScreen(); }};
};
