/*
 * Turns the text of an item's path into a held folder descriptor and a name in that folder.
 * Gate::locate first judges the text alone, against the scope's read or write root, before it
 * opens or makes any folder. It then walks down from a duplicate of the root's descriptor and
 * leaves the last name unopened. System errors met on the walk come back as errno values with the
 * refusal text empty.
 */
#include "platform/shell/Containment.h"

#include "platform/shell/FileOperationScope.h"
#include "platform/shell/NameIndex.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::shell {

namespace {

// The names of a program path or a native one, "\" and "/" alike, doubled separators folded.
QStringList namesOf(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    return text.split(separators, Qt::SkipEmptyParts);
}

bool isDots(const QString& name) {
    return name == QLatin1String(".") || name == QLatin1String("..");
}

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

int Gate::locate(const QString& item, Access access, bool createFolders, Item& out,
                 QString& refusal) const {
    refusal.clear();
    if (!mScope) {
        refusal = QStringLiteral("No folder was named that this operation may change, so "
                                 "nothing was changed.");
        return EACCES;
    }
    const ConfinedFolder& root = access == Access::Read ? mScope->readRoot() : mScope->writeRoot();
    const QString outside =
        QStringLiteral("It lies outside the folder that this operation may change.");
    const QStringList baseNames = namesOf(root.base.text());
    const QStringList entryNames = namesOf(root.entry);
    // Without entry names the prefix check below would let through everything under the base.
    if (root.base.text().trimmed().isEmpty() || entryNames.isEmpty()) {
        refusal = outside;
        return EACCES;
    }
    if (std::any_of(entryNames.begin(), entryNames.end(), isDots)) {
        refusal = QStringLiteral("The folder that this operation may change could not be "
                                 "worked out, so nothing was changed.");
        return EACCES;
    }
    // The item's text must begin with the root's: the base as it was named when it was
    // opened, then the entry's folder. What follows is walked beneath the held base.
    const QStringList itemNames = namesOf(item);
    const qsizetype rootSize = baseNames.size() + entryNames.size();
    // Whole names are compared, with regard to case. With base "C:\Games" and entry "Pack",
    // rootSize is 3: "C:/Games/Pack/a.txt" passes, while "C:\Games\Pack2\a.txt" and
    // "c:\games\Pack\a.txt" are refused.
    if (itemNames.size() < rootSize || itemNames.mid(0, baseNames.size()) != baseNames ||
        itemNames.mid(baseNames.size(), entryNames.size()) != entryNames) {
        refusal = outside;
        return EACCES;
    }
    // The entry's own names are walked too, since only the base is held. An item that names the
    // root itself leaves just these, so the entry's folder becomes the item.
    const QStringList beneath = entryNames + itemNames.mid(rootSize);
    if (std::any_of(beneath.begin(), beneath.end(), isDots)) {
        refusal = QStringLiteral("Its path holds \".\" or \"..\", which this operation does not "
                                 "follow.");
        return EACCES;
    }
    if (!root.base.valid()) {
        const int e = root.base.error();
        // A base that is not there means the item is not there either: a plain ENOENT, not a
        // refusal.
        if (e == ENOENT || e == ENOTDIR)
            return ENOENT;
        refusal = QStringLiteral("The folder %1 cannot be opened, so nothing beneath it was "
                                 "changed.")
                      .arg(root.base.native().isEmpty() ? root.base.text() : root.base.native());
        return e == 0 ? EACCES : e;
    }

    // Beneath the held base one name at a time, following no link; each name matched without
    // regard to letter case, as Wine matches it.
    UniqueFd current(::fcntl(root.base.fd(), F_DUPFD_CLOEXEC, 0));
    if (!current.valid())
        return errno;
    QString folderPath = root.base.native();
    // Stops before the last name, which may not exist yet: for Pack, a, b.txt it opens Pack and a.
    for (qsizetype k = 0; k + 1 < beneath.size(); ++k) {
        const QByteArray name = matchName(current.get(), QFile::encodeName(beneath[k]));
        int fd = openFolderAt(current.get(), name.constData());
        if (fd < 0 && errno == ENOENT && createFolders) {
            // EEXIST means the name appeared after the failed open, so the second open decides
            // what it is.
            if (::mkdirat(current.get(), name.constData(), 0777) != 0 && errno != EEXIST)
                return errno;
            fd = openFolderAt(current.get(), name.constData());
        }
        if (fd < 0) {
            const int e = errno;
            if (e == ELOOP || e == EXDEV) {
                refusal = QStringLiteral("A folder on its way is a symbolic link, which this "
                                         "operation does not follow.");
                return EACCES;
            }
            return e;
        }
        current.reset(fd);
        folderPath = joined(folderPath, QFile::decodeName(name));
    }
    QByteArray name = matchName(current.get(), QFile::encodeName(beneath.back()));
    // The item takes over the last folder's descriptor. On every earlier return `out` is
    // untouched, though folders already made stay.
    out = Item::in(std::make_shared<UniqueFd>(current.release()), std::move(name), folderPath);
    return 0;
}

} // namespace platform::shell
