// The renko bricks on their own: the backend's answer read or refused whole, the newest
// forty kept, each widened to its levels with its point of control, bricks formed from the
// prints after the last close, none on a delayed feed, and the column's status.
#include "dom/DomRenkoBricks.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace veltrane {
namespace {

constexpr int64_t kRenkoBrickS = 1'750'000'000;

QJsonObject renkoBrick(int64_t timeS, double open, double close, const QJsonArray& levels = {})
{
    return {{"time", double(timeS)}, {"open", open}, {"close", close}, {"levels", levels}};
}

QByteArray renkoAnswer(const QJsonArray& ohlc, bool delayed = false)
{
    return QJsonDocument(QJsonObject{{"bar_brick", 1}, {"delayed", delayed}, {"ohlc", ohlc}}).toJson();
}

TEST(DomRenkoBricksTest, AnAnswerIsTakenWholeOrNotAtAll)
{
    DomRenkoBricks bricks;
    ASSERT_TRUE(bricks.take(renkoAnswer({renkoBrick(kRenkoBrickS, 4499, 4500)}), 0.25));
    struct Case {
        const char* name;
        QByteArray body;
    };
    const Case refused[] = {
        {"not JSON", "{"},
        {"no brick size", R"({"ohlc": []})"},
        {"a brick of nothing", R"({"bar_brick": 0, "ohlc": []})"},
        {"no bricks", R"({"bar_brick": 1})"},
        {"bricks that are not a list", R"({"bar_brick": 1, "ohlc": {}})"},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(bricks.take(c.body, 0.25)) << c.name;
        EXPECT_EQ(bricks.lastBrickMs(), kRenkoBrickS * 1000) << c.name << ": the bricks shown stay";
        EXPECT_EQ(bricks.lastBrickClose(), 4500) << c.name;
    }
    EXPECT_TRUE(bricks.take(renkoAnswer({}), 0.25));
    EXPECT_TRUE(bricks.empty());
    EXPECT_EQ(bricks.lastBrickClose(), 0);
    EXPECT_EQ(bricks.status(), QStringLiteral("no bricks yet"));
}

TEST(DomRenkoBricksTest, TheNewestFortyAreKeptEachWidenedToItsLevels)
{
    QJsonArray ohlc;
    for (int i = 0; i < 44; ++i)
        ohlc.append(renkoBrick(kRenkoBrickS + i, 4500, 4501));
    // Two levels tie for the most volume; one level beyond the brick widens it; one has no price.
    ohlc.append(renkoBrick(kRenkoBrickS + 44, 4500, 4501,
                           {QJsonObject{{"p", 4500.5}, {"bv", 6}, {"sv", 4}}, QJsonObject{{"p", 4500.25}, {"bv", 10}, {"sv", 0}},
                            QJsonObject{{"p", 4502.0}, {"bv", 1}, {"sv", 1}}, QJsonObject{{"p", 0.0}, {"bv", 1}, {"sv", 1}}}));
    DomRenkoBricks bricks;
    ASSERT_TRUE(bricks.take(renkoAnswer(ohlc), 0.25));
    const std::vector<FootprintBar> shown = bricks.forDisplay({}, 1, 0.25);
    ASSERT_EQ(shown.size(), size_t(DomRenkoBricks::kShown));
    EXPECT_EQ(shown.front().timeKey, kRenkoBrickS + 5);
    const FootprintBar& last = shown.back();
    EXPECT_EQ(last.levels.size(), 3) << "the level without a price is dropped";
    EXPECT_EQ(last.pocKey, std::llround(4500.25 / 0.25)) << "a tie goes to the lower price";
    EXPECT_EQ(last.maxLevelVolume, 10);
    EXPECT_EQ(last.high, 4502.0);
    EXPECT_EQ(last.low, 4500.0);
}

TEST(DomRenkoBricksTest, PrintsAfterTheLastCloseFormBricksUnlessTheFeedIsDelayed)
{
    const std::deque<DomRenkoPrint> prints{
        {kRenkoBrickS * 1000 + 500, 4502.0, 5, true},  // within the last brick's second
        {kRenkoBrickS * 1000 + 2000, 4500.5, 3, true}, // forming
        {kRenkoBrickS * 1000 + 3000, 4501.0, 2, true}, // closes 4500 to 4501
        {kRenkoBrickS * 1000 + 4000, 4499.0, 4, false}, // closes 4501 to 4500 and 4500 to 4499
    };
    struct Case {
        const char* name;
        bool delayed;
        // Low and high of each brick after the backend's, widened to its levels.
        std::vector<std::pair<double, double>> formed;
    };
    const Case cases[] = {
        {"a live feed", false, {{4500, 4501}, {4499, 4501}, {4499, 4500}}},
        {"a delayed feed", true, {}},
    };
    for (const Case& c : cases) {
        DomRenkoBricks bricks;
        ASSERT_TRUE(bricks.take(renkoAnswer({renkoBrick(kRenkoBrickS, 4499, 4500)}, c.delayed), 0.25)) << c.name;
        const std::vector<FootprintBar> shown = bricks.forDisplay(prints, 1, 0.25);
        ASSERT_EQ(shown.size(), 1 + c.formed.size()) << c.name;
        for (size_t i = 0; i < c.formed.size(); ++i) {
            EXPECT_EQ(shown[i + 1].low, c.formed[i].first) << c.name << ", brick " << i;
            EXPECT_EQ(shown[i + 1].high, c.formed[i].second) << c.name << ", brick " << i;
        }
        if (!c.delayed) {
            // The first brick carries the volume printed while it formed, the rest none.
            EXPECT_EQ(shown[1].levels.size(), 2) << c.name;
            EXPECT_EQ(shown[2].levels.size(), 1) << c.name;
            EXPECT_TRUE(shown[3].levels.isEmpty()) << c.name;
        }
    }
}

TEST(DomRenkoBricksTest, OnlyAnEmptyColumnSaysWhyAFetchFailed)
{
    DomRenkoBricks bricks;
    bricks.clear(QStringLiteral("loading"));
    bricks.fail(true);
    EXPECT_EQ(bricks.status(), QStringLiteral("brick too small for today"));
    bricks.fail(false);
    EXPECT_EQ(bricks.status(), QStringLiteral("unavailable"));

    ASSERT_TRUE(bricks.take(renkoAnswer({renkoBrick(kRenkoBrickS, 4499, 4500)}), 0.25));
    bricks.fail(false);
    EXPECT_TRUE(bricks.status().isEmpty()) << "the bricks shown stay without a word";

    bricks.clear();
    EXPECT_TRUE(bricks.empty());
    EXPECT_EQ(bricks.lastBrickClose(), 0);
    EXPECT_TRUE(bricks.forDisplay({{kRenkoBrickS * 1000 + 5000, 4510, 1, true}}, 1, 0.25).empty())
        << "no bricks form without a last close";
}

} // namespace
} // namespace veltrane
