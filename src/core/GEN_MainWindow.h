#pragma once
// The main window as the start procedure reaches it. The windows lie above the logic, so they
// install the main window here before Main runs.

#include "platform/Installed.h"

class GEN_MainWindow {
public:
    virtual ~GEN_MainWindow() = default;
    // Loads the main window if it is not loaded yet and shows it, not modally.
    virtual void show() = 0;
};

// Makes `window` the one Main shows (nullptr: none, Main then shows nothing).
inline void GEN_InstallMainWindow(GEN_MainWindow* window) {
    platform::Installed<GEN_MainWindow>::install(window);
}
inline GEN_MainWindow* GEN_InstalledMainWindow() {
    return platform::Installed<GEN_MainWindow>::get();
}
