#include "BriefingsTestSupport.h"
#include "TranslationMissRun.h"

#include "services/SettingsBehind.h"

#include "panels/briefings/MorningPacketWindow.h"

#include "alerts/AlertEntry.h"
#include "engine/EngineHandle.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "paper/PaperZorevavEngine.h"
#include "settings/AlertPrefs.h"
#include "marketdata/PanelDataFetcher.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QSettings>
#include <QUrlQuery>

namespace veltrane {
namespace {

using briefings_test::bar;
using briefings_test::body;
using briefings_test::ScopedEnv;

constexpr int64_t kDay = 86'400;

QJsonObject calendarEvent(const QDate& date, const QString& name, const QString& importance)
{
    return {{"date", date.toString(Qt::ISODate)}, {"name", name}, {"importance", importance}};
}

QByteArray calendarBody(const QJsonArray& events)
{
    return body({{"events", events}});
}

class MorningPacketTest : public briefings_test::BriefingsFixture {
protected:
    void follow(const QString& symbols) { testing_support::TestSettings().setValue(QLatin1String(kMarqueeSymbolsKey), symbols); }

    // The journal is one store per process: every test starts from an empty one.
    void SetUp() override
    {
        BriefingsFixture::SetUp();
        TradeStore::instance().clearTradesForTests();
    }

    std::unique_ptr<MorningPacketWindow> packet(PaperZorevavEngine* paper = nullptr, AlertsModel* alerts = nullptr)
    {
        return std::make_unique<MorningPacketWindow>(&engine, paper, alerts);
    }

    const PacketOvernightRow& row(const MorningPacketWindow& window, const QString& symbol)
    {
        for (const PacketOvernightRow& r : window.overnight) {
            if (r.symbol == symbol)
                return r;
        }
        static const PacketOvernightRow none;
        ADD_FAILURE() << "no row for " << symbol.toStdString();
        return none;
    }

    EngineHandle engine;
};

// -- schedule --

TEST_F(MorningPacketTest, ShowsOnWeekdaysUntilMarkedForTheLocalDay)
{
    const QDate saturday(2026, 3, 7);
    const QDate monday(2026, 3, 9);
    EXPECT_TRUE(MorningPacketWindow::shouldShowOn(monday)) << "an empty store answers true";
    EXPECT_FALSE(MorningPacketWindow::shouldShowOn(saturday));
    EXPECT_FALSE(MorningPacketWindow::shouldShowOn(saturday.addDays(1)));
    const bool weekday = QDate::currentDate().dayOfWeek() <= 5;
    EXPECT_EQ(MorningPacketWindow::shouldShowToday(), weekday);
    MorningPacketWindow::markShownToday();
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(MorningPacketWindow::kLastShownDateKey)).toString(),
              QDate::currentDate().toString(Qt::ISODate));
    EXPECT_FALSE(MorningPacketWindow::shouldShowToday());
    EXPECT_TRUE(MorningPacketWindow::shouldShowOn(QDate::currentDate().addDays(7 - QDate::currentDate().dayOfWeek() + 1)))
        << "next Monday shows again";
}

// -- calendar --

TEST_F(MorningPacketTest, CalendarPutsTodayFirstAndCountsItsHighEvents)
{
    const auto window = packet();
    const QDate today = QDate::currentDate();
    window->onCalendarFetched(calendarBody({
        calendarEvent(today.addDays(2), "Retail Sales", "high"),
        calendarEvent(today, "Existing Home Sales", "medium"),
        calendarEvent(today.addDays(1), "FOMC Minutes", "high"),
        calendarEvent(today, "Consumer Price Index (CPI)", "high"),
        calendarEvent(today.addDays(1), "ADP Employment Change", "High"),
        calendarEvent(today.addDays(-1), "Yesterday's release", "high"),
        calendarEvent(today, "", "high"),
        QJsonObject{{"date", today.toString("yyyy-13-dd")}, {"name", "Month 13"}},
    }));
    EXPECT_TRUE(window->calendarLoaded);
    EXPECT_GT(window->calendarFetchedMs, 0);
    EXPECT_EQ(window->calendarTodayCount, 2);
    EXPECT_EQ(window->calendarTodayHighCount, 1);
    ASSERT_EQ(window->calendar.size(), 5u);
    QStringList order;
    for (const PacketCalendarRow& r : window->calendar)
        order << r.etTime + " " + r.name;
    EXPECT_EQ(order, (QStringList{"08:30 Consumer Price Index (CPI)", "10:00 Existing Home Sales",
                                  "08:15 ADP Employment Change", "14:00 FOMC Minutes", "08:30 Retail Sales"}));
    EXPECT_FALSE(window->calendar[2].high) << "\"High\" is not \"high\"";
    EXPECT_TRUE(window->calendar[0].today);
    EXPECT_FALSE(window->calendar[2].today);
}

