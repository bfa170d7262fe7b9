#pragma once
// The windows of the shell's file-operation service: its progress window (with Cancel), its
// questions and its error messages.

#include "platform/ShellFileOperation.h"

#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class ShellWindows : public platform::ShellUi {
public:
    ShellWindows();
    ~ShellWindows() override;

    void beginProgress(const QString& title, bool simple) override;
    bool updateProgress(const QString& item, int permille) override;
    bool keepGoing() override;
    void stayResponsive() override;
    void endProgress() override;
    Answer ask(const QString& title, const QString& text, bool toAll) override;
    void showError(const QString& title, const QString& text) override;
    // An operation's work runs beside the event loop; these windows are only called on theirs.
    bool workAside() const override { return true; }
    bool progressInSight() const override;
    bool progressInSightAtOnce() const override { return progressDelay() <= 0; }

    // The progress window appears only when an operation lasts longer than this (ms).
    static void setProgressDelay(int milliseconds);
    static int progressDelay();

private:
    void showWindowIfDue();
    QWidget* owner() const;

    QPointer<QWidget> mWindow;
    QLabel* mTitle = nullptr;
    QLabel* mItem = nullptr;
    QProgressBar* mBar = nullptr;
    QPushButton* mCancel = nullptr;
    bool mCancelled = false;
    bool mSimple = false;
    qint64 mStarted = 0;
    QList<QPointer<QWidget>> mDisabled;
};

// Makes the shell's windows the ones that file operations use (once; later calls do nothing).
void SHELL_InstallWindows();
