// The one-second session clock: the session chip, its countdown and flash, the spoken
// marks of the trading day, the sound damping, the 18:00 New York day roll of the ladders
// and the DAY and DD figures.
#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "panels/framework/AliveLayerWidget.h"
#include "services/LogRing.h"
#include "services/Logger.h"
#include "settings/DisplayZone.h"
#include "shell/PositionBook.h"
#include "shell/ShellStatusStripState.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "voice/CalloutLog.h"
#include "voice/SquawkEngine.h"

#include "LogTestSupport.h"
#include "ShellTestSupport.h"

#include <QLabel>
#include <QScopeGuard>
#include <QSettings>
#include <QTimeZone>

#include <memory>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// The zone carries the New York offset, so a test can give plain wall-clock hours on either side
// of a clock change: 5 March 2024 is five hours behind UTC, 4 July 2024 four.
QDateTime clockNewYorkAt(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone("America/New_York"));
}

// Each test builds its own shell with makeShell and moves time only through tickAt. The sound
// engine, the trade store and the squawk engine are singletons that outlive a test, so SetUp and
// TearDown clear what the tests read from them.
class SessionClockTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Cues raised by an earlier test would otherwise satisfy cueRaised here.
        SoundEngine::instance().clearRaisedEvents();
        TradeStore::instance().clearTradesForTests();
        // The lambda captures this fixture and has no receiver object that would end the
        // connection by itself, so the handle is kept for TearDown. Without the disconnect, a mark
        // spoken in a later test would write into a destroyed vector.
        connection = QObject::connect(&SquawkEngine::instance(), &SquawkEngine::sessionMarkReached,
                                      [this](const QString& mark) { marks.push_back(mark.toStdString()); });
    }
    void TearDown() override
    {
        QObject::disconnect(connection);
        // The shell goes while the base fixture's set-up still stands, hence before
        // ShellFixture::TearDown.
        shell.reset();
        TradeStore::instance().clearTradesForTests();
        ShellFixture::TearDown();
    }

    // A shell without its start-up road, its strip built, the main chart on `symbol` ("" for none).
    void makeShell(const char* symbol)
    {
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        if (!shell->stripState->feedChip)
            shell->buildStatusStrip();
        // With the real timer stopped, a tick at the machine's own time cannot slip in between two
        // tickAt calls and change the remembered phase or trade date.
        shell->stripState->sessionClockTimer->stop();
        // An empty symbol leaves the shell without a chart, which puts the chip on the cash clock.
        // The pointer must not be null, since its first character is read.
        if (*symbol) {
            shell->onAddChartCanvasV3Panel();
            ASSERT_NE(shell->chartCanvas, nullptr);
            shell->chartCanvas->setSymbol(QString::fromLatin1(symbol));
        }
    }

    // Runs one tick synchronously, so its effects can be checked on the next line. Ticks must
    // follow makeShell, and the first one on a new shell only sets the state that later ticks are
    // compared with.
    void tickAt(const QDateTime& at)
    {
        ASSERT_TRUE(at.isValid());
        const int64_t ms = at.toMSecsSinceEpoch();
        // The milliseconds are captured by value: the clock stays installed after this function
        // returns and keeps giving the same moment until the next tickAt.
        shell->stripState->livenessClock = [ms] { return ms; };
        shell->tickSessionClock();
    }

    QString chipText() const { return shell->sessionPhaseLabel->text(); }
    QString chipStyle() const { return shell->sessionPhaseLabel->styleSheet(); }
    QString chipTip() const { return shell->sessionPhaseLabel->toolTip(); }

    // Tells whether the cue was raised at some point since SetUp cleared the list, not whether the
    // last tick raised it.
    bool cueRaised(SoundEvent event) const { return SoundEngine::instance().raisedEvents().contains(event); }

    std::unique_ptr<MainShellWindow> shell;
    std::vector<std::string> marks;
    QMetaObject::Connection connection;
};

