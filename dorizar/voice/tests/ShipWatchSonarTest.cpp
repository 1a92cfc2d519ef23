// The narration's sonar cues: a heavy print and a newly resting large order of the
// followed symbol raise their sound cues while the sonar mode is on.
#include "voice/ShipWatch.h"

#include "audio/SoundEngine.h"

#include "IsolatedHomeFixture.h"
#include "VoiceTestApp.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr qint64 kSonarWallMs = 1'700'000'000'000;

// There is no shared watch here, unlike a fixture with a watch member: most tests build one or
// more through followed(), after the settings they need are written. What the watches do share is
// the one SoundEngine, whose record of raised cues is how the tests see a sound.
class ShipWatchSonarTest : public testing_support::IsolatedHomeFixture {
protected:
    ShipWatchSonarTest() { testing_support::voiceTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        SoundEngine::instance().setMuted(false);
        // The engine is a single instance for the process, so cues raised by an earlier test would
        // otherwise be counted in this one.
        SoundEngine::instance().clearRaisedEvents();
    }

    // Writes the sonar mode before building the watch, so that the watch finds it whenever it
    // first reads its settings. The clock's lambda points into the fixture, so the returned watch
    // must not outlive the test. The mode stays in the settings until the next call changes it.
    std::unique_ptr<ShipWatch> followed(int sonarMode, const QString& focus = QStringLiteral("ES"))
    {
        testing_support::TestSettings().setValue(QLatin1String(kNarrationSonarModeKey), sonarMode);
        auto watch = std::make_unique<ShipWatch>();
        watch->setClock([this] { return wallMs; });
        watch->setFocusSymbol(focus);
        return watch;
    }
    static QStringList queuedLanes(const ShipWatch& watch)
    {
        QStringList lanes;
        for (const NarrationItem& item : watch.narrationQueue())
            lanes.append(item.lane);
        return lanes;
    }
    // Counts since the last clear and over all watches, so a check after several steps expects a
    // running total, not the cues of the last step.
    static int raised(SoundEvent event)
    {
        const QList<SoundEvent>& events = SoundEngine::instance().raisedEvents();
        return int(std::count(events.begin(), events.end(), event));
    }
    // Ten levels a side of 20 lots; one bid level holds `wall` lots.
    static std::shared_ptr<const DepthBook> bookWithWall(int wall, double wallPrice)
    {
        auto book = std::make_shared<DepthBook>();
        book->tickSize = 0.25;
        for (int i = 0; i < 10; ++i) {
            // The comparison with wallPrice is exact, which works because multiples of 0.25 have
            // no rounding error in a double. A price that is not one of the ten bids, from 5000.00
            // down to 4997.75, leaves a book without a wall; passing 0 does this on purpose.
            const double bid = 5000.0 - 0.25 * i;
            book->bids.push_back({bid, bid == wallPrice ? wall : 20});
            book->asks.push_back({5000.25 + 0.25 * i, 20});
        }
        return book;
    }

    qint64 wallMs = kSonarWallMs;
};

