// The study editor: building its starter study with the installed compiler, trusting and
// loading the build, the missing-compiler banner, and find and replace.
#include "studies/StudyEditorWindow.h"

#include "studies/CodeEditor.h"
#include "studies/CppHighlighter.h"
#include "studies/PluginTrustStore.h"
#include "studies/StudyRegistry.h"
#include "ui/Translate.h"

#include "GuiThreadWorkRecorder.h"
#include "StudiesWidgetApp.h"
#include "StudyPluginTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

// The folder and the environment override are plain members, so they are in place before SetUp
// runs and are undone once the test object goes. Anything a test builds there stays apart from the
// user's own studies.
class StudyEditorWindowTest : public testing_support::StudyPluginFixture {
protected:
    void SetUp() override
    {
        testing_support::studiesWidgetApp();
        StudyPluginFixture::SetUp();
    }

    // Looks through the whole widget tree by type and object name, so renaming a widget breaks
    // these tests. ASSERT cannot be used in a function that returns a value, so a missing part is
    // logged by name and comes back as null.
    template <typename T>
    T* part(const StudyEditorWindow& window, const char* name)
    {
        T* found = window.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Clicks Compile && Load and waits for the build's end.
    void compileAndWait(StudyEditorWindow& window)
    {
        // The spy has to exist before the click, because with no compiler the build can end inside
        // click() itself. wait() counts only signals that arrive after it is called, so the
        // isEmpty() check below keeps it from sitting out 60 seconds for one already caught.
        QSignalSpy finished(window.compiler(), &studies::StudyCompiler::finished);
        auto* compile = part<QPushButton>(window, "compileButton");
        compile->click();
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(60'000));
        }
        // A build is loaded off the GUI thread; the button comes back with the outcome.
        ASSERT_TRUE(QTest::qWaitFor([compile] { return compile->isEnabled(); }, 10'000));
    }

    // The pane gathers messages over a window's life, so tests mostly match its end, and compare
    // the whole text only while a single message is there.
    QString output(const StudyEditorWindow& window) { return part<QPlainTextEdit>(window, "outputPane")->toPlainText(); }

    // Must stay above studiesEnv: members are initialised in declaration order, and the override
    // reads this path.
    const QString studiesFolder = folder(QStringLiteral("user"));
    testing_support::ScopedEnv studiesEnv{"VELTRANE_STUDIES_DIR", studiesFolder.toStdString()};
};

TEST_F(StudyEditorWindowTest, TheWindowOpensOnTheStarterStudyReadyToBuild)
{
    StudyEditorWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Study Editor"));
    EXPECT_EQ(window.size(), QSize(860, 740));
    EXPECT_EQ(part<QLineEdit>(window, "studyNameField")->text(), QStringLiteral("my_sma"));
    const QString source = part<CodeEditor>(window, "sourceEditor")->toPlainText();
    EXPECT_EQ(source, StudyEditorWindow::starterSource());
    // 46 newlines make 47 text blocks, numbered 0 to 46. An edit that adds or removes a line of
    // the starter has to change this number too.
    EXPECT_EQ(StudyEditorWindow::starterSource().count(QLatin1Char('\n')), 46);
    EXPECT_TRUE(source.startsWith(
        QStringLiteral("// A custom study — compiles to a DLL against ONLY the Veltrane Study SDK.\n"
                       "// Click \"Compile & Load\" to build it and add it under Custom Studies > Add Study.\n")));
    // A doubled ampersand is Qt's escape for a literal one, so the button reads "Compile & Load"
    // as the starter's second line says, and no shortcut letter is made.
    EXPECT_EQ(part<QPushButton>(window, "compileButton")->text(), QStringLiteral("Compile && Load"));
    EXPECT_FALSE(part<QPushButton>(window, "windTunnelButton")->isEnabled());
    // The window is never shown in this test, so isVisible() would be false for every part.
    // isVisibleTo() asks whether the part would appear if the window did.
    EXPECT_FALSE(part<QWidget>(window, "compilerBanner")->isVisibleTo(&window)) << "a compiler is installed";
    EXPECT_FALSE(part<QWidget>(window, "findBar")->isVisibleTo(&window));
}

TEST_F(StudyEditorWindowTest, CompileAndLoadTrustsLoadsAndOffersTheStudyToTheWindTunnel)
{
    StudyEditorWindow window;
    QSignalSpy loaded(&window, &StudyEditorWindow::studyLoaded);
    QSignalSpy tunnel(&window, &StudyEditorWindow::windTunnelRequested);
    // click() on a disabled button does nothing, so no request may go out before a study has been
    // loaded.
    part<QPushButton>(window, "windTunnelButton")->click();
    EXPECT_EQ(tunnel.count(), 0);

    // Held in an optional so that recording covers only the first build and its load. The count is
    // read before reset() destroys the recorder, and the checks that follow, which hash files
    // themselves, are left out of it.
    std::optional<testing_support::FileCallRecorder> recorder{std::in_place};
    compileAndWait(window);
    const int guiThreadCalls = recorder->callsOn(QByteArrayLiteral("dorizar-studies-"));
    recorder.reset();
    EXPECT_EQ(guiThreadCalls, 0) << "the build's private copy was written on the GUI thread";
    const QString text = output(window);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Compiling my_sma …\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("✓ Loaded study 'my_sma' — added to Add Study."))) << text.toStdString();
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.first().first().toString(), QStringLiteral("my_sma"));
    EXPECT_EQ(window.lastLoadedTypeId(), QStringLiteral("my_sma"));
    EXPECT_TRUE(part<QPushButton>(window, "compileButton")->isEnabled());
    // The number after "__h" is 1 for this window's first build; the blank-name test below pairs
    // the same ending with a buildCounter() of 1.
    const QString library = studiesFolder + QStringLiteral("/_session/my_sma__h1.so");
    // Trust is looked up by the SHA-256 of a file's content, not by its path. Both the session
    // library and the pending file must be known, so each is hashed again from disk.
    EXPECT_TRUE(studies::pluginTrustStore().contains(studies::fileSha256Hex(library)));
    EXPECT_TRUE(studies::pluginTrustStore().contains(studies::fileSha256Hex(studiesFolder + "/my_sma.so.pending")));
    EXPECT_NE(studies::StudyRegistry::instance().create("my_sma"), nullptr);

