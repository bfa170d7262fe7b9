// The message dialog as a user meets it: its places on the screen, the text it shows, the
// buttons pressed by click and by Enter, and the configurations it cannot lay out.
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "errors/LibErr_ErrorLibrary.h"
#include "platform/gui/Twips.h"
#include "ui/frmDlgErrMessage.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace testsupport;

using Buttons = std::array<int16_t, 3>;
// Drives the real dialog window through its global request variables. request() fills them,
// frmDlgErrMessage::instance() then loads the form from them, and a test either inspects the
// loaded form or calls ShowModal() and checks the returned number against giDlgResult. The order
// matters: the request comes before instance(), and an answer is queued before the call that opens
// a modal window, because that call waits. For configurations that fail, the message box already
// opens inside instance(), so its answer is queued even earlier. Each test starts from
// resetProgram() and ends with the form unloaded.
Q_DECLARE_METATYPE(Buttons)

namespace {
// Sets every layout option on each call, including the two that stay 0 here, so nothing from an
// earlier request leaks into the next form. giDlgResult is left alone, which lets a test plant a
// value there first.
void request(const QString& message, Buttons buttons, int16_t icon = 0, int16_t focus = 0) {
    gsDlgTitle = QStringLiteral("Title");
    gsDlgMessage = message;
    giDlgButton = buttons;
    giDlgIcon = icon;
    giDlgFocusButton = focus;
    giDlgNoMargin = 0;
    giDlgSideButtons = 0;
}

// Expected places are written in twips like the layout's figures, but widget geometry is in
// pixels, so they are converted before comparing.
QRect twips(int left, int top, int width, int height) {
    return gui::twipsRect(left, top, width, height);
}
} // namespace

class DialogWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { resetProgram(); }
    // Tests that only inspect the form never call ShowModal(), which would unload it. Without the
    // unload here their form would still be loaded when the next test makes its request.
    void cleanup() {
        failOnUnusedAnswers();
        frmDlgErrMessage::unload();
    }

    void theWorkedExampleIsPlacedInTwips() {
        request(QStringLiteral("Short"), {3, 4, 5});
        frmDlgErrMessage* dlg = frmDlgErrMessage::instance();
        QCOMPARE(dlg->txtDialogMsg->geometry(), twips(120, 180, 3600, 480));
        // The row of three is 3 * 1,200 + 2 * 180 = 3,960 wide, as wide as the inner area, so it
        // would start at 0; the shift of 60 to the left makes that -60, and each button follows
        // 1,380 further on.
        const int lefts[3] = {-60, 1320, 2700};
        for (int i = 0; i < 3; ++i) {
            // The form is loaded but not shown, so isVisible() would be false for every child;
            // isVisibleTo() tells whether the button would appear once the form does.
            QVERIFY(dlg->cmdDlgButton[i]->isVisibleTo(dlg));
            QCOMPARE(dlg->cmdDlgButton[i]->geometry(), twips(lefts[i], 780, 1200, 360));
        }
        QCOMPARE(dlg->size(), twips(0, 0, 3960, 1200).size());
        // The 26 pixels are the caption's 18 and two borders of 4; at 15 twips per pixel the
        // window is 1,200 + 390 = 1,590 high.
        QCOMPARE(dlg->windowHeightTwips(), qRound(1200 + 26 * gui::twipsPerPixelY()));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Title"));
        QCOMPARE(dlg->cmdDlgButton[1]->text(), QStringLiteral("&Retry"));
        for (int n = 1; n <= 4; ++n)
            QVERIFY(!dlg->img_DlgIcon[n]->isVisibleTo(dlg));
        // Focus position 0 was requested, yet the third button is the one marked default before
        // the form is shown. Which button Enter presses is decided by the focus and is checked in
        // enterPressesTheFocusButton.
        QVERIFY(dlg->cmdDlgButton[2]->isDefault());
        QVERIFY(dlg->txtDialogMsg->isReadOnly());
        QCOMPARE(giDlgResult, int16_t{0});
        // No close button, no system menu, a size the user cannot change.
        QVERIFY(!(dlg->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(dlg->windowFlags() & Qt::WindowSystemMenuHint));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
    }

    // What the shown window asks of a window manager: a dialog with a title bar alone, without
    // a system menu and without the close, minimise, maximise or help buttons.
    void theWindowAsksForATitleBarAlone_data() {
        QTest::addColumn<int>("hint");
        QTest::addColumn<bool>("asked");
        QTest::newRow("title") << int(Qt::WindowTitleHint) << true;
        QTest::newRow("customised frame") << int(Qt::CustomizeWindowHint) << true;
        QTest::newRow("system menu") << int(Qt::WindowSystemMenuHint) << false;
        QTest::newRow("close button") << int(Qt::WindowCloseButtonHint) << false;
        QTest::newRow("minimise button") << int(Qt::WindowMinimizeButtonHint) << false;
        QTest::newRow("maximise button") << int(Qt::WindowMaximizeButtonHint) << false;
        QTest::newRow("help button") << int(Qt::WindowContextHelpButtonHint) << false;
    }
    void theWindowAsksForATitleBarAlone() {
        QFETCH(int, hint);
        QFETCH(bool, asked);
        request(QStringLiteral("Text"), {3, 4, 5});
        Qt::WindowFlags shown;
        answerWith([&](QWidget* modal) {
            // The flags are read from the native window handle while the dialog is open, since the
            // question is what the shown window asks for, not what the widget was given.
            QVERIFY(modal->windowHandle());
            shown = modal->windowHandle()->flags();
            QTest::mouseClick(findButton(modal, QStringLiteral("Abort")), Qt::LeftButton);
        });
        QCOMPARE(frmDlgErrMessage::instance()->ShowModal(), 3);
        // The mask separates the window type from the hint bits, so the type is compared whole and
        // the hint of the row is tested on its own.
        QCOMPARE(shown & Qt::WindowType_Mask, Qt::Dialog);
        QCOMPARE(shown.testFlag(Qt::WindowType(hint)), asked);
    }

    void theIconSitsLeftOfTheText() {
        request(QStringLiteral("Short"), {3, 4, 5}, 3);
        frmDlgErrMessage* dlg = frmDlgErrMessage::instance();
        QVERIFY(dlg->img_DlgIcon[3]->isVisibleTo(dlg));
        QVERIFY(!dlg->img_DlgIcon[1]->isVisibleTo(dlg));
        // 120 and 240 twips at 15 per pixel give 8 and 16. The text then starts at 32 * 15 + 120 +
        // 180 = 780 twips, which is 52 pixels.
        QCOMPARE(dlg->img_DlgIcon[3]->geometry(), QRect(QPoint(8, 16), QSize(32, 32)));
        QCOMPARE(dlg->txtDialogMsg->x(),
                 gui::toPixelsX(qRound(32 * gui::twipsPerPixelX() + 120 + 180)));
    }

    void aLongLineIsCutTo6600AndScrolls() {
        request(QString(200, QLatin1Char('W')), {3, 4, 5});
        frmDlgErrMessage* dlg = frmDlgErrMessage::instance();
        QCOMPARE(dlg->layoutTwips().textWidth, int16_t{6600});
        // Each full 6,600 in the measured width adds one "M" height to the box, so a line this
        // long must come out taller than the minimum of 480.
        QVERIFY(dlg->layoutTwips().textHeight > 480);
        QCOMPARE(dlg->txtDialogMsg->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void displayText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one line") << QStringLiteral("Hello") << QStringLiteral("   Hello");
        QTest::newRow("empty") << QString() << QStringLiteral("   ");
        QTest::newRow("CR LF and lone CR")
            << QStringLiteral("a\r\nb\rc") << QStringLiteral("   a\r\n    b\r\n    c");
        QTest::newRow("ends with a line break")
            << QStringLiteral("a\r\n") << QStringLiteral("   a\r\n    ");
        QTest::newRow("empty lines")
            << QStringLiteral("\r\n\r\n") << QStringLiteral("   \r\n    \r\n    ");
        QTest::newRow("a lone line feed stays in its line")
            << QStringLiteral("x\ny") << QStringLiteral("   x\ny");
    }
    // The first line is indented by three spaces and each line after a break by four. CR LF and a
    // lone CR both count as a break and come out as CR LF, so "a\r\nb\rc" becomes three lines,
    // while a lone line feed passes through unchanged.
    void displayText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        request(message, {1, 0, 0});
        frmDlgErrMessage* dlg = frmDlgErrMessage::instance();
        QCOMPARE(dlg->displayText(), shown);
        // An empty message still lays out with the minimum sizes.
        QVERIFY(dlg->layoutTwips().textWidth >= 1200);
        QVERIFY(dlg->layoutTwips().textHeight >= 480);
    }

    // The text box shows the lines of the display text, and the layout measures the same lines:
    // a line feed without a carriage return before it is shown inside its line, as a space.
    void aLoneLineFeedIsShownInsideItsLine_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QString>("measuredLike");
        QTest::newRow("inside a line")
            << QStringLiteral("x\ny") << QStringLiteral("   x y") << QStringLiteral("x y");
        QTest::newRow("after a line break")
            << QStringLiteral("a\r\n\nb") << QStringLiteral("   a\n     b")
            << QStringLiteral("a\r\n b");
        QTest::newRow("at the end of a line")
            << QStringLiteral("a\n\r\nb") << QStringLiteral("   a \n    b")
            << QStringLiteral("a \r\nb");
        QTest::newRow("many in one line") << QString(40, QLatin1Char('\n'))
                                          << QStringLiteral("   ") + QString(40, QLatin1Char(' '))
                                          << QString(40, QLatin1Char(' '));
    }
    // Lays out two messages, one with line feeds and one with spaces in their place, and expects
    // the same size from both. If the measuring counted a lone line feed as a new line, the 40
    // line feeds of the last row would make the box far too tall.
    void aLoneLineFeedIsShownInsideItsLine() {
        QFETCH(QString, message);
        QFETCH(QString, boxText);
        QFETCH(QString, measuredLike);
        request(measuredLike, {3, 4, 5});
        // Copied by value, because the form it comes from is unloaded before the second one is
        // loaded.
        const ui::DialogLayout expected = frmDlgErrMessage::instance()->layoutTwips();
        frmDlgErrMessage::unload();
        request(message, {3, 4, 5});
        frmDlgErrMessage* dlg = frmDlgErrMessage::instance();
        QCOMPARE(dlg->txtDialogMsg->toPlainText(), boxText);
        // toPlainText() puts a line feed between blocks, so the block count is one more than the
        // line feeds wanted: 2 for "   a\n     b", and 1 for the row of 40.
        QCOMPARE(dlg->txtDialogMsg->document()->blockCount(),
                 int(boxText.count(QLatin1Char('\n')) + 1));
        QCOMPARE(dlg->layoutTwips().textWidth, expected.textWidth);
        QCOMPARE(dlg->layoutTwips().textHeight, expected.textHeight);
        QCOMPARE(dlg->windowHeightTwips(), int(expected.windowHeight));
    }

    void buttonsByCount_data() {
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("one") << Buttons{3, 0, 0} << QStringList{"&Abort"};
        QTest::newRow("two") << Buttons{6, 7, 0} << QStringList{"&Yes", "&No"};
        QTest::newRow("three") << Buttons{16, 13, 20}
                               << QStringList{QStringLiteral("&Don't Save"), "C&lose",
                                              "C&lear RLimit"};
    }
    // A 0 in the request ends the row, so the number of visible buttons follows from the leading
    // non-zero caption numbers.
    void buttonsByCount() {
        QFETCH(Buttons, buttons);
        QFETCH(QStringList, captions);
        request(QStringLiteral("Text"), buttons);
        frmDlgErrMessage* dlg = frmDlgErrMessage::instance();
        QStringList shown;
        for (QPushButton* b : dlg->cmdDlgButton)
            if (b->isVisibleTo(dlg))
                shown << b->text();
        QCOMPARE(shown, captions);
        // The row is centred: the gaps left of the first and right of the last button match
        // (the three-button row sits 60 twips left of the centre).
        const QPushButton* first = dlg->cmdDlgButton[0];
        const QPushButton* last = dlg->cmdDlgButton[captions.size() - 1];
        // Moving a row 60 twips left shrinks the left gap by 60 and widens the right one by 60, so
        // the gaps differ by 120. With three buttons that is -4 and 4 pixels at 15 twips each, and
        // the offset of 8 brings the difference to 0.
        const int offset = captions.size() == 3 ? gui::toPixelsX(120) : 0;
        // QRect::right() is left + width - 1, hence the extra 1 taken off for the right gap. One
        // pixel of difference is allowed for rounding from twips.
        QVERIFY(qAbs(first->x() - (dlg->width() - last->geometry().right() - 1) + offset) <= 1);
    }

    void theClickedButtonReturnsItsCaptionNumber_data() {
        QTest::addColumn<QString>("click");
        QTest::addColumn<int>("result");
        QTest::newRow("left") << QStringLiteral("Cancel") << 2;
        QTest::newRow("middle") << QStringLiteral("Retry") << 4;
        QTest::newRow("right") << QStringLiteral("Ignore") << 5;
    }
    // The result is the caption number from the request, not the button's position: the left
    // button holds 2, so clicking it returns 2. ShowModal() also unloads the form, so any later
    // instance() starts afresh.
    void theClickedButtonReturnsItsCaptionNumber() {
        QFETCH(QString, click);
        QFETCH(int, result);
        request(QStringLiteral("Text"), {2, 4, 5});
        answerClick(click);
        QCOMPARE(frmDlgErrMessage::instance()->ShowModal(), result);
        QCOMPARE(giDlgResult, int16_t(result));
        QVERIFY(!frmDlgErrMessage::isLoaded());
    }

    void enterPressesTheFocusButton_data() {
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("result");
        QTest::newRow("position 0") << 0 << 3;
        QTest::newRow("position 1") << 1 << 4;
        QTest::newRow("position 2") << 2 << 5;
    }
    // The focus is given as a position from 0 to 2, but the result is again the caption number
    // found there: position 1 holds 4.
    void enterPressesTheFocusButton() {
        QFETCH(int, focus);
        QFETCH(int, result);
        request(QStringLiteral("Text"), {3, 4, 5}, 1, int16_t(focus));
        answerKey(Qt::Key_Return);
        QCOMPARE(frmDlgErrMessage::instance()->ShowModal(), result);
        QCOMPARE(giDlgResult, int16_t(result));
    }

    void escapeDoesNotCloseADialogWithButtons() {
        request(QStringLiteral("Text"), {3, 4, 5});
        bool stillShown = false;
        answerWith([&](QWidget* modal) {
            QTest::keyClick(modal, Qt::Key_Escape);
            // An ordinary QDialog hides at once on Escape, so visibility is read right after the
            // key and before the click that really ends the dialog.
            stillShown = modal->isVisible();
            QTest::mouseClick(findButton(modal, QStringLiteral("Retry")), Qt::LeftButton);
        });
        QCOMPARE(frmDlgErrMessage::instance()->ShowModal(), 4);
        QVERIFY(stillShown);
    }

    void theMousePointerIsAnArrowWhileShownAndRestoredAfter() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        request(QStringLiteral("Text"), {1, 0, 0});
        // Starts as a shape that is neither the arrow nor the wait cursor, so the check below
        // fails if the handler never ran.
        Qt::CursorShape during = Qt::BlankCursor;
        answerWith([&](QWidget* modal) {
            during = QApplication::overrideCursor()->shape();
            QTest::mouseClick(findButton(modal, QStringLiteral("OK")), Qt::LeftButton);
        });
        frmDlgErrMessage::instance()->ShowModal();
        QCOMPARE(during, Qt::ArrowCursor);
        // Override cursors form a stack. The wait cursor must be back on top, and a single restore
        // must then empty the stack, which shows that the dialog left no entry of its own behind.
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QApplication::restoreOverrideCursor();
        QVERIFY(!QApplication::overrideCursor());
    }

    void anInvalidConfigurationClosesWithZero_data() {
        QTest::addColumn<Buttons>("buttons");
        QTest::newRow("middle only") << Buttons{0, 4, 0};
        QTest::newRow("gap in the middle") << Buttons{3, 0, 5};
        QTest::newRow("last only") << Buttons{0, 0, 5};
    }
    // Used buttons must fill the positions from the left without a gap; {0, 4, 0}, {3, 0, 5} and
    // {0, 0, 5} break that rule.
    void anInvalidConfigurationClosesWithZero() {
        QFETCH(Buttons, buttons);
        request(QStringLiteral("Text"), buttons);
        // A planted 9 shows that the 0 checked below was written by the dialog and was not simply
        // left from the reset.
        giDlgResult = 9;
        // Queued before instance(), because the message box opens while the form loads and not in
        // ShowModal().
        answerClick(QStringLiteral("OK"));
        frmDlgErrMessage* dlg = frmDlgErrMessage::instance();
        QCOMPARE(seenModals().size(), std::size_t{1});
        QCOMPARE(seenModals()[0].title, QStringLiteral("Error"));
        QCOMPARE(seenModals()[0].text, QStringLiteral("Invalid Dialog Command Configuration."));
        QCOMPARE(seenModals()[0].buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(!dlg->cmdDlgButton[1]->isVisibleTo(dlg));
        QCOMPARE(dlg->ShowModal(), 0); // at once: no answer is queued for it
        QCOMPARE(giDlgResult, int16_t{0});
        QVERIFY(!frmDlgErrMessage::isLoaded());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Three zeros are a valid request, unlike a gap: the dialog itself is the only modal window
    // seen, with no configuration message. With no button to press, Escape is accepted and the
    // result is 0.
    void aDialogWithoutButtonsClosesWithEscape() {
        request(QStringLiteral("Text"), {0, 0, 0});
        answerKey(Qt::Key_Escape);
        QCOMPARE(frmDlgErrMessage::instance()->ShowModal(), 0);
        QCOMPARE(seenModals().size(), std::size_t{1});
        QVERIFY(!frmDlgErrMessage::isLoaded());
    }

    // Failures inside the load go to the internal-error message under "Form_Load".
    void aFailingLoadReportsItself_data() {
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("usable"); // buttons came up before the failure
        QTest::newRow("caption number 21") << Buttons{21, 4, 5} << 0 << 0 << "Text" << 9 << false;
        QTest::newRow("caption number -1") << Buttons{-1, 0, 0} << 0 << 0 << "Text" << 9 << false;
        QTest::newRow("icon 5") << Buttons{3, 4, 5} << 5 << 0 << "Text" << 340 << false;
        // The focus is the last thing to go wrong here: positions run from 0 to 2, and by the time
        // 3 is rejected the buttons are up, so the dialog can still be used. In the other rows it
        // cannot.
        QTest::newRow("focus position 3") << Buttons{3, 4, 5} << 0 << 3 << "Text" << 340 << true;
        QTest::newRow("16-bit overflow")
            << Buttons{3, 4, 5} << 0 << 0 << QString(3000, QLatin1Char('W')) << 6 << false;
    }
    // Loads the form with a request that fails and checks the internal-error message, including
    // its number. What follows depends on how far the load came: with usable buttons ShowModal()
    // waits for Abort and returns 3, otherwise it returns 0 without showing anything.
    void aFailingLoadReportsItself() {
        QFETCH(Buttons, buttons);
        QFETCH(int, icon);
        QFETCH(int, focus);
        QFETCH(QString, message);
        QFETCH(int, number);
        QFETCH(bool, usable);
        request(message, buttons, int16_t(icon), int16_t(focus));
        answerClick(QStringLiteral("Cancel"));
        // The second answer is queued only for a dialog that will be shown; in the other rows it
        // would remain unused, which cleanup() checks for.
        if (usable)
            answerClick(QStringLiteral("Abort"));
        frmDlgErrMessage* dlg = frmDlgErrMessage::instance();
        // Counted before ShowModal(), so the one window seen so far is the message from the load,
        // closed by the queued Cancel.
        QCOMPARE(seenModals().size(), std::size_t{1});
        const SeenModal& seen = seenModals()[0];
        QCOMPARE(seen.title, QStringLiteral("Internal ErrorHandler Error"));
        QVERIFY(seen.text.startsWith(QStringLiteral("Form_Load\n\nErrorNo.   : %1\n").arg(number)));
        QCOMPARE(giLastErrorAction, ACTION_CANCEL);
        // Never a window the user cannot close.
        QCOMPARE(dlg->ShowModal(), usable ? 3 : 0);
        QVERIFY(!frmDlgErrMessage::isLoaded());
    }
};
QUILL_TEST(DialogWindowTest)

#include "DialogWindowTest.moc"
