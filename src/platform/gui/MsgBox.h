#pragma once
// The platform's standard message box: a text, a style word (buttons + icon + default button, as
// the original's style flags) and a title; returns the pressed button's result (1 OK … 7 No).

#include <QString>
#include <cstdint>

// The results of a message box, also the numbering of the program's action codes and dialog
// results.
constexpr int16_t IDOK = 1;
constexpr int16_t IDCANCEL = 2;
constexpr int16_t IDABORT = 3;
constexpr int16_t IDRETRY = 4;
constexpr int16_t IDIGNORE = 5;
constexpr int16_t IDYES = 6;
constexpr int16_t IDNO = 7;

constexpr int32_t MB_OK = 0;
constexpr int32_t MB_OKCANCEL = 1;
constexpr int32_t MB_ABORTRETRYIGNORE = 2;
constexpr int32_t MB_YESNOCANCEL = 3;
constexpr int32_t MB_YESNO = 4;
constexpr int32_t MB_RETRYCANCEL = 5;
constexpr int32_t MB_ICONSTOP = 16;
constexpr int32_t MB_ICONQUESTION = 32;
constexpr int32_t MB_ICONEXCLAMATION = 48;
constexpr int32_t MB_ICONINFORMATION = 64;
constexpr int32_t MB_DEFBUTTON2 = 256;
constexpr int32_t MB_DEFBUTTON3 = 512;

// Lines may be separated by CR LF, CR or LF.
int16_t MsgBox(const QString& text, int32_t style, const QString& title);
