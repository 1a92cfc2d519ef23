// The narration's tape lane as the shell drives it: batches of the trade bus for the
// followed symbol, the switches, and the 250 ms clock between prints.
#include "voice/ShipWatch.h"

#include "IsolatedHomeFixture.h"
#include "VoiceTestApp.h"

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr qint64 kShipTapeWallMs = 1'700'000'000'000;

class ShipWatchTapeTest : public testing_support::IsolatedHomeFixture {
protected:
    ShipWatchTapeTest() { testing_support::voiceTestApp(); }

    std::unique_ptr<ShipWatch> followed(const QString& symbol)
    {
        auto watch = std::make_unique<ShipWatch>();
        watch->setClock([this] { return wallMs; });
        watch->setLevelsSymbol(symbol);
        return watch;
    }
    // One aggressive 150-lot buy in three parts of one time, then a later print.
    static QList<TradeTick> esBlockBatch(const QString& symbol)
    {
        const qint64 us = kShipTapeWallMs * 1000;
        return {{symbol, 5000.00, 50, true, us},
                {symbol, 5000.00, 50, true, us},
                {symbol, 5000.25, 50, true, us},
                {symbol, 5000.50, 1, false, us + 2000}};
    }

    qint64 wallMs = kShipTapeWallMs;
};

TEST_F(ShipWatchTapeTest, PrintsOfTheFollowedSymbolReachTheLaneOnlyWhileItListens)
{
    struct Case {
        const char* name;
        const char* followedSymbol;
        const char* printSymbol;
        bool narrationOn;
        bool tapeOn;
        int events;
    };
    const Case cases[] = {
        {"followed ES contract, any case", "ESZ5", "esz5", true, true, 1},
        {"another symbol's prints", "ESZ5", "NQZ5", true, true, 0},
        {"a micro without thresholds", "MESZ5", "MESZ5", true, true, 0},
        {"narration off", "ESZ5", "ESZ5", false, true, 0},
        {"tape switch off", "ESZ5", "ESZ5", true, false, 0},
    };
    for (const Case& c : cases) {
        QSettings settings;
        settings.setValue(QLatin1String(kNarrationEnabledKey), c.narrationOn);
        settings.setValue(QLatin1String(kNarrationTapeCalloutsKey), c.tapeOn);
        const auto watch = followed(QLatin1String(c.followedSymbol));
        watch->onTrades(esBlockBatch(QLatin1String(c.printSymbol)));
        EXPECT_EQ(watch->tapeEventsSeen(), c.events) << c.name;
        EXPECT_EQ(watch->printsSeen(), 4) << c.name << ": every print is still seen";
    }
}

TEST_F(ShipWatchTapeTest, TheTimerClosesAWindowOnceTheWallClockHasRunOn)
{
    const auto watch = followed(QStringLiteral("ES"));
    watch->onTapeTimer();
    EXPECT_EQ(watch->tapeEventsSeen(), 0) << "nothing fed yet";
    const qint64 us = kShipTapeWallMs * 1000;
    watch->onTrades({{QStringLiteral("ES"), 5000.00, 160, false, us}});
    EXPECT_EQ(watch->tapeEventsSeen(), 0) << "the window is open";

    wallMs += 100;
    watch->onTapeTimer();
    EXPECT_EQ(watch->tapeEventsSeen(), 0) << "still open at 100 ms";
    wallMs += 1;
    watch->onTapeTimer();
    EXPECT_EQ(watch->tapeEventsSeen(), 1);
}

TEST_F(ShipWatchTapeTest, FollowingAnotherSymbolResetsTheLaneAndLogsItsThresholds)
{
    const auto watch = followed(QStringLiteral("esz5"));
    EXPECT_TRUE(watch->tapeLaneActive());
    EXPECT_TRUE(logged("ShipWatch tape lane ON for ESZ5: block 150@<=2px, sweep 100@>=4px, absorb 500 "
                       "(measured or set thresholds)"));
    const qint64 us = kShipTapeWallMs * 1000;
    watch->onTrades({{QStringLiteral("ESZ5"), 5000.00, 160, true, us}});

    watch->setLevelsSymbol(QStringLiteral("MNQZ6"));
    EXPECT_FALSE(watch->tapeLaneActive());
    // The log hides the user's name, and on a machine whose user is "root" that word too.
    EXPECT_TRUE(logged("ShipWatch tape lane OFF for MNQZ6: block 0@<=2px, sweep 0@>=10px, absorb 0 "
                       "(no thresholds for this "));
    EXPECT_TRUE(logged("/* to enable)"));
    watch->setLevelsSymbol(QStringLiteral("ESZ5"));
    EXPECT_EQ(watch->tapeLane().latestMs(), 0) << "the open ES window was forgotten";
    wallMs += 500;
    watch->onTapeTimer();
    EXPECT_EQ(watch->tapeEventsSeen(), 0);

    // A stored threshold is picked up at the next reload.
    QSettings().setValue(QStringLiteral("squawk/tape/MNQ/sweep_min"), 25);
    watch->setLevelsSymbol(QStringLiteral("MNQZ6"));
    watch->reloadSettings();
    EXPECT_TRUE(watch->tapeLaneActive());
    EXPECT_EQ(watch->tapeThresholds().sweep_min, 25);
}

} // namespace
} // namespace veltrane
