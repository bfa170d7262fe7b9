// The program-path translation against a temporary Wine prefix with a small tree: drive C as
// drive_c, drive D as a dosdevices link, folders and files in mixed case. The input is the program
// path, read as UTF-8. Besides the text of the result, the fuzzer checks where a drive path lands
// on disk: never above the drive's folder, however many ".." it holds.
#include "FuzzSupport.h"

#include "platform/NativePath.h"
#include "platform/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace fuzzsupport;

namespace {
QString prefix;
QString driveD;

void makeTree() {
    prefix = scratchDir() + QStringLiteral("/prefix");
    driveD = scratchDir() + QStringLiteral("/cdrom");
    QDir().mkpath(prefix + QStringLiteral("/drive_c/Program Files/Quillmere/Levels/Ice Cave"));
    QDir().mkpath(prefix + QStringLiteral("/drive_c/GAMES/sub"));
    QDir().mkpath(prefix + QStringLiteral("/dosdevices"));
    QDir().mkpath(driveD + QStringLiteral("/Setup"));
    QFile::link(driveD, prefix + QStringLiteral("/dosdevices/d:"));
    QFile f(prefix + QStringLiteral("/drive_c/GAMES/ReadMe.TXT"));
    if (f.open(QIODevice::WriteOnly))
        f.write("x");
    qputenv("WINEPREFIX", prefix.toLocal8Bit());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = (makeTree(), true);
    (void)once;
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString native;
    try {
        native = platform::toNativePath(input);
    } catch (const platform::RuntimeError& e) {
        check(e.number() == platform::ERR_PATH_NOT_FOUND,
              "an unknown drive, a share or a device path is error 76");
        const QChar d = input.size() >= 2 ? input[0].toLower() : QChar();
        check(platform::isSharePath(input) || (input.size() >= 2 && input[1] == QLatin1Char(':') &&
                                               d != QLatin1Char('c') && d != QLatin1Char('d')),
              "only an unknown drive, a share or a device path raises", input);
        return 0;
    }
    check(!native.contains(QLatin1Char('\\')), "no backslash is left", native);
    QString slashed = input;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool letter = input.size() >= 2 && input[1] == QLatin1Char(':') && input[0].isLetter() &&
                        input[0].unicode() < 128;
    // A path rooted with a backslash lies on drive C:.
    const bool drive = letter || input.startsWith(QLatin1Char('\\'));
    check(!platform::isSharePath(input), "a share or device path is refused", input);
    if (drive) {
        const QChar d = letter ? input[0].toLower() : QLatin1Char('c');
        const QString root = d == QLatin1Char('c') ? prefix + QStringLiteral("/drive_c")
                                                   : prefix + QStringLiteral("/dosdevices/d:");
        check(native == root || native.startsWith(root + QLatin1Char('/')),
              "a drive path stays below its drive", native);
        // Where the path lands, not only its text: the system resolves what is left of ".." and
        // the links on the way, so the deepest folder of it that exists must lie in the drive.
        const QString cleaned = QDir::cleanPath(native);
        check(cleaned == root || cleaned.startsWith(root + QLatin1Char('/')),
              "a drive path does not climb above its drive",
              input + QStringLiteral(" -> ") + native);
        QString existing = native;
        while (!existing.isEmpty() && !QFileInfo::exists(existing))
            existing =
                existing.left(std::max<qsizetype>(existing.lastIndexOf(QLatin1Char('/')), 0));
        const QString landed = QFileInfo(existing).canonicalFilePath();
        const QString drive = QFileInfo(root).canonicalFilePath();
        check(landed == drive || landed.startsWith(drive + QLatin1Char('/')),
              "a drive path lands inside its drive's folder",
              input + QStringLiteral(" -> ") + native + QStringLiteral(" at ") + landed);
    } else if (slashed.startsWith(QLatin1Char('/'))) {
        // Only letter case changes; doubled separators fold into one.
        QString folded = slashed;
        while (folded.contains(QStringLiteral("//")))
            folded.replace(QStringLiteral("//"), QStringLiteral("/"));
        QString n = native;
        while (n.contains(QStringLiteral("//")))
            n.replace(QStringLiteral("//"), QStringLiteral("/"));
        check(n.compare(folded, Qt::CaseInsensitive) == 0, "only letter case changes",
              input + QStringLiteral(" -> ") + native);
    }
    // Translating a native path again changes nothing.
    if (native.startsWith(QLatin1Char('/')))
        check(platform::toNativePath(native) == native, "a native path is its own translation",
              native);
    return 0;
}
