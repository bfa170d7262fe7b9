/*
 * Turns the text of item names into lists of single names, or into the reason they are refused. No
 * function here touches a file or keeps state between calls. entryNames cuts a name at either
 * slash and hands each piece to windowsNameProblem, stopping at the first fault, while
 * linkTargetProblem only counts its way through a link's text.
 */
#include "platform/archive/EntryNames.h"

#include "platform/WindowsNames.h"
#include "platform/shell/Walk.h"

namespace platform::archive {

namespace {

bool isSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

} // namespace

// Only words the verdict: the rules are those of windowsNameFault. A new fault kind without a case
// here would reach the last return and count as no problem.
QString windowsNameProblem(const QString& name) {
    const WindowsNameFault fault = windowsNameFault(name);
    switch (fault.kind) {
    case WindowsNameFault::None:
        return {};
    case WindowsNameFault::ControlCharacter:
        return QStringLiteral("Its name holds a control character, which Windows does not "
                              "allow in a name.");
    case WindowsNameFault::Character:
        return QStringLiteral("Its name holds \"%1\", which Windows does not allow in a name.")
            .arg(fault.character);
    case WindowsNameFault::TrailingSpace:
    case WindowsNameFault::TrailingDot:
        return QStringLiteral("Its name \"%1\" ends in a space or a dot, which Windows drops.")
            .arg(name);
    case WindowsNameFault::DeviceName:
        return QStringLiteral("Its name \"%1\" is a device name on Windows.").arg(name);
    case WindowsNameFault::TooLong:
        return QStringLiteral("Its name is longer than the 255 characters Windows allows.");
    }
    return {};
}

QStringList entryNames(const QString& name, QString& reason) {
    reason.clear();
    if (name.size() > shell::kLongestPath) {
        reason = QStringLiteral("Its name is longer than the 32,767 characters Windows allows.");
        return {};
    }
    if (!name.isEmpty() && isSeparator(name[0])) {
        reason = QStringLiteral("Its name is an absolute path.");
        return {};
    }
    // A colon in second place means a drive only after a letter; "1:x" passes this test and is
    // left to the check of each piece.
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter()) {
        reason = QStringLiteral("Its name begins with a drive letter.");
        return {};
    }
    QStringList names;
    qsizetype start = 0;
    // Running one step past the last character closes the final piece, which has no separator
    // after it: "a/./b\c" gives a, b and c.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isSeparator(name[i]))
            continue;
        const QString part = name.mid(start, i - start);
        start = i + 1;
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            reason = QStringLiteral("Its name climbs out of the pack's folder with \"..\".");
            return {};
        }
        reason = windowsNameProblem(part);
        if (!reason.isEmpty())
            return {};
        names.append(part);
    }
    return names;
}

QString linkTargetProblem(const QStringList& linkFolder, const QString& target) {
    const QString outside =
        QStringLiteral("It is a symbolic link to \"%1\", which lies outside the pack's folder.")
            .arg(target);
    if (target.isEmpty())
        return QStringLiteral("It is a symbolic link that names nothing.");
    if (isSeparator(target[0]) || (target.size() >= 2 && target[1] == u':'))
        return outside;
    // For a link in a/b, "../../c" climbs twice and passes, "../../../c" brings `up` to 3 against
    // 2 folders and is refused, and "x/../c" is refused at its ".." because x came before it.
    qsizetype up = 0;
    bool down = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= target.size(); ++i) {
        if (i < target.size() && !isSeparator(target[i]))
            continue;
        const QString part = target.mid(start, i - start);
        start = i + 1;
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            // Climbing after a name would climb out of whatever that name leads to.
            if (down || ++up > linkFolder.size())
                return outside;
            continue;
        }
        down = true;
    }
    return {};
}

} // namespace platform::archive
