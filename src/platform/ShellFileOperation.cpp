#include "platform/ShellFileOperation.h"

#include "platform/NativePath.h"
#include "platform/RuntimeError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

ShellUi* gShellUi = nullptr;

constexpr qint64 kChunk = 1 << 20;     // bytes read and written at a time
constexpr qint64 kUpdateEveryMs = 100; // progress updates at most this often
constexpr qint64 kPollEveryMs = 20;    // the progress window takes input at most this often

pid_t processId() {
    static const pid_t id = ::getpid();
    return id;
}

QString stripTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Present on disk, a dangling symbolic link included.
bool present(const QFileInfo& info) {
    return info.isSymLink() || info.exists();
}

bool hasWildcard(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

QString displayName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// Every name below `folder` that the pattern matches (letter case ignored; "*.*" matches every
// name, with or without a dot), in name order.
QStringList matchPattern(const QString& folder, const QString& pattern, bool filesOnly) {
    QString wanted = pattern;
    if (wanted == QLatin1String("*.*"))
        wanted = QStringLiteral("*");
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
                                    wanted, QRegularExpression::UnanchoredWildcardConversion),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(re.pattern()),
                                      QRegularExpression::CaseInsensitiveOption);
    QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (!filesOnly)
        filters |= QDir::Dirs;
    QStringList out;
    const QFileInfoList entries = QDir(folder).entryInfoList(filters, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (filesOnly && e.isDir() && !e.isSymLink())
            continue;
        if (anchored.match(e.fileName()).hasMatch())
            out << e.absoluteFilePath();
    }
    return out;
}

class Engine {
public:
    Engine(SHFILEOPSTRUCTA* op) : mOp(op), mFlags(op->fFlags), mUi(gShellUi) {}

    int32_t run() {
        mOp->fAnyOperationsAborted = 0;
        switch (mOp->wFunc) {
        case FO_MOVE:
        case FO_COPY:
        case FO_DELETE:
        case FO_RENAME:
            break;
        default:
            return SHERR_INVALID_PARAMETER;
        }
        const QStringList from = unpackFileList(mOp->pFrom);
        const QStringList to = unpackFileList(mOp->pTo);
        if (from.isEmpty())
            return SHERR_INVALID_PARAMETER;
        mClock.start();
        const int32_t result = dispatch(from, to);
        if (mProgress)
            mUi->endProgress();
        if (mCancelled) {
            mOp->fAnyOperationsAborted = 1;
            return result == 0 ? SHERR_CANCELLED : result;
        }
        return result;
    }

private:
    struct Pair {
        QString source;
        QString target;
    };

    bool flag(uint16_t f) const { return (mFlags & f) != 0; }

    QString verb() const {
        switch (mOp->wFunc) {
        case FO_MOVE:
            return QStringLiteral("move");
        case FO_COPY:
            return QStringLiteral("copy");
        case FO_DELETE:
            return QStringLiteral("delete");
        default:
            return QStringLiteral("rename");
        }
    }
    QString errorTitle() const {
        switch (mOp->wFunc) {
        case FO_MOVE:
            return QStringLiteral("Error Moving File or Folder");
        case FO_COPY:
            return QStringLiteral("Error Copying File or Folder");
        case FO_DELETE:
            return QStringLiteral("Error Deleting File or Folder");
        default:
            return QStringLiteral("Error Renaming File or Folder");
        }
    }

    // Shows the service's error message and gives its code back.
    int32_t fail(int32_t code, const QString& item, const QString& reason) {
        if (mUi && !flag(FOF_NOERRORUI))
            mUi->showError(
                errorTitle(),
                QStringLiteral("Cannot %1 %2: %3").arg(verb(), displayName(item), reason));
        return code;
    }

