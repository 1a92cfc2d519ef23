#include "journal/LevelBackfiller.h"

#include "GuiThreadStatements.h"
#include "LevelsStoreTestSupport.h"
#include "StandinBackend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::levelAt;

// In milliseconds, like the other times in these tests.
constexpr int64_t kMinute = 60'000;
// A fixed moment for ticks handed over directly. Tests that run a job place their ticks relative
// to the level's creation, since its windows depend on the clock.
constexpr int64_t kTicksAt = 1'700'000'000'000;

int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A negative age puts the creation in the future, which the unusable-levels test needs.
LevelObject createdAgo(int64_t ago, double price = 5400)
{
    LevelObject level = levelAt(QStringLiteral("ES"), price);
    // The same id every time, so a test with a second level must give that one another id before
    // storing it.
    level.id = 7;
    level.created_ms = nowMs() - ago;
    return level;
}

// Ticks lie 100 ms apart: four prices from kTicksAt land at +0, +100, +200 and +300 ms.
QList<HistoricalTick> ticksAt(int64_t firstMs, std::initializer_list<double> prices)
{
    QList<HistoricalTick> ticks;
    int64_t ms = firstMs;
    for (const double price : prices) {
        ticks.append(HistoricalTick{ms, price, 1, true});
        ms += 100;
    }
    return ticks;
}

// windowsFor gets the current time as an argument, so the expected bounds are exact here.
TEST(LevelBackfillerWindowsTest, AJobCoversTheLastSixHoursOrTheLevelsLifeInQuarterHours)
{
    const int64_t now = 1'800'000'000'000;
    struct Case {
        const char* name;
        int64_t createdMs;
        // A list rather than a single pair, so that the case without windows can leave it empty.
        QList<QPair<int64_t, int64_t>> first;
        qsizetype count;
        int64_t lastTo;
    };
    const int64_t twentyAgo = now - 20 * kMinute;
    // Twenty minutes make one full quarter hour and one window of five minutes, ending at now. Six
    // hours make 24 quarter hours, and a creation time of 0 gets that full span just as a day-old
    // level does. A level from the future gets no window.
    const Case cases[] = {
        {"created twenty minutes ago", twentyAgo, {{twentyAgo, twentyAgo + 15 * kMinute}}, 2, now},
        {"older than six hours", now - 86'400'000, {{now - LevelBackfiller::kLookBackMs,
                                                     now - LevelBackfiller::kLookBackMs + 15 * kMinute}}, 24, now},
        {"never stamped", 0, {{now - LevelBackfiller::kLookBackMs,
                               now - LevelBackfiller::kLookBackMs + 15 * kMinute}}, 24, now},
        {"created in the future", now + kMinute, {}, 0, 0},
    };
    for (const Case& c : cases) {
        LevelObject level = levelAt(QStringLiteral("ES"), 5400);
        level.id = 1;
        level.created_ms = c.createdMs;
        const QList<QPair<int64_t, int64_t>> windows = LevelBackfiller::windowsFor(level, now);
        ASSERT_EQ(windows.size(), c.count) << c.name;
        // first() and last() must not be called on an empty list.
        if (windows.isEmpty())
            continue;
        EXPECT_EQ(windows.first(), c.first.first()) << c.name;
        EXPECT_EQ(windows.last().second, c.lastTo) << c.name;
        // Each window begins exactly where the one before ended, so no stretch of time falls
        // between two requests.
        for (qsizetype i = 1; i < windows.size(); ++i)
            EXPECT_EQ(windows[i].first, windows[i - 1].second) << c.name << " windows share their boundary";
    }
}

