// The narration's tape lane as the shell drives it: batches of the trade bus for the
// focus symbol, the switches, the 250 ms clock between prints and the spoken lines.
#include "voice/ShipWatch.h"

#include "IsolatedHomeFixture.h"
#include "SquawkTestVoice.h"
#include "VoiceTestApp.h"

#include "ui/Translate.h"
#include "voice/CalloutLog.h"

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Tuesday 2023-11-14 17:13 New York time: outside regular hours.
constexpr qint64 kShipTapeWallMs = 1'700'000'000'000;
// esBlockBatch() gives this line: its three buys add up to 50 + 50 + 50 = 150 lots, and the price
// spoken is the 5000.00 of the first two parts, not the 5000.25 of the third.
constexpr char kEsBlockLine[] = "One hundred fifty lot buyer lifted the offer at the five thousand.";

class ShipWatchTapeTest : public testing_support::IsolatedHomeFixture {
protected:
    ShipWatchTapeTest() { testing_support::voiceTestApp(); }

    // The clock callback captures the fixture and reads wallMs at each call, so a test moves the
    // watch's time by changing that field. The watch must not outlive the fixture.
    std::unique_ptr<ShipWatch> followed(const QString& symbol)
    {
        auto watch = std::make_unique<ShipWatch>();
        watch->setClock([this] { return wallMs; });
        watch->setFocusSymbol(symbol);
        return watch;
    }
    // One aggressive 150-lot buy in three parts of one time, then a later print.
    static QList<TradeTick> esBlockBatch(const QString& symbol, qint64 wallMs = kShipTapeWallMs)
    {
        const qint64 us = wallMs * 1000;
        // The last print is a 1-lot sale stamped 2 ms later. With it the block is spoken without a
        // timer call, whereas the single print in the timer test leaves its window open.
        return {{symbol, 5000.00, 50, true, us},
                {symbol, 5000.00, 50, true, us},
                {symbol, 5000.25, 50, true, us},
                {symbol, 5000.50, 1, false, us + 2000}};
    }

    qint64 wallMs = kShipTapeWallMs;
};