TEST_F(ShipWatchSonarTest, HeavyPrintSoundsItsCueInSonarModeAndIsSpokenWhenNoTapeLaneSpeaksForIt)
{
    struct Case {
        const char* name;
        const char* focus;
        int sonarMode;
        bool master;
        int quietPrints;
        int cues;
        bool narrated;
    };
    // CL has no tape thresholds; ES has, and its tape lane speaks the big prints.
    const Case cases[] = {
        {"sonar on, after 20 prints", "CL", 1, true, 20, 1, true},
        {"sonar on, as the 20th print", "CL", 1, true, 19, 0, false},
        {"sonar off", "CL", 0, true, 20, 0, true},
        {"sonar 1 with the master off: the cue alone", "CL", 1, false, 20, 1, false},
        {"sonar 2 with the master off: cue and line", "CL", 2, false, 20, 1, true},
        {"the tape lane listens: the cue, no narration", "ES", 1, true, 20, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundEngine::instance().clearRaisedEvents();
        testing_support::TestSettings().setValue(QLatin1String(kNarrationEnabledKey), c.master);
        // A new watch for each case, so neither the print history nor the lane gaps of the case
        // before can affect this one, although the fake time stands still.
        std::unique_ptr<ShipWatch> watch = followed(c.sonarMode, QLatin1String(c.focus));
        const QString focus = QLatin1String(c.focus);
        QList<TradeTick> batch;
        for (int i = 0; i < c.quietPrints; ++i)
            batch.append({focus, 50.0, 10, true, 0});
        // 5000 lots against a run of 10 lots. The symbol is in lower case to show that the focus
        // is matched without regard to case.
        batch.append({focus.toLower(), 50.25, 5000, true, 0});
        // A still larger print of a symbol that is not followed. If it were counted, the cases
        // that expect no cue or no line could fail.
        batch.append({QStringLiteral("NQ"), 21000.0, 9000, true, 0});
        watch->onTrades(batch);
        EXPECT_EQ(raised(SoundEvent::dom_large_print), c.cues);
        EXPECT_EQ(queuedLanes(*watch), c.narrated ? QStringList{QStringLiteral("print")} : QStringList());
    }
    testing_support::TestSettings().remove(QLatin1String(kNarrationEnabledKey));
}

TEST_F(ShipWatchSonarTest, LargePrintLineIsSpacedFifteenSecondsApart)
{
    std::unique_ptr<ShipWatch> watch = followed(1);
    // Twenty ordinary prints of 10 lots give the watch something to measure against; their results
    // are of no interest.
    for (int i = 0; i < 20; ++i)
        watch->largePrintLine(QStringLiteral("ES"), 5000.0, 10, true, wallMs);
    EXPECT_EQ(watch->largePrintLine(QStringLiteral("ES"), 5000.25, 5000, true, wallMs),
              QStringLiteral("the S and P - heavy buy print, 5000 at 5000.25."));
    // The other side does not get round the spacing: a sell print 14999 ms after a buy print is
    // still held back.
    EXPECT_TRUE(watch->largePrintLine(QStringLiteral("ES"), 5000.25, 5000, false, wallMs + 14999).isEmpty());
    // 30000 ms lies more than fifteen seconds after both the spoken line and the refused one, so
    // the line is free whichever of them the spacing counts from.
    EXPECT_FALSE(watch->largePrintLine(QStringLiteral("ES"), 5000.25, 9000, false, wallMs + 30000).isEmpty());
}

TEST_F(ShipWatchSonarTest, NewlyRestingWallSoundsOnceAndTheGovernorSpacesTheNext)
{
    std::unique_ptr<ShipWatch> watch = followed(1);
    watch->onDepthBook(QStringLiteral("ES"), bookWithWall(20, 0));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 0) << "no large level";
    // The level at 4999.0 grows from 20 lots to 600 between two books, which makes it newly
    // resting. The lower-case symbol still matches the focus.
    watch->onDepthBook(QStringLiteral("es"), bookWithWall(600, 4999.0));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 1);
    watch->onDepthBook(QStringLiteral("ES"), bookWithWall(600, 4999.0));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 1) << "the same wall is not new";
    wallMs += 5000;
    // A new price, so the wall itself would qualify; only 5 s have passed since the last cue, and
    // the lane's gap holds it.
    watch->onDepthBook(QStringLiteral("ES"), bookWithWall(700, 4998.0));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 1) << "under the dom lane's 20 s gap";
    // Now 66 s after the first cue. The wall moves to another price again, since one that stayed
    // where it was would not count as new.
    wallMs += 61000;
    watch->onDepthBook(QStringLiteral("ES"), bookWithWall(800, 4999.5));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 2);
    watch->onDepthBook(QStringLiteral("NQ"), bookWithWall(900, 4997.0));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 2) << "another symbol's book";

    std::unique_ptr<ShipWatch> quiet = followed(0);
    quiet->onDepthBook(QStringLiteral("ES"), bookWithWall(600, 4999.0));
    // Still two, because the count covers both watches: the second one, built with sonar off,
    // added nothing.
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 2) << "sonar off";
}

