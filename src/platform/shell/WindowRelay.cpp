#include "platform/shell/WindowRelay.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <thread>
#include <utility>
#include <vector>

namespace platform::shell {

namespace {
// The calling thread turns its event loop at least this often while the work runs.
constexpr std::chrono::milliseconds kTurnEvery{10};
// How long a thread looks for what it waits for before it sleeps on it (the window's thread for
// the work's end, an idle work thread for its next operation): a short operation (a click's small
// entry) is often done by then, and a thread that sleeps is woken later than it would have looked.
constexpr std::chrono::microseconds kLookBeforeSleeping{300};

// When the calling thread last turned its loop for an operation's work. A click runs one or more
// operations for every entry, a fraction of a millisecond apart: an operation that begins within
// the turning interval of the last turn has its first turn when that interval ends, not at once.
// Only the thread of the application's event loop runs a relay.
std::chrono::steady_clock::time_point& lastTurn() {
    static std::chrono::steady_clock::time_point last;
    return last;
}

// The threads that run the operations' work, each kept once started and waiting for the next
// operation (a click runs one or more for every entry): one per operation under way, so that an
// operation started while another waits on its windows gets a thread of its own. They are never
// ended; the process ends them.
class WorkThread {
public:
    // Runs `job` on an idle thread, one started when none is idle; false (`job` not run) when no
    // thread can be had. `job` tells its caller it has ended itself: once it returns, the thread
    // touches nothing of the caller's.
    static bool start(std::function<void()> job) {
        WorkThread* thread = nullptr;
        {
            Idle& idle = *idleThreads();
            const std::lock_guard lock(idle.lock);
            if (!idle.threads.empty()) {
                thread = idle.threads.back();
                idle.threads.pop_back();
            }
        }
        if (!thread) {
            auto fresh = std::make_unique<WorkThread>();
            try {
                std::thread(&WorkThread::serve, fresh.get()).detach();
            } catch (...) {
                return false;
            }
            thread = fresh.release();
        }
        {
            const std::lock_guard lock(thread->mLock);
            thread->mJob = std::move(job);
        }
        thread->mWake.notify_one();
        return true;
    }

private:
    struct Idle {
        std::mutex lock;
        std::vector<WorkThread*> threads;
    };
    // A process forked from this one has none of its threads: it starts from none idle.
    static Idle*& idleThreads() {
        static Idle* idle = [] {
            ::pthread_atfork(nullptr, nullptr, [] { idleThreads() = new Idle; });
            return new Idle;
        }();
        return idle;
    }

    void serve() {
        for (;;) {
            std::function<void()> job;
            // A click hands its next entry's operation over soon after the last one ended: looked
            // for a moment before the thread sleeps, as the window's thread looks for its end.
            const auto lookUntil = std::chrono::steady_clock::now() + kLookBeforeSleeping;
            while (std::chrono::steady_clock::now() < lookUntil && !hasJob())
                std::this_thread::yield();
            {
                std::unique_lock lock(mLock);
                mWake.wait(lock, [this] { return bool(mJob); });
                job = std::move(mJob);
                mJob = nullptr;
            }
            job();
            job = nullptr;
            Idle& idle = *idleThreads();
            const std::lock_guard lock(idle.lock);
            idle.threads.push_back(this);
        }
    }

    bool hasJob() {
        const std::lock_guard lock(mLock);
        return bool(mJob);
    }

