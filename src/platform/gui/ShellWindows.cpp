/*
 * Gives file operations their progress window, questions and error messages. An operation calls
 * beginProgress, then updateProgress and keepGoing repeatedly, and finally endProgress. The
 * progress window is built once, reused, and shown only after the delay, when the other windows
 * are disabled and remembered so that endProgress can enable them again. Cancel merely sets a
 * flag, which the operation learns of when updateProgress or keepGoing returns false. Questions
 * and errors take the progress window as their parent while it is visible.
 */
#include "platform/gui/ShellWindows.h"

#include "platform/gui/DialogIcons.h"
#include "platform/gui/ElidedText.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// In milliseconds, and shared by all ShellWindows objects. At 0 or less the window shows as soon
// as beginProgress runs.
int gProgressDelay = 500;

constexpr int kMostLines = 24;

// A question or error text as the window shows it: each line cut to a readable length, and at
// most kMostLines lines (a name may hold line breaks).
QString shownText(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    // The first 12 lines, an ellipsis line and the last 11 make 24. Of 100 lines, numbers 1 to 12
    // and 90 to 100 remain.
    if (lines.size() > kMostLines)
        lines = lines.mid(0, kMostLines / 2) + QStringList{QString(QChar(0x2026))} +
                lines.mid(lines.size() - kMostLines / 2 + 1);
    for (QString& line : lines)
        line = gui::elideMiddle(line);
    return lines.join(QLatin1Char('\n'));
}

// The progress window is a dialog (so a screen reader announces it as one) that stays open until
// the operation ends: Esc, like the close command, presses its Cancel button.
class ProgressDialog : public QDialog {
public:
    ProgressDialog()
        : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {}
    QPushButton* cancel = nullptr;

    // The base class is deliberately not called, since it would hide the dialog while the
    // operation is still running.
    void reject() override {
        if (cancel)
            cancel->click();
    }
};
} // namespace

ShellWindows::ShellWindows() = default;

ShellWindows::~ShellWindows() {
    // The window has no parent, so it must be deleted here; its labels, bar and button go with it.
    delete mWindow.data();
}

void ShellWindows::setProgressDelay(int milliseconds) {
    gProgressDelay = milliseconds;
}

int ShellWindows::progressDelay() {
    return gProgressDelay;
}

void ShellWindows::beginProgress(const QString& title, bool simple) {
    // The window is reused, so the flag and start time of the previous operation must be reset, or
    // an earlier Cancel would stop this one at once.
    mCancelled = false;
    mSimple = simple;
    mStarted = QDateTime::currentMSecsSinceEpoch();
    if (!mWindow) {
        auto* window = new ProgressDialog;
        window->setObjectName(QStringLiteral("ShellProgressWindow"));
        window->setSizeGripEnabled(false);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        mTitle = new QLabel(window);
        mItem = new QLabel(window);
        mItem->setTextFormat(Qt::PlainText);
        mItem->setMinimumWidth(360);
        mBar = new QProgressBar(window);
        mBar->setRange(0, 1000);
        mBar->setTextVisible(false);
        mBar->setAccessibleName(QStringLiteral("Progress"));
        mCancel = new QPushButton(QStringLiteral("Cancel"), window);
        mCancel->setAutoDefault(true);
        // The click does not stop anything itself; it is the operation that must act on the false
        // it is then given.
        QObject::connect(mCancel, &QPushButton::clicked, [this] { mCancelled = true; });
        window->cancel = mCancel;
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(mCancel);
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(mTitle);
        layout->addWidget(mItem);
        layout->addWidget(mBar);
        layout->addLayout(buttons);
        mWindow = window;
    }
    // The engine names the operation ("Copying...", "Deleting...", …) or passes its custom title.
    mWindow->setWindowTitle(gui::elideMiddle(title));
    mTitle->setText(gui::elideMiddle(title));
    // A simple operation shows its title inside the window, and the others show the current item
    // instead.
    mTitle->setVisible(simple);
    mItem->setVisible(!simple);
    mItem->clear();
    mBar->setValue(0);
    showWindowIfDue();
}

