#pragma once
// Work shared out over a few threads for one call, the caller waiting until all of it is done.

#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

// Runs work(0) … work(count - 1) at once, work(0) on the calling thread (and any other whose
// thread cannot be started). What a thread throws (running out of memory) is thrown again on the
// calling thread once all are done, so the caller meets it as if the pass had been its own.
template <class Work> void inParallel(std::size_t count, const Work& work) {
    if (count == 0)
        return;
    std::mutex failure;
    std::exception_ptr thrown;
    const auto guarded = [&](std::size_t k) {
        try {
            work(k);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failure);
            if (!thrown)
                thrown = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (std::size_t k = 1; k < count; ++k) {
        try {
            threads.emplace_back(guarded, k);
        } catch (...) { // no thread to be had (or no memory for one): the part runs here
            guarded(k);
        }
    }
    guarded(0);
    for (std::thread& thread : threads)
        thread.join();
    if (thrown)
        std::rethrow_exception(thrown);
}

} // namespace platform
