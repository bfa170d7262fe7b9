#pragma once
// The error library's own failure handling: a run-time error inside one of its procedures (or
// the dialog's) goes to the internal-error message under that procedure's name; after Cancel the
// procedure is left where it failed and the program goes on in its caller.

#include "platform/RuntimeError.h"

#include <QString>
#include <cstdint>
#include <new>
#include <stdexcept>

extern int16_t giLastErrorAction;

int16_t LibErr_DispInternalErrorMsg(int32_t number, const QString& description,
                                    const QString& procedureName);
QString LibErr_InternalErrorText(int32_t number, const QString& description,
                                 const QString& procedureName);

// Runs body; returns false when it failed and the user chose Cancel.
template <class Body> bool LibErr_Guarded(const QString& procedureName, Body&& body) {
    int32_t number = 0;
    try {
        body();
        return true;
    } catch (const platform::RuntimeError& e) {
        number = e.number();
    } catch (const std::bad_alloc&) {
        number = platform::ERR_OUT_OF_MEMORY;
    } catch (const std::out_of_range&) {
        number = platform::ERR_SUBSCRIPT;
    }
    QString description;
    if (number >= 0 && number <= 65535)
        description = platform::errorDescription(number);
    giLastErrorAction = LibErr_DispInternalErrorMsg(number, description, procedureName);
    return false;
}
