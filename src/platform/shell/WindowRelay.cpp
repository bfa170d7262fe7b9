#include "platform/shell/WindowRelay.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <thread>
#include <utility>

namespace platform::shell {

namespace {
// The calling thread turns its event loop at least this often while the work runs.
constexpr std::chrono::milliseconds kTurnEvery{10};
} // namespace

bool WindowRelay::wanted(const ShellUi* windows, uint16_t flags) {
    const QCoreApplication* app = QCoreApplication::instance();
    return windows && windows->workAside() && !(flags & FOF_SILENT) && app &&
           QThread::currentThread() == app->thread();
}

void WindowRelay::run(const std::function<void()>& work) {
    std::exception_ptr workThrew;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            workThrew = std::current_exception();
        }
        {
            const std::lock_guard lock(mMutex);
            mWorkEnded = true;
        }
        mToCaller.notify_one();
    });
    for (;;) {
        try {
            serve();
            {
                const std::lock_guard lock(mMutex);
                if (mWorkEnded && mCalls.empty())
                    break;
            }
            turnLoop();
        } catch (...) {
            // Whatever the windows threw ends the work at its next item, and is thrown once it
            // has ended.
            const std::lock_guard lock(mMutex);
            if (!mCallThrew)
                mCallThrew = std::current_exception();
            mCancelled = true;
        }
        std::unique_lock lock(mMutex);
        mToCaller.wait_for(lock, kTurnEvery,
                           [this] { return mWorkEnded || !mCalls.empty() || mProgressDue; });
    }
    worker.join();
    if (workThrew)
        std::rethrow_exception(workThrew);
    if (mCallThrew)
        std::rethrow_exception(mCallThrew);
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
    QString item;
    int permille = 0;
    {
        const std::lock_guard lock(mMutex);
        if (!std::exchange(mProgressDue, false))
            return;
        item = std::move(mItem);
        permille = mPermille;
    }
    drawProgress(item, permille);
}

void WindowRelay::drawProgress(const QString& item, int permille) {
    if (mProgressOpen && !mWindows.updateProgress(item, permille))
        mCancelled = true;
}

void WindowRelay::turnLoop() {
    if (!mProgressOpen)
        mWindows.stayResponsive();
    else if (!mWindows.keepGoing())
        mCancelled = true;
}

uint64_t WindowRelay::queueLocked(std::function<void()> make, std::exception_ptr* thrown) {
    // Progress reported before the call is drawn before it: a question shows over the window
    // naming the item it is about.
    if (std::exchange(mProgressDue, false)) {
        mCalls.push_back({[this, item = std::move(mItem), permille = mPermille] {
                              drawProgress(item, permille);
                          },
                          nullptr});
        ++mAsked;
    }
    mCalls.push_back({std::move(make), thrown});
    return ++mAsked;
}

void WindowRelay::post(std::function<void()> make) {
    {
        const std::lock_guard lock(mMutex);
        queueLocked(std::move(make), nullptr);
    }
    mToCaller.notify_one();
}

void WindowRelay::callAndWait(std::function<void()> make) {
    std::exception_ptr thrown;
    {
        std::unique_lock lock(mMutex);
        const uint64_t ticket = queueLocked(std::move(make), &thrown);
        mToCaller.notify_one();
        mToWork.wait(lock, [&] { return mMade >= ticket; });
    }
    if (thrown)
        std::rethrow_exception(thrown);
}

void WindowRelay::beginProgress(const QString& title, bool simple) {
    post([this, title, simple] {
        mWindows.beginProgress(title, simple);
        mProgressOpen = true;
    });
}

bool WindowRelay::updateProgress(const QString& item, int permille) {
    {
        const std::lock_guard lock(mMutex);
        mItem = item;
        mPermille = permille;
        mProgressDue = true;
    }
    mToCaller.notify_one();
    return !mCancelled;
}

bool WindowRelay::keepGoing() {
    return !mCancelled;
}

void WindowRelay::endProgress() {
    {
        // What the work reported last is not drawn into a window that has closed.
        const std::lock_guard lock(mMutex);
        mProgressDue = false;
    }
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
