#pragma once
// A small installation on disk for the install and levels-directory tests: the program folder
// with Quillmere.INI (and an empty catalog, a cover), a Wine prefix whose system.reg names the
// game folder, and the main list filled with the given entries.

#include "support/ProgramFixture.h"

#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "ui/frmMainForm.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace installfixture {

inline CatalogRecord entry(const QString& name, const QString& package, const QString& method) {
    CatalogRecord r;
    r.Name = name;
    r.Package = package;
    r.InstallMethod = method;
    return r;
}

inline QByteArray systemReg(const QByteArray& gamePathLine) {
    return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n"
           "[Software\\\\Example\\\\Game] 1700000000\n" +
           gamePathLine + "\n";
}

struct Site {
    QTemporaryDir root;
    QString app() const { return root.path() + QStringLiteral("/app"); }
    QString prefix() const { return root.path() + QStringLiteral("/prefix"); }
    QString game() const { return prefix() + QStringLiteral("/drive_c/Games/Example"); }
    QString levels() const { return game() + QStringLiteral("/Levels"); }

    // Writes the configuration (the lines of section RegPath) and the registry, sets gsAppPath
    // and WINEPREFIX.
    void setUp(const QByteArray& regPathLines,
               const QByteArray& gamePathLine = "\"Path\"=\"C:\\\\Games\\\\Example\"") {
        QDir().mkpath(game());
        testsupport::writeFile(app() + QStringLiteral("/Quillmere.INI"),
                               "[RegPath]\r\n" + regPathLines);
        testsupport::writeFile(app() + QStringLiteral("/inputdat.txt"), QByteArray());
        QImage cover(4, 4, QImage::Format_RGB32);
        cover.fill(Qt::gray);
        cover.save(app() + QStringLiteral("/cover.bmp"), "BMP");
        testsupport::writeFile(prefix() + QStringLiteral("/system.reg"), systemReg(gamePathLine));
        qputenv("WINEPREFIX", prefix().toLocal8Bit());
        gsAppPath = app();
    }

    static QByteArray standardConfig() {
        return "PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Game\\Path\r\nLEVELS=Levels\r\n";
    }

    // Loads the main window and shows these entries in its list (the first line selected).
    static frmMainForm* showList(const std::vector<CatalogRecord>& entries) {
        frmMainForm* form = frmMainForm::instance();
        GLBL_ResetArray(gListRecords);
        for (const CatalogRecord& r : entries)
            gListRecords.push_back(r);
        giListCount = static_cast<int16_t>(entries.size());
        GEN_FillNameList();
        return form;
    }
};

// Every file below a folder with its contents, for comparing a tree before and after.
inline QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isDir() && !e.isSymLink()) {
            files.insert(e.fileName() + QLatin1Char('/'), QByteArray());
            const auto inner = snapshot(e.absoluteFilePath());
            for (auto it = inner.begin(); it != inner.end(); ++it)
                files.insert(e.fileName() + QLatin1Char('/') + it.key(), it.value());
        } else if (e.isSymLink()) {
            files.insert(e.fileName() + QStringLiteral(" -> "), e.symLinkTarget().toUtf8());
        } else {
            files.insert(e.fileName(), testsupport::readFile(e.absoluteFilePath()));
        }
    }
    return files;
}

} // namespace installfixture
