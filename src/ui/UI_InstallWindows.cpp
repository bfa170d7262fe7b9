#include "ui/UI_InstallWindows.h"

#include "core/GEN_MainWindow.h"
#include "core/GEN_NameList.h"
#include "errors/LibErr_MessageWindow.h"
#include "errors/LibErr_State.h"
#include "platform/gui/MsgBox.h"
#include "records/REC_Store.h"
#include "ui/frmDlgErrMessage.h"
#include "ui/frmMainForm.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

namespace {

class MainWindow : public GEN_MainWindow {
public:
    void show() override { frmMainForm::instance()->show(); }
};

class MainNameList : public GEN_NameList {
public:
    void clearLines() override { frmMainForm::instance()->lstName->lines()->setLines({}, 0); }
    void clearDetails() override {
        frmMainForm* form = frmMainForm::instance();
        form->txtCategory->clear();
        form->txtName->clear();
        form->txtAuthor->clear();
        form->txtEmail->clear();
        form->txtRating->clear();
        form->txtDescription->clear();
        form->txtReview->clear();
    }
    void appendLines(const RecordArray& records, int count) override {
        frmMainForm* form = frmMainForm::instance();
        // A line shows as much of a name as the name box would take.
        form->lstName->lines()->setShownLength(form->txtName->maxLength());
        form->lstName->lines()->setLines(records, count);
    }
    void selectLine(int index) override { frmMainForm::instance()->lstName->setCurrentRow(index); }
    int currentLine() const override { return frmMainForm::instance()->lstName->currentRow(); }
};

class MessageWindow : public LibErr_MessageWindow {
public:
    QWidget* load() override { return frmDlgErrMessage::instance(); }
    int16_t showModal() override {
        QPointer<frmDlgErrMessage> dialog = frmDlgErrMessage::instance();
        dialog->ShowModal();
        // The dialog stores the result before it closes.
        while (giDlgResult == 0 && dialog && frmDlgErrMessage::isLoaded() && dialog->isVisible())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
        if (giDlgResult == 0 && frmDlgErrMessage::isLoaded())
            frmDlgErrMessage::unload(); // the next message gets a freshly loaded dialog
        return giDlgResult;
    }
};

} // namespace

void UI_InstallWindows() {
    static MainWindow mainWindow;
    static MainNameList nameList;
    static MessageWindow messageWindow;
    GEN_InstallMainWindow(&mainWindow);
    GEN_InstallNameList(&nameList);
    LibErr_InstallMessageWindow(&messageWindow);
    // A record that cannot be used is told in a message box of its own, once the event that
    // found it (a line of the list being drawn, as a rule) is handled.
    REC_SetProblemSink([](const QString& text) {
        QTimer::singleShot(0, [text] {
            MsgBox(text, MB_OK | MB_ICONEXCLAMATION, QStringLiteral("Install Records"));
        });
    });
}
