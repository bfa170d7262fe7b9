#pragma once
// The reason a system call gave, as the Windows services word it for the user ("Access is
// denied."): the one table of these texts, used by the shell's error messages and by every other
// message that says why a file or folder could not be read.

#include <QString>

namespace platform {

// The sentence for an errno value, ending with a full stop.
QString systemErrorText(int error);

} // namespace platform
