/*
 * Judges one file name by scanning its characters from the left, then looking at its end, its
 * device stem and its length. The first fault found is returned alone, so a name with several
 * reports one at a time.
 */
#include "platform/WindowsNames.h"

#include <QStringList>
#include <QStringView>

namespace platform {

namespace {

constexpr qsizetype kLongestName = 255;

// The device a name stands for: the part before the first dot decides ("con.txt" is the
// console as well). Empty when it is none.
QString deviceOf(const QString& name) {
    // Trimming catches a space before the dot: "con .txt" gives the stem "CON".
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList plain{QStringLiteral("CON"), QStringLiteral("PRN"),
                                   QStringLiteral("AUX"), QStringLiteral("NUL")};
    // The size is tested first, so stem[3] exists when it is read. "com1.log" is a device; "COM0"
    // and "COM10" are not.
    const bool numbered = stem.size() == 4 &&
                          (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) && stem[3] >= u'1' &&
                          stem[3] <= u'9';
    return plain.contains(stem) || numbered ? stem : QString();
}

} // namespace

WindowsNameFault windowsNameFault(const QString& name) {
    WindowsNameFault fault;
    for (const QChar c : name) {
        if (c.unicode() < 0x20) {
            fault.kind = WindowsNameFault::ControlCharacter;
            return fault;
        }
        if (QStringView(u"<>:\"|?*\\").contains(c)) {
            fault.kind = WindowsNameFault::Character;
            fault.character = c;
            return fault;
        }
    }
    if (name.endsWith(u' ')) {
        fault.kind = WindowsNameFault::TrailingSpace;
    } else if (name.endsWith(u'.')) {
        fault.kind = WindowsNameFault::TrailingDot;
    } else if (const QString device = deviceOf(name); !device.isEmpty()) {
        fault.kind = WindowsNameFault::DeviceName;
        fault.device = device;
    } else if (name.size() > kLongestName) {
        fault.kind = WindowsNameFault::TooLong;
    }
    return fault;
}

} // namespace platform
