#pragma once
// The shell's windows as an operation's work sees them when it runs on a thread of its own. A
// single system call of a copy (a write the kernel holds back while the disk catches up, a
// rename waiting on the journal) can take a second; run on the thread of the windows, it would
// hold their event loop for as long. So an operation called on that thread hands its work to a
// thread of its own, and the calling thread keeps the event loop turning, as the windows turn it
// (the user's input waits until the progress window shows), and makes every call of the windows
// itself:
//   - the progress window opened and closed in the order the work asks, without waiting;
//   - the item and the share done shown, a few times a second: while the progress window is on
//     the screen the work waits for them to be shown, so that what the user does on seeing them
//     takes effect at once;
//   - the user's cancel (the window's Cancel, Esc) a flag that the work reads at every item;
//   - a question or an error message asked on the calling thread while the work waits for it.
// The work waits for the windows' thread, never the other way round; no window is touched from
// the work's thread.

#include "platform/ShellFileOperation.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace platform::shell {

class WindowRelay final : public ShellUi {
public:
    // Whether an operation with `flags`, called on this thread, runs its work beside the event
    // loop of `windows`: windows that ask for it (ShellUi::workAside), the progress window not
    // silenced (a silent operation turns no loop), and this the thread of the application's
    // event loop.
    static bool wanted(const ShellUi* windows, uint16_t flags);

    explicit WindowRelay(ShellUi& windows)
        : mWindows(windows), mInSightAtOnce(windows.progressInSightAtOnce()) {}
    WindowRelay(const WindowRelay&) = delete;
    WindowRelay& operator=(const WindowRelay&) = delete;

    // Runs `work` on a thread of its own and, until it has ended and every call it asked of the
    // windows is made, keeps this thread's event loop turning and makes those calls. What `work`
    // threw, or a call of the windows threw, is thrown here. False, with nothing run, when no
    // thread can be had for the work.
    bool run(const std::function<void()>& work);

    // Makes `call` on the windows' thread while the calling work waits for it, when called from
    // the work of an operation that runs beside their event loop; else makes it here, at once.
    // For what the work tells the user through other windows than the shell's (in the order it
    // tells it, among the shell's own calls).
    static void onWindowsThread(const std::function<void()>& call);

    // The work's side.
    void beginProgress(const QString& title, bool simple) override;
    bool updateProgress(const QString& item, int permille) override;
    bool keepGoing() override;
    void stayResponsive() override {}
    void endProgress() override;
    Answer ask(const QString& title, const QString& text, bool toAll) override;
    void showError(const QString& title, const QString& text) override;

private:
    struct Call {
        std::function<void()> make;
        std::exception_ptr* thrown; // the waiting work's, or null for a call it does not wait for
    };
    // A call the work does not wait for; and one it waits for, whose exception it throws.
    void post(std::function<void()> make);
    void callAndWait(std::function<void()> make);
    // The calling thread's side: the calls asked so far made, in order; one turn of the loop.
    void serve();
    bool workEndedOrCalled();
    void drawProgress(const QString& item, int permille);
    void noteSight(); // whether the progress window is on the screen, for the work to read
    void turnLoop();

    ShellUi& mWindows;
    std::mutex mMutex;
    std::condition_variable mToCaller; // a call, or the work's end
    std::condition_variable mToWork;   // a call made
    std::deque<Call> mCalls;
    uint64_t mAsked = 0;
    uint64_t mMade = 0;
    bool mWorkEnded = false;
    std::exception_ptr mCallThrew; // a call that no one waited for
    std::atomic<bool> mCancelled{false};
    bool mProgressOpen = false;       // the calling thread's own: between its begin and its end
    const bool mInSightAtOnce;        // the progress window on the screen as it begins
    std::atomic<bool> mBegun{false};  // the work's latest begin made
    std::atomic<bool> mInSight{true}; // the progress window on the screen, as last seen
};

} // namespace platform::shell
