// The "Program Runtime Error" dialog for a failure two procedures deep, as the user sees it.
// With QUILLMERE_SCREENSHOT=<file.png> set, the grabbed window is also saved there:
//   QUILLMERE_SCREENSHOT=$PWD/docs/runtime-error-dialog.png build/tests/test_DialogScreenshotTest
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "errors/LibErr_ErrorLibrary.h"
#include "errors/Protocol.h"
#include "platform/RuntimeError.h"
#include "ui/frmDlgErrMessage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace testsupport;

namespace {
// Raises a file-not-found error inside two nested protocols and inspects the resulting dialog
// while it is open. loadMainForm runs readCatalog as its own protocol statement, and the innermost
// statement raises the error. The test queues its handler first, since the dialog waits for a
// button; the handler copies out geometry and a picture, then clicks Ignore, and the checks follow
// once the calls have returned.
void readCatalog() {
    errors::Protocol p(QStringLiteral("GEN_GeneralRoutines"),
                       QStringLiteral("GEN_FillAllRecordsArray"));
    p.run([&] { p.statement([] { platform::raise(platform::ERR_FILE_NOT_FOUND); }); });
}

void loadMainForm() {
    errors::Protocol p(QStringLiteral("frmMainForm"), QStringLiteral("Form_Load"));
    p.run([&] { p.statement([] { readCatalog(); }); });
}
} // namespace

class DialogScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void init() { resetProgram(); }
    void cleanup() { failOnUnusedAnswers(); }

    void theRuntimeErrorDialogLooksFinished() {
        // Filled in by the handler, because isVisible() is true only while the dialog is open.
        QImage shot;
        QList<QRect> buttons;
        bool stopShown = false;
        QRect text;
        answerWith([&](QWidget* modal) {
            auto* dlg = qobject_cast<frmDlgErrMessage*>(modal);
            QVERIFY(dlg);
            stopShown = dlg->img_DlgIcon[1]->isVisible();
            text = dlg->txtDialogMsg->geometry();
            for (QPushButton* b : dlg->cmdDlgButton)
                if (b->isVisible())
                    buttons << b->geometry();
            // The picture has to be taken before the click, which ends the dialog.
            shot = dlg->grab().toImage();
            QTest::mouseClick(findButton(modal, QStringLiteral("Ignore")), Qt::LeftButton);
        });
        loadMainForm();
        QVERIFY(!shot.isNull());
        QVERIFY(stopShown);
        QCOMPARE(buttons.size(), 3);
        // One row below the text, left to right, the middle one near the window's centre.
        for (const QRect& b : buttons)
            QCOMPARE(b.top(), buttons[0].top());
        QVERIFY(buttons[0].top() > text.bottom());
        QVERIFY(buttons[0].right() < buttons[1].left() && buttons[1].right() < buttons[2].left());
        // The slack of 16 pixels leaves room for the three-button row's shift of 60 twips to the
        // left, 4 pixels at 15 twips each.
        QVERIFY(qAbs(buttons[1].center().x() - shot.width() / 2) < 16);
        // An unset variable reads as an empty string, so an ordinary run writes no file.
        const QString file = qEnvironmentVariable("QUILLMERE_SCREENSHOT");
        if (!file.isEmpty())
            QVERIFY(shot.save(file));
    }
};
QUILL_TEST(DialogScreenshotTest)

#include "DialogScreenshotTest.moc"
