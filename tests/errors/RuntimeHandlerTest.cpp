// The central handler's message, kind by kind, and the placement of the dialog.
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "errors/LibErr_ErrorLibrary.h"
#include "errors/Protocol.h"
#include "platform/RuntimeError.h"
#include "platform/gui/Twips.h"
#include "ui/frmDlgErrMessage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace testsupport;

namespace {
// The inner procedure of the pair. It fails while installClick's entry is still on the stack,
// which gives the message two calling procedures to list.
void processRegistry() {
    errors::Protocol p(QStringLiteral("GEN_GeneralRoutines"),
                       QStringLiteral("GEN_ProcessRegistry"));
    p.run([&] { p.statement([] { platform::raise(platform::ERR_FILE_NOT_FOUND); }); });
}

// The outer procedure. The inner failure is answered inside processRegistry, so under Ignore this
// statement sees a normal return and no second dialog comes up.
void installClick() {
    errors::Protocol p(QStringLiteral("frmMainForm"), QStringLiteral("cmdInstallClick"));
    p.run([&] { p.statement([] { processRegistry(); }); });
}

// The message stays in the global after the dialog closes, so tests can read it afterwards. It
// ends in a line break, so the split leaves an empty last element.
QStringList messageLines() {
    return gsDlgMessage.split(QStringLiteral("\r\n"));
}

// What the dialog showed, read while it is up.
struct Shown {
    QStringList buttons;
    // 0 stays if none of the icons is visible. If several were, the highest number would win.
    int icon = 0;
};
// Queues the answer and returns at once; the lambda runs later, when the dialog is up. It holds
// `shown` by reference, so that object must live until the dialog has been answered, while `click`
// is copied.
void answerAndRecord(Shown& shown, const QString& click) {
    answerWith([&shown, click](QWidget* modal) {
        auto* dlg = qobject_cast<frmDlgErrMessage*>(modal);
        // Buttons are read before the click, as visibility means nothing once the dialog has
        // closed. The captions keep their ampersand ("&Abort"), while findButton is given the
        // plain word.
        for (QPushButton* b : dlg->cmdDlgButton)
            if (b->isVisible())
                shown.buttons << b->text();
        // Icons are numbered from 1, which leaves 0 free to mean that none was shown.
        for (int n = 1; n <= 4; ++n)
            if (dlg->img_DlgIcon[n]->isVisible())
                shown.icon = n;
        QTest::mouseClick(findButton(modal, click), Qt::LeftButton);
    });
}
} // namespace

class RuntimeHandlerTest : public QObject {
    Q_OBJECT
private slots:
    void init() { resetProgram(); }
    void cleanup() { failOnUnusedAnswers(); }

    void theGeneralMessageLineByLine() {
        Shown shown;
        answerAndRecord(shown, QStringLiteral("Ignore"));
        installClick();
        // The whole list is compared, so a changed, missing or additional line fails. The entries
        // at the end run from the innermost, (1), to the outermost, (0), and the last empty string
        // is what follows the final line break.
        QCOMPARE(messageLines(),
                 (QStringList{
                     "Procedure   : GEN_ProcessRegistry",
                     "",
                     "Error No.      : 53",
                     "Error Desc. : File not found",
                     "",
                     "The program encountered an unexpected error condition which ",
                     "may cause incorrect operation or prevent continued operation.",
                     "Please record this error and notify System Administrator.",
                     "",
                     "Press ABORT to immediately Exit program.",
                     "Press RETRY to retry the offending operation.",
                     "Press IGNORE to continue program by ignoring the error.",
                     "   NOTE: The IGNORE option may damage you data.",
                     "",
                     "Calling Procedures:",
                     " (1)  [GEN_GeneralRoutines]GEN_ProcessRegistry",
                     " (0)  [frmMainForm]cmdInstallClick",
                     "",
                 }));
        QCOMPARE(gsDlgTitle, QStringLiteral("Program Runtime Error"));
        QCOMPARE(shown.buttons, (QStringList{"&Abort", "&Retry", "&Ignore"}));
        QCOMPARE(shown.icon, 1);
        // Ignore let both procedures complete, so each popped its own entry.
        QCOMPARE(glProcStackCount, 0);
    }

