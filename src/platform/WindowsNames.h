#pragma once
// The names Windows cannot hold, and so the game under Wine cannot find under the name they
// have: the one rule that both a pack's archive entries and the collection check go by. Each
// caller words the fault in its own messages.

#include <QChar>
#include <QString>

namespace platform {

struct WindowsNameFault {
    enum Kind {
        None,
        ControlCharacter, // below U+0020
        Character,        // one of < > : " | ? * and the backslash
        TrailingSpace,    // Windows drops it
        TrailingDot,      // Windows drops it
        DeviceName,       // CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, whatever follows a dot
        TooLong,          // over 255 characters
    };
    Kind kind = None;
    QChar character; // for Character: the one the name holds
    QString device;  // for DeviceName: the device, in capitals

    explicit operator bool() const { return kind != None; }
};

// What keeps Windows from holding `name`, one name with no folder in it; the first fault in the
// order of the kinds above.
WindowsNameFault windowsNameFault(const QString& name);

} // namespace platform