// A line needs prints of the focus symbol, thresholds for it and both switches on. The first row
// meets these conditions; the other four break one each.
TEST_F(ShipWatchTapeTest, PrintsOfTheFocusSymbolAreSpokenByTheTapeLaneOnlyWhileItListens)
{
    struct Case {
        const char* name;
        const char* focus;
        const char* printSymbol;
        bool narrationOn;
        bool tapeOn;
        bool spoken;
    };
    const Case cases[] = {
        {"focus ES contract, any case", "ESZ5", "esz5", true, true, true},
        {"another symbol's prints", "ESZ5", "NQZ5", true, true, false},
        {"a micro without thresholds", "MESZ5", "MESZ5", true, true, false},
        {"narration off", "ESZ5", "ESZ5", false, true, false},
        {"tape switch off", "ESZ5", "ESZ5", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::SquawkTestRig rig;
        testing_support::TestSettings settings;
        settings.setValue(QLatin1String(kNarrationEnabledKey), c.narrationOn);
        settings.setValue(QLatin1String(kNarrationTapeCalloutsKey), c.tapeOn);
        const auto watch = followed(QLatin1String(c.focus));
        // The log is one instance shared by the rows, so a row's own entries are counted as a
        // difference.
        const int logged = CalloutLog::instance().count();
        watch->onTrades(esBlockBatch(QLatin1String(c.printSymbol)));
        EXPECT_TRUE(watch->tapeEvents().isEmpty()) << "the gate took what the batch found";
        const QStringList said = rig.drain();
        EXPECT_EQ(said, c.spoken ? QStringList{QLatin1String(kEsBlockLine)} : QStringList());
        EXPECT_EQ(CalloutLog::instance().count() - logged, c.spoken ? 1 : 0);
        // The first row stores and asks under "esz5" while the focus is "ESZ5". With the narration
        // off the prints are not taken in, and the price stays 0.0.
        EXPECT_DOUBLE_EQ(watch->lastPrice(QLatin1String(c.printSymbol)), c.narrationOn ? 5000.50 : 0.0)
            << "with the narration on every print moves its symbol's last price, focus or not";
    }
}

// No second print comes here, so the timer has to close the window. It does so once more than 100
// ms have passed since the print: nothing at 100, the line at 101.
TEST_F(ShipWatchTapeTest, TheTimerClosesAWindowOnceTheWallClockHasRunOn)
{
    testing_support::SquawkTestRig rig;
    const auto watch = followed(QStringLiteral("ES"));
    watch->onTapeTimer();
    const qint64 us = kShipTapeWallMs * 1000;
    watch->onTrades({{QStringLiteral("ES"), 5000.00, 160, false, us}});
    EXPECT_TRUE(rig.drain().isEmpty()) << "the window is open";

    wallMs += 100;
    watch->onTapeTimer();
    EXPECT_TRUE(rig.drain().isEmpty()) << "still open at 100 ms";
    wallMs += 1;
    watch->onTapeTimer();
    EXPECT_EQ(rig.drain(), QStringList{QStringLiteral("One hundred sixty lot seller hit the bid at the five thousand.")});
}

// Three equal blocks come at 0, 30 and 45 s: the first is spoken, the second logged, the third
// spoken. The 45 s run from the last spoken line, so the block held back at 30 s does not restart
// them.
TEST_F(ShipWatchTapeTest, LinesInsideTheFloorAreLoggedAndTheNarrationStampHoldsTheLane)
{
    testing_support::SquawkTestRig rig;
    const auto watch = followed(QStringLiteral("ES"));
    watch->onTrades(esBlockBatch(QStringLiteral("ES")));
    EXPECT_EQ(rig.drain().size(), 1);
    EXPECT_EQ(watch->laneLastSpokenMs(QStringLiteral("narrate")), wallMs) << "a tape line counts as narration";

    wallMs += 30000;  // outside regular hours the floor is 45 s
    // The batch must be stamped with the moved clock; the default argument would date its prints
    // 30 s earlier.
    watch->onTrades(esBlockBatch(QStringLiteral("ES"), wallMs));
    EXPECT_TRUE(rig.drain().isEmpty());
    EXPECT_TRUE(logged("ShipWatch tape: ES not said - block 150 lots at 5000.00: inside the 20 s floor"));
    wallMs += 15000;
    watch->onTrades(esBlockBatch(QStringLiteral("ES"), wallMs));
    EXPECT_EQ(rig.drain().size(), 1) << "45 s after the last line";
}

// brandedVoiceRefusal() returns false and fills the reason when a line is refused; true means it
// can be said. A skipped line must leave neither a last-spoken mark nor a lane stamp, or it would
// hold back later lines.
TEST_F(ShipWatchTapeTest, ALineTheVoiceInUseCannotSayIsSkippedAndLogged)
{
    testing_support::SquawkTestRig rig;
    setLanguage(QStringLiteral("de"));
    const auto watch = followed(QStringLiteral("ES"));
    QString reason;
    EXPECT_FALSE(watch->brandedVoiceRefusal(QLatin1String(kEsBlockLine), &reason));
    EXPECT_EQ(reason, QStringLiteral("no branded voice on a non-English duza"));
    watch->onTrades(esBlockBatch(QStringLiteral("ES")));
    // The language is restored before the drain, so the empty result shows that the line was
    // dropped while the batch was handled, not left waiting for a voice.
    setLanguage(QStringLiteral("en"));
    EXPECT_TRUE(rig.drain().isEmpty());
    EXPECT_TRUE(logged(std::string("ShipWatch tape: skipped \"") + kEsBlockLine
                       + "\" on ES - no branded voice on a non-English duza"));
    EXPECT_FALSE(watch->tapeSpeaker().hasLastSpoken) << "no follow-up refers to a line nobody heard";
    EXPECT_EQ(watch->laneLastSpokenMs(QStringLiteral("narrate")), 0);
    EXPECT_TRUE(watch->brandedVoiceRefusal(QLatin1String(kEsBlockLine)));
}

TEST_F(ShipWatchTapeTest, FollowingAnotherSymbolResetsTheLaneAndLogsItsThresholds)
{
    const auto watch = followed(QStringLiteral("esz5"));
    EXPECT_EQ(watch->focusSymbol(), QStringLiteral("ESZ5"));
    watch->reloadSettings();
    EXPECT_TRUE(watch->tapeLaneActive());
    EXPECT_TRUE(logged("ShipWatch tape lane ON for ESZ5: block 150@<=2px, sweep 100@>=4px, absorb 500 "
                       "(measured or set thresholds)"));
    const qint64 us = kShipTapeWallMs * 1000;
    // With no later print and no timer call this leaves a window open on purpose, for the check
    // after the round trip through MNQZ6.
    watch->onTrades({{QStringLiteral("ESZ5"), 5000.00, 160, true, us}});

    watch->setFocusSymbol(QStringLiteral("MNQZ6"));
    watch->reloadSettings();
    EXPECT_FALSE(watch->tapeLaneActive());
    // The log hides the user's name, and on a machine whose user is "root" that word too.
    EXPECT_TRUE(logged("ShipWatch tape lane OFF for MNQZ6: block 0@<=2px, sweep 0@>=10px, absorb 0 "
                       "(no thresholds for this "));
    EXPECT_TRUE(logged("/* to enable)"));
    watch->setFocusSymbol(QStringLiteral("ESZ5"));
    watch->reloadSettings();
    EXPECT_EQ(watch->tapeLane().latestMs(), 0) << "the open ES window was forgotten";

    // A stored threshold is picked up at the next reload after a focus change.
    testing_support::TestSettings().setValue(QStringLiteral("squawk/tape/MNQ/sweep_min"), 25);
    // The clock has not moved since the last reload, so the focus change alone makes the new value
    // visible. The key holds MNQ while the focus is MNQZ6: a contract finds the threshold of its
    // root, and sweep_min by itself turns the lane on.
    watch->setFocusSymbol(QStringLiteral("MNQZ6"));
    watch->reloadSettings();
    EXPECT_TRUE(watch->tapeLaneActive());
    EXPECT_EQ(watch->tapeThresholds().sweep_min, 25);
    EXPECT_DOUBLE_EQ(watch->tapeThresholds().tick, 0.25);
}

TEST_F(ShipWatchTapeTest, SwitchesAreReReadAtMostEvery750MsAndAtOnceAfterAFocusChange)
{
    ShipWatch watch;
    watch.setClock([this] { return wallMs; });
    EXPECT_EQ(watch.settings(), ShipWatchSettings{}) << "before the first reload";
    EXPECT_FALSE(watch.settings().enabled);
    EXPECT_TRUE(watch.reloadSettings().enabled);

    struct Step {
        const char* name;
        qint64 advanceMs;
        const char* focus;  // null: unchanged
        bool sees;
    };
    // The steps build on one another: 749 ms after the first reload the old values hold, and 1 ms
    // more reaches 750. " nq " is the same focus as "NQ" after trimming and case folding. A clock
    // set back forces a read, since the hold would otherwise last until the old time came round
    // again.
    const Step steps[] = {
        {"within the hold", 749, nullptr, false},
        {"at 750 ms", 1, nullptr, true},
        {"right after a reload", 10, nullptr, false},
        {"a focus change", 0, "NQ", true},
        {"the same focus again", 0, " nq ", false},
        {"the clock went back", -5000, nullptr, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = watch.settings().sonarMode;
        // The stored value always differs from the one in use, so a re-read shows as a change and
        // a held value does not.
        const int stored = before == 1 ? 2 : 1;
        testing_support::TestSettings().setValue(QLatin1String(kNarrationSonarModeKey), stored);
        wallMs += step.advanceMs;
        if (step.focus)
            watch.setFocusSymbol(QLatin1String(step.focus));
        EXPECT_EQ(watch.reloadSettings().sonarMode, step.sees ? stored : before);
    }
}

} // namespace
} // namespace veltrane
