#include "ui/frmDlgErrMessage.h"

#include "errors/LibErr_ErrorLibrary.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
frmDlgErrMessage* gDialog = nullptr;
}

frmDlgErrMessage* frmDlgErrMessage::instance() {
    if (!gDialog) {
        gDialog = new frmDlgErrMessage();
        gDialog->Form_Load();
    }
    return gDialog;
}

bool frmDlgErrMessage::isLoaded() {
    return gDialog != nullptr;
}

void frmDlgErrMessage::unload() {
    if (gDialog) {
        frmDlgErrMessage* d = gDialog;
        gDialog = nullptr;
        d->hide();
        d->deleteLater();
    }
}

frmDlgErrMessage::frmDlgErrMessage() : QDialog(nullptr) {
    setWindowTitle(QStringLiteral("Dialog Box"));
    auto* layout = new QVBoxLayout(this);
    txtDialogMsg = new QPlainTextEdit(this);
    txtDialogMsg->setReadOnly(true);
    layout->addWidget(txtDialogMsg);
    for (int i = 0; i < 3; ++i) {
        cmdDlgButton[i] = new QPushButton(this);
        cmdDlgButton[i]->hide();
        layout->addWidget(cmdDlgButton[i]);
        connect(cmdDlgButton[i], &QPushButton::clicked, this,
                [this, i] { cmdDlgButton_Click(static_cast<int16_t>(i)); });
    }
}

frmDlgErrMessage::~frmDlgErrMessage() {
    if (gDialog == this)
        gDialog = nullptr;
}

QVariant frmDlgErrMessage::GetMaxValue(const QVariant& first, const QVariant& second) {
    bool a = false, b = false;
    const double x = first.toDouble(&a), y = second.toDouble(&b);
    if (a && b)
        return y > x ? second : first;
    if (a)
        return first;
    if (b)
        return second;
    return QVariant();
}

QString frmDlgErrMessage::GetNextLine(const std::optional<QString>&) {
    return QString();
}

void frmDlgErrMessage::Form_Load() {
    giDlgResult = 0;
    setWindowTitle(gsDlgTitle);
    txtDialogMsg->setPlainText(gsDlgMessage);
    for (int i = 0; i < 3; ++i) {
        if (giDlgButton[i] != 0) {
            cmdDlgButton[i]->setText(gsButtonCaption.at(giDlgButton[i]));
            cmdDlgButton[i]->show();
        }
    }
}

void frmDlgErrMessage::cmdDlgButton_Click(int16_t index) {
    giDlgResult = giDlgButton.at(index);
    done(0);
    unload();
}
