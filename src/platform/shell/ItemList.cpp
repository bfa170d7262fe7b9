#include "platform/shell/ItemList.h"

#include "platform/ShellFileOperation.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

QStringList unpackFileList(const char* packed) {
    QStringList out;
    if (!packed)
        return out;
    const char* p = packed;
    while (*p) {
        const std::size_t n = std::strlen(p);
        out << QString::fromUtf8(p, static_cast<qsizetype>(n));
        p += n + 1;
    }
    return out;
}

} // namespace platform

namespace platform::shell {

bool hasWildcard(const QString& text) {
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

bool endsWithAllPattern(const QString& text) {
    return text.endsWith(QLatin1String("\\*.*")) || text.endsWith(QLatin1String("/*.*"));
}

std::vector<FolderEntry> matchPattern(int dir, const std::vector<FolderEntry>& names,
                                      const QString& pattern, bool filesOnly) {
    const QString wanted = pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
    const QString expression = QRegularExpression::wildcardToRegularExpression(wanted);
    const QRegularExpression caseFree(expression, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression exact(expression);
    const bool everything = wanted == QLatin1String("*");
    std::vector<FolderEntry> out;
    for (const FolderEntry& entry : names) {
        // Letter case is ignored for a name that is valid text alone (NameMatch.h). In a name
        // that is not, each byte that is no text stands as a NUL, which "?" and "*" match and no
        // pattern holds, so the U+FFFD shown for it never matches a U+FFFD of the pattern.
        const bool text = QByteArrayView(entry.name).isValidUtf8();
        QString name = QFile::decodeName(entry.name);
        if (!text)
            name.replace(QChar(QChar::ReplacementCharacter), QChar(0));
        if (!everything && !(text ? caseFree : exact).match(name).hasMatch())
            continue;
        if (filesOnly) {
            struct stat st {};
            if (::fstatat(dir, entry.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(st.st_mode))
                continue;
        }
        out.push_back(entry);
    }
    return out;
}

QString displayName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace platform::shell
