#pragma once
// What a file operation tells the user, for every operation alike: its error messages, its
// progress window (updated on a clock, and the user's cancel taken from it) and its questions,
// each through the shell's windows (ShellUi) and each silenced by the FOF_ flag that the caller
// gave for it. The operations only say what happened; the reporter decides what is shown.

#include "platform/ShellFileOperation.h"
#include "platform/shell/Item.h"

#include <QElapsedTimer>
#include <QString>

namespace platform::shell {

class Reporter {
public:
    // `total` and `done` are the operation's own count of its work, read for the progress bar.
    Reporter(const SHFILEOPSTRUCTA& op, const qint64& total, const qint64& done);

    // The windows told from here on: a relay to them when the work runs on a thread of its own
    // (WindowRelay.h); its cancel is read at every item, as that costs no turn of the loop.
    void relayTo(ShellUi& relay) {
        mUi = &relay;
        mRelayed = true;
    }

    bool flag(uint16_t f) const { return (mFlags & f) != 0; }
    uint16_t flags() const { return mFlags; }
    // The flags in force from here on (a move that falls back to a copy silences the question
    // it has answered already).
    void setFlags(uint16_t flags) { mFlags = flags; }

    // Shows the error message (unless FOF_NOERRORUI) and gives `code` back.
    int32_t fail(int32_t code, const QString& item, const QString& reason) const;
    // A refusal by the engine's own rules (the gate's, a link it does not follow, a name it does
    // not take, ...): its line in the quillmere.shell log, then the error message as fail shows
    // it.
    int32_t refuse(int32_t code, const QString& item, const QString& reason) const;
    // The error message for an operation refused as a whole before it starts, and its log line.
    static int32_t refuse(const SHFILEOPSTRUCTA& op, const QString& item, const QString& reason);
    // The message and the result code for a system error.
    static QString reasonFor(int error);
    static int32_t codeFor(int error);

    // The progress window (unless FOF_SILENT), from the start of the work to its end.
    void beginProgress();
    void endProgress();
    // Reports the item being worked on (at most every so often) and lets the window take
    // input; false when the user cancelled. The window names the item below the folder of the
    // operation's first source: for a folder's copy ("Pack\*.*") its path inside the pack.
    bool tick(const QString& item, bool force = false);
    bool tick(const Item& item);
    // While the operation gets ready (finding and measuring its items), before the progress
    // begins: the windows stay responsive, at most every so often (unless FOF_SILENT).
    void poll();

    // A question with Yes to All; Yes without asking once that was the answer, or with no
    // windows. Cancel cancels the operation.
    ShellUi::Answer ask(const QString& title, const QString& text);
    // The question before a missing destination folder is made, asked once per operation;
    // false (`error` set) when the user declined, which cancels the operation.
    bool confirmMakeDir(const QString& folder, int32_t& error);

    bool cancelled() const { return mCancelled; }
    void cancel() { mCancelled = true; }
    // An item that the user chose not to replace or delete: a part of the operation not done.
    bool skipped() const { return mSkipped; }
    void skip() { mSkipped = true; }

private:
    QString caption() const;
    static void logRefusal(uint32_t func, const QString& item, const QString& reason);

    // The item as the progress window names it.
    QString shownItem(const QString& item) const;

    uint32_t mFunc;
    const char* mProgressTitle;
    const char* mFrom;
    QString mRoot; // the native folder the window names items below; empty for whole paths
    uint16_t mFlags;
    ShellUi* mUi;
    const qint64& mTotal;
    const qint64& mDone;
    bool mRelayed = false;
    bool mProgress = false;
    bool mCancelled = false;
    bool mSkipped = false;
    bool mYesToAll = false;
    bool mMakeDirAnswered = false;
    QElapsedTimer mClock;
    qint64 mLastUpdate;
    qint64 mLastPoll;
    bool mUpdated = false;
};

} // namespace platform::shell
