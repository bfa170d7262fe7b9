#pragma once
// The central run-time error handler: it composes the "Program Runtime Error" message, shows it in
// the message dialog placed by PositionErrorForm, and returns the caption number of the button
// that the user pressed.

#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

// Message kinds of the central handler.
constexpr int16_t ERRKIND_FATAL = 0;
constexpr int16_t ERRKIND_GENERAL = 1;
constexpr int16_t ERRKIND_QUERY = 2;
constexpr int16_t ERRKIND_DATABASE = 3;

int16_t LibErr_RuntimeErrorHandler(int16_t kind, int32_t number, const QString& procedureName,
                                   const std::optional<QString>& operation = std::nullopt);
int16_t LibErr_DispRuntimeErrorMsg(int16_t kind, const QString& errorText,
                                   const QString& procedureText, const QString& stackText);
// Places a window on the primary screen by the dialog placement ratios.
void PositionErrorForm(QWidget* form);
