#pragma once
// The internal-error message, through which the error library and the message dialog report their
// own failures: OK ends the program, Cancel (the default button) returns 2.

#include <QString>
#include <cstdint>

int16_t LibErr_DispInternalErrorMsg(int32_t number, const QString& description,
                                    const QString& procedureName);
// The message's text: the procedure, the error's number and description, and what each button does.
QString LibErr_InternalErrorText(int32_t number, const QString& description,
                                 const QString& procedureName);
