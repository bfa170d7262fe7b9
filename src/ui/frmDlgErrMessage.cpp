#include "ui/frmDlgErrMessage.h"

#include "errors/LibErr_Guarded.h"
#include "errors/LibErr_State.h"
#include "platform/Elements.h"
#include "platform/RuntimeError.h"
#include "platform/Strings.h"
#include "platform/gui/DialogIcons.h"
#include "platform/gui/MsgBox.h"
#include "platform/gui/Twips.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>

namespace {
// "Control array element does not exist": an icon or a button position with no such control.
constexpr int32_t ERR_NO_SUCH_CONTROL = 340;

const QString kCrLf = QStringLiteral("\r\n");

// The display text's lines as the text box shows them and as they are measured. The text is
// split at its CR LF pairs only (the lines themselves hold no carriage return): a line feed
// without a carriage return before it stays inside its line, where it shows as a space.
QStringList shownLines(const QString& displayText) {
    QStringList lines = displayText.split(kCrLf);
    for (QString& line : lines)
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return lines;
}

// The form's design fonts, with the nearest installed families standing in for them.
QFont measuringFont() {
    static const bool substituted = [] {
        const QStringList near{QStringLiteral("Microsoft Sans Serif"),
                               QStringLiteral("Liberation Sans"),
                               QStringLiteral("Arimo"),
                               QStringLiteral("Nimbus Sans"),
                               QStringLiteral("Helvetica"),
                               QStringLiteral("Arial")};
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), near);
        return true;
    }();
    (void)substituted;
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    return f;
}

QFont textBoxFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(7.2);
    f.setBold(false);
    return f;
}

// The screen's mouse pointer as the program numbers its settings (0 default, 1 arrow, ...).
int16_t currentMousePointer() {
    const QCursor* c = QApplication::overrideCursor();
    if (!c)
        return 0;
    switch (c->shape()) {
    case Qt::ArrowCursor:
        return 1;
    case Qt::CrossCursor:
        return 2;
    case Qt::IBeamCursor:
        return 3;
    case Qt::SizeBDiagCursor:
        return 6;
    case Qt::SizeVerCursor:
        return 7;
    case Qt::SizeFDiagCursor:
        return 8;
    case Qt::SizeHorCursor:
        return 9;
    case Qt::UpArrowCursor:
        return 10;
    case Qt::WaitCursor:
        return 11;
    case Qt::ForbiddenCursor:
        return 12;
    case Qt::BusyCursor:
        return 13;
    case Qt::SizeAllCursor:
        return 15;
    default:
        return 99; // a custom pointer
    }
}
} // namespace

frmDlgErrMessage* frmDlgErrMessage::instance() {
    return Holder::loadOnce();
}

bool frmDlgErrMessage::isLoaded() {
    return Holder::held();
}

void frmDlgErrMessage::unload() {
    // The dialog may be unloaded from inside its own click, so it goes once that has returned.
    if (frmDlgErrMessage* d = Holder::detach()) {
        d->restoreMousePointer();
        d->hide();
        d->deleteLater();
    }
}

frmDlgErrMessage::frmDlgErrMessage()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmDlgErrMessage"));
    setWindowTitle(QStringLiteral("Dialog Box"));
    setModal(true);
    setSizeGripEnabled(false);
    setFont(measuringFont());
    setAutoFillBackground(true);

    txtDialogMsg = new QPlainTextEdit(this);
    txtDialogMsg->setObjectName(QStringLiteral("txtDialogMsg"));
    txtDialogMsg->setReadOnly(true);
    txtDialogMsg->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtDialogMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDialogMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtDialogMsg->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtDialogMsg->setFont(textBoxFont());
    txtDialogMsg->setAccessibleName(QStringLiteral("Message"));

    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("cmdDlgButton%1").arg(i));
        b->setAutoDefault(true);
        b->resize(gui::toPixelsX(ui::kDlgButtonWidth), gui::toPixelsY(ui::kDlgButtonHeight));
        b->hide();
        connect(b, &QPushButton::clicked, this,
                [this, i] { cmdDlgButton_Click(static_cast<int16_t>(i)); });
        cmdDlgButton[i] = b;
    }
    // Enter presses position 2 when no other button has the focus.
    cmdDlgButton[2]->setDefault(true);

    for (int n = 1; n <= 4; ++n) {
        auto* img = new QLabel(this);
        img->setObjectName(QStringLiteral("img_DlgIcon%1").arg(n));
        img->setPixmap(gui::DLG_DrawIcon(n, devicePixelRatioF()));
        img->resize(gui::kDlgIconPixels, gui::kDlgIconPixels);
        img->setAccessibleName(gui::DLG_IconMeaning(n));
        img->hide();
        img_DlgIcon[n] = img;
    }
}

