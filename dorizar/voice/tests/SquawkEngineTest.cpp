// The squawk engine on a test clock with a recording voice: how requests are merged,
// paced and dropped, how lines are worded, how settings load and how the voice is chosen.
#include "voice/CalloutLog.h"
#include "voice/ConcatTtsVoice.h"
#include "voice/NeuralTtsVoice.h"
#include "voice/SapiTtsVoice.h"
#include "voice/SquawkEngine.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include "ChildTestProcess.h"
#include "IsolatedHomeFixture.h"
#include "LogTestSupport.h"
#include "SquawkTestVoice.h"
#include "VoiceTestApp.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

using testing_support::SquawkTestRig;

// Drives the squawk engine through its announce calls and reads back what a recording voice was
// told to say and when. A request waits in a trade or a market queue, may merge with an earlier
// one, and is worded and spoken when the pump finds the voice free and the pacing rules met. Time
// moves only when a test sets the clock or runs the rig forward, so limits are checked to the
// millisecond. The settings tests change a stored key and then reload the engine, since most
// values are read at that point. The variable named here marks a child test process.
constexpr char kSquawkChildEnv[] = "VELTRANE_SQUAWK_TEST_CHILD";

// Gives each test a fresh engine, voice and clock start inside an isolated home. The clock itself
// is static and shared by the rigs, so times are written as offsets from the start of the rig in
// use.
class SquawkEngineTest : public testing_support::IsolatedHomeFixture {
protected:
    SquawkEngineTest() { testing_support::voiceTestApp(); }
    void SetUp() override
    {
        // The home has to be isolated before the rig is built, because the engine loads its
        // settings, and may write some, on construction.
        IsolatedHomeFixture::SetUp();
        rig = std::make_unique<SquawkTestRig>();
    }
    void TearDown() override
    {
        // Goes in reverse: the engine must be gone before the home it keeps its settings in.
        rig.reset();
        IsolatedHomeFixture::TearDown();
    }
    SquawkEngine& engine() { return rig->engine; }
    testing_support::RecordingTtsVoice& voice() { return *rig->voice; }
    // Moves the clock without running the pump, so a test can place requests at exact times before
    // anything is said.
    void setAt(qint64 ms) { SquawkTestRig::clockMs() = rig->start + ms; }
    // Writing the key alone does not change the loaded values; the reload does.
    void reloadWith(const char* key, const QVariant& value)
    {
        testing_support::TestSettings().setValue(QLatin1String(key), value);
        engine().reloadSettings();
    }

    std::unique_ptr<SquawkTestRig> rig;
};

// A line built in the language already (the ship's sentences are) is said as it is and is no
// translation miss; a whole English sentence with a row is said translated.
TEST_F(SquawkEngineTest, ACalloutLineAlreadyInTheLanguageIsNoTranslationMiss)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missFile = folder.filePath(QStringLiteral("misses.txt"));
    {
        // Both variables are restored at the end of this block, so the German setting does not
        // reach beyond it.
        const testing_support::ScopedEnv language(kLocaleEnvVar, "de");
        const testing_support::ScopedEnv misses(kMissFileEnvVar, missFile.toStdString());
        // Language and miss file must be read afresh here, after the variables are set, or the
        // state of an earlier test would still apply.
        detail::resetTranslationStateForTesting();
        const QString german = QStringLiteral("der S und P - groß Offer liegt bei 5302.00.");
        EXPECT_EQ(translateCalloutLine(german), german);
        EXPECT_EQ(translateCalloutLine(QStringLiteral("large")), QStringLiteral("groß"));
    }
    // Reset again once the environment is restored, so later tests do not inherit German.
    detail::resetTranslationStateForTesting();
    EXPECT_FALSE(QFile::exists(missFile)) << "a line said as it is recorded a miss";
}

// -- queue and pump --

TEST_F(SquawkEngineTest, FirstFillBurstOfOneSymbolIsSaidOnceAtThreeHundredMs)
{
    // The first fill line of a process opens with the even flavour: it needs a process of its own.
    if (!qEnvironmentVariableIsSet(kSquawkChildEnv)) {
        // The child is started with this test's own name and with the variable set, so it skips
        // this branch and runs the body below. The string has to follow the test if it is renamed.
        testing_support::expectPassesInChild("SquawkEngineTest.FirstFillBurstOfOneSymbolIsSaidOnceAtThreeHundredMs",
                                             {{QString::fromLatin1(kSquawkChildEnv), QStringLiteral("1")}});
        return;
    }
    // Three fills at 0, 100 and 200 ms become one entry. It is due 300 ms after the first, not
    // after the last, so a steady burst cannot put it off. The last fill's quantity and price are
    // the ones said, 2 at 7248.25.
    engine().announceFill(QStringLiteral("es"), true, 1, 7000.0, 0.25);
    setAt(100);
    engine().announceFill(QStringLiteral("es"), true, 3, 7100.0, 0.25);
    setAt(200);
    engine().announceFill(QStringLiteral("es"), true, 2, 7248.25, 0.25);
    rig->runUntil(299);
    EXPECT_TRUE(voice().lines.isEmpty());
    rig->runUntil(300);
    ASSERT_EQ(voice().lines.size(), 1);
    EXPECT_EQ(voice().lines[0].atMs - rig->start, 300);
    EXPECT_EQ(voice().lines[0].tier, 0);
    EXPECT_EQ(voice().lines[0].text, QStringLiteral("Clean fill. the S and P, two at seventy-two forty-eight point two five."));
}