TEST_F(MorningPacketTest, CalendarKeepsFourteenRowsUnlessTodayAloneHasMore)
{
    struct Case {
        const char* name;
        int today;
        int upcoming;
        size_t rows;
    };
    for (const Case& c : {Case{"twenty today", 20, 0, 20}, Case{"three today, twenty ahead", 3, 20, 14},
                          Case{"none today", 0, 3, 3}}) {
        SCOPED_TRACE(c.name);
        const auto window = packet();
        QJsonArray events;
        for (int i = 0; i < c.today; ++i)
            events.append(calendarEvent(QDate::currentDate(), QStringLiteral("Release %1").arg(i), "medium"));
        for (int i = 0; i < c.upcoming; ++i)
            events.append(calendarEvent(QDate::currentDate().addDays(1 + i % 5), QStringLiteral("Later %1").arg(i), "high"));
        window->onCalendarFetched(calendarBody(events));
        EXPECT_EQ(window->calendar.size(), c.rows);
        EXPECT_EQ(window->calendarTodayCount, c.today);
    }
}

TEST_F(MorningPacketTest, TypicalReleaseTimesFollowTheEventName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"FOMC Statement", "14:00"},           {"Beige Book", "14:00"},
        {"ADP Employment Change", "08:15"},    {"Michigan Consumer Sentiment", "10:00"},
        {"Conference Board Confidence", "10:00"}, {"New Home Sales", "10:00"},
        {"ISM Manufacturing PMI", "10:00"},    {"Existing Home Sales", "10:00"},
        {"Nonfarm Payrolls", "08:30"},         {"fomc lower case", "08:30"},
    };
    for (const auto& [name, time] : cases)
        EXPECT_EQ(typicalEtTime(QString::fromUtf8(name)), QString::fromLatin1(time)) << name;
}

TEST_F(MorningPacketTest, CalendarFailureAfterSuccessKeepsTheRowsUntilAGoodAnswer)
{
    const auto window = packet();
    window->onCalendarFetched(calendarBody({calendarEvent(QDate::currentDate(), "CPI", "high")}));
    const int64_t fetchedAt = window->calendarFetchedMs;
    window->onCalendarFailed(QStringLiteral("HTTP 503"));
    EXPECT_EQ(window->calendarError, QStringLiteral("HTTP 503"));
    EXPECT_EQ(window->calendar.size(), 1u);
    EXPECT_EQ(window->calendarFetchedMs, fetchedAt);
    window->onCalendarFailed(QString());
    EXPECT_EQ(window->calendarError, QStringLiteral("fetch failed"));
    for (const QByteArray& bad : briefings_test::badBodies()) {
        window->onCalendarFetched(bad);
        EXPECT_EQ(window->calendarError, QStringLiteral("bad json")) << bad.toStdString();
        EXPECT_EQ(window->calendar.size(), 1u);
    }
    window->onCalendarFetched(calendarBody({}));
    EXPECT_TRUE(window->calendarError.isEmpty());
    EXPECT_TRUE(window->calendarLoaded);
}

// The header note is empty only while the calendar is live: before any answer it says so,
// and a failure after a good answer reads stale and keeps the time of that answer.
TEST_F(MorningPacketTest, TheHeaderNoteIsEmptyOnlyWhileTheCalendarIsLive)
{
    const auto window = packet();
    EXPECT_EQ(window->headerNote(), QStringLiteral("NOT FETCHED YET")) << "nothing fetched is not live";
    window->onCalendarFailed(QStringLiteral("connection refused"));
    EXPECT_EQ(window->headerNote(), QStringLiteral("OFFLINE"));
    EXPECT_EQ(window->lastGoodFetchMs(), 0);
    window->onCalendarFetched(calendarBody({calendarEvent(QDate::currentDate(), "CPI", "high")}));
    EXPECT_TRUE(window->headerNote().isEmpty());
    const int64_t good = window->lastGoodFetchMs();
    EXPECT_GT(good, 0);
    window->onCalendarFailed(QStringLiteral("fixture: feed down"));
    EXPECT_EQ(window->headerNote(), QStringLiteral("STALE"));
    EXPECT_EQ(window->lastGoodFetchMs(), good);
}

// -- bars --

