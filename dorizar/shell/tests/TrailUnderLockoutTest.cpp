// The Trail Stop panel as the shell builds it, on an armed ladder's position with its
// protective stop: when the daily loss limit locks the terminal the ladders go SAFE, and
// the armed trail still moves the stop up behind the market, never away from it.

#include "shell/MainShellWindow.h"

#include "dom/DomV2Window.h"
#include "engine/EngineHandle.h"
#include "marketdata/BarCache.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "panels/planning/TrailStopWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "shell/ShellTradeDockState.h"
#include "ui/Fnv1a64.h"

#include "ShellTestSupport.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

constexpr int64_t kStartMs = 1'800'000'000'000;

class TrailUnderLockoutTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Every bar read misses the cache, so the panel sees the bars just ingested.
        BarCache::instance().setClock([] { return cacheNs += 3'000'000'000LL; });
        setDepthClockMs(now);
        testing_support::forgetSavedPaperBooks();
        shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    }

    void TearDown() override
    {
        shell.reset();
        BarCache::instance().setClock({});
        setDepthClockMs(0);
        ShellFixture::TearDown();
    }

    // Thirty one-minute bars ending now, closes rising by 0.5: the ATR x 3 trail sits 6
    // points under the last close.
    void ingestRisingBars(double firstClose)
    {
        std::vector<EngineBar> bars;
        for (int i = 0; i < 30; ++i) {
            const double close = firstClose + 0.5 * i;
            bars.push_back(EngineBar{now / 1000 - int64_t(29 - i) * 60, close, close + 1.0, close - 1.0, close, 10.0,
                                     0.0, 0.0});
        }
        ASSERT_EQ(engine.ingestBars(fnv1a64(QStringLiteral("ES")), bars), 0);
    }

    // The price of the one protective stop of the ES position; 0 when there is none.
    double protectiveStopPrice() const
    {
        for (const PaperOrder& order : shell->paperEngine->ordersFor(QStringLiteral("ES"))) {
            if (order.kind == kPaperStopKind)
                return order.price;
        }
        return 0.0;
    }

    static inline int64_t cacheNs = 0;
    int64_t now = kStartMs;
    EngineHandle engine;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(TrailUnderLockoutTest, AnArmedTrailKeepsTighteningTheStopWhileTheTerminalIsLocked)
{
    ingestRisingBars(4980.0);
    auto* ladder = new DomV2Window(nullptr, shell.get());
    ladder->setSymbol(QStringLiteral("ES"));
    shell->wireDomToPaper(ladder);
    testing_support::setLadderArmed(*ladder, true);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddTrailStopPanel();
    TrailStopWindow* trail = shell->tradeDockState->trailStopWindow;
    ASSERT_NE(trail, nullptr);
    trail->setClock([this] { return now; });
    PaperZorevavEngine* book = shell->paperEngine;
    // Long 1 at 5000, its stop 15 points under and its target 10 over.
    ASSERT_NE(book->placeOrder(QStringLiteral("ES"), true, 1, 0.0, true, 40, 60, 0.25, 0), 0u);
    book->onLiveTrade(QStringLiteral("ES"), 5000.0);
    testing_support::landPaperBook(book);
    ASSERT_EQ(book->positionFor(QStringLiteral("ES")).qty, 1);
    ASSERT_DOUBLE_EQ(protectiveStopPrice(), 4985.0);

    trail->onTrailArmToggled(true);
    ASSERT_TRUE(trail->isArmed()) << trail->offReason().toStdString();
    const double unlockedMove = protectiveStopPrice();
    ASSERT_GT(unlockedMove, 4985.0) << trail->gateReason().toStdString();

    shell->engageRiskLockout(-600.0, 500.0, false);
    ASSERT_FALSE(ladder->isArmed()) << "the lockout makes the ladder SAFE";
    EXPECT_TRUE(trail->isArmed()) << trail->offReason().toStdString();

    // A minute later the market is higher and so is the trail.
    now += 60000;
    setDepthClockMs(now);
    book->onLiveTrade(QStringLiteral("ES"), 5008.0);
    ingestRisingBars(4990.0);
    trail->onTick();

    EXPECT_GT(protectiveStopPrice(), unlockedMove) << trail->gateReason().toStdString();
    EXPECT_EQ(trail->lastModifyResult().reason, QString());
    EXPECT_TRUE(trail->lastModifyResult().ok);
    EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, 1) << "the stop is still behind the market";
}

} // namespace
} // namespace veltrane
