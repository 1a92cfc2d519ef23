/*
 * Exercises the log viewer against a log file in the test's temporary home. Reads finish in the
 * background, so a test changes the file or a filter, triggers a read and waits for it to settle
 * before looking at the text. The cases cover the line limit, level colours, severity and search
 * filters, rotation, clearing and a file that does not exist yet. Others record file calls to show
 * that folder work stays off the GUI thread, or check button texts and the layout of the top row.
 */
#include "panels/duzatools/LogViewerWindow.h"

#include "DuzaToolsTestKit.h"
#include "services/FileWriteBehind.h"
#include "services/Logger.h"
#include "services/tests/GuiThreadWorkRecorder.h"
#include "ui/Translate.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>

namespace veltrane {
namespace {

// Supplies the log file and the helpers that move the viewer on. Tests call tick() after changing
// the file, but only settle() after opening a window or changing the severity, because those start
// a read themselves.
class LogViewerWindowTest : public test::DuzaToolsTest {
protected:
    QString path() const { return temp_.filePath(QStringLiteral("dorizar.log")); }

    // Appends by default, as a running log does; passing Truncate replaces the content, which
    // stands in for a rotation. A failed ASSERT leaves just this helper, not the calling test.
    void write(const QStringList& lines, QIODevice::OpenMode mode = QIODevice::Append)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(mode | QIODevice::WriteOnly | QIODevice::Text));
        for (const QString& line : lines)
            file.write((line + QLatin1Char('\n')).toUtf8());
    }

    // Runs the tick and waits until its read is back on the GUI thread.
    static void settle(LogViewerWindow& window)
    {
        // Keeps the event loop turning while it waits, which lets the finished read be delivered.
        // If no read is under way it returns at once, so it cannot be used to wait for a read that
        // has yet to start.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.reading(); }, 5000));
    }
    static void tick(LogViewerWindow& window)
    {
        window.onTick();
        settle(window);
    }

    // Empty parts are dropped so that an empty view gives an empty list, not a list with one empty
    // string.
    static QStringList shown(const LogViewerWindow& window)
    {
        return window.view()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Counts back from the last block, 0 being the newest line. The colour comes from the block's
    // first fragment, so the block must hold text.
    static QString colourOfBlock(const LogViewerWindow& window, int fromEnd)
    {
        QTextBlock block = window.view()->document()->lastBlock();
        for (int i = 0; i < fromEnd; ++i)
            block = block.previous();
        return block.begin().fragment().charFormat().foreground().color().name().toUpper();
    }
};

QStringList numbered(int count, const char* tag)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("2026-01-01T09:00:00.000 %1 line %2").arg(QLatin1String(tag)).arg(i);
    return lines;
}

TEST_F(LogViewerWindowTest, FirstFillKeepsTheNewestFiveHundredLines)
{
    write(numbered(1200, "INFO "));
    LogViewerWindow window(nullptr, path());
    settle(window);
    const QStringList lines = shown(window);
    // Of 1200 lines the newest 500 stay, so the first one shown is 1200 - 500 + 1 = 701.
    ASSERT_EQ(lines.size(), 500);
    EXPECT_TRUE(lines.first().endsWith(QLatin1String("line 701")));
    EXPECT_TRUE(lines.last().endsWith(QLatin1String("line 1200")));
    EXPECT_EQ(window.countLabel()->text(), QStringLiteral("500 lines · tailing"));
}

// Opening the log folder makes it on the file writer, not on the GUI thread.
TEST_F(LogViewerWindowTest, OpeningTheLogFolderMakesItOffTheGuiThread)
{
    write(numbered(1, "INFO "));
    LogViewerWindow window(nullptr, path());
    settle(window);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs");
    int guiCalls = 0;
    {
        testing_support::FileCallRecorder calls;
        window.onOpenInExplorer();
        // The folder is made on another thread. Waiting for it and then delivering posted events,
        // both while the recorder is alive, makes sure that follow-up work on the GUI thread is
        // counted too.
        waitForFilesBehind();
        QCoreApplication::sendPostedEvents();
        guiCalls = calls.callsOn(folder.toUtf8());
    }
    // Looked at after the count is taken, so the test's own check cannot add to it.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(guiCalls, 0);
}

