/*
 * Connects the protocol to the trace stack and the central handler, and turns the user's answer
 * into a repeat, a continuation, the program's end or an exception that run() catches.
 */
#include "errors/Protocol.h"

#include "errors/LibErr_EndProgram.h"
#include "errors/LibErr_RuntimeHandler.h"
#include "errors/LibErr_State.h"
#include "errors/LibErr_TraceStack.h"

namespace errors {

Protocol::Protocol(const QString& moduleName, const QString& traceName) : mTraceName(traceName) {
    LibErr_ProcStackPush(moduleName, traceName);
}

bool Protocol::retryAfter(int32_t number) {
    giLastErrorAction = LibErr_RuntimeErrorHandler(ERRKIND_GENERAL, number, mTraceName);
    if (giLastErrorAction == ACTION_RETRY)
        return true;
    if (giLastErrorAction == ACTION_IGNORE)
        return false;
    if (giLastErrorAction == ACTION_ABORT)
        LibErr_EndProgram(LIBERR_EXIT_AFTER_ERROR);
    // Cancel and 0 both arrive here. Throwing skips the rest of the body, however deeply nested
    // the statement is, and also popEntry().
    throw Leave{};
}

void Protocol::popEntry() {
    LibErr_ProcStackPop(mTraceName);
}

} // namespace errors
