// The cross-market model against the backend stand-in over a real socket: which quotes and
// histories it asks for, what it keeps of the answers and prints, and the read it gives.
#include "voice/CrossMarketModel.h"

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "voice/AssistantTime.h"
#include "VoiceTestApp.h"
#include "StandinOnLoopback.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace veltrane {
namespace {

// Wednesday 2026-03-11 10:00 New York time: the cash session.
int64_t cashSessionMs()
{
    // The named zone applies daylight saving time, which has begun by this date, so 10:00 here is
    // 14:00 UTC.
    return QDateTime(QDate(2026, 3, 11), QTime(10, 0), QTimeZone("America/New_York")).toMSecsSinceEpoch();
}

class CrossMarketModelTest : public testing_support::IsolatedHomeFixture, protected testing_support::StandinOnLoopback {
protected:
    CrossMarketModelTest() { testing_support::voiceTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // The stand-in keeps the test's clock, its market hours too, so the histories it
        // answers end where the model's clock stands whatever the hour of the run.
        ASSERT_TRUE(startStandin(standinOnTheTestClock()));
        model.emplace();
        // The clock reads nowMs at each call, so a test moves the model's time by changing that
        // field.
        model->setClock([this] { return nowMs; });
    }

    // Gives up after about five seconds without reporting it, so a caller has to check the
    // condition again afterwards.
    static void waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i)
            QTest::qWait(10);
    }
    // Both parts are needed: the last symbol has already left the queue while its answer is still
    // on the way. An idle model passes as well, so this belongs after an activation.
    void waitForHistoryChain()
    {
        waitFor([this] { return model->historyQueue().isEmpty() && model->historyInFlight().isEmpty(); });
    }
    QList<standin::HttpRequest> requests(const char* path) const
    {
        return backend->recorder().requests(QLatin1String(path));
    }
    // Series are keyed by the start of the minute in seconds. Integer division drops the rest:
    // 125000 ms gives 2 * 60 = 120.
    int64_t minuteNow() const { return nowMs / 60000 * 60; }
    standin::StandinOptions standinOnTheTestClock()
    {
        standin::StandinOptions options;
        // This clock follows nowMs as tests move it, while the session clock on the next line
        // takes its value once, at the start.
        options.clockMs = [this] { return qint64(nowMs); };
        options.sessionClockMs = nowMs;
        return options;
    }

    int64_t nowMs = cashSessionMs();
    std::optional<CrossMarketModel> model;
};

TEST_F(CrossMarketModelTest, TheFocusIsTheRootAndItsSessionPartners)
{
    model->setFocus(QStringLiteral("ESZ5"));
    EXPECT_EQ(model->focusRoot(), QStringLiteral("ES"));
    EXPECT_EQ(model->partners(), (QStringList{"NQ", "RTY", "YM"}));
    EXPECT_EQ(model->session(), CrossMarketCash);
    nowMs = cashSessionMs() - 3 * 3600 * 1000;  // 07:00: London
    model->setFocus(QStringLiteral("ESH6"));
    // ESH6 has the same root as ESZ5, so the focus keeps its partners. AAPL below is a new root:
    // the session becomes London even though it has no partners.
    EXPECT_EQ(model->partners(), (QStringList{"NQ", "RTY", "YM"})) << "the same root changes nothing";
    model->setFocus(QStringLiteral("AAPL"));
    EXPECT_TRUE(model->partners().isEmpty());
    EXPECT_EQ(model->session(), CrossMarketLondon);
    model->setActive(true);
    // Turns the event loop for 50 ms, so that a request sent by mistake would have time to be
    // recorded before the lists are checked.
    QTest::qWait(50);
    EXPECT_TRUE(requests("/api/panels/batch-quote").isEmpty()) << "no partners, no quote poll";
    EXPECT_TRUE(requests("/api/chart").isEmpty());
    EXPECT_EQ(model->currentRead().kind, CrossMarketRead::None);
}

