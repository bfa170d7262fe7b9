// Text in the shell's windows is cut to a readable length, its middle elided: a path of any
// length shows its beginning and its end, and the window opens at once.
#include "support/ModalAnswer.h"
#include "support/TestRegistry.h"

#include "platform/gui/ElidedText.h"
#include "platform/gui/ShellWindows.h"

#include <QTest>

using namespace testsupport;

class ElidedTextTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { failOnUnusedAnswers(); }

    void elideMiddle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short enough") << "C:\\Games\\Levels" << 15 << "C:\\Games\\Levels";
        QTest::newRow("cut in the middle") << "abcdefghij" << 5 << QString("ab\u2026ij");
        QTest::newRow("even length") << "abcdefghij" << 6 << QString("ab\u2026hij");
        // U+1F600 is two UTF-16 units; neither end keeps half of one.
        QTest::newRow("no half character")
            << QString("a\U0001F600bcdefg\U0001F600") << 5 << QString("a\u2026\U0001F600");
    }
    void elideMiddle() {
        QFETCH(QString, text);
        QFETCH(int, maxChars);
        QFETCH(QString, shown);
        QCOMPARE(gui::elideMiddle(text, maxChars), shown);
    }

    void shellWindowsShowALongPathCut() {
        const QString path = QStringLiteral("C:\\Games\\") + QString(1 << 20, QLatin1Char('x')) +
                             QStringLiteral("\\end.map");
        const QString text = QStringLiteral("Cannot copy %1: Access is denied.").arg(path);
        ShellWindows windows;
        answerClick(QStringLiteral("OK"));
        windows.showError(QStringLiteral("Error Copying File or Folder"), text);
        QCOMPARE(int(seenModals().size()), 1);
        const QString shown = seenModals()[0].text;
        QCOMPARE(shown.size(), 260);
        QVERIFY(shown.startsWith(QStringLiteral("Cannot copy C:\\Games\\xxx")));
        QVERIFY(shown.endsWith(QStringLiteral("\\end.map: Access is denied.")));
        answerClick(QStringLiteral("No"));
        QCOMPARE(windows.ask(QStringLiteral("Confirm File Replace"), text, true),
                 platform::ShellUi::Answer::No);
        QCOMPARE(seenModals()[1].text.size(), 260);
        clearModalAnswers();
    }
};

QUILL_TEST(ElidedTextTest)
#include "ElidedTextTest.moc"
