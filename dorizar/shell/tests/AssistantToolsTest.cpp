/*
 * Runs the shell's assistant tools and checks both the answer text and what changed in the shell.
 * A call carries a tool name, a spoken symbol or panel name and sometimes a level. It goes in
 * through the toolRunner hook present after setupVoiceEngine(), or straight through
 * runAssistantTool(). The tools work on state the shell shares: the symbol bus, the docks, the
 * alerts window and the strip's clock. Table tests run their cases on one shell, so whatever a
 * case leaves behind is there for the next.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"

#include "alerts/AddAlertDialog.h"
#include "alerts/AlertsWindow.h"
#include "marketdata/SymbolBus.h"
#include "voice/VoiceAssistant.h"

#include "ShellTestSupport.h"
#include "TemporaryCommands.h"
#include "settings/onboarding/SpotlightOverlay.h"
#include "shell/ShellStatusStripState.h"
#include "voice/KnowledgeDatabank.h"

#include <DockWidget.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace veltrane {
namespace {

// Gives each test a shell with its voice chain wired. A fatal assertion in SetUp() keeps the test
// body from running, so the tests can use voiceAssistant and toolRunner without checking them
// again.
class AssistantToolsTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        shell->setupVoiceEngine();
        ASSERT_NE(shell->voiceAssistant, nullptr);
        ASSERT_TRUE(shell->voiceAssistant->toolRunner) << "the voice chain installs the shell's tool runner";
    }

    AddAlertDialog* shownAlertDialog() const
    {
        // findChildren() searches the whole object tree, so a dialog that is closed but not yet
        // destroyed would still be found. The visibility check leaves it out. With several visible
        // the last one found wins, and with none the result is null.
        AddAlertDialog* dialog = nullptr;
        for (AddAlertDialog* shown : shell->findChildren<AddAlertDialog*>())
            dialog = shown->isVisible() ? shown : dialog;
        return dialog;
    }
};

TEST_F(AssistantToolsTest, SetAlertOpensTheDialogForTheSpokenSymbolAndLevel)
{
    struct Case {
        const char* name;
        QString symbol;
        QString level;
        QString answer;
        QString alertSymbol;  // empty: no dialog is opened
        double threshold;
    };
    // The answer rounds, the dialog does not: 5000.25 is spoken as 5000 but must still arm at
    // 5000.25, and 72.5 is spoken as 72.50. A level that can't be used, such as "the highs" or -4,
    // still opens the dialog, at 0 and with a request to set the level.
    const std::vector<Case> cases = {
        {"a level from 100 up is said without cents", " es ", "5000.25",
         "I've opened the alert dialog for ES at 5000 — confirm it to arm the alert.", "ES", 5000.25},
        {"a level below 100 keeps two decimals", "cl", "72.5",
         "I've opened the alert dialog for CL at 72.50 — confirm it to arm the alert.", "CL", 72.5},
        {"a spoken market name becomes its ticker", "The Nasdaq", "21000",
         "I've opened the alert dialog for NQ at 21000 — confirm it to arm the alert.", "NQ", 21000.0},
        {"a level that is not a number opens at 0", "spy", "the highs",
         "I've opened the alert dialog for SPY — set your level and confirm to arm it.", "SPY", 0.0},
        {"a level of 0 or less opens at 0", "spy", "-4",
         "I've opened the alert dialog for SPY — set your level and confirm to arm it.", "SPY", 0.0},
        {"no symbol asks which one", "  ", "5000", "__VELTRANE_CLARIFY_SYMBOL__", QString(), 0.0},
        {"the book is no symbol", "book", "5000", "__VELTRANE_CLARIFY_SYMBOL__", QString(), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell->voiceAssistant->toolRunner(QStringLiteral("set_alert"), c.symbol, c.level), c.answer);
        AddAlertDialog* dialog = shownAlertDialog();
        if (c.alertSymbol.isEmpty()) {
            // A clarifying answer must leave no dialog on screen. This also fails if an earlier
            // case's dialog is still open.
            EXPECT_EQ(dialog, nullptr);
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(shell->marketDockState->alertsWindow);
        // The tool only opens the dialog; accept() plays the user's confirmation, and the alert is
        // looked for after that.
        dialog->accept();
        testing_support::deliverQueuedCalls();
        // Queued calls are delivered before this line, then the deferred deletes are flushed by
        // hand, because no event loop runs in the test to destroy closed dialogs between cases.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Alerts from earlier cases stay in the same model, so reading front() relies on the
        // newest entry coming first.
        const AlertEntry added = shell->marketDockState->alertsWindow->model()->entries().front();
        EXPECT_EQ(added.symbol, c.alertSymbol);
        EXPECT_DOUBLE_EQ(added.threshold, c.threshold);
    }
}

// The panel tools resolve a spoken name through the panel commands' titles.
class AssistantPanelToolsTest : public AssistantToolsTest {
protected:
    void SetUp() override
    {
        AssistantToolsTest::SetUp();
        // The spoken name has to match the title without its "View: " part, and the end of the
        // command id is the key the dock is later found under: "footprint" leads to
        // view.panel.footprintV2 and so to the dock "footprintV2".
        commands.add(QStringLiteral("view.panel.footprintV2"), QStringLiteral("View: Footprint"), {});
        commands.add(QStringLiteral("view.panel.newsFeed"), QStringLiteral("View: News Feed"), {});
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("databank.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One fact, found below through its alias "macro" in capitals. Its panelKey "macro" is not
        // the dock's key: the panel that opens is "macroDashboard".
        file.write(R"({"facts": [{"id": "macro_dashboard", "title": "Macro Dashboard", "aliases": ["macro"],
                                  "fact": "The macro board.", "panelKey": "macro"}]})");
        file.close();
        // The return value is the number of facts loaded, so 1 proves that the JSON was read
        // before a test relies on it.
        ASSERT_EQ(KnowledgeDatabank::instance().loadFrom(path), 1);
    }
    void TearDown() override
    {
        // The databank is a singleton and outlives the fixture, so this test's facts must not stay
        // in it. The path names a file that the fixture does not write.
        KnowledgeDatabank::instance().loadFrom(dir.filePath(QStringLiteral("missing.json")));
        AssistantToolsTest::TearDown();
    }

    bool dockShown(const char* key) const
    {
        // value() gives null for a key that has no dock, so false covers both a panel that was not
        // created and one that was closed.
        const ads::CDockWidget* dock = shell->panelState->singletonDocks.value(QLatin1String(key));
        return dock && !dock->isClosed();
    }

    testing_support::TemporaryCommands commands;
    QTemporaryDir dir;
};

TEST_F(AssistantPanelToolsTest, ANamedPanelOpensOrIsReportedMissing)
{
    EXPECT_EQ(shell->runAssistantTool(QStringLiteral("open_named_panel"), QStringLiteral("XYZZY"), {}),
              QStringLiteral("No panel by that name was found."));
    // Checked between the two calls, so that the dock seen afterwards can only come from the
    // second one.
    EXPECT_FALSE(dockShown("footprintV2"));
    EXPECT_EQ(shell->runAssistantTool(QStringLiteral("open_named_panel"), QStringLiteral("FOOTPRINT"), {}),
              QStringLiteral("Opened that panel."));
    EXPECT_TRUE(dockShown("footprintV2"));
}

TEST_F(AssistantPanelToolsTest, AFeatureIsExplainedFromTheDatabankAndItsPanelOpened)
{
    // The overlay must not exist yet; otherwise finding it after the call would prove nothing.
    ASSERT_FALSE(shell->spotlightOverlay);
    const QString known = shell->runAssistantTool(QStringLiteral("explain_feature"), QStringLiteral("MACRO"), {});
    EXPECT_EQ(known, QStringLiteral("FEATURE: Macro Dashboard\nDEFINITION: The macro board.\n\nAnswer the user's "
                                    "question using ONLY this definition. Describe what it is or does; never give "
                                    "trading advice, a price target, or a prediction."));
    EXPECT_TRUE(dockShown("macroDashboard")) << "the entry's panel key opens its panel";
    EXPECT_TRUE(shell->spotlightOverlay) << "and rings it";

    // No fact exists for the news feed, but its command title matches. The answer then carries a
    // marker in front of the sentence, and the panel still opens.
    EXPECT_EQ(shell->runAssistantTool(QStringLiteral("explain_feature"), QStringLiteral("NEWS FEED"), {}),
              QStringLiteral("__VELTRANE_PANEL_OPENED_NO_FACT__ I've opened that panel for you. I don't have a full "
                             "write-up on it yet, but it's on screen now."));
    EXPECT_TRUE(dockShown("newsFeed"));
    // With neither a fact nor a panel the answer is empty, unlike open_named_panel, which says
    // that nothing was found.
    EXPECT_TRUE(shell->runAssistantTool(QStringLiteral("explain_feature"), QStringLiteral("XYZZY"), {}).isEmpty());
}

TEST_F(AssistantToolsTest, AnalyzeLaysOutTheBoardForTheNamedOrCurrentSymbol)
{
    const struct {
        const char* name;
        const char* symbol;
        const char* current;
        const char* answer;
        const char* linked;
    } cases[] = {
        {"a named ticker", "nq", "ES",
         "I don't call the move — I've laid out the pre-market board for NQ, linked to it. Read the structure yourself.",
         "NQ"},
        {"the book means the current symbol", "BOOK", "GC",
         "I don't call the move — I've laid out the pre-market board for GC, linked to it. Read the structure yourself.",
         "GC"},
    };
    for (const auto& c : cases) {
        // Set for each case, because the tool itself moves the bus: after the first case it stands
        // on NQ, not ES.
        shell->symbolBus->setSymbol(QString::fromLatin1(c.current));
        EXPECT_EQ(shell->runAssistantTool(QStringLiteral("analyze_symbol"), QString::fromLatin1(c.symbol), {}),
                  QString::fromUtf8(c.answer))
            << c.name;
        EXPECT_EQ(shell->symbolBus->symbol(), QString::fromLatin1(c.linked)) << c.name;
    }
    // No symbol named and none current: the assistant asks which one.
    SymbolBus* bus = std::exchange(shell->symbolBus, nullptr);
    EXPECT_EQ(shell->runAssistantTool(QStringLiteral("analyze_symbol"), QStringLiteral("book"), {}),
              QStringLiteral("__VELTRANE_CLARIFY_SYMBOL__"));
    // Put back before the fixture tears the shell down. The check above is an EXPECT, which does
    // not return on failure, so this line is reached either way.
    shell->symbolBus = bus;
}

TEST_F(AssistantToolsTest, ToolsTheShellDoesNotCarryOutAnswerEmpty)
{
    // The name begins like a real tool, so matching on a prefix would wrongly open an alert dialog
    // here.
    EXPECT_TRUE(shell->runAssistantTool(QStringLiteral("set_alert_bogus"), QStringLiteral("ES"), QStringLiteral("1"))
                    .isEmpty());
    EXPECT_EQ(shownAlertDialog(), nullptr);
}

// The assistant's other two hooks: the state line in front of each routing request and
// the reply to its "which instrument?".
TEST_F(AssistantToolsTest, ShipStateLineNamesTheSymbolAndTheCashSession)
{
    ASSERT_TRUE(shell->voiceAssistant->shipStateProvider);
    ASSERT_TRUE(shell->voiceAssistant->symbolResolver);
    // The times are UTC milliseconds, and New York is five hours behind in all six rows:
    // 1772636400000 is 15:00 UTC, so 10:00 there. The open minute counts as open and the closing
    // minute as closed. The Christmas row is also a weekday at 10:00, so only the holiday can
    // close it.
    const struct {
        const char* name;
        const char* symbol;
        int64_t nowMs;
        const char* line;
    } cases[] = {
        {"weekday 10:00 New York", " es ", 1772636400000, "SHIP STATE: CURRENT SYMBOL: ES. US CASH SESSION: open."},
        {"09:29 is before the open", "NQ", 1772634540000, "SHIP STATE: CURRENT SYMBOL: NQ. US CASH SESSION: closed."},
        {"09:30 opens", "NQ", 1772634600000, "SHIP STATE: CURRENT SYMBOL: NQ. US CASH SESSION: open."},
        {"16:00 is closed", "NQ", 1772658000000, "SHIP STATE: CURRENT SYMBOL: NQ. US CASH SESSION: closed."},
        {"Saturday", "ES", 1772902800000, "SHIP STATE: CURRENT SYMBOL: ES. US CASH SESSION: closed."},
        {"Christmas Day", "ES", 1798210800000, "SHIP STATE: CURRENT SYMBOL: ES. US CASH SESSION: closed."},
    };
    for (const auto& c : cases) {
        shell->symbolBus->setSymbol(QString::fromLatin1(c.symbol));
        const int64_t now = c.nowMs;
        // The strip's clock is replaced so that the session depends on the row and not on the day
        // the test runs. The lambda holds its own copy of the time, as it stays installed after
        // the iteration ends.
        shell->stripState->livenessClock = [now] { return now; };
        EXPECT_EQ(shell->voiceAssistant->shipStateProvider(), QString::fromUtf8(c.line)) << c.name;
    }
    // No symbol to name: the session part alone.
    SymbolBus* bus = std::exchange(shell->symbolBus, nullptr);
    // The clock still holds the last row's time, Christmas Day, which is why the session reads
    // closed.
    EXPECT_EQ(shell->voiceAssistant->shipStateProvider(), QStringLiteral("SHIP STATE: US CASH SESSION: closed."));
    shell->symbolBus = bus;
}

TEST_F(AssistantToolsTest, ClarifiedSymbolIsOneTheTerminalKnows)
{
    // Puts a made-up ticker on the bus. Below, ZQX1 resolves while QQQQQ, which looks just as much
    // like a ticker, gives an empty string.
    shell->symbolBus->setSymbol(QStringLiteral("zqx1"));
    const struct {
        const char* heard;
        const char* ticker;
    } cases[] = {
        {"es", "ES"}, {"the nasdaq", "NQ"}, {"ZQX1", "ZQX1"}, {"yes", ""}, {"QQQQQ", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell->voiceAssistant->symbolResolver(QString::fromUtf8(c.heard)), QString::fromLatin1(c.ticker))
            << c.heard;
}

} // namespace
} // namespace veltrane
