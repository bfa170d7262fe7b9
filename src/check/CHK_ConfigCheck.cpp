/*
 * Turns each fault in the collection's settings and pictures into an entry of the CHK_Report
 * passed in, so that one bad key does not hide the next. CHK_CheckConfiguration makes sure that
 * the settings file exists and can be read before it runs the three key checks, and it looks at
 * the cover picture in every case. PATHKEY, LEVELS and the picture names come through setting(); a
 * picture then passes pictureProblem() for its path and file and CHK_PictureProblem() for its
 * bytes. gsAppPath must already name the collection, because the picture paths are built from it.
 */
#include "check/CHK_ConfigCheck.h"

#include "check/CHK_Report.h"
#include "config/CFG_Configuration.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "platform/RegularFile.h"
#include "platform/RuntimeError.h"
#include "platform/gui/PictureFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <cstdlib>
#include <optional>

namespace {

// A bitmap's header (little-endian fields at fixed places) and the bytes its pixels need; 0 when
// the header does not tell (a compressed bitmap without its image size).
qint64 bitmapNeeds(const QByteArray& bytes) {
    // Reads from the highest byte down, since the lowest comes first in the file: the bytes 36 00
    // 00 00 give 54. The result is unsigned, so fields that may be negative are cast by the
    // caller.
    auto field = [&](int at, int size) {
        qint64 value = 0;
        for (int k = size - 1; k >= 0; --k)
            value = value * 256 + static_cast<unsigned char>(bytes.at(at + k));
        return value;
    };
    // 54 bytes are the 14-byte file header and the 40-byte information header. The test also keeps
    // every field() call below inside the array, the last one ending at byte 37.
    if (bytes.size() < 54 || !bytes.startsWith("BM"))
        return 0;
    const qint64 offset = field(10, 4);
    const qint64 headerSize = field(14, 4);
    if (headerSize < 40)
        return offset; // an old OS/2 header: its pixels at least begin at the offset
    // The cast to 32 bits brings the sign back before it is dropped. A height stored as FE FF FF
    // FF reads as 4294967294, becomes -2 and counts as 2 rows; a negative height only means that
    // the rows run from top to bottom.
    const qint64 width = std::abs(qint32(field(18, 4)));
    const qint64 height = std::abs(qint32(field(22, 4)));
    const qint64 bits = field(28, 2);
    const qint64 compression = field(30, 4);
    const qint64 imageSize = field(34, 4);
    // Example: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 gives 3 words, so a row takes 12
    // bytes; with 2 rows and offset 54 the file needs 78 bytes.
    if (compression == 0 || compression == 3) // uncompressed rows, each padded to 4 bytes
        return offset + (width * bits + 31) / 32 * 4 * height;
    return imageSize > 0 ? offset + imageSize : 0;
}

const QString kConfig = QStringLiteral("Quillmere.INI");

// A default that no real setting holds, so that a missing key tells itself from an empty one.
const QString kAbsent = QStringLiteral("\x01");

// The key's value as the program's profile read gives it, or nothing when the key is missing.
std::optional<QString> setting(const QString& key) {
    // The count returned by the read, not the buffer's own length, says how much of the buffer is
    // the value. An empty value gives count 0 and so an empty text, while a missing key gives the
    // one character of kAbsent.
    QString buffer = CFG_NewBuffer();
    const int32_t count = CFG_ReadProfile(key, kAbsent, buffer, CFG_ConfigPath());
    if (count == 1 && buffer.startsWith(kAbsent))
        return std::nullopt;
    return buffer.left(count);
}

} // namespace