frmDlgErrMessage::~frmDlgErrMessage() {
    restoreMousePointer();
    Holder::forget(this);
}

QVariant frmDlgErrMessage::GetMaxValue(const QVariant& first, const QVariant& second) {
    return ui::DLG_Larger(first, second);
}

QString frmDlgErrMessage::GetNextLine(const std::optional<QString>& text) {
    if (text) {
        msLineText = *text;
        mlLineStart = 1;
        mlLineBreak = 1;
    }
    if (mlLineBreak == 0)
        return QString(QChar(0));
    mlLineBreak = platform::toInt32(platform::InStr(mlLineStart, msLineText, QStringLiteral("\r")));
    if (mlLineBreak == 0)
        return platform::Mid(msLineText, mlLineStart);
    const QString line = platform::Mid(msLineText, mlLineStart, mlLineBreak - mlLineStart);
    mlLineStart = mlLineBreak + 1;
    if (platform::Mid(msLineText, mlLineStart, 1) == QStringLiteral("\n"))
        mlLineStart = mlLineStart + 1;
    return line;
}

void frmDlgErrMessage::Form_Load() {
    mLoadComplete = false;
    // A failure in any step goes to the internal-error message; after Cancel the window stays as
    // far as the load got (ShowModal() then closes it at once when no button came up).
    LibErr_Guarded(QStringLiteral("Form_Load"), [this] {
        setDefaultMousePointer();
        giDlgResult = 0;
        msDisplayText = composeDisplayText();
        const std::optional<int16_t> count = countButtons();
        if (!count) {
            reportInvalidConfiguration();
            return;
        }
        mLayout = measureAndLayOut(*count);
        const DialogColours colours = resolveColours();
        setUpWindow(colours);
        showIcon();
        setUpTextBox(colours);
        if (*count > 0) {
            showButtons(*count, colours);
            putFocusButtonFirst();
        }
        mLoadComplete = true;
    });
}

void frmDlgErrMessage::setDefaultMousePointer() {
    miSavedMousePointer = currentMousePointer();
    if (!mPointerSet) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        mPointerSet = true;
    }
}

QString frmDlgErrMessage::composeDisplayText() {
    // Every line indented by four spaces, then the first character and the closing line break
    // taken off again.
    const QString endMarker(QChar(0));
    QString shown;
    for (QString line = GetNextLine(gsDlgMessage); line != endMarker; line = GetNextLine())
        shown += QStringLiteral("    ") + line + kCrLf;
    shown = platform::Mid(shown, 2);
    return platform::Left(shown, shown.size() - 2);
}

std::optional<int16_t> frmDlgErrMessage::countButtons() {
    // The buttons fill the positions from the left; a gap is no configuration.
    const bool b0 = giDlgButton[0] != 0, b1 = giDlgButton[1] != 0, b2 = giDlgButton[2] != 0;
    if (b0 && b1 && b2)
        return 3;
    if (b0 && b1 && !b2)
        return 2;
    if (b0 && !b1 && !b2)
        return 1;
    if (!b0 && !b1 && !b2)
        return 0;
    return std::nullopt;
}

void frmDlgErrMessage::reportInvalidConfiguration() {
    QApplication::beep();
    MsgBox(QStringLiteral("Invalid Dialog Command Configuration."), MB_OK | MB_ICONSTOP,
           QStringLiteral("Error"));
}

ui::DialogLayout frmDlgErrMessage::measureAndLayOut(int16_t buttonCount) const {
    const double tppX = gui::twipsPerPixelX();
    const double tppY = gui::twipsPerPixelY();
    const QFontMetricsF fm(font());
    const QStringList lines = shownLines(msDisplayText);
    double widest = 0;
    for (const QString& l : lines)
        widest = std::max(widest, fm.horizontalAdvance(l));

    ui::DialogLayoutInput in;
    in.textWidth = widest * tppX;
    in.textHeight = static_cast<double>(lines.size()) * fm.height() * tppY;
    in.mHeight = fm.height() * tppY;
    in.buttonCount = buttonCount;
    in.icon = giDlgIcon;
    in.noMargin = giDlgNoMargin;
    in.sideButtons = giDlgSideButtons;
    in.twipsPerPixelX = tppX;
    in.twipsPerPixelY = tppY;
    return ui::DLG_ComputeLayout(in);
}

frmDlgErrMessage::DialogColours frmDlgErrMessage::resolveColours() const {
    return {gui::resolveSystemColor(glDlgBackColor, palette()),
            gui::resolveSystemColor(glDlgForeColor, palette()),
            gui::resolveSystemColor(glDlgButtonColor, palette())};
}

void frmDlgErrMessage::setUpWindow(const DialogColours& colours) {
    // The inner area is the layout's; the borders and the caption come on top.
    setWindowTitle(gsDlgTitle);
    setFixedSize(gui::toPixelsX(mLayout.innerWidth), gui::toPixelsY(mLayout.innerHeight));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours.back);
    pal.setColor(QPalette::WindowText, colours.fore);
    setPalette(pal);
}