void ShellWindows::showWindowIfDue() {
    if (!mWindow || mWindow->isVisible())
        return;
    if (QDateTime::currentMSecsSinceEpoch() - mStarted < gProgressDelay)
        return;
    // The other windows take no input while the operation runs; the progress window does.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only windows that are enabled now are recorded, so one that was already disabled stays
        // so after endProgress.
        if (w != mWindow && w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            mDisabled << w;
        }
    }
    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
    mCancel->setFocus();
}

// `permille` runs from 0 to 1000, the range of the bar. No events are processed here, so a click
// on Cancel registers only when an event loop runs, as in keepGoing.
bool ShellWindows::updateProgress(const QString& item, int permille) {
    showWindowIfDue();
    if (mWindow) {
        mItem->setText(gui::elideMiddle(item));
        mBar->setValue(permille);
    }
    return !mCancelled;
}

bool ShellWindows::keepGoing() {
    showWindowIfDue();
    // The windows are redrawn and their timers run all through the operation; the user's input
    // waits until the progress window shows, with the other windows disabled.
    if (mWindow && mWindow->isVisible())
        QCoreApplication::processEvents();
    else
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The flag is read after the events because a click on Cancel is handled within processEvents.
    return !mCancelled;
}

bool ShellWindows::progressInSight() const {
    return mWindow && mWindow->isVisible();
}

void ShellWindows::stayResponsive() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The window is only hidden, ready for the next operation. Disabled windows are held by QPointer,
// so one destroyed in the meantime reads as null and is skipped.
void ShellWindows::endProgress() {
    if (mWindow)
        mWindow->hide();
    for (const QPointer<QWidget>& w : mDisabled)
        if (w)
            w->setEnabled(true);
    mDisabled.clear();
}

// A disabled active window is not used as a parent; the message box then gets none.
QWidget* ShellWindows::owner() const {
    if (mWindow && mWindow->isVisible())
        return mWindow;
    QWidget* active = QApplication::activeWindow();
    return active && active->isEnabled() ? active : nullptr;
}

platform::ShellUi::Answer ShellWindows::ask(const QString& title, const QString& text, bool toAll) {
    QMessageBox box(owner());
    box.setWindowTitle(gui::elideMiddle(title));
    // Plain text keeps a file name that looks like markup from being rendered as such.
    box.setTextFormat(Qt::PlainText);
    box.setText(shownText(text));
    box.setAccessibleDescription(box.text());
    box.setIcon(QMessageBox::Question);
    gui::DLG_DescribeIcon(box);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* all =
        toAll ? box.addButton(QStringLiteral("Yes to &All"), QMessageBox::YesRole) : nullptr;
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == yes)
        return Answer::Yes;
    // `all` is null when the button was not offered; without the first test, a null `clicked`
    // would equal it and answer Yes to All.
    if (all && clicked == all)
        return Answer::YesToAll;
    if (clicked == no)
        return Answer::No;
    // Esc and any outcome without a known button count as Cancel, so nothing goes ahead without a
    // clear answer.
    return Answer::Cancel;
}

void ShellWindows::showError(const QString& title, const QString& text) {
    QMessageBox box(owner());
    box.setWindowTitle(gui::elideMiddle(title));
    box.setTextFormat(Qt::PlainText);
    box.setText(shownText(text));
    box.setAccessibleDescription(box.text());
    box.setIcon(QMessageBox::Critical);
    gui::DLG_DescribeIcon(box);
    box.addButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

// The object is never deleted here, so the pointer handed to the platform stays valid for the rest
// of the run.
void SHELL_InstallWindows() {
    static ShellWindows* windows = nullptr;
    if (!windows) {
        windows = new ShellWindows;
        platform::setShellUi(windows);
    }
}
