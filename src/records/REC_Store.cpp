#include "records/REC_Store.h"

#include "platform/Batch.h"
#include "platform/shell/Descriptor.h"
#include "platform/shell/WindowRelay.h"
#include "records/REC_StateFolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using platform::shell::UniqueFd;
using platform::shell::writeAll;

namespace {

std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> s = [](const QString& text) {
        std::fputs((QStringLiteral("quillmere: ") + text + QLatin1Char('\n')).toLocal8Bit(),
                   stderr);
    };
    return s;
}

const QByteArray kIndexName = QByteArrayLiteral("index");
const QByteArray kJournalName = QByteArrayLiteral("journal");

// Appends `line` to the journal open at fd, `size` bytes long before it; a line not written whole
// is cut off again (a part of a line would leave every line after it unreadable).
bool appendWhole(int fd, const QByteArray& line, off_t size) {
    if (writeAll(fd, line))
        return true;
    const int error = errno ? errno : EIO;
    // Should the cut fail too, the journal is taken as damaged when next read, as any.
    [[maybe_unused]] const bool cut = ::ftruncate(fd, size) == 0;
    errno = error;
    return false;
}

QByteArray hashed(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
}

// The records' files are changed by one store of the process at a time: an install's record is
// written on its copy's thread while the windows' thread turns its loop, where the list's marks
// write records of their own to the same journal and index. The lock is held around the files'
// reading and writing alone, never while a problem is told: telling waits for the windows' thread,
// which may itself be waiting for the lock. What is found meanwhile is told once it is let go.
std::mutex gFilesLock;
thread_local int tFileWork = 0;             // how deep this thread is in the files' work
thread_local QStringList tProblemsHeldBack; // found meanwhile, in order

void tellOnWindowsThread(const QString& text) {
    platform::shell::WindowRelay::onWindowsThread([&text] {
        if (sink())
            sink()(text);
    });
}

class FileWork {
public:
    FileWork() {
        if (tFileWork++ == 0)
            gFilesLock.lock();
    }
    ~FileWork() {
        if (--tFileWork != 0)
            return;
        gFilesLock.unlock();
        for (const QString& text : std::exchange(tProblemsHeldBack, {}))
            tellOnWindowsThread(text);
    }
    FileWork(const FileWork&) = delete;
    FileWork& operator=(const FileWork&) = delete;
};

} // namespace

void REC_SetProblemSink(std::function<void(const QString&)> s) {
    sink() = std::move(s);
}

// An install's record is written as the last part of its copy's work, beside the windows' event
// loop, while the loop's handlers (the list's marks) read records too: the problems told are
// noted under a lock, and told on the windows' thread, in the order they were found.
void REC_ReportProblem(const QString& key, const QString& text) {
    static std::mutex lock;
    static QSet<QString> told;
    {
        const std::lock_guard held(lock);
        if (told.contains(key))
            return;
        told.insert(key);
    }
    if (tFileWork > 0)
        tProblemsHeldBack << text;
    else
        tellOnWindowsThread(text);
}

REC_Store::REC_Store(QString levels, bool readOnly)
    : mLevels(QDir::cleanPath(levels)), mFolderName("levels-" + hashed(mLevels)),
      mReadOnly(readOnly) {}

REC_Store::~REC_Store() {
    if (mFd >= 0)
        REC_DropSpare(mFd, mSpare);
    if (mJournal >= 0)
        ::close(mJournal);
    if (mFd >= 0)
        ::close(mFd);
}

std::shared_ptr<REC_Store> REC_Store::forClick(const QString& levels) {
    if (platform::Batch::current() == 0)
        return std::make_shared<REC_Store>(levels);
    // The click's stores, by levels folder; each is folded and let go when the click ends.
    static QHash<QString, std::shared_ptr<REC_Store>> held;
    const QString key = QDir::cleanPath(levels);
    std::shared_ptr<REC_Store>& store = held[key];
    if (!store) {
        store = std::make_shared<REC_Store>(levels);
        store->mHeld = true;
        platform::Batch::whenDone(store->folderPath() + QStringLiteral("/click"), [key] {
            const std::shared_ptr<REC_Store> done = held.take(key);
            if (done && done->mJournal >= 0) {
                ::close(std::exchange(done->mJournal, -1));
                done->fold();
            }
        });
    }
    return store;
}

QString REC_Store::folderPath() const {
    return REC_StateFolder() + QLatin1Char('/') + QString::fromLatin1(mFolderName);
}

QByteArray REC_Store::listName(const QString& package) {
    return "entry-" + hashed(package) + ".list";
}

int REC_Store::folder(bool make) {
    if (mFd >= 0)
        return mFd;
    if (make && mReadOnly)
        return -1;
    mFd = REC_OpenStateFolder(mFolderName, make);
    return mFd;
}

