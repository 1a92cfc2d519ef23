// What the 30-second narration poll hands the narration: the backend's calendar, headlines
// and statements over a real socket, today's release countdowns, the quiet line and the
// day moves read from the engine's bars.
#include "shell/MainShellWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "shell/ShellContextState.h"
#include "shell/ShellChartHelpers.h"
#include "ui/Fnv1a64.h"
#include "voice/CalloutLog.h"
#include "voice/CrossMarketModel.h"
#include "voice/ShipWatch.h"

#include "BackendStandin.h"
#include "ShellTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTest>
#include <QTimeZone>

#include "ScopedSettingsStore.h"
#include "StandinOnLoopback.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// An upper limit, not a delay: qWaitFor() returns as soon as its condition holds, so the full
// minute is spent only when a request never comes.
constexpr int kFeedsWaitMs = 60000;

// Goes through the named zone instead of a fixed offset, since the tests use dates on both sides
// of the clock change. 2026-03-03 08:30 is 13:30 UTC, while 2030-03-10 17:59 is 21:59 UTC, as
// summer time began that morning.
qint64 newYorkMs(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone(QByteArrayLiteral("America/New_York")))
        .toMSecsSinceEpoch();
}

// Renders the queue as "lane:text" in its own order, so a test can compare lane and wording at
// once. It reads the queue without emptying it; callers flush when they want to see new items
// alone.
QStringList queuedLanes(const ShipWatch& watch)
{
    QStringList lanes;
    for (const NarrationItem& item : watch.narrationQueue())
        lanes.append(item.lane + QLatin1Char(':') + item.text);
    return lanes;
}

class NarrationFeedsTest : public testing_support::ShellFixture, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        standin::StandinOptions options;
        options.clockMs = [this] { return nowMs; };
        // The backend is up before the window is built, and TearDown() goes the other way round,
        // so the window never outlives the server it talks to.
        ASSERT_TRUE(startStandin(options));
        shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
        shell->contextState->contextClock = [this] { return nowMs; };
        wireNarration(shell.get());
        // Checked before the next line, which dereferences shipWatch. The clock has to be set
        // after wireNarration(), when the object is there.
        ASSERT_TRUE(shell->contextState->shipWatch && shell->contextState->crossMarketModel);
        shell->contextState->shipWatch->setClock([this] { return nowMs; });
    }
    void TearDown() override
    {
        shell.reset();
        stopStandin();
        ShellFixture::TearDown();
    }
    int asked(const char* path) const { return int(backend->recorder().requests(QLatin1String(path)).size()); }

    // Tuesday 2026-03-03 10:05 New York time, five minutes into a statement slot of the stand-in.
    qint64 nowMs = 1'772'550'300'000;
    // Declared before the window, which holds its address, so it is also destroyed after it.
    EngineHandle engine;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(NarrationFeedsTest, ThePollAsksTheFeedsTheCalendarHourlyAndNothingWithTheNarrationOff)
{
    testing_support::TestSettings().setValue(QLatin1String(kNarrationEnabledKey), false);
    // Switched on first, so that finding it inactive after the poll proves the poll turned it off.
    shell->contextState->crossMarketModel->setEnabled(true);
    shell->pollMarketNarration();
    EXPECT_EQ(shell->lastEconFetchMs, 0) << "no calendar asked";
    EXPECT_FALSE(shell->contextState->crossMarketModel->isActive()) << "the cross-market model is switched off";
    // With the setting gone, the narration counts as enabled: the very next poll asks the feeds.
    testing_support::TestSettings().remove(QLatin1String(kNarrationEnabledKey));

    const qint64 first = nowMs;
    shell->pollMarketNarration();
    EXPECT_EQ(shell->lastEconFetchMs, first);
    EXPECT_TRUE(shell->contextState->crossMarketModel->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked("/api/news") == 1 && asked("/live/corvane") == 1
                                              && asked("/api/panels/econ-calendar") == 1; },
                                kFeedsWaitMs));
    // The limit is strict: at 3,600,000 ms the calendar is not asked again, at 3,600,001 ms it is.
    // Both are measured from the first request, because the polls in between leave lastEconFetchMs
    // alone.
    const struct {
        const char* name;
        qint64 atMs;
        int calendars;
    } polls[] = {
        {"30 s later", first + 30000, 1},
        {"exactly an hour after", first + 3'600'000, 1},
        {"more than an hour after", first + 3'600'001, 2},
    };
    // One headline request was already seen above. Each poll adds another, which makes it the
    // signal that the poll's requests have begun to arrive.
    int news = 1;
    for (const auto& poll : polls) {
        SCOPED_TRACE(poll.name);
        nowMs = poll.atMs;
        shell->pollMarketNarration();
        ++news;
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked("/api/news") == news; }, kFeedsWaitMs));
        // The stamp is set by the poll itself, not by the answer, so it can be read without
        // waiting for the calendar.
        EXPECT_EQ(shell->lastEconFetchMs, poll.calendars == 2 ? poll.atMs : first);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked("/api/panels/econ-calendar") == 2; }, kFeedsWaitMs));
}

