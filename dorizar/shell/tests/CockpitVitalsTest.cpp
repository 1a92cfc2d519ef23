// The cockpit vitals: which trades count, the baseline of the trader's own sessions, the
// pace and size lines, and the evaluation a new trade gets from the journal.
#include "shell/CockpitVitals.h"
#include "shell/MainShellWindow.h"
#include "shell/PositionBook.h"

#include "journal/JournalRecords.h"
#include "journal/TradeStore.h"
#include "shell/ShellContextState.h"

#include "ShellTestSupport.h"

#include <QPushButton>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Tests the vitals in two layers: first the plain rules on hand-made trips, then the shell and the
// journal reader on trades stored in TradeStore. Trips of past dates become a baseline, and the
// trips of today are measured against it to give the lines shown to the trader. Every time is an
// offset from one fixed moment, so the results do not depend on the day the tests run. The store
// is shared by the whole process, so the tests that fill it clear it before and after.
constexpr int64_t kVitalsDayMs = 86'400'000;
constexpr int64_t kVitalsMinuteMs = 60'000;
// 2026-03-02 14:00 UTC, well inside a New York trade day.
constexpr int64_t kVitalsBaseMs = 1'772'460'000'000;

// A closeAfterMin of 0 or less gives an open trip, marked by a closeMs of 0. The trade date
// follows dayOffset alone and not the minute: an offset of -10 gives 20 February 2026. The minute
// should therefore stay small enough to remain within the same trade day.
VitalsTrip vitalsTrip(const char* symbol, int dayOffset, int minute, double size = 1, double net = 10,
                      int closeAfterMin = 5)
{
    VitalsTrip trip;
    trip.symbol = QLatin1String(symbol);
    trip.openMs = kVitalsBaseMs + dayOffset * kVitalsDayMs + minute * kVitalsMinuteMs;
    trip.closeMs = closeAfterMin > 0 ? trip.openMs + closeAfterMin * kVitalsMinuteMs : 0;
    trip.size = size;
    trip.netPnl = net;
    trip.tradeDate = QDate(2026, 3, 2).addDays(dayOffset);
    return trip;
}

// `sessions` trade dates of `perSession` trips, `gapMin` minutes apart.
QList<VitalsTrip> vitalsHistory(int sessions, int perSession, int gapMin, double size = 1)
{
    // The dates start ten days before the base day and run forward. More than ten sessions would
    // reach the base day itself and mix history with today's trips.
    QList<VitalsTrip> trips;
    for (int d = 0; d < sessions; ++d)
        for (int i = 0; i < perSession; ++i)
            trips.append(vitalsTrip("ES", -10 + d, i * gapMin, size));
    return trips;
}

TEST(CockpitVitalsRulesTest, OnlyTheTradersOwnTradesCount)
{
    struct Case {
        const char* name;
        const char* account;
        const char* note;
        const char* source;
        bool counted;
    };
    // A blank account is refused even though it is not empty. The note is searched for the duza's
    // phrase anywhere in it, with exact case, so the same words in lower case leave the trade
    // counted. A fill's source can rule out a trade whose account would pass.
    const Case cases[] = {
        {"a broker account", "U1234", "", "", true},
        {"empty", " ", "", "", false},
        {"the drills", "sim", "", "", false},
        {"a replay", "Replay-ES", "", "", false},
        {"the automated duza", "PAPER", "Breakout. Tavrin duza, paper.", "", false},
        {"a synthetic option leg", "PAPER", "", "SIM_THEO", false},
        {"the note's case matters", "PAPER", "tavrin duza, paper.", "", true},
    };
    for (const Case& c : cases) {
        JournalTrade trade;
        trade.account = QLatin1String(c.account);
        trade.note = QLatin1String(c.note);
        JournalFill fill;
        fill.source = QLatin1String(c.source);
        trade.entryFills.append(fill);
        EXPECT_EQ(isVitalsCountedAccount(trade), c.counted) << c.name;
    }
}