void REC_Store::told(const QString& what, int error) {
    REC_ReportProblem(what + QString::number(error),
                      QStringLiteral("The install records in %1 cannot be %2 (%3). What was "
                                     "installed stands; the list's marks know less about it.")
                          .arg(folderPath(), what, QString::fromLocal8Bit(std::strerror(error))));
}

void REC_Store::State::set(const QString& package, bool complete) {
    const auto found = entries.find(package);
    if (found != entries.end()) {
        found->complete = complete;
        found->started = false;
        found->partial.clear();
        return;
    }
    entries.insert(package, {complete, static_cast<qsizetype>(order.size()), false, {}});
    order.push_back(package);
}

void REC_Store::State::start(const QString& package, const QByteArray& partial) {
    set(package, false);
    Entry& entry = entries[package];
    entry.started = true;
    entry.partial = partial;
}

void REC_Store::State::erase(const QString& package) {
    const auto found = entries.constFind(package);
    if (found == entries.cend())
        return;
    order[static_cast<std::size_t>(found->order)] = QString();
    entries.erase(found);
}

void REC_Store::State::apply(const std::vector<REC_JournalLine>& changes) {
    for (const REC_JournalLine& line : changes) {
        if (line.change == REC_JournalLine::Change::Removed)
            erase(line.package);
        else if (line.change == REC_JournalLine::Change::Started)
            start(line.package, line.partial);
        else
            set(line.package, line.change == REC_JournalLine::Change::Installed);
    }
}

bool REC_Store::load(State& into) {
    const FileWork work;
    into = State{};
    const int dir = folder(false);
    if (dir < 0)
        return true; // no records yet
    const auto unusable = [&](const QByteArray& name, const REC_File& file, QString problem) {
        const QString where = folderPath() + QLatin1Char('/') + QString::fromLatin1(name);
        REC_ReportProblem(where + QString::number(qHash(file.bytes)),
                          QStringLiteral("The index of install records %1 cannot be used: %2. "
                                         "Quillmere goes on as if it had no records of that "
                                         "levels folder; the next Install of an entry records "
                                         "it again.")
                              .arg(where, problem));
        into = State{};
        return false;
    };
    const auto readProblem = [](const REC_File& file, qsizetype bound) {
        if (file.tooLarge)
            return QStringLiteral("it is larger than %1 bytes").arg(bound);
        if (file.error != 0)
            return QString::fromLocal8Bit(std::strerror(file.error));
        return QString();
    };
    // The journal is read before the index: a run that folds the journal in between writes an
    // index that holds its lines already, and a line applied again changes nothing; read the
    // other way round, the old index would be met with no journal.
    const REC_File journal = REC_ReadFile(dir, kJournalName, kRecordLargestJournal);
    const REC_File index = REC_ReadFile(dir, kIndexName, kRecordLargestIndex);
    if (index.error != ENOENT) {
        QString problem = readProblem(index, kRecordLargestIndex);
        if (problem.isEmpty()) {
            auto read = REC_ParseIndex(index.bytes, mLevels);
            if (read.value) {
                into.entries.reserve(static_cast<qsizetype>(read.value->entries.size()));
                for (const REC_IndexEntry& entry : read.value->entries)
                    into.set(entry.package, entry.complete);
            }
            problem = read.problem;
        }
        if (!problem.isEmpty())
            return unusable(kIndexName, index, problem);
    }
    // What a click changed since the index was written.
    if (journal.error == ENOENT)
        return true;
    QString problem = readProblem(journal, kRecordLargestJournal);
    if (problem.isEmpty()) {
        auto read = REC_ParseJournal(journal.bytes, mLevels);
        if (read.value)
            into.apply(*read.value);
        problem = read.problem;
    }
    if (!problem.isEmpty())
        return unusable(kJournalName, journal, problem);
    return true;
}

const REC_Store::State& REC_Store::records() {
    if (!mRead) {
        mRead = true;
        mUnusable = !load(mState);
    }
    return mState;
}

std::optional<bool> REC_Store::state(const QString& package) {
    const auto& all = records().entries;
    const auto found = all.constFind(package);
    if (found == all.cend())
        return std::nullopt;
    return found->complete;
}

std::optional<REC_Record> REC_Store::record(const QString& package) {
    const auto& all = records().entries;
    const auto found = all.constFind(package);
    if (found == all.cend())
        return std::nullopt;
    if (!found->started)
        return readList(package, false);
    // Marked by the journal: its list (if it has one yet) with the journal's partial folder.
    const QByteArray partial = found->partial;
    std::optional<REC_Record> record = readList(package, true);
    if (!record) {
        record.emplace();
        record->package = package;
        record->levels = mLevels;
    }
    record->complete = false;
    record->partial = partial;
    return record;
}