TEST_F(CrossMarketModelTest, ActivationPollsQuotesAndSeedsEachSymbolOneAtATime)
{
    // The expected partners come from the same functions the model's rules are built on, so the
    // test follows the table for this session instead of repeating it.
    const QStringList partners =
        crossMarketPartners(QStringLiteral("ES"), crossMarketSessionAt(easternClock(nowMs / 1000).minuteOfDay));
    model->setFocus(QStringLiteral("MESZ5"));
    EXPECT_TRUE(requests("/api/panels/batch-quote").isEmpty()) << "an inactive model fetches nothing";
    model->setActive(true);
    waitFor([&] { return model->series(partners.back()) && model->series(QStringLiteral("ES")); });
    // A quote alone is enough to create a series, so finding one does not prove that its history
    // has come. The sizes below count once the whole chain is done.
    waitForHistoryChain();
    const QList<standin::HttpRequest> quotes = requests("/api/panels/batch-quote");
    ASSERT_EQ(quotes.size(), 1);
    EXPECT_EQ(quotes.front().queryItem(QStringLiteral("symbols")), (QStringList{"ES"} + partners).join(u','));
    const QList<standin::HttpRequest> charts = requests("/api/chart");
    QStringList seeded;
    for (const standin::HttpRequest& request : charts) {
        seeded << request.queryItem(QStringLiteral("symbol"));
        EXPECT_EQ(request.queryItem(QStringLiteral("resolution")), QStringLiteral("1m"));
        EXPECT_EQ(request.queryItem(QStringLiteral("days")), QStringLiteral("2"));
    }
    EXPECT_EQ(seeded, QStringList{"ES"} + partners);
    for (const QString& symbol : QStringList{"ES"} + partners) {
        const auto series = model->series(symbol);
        ASSERT_TRUE(series) << symbol.toStdString();
        EXPECT_EQ(series->size(), kCrossMarketSeriesMinutes)
            << symbol.toStdString() << ": two days of minutes keep the newest 300";
    }
}

TEST_F(CrossMarketModelTest, QuotesAreKeptForTheFocusAndPartnersOnly)
{
    model->setFocus(QStringLiteral("NQ"));
    // The lower-case nq is kept as NQ. ES has a price of zero and RTY's price is text, not a
    // number; CL has a good price, so it can be dropped just for its symbol.
    const QJsonObject body{{"quotes", QJsonArray{QJsonObject{{"symbol", "nq"}, {"last", 21000.5}},
                                                 QJsonObject{{"symbol", "ES"}, {"last", 0}},
                                                 QJsonObject{{"symbol", "CL"}, {"last", 70.1}},
                                                 QJsonObject{{"symbol", "RTY"}, {"last", "2200"}}}}};
    // Handing the body over directly leaves the socket out, and the model stays inactive, so no
    // poll can add prices of its own.
    model->onQuotes(QJsonDocument(body).toJson());
    ASSERT_TRUE(model->series(QStringLiteral("NQ")));
    EXPECT_EQ(model->series(QStringLiteral("NQ"))->value(minuteNow()), 21000.5);
    for (const char* skipped : {"ES", "CL", "RTY"})
        EXPECT_FALSE(model->series(QLatin1String(skipped))) << skipped;
    model->onQuotes("not json");
    waitFor([] { return logged("xmarket: quote poll failed: bad json"); });
    EXPECT_TRUE(logged("xmarket: quote poll failed: bad json"));
}

TEST_F(CrossMarketModelTest, SeededHistoryNeverReplacesAQuotedMinute)
{
    model->setFocus(QStringLiteral("GC"));
    model->onQuotes(QJsonDocument(QJsonObject{{"quotes", QJsonArray{QJsonObject{{"symbol", "GC"}, {"last", 2650.0}}}}})
                        .toJson());
    // The poll answers nothing for GC, so only the seeded history could touch the quoted minute.
    backend->queueReply(QStringLiteral("/api/panels/batch-quote"),
                       standin::HttpReply::json(200, QJsonObject{{"quotes", QJsonArray{}}}));
    model->setActive(true);
    // The first bar lies seven seconds into the quoted minute and so falls on the same key. The
    // second fills the minute before. The bars with time 0 and with a negative close are dropped,
    // which leaves the two that the log message counts.
    const QJsonArray bars{QJsonObject{{"time", double(minuteNow() + 7)}, {"close", 2600.0}},
                          QJsonObject{{"time", double(minuteNow() - 60)}, {"close", 2649.0}},
                          QJsonObject{{"time", 0}, {"close", 2600.0}},
                          QJsonObject{{"time", double(minuteNow() - 120)}, {"close", -1}}};
    backend->queueReply(QStringLiteral("/api/chart"), standin::HttpReply::json(200, QJsonObject{{"ohlc", bars}}));
    // Waits for GC to leave the flight rather than for an idle chain, since the model goes
    // straight on to the partners.
    waitFor([this] { return !requests("/api/chart").isEmpty() && model->historyInFlight() != QLatin1String("GC"); });
    const auto series = model->series(QStringLiteral("GC"));
    ASSERT_TRUE(series);
    EXPECT_EQ(series->value(minuteNow()), 2650.0) << "the quote's price stays";
    EXPECT_EQ(series->value(minuteNow() - 60), 2649.0);
    EXPECT_FALSE(series->contains(minuteNow() - 120));
    waitFor([] { return logged("xmarket: seeded 2 minutes for GC"); });
    EXPECT_TRUE(logged("xmarket: seeded 2 minutes for GC")) << "a bar of a quoted minute still counts";
}

