/*
 * Reads keys of the configuration file into a space-filled buffer and cuts each key's value out of
 * it. A caller makes the buffer, has CFG_ReadProfile fill it, and then passes it to the function
 * for that key. PATHKEY also needs the count that the read returned.
 */
#include "config/CFG_Configuration.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "platform/Conversion.h"
#include "platform/Profile.h"
#include "platform/RegularFile.h"
#include "platform/Strings.h"

#include <cerrno>

namespace {
// The text before the terminator (all of it when there is none).
QString upToTerminator(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.first(nul);
}
} // namespace

QString CFG_ConfigPath() {
    return gsAppPath + QStringLiteral("\\Quillmere.INI");
}

QString CFG_NewBuffer() {
    return QString(CFG_BUFFER_SIZE, QLatin1Char(' '));
}

int32_t CFG_ReadProfile(const QString& key, const QString& defaultValue, QString& buffer,
                        const QString& path) {
    return platform::GetPrivateProfileStringA(QStringLiteral("RegPath"), key, defaultValue, buffer,
                                              CFG_BUFFER_SIZE, path);
}

QString CFG_ReadFailure(const QString& path) {
    const int error = platform::profileReadError(path);
    if (error == 0 || error == ENOENT || error == ENOTDIR)
        return QString();
    return platform::fileReadReason(error, platform::kProfileFileLimit);
}

int16_t CFG_BackgroundCount(const QString& buffer) {
    return platform::CInt(upToTerminator(platform::Trim(buffer)));
}

QString CFG_TextUpToTerminator(const QString& buffer) {
    // Trimming takes off the spaces but not the NUL, so "a.bmp", NUL and spaces first become six
    // characters, then five.
    return upToTerminator(platform::Trim(buffer));
}

QString CFG_LevelsName(const QString& buffer) {
    const QString trimmed = platform::Trim(buffer);
    return platform::Left(trimmed, trimmed.size() - 1);
}

QString CFG_PathKeyFirstCut(const QString& buffer, int32_t count) {
    // A count of 40 keeps 35 characters here and the last 16 of those in the second cut. The
    // default NOPATHKEY counts 9: 4 characters here, then -15, which raises the error.
    return platform::Left(buffer, int64_t{count} - 5);
}

QString CFG_PathKeySecondCut(const QString& firstCut, int32_t count) {
    return platform::Right(firstCut, int64_t{count} - 24);
}
