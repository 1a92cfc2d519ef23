#include "selftest/TickGlassMode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

struct SoakCase {
    const char* value;
    bool soak;
    bool refused;
    const char* refusalPart;
};

// A short soak cannot see session-age drift and is refused before anything is measured;
// exactly 10 minutes runs; 0, empty and unset mean no soak.
TEST(TickGlassSoakTest, ShortOrUnreadableSoaksAreRefusedAndTenMinutesRuns)
{
    const SoakCase cases[] = {
        {"", false, false, ""},
        {"0", false, false, ""},
        {"-3", false, false, ""},
        {"10", true, false, ""},
        {"45", true, false, ""},
        {"5", true, true, "5.0 min is too short to measure session-age drift; use >= 10"},
        {"9.99", true, true, "10.0 min is too short"},
        {"ten", true, true, "VELTRANE_TICKGLASS_SOAK_MIN='ten' is not a number"},
        {"inf", true, true, "is not a number"},
    };
    for (const SoakCase& c : cases) {
        const std::optional<SoakRequest> request = tickGlassSoakRequest(QByteArray(c.value));
        ASSERT_EQ(request.has_value(), c.soak) << c.value;
        if (!request)
            continue;
        EXPECT_EQ(!request->refusal.isEmpty(), c.refused) << c.value;
        EXPECT_TRUE(request->refusal.contains(QString::fromUtf8(c.refusalPart))) << c.value;
        if (c.refused) {
            EXPECT_TRUE(request->refusal.startsWith(QStringLiteral("tickglass: SOAK REFUSED — "))) << c.value;
        }
    }
}

TEST(TickGlassFixtureTest, TheLastBarMovesToNowAndTheSpacingStays)
{
    const QByteArray document = R"({"symbol":"ES","ohlc":[{"time":1000,"close":5300.25},{"time":1090,"close":5301.5}]})";
    double lastClose = 0;
    int bars = 0;
    const QByteArray rebased = rebasedChartFixture(document, 1700000000, &lastClose, &bars);
    EXPECT_EQ(bars, 2);
    EXPECT_DOUBLE_EQ(lastClose, 5301.5);
    const QJsonObject root = QJsonDocument::fromJson(rebased).object();
    const QJsonArray ohlc = root.value("ohlc").toArray();
    EXPECT_EQ(ohlc.at(0).toObject().value("time").toInteger(), 1700000000 - 90);
    EXPECT_EQ(ohlc.at(1).toObject().value("time").toInteger(), 1700000000);
    EXPECT_EQ(root.value("symbol").toString(), "ES");
    EXPECT_FALSE(rebased.contains('\n')) << "compact form";

    EXPECT_TRUE(rebasedChartFixture(R"({"ohlc":[]})", 1, &lastClose, &bars).isEmpty());
    EXPECT_EQ(bars, 0);
    EXPECT_TRUE(rebasedChartFixture("not json", 1, nullptr, nullptr).isEmpty());
}

// Eight prints make a triangle 0, .25, .5, .75, 1, .75, .5, .25 above the base.
TEST(TickGlassPriceTest, PricesWalkATriangleOfQuarterPoints)
{
    const double offsets[] = {0, 0.25, 0.5, 0.75, 1.0, 0.75, 0.5, 0.25, 0};
    for (int counter = 0; counter < 9; ++counter)
        EXPECT_DOUBLE_EQ(tickGlassPrice(5000.0, counter), 5000.0 + offsets[counter]) << counter;
}

TEST(TickGlassSensitivityTest, AFortyFiveMinuteSoakCatchesASmallHourlyLeak)
{
    // u = 0.075 h; 8.5u - 1.15 * 2.5u = 0.421875 h; 0.15 * 0.6 / 0.421875.
    EXPECT_NEAR(tickGlassLeakSensitivity(45.0, 0.6, 1.15), 0.2133333, 1e-6);
    EXPECT_EQ(tickGlassLeakSensitivity(45.0, 0.6, 4.0), 0.0) << "a limit that swallows the whole span";
}

TEST(TickGlassParameterTest, OnlyANumberAboveZeroReplacesTheDefault)
{
    const struct {
        const char* value;
        double want;
    } cases[] = {{"12.5", 12.5}, {"0", 60}, {"-1", 60}, {"x", 60}, {"", 60}, {"nan", 60}};
    for (const auto& c : cases) {
        qputenv("VELTRANE_TICKGLASS_BUDGET_MS", c.value);
        EXPECT_DOUBLE_EQ(positiveParameter("VELTRANE_TICKGLASS_BUDGET_MS", 60.0), c.want) << c.value;
    }
    qunsetenv("VELTRANE_TICKGLASS_BUDGET_MS");
    EXPECT_DOUBLE_EQ(positiveParameter("VELTRANE_TICKGLASS_BUDGET_MS", 60.0), 60.0);
}

} // namespace
} // namespace veltrane