TEST_F(CrossMarketModelTest, ACoinsHistoryIsAskedInItsChartFormAndKeptUnderItsRoot)
{
    model->setFocus(QStringLiteral("BTC-PERP"));
    model->setActive(true);
    // The first quote may already have made this series with a single minute, so the second wait
    // below asks for more than one, which takes the history.
    waitFor([this] { return model->series(QStringLiteral("BTC")) != nullptr && requests("/api/chart").size() >= 1; });
    const QList<standin::HttpRequest> charts = requests("/api/chart");
    ASSERT_FALSE(charts.isEmpty());
    EXPECT_EQ(charts.front().queryItem(QStringLiteral("symbol")), QStringLiteral("BTC-USD"));
    waitFor([this] { return model->series(QStringLiteral("BTC")) && model->series(QStringLiteral("BTC"))->size() > 1; });
    EXPECT_GT(model->series(QStringLiteral("BTC"))->size(), 1);
}

TEST_F(CrossMarketModelTest, ReactivationSeedsAgainOnlyAfterTenMinutes)
{
    model->setFocus(QStringLiteral("6E"));
    model->setActive(true);
    waitForHistoryChain();
    const qsizetype first = requests("/api/chart").size();
    EXPECT_EQ(first, 4) << "6E and its partners 6B, GC, ES";
    model->setActive(false);
    nowMs += 5 * 60000;
    model->setActive(true);
    EXPECT_TRUE(model->historyInFlight().isEmpty()) << "five minutes after the seeding: quotes only";
    model->setActive(false);
    // Eleven minutes have now passed since the seeding. The activation at five minutes did not
    // restart the count, or this one would come after six and seed nothing.
    nowMs += 6 * 60000;
    model->setActive(true);
    EXPECT_EQ(model->historyInFlight(), QStringLiteral("6E")) << "eleven minutes after: seeded again";
}

TEST_F(CrossMarketModelTest, DeactivatingStopsTheChainButKeepsTheAnswerInFlight)
{
    model->setFocus(QStringLiteral("CL"));
    model->setActive(true);
    // The first request is in flight as soon as setActive returns, before the event loop runs, so
    // switching off on the next line catches it on its way.
    ASSERT_EQ(model->historyInFlight(), QStringLiteral("CL"));
    model->setActive(false);
    EXPECT_TRUE(model->historyQueue().isEmpty());
    waitFor([this] { return model->historyInFlight().isEmpty(); });
    // More than one minute in the series shows that the history's answer was kept, since a single
    // quote fills one minute.
    EXPECT_TRUE(model->series(QStringLiteral("CL")) && model->series(QStringLiteral("CL"))->size() > 1);
    QTest::qWait(50);
    EXPECT_EQ(requests("/api/chart").size(), 1) << "no partner history after the switch went off";
}

TEST_F(CrossMarketModelTest, PrintsOfContractsFillTheirRootsAtTheCurrentMinute)
{
    model->setFocus(QStringLiteral("ES"));
    // The two ES prints at different prices show which one stays. The last print has a price of
    // zero and must not overwrite 5300.5, and CL is neither the focus nor one of its partners.
    // Another expiry, as in NQH6, still counts for its root.
    const QList<TradeTick> batch = {{QStringLiteral("ESZ5"), 5300.25, 1, true, 0},
                                    {QStringLiteral("NQH6"), 18500.5, 2, false, 0},
                                    {QStringLiteral("ESZ5"), 5300.5, 1, true, 0},
                                    {QStringLiteral("CLZ5"), 70.0, 1, true, 0},
                                    {QStringLiteral("ESZ5"), 0.0, 1, true, 0}};
    model->ingestTrades(batch);
    EXPECT_FALSE(model->series(QStringLiteral("ES"))) << "an inactive model takes no prints";
    model->setActive(true);
    model->ingestTrades(batch);
    ASSERT_TRUE(model->series(QStringLiteral("ES")));
    EXPECT_EQ(model->series(QStringLiteral("ES"))->value(minuteNow()), 5300.5) << "the minute's last print wins";
    ASSERT_TRUE(model->series(QStringLiteral("NQ")));
    EXPECT_EQ(model->series(QStringLiteral("NQ"))->value(minuteNow()), 18500.5);
    EXPECT_FALSE(model->series(QStringLiteral("CL")));
}

} // namespace
} // namespace veltrane