TEST_F(SquawkEngineTest, FillsOfFiveSymbolsInOneBurstDropTheOldest)
{
    // The requests come at 0, 50, 100, 150 and 200 ms, all before the first is due at 300, so the
    // five symbols are waiting together. The trade queue keeps four, and ES, the oldest, gives
    // way.
    const char* symbols[] = {"ES", "NQ", "CL", "GC", "YM"};
    for (int i = 0; i < 5; ++i) {
        setAt(i * 50);
        engine().announceFill(QString::fromLatin1(symbols[i]), true, 1, 100.0 + i, 0);
    }
    const QStringList said = rig->drain();
    ASSERT_EQ(said.size(), 4) << said.join(u'|').toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("the Nasdaq")));
    EXPECT_TRUE(said[3].contains(QStringLiteral("the Dow")));
    for (const QString& line : said)
        EXPECT_FALSE(line.contains(QStringLiteral("the S and P")));
}

TEST_F(SquawkEngineTest, TradeEventAfterTheMergeWindowIsASecondLineAfterTheGap)
{
    // The merge window slides with the latest touch of an entry. The entry made at 400 is touched
    // at 800 and takes the new value, 5 ticks. The request at 1201 is 401 ms after that touch, one
    // too many, and starts its own entry. A line already being spoken takes no part in this.
    engine().announceFlat(QStringLiteral("ES"), 3.0);
    rig->runUntil(300);
    ASSERT_EQ(voice().lines.size(), 1);  // still being said
    setAt(400);
    engine().announceFlat(QStringLiteral("ES"), 4.0);
    setAt(800);
    engine().announceFlat(QStringLiteral("ES"), 5.0);  // 400 ms after the touch: merged
    setAt(1201);
    engine().announceFlat(QStringLiteral("ES"), 6.0);  // 401 ms: a second entry
    rig->runUntil(3000);
    EXPECT_EQ(voice().lines.size(), 1) << "a trade line waits for the end of the one being said";
    // The gap counts from the end of the spoken line: finished at 3000, the next may start at 3250
    // and not at 3249. The third line follows by the same rule at 3500.
    voice().finish();
    rig->runUntil(3249);
    EXPECT_EQ(voice().lines.size(), 1);
    rig->runUntil(3250);
    ASSERT_EQ(voice().lines.size(), 2);
    EXPECT_EQ(voice().lines[1].text, QStringLiteral("Flat — the S and P, plus five ticks."));
    voice().finish();
    rig->runUntil(3500);
    ASSERT_EQ(voice().lines.size(), 3);
    EXPECT_EQ(voice().lines[2].text, QStringLiteral("Flat — the S and P, plus six ticks."));
}

TEST_F(SquawkEngineTest, AlertBreaksOfTwoSymbolsKeepTheCooldownOrTheRateCap)
{
    // The longer of two waits decides. At scale 1 the cooldown of the alert kind holds the second
    // line for 4000 ms; at scale 0 it vanishes and the general cap of 2500 ms is left. With the
    // first line at 220 ms, the second comes at 4220 or 2720.
    const struct {
        const char* name;
        double scale;
        qint64 gapMs;
    } cases[] = {{"kind cooldown", 1.0, 4000}, {"rate cap only", 0.0, 2500}};
    for (const auto& c : cases) {
        // A rig per row keeps one row's pacing out of the next.
        SquawkTestRig caseRig;
        testing_support::TestSettings().setValue(QLatin1String(SquawkEngine::kCooldownScaleKey), c.scale);
        caseRig.engine.reloadSettings();
        caseRig.engine.announceAlertBreak(QStringLiteral("ES"), 7250, 0.25);
        caseRig.engine.announceAlertBreak(QStringLiteral("NQ"), 21000, 0.25);
        caseRig.drain();
        ASSERT_EQ(caseRig.voice->lines.size(), 2) << c.name;
        EXPECT_EQ(caseRig.voice->lines[0].atMs - caseRig.start, 220) << c.name << ": debounce";
        EXPECT_EQ(caseRig.voice->lines[1].atMs - caseRig.voice->lines[0].atMs, c.gapMs) << c.name;
    }
}

