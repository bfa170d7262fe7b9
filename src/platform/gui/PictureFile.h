#pragma once
// Loading a picture file with bounds: the file is read only when it is no larger than
// kPictureFileLimit, and decoded with an allocation limit, so a picture that claims (or is) a
// huge image costs no more memory than these bounds, whatever its header says.

#include <QImage>
#include <QString>

namespace gui {

// The most that is read of a picture file, and the most memory its decoded image may take.
constexpr qint64 kPictureFileLimit = 32 * 1024 * 1024;
constexpr int kPictureDecodeLimitMiB = 64;

struct PictureRead {
    enum class Failure { None, Missing, Unreadable, TooLarge, Invalid };
    QImage image;
    Failure failure = Failure::None;
    int error = 0; // for Unreadable: the errno value
};

// The picture at the native path: a bitmap (its first bytes "BM") goes to the bitmap reader at
// once, any other picture is recognised by its content (which asks every picture plug-in).
PictureRead readPicture(const QString& nativePath);

// Why the picture could not be read, as a sentence ("It is larger than 32 MiB, the most that is
// read of it."); empty when it was read.
QString pictureFailureText(const PictureRead& read);

} // namespace gui
