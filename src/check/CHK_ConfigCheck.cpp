#include "check/CHK_ConfigCheck.h"

#include "check/CHK_Report.h"
#include "config/CFG_Configuration.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "platform/RegularFile.h"
#include "platform/RuntimeError.h"
#include "platform/gui/PictureFile.h"

#include <QFileInfo>
#include <optional>

namespace {

const QString kConfig = QStringLiteral("Quillmere.INI");

// A default that no real setting holds, so that a missing key tells itself from an empty one.
const QString kAbsent = QStringLiteral("\x01");

// The key's value as the program's profile read gives it, or nothing when the key is missing.
std::optional<QString> setting(const QString& key) {
    QString buffer = CFG_NewBuffer();
    const int32_t count = CFG_ReadProfile(key, kAbsent, buffer, CFG_ConfigPath());
    if (count == 1 && buffer.startsWith(kAbsent))
        return std::nullopt;
    return buffer.left(count);
}

// Why the picture at the program path cannot be shown, as the main window loads it, or nothing.
QString pictureProblem(const QString& programPath) {
    QString native;
    try {
        native = platform::toNativePath(programPath);
    } catch (const platform::RuntimeError&) {
        return QStringLiteral("which lies on a drive that the Wine prefix does not have");
    }
    const gui::PictureRead read = gui::readPicture(native);
    switch (read.failure) {
    case gui::PictureRead::Failure::None:
        return QString();
    case gui::PictureRead::Failure::Missing:
        return QStringLiteral("which is missing: there is no %1").arg(native);
    case gui::PictureRead::Failure::Invalid:
        return QStringLiteral("which is not a picture the program can show: %1").arg(native);
    case gui::PictureRead::Failure::TooLarge:
    case gui::PictureRead::Failure::Unreadable:
        break;
    }
    return QStringLiteral("which cannot be read: %1 (%2)")
        .arg(native, gui::pictureFailureText(read));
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
    if (pathKey->size() < 24) {
        report.add(kConfig, 0,
                   QStringLiteral("PATHKEY \"%1\" is too short to name a key; it reads %2")
                       .arg(*pathKey, form));
        return;
    }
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
    CFG_ReadProfile(QStringLiteral("BACKGROUNDS"), QStringLiteral("0"), buffer, CFG_ConfigPath());
    int16_t count = 0;
    try {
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
    if (!QFileInfo(native).isFile())
        report.add(kConfig, 0,
                   QStringLiteral("missing: there is no %1, so the program takes its defaults "
                                  "(PATHKEY \"NOPATHKEY\", LEVELS \"NOLEVELS\", the background "
                                  "cover.bmp) and can install nothing")
                       .arg(native));
    else if (const platform::FileContent content =
                 platform::readRegularFile(native, platform::kProfileFileLimit);
             !content)
        report.add(kConfig, 0,
                   QStringLiteral("cannot be read: %1 (%2); the program takes its defaults and "
                                  "can install nothing")
                       .arg(native, platform::fileReadReason(content.error, platform::kProfileFileLimit)));
    else {
        checkPathKey(report);
        checkLevels(report);
        checkBackgrounds(report);
    }
    const QString cover = pictureProblem(gsAppPath + QStringLiteral("\\cover.bmp"));
    if (!cover.isEmpty())
        report.add(QStringLiteral("cover.bmp"), 0,
                   QStringLiteral("the cover picture, %1").arg(cover));
}