TEST_F(ShipWatchSonarTest, RestingSizeLineNamesTheLargestNewLevel)
{
    std::unique_ptr<ShipWatch> watch = followed(1);
    // The first book this watch sees already holds the wall, and it is named without an earlier
    // book to compare with. Only the start of the line is checked, which leaves the wording of
    // price and size open.
    const QString line = watch->restingSizeLine(QStringLiteral("ES"), *bookWithWall(600, 4999.0));
    EXPECT_TRUE(line.startsWith(QStringLiteral("the S and P - large bid resting at "))) << line.toStdString();
}

TEST_F(ShipWatchSonarTest, LevelCrossLineSpeaksASideChangeOncePerNinetySeconds)
{
    // No clock is set, because levelCrossLine takes its time as an argument.
    ShipWatch watch;
    watch.setLevels(QStringLiteral("es"), {{5000, QStringLiteral("the call wall")}});
    struct Step {
        const char* name;
        const char* symbol;
        double price;
        qint64 ms;
        const char* contains;  // null: no line
    };
    // A crossing within the 90 s is not spoken, but its side is recorded. At 2002000 the price
    // falls back below in silence, and only for that reason is 5010 at 2092000 a new crossing, 91
    // s after the last spoken one. The price exactly on the level leaves the recorded side alone.
    const Step steps[] = {
        {"first sight only records the side", "ES", 4990, 2000000, nullptr},
        {"crossing up", "ES", 5010, 2001000, "the S and P crossed above the call wall."},
        {"on the level changes nothing", "ES", 5000, 2001500, nullptr},
        {"crossing back within 90 s", "ES", 4990, 2002000, nullptr},
        {"after 90 s", "ES", 5010, 2092000, "above"},
        {"crossing down", "ES", 4980, 2183000, "below"},
        {"a symbol without levels", "NQ", 5010, 2300000, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const QString line = watch.levelCrossLine(QString::fromLatin1(step.symbol), step.price, step.ms);
        if (step.contains)
            EXPECT_TRUE(line.contains(QLatin1String(step.contains))) << line.toStdString();
        else
            EXPECT_TRUE(line.isEmpty()) << line.toStdString();
    }

    // The last price seen was 4980, so the call wall is remembered as below and 5050 crosses it,
    // 217 s after its last line. For the new put wall 5050 is the first sight and just sets its
    // side.
    watch.setLevels(QStringLiteral("ES"), {{5000, QStringLiteral("the call wall")}, {5100, QStringLiteral("the put wall")}});
    EXPECT_TRUE(watch.levelCrossLine(QStringLiteral("ES"), 5050, 2400000).contains(QLatin1String("above the call wall")))
        << "a level kept by name keeps its side; a new one starts on first sight";
}

TEST_F(ShipWatchSonarTest, FollowedPrintsCrossingANamedLevelSoundTheSweepCueUnderTheLevelGovernor)
{
    struct Case {
        const char* name;
        int sonarMode;
        bool levelLane;
        int cues;
    };
    const Case cases[] = {
        {"sonar on", 1, true, 1},
        {"sonar off", 0, true, 0},
        {"level lane off", 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundEngine::instance().clearRaisedEvents();
        testing_support::TestSettings().setValue(QLatin1String(kNarrationLevelCalloutsKey), c.levelLane);
        std::unique_ptr<ShipWatch> watch = followed(c.sonarMode);
        watch->setLevels(QStringLiteral("ES"), {{5000, QStringLiteral("the call wall")},
                                                {5010, QStringLiteral("yesterday's high")}});
        // The first print puts the price below both levels, and 5005 then crosses only the one at
        // 5000. The NQ print at 5020 lies above both and must not count for ES.
        watch->onTrades({{QStringLiteral("ES"), 4995.0, 1, true, 0},
                         {QStringLiteral("NQ"), 5020.0, 1, true, 0},
                         {QStringLiteral("ES"), 5005.0, 1, true, 0}});
        EXPECT_EQ(raised(SoundEvent::dom_sweep), c.cues);
        wallMs += 5000;
        // This crosses 5010, which has not sounded before, so that level's own 90 s cannot be what
        // holds it back; the gap of the whole lane does.
        watch->onTrades({{QStringLiteral("ES"), 5015.0, 1, true, 0}});
        EXPECT_EQ(raised(SoundEvent::dom_sweep), c.cues) << "the level lane's 12 s gap";
        wallMs += 91000;
        // The fall from 5015 to 4990 crosses both levels at once, yet adds a single cue, as the
        // first uses up the lane's gap for the second.
        watch->onTrades({{QStringLiteral("ES"), 4990.0, 1, false, 0}});
        EXPECT_EQ(raised(SoundEvent::dom_sweep), 2 * c.cues) << "past the level's and the lane's gaps";
    }
    testing_support::TestSettings().remove(QLatin1String(kNarrationLevelCalloutsKey));
}

TEST_F(ShipWatchSonarTest, HeadlineLineSpeaksANewMacroHeadlineWithoutAnalystOpinion)
{
    ShipWatch watch;
    struct Case {
        const char* name;
        const char* id;
        const char* title;
        const char* line;  // empty: no line
    };
    // The order matters for the first two cases: "CPI runs hot" has a macro subject and fails only
    // because n1 was already used. The analyst title names CPI and the one without an id names
    // GDP, so each is refused for its own reason and not for lack of a subject. The spoken title
    // loses its outer spaces and gains a full stop.
    const Case cases[] = {
        {"a macro headline", "n1", " Fed holds rates steady ", "Headline. Fed holds rates steady."},
        {"an id seen before", "n1", "CPI runs hot", ""},
        {"no macro subject", "n2", "Chipmaker ships a new part", ""},
        {"an analyst opinion", "n3", "Bank sees upside after CPI", ""},
        {"no id", "", "GDP beats", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(watch.headlineLine(QString::fromLatin1(c.id), QString::fromLatin1(c.title)), QLatin1String(c.line));
    }
}

TEST_F(ShipWatchSonarTest, ASpokenHeadlineSoundsTheCommsSquelchOnlyWithTheSquelchOn)
{
    struct Case {
        const char* name;
        bool squelch;
        bool newsLane;
        int cues;
    };
    const Case cases[] = {
        {"squelch on", true, true, 1},
        {"squelch off", false, true, 0},
        {"news lane off", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundEngine::instance().clearRaisedEvents();
        testing_support::TestSettings().setValue(QLatin1String(kNarrationCommsSquelchKey), c.squelch);
        testing_support::TestSettings().setValue(QLatin1String(kNarrationNewsCalloutsKey), c.newsLane);
        // Built anew for each case, as the ids n1 and n2 would otherwise count as seen from the
        // second case on.
        ShipWatch watch;
        watch.setClock([this] { return wallMs; });
        watch.onHeadline(QStringLiteral("n1"), QStringLiteral("Powell signals a rate cut"));
        // A valid headline with a new id at the same fake time, so it is the lane's gap that keeps
        // the count at one. With the news lane off nothing is spoken, and the squelch then stays
        // silent too, although it is on.
        watch.onHeadline(QStringLiteral("n2"), QStringLiteral("Payrolls beat forecasts"));
        EXPECT_EQ(raised(SoundEvent::comms_incoming), c.cues) << "the news lane's 25 s gap holds the second";
    }
    testing_support::TestSettings().remove(QLatin1String(kNarrationCommsSquelchKey));
    testing_support::TestSettings().remove(QLatin1String(kNarrationNewsCalloutsKey));
}

} // namespace
} // namespace veltrane