    part<QPushButton>(window, "windTunnelButton")->click();
    ASSERT_EQ(tunnel.count(), 1);
    EXPECT_EQ(tunnel.first().first().toString(), QStringLiteral("my_sma"));

    // A second build of the same study replaces the first.
    compileAndWait(window);
    // The spy has counted since the window opened, hence 2. The type id is already registered by
    // then, yet the load must succeed: an earlier build of the user's study gives way, while a
    // built-in does not.
    EXPECT_EQ(loaded.count(), 2);
    EXPECT_TRUE(output(window).endsWith(QStringLiteral("✓ Loaded study 'my_sma' — added to Add Study.")));

    // grab() paints the widget into a pixmap without the window being on screen.
    const QImage image = part<QPlainTextEdit>(window, "outputPane")->grab().toImage();
    int green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits are loose so that softened glyph edges still count. White text fails on
            // red, and the error colour #ef4444 (239, 68, 68) fails on both green and red.
            green += c.green() > 150 && c.red() < 120 && c.blue() < 140 ? 1 : 0;
        }
    EXPECT_GT(green, 20) << "the good news is painted green";
}

TEST_F(StudyEditorWindowTest, BuildAndLoadFailuresAreReportedInRed)
{
    struct Case {
        const char* name;
        QString source;
        QString last;
    };
    QString builtinId = StudyEditorWindow::starterSource();
    // The quotes are part of the match, so only the complete string literal changes. The name
    // field still says my_sma, so the library builds under that name and the clash shows up only
    // when its type id is registered.
    builtinId.replace(QStringLiteral("\"my_sma\""), QStringLiteral("\"sma\""));
    const Case cases[] = {
        {"a compile error", QStringLiteral("int broken( {\n"), QStringLiteral("✗ Build failed.")},
        {"a built-in's type id", builtinId,
         QStringLiteral("✗ Built, but load failed: typeId 'sma' already registered (built-in wins)")},
    };
    for (const Case& c : cases) {
        // A new window for each case keeps the output, the spy and lastLoadedTypeId() free of the
        // case before.
        StudyEditorWindow window;
        QSignalSpy loaded(&window, &StudyEditorWindow::studyLoaded);
        part<CodeEditor>(window, "sourceEditor")->setPlainText(c.source);
        compileAndWait(window);
        EXPECT_TRUE(output(window).endsWith(c.last)) << c.name << ": " << output(window).toStdString();
        // The rich text carries the colour as a hex string, which shows the red without rendering
        // any pixels.
        EXPECT_TRUE(part<QPlainTextEdit>(window, "outputPane")->document()->toHtml().contains(QStringLiteral("#ef4444")))
            << c.name;
        EXPECT_EQ(loaded.count(), 0) << c.name;
        EXPECT_TRUE(window.lastLoadedTypeId().isEmpty()) << c.name;
        EXPECT_TRUE(part<QPushButton>(window, "compileButton")->isEnabled()) << c.name;
    }
}