    static QString reasonFor(int error) {
        switch (error) {
        case ENOENT:
            return QStringLiteral("The system cannot find the file specified.");
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("Access is denied.");
        case ENOSPC:
            return QStringLiteral("There is not enough space on the disk.");
        case EEXIST:
            return QStringLiteral("A file with the name you specified already exists.");
        default:
            return QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
        }
    }
    static int32_t codeFor(int error) {
        switch (error) {
        case ENOENT:
            return SHERR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
            return SHERR_ACCESS_DENIED;
        case EEXIST:
            return SHERR_ALREADY_EXISTS;
        default:
            return SHERR_GENERAL;
        }
    }

    bool native(const QString& entry, QString& out) {
        try {
            out = stripTrailingSlashes(toNativePath(entry));
            return !out.isEmpty();
        } catch (const RuntimeError&) {
            return false;
        }
    }

    // Progress: the window appears at the start (the ShellUi decides when it shows), updates at
    // most every kUpdateEveryMs; the window takes input between items.
    void beginProgress() {
        if (!mUi || flag(FOF_SILENT))
            return;
        QString title;
        if (flag(FOF_SIMPLEPROGRESS) && mOp->lpszProgressTitle)
            title = QString::fromUtf8(mOp->lpszProgressTitle);
        mUi->beginProgress(title, flag(FOF_SIMPLEPROGRESS));
        mProgress = true;
    }
    // false when the user cancelled.
    bool tick(const QString& item, bool force = false) {
        if (!mProgress)
            return true;
        const qint64 now = mClock.elapsed();
        if (force || now - mLastUpdate >= kUpdateEveryMs) {
            mLastUpdate = now;
            const int permille =
                mTotal > 0 ? static_cast<int>(qMin<qint64>(1000, mDone * 1000 / mTotal)) : 0;
            if (!mUi->updateProgress(item, permille))
                mCancelled = true;
            mUpdated = true;
        }
        // The window takes input on a timer too, not after every file: a pack of many small
        // files would otherwise spend its time in the event loop.
        if (!mCancelled && (force || mUpdated || now - mLastPoll >= kPollEveryMs)) {
            mLastPoll = now;
            if (!mUi->keepGoing())
                mCancelled = true;
        }
        mUpdated = false;
        return !mCancelled;
    }

    ShellUi::Answer ask(const QString& title, const QString& text) {
        if (!mUi || mYesToAll)
            return ShellUi::Answer::Yes;
        const ShellUi::Answer a = mUi->ask(title, text, true);
        if (a == ShellUi::Answer::YesToAll)
            mYesToAll = true;
        if (a == ShellUi::Answer::Cancel)
            mCancelled = true;
        return a;
    }