// The button that opens the log folder reads as one phrase in the language shown.
TEST_F(LogViewerWindowTest, TheFolderButtonReadsInTheLanguageShown)
{
    // The language outlives a single test, so it is put back even if the test is left early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const std::pair<const char*, const char*> cases[] = {
        {"de", "Im Dateimanager öffnen"}, {"ja", "ファイルマネージャーで開く"}, {"ar", "فتح في مدير الملفات"}};
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        // Built after the language is set, with a new window for each language, since the button
        // texts are read straight after construction.
        LogViewerWindow window(nullptr, path());
        QStringList buttons;
        for (const QPushButton* button : window.findChildren<QPushButton*>())
            buttons << button->text();
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(text))) << buttons.join(QStringLiteral(" | ")).toStdString();
    }
}

// The viewer opened on the terminal's own log names it without making its folder on the
// GUI thread.
TEST_F(LogViewerWindowTest, OpeningTheViewerOnTheTerminalsLogMakesNoFileCallOnTheGuiThread)
{
    // Worked out before the recorder starts, so any file call made in finding the path is not
    // counted.
    const QByteArray folder = QFileInfo(logFilePath()).absolutePath().toUtf8();
    int guiCalls = 0;
    {
        testing_support::FileCallRecorder calls;
        LogViewerWindow window(nullptr, QString());
        settle(window);
        guiCalls = calls.callsOn(folder);
    }
    EXPECT_EQ(guiCalls, 0);
}

// At the window's smallest the top row is crowded: the search field still shows its whole
// prompt, and no label or button of the row is squeezed below what its text needs.
TEST_F(LogViewerWindowTest, TheTopRowFitsAtTheSmallestSize)
{
    LogViewerWindow window(nullptr, path());
    // Asks for less than the window allows; it is held at its minimum size, which is the crowded
    // case.
    window.resize(1, 1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_GE(window.width(), 740);
    const auto* search = window.findChild<QLineEdit*>(QStringLiteral("search"));
    ASSERT_NE(search, nullptr);
    // The style sheet pads the field by 6 px a side.
    EXPECT_GE(search->width(), search->fontMetrics().horizontalAdvance(search->placeholderText()) + 12)
        << "the prompt is cut";
    EXPECT_LE(search->width(), 220);
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Geometry is relative to the parent, so comparing it with the search field makes sense
        // only for the window's direct children. Those reaching below the field are not part of
        // the top row.
        if (widget->geometry().bottom() > search->geometry().bottom() || widget->parentWidget() != &window
            || widget == search)
            continue;
        EXPECT_GE(widget->width(), widget->minimumSizeHint().width())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
}

TEST_F(LogViewerWindowTest, NewLinesArriveInTheirLevelColours)
{
    write(numbered(3, "INFO "));
    LogViewerWindow window(nullptr, path());
    settle(window);
    write({QStringLiteral("x ERROR boom"), QStringLiteral("x DEBUG detail"), QStringLiteral("x WARN  careful")});
    tick(window);
    EXPECT_EQ(window.shownLines(), 6);
    // The blocks count from the end: 2 is the ERROR line, 1 DEBUG and 0 WARN.
    EXPECT_EQ(colourOfBlock(window, 2), QStringLiteral("#EF4444"));
    EXPECT_EQ(colourOfBlock(window, 1), QStringLiteral("#80868F"));
    EXPECT_EQ(colourOfBlock(window, 0), QStringLiteral("#FF6B35"));
    EXPECT_EQ(shown(window).last(), QStringLiteral("x WARN  careful")) << "blanks shown as written";
    EXPECT_EQ(window.countLabel()->text(), QStringLiteral("6 lines · tailing"));
}

TEST_F(LogViewerWindowTest, SeverityChangeRereadsThroughTheFilter)
{
    write({QStringLiteral("a INFO one"), QStringLiteral("b WARN two"), QStringLiteral("c ERROR three"),
           QStringLiteral("d DEBUG four"), QStringLiteral("e CRIT five")});
    LogViewerWindow window(nullptr, path());
    settle(window);
    // Index 2 keeps WARN and above, so the INFO and DEBUG lines go.
    window.findChild<QComboBox*>(QStringLiteral("severity"))->setCurrentIndex(2);
    settle(window);
    EXPECT_EQ(shown(window), (QStringList{"b WARN two", "c ERROR three", "e CRIT five"}));
}

// Every keystroke re-read the whole file on the GUI thread; the field waits for a pause.
TEST_F(LogViewerWindowTest, SearchWaitsForAPauseInTyping)
{
    write({QStringLiteral("a INFO Order sent"), QStringLiteral("b INFO quote"), QStringLiteral("c WARN ORDER late")});
    LogViewerWindow window(nullptr, path());
    settle(window);
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("search"));
    search->setText(QStringLiteral(" ord"));
    search->setText(QStringLiteral(" order "));
    EXPECT_EQ(shown(window).size(), 3) << "nothing re-read while typing";
    // settle() would return at once here, because no read has begun during the typing pause. The
    // test therefore waits for the filtered result itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(window).size() == 2; }, 5000));
    settle(window);
    EXPECT_EQ(shown(window), (QStringList{"a INFO Order sent", "c WARN ORDER late"}));
}

