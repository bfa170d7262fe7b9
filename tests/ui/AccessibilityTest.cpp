// The windows as a screen reader sees them, through the same accessibility interface that the
// desktop's screen readers read: every control named, the list named by its caption and count and
// its lines describing their installed state, the pictures described, the dialogs' messages as
// their descriptions. And the keyboard: Esc cancels the progress window, an Alt+letter that no
// control claims types nothing, and a large desktop font clips no caption.
#include "search/SearchFixture.h"
#include "support/ModalAnswer.h"
#include "support/TestRegistry.h"
#include "ui/InstallFixture.h"

#include "errors/LibErr_ErrorLibrary.h"
#include "platform/gui/MsgBox.h"
#include "platform/gui/ShellWindows.h"
#include "ui/frmDlgErrMessage.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>

using namespace testsupport;
using searchfixture::search;
using searchfixture::startWithCatalog;

namespace {

// Qt's accessibility cache owns the interface, so callers must not delete it. The result is null
// when Qt has no interface for the object.
QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// The placeholder turns a missing interface into a readable mismatch in QCOMPARE instead of a null
// dereference.
QString nameOf(QObject* object) {
    QAccessibleInterface* a = accessible(object);
    return a ? a->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// Expected values elsewhere depend on these records: the count of three appears in the list's
// name, "dra" has to match two of the names and "boxes" one, and the search window test selects
// the category Puzzle. Changing a record means changing those rows too.
std::vector<CatalogRecord> catalog() {
    return {searchfixture::entry("Action", "Dragon Lair", "John Smith", "", "2"),
            searchfixture::entry("Puzzle", "Boxes", "Cat", "", "10"),
            searchfixture::entry("Action", "Drake", "Pete Stone", "", "10")};
}

// Searches by object name, because the test holds only the ShellWindows object. Hidden windows are
// found as well, so the caller checks visibility itself; null means that no such window exists.
QWidget* progressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ShellProgressWindow"))
            return w;
    return nullptr;
}

// Every caption a window shows (labels, buttons, the check box) whose text needs more room than
// its control has: "<text>: needs WxH, has WxH".
QStringList clippedCaptions(QWidget* window) {
    QStringList clipped;
    const auto check = [&](QWidget* w, const QString& text) {
        // The size hint is the room the text needs in the control's current font. A label that
        // needs 60x13 but is 50x13 is reported as "Name: needs 60x13, has 50x13". Controls without
        // text, such as pictures, have no caption to clip and are passed over.
        const QSize need = w->sizeHint();
        if (!text.isEmpty() && (need.width() > w->width() || need.height() > w->height()))
            clipped << QStringLiteral("%1: needs %2x%3, has %4x%5")
                           .arg(text)
                           .arg(need.width())
                           .arg(need.height())
                           .arg(w->width())
                           .arg(w->height());
    };
    for (QLabel* l : window->findChildren<QLabel*>())
        check(l, l->text());
    // QAbstractButton is the common base of push buttons and check boxes, so one search finds
    // both.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        check(b, b->text());
    return clipped;
}

} // namespace