TEST_F(NarrationFeedsTest, TodaysHighReleasesBecomeCountdownsAtTheirNewYorkTimes)
{
    // Set before the calendar is handed in, since the clock decides which date counts as today.
    nowMs = newYorkMs(2026, 3, 3, 7, 0);
    const QByteArray calendar = QJsonDocument(QJsonObject{{"events", QJsonArray{
        QJsonObject{{"name", "CPI (MoM)"}, {"importance", "high"}, {"date", "2026-03-03"}},
        QJsonObject{{"name", "FOMC Rate Decision"}, {"importance", "high"}, {"date", "2026-03-03"}},
        QJsonObject{{"name", "Consumer Confidence"}, {"importance", "high"}, {"date", "2026-03-03"}},
        QJsonObject{{"name", "Initial Jobless Claims"}, {"importance", "high"}, {"date", "2026-03-03"}},
        QJsonObject{{"name", "Crude Inventories"}, {"importance", "medium"}, {"date", "2026-03-03"}},
        QJsonObject{{"name", "GDP"}, {"importance", "high"}, {"date", "2026-03-04"}},
        QJsonObject{{"name", ""}, {"importance", "high"}, {"date", "2026-03-03"}},
        QJsonObject{{"name", 7}, {"importance", "high"}, {"date", "2026-03-03"}},
    }}}).toJson();
    // Hands the answer straight to the handler, with no request involved. Of eight events four
    // remain: the medium one, the one dated tomorrow, the empty name and the numeric name are
    // dropped.
    shell->onEconCalendarFetched(calendar);
    // Each row shows key, spoken name and New York time. The key joins date and name. The events
    // carry no time of day, so the times come from the release's name, and a name without a spoken
    // form of its own, such as Consumer Confidence, is kept as it is.
    QStringList rows;
    for (const MainShellWindow::EconCountdown& c : shell->econCountdowns)
        rows.append(QStringLiteral("%1 / %2 / %3").arg(c.key, c.spokenName,
                                                       QDateTime::fromMSecsSinceEpoch(c.atMs, QTimeZone("America/New_York"))
                                                           .toString(QStringLiteral("HH:mm"))));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2026-03-03|CPI (MoM) / the C P I / 08:30"),
                                 QStringLiteral("2026-03-03|FOMC Rate Decision / the Fed decision / 14:00"),
                                 QStringLiteral("2026-03-03|Consumer Confidence / Consumer Confidence / 10:00"),
                                 QStringLiteral("2026-03-03|Initial Jobless Claims / jobless claims / 08:30")}));
    shell->onEconCalendarFetched("<html>down</html>");
    EXPECT_EQ(shell->econCountdowns.size(), 4) << "an unreadable answer keeps the list";

    // A minute before the CPI the poll counts it down; once past it is never handed over again.
    const int logged = CalloutLog::instance().count();
    // CPI and jobless claims are both due at 08:30 and are both called out, in list order. The
    // releases at 10:00 and 14:00 are still too far off.
    nowMs = newYorkMs(2026, 3, 3, 8, 29);
    shell->pollMarketNarration();
    QStringList said;
    // The log is one instance for the whole process and may hold lines from earlier tests, so
    // reading starts at the count taken before the poll.
    for (int i = logged; i < CalloutLog::instance().count(); ++i)
        said.append(CalloutLog::instance().entry(i).lane + QLatin1Char(':') + CalloutLog::instance().entry(i).text);
    EXPECT_EQ(said, (QStringList{QStringLiteral("econ:the C P I in sixty seconds."),
                                 QStringLiteral("econ:jobless claims in sixty seconds.")}));
    nowMs = newYorkMs(2026, 3, 3, 8, 31);
    shell->pollMarketNarration();
    // Still the two lines from 08:29: a release one minute past adds nothing.
    EXPECT_EQ(CalloutLog::instance().count(), logged + 2);
}

