// The options chain behind the option studies: fetched from the backend stand-in over a
// real socket, stored, rebuilt into points in the chart's prices, its status texts, and
// the greeks profile painted from it.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartOptionOverlays.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "studies/ChartStudyList.h"
#include "ui/Translate.h"

#include "BackendStandin.h"

#include <QDateTime>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "ScopedSettingsStore.h"
#include "StandinOnLoopback.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::kChartNowMs;
using testing_support::ScopedEnv;

// An upper bound in milliseconds: the waits return as soon as their condition holds. It stays well
// below the 30 s refresh, so a refresh cannot add a request during a single wait.
constexpr int kChainWaitMs = 5000;

// 2026-03-06 00:00 UTC, the Friday after the fixture's clock.
const int64_t kFridaySec = QDateTime(QDate(2026, 3, 6), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();

// One strike as the backend reports it. Zero is the default and stands for "no quote", so a row
// names just the fields a test cares about.
struct ChainRow {
    double strike = 0;
    double callBid = 0;
    double callAsk = 0;
    double callLast = 0;
    double putBid = 0;
    double putAsk = 0;
    double putLast = 0;
    double callDelta = 0;
    double callVega = 0;
};

// Builds a reply body as the backend would send it. Unset quotes go out as explicit zeros, and the
// two implied volatilities are the same for each row. With withExpiry false the "expiries" key is
// left out altogether.
QByteArray chainBody(const QString& underlying, double spot, const QList<ChainRow>& rows, bool withExpiry = true)
{
    QJsonArray entries;
    for (const ChainRow& row : rows) {
        entries.append(QJsonObject{{"strike", row.strike},     {"call_bid", row.callBid}, {"call_ask", row.callAsk},
                                   {"call_last", row.callLast}, {"put_bid", row.putBid},   {"put_ask", row.putAsk},
                                   {"put_last", row.putLast},   {"call_delta", row.callDelta},
                                   {"call_vega", row.callVega}, {"call_iv", 20.0},        {"put_iv", 22.0}});
    }
    QJsonObject chain{{"underlying", underlying}, {"underlying_price", spot}, {"entries", entries}};
    if (withExpiry)
        chain.insert("expiries", QJsonArray{"2026-03-06"});
    return QJsonDocument(chain).toJson(QJsonDocument::Compact);
}

// In the first row the mids differ from the last prices (call 13 against 13.5, put 1.5 against
// 1.2), so reading the last where a quote exists would show up. The 510 put has no quote and falls
// back to its last, 11.
const QList<ChainRow> kThreeRows = {
    {.strike = 490, .callBid = 12, .callAsk = 14, .callLast = 13.5, .putBid = 1, .putAsk = 2, .putLast = 1.2,
     .callDelta = 0.8, .callVega = 0.2},
    // No call quote: its mid is the last price.
    {.strike = 500, .callBid = 0, .callAsk = 0, .callLast = 7, .putBid = 5, .putAsk = 6, .putLast = 5.2,
     .callDelta = 0.5, .callVega = 0.4},
    {.strike = 510, .callBid = 2, .callAsk = 3, .callLast = 2.4, .putBid = 0, .putAsk = 0, .putLast = 11,
     .callDelta = 0.2, .callVega = -0.3},
};

// The chain is read on a worker: its result is in once the pool has run it and the
// queued delivery ran (a fetched reply takes two such steps: its name, then its parse).
void optionsChainFinishChainReads()
{
    // The order within a step matters: the pool must be done before its posted result can be
    // delivered, and that delivery may start the next job. Three steps cover the two a reply
    // needs, with one to spare. Only posted events are sent here, so a reply still on the socket
    // needs waitForPoints() instead.
    for (int step = 0; step < 3; ++step) {
        QThreadPool::globalInstance()->waitForDone(5000);
        QCoreApplication::sendPostedEvents();
    }
}

class ChartOptionsChainTest : public ChartOwnerFixture, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        ChartOwnerFixture::SetUp();
        standin::StandinOptions options;
        options.clockMs = [] { return kChartNowMs; };
        // A fatal failure in SetUp() makes gtest skip the test body, so no test runs against a
        // backend that did not start.
        ASSERT_TRUE(startStandin(options));
    }

    void TearDown() override
    {
        ChartOwnerFixture::TearDown();
        stopStandin();
    }

    QList<standin::HttpRequest> chainRequests() const
    {
        return backend->recorder().requests(QStringLiteral("/api/panels/options-chain"));
    }

    // Spins the event loop, so sockets, timers and queued deliveries all make progress. It returns
    // at once when points are already there; to wait for a new chain, the old points must have
    // been dropped first, as setSymbol() does.
    bool waitForPoints(const ChartCanvasV3& c) const
    {
        return QTest::qWaitFor([&] { return !c.parts().optionsChain.points.isEmpty(); }, kChainWaitMs);
    }

    // Gives tests the fetcher inside the chart, so they can emit its signals themselves and play
    // out a reply or failure without the socket. The result is null if the chart has no such
    // child.
    static PanelDataFetcher* fetcherOf(ChartCanvasV3& c) { return c.findChild<PanelDataFetcher*>(); }

};