TEST_F(StudyEditorWindowTest, ABlankNameBuildsAsStudyAndCtrlReturnDuringABuildStartsNoOther)
{
    StudyEditorWindow window;
    // Keyboard shortcuts fire only in an active window, so it is shown and activated before keys
    // are sent.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    part<QLineEdit>(window, "studyNameField")->setText(QStringLiteral("   "));
    QSignalSpy finished(window.compiler(), &studies::StudyCompiler::finished);
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(part<QPushButton>(window, "compileButton")->isEnabled());
    // Two spaces with nothing between them: the name was trimmed to empty before it went into the
    // message. The fallback "study" turns up only in the file name checked at the end.
    EXPECT_EQ(output(window), QStringLiteral("Compiling  …"));
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_EQ(finished.count(), 1);
    // One finished signal alone could also mean that a second build was started and had not ended
    // yet. The counter shows that none was started.
    EXPECT_EQ(window.compiler()->buildCounter(), 1);
    EXPECT_TRUE(QFile::exists(studiesFolder + QStringLiteral("/_session/study__h1.so")));
}

TEST_F(StudyEditorWindowTest, TheBannerShowsWithoutACompilerAndReCheckLooksAgain)
{
    std::optional<testing_support::ScopedEnv> off;
    // Set before the window is built, so its first look for a compiler already fails. The optional
    // lets the override end halfway through the test while the window lives on.
    off.emplace("VELTRANE_FORCE_NO_TOOLCHAIN", "1");
    StudyEditorWindow window;
    auto* banner = part<QWidget>(window, "compilerBanner");
    EXPECT_TRUE(banner->isVisibleTo(&window));
    window.recheckCompiler();
    EXPECT_TRUE(banner->isVisibleTo(&window));
    // The whole text is compared, so opening the window without a compiler must leave the pane
    // empty; the banner alone tells the user.
    EXPECT_EQ(output(window), QStringLiteral("Compiler still not found."));

    // Pressing the button without a compiler still has to end in a finished signal and an enabled
    // button, or this helper fails.
    compileAndWait(window);
    EXPECT_TRUE(output(window).contains(QStringLiteral("The bundled C++ compiler wasn't found.")));

    // Ends the override, so the next look finds the compiler. Nothing watches for that: the banner
    // stays until a re-check is asked for.
    off.reset();
    part<QToolButton>(window, "recheckButton")->click();
    EXPECT_FALSE(banner->isVisibleTo(&window));
    EXPECT_TRUE(output(window).endsWith(QStringLiteral("Compiler found.")));
}

TEST_F(StudyEditorWindowTest, TheStarterIsColouredOnceTheWindowIsBuiltNotWhileItIs)
{
    StudyEditorWindow window;
    const auto* highlighter = window.findChild<CppHighlighter*>();
    ASSERT_NE(highlighter, nullptr);
    // Building the window only queues the blocks; colouring them waits for the event loop, which
    // has not turned yet.
    EXPECT_EQ(highlighter->blocksHighlighted(), 0);
    EXPECT_TRUE(highlighter->hasPendingBlocks());

    window.show();
    // Ten turns at most, so colouring that never finishes fails the assertion below instead of
    // hanging the run.
    for (int turns = 0; highlighter->hasPendingBlocks() && turns < 10; ++turns)
        QCoreApplication::processEvents();
    ASSERT_FALSE(highlighter->hasPendingBlocks());
    const QTextDocument* document = part<CodeEditor>(window, "sourceEditor")->document();
    // Equality means that no block was coloured twice on the way.
    EXPECT_EQ(highlighter->blocksHighlighted(), document->blockCount());
    // Blocks count from 0, so this is the third line, the one after the starter's two opening
    // comment lines.
    const QList<QTextLayout::FormatRange> include = document->findBlockByNumber(2).layout()->formats();
    ASSERT_EQ(include.size(), 1);
    EXPECT_EQ(include.first().format.foreground().color(), QColor(0xc5, 0x86, 0xc0)) << "the directive's colour";
}