TEST_F(MorningPacketTest, BarAnswersAreIngestedUnderThePacketsOwnSeries)
{
    startBackend();
    follow("ES,BTC");
    const auto window = packet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsOf("/api/chart").size() >= 2; }, 5000));
    QStringList symbols;
    for (const standin::HttpRequest& request : requestsOf("/api/chart")) {
        symbols << request.queryItem("symbol");
        EXPECT_EQ(request.queryItem("resolution"), QStringLiteral("5m"));
        EXPECT_EQ(request.queryItem("days"), QStringLiteral("5"));
    }
    EXPECT_TRUE(symbols.contains("BTC-USD"));
    EXPECT_TRUE(symbols.contains("ES"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.getRecentBars(10, packetSeriesKey("BTC")).size() >= 3; }, 8000))
        << "the stand-in's bars land under the key made from the followed symbol";
    EXPECT_TRUE(engine.getRecentBars(10, packetSeriesKey("BTC-USD")).empty());
}

TEST_F(MorningPacketTest, AnswersOfFewerThanThreeBarsIngestNothing)
{
    QTemporaryDir fixtures;
    ASSERT_TRUE(fixtures.isValid());
    const auto write = [&](const QString& symbol, int count) {
        QJsonArray bars;
        for (int i = 0; i < count; ++i)
            bars.append(QJsonObject{{"time", 1'800'000'000 + 300 * i}, {"open", 10}, {"high", 11}, {"low", 9},
                                    {"close", 10.5}, {"volume", 100}});
        QFile file(fixtures.filePath(PanelDataFetcher::fixtureFileNameForPath(
            QStringLiteral("/api/chart?symbol=%1&resolution=5m&days=5").arg(symbol))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body({{"ohlc", bars}}));
    };
    write("MPTWO", 2);
    write("MPTHREE", 3);
    noNet.reset();
    const ScopedEnv replay("VELTRANE_PANEL_FIXTURES", fixtures.path().toStdString());
    follow("MPTWO,MPTHREE");
    const auto window = packet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.getRecentBars(10, packetSeriesKey("MPTHREE")).empty(); }, 5000));
    EXPECT_EQ(engine.getRecentBars(10, packetSeriesKey("MPTHREE")).size(), 3u);
    EXPECT_TRUE(engine.getRecentBars(10, packetSeriesKey("MPTWO")).empty());
    EXPECT_TRUE(engine.getRecentBars(10, fnv1a64(QStringLiteral("MPTHREE"))).empty()) << "not the shared series";
    EXPECT_EQ(packetSeriesKey("MPTWO"), fnv1a64(QChar(0x1f) + QStringLiteral("MP5M") + QChar(0x1f) + "MPTWO"));
}

TEST_F(MorningPacketTest, ASymbolIsOneQueryValueAndControlBytesAreRefused)
{
    startBackend();
    follow(QStringLiteral("A&days=1,B\x01X"));
    const auto window = packet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requestsOf("/api/chart").isEmpty(); }, 5000));
    QTest::qWait(200);
    const QList<standin::HttpRequest> requests = requestsOf("/api/chart");
    ASSERT_EQ(requests.size(), 1) << "the symbol with a control byte asks nothing";
    EXPECT_EQ(requests.first().queryItem("symbol"), QStringLiteral("A&DAYS=1"));
    EXPECT_EQ(requests.first().query().allQueryItemValues("days"), QStringList{"5"});
}

// -- overnight recap --

std::vector<EngineBar> daysOfBars(int64_t firstDay, int days, int barsPerDay, double volume, int64_t step = 1800)
{
    std::vector<EngineBar> bars;
    for (int d = 0; d < days; ++d) {
        for (int i = 0; i < barsPerDay; ++i)
            bars.push_back(bar((firstDay + d) * kDay + i * step, 100 + d + i * 0.1, 99 + d, 99.5 + d, volume));
    }
    return bars;
}