    void theDescriptionIsLookedUpByNumber_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("line3");
        QTest::addColumn<QString>("line4");
        // These two rows sit on either side of a limit: 65534 still gets the general description,
        // 65535 gets N/A. The number itself is printed unchanged in both cases.
        QTest::newRow("65,534") << 65534 << "Error No.      : 65534"
                                << "Error Desc. : Application-defined or object-defined error";
        QTest::newRow("65,535") << 65535 << "Error No.      : 65535"
                                << "Error Desc. : N/A";
        QTest::newRow("-1") << -1 << "Error No.      : -1"
                            << "Error Desc. : N/A";
        QTest::newRow("0") << 0 << "Error No.      : 0"
                           << "Error Desc. : Application-defined or object-defined error";
        // The sum is 2147746792, too big for a 32-bit int; the conversion takes off 4294967296 and
        // gives -2147220504, the number the message must show.
        QTest::newRow("object error") << int(0x80040000 + 1000) << "Error No.      : -2147220504"
                                      << "Error Desc. : N/A";
        QTest::newRow("6") << 6 << "Error No.      : 6"
                           << "Error Desc. : Overflow";
    }
    void theDescriptionIsLookedUpByNumber() {
        QFETCH(int, number);
        QFETCH(QString, line3);
        QFETCH(QString, line4);
        answerClick(QStringLiteral("Ignore"));
        // The handler is called directly, with no Protocol around it, so "P" is just a name in the
        // message and has no trace entry.
        QCOMPARE(LibErr_RuntimeErrorHandler(ERRKIND_GENERAL, number, QStringLiteral("P")),
                 ACTION_IGNORE);
        // Without an operation the message opens with the procedure and an empty line, so the
        // number is at index 2 and the description at index 3.
        QCOMPARE(messageLines()[2], line3);
        QCOMPARE(messageLines()[3], line4);
    }

    void anOperationAddsALine() {
        answerClick(QStringLiteral("Retry"));
        QCOMPARE(LibErr_RuntimeErrorHandler(ERRKIND_GENERAL, 5, QStringLiteral("P"),
                                            QStringLiteral("Copying")),
                 ACTION_RETRY);
        // The operation goes in directly after the procedure and moves the rest down by one: the
        // number is now at index 3 and the description at index 4.
        QCOMPARE(messageLines().mid(0, 5),
                 (QStringList{"Procedure   : P", "Operation   : Copying", "", "Error No.      : 5",
                              "Error Desc. : Invalid procedure call "
                              "or argument"}));
    }

    void eachKindHasItsButtonsAndParagraph_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("click");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("lastParagraphLine"); // the line before "Calling Procedures:"
        // The columns are kind, buttons, icon, the button to click, the code the handler must
        // return for it, and the line just above the call list. An empty last column means that an
        // empty line separates the two.
        QTest::newRow("fatal") << 0 << QStringList{"&Abort"} << 1 << "Abort" << 3 << "";
        QTest::newRow("query") << 2 << QStringList{"&Cancel", "&Retry", "&Ignore"} << 3 << "Cancel"
                               << 2 << "";
        // Here the line about CANCEL stands directly above the call list, with no empty line
        // between them as in the other kinds.
        QTest::newRow("database") << 3 << QStringList{"&Abort", "&Retry", "&Cancel"} << 1
                                  << "Cancel" << 2
                                  << "Press CANCEL to cancel the offending operation.";
        // A kind no caller passes is shown as a general message, never without a button.
        QTest::newRow("unknown kind")
            << 9 << QStringList{"&Abort", "&Retry", "&Ignore"} << 1 << "Retry" << 4 << "";
    }
    void eachKindHasItsButtonsAndParagraph() {
        QFETCH(int, kind);
        QFETCH(QStringList, buttons);
        QFETCH(int, icon);
        QFETCH(QString, click);
        QFETCH(int, result);
        QFETCH(QString, lastParagraphLine);
        // With the slots zeroed, the buttons seen below can come only from the kind passed to the
        // handler.
        giDlgButton = {0, 0, 0}; // left over from some earlier message
        Shown shown;
        answerAndRecord(shown, click);
        // The handler only reports the choice; Abort ends the program in the protocol.
        QCOMPARE(LibErr_RuntimeErrorHandler(int16_t(kind), 5, QStringLiteral("P")), result);
        QCOMPARE(shown.buttons, buttons);
        QCOMPARE(shown.icon, icon);
        const QStringList lines = messageLines();
        const qsizetype calling = lines.indexOf(QStringLiteral("Calling Procedures:"));
        QVERIFY(calling > 5);
        QCOMPARE(lines[calling - 1], lastParagraphLine);
    }

    void aDialogThatCannotBeLaidOutLeavesTheFailingProcedure() {
        // A procedure name far wider than the 16-bit layout sums allow.
        answerClick(QStringLiteral("Cancel"));
        // An average of 11 units a letter is enough: 3000 * 11 = 33000, past the 16-bit limit of
        // 32767. The overflow stops the dialog while it loads, so no button is chosen and the
        // result is 0.
        QCOMPARE(LibErr_RuntimeErrorHandler(ERRKIND_GENERAL, 5, QString(3000, QLatin1Char('W'))),
                 int16_t{0});
        // The one window seen is the internal error message; the general dialog never got as far
        // as being shown.
        QCOMPARE(seenModals().size(), std::size_t{1});
        QVERIFY(seenModals()[0].text.startsWith(QStringLiteral("Form_Load\n\nErrorNo.   : 6\n")));
        // The half-built form must not stay loaded, or a later error could be given this instance
        // instead of a new one.
        QVERIFY(!frmDlgErrMessage::isLoaded());
    }

    void theDialogIsCentredOnTheScreen() {
        // The text and buttons reach the dialog through globals, not arguments, so they are set
        // before it is created.
        gsDlgMessage = QStringLiteral("Text");
        giDlgButton = {1, 0, 0};
        frmDlgErrMessage* dlg = frmDlgErrMessage::instance();
        PositionErrorForm(dlg);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Worked out in twips and turned into pixels only at the end, so that rounding happens
        // once. With a screen of 12000 twips and a dialog of 6000, left is (12000 - 6000) * 0.5 =
        // 3000.
        const double left = (gui::toTwipsX(screen.width()) - dlg->windowWidthTwips()) * 0.5;
        const double top = (gui::toTwipsY(screen.height()) - dlg->windowHeightTwips()) * 0.5;
        QCOMPARE(dlg->pos(), QPoint(gui::toPixelsX(left), gui::toPixelsY(top)));
        QCOMPARE(glProcStackCount, 0);
        // PositionErrorForm reports its own failures in a modal, so an empty list shows that it
        // got through without one.
        QVERIFY(seenModals().empty());
        // The dialog was created here and never answered, so nothing else closes it; left loaded,
        // it would still be there for the next test.
        frmDlgErrMessage::unload();
    }

    void aWindowLargerThanTheScreenGoesToTheCorner() {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QWidget big;
        // Centring would give half the difference, -100 across and -50 down, which would put the
        // title bar off the screen; the position must stop at 0.
        big.resize(screen.width() + 200, screen.height() + 100);
        // Moved away from the corner first, because a new widget already reports (0, 0) and the
        // check below would pass without any positioning.
        big.move(50, 50);
        PositionErrorForm(&big);
        QCOMPARE(big.pos(), QPoint(0, 0));
    }
};
QUILL_TEST(RuntimeHandlerTest)

#include "RuntimeHandlerTest.moc"
