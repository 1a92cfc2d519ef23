// The spoken market overview reached through its command, against a real engine's bars.
#include "engine/EngineHandle.h"
#include "shell/CommandRegistry.h"
#include "ui/Fnv1a64.h"
#include "voice/MarketOverview.h"
#include "voice/tests/SquawkTestVoice.h"

#include "RegisteredCommandsFixture.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr int64_t kOverviewDay = 1'790'035'200;  // a UTC midnight

EngineBar overviewBar(int64_t time, double close)
{
    return EngineBar{time, close, close, close, close, 1, 0, 0};
}

class MarketOverviewCommandTest : public testing_support::RegisteredCommandsFixture {
protected:
    EngineHandle engine;
};

TEST_F(MarketOverviewCommandTest, TheCommandSpeaksTheOpeningTheIndexMovesAndTheVolatility)
{
    // Other tests of this process may have left bars in the engine's series.
    for (const char* symbol : {"ES", "NQ", "RTY", "YM", "VIX"})
        engine.ingestBars(fnv1a64(QLatin1String(symbol)), {});
    // ES half a percent up on yesterday's close; the other indexes have no bars.
    engine.ingestBars(fnv1a64(QStringLiteral("ES")),
                      {overviewBar(kOverviewDay - 3600, 5000.0), overviewBar(kOverviewDay + 60, 5025.0)});
    engine.ingestBars(fnv1a64(QStringLiteral("VIX")), {overviewBar(kOverviewDay + 60, 17.0)});
    shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    registerFresh();
    testing_support::SquawkTestRig rig;

    // The opening reads the clock: a minute may turn while the command runs.
    const QString before = marketOverviewOpening();
    ASSERT_TRUE(registry()->execute(QStringLiteral("ship.marketOverview")));
    const QString after = marketOverviewOpening();

    const QStringList spoken = rig.drain();
    ASSERT_EQ(spoken.size(), 1);
    const QString rest = QStringLiteral(" The S and P is up about half a percent. Volatility is steady.");
    EXPECT_TRUE(spoken.front() == before + rest || spoken.front() == after + rest) << spoken.front().toStdString();
}

TEST_F(MarketOverviewCommandTest, WithoutAnEngineOnlyTheOpeningIsSpoken)
{
    registerFresh();
    testing_support::SquawkTestRig rig;

    const QString before = marketOverviewOpening();
    ASSERT_TRUE(registry()->execute(QStringLiteral("ship.marketOverview")));
    const QString after = marketOverviewOpening();

    const QStringList spoken = rig.drain();
    EXPECT_TRUE(spoken == QStringList{before} || spoken == QStringList{after}) << spoken.join(u'|').toStdString();
}

} // namespace
} // namespace veltrane