TEST_F(MorningPacketTest, OvernightVolumeRatioComparesTheSameElapsedWindow)
{
    const int64_t day = 20'500;  // a Monday in 2026
    struct Case {
        const char* name;
        std::vector<EngineBar> bars;
        double ratio;  // NaN: none formed
    };
    std::vector<Case> cases;
    cases.push_back({"five like days", daysOfBars(day, 6, 8, 10.0), 1.0});
    {
        std::vector<EngineBar> two = daysOfBars(day, 3, 8, 10.0);
        for (size_t i = 16; i < two.size(); ++i)
            two[i].volume = 30.0;
        cases.push_back({"two accepted days suffice", two, 3.0});
    }
    cases.push_back({"one accepted day is not enough", daysOfBars(day, 2, 8, 10.0), kPacketNaN});
    {
        std::vector<EngineBar> ms = daysOfBars(day, 6, 8, 10.0);
        for (EngineBar& b : ms)
            b.time *= 1000;
        cases.push_back({"milliseconds read as seconds", ms, 1.0});
    }
    {
        // Today's first bar comes after the cash open.
        std::vector<EngineBar> late = daysOfBars(day, 5, 8, 10.0);
        late.push_back(bar((day + 5) * kDay + 15 * 3600, 120, 119, 119.5, 10));
        late.push_back(bar((day + 5) * kDay + 16 * 3600, 121, 119, 120, 10));
        cases.push_back({"no overnight bar", late, kPacketNaN});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacketOvernightRow row;
        fillOvernightWindow(c.bars, row);
        if (std::isnan(c.ratio)) {
            EXPECT_TRUE(std::isnan(row.onVolumeRatio));
        } else {
            EXPECT_NEAR(row.onVolumeRatio, c.ratio, 1e-9);
            EXPECT_GE(row.onHigh, row.onLow);
        }
    }
}

TEST_F(MorningPacketTest, CashOpenIsHalfPastNineInNewYork)
{
    EXPECT_EQ(cashOpenUtc(QDate(2026, 7, 1).toJulianDay() - QDate(1970, 1, 1).toJulianDay()) % kDay, 13 * 3600 + 1800);
    EXPECT_EQ(cashOpenUtc(QDate(2026, 1, 5).toJulianDay() - QDate(1970, 1, 1).toJulianDay()) % kDay, 14 * 3600 + 1800);
}

TEST_F(MorningPacketTest, RecapReadsThePriorSessionAndLeavesUnknownSymbolsEmpty)
{
    // Friday and Monday only: on Monday the prior session is Friday.
    const int64_t friday = QDate(2026, 3, 6).toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    std::vector<EngineBar> bars;
    for (int i = 0; i < 6; ++i)
        bars.push_back(bar(friday * kDay + 3600 * (i + 1), 5010 + i, 5000 - i, 5005 + i, 50));
    for (int i = 0; i < 4; ++i)
        bars.push_back(bar((friday + 3) * kDay + 1800 * (i + 1), 5030 + i, 5020, 5025 + i, 50));
    engine.ingestBars(fnv1a64(QStringLiteral("MPFRI")), bars);
    // A flat prior session: a close, but no range.
    engine.ingestBars(fnv1a64(QStringLiteral("MPFLAT")),
                      {bar(friday * kDay, 2145, 2145, 2145), bar((friday + 1) * kDay, 2149.25, 2149.25, 2149.25)});
    follow("MPFRI,MPFLAT,MPNONE");
    const auto window = packet();

    const PacketOvernightRow& fri = row(*window, "MPFRI");
    EXPECT_TRUE(fri.hasBars);
    EXPECT_DOUBLE_EQ(fri.last, 5028);
    EXPECT_DOUBLE_EQ(fri.priorClose, 5010);
    EXPECT_DOUBLE_EQ(fri.priorHigh, 5015);
    EXPECT_DOUBLE_EQ(fri.priorLow, 4995);
    EXPECT_DOUBLE_EQ(fri.onHigh, 5033);
    EXPECT_DOUBLE_EQ(fri.onLow, 5020);

    const PacketOvernightRow& flat = row(*window, "MPFLAT");
    EXPECT_DOUBLE_EQ(flat.last, 2149.25);
    EXPECT_DOUBLE_EQ(flat.priorClose, 2145);
    EXPECT_TRUE(std::isnan(flat.priorHigh));
    EXPECT_TRUE(std::isnan(flat.priorLow));

    const PacketOvernightRow& none = row(*window, "MPNONE");
    EXPECT_FALSE(none.hasBars);
    EXPECT_TRUE(std::isnan(none.last));
    EXPECT_TRUE(std::isnan(none.priorClose));
}

// -- levels --

