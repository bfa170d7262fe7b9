// The trash of another file system than the user's data folder: its `.Trash-<uid>` folder at the
// top of that file system, made when missing and used only when it is a real folder of this user.
// Each case runs in a child process with a file system of its own (a tmpfs mounted in a private
// mount namespace, which ends with the child); where that cannot be made, the case is skipped.
#include "support/TestRegistry.h"

#include "platform/ShellTestKit.h"
#include "platform/shell/FileOperationScope.h"

#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace shelltest;

namespace {

// The child: the entry's installed folder on the new file system goes to the trash with undo;
// what came of it is printed as "key=value" lines.
int trashOnAnotherFileSystem() {
    const QString site = qEnvironmentVariable("QM_SITE");
    const QString row = qEnvironmentVariable("QM_ROW");
    const QString other = site + "/other";
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", QFile::encodeName(other).constData(), "tmpfs", 0, "size=16m") != 0) {
        std::printf("untestable\n");
        return 0;
    }
    put(other + "/levels/Pack1/a.map", "old a");
    const QString topTrash = other + "/.Trash-" + QString::number(::geteuid());
    if (row == "link")
        QFile::link(site + "/sentinel", topTrash);
    if (row == "other owner") {
        QDir().mkpath(topTrash);
        if (::chown(QFile::encodeName(topTrash).constData(), 4321, 4321) != 0) {
            std::printf("untestable\n");
            return 0;
        }
    }
    if (row == "info a file")
        put(topTrash + "/info", "a file");
    qputenv("XDG_DATA_HOME", QFile::encodeName(site + "/data"));
    qputenv("HOME", QFile::encodeName(site + "/home"));
    RecordingShellUi ui;
    platform::setShellUi(&ui);
    int32_t result = 0;
    {
        const platform::FileOperationScope scope(
            {platform::bindNativeFolder(site + "/app"), "Pack1"},
            {platform::bindNativeFolder(other + "/levels"), "Pack1"});
        Op op;
        result = op.run(platform::FO_DELETE, {other + "/levels\\Pack1"}, {},
                        kDefaults | platform::FOF_ALLOWUNDO);
    }
    platform::setShellUi(nullptr);
    const auto line = [](const char* key, const QString& value) {
        std::printf("%s=%s\n", key, value.toUtf8().constData());
    };
    line("result", QString::number(result));
    line("error", ui.errors().join(" | "));
    line("trashed", QString::fromUtf8(get(topTrash + "/files/Pack1/a.map")));
    line("record", QString::fromUtf8(get(topTrash + "/info/Pack1.trashinfo")).section('\n', 0, 0));
    line("kept", QString::fromUtf8(get(other + "/levels/Pack1/a.map")));
    line("data", QDir(site + "/data")
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .join(','));
    line("sentinel", QDir(site + "/sentinel")
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                         .join(','));
    std::fflush(stdout);
    return 0;
}

} // namespace

class ShellTrashTest : public QObject {
    Q_OBJECT

private slots:
    // Each row: what stands at the file system's top first, and what the child prints (each
    // expected line must be among its lines).
    void topTrash_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("expected");
        const QStringList untouched{"data=", "sentinel=secret.txt"};
        QTest::newRow("made when missing") << ""
                                           << QStringList{"result=0", "error=", "trashed=old a",
                                                          "record=[Trash Info]", "kept=<missing>"} +
                                                  untouched;
        QTest::newRow("a link planted there")
            << "link"
            << QStringList{"error=error:Error Deleting File or Folder:Cannot delete Pack1: It "
                           "could not be moved to the Trash. The Trash cannot be used: '" +
                               QStringLiteral("{other}/.Trash-%1' is a symbolic link.")
                                   .arg(::geteuid()),
                           "kept=old a"} +
                   untouched;
        QTest::newRow("another user's folder")
            << "other owner" << QStringList{"kept=old a", "trashed=<missing>"} + untouched;
        QTest::newRow("info a file")
            << "info a file" << QStringList{"kept=old a", "trashed=<missing>"} + untouched;
    }
    void topTrash() {
        QFETCH(QString, row);
        QFETCH(QStringList, expected);
        QTemporaryDir site;
        QVERIFY(QDir().mkpath(site.path() + "/other"));
        QVERIFY(QDir().mkpath(site.path() + "/data"));
        QVERIFY(QDir().mkpath(site.path() + "/app/Pack1"));
        put(site.path() + "/sentinel/secret.txt", "secret");
        const testsupport::ChildResult child = testsupport::runChild(
            "shellTrashOnAnotherFileSystem", 30000, {"QM_SITE=" + site.path(), "QM_ROW=" + row});
        QCOMPARE(child.exitCode, 0);
        const QStringList lines = child.output.split('\n');
        if (lines.contains("untestable"))
            QSKIP("no file system of its own can be mounted here");
        for (QString want : expected) {
            want.replace("{other}", site.path() + "/other");
            QVERIFY2(lines.contains(want),
                     qPrintable(want + "\n--- the child said:\n" + child.output));
        }
        if (row != "") // refused: a message says why
            QVERIFY2(child.output.contains("It could not be moved to the Trash. The Trash cannot "
                                           "be used: "),
                     qPrintable(child.output));
        QVERIFY(QDir(site.path() + "/other").isEmpty()); // the child's file system went with it
    }
};

QUILL_CHILD(shellTrashOnAnotherFileSystem, trashOnAnotherFileSystem)
QUILL_TEST(ShellTrashTest)
#include "ShellTrashTest.moc"