TEST(CockpitVitalsRulesTest, TheBaselineNeedsFiveSessionsAndThirtyTradesAndNeverMeasuresAcrossDates)
{
    // Six dates of six trades give 36 trades and 6 x 5 = 30 gaps. Measured across dates there
    // would be 35, and the long nights would be taken for pauses.
    const VitalsBaseline six = computeVitalsBaseline(vitalsHistory(6, 6, 30));
    EXPECT_EQ(six.sessions, 6);
    EXPECT_EQ(six.trades, 36);
    EXPECT_EQ(six.gapCount, 30) << "five gaps a date, none across dates";
    EXPECT_DOUBLE_EQ(six.medianGapMin, 30.0);
    EXPECT_TRUE(hasVitalsHistory(six));
    // Forty trades are more than enough, so it is the number of sessions alone that fails. The
    // next case turns this round: five sessions, but 30 - 1 = 29 trades.
    EXPECT_FALSE(hasVitalsHistory(computeVitalsBaseline(vitalsHistory(4, 10, 30)))) << "four sessions";
    QList<VitalsTrip> short29 = vitalsHistory(5, 6, 30);
    short29.removeLast();
    EXPECT_FALSE(hasVitalsHistory(computeVitalsBaseline(short29))) << "29 trades";
    // Three dates of seven trades give 3 x 6 = 18 gaps of ten minutes. The median is then reported
    // as 0, which stands for "not known" and not for a pace.
    EXPECT_DOUBLE_EQ(computeVitalsBaseline(vitalsHistory(3, 7, 10)).medianGapMin, 0.0) << "18 gaps are too few";

    // The input need not be sorted. With an even count the two middle values are averaged: 1, 2,
    // 3, 4 gives (2 + 3) / 2 = 2.5. An empty list gives 0.
    EXPECT_DOUBLE_EQ(vitalsMedian({3, 1, 2}), 2.0);
    EXPECT_DOUBLE_EQ(vitalsMedian({4, 1, 2, 3}), 2.5);
    EXPECT_DOUBLE_EQ(vitalsMedian({}), 0.0);
    EXPECT_EQ(vitalsNumberText(2.0000000001), QStringLiteral("2"));
    EXPECT_EQ(vitalsNumberText(1.5), QStringLiteral("1.5"));
}

