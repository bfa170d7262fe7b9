#pragma once
// The message dialog as the central run-time error handler reaches it. The error library lies
// below the program's windows, so the windows install the dialog here when the program starts;
// the handler places it with PositionErrorForm and shows it modally.

#include "platform/Installed.h"

#include <cstdint>

class QWidget;

class LibErr_MessageWindow {
public:
    virtual ~LibErr_MessageWindow() = default;
    // The dialog laid out from the request fields, loaded now if it is not loaded yet.
    virtual QWidget* load() = 0;
    // Shows the loaded dialog modally and returns the pressed button's caption number once it
    // has closed; 0 when it closed without an answer (the next message then loads it afresh).
    virtual int16_t showModal() = 0;
};

// Makes `window` the dialog the handler shows (nullptr: none; the handler then leaves with 0).
inline void LibErr_InstallMessageWindow(LibErr_MessageWindow* window) {
    platform::Installed<LibErr_MessageWindow>::install(window);
}
inline LibErr_MessageWindow* LibErr_GetMessageWindow() {
    return platform::Installed<LibErr_MessageWindow>::get();
}