// A filter change read the whole file (up to 10 MiB); only its last mebibyte is read now.
TEST_F(LogViewerWindowTest, RereadLooksOnlyAtTheTailOfALargeFile)
{
    QStringList big{QStringLiteral("x INFO needle early")};
    const QString filler(200, QLatin1Char('f'));
    // Each filler line takes at least 209 bytes, so 6000 of them come to about 1.25 million, more
    // than the 1,048,576 of a mebibyte. That pushes the early needle out of the tail.
    for (int i = 0; i < 6000; ++i)
        big << QStringLiteral("x DEBUG ") + filler;
    big << QStringLiteral("x INFO needle late");
    write(big, QIODevice::Truncate);
    ASSERT_GT(QFile(path()).size(), kLogViewerTailBytes);

    const LogReadResult all = readLogLines(path(), 0, 0, QString());
    EXPECT_TRUE(all.lines.first().startsWith(QLatin1String("x DEBUG "))) << "starts at a whole line";
    // The end position is that of the whole file although just the tail was read.
    EXPECT_EQ(all.endPos, QFile(path()).size());

    LogViewerWindow window(nullptr, path());
    settle(window);
    // Index 1 hides the DEBUG filler but would let both needles through. One line is left, far
    // below the 500-line limit, so the early needle can be missing only because it was not read.
    window.findChild<QComboBox*>(QStringLiteral("severity"))->setCurrentIndex(1);
    settle(window);
    EXPECT_EQ(shown(window), QStringList{"x INFO needle late"});
}

TEST_F(LogViewerWindowTest, RotationRestartsAndClearShowsOnlyNewLines)
{
    write(numbered(5, "INFO "));
    LogViewerWindow window(nullptr, path());
    settle(window);
    // The new content is shorter than what was already read, so carrying on from the old position
    // would miss it.
    write({QStringLiteral("new INFO first")}, QIODevice::Truncate);
    tick(window);
    EXPECT_EQ(shown(window), QStringList{"new INFO first"});
    EXPECT_EQ(window.shownLines(), 1);

    // Clearing empties the view and leaves the file alone. The next tick must show just what was
    // added afterwards and not bring back "new INFO first".
    window.onClearBuffer();
    EXPECT_EQ(window.countLabel()->text(), QStringLiteral("0 lines · tailing"));
    write({QStringLiteral("later INFO second")});
    tick(window);
    EXPECT_EQ(shown(window), QStringList{"later INFO second"});
    EXPECT_EQ(window.shownLines(), 1);
}

TEST_F(LogViewerWindowTest, MissingFileShowsNothingUntilItAppears)
{
    // The file is not there yet: the window must open without it and pick it up on a later tick.
    LogViewerWindow window(nullptr, path());
    settle(window);
    EXPECT_EQ(window.countLabel()->text(), QStringLiteral("0 lines · tailing"));
    write({QStringLiteral("a INFO hello")});
    tick(window);
    EXPECT_EQ(shown(window), QStringList{"a INFO hello"});
}

} // namespace
} // namespace veltrane