// The entry's list as its file holds it; with `missingIsNone`, no list is no record, quietly.
std::optional<REC_Record> REC_Store::readList(const QString& package, bool missingIsNone) {
    const int dir = folder(false);
    if (dir < 0)
        return std::nullopt;
    const QByteArray name = listName(package);
    const REC_File file = REC_ReadFile(dir, name, kRecordLargestList);
    if (file.error == ENOENT && missingIsNone)
        return std::nullopt;
    const QString where = folderPath() + QLatin1Char('/') + QString::fromLatin1(name);
    QString problem;
    if (file.tooLarge)
        problem = QStringLiteral("it is larger than %1 bytes").arg(kRecordLargestList);
    else if (file.error == ENOENT)
        problem = QStringLiteral("it is not there");
    else if (file.error != 0)
        problem = QString::fromLocal8Bit(std::strerror(file.error));
    if (problem.isEmpty()) {
        auto read = REC_ParseRecord(file.bytes, package, mLevels);
        if (read.value) {
            // The index's word on the state holds where the two differ: an interrupted write
            // of the two files leaves the entry incomplete.
            read.value->complete = read.value->complete && state(package).value_or(false);
            return std::move(read.value);
        }
        problem = read.problem;
    }
    REC_ReportProblem(where + QString::number(qHash(file.bytes)),
                      QStringLiteral("The install record of \"%1\" (%2) cannot be used: %3. The "
                                     "entry counts as having no record until it is installed "
                                     "again.")
                          .arg(package, where, problem));
    return std::nullopt;
}

bool REC_Store::writeIndex(const State& from, bool durable) {
    REC_Index index;
    index.levels = mLevels;
    index.entries.reserve(static_cast<std::size_t>(from.entries.size()));
    for (const QString& package : from.order)
        if (!package.isNull())
            index.entries.push_back({package, from.entries.value(package).complete});
    // Within a click the index is flushed to the disk once, when the click ends: an entry's wait
    // for the disk is what made a long All In List slow. A power cut within the click may lose
    // what the click recorded (the entries then count as having no record, and a folder that
    // equals its pack is recorded again when seen); the program's death loses nothing, as every
    // index is renamed into place whole.
    const bool later = durable && platform::Batch::current() != 0;
    const int dir = folder(true);
    const int e =
        dir < 0 ? errno
                : REC_WriteAtomically(dir, kIndexName, REC_WriteIndex(index), durable && !later);
    if (e != 0) {
        told(QStringLiteral("written"), e);
        return false;
    }
    // The index now says what the journal said.
    REC_RemoveFile(dir, kJournalName);
    if (later)
        platform::Batch::whenDone(folderPath(),
                                  [name = mFolderName] { REC_FlushToDisk(name, kIndexName); });
    return true;
}

bool REC_Store::openJournal() {
    const int dir = folder(true);
    if (dir < 0)
        return false;
    const auto open = [&] {
        return ::openat(dir, kJournalName.constData(),
                        O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    };
    UniqueFd fd(open());
    if (!fd.valid() && errno == ENOENT) {
        // Written whole with its first lines, so that no journal is ever seen without them.
        const int e = REC_WriteAtomically(dir, kJournalName, REC_WriteJournalHead(mLevels), false);
        if (e != 0) {
            errno = e;
            return false;
        }
        fd.reset(open());
    }
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = ENXIO;
        return false;
    }
    mJournal = fd.release();
    return true;
}

