#include "StandinTestSupport.h"

#include <QDate>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using testing::StillClockTest;

class MarketShapesTest : public StillClockTest {};

// The stress panel colours a sub-index beyond ±0.5; inside it stays white.
TEST_F(MarketShapesTest, StressSubIndicesCarryTheirOwnSignsAndReachTheColouredRange)
{
    const QJsonArray entries = get(QStringLiteral("/api/panels/ofr-fsi")).json().value(QStringLiteral("entries")).toArray();
    ASSERT_GT(entries.size(), 200);
    int coloured = 0;
    int mixed = 0;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        double sum = 0.0;
        bool beyond = false;
        bool positive = false;
        bool negative = false;
        for (const char* key : {"credit", "equity_valuation", "funding", "safe_assets", "volatility"}) {
            const double part = entry.value(QLatin1String(key)).toDouble();
            sum += part;
            // The three flags gather over the five parts, so an entry counts once in each total
            // however many of its parts qualify. A part of exactly 0.5 is not beyond, and a part
            // of zero is neither positive nor negative.
            beyond = beyond || std::abs(part) > 0.5;
            positive = positive || part > 0;
            negative = negative || part < 0;
        }
        EXPECT_NEAR(sum, entry.value(QStringLiteral("composite")).toDouble(), 0.001) << "contributions sum to the composite";
        coloured += beyond;
        mixed += positive && negative;
    }
    // Integer arithmetic: with 250 entries more than 225 must be coloured, and below more than 200
    // must mix signs.
    EXPECT_GT(coloured, entries.size() * 9 / 10);
    EXPECT_GT(mixed, entries.size() * 8 / 10);
}

TEST_F(MarketShapesTest, ShareRepurchasesAreNeverNegative)
{
    int sheets = 0;
    for (const char* symbol : {"NVDA", "AAPL", "META", "GOOGL", "AMZN", "TSLA"}) {
        const testing::Response response = get(QStringLiteral("/api/panels/financials?symbol=%1").arg(QLatin1String(symbol)));
        // A symbol that gets no sheet is passed over, so this test does not require every one of
        // them to be served.
        if (response.status != 200)
            continue;
        for (const QJsonValue& row : response.json().value(QStringLiteral("rows")).toArray()) {
            if (row.toObject().value(QStringLiteral("key")).toString() != QLatin1String("buybacks"))
                continue;
            ++sheets;
            for (const QJsonValue& amount : row.toObject().value(QStringLiteral("values")).toArray())
                EXPECT_GE(amount.toDouble(), 0.0) << symbol;
        }
    }
    // Without this the test would pass when no sheet had a buybacks row.
    EXPECT_GT(sheets, 0);
}

struct HedgeCase {
    const char* symbol;
    double pointValue;  // dollars a point of the E-mini
};

// The hedge tape reads the projection's horizon-0 gamma over spot squared as units of the
// underlying a point, and divides by the E-mini's point value: a real index book needs tens
// to hundreds of contracts a point, never a fraction of one.
TEST_F(MarketShapesTest, TheGammaGridGivesTheHedgeTapeTensToHundredsOfContractsAPoint)
{
    for (const HedgeCase& c : {HedgeCase{"ES", 50.0}, HedgeCase{"NQ", 20.0}}) {
        const QJsonObject projection = get(QStringLiteral("/api/gex/public?symbol=%1").arg(QLatin1String(c.symbol)))
                                           .json()
                                           .value(QStringLiteral("projection"))
                                           .toObject();
        const QJsonArray spots = projection.value(QStringLiteral("spot_axis")).toArray();
        // The first row of the grid is horizon 0, and it holds one value for each price on the
        // spot axis, which the size check below makes sure of before both are read by the same
        // index.
        const QJsonArray gamma = projection.value(QStringLiteral("net_gex")).toArray().first().toArray();
        ASSERT_EQ(spots.size(), gamma.size()) << c.symbol;
        ASSERT_GT(spots.size(), 10) << c.symbol;
        double largest = 0.0;
        for (qsizetype i = 0; i < spots.size(); ++i) {
            const double spot = spots[i].toDouble();
            // At a spot of 5000 a gamma of 1.25e11 gives 1.25e11 / 2.5e7 = 5000 units a point, and
            // 5000 / 50 = 100 ES contracts. Only the largest size along the axis is judged,
            // whatever its sign.
            largest = std::max(largest, std::abs(gamma[i].toDouble()) / (spot * spot) / c.pointValue);
        }
        EXPECT_GT(largest, 50.0) << c.symbol;
        EXPECT_LT(largest, 2000.0) << c.symbol;
    }
}

// The first Monday of a year: the file's last rows step over New Year's Day and the weekend.
TEST(CboeHistoryTest, TheVolatilityFilesHoldOnlyTradingDays)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(1'799'071'200'000);  // 2027-01-04 14:00 UTC
    testing::HttpClient http;
    // Trimming drops the closing line break, which would otherwise add an empty last line to the
    // count.
    const QList<QByteArray> lines =
        http.get(testing::endpoint(*standin, QStringLiteral("/api/global/us_indices/daily_prices/VIX_History.csv")))
            .body.trimmed()
            .split('\n');
    // One header line and 60 days. The loop starts at 1 to step over the header.
    ASSERT_EQ(lines.size(), 61);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QDate day = QDate::fromString(QString::fromLatin1(lines[i].split(',').first()), QStringLiteral("MM/dd/yyyy"));
        ASSERT_TRUE(day.isValid()) << lines[i].toStdString();
        EXPECT_LE(day.dayOfWeek(), 5) << lines[i].toStdString();
        EXPECT_FALSE((day.month() == 1 && day.day() == 1) || (day.month() == 12 && day.day() == 25)) << lines[i].toStdString();
    }
    // Monday the 4th has no row yet, the 3rd and 2nd are a weekend and the 1st is a holiday, which
    // leaves Thursday the 31st as the last day.
    EXPECT_EQ(lines.last().split(',').first(), QByteArray("12/31/2026"));
}

}  // namespace
}  // namespace veltrane::standin