TEST_F(SquawkEngineTest, MutingThroughTheSoundEngineEmptiesBothQueuesAndStopsTheVoice)
{
    // The read-back is due at once and is left unfinished, so the fill and the alert break stay
    // queued behind it, one in each queue.
    engine().readBack(QStringLiteral("Copy."));
    rig->runUntil(0);
    ASSERT_TRUE(voice().speaking);
    engine().announceFill(QStringLiteral("ES"), true, 1, 7000, 0.25);
    engine().announceAlertBreak(QStringLiteral("NQ"), 21000, 0.25);
    // Taken as a base so that only the stop caused by muting is counted.
    const int stops = voice().stops;
    SoundEngine::instance().setMuted(true);
    EXPECT_EQ(voice().stops, stops + 1);
    EXPECT_EQ(engine().pendingCount(), 0);
    engine().announceHit(QStringLiteral("ES"), QStringLiteral("squeeze"));
    EXPECT_EQ(engine().pendingCount(), 0) << "requests while muted are dropped";
    SoundEngine::instance().setMuted(false);
    // Unmuting must not bring back what was waiting or was requested during the mute.
    EXPECT_TRUE(rig->drain().isEmpty());
}

TEST_F(SquawkEngineTest, MarketEntryOlderThanTheMaximumAgeIsDroppedUnsaid)
{
    engine().readBack(QStringLiteral("Copy."));
    rig->runUntil(0);  // the voice stays busy
    engine().announceAlertBreak(QStringLiteral("ES"), 7250, 0.25);
    // The limit is exclusive: an age of 10000 ms stays and 10001 ms is dropped. The pump drops old
    // entries even while the voice is busy, which is why the count falls before the read-back
    // ends.
    setAt(10000);
    engine().runPumpTimer();
    EXPECT_EQ(engine().pendingCount(), 1) << "at exactly the maximum age it stays";
    setAt(10001);
    engine().runPumpTimer();
    EXPECT_EQ(engine().pendingCount(), 0);
    voice().finish();
    EXPECT_EQ(rig->drain(), QStringList());
}

TEST_F(SquawkEngineTest, NineMarketRequestsWhileSpeakingKeepTheNewestEight)
{
    engine().readBack(QStringLiteral("Copy."));
    rig->runUntil(0);
    // The labels differ so that the requests do not merge into one entry; the ninth then pushes
    // out label 0.
    for (int i = 0; i < 9; ++i)
        engine().announceHit(QString(), QStringLiteral("label %1").arg(i));
    EXPECT_EQ(engine().pendingCount(), 8);
    voice().finish();
    const QStringList said = rig->drain();
    EXPECT_FALSE(said.contains(QStringLiteral("label 0.")));
}

TEST_F(SquawkEngineTest, WaitingFirstTierLineGoesBeforeAnEarlierSecondTierLine)
{
    // The milestone is 100 ms older, yet the reject is said first: tier is compared before age.
    engine().announceMilestone(QStringLiteral("mile_one_r"), QStringLiteral("That's one R."));
    setAt(100);
    engine().announceReject(QString());
    EXPECT_EQ(rig->drain(), (QStringList{QStringLiteral("Order rejected."), QStringLiteral("That's one R.")}));
}

TEST_F(SquawkEngineTest, RefusedLineUndoesDuckingAndDoesNotAdvanceTheRateCap)
{
    // The voice refuses the line only after the engine has ducked the sound for it. The engine has
    // to undo the ducking itself, since no end of speech will follow, and the refused entry is
    // used up, not tried again.
    voice().accepts = false;
    engine().announceAlertBreak(QStringLiteral("ES"), 7250, 0.25);
    rig->runUntil(220);
    EXPECT_FALSE(SoundEngine::instance().isSpeechDucked());
    EXPECT_EQ(engine().pendingCount(), 0);
    voice().accepts = true;
    setAt(300);
    engine().announceAlertBreak(QStringLiteral("NQ"), 21000, 0.25);
    // 520 is 300 plus the 220 ms debounce. Had the refused line at 220 counted as spoken, the cap
    // of 2500 ms would hold this one until 2720.
    rig->runUntil(520);
    ASSERT_EQ(voice().lines.size(), 1);
    EXPECT_EQ(voice().lines[0].text, QStringLiteral("NQ through twenty-one thousand."));
    EXPECT_TRUE(SoundEngine::instance().isSpeechDucked());
    voice().finish();
    EXPECT_FALSE(SoundEngine::instance().isSpeechDucked());
}

TEST_F(SquawkEngineTest, MasterSwitchOffSilencesButAReadBackIsStillSaid)
{
    engine().announceAlertBreak(QStringLiteral("ES"), 7250, 0.25);
    engine().announceFlat(QStringLiteral("ES"), 2.0);
    const int stops = voice().stops;
    // Switching off clears both queues and stops the voice, as muting does, but a read-back still
    // gets through so that the user hears the switch confirmed. Its text is trimmed first.
    engine().setEnabled(false);
    EXPECT_EQ(voice().stops, stops + 1);
    EXPECT_EQ(engine().pendingCount(), 0);
    engine().announceReject(QStringLiteral("ES"));
    engine().readBack(QStringLiteral("  Squawk off.  "));
    EXPECT_EQ(rig->drain(), QStringList{QStringLiteral("Squawk off.")});
    engine().setEnabled(true);
}