    qint64 measure(const QString& path) {
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isDir())
            return qMax<qint64>(1, info.isSymLink() ? 1 : info.size());
        qint64 sum = 1;
        const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                               QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : entries)
            sum += measure(e.absoluteFilePath());
        return sum;
    }

    // The sources an entry names: the item itself, or the matches of a wildcard pattern.
    bool expand(const QString& entry, QStringList& out, bool& wildcard, int32_t& error) {
        QString path;
        if (!native(entry, path)) {
            error = fail(SHERR_FILE_NOT_FOUND, entry,
                         QStringLiteral("The system cannot find the path specified."));
            return false;
        }
        const QFileInfo info(path);
        const QString name = info.fileName();
        wildcard = hasWildcard(name);
        if (wildcard) {
            const QString folder = info.path();
            if (!QFileInfo(folder).isDir()) {
                error = fail(SHERR_FILE_NOT_FOUND, folder,
                             QStringLiteral("The system cannot find the path specified."));
                return false;
            }
            out << matchPattern(folder, name, flag(FOF_FILESONLY));
            return true;
        }
        if (!present(info)) {
            error = fail(SHERR_FILE_NOT_FOUND, path, reasonFor(ENOENT));
            return false;
        }
        out << path;
        return true;
    }

    int32_t dispatch(const QStringList& from, const QStringList& to) {
        if (mOp->wFunc == FO_DELETE)
            return runDelete(from);
        if (mOp->wFunc == FO_RENAME)
            return runRename(from, to);
        return runTransfer(from, to);
    }

    // ---- copy and move ------------------------------------------------------------------

    int32_t runTransfer(const QStringList& from, const QStringList& to) {
        if (to.isEmpty())
            return fail(SHERR_INVALID_PARAMETER, from.front(),
                        QStringLiteral("No destination was given."));
        std::vector<Pair> pairs;
        int32_t error = 0;
        if (flag(FOF_MULTIDESTFILES) && to.size() > 1) {
            if (to.size() != from.size())
                return fail(SHERR_INVALID_PARAMETER, from.front(),
                            QStringLiteral("The number of destinations does not match."));
            for (qsizetype k = 0; k < from.size(); ++k) {
                QStringList sources;
                bool wildcard = false;
                if (!expand(from[k], sources, wildcard, error))
                    return error;
                QString dest;
                if (!native(to[k], dest))
                    return fail(SHERR_FILE_NOT_FOUND, to[k],
                                QStringLiteral("The system cannot find the path specified."));
                const bool intoFolder = wildcard || QFileInfo(dest).isDir();
                const QString folder = intoFolder ? dest : QFileInfo(dest).path();
                if (!QFileInfo(folder).isDir() && !makeDestination(folder, error))
                    return error;
                for (const QString& s : sources)
                    pairs.push_back(
                        {s, intoFolder ? dest + QLatin1Char('/') + displayName(s) : dest});
            }
        } else {
            QStringList sources;
            bool anyWildcard = false;
            for (const QString& entry : from) {
                bool wildcard = false;
                if (!expand(entry, sources, wildcard, error))
                    return error;
                anyWildcard = anyWildcard || wildcard;
            }
            QString dest;
            if (!native(to.front(), dest))
                return fail(SHERR_FILE_NOT_FOUND, to.front(),
                            QStringLiteral("The system cannot find the path specified."));
            const bool intoFolder = anyWildcard || from.size() > 1 || QFileInfo(dest).isDir();
            if (intoFolder && !QFileInfo(dest).isDir()) {
                if (present(QFileInfo(dest)))
                    return fail(SHERR_ALREADY_EXISTS, dest, reasonFor(EEXIST));
                if (!makeDestination(dest, error))
                    return error;
            }
            for (const QString& s : sources)
                pairs.push_back({s, intoFolder ? dest + QLatin1Char('/') + displayName(s) : dest});
        }
        for (const Pair& p : pairs) {
            const QString src = QFileInfo(p.source).canonicalFilePath();
            const QString dst = QFileInfo(QFileInfo(p.target).path()).canonicalFilePath() +
                                QLatin1Char('/') + QFileInfo(p.target).fileName();
            if (QFileInfo(p.source).isDir() && !QFileInfo(p.source).isSymLink() &&
                (dst == src || dst.startsWith(src + QLatin1Char('/'))))
                return fail(SHERR_DEST_SUBTREE, p.source,
                            QStringLiteral("The destination folder is a subfolder of the "
                                           "source folder."));
        }
        beginProgress();
        for (const Pair& p : pairs)
            mTotal += measure(p.source);
        for (const Pair& p : pairs) {
            const int32_t r =
                mOp->wFunc == FO_MOVE ? moveItem(p.source, p.target) : copyItem(p.source, p.target);
            if (r != 0 || mCancelled)
                return r;
        }
        tick(QString(), true);
        return 0;
    }

    bool makeDestination(const QString& dest, int32_t& error) {
        if (!flag(FOF_NOCONFIRMMKDIR)) {
            const ShellUi::Answer a =
                mUi ? mUi->ask(QStringLiteral("Confirm Create Folder"),
                               QStringLiteral("The folder '%1' does not exist.\n\nDo you want to "
                                              "create it?")
                                   .arg(dest),
                               false)
                    : ShellUi::Answer::Yes;
            if (a != ShellUi::Answer::Yes && a != ShellUi::Answer::YesToAll) {
                mCancelled = true;
                error = SHERR_CANCELLED;
                return false;
            }
        }
        if (!QDir().mkpath(dest)) {
            error = fail(SHERR_ACCESS_DENIED, dest,
                         QStringLiteral("The folder could not be created. Access is denied."));
            return false;
        }
        return true;
    }

    // A free name beside `target`: "Name - Copy.ext", "Name - Copy (2).ext", ...
    static QString collisionName(const QString& target) {
        const QFileInfo info(target);
        const QString folder = info.path();
        const QString base = info.isDir() ? info.fileName() : info.completeBaseName();
        const QString suffix =
            info.isDir() || info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        for (int n = 1;; ++n) {
            const QString name =
                n == 1 ? QStringLiteral("%1 - Copy%2").arg(base, suffix)
                       : QStringLiteral("%1 - Copy (%2)%3").arg(base).arg(n).arg(suffix);
            const QString candidate = folder + QLatin1Char('/') + name;
            if (!present(QFileInfo(candidate)))
                return candidate;
        }
    }

    enum class Collision { Go, Skip, Stop };
    // What to do about an item that would land on an existing file; may change the target.
    Collision resolveCollision(const QString& source, QString& target, int32_t& error) {
        const QFileInfo existing(target);
        if (!present(existing))
            return Collision::Go;
        const bool same = QFileInfo(source).canonicalFilePath() == existing.canonicalFilePath();
        if (flag(FOF_RENAMEONCOLLISION) || same) {
            if (same && !flag(FOF_RENAMEONCOLLISION) && mOp->wFunc == FO_MOVE) {
                error = fail(SHERR_ALREADY_EXISTS, source,
                             QStringLiteral("The source and destination file names are the "
                                            "same."));
                return Collision::Stop;
            }
            target = collisionName(target);
            return Collision::Go;
        }
        if (existing.isDir() && !existing.isSymLink()) {
            error = fail(SHERR_ALREADY_EXISTS, source,
                         QStringLiteral("A folder with that name already exists."));
            return Collision::Stop;
        }
        if (!flag(FOF_NOCONFIRMATION)) {
            const ShellUi::Answer a =
                ask(QStringLiteral("Confirm File Replace"),
                    QStringLiteral("This folder already contains a file named '%1'.\n\nWould "
                                   "you like to replace the existing file?")
                        .arg(existing.fileName()));
            if (a == ShellUi::Answer::No)
                return Collision::Skip;
            if (a == ShellUi::Answer::Cancel) {
                error = SHERR_CANCELLED;
                return Collision::Stop;
            }
        }
        // A file without any write permission is read-only, as the game's own files see it.
        if (!existing.isSymLink() &&
            !(existing.permissions() &
              (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther))) {
            error = fail(SHERR_ACCESS_DENIED, target, reasonFor(EACCES));
            return Collision::Stop;
        }
        return Collision::Go;
    }

    int32_t copyItem(const QString& source, QString target) {
        return copyItem(QFileInfo(source), std::move(target));
    }
    // `info` may carry what a folder listing already learnt about the item.
    int32_t copyItem(const QFileInfo& info, QString target) {
        const QString source = info.absoluteFilePath();
        if (!tick(source))
            return SHERR_CANCELLED;
        if (info.isSymLink())
            return copyLink(source, target);
        if (info.isDir()) {
            const QFileInfo existing(target);
            if (present(existing) && (!existing.isDir() || existing.isSymLink())) {
                if (flag(FOF_RENAMEONCOLLISION))
                    target = collisionName(target);
                else
                    return fail(SHERR_ALREADY_EXISTS, target, reasonFor(EEXIST));
            }
            if (!QFileInfo(target).isDir() && !QDir().mkdir(target))
                return fail(codeFor(errno ? errno : EACCES), target,
                            QStringLiteral("The folder could not be created. ") +
                                reasonFor(EACCES));
            mDone += 1;
            const QFileInfoList entries = QDir(source).entryInfoList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QFileInfo& e : entries) {
                const int32_t r = copyItem(e, target + QLatin1Char('/') + e.fileName());
                if (r != 0 || mCancelled)
                    return r;
            }
            return 0;
        }
        int32_t error = 0;
        switch (resolveCollision(source, target, error)) {
        case Collision::Skip:
            mDone += qMax<qint64>(1, info.size());
            return 0;
        case Collision::Stop:
            return error;
        case Collision::Go:
            break;
        }
        return copyFile(source, target);
    }

    // A file that is replaced is written beside its target under a name of its own and renamed
    // over it only when complete, so a failed or cancelled copy leaves the old file as it was; a
    // new file that fails is removed again, so no half file stays behind. The data moves inside the
    // kernel (copy_file_range) where the file system allows it, else through a buffer. The partial
    // file is an ordinary named file: an unnamed one (O_TMPFILE, as QSaveFile makes) costs ext4 a
    // scan of the recently freed inodes each time, which made a pack of many small files several
    // times slower to install than cp.
    int32_t copyFile(const QString& source, const QString& target) {
        const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return fail(SHERR_ACCESS_DENIED, source,
                        QStringLiteral("Cannot read from the source file or disk."));
        struct stat st {};
        if (::fstat(in, &st) != 0) {
            ::close(in);
            return fail(SHERR_ACCESS_DENIED, source,
                        QStringLiteral("Cannot read from the source file or disk."));
        }
        // A new file is made under its own name (exclusively, so nothing that appeared there in
        // the meantime is overwritten) and removed again when the copy fails; a file that is
        // replaced gets a partial file beside it.
        const QByteArray finalName = QFile::encodeName(target);
        QByteArray temp = finalName;
        int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool replacing = out < 0 && errno == EEXIST;
        for (int attempt = 0; replacing && out < 0 && attempt < 100; ++attempt) {
            temp = finalName + ".partial-copy-" + QByteArray::number(processId()) + '-' +
                   QByteArray::number(attempt);
            out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (out < 0 && errno != EEXIST)
                break;
        }
        if (out < 0) {
            const int e = errno;
            ::close(in);
            return fail(SHERR_ACCESS_DENIED, target, reasonFor(e == EEXIST ? EACCES : e));
        }
        const auto abandon = [&] {
            ::close(out);
            ::unlink(temp.constData());
            ::close(in);
        };
        bool kernelCopy = true;
        std::vector<char> buffer;
        for (;;) {
            ssize_t n = -1;
            if (kernelCopy) {
                n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(kChunk),
                                      0);
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                              errno == EOPNOTSUPP || errno == EBADF)) {
                    kernelCopy = false;
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    const int e = errno;
                    abandon();
                    // A failure reading the source or writing the copy: tell them apart as the
                    // buffered path does.
                    if (e == EIO)
                        return fail(SHERR_GENERAL, source,
                                    QStringLiteral("Cannot read from the source file or disk."));
                    return fail(SHERR_GENERAL, target, reasonFor(e));
                }
            } else {
                if (buffer.empty())
                    buffer.resize(static_cast<std::size_t>(kChunk));
                n = ::read(in, buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    abandon();
                    return fail(SHERR_GENERAL, source,
                                QStringLiteral("Cannot read from the source file or disk."));
                }
                for (ssize_t written = 0; written < n;) {
                    const ssize_t w = ::write(out, buffer.data() + written,
                                              static_cast<std::size_t>(n - written));
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w <= 0) {
                        const int e = w < 0 ? errno : ENOSPC;
                        abandon();
                        return fail(SHERR_GENERAL, target, reasonFor(e));
                    }
                    written += w;
                }
            }
            if (n == 0)
                break;
            mDone += n;
            if (n == kChunk && !tick(source)) {
                abandon();
                return SHERR_CANCELLED;
            }
        }
        if (st.st_size == 0)
            mDone += 1;
        // The source's permissions (the owner may always read and write the copy) and its time
        // of last change.
        ::fchmod(out, (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
        const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        ::futimens(out, times);
        ::close(in);
        if (::close(out) != 0) {
            const int e = errno;
            ::unlink(temp.constData());
            return fail(SHERR_GENERAL, target, reasonFor(e));
        }
        if (replacing && std::rename(temp.constData(), finalName.constData()) != 0) {
            const int e = errno;
            ::unlink(temp.constData());
            return fail(codeFor(e), target, reasonFor(e));
        }
        return 0;
    }

    // A symbolic link is copied as a link, never followed.
    int32_t copyLink(const QString& source, QString target) {
        int32_t error = 0;
        switch (resolveCollision(source, target, error)) {
        case Collision::Skip:
            mDone += 1;
            return 0;
        case Collision::Stop:
            return error;
        case Collision::Go:
            break;
        }
        // The link's own text, relative or not, as it is written.
        QByteArray rawTarget(4096, '\0');
        const ssize_t n = ::readlink(QFile::encodeName(source).constData(), rawTarget.data(),
                                     static_cast<std::size_t>(rawTarget.size()));
        if (n < 0)
            return fail(codeFor(errno), source, reasonFor(errno));
        rawTarget.truncate(n);
        const QString temp = target + QStringLiteral(".partial-link");
        QFile::remove(temp);
        if (::symlink(rawTarget.constData(), QFile::encodeName(temp).constData()) != 0 ||
            std::rename(QFile::encodeName(temp).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            const int e = errno;
            QFile::remove(temp);
            return fail(codeFor(e), target, reasonFor(e ? e : EACCES));
        }
        mDone += 1;
        return 0;
    }

    int32_t moveItem(const QString& source, QString target) {
        if (!tick(source))
            return SHERR_CANCELLED;
        const QFileInfo info(source);
        const QFileInfo existing(target);
        if (info.isDir() && !info.isSymLink() && existing.isDir() && !existing.isSymLink() &&
            !flag(FOF_RENAMEONCOLLISION)) {
            // Merge into the folder that is there already.
            const QFileInfoList entries = QDir(source).entryInfoList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QFileInfo& e : entries) {
                const int32_t r =
                    moveItem(e.absoluteFilePath(), target + QLatin1Char('/') + e.fileName());
                if (r != 0 || mCancelled)
                    return r;
            }
            QDir().rmdir(source);
            return 0;
        }
        int32_t error = 0;
        if (!(info.isDir() && !info.isSymLink())) {
            switch (resolveCollision(source, target, error)) {
            case Collision::Skip:
                return 0;
            case Collision::Stop:
                return error;
            case Collision::Go:
                break;
            }
        } else if (present(existing)) {
            if (!flag(FOF_RENAMEONCOLLISION))
                return fail(SHERR_ALREADY_EXISTS, target, reasonFor(EEXIST));
            target = collisionName(target);
        }
        if (std::rename(QFile::encodeName(source).constData(),
                        QFile::encodeName(target).constData()) == 0) {
            mDone += measureQuick(target);
            return 0;
        }
        if (errno != EXDEV)
            return fail(codeFor(errno), source, reasonFor(errno));
        // Another file system: copy, then remove the source.
        const uint16_t saved = mFlags;
        mFlags |= FOF_NOCONFIRMATION; // the question has been answered above
        const int32_t r = copyItem(source, target);
        mFlags = saved;
        if (r != 0 || mCancelled)
            return r;
        return removeTree(source);
    }

    static qint64 measureQuick(const QString&) { return 1; }

    // ---- delete -------------------------------------------------------------------------

    // Removes a file, a link (the link only) or a folder with everything in it; links inside
    // are removed, never followed.
    int32_t removeTree(const QString& path) {
        const QFileInfo info(path);
        if (!tick(path))
            return SHERR_CANCELLED;
        if (info.isDir() && !info.isSymLink()) {
            const QFileInfoList entries = QDir(path).entryInfoList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QFileInfo& e : entries) {
                const int32_t r = removeTree(e.absoluteFilePath());
                if (r != 0 || mCancelled)
                    return r;
            }
            if (!QDir().rmdir(path))
                return fail(SHERR_ACCESS_DENIED, path, reasonFor(errno ? errno : EACCES));
        } else if (!QFile::remove(path)) {
            return fail(SHERR_ACCESS_DENIED, path, reasonFor(errno ? errno : EACCES));
        }
        mDone += 1;
        return 0;
    }

    int32_t runDelete(const QStringList& from) {
        QStringList items;
        int32_t error = 0;
        for (const QString& entry : from) {
            bool wildcard = false;
            if (!expand(entry, items, wildcard, error))
                return error;
        }
        beginProgress();
        for (const QString& item : items)
            mTotal += measure(item);
        for (const QString& item : items) {
            if (!flag(FOF_NOCONFIRMATION)) {
                const bool folder = QFileInfo(item).isDir() && !QFileInfo(item).isSymLink();
                const QString where = flag(FOF_ALLOWUNDO)
                                          ? QStringLiteral("move '%1' to the Trash?")
                                          : QStringLiteral("permanently delete '%1'?");
                const ShellUi::Answer a =
                    ask(folder ? QStringLiteral("Confirm Folder Delete")
                               : QStringLiteral("Confirm File Delete"),
                        QStringLiteral("Are you sure you want to ") + where.arg(displayName(item)));
                if (a == ShellUi::Answer::No)
                    continue;
                if (a == ShellUi::Answer::Cancel)
                    return SHERR_CANCELLED;
            }
            int32_t r = 0;
            if (flag(FOF_ALLOWUNDO)) {
                if (!tick(item))
                    return SHERR_CANCELLED;
                if (!QFile::moveToTrash(item))
                    r = fail(SHERR_ACCESS_DENIED, item,
                             QStringLiteral("It could not be moved to the Trash."));
            } else {
                r = removeTree(item);
            }
            if (r != 0 || mCancelled)
                return r;
        }
        tick(QString(), true);
        return 0;
    }

    // ---- rename -------------------------------------------------------------------------

    int32_t runRename(const QStringList& from, const QStringList& to) {
        if (to.size() != from.size())
            return fail(SHERR_INVALID_PARAMETER, from.front(),
                        QStringLiteral("The number of new names does not match."));
        for (qsizetype k = 0; k < from.size(); ++k) {
            QString source;
            QString target;
            if (!native(from[k], source) || !present(QFileInfo(source)))
                return fail(SHERR_FILE_NOT_FOUND, from[k], reasonFor(ENOENT));
            QString newName = to[k];
            if (!newName.contains(QLatin1Char('\\')) && !newName.contains(QLatin1Char('/')))
                target = QFileInfo(source).path() + QLatin1Char('/') + newName;
            else if (!native(newName, target))
                return fail(SHERR_FILE_NOT_FOUND, newName,
                            QStringLiteral("The system cannot find the path specified."));
            const QFileInfo existing(target);
            const bool sameItem = existing.exists() && QFileInfo(source).canonicalFilePath() ==
                                                           existing.canonicalFilePath();
            if (present(existing) && !sameItem) {
                if (!flag(FOF_RENAMEONCOLLISION))
                    return fail(SHERR_ALREADY_EXISTS, source, reasonFor(EEXIST));
                target = collisionName(target);
            }
            if (std::rename(QFile::encodeName(source).constData(),
                            QFile::encodeName(target).constData()) != 0)
                return fail(codeFor(errno), source, reasonFor(errno));
        }
        return 0;
    }

    SHFILEOPSTRUCTA* mOp;
    uint16_t mFlags;
    ShellUi* mUi;
    bool mProgress = false;
    bool mCancelled = false;
    bool mYesToAll = false;
    QElapsedTimer mClock;
    qint64 mLastUpdate = -kUpdateEveryMs;
    qint64 mLastPoll = -kPollEveryMs;
    bool mUpdated = false;
    qint64 mTotal = 0;
    qint64 mDone = 0;
};

} // namespace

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

void setShellUi(ShellUi* ui) {
    gShellUi = ui;
}

ShellUi* shellUi() {
    return gShellUi;
}

int32_t SHFileOperationA(SHFILEOPSTRUCTA* operation) {
    if (!operation)
        return SHERR_INVALID_PARAMETER;
    Engine engine(operation);
    return engine.run();
}

} // namespace platform
