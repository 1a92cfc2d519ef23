#include "StandinTestSupport.h"

#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::kStartMs;
using testing::startStandin;

// A stand-in on a clock the test moves; the movers' tapes run for `minutes` first.
struct MoversStandin {
    explicit MoversStandin(quint32 seed = 20240817)
    {
        StandinOptions options;
        options.seed = seed;
        options.printsPerSecond = 20.0;
        options.clockMs = [this] { return nowMs; };
        standin = startStandin(options);
    }

    QByteArray movers() { return http.get(endpoint(*standin, QStringLiteral("/api/panels/market-movers"))).body; }
    QByteArray runFor(int minutes)
    {
        movers();
        nowMs += minutes * 60'000;
        return movers();
    }

    qint64 nowMs = kStartMs;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

QJsonArray rowsOf(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("rows")).toArray();
}

TEST(MoversTest, RowsCarryEverySectorTagAndAreOrderedByTheSizeOfTheChange)
{
    MoversStandin backend;
    const QJsonArray rows = rowsOf(backend.runFor(30));
    ASSERT_EQ(rows.size(), 23 + 6) << "the listed tapes and the session's invented gappers";
    const QSet<QString> tags{"Index", "Vol", "Tech", "Auto", "Media", "Crypto", "Energy", "Metal", "Rates", "FX", "Grains"};
    QSet<QString> seen;
    double previousSize = INFINITY;
    bool anyChange = false;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString symbol = row.value(QStringLiteral("symbol")).toString();
        SCOPED_TRACE(symbol.toStdString());
        EXPECT_TRUE(tags.contains(row.value(QStringLiteral("sector")).toString()));
        seen.insert(row.value(QStringLiteral("sector")).toString());
        for (const char* key : {"last_price", "change_pct", "gap_pct", "volume"})
            EXPECT_TRUE(row.value(QLatin1String(key)).isDouble()) << key;
        EXPECT_GT(row.value(QStringLiteral("last_price")).toDouble(), 0.0);
        const double size = std::abs(row.value(QStringLiteral("change_pct")).toDouble());
        EXPECT_LE(size, previousSize);
        EXPECT_LT(size, 1.0) << "a fraction, not a percent";
        previousSize = size;
        anyChange = anyChange || size > 0.0;
    }
    EXPECT_EQ(seen, tags);
    EXPECT_TRUE(anyChange);
}

TEST(MoversTest, ChangeIsTheQuotesPercentAsAFraction)
{
    MoversStandin backend;
    const QJsonArray rows = rowsOf(backend.runFor(30));
    ASSERT_FALSE(rows.isEmpty());
    const QJsonArray quotes = QJsonDocument::fromJson(
        backend.http.get(endpoint(*backend.standin, QStringLiteral("/api/panels/batch-quote?symbols=ES,TSLA"))).body)
                                  .object().value(QStringLiteral("quotes")).toArray();
    ASSERT_EQ(quotes.size(), 2);
    for (const QJsonValue& value : quotes) {
        const QJsonObject quote = value.toObject();
        const QString symbol = quote.value(QStringLiteral("symbol")).toString();
        SCOPED_TRACE(symbol.toStdString());
        QJsonObject mover;
        for (const QJsonValue& row : rows) {
            if (row.toObject().value(QStringLiteral("symbol")).toString() == symbol)
                mover = row.toObject();
        }
        ASSERT_FALSE(mover.isEmpty());
        EXPECT_EQ(mover.value(QStringLiteral("last_price")).toDouble(), quote.value(QStringLiteral("last")).toDouble());
        EXPECT_NEAR(mover.value(QStringLiteral("change_pct")).toDouble() * 100.0,
                    quote.value(QStringLiteral("change_pct")).toDouble(), 1e-3);
        const double previous = quote.value(QStringLiteral("prev_close")).toDouble();
        EXPECT_NEAR(mover.value(QStringLiteral("gap_pct")).toDouble(),
                    (quote.value(QStringLiteral("open")).toDouble() - previous) / previous, 1e-6);
        EXPECT_NEAR(quote.value(QStringLiteral("change")).toDouble(),
                    quote.value(QStringLiteral("last")).toDouble() - previous, 1e-6);
    }
}

TEST(MoversTest, SameSeedAndClockGiveTheSameBytes)
{
    MoversStandin first;
    MoversStandin second;
    MoversStandin otherSeed(7);
    const QByteArray body = first.runFor(20);
    EXPECT_EQ(second.runFor(20), body);
    EXPECT_NE(otherSeed.runFor(20), body);
}

}  // namespace
}  // namespace veltrane::standin