QString CHK_PictureProblem(const QByteArray& bytes) {
    // With a null format the reader finds the format from the content itself; naming BMP fixes the
    // choice for files that begin with BM.
    const char* format = bytes.startsWith("BM") ? "BMP" : nullptr; // as the main window reads it
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(gui::kPictureDecodeLimitMiB); // as the main window reads it
    if (!reader.canRead())
        return QStringLiteral("it is not a picture in a format the program reads (BMP, PNG, "
                              "JPEG, GIF, ICO)");
    const QSize size = reader.size();
    const int limitMb = reader.allocationLimit();
    // The size comes from the header, so an oversized picture is refused before any pixel is
    // decoded. A reader that cannot tell the size, or a limit of 0, skips this test.
    if (size.isValid() && limitMb > 0) {
        // Decoded at four bytes a pixel, as the picture readers hold it.
        const qint64 bytesNeeded = qint64(size.width()) * size.height() * 4;
        if (bytesNeeded > qint64(limitMb) * 1024 * 1024)
            return QStringLiteral("it is %1 × %2 pixels, which takes %3 MB to show, over the "
                                  "limit of %4 MB that the program's picture reader allows; "
                                  "make it smaller")
                .arg(QString::number(size.width()), QString::number(size.height()),
                     QString::number((bytesNeeded + 1024 * 1024 - 1) / (1024 * 1024)),
                     QString::number(limitMb));
    }
    // Asked before decoding so that a short file is told with both byte counts. A result of 0, for
    // other formats or a header that does not tell, never exceeds the size and passes on to the
    // decoder.
    const qint64 needs = bitmapNeeds(bytes);
    if (needs > bytes.size())
        return QStringLiteral("it is cut short: %1 bytes, where its header asks for %2")
            .arg(QString::number(bytes.size()), QString::number(needs));
    // Decoded whole; what the reader says on the way is the reason, not a stray warning.
    static QStringList* said = nullptr;
    QStringList messages;
    // The message handler is a plain function pointer, so its lambda can capture nothing; the
    // static pointer is how it reaches the local list.
    said = &messages;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (said)
                *said << text;
        });
    const QImage image = reader.read();
    // The handler applies to the whole process, so the previous one goes back as soon as the read
    // ends and before any return. The pointer is cleared with it, because the list it names dies
    // with this call.
    qInstallMessageHandler(previous);
    said = nullptr;
    if (image.isNull())
        return messages.isEmpty()
                   ? QStringLiteral("it cannot be decoded: %1").arg(reader.errorString())
                   : QStringLiteral("it cannot be decoded: %1")
                         .arg(messages.join(QStringLiteral("; ")));
    // The decoder can hand back an image and still complain on the way; such a picture counts as a
    // problem too.
    if (!messages.isEmpty())
        return QStringLiteral("it is damaged: %1").arg(messages.join(QStringLiteral("; ")));
    return QString();
}