TEST_F(ChartOptionsChainTest, AStoredChainBecomesPointsInTheChartsPrices)
{
    struct Case {
        const char* name;
        double lastTrade;
        bool bars;
        double spot;
        double scale;
    };
    // The fixture's 50 bars close at 5012.25.
    const Case cases[] = {
        {"last trade 5000 over spot 500", 5000.0, false, 500.0, 10.0},
        {"no trade and no bars", 0.0, false, 500.0, 1.0},
        {"no trade: the last bar's close", 0.0, true, 501.225, 10.0},
        {"a chain without spot", 5000.0, false, 0.0, 1.0},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = makeChart();
        if (k.bars) {
            c.setTimeframe(QStringLiteral("1m"));
            loadBars(BarSeries{});
        }
        if (k.lastTrade > 0)
            c.setLastTrade(QStringLiteral("ES"), k.lastTrade, 1, true);
        // Read after the trade and the bars are in, so that the later comparison covers the stored
        // chain and not the preparation.
        const uint64_t generation = c.parts().optionsChain.generation;

        // No study is added and nothing is fetched: a chain put into the store is enough for the
        // chart to read it.
        ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"),
                                                                 chainBody(QStringLiteral("SPY"), k.spot, kThreeRows)));
        optionsChainFinishChainReads();

        ASSERT_EQ(c.parts().optionsChain.points.size(), 3) << k.name;
        EXPECT_GT(c.parts().optionsChain.generation, generation) << k.name;
        EXPECT_EQ(c.parts().optionsChain.status, QStringLiteral("3 strikes (SPY)")) << k.name;
        EXPECT_NEAR(c.parts().optionsChain.spot, k.spot * k.scale, 1e-9) << k.name;
        EXPECT_EQ(c.parts().optionsChain.expirySec, kFridaySec + 72000) << k.name;
        const ChainPoint& first = c.parts().optionsChain.points[0];
        EXPECT_NEAR(first.strike, 490 * k.scale, 1e-9) << k.name;
        EXPECT_NEAR(first.callMid, 13 * k.scale, 1e-9) << k.name;
        EXPECT_NEAR(first.putMid, 1.5 * k.scale, 1e-9) << k.name;
        // Greeks and implied volatilities are not prices. They are compared exactly and without
        // the scale, while the scaled values above allow for rounding.
        EXPECT_EQ(first.callDelta, 0.8) << k.name;
        EXPECT_EQ(first.callVega, 0.2) << k.name;
        EXPECT_EQ(first.callIv, 20.0) << k.name;
        EXPECT_EQ(first.putIv, 22.0) << k.name;
        EXPECT_NEAR(c.parts().optionsChain.points[1].callMid, 7 * k.scale, 1e-9)
            << k.name << ": bid and ask 0 take the last";
        EXPECT_NEAR(c.parts().optionsChain.points[2].putMid, 11 * k.scale, 1e-9) << k.name;
        EXPECT_TRUE(logged("chart greeks reparse: SPY -> 3 pts (status: 3 strikes (SPY))")) << k.name;
        // The store is shared by the whole process. Without clearing it, the next chart in the
        // loop would start with this case's chain already stored.
        SnapshotStore::instance().clear();
    }
}