// Gives each test a server of its own, while the store and the backfiller live on from test to
// test.
class LevelBackfillerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::levelsTestStore();
        // The server has to be running before the sign-in that follows it.
        ASSERT_TRUE(backend.start());
        // The stand-in's own token: its replay route answers signed-in sessions only.
        sessionToken = backend.signInWithStandinToken();
    }
    void TearDown() override
    {
        // Jobs are cancelled before the store is cleared, so that none is left to write rows the
        // next test would find.
        backfiller().cancelAll();
        store().clearAll();
    }

    static LevelsStore& store() { return LevelsStore::instance(); }
    static LevelBackfiller& backfiller() { return LevelBackfiller::instance(); }

    // The level stored under its own id, with its creation time.
    static LevelObject stored(const LevelObject& level)
    {
        // The store must keep the id it is given, because the tests look up touches and summaries
        // by it. What is returned is the store's own copy of the level, read back.
        EXPECT_EQ(store().upsert(level), level.id);
        return store().byId(level.id);
    }

    // Queues the reply to one request, so a job of two windows takes two calls. Times are sent as
    // milliseconds times 1000; for present-day times that is about 1.7e15, which a JSON double
    // still holds exactly.
    void answer(const QList<HistoricalTick>& ticks, bool clamped = false)
    {
        QJsonArray array;
        for (const HistoricalTick& tick : ticks)
            array.append(QJsonObject{{QStringLiteral("t"), double(tick.tsMs) * 1000},
                                     {QStringLiteral("p"), tick.price},
                                     {QStringLiteral("s"), tick.size},
                                     {QStringLiteral("side"), QStringLiteral("b")}});
        backend.standin().queueReply(QLatin1String(HistoricalTickFetcher::kTicksPath),
                                   standin::HttpReply::json(200, QJsonObject{{QStringLiteral("ticks"), array},
                                                                             {QStringLiteral("truncated"), false},
                                                                             {QStringLiteral("clamped"), clamped}}));
    }
    void refuse(int status)
    {
        backend.standin().queueReply(QLatin1String(HistoricalTickFetcher::kTicksPath),
                                   standin::HttpReply::error(status, QStringLiteral("refused")));
    }
    // Counts refused requests as well as answered ones, which is how the tests see retries.
    qsizetype requests() { return backend.requestCount(HistoricalTickFetcher::kTicksPath); }

    testing_support::StandinBackend backend;
    QString sessionToken;
};

TEST_F(LevelBackfillerTest, TicksFromTheStartAreClassifiedStoredAndStampedOnce)
{
    // The level is only a minute old while the ticks are much older: backfillFromTicks goes by the
    // start it is given, not by the creation time.
    const LevelObject level = stored(createdAgo(kMinute));
    // The price comes from above, enters at 5400.25, dips to 5399.75 and leaves upwards at 5401,
    // which makes one respected visit.
    const QList<HistoricalTick> ticks = ticksAt(kTicksAt, {5402, 5400.25, 5399.75, 5401});

    EXPECT_EQ(backfiller().backfillFromTicks(level, ticks, kTicksAt), 1);

    const QList<LevelTouchRow> rows = store().touchesFor(level.id, 10);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(LevelTouchKind(rows[0].kind), LevelTouchKind::Respected);
    EXPECT_EQ(rows[0].source, int32_t(LevelTouchSource::Backfill));
    const LevelTouchSummary summary = store().summariesForSymbol(QStringLiteral("ES")).value(level.id);
    EXPECT_EQ(summary.respectedCount, 1);
    EXPECT_EQ(summary.backfilledFromMs, kTicksAt);
    // Repeating the call with the same ticks must not double the row.
    EXPECT_EQ(backfiller().backfillFromTicks(level, ticks, kTicksAt), 0);
}