// Three ticks cover the change: 09:29:30 is still before the open, 09:30:00 crosses it, and
// 09:30:01 shows what remains once the crossing tick is over.
TEST_F(SessionClockTest, CashOpenSoundsSpeaksAndFlashesTheChipOnce)
{
    makeShell("AAPL");
    tickAt(clockNewYorkAt(2024, 3, 5, 9, 29, 30));
    EXPECT_EQ(chipText(), QStringLiteral("PRE"));
    EXPECT_EQ(chipStyle(), QStringLiteral("color:#f59e0b;font-weight:600;"));
    // Thirty seconds are left until 09:30, and the countdown shows whole minutes rounded down,
    // hence 0h 0m rather than 0h 1m.
    EXPECT_EQ(chipTip(), QStringLiteral("PRE — next change in 0h 0m (cash clock)"));
    EXPECT_TRUE(marks.empty()) << "the first tick only remembers the sub-phase";
    EXPECT_FLOAT_EQ(SoundEngine::instance().damping(), 0.85f);

    tickAt(clockNewYorkAt(2024, 3, 5, 9, 30));
    EXPECT_EQ(chipText(), QStringLiteral("RTH"));
    EXPECT_EQ(chipStyle(),
              QStringLiteral("color:#0e1014;background:#22c55e;font-weight:700;border-radius:0;padding:0 5px;"));
    EXPECT_TRUE(cueRaised(SoundEvent::session_cash_open));
    // The same change has three spellings: the mark carries the sub-phase name RTH_AM, the alive
    // layer shows it with a space, and the chip shows only RTH.
    EXPECT_EQ(marks, std::vector<std::string>{"RTH_AM"});
    // A fatal check, because back() on an empty log is undefined.
    ASSERT_FALSE(CalloutLog::instance().entries().empty());
    EXPECT_EQ(CalloutLog::instance().entries().back().lane, QStringLiteral("session"));
    EXPECT_FALSE(CalloutLog::instance().entries().back().text.isEmpty());
    EXPECT_EQ(shell->aliveLayer->phase, QStringLiteral("RTH AM"));
    EXPECT_FLOAT_EQ(SoundEngine::instance().damping(), 1.0f);

    tickAt(clockNewYorkAt(2024, 3, 5, 9, 30, 1));
    EXPECT_EQ(chipStyle(), QStringLiteral("color:#22c55e;font-weight:600;")) << "the flash lasts one tick";
    EXPECT_EQ(marks.size(), 1u);
}

