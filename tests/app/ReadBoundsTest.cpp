// Every file the program reads has a bound: each reader meets a sparse file of 1 GiB (no room
// on disk, a size far past its bound) in a child process whose address space is limited to
// 1 GiB, and answers with its message naming the bound; nothing aborts. The bounded read itself
// is checked at its edge, and on a file that reports no size.
#include "check/CHK_CollectionCheck.h"
#include "config/CFG_Configuration.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/FileStatements.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/RegularFile.h"
#include "platform/RuntimeError.h"
#include "platform/gui/PictureFile.h"
#include "support/ChildProgram.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"
#include "ui/frmMainForm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace testsupport;

namespace {

constexpr qint64 kGiB = qint64(1) << 30;

const QByteArray kIni = "[RegPath]\r\n"
                        "TITLEBAR=Bounded\r\n"
                        "PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Game\\Path\r\n"
                        "LEVELS=Levels\r\n";
const QByteArray kRegistry = "WINE REGISTRY Version 2\n\n"
                             "[Software\\\\Test\\\\Game] 1700000000\n"
                             "\"Path\"=\"C:\\\\Games\\\\Game\"\n";
const QByteArray kCatalog = "Puzzle,Spire,Ingrid,i@example.org,Good,Cold.,Nice.,Spire,D\r\n";

// A file of `size` bytes that begins with `head` and is a hole after it.
bool writeSparse(const QString& path, const QByteArray& head, qint64 size) {
    writeFile(path, head);
    return ::truncate(QFile::encodeName(path).constData(), size) == 0;
}

// A 1 x 1 bitmap whose header claims 60,000 x 60,000 pixels (a 14 GB image).
QByteArray hugeBitmapHeader() {
    QByteArray bmp(54, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            bmp[at + k] = char((v >> (8 * k)) & 0xff);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54 + 4);
    put32(10, 54);
    put32(14, 40);
    put32(18, 60000);
    put32(22, 60000);
    bmp[26] = 1;
    bmp[28] = 32;
    return bmp + QByteArray(4, '\x7f');
}

// ---- inside the child process ------------------------------------------------------------

// What the reader named by QUILL_BOUND_READER says about the installation in QUILL_BOUND_SITE,
// under an address-space limit of 1 GiB; one line "said: ..." on stderr, exit 0 when the reader
// answered at all (an abort or a bad_alloc ends the child otherwise).
int readUnderAddressLimit() {
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit limit{rlim_t(kGiB), rlim_t(kGiB)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
#endif
    const QString site = qEnvironmentVariable("QUILL_BOUND_SITE");
    const QString reader = qEnvironmentVariable("QUILL_BOUND_READER");
    gsAppPath = site + QStringLiteral("/app");
    QString said;
    if (reader == QLatin1String("catalog")) {
        const int16_t n = platform::FreeFile();
        try {
            platform::OpenForInput(gsAppPath + QStringLiteral("\\inputdat.txt"), n);
            said = QStringLiteral("opened");
        } catch (const platform::RuntimeError& e) {
            said = QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
        }
        platform::CloseAll();
    } else if (reader == QLatin1String("configuration")) {
        QString buffer = CFG_NewBuffer();
        CFG_ReadProfile(QStringLiteral("TITLEBAR"), QStringLiteral("Quillmere"), buffer,
                        CFG_ConfigPath());
        said = CFG_TextUpToTerminator(buffer) + QStringLiteral(": ") +
               CFG_ReadFailure(CFG_ConfigPath());
    } else if (reader == QLatin1String("picture")) {
        try {
            frmMainForm::LoadPicture(gsAppPath + QStringLiteral("\\cover.bmp"));
            said = QStringLiteral("loaded");
        } catch (const platform::RuntimeError& e) {
            said = QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
        }
    } else if (reader == QLatin1String("registry")) {
        platform::HKEY key = 0;
        const int32_t status = platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE,
                                                       QStringLiteral("Software\\Test\\Game"), 0,
                                                       platform::KEY_QUERY_VALUE, &key);
        said = QStringLiteral("status %1: %2")
                   .arg(status)
                   .arg(platform::fileReadReason(platform::registryReadError(),
                                                 platform::kRegistryFileLimit));
    } else if (reader == QLatin1String("check")) {
        said = CHK_ReportText(CHK_CheckCollection(gsAppPath));
    }
    std::fprintf(stderr, "said: %s\n", qPrintable(said));
    return said.isEmpty() ? 1 : 0;
}

} // namespace

