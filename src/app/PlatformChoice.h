#pragma once
// The window's platform when a Wayland one is asked for (QT_QPA_PLATFORM=wayland, as many
// Wayland sessions set it): where its plugin cannot load or no compositor answers, Qt would end
// the program with an abort. With an X server at hand (XWayland, or an X desktop) the window
// goes there instead, and the player is told so in one line.

class PlatformChoice {
public:
    // Before the application is made: names X11 as the platform to fall back on, where Wayland
    // alone is asked for and DISPLAY names an X server. `namedOnCommandLine`: a -platform
    // argument, which is Qt's to judge and left alone.
    explicit PlatformChoice(bool namedOnCommandLine);
    PlatformChoice(const PlatformChoice&) = delete;
    PlatformChoice& operator=(const PlatformChoice&) = delete;
    ~PlatformChoice();

    // After the application is made: the note on standard error when the window went to X11.
    void noteOutcome();

private:
    bool mFallback = false;
};