TEST_F(SquawkEngineTest, SwitchingOneTierOffDropsOnlyThatTiersNewRequests)
{
    // Rejects belong to the tier switched off here and milestones do not, so one request is
    // dropped and the other is said.
    reloadWith(SquawkEngine::kP1EnabledKey, false);
    engine().announceReject(QStringLiteral("ES"));
    engine().announceMilestone(QStringLiteral("mile_first_win"), QStringLiteral("First green trade of the day."));
    EXPECT_EQ(rig->drain(), QStringList{QStringLiteral("First green trade of the day.")});
}

TEST_F(SquawkEngineTest, EmptyComposedLineSaysNothingAndRecordsNothing)
{
    // The counter is compared with its value beforehand, so the check does not depend on where it
    // starts. Blank text has to count as empty: the label and the milestone are only spaces.
    const int before = engine().utteranceCount();
    engine().announceShipWatch(QStringLiteral("tape"), QStringLiteral("ES"), QString(), SquawkEngine::P1);
    engine().announceHit(QStringLiteral("ES"), QStringLiteral("   "));
    engine().announceMilestone(QStringLiteral("mile_one_r"), QStringLiteral("  "));
    EXPECT_TRUE(rig->drain().isEmpty());
    EXPECT_EQ(engine().utteranceCount(), before);
    EXPECT_FALSE(SoundEngine::instance().isSpeechDucked());
}

TEST_F(SquawkEngineTest, ShortKeyUpClickGoesBeforeMarketLinesOnly)
{
    // Of the three requests below only the reject is a market line; the flat is a trade line and
    // the read-back a reply. The expected count is therefore 1 for the short click and 0 for the
    // one that is too long.
    const struct {
        const char* name;
        int samples;
        int clicksPerMarketLine;
    } cases[] = {{"0.05 s click", 1102, 1}, {"0.2 s click", 4410, 0}};
    for (const auto& c : cases) {
        const QString cue = temp_.filePath(QStringLiteral("click-%1.wav").arg(c.samples));
        ASSERT_TRUE(testing_support::writeSilentWav(cue, c.samples));
        testing_support::TestSettings().setValue(QStringLiteral("audio/event/ui_click/file"), cue);
        // The sound engine must pick up the new cue file before the rig speaks.
        SoundEngine::instance().reloadSettings();
        SquawkTestRig caseRig;
        // The count is taken as a difference because the new rig's counter need not start at zero.
        const int before = caseRig.engine.keyupClickCount();
        caseRig.engine.announceReject(QStringLiteral("ES"));
        caseRig.engine.announceFlat(QStringLiteral("ES"), 3.0);
        caseRig.engine.readBack(QStringLiteral("Copy."));
        ASSERT_EQ(caseRig.drain().size(), 3) << c.name;
        EXPECT_EQ(caseRig.engine.keyupClickCount() - before, c.clicksPerMarketLine) << c.name;
    }
}

// -- wording --

TEST_F(SquawkEngineTest, CalloutsAreWordedAtSpeakingTime)
{
    // Market callouts such as a hit keep the ticker, "ES", while rejects and trade lines use the
    // spoken name, "the S and P". Feed states 1 and 2 have their own words, and 7 stands for any
    // other value, which reads as connected. Labels are trimmed and feed names are put in
    // capitals.
    const struct {
        const char* name;
        std::function<void(SquawkEngine&)> announce;
        const char* line;
    } cases[] = {
        {"feed dropped", [](SquawkEngine& e) { e.announceFeedState(QStringLiteral("IBKR"), 1); }, "IBKR dropped."},
        {"feed back", [](SquawkEngine& e) { e.announceFeedState(QStringLiteral("ibkr"), 2); }, "IBKR reconnected."},
        {"feed other", [](SquawkEngine& e) { e.announceFeedState(QStringLiteral("cqg"), 7); }, "CQG connected."},
        {"reject bare", [](SquawkEngine& e) { e.announceReject(QString()); }, "Order rejected."},
        {"reject", [](SquawkEngine& e) { e.announceReject(QStringLiteral("esz5")); }, "Rejected — the S and P."},
        {"hit", [](SquawkEngine& e) { e.announceHit(QStringLiteral(" es "), QStringLiteral("  squeeze setup ")); },
         "ES — squeeze setup."},
        {"market hit", [](SquawkEngine& e) { e.announceHit(QString(), QStringLiteral("Breadth thrust")); },
         "Breadth thrust."},
        {"stop out", [](SquawkEngine& e) { e.announceStopHit(QStringLiteral("ES"), 2, 7240, 0.25, true, -4); },
         "You're out. Stop — minus four ticks."},
        {"stop", [](SquawkEngine& e) { e.announceStopHit(QStringLiteral("cl"), 1, 71.05, 0, false, -10); },
         "Stop — crude, one at seventy-one point zero five."},
        {"target flat", [](SquawkEngine& e) { e.announceTargetHit(QStringLiteral("NQ"), 1, 21000, 0.25, true, 8); },
         "Target — flat the Nasdaq, plus eight ticks."},
        {"scratch", [](SquawkEngine& e) { e.announceFlat(QStringLiteral("CLZ5"), 0.7); }, "Scratched that one."},
        {"session text", [](SquawkEngine& e) { e.announceSessionMark(QStringLiteral("Drill complete.")); },
         "Drill complete."},
        {"shipwatch", [](SquawkEngine& e) {
             e.announceShipWatch(QStringLiteral("tape"), QStringLiteral("es"), QStringLiteral("Big buyer."),
                                 SquawkEngine::P2);
         },
         "Big buyer."},
    };
    for (const auto& c : cases) {
        // With a rig for each row no cooldown, merge or remembered handle carries over.
        SquawkTestRig caseRig;
        c.announce(caseRig.engine);
        EXPECT_EQ(caseRig.drain(), QStringList{QString::fromUtf8(c.line)}) << c.name;
    }
}

