/*
 * Lets a test start its own executable from another folder as a separate process, and record a
 * folder tree so that two states can be compared. A test places the executable first, then runs it
 * with a scenario name passed through the environment, and gets back the exit state and the
 * output. The snapshot is independent of both steps: a recursive walk fills one map, which is
 * returned whole.
 */
#include "support/ChildProgram.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

namespace testsupport {

bool placeTestExecutable(const QString& path) {
    const QString self = QCoreApplication::applicationFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Both link() and QFile::copy() refuse a target that exists, so an earlier executable has to
    // go first.
    QFile::remove(path);
    if (::link(QFile::encodeName(self).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    // Reached when linking fails, for instance across file systems. The owner needs the execute
    // right or the copy could not be started.
    return QFile::copy(self, path) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

ChildResult runChildProgram(const QString& executable, const QString& scenario, int timeoutMs,
                            const QStringList& extraEnvironment) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLMERE_TEST_CHILD"), scenario);
    // Each pair must contain '='. The split is at the first one, so "A=b=c" sets A to "b=c", and a
    // name already inherited is overwritten.
    for (const QString& pair : extraEnvironment) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(QFileInfo(executable).absolutePath());
    child.start(executable, {});
    ChildResult result;
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        // Waits for the killed process to end, so that its remaining output can be read and it is
        // not still running when child is destroyed. The exit fields of the result stay at their
        // defaults on this path.
        child.waitForFinished();
        result.output = QString::fromLocal8Bit(child.readAll()) + QStringLiteral("\n[timed out]");
        return result;
    }
    result.exitCode = child.exitCode();
    result.exitStatus = child.exitStatus();
    result.output = QString::fromLocal8Bit(child.readAll());
    return result;
}

namespace {

void walk(const QString& root, const QString& relative, const QStringList& skip,
          QMap<QString, QString>& out) {
    const QDir dir(relative.isEmpty() ? root : root + QLatin1Char('/') + relative);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        const QString rel =
            relative.isEmpty() ? e.fileName() : relative + QLatin1Char('/') + e.fileName();
        // The added slash keeps the match to whole path parts: skipping "logs" drops "logs" and
        // "logs/a" but keeps "logs2". A skipped folder is not entered either.
        bool skipped = false;
        for (const QString& s : skip)
            if (rel == s || rel.startsWith(s + QLatin1Char('/')))
                skipped = true;
        if (skipped)
            continue;
        // Must come before isDir(), which follows links: a link to a parent folder would otherwise
        // be walked without end.
        if (e.isSymLink()) {
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(e.absoluteFilePath()).constData(),
                                         target, sizeof target);
            // readlink() writes no terminating zero, so the length comes from n; a failure (-1)
            // gives an empty target.
            out.insert(rel, QStringLiteral("-> ") +
                                QString::fromLocal8Bit(target, n < 0 ? 0 : static_cast<int>(n)));
        } else if (e.isDir()) {
            // The permissions in hex make a changed folder mode show up as a difference.
            out.insert(rel + QLatin1Char('/'), QString::number(int(e.permissions()), 16));
            walk(root, rel, skip, out);
        } else if (!e.isFile()) {
            out.insert(rel, QStringLiteral("special")); // a FIFO or a socket is never opened
        } else {
            QFile f(e.absoluteFilePath());
            QCryptographicHash hash(QCryptographicHash::Sha1);
            // A file that cannot be opened is still listed, with its size and the hash of no data.
            if (f.open(QIODevice::ReadOnly))
                hash.addData(&f);
            out.insert(rel, QString::number(e.size()) + QLatin1Char(' ') +
                                QString::fromLatin1(hash.result().toHex()));
        }
    }
}

} // namespace

QMap<QString, QString> treeSnapshot(const QString& folder, const QStringList& skip) {
    QMap<QString, QString> out;
    walk(folder, QString(), skip, out);
    return out;
}

} // namespace testsupport