TEST_F(ChartOptionsChainTest, AChainWithoutExpiryKeepsItUnknown)
{
    ChartCanvasV3& c = makeChart();
    SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"),
                                                 chainBody(QStringLiteral("SPY"), 500, kThreeRows, false));
    optionsChainFinishChainReads();
    ASSERT_EQ(c.parts().optionsChain.points.size(), 3);
    // Zero stands for an unknown expiry. It does not keep the strikes from being read.
    EXPECT_EQ(c.parts().optionsChain.expirySec, 0);
}

// An ES chart reads the chain of SPY, the underlying it is mapped to, and ignores one stored under
// its own symbol. The second store call uses the key "spy" and still reaches the chart, so the
// case of the key does not matter.
TEST_F(ChartOptionsChainTest, OnlyTheChainOfTheMappedUnderlyingIsRead)
{
    ChartCanvasV3& c = makeChart();
    ASSERT_EQ(c.symbol(), QStringLiteral("ES"));
    const uint64_t generation = c.parts().optionsChain.generation;
    SnapshotStore::instance().ingestOptionsChain(QStringLiteral("ES"), chainBody(QStringLiteral("ES"), 5000, kThreeRows));
    optionsChainFinishChainReads();
    EXPECT_TRUE(c.parts().optionsChain.points.isEmpty()) << "ES charts read SPY's chain";
    EXPECT_EQ(c.parts().optionsChain.generation, generation);

    SnapshotStore::instance().ingestOptionsChain(QStringLiteral("spy"), chainBody(QStringLiteral("SPY"), 500, kThreeRows));
    optionsChainFinishChainReads();
    EXPECT_EQ(c.parts().optionsChain.points.size(), 3);
}

TEST_F(ChartOptionsChainTest, AnUnreadableChainShowsAParseErrorAndNoPoints)
{
    ChartCanvasV3& c = makeChart();
    // A good chain goes in first, so the empty points at the end show that the unreadable one
    // removed them and not that there were none to begin with.
    SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), chainBody(QStringLiteral("SPY"), 500, kThreeRows));
    optionsChainFinishChainReads();
    ASSERT_EQ(c.parts().optionsChain.points.size(), 3);

    // The store takes it (it has entries); the engine refuses a null strike.
    ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"),
                                                             R"({"underlying":"SPY","entries":[{"strike":null}]})"));
    optionsChainFinishChainReads();
    EXPECT_TRUE(c.parts().optionsChain.points.isEmpty());
    EXPECT_EQ(c.parts().optionsChain.spot, 0.0);
    EXPECT_EQ(c.parts().optionsChain.status, QStringLiteral("SPY parse error"));
    EXPECT_TRUE(logged("chart greeks parse failed for SPY: "));
    EXPECT_TRUE(logged("chart greeks reparse: SPY -> 0 pts (status: SPY parse error)"));
}

TEST_F(ChartOptionsChainTest, AStoredChainIsReadOffTheGuiThreadAndANewSymbolRefusesTheOldRead)
{
    ChartCanvasV3& c = makeChart();
    const uint64_t generation = c.parts().optionsChain.generation;
    ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"),
                                                             chainBody(QStringLiteral("SPY"), 500, kThreeRows)));
    // Nothing has processed events since the store call. Even if the worker has finished by now,
    // its result still waits in the queue, so this check does not depend on timing.
    EXPECT_TRUE(c.parts().optionsChain.points.isEmpty()) << "the read does not run inside the store's signal";
    EXPECT_EQ(c.parts().optionsChain.generation, generation);
    optionsChainFinishChainReads();
    EXPECT_EQ(c.parts().optionsChain.points.size(), 3);

    ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"),
                                                             chainBody(QStringLiteral("SPY"), 400, kThreeRows)));
    // The symbol changes while the read of the 400 chain is still undelivered. When the result
    // arrives its ticket is outdated, and it must not be installed on the NQ chart.
    c.setSymbol(QStringLiteral("NQ"));
    optionsChainFinishChainReads();
    EXPECT_TRUE(c.parts().optionsChain.points.isEmpty()) << "SPY's chain read for ES stays off the NQ chart";
    EXPECT_EQ(c.parts().optionsChain.spot, 0.0);
}

