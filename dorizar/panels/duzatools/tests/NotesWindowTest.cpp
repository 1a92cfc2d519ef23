/*
 * Checks that notes are kept per symbol, following the symbol bus or a direct setSymbol() call.
 * Text goes from the editor to a settings key for the current symbol as it is typed, while a
 * background writer puts it in the file. Tests therefore read a fresh note through the
 * pending-aware lookup, and wait for the writer before they open the settings file itself.
 */
#include "panels/duzatools/NotesWindow.h"

#include "marketdata/SymbolBus.h"

#include "GuiThreadWorkRecorder.h"
#include "IsolatedHomeFixture.h"
#include "panels/framework/tests/FrameworkTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

class NotesWindowTest : public testing_support::IsolatedHomeFixture {
protected:
    NotesWindowTest() { testing_support::frameworkTestApp(); }

    // As last typed: the writer may still have it on its way to the file.
    static QVariant stored(const QString& symbol) { return settingValue(NotesWindow::notesKey(symbol)); }

    // A fixture member, so it outlives the windows that tests create on the stack with a pointer
    // to it.
    SymbolBus bus;
};

TEST_F(NotesWindowTest, EachSymbolKeepsItsOwnNoteAcrossSwitches)
{
    bus.setSymbol(QStringLiteral("ES"));
    NotesWindow window(&bus);
    EXPECT_EQ(window.headerLabel()->text(), QStringLiteral("Notes for: ES"));
    window.editor()->setPlainText(QStringLiteral("ES: fade 5010"));
    EXPECT_EQ(stored(QStringLiteral("ES")).toString(), QStringLiteral("ES: fade 5010")) << "saved as typed";

    bus.setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(window.headerLabel()->text(), QStringLiteral("Notes for: NQ"));
    EXPECT_TRUE(window.editor()->toPlainText().isEmpty()) << "a symbol never noted shows an empty editor";
    // Filling the editor on a switch changes its text just as typing does. If that were saved,
    // merely visiting NQ would create a key for it.
    EXPECT_FALSE(stored(QStringLiteral("NQ")).isValid()) << "loading a note does not write it back";

    bus.setSymbol(QStringLiteral("ES"));
    EXPECT_EQ(window.editor()->toPlainText(), QStringLiteral("ES: fade 5010"));
}

TEST_F(NotesWindowTest, TheSameSymbolKeepsTheEditorAndClearStoresAnEmptyText)
{
    NotesWindow window(nullptr);
    EXPECT_EQ(window.symbol(), QStringLiteral("ES")) << "no bus starts on ES";
    QTest::keyClicks(window.editor(), QStringLiteral("levels"));
    EXPECT_EQ(stored(QStringLiteral("ES")).toString(), QStringLiteral("levels"));
    // The cursor stands at 6, after "levels". Reloading the text with setPlainText() would move it
    // to 0 and drop the undo history, so both are checked after setting ES again.
    const int cursor = window.editor()->textCursor().position();
    window.setSymbol(QStringLiteral("ES"));
    EXPECT_EQ(window.editor()->textCursor().position(), cursor);
    EXPECT_TRUE(window.editor()->document()->isUndoAvailable());

    window.clearButton()->click();
    EXPECT_TRUE(window.editor()->toPlainText().isEmpty());
    // A cleared note is a valid but empty value, unlike a symbol never noted, which has no value.
    const QVariant value = stored(QStringLiteral("ES"));
    ASSERT_TRUE(value.isValid()) << "the key stays";
    EXPECT_TRUE(value.toString().isEmpty());
}

// Every keystroke saves the note: the settings file is written by the writer, never on the
// GUI thread, and the last keystroke is what lands.
TEST_F(NotesWindowTest, TypingWritesNoSettingsFileOnTheGuiThread)
{
    NotesWindow window(nullptr);
    {
        testing_support::FileCallRecorder recorder;
        QTest::keyClicks(window.editor(), QStringLiteral("fade the open"));
        // Switching symbols belongs to the measured stretch, so saving the old note and loading
        // the new one must not touch the file here either.
        window.setSymbol(QStringLiteral("NQ"));
        EXPECT_EQ(recorder.callsOn(temp_.path().toUtf8()), 0) << "a keystroke wrote the settings file on the GUI thread";
    }
    // Reads the file itself once the writer is done; the pending-aware lookup could answer before
    // anything was on disk.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(NotesWindow::notesKey(QStringLiteral("ES"))).toString(), QStringLiteral("fade the open"));
}

TEST_F(NotesWindowTest, ANoteSurvivesTheWindowAndASlashNests)
{
    {
        NotesWindow window(nullptr);
        window.setSymbol(QStringLiteral("BTC/USD"));
        window.editor()->setPlainText(QStringLiteral("weekend gap"));
    }
    waitForSettingsBehind();
    testing_support::TestSettings settings;
    // QSettings takes a slash as a group separator, so the note for BTC/USD lies under the key USD
    // in the group notes/BTC.
    settings.beginGroup(QStringLiteral("notes/BTC"));
    EXPECT_EQ(settings.value(QStringLiteral("USD")).toString(), QStringLiteral("weekend gap"));
    settings.endGroup();
    NotesWindow again(nullptr);
    again.setSymbol(QStringLiteral("BTC/USD"));
    EXPECT_EQ(again.editor()->toPlainText(), QStringLiteral("weekend gap"));
}

} // namespace
} // namespace veltrane
