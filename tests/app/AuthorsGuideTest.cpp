// The players' README.txt tells a collection's author the format; this keeps it true. Its example
// line reads as the values it says, in the program's order of the fields; its example collection
// checks clean; its configuration keys are the program's, with the defaults the program takes.
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "check/CHK_CollectionCheck.h"
#include "check/CHK_LevelsFolder.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/FileStatements.h"
#include "ui/frmMainForm.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

QStringList readmeLines() {
    const QByteArray text =
        readFile(QStringLiteral(QUILLMERE_TEST_DATA "/../../packaging/README-players.txt"));
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

// The indented lines after the line `heading`, up to the first line that is not indented, with
// the indent taken off.
QStringList block(const QStringList& lines, const QString& heading) {
    QStringList found;
    const qsizetype at = lines.indexOf(heading);
    for (qsizetype k = at + 1; at >= 0 && k < lines.size(); ++k) {
        if (!lines[k].startsWith(QLatin1String("  ")))
            break;
        found << lines[k].mid(2);
    }
    return found;
}

// The README's part between two lines that begin with `from` and `to`.
QStringList part(const QStringList& lines, const QString& from, const QString& to) {
    QStringList found;
    bool in = false;
    for (const QString& line : lines) {
        if (line.startsWith(from))
            in = true;
        else if (in && line.startsWith(to))
            break;
        if (in)
            found << line;
    }
    return found;
}

QByteArray picture() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

class AuthorsGuideTest : public QObject {
    Q_OBJECT
    const QStringList mLines = readmeLines();

private slots:
    void init() { resetProgram(); }
    void cleanup() {
        resetProgram();
        qunsetenv("WINEPREFIX");
    }

    // The nine values in the program's order, and the example line read by the program's reader
    // into the values the README names.
    void theExampleLineReadsAsDescribed() {
        QStringList order;
        static const QRegularExpression valueLine(QStringLiteral("^  (\\d) (\\w+) "));
        for (const QString& line : mLines)
            if (const auto m = valueLine.match(line); m.hasMatch())
                order << m.captured(2);
        QStringList fields;
        for (std::size_t k = 0; k < kFileFieldCount; ++k)
            fields << QLatin1String(kCatalogFields[k].name);
        QCOMPARE(order, fields);

        const QStringList example = block(mLines, QStringLiteral("An example line:"));
        QCOMPARE(example.size(), 1);
        const QString described =
            part(mLines, QStringLiteral("gives "), QStringLiteral("Quoting:")).join(' ');
        static const QRegularExpression pair(QStringLiteral("(\\w+) \"([^\"]*)\""));
        QMap<QString, QString> said;
        for (auto it = pair.globalMatch(described); it.hasNext();) {
            const auto m = it.next();
            said.insert(m.captured(1), m.captured(2));
        }
        QCOMPARE(said.size(), qsizetype(kFileFieldCount));

        platform::SequentialText reader(example.first() + QStringLiteral("\r\n"));
        for (std::size_t k = 0; k < kFileFieldCount; ++k) {
            QString value;
            reader.readItem(value);
            QCOMPARE(value, said.value(fields[int(k)]));
        }
        QVERIFY(reader.atEnd());
    }

    // The example line and the example configuration, with the pictures it names and a pack,
    // make a collection that the check finds clean.
    void theExampleChecksClean() {
        QTemporaryDir dir;
        const QStringList ini = block(mLines, QStringLiteral("An example:"));
        QVERIFY(ini.size() > 1 && ini.first() == QLatin1String("[RegPath]"));
        writeFile(dir.filePath(QStringLiteral("Quillmere.INI")),
                  ini.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        const QString line = block(mLines, QStringLiteral("An example line:")).value(0);
        writeFile(dir.filePath(QStringLiteral("inputdat.txt")), line.toUtf8() + "\r\n");
        writeFile(dir.filePath(QStringLiteral("cover.bmp")), picture());
        for (const QString& setting : ini)
            if (setting.startsWith(QLatin1String("BACKGND")))
                writeFile(dir.filePath(setting.section(QLatin1Char('='), 1)), picture());
        writeFile(dir.filePath(line.section(QLatin1Char(','), -2, -2) + QStringLiteral("/a.map")),
                  "map");
        qputenv("WINEPREFIX", dir.filePath(QStringLiteral("no-prefix")).toLocal8Bit());

        const CHK_Report report = CHK_CheckCollection(dir.path());
        const QString text = CHK_ReportText(report);
        QVERIFY2(report.problems.empty(), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral(": 1 entry.\n")), qPrintable(text));
    }

    // The keys of the README's table, each with the default the program takes when it is missing.
    void theKeysAndDefaultsHold() {
        const QStringList table =
            part(mLines, QStringLiteral("The configuration, Quillmere.INI"), QStringLiteral("An "));
        static const QRegularExpression keyLine(QStringLiteral("^  ([A-Z0-9]+) "));
        static const QRegularExpression defaultText(QStringLiteral("default (\\S+)$"));
        QMap<QString, QString> defaults;
        QString key;
        for (const QString& line : table) {
            if (const auto m = keyLine.match(line); m.hasMatch())
                key = m.captured(1);
            if (const auto m = defaultText.match(line); m.hasMatch())
                defaults.insert(key, m.captured(1));
        }
        QCOMPARE(defaults.keys(),
                 (QStringList{"BACKGND1", "BACKGROUNDS", "LEVELS", "PATHKEY", "TITLEBAR"}));

        // A collection with no configuration at all.
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("inputdat.txt")), QByteArray());
        QImage cover(8, 8, QImage::Format_RGB32);
        cover.fill(Qt::darkRed);
        QVERIFY(cover.save(dir.filePath(defaults.value(QStringLiteral("BACKGND1"))), "BMP"));
        gsAppPath = dir.path();
        qputenv("WINEPREFIX", dir.filePath(QStringLiteral("no-prefix")).toLocal8Bit());
        const CHK_Levels levels = CHK_ResolveLevels();
        QCOMPARE(levels.pathKey, defaults.value(QStringLiteral("PATHKEY")));
        QCOMPARE(levels.levelsName, defaults.value(QStringLiteral("LEVELS")));

        frmMainForm* f = frmMainForm::instance();
        QCOMPARE(f->windowTitle(), defaults.value(QStringLiteral("TITLEBAR")));
        // BACKGROUNDS 0 draws the first background, whose default is the cover picture.
        QCOMPARE(defaults.value(QStringLiteral("BACKGROUNDS")), QStringLiteral("0"));
        QCOMPARE(f->Picture.toImage().pixel(0, 0), cover.pixel(0, 0));
    }
};

QUILL_TEST(AuthorsGuideTest)
#include "AuthorsGuideTest.moc"
