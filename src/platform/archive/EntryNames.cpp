#include "platform/archive/EntryNames.h"

#include "platform/shell/Walk.h"

namespace platform::archive {

namespace {

constexpr qsizetype kLongestName = 255;

bool isSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

bool isDeviceName(const QString& name) {
    // The part before the first dot decides: "con.txt" is the console as well.
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList plain{QStringLiteral("CON"), QStringLiteral("PRN"),
                                   QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (plain.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) &&
           stem[3] >= u'1' && stem[3] <= u'9';
}

} // namespace

QString windowsNameProblem(const QString& name) {
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return QStringLiteral("Its name holds a control character, which Windows does not "
                                  "allow in a name.");
        if (QStringView(u"<>:\"|?*").contains(c))
            return QStringLiteral("Its name holds \"%1\", which Windows does not allow in a name.")
                .arg(c);
    }
    if (name.endsWith(u' ') || name.endsWith(u'.'))
        return QStringLiteral("Its name \"%1\" ends in a space or a dot, which Windows drops.")
            .arg(name);
    if (isDeviceName(name))
        return QStringLiteral("Its name \"%1\" is a device name on Windows.").arg(name);
    if (name.size() > kLongestName)
        return QStringLiteral("Its name is longer than the 255 characters Windows allows.");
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
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter()) {
        reason = QStringLiteral("Its name begins with a drive letter.");
        return {};
    }
    QStringList names;
    qsizetype start = 0;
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
