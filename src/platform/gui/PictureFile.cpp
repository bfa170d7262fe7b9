/*
 * Loads a picture in two bounded stages and turns a failure into text. The file's bytes are first
 * read whole under a size limit, then decoded from memory under an allocation limit. Each stage
 * reports its own kind of failure in PictureRead, from which pictureFailureText later builds the
 * sentence.
 */
#include "platform/gui/PictureFile.h"

#include "platform/RegularFile.h"
#include "platform/SystemErrorText.h"

#include <QBuffer>
#include <QImageReader>
#include <cerrno>

namespace gui {

PictureRead readPicture(const QString& nativePath) {
    PictureRead out;
    // A folder, a FIFO or a device is a picture that cannot be read, never a wait.
    const platform::FileContent content = platform::readRegularFile(nativePath, kPictureFileLimit);
    if (!content) {
        out.error = content.error;
        // The errno value sorts the failure: ENOENT is Missing, EFBIG is TooLarge, and any other
        // value is Unreadable.
        out.failure = content.error == ENOENT  ? PictureRead::Failure::Missing
                      : content.error == EFBIG ? PictureRead::Failure::TooLarge
                                               : PictureRead::Failure::Unreadable;
        return out;
    }
    QBuffer buffer;
    buffer.setData(*content.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer,
                        content.bytes->startsWith("BM") ? QByteArray("BMP") : QByteArray());
    // The limit has to be set before read(), which is where the image memory is allocated.
    reader.setAllocationLimit(kPictureDecodeLimitMiB);
    // A decoding failure leaves `error` at 0, as no errno value belongs to it.
    if (!reader.read(&out.image))
        out.failure = PictureRead::Failure::Invalid;
    return out;
}

QString pictureFailureText(const PictureRead& read) {
    switch (read.failure) {
    case PictureRead::Failure::None:
        return QString();
    case PictureRead::Failure::Missing:
        return platform::systemErrorText(ENOENT);
    case PictureRead::Failure::TooLarge:
    case PictureRead::Failure::Unreadable:
        return platform::fileReadReason(read.error, kPictureFileLimit);
    case PictureRead::Failure::Invalid:
        return QStringLiteral("It is not a picture the program can show, or its image would "
                              "take more than %1 MiB.")
            .arg(kPictureDecodeLimitMiB);
    }
    return QString();
}

} // namespace gui
