#include "platform/shell/Reporter.h"

#include "platform/Logging.h"
#include "platform/NativePath.h"
#include "platform/RuntimeError.h"
#include "platform/SystemErrorText.h"
#include "platform/shell/ItemList.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::shell {

namespace {

constexpr qint64 kUpdateEveryMs = 100; // progress updates at most this often
constexpr qint64 kPollEveryMs = 50;    // the progress window takes input at most this often

QString verb(uint32_t func) {
    switch (func) {
    case FO_MOVE:
        return QStringLiteral("move");
    case FO_COPY:
    case FO_EXTRACT:
        return QStringLiteral("copy");
    case FO_DELETE:
        return QStringLiteral("delete");
    default:
        return QStringLiteral("rename");
    }
}

QString errorTitle(uint32_t func) {
    switch (func) {
    case FO_MOVE:
        return QStringLiteral("Error Moving File or Folder");
    case FO_COPY:
    case FO_EXTRACT:
        return QStringLiteral("Error Copying File or Folder");
    case FO_DELETE:
        return QStringLiteral("Error Deleting File or Folder");
    default:
        return QStringLiteral("Error Renaming File or Folder");
    }
}

} // namespace

Reporter::Reporter(const SHFILEOPSTRUCTA& op, const qint64& total, const qint64& done)
    : mFunc(op.wFunc), mProgressTitle(op.lpszProgressTitle), mFrom(op.pFrom), mFlags(op.fFlags),
      mUi(shellUi()), mTotal(total), mDone(done), mLastUpdate(-kUpdateEveryMs),
      mLastPoll(-kPollEveryMs) {
    mClock.start();
}

QString Reporter::caption() const {
    if (flag(FOF_SIMPLEPROGRESS) && mProgressTitle && *mProgressTitle)
        return QString::fromUtf8(mProgressTitle);
    switch (mFunc) {
    case FO_MOVE:
        return QStringLiteral("Moving...");
    case FO_COPY:
    case FO_EXTRACT:
        return QStringLiteral("Copying...");
    case FO_DELETE:
        return QStringLiteral("Deleting...");
    default:
        return QStringLiteral("Renaming...");
    }
}

int32_t Reporter::fail(int32_t code, const QString& item, const QString& reason) const {
    if (mUi && !flag(FOF_NOERRORUI))
        mUi->showError(
            errorTitle(mFunc),
            QStringLiteral("Cannot %1 %2: %3").arg(verb(mFunc), displayName(item), reason));
    return code;
}

void Reporter::logRefusal(uint32_t func, const QString& item, const QString& reason) {
    // Quoted, so that whatever a name holds the entry stays one line.
    qCWarning(lcShell).nospace() << "refused to " << qUtf8Printable(verb(func)) << ' ' << item
                                 << ": " << reason;
}

int32_t Reporter::refuse(int32_t code, const QString& item, const QString& reason) const {
    logRefusal(mFunc, item, reason);
    return fail(code, item, reason);
}

int32_t Reporter::refuse(const SHFILEOPSTRUCTA& op, const QString& item, const QString& reason) {
    logRefusal(op.wFunc, item, reason);
    ShellUi* ui = shellUi();
    if (ui && !(op.fFlags & FOF_NOERRORUI))
        ui->showError(errorTitle(op.wFunc),
                      QStringLiteral("Cannot %1 %2: %3").arg(verb(op.wFunc), item, reason));
    return SHERR_INVALID_PARAMETER;
}

QString Reporter::reasonFor(int error) {
    return systemErrorText(error);
}

int32_t Reporter::codeFor(int error) {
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

// The window appears at the start (the ShellUi decides when it shows), updates at most every
// kUpdateEveryMs; the window takes input between items.
void Reporter::beginProgress() {
    if (!mUi || flag(FOF_SILENT))
        return;
    mUi->beginProgress(caption(), flag(FOF_SIMPLEPROGRESS));
    mProgress = true;
    // Only for the window's text: where the first source lies, as the path translation finds it.
    // Its folder is translated alone where its last name is a plain one (a pattern such as *.*
    // among them), so that name is never looked for in the folder.
    const QStringList from = unpackFileList(mFrom);
    mRoot.clear();
    if (!from.isEmpty()) {
        const QString& first = from.first();
        const qsizetype cut =
            std::max(first.lastIndexOf(QLatin1Char('\\')), first.lastIndexOf(QLatin1Char('/')));
        const QString last = first.mid(cut + 1);
        QString folder = cut > 0 ? first.left(cut) : QString();
        while (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        const bool plainLast =
            !last.isEmpty() && last != QLatin1String(".") && last != QLatin1String("..");
        try {
            mRoot = plainLast && !folder.isEmpty() ? toNativePath(folder)
                                                   : QFileInfo(toNativePath(first)).path();
        } catch (const RuntimeError&) {
        }
    }
    if (mRoot == QLatin1String("/") || mRoot == QLatin1String("."))
        mRoot.clear();
}

QString Reporter::shownItem(const QString& item) const {
    if (mRoot.isEmpty() || item.size() <= mRoot.size() + 1 || !item.startsWith(mRoot) ||
        item.at(mRoot.size()) != QLatin1Char('/'))
        return item;
    return item.mid(mRoot.size() + 1);
}

void Reporter::endProgress() {
    if (mProgress)
        mUi->endProgress();
    mProgress = false;
}

bool Reporter::tick(const QString& item, bool force) {
    if (!mProgress)
        return !mCancelled;
    const qint64 now = mClock.elapsed();
    if (force || now - mLastUpdate >= kUpdateEveryMs) {
        mLastUpdate = now;
        // Sizes of files with holes reach far up: the product is taken in 128 bits.
        const int permille =
            mTotal > 0 ? static_cast<int>(qMin<__int128>(1000, __int128(mDone) * 1000 / mTotal))
                       : 0;
        if (!mUi->updateProgress(shownItem(item), permille))
            mCancelled = true;
        mUpdated = true;
    }
    // The window takes input on a timer too, not after every file: a pack of many small files
    // would otherwise spend its time in the event loop. Through a relay it is only a flag read.
    if (!mCancelled && (force || mUpdated || mRelayed || now - mLastPoll >= kPollEveryMs)) {
        mLastPoll = now;
        if (!mUi->keepGoing())
            mCancelled = true;
    }
    mUpdated = false;
    return !mCancelled;
}

bool Reporter::tick(const Item& item) {
    if (!mProgress)
        return !mCancelled;
    // The item's path is only put together when the window is due to show it.
    const qint64 now = mClock.elapsed();
    if (now - mLastUpdate >= kUpdateEveryMs || now - mLastPoll >= kPollEveryMs)
        return tick(item.path());
    if (mRelayed && !mCancelled && !mUi->keepGoing())
        mCancelled = true;
    return !mCancelled;
}

void Reporter::poll() {
    if (!mUi || flag(FOF_SILENT))
        return;
    const qint64 now = mClock.elapsed();
    if (now - mLastPoll >= kPollEveryMs) {
        mLastPoll = now;
        mUi->stayResponsive();
    }
}

ShellUi::Answer Reporter::ask(const QString& title, const QString& text) {
    if (!mUi || mYesToAll)
        return ShellUi::Answer::Yes;
    const ShellUi::Answer a = mUi->ask(title, text, true);
    if (a == ShellUi::Answer::YesToAll)
        mYesToAll = true;
    if (a == ShellUi::Answer::Cancel)
        mCancelled = true;
    return a;
}

bool Reporter::confirmMakeDir(const QString& folder, int32_t& error) {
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

} // namespace platform::shell