TEST_F(MorningPacketTest, LevelsAreGradedByTheirTouchesInTheOvernightWindow)
{
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const int64_t dayStart = now / (kDay * 1000) * kDay * 1000;
    const int64_t open = cashOpenUtc(dayStart / 1000 / kDay) * 1000;
    const int64_t twoDaysAgo = dayStart - 2 * kDay * 1000;
    LevelsStore& store = LevelsStore::instance();
    const auto level = [&](int64_t id, double price, int64_t created, bool muted = false, int32_t kind = 0) {
        LevelObject object;
        object.id = id;
        object.symbol = QStringLiteral("MPLVL");
        object.price1 = price;
        object.created_ms = created;
        object.muted = muted;
        object.kind = kind;
        EXPECT_EQ(store.upsert(object), id);
    };
    const auto touch = [&](int64_t id, int64_t at, int32_t kind, double reaction) {
        LevelTouchRow row;
        row.tsMs = at;
        row.kind = kind;
        row.reactionTicks = reaction;
        EXPECT_TRUE(store.recordTouch(id, QStringLiteral("MPLVL"), row));
    };
    level(91001, 6000, twoDaysAgo);
    level(91002, 5950, twoDaysAgo);
    level(91003, 6100, twoDaysAgo);
    level(91004, 6200, dayStart + 3 * 3600'000);       // made at 03:00 UTC today
    level(91005, 6300, twoDaysAgo, /*muted=*/true);
    level(91006, 6400, twoDaysAgo, false, /*kind=*/3);
    level(91007, 0, twoDaysAgo);
    touch(91001, dayStart + 3 * 3600'000, 1, 14);
    touch(91001, dayStart, 3, 2);                       // exactly 00:00 UTC: inside
    touch(91002, dayStart + 3 * 3600'000, 2, 0);
    touch(91003, open, 2, 5);                           // exactly the cash open: outside
    touch(91004, dayStart + 2 * 3600'000, 1, 4);        // before the level existed
    touch(91004, dayStart + 4 * 3600'000, 0, 3);
    touch(91005, dayStart + 3 * 3600'000, 2, 9);
    follow("MPLVL");

    const auto window = packet();
    EXPECT_EQ(window->scoredLevelCount, 4);
    ASSERT_EQ(window->levelRows.size(), 3u);
    EXPECT_DOUBLE_EQ(window->levelRows[0].price, 5950) << "the broken level first";
    EXPECT_EQ(window->levelRows[0].outcome, 2);
    EXPECT_TRUE(std::isnan(window->levelRows[0].maxReactionTicks));
    EXPECT_DOUBLE_EQ(window->levelRows[1].price, 6000);
    EXPECT_EQ(window->levelRows[1].outcome, 1);
    EXPECT_EQ(window->levelRows[1].tests, 2);
    EXPECT_DOUBLE_EQ(window->levelRows[1].maxReactionTicks, 14);
    EXPECT_TRUE(window->levelRows[1].retested);
    EXPECT_FALSE(window->levelRows[1].partialCover);
    EXPECT_DOUBLE_EQ(window->levelRows[2].price, 6200);
    EXPECT_EQ(window->levelRows[2].outcome, 0);
    EXPECT_EQ(window->levelRows[2].tests, 1) << "touches before its creation do not count";
    EXPECT_TRUE(window->levelRows[2].partialCover);
}

TEST_F(MorningPacketTest, LevelsUntouchedForFiveDaysAreDead)
{
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    LevelsStore& store = LevelsStore::instance();
    const auto level = [&](int64_t id, int64_t created) {
        LevelObject object;
        object.id = id;
        object.symbol = QStringLiteral("MPDEAD");
        object.price1 = 100 + double(id % 10);
        object.created_ms = created;
        EXPECT_EQ(store.upsert(object), id);
    };
    level(92001, now - 10 * kDay * 1000);
    LevelTouchRow old;
    old.tsMs = now - 6 * kDay * 1000;
    old.kind = 1;
    store.recordTouch(92001, QStringLiteral("MPDEAD"), old);
    level(92002, now - 6 * kDay * 1000);  // never touched, made six days ago
    level(92003, now - 10 * kDay * 1000);
    LevelTouchRow recent;
    recent.tsMs = now - kDay * 1000;
    recent.kind = 1;
    store.recordTouch(92003, QStringLiteral("MPDEAD"), recent);
    follow("MPDEAD");
    const auto window = packet();
    EXPECT_EQ(window->scoredLevelCount, 3);
    EXPECT_EQ(window->deadLevelCount, 2);
}

// -- journal, orders, alerts --

TEST_F(MorningPacketTest, JournalGivesYesterdayTheStreakAndOpenPositions)
{
    TradeStore& store = TradeStore::instance();
    const QDate today = QDate::currentDate();
    const auto at = [](const QDate& day, int hour) { return QDateTime(day, QTime(hour, 0), Qt::UTC).toMSecsSinceEpoch(); };
    int order = 0;
    const auto trip = [&](const QString& account, const QDate& day, int hour, double entry, double exit) {
        const QString id = QStringLiteral("mp-%1").arg(++order);
        ASSERT_TRUE(store.recordFill("MPJ", "BUY", 1, entry, 0.0, id, 0.0, account, at(day, hour), {}, {}, 0, {}));
        ASSERT_TRUE(store.recordFill("MPJ", "SELL", 1, exit, 0.0, id + "x", 0.0, account, at(day, hour) + 60'000, {}, {},
                                     0, {}));
    };
    // Oldest first; the newest closed trades read +10, -30, +20, +50 backwards: a streak of 2 wins.
    const QDate before = today.addDays(-3);
    trip("PAPER", before, 10, 100, 110);
    trip("PAPER", before, 11, 100, 70);
    trip("sim", before, 12, 100, 50);  // practice, left out
    trip("PAPER", today.addDays(-1), 10, 100, 120);
    trip("PAPER", today.addDays(-1), 11, 100, 150);
    trip("PAPER", today, 0, 100, 99);   // today never counts as yesterday, but ends the streak
    ASSERT_TRUE(store.recordFill("MPO", "BUY", 2, 50, 0.0, "open-1", 0.0, "PAPER", at(today, 0), {}, {}, 0, {}));

    follow("MPJ");
    const auto window = packet();
    EXPECT_EQ(window->streak, -1) << "today's loss is the newest closed trade";
    EXPECT_EQ(window->ydayDate, today.addDays(-1));
    EXPECT_EQ(window->ydayTrades, 2);
    EXPECT_EQ(window->ydayWins, 2);
    EXPECT_EQ(window->ydayLosses, 0);
    EXPECT_GT(window->ydayNet, 0.0);
    ASSERT_EQ(window->openCount, 1);
    ASSERT_EQ(window->positions.size(), 1u);
    EXPECT_EQ(window->positions[0].symbol, QStringLiteral("MPO"));
    EXPECT_EQ(window->positions[0].quantity, 2);
    EXPECT_DOUBLE_EQ(window->positions[0].averagePrice, 50);
    EXPECT_GT(window->positions[0].direction, 0);
}

TEST_F(MorningPacketTest, OrdersCoverFollowedAndOpenSymbolsAndNeedAPaperBook)
{
    follow("ES,NQ");
    const auto without = packet();
    EXPECT_EQ(without->workingOrderCount, -1);
    EXPECT_TRUE(without->orders.empty());

    PaperZorevavEngine paper;
    const uint64_t es = paper.placeOrder("ES", true, 1, 5985, false, 0, 0, 0.25, 0);
    const uint64_t nq = paper.placeOrder("NQ", false, 2, 99999, false, 0, 0, 0.25, 0);
    ASSERT_NE(es, 0u);
    ASSERT_NE(nq, 0u);
    paper.placeOrder("CL", true, 1, 10, false, 0, 0, 0.01, 0);  // neither followed nor open
    const auto with = packet(&paper);
    EXPECT_EQ(with->workingOrderCount, 2);
    ASSERT_EQ(with->orders.size(), 2u);
    EXPECT_EQ(with->orders[0].symbol, QStringLiteral("ES"));
    EXPECT_TRUE(with->orders[0].buy);
    EXPECT_EQ(with->orders[0].type, QStringLiteral("LMT"));
    EXPECT_EQ(with->orders[1].quantity, 2);
}

AlertEntry alert(const QString& symbol, double threshold, bool armed = true, bool fired = false)
{
    AlertEntry entry;
    entry.symbol = symbol;
    entry.threshold = threshold;
    entry.armed = armed;
    entry.fired = fired;
    return entry;
}

// A rule's row in the armed list reads in the language shown, its condition count filled in.
TEST_F(MorningPacketTest, ARuleAlertReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const int64_t day = QDateTime::currentSecsSinceEpoch() / kDay;
    engine.ingestBars(fnv1a64(QStringLiteral("MPAL")), {bar((day - 1) * kDay, 4995, 4985, 4990), bar(day * kDay, 4991, 4989, 4990)});
    AlertsModel saved;
    AlertEntry rule = alert("MPAL", 0);
    rule.conditions.resize(3);
    saved.addAlert(rule);
    testing_support::TestSettings().setValue(QLatin1String(kAlertEntriesKey), saved.alertEntriesToJson());
    follow("MPAL");
    const std::pair<const char*, const char*> cases[] = {
        {"de", "Regel (3 Bed.)"}, {"ja", "ルール（条件 3）"}, {"ar", "قاعدة (3 شرط)"}};
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        const auto window = packet();
        ASSERT_EQ(window->alerts.size(), 1u);
        EXPECT_EQ(window->alerts[0].text, QString::fromUtf8(text));
    }
}

// The calendar's header pill, today's high-importance count and tag, and a working order's
// side and type read in the language shown.
TEST_F(MorningPacketTest, TheCalendarAndTheOrdersReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* calendar;  // the header's start
        const char* highCount;
        const char* highTag;
        const char* buy;
        const char* limit;
    };
    const Case cases[] = {
        {"de", "KAL. ", "1 WICHTIG", "WICHTIG", "KAUF", "LMT"},
        {"ja", "カレンダー ", "重要 1", "重要", "買い", "指値"},
        {"ar", "التقويم ", "1 عالية الأهمية", "عالية", "شراء", "محدد"},
    };
    follow("ES");
    PaperZorevavEngine paper;
    ASSERT_NE(paper.placeOrder("ES", true, 1, 5985, false, 0, 0, 0.25, 0), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        const auto window = packet(&paper);
        window->onCalendarFetched(calendarBody({calendarEvent(QDate::currentDate(), "CPI", "high")}));
        const testing_support::PaintRecord page = testing_support::paintOf(*window, {1000, 600});
        // Texts are painted in runs of one script or one word each: what is painted, read in one line.
        QString painted;
        for (const auto& item : page.texts)
            painted += item.text;
        EXPECT_TRUE(page.hasContaining(QString::fromUtf8(c.calendar)));
        EXPECT_FALSE(page.hasContaining(QStringLiteral("CAL ")));
        for (const char* text : {c.highCount, c.highTag, c.buy, c.limit})
            EXPECT_TRUE(painted.contains(QString::fromUtf8(text))) << text;
    }
}

TEST_F(MorningPacketTest, ArmedAlertsComeNearestFirstFromTheSavedRulesWithoutThePanel)
{
    const int64_t day = QDateTime::currentSecsSinceEpoch() / kDay;
    engine.ingestBars(fnv1a64(QStringLiteral("MPAL")), {bar((day - 1) * kDay, 4995, 4985, 4990), bar(day * kDay, 4991, 4989, 4990)});
    AlertsModel saved;
    saved.addAlert(alert("MPAL", 5040));
    saved.addAlert(alert("MPAL", 5000));
    saved.addAlert(alert("MPNOBARS", 10));
    saved.addAlert(alert("MPAL", 4991, true, true));  // fired
    saved.addAlert(alert("MPAL", 4992, false));       // disarmed
    AlertEntry rule = alert("MPAL", 0);
    rule.conditions.resize(3);
    saved.addAlert(rule);
    testing_support::TestSettings().setValue(QLatin1String(kAlertEntriesKey), saved.alertEntriesToJson());
    follow("MPAL");

    const auto window = packet();
    EXPECT_EQ(window->armedAlertCount, 4);
    EXPECT_EQ(window->alertCount(), 4);
    ASSERT_EQ(window->alerts.size(), 4u);
    EXPECT_DOUBLE_EQ(window->alerts[0].distance, 10);
    EXPECT_EQ(window->alerts[0].text, QStringLiteral(">= 5000.00"));
    EXPECT_DOUBLE_EQ(window->alerts[1].distance, 50);
    EXPECT_TRUE(std::isnan(window->alerts[2].distance));
    EXPECT_TRUE(std::isnan(window->alerts[3].distance));
    QStringList texts{window->alerts[2].text, window->alerts[3].text};
    EXPECT_TRUE(texts.contains(QStringLiteral("rule (3 cond)")));
    EXPECT_TRUE(window->packetText().contains(QStringLiteral("ALERTS: 4 armed")));

    AlertsModel panelModel;
    panelModel.addAlert(alert("MPAL", 4000));
    window->alertsModel = &panelModel;
    window->refreshAlerts();
    EXPECT_EQ(window->alertCount(), 1) << "the Alerts panel's model wins once handed over";
    EXPECT_EQ(panelModel.rowCount(), 1);
}

// -- painting --

TEST_F(MorningPacketTest, AnEmptyPacketShowsOnlyTheWaitingNotice)
{
    follow("MPEMPTY");
    const auto window = packet();
    const testing_support::PaintRecord page = testing_support::paintOf(*window, {1000, 600});
    const testing_support::PaintedText* status = page.find(QStringLiteral("Preparing the duza..."));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->pen, uiPalette().textMuted);
    EXPECT_TRUE(page.hasContaining(QStringLiteral("awaiting bars, calendar")));
    EXPECT_FALSE(page.hasContaining(QStringLiteral("OVERNIGHT RECAP")));
    EXPECT_NE(window->packetText().indexOf(QStringLiteral("YDAY P&L: —")), -1);
}

TEST_F(MorningPacketTest, AReadyPageShowsTilesRecapAndTheWaitingCalendar)
{
    follow("MPPAGE");
    const auto window = packet();
    window->ydayNet = -1234.5;
    window->ydayDate = QDate::currentDate().addDays(-1);
    window->ydayTrades = 3;
    window->ydayWins = 1;
    window->ydayLosses = 2;
    window->streak = -3;
    const testing_support::PaintRecord page = testing_support::paintOf(*window, {1000, 600});
    const QString today = localizedDate(QDate::currentDate(), QStringLiteral("ddd MMM d"));
    const testing_support::PaintedText* status = page.find(QStringLiteral("CAL LOADING  ") + today);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->pen, uiPalette().textMuted);
    const testing_support::PaintedText* pnl = page.find(QStringLiteral("-$1K"));
    ASSERT_NE(pnl, nullptr);
    EXPECT_EQ(pnl->pen, uiPalette().negative);
    ASSERT_NE(page.find(QStringLiteral("3L")), nullptr);
    EXPECT_EQ(page.find(QStringLiteral("3L"))->pen, uiPalette().negative);
    EXPECT_TRUE(page.has(QStringLiteral("1W/2L of 3")));
    EXPECT_TRUE(page.has(QStringLiteral("FLAT")));
    EXPECT_TRUE(page.has(QStringLiteral("Awaiting calendar feed...")));
    EXPECT_TRUE(page.has(QStringLiteral("MPPAGE")));
    EXPECT_TRUE(page.has(QStringLiteral("Paper book not attached")));

    window->onCalendarFailed(QStringLiteral("HTTP 500"));
    const testing_support::PaintRecord failed = testing_support::paintOf(*window, {1000, 600});
    EXPECT_TRUE(failed.has(QStringLiteral("CAL OFFLINE  ") + today));
    EXPECT_TRUE(failed.has(QStringLiteral("Calendar feed unavailable")));
}

// With no open position the tile reads the trader as flat: a position word, not a flat surface
// or a trend that does not move.
TEST_F(MorningPacketTest, NoOpenPositionReadsFlatInThePositionSense)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* flat;
        const char* otherSense;
    } cases[] = {
        {"ar", "بلا مركز", "مسطّح"},
        {"ja", "ノーポジ", "横ばい"},
        {"de", "FLAT", "FLACH"},
    };
    follow("MPFLAT");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        const auto window = packet();
        window->ydayNet = 0;  // a ready page, not the waiting notice
        const testing_support::PaintRecord page = testing_support::paintOf(*window, {1000, 600});
        QString painted;
        for (const auto& item : page.texts)
            painted += item.text;
        for (const QString& word : QString::fromUtf8(c.flat).split(u' '))
            EXPECT_TRUE(painted.contains(word)) << c.flat;
        EXPECT_FALSE(painted.contains(QString::fromUtf8(c.otherSense))) << c.otherSense;
    }
}