QUILL_CHILD(readUnderAddressLimit, readUnderAddressLimit)

class ReadBoundsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row: the reader, the file made a sparse 1 GiB (or the huge header), and what the
    // reader must say.
    void oversizedFilesUnderAnAddressLimit_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("catalog") << "catalog"
                                 << "app/inputdat.txt" << kCatalog
                                 << QStringList{"error 75: The file is larger than 64 MiB"};
        QTest::newRow("configuration")
            << "configuration"
            << "app/Quillmere.INI" << kIni
            << QStringList{"Quillmere: It is larger than 4 MiB, the most that is read of it."};
        QTest::newRow("picture") << "picture"
                                 << "app/cover.bmp" << hugeBitmapHeader()
                                 << QStringList{"error 75: It is larger than 32 MiB"};
        QTest::newRow("picture claiming a huge image")
            << "picture" << QString() << QByteArray()
            << QStringList{"error 481: It is not a picture the program can show, or its image "
                           "would take more than 64 MiB."};
        QTest::newRow("registry") << "registry"
                                  << "prefix/system.reg" << kRegistry
                                  << QStringList{"status 2: It is larger than 256 MiB"};
        QTest::newRow("check: catalog, configuration, cover")
            << "check"
            << "app/inputdat.txt app/Quillmere.INI app/cover.bmp" << kCatalog
            << QStringList{"inputdat.txt: cannot be read: The file is larger than 64 MiB",
                           "Quillmere.INI: cannot be read: ",
                           "(It is larger than 4 MiB, the most that is read of it.)",
                           "cover.bmp: the cover picture, which cannot be read: ",
                           "(It is larger than 32 MiB, the most that is read of it.)"};
    }
    void oversizedFilesUnderAnAddressLimit() {
        QFETCH(QString, reader);
        QFETCH(QString, file);
        QFETCH(QByteArray, head);
        QFETCH(QStringList, said);
        QTemporaryDir site;
        writeFile(site.filePath("app/inputdat.txt"), kCatalog);
        writeFile(site.filePath("app/Quillmere.INI"), kIni);
        writeFile(site.filePath("app/cover.bmp"), hugeBitmapHeader());
        writeFile(site.filePath("prefix/system.reg"), kRegistry);
        QDir().mkpath(site.filePath("prefix/drive_c/Games/Game/Levels"));
        for (const QString& f : file.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QVERIFY(writeSparse(site.filePath(f), f.endsWith(".bmp") ? hugeBitmapHeader() : head,
                                kGiB));
        const ChildResult run =
            runChild("readUnderAddressLimit", 60000,
                     {"QUILL_BOUND_SITE=" + site.path(), "QUILL_BOUND_READER=" + reader,
                      "WINEPREFIX=" + site.filePath("prefix"), "HOME=" + site.path()});
        QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == 0,
                 qPrintable(run.output));
        for (const QString& text : said)
            QVERIFY2(run.output.contains(text), qPrintable(text + "\nnot in\n" + run.output));
    }

    // The bound at its edge: a file of exactly the bound is read whole, one byte more is
    // refused; a file that reports no size is refused once what was read passes the bound.
    void boundAtItsEdge() {
        QTemporaryDir dir;
        const QString path = dir.filePath("file");
        writeFile(path, QByteArray(100, 'x'));
        const platform::FileContent whole = platform::readRegularFile(path, 100);
        QVERIFY(whole);
        QCOMPARE(whole.bytes->size(), 100);
        const platform::FileContent over = platform::readRegularFile(path, 99);
        QVERIFY(!over);
        QCOMPARE(over.error, EFBIG);
        QCOMPARE(platform::fileReadReason(over.error, 99),
                 "It is larger than 99 bytes, the most that is read of it.");

        const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const platform::FileContent unsized = platform::readBounded(fd, 16);
        ::close(fd);
        QCOMPARE(unsized.error, EFBIG);
        QVERIFY(!unsized);
    }
};

QUILL_TEST(ReadBoundsTest)
#include "ReadBoundsTest.moc"