// A long paste at the end of the starter, coloured by the editor's highlighter.
class StudyEditorPasteTest : public StudyEditorWindowTest {
protected:
    // Long enough that after one turn the middle of the paste, 900 lines in, is still off screen
    // and uncoloured.
    static constexpr int kPastedLines = 1800;

    void SetUp() override
    {
        StudyEditorWindowTest::SetUp();
        window = std::make_unique<StudyEditorWindow>();
        window->show();
        QCoreApplication::processEvents();
        editor = part<CodeEditor>(*window, "sourceEditor");
        highlighter = window->findChild<CppHighlighter*>();
        ASSERT_NE(highlighter, nullptr);
        ASSERT_FALSE(highlighter->hasPendingBlocks()) << "the starter is coloured as the window is built";
        editor->moveCursor(QTextCursor::End);
        // The cursor sits in the starter's last block, number 46, and the first pasted line goes
        // into that block, not a new one. The last pasted line is therefore block 46 + 1800 - 1 =
        // 1845.
        firstPasted = editor->textCursor().blockNumber();
    }

    void paste(const QString& firstLine)
    {
        QStringList lines{firstLine};
        for (int i = 1; i < kPastedLines; ++i)
            lines << QStringLiteral("    int value%1 = %1;").arg(i);
        // Taken right before the paste, so later counts can leave out the work spent on the
        // starter.
        before = highlighter->blocksHighlighted();
        QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
        editor->paste();
    }

    // Turns the event loop until every block is coloured; the most blocks one turn coloured.
    int runSlices()
    {
        int most = 0;
        // The limit on turns stops the loop if colouring stalls, which is why callers assert
        // afterwards that nothing is pending.
        for (int turns = 0; highlighter->hasPendingBlocks() && turns < kPastedLines; ++turns) {
            const int start = highlighter->blocksHighlighted();
            QCoreApplication::processEvents();
            most = std::max(most, highlighter->blocksHighlighted() - start);
        }
        return most;
    }

    QTextBlock block(int number) const { return editor->document()->findBlockByNumber(number); }
    // The colour of the pasted line's "int".
    QColor typeColour(int number) const
    {
        // Four spaces lead each numbered line, so column 4 is the "i" of "int". The range that
        // covers it tells a type from a comment, since an open comment colours that column as
        // well.
        for (const QTextLayout::FormatRange& range : block(number).layout()->formats())
            if (range.start <= 4 && 4 < range.start + range.length)
                return range.format.foreground().color();
        // An invalid colour means no range covers the column, which is how a test sees that a line
        // has not been coloured yet.
        return {};
    }
    int onScreen(int y) const { return editor->cursorForPosition(QPoint(0, y)).blockNumber(); }

    std::unique_ptr<StudyEditorWindow> window;
    CodeEditor* editor = nullptr;
    CppHighlighter* highlighter = nullptr;
    int firstPasted = 0;
    int before = 0;
    const QColor type{0x5a, 0xa9, 0xe6};
    const QColor comment{0x70, 0x77, 0x80};
};