TEST_F(ChartOptionsChainTest, AGreeksStudyFetchesTheMappedUnderlyingFromTheBackend)
{
    ChartCanvasV3& c = makeChart();
    // The trade price is set before the study, so the reference is known by the time the reply is
    // parsed.
    c.setLastTrade(QStringLiteral("ES"), 5300, 1, true);
    ASSERT_NE(c.addStudy(QStringLiteral("greeks")), 0u);
    // The status, the underlying and the log line are checked before the event loop runs: adding
    // the study starts the fetch within the call itself.
    EXPECT_EQ(c.parts().optionsChain.status, QStringLiteral("fetching SPY..."));
    EXPECT_EQ(c.parts().optionsChain.underlying, QStringLiteral("SPY"));
    EXPECT_TRUE(logged("chart greeks: fetching chain for SPY (chart ES)"));
    const auto timers = c.findChildren<QTimer*>();
    EXPECT_TRUE(std::any_of(timers.begin(), timers.end(),
                            [](const QTimer* t) { return t->interval() == 30000 && t->isActive(); }))
        << "the 30 s refresh runs";

    ASSERT_TRUE(waitForPoints(c));
    const QList<standin::HttpRequest> requests = chainRequests();
    // One study leads to one request, even though adding it also starts the refresh timer.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().queryItem(QStringLiteral("symbol")), QStringLiteral("SPY"));
    const QByteArray stored = SnapshotStore::instance().optionsChainJson(QStringLiteral("SPY"));
    const QJsonObject reply = QJsonDocument::fromJson(stored).object();
    const QJsonArray entries = reply.value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(c.parts().optionsChain.points.size(), entries.size());
    EXPECT_EQ(c.parts().optionsChain.status, QStringLiteral("%1 strikes (SPY)").arg(entries.size()));
    // The chain's strikes land on the chart's prices in the ratio of the chart's ES to SPY.
    const double underlying = reply.value(QStringLiteral("underlying_price")).toDouble();
    ASSERT_GT(underlying, 0.0);
    // Spot times 5300 / spot is 5300 whatever the backend quoted. With SPY at 530, for example,
    // the scale would be 10 and a strike of 520 would land on 5200.
    EXPECT_NEAR(c.parts().optionsChain.spot, 5300.0, 1e-9);
    EXPECT_NEAR(c.parts().optionsChain.points.first().strike,
                entries.first().toObject().value("strike").toDouble() * 5300.0 / underlying, 1e-6);
    EXPECT_EQ(c.parts().optionsChain.expirySec, kFridaySec + 72000);
}

TEST_F(ChartOptionsChainTest, ANewSymbolEmptiesThePointsAndAsksForItsUnderlying)
{
    ChartCanvasV3& c = makeChart();
    c.addStudy(QStringLiteral("greeks"));
    ASSERT_TRUE(waitForPoints(c));
    const uint64_t generation = c.parts().optionsChain.generation;

    // The old points, the spot and the status change inside this call. The wait below therefore
    // ends with QQQ's chain and cannot be satisfied by SPY's leftover points.
    c.setSymbol(QStringLiteral("NQ"));
    EXPECT_TRUE(c.parts().optionsChain.points.isEmpty());
    EXPECT_EQ(c.parts().optionsChain.spot, 0.0);
    EXPECT_GT(c.parts().optionsChain.generation, generation);
    EXPECT_EQ(c.parts().optionsChain.status, QStringLiteral("fetching QQQ..."));
    ASSERT_TRUE(waitForPoints(c));
    EXPECT_EQ(chainRequests().last().queryItem(QStringLiteral("symbol")), QStringLiteral("QQQ"));
    EXPECT_TRUE(c.parts().optionsChain.status.endsWith(QStringLiteral(" strikes (QQQ)")));
}

