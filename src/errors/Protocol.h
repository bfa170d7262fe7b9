#pragma once
// The error protocol that every procedure with error handling follows, written once.
//
// A procedure makes a Protocol on entry (which pushes its trace entry), then runs its body through
// run(). Each statement of the body goes through statement(), each condition through test(). When
// a statement raises a run-time error, the central handler is asked what to do; its answer is
// stored in giLastErrorAction and then:
//   4 Retry  - the statement runs again;
//   5 Ignore - the next statement runs (a failing test counts as true, so its body runs);
//   3 Abort  - the program ends;
//   other    - the procedure is left at once: run() returns false and the trace entry stays on
//              the stack, so the caller's pop reports the mismatch.
// At the normal end run() pops the trace entry and returns true.

#include "platform/RuntimeError.h"

#include <QString>
#include <optional>

namespace errors {

class Protocol {
public:
    Protocol(const QString& moduleName, const QString& traceName);
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    template <class Body> bool run(Body&& body) {
        try {
            body();
        } catch (const Leave&) {
            return false;
        }
        popEntry();
        return true;
    }

    template <class Fn> void statement(Fn&& fn) {
        while (const std::optional<int32_t> number = platform::trapRuntimeError(fn))
            if (!retryAfter(*number))
                return;
    }

    template <class Fn> bool test(Fn&& fn) {
        bool result = false;
        while (const std::optional<int32_t> number =
                   platform::trapRuntimeError([&] { result = static_cast<bool>(fn()); }))
            if (!retryAfter(*number))
                return true;
        return result;
    }

    const QString& traceName() const { return mTraceName; }

private:
    struct Leave {};
    // Reports the failure; true = run it again, false = go on; leaves or ends otherwise.
    bool retryAfter(int32_t number);
    void popEntry();

    QString mTraceName;
};

} // namespace errors