// The chip reads the main chart's instrument's own session from the catalogue: a perpetual
// trades around the clock, a future by the Globex week, a stock by the cash day.
TEST_F(SessionClockTest, TheChipReadsTheSessionOfTheChartsInstrument)
{
    struct Case {
        const char* name;
        const char* symbol;
        QDateTime at;
        const char* chip;
    };
    // 4 January 2027 is a Monday and 9 January a Saturday. 03:48 and 04:01 lie on either side of
    // the 04:00 cash pre-market, which must move the stock's chip and leave the perpetual's alone.
    const Case cases[] = {
        {"a perpetual before the cash pre-market", "BTC-PERP", clockNewYorkAt(2027, 1, 4, 3, 48), "24/7"},
        {"a perpetual in the cash pre-market", "ETH-PERP", clockNewYorkAt(2027, 1, 4, 4, 1), "24/7"},
        {"a perpetual on a Saturday", "BTC-PERP", clockNewYorkAt(2027, 1, 9, 12, 0), "24/7"},
        {"a future overnight", "ES", clockNewYorkAt(2027, 1, 4, 3, 48), "GLOBEX"},
        {"a future on a Saturday", "NQ", clockNewYorkAt(2027, 1, 9, 12, 0), "CLOSED"},
        {"a stock before its pre-market", "AAPL", clockNewYorkAt(2027, 1, 4, 3, 48), "CLOSED"},
        {"a stock in its pre-market", "AAPL", clockNewYorkAt(2027, 1, 4, 4, 1), "PRE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new shell for each case, so no case is judged against the phase remembered from the
        // previous instrument.
        makeShell(c.symbol);
        tickAt(c.at);
        EXPECT_EQ(chipText(), QString::fromLatin1(c.chip));
        // Compares two truth values: the tooltip must lack a countdown exactly when the chip reads
        // 24/7. A missing countdown on a stock fails just as an extra one on a perpetual does.
        EXPECT_EQ(std::string(c.chip) == "24/7", !chipTip().contains(QLatin1String("next change")))
            << chipTip().toStdString();
        // The second tick takes the path with a remembered phase. The minute added crosses no
        // boundary in the cases above (03:48 to 03:49, 04:01 to 04:02), so the chip must not move.
        tickAt(c.at.addSecs(60));
        EXPECT_EQ(chipText(), QString::fromLatin1(c.chip)) << "a minute on";
    }
}

// A future off the Globex week keeps its exchange's own hours on the chip: the grains'
// midday break, Frankfurt's day for the DAX future, and the countdown to its next change.
TEST_F(SessionClockTest, TheChipKeepsEachFuturesOwnHoursAndBreaks)
{
    struct Case {
        const char* name;
        const char* symbol;
        QDateTime at;
        const char* chip;
        const char* tip;
    };
    // Takes the time in the exchange's own zone, so the table can be read against exchange hours.
    // The year is always 2027.
    const auto in = [](const char* zone, int month, int day, int hour, int minute) {
        return QDateTime(QDate(2027, month, day), QTime(hour, minute), QTimeZone(zone));
    };
    // The countdowns follow from the local hours. Corn at 08:00 waits for 08:30, and at 09:00 it
    // runs until 13:20, 4h 20m later. The DAX future at 21:30 has half an hour left until 22:00,
    // and at 22:30 it waits for 01:10 the next day, 2h 40m on. ZCH7 shows that a dated contract
    // takes the hours of its root.
    const Case cases[] = {
        {"corn on its midday break", "ZC", in("America/Chicago", 1, 5, 8, 0), "CLOSED",
         "CLOSED — next change in 0h 30m (futures clock)"},
        {"corn in its day session", "ZCH7", in("America/Chicago", 1, 5, 9, 0), "RTH",
         "RTH — next change in 4h 20m (futures clock)"},
        {"the DAX future late in its day", "FDAX", in("Europe/Berlin", 1, 5, 21, 30), "POST",
         "POST — next change in 0h 30m (futures clock)"},
        {"the DAX future after its close", "FDAX", in("Europe/Berlin", 1, 5, 22, 30), "CLOSED",
         "CLOSED — next change in 2h 40m (futures clock)"},
        {"the perpetual on a Sunday", "BTC-PERP", in("America/New_York", 1, 10, 12, 0), "24/7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeShell(c.symbol);
        tickAt(c.at);
        EXPECT_EQ(chipText().toStdString(), c.chip);
        // An empty tip means that the case does not check the tooltip.
        if (*c.tip)
            EXPECT_EQ(chipTip().toStdString(), c.tip);
    }
}

TEST_F(SessionClockTest, FuturesSettleOnFridayAndCountDownToSundaysReopen)
{
    makeShell("ES");
    // Not the Friday before a clock change: that weekend is an hour shorter.
    tickAt(clockNewYorkAt(2024, 3, 15, 16, 59));
    EXPECT_EQ(chipText(), QStringLiteral("POST"));
    EXPECT_EQ(chipTip(), QStringLiteral("POST — next change in 0h 1m (futures clock)"));

    // From Friday 17:00 to Sunday 18:00 is two days and one hour, hence 49h. The hours are not
    // folded into days.
    tickAt(clockNewYorkAt(2024, 3, 15, 17, 0));
    EXPECT_EQ(chipText(), QStringLiteral("CLOSED"));
    EXPECT_EQ(chipTip(), QStringLiteral("CLOSED — next change in 49h 0m (futures clock)"));
    EXPECT_EQ(marks, std::vector<std::string>{"SETTLEMENT"});
    ASSERT_FALSE(CalloutLog::instance().entries().empty());
    EXPECT_EQ(CalloutLog::instance().entries().back().lane, QStringLiteral("session"));
    EXPECT_TRUE(cueRaised(SoundEvent::session_settle));
    // The damping follows the phase: 0.45 when closed, against 0.65 in the overnight session, 0.85
    // in the pre-market and 1.0 in cash hours, as the other tests here check.
    EXPECT_FLOAT_EQ(SoundEngine::instance().damping(), 0.45f);
}

TEST_F(SessionClockTest, TheChipReadsInTheTradersLanguageAndTheSettlementStillSounds)
{
    setLanguage(QStringLiteral("fr"));
    // The language is global to the process. The guard puts English back however the test ends, so
    // that later tests still find the English texts they compare with.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    makeShell("ES");
    tickAt(clockNewYorkAt(2024, 3, 15, 16, 59));
    tickAt(clockNewYorkAt(2024, 3, 15, 17, 0));
    EXPECT_EQ(chipText(), QStringLiteral("FERMÉ"));
    EXPECT_EQ(chipTip(), QStringLiteral("FERMÉ — prochain changement dans 49 h 0 min (horloge des futures)"));
    EXPECT_EQ(marks, std::vector<std::string>{"SETTLEMENT"}) << "the phases are told apart by their own names";
    EXPECT_TRUE(cueRaised(SoundEvent::session_settle));
}

TEST_F(SessionClockTest, TheClockShowsTheDisplayZone)
{
    // 09:30:15 in New York on this date is 14:30:15 UTC, and five and a half hours more give
    // 20:00:15 in Kolkata. The local case depends on the machine's zone, so only its suffix can be
    // checked.
    const struct {
        const char* mode;
        const char* zone;
        const char* text;  // "" where only the label is fixed
        const char* suffix;
    } cases[] = {
        {"exchange", "", "09:30:15 ET", " ET"},
        {"custom", "Asia/Kolkata", "20:00:15 UTC+5:30", " UTC+5:30"},
        {"local", "", "", " LOC"},
    };
    makeShell("");
    for (const auto& c : cases) {
        testing_support::TestSettings().setValue(QLatin1String(kDisplayTzModeKey), QLatin1String(c.mode));
        // Written even when empty, so the zone of the custom case does not stay behind for the
        // local one.
        testing_support::TestSettings().setValue(QLatin1String(kDisplayTzIanaKey), QLatin1String(c.zone));
        // The preferences have to be applied after both values are written and before the tick,
        // since it is the tick that writes the label.
        applyDisplayZonePreferences();
        tickAt(clockNewYorkAt(2024, 3, 5, 9, 30, 15));
        if (*c.text) {
            EXPECT_EQ(shell->clockLabel->text(), QLatin1String(c.text)) << c.mode;
        }
        EXPECT_TRUE(shell->clockLabel->text().endsWith(QLatin1String(c.suffix))) << c.mode;
    }
    // Puts the exchange mode back and applies it, because the display zone outlasts this shell.
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeExchange));
    applyDisplayZonePreferences();
}

