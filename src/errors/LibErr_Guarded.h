#pragma once
// The error library's own failure handling: a run-time error inside one of its procedures (or
// the dialog's) goes to the internal-error message under that procedure's name; after Cancel the
// procedure is left where it failed and the program goes on in its caller.

#include "errors/LibErr_InternalError.h"
#include "errors/LibErr_State.h"
#include "platform/RuntimeError.h"

#include <QString>
#include <cstdint>
#include <optional>

// Runs body; returns false when it failed and the user chose Cancel.
template <class Body> bool LibErr_Guarded(const QString& procedureName, Body&& body) {
    const std::optional<int32_t> failed = platform::trapRuntimeError(body);
    if (!failed)
        return true;
    const int32_t number = *failed;
    QString description;
    if (number >= 0 && number <= 65535)
        description = platform::errorDescription(number);
    giLastErrorAction = LibErr_DispInternalErrorMsg(number, description, procedureName);
    return false;
}
