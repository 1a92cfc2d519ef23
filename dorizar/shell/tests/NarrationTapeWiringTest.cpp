// The narration's tape lane in the shell: prints published on the trade bus for the active
// symbol reach the lane through the wiring the start-up makes.
#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"

#include "audio/SoundEngine.h"
#include "engine/EngineHandle.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "shell/ShellContextState.h"
#include "shell/ShellChartHelpers.h"
#include "voice/ShipWatch.h"

#include "ShellTestSupport.h"
#include "voice/tests/SquawkTestVoice.h"

#include "ui/Fnv1a64.h"

#include <QSettings>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class NarrationTapeWiringTest : public testing_support::StreamSourcesShellFixture {};

TEST_F(NarrationTapeWiringTest, TheActiveSymbolsBigPrintsOnTheBusAreSpokenByTheTapeLane)
{
    testing_support::SquawkTestRig rig;
    giveShellItsSources();
    shell->symbolBus->setSymbol(QStringLiteral("ESZ5"));
    wireNarration(shell.get());
    ASSERT_TRUE(shell->contextState->shipWatch);
    EXPECT_EQ(shell->contextState->shipWatch->focusSymbol(), QStringLiteral("ESZ5"));

    // Untimed prints are judged one by one: 150 lots are a block, 149 and other symbols are not.
    drainThroughBus({{QStringLiteral("ESZ5"), 5000.25, 150, true, 0},
                     {QStringLiteral("ESZ5"), 5000.50, 149, false, 0},
                     {QStringLiteral("NQZ5"), 21000.00, 500, true, 0}});
    EXPECT_TRUE(shell->contextState->shipWatch->tapeLaneActive());
    EXPECT_EQ(rig.drain(),
              QStringList{QStringLiteral("One hundred fifty lot buyer lifted the offer at the five thousand point two five.")});

    shell->symbolBus->setSymbol(QStringLiteral("MNQZ5"));
    drainThroughBus({{QStringLiteral("MNQZ5"), 21000.00, 900, true, 0}});
    EXPECT_FALSE(shell->contextState->shipWatch->tapeLaneActive()) << "the lane follows the symbol";
    EXPECT_TRUE(rig.drain().isEmpty());
}

// The levels the shell names for the narration: the symbol's dealer-gamma walls and flip
// from the gamma feed, and yesterday's range from the engine's bars. A print crossing one
// sounds the sweep cue in sonar mode.
class NarrationLevelsWiringTest : public testing_support::StreamSourcesShellFixture {
protected:
    static EngineBar levelBar(int64_t time, double high, double low)
    {
        return EngineBar{time, low, high, low, high, 1, 0, 0};
    }
    EngineHandle engine;
};

TEST_F(NarrationLevelsWiringTest, GammaLevelsAndYesterdaysRangeReachTheNarrationAndACrossingSoundsTheSweep)
{
    testing_support::TestSettings().setValue(QLatin1String(kNarrationSonarModeKey), 1);
    SoundEngine::instance().setMuted(false);
    SoundEngine::instance().clearRaisedEvents();
    constexpr int64_t kToday = 1'790'035'200;  // a UTC midnight
    engine.ingestBars(fnv1a64(QStringLiteral("ESZ5")),
                      {levelBar(kToday - 7200, 5010, 4995), levelBar(kToday - 3600, 5005, 4990),
                       levelBar(kToday + 60, 5002, 4998)});
    shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    giveShellItsSources();
    shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"),
                                {DorizarGexLevel{5100.0, QStringLiteral("CW"), DorizarGexLevel::CallWall},
                                 DorizarGexLevel{4950.0, QStringLiteral("MP"), DorizarGexLevel::MaxPain},
                                 DorizarGexLevel{4900.0, QStringLiteral("PW"), DorizarGexLevel::PutWall}});
    shell->symbolBus->setSymbol(QStringLiteral("ESZ5"));
    wireNarration(shell.get());
    ASSERT_TRUE(shell->contextState->shipWatch);

    QStringList names;
    for (const ShipWatchLevel& level : shell->contextState->shipWatch->levels(QStringLiteral("ESZ5")))
        names << QStringLiteral("%1@%2").arg(level.name).arg(level.price);
    EXPECT_EQ(names, (QStringList{"the call wall@5100", "the put wall@4900", "yesterday's high@5010",
                                  "yesterday's low@4990"}));

    drainThroughBus({{QStringLiteral("ESZ5"), 5000.0, 1, true, 0}});
    EXPECT_EQ(SoundEngine::instance().raisedEvents().count(SoundEvent::dom_sweep), 0) << "first sight";
    drainThroughBus({{QStringLiteral("ESZ5"), 5012.0, 1, true, 0}});
    EXPECT_EQ(SoundEngine::instance().raisedEvents().count(SoundEvent::dom_sweep), 1) << "above yesterday's high";
    testing_support::TestSettings().remove(QLatin1String(kNarrationSonarModeKey));
}

// The news poll's headlines reach the narration: a macro one is spoken through the comms
// path and sounds its squelch cue when the squelch is on.
TEST_F(NarrationTapeWiringTest, TheNewsPollsMacroHeadlineSoundsTheCommsSquelch)
{
    testing_support::TestSettings().setValue(QLatin1String(kNarrationCommsSquelchKey), true);
    SoundEngine::instance().setMuted(false);
    SoundEngine::instance().clearRaisedEvents();
    giveShellItsSources();
    wireNarration(shell.get());
    ASSERT_TRUE(shell->contextState->shipWatch);

    shell->onHeadlinesFetched(R"({"headlines":[{"id":"news-1","title":"Analyst lifts target on margin outlook"},)"
                            R"({"id":"news-2","title":"Fed officials repeat that policy stays data dependent"},)"
                            R"({"id":"","title":"CPI runs hot"}]})");
    EXPECT_EQ(SoundEngine::instance().raisedEvents().count(SoundEvent::comms_incoming), 1);
    testing_support::TestSettings().remove(QLatin1String(kNarrationCommsSquelchKey));
}

} // namespace
} // namespace veltrane