TEST_F(SessionClockTest, GlobexChipTakesThePalettesPositiveColour)
{
    makeShell("NQ");
    tickAt(clockNewYorkAt(2024, 3, 5, 21, 0));
    EXPECT_EQ(chipText(), QStringLiteral("GLOBEX"));
    // The colour is taken from the palette at run time, so this check follows a palette change,
    // unlike the fixed colours expected for PRE and RTH.
    EXPECT_EQ(chipStyle(), QStringLiteral("color:%1;font-weight:600;").arg(uiPalette().positive.name()));
    EXPECT_FLOAT_EQ(SoundEngine::instance().damping(), 0.65f);
}

// One run of the clock: the moments to tick at, in order, and the exact marks expected from them.
// The name becomes part of the test's name, so it must be unique and made of letters and digits
// only.
struct MarkCase {
    const char* name;
    const char* symbol;
    std::vector<QDateTime> ticks;
    std::vector<std::string> marks;
};

class SessionMarksTest : public SessionClockTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(SessionMarksTest, TicksSpeakTheMarksTheyPass)
{
    // One shell serves the whole list, so each tick is compared with the one before it. The
    // comparison below is exact: a repeated, missing or reordered mark fails.
    makeShell(GetParam().symbol);
    for (const QDateTime& at : GetParam().ticks)
        tickAt(at);
    EXPECT_EQ(marks, GetParam().marks);
}