TEST_F(ChartOptionsChainTest, NothingIsFetchedWhileNoOptionStudyIsVisible)
{
    ChartCanvasV3& c = makeChart();
    // The chart leaves ES before it gets a study, so no fetch for SPY has happened yet. That is
    // what makes the missing log line for SPY further down meaningful.
    c.setSymbol(QStringLiteral("NQ"));
    const quint64 greeks = c.addStudy(QStringLiteral("greeks"));
    ASSERT_TRUE(waitForPoints(c));
    const qsizetype asked = chainRequests().size();
    const QString status = c.parts().optionsChain.status;

    c.studyList()->entry(greeks)->visible = false;
    // The change back to ES would need SPY's chain, but the hidden study does not want one. No
    // request goes out, and even the status text stays as it was.
    c.setSymbol(QStringLiteral("ES"));
    EXPECT_FALSE(logged("chart greeks: fetching chain for SPY"));
    EXPECT_EQ(chainRequests().size(), asked);
    EXPECT_EQ(c.parts().optionsChain.status, status);
    EXPECT_TRUE(c.parts().optionsChain.refreshActive()) << "hiding does not stop the timer; its fetches are skipped";
}

TEST_F(ChartOptionsChainTest, AReplyNamingAnotherUnderlyingIsStoredUnderThatName)
{
    const QByteArray spx = chainBody(QStringLiteral("spx"), 5000, kThreeRows);
    standin::HttpReply reply;
    reply.headers.emplaceBack("Content-Type", "application/json");
    reply.body = spx;
    // Queued before the study is added, since adding it sends the request this reply is meant for.
    backend->queueReply(QStringLiteral("/api/panels/options-chain"), reply);
    ChartCanvasV3& c = makeChart();
    c.addStudy(QStringLiteral("greeks"));

    ASSERT_TRUE(QTest::qWaitFor(
        [] { return !SnapshotStore::instance().optionsChainJson(QStringLiteral("SPX")).isEmpty(); }, kChainWaitMs));
    // The name inside the body decides the key, upper-cased from "spx" to SPX, and the body is
    // kept byte for byte. Nothing is filed under SPY, the symbol that was asked for, so the chart
    // goes on showing that it is fetching.
    EXPECT_EQ(SnapshotStore::instance().optionsChainJson(QStringLiteral("SPX")), spx);
    EXPECT_TRUE(SnapshotStore::instance().optionsChainJson(QStringLiteral("SPY")).isEmpty());
    EXPECT_TRUE(c.parts().optionsChain.points.isEmpty()) << "an ES chart reads SPY's chain only";
    EXPECT_EQ(c.parts().optionsChain.status, QStringLiteral("fetching SPY..."));

    const uint64_t generation = c.parts().optionsChain.generation;
    emit fetcherOf(c)->fetched(QByteArray());
    EXPECT_EQ(c.parts().optionsChain.generation, generation) << "an empty body is ignored";
}

TEST_F(ChartOptionsChainTest, AFailedFetchShowsTheReasonsStartAndKeepsThePoints)
{
    ChartCanvasV3& c = makeChart();
    c.addStudy(QStringLiteral("greeks"));
    ASSERT_TRUE(waitForPoints(c));
    // A copy taken before the failure, to compare the number of points afterwards.
    const QList<ChainPoint> points = c.parts().optionsChain.points;

    const QString reason = QStringLiteral("Connection refused by the options host; retried three times, then "
                                          "given up until the next refresh...");
    ASSERT_EQ(reason.size(), 100);
    const uint64_t generation = c.parts().optionsChain.generation;
    emit fetcherOf(c)->failed(reason);
    // The status is "error: " and the first 40 characters of the reason, which here end in the
    // space after "host;". The log gets the full 100 characters.
    EXPECT_EQ(c.parts().optionsChain.status, QStringLiteral("error: Connection refused by the options host; "));
    EXPECT_GT(c.parts().optionsChain.generation, generation);
    EXPECT_EQ(c.parts().optionsChain.points.size(), points.size());
    EXPECT_TRUE(logged("chart greeks chain fetch failed: " + reason.toStdString()));

    // A refusal over the socket ends the same way.
    backend->queueReply(QStringLiteral("/api/panels/options-chain"),
                        standin::HttpReply::error(404, QStringLiteral("no such chain")));
    c.setSymbol(QStringLiteral("NQ"));
    // The earlier error text cannot end this wait: setSymbol() has already replaced it with the
    // fetching text for QQQ, so a match is the new refusal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.parts().optionsChain.status.startsWith(QStringLiteral("error: ")); },
                                kChainWaitMs));
    // Seven characters of "error: " plus at most 40 of the reason.
    EXPECT_LE(c.parts().optionsChain.status.size(), 47);
}