TEST(CockpitVitalsRulesTest, ARunOfQuickEntriesStatesThePace)
{
    const VitalsBaseline baseline = computeVitalsBaseline(vitalsHistory(6, 6, 30));
    struct Case {
        const char* name;
        QList<int> minutes;
        bool atEntry;
        const char* line;
    };
    // In the last case the trips at 40, 42, 44 and 47 form the run: four entries in 47 - 40 = 7
    // minutes. The trip at 0 is left out, since its gap of 40 is no quicker than the usual 30. Two
    // quick entries are too few to be called a run.
    const Case cases[] = {
        {"three entries within 7 minutes", {0, 3, 7}, true, "3 entries in 7 min · your median gap 30 min"},
        {"the usual pace", {0, 30, 60}, true, ""},
        {"two quick entries are no run", {0, 2}, true, ""},
        {"the day's first entry", {0}, true, ""},
        {"a later evaluation states no pace", {0, 3, 7}, false, ""},
        {"the largest quick window", {0, 40, 42, 44, 47}, true, "4 entries in 7 min · your median gap 30 min"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<VitalsTrip> today;
        for (int minute : c.minutes)
            today.append(vitalsTrip("ES", 0, minute, 1, 10, 1));
        // The trip being judged is the newest one, at the last index. The pace is stated just at
        // the moment of entry, so the same three trips give no line when atEntry is false.
        const QStringList lines = vitalsSizeAndCadenceLines(baseline, today, today.size() - 1, c.atEntry, {});
        EXPECT_EQ(lines, *c.line ? QStringList{QString::fromUtf8(c.line)} : QStringList());
    }
    // Three entries in two minutes would be a run, but four sessions are too little history to
    // compare them with.
    EXPECT_TRUE(vitalsSizeAndCadenceLines(computeVitalsBaseline(vitalsHistory(4, 10, 30)),
                                          {vitalsTrip("ES", 0, 0), vitalsTrip("ES", 0, 1), vitalsTrip("ES", 0, 2)}, 2, true,
                                          {})
                    .isEmpty())
        << "without history nothing is stated";
}

TEST(CockpitVitalsRulesTest, SizeRightAfterALossIsMeasuredAgainstTheSizeAfterPastLosses)
{
    // Six sessions: a loss, then a trade of 2 lots; then four winners of 1 lot.
    QList<VitalsTrip> history;
    for (int d = 0; d < 6; ++d) {
        history.append(vitalsTrip("NQ", -10 + d, 0, 1, -50, 5));
        // The loss opens at minute 0 and closes at minute 5, the very moment this one opens, so
        // equal times count as "after". The winners from minute 30 on follow a win and do not
        // enter the after-loss sizes.
        history.append(vitalsTrip("NQ", -10 + d, 5, 2, 20, 5));  // opens as the loss closes
        for (int i = 0; i < 4; ++i)
            history.append(vitalsTrip("NQ", -10 + d, 30 + 30 * i, 1, 20, 5));
    }
    const VitalsBaseline baseline = computeVitalsBaseline(history);
    const VitalsSizeStats stats = baseline.bySymbol.value(QStringLiteral("NQ"));
    // Six trips on six dates make 36 sizes, 30 of one lot and 6 of two, so the overall median is
    // 1. The six two-lot trips are the ones after a loss, and their median is 2.
    EXPECT_EQ(stats.sizeCount, 36);
    EXPECT_DOUBLE_EQ(stats.medianSize, 1.0);
    EXPECT_EQ(stats.afterLossCount, 6);
    EXPECT_DOUBLE_EQ(stats.medianSizeAfterLoss, 2.0);

    const struct {
        const char* name;
        double size;
        double previousNet;
        const char* line;
    } cases[] = {
        {"three lots after a loss", 3, -40, "NQ size 3 right after a loss · your median after a loss 2"},
        {"two lots after a loss is the habit", 2, -40, ""},
        {"three lots after a win", 3, 40, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first trip closes at minute 10, when the second opens, and the second is still open.
        // Three lots exceed the after-loss median of 2 and give a line; two lots only equal it and
        // give none. After a win, size is not remarked on at all.
        const QList<VitalsTrip> today{vitalsTrip("NQ", 0, 0, 1, c.previousNet, 10), vitalsTrip("NQ", 0, 10, c.size, 0, 0)};
        EXPECT_EQ(vitalsSizeAndCadenceLines(baseline, today, 1, false, {}),
                  *c.line ? QStringList{QString::fromUtf8(c.line)} : QStringList());
    }
}

class CockpitVitalsShellTest : public testing_support::SkippedStartupShellFixture {};

TEST_F(CockpitVitalsShellTest, ATradeOpenedAtTheTradersUsualPaceStatesNothingAndAQuickRunShowsOnTheVitalsButton)
{
    TradeStore& store = TradeStore::instance();
    store.clearTradesForTests();
    // Six past sessions of six trades half an hour apart, then three entries of today within 7 minutes.
    QList<JournalTrade> trades;
    int64_t id = 1;
    // Keeps the ids running, so the id of the trade stored last is id - 1. A closeMs of 0 stores a
    // trade that is still open.
    const auto add = [&](int64_t openMs, int64_t closeMs) {
        JournalTrade trade;
        trade.id = id++;
        trade.account = QStringLiteral("PAPER");
        trade.symbol = QStringLiteral("ES");
        trade.openMs = openMs;
        trade.closeMs = closeMs;
        trade.qtyMax = 1;
        trade.netPnl = 10;
        trades.append(trade);
        store.storeTrade(trade);
    };
    for (int d = 0; d < 6; ++d)
        for (int i = 0; i < 6; ++i)
            add(kVitalsBaseMs - (10 - d) * kVitalsDayMs + i * 30 * kVitalsMinuteMs,
                kVitalsBaseMs - (10 - d) * kVitalsDayMs + i * 30 * kVitalsMinuteMs + 60000);
    add(kVitalsBaseMs, kVitalsBaseMs + 60000);
    add(kVitalsBaseMs + 3 * kVitalsMinuteMs, kVitalsBaseMs + 4 * kVitalsMinuteMs);
    add(kVitalsBaseMs + 7 * kVitalsMinuteMs, 0);
    const int64_t third = id - 1;
    // Puts the shell's clock one second after the third entry, so the entry counts as fresh.
    shell->contextState->contextClock = [] { return kVitalsBaseMs + 7 * kVitalsMinuteMs + 1000; };

    const QStringList lines = shell->evaluateCockpitVitals(third, true);
    EXPECT_EQ(lines, QStringList{QStringLiteral("3 entries in 7 min · your median gap 30 min")});
    // Of the 39 stored trades the three of today stay out of the baseline; otherwise a quick run
    // would lower the very median it is measured against.
    EXPECT_EQ(shell->vitalsBaseline.trades, 36);
    EXPECT_EQ(shell->baselineHistoryCount, 36);
    ASSERT_FALSE(shell->vitalsButton.isNull());
    EXPECT_EQ(shell->vitalsButton->text(), lines.first());
    EXPECT_TRUE(logged("Cockpit vitals baseline: 36 trades over 6 sessions, median gap 30.0 min"));
    EXPECT_TRUE(shell->evaluateCockpitVitals(third, false).isEmpty()) << "the position has not grown";

    testing_support::TestSettings().setValue(QStringLiteral("risk/vitals_enabled"), false);
    // Forgets the sizes already judged. Without this the empty answer could come from the position
    // not having grown and would prove nothing about the setting.
    shell->evaluatedSizes.clear();
    EXPECT_TRUE(shell->evaluateCockpitVitals(third, true).isEmpty()) << "switched off";
    testing_support::TestSettings().remove(QStringLiteral("risk/vitals_enabled"));
    // One millisecond past two minutes after the entry, and the pace is no longer stated. The
    // setting was removed first, so the switch is not what silences it.
    shell->contextState->contextClock = [] { return kVitalsBaseMs + 7 * kVitalsMinuteMs + 120001; };
    EXPECT_TRUE(shell->evaluateCockpitVitals(third, true).isEmpty()) << "too late for an entry";
    store.clearTradesForTests();
}

TEST_F(CockpitVitalsShellTest, AnEntryOnACurrentBaselineCopiesOnlyTodaysTripsFromTheJournal)
{
    TradeStore& store = TradeStore::instance();
    store.clearTradesForTests();
    int64_t id = 1;
    // Unlike the helper in the test above, this one takes an account, so that a drill can be
    // stored among the trader's own trades.
    const auto add = [&](int64_t openMs, int64_t closeMs, const char* account = "PAPER") {
        JournalTrade trade;
        trade.id = id++;
        trade.account = QLatin1String(account);
        trade.symbol = QStringLiteral("ES");
        trade.openMs = openMs;
        trade.closeMs = closeMs;
        trade.qtyMax = 1;
        store.storeTrade(trade);
    };
    // Forty closed trips of past days, one still held from yesterday, a drill, then two of today.
    for (int i = 0; i < 40; ++i)
        add(kVitalsBaseMs - (1 + i % 8) * kVitalsDayMs + i * kVitalsMinuteMs,
            kVitalsBaseMs - (1 + i % 8) * kVitalsDayMs + (i + 1) * kVitalsMinuteMs);
    add(kVitalsBaseMs - kVitalsDayMs + 90 * kVitalsMinuteMs, 0);
    add(kVitalsBaseMs - 2 * kVitalsDayMs, kVitalsBaseMs - 2 * kVitalsDayMs + 1000, "SIM");
    add(kVitalsBaseMs, kVitalsBaseMs + kVitalsMinuteMs);
    add(kVitalsBaseMs + 3 * kVitalsMinuteMs, 0);
    const int64_t dayStart = tradeDayStartMs(kVitalsBaseMs);

    // The baseline is kept when it was built today and the remembered count equals the 40 trips of
    // history now in the journal; then the two trips of today are enough. With 39 remembered, a
    // past trip has been added since, so the history is read again.
    const struct Case {
        const char* name;
        bool dayCurrent;
        int rememberedHistory;
        bool withHistory;
        int copied;
    } cases[] = {
        {"the first entry of the day builds the baseline", false, 0, true, 43},
        {"a later entry on the same history", true, 40, false, 2},
        {"a past trip closed since the baseline was built", true, 39, true, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VitalsJournalRead read = readVitalsJournal(store, dayStart, c.dayCurrent, c.rememberedHistory);
        EXPECT_EQ(read.historyCount, 40);
        EXPECT_EQ(read.withHistory, c.withHistory);
        EXPECT_EQ(read.trades.size(), c.copied);
        // id - 1 is the trade stored last, today's open entry, and currentIndex must find it among
        // today's trips. The trade held since yesterday counts neither as today's nor as history.
        const VitalsTripSet trips =
            collectVitalsTrips(read.trades, id - 1, dayStart, QDate(2026, 3, 2), {}, read.withHistory);
        EXPECT_EQ(trips.today.size(), 2);
        EXPECT_GE(trips.currentIndex, 0) << "the evaluated trip is among today's";
        EXPECT_EQ(trips.history.size(), c.withHistory ? 40 : 0);
    }
    store.clearTradesForTests();
}

} // namespace
} // namespace veltrane
