#include "records/REC_Store.h"

#include "platform/Batch.h"
#include "records/REC_StateFolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> s = [](const QString& text) {
        std::fputs((QStringLiteral("quillmere: ") + text + QLatin1Char('\n')).toLocal8Bit(),
                   stderr);
    };
    return s;
}

const QByteArray kIndexName = QByteArrayLiteral("index");

QByteArray hashed(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
}

} // namespace

void REC_SetProblemSink(std::function<void(const QString&)> s) {
    sink() = std::move(s);
}

void REC_ReportProblem(const QString& key, const QString& text) {
    static QSet<QString> told;
    if (told.contains(key))
        return;
    told.insert(key);
    if (sink())
        sink()(text);
}

REC_Store::REC_Store(QString levels, bool readOnly)
    : mLevels(QDir::cleanPath(levels)), mFolderName("levels-" + hashed(mLevels)),
      mReadOnly(readOnly) {}

REC_Store::~REC_Store() {
    if (mFd >= 0)
        ::close(mFd);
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

const QHash<QString, bool>& REC_Store::entries() {
    if (mIndexRead)
        return mEntries;
    mIndexRead = true;
    const int dir = folder(false);
    if (dir < 0)
        return mEntries; // no records yet
    const REC_File file = REC_ReadFile(dir, kIndexName, kRecordLargestIndex);
    if (file.error == ENOENT)
        return mEntries;
    const QString where = folderPath() + QStringLiteral("/index");
    QString problem;
    if (file.tooLarge)
        problem = QStringLiteral("it is larger than %1 bytes").arg(kRecordLargestIndex);
    else if (file.error != 0)
        problem = QString::fromLocal8Bit(std::strerror(file.error));
    std::optional<REC_Index> index;
    if (problem.isEmpty()) {
        auto read = REC_ParseIndex(file.bytes, mLevels);
        problem = read.problem;
        index = std::move(read.value);
    }
    if (!index) {
        REC_ReportProblem(where + QString::number(qHash(file.bytes)),
                          QStringLiteral("The index of install records %1 cannot be used: %2. "
                                         "Quillmere goes on as if it had no records of that "
                                         "levels folder; the next Install of an entry records "
                                         "it again.")
                              .arg(where, problem));
        return mEntries;
    }
    for (const REC_IndexEntry& entry : index->entries) {
        mEntries.insert(entry.package, entry.complete);
        mOrder.push_back(entry.package);
    }
    return mEntries;
}

std::optional<bool> REC_Store::state(const QString& package) {
    const auto& all = entries();
    const auto found = all.constFind(package);
    if (found == all.cend())
        return std::nullopt;
    return found.value();
}

std::optional<REC_Record> REC_Store::record(const QString& package) {
    if (!state(package))
        return std::nullopt;
    const int dir = folder(false);
    if (dir < 0)
        return std::nullopt;
    const QByteArray name = listName(package);
    const REC_File file = REC_ReadFile(dir, name, kRecordLargestList);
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
            read.value->complete = read.value->complete && *state(package);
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

bool REC_Store::writeIndex(bool durable) {
    REC_Index index;
    index.levels = mLevels;
    for (const QString& package : mOrder)
        index.entries.push_back({package, mEntries.value(package)});
    // Within a click over many entries the index is rewritten for each of them, and flushed to
    // the disk once, when the click ends: an entry's wait for the disk is what made a long All In
    // List slow. A power cut within the click may lose what the click recorded (the entries then
    // count as having no record, and a folder that equals its pack is recorded again when seen);
    // the program's death loses nothing, as every index is renamed into place whole.
    const bool later = durable && platform::Batch::current() != 0;
    const int e =
        REC_WriteAtomically(folder(true), kIndexName, REC_WriteIndex(index), durable && !later);
    if (e != 0) {
        told(QStringLiteral("written"), e);
        return false;
    }
    if (later)
        platform::Batch::whenDone(folderPath(),
                                  [name = mFolderName] { REC_FlushToDisk(name, kIndexName); });
    return true;
}

bool REC_Store::write(const REC_Record& record) {
    entries();
    const int dir = folder(true);
    if (dir < 0) {
        if (!mReadOnly)
            told(QStringLiteral("written"), errno);
        return false;
    }
    const int e =
        REC_WriteAtomically(dir, listName(record.package), REC_WriteRecord(record), false);
    if (e != 0) {
        told(QStringLiteral("written"), e);
        return false;
    }
    if (!mEntries.contains(record.package))
        mOrder.push_back(record.package);
    const auto before = mEntries.constFind(record.package);
    if (before != mEntries.cend() && before.value() == record.complete)
        return true; // the index already says so
    mEntries.insert(record.package, record.complete);
    return writeIndex(record.complete);
}

bool REC_Store::markIncomplete(const QString& package, const QByteArray& partial) {
    std::optional<REC_Record> known = record(package);
    REC_Record marked = known ? *known : REC_Record{};
    marked.package = package;
    marked.levels = mLevels;
    marked.complete = false;
    marked.partial = partial;
    if (!known)
        marked.installedAt = QDateTime::currentSecsSinceEpoch();
    return write(marked);
}

bool REC_Store::remove(const QString& package) {
    entries();
    if (!mEntries.contains(package))
        return true;
    const int dir = folder(false);
    if (dir < 0 || mReadOnly)
        return false;
    mEntries.remove(package);
    mOrder.erase(std::remove(mOrder.begin(), mOrder.end(), package), mOrder.end());
    if (!writeIndex(true))
        return false;
    const int e = REC_RemoveFile(dir, listName(package));
    return e == 0 || e == ENOENT;
}
