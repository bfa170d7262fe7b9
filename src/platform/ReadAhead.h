#pragma once
// What a file read ahead of its first open shares, whatever is read: the read on a thread of its
// own, started at a moment of the system's coarse clock (which file times are taken from), and
// whether an open took it. One read ahead of a kind lives at a time, made, taken and ended on the
// program's main thread; the open that may take it finds it as the kind's current one. The
// state's end waits for the read if it still runs.

#include <QString>
#include <ctime>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace platform {

template <class R> struct ReadAheadState {
    QString path;
    timespec began{};
    std::future<std::optional<R>> read;
    bool taken = false;
};

// The read ahead of kind `State` that an open may take, if any.
template <class State> State*& currentReadAhead() {
    static State* current = nullptr;
    return current;
}

// Starts `work(path, began)` on a thread of its own as the current read ahead of its kind; null
// when one lives already or no thread can be had (the open then reads the file itself).
template <class State, class Work> std::unique_ptr<State> startReadAhead(QString path, Work work) {
    if (currentReadAhead<State>())
        return nullptr;
    auto state = std::make_unique<State>();
    state->path = std::move(path);
    ::clock_gettime(CLOCK_REALTIME_COARSE, &state->began);
    try {
        state->read = std::async(std::launch::async, std::move(work), state->path, state->began);
    } catch (const std::system_error&) {
        return nullptr;
    }
    currentReadAhead<State>() = state.get();
    return state;
}

// The read ahead `state` is no longer one an open may take.
template <class State> void endReadAhead(const State* state) {
    if (state && currentReadAhead<State>() == state)
        currentReadAhead<State>() = nullptr;
}

} // namespace platform
