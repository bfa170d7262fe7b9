#pragma once
// One object that a higher layer installs for a lower one to call: a window of the program that
// the logic reaches (the main window, the main list, the message dialog), or the shell's windows
// that the file-operation engine reaches. The higher layer installs it when the program starts
// (nullptr: none); the lower one asks for it when it needs it, and does without it when none is
// installed. One slot per interface type, shared by the whole program.

namespace platform {

template <class Interface> class Installed {
public:
    static void install(Interface* object) { sObject = object; }
    static Interface* get() { return sObject; }

private:
    static inline Interface* sObject = nullptr;
};

} // namespace platform