// A study that comes back from saved JSON must start the feed just as an added one does: timer
// running, fetch under way, points at the end.
TEST_F(ChartOptionsChainTest, ARestoredOptionStudyStartsTheFeed)
{
    ChartCanvasV3& c = makeChart();
    c.restoreStudiesJson(R"([{"type":"payoff","pane":0,"inputs":{}}])");
    EXPECT_TRUE(c.parts().optionsChain.refreshActive());
    EXPECT_EQ(c.parts().optionsChain.status, QStringLiteral("fetching SPY..."));
    EXPECT_TRUE(waitForPoints(c));
}

using ChartTranslateLabelPairTest = ChartOwnerFixture;

TEST_F(ChartTranslateLabelPairTest, EachSideOfTheFirstSeparatorIsTranslatedOnItsOwn)
{
    // The language is written to the test settings and the translation state is reset after it, so
    // that the lookups below use German.
    testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QStringLiteral("de"));
    detail::resetTranslationStateForTesting();
    struct Case {
        const char* text;
        const char* expected;
    };
    // The separator is a colon followed by a space. Without the space the text counts as one
    // phrase, and with two separators everything after the first is looked up as a whole: "b:
    // Group rows" is no known phrase and stays as it is.
    const Case cases[] = {
        {"Group rows: Not a phrase", "Zeilen gruppieren: Not a phrase"},
        {"Not a phrase: Group rows", "Not a phrase: Zeilen gruppieren"},
        {"Group rows", "Zeilen gruppieren"},
        {"Group rows:Group rows", "Group rows:Group rows"},
        {"a: b: Group rows", "a: b: Group rows"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ChartOptionOverlays::translateLabelPair(QString::fromUtf8(k.text)), QString::fromUtf8(k.expected)) << k.text;
    // The setting goes first and the reset follows, so that later tests do not start in German.
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
}

// -- painting --

// Deltas near 1 put the profile at the band's right edge, clear of the legend.
const QList<ChainRow> kDeepRows = {
    {.strike = 490, .callLast = 13, .callDelta = 1.0, .callVega = 0.1},
    {.strike = 510, .callLast = 3, .callDelta = 0.95, .callVega = 0.3},
};

class ChartGreeksProfilePaintTest : public ChartOptionsChainTest {
protected:
    // A chart with one-minute bars on a raster surface, whose pixels can be read. The frames are
    // settled before it is returned, so a test starts from a finished picture.
    ChartCanvasV3& shownChart()
    {
        ChartCanvasV3& c = makeShownRasterChart();
        c.setTimeframe(QStringLiteral("1m"));
        loadBars(BarSeries{});
        settleFrames(c);
        return c;
    }

    // Pixels near `argb` in the columns [plot left + x0, plot left + x1) and rows [top, bottom).
    static int countNear(const ChartCanvasV3& c, uint32_t argb, float x0, float x1, float top, float bottom)
    {
        return countNearIn(c, c.parts().rasterSurface.image, argb, x0, x1, top, bottom);
    }

    // The chrome alone, where the study overlays are painted: the study legend's row for
    // the greeks study sits over the overlay's own legend on the chart.
    static QImage chromeOf(ChartCanvasV3& c)
    {
        // Size and pixel ratio are taken from the chart's surface, so the same coordinates work in
        // both pictures. The ratio must be set before the painter opens. The fill is needed
        // because a new QImage starts with undefined pixels.
        QImage image(c.parts().rasterSurface.image.size(), QImage::Format_RGB32);
        image.setDevicePixelRatio(c.parts().rasterSurface.image.devicePixelRatio());
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        QPainter painter(&image);
        c.drawChrome(painter);
        return image;
    }

