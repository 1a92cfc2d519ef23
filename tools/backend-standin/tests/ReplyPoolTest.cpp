/*
 * Checks that HTTP answers made on pool threads and the live WebSocket stream neither block each
 * other nor disagree. The first test parks two chart answers inside the beforeReply hook and
 * requires trade frames to keep arriving meanwhile. The second moves a clock by hand and compares
 * the ticks from a replay, the frames a subscriber received and the last price of a quote. In
 * both, the objects captured by the server's callbacks are declared before the server, so they
 * outlive it.
 */
#include "StandinTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::StreamClient;
using testing::endpoint;
using testing::startStandin;
using testing::waitFor;
using testing::subscribe;

// Holds every chart answer on its pool thread until the test lets them go (or a bound
// passes, which the test counts as a failure).
class HeldAnswers {
public:
    // Runs on pool threads through the beforeReply hook, so the fields it shares with the test are
    // read and written under the mutex. The count goes up before the wait, which lets the test see
    // that an answer has arrived. The bound also frees the threads when a failed assertion ends
    // the test before release is called.
    void hold(const HttpRequest& request)
    {
        if (request.path() != QLatin1String("/api/chart"))
            return;
        std::unique_lock lock(mutex);
        ++heldCount;
        if (!released.wait_for(lock, std::chrono::seconds(3), [this] { return let; }))
            timedOut = true;
    }

    void release()
    {
        {
            const std::lock_guard lock(mutex);
            // The flag stays set, so a chart answer that arrives after the release passes straight
            // through instead of waiting for a notification it has missed.
            let = true;
        }
        released.notify_all();
    }

    int held() const
    {
        const std::lock_guard lock(mutex);
        return heldCount;
    }

    bool anyTimedOut() const
    {
        const std::lock_guard lock(mutex);
        return timedOut;
    }

private:
    mutable std::mutex mutex;
    std::condition_variable released;
    int heldCount = 0;
    bool let = false;
    bool timedOut = false;
};

