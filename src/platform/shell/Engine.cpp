// What every operation shares: the run itself, the error windows and their texts, the progress
// window and the questions.
#include "platform/shell/Engine.h"

#include "platform/shell/ItemList.h"
#include "platform/shell/Trash.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace platform::shell {

namespace {
constexpr qint64 kUpdateEveryMs = 100; // progress updates at most this often
constexpr qint64 kPollEveryMs = 50;    // the progress window takes input at most this often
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
    // An item that the user chose not to replace or delete is a part of the operation not done.
    if (mSkipped)
        mOp->fAnyOperationsAborted = 1;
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
    if (flag(FOF_SIMPLEPROGRESS) && mOp->lpszProgressTitle && *mOp->lpszProgressTitle)
        return QString::fromUtf8(mOp->lpszProgressTitle);
    switch (mOp->wFunc) {
    case FO_MOVE:
        return QStringLiteral("Moving...");
    case FO_COPY:
        return QStringLiteral("Copying...");
    case FO_DELETE:
        return QStringLiteral("Deleting...");
    default:
        return QStringLiteral("Renaming...");
    }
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
        // Sizes of files with holes reach far up: the product is taken in 128 bits.
        const int permille =
            mTotal > 0 ? static_cast<int>(qMin<__int128>(1000, __int128(mDone) * 1000 / mTotal))
                       : 0;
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

bool Engine::trashReplaced(const Entry& target, int32_t& error) {
    struct stat st {};
    if (!flag(FOF_ALLOWUNDO) ||
        ::fstatat(target.dir, target.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(st.st_mode))
        return true;
    QString why;
    if (moveToTrash(target, why))
        return true;
    error =
        fail(SHERR_ACCESS_DENIED, target.path(),
             QStringLiteral("The file it would replace could not be moved to the Trash. ") + why);
    return false;
}

bool Engine::moveToTrash(const Entry& item, QString& why) {
    // Renamed from the folder the gate placed it in, never by a path put together again.
    why = shell::moveToTrash(item.dir, item.name, item.path());
    return why.isEmpty();
}

} // namespace platform::shell