    // The columns count from the plot's left edge, but the rows are absolute, so callers add the
    // plot's top themselves. Both are in logical pixels and are multiplied by the pixel ratio. A
    // pixel matches when its three channel differences add up to less than 60: 0xD0579E against
    // 0xE0479E differs by 16 + 16 = 32 and counts, which lets slightly blended edges through.
    static int countNearIn(const ChartCanvasV3& c, const QImage& surface, uint32_t argb, float x0, float x1, float top,
                           float bottom)
    {
        const qreal dpr = surface.devicePixelRatio();
        const QColor want = QColor::fromRgba(argb);
        const float left = c.parts().plotGeometry.left;
        int count = 0;
        for (int y = int(top * dpr); y < int(bottom * dpr) && y < surface.height(); ++y) {
            for (int x = int((left + x0) * dpr); x < int((left + x1) * dpr) && x < surface.width(); ++x) {
                const QColor got = surface.pixelColor(x, y);
                if (std::abs(got.red() - want.red()) + std::abs(got.green() - want.green())
                        + std::abs(got.blue() - want.blue()) < 60)
                    ++count;
            }
        }
        return count;
    }
};

TEST_F(ChartGreeksProfilePaintTest, TheStatusLineShowsUntilThePointsArriveThenTheDeltaProfile)
{
    ChartCanvasV3& c = shownChart();
    const float top = c.parts().plotGeometry.top;
    const float bottom = top + c.parts().plotGeometry.height;
    // The profile takes up the left 18% of the plot. The counts below stay within that band.
    const float band = c.parts().plotGeometry.width * 0.18f;
    const uint32_t dimmed = c.parts().look.theme.fgDimmed;
    // Other parts of the chart may use the dimmed colour in these rows too, so the status text is
    // judged by what it adds to this count.
    const int statusBefore = countNear(c, dimmed, 0, 300, top + 6, top + 19);

    // The backend keeps the chart waiting.
    standin::HttpReply slow = standin::HttpReply::error(503, QStringLiteral("busy"));
    // The delay is far longer than the test needs. The status stays on "fetching" until the test
    // itself puts a chain into the store, and the queued error does not interfere.
    slow.delayMs = 20000;
    backend->queueReply(QStringLiteral("/api/panels/options-chain"), slow);
    const quint64 greeks = c.addStudy(QStringLiteral("greeks"));
    settleFrames(c);
    EXPECT_GT(countNear(c, dimmed, 0, 300, top + 6, top + 19), statusBefore + 20) << "OPTIONS CHAIN: fetching SPY...";
    EXPECT_EQ(countNear(c, 0xFFE0479E, 0, band + 2, top, bottom), 0);

    // Strikes 4900 and 5100 in the chart's prices, around the bars' 5000 to 5012.
    SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"),
                                                 chainBody(QStringLiteral("SPY"), 501.225, kDeepRows));
    optionsChainFinishChainReads();
    ASSERT_EQ(c.parts().optionsChain.points.size(), 2);
    settleFrames(c);
    // With deltas of 1.0 and 0.95 the curve runs near the right edge of the band. Counting from
    // 90% of its width, and from 20 pixels below the top, keeps the legend out of the result.
    EXPECT_GT(countNear(c, 0xFFE0479E, band * 0.9f, band + 2, top + 20, bottom), 100) << "the delta profile";
    const QImage chrome = chromeOf(c);
    // The legend is looked for in the chrome alone, because on the finished chart the study
    // legend's row covers it.
    EXPECT_GT(countNearIn(c, chrome, 0xFFE0479E, 4, band * 0.8f, top + 4, top + 16), 10) << "the DELTA legend";
    EXPECT_EQ(countNear(c, 0xFF84CC16, 0, band + 2, top, bottom), 0) << "vega is off by default";
    EXPECT_LT(countNearIn(c, chrome, dimmed, 0, 300, top + 6, top + 19), statusBefore + 20)
        << "no status line over points";

    c.studyList()->entry(greeks)->visible = false;
    // The flag is written straight into the list's entry, so the chart is told to redraw its
    // studies before the frames settle.
    c.invalidateStudies();
    settleFrames(c);
    EXPECT_EQ(countNear(c, 0xFFE0479E, 0, band + 2, top, bottom), 0) << "a hidden study draws nothing";
}

} // namespace
} // namespace veltrane
