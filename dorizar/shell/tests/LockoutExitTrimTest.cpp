// A working exit that is larger than the position would reverse it when it fills: the
// lockout cuts it down to the position and says so, and leaves exact exits alone.

#include "shell/MainShellWindow.h"

#include "marketdata/DepthBook.h"
#include "paper/PaperZorevavEngine.h"
#include "ui/ToastManager.h"

#include "ShellTestSupport.h"

#include <QSettings>

#include <vector>

namespace veltrane {
namespace {

constexpr auto kTrimToast = "RISK LOCKED — Cut %1 working exit order(s) down to the open position: filled whole they "
                            "would have reversed it.";

class LockoutExitTrimTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        testing_support::forgetSavedPaperBooks();
        setDepthClockMs(testing_support::kPaperClockMs);
    }

    void TearDown() override
    {
        ToastManager::instance().setRecorder({});
        setDepthClockMs(0);
        SkippedStartupShellFixture::TearDown();
    }

    QStringList toasts;
};

struct Exit {
    const char* symbol;
    bool stop;  // a stop below the market, else a limit above it
    int qty;
    int qtyAfter;
};

TEST_F(LockoutExitTrimTest, AnExitLargerThanThePositionIsCutToItUnderTheLockout)
{
    struct Case {
        const char* name;
        const char* heldSymbol;
        int held;  // long, at market, no bracket
        std::vector<Exit> exits;
        int trimmed;
    };
    const std::vector<Case> cases = {
        {"sell 5 against long 1", "ES", 1, {{"ES", false, 5, 1}}, 1},
        {"a stop of 3 against long 2", "ES", 2, {{"ES", true, 3, 2}}, 1},
        {"an exact exit stays", "ES", 1, {{"ES", false, 1, 1}}, 0},
        {"a stop and a target over one position both stay", "ES", 1, {{"ES", false, 1, 1}, {"ES", true, 1, 1}}, 0},
        {"each exit is cut on its own", "ES", 2, {{"ES", false, 4, 2}, {"ES", true, 3, 2}}, 2},
        {"the root's exit is cut to the contract's position", "ESZ5", 1, {{"ES", false, 3, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.reset();
        testing_support::forgetSavedPaperBooks();
        testing_support::TestSettings().clear();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // The shell takes the toast host when it is built: the recorder goes in after it.
        ToastManager::instance().setRecorder([this](int, const QString& text) { toasts.append(text); });
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        const QString held = QString::fromLatin1(c.heldSymbol);
        testing_support::holdPaperPosition(*book, held, c.held, 5000.0);
        ASSERT_EQ(shell->netPositionQty(held), c.held);
        for (const Exit& e : c.exits) {
            const QString symbol = QString::fromLatin1(e.symbol);
            ASSERT_NE(book->placeTicketOrder(symbol, false, e.qty, e.stop ? 4990.0 : 5010.0, false, e.stop, 0, 0, 0.25),
                      0u);
        }
        toasts.clear();

        shell->checkDailyLossLimit(-600.0, 0.0);
        testing_support::landFilesBehind();
        ASSERT_TRUE(shell->riskLocked);

        // What rests afterwards, per kind and price, against what each exit should have become.
        QList<PaperOrder> resting = book->ordersFor(QStringLiteral("ES"));
        if (held != QLatin1String("ES"))
            resting += book->ordersFor(held);
        for (const Exit& e : c.exits) {
            const QString kind = e.stop ? QStringLiteral("STP") : QStringLiteral("LMT");
            const double price = e.stop ? 4990.0 : 5010.0;
            const auto at = std::find_if(resting.begin(), resting.end(), [&](const PaperOrder& o) {
                return o.kind == kind && o.price == price && o.symbol == QLatin1String(e.symbol);
            });
            ASSERT_NE(at, resting.end()) << e.symbol << " " << e.qty << " should still work";
            EXPECT_EQ(at->qty, e.qtyAfter) << e.symbol << " " << e.qty;
            EXPECT_FALSE(at->buy);
            resting.erase(at);
        }
        EXPECT_TRUE(resting.isEmpty()) << "no other order was placed";
        EXPECT_EQ(toasts.contains(QString::fromUtf8(kTrimToast).arg(c.trimmed)), c.trimmed > 0);

        // The first exit to fill leaves the book flat or long, never short.
        book->onLiveTrade(held, 5010.0);
        book->onLiveTrade(QStringLiteral("ES"), 5010.0);
        EXPECT_GE(shell->netPositionQty(held), 0);
    }
}

} // namespace
} // namespace veltrane