TEST_F(SquawkEngineTest, AlertBreakInTheHandleSaidWithinTwoMinutesIsShortened)
{
    engine().announceAlertBreak(QStringLiteral("es"), 7250, 0.25);
    EXPECT_EQ(rig->drain(), QStringList{QStringLiteral("ES through seventy-two fifty.")});
    const qint64 saidAt = voice().lines[0].atMs - rig->start;
    // The first line left the handle 72 for ES, so 7255 needs only its rest, 55. The time that
    // counts is when the line is worded, after the cooldown, not when it was requested.
    engine().announceAlertBreak(QStringLiteral("es"), 7255, 0.25);
    // Queued at once; said after the kind's cooldown, within the two minutes.
    EXPECT_EQ(rig->drain(), QStringList{QStringLiteral("ES through the fifty-five.")});
    // One millisecond past two minutes, counted from the later of the two lines, so the handle has
    // expired whichever of them set it.
    setAt(voice().lines[1].atMs - rig->start + 120001);
    engine().announceAlertBreak(QStringLiteral("es"), 7256, 0.25);
    EXPECT_EQ(rig->drain(), QStringList{QStringLiteral("ES through seventy-two fifty-six.")});
    EXPECT_GE(saidAt, 0);
}

TEST_F(SquawkEngineTest, RefusedLineEstablishesNoHandle)
{
    // A listener never heard the refused 7250, so "the fifty-five" would refer to nothing; the
    // next price has to be said in full.
    voice().accepts = false;
    engine().announceAlertBreak(QStringLiteral("ES"), 7250, 0.25);
    rig->drain();
    voice().accepts = true;
    engine().announceAlertBreak(QStringLiteral("ES"), 7255, 0.25);
    EXPECT_EQ(rig->drain(), QStringList{QStringLiteral("ES through seventy-two fifty-five.")});
}

TEST_F(SquawkEngineTest, AlertSetIsSaidInFullAndLeavesItsHandle)
{
    // A line of another kind feeds the same memory of handles: after 7250 in this confirmation,
    // the break at 7255 is shortened.
    engine().announceAlertSet(QStringLiteral("ES"), 7250, true, 0.25);
    EXPECT_EQ(rig->drain(), QStringList{QStringLiteral("Alert set — ES seventy-two fifty.")});
    engine().announceAlertBreak(QStringLiteral("ES"), 7255, 0.25);
    EXPECT_EQ(rig->drain(), QStringList{QStringLiteral("ES through the fifty-five.")});
}

TEST_F(SquawkEngineTest, PriceBriefShortensOnlyTheSameHandleWithinTwoMinutes)
{
    // Each row first hears 7247, which leaves the handle 72. For 7248.25 the handle matches and
    // the rest is 48, so the short form works. 7200.25 matches as well, but its rest is 0 and
    // nothing would follow "the", so it stays full. 7348.25 has the handle 73.
    const struct {
        const char* name;
        qint64 afterMs;
        double price;
        bool forceFull;
        const char* spoken;
    } cases[] = {
        {"same handle", 1000, 7248.25, false, "the forty-eight point two five"},
        {"one digit rest", 1000, 7205, false, "the oh-five"},
        {"too late", 120001, 7248.25, false, "seventy-two forty-eight point two five"},
        {"forced", 1000, 7248.25, true, "seventy-two forty-eight point two five"},
        {"rest zero", 1000, 7200.25, false, "seventy-two hundred point two five"},
        {"other handle", 1000, 7348.25, false, "seventy-three forty-eight point two five"},
    };
    for (const auto& c : cases) {
        SquawkTestRig caseRig;
        caseRig.engine.announceAlertSet(QStringLiteral("ES"), 7247.0, true, 0.25);
        ASSERT_EQ(caseRig.drain().size(), 1) << c.name;
        // The offset counts from the moment the line was spoken, since debounce puts that later
        // than the request. The lookup uses "es" to show that case does not matter.
        SquawkTestRig::clockMs() = caseRig.voice->lines[0].atMs + c.afterMs;
        EXPECT_EQ(caseRig.engine.spokenPriceBrief(QStringLiteral("es"), c.price, 0.25, c.forceFull).toStdString(),
                  c.spoken)
            << c.name;
    }
}

