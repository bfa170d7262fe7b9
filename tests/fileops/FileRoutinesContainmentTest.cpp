// The folder copy and delete of install and uninstall touch only the entry's own folders,
// whatever its Package says: the routines confine their shell operation to the entry's folder
// beside the program and its folder in the levels directory, and the shell refuses the rest.
#include "support/TestRegistry.h"

#include "config/GEN_LevelsResolution.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/FILE_FileRoutines.h"
#include "platform/ShellTestKit.h"

#include <QTemporaryDir>
#include <QTest>

using namespace shelltest;

class FileRoutinesContainmentTest : public QObject {
    Q_OBJECT
private slots:
    void onlyTheEntrysFolders_data() {
        QTest::addColumn<QString>("package");
        QTest::addColumn<bool>("done");
        const QChar nul(0);
        QTest::newRow("its own folder") << "Pack1" << true;
        QTest::newRow("a folder of its own below") << "Sub\\Pack3" << true;
        QTest::newRow("every entry") << "*" << false;
        QTest::newRow("other entries") << "Pack?" << false;
        QTest::newRow("NUL, then a path") << "Pack1" + QString(nul) + "{site}/sentinel" << false;
        QTest::newRow("NUL, then .") << QString(nul) + "." << false;
        QTest::newRow("climbing out") << "..\\Pack2" << false;
        QTest::newRow("the levels folder itself") << "." << false;
    }
    void onlyTheEntrysFolders() {
        QFETCH(QString, package);
        QFETCH(bool, done);
        QTemporaryDir dir;
        const QString site = dir.path();
        package.replace("{site}", site);
        put(site + "/app/Pack1/a.map", "a");
        put(site + "/app/Sub/Pack3/c.map", "c");
        put(site + "/app/Pack2/b.map", "b");
        put(site + "/levels/Pack2/keep.map", "installed before");
        put(site + "/sentinel/secret.txt", "secret");
        QString own = package;
        own.replace('\\', '/');
        // The entry's folder, with the folders on its way in the levels directory.
        const QStringList allowed =
            done ? QStringList{"levels/" + own.section('/', 0, 0)} : QStringList{};
        const auto before = snapshot(site, allowed);
        RecordingShellUi ui;
        platform::setShellUi(&ui);
        gsAppPath = site + "/app";
        gsFromToDirectory = gsAppPath + '\\' + package;
        gsLevelsDirectory = site + "/levels\\" + package;
        // The folders as a resolution holds them.
        GEN_EntryFolders folders;
        folders.program = platform::bindNativeFolder(gsAppPath);
        QDir().mkpath(site + "/levels");
        folders.levels = platform::bindNativeFolder(site + "/levels");
        folders.package = package;
        FILE_CopyDirectory(gsFromToDirectory, gsLevelsDirectory, folders);
        if (done)
            QVERIFY2(QFileInfo(site + "/levels/" + own).isDir(), qPrintable(ui.events.join('\n')));
        FILE_DeleteDirectory(gsLevelsDirectory, folders);
        platform::setShellUi(nullptr);
        gsAppPath.clear();
        gsFromToDirectory.clear();
        gsLevelsDirectory.clear();
        QCOMPARE(snapshot(site, allowed), before);
        QVERIFY(!done || !QFileInfo::exists(site + "/levels/" + own));
        QCOMPARE(ui.errors().size(), done ? 0 : 2);
    }
};

QUILL_TEST(FileRoutinesContainmentTest)
#include "FileRoutinesContainmentTest.moc"