TEST_F(StudyEditorPasteTest, ALongPasteIsColouredInSlicesTheLinesOnScreenFirst)
{
    paste(QStringLiteral("    int value0 = 0;"));
    EXPECT_EQ(highlighter->blocksHighlighted(), before) << "the paste itself colours nothing";

    QCoreApplication::processEvents();
    const int firstTurn = highlighter->blocksHighlighted() - before;
    EXPECT_GT(firstTurn, 0);
    EXPECT_LE(firstTurn, CppHighlighter::kSliceBlocks);
    const int top = onScreen(0);
    const int bottom = onScreen(editor->viewport()->height() - 1);
    // With the paste starting at block 46, the first visible line must lie past 946. Otherwise
    // colouring from the top down could pass as visible lines first.
    ASSERT_GT(top, firstPasted + kPastedLines / 2) << "the view follows the cursor to the paste's end";
    for (int number = top; number <= bottom; ++number)
        EXPECT_EQ(typeColour(number), type) << "on screen, line " << number;
    EXPECT_FALSE(typeColour(firstPasted + kPastedLines / 2).isValid()) << "off screen waits";

    EXPECT_LE(runSlices(), CppHighlighter::kSliceBlocks);
    ASSERT_FALSE(highlighter->hasPendingBlocks());
    // An assertion here stops at the first wrong line instead of printing up to 1800 failures.
    for (int number = firstPasted; number < firstPasted + kPastedLines; ++number)
        ASSERT_EQ(typeColour(number), type) << "line " << number;
    // The lines on screen were done in the first turn, so this total also shows that the later
    // slices skip them.
    EXPECT_EQ(highlighter->blocksHighlighted() - before, kPastedLines) << "each line once";
}

TEST_F(StudyEditorPasteTest, ACommentOpenedAtThePastesTopReachesTheLinesColouredFirst)
{
    paste(QStringLiteral("/* the rest is a note"));
    QCoreApplication::processEvents();
    const int last = firstPasted + kPastedLines - 1;
    ASSERT_EQ(typeColour(last), type) << "on screen before the opening is read";

    runSlices();
    ASSERT_FALSE(highlighter->hasPendingBlocks());
    for (int number : {firstPasted + 1, firstPasted + kPastedLines / 2, last})
        EXPECT_EQ(typeColour(number), comment) << "line " << number;
    // A block's user state is what the highlighter hands on to the next block; 1 stands for a
    // comment still open where the block ends.
    EXPECT_EQ(block(last).userState(), 1) << "still open at the end";
}

class StudyEditorFindTest : public StudyEditorWindowTest {
protected:
    void SetUp() override
    {
        StudyEditorWindowTest::SetUp();
        editor = part<CodeEditor>(window, "sourceEditor");
        // Ignoring case, "beta" occurs at offsets 6, 11 and 31, newlines included. "alphabet"
        // holds no match, since its "bet" is followed by a space.
        editor->setPlainText(QStringLiteral("alpha Beta\nbeta gamma\nalphabet beta"));
        find = part<QLineEdit>(window, "findField");
        replace = part<QLineEdit>(window, "replaceField");
    }
    // Joins the selection's start and text, as in "6:Beta", so one comparison checks both the
    // place and the case of a match.
    QString selectedAt() const
    {
        const QTextCursor cursor = editor->textCursor();
        return QStringLiteral("%1:%2").arg(cursor.selectionStart()).arg(cursor.selectedText());
    }

    StudyEditorWindow window;
    CodeEditor* editor = nullptr;
    QLineEdit* find = nullptr;
    QLineEdit* replace = nullptr;
};

// The count of replacements reads in the language's number form.
TEST_F(StudyEditorFindTest, ReplaceAllCountsInTheLanguagesNumberForm)
{
    // The language outlives the test, and others compare English messages, so it is put back
    // however this one ends.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // The counts pick out plural forms: German reads the same for 1 and 2, French changes after 1,
    // and Arabic has separate forms for one, two, few (5), many (11) and the rest (100).
    const struct {
        const char* language;
        int count;
        const char* text;
    } cases[] = {
        {"de", 1, "1 Vorkommen ersetzt."},       {"de", 2, "2 Vorkommen ersetzt."},
        {"fr", 1, "1 occurrence remplacée."},    {"fr", 11, "11 occurrences remplacées."},
        {"ar", 1, "استُبدل موضع واحد."},          {"ar", 2, "استُبدل موضعان."},
        {"ar", 5, "استُبدلت 5 مواضع."},           {"ar", 11, "استُبدل 11 موضعًا."},
        {"ar", 100, "استُبدل 100 موضع."},
    };
    for (const auto& c : cases) {
        setLanguage(QString::fromLatin1(c.language));
        // Gives exactly count matches, and brings back the x's that the previous round turned into
        // y's.
        editor->setPlainText(QStringLiteral("x ").repeated(c.count));
        find->setText(QStringLiteral("x"));
        replace->setText(QStringLiteral("y"));
        window.replaceAll();
        EXPECT_TRUE(output(window).endsWith(QString::fromUtf8(c.text))) << c.language << " " << c.count << ": "
                                                                         << output(window).toStdString();
    }
}

