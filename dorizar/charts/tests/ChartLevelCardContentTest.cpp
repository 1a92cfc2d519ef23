/*
 * Checks what a level card says and where it lands, apart from any chart. The helpers build a
 * level and a touch summary, ChartLevelCard turns these with a decimal count and a theme into
 * title, rows, recent touches and scoring line, and the first two tests read those texts back
 * without painting. The last test paints the card and judges the rectangle that paint() returns.
 */
#include "charts/ChartLevelCard.h"
#include "ChartOwnerFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

LevelObject levelCardLevel(int32_t kind, double p1, double p2 = 0, double p3 = 0)
{
    LevelObject level;
    level.kind = kind;
    level.price1 = p1;
    level.price2 = p2;
    level.price3 = p3;
    return level;
}

// Recent rows run newest first, one minute apart. Their number is set apart from the touch count,
// so a case can offer more rows than the card shows.
LevelTouchSummary levelCardSummary(int touches, int held, int broke, int retests, int recentTouches)
{
    LevelTouchSummary summary;
    summary.touchCount = touches;
    summary.respectedCount = held;
    summary.brokenCount = broke;
    summary.retestCount = retests;
    for (int i = 0; i < recentTouches; ++i) {
        LevelTouchRow row;
        row.tsMs = 1'700'000'000'000 - i * 60'000;
        row.kind = int32_t(LevelTouchKind::Respected);
        row.price = 5000.25;
        summary.recent.append(row);
    }
    return summary;
}

TEST(ChartLevelCardContentTest, TheTitleNamesTheKindAndItsPricesAtTheTick)
{
    struct Case {
        LevelObject level;
        int decimals;
        const char* title;
    };
    // A zone prints its higher price first, whichever was passed first. Risk-reward is reward over
    // risk: (106 - 100) / (100 - 98) = 3.00, and with entry equal to stop it reads 0.00 instead of
    // dividing by zero. An unknown kind falls back to a bare LEVEL without a price.
    const std::vector<Case> cases = {
        {levelCardLevel(LevelObject::kPlainLevel, 5000.25), 2, "LEVEL  5000.25"},
        {levelCardLevel(LevelObject::kZone, 4990, 5010), 1, "ZONE  5010.0-4990.0"},
        {levelCardLevel(LevelObject::kRiskReward, 100, 98, 106), 2, "R:R  3.00"},
        {levelCardLevel(LevelObject::kRiskReward, 100, 100, 106), 2, "R:R  0.00"},
        {levelCardLevel(999, 1), 2, "LEVEL"},
    };
    const ChartTheme theme;
    for (const Case& c : cases) {
        const ChartLevelCard card(c.level, LevelTouchSummary(), c.decimals, theme);
        EXPECT_EQ(card.title(), QByteArray(c.title)) << c.title;
    }
    // 1e40 has 41 digits before the point, so the full title would take 55 characters.
    const ChartLevelCard wide(levelCardLevel(LevelObject::kZone, 1e40, 1), LevelTouchSummary(), 2, theme);
    EXPECT_EQ(wide.title().size(), 47) << "a long title is cut";
}

TEST(ChartLevelCardContentTest, TouchesGiveCountsAndRespectAndAtMostFourRecent)
{
    const ChartTheme theme;
    struct Case {
        const char* name;
        LevelTouchSummary summary;
        std::vector<const char*> labels;
        const char* respect;
        int recent;
    };
    // Respect is rounded to whole percent: 2 of 3 gives 67%, and 1 of 8, exactly 12.5, goes up to
    // 13%. An untouched level has one bullet row and no respect row, hence the null.
    const std::vector<Case> cases = {
        {"untouched", levelCardSummary(0, 0, 0, 0, 0), {"\u2022"}, nullptr, 0},
        {"no retests, no retests row", levelCardSummary(3, 2, 1, 0, 2),
         {"touches", "\u221A held", "\u00D7 broke", "respect"}, "67%", 2},
        {"retests get their row", levelCardSummary(8, 1, 7, 2, 8),
         {"touches", "\u221A held", "\u00D7 broke", "retests", "respect"}, "13%", 4},
    };
    for (const Case& c : cases) {
        const ChartLevelCard card(levelCardLevel(LevelObject::kPlainLevel, 5000), c.summary, 2, theme);
        // Stops here on a mismatch, since the loop below indexes rows() by the expected count.
        ASSERT_EQ(card.rows().size(), c.labels.size()) << c.name;
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(card.rows()[i].label, QByteArray(c.labels[i])) << c.name;
        if (c.respect != nullptr)
            EXPECT_EQ(card.rows().back().value, QByteArray(c.respect)) << c.name;
        EXPECT_EQ(card.recent().size(), c.recent) << c.name;
    }
    EXPECT_EQ(ChartLevelCard(levelCardLevel(0, 1), LevelTouchSummary(), 2, theme).scoring(),
              QByteArray("scored live since drawn"));
}

TEST(ChartLevelCardContentTest, TheCardStaysInsideThePlot)
{
    testing_support::chartTestApp();
    const ChartTheme theme;
    ChartPlotGeometry plot;
    plot.left = 20;
    plot.top = 10;
    plot.width = 600;
    plot.height = 300;
    const ChartLevelCard card(levelCardLevel(0, 5000), levelCardSummary(3, 2, 1, 0, 2), 2, theme);
    struct Case {
        const char* name;
        QPointF target;
        bool rightOfTarget;
    };
    // The plot covers x 20 to 620 and y 10 to 310, leaving 20 px beside the second target and 5 px
    // below the third.
    const std::vector<Case> cases = {
        {"room to the right", QPointF(100, 50), true},
        {"near the right edge it flips left", QPointF(600, 50), false},
        {"near the bottom it rises", QPointF(100, 305), true},
    };
    for (const Case& c : cases) {
        // Left unfilled, as the pixels are not read.
        QImage image(700, 400, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        const QRectF drawn = card.paint(painter, c.target, plot, theme);
        EXPECT_GE(drawn.left(), plot.left) << c.name;
        EXPECT_LE(drawn.right(), plot.left + plot.width) << c.name;
        EXPECT_GE(drawn.top(), plot.top) << c.name;
        EXPECT_LE(drawn.bottom(), plot.top + plot.height) << c.name;
        EXPECT_EQ(drawn.left() > c.target.x(), c.rightOfTarget) << c.name;
    }
}

} // namespace
} // namespace veltrane
