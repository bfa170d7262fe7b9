#include "platform/shell/Engine.h"

#include "platform/shell/FileOperationScope.h"
#include "platform/shell/ItemList.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::shell {

namespace {
constexpr qint64 kUpdateEveryMs = 100; // progress updates at most this often
constexpr qint64 kPollEveryMs = 20;    // the progress window takes input at most this often
} // namespace

QString Entry::path() const {
    return folder + QLatin1Char('/') + QFile::decodeName(name);
}

Engine::Engine(SHFILEOPSTRUCTA* op)
    : mOp(op), mFlags(op->fFlags), mUi(shellUi()), mLastUpdate(-kUpdateEveryMs),
      mLastPoll(-kPollEveryMs) {}

int32_t Engine::run() {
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
    int32_t result = 0;
    if (mOp->wFunc == FO_DELETE)
        result = runDelete(from);
    else if (mOp->wFunc == FO_RENAME)
        result = runRename(from, to);
    else
        result = runTransfer(from, to);
    if (mProgress)
        mUi->endProgress();
    if (mCancelled) {
        mOp->fAnyOperationsAborted = 1;
        return result == 0 ? SHERR_CANCELLED : result;
    }
    return result;
}

QString Engine::verb(uint32_t func) {
    switch (func) {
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

QString Engine::errorTitle(uint32_t func) {
    switch (func) {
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

QString Engine::caption() const {
    if (flag(FOF_SIMPLEPROGRESS) && mOp->lpszProgressTitle)
        return QString::fromUtf8(mOp->lpszProgressTitle);
    return QString();
}

int32_t Engine::fail(int32_t code, const QString& item, const QString& reason) {
    if (mUi && !flag(FOF_NOERRORUI))
        mUi->showError(
            errorTitle(mOp->wFunc),
            QStringLiteral("Cannot %1 %2: %3").arg(verb(mOp->wFunc), displayName(item), reason));
    return code;
}

int32_t Engine::refuse(const SHFILEOPSTRUCTA& op, const QString& item, const QString& reason) {
    ShellUi* ui = shellUi();
    if (ui && !(op.fFlags & FOF_NOERRORUI))
        ui->showError(errorTitle(op.wFunc),
                      QStringLiteral("Cannot %1 %2: %3").arg(verb(op.wFunc), item, reason));
    return SHERR_INVALID_PARAMETER;
}

QString Engine::reasonFor(int error) {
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

int32_t Engine::codeFor(int error) {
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

// Progress: the window appears at the start (the ShellUi decides when it shows), updates at most
// every kUpdateEveryMs; the window takes input between items.
void Engine::beginProgress() {
    if (!mUi || flag(FOF_SILENT))
        return;
    mUi->beginProgress(caption(), flag(FOF_SIMPLEPROGRESS));
    mProgress = true;
}

bool Engine::tick(const QString& item, bool force) {
    if (!mProgress)
        return !mCancelled;
    const qint64 now = mClock.elapsed();
    if (force || now - mLastUpdate >= kUpdateEveryMs) {
        mLastUpdate = now;
        const int permille =
            mTotal > 0 ? static_cast<int>(qMin<qint64>(1000, mDone * 1000 / mTotal)) : 0;
        if (!mUi->updateProgress(item, permille))
            mCancelled = true;
        mUpdated = true;
    }
    // The window takes input on a timer too, not after every file: a pack of many small files
    // would otherwise spend its time in the event loop.
    if (!mCancelled && (force || mUpdated || now - mLastPoll >= kPollEveryMs)) {
        mLastPoll = now;
        if (!mUi->keepGoing())
            mCancelled = true;
    }
    mUpdated = false;
    return !mCancelled;
}

bool Engine::tick(const Entry& e) {
    if (!mProgress)
        return !mCancelled;
    // The item's path is only put together when the window is due to show it.
    const qint64 now = mClock.elapsed();
    if (now - mLastUpdate >= kUpdateEveryMs || now - mLastPoll >= kPollEveryMs)
        return tick(e.path());
    return !mCancelled;
}

ShellUi::Answer Engine::ask(const QString& title, const QString& text) {
    if (!mUi || mYesToAll)
        return ShellUi::Answer::Yes;
    const ShellUi::Answer a = mUi->ask(title, text, true);
    if (a == ShellUi::Answer::YesToAll)
        mYesToAll = true;
    if (a == ShellUi::Answer::Cancel)
        mCancelled = true;
    return a;
}

bool Engine::confirmMakeDir(const QString& folder, int32_t& error) {
    if (flag(FOF_NOCONFIRMMKDIR) || mMakeDirAnswered)
        return true;
    const ShellUi::Answer a =
        mUi ? mUi->ask(QStringLiteral("Confirm Create Folder"),
                       QStringLiteral("The folder '%1' does not exist.\n\nDo you want to create "
                                      "it?")
                           .arg(folder),
                       false)
            : ShellUi::Answer::Yes;
    if (a != ShellUi::Answer::Yes && a != ShellUi::Answer::YesToAll) {
        mCancelled = true;
        error = SHERR_CANCELLED;
        return false;
    }
    mMakeDirAnswered = true;
    return true;
}

const QString& Engine::linkRefusal() {
    static const QString text =
        QStringLiteral("It is a symbolic link, which this operation does not follow.");
    return text;
}

bool Engine::moveToTrash(const Entry& item) {
    // The folder as it stands now: the descriptor is where the gate placed it.
    const QByteArray folder = descriptorPath(item.dir);
    return !folder.isEmpty() && QFile::moveToTrash(QFile::decodeName(folder + '/' + item.name));
}

bool Engine::refusedText(const QString& entry, bool patternAllowed, int32_t& error) {
    if (!mGate.confined())
        return false;
    // The program's own operations name one item each; only the folder copy's own pattern
    // stands for several.
    QString text = entry;
    if (patternAllowed && endsWithAllPattern(text))
        text.chop(4);
    if (!hasWildcard(text))
        return false;
    error = fail(SHERR_ACCESS_DENIED, entry,
                 QStringLiteral("Its name holds a wildcard (\"*\" or \"?\"), which could name "
                                "other items than its own."));
    return true;
}

bool Engine::locate(const QString& entry, Access access, bool createFolders, Location& out,
                    int32_t& error) {
    QString refusal;
    const int e = mGate.locate(entry, access, createFolders, out, refusal);
    if (e == 0)
        return true;
    if (!refusal.isEmpty())
        error = fail(SHERR_ACCESS_DENIED, entry, refusal);
    else if (e == ENOENT || e == ENOTDIR || e == EINVAL)
        error = fail(SHERR_FILE_NOT_FOUND, entry,
                     QStringLiteral("The system cannot find the path specified."));
    else
        error = fail(codeFor(e), entry, reasonFor(e));
    return false;
}

bool Engine::expand(const QString& entry, Access access, std::vector<Location>& out, bool& wildcard,
                    int32_t& error) {
    if (refusedText(entry, mOp->wFunc == FO_COPY, error))
        return false;
    QString normal = entry;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = normal.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? normal : normal.mid(slash + 1);
    wildcard = hasWildcard(name);
    if (!wildcard) {
        Location item;
        if (!locate(entry, access, false, item, error))
            return false;
        struct stat st {};
        if (::fstatat(item.dir(), item.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            error = fail(SHERR_FILE_NOT_FOUND, item.path(), reasonFor(ENOENT));
            return false;
        }
        out.push_back(std::move(item));
        return true;
    }
    Location folder;
    if (slash <= 0 || !locate(entry.left(slash), access, false, folder, error)) {
        if (slash <= 0)
            error = fail(SHERR_FILE_NOT_FOUND, entry,
                         QStringLiteral("The system cannot find the path specified."));
        return false;
    }
    const int follow = folder.followLast ? 0 : O_NOFOLLOW;
    auto opened = std::make_shared<UniqueFd>(::openat(folder.dir(), folder.name.constData(),
                                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow));
    if (!opened->valid()) {
        error = fail(SHERR_FILE_NOT_FOUND, folder.path(),
                     QStringLiteral("The system cannot find the path specified."));
        return false;
    }
    int listError = 0;
    const std::vector<QByteArray> names = listFolder(opened->get(), listError);
    if (listError != 0) {
        error = fail(codeFor(listError), folder.path(), reasonFor(listError));
        return false;
    }
    const QString folderPath = folder.path();
    for (const QByteArray& match : matchPattern(opened->get(), names, name, flag(FOF_FILESONLY)))
        out.push_back(Location{opened, match, folderPath, false});
    return true;
}

qint64 Engine::measure(int dir, const QByteArray& name) {
    struct stat st {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 1;
    if (!S_ISDIR(st.st_mode))
        return S_ISREG(st.st_mode) ? qMax<qint64>(1, st.st_size) : 1;
    UniqueFd folder(
        ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return 1;
    int error = 0;
    qint64 sum = 1;
    for (const QByteArray& child : listFolder(folder.get(), error))
        sum += measure(folder.get(), child);
    return sum;
}

QByteArray Engine::collisionName(int dir, const QByteArray& name, bool folder) {
    const QString full = QFile::decodeName(name);
    const QFileInfo info(full);
    const QString base = folder ? full : info.completeBaseName();
    const QString suffix =
        folder || info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate =
            n == 1 ? QStringLiteral("%1 - Copy%2").arg(base, suffix)
                   : QStringLiteral("%1 - Copy (%2)%3").arg(base).arg(n).arg(suffix);
        const QByteArray encoded = QFile::encodeName(candidate);
        struct stat st {};
        if (::fstatat(dir, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return encoded;
    }
}

Engine::Collision Engine::resolveCollision(const Entry& source, const struct stat& sourceStat,
                                           Entry& target, int32_t& error) {
    struct stat existing {};
    if (::fstatat(target.dir, target.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
        return Collision::Go;
    const bool same = existing.st_dev == sourceStat.st_dev && existing.st_ino == sourceStat.st_ino;
    if (flag(FOF_RENAMEONCOLLISION) || same) {
        if (same && !flag(FOF_RENAMEONCOLLISION) && mOp->wFunc == FO_MOVE) {
            error = fail(SHERR_ALREADY_EXISTS, source.path(),
                         QStringLiteral("The source and destination file names are the same."));
            return Collision::Stop;
        }
        target.name = collisionName(target.dir, target.name, false);
        return Collision::Go;
    }
    if (S_ISDIR(existing.st_mode)) {
        error = fail(SHERR_ALREADY_EXISTS, source.path(),
                     QStringLiteral("A folder with that name already exists."));
        return Collision::Stop;
    }
    if (!flag(FOF_NOCONFIRMATION)) {
        const ShellUi::Answer a =
            ask(QStringLiteral("Confirm File Replace"),
                QStringLiteral("This folder already contains a file named '%1'.\n\nWould you "
                               "like to replace the existing file?")
                    .arg(QFile::decodeName(target.name)));
        if (a == ShellUi::Answer::No)
            return Collision::Skip;
        if (a == ShellUi::Answer::Cancel) {
            error = SHERR_CANCELLED;
            return Collision::Stop;
        }
    }
    // A file without any write permission is read-only, as the game's own files see it.
    if (!S_ISLNK(existing.st_mode) && !(existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) {
        error = fail(SHERR_ACCESS_DENIED, target.path(), reasonFor(EACCES));
        return Collision::Stop;
    }
    return Collision::Go;
}

} // namespace platform::shell