TEST_F(SquawkEngineTest, NonFinitePricesQueueNothing)
{
    // Neither value can be put into words, so the request is refused on entry; a fill, a break and
    // a confirmation are each tried.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    engine().announceFill(QStringLiteral("ES"), true, 1, nan, 0.25);
    engine().announceAlertBreak(QStringLiteral("ES"), std::numeric_limits<double>::infinity(), 0.25);
    engine().announceAlertSet(QStringLiteral("ES"), nan, true, 0.25);
    EXPECT_TRUE(rig->drain().isEmpty());
}

TEST_F(SquawkEngineTest, TestSpeakSaysAtOnceOrTellsWhyNot)
{
    QString reason;
    // Spoken within the call itself, with no pump run in between, so the caller learns the outcome
    // from the return value.
    EXPECT_TRUE(engine().testSpeak(QStringLiteral("Voice check."), &reason));
    ASSERT_EQ(voice().lines.size(), 1);
    EXPECT_EQ(voice().lines[0].tier, 2);
    voice().finish();

    SoundEngine::instance().setMuted(true);
    EXPECT_FALSE(engine().testSpeak(QStringLiteral("Voice check."), &reason));
    EXPECT_EQ(reason, QStringLiteral("sound is muted"));
    SoundEngine::instance().setMuted(false);

    // The voice's own reason is passed on when it gives one; with an empty reason the engine
    // supplies a general text. None of the refused attempts reaches the voice, so one line remains
    // recorded.
    voice().available = false;
    voice().reason = QStringLiteral("device gone");
    EXPECT_FALSE(engine().testSpeak(QStringLiteral("Voice check."), &reason));
    EXPECT_EQ(reason, QStringLiteral("device gone"));
    voice().reason.clear();
    EXPECT_FALSE(engine().testSpeak(QStringLiteral("Voice check."), &reason));
    EXPECT_EQ(reason, QStringLiteral("no speech voice available"));
    EXPECT_EQ(voice().lines.size(), 1);
}

TEST_F(SquawkEngineTest, PickLineNeverRepeatsTheVariantSaidLast)
{
    QString last;
    // Only neighbours are compared, since a variant may return later. The first pass compares with
    // an empty string, which the check above it makes harmless.
    for (int i = 0; i < 60; ++i) {
        const QString line = engine().pickLine(QStringLiteral("RTH_AM"));
        ASSERT_FALSE(line.isEmpty());
        EXPECT_NE(line, last) << i;
        last = line;
    }
    EXPECT_TRUE(engine().pickLine(QStringLiteral("NO_SUCH_MARK")).isEmpty());
}

TEST_F(SquawkEngineTest, SessionMarkWithTheSquawkOffStillSignalsAndIsLogged)
{
    reloadWith(SquawkEngine::kEnabledKey, false);
    // The spy has to exist before the marks are announced, as it records only signals sent after
    // it connects.
    QSignalSpy marks(&engine(), &SquawkEngine::sessionMarkReached);
    engine().announceSessionMark(QStringLiteral("RTH_AM"), QStringLiteral("Cash open."));
    // A mark without variants uses the text passed in, so the log entry can be compared exactly.
    // The entry for RTH_AM is checked by lane alone.
    engine().announceSessionMark(QStringLiteral("NO_VARIANTS"), QStringLiteral("Settlement."));
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0][0].toString(), QStringLiteral("RTH_AM"));
    // The log is one shared instance and may hold earlier entries, so the two new ones are found
    // from its end.
    const int count = CalloutLog::instance().count();
    ASSERT_GE(count, 2);
    EXPECT_EQ(CalloutLog::instance().entry(count - 2).lane, QStringLiteral("session"));
    const CalloutLog::Entry& entry = CalloutLog::instance().entry(count - 1);
    EXPECT_EQ(entry.lane, QStringLiteral("session"));
    EXPECT_EQ(entry.text, QStringLiteral("Settlement."));
    EXPECT_EQ(engine().pendingCount(), 0);
    EXPECT_TRUE(rig->drain().isEmpty());
}

// -- settings and voice --

TEST_F(SquawkEngineTest, StoredSettingsAreClampedIntoTheirRanges)
{
    // Text that is not a number reads as 0 and is then clamped: "fast" gives the lower limit of
    // 50, not the default. "nan" needs care, because NaN fails every ordered comparison and would
    // slip through a plain range check; it has to load as 0.
    const struct {
        const char* key;
        QVariant stored;
        std::function<double(SquawkEngine&)> read;
        double loaded;
    } cases[] = {
        {SquawkEngine::kRateCapKey, 10, [](SquawkEngine& e) { return e.rateCapMs(); }, 50},
        {SquawkEngine::kRateCapKey, 90000, [](SquawkEngine& e) { return e.rateCapMs(); }, 60000},
        {SquawkEngine::kRateCapKey, QStringLiteral("fast"), [](SquawkEngine& e) { return e.rateCapMs(); }, 50},
        {SquawkEngine::kDebounceKey, -5, [](SquawkEngine& e) { return e.debounceMs(); }, 0},
        {SquawkEngine::kMaxAgeKey, 500, [](SquawkEngine& e) { return e.maxAgeMs(); }, 1000},
        {SquawkEngine::kCooldownScaleKey, 12.5, [](SquawkEngine& e) { return e.cooldownScale(); }, 10.0},
        {SquawkEngine::kCooldownScaleKey, QStringLiteral("nan"), [](SquawkEngine& e) { return e.cooldownScale(); }, 0},
        {SquawkEngine::kVoiceRateKey, -15, [](SquawkEngine& e) { return e.voiceRate(); }, -10},
        {SquawkEngine::kVoiceVolumeKey, 150, [](SquawkEngine& e) { return e.voiceVolume(); }, 100},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so that a key stored by the row before cannot affect this one.
        testing_support::TestSettings().clear();
        reloadWith(c.key, c.stored);
        EXPECT_EQ(c.read(engine()), c.loaded) << c.key << " = " << c.stored.toString().toStdString();
    }
    testing_support::TestSettings().clear();
    engine().reloadSettings();
    EXPECT_EQ(voice().volume, 85) << "the voice gets the loaded volume";
}