void frmDlgErrMessage::showIcon() {
    if (giDlgIcon <= 0)
        return;
    if (giDlgIcon > 4)
        platform::raise(ERR_NO_SUCH_CONTROL);
    QLabel* img = platform::element(img_DlgIcon, giDlgIcon);
    img->setGeometry(
        gui::twipsRect(mLayout.iconLeft, mLayout.iconTop, mLayout.iconWidth, mLayout.iconHeight));
    img->setVisible(true);
}

void frmDlgErrMessage::setUpTextBox(const DialogColours& colours) {
    txtDialogMsg->setFont(textBoxFont());
    txtDialogMsg->setGeometry(
        gui::twipsRect(mLayout.textLeft, mLayout.textTop, mLayout.textWidth, mLayout.textHeight));
    txtDialogMsg->setPlainText(shownLines(msDisplayText).join(QLatin1Char('\n')));
    // A screen reader reads the message as the dialog's description when the dialog opens.
    setAccessibleDescription(txtDialogMsg->toPlainText());
    QPalette textPal = txtDialogMsg->palette();
    textPal.setColor(QPalette::Base, colours.back);
    textPal.setColor(QPalette::Window, colours.back);
    textPal.setColor(QPalette::Text, colours.fore);
    txtDialogMsg->setPalette(textPal);
}

void frmDlgErrMessage::showButtons(int16_t count, const DialogColours& colours) {
    for (int16_t i = 0; i < count; ++i) {
        const int16_t caption = platform::element(giDlgButton, i);
        if (caption < 0 || caption > 20)
            platform::raise(platform::ERR_SUBSCRIPT);
        QPushButton* b = platform::element(cmdDlgButton, i);
        b->setText(platform::element(gsButtonCaption, caption));
        b->move(gui::toPixelsX(platform::element(mLayout.buttonLeft, i)),
                gui::toPixelsY(platform::element(mLayout.buttonTop, i)));
        QPalette bp = b->palette();
        bp.setColor(QPalette::Button, colours.buttonFace);
        b->setPalette(bp);
        b->setEnabled(true);
        b->setVisible(true);
    }
}

void frmDlgErrMessage::putFocusButtonFirst() {
    if (giDlgFocusButton < 0 || giDlgFocusButton > 2)
        platform::raise(ERR_NO_SUCH_CONTROL);
    // Tab position 0: the focus button first, then the other buttons, then the text box.
    QPushButton* first = platform::element(cmdDlgButton, giDlgFocusButton);
    QWidget* previous = first;
    for (QPushButton* b : cmdDlgButton)
        if (b != first) {
            setTabOrder(previous, b);
            previous = b;
        }
    setTabOrder(previous, txtDialogMsg);
    if (first->isVisibleTo(this))
        first->setFocus();
    else
        cmdDlgButton[0]->setFocus();
}

bool frmDlgErrMessage::anyButtonVisible() const {
    for (const QPushButton* b : cmdDlgButton)
        if (b->isVisibleTo(this))
            return true;
    return false;
}

void frmDlgErrMessage::restoreMousePointer() {
    if (mPointerSet) {
        QApplication::restoreOverrideCursor();
        mPointerSet = false;
    }
}

void frmDlgErrMessage::closeWithoutAnswer() {
    // giDlgResult keeps the 0 of the load.
    if (isVisible())
        done(0);
    if (Holder::holds(this))
        unload();
    else
        restoreMousePointer();
}

int frmDlgErrMessage::ShowModal() {
    if (!mLoadComplete && !anyButtonVisible()) {
        // Nothing to press: the user must not be left with a window that cannot close.
        closeWithoutAnswer();
        return 0;
    }
    if (QWidget* owner = QApplication::activeWindow(); owner && owner != this) {
        // A window that belongs to the program's active window stays out of the task bar.
        winId();
        if (windowHandle() && owner->windowHandle())
            windowHandle()->setTransientParent(owner->windowHandle());
    }
    return QDialog::exec();
}

void frmDlgErrMessage::reject() {
    // The buttons are the only way out; Esc (or a close request of the window manager) closes
    // only a dialog that shows no button at all.
    if (!anyButtonVisible())
        closeWithoutAnswer();
}

void frmDlgErrMessage::cmdDlgButton_Click(int16_t index) {
    LibErr_Guarded(QStringLiteral("cmdDlgButton_Click"), [&] {
        if (index < 0 || index > 2)
            platform::raise(ERR_NO_SUCH_CONTROL);
        giDlgResult = platform::element(giDlgButton, index);
        restoreMousePointer();
        done(giDlgResult);
        if (Holder::holds(this))
            unload();
    });
}
