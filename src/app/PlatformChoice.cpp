/*
 * Adds X11 as a second choice to a Wayland-only platform setting and filters the toolkit's
 * messages while the application is constructed. The constructor changes the environment and
 * installs the filter; noteOutcome, or else the destructor, puts the earlier message handler back.
 */
#include "app/PlatformChoice.h"

#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <cstring>

namespace {

// Kept at file scope because a message handler is a plain function with no object to hold it.
QtMessageHandler gPrevious = nullptr;

// While the platform is chosen, the toolkit's own complaints about the Wayland plugin that could
// not load are left out: the one-line note says what happened. Anything fatal still goes through.
void quietWhileChoosing(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool platformWords =
        (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) ||
        text.contains(QLatin1String("wl_display")) || text.contains(QLatin1String("Wayland"));
    if (type != QtFatalMsg && platformWords)
        return;
    if (gPrevious)
        gPrevious(type, context, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

PlatformChoice::PlatformChoice(bool namedOnCommandLine) {
    const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM").trimmed();
    if (namedOnCommandLine || !asked.startsWith(QLatin1String("wayland")) ||
        asked.contains(QLatin1Char(';')) || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    // Qt tries the platforms in the listed order, so "wayland" becomes "wayland;xcb" and Wayland
    // still comes first.
    qputenv("QT_QPA_PLATFORM", (asked + QStringLiteral(";xcb")).toLocal8Bit());
    mFallback = true;
    gPrevious = qInstallMessageHandler(quietWhileChoosing);
}

PlatformChoice::~PlatformChoice() {
    if (mFallback)
        qInstallMessageHandler(gPrevious);
}

void PlatformChoice::noteOutcome() {
    if (!mFallback)
        return;
    qInstallMessageHandler(gPrevious);
    // Keeps the destructor from restoring the handler a second time.
    mFallback = false;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        std::fputs("quillmere: the Wayland platform could not be started here; the window is shown "
                   "through X11 (DISPLAY) instead\n",
                   stderr);
}