TEST_F(SquawkEngineTest, StaleNeuralModeIsMigratedToAutoOnce)
{
    const std::string line =
        "SquawkEngine: migrated stale squawk/voice=neural → auto (branded ship voice is now the default; re-pick "
        "neural in Settings to override)";
    // The rig's own first load marked the migration done through the settings writer.
    waitForSettingsBehind();
    // Removing the mark makes the engine look like one that has never migrated. The wait comes
    // first because a write still on its way could put the mark back.
    testing_support::TestSettings().remove(QLatin1String(SquawkEngine::kVoiceMigratedKey));
    reloadWith(SquawkEngine::kVoiceKey, QStringLiteral("NEURAL"));
    // The migration is written by the settings writer.
    waitForSettingsBehind();
    // Read from the store and not from the engine, to prove that the change outlives the session.
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(SquawkEngine::kVoiceKey)).toString(), QStringLiteral("auto"));
    EXPECT_TRUE(testing_support::TestSettings().value(QLatin1String(SquawkEngine::kVoiceMigratedKey)).toBool());
    EXPECT_EQ(engine().voiceMode(), QStringLiteral("auto"));
    // The mark is now set, so the same stored value counts as the user's choice. The log is read
    // only after this second load, so a repeated migration would show up there.
    reloadWith(SquawkEngine::kVoiceKey, QStringLiteral("neural"));
    EXPECT_EQ(engine().voiceMode(), QStringLiteral("neural")) << "a later pick is kept";
    const std::string log = logText();
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once";
    // A mode the engine does not know falls back to auto.
    reloadWith(SquawkEngine::kVoiceKey, QStringLiteral("espeak"));
    EXPECT_EQ(engine().voiceMode(), QStringLiteral("auto"));
}

TEST_F(SquawkEngineTest, ModeDecidesTheVoiceMadeAndAnOutsideVoiceStays)
{
    // The engine replaces voices it made itself when the mode changes, but not one handed to it.
    reloadWith(SquawkEngine::kVoiceKey, QStringLiteral("sapi"));
    EXPECT_EQ(engine().activeVoice(), rig->voice) << "a test voice survives a mode change";
    engine().setVoice(nullptr);
    EXPECT_EQ(engine().voiceStatus(), QStringLiteral("Windows SAPI (forced; starts on first callout)"));
    // Asking for the active voice is what creates it, which is why the status text differs before
    // and after this line.
    auto* sapi = qobject_cast<SapiTtsVoice*>(engine().activeVoice());
    ASSERT_NE(sapi, nullptr);
    EXPECT_EQ(engine().voiceStatus(), QStringLiteral("Windows SAPI"));
    QString reason;
    EXPECT_FALSE(sapi->isAvailable(&reason));
    EXPECT_EQ(reason, QString::fromUtf8(SapiTtsVoice::kHeadlessReason));

    // Here no voice is cleared by hand: the SAPI voice was made by the engine, so the mode change
    // alone replaces it.
    reloadWith(SquawkEngine::kVoiceKey, QStringLiteral("auto"));
    // Only the start is compared, because the text goes on with the reason the neural voice is
    // unavailable.
    EXPECT_TRUE(engine().voiceStatus().startsWith(QStringLiteral(
        "Ship voice — branded pre-rendered clips (starts on first callout; neural fallback unavailable: ")))
        << engine().voiceStatus().toStdString();
    EXPECT_NE(qobject_cast<ConcatTtsVoice*>(engine().activeVoice()), nullptr);
    EXPECT_EQ(engine().voiceStatus(),
              QStringLiteral("Ship voice — branded pre-rendered clips (neural fallback for off-vocab lines)"));
    engine().setVoice(nullptr);
}