TEST_F(NarrationFeedsTest, HeadlinesAndStatementsWithTheirStringsReachTheNarration)
{
    // Writes the time in UTC in the given format, so the statements can carry it with and without
    // milliseconds.
    const auto utc = [](qint64 ms, Qt::DateFormat format) {
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(format);
    };
    const int logged = CalloutLog::instance().count();
    shell->onHeadlinesFetched(R"({"headlines":[{"id":7,"title":"Fed cuts rates"},{"id":"h2","title":"CPI runs hot"}]})");
    // Three statements, one of which can be spoken: s1 lacks createdAt, s3 has no text, and s2 is
    // a minute old with both present.
    const QJsonArray statements{
        QJsonObject{{"id", "s1"}, {"text", "Oil prices are far too high."}, {"tier", "SPEAK"}},
        QJsonObject{{"id", "s2"}, {"text", "Tariffs on steel start Monday."}, {"tier", "SPEAK"},
                    {"createdAt", utc(nowMs - 60000, Qt::ISODateWithMs)}},
        QJsonObject{{"id", "s3"}, {"text", ""}, {"tier", "SPEAK"}, {"createdAt", utc(nowMs, Qt::ISODate)}},
    };
    shell->onStatementsFetched(QJsonDocument(QJsonObject{{"statements", statements}}).toJson());
    // An unreadable answer must add no line and leave the one already spoken alone.
    shell->onStatementsFetched("not json");
    QStringList said;
    for (int i = logged; i < CalloutLog::instance().count(); ++i)
        said.append(CalloutLog::instance().entry(i).text);
    EXPECT_EQ(said, (QStringList{QStringLiteral("Headline. CPI runs hot."),
                                 QStringLiteral("Corvane on Harkline. Tariffs on steel start Monday.")}))
        << "a numeric id and a statement without its time are passed over";

    // A statement posted with a plain ISO time reaches the lane too, once its gap has passed.
    nowMs += 16000;
    // Qt::ISODate writes no fraction of a second, where s2 had one. A parser that insisted on
    // milliseconds would drop this statement.
    const QJsonObject plainTime{{"id", "s4"}, {"text", "The dollar is too strong."}, {"tier", "SPEAK"},
                                {"createdAt", utc(nowMs, Qt::ISODate)}};
    const QJsonObject later{{"statements", QJsonArray{plainTime}}};
    shell->onStatementsFetched(QJsonDocument(later).toJson());
    EXPECT_EQ(CalloutLog::instance().entries().back().text,
              QStringLiteral("Corvane on Harkline. The dollar is too strong."));
}