// Most cases are table-driven: a function ending in _data fills rows, and Qt Test runs the
// function of the same name once for each row, with init() and cleanup() around every run. No row
// may therefore rely on windows or globals left by the one before it.
class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetProgram();
        // A failed check in init() makes Qt Test skip the test function, so no case runs without a
        // usable folder.
        QVERIFY(mDir.isValid());
    }
    void cleanup() {
        resetProgram();
        // The environment belongs to the whole process, so a value left here would reach the cases
        // that follow.
        qunsetenv("WINEPREFIX");
    }

    void mainWindowControlsAreNamed_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        // Qt Test requires each value to have its column's type, so the role enumerators are
        // converted to int, here and in the rows below.
        const int text = QAccessible::EditableText;
        QTest::newRow("name box") << "txtName"
                                  << "Name" << text;
        QTest::newRow("author box") << "txtAuthor"
                                    << "Author" << text;
        QTest::newRow("email box") << "txtEmail"
                                   << "Email" << text;
        QTest::newRow("category box") << "txtCategory"
                                      << "Category" << text;
        QTest::newRow("description box") << "txtDescription"
                                         << "Description" << text;
        QTest::newRow("rating box") << "txtRating"
                                    << "Rating" << text;
        QTest::newRow("review box") << "txtReview"
                                    << "Review" << text;
        // The name joins the caption above the list with the number of lines, here the three
        // records of catalog().
        QTest::newRow("list") << "lstName"
                              << "All Levels, 3 entries" << int(QAccessible::List);
        QTest::newRow("cover") << "pbxCover"
                               << "Cover" << int(QAccessible::Graphic);
        QTest::newRow("search") << "cmdSearch"
                                << "Search" << int(QAccessible::Button);
        QTest::newRow("uninstall") << "cmdUninstall"
                                   << "Uninstall" << int(QAccessible::Button);
        QTest::newRow("all in list") << "chkAllInList"
                                     << "All In List" << int(QAccessible::CheckBox);
        QTest::newRow("exit") << "cmdExit"
                              << "Exit" << int(QAccessible::Button);
    }
    void mainWindowControlsAreNamed() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, role);
        frmMainForm* f = startWithCatalog(mDir, catalog());
        const std::map<QString, QWidget*> controls = {{"txtName", f->txtName},
                                                      {"txtAuthor", f->txtAuthor},
                                                      {"txtEmail", f->txtEmail},
                                                      {"txtCategory", f->txtCategory},
                                                      {"txtDescription", f->txtDescription},
                                                      {"txtRating", f->txtRating},
                                                      {"txtReview", f->txtReview},
                                                      {"lstName", f->lstName},
                                                      {"pbxCover", f->pbxCover},
                                                      {"cmdSearch", f->cmdSearch},
                                                      {"cmdUninstall", f->cmdUninstall},
                                                      {"chkAllInList", f->chkAllInList},
                                                      {"cmdExit", f->cmdExit}};
        // at() throws for a key that is not in the map, so a row with a misspelt control cannot
        // pass unnoticed.
        QAccessibleInterface* a = accessible(controls.at(control));
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), name);
        QCOMPARE(int(a->role()), role);
        if (control == QLatin1String("pbxCover"))
            QCOMPARE(a->text(QAccessible::Description),
                     QStringLiteral("The cover picture of the collection"));
        // The captions themselves stay as they were.
        QCOMPARE(f->Label6->text(), QStringLiteral("Email"));
    }

    // The main window is a frame named by its caption, as a screen reader expects a program's
    // main window.
    void mainWindowIsAFrameNamedByItsCaption() {
        frmMainForm* f = startWithCatalog(mDir, catalog());
        // The title is changed after the window has been created, so the name has to follow the
        // current caption and not one remembered from loading.
        f->setWindowTitle(QStringLiteral("Lanternfall Levels"));
        QAccessibleInterface* a = accessible(f);
        QVERIFY(a);
        QCOMPARE(int(a->role()), int(QAccessible::Window));
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Lanternfall Levels"));
    }

    // The list's name follows its caption and count whenever it is filled again.
    void listIsNamedByCaptionAndCount_data() {
        QTest::addColumn<QString>("name"); // typed into the search window's name box
        QTest::addColumn<bool>("reset");   // Reset clicked afterwards
        QTest::addColumn<QString>("listName");
        // "dra" has to find Dragon Lair and Drake whatever the case of the letters, and leave out
        // Boxes. The next row covers the singular "entry", and the one after it an empty list.
        QTest::newRow("two matches") << "dra" << false << "Search Results, 2 entries";
        QTest::newRow("one match") << "boxes" << false << "Search Results, 1 entry";
        QTest::newRow("no match") << "zzz" << false << "Search Results, 0 entries";
        // The search first empties the list, so the three entries can only come from Reset filling
        // it again.
        QTest::newRow("reset") << "zzz" << true << "All Levels, 3 entries";
    }
    void listIsNamedByCaptionAndCount() {
        QFETCH(QString, name);
        QFETCH(bool, reset);
        QFETCH(QString, listName);
        frmMainForm* f = startWithCatalog(mDir, catalog());
        search([&](frmSearchCriteria* s) {
            searchfixture::typeInto(s->txtName, name);
            // Return alone has to start the search; no button is clicked.
            QTest::keyClick(s->txtName, Qt::Key_Return);
        });
        // Polls while events run, so results that arrive a little later still count. The wait also
        // matters for the reset row: the list starts out with the very name expected there, so
        // Reset must not be clicked before the search has taken effect.
        QTRY_COMPARE(f->lblSearchResults->text(), QStringLiteral("Search Results"));
        if (reset)
            QTest::mouseClick(f->cmdReset, Qt::LeftButton);
        // Runs work still queued by the search or the reset, so the name is read once the list has
        // settled.
        QCoreApplication::processEvents();
        QCOMPARE(nameOf(f->lstName), listName);
    }

    // Each line is read with its entry's state ("First, installed in Levels\\PACK1": the folder
    // as it stands in the levels folder) and describes where it is installed.
    void listLinesDescribeTheirInstalledState() {
        installfixture::Site site;
        site.setUp(installfixture::Site::standardConfig());
        // The entry says Pack1 while the folder is PACK1: the two have to match without regard to
        // case, and the text read out takes the spelling found on disk.
        QVERIFY(QDir().mkpath(site.levels() + QStringLiteral("/PACK1")));
        // A folder with the entry's exact spelling, but directly under the application folder. The
        // description must still name the one in the levels folder.
        QVERIFY(QDir().mkpath(site.app() + QStringLiteral("/Pack1")));
        // The entry Own names this existing folder, yet its line is expected to carry no installed
        // state. It differs from the others by the P in its last field, so an existing folder
        // alone is not enough.
        QVERIFY(QDir().mkpath(site.levels() + QStringLiteral("/Setup")));
        frmMainForm* f =
            installfixture::Site::showList({installfixture::entry("First", "Pack1", "D"),
                                            installfixture::entry("Second", "Pack2", "D"),
                                            installfixture::entry("Own", "Setup", "P")});
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QAccessibleInterface* list = accessible(f->lstName);
        // Qt presents a list view to screen readers as a table with one column, which is why the
        // lines are fetched below as cells of column 0.
        QVERIFY(list && list->tableInterface());
        // The test clicks no line, so the first one is expected to be selected as soon as the list
        // is shown.
        const struct {
            QString name;
            QString description;
            bool selected;
        } lines[] = {{QStringLiteral("First, installed in Levels\\PACK1"),
                      QStringLiteral("installed in ") + site.levels() + QStringLiteral("/PACK1"),
                      true},
                     {QStringLiteral("Second"), QString(), false},
                     {QStringLiteral("Own"), QString(), false}};
        for (int row = 0; row < 3; ++row) {
            QAccessibleInterface* line = list->tableInterface()->cellAt(row, 0);
            QVERIFY(line);
            QCOMPARE(line->text(QAccessible::Name), lines[row].name);
            QCOMPARE(line->text(QAccessible::Description), lines[row].description);
            // The state flag is a one-bit integer field; QCOMPARE needs the same type on both
            // sides, hence the conversion to bool.
            QCOMPARE(bool(line->state().selected), lines[row].selected);
        }
    }

    void searchWindowControlsAreNamed_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        const int text = QAccessible::EditableText;
        const int combo = QAccessible::ComboBox;
        const int button = QAccessible::Button;
        QTest::newRow("category") << "cboCategory"
                                  << "Category" << combo;
        QTest::newRow("name") << "txtName"
                              << "Name" << text;
        QTest::newRow("author") << "txtAuthor"
                                << "Author" << text;
        QTest::newRow("email") << "txtEmail"
                               << "Author's Email" << text;
        QTest::newRow("rating") << "cboRating"
                                << "Rating" << combo;
        QTest::newRow("description") << "txtDescription"
                                     << "Description" << text;
        QTest::newRow("review") << "txtReview"
                                << "Review" << text;
        // An editable combo box contains a line edit that is an accessible object of its own and
        // can take the focus, so it needs the label's name too. "cboCategory text" is only a key
        // in the test's map, not an object name.
        QTest::newRow("category's text") << "cboCategory text"
                                         << "Category" << text;
        QTest::newRow("OK") << "cmdApplyFilter"
                            << "OK" << button;
        QTest::newRow("Clear") << "cmdClear"
                               << "Clear" << button;
        QTest::newRow("Cancel/Close") << "cmdCloseForm"
                                      << "Cancel/Close" << button;
    }
    void searchWindowControlsAreNamed() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, role);
        startWithCatalog(mDir, catalog());
        frmSearchCriteria* s = frmSearchCriteria::instance();
        // Called directly because this test never shows the window; the names have to be there
        // without it being visible.
        s->Form_Load();
        // A combo box holding a value is still named by its label; the value is its value.
        s->cboCategory->setCurrentIndex(s->cboCategory->findText(QStringLiteral("Puzzle")));
        // Checks the setup: findText() gives -1 for a missing entry, which would leave nothing
        // selected and make the value check below meaningless.
        QCOMPARE(s->cboCategory->currentText(), QStringLiteral("Puzzle"));
        const std::map<QString, QWidget*> controls = {
            {"cboCategory", s->cboCategory},       {"txtName", s->txtName},
            {"txtAuthor", s->txtAuthor},           {"txtEmail", s->txtEmail},
            {"cboRating", s->cboRating},           {"txtDescription", s->txtDescription},
            {"txtReview", s->txtReview},           {"cboCategory text", s->cboCategory->lineEdit()},
            {"cmdApplyFilter", s->cmdApplyFilter}, {"cmdClear", s->cmdClear},
            {"cmdCloseForm", s->cmdCloseForm}};
        QAccessibleInterface* a = accessible(controls.at(control));
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), name);
        QCOMPARE(int(a->role()), role);
        // For the combo box, name and value must stay apart: "Category" is the name and "Puzzle"
        // the value. It must also report itself as editable and offer the action with which a
        // screen reader opens its list.
        if (control == QLatin1String("cboCategory")) {
            QCOMPARE(a->text(QAccessible::Value), QStringLiteral("Puzzle"));
            QVERIFY(a->state().editable);
            QVERIFY(a->actionInterface());
            QVERIFY(a->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::showMenuAction()));
        }
    }

    // The run-time error's dialog: its message is its description, its text box and its icon are
    // named.
    void errorDialogDescribesItsMessageAndIcon_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("meaning");
        // The number serves twice in the test: as the icon requested through giDlgIcon and as the
        // index of the picture that is then checked.
        QTest::newRow("stop") << 1 << "Error";
        QTest::newRow("question") << 2 << "Question";
        QTest::newRow("exclamation") << 3 << "Warning";
        QTest::newRow("i") << 4 << "Information";
    }
    void errorDialogDescribesItsMessageAndIcon() {
        QFETCH(int, icon);
        QFETCH(QString, meaning);
        // The dialog takes its content from these globals. They are set before instance() because
        // the checks read the dialog straight afterwards, with no further call to fill it.
        gsDlgTitle = QStringLiteral("Program Runtime Error");
        gsDlgMessage = QStringLiteral("Error No. : 53\r\nError Desc. : File not found");
        giDlgButton = {3, 4, 5};
        giDlgIcon = static_cast<int16_t>(icon);
        giDlgFocusButton = 0;
        frmDlgErrMessage* dlg = frmDlgErrMessage::instance();
        QAccessibleInterface* a = accessible(dlg);
        QCOMPARE(int(a->role()), int(QAccessible::Dialog));
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Program Runtime Error"));
        const QString description = a->text(QAccessible::Description);
        // The two lines are looked for separately, so the test does not depend on how the line
        // break between them appears in the description.
        QVERIFY2(description.contains(QStringLiteral("Error No. : 53")) &&
                     description.contains(QStringLiteral("Error Desc. : File not found")),
                 qPrintable(description));
        QCOMPARE(nameOf(dlg->txtDialogMsg), QStringLiteral("Message"));
        QCOMPARE(nameOf(dlg->img_DlgIcon[icon]), meaning);
        QCOMPARE(int(accessible(dlg->img_DlgIcon[icon])->role()), int(QAccessible::Graphic));
        // Dropped so that the next row's instance() starts from that row's globals.
        frmDlgErrMessage::unload();
    }

    // A message box's icon is named by what it means, and its message is its description.
    void messageBoxIconIsNamed_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("meaning");
        QTest::newRow("stop") << int(MB_ICONSTOP) << "Error";
        QTest::newRow("question") << int(MB_ICONQUESTION) << "Question";
        QTest::newRow("exclamation") << int(MB_ICONEXCLAMATION) << "Warning";
        QTest::newRow("information") << int(MB_ICONINFORMATION) << "Information";
    }
    void messageBoxIconIsNamed() {
        QFETCH(int, style);
        QFETCH(QString, meaning);
        QStringList names;
        int role = 0;
        QString description;
        // The handler is queued before MsgBox() is called, because that call blocks until the box
        // is answered. It only collects values and leaves the checks for later: a failed check
        // inside it would return before the click and leave the box open.
        answerWith([&](QWidget* box) {
            for (QLabel* l : box->findChildren<QLabel*>())
                if (!l->pixmap().isNull())
                    names << nameOf(l);
            QAccessibleInterface* a = accessible(box);
            role = a->role();
            description = a->text(QAccessible::Description);
            // This click ends the box and lets MsgBox() return; what was read must be in the local
            // variables by then.
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        });
        MsgBox(QStringLiteral("Click OK when the installation is complete"), MB_OK | style,
               QStringLiteral("Continue"));
        // Only labels with a picture were collected, so comparing the whole list also fails when
        // the box has no icon or more than one.
        QCOMPARE(names, QStringList{meaning});
        QCOMPARE(role, int(QAccessible::AlertMessage));
        QCOMPARE(description, QStringLiteral("Click OK when the installation is complete"));
    }

    // The progress window is a dialog with a named bar; Esc and the close command press Cancel.
    void progressWindowCancelsFromTheKeyboard_data() {
        QTest::addColumn<bool>("escape"); // else the system close command
        QTest::newRow("Esc") << true;
        QTest::newRow("close command") << false;
    }
    void progressWindowCancelsFromTheKeyboard() {
        QFETCH(bool, escape);
        ShellWindows windows;
        // The delay is a static setting. At 0 the window has to be up when beginProgress()
        // returns, which the visibility check relies on.
        ShellWindows::setProgressDelay(0);
        windows.beginProgress(QStringLiteral("Copying..."), false);
        QWidget* window = progressWindow();
        // Set before the first check, because a failing check returns at once and would leave the
        // delay at 0 for later cases.
        ShellWindows::setProgressDelay(500);
        QVERIFY(window && window->isVisible());
        // The application has a focus widget only while one of its windows is active, and the Esc
        // branch asks for it.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QAccessibleInterface* a = accessible(window);
        QCOMPARE(int(a->role()), int(QAccessible::Dialog));
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Copying..."));
        QProgressBar* bar = window->findChild<QProgressBar*>();
        QCOMPARE(nameOf(bar), QStringLiteral("Progress"));
        QCOMPARE(int(accessible(bar)->role()), int(QAccessible::ProgressBar));
        // The starting point: without it, the false expected further down could have been there
        // before anything was cancelled.
        QVERIFY(windows.keepGoing());
        if (escape) {
            // A real key press goes to the focused control, so Esc has to work from there. The
            // window itself stands in when nothing has the focus.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : window, Qt::Key_Escape);
        } else {
            // Takes the same path as the title bar's close button. It has to count as Cancel
            // without hiding the window.
            window->close();
        }
        QVERIFY(!windows.keepGoing());
        // The window stays until the operation has ended.
        QVERIFY(window->isVisible());
        // Cancelling only makes keepGoing() answer false; it is this call that takes the window
        // down.
        windows.endProgress();
        QVERIFY(!window->isVisible());
    }

    // Alt+letter that no control claims types nothing; the window's own access keys still work.
    void unclaimedAltLetterTypesNothing_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys"); // letters pressed with Alt (capitals with Shift too)
        QTest::addColumn<QString>("left"); // what the field holds afterwards
        // Each letter is pressed on its own with Alt. If the letters were typed, the box would end
        // up holding more than "tower", for example "towerarden".
        QTest::newRow("name box") << "txtName"
                                  << "arden"
                                  << "tower";
        QTest::newRow("category box") << "cboCategory"
                                      << "arden"
                                      << "tower";
        // Capital letters make the test add Shift to Alt, a combination that must not type
        // anything either.
        QTest::newRow("rating box, with Shift") << "cboRating"
                                                << "ARDEN"
                                                << "tower";
        // The counterpart to the rows above: L belongs to Clear, so the same kind of key press
        // must empty the box.
        QTest::newRow("Alt+L presses Clear") << "txtName"
                                             << "l"
                                             << "";
    }
    void unclaimedAltLetterTypesNothing() {
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QString, left);
        startWithCatalog(mDir, catalog());
        // Stays in place when the handler ends early or never runs, so the final comparison fails
        // instead of passing on an empty string.
        QString held = QStringLiteral("<not reached>");
        search([&](frmSearchCriteria* s) {
            // A failed check returns from the handler at once. The guard closes the search window
            // on every way out, so it does not stay open after a failure.
            const auto close =
                qScopeGuard([s] { QTest::mouseClick(s->cmdCloseForm, Qt::LeftButton); });
            QVERIFY(QTest::qWaitForWindowActive(s));
            // The combo boxes are typed into through their inner line edits, so all three fields
            // can be handled as a QLineEdit.
            QLineEdit* box = field == QLatin1String("txtName")       ? s->txtName
                             : field == QLatin1String("cboCategory") ? s->cboCategory->lineEdit()
                                                                     : s->cboRating->lineEdit();
            searchfixture::typeInto(box, QStringLiteral("tower"));
            // Through the window, as the key comes from the keyboard: shortcuts first.
            for (QChar c : keys)
                QTest::keyClick(s->windowHandle(), static_cast<char>(c.unicode()),
                                c.isUpper() ? Qt::AltModifier | Qt::ShiftModifier
                                            : Qt::KeyboardModifiers(Qt::AltModifier));
            // A claimed access key clicks its button a moment later, as a click shows.
            QTRY_COMPARE(box->text(), left);
            // Copied while the window is still open, since the guard closes it as soon as the
            // handler ends.
            held = box->text();
        });
        // A failed check in the handler leaves only the handler, not this function, so the result
        // is compared once more out here.
        QCOMPARE(held, left);
    }

    // With a large desktop font the search window keeps the design font, as the main window does,
    // so no caption is clipped.
    void largeDesktopFontClipsNoCaption() {
        const QFont desktop = QApplication::font();
        QFont large = desktop;
        large.setPointSizeF(14);
        // Set before the windows are created, so that they would pick up the 14 points if they did
        // not choose a font of their own.
        QApplication::setFont(large);
        startWithCatalog(mDir, catalog());
        frmSearchCriteria* s = frmSearchCriteria::instance();
        s->show();
        const bool exposed = QTest::qWaitForWindowExposed(s);
        // Everything is measured first and checked only after the desktop font is back. A failing
        // check returns immediately and would otherwise leave the large font in place for the
        // cases that follow.
        const QStringList clipped = clippedCaptions(s);
        const qreal used = s->font().pointSizeF();
        const qreal mainUsed = frmMainForm::instance()->font().pointSizeF();
        QApplication::setFont(desktop);
        QVERIFY(exposed);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        QCOMPARE(used, mainUsed);
        // Equal sizes alone would also pass if both windows had taken 14 points, so the size is
        // limited to 8. The lower bound matters because pointSizeF() gives -1 for a font set in
        // pixels.
        QVERIFY(used > 0 && used <= 8.0);
    }

private:
    // One folder serves every case of the class and is removed with the test object, so files
    // written by one case are still there for the next.
    QTemporaryDir mDir;
};

// Registers a factory and not an object, so the test class and its folder are created only after
// main() has set up the QApplication.
QUILL_TEST(AccessibilityTest)
#include "AccessibilityTest.moc"
