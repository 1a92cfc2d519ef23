#include "shell/MainShellWindow.h"

#include "alerts/AddAlertDialog.h"
#include "alerts/AlertsWindow.h"
#include "marketdata/SymbolBus.h"
#include "voice/VoiceAssistant.h"

#include "ShellTestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStatusBar>

#include <utility>
#include <vector>

namespace veltrane {
namespace {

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
            EXPECT_EQ(dialog, nullptr);
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(shell->alertsWindow);
        dialog->accept();
        testing_support::deliverQueuedCalls();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const AlertEntry added = shell->alertsWindow->model()->entries().front();
        EXPECT_EQ(added.symbol, c.alertSymbol);
        EXPECT_DOUBLE_EQ(added.threshold, c.threshold);
    }
}

TEST_F(AssistantToolsTest, ToolsTheShellDoesNotCarryOutAnswerEmpty)
{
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
        shell->livenessClock = [now] { return now; };
        EXPECT_EQ(shell->voiceAssistant->shipStateProvider(), QString::fromUtf8(c.line)) << c.name;
    }
    // No symbol to name: the session part alone.
    SymbolBus* bus = std::exchange(shell->symbolBus, nullptr);
    EXPECT_EQ(shell->voiceAssistant->shipStateProvider(), QStringLiteral("SHIP STATE: US CASH SESSION: closed."));
    shell->symbolBus = bus;
}

TEST_F(AssistantToolsTest, ClarifiedSymbolIsOneTheTerminalKnows)
{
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