namespace {

// Why the picture at the program path cannot be shown, as the main window loads it, or nothing.
QString pictureProblem(const QString& programPath) {
    // Every text returned here begins with "which", because callers put it after a comma, as in:
    // BACKGND1 names "sky.bmp", which is missing. The reasons from CHK_PictureProblem begin with
    // "it" and are wrapped to fit.
    QString native;
    try {
        native = platform::toNativePath(programPath);
    } catch (const platform::RuntimeError&) {
        return QStringLiteral("which lies on a drive that the Wine prefix does not have");
    }
    if (!QFileInfo::exists(native))
        return QStringLiteral("which is missing: there is no %1").arg(native);
    // The read is bounded by kPictureFileLimit, and the error it gives is turned into words with
    // the same limit.
    const platform::FileContent content = platform::readRegularFile(native, gui::kPictureFileLimit);
    if (!content)
        return QStringLiteral("which cannot be read: %1 (%2)")
            .arg(native, platform::fileReadReason(content.error, gui::kPictureFileLimit));
    const QString why = CHK_PictureProblem(*content.bytes);
    if (!why.isEmpty())
        return QStringLiteral("which cannot be shown: %1 (%2)").arg(why, native);
    return QString();
}

void checkPathKey(CHK_Report& report) {
    const std::optional<QString> pathKey = setting(QStringLiteral("PATHKEY"));
    const QString form = QStringLiteral("HKEY_LOCAL_MACHINE\\<key>\\Path");
    if (!pathKey) {
        report.add(kConfig, 0,
                   QStringLiteral("PATHKEY is missing; it names the registry value that holds "
                                  "the game's folder, as %1")
                       .arg(form));
        return;
    }
    // 24 is the 19 characters of the prefix "HKEY_LOCAL_MACHINE\" plus the 5 of "\Path". Anything
    // shorter cannot hold both, and the mid() further down would get a negative length, which
    // QString takes as "to the end".
    if (pathKey->size() < 24) {
        report.add(kConfig, 0,
                   QStringLiteral("PATHKEY \"%1\" is too short to name a key; it reads %2")
                       .arg(*pathKey, form));
        return;
    }
    // Only reached with at least 24 characters, so prefix and suffix cannot overlap. Letter case
    // is ignored.
    if (!pathKey->startsWith(QLatin1String("HKEY_LOCAL_MACHINE\\"), Qt::CaseInsensitive) ||
        !pathKey->endsWith(QLatin1String("\\Path"), Qt::CaseInsensitive))
        report.add(kConfig, 0,
                   QStringLiteral("PATHKEY \"%1\" does not read %2; the program drops its first "
                                  "19 and its last 5 characters whatever they are and reads the "
                                  "value \"Path\" of HKEY_LOCAL_MACHINE\\%3")
                       .arg(*pathKey, form, pathKey->mid(19, pathKey->size() - 24)));
}

void checkLevels(CHK_Report& report) {
    const std::optional<QString> levels = setting(QStringLiteral("LEVELS"));
    // The tests go from missing to empty to badly placed backslashes, and at most one of them
    // reports. A backslash in the middle, as in Data\Levels, is accepted.
    if (!levels)
        report.add(kConfig, 0,
                   QStringLiteral("LEVELS is missing, so levels would go into a folder "
                                  "\"NOLEVELS\" of the game's folder"));
    else if (levels->isEmpty())
        report.add(kConfig, 0,
                   QStringLiteral("LEVELS is empty, so levels would go into the game's folder "
                                  "itself"));
    else if (levels->startsWith(QLatin1Char('\\')) || levels->endsWith(QLatin1Char('\\')))
        report.add(kConfig, 0,
                   QStringLiteral("LEVELS \"%1\" begins or ends with a backslash; it names a "
                                  "folder inside the game's folder, such as Levels or "
                                  "Data\\Levels")
                       .arg(*levels));
}

void checkBackgrounds(CHK_Report& report) {
    QString buffer = CFG_NewBuffer();
    // Read with the default "0" instead of through setting(), so a missing BACKGROUNDS is not a
    // problem in itself and counts as no pictures.
    CFG_ReadProfile(QStringLiteral("BACKGROUNDS"), QStringLiteral("0"), buffer, CFG_ConfigPath());
    int16_t count = 0;
    try {
        // The conversion throws for text it cannot turn into a count. Without a number there is no
        // range of BACKGND keys to walk, so the check ends there.
        count = CFG_BackgroundCount(buffer);
    } catch (const platform::RuntimeError& e) {
        report.add(kConfig, 0,
                   QStringLiteral("BACKGROUNDS \"%1\" is not a number from 0 to 32767; the "
                                  "program's start stops at it with \"%2\"")
                       .arg(CFG_TextUpToTerminator(buffer), e.description()));
        return;
    }
    if (count < 0) {
        report.add(kConfig, 0,
                   QStringLiteral("BACKGROUNDS is %1; it is the number of background pictures, "
                                  "BACKGND1 to BACKGND%1")
                       .arg(QString::number(count)));
        return;
    }
    // Runs at least once: with a count of 0, BACKGND1 is still looked at if it is there, but its
    // absence is reported only when the count asks for it. The int counter can pass 32767, the
    // largest int16_t, so the loop ends.
    for (int n = 1; n <= std::max<int>(count, 1); ++n) {
        const QString key = QStringLiteral("BACKGND") + QString::number(n);
        const std::optional<QString> name = setting(key);
        if (!name) {
            if (count > 0)
                report.add(kConfig, 0,
                           QStringLiteral("BACKGROUNDS is %1, but %2 is missing, so that start "
                                          "shows cover.bmp")
                               .arg(QString::number(count), key));
            continue;
        }
        const QString file = name->trimmed();
        const QString problem = pictureProblem(gsAppPath + QLatin1Char('\\') + file);
        if (!problem.isEmpty())
            report.add(kConfig, 0, QStringLiteral("%1 names \"%2\", %3").arg(key, file, problem));
    }
}

} // namespace

void CHK_CheckConfiguration(CHK_Report& report) {
    const QString native = platform::toNativePath(CFG_ConfigPath());
    // One file-level problem replaces the key checks, which would otherwise report every key as
    // missing for the same single cause.
    if (!QFileInfo(native).isFile())
        report.add(kConfig, 0,
                   QStringLiteral("missing: there is no %1, so the program takes its defaults "
                                  "(PATHKEY \"NOPATHKEY\", LEVELS \"NOLEVELS\", the background "
                                  "cover.bmp) and can install nothing")
                       .arg(native));
    else if (const platform::FileContent content =
                 platform::readRegularFile(native, platform::kProfileFileLimit);
             !content)
        report.add(
            kConfig, 0,
            QStringLiteral("cannot be read: %1 (%2); the program takes its defaults and "
                           "can install nothing")
                .arg(native, platform::fileReadReason(content.error, platform::kProfileFileLimit)));
    else {
        // The three checks are independent: each returns early only for its own key, so one run
        // can report all of them.
        checkPathKey(report);
        checkLevels(report);
        checkBackgrounds(report);
    }
    // Outside the chain above, since cover.bmp is the fallback background and matters even when no
    // settings can be read.
    const QString cover = pictureProblem(gsAppPath + QStringLiteral("\\cover.bmp"));
    if (!cover.isEmpty())
        report.add(QStringLiteral("cover.bmp"), 0,
                   QStringLiteral("the cover picture, %1").arg(cover));
}
