#pragma once
// The offscreen application of the fuzz targets that reach the program's windows.

#include "errors/LibErr_ErrorLibrary.h"
#include "ui/UI_InstallWindows.h"

#include <QApplication>

namespace fuzzsupport {

// Made on the first call and kept until the process ends: an offscreen QApplication watched by
// a `Filter` (the target's answer to the modal windows that come up), the program's windows
// installed as at start-up, and the error library initialised.
template <class Filter> void ensureApplication() {
    static const bool made = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
        static int argc = 1;
        static char name[] = "quillmere_fuzz";
        static char* argv[] = {name, nullptr};
        auto* app = new QApplication(argc, argv);
        app->installEventFilter(new Filter);
        UI_InstallWindows();
        LibErr_InitVariables();
        return true;
    }();
    (void)made;
}

} // namespace fuzzsupport