TEST_F(SquawkEngineTest, FailedNeuralVoiceMadeByTheEngineFallsBackToTheSystemVoiceOnce)
{
    reloadWith(SquawkEngine::kVoiceKey, QStringLiteral("neural"));
    engine().setVoice(nullptr);
    auto* neural = qobject_cast<NeuralTtsVoice*>(engine().activeVoice());
    ASSERT_NE(neural, nullptr);
    // The failure is set by hand, which spares the test a real helper process. The status reports
    // it before any callout has caused the switch.
    neural->failed = true;
    neural->failReason = QStringLiteral("speech helper crashed twice — neural voice disabled for this session");
    EXPECT_EQ(engine().voiceStatus(),
              QStringLiteral("Neural voice FAILED (speech helper crashed twice — neural voice disabled for this "
                             "session) — callouts fall back to Windows SAPI"));
    engine().announceReject(QString());
    // The switch to SAPI happens when the engine next tries to speak, so the pump has to run past
    // the reject's debounce.
    rig->runUntil(1000);
    EXPECT_NE(qobject_cast<SapiTtsVoice*>(engine().activeVoice()), nullptr);
    // The second callout runs with SAPI already in place. It must leave the counter alone, as
    // nothing is spoken headless, and must not log the fallback again.
    const int said = engine().utteranceCount();
    engine().announceFeedState(QStringLiteral("IBKR"), 1);
    rig->runUntil(5000);
    EXPECT_EQ(engine().utteranceCount(), said) << "headless: the system voice says nothing";
    const std::string line =
        "SquawkEngine: neural voice failed (speech helper crashed twice — neural voice disabled for this session) — "
        "falling back to SAPI";
    const std::string log = logText();
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(line, first + 1), std::string::npos);
    // News of a model makes the engine look again, but with no model on disk it must not return to
    // the failed voice.
    engine().onModelReady();
    EXPECT_NE(qobject_cast<SapiTtsVoice*>(engine().activeVoice()), nullptr) << "no model on disk: the fallback holds";
    engine().setVoice(nullptr);
}

// A forced mode is the user's pick: it never falls back to another voice. (The default
// voice's own fallback is in ClipVoiceTest.)
TEST_F(SquawkEngineTest, AForcedNeuralVoiceNeverFallsBackToTheSystemVoice)
{
    auto* system = new testing_support::RecordingTtsVoice;
    // Shared, so that the copy of the pointer held by the stored factory and this test see the
    // same count.
    const auto made = std::make_shared<int>(0);
    engine().setSystemVoiceFactory([system, made] {
        ++*made;
        return system;
    });
    reloadWith(SquawkEngine::kVoiceKey, QStringLiteral("neural"));
    engine().setVoice(nullptr);
    ASSERT_NE(qobject_cast<NeuralTtsVoice*>(engine().activeVoice()), nullptr);
    // Unlike in the test before, the voice is not marked as failed here. A full minute passes with
    // a fill requested, and the factory must still not have been called.
    engine().announceFill(QStringLiteral("NQ"), true, 1, 21000.0, 0.25);
    rig->runUntil(60000);
    EXPECT_EQ(*made, 0);
    EXPECT_NE(qobject_cast<NeuralTtsVoice*>(engine().activeVoice()), nullptr);
    engine().setVoice(nullptr);
    // The factory holds a raw pointer to the voice, so it is removed before the voice is deleted.
    // The test may delete it because the engine never received it.
    engine().setSystemVoiceFactory({});
    delete system;
}

TEST_F(SquawkEngineTest, BrandedCheckPassesEveryEnglishLineOnly)
{
    EXPECT_TRUE(engine().canSpeakBranded(QStringLiteral("Clean fill.")));
    testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QStringLiteral("de"));
    // The language is cached, so the stored key takes effect only after this reset.
    detail::resetTranslationStateForTesting();
    EXPECT_FALSE(engine().canSpeakBranded(QStringLiteral("Clean fill."))) << "a test voice is no clip voice";
    // Now the engine makes its own clip voice, and the answer is still no, because that voice has
    // no clip for the German line.
    engine().setVoice(nullptr);
    reloadWith(SquawkEngine::kVoiceKey, QStringLiteral("auto"));
    EXPECT_FALSE(engine().canSpeakBranded(QStringLiteral("Clean fill."))) << "no clips resolve yet";
    // The key is removed before the reset, so the next lookup finds English again; the translation
    // state is shared by the tests in this process.
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
    engine().setVoice(nullptr);
}

TEST_F(SquawkEngineTest, MinimalModeTurnsTheSquawkOffWhateverTheSwitch)
{
    testing_support::TestSettings().setValue(QStringLiteral("ui/minimal_mode"), true);
    // No reload comes before this check: the mode is looked up on each query, so a change shows at
    // once in both directions.
    EXPECT_FALSE(engine().isEnabled());
    engine().reloadSettings();  // as the shell does when it switches the mode
    engine().announceReject(QString());
    // Stricter than the master switch, which lets a read-back through; in minimal mode even that
    // stays unsaid.
    engine().readBack(QStringLiteral("Copy."));
    EXPECT_TRUE(rig->drain().isEmpty());
    testing_support::TestSettings().setValue(QStringLiteral("ui/minimal_mode"), false);
    EXPECT_TRUE(engine().isEnabled());
    engine().reloadSettings();
}

} // namespace
} // namespace veltrane