TEST(ReplyPoolTest, TheStreamKeepsItsPaceWhileAnswersAreMade)
{
    HeldAnswers answers;
    StandinOptions options;
    options.printsPerSecond = 400.0;
    options.beforeReply = [&answers](const HttpRequest& request) { answers.hold(request); };
    const std::unique_ptr<BackendStandin> standin = startStandin(options);
    StreamClient client(standin->wsUrl().toString() + QStringLiteral("/ws"));
    client.send(subscribe(QStringLiteral("trades:ES")));
    // The first frame proves that the subscription works before any answer is held.
    ASSERT_TRUE(client.waitForFrames(QStringLiteral("trades:ES"), 1));

    HttpClient http;
    QList<QNetworkReply*> charts;
    for (const char* symbol : {"NQ", "CL"}) {
        charts.append(http.manager().get(QNetworkRequest(
            endpoint(*standin, QStringLiteral("/api/chart?symbol=%1&resolution=1m&days=5").arg(symbol)))));
    }
    // If answers were made one after another, the second would reach the hook only after the first
    // ran into its three-second bound, and anyTimedOut would then report it below.
    ASSERT_TRUE(waitFor([&] { return answers.held() == 2; })) << "both answers are made at once, on the pool";
    const qsizetype before = client.framesOn(QStringLiteral("trades:ES")).size();
    // waitForFrames takes a total, not an increase, hence the count read just before. At 400
    // prints a second, 40 more need about a tenth of a second, far less than the bound in hold.
    EXPECT_TRUE(client.waitForFrames(QStringLiteral("trades:ES"), int(before) + 40))
        << "prints go out while the answers are being made";
    answers.release();
    ASSERT_TRUE(waitFor([&] { return charts[0]->isFinished() && charts[1]->isFinished(); }));
    EXPECT_FALSE(answers.anyTimedOut()) << "the stand-in's thread waited for an answer";
    for (QNetworkReply* chart : charts) {
        EXPECT_EQ(chart->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        EXPECT_TRUE(QJsonDocument::fromJson(chart->readAll()).object().value(QStringLiteral("ohlc")).isArray());
        // The caller owns replies from a QNetworkAccessManager, so they are handed back to the
        // event loop here.
        chart->deleteLater();
    }
}

// Answers made on the pool and the stream read the same tapes: the ticks a replay answers
// are the prints the stream sent, and a quote's last is the stream's last.
TEST(ReplyPoolTest, PoolAnswersAndTheStreamShowTheSamePrints)
{
    qint64 nowMs = testing::kStartMs;
    StandinOptions options;
    options.printsPerSecond = 200.0;
    options.clockMs = [&nowMs] { return nowMs; };
    const std::unique_ptr<BackendStandin> standin = startStandin(options);
    for (const bool streamFirst : {true, false}) {
        SCOPED_TRACE(streamFirst ? "the stream began the tape" : "an answer began the tape");
        // Each round needs a symbol whose tape has not begun yet, since the rounds differ in what
        // begins it.
        const QString symbol = streamFirst ? QStringLiteral("ES") : QStringLiteral("GC");
        const QString channel = QStringLiteral("trades:") + symbol;
        const qint64 startMs = nowMs;
        StreamClient client(standin->wsUrl().toString() + QStringLiteral("/ws"));
        if (!streamFirst)
            testing::getJson(*standin, QStringLiteral("/api/panels/batch-quote?symbols=%1").arg(symbol));
        client.send(subscribe(channel));
        // The clock may move only once the server has registered the channel. Otherwise the prints
        // of the next two seconds could be made before there is a subscriber to hear them.
        ASSERT_TRUE(waitFor([&] {
            const QList<quint64> sessions = standin->stream().sessionIds();
            return std::any_of(sessions.begin(), sessions.end(),
                               [&](quint64 id) { return standin->stream().channelsOf(id).contains(channel); });
        }));
        nowMs += 2'000;

        // The replay's end is exclusive, so it is set one millisecond past the clock to take in a
        // print made exactly at nowMs.
        const QJsonArray ticks =
            testing::getJson(*standin,
                             QStringLiteral("/replay/ticks?symbol=%1&from=%2&to=%3")
                                 .arg(symbol, QString::number(startMs), QString::number(nowMs + 1)))
                .value(QStringLiteral("ticks"))
                .toArray();
        // A subscriber hears every print made after it subscribed, and the opening print of
        // a tape its subscription began.
        QJsonArray heard;
        for (const QJsonValue& tick : ticks) {
            // When a quote began the tape, the print at startMs came before the subscription, so
            // the strict comparison drops it. Microsecond times of this size are below 2^53 and
            // survive the trip through double.
            if (streamFirst || qint64(tick.toObject().value(QStringLiteral("t")).toDouble()) > startMs * 1000)
                heard.append(tick);
        }
        // Two seconds at 200 prints a second make about 400.
        ASSERT_GT(heard.size(), 200);
        ASSERT_TRUE(client.waitForFrames(channel, int(heard.size())));
        const QList<QJsonObject> frames = client.framesOn(channel);
        // The wait above guarantees only a minimum; this also catches a print sent twice.
        EXPECT_EQ(frames.size(), heard.size());
        for (qsizetype i = 0; i < heard.size(); ++i) {
            const QJsonObject tick = heard[i].toObject();
            const QJsonObject print = frames[i].value(QStringLiteral("data")).toObject();
            ASSERT_EQ(tick.value(QStringLiteral("p")).toDouble(), print.value(QStringLiteral("price")).toDouble()) << i;
            ASSERT_EQ(tick.value(QStringLiteral("s")).toDouble(), print.value(QStringLiteral("size")).toDouble()) << i;
        }
        const QJsonArray quotes =
            testing::getJson(*standin, QStringLiteral("/api/panels/batch-quote?symbols=%1").arg(symbol))
                .value(QStringLiteral("quotes"))
                .toArray();
        ASSERT_EQ(quotes.size(), 1);
        // The clock has not moved since the replay, so the quote must show the replay's last tick.
        EXPECT_EQ(quotes[0].toObject().value(QStringLiteral("last")).toDouble(),
                  ticks.last().toObject().value(QStringLiteral("p")).toDouble());
    }
}

}  // namespace
}  // namespace veltrane::standin