TEST_F(MorningPacketTest, TheRangeBarColumnNeedsAPanelWiderThan916)
{
    follow("MPWIDE");
    const auto window = packet();
    window->ydayNet = 0;
    EXPECT_TRUE(testing_support::paintOf(*window, {917, 600}).has(QStringLiteral("PDL / LAST / PDH")));
    EXPECT_FALSE(testing_support::paintOf(*window, {916, 600}).has(QStringLiteral("PDL / LAST / PDH")));
    EXPECT_TRUE(testing_support::paintOf(*window, {916, 600}).has(QStringLiteral("+$0")));
}

TEST_F(MorningPacketTest, TheRenderedPageIsNotBlank)
{
    follow("MPSHOT");
    const auto window = packet();
    window->onCalendarFetched(calendarBody({calendarEvent(QDate::currentDate(), "CPI", "high")}));
    window->resize(1000, 600);
    const QImage image = window->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 26; y < 70; y += 2)
        for (int x = 10; x < 990; x += 4)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3) << "the tiles carry text";
}

// The footer is filled with the cash open and the practice word in the language shown and
// drawn as it is, never looked up again with them in.
TEST_F(MorningPacketTest, TheFilledFooterIsNoTranslationMiss)
{
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        const testing_support::TranslationMissRun run(code);
        const auto window = packet();
        window->onCalendarFetched(calendarBody({calendarEvent(QDate::currentDate(), "CPI", "high")}));
        testing_support::paintOf(*window, {1800, 800});
        const QStringList filled = testing_support::filledMisses(run.misses());
        EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
    }
}

} // namespace
} // namespace veltrane