// Marks are found in the interval between two ticks, not at an exact minute: 17:59 is minute 17 ×
// 60 + 59 = 1079 and 18:31 is 1111, so one tick passes two marks and speaks both in order. The
// holiday case ticks again at 04:01 to show that the notice is not repeated. In the last case the
// tick at 13:00 adds nothing, which leaves three marks from five ticks. Stocks settle at 20:00,
// three hours after the futures' 17:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionMarksTest,
    ::testing::Values(
        // A stalled GUI thread: minutes 1079 and 1111 on two ticks.
        MarkCase{"StallPastTheReopenSpeaksBothGlobexMarks",
                 "ES",
                 {clockNewYorkAt(2024, 3, 5, 17, 59), clockNewYorkAt(2024, 3, 5, 18, 31)},
                 {"GLOBEX_OPEN", "GLOBEX_RANGE"}},
        MarkCase{"FirstTickSpeaksNothing", "ES", {clockNewYorkAt(2024, 3, 5, 18, 0)}, {}},
        MarkCase{"LondonOpen", "ES", {clockNewYorkAt(2024, 3, 5, 2, 59), clockNewYorkAt(2024, 3, 5, 3, 0)}, {"LONDON"}},
        MarkCase{"StocksHearNoOvernightMarks",
                 "AAPL",
                 {clockNewYorkAt(2024, 3, 5, 17, 59), clockNewYorkAt(2024, 3, 5, 18, 31), clockNewYorkAt(2024, 3, 5, 19, 0)},
                 {}},
        MarkCase{"StocksSettleAt2000", "AAPL", {clockNewYorkAt(2024, 3, 8, 19, 59), clockNewYorkAt(2024, 3, 8, 20, 0)},
                 {"SETTLEMENT"}},
        // Independence Day 2024 is a Thursday.
        MarkCase{"HolidayNoticeInsteadOfUsPreForFutures",
                 "ES",
                 {clockNewYorkAt(2024, 7, 4, 3, 59), clockNewYorkAt(2024, 7, 4, 4, 0), clockNewYorkAt(2024, 7, 4, 4, 1)},
                 {"HOLIDAY"}},
        MarkCase{"HolidayNoticeOnTheCashClock", "", {clockNewYorkAt(2024, 7, 4, 3, 59), clockNewYorkAt(2024, 7, 4, 4, 0)},
                 {"HOLIDAY"}},
        MarkCase{"UsPreOnAnOrdinaryNight", "ES", {clockNewYorkAt(2024, 3, 5, 3, 59), clockNewYorkAt(2024, 3, 5, 4, 0)},
                 {"US_PRE"}},
        MarkCase{"LunchAndLastHour",
                 "",
                 {clockNewYorkAt(2024, 3, 5, 11, 59), clockNewYorkAt(2024, 3, 5, 12, 0), clockNewYorkAt(2024, 3, 5, 13, 0),
                  clockNewYorkAt(2024, 3, 5, 15, 0), clockNewYorkAt(2024, 3, 5, 16, 0)},
                 {"LUNCH", "LAST_HOUR", "POST"}}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

TEST_F(SessionClockTest, SwitchingTheChartToAStockSpeaksTheNewSubPhase)
{
    makeShell("ES");
    tickAt(clockNewYorkAt(2024, 3, 5, 5, 0));
    EXPECT_EQ(chipText(), QStringLiteral("GLOBEX"));
    shell->chartCanvas->setSymbol(QStringLiteral("AAPL"));
    // Only one second passes, so no time mark lies between the ticks. The mark comes from the
    // sub-phase itself, which differs from the remembered one because the instrument changed.
    tickAt(clockNewYorkAt(2024, 3, 5, 5, 0, 1));
    EXPECT_EQ(chipText(), QStringLiteral("PRE"));
    EXPECT_EQ(marks, std::vector<std::string>{"PRE"});
    EXPECT_TRUE(cueRaised(SoundEvent::session_pre_open));
}

TEST_F(SessionClockTest, The1800TickRollsEveryLadderIntoTheNewTradeDay)
{
    // The ring is shared by the process, so it is emptied first: the search at the end must find
    // this test's line and not an older one.
    testing_support::clearLogRing();
    initLogging();
    makeShell("ES");
    auto* ladder = new DomV2Window(nullptr, shell.get());
    ladder->setSymbol(QStringLiteral("ES"));
    const int64_t before = clockNewYorkAt(2024, 3, 5, 17, 59, 59).toMSecsSinceEpoch();
    // Stamps the print one second before the roll, so it belongs to the trade day that is about to
    // end.
    setDepthClockMs(before);
    ladder->ingestTrade(QStringLiteral("ES"), 5000.0, 2, true);
    // The print must have produced a VWAP, or the zero expected after 18:00 would prove nothing.
    ASSERT_GT(ladder->parts().prints.sessionVwap(), 0);

    tickAt(clockNewYorkAt(2024, 3, 5, 17, 59, 59));
    EXPECT_GT(ladder->parts().prints.sessionVwap(), 0) << "the first tick only remembers the trade date";
    EXPECT_EQ(shell->tradeDockState->ladderTradeDate, QDate(2024, 3, 5));

    // One second later on the clock, but already the next trade day: 18:00 on 5 March belongs to 6
    // March.
    tickAt(clockNewYorkAt(2024, 3, 5, 18, 0));
    EXPECT_EQ(ladder->parts().prints.sessionVwap(), 0);
    EXPECT_EQ(shell->tradeDockState->ladderTradeDate, QDate(2024, 3, 6));
    EXPECT_NE(renderLogRing().text.find(
                  "DOM day-roll: session stats reset at the 18:00-ET reopen (trade day 2024-03-06)"),
              std::string::npos);
    // The depth clock is global too, and a value left here would reach later tests.
    setDepthClockMs(0);
    // Logging started here would keep writing to this test's file for later tests.
    shutdownLogging();
}

// Builds a closed trip that opened one minute before its close. Net and gross are equal, so no fee
// can shift the expected sums; the account and the close time are what the day's figures select
// by.
JournalTrade clockClosedTrade(int64_t id, const char* account, int64_t closeMs, double net)
{
    JournalTrade trade;
    trade.id = id;
    trade.account = QString::fromLatin1(account);
    trade.symbol = QStringLiteral("ES");
    trade.direction = 1;
    trade.openMs = closeMs - 60000;
    trade.closeMs = closeMs;
    trade.netPnl = net;
    trade.grossPnl = net;
    return trade;
}

TEST_F(SessionClockTest, DayAndDrawdownLeaveTheDrillsOut)
{
    makeShell("ES");
    const QDateTime now = clockNewYorkAt(2024, 3, 5, 14, 0);
    const int64_t nowMs = now.toMSecsSinceEpoch();
    const int64_t midnight = now.toLocalTime().date().startOfDay().toMSecsSinceEpoch();
    // Takes the later of the machine's local midnight and the 18:00 roll. Trades placed after it
    // fall in the current day by either measure, whatever zone the test machine uses.
    const int64_t base = std::max<int64_t>(midnight, tradeDayStartMs(nowMs));
    constexpr int64_t kMinute = 60000;
    TradeStore& store = TradeStore::instance();
    // Lies one minute before the trade day starts. Counted by mistake, it would turn DAY from -30
    // into +270.
    store.storeTrade(clockClosedTrade(1, "PAPER", tradeDayStartMs(nowMs) - kMinute, 300.0)); // the day before
    store.storeTrade(clockClosedTrade(2, "PAPER", base + 10 * kMinute, 100.0));
    store.storeTrade(clockClosedTrade(3, "LIVE", base + 20 * kMinute, -150.0));
    // The account is in lower case on purpose: a drill is recognised whatever the case. Counted,
    // it would make DAY -530.
    store.storeTrade(clockClosedTrade(4, "sim", base + 25 * kMinute, -500.0)); // a drill
    store.storeTrade(clockClosedTrade(5, "PAPER", base + 30 * kMinute, 20.0));

    tickAt(now);
    const UiPalette& palette = uiPalette();
    // The running sum goes 100, -50, -30. The deepest fall from the peak is 100 - (-50) = 150, and
    // the last trade's recovery does not shrink it to 130.
    EXPECT_EQ(shell->drawdownLabel->text(), QStringLiteral("DD -$150.00"));
    EXPECT_EQ(shell->drawdownLabel->palette().color(QPalette::WindowText), palette.negative);
    EXPECT_EQ(shell->dayPnlLabel->text(), QStringLiteral("DAY -$30.00"));
    EXPECT_EQ(shell->dayPnlLabel->palette().color(QPalette::WindowText), palette.negative);
    EXPECT_EQ(shell->openPnlLabel->text(), QStringLiteral("OPEN +$0.00"));
    // A zero counts as a gain for OPEN: it takes a plus sign and the positive colour.
    EXPECT_EQ(shell->openPnlLabel->palette().color(QPalette::WindowText), palette.positive);
    EXPECT_EQ(shell->positionLabel->text(), QStringLiteral("Pos 0"));
}

TEST_F(SessionClockTest, AQuietDayShowsAMutedZeroDrawdown)
{
    makeShell("");
    tickAt(clockNewYorkAt(2024, 3, 5, 14, 0));
    EXPECT_EQ(shell->drawdownLabel->text(), QStringLiteral("DD $0.00")) << "never a negative zero";
    EXPECT_EQ(shell->drawdownLabel->palette().color(QPalette::WindowText), uiPalette().textMuted);
    // With no trades, DAY still shows a sign, while the drawdown above shows none.
    EXPECT_EQ(shell->dayPnlLabel->text(), QStringLiteral("DAY +$0.00"));
}

TEST(NewYorkTradeDayTest, TheDateAndItsStartTurnAt1800)
{
    // New York is at UTC-5 until 10 March 2024, so a day starts at 23:00 UTC; on the evening of
    // the change it is already at UTC-4 and the start is 22:00 UTC. Saturday keeps its own date
    // instead of moving on to Monday. The last case gives 22:30 UTC, which is 18:30 in New York
    // and so the next trade day.
    const struct {
        const char* name;
        QDateTime moment;
        QDate tradeDate;
        QDateTime startUtc;
    } cases[] = {
        {"one second before", clockNewYorkAt(2024, 3, 5, 17, 59, 59), QDate(2024, 3, 5),
         QDateTime(QDate(2024, 3, 4), QTime(23, 0), QTimeZone::utc())},
        {"the reopen", clockNewYorkAt(2024, 3, 5, 18, 0), QDate(2024, 3, 6),
         QDateTime(QDate(2024, 3, 5), QTime(23, 0), QTimeZone::utc())},
        {"the spring change", clockNewYorkAt(2024, 3, 10, 20, 0), QDate(2024, 3, 11),
         QDateTime(QDate(2024, 3, 10), QTime(22, 0), QTimeZone::utc())},
        {"Saturday noon", clockNewYorkAt(2024, 3, 9, 12, 0), QDate(2024, 3, 9),
         QDateTime(QDate(2024, 3, 8), QTime(23, 0), QTimeZone::utc())},
        {"given in UTC", QDateTime(QDate(2024, 7, 1), QTime(22, 30), QTimeZone::utc()), QDate(2024, 7, 2),
         QDateTime(QDate(2024, 7, 1), QTime(22, 0), QTimeZone::utc())},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(newYorkTradeDate(c.moment), c.tradeDate) << c.name;
        EXPECT_EQ(tradeDayStartMs(c.moment.toMSecsSinceEpoch()), c.startUtc.toMSecsSinceEpoch()) << c.name;
    }
}

TEST_F(SessionClockTest, TodaysPnlCountsTheDaysTripsOutsideTheDrills)
{
    const int64_t nowMs = clockNewYorkAt(2024, 3, 5, 14, 0).toMSecsSinceEpoch();
    // The calls below that take no time, such as tradeDayStartMs(), read this clock, so it must be
    // set before them.
    setTradeDayClock([nowMs] { return nowMs; });
    const int64_t start = tradeDayStartMs();
    TradeStore& store = TradeStore::instance();
    // One millisecond before the start is out, and the LIVE trade exactly at the start is in: the
    // lower bound is inclusive. With the SIM trip dropped, only -120 remains.
    store.storeTrade(clockClosedTrade(1, "PAPER", start - 1, 300.0));
    store.storeTrade(clockClosedTrade(2, "SIM", start + 1000, 500.0));
    store.storeTrade(clockClosedTrade(3, "LIVE", start, -120.0));
    // Starts at a value no count can have, so the check fails if the function leaves it unwritten.
    int count = -1;
    EXPECT_DOUBLE_EQ(todayPnlExcludingSim(&count), -120.0);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(excludeSimTradeFilter().excludeAccount == QStringLiteral("SIM"));
    EXPECT_FALSE(excludeSimTradeFilter().includeOpen);
    // The clock is global. An empty function takes the fixed moment out before the next test.
    setTradeDayClock({});
}

} // namespace
} // namespace veltrane
