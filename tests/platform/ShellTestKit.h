#pragma once
// What the engine tests share: a stand-in for the shell's windows, small file helpers, one call
// of the service with packed lists, and a snapshot of a folder tree that follows no link.

#include "platform/ShellFileOperation.h"
#include "platform/shell/FileOperationScope.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

// Records what the engine shows, answers its questions from a queue (Yes when it is empty), can
// cancel after a number of progress reports, and runs a test's action on the first progress
// report (while the operation is under way).
struct RecordingShellUi : platform::ShellUi {
    QStringList events;
    QList<Answer> answers;
    int cancelAfterUpdates = -1;
    int updates = 0;
    QStringList items; // each item the progress window was given, in order
    std::function<void(const QString& item)> onFirstProgress;

    void beginProgress(const QString& title, bool simple) override {
        events << QStringLiteral("progress:%1:%2").arg(title).arg(simple);
    }
    bool updateProgress(const QString& item, int) override {
        if (!item.isEmpty())
            items << item;
        if (updates++ == 0 && onFirstProgress)
            onFirstProgress(item);
        return cancelAfterUpdates < 0 || updates <= cancelAfterUpdates;
    }
    bool keepGoing() override { return cancelAfterUpdates < 0 || updates <= cancelAfterUpdates; }
    void endProgress() override { events << QStringLiteral("end"); }
    Answer ask(const QString& title, const QString&, bool) override {
        events << QStringLiteral("ask:") + title;
        return answers.isEmpty() ? Answer::Yes : answers.takeFirst();
    }
    void showError(const QString& title, const QString& text) override {
        events << QStringLiteral("error:") + title + QStringLiteral(":") + text;
    }
    QStringList errors() const { return events.filter(QStringLiteral("error:")); }
};

// A recording window set installed as the shell's windows for as long as it lives (a test class
// makes one in init() and drops it in cleanup()).
struct InstalledRecordingShellUi : RecordingShellUi {
    InstalledRecordingShellUi() { platform::setShellUi(this); }
    ~InstalledRecordingShellUi() override { platform::setShellUi(nullptr); }
    InstalledRecordingShellUi(const InstalledRecordingShellUi&) = delete;
    InstalledRecordingShellUi& operator=(const InstalledRecordingShellUi&) = delete;
};

namespace shelltest {

inline void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

inline QByteArray get(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline QByteArray pack(const QStringList& items) {
    QByteArray out;
    for (const QString& i : items)
        out += i.toUtf8() + '\0';
    return out + '\0';
}

struct Op {
    QByteArray from;
    QByteArray to;
    QByteArray title = QByteArray(1, '\0');
    platform::SHFILEOPSTRUCTA record;
    // Through SHFileOperationA with the scope that is open, or confined to `scope` when given.
    int32_t run(uint32_t func, const QStringList& sources, const QStringList& dests, uint16_t flags,
                const platform::FileOperationScope* scope = nullptr) {
        from = pack(sources);
        to = pack(dests);
        record.wFunc = func;
        record.pFrom = from.constData();
        record.pTo = to.constData();
        record.fFlags = flags;
        record.lpszProgressTitle = title.constData();
        return scope ? platform::shell::runOperation(&record, *scope)
                     : platform::SHFileOperationA(&record);
    }
};

// The engine runs nothing outside a scope, so a test of the bare engine says where it may work:
// reads beneath `readFolder`, writes and deletes beneath `writeFolder` (the same folder when only
// one is given), each held from its parent as the program holds its folders.
struct TestScope {
    static platform::ConfinedFolder root(const QString& folder) {
        const QFileInfo info(folder);
        return {platform::bindNativeFolder(info.path()), info.fileName()};
    }
    explicit TestScope(const QString& folder) : scope(root(folder), root(folder)) {}
    TestScope(const QString& readFolder, const QString& writeFolder)
        : scope(root(readFolder), root(writeFolder)) {}
    platform::FileOperationScope scope;
};

constexpr uint16_t kDefaults = platform::FOF_NOCONFIRMATION | platform::FOF_NOCONFIRMMKDIR;

// Every item beneath `root` (links not followed) with what it is: a folder, a link and where it
// points, a file and its content, or a special file; items beneath any of `leaveOut` (relative
// paths) are left out.
inline QMap<QString, QByteArray> snapshot(const QString& root, const QStringList& leaveOut = {}) {
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = QDir(root).relativeFilePath(info.filePath());
        bool left = false;
        for (const QString& l : leaveOut)
            left = left || rel == l || rel.startsWith(l + QLatin1Char('/'));
        if (left)
            continue;
        if (info.isSymLink())
            out.insert(rel, "link:" + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            out.insert(rel, "folder");
        else if (info.isFile())
            out.insert(rel, "file:" + get(info.filePath()));
        else
            out.insert(rel, "special");
    }
    return out;
}

} // namespace shelltest