TEST_F(LevelBackfillerTest, TicksBeforeTheStartOrInTheFutureAreLeftOut)
{
    const LevelObject level = stored(createdAgo(kMinute));
    const int64_t future = nowMs() + 3'600'000;
    // The start cuts off the 5402 tick at kTicksAt. What remains begins at 5400.25, already at the
    // level, and a visit with no approach is not counted.
    EXPECT_EQ(backfiller().backfillFromTicks(level, ticksAt(kTicksAt, {5402, 5400.25, 5399.75, 5401}),
                                                 kTicksAt + 100),
              0)
        << "the visit's approach is before the start";
    // The same prices an hour ahead of the clock yield nothing, although they form a complete
    // visit.
    EXPECT_EQ(backfiller().backfillFromTicks(level, ticksAt(future, {5402, 5400.25, 5399.75, 5401}), kTicksAt), 0);
    // The stamp is the start of the second call, which lies 100 ms before that of the first.
    EXPECT_EQ(store().summariesForSymbol(QStringLiteral("ES")).value(level.id).backfilledFromMs, kTicksAt)
        << "stamped all the same";
}

TEST_F(LevelBackfillerTest, AVisitAcrossTwoWindowsIsOneTouchAndEachWindowIsCounted)
{
    const LevelObject level = stored(createdAgo(20 * kMinute));
    const int64_t start = level.created_ms;
    // The level is twenty minutes old, so its second window starts fifteen minutes after its
    // creation.
    const int64_t second = start + LevelBackfiller::kWindowMs;
    // Approach and entry fall 200 and 100 ms before the boundary, the dip and the exit 100 and 200
    // ms after it. One touch results only if the classifier's state is carried from window to
    // window.
    answer(ticksAt(second - 200, {5402, 5400.25}));
    answer(ticksAt(second + 100, {5399.75, 5401}));
    // Spies record only what is emitted after they are attached, so they come before the job.
    QSignalSpy progress(&backfiller(), &LevelBackfiller::backfillProgress);
    QSignalSpy done(&backfiller(), &LevelBackfiller::backfillDone);

    backfiller().backfillLevel(level);
    ASSERT_TRUE(done.wait(10'000));

    // The progress arguments are the level's id, the windows finished and the windows in total.
    // Those of the final signal are the id, the symbol and the number of rows.
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress[0][1].toInt(), 1);
    EXPECT_EQ(progress[1][1].toInt(), 2);
    EXPECT_EQ(progress[1][2].toInt(), 2);
    EXPECT_EQ(done[0][0].toLongLong(), level.id);
    EXPECT_EQ(done[0][1].toString(), QStringLiteral("ES"));
    EXPECT_EQ(done[0][2].toInt(), 1);
    const QList<LevelTouchRow> rows = store().touchesFor(level.id, 10);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(LevelTouchKind(rows[0].kind), LevelTouchKind::Respected);
    EXPECT_EQ(store().summariesForSymbol(QStringLiteral("ES")).value(level.id).backfilledFromMs, start)
        << "the first window's start: its first tick came later";
}

TEST_F(LevelBackfillerTest, AJobsRowsAndStartAreWrittenOffTheGuiThreadBeforeItIsTold)
{
    const LevelObject level = stored(createdAgo(20 * kMinute));
    answer(ticksAt(level.created_ms + 1000, {5402, 5400.25, 5399.75, 5401}));
    answer(ticksAt(level.created_ms + LevelBackfiller::kWindowMs + 1000, {5403, 5400.5, 5399.5, 5402}));
    QSignalSpy touched(&store(), &LevelsStore::touchesChanged);
    QSignalSpy done(&backfiller(), &LevelBackfiller::backfillDone);
    // Stays at -1 if the handler never runs, which keeps that apart from zero notifications.
    int touchesWhenDone = -1;
    // The handler refers to locals of this test while the backfiller outlives it. The single-shot
    // connection is dropped after the first signal, so it is gone before those locals are.
    QObject::connect(&backfiller(), &LevelBackfiller::backfillDone, &backfiller(),
            [&] { touchesWhenDone = int(touched.size()); }, Qt::SingleShotConnection);
    {
        // The watch covers just the job. The store is read after this block, so those reads are
        // not counted against it.
        testing_support::GuiThreadStatements gui;
        backfiller().backfillLevel(level);
        ASSERT_TRUE(done.wait(10'000));
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    }
    // One complete visit lies in each of the two windows.
    EXPECT_EQ(done[0][2].toInt(), 2);
    EXPECT_EQ(touchesWhenDone, 1) << "the rows are told once, before the job's end";
    EXPECT_EQ(store().touchesFor(level.id, 10).size(), 2);
    EXPECT_EQ(store().summariesForSymbol(QStringLiteral("ES")).value(level.id).backfilledFromMs, level.created_ms);
}

// The refusals hit the first window. One 500 is repeated and the job goes on: three requests for
// two windows. A second failure ends the job after two requests, and a 403 ends it after one,
// without a retry. The jobs that ended early still send backfillDone, with no rows and no stamp.
TEST_F(LevelBackfillerTest, WindowFailuresRetryOnceExceptForbidden)
{
    struct Case {
        const char* name;
        std::vector<int> refusals; // before the first window's answer
        qsizetype requests;
        int progress;
        int rows;
        bool stamped;
    };
    const Case cases[] = {
        {"fails once, then succeeds", {500}, 3, 2, 1, true},
        {"fails twice", {500, 502}, 2, 0, 0, false},
        {"forbidden", {403}, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The cases share one fixture. A job that ends early leaves its answers queued, and the
        // next case would receive them if they were not cleared along with the store and the
        // recorded requests.
        store().clearAll();
        backend.standin().recorder().clear();
        backend.standin().clearQueuedReplies();
        const LevelObject level = stored(createdAgo(20 * kMinute));
        for (const int status : c.refusals)
            refuse(status);
        answer(ticksAt(level.created_ms + 1000, {5402, 5400.25, 5399.75, 5401}));
        // The second window has no ticks, and it still counts as a finished step.
        answer({});
        QSignalSpy progress(&backfiller(), &LevelBackfiller::backfillProgress);
        QSignalSpy done(&backfiller(), &LevelBackfiller::backfillDone);

        backfiller().backfillLevel(level);
        ASSERT_TRUE(done.wait(10'000)) << c.name;

        EXPECT_EQ(requests(), c.requests) << c.name;
        EXPECT_EQ(progress.size(), c.progress) << c.name;
        EXPECT_EQ(done[0][2].toInt(), c.rows) << c.name;
        // An unstamped level reads 0, so any positive value means that a start was stored.
        EXPECT_EQ(store().summariesForSymbol(QStringLiteral("ES")).value(level.id).backfilledFromMs > 0, c.stamped)
            << c.name;
    }
}

TEST_F(LevelBackfillerTest, ForbiddenMidJobEndsItWithTheRowsOfTheWindowsBefore)
{
    const LevelObject level = stored(createdAgo(86'400'000));
    // The job reads the clock slightly later than this line, so its first window starts a little
    // later too. Placing the ticks a whole minute in keeps them inside that window.
    const int64_t start = nowMs() - LevelBackfiller::kLookBackMs;
    answer(ticksAt(start + kMinute, {5402, 5400.25, 5399.75, 5401}));
    refuse(403);
    QSignalSpy progress(&backfiller(), &LevelBackfiller::backfillProgress);
    QSignalSpy done(&backfiller(), &LevelBackfiller::backfillDone);

    backfiller().backfillLevel(level);
    ASSERT_TRUE(done.wait(10'000));

    // The second request is the refused one and is not repeated. One of the 24 windows was
    // finished, and its row still counts in the final signal.
    EXPECT_EQ(requests(), 2);
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress[0][2].toInt(), 24);
    EXPECT_EQ(done[0][2].toInt(), 1);
}

TEST_F(LevelBackfillerTest, UnusableLevelsQueueNothing)
{
    LevelObject noId = createdAgo(20 * kMinute);
    noId.id = 0;
    LevelObject noSymbol = createdAgo(20 * kMinute);
    noSymbol.symbol.clear();
    const LevelObject future = createdAgo(-kMinute);
    const LevelObject level = stored(createdAgo(20 * kMinute));
    QSignalSpy done(&backfiller(), &LevelBackfiller::backfillDone);

    // The unusable levels go in ahead of the usable one, so a job made for any of them would be
    // expected to report first or to add to the request count.
    for (const LevelObject& unusable : {noId, noSymbol, future})
        backfiller().backfillLevel(unusable);
    backfiller().backfillLevel(level);
    ASSERT_TRUE(done.wait(10'000));

    EXPECT_EQ(done[0][0].toLongLong(), level.id) << "the first job that ran is the usable level's";
    EXPECT_EQ(requests(), 2);
}

TEST_F(LevelBackfillerTest, CancelledJobsReportAndStoreNothing)
{
    const LevelObject first = stored(createdAgo(20 * kMinute));
    // The second level needs its own id, since createdAgo hands out 7 every time. The other price
    // sets it apart as well.
    LevelObject other = createdAgo(20 * kMinute, 5500);
    other.id = 8;
    other = stored(other);
    answer(ticksAt(first.created_ms + 1000, {5402, 5400.25, 5399.75, 5401}));
    QSignalSpy progress(&backfiller(), &LevelBackfiller::backfillProgress);
    QSignalSpy done(&backfiller(), &LevelBackfiller::backfillDone);
    backfiller().backfillLevel(first);
    backfiller().backfillLevel(first);
    // Waits until the first of two windows is finished, so the cancel hits a job that has already
    // seen a whole visit.
    ASSERT_TRUE(progress.wait(10'000));

    backfiller().cancelAll();
    // Running another job to its end gives the cancelled one time to show any late signal or row.
    backfiller().backfillLevel(other);
    ASSERT_TRUE(done.wait(10'000));

    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0][0].toLongLong(), other.id);
    // The one step of the first level that came before the cancel is allowed; its second window
    // must never be reported.
    for (const QList<QVariant>& step : progress)
        EXPECT_TRUE(step[0].toLongLong() == other.id || step[1].toInt() == 1) << "nothing after the cancel";
    EXPECT_TRUE(store().touchesFor(first.id, 10).isEmpty());
    EXPECT_EQ(store().summariesForSymbol(QStringLiteral("ES")).value(first.id).backfilledFromMs, 0);
}

// Symbols a chart still shows keep their jobs through a cancel of the others, and a level
// already in flight is not queued again.
TEST_F(LevelBackfillerTest, ACancelOfOtherSymbolsKeepsTheShownOnesJobsAndALevelRunsOnce)
{
    // Symbol and id are changed before storing, so the three levels exist side by side in the
    // store.
    const auto levelOf = [](const char* symbol, int64_t id, double price) {
        LevelObject level = createdAgo(20 * kMinute, price);
        level.symbol = QLatin1String(symbol);
        level.id = id;
        return stored(level);
    };
    const LevelObject shown = levelOf("NQ", 9, 18000);
    const LevelObject gone = levelOf("ES", 10, 5400);
    const LevelObject later = levelOf("NQ", 11, 18100);
    QSignalSpy done(&backfiller(), &LevelBackfiller::backfillDone);
    backfiller().backfillLevel(shown);
    backfiller().backfillLevel(gone);
    backfiller().backfillLevel(shown);

    // The symbol is given in lower case while the levels carry NQ, so the match must ignore case.
    backfiller().cancelExcept({QStringLiteral("nq")});
    backfiller().backfillLevel(later);

    // Waits on the count because two jobs have to end, while a single wait() on the spy returns
    // after one signal.
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done.size() >= 2; }, 20'000));
    EXPECT_EQ(done[0][0].toLongLong(), shown.id) << "the shown symbol's job went on";
    // A surviving ES job or a queued repeat would have taken the second place, ahead of the level
    // added last.
    EXPECT_EQ(done[1][0].toLongLong(), later.id) << "the other symbol's job was dropped, the repeat never queued";
}

} // namespace
} // namespace veltrane
