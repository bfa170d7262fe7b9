#include "platform/Profile.h"

#include "platform/Batch.h"
#include "platform/FileState.h"
#include "platform/NativePath.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"
#include "platform/RuntimeError.h"
#include "platform/TextDecoding.h"

#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
inline bool isWhite(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimWhite(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isWhite(s[b]))
        ++b;
    while (e > b && isWhite(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// One pair of matching double or single quotes around a text is taken off.
QStringView withoutEnclosingQuotes(QStringView value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        return value.sliced(1, value.size() - 2);
    return value;
}

// Why the file that the last read looked at could not be read, for that file's path.
struct LastRead {
    QString path;
    int error = 0;
};
LastRead& lastRead() {
    static LastRead last;
    return last;
}

// The text of the file as last read, and the state of the file it came from.
struct CachedText {
    QString programPath;
    QString nativePath;
    KeptRead read;
    QString text;
};
std::optional<CachedText>& cachedText() {
    static std::optional<CachedText> cached;
    return cached;
}

// The state of the file last read, looked at by its name without opening it, where that look
// finds the same file the open would: the program path names it as written (so the translation
// to a native path, which keeps a name that exists as written, gives the same path again), and
// no link on the way is followed where the open would refuse one (a file beneath the held program
// folder is looked at only as a name directly in it, and a link there is not followed). Nothing
// when the file must be opened to tell.
std::optional<FileState> stateByName(const CachedText& cached, const QString& programPath) {
    if (cached.programPath != programPath || !cached.nativePath.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QString asWritten = programPath;
    asWritten.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (asWritten != cached.nativePath)
        return std::nullopt;
    struct stat st {};
    if (const std::optional<QString> below = belowProgramFolder(cached.nativePath)) {
        if (below->contains(QLatin1Char('/')) ||
            ::fstatat(heldProgramFolder(), QFile::encodeName(*below).constData(), &st,
                      AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
    } else if (::stat(QFile::encodeName(cached.nativePath).constData(), &st) != 0) {
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    return FileState(st);
}

// The file's text as it stands now. It is read afresh whenever its state differs from the one
// last read, so an edit between two reads (two entries of one click among them) is seen; an
// unchanged file costs one look at its state.
std::optional<QString> readProfileText(const QString& programPath) {
    lastRead() = LastRead{programPath, 0};
    // Read twice for every entry of a click (PATHKEY and LEVELS): an unchanged file costs one look
    // at its state by name.
    if (std::optional<CachedText>& cached = cachedText()) {
        const std::optional<FileState> now = stateByName(*cached, programPath);
        if (now && cached->read.holdsFor(*now, Batch::current()))
            return cached->text;
    }
    QString nativePath;
    try {
        nativePath = toNativePath(programPath);
    } catch (const RuntimeError&) {
        lastRead().error = ENOENT;
        return std::nullopt; // a drive that leads nowhere: no file
    }
    // A folder, a FIFO, a device or a file larger than the bound reads as a missing file.
    struct stat before {};
    const int fd = openRegularFile(nativePath, &before);
    if (fd < 0) {
        lastRead().error = errno;
        cachedText().reset();
        return std::nullopt;
    }
    std::optional<CachedText>& cached = cachedText();
    if (cached && cached->nativePath == nativePath &&
        cached->read.holdsFor(FileState(before), Batch::current())) {
        ::close(fd);
        return cached->text;
    }
    struct timespec readAt {};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    const FileContent content = readBounded(fd, kProfileFileLimit);
    struct stat after {};
    const bool unchanged = ::fstat(fd, &after) == 0 && FileState(after) == FileState(before);
    ::close(fd);
    cached.reset();
    if (!content) {
        lastRead().error = content.error;
        return std::nullopt;
    }
    QString text = decodeText(*content.bytes);
    if (unchanged)
        cached = CachedText{programPath, nativePath,
                            KeptRead(FileState(before), readAt, Batch::current()), text};
    return text;
}

// The value of key in the first section named section, if there is one.
std::optional<QString> findValue(const QString& text, QStringView section, QStringView key) {
    bool inSection = false;
    const qsizetype end = text.size();
    qsizetype pos = 0;
    while (pos < end) {
        qsizetype stop = pos;
        while (stop < end && text.at(stop) != QLatin1Char('\r') &&
               text.at(stop) != QLatin1Char('\n'))
            ++stop;
        const QStringView line = trimWhite(QStringView(text).sliced(pos, stop - pos));
        pos = stop + 1;
        if (line.isEmpty())
            continue;
        // A section header runs from its [ to the last ] of the line; a line that opens with [
        // but never closes it is no header, and is read as a key of the section before.
        const qsizetype close =
            line.front() == QLatin1Char('[') ? line.lastIndexOf(QLatin1Char(']')) : -1;
        if (close > 0) {
            if (inSection)
                return std::nullopt; // only the first section of that name is searched
            inSection =
                trimWhite(line.sliced(1, close - 1)).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue; // no value on this line
        if (trimWhite(line.first(eq)).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        return withoutEnclosingQuotes(trimWhite(line.sliced(eq + 1))).toString();
    }
    return std::nullopt;
}
} // namespace

int profileReadError(const QString& path) {
    return lastRead().path == path ? lastRead().error : 0;
}

int32_t GetPrivateProfileStringA(const QString& section, const QString& key,
                                 const QString& defaultValue, QString& buffer, int32_t size,
                                 const QString& path) {
    if (size <= 0)
        return 0;
    std::optional<QString> value;
    if (const std::optional<QString> text = readProfileText(path))
        value = findValue(*text, trimWhite(section), trimWhite(key));
    if (!value) {
        // The default loses its trailing spaces, then its quotes, as a value read from the file.
        qsizetype e = defaultValue.size();
        while (e > 0 && defaultValue.at(e - 1) == QLatin1Char(' '))
            --e;
        value = withoutEnclosingQuotes(QStringView(defaultValue).first(e)).toString();
    }
    const qsizetype count = std::min<qsizetype>(value->size(), size - 1);
    // Value and NUL over the start of the buffer; the rest stays as the caller left it. A buffer
    // shorter than that grows rather than being written past.
    if (buffer.size() > count) {
        QChar* at = buffer.data();
        std::copy_n(value->constData(), count, at);
        at[count] = QChar(0);
        return static_cast<int32_t>(count);
    }
    QString result = value->first(count);
    result.append(QChar(0));
    buffer = std::move(result);
    return static_cast<int32_t>(count);
}

} // namespace platform