    std::mutex mLock;
    std::condition_variable mWake;
    std::function<void()> mJob;
};

// The relay whose work this thread runs, while it runs it.
thread_local WindowRelay* tWorkOf = nullptr;
} // namespace

void WindowRelay::onWindowsThread(const std::function<void()>& call) {
    if (tWorkOf)
        tWorkOf->callAndWait(call);
    else
        call();
}

bool WindowRelay::wanted(const ShellUi* windows, uint16_t flags) {
    const QCoreApplication* app = QCoreApplication::instance();
    return windows && windows->workAside() && !(flags & FOF_SILENT) && app &&
           QThread::currentThread() == app->thread();
}

bool WindowRelay::run(const std::function<void()>& work) {
    std::exception_ptr workThrew;
    const bool started = WorkThread::start([&] {
        tWorkOf = this;
        try {
            work();
        } catch (...) {
            workThrew = std::current_exception();
        }
        tWorkOf = nullptr;
        // Told under the lock: once it is released this relay may be gone.
        const std::lock_guard lock(mMutex);
        mWorkEnded = true;
        mToCaller.notify_one();
    });
    if (!started)
        return false;
    const auto lookUntil = std::chrono::steady_clock::now() + kLookBeforeSleeping;
    for (;;) {
        try {
            serve();
            {
                const std::lock_guard lock(mMutex);
                if (mWorkEnded && mCalls.empty())
                    break;
            }
            if (const auto now = std::chrono::steady_clock::now(); now >= lastTurn() + kTurnEvery) {
                lastTurn() = now;
                turnLoop();
            }
        } catch (...) {
            // Whatever the windows threw ends the work at its next item, and is thrown once it
            // has ended.
            const std::lock_guard lock(mMutex);
            if (!mCallThrew)
                mCallThrew = std::current_exception();
            mCancelled = true;
        }
        while (std::chrono::steady_clock::now() < lookUntil && !workEndedOrCalled())
            std::this_thread::yield();
        std::unique_lock lock(mMutex);
        mToCaller.wait_until(lock, lastTurn() + kTurnEvery,
                             [this] { return mWorkEnded || !mCalls.empty(); });
    }
    if (workThrew)
        std::rethrow_exception(workThrew);
    if (mCallThrew)
        std::rethrow_exception(mCallThrew);
    return true;
}

bool WindowRelay::workEndedOrCalled() {
    const std::lock_guard lock(mMutex);
    return mWorkEnded || !mCalls.empty();
}

void WindowRelay::serve() {
    for (;;) {
        Call call;
        {
            const std::lock_guard lock(mMutex);
            if (mCalls.empty())
                break;
            call = std::move(mCalls.front());
            mCalls.pop_front();
        }
        std::exception_ptr thrown;
        try {
            call.make();
        } catch (...) {
            thrown = std::current_exception();
        }
        {
            const std::lock_guard lock(mMutex);
            if (thrown && call.thrown) {
                *call.thrown = thrown;
            } else if (thrown) {
                if (!mCallThrew)
                    mCallThrew = thrown;
                mCancelled = true;
            }
            ++mMade;
        }
        mToWork.notify_all();
    }
}

void WindowRelay::turnLoop() {
    if (!mProgressOpen) {
        mWindows.stayResponsive();
        return;
    }
    if (!mWindows.keepGoing())
        mCancelled = true;
    noteSight();
}

// The calling thread makes it at its next turn (or at the work's end): it is not woken for it.
void WindowRelay::post(std::function<void()> make) {
    const std::lock_guard lock(mMutex);
    mCalls.push_back({std::move(make), nullptr});
    ++mAsked;
}

void WindowRelay::callAndWait(std::function<void()> make) {
    std::exception_ptr thrown;
    {
        std::unique_lock lock(mMutex);
        mCalls.push_back({std::move(make), &thrown});
        const uint64_t ticket = ++mAsked;
        mToCaller.notify_one();
        mToWork.wait(lock, [&] { return mMade >= ticket; });
    }
    if (thrown)
        std::rethrow_exception(thrown);
}

void WindowRelay::beginProgress(const QString& title, bool simple) {
    mBegun = false;
    post([this, title, simple] {
        mWindows.beginProgress(title, simple);
        mProgressOpen = true;
        noteSight();
        mBegun = true;
    });
}

// Once the window is on the screen, the work waits for the item to be shown (a few times a
// second): what the user does on seeing it (Cancel, Esc) stops the work before the next item, as
// it would on the windows' own thread. Before, nothing it shows can be acted on (and a window
// that shows only after a while is not on the screen before its begin is made).
bool WindowRelay::updateProgress(const QString& item, int permille) {
    if (mBegun ? !mInSight : !mInSightAtOnce)
        post([this, item, permille] { drawProgress(item, permille); });
    else
        callAndWait([&] { drawProgress(item, permille); });
    return !mCancelled;
}

void WindowRelay::drawProgress(const QString& item, int permille) {
    if (mProgressOpen && !mWindows.updateProgress(item, permille))
        mCancelled = true;
    noteSight();
}

void WindowRelay::noteSight() {
    mInSight = mProgressOpen && mWindows.progressInSight();
}

bool WindowRelay::keepGoing() {
    return !mCancelled;
}

void WindowRelay::endProgress() {
    post([this] {
        mProgressOpen = false;
        mWindows.endProgress();
    });
}

ShellUi::Answer WindowRelay::ask(const QString& title, const QString& text, bool toAll) {
    Answer answer = Answer::Cancel;
    callAndWait([&] { answer = mWindows.ask(title, text, toAll); });
    return answer;
}

void WindowRelay::showError(const QString& title, const QString& text) {
    callAndWait([&] { mWindows.showError(title, text); });
}

} // namespace platform::shell