TEST_F(StudyEditorFindTest, FindIgnoresCaseAndWrapsBothWays)
{
    window.showFind(false);
    EXPECT_TRUE(part<QWidget>(window, "findBar")->isVisibleTo(&window));
    EXPECT_FALSE(replace->isVisibleTo(&window));
    find->setText(QStringLiteral("beta"));
    window.findNext(false);
    EXPECT_EQ(selectedAt(), QStringLiteral("6:Beta"));
    window.findNext(false);
    EXPECT_EQ(selectedAt(), QStringLiteral("11:beta"));
    window.findNext(false);
    EXPECT_EQ(selectedAt(), QStringLiteral("31:beta"));
    window.findNext(false);
    EXPECT_EQ(selectedAt(), QStringLiteral("6:Beta")) << "wrapped to the top";

    // Moving the cursor also drops the selection, so the backward search starts from offset 0 with
    // nothing before it.
    editor->moveCursor(QTextCursor::Start);
    window.findNext(true);
    EXPECT_EQ(selectedAt(), QStringLiteral("31:beta")) << "Find Previous at the top wraps to the last";

    // The selection becomes the find text; nothing selected keeps it.
    window.showFind(true);
    EXPECT_EQ(find->text(), QStringLiteral("beta"));
    EXPECT_TRUE(replace->isVisibleTo(&window));
    editor->moveCursor(QTextCursor::Start);
    window.showFind(false);
    EXPECT_EQ(find->text(), QStringLiteral("beta"));
}

TEST_F(StudyEditorFindTest, ReplaceSkipsASelectionThatDiffersInCase)
{
    find->setText(QStringLiteral("beta"));
    replace->setText(QStringLiteral("X"));
    window.findNext(false);
    ASSERT_EQ(selectedAt(), QStringLiteral("6:Beta"));
    // Finding ignores case but replacing compares the selection exactly, so "Beta" is left alone
    // and the call just moves on to the next match. The second call finds "beta" selected and
    // replaces it.
    window.replaceOne();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("alpha Beta\nbeta gamma\nalphabet beta")) << "case differs";
    EXPECT_EQ(selectedAt(), QStringLiteral("11:beta"));
    window.replaceOne();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("alpha Beta\nX gamma\nalphabet beta"));
}

TEST_F(StudyEditorFindTest, ReplaceAllIsOneUndoStepAndNeverReplacesItsOwnText)
{
    find->setText(QStringLiteral("beta"));
    // The new text contains the search text, so a replace that searched its own result again would
    // find more matches without end. Unlike replaceOne(), replacing all takes "Beta" too, which
    // makes three.
    replace->setText(QStringLiteral("betabeta"));
    window.replaceAll();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("alpha betabeta\nbetabeta gamma\nalphabet betabeta"));
    EXPECT_TRUE(output(window).endsWith(QStringLiteral("Replaced 3 occurrence(s).")));
    // A single undo must bring back all three places, so the replacements have to form one edit.
    editor->undo();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("alpha Beta\nbeta gamma\nalphabet beta"));

    find->setText(QStringLiteral("zeta"));
    window.replaceAll();
    EXPECT_TRUE(output(window).endsWith(QStringLiteral("Replaced 0 occurrence(s).")));
}

TEST_F(StudyEditorFindTest, EscapeAndTheCloseButtonHideTheBar)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    auto* bar = part<QWidget>(window, "findBar");
    EXPECT_TRUE(bar->isVisible());
    // Sent to the search field and not the window, since that is where the user is typing when
    // Escape is pressed.
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(replace->isVisible());
    part<QToolButton>(window, "closeFindButton")->click();
    EXPECT_FALSE(bar->isVisible());
}

} // namespace
} // namespace veltrane