TEST_F(NarrationFeedsTest, TheQuietLineWaitsItsIntervalAndNeverComesWhileTheMarketIsShut)
{
    struct Poll {
        const char* name;
        qint64 atMs;
        bool quiet;
    };
    // Far ahead of any call-out this process has spoken.
    const qint64 start = newYorkMs(2030, 3, 5, 10, 0);  // a Tuesday
    // The order matters, because each row builds on the quiet lines before it. The wait is strict:
    // after the line at 600,001 ms, the poll at 1,200,001 ms is exactly 600,000 ms later and stays
    // silent, and one millisecond more brings the next line. The last row is 1,200,000 ms after a
    // line and still silent, so the interval is longer outside regular hours.
    const Poll polls[] = {
        {"the first poll", start, false},
        {"ten minutes later is not enough", start + 600000, false},
        {"just past ten minutes", start + 600001, true},
        {"ten minutes after that line", start + 1200001, false},
        {"just past", start + 1200002, true},
        {"Tuesday 17:30, the daily halt", newYorkMs(2030, 3, 5, 17, 30), false},
        {"Saturday", newYorkMs(2030, 3, 9, 12, 0), false},
        {"Sunday before six", newYorkMs(2030, 3, 10, 17, 59), false},
        {"Sunday evening, outside regular hours", newYorkMs(2030, 3, 10, 19, 0), true},
        {"twenty minutes later outside regular hours", newYorkMs(2030, 3, 10, 19, 20), false},
    };
    for (const Poll& poll : polls) {
        SCOPED_TRACE(poll.name);
        nowMs = poll.atMs;
        // Empties the queue so that a quiet line left by the previous poll is not taken for a new
        // one.
        shell->contextState->shipWatch->flushNarration();
        shell->pollMarketNarration();
        EXPECT_EQ(queuedLanes(*shell->contextState->shipWatch).contains(
                      QStringLiteral("quiet:It has gone quiet. Nothing worth calling yet.")),
                  poll.quiet);
    }
}

TEST_F(NarrationFeedsTest, DayMovesOfTheIndicesAndTheActiveSymbolReachTheMoveLane)
{
    // In seconds, unlike nowMs, which is in milliseconds.
    constexpr int64_t kDay = 1'772'496'000;  // 2026-03-03 00:00 UTC
    // Two flat bars an hour either side of midnight UTC: the first supplies the previous day's
    // close, the second today's price. For CL that is 68.6 / 70 - 1 = -2.0 percent.
    const auto bars = [](double yesterday, double today) {
        return std::vector<EngineBar>{EngineBar{kDay - 3600, yesterday, yesterday, yesterday, yesterday, 1, 0, 0},
                                      EngineBar{kDay + 3600, today, today, today, today, 1, 0, 0}};
    };
    // Other tests of this process may have left bars in the engine's series.
    for (const char* symbol : {"ES", "NQ", "RTY", "YM", "CL", "NVDA", "AAPL", "MSFT", "GOOGL", "AMZN", "META", "TSLA"})
        engine.ingestBars(fnv1a64(QLatin1String(symbol)), {});
    // The active symbol, no index yet.
    engine.ingestBars(fnv1a64(QStringLiteral("CL")), bars(70, 68.6));
    // Makes CL the active symbol. With the series cleared above it is the one symbol that has a
    // day move, so the queue holds a single line.
    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    shell->pollMarketNarration();
    EXPECT_EQ(queuedLanes(*shell->contextState->shipWatch), QStringList{QStringLiteral("move:CL down 2.0 percent on the day.")});
    // Clears the CL line, so the later comparison shows whether it is queued a second time.
    shell->contextState->shipWatch->flushNarration();

    // ES moves 100 / 5000 = 2.0 percent, NQ 100 / 20000 = 0.5 percent. RTY has a previous close of
    // 0, from which no percentage can be formed, so dayChangePercent() must return no value.
    engine.ingestBars(fnv1a64(QStringLiteral("ES")), bars(5000, 5100));
    engine.ingestBars(fnv1a64(QStringLiteral("NQ")), bars(20000, 20100));
    engine.ingestBars(fnv1a64(QStringLiteral("RTY")), bars(0, 2000));
    // value_or(0) turns a missing result into a failed comparison instead of a read from an empty
    // optional.
    EXPECT_NEAR(shell->dayChangePercent(QStringLiteral("ES")).value_or(0), 2.0, 1e-9);
    EXPECT_FALSE(shell->dayChangePercent(QStringLiteral("YM")).has_value()) << "no bars";
    EXPECT_FALSE(shell->dayChangePercent(QStringLiteral("RTY")).has_value()) << "no reference close";
    nowMs += 20000;  // the move lane's gap
    shell->pollMarketNarration();
    const QStringList lanes = queuedLanes(*shell->contextState->shipWatch);
    EXPECT_EQ(lanes, QStringList{QStringLiteral("move:The S and P up 2.0 percent on the day.")})
        << "half a percent on the Nasdaq is not said; CL's band is said once";
}

} // namespace
} // namespace veltrane