// Appends one line to the journal: the click's own, opened once; for any other store, the
// journal a click keeps there (false with ENOENT when there is none).
bool REC_Store::appendToJournal(const QByteArray& line, bool durable) {
    if (!mHeld) {
        const int dir = folder(true);
        if (dir < 0)
            return false;
        const UniqueFd fd(::openat(dir, kJournalName.constData(),
                                   O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
            return false;
        if (!S_ISREG(st.st_mode) || st.st_size + line.size() > kRecordLargestJournal) {
            errno = ENOENT; // the index is written instead, with what the journal said
            return false;
        }
        if (!appendWhole(fd.get(), line, st.st_size))
            return false;
        if (durable)
            platform::Batch::whenDone(
                folderPath() + QStringLiteral("/journal"),
                [name = mFolderName] { REC_FlushToDisk(name, kJournalName); });
        return true;
    }
    // The journal as it stands (another store may have appended to it, or folded it and removed
    // it: then a new one is begun).
    struct stat st {};
    if (mJournal >= 0 && (::fstat(mJournal, &st) != 0 || st.st_nlink == 0))
        ::close(std::exchange(mJournal, -1));
    // Well within the bound of what is read: past half of it the journal is folded at once
    // (once: a fold that failed leaves the journal to grow up to the bound, and no further).
    if (mJournal >= 0 && st.st_size + line.size() > kRecordLargestJournal / 2 && !mFoldFailed) {
        ::close(std::exchange(mJournal, -1));
        mFoldFailed = !fold();
    }
    if (mJournal < 0 && (!openJournal() || ::fstat(mJournal, &st) != 0))
        return false;
    if (st.st_size + line.size() > kRecordLargestJournal) {
        errno = EFBIG;
        return false;
    }
    return appendWhole(mJournal, line, st.st_size);
}

bool REC_Store::change(const QString& package, REC_JournalLine::Change change, bool durable) {
    if (mUnusable) {
        // Records that could not be used are written afresh, the index from what the store holds.
        mUnusable = false;
        return writeIndex(mState, durable);
    }
    if (appendToJournal(REC_WriteJournalLine({change, package, {}}), durable))
        return true;
    if (mHeld || errno != ENOENT) {
        told(QStringLiteral("written"), errno ? errno : EIO);
        return false;
    }
    return writeIndex(mState, durable);
}

// The journal folded into the index: both read afresh (another store of this program, or
// another run, may have appended to the journal), the index written whole and flushed to the
// disk, then the journal removed. A journal that cannot be read stays as it is (told).
bool REC_Store::fold() {
    const FileWork work;
    State fresh;
    if (!load(fresh))
        return false;
    // What the journal alone says of an operation begun goes into the entry's list first (the
    // index holds no partial folder): incomplete, with its partial folder, and its items kept.
    const int dir = folder(true);
    for (const QString& package : fresh.order) {
        const auto found = fresh.entries.constFind(package);
        if (package.isNull() || found == fresh.entries.cend() || !found->started)
            continue;
        std::optional<REC_Record> known = readList(package, true);
        REC_Record marked = known ? *known : REC_Record{};
        marked.package = package;
        marked.levels = mLevels;
        marked.complete = false;
        marked.partial = found->partial;
        if (!known)
            marked.installedAt = QDateTime::currentSecsSinceEpoch();
        const int e =
            dir < 0 ? errno
                    : REC_WriteAtomically(dir, listName(package), REC_WriteRecord(marked), false);
        if (e != 0) {
            told(QStringLiteral("written"), e);
            return false; // the journal stays, and with it the mark
        }
    }
    return writeIndex(fresh, true);
}

bool REC_Store::write(const REC_Record& record) {
    const FileWork work;
    records();
    const int dir = folder(true);
    if (dir < 0) {
        if (!mReadOnly)
            told(QStringLiteral("written"), errno);
        return false;
    }
    const int e = REC_WriteAtomically(dir, listName(record.package), REC_WriteRecord(record), false,
                                      mHeld ? &mSpare : nullptr);
    if (e != 0) {
        told(QStringLiteral("written"), e);
        return false;
    }
    const auto before = mState.entries.constFind(record.package);
    if (before != mState.entries.cend() && before->complete == record.complete &&
        !before->started && !mUnusable)
        return true; // the index already says so
    mState.set(record.package, record.complete);
    using Change = REC_JournalLine::Change;
    return change(record.package, record.complete ? Change::Installed : Change::Incomplete,
                  record.complete);
}

bool REC_Store::markIncomplete(const QString& package, const QByteArray& partial) {
    return mark(package, partial, nullptr);
}

bool REC_Store::markIncomplete(const QString& package, const QByteArray& partial,
                               std::optional<REC_Record> known) {
    return mark(package, partial, &known);
}

bool REC_Store::mark(const QString& package, const QByteArray& partial,
                     std::optional<REC_Record>* given) {
    const FileWork work;
    records();
    if (mHeld && !mUnusable) {
        // Within a click the journal's line alone marks it, before the operation goes on; its
        // list is written when the operation completes, or when the click ends.
        if (folder(true) < 0) {
            told(QStringLiteral("written"), errno);
            return false;
        }
        mState.start(package, partial);
        if (appendToJournal(
                REC_WriteJournalLine({REC_JournalLine::Change::Started, package, partial}), false))
            return true;
        told(QStringLiteral("written"), errno ? errno : EIO);
        return false;
    }
    std::optional<REC_Record> known = given ? std::move(*given) : record(package);
    REC_Record marked = known ? std::move(*known) : REC_Record{};
    marked.package = package;
    marked.levels = mLevels;
    marked.complete = false;
    marked.partial = partial;
    if (!known)
        marked.installedAt = QDateTime::currentSecsSinceEpoch();
    return write(marked);
}

bool REC_Store::remove(const QString& package) {
    const FileWork work;
    records();
    if (!mState.entries.contains(package))
        return true;
    const int dir = folder(false);
    if (dir < 0 || mReadOnly)
        return false;
    mState.erase(package);
    if (!change(package, REC_JournalLine::Change::Removed, true))
        return false;
    const int e = REC_RemoveFile(dir, listName(package));
    return e == 0 || e == ENOENT;
}
