/*
 * Renders the level card, the pill, the placement previews and the ruler, then looks for the
 * expected text or ink at positions worked out from the layout. Card tests paint onto an empty
 * background through card() and search it with shows(), while preview tests send pointer and key
 * events or drive placement through steer(), repaint with paintDrawings() and inspect the image.
 * Offsets, font sizes and alpha values are repeated here as plain numbers, so a change to the
 * painted layout has to be carried over to these tests. The language is shared by the whole
 * process, so the tests that switch it restore English when they end.
 */
#include "DrawingTestSupport.h"
#include "PaintedTextCheck.h"

#include "charts/TagColorPalette.h"

#include "ui/ArgbColor.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QMouseEvent>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

using testing_support::DrawingChartFixture;
using testing_support::inkedIn;
using testing_support::kChartNowMs;
using testing_support::matchPaintedText;
using testing_support::paintedTextWidth;
using testing_support::swingingBars;

// Sizes must match the painter's, because the text is compared as painted pixels: 9 for the title,
// 8.5 for rows and the ruler, 7.5 for the pill.
SkFont cardTestFont(float size)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    return font;
}

LevelTouchRow cardTouch(int64_t ms, LevelTouchKind kind, double price)
{
    LevelTouchRow row;
    row.tsMs = ms;
    row.kind = int32_t(kind);
    row.price = price;
    return row;
}

// Puts a chart with bars behind the tests, though card() paints on an image of its own. Later
// tests index these bars by number, up to bar 49, so a shorter series would break them.
class ChartLevelCardTest : public DrawingChartFixture {
protected:
    void SetUp() override
    {
        DrawingChartFixture::SetUp();
        chartOver(swingingBars());
    }

    // The card alone on the chart's background, as the hover would show it at `target`.
    QImage card(const LevelTouchSummary& summary, const QPointF& target, const LevelObject& level)
    {
        // The image has the chart's size because the card is placed against the real plot
        // rectangle. Plot, decimals and theme come from the chart's current frame, so the prices
        // in the titles are formatted with the chart's own decimals.
        QImage image(chart->width(), chart->height(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(chart->parts().look.theme.bg));
        QPainter painter(&image);
        const ChartDrawingFrame frame = ChartDrawingFrame::of(chart->parts(), chart->width());
        ChartDrawingPainter::paintLevelCard(painter, summary, target, level, frame.plot, frame.decimals, frame.theme);
        return image;
    }

    // Whether the text stands at (x, baseline) in the colour, over the card's own fill.
    bool shows(const QImage& image, const QString& text, double x, double baseline, float size, uint32_t argb,
               const QPointF& cardCorner) const
    {
        // Glyph edges blend into what lies under them, so the match needs the real fill colour. It
        // is sampled 3 px inside the corner, before the text that starts at 8 px. A wrong
        // cardCorner therefore spoils the fill as well as the position.
        const QColor fill = image.pixelColor(int(cardCorner.x()) + 3, int(cardCorner.y()) + 3);
        return matchPaintedText(image, text, float(x), float(baseline), cardTestFont(size), QColor::fromRgba(argb), fill)
            .found();
    }

    const ChartTheme& theme() const { return chart->parts().look.theme; }
};

TEST_F(ChartLevelCardTest, TouchesShowTheirCountsRespectAndNoRetestsRow)
{
    LevelObject level = drawing(1, LevelObject::kPlainLevel);
    level.price1 = 5000.25;
    LevelTouchSummary summary;
    summary.touchCount = 4;
    summary.respectedCount = 3;
    summary.brokenCount = 1;
    const QPointF target(200, 200);
    const QImage image = card(summary, target, level);
    // With room on both sides the card's corner sits 14 px right of the target and 8 px below it.
    const QPointF at = target + QPointF(14, 8);
    const double x = at.x();
    const double y = at.y();
    const SkFont row = cardTestFont(8.5f);
    // The content is as wide as its widest line, where a row counts as label plus value plus an 18
    // px gap. Here the 23 characters of the scoring line win over the 14 of the title. The longer
    // respect row is not measured, as it stays well below that width too.
    const double inner = std::max({double(paintedTextWidth(cardTestFont(9), QStringLiteral("LEVEL  5000.25"))),
                                   paintedTextWidth(row, QStringLiteral("touches")) + paintedTextWidth(row, "4") + 18.0,
                                   double(paintedTextWidth(row, QStringLiteral("scored live since drawn")))});
    // Padding is 8 px on both sides, so the card is inner + 16 wide and values end 8 px before its
    // right edge.
    const double right = x + 16 + inner - 8;

    EXPECT_TRUE(shows(image, QStringLiteral("LEVEL  5000.25"), x + 8, y + 15, 9, theme().accent, at));
    struct RowCase {
        QString label;
        QString value;
        uint32_t argb;
    };
    const std::vector<RowCase> rows{
        {QStringLiteral("touches"), QStringLiteral("4"), theme().fg},
        {QStringLiteral("\u221A held"), QStringLiteral("3"), theme().accent},
        {QStringLiteral("\u00D7 broke"), QStringLiteral("1"), withAlpha(theme().fgMuted, 0xD0)},
        {QStringLiteral("respect"), QStringLiteral("75%"), theme().fgMuted},
    };
    for (int j = 0; j < int(rows.size()); ++j) {
        // The first row's baseline is 28 px below the card's top and rows follow at 12 px, so row
        // 3 stands at y + 64.
        const double baseline = y + 28 + 12 * j;
        EXPECT_TRUE(shows(image, rows[std::size_t(j)].label, x + 8, baseline, 8.5f, theme().fgMuted, at))
            << rows[std::size_t(j)].label.toStdString();
        const QString& value = rows[std::size_t(j)].value;
        // Values are right-aligned: the start is found by taking the painted width off the right
        // edge.
        EXPECT_TRUE(shows(image, value, right - paintedTextWidth(row, value), baseline, 8.5f,
                          rows[std::size_t(j)].argb, at))
            << value.toStdString();
    }
    // The scoring line takes the next row slot after the four rows, at y + 76.
    EXPECT_TRUE(shows(image, QStringLiteral("scored live since drawn"), x + 8, y + 28 + 12 * 4, 8.5f,
                      withAlpha(theme().fgMuted, 0xC0), at));
    // Looks in the fourth slot, where retests would stand if the row were shown for a count of
    // zero. Respect holds that slot here.
    EXPECT_FALSE(shows(image, QStringLiteral("retests"), x + 8, y + 28 + 36, 8.5f, theme().fgMuted, at));
}

TEST_F(ChartLevelCardTest, RetestsSitBetweenBrokeAndRespect)
{
    const LevelObject level = drawing(1, LevelObject::kPlainLevel);
    LevelTouchSummary summary;
    summary.touchCount = 5;
    summary.respectedCount = 2;
    summary.brokenCount = 1;
    summary.retestCount = 2;
    const QPointF target(150, 150);
    const QImage image = card(summary, target, level);
    const QPointF at = target + QPointF(14, 8);
    // Retests take the fourth slot at 28 + 36 = 64 px, which pushes respect one step down to 76
    // px.
    EXPECT_TRUE(shows(image, QStringLiteral("retests"), at.x() + 8, at.y() + 28 + 36, 8.5f, theme().fgMuted, at));
    EXPECT_TRUE(shows(image, QStringLiteral("respect"), at.x() + 8, at.y() + 28 + 48, 8.5f, theme().fgMuted, at));
}

TEST_F(ChartLevelCardTest, AnUntouchedLevelSaysNewAndTheBackfillStartIsDated)
{
    const LevelObject level = drawing(1, LevelObject::kPlainLevel);
    LevelTouchSummary summary;
    const QPointF target(150, 150);
    QImage image = card(summary, target, level);
    const QPointF at = target + QPointF(14, 8);
    // An untouched card has a single row, so its scoring line moves up to 28 + 12 = 40 px.
    EXPECT_TRUE(shows(image, QStringLiteral("\u2022"), at.x() + 8, at.y() + 28, 8.5f, theme().fgMuted, at));
    EXPECT_TRUE(shows(image, QStringLiteral("scored live since drawn"), at.x() + 8, at.y() + 40, 8.5f,
                      withAlpha(theme().fgMuted, 0xC0), at));

    // 14:00 UTC is 09:00 in New York on 5 March 2026 (standard time).
    summary.backfilledFromMs = kChartNowMs - 30 * 60'000;
    // Seven touches, one minute apart and newest first, run from 09:30 back to 09:24. The list
    // should end with the fourth, 09:27.
    for (int i = 0; i < 7; ++i)
        summary.recent.append(cardTouch(kChartNowMs - i * 60'000, i == 0 ? LevelTouchKind::Respected
                                                                          : LevelTouchKind::Touch,
                                        5001.5));
    summary.touchCount = 7;
    summary.respectedCount = 1;
    image = card(summary, target, level);
    // Four rows come first although nothing broke, so the broke row is expected even at zero,
    // while the retests row is left out.
    const double scoring = at.y() + 28 + 12 * 4;
    EXPECT_TRUE(shows(image, QStringLiteral("scored since 03-05 09:00 ET"), at.x() + 8, scoring, 8.5f,
                      withAlpha(theme().fgMuted, 0xC0), at));
    const uint32_t ink = withAlpha(theme().fg, 0xC8);
    // The list begins 16.8 px below the scoring line and continues at 12 px, which puts the fourth
    // entry 36 px further down. The kind is padded so that prices line up: "held" gets three
    // spaces and "touch" two.
    EXPECT_TRUE(shows(image, QStringLiteral("09:30  held   5001.50"), at.x() + 8, scoring + 16.8, 8.5f, ink, at));
    EXPECT_TRUE(shows(image, QStringLiteral("09:27  touch  5001.50"), at.x() + 8, scoring + 16.8 + 36, 8.5f, ink, at))
        << "the fourth newest";
    // A fifth entry would stand at this baseline, 48 px below the first.
    EXPECT_FALSE(shows(image, QStringLiteral("09:26  touch  5001.50"), at.x() + 8, scoring + 16.8 + 48, 8.5f, ink, at))
        << "only four are listed";
}

// The card's rows, its scoring line with the date inside and the kinds of its touches
// read in the language shown.
TEST_F(ChartLevelCardTest, TheCardReadsInTheLanguageShown)
{
    // The guard runs on any way out of the test, so a failure cannot leave later tests reading
    // another language.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* rows[4];
        const char* scoredSince;
        const char* recent;
        const char* untouched;
        const char* scoredLive;
    } cases[] = {
        {"de", {"Berührungen", "√ gehalten", "× gebrochen", "Haltequote"}, "bewertet seit 03-05 09:00 ET",
         "09:30  gehalten 5001.50", "neu — noch keine Berührung", "live bewertet seit dem Zeichnen"},
        {"ja", {"タッチ数", "√ 維持", "× 突破", "維持率"}, "03-05 09:00 ET 以降を採点", "09:30  維持     5001.50",
         "新規 — まだタッチなし", "描画時からリアルタイムで採点"},
        {"ar", {"اللمسات", "√ صمد", "× اختُرق", "نسبة الصمود"}, "مُقيَّم منذ 03-05 09:00 ET", "09:30  صمد    5001.50",
         "جديد — لا لمسات بعد", "مُقيَّم مباشرةً منذ الرسم"},
    };
    LevelObject level = drawing(1, LevelObject::kPlainLevel);
    level.price1 = 5000.25;
    const QPointF target(150, 150);
    const QPointF at = target + QPointF(14, 8);
    const uint32_t muted = withAlpha(theme().fgMuted, 0xC0);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.language);
        // The language has to be set before card() is called, since the texts are looked up while
        // painting.
        setLanguage(QString::fromLatin1(k.language));
        LevelTouchSummary summary;
        summary.touchCount = 4;
        summary.respectedCount = 3;
        summary.brokenCount = 1;
        summary.backfilledFromMs = kChartNowMs - 30 * 60'000;
        summary.recent.append(cardTouch(kChartNowMs, LevelTouchKind::Respected, 5001.5));
        QImage image = card(summary, target, level);
        for (int j = 0; j < 4; ++j) {
            EXPECT_TRUE(shows(image, QString::fromUtf8(k.rows[j]), at.x() + 8, at.y() + 28 + 12 * j, 8.5f,
                              theme().fgMuted, at))
                << k.rows[j];
        }
        const double scoring = at.y() + 28 + 12 * 4;
        EXPECT_TRUE(shows(image, QString::fromUtf8(k.scoredSince), at.x() + 8, scoring, 8.5f, muted, at));
        EXPECT_TRUE(shows(image, QString::fromUtf8(k.recent), at.x() + 8, scoring + 16.8, 8.5f,
                          withAlpha(theme().fg, 0xC8), at));

        // An empty summary has no touches and no backfill start, which brings up both the
        // untouched value and the live scoring line.
        image = card(LevelTouchSummary(), target, level);
        EXPECT_TRUE(shows(image, QString::fromUtf8(k.scoredLive), at.x() + 8, at.y() + 40, 8.5f, muted, at));
        const QString value = QString::fromUtf8(k.untouched);
        const SkFont row = cardTestFont(8.5f);
        // Translations differ in length, so the widest line, and with it the right edge that the
        // value is aligned to, is measured again for each language. The title counts with its
        // English text.
        const double inner = std::max({double(paintedTextWidth(cardTestFont(9), QStringLiteral("LEVEL  5000.25"))),
                                       paintedTextWidth(row, QStringLiteral("\u2022")) + paintedTextWidth(row, value) + 18.0,
                                       double(paintedTextWidth(row, QString::fromUtf8(k.scoredLive)))});
        EXPECT_TRUE(shows(image, value, at.x() + 8 + inner - paintedTextWidth(row, value), at.y() + 28, 8.5f,
                          theme().fgMuted, at))
            << "the untouched level's value";
    }
}

// The pill beside a drawing without touches, and a muted one's, read in the language shown.
TEST_F(ChartLevelCardTest, ThePillReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* untouched;
        const char* muted;
    } cases[] = {
        {"de", "• neu", "STUMM"},
        {"ja", "• 新規", "ミュート"},
        {"ar", "• جديد", "مكتوم"},
    };
    LevelObject level = drawing(1, LevelObject::kPlainLevel);
    const QColor bg = QColor::fromRgba(theme().bg);
    // Paints on a new image per call, so the first pill's text cannot show through under the
    // second. The pill is drawn at (40, 40), which puts its text 4 px to the right and the
    // baseline 9 px down, at (44, 49).
    const auto pill = [&](const LevelObject& shown) {
        QImage image(chart->width(), chart->height(), QImage::Format_ARGB32_Premultiplied);
        image.fill(bg);
        QPainter painter(&image);
        chart->parts().drawingPainter.paintPill(painter, QPointF(40, 40), shown, chart->parts().look.theme);
        return image;
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.language);
        setLanguage(QString::fromLatin1(k.language));
        level.muted = false;
        // The expected background is the chart's own, not a sampled fill as in shows().
        EXPECT_TRUE(matchPaintedText(pill(level), QString::fromUtf8(k.untouched), 44, 49, cardTestFont(7.5f),
                                     QColor::fromRgba(withAlpha(theme().accent, 0x88)), bg)
                        .found());
        // The level still has no touches, so this also shows that the muted text takes the place
        // of the untouched one. Its colour comes from the level's palette index instead of
        // straight from the accent.
        level.muted = true;
        const uint32_t base = levelPaletteColor(level.color_index, theme().accent);
        EXPECT_TRUE(matchPaintedText(pill(level), QString::fromUtf8(k.muted), 44, 49, cardTestFont(7.5f),
                                     QColor::fromRgba(withAlpha(base, 0x88)), bg)
                        .found());
    }
}

TEST_F(ChartLevelCardTest, TheTitleNamesTheKindWithItsPrices)
{
    struct TitleCase {
        int32_t kind;
        double p1;
        double p2;
        double p3;
        QString params;
        QString title;
    };
    // Zone and box print the higher price first, whatever the order given: 4990 and 5010 become
    // 5010.00-4990.00. Trend, fib, channel, fork and arrow keep the order of their points, and the
    // fork adds its third after a slash. Risk-reward is (104 - 100) / (100 - 98) = 2.00, or 0.00
    // when entry and stop coincide. Empty parameters fall back to 24 rows and 3.0%, and a note
    // gets the plain LEVEL without a price.
    const std::vector<TitleCase> cases{
        {LevelObject::kZone, 4990, 5010, 0, {}, "ZONE  5010.00-4990.00"},
        {LevelObject::kTrend, 4990, 5010, 0, {}, "TREND  4990.00->5010.00"},
        {LevelObject::kFib, 4990, 5010, 0, {}, "FIB  4990.00->5010.00"},
        {LevelObject::kBox, 5010, 4990, 0, {}, "BOX  5010.00-4990.00"},
        {LevelObject::kAvwap, 4990, 0, 0, {}, "aVWAP"},
        {LevelObject::kFork, 4990, 5010, 4980, {}, "FORK  4990.00->5010.00/4980.00"},
        {LevelObject::kChannel, 4990, 5010, 0, {}, "CHAN  4990.00->5010.00"},
        {LevelObject::kGann, 4990, 0, 0, {}, "GANN 1x1"},
        {LevelObject::kRiskReward, 100, 98, 104, {}, "R:R  2.00"},
        {LevelObject::kRiskReward, 100, 100, 104, {}, "R:R  0.00"},
        {LevelObject::kVpvr, 0, 0, 0, "{\"rows\":500}", "VPVR  500r"},
        {LevelObject::kVpvr, 0, 0, 0, {}, "VPVR  24r"},
        {LevelObject::kZigZag, 0, 0, 0, "{\"reversalPct\":2.5}", "ZIGZAG  2.5%"},
        {LevelObject::kZigZag, 0, 0, 0, {}, "ZIGZAG  3.0%"},
        {LevelObject::kNote, 4990, 0, 0, {}, "LEVEL"},
        {LevelObject::kVertical, 4990, 0, 0, {}, "VERT"},
        {LevelObject::kArrow, 4990, 5010, 0, {}, "ARROW  4990.00->5010.00"},
    };
    const QPointF target(150, 150);
    const QPointF at = target + QPointF(14, 8);
    for (const TitleCase& k : cases) {
        LevelObject level = drawing(1, k.kind);
        level.price1 = k.p1;
        level.price2 = k.p2;
        level.price3 = k.p3;
        level.params_json = k.params;
        const QImage image = card({}, target, level);
        EXPECT_TRUE(shows(image, k.title, at.x() + 8, at.y() + 15, 9, theme().accent, at)) << k.title.toStdString();
    }
}

TEST_F(ChartLevelCardTest, NearThePlotsRightAndBottomEdgesTheCardOpensLeftAndUp)
{
    LevelObject level = drawing(1, LevelObject::kPlainLevel);
    level.price1 = 5000;
    const QRectF plot = plotRect();
    // Only 20 px remain to the right and 10 px below, too little for the card in its usual place.
    const QPointF target(plot.right() - 20, plot.bottom() - 10);
    const QImage image = card({}, target, level);
    const SkFont row = cardTestFont(8.5f);
    // Same width rule as for a card with touches: the widest line plus 16 px of padding.
    const double w = 16 + std::max({double(paintedTextWidth(cardTestFont(9), QStringLiteral("LEVEL  5000.00"))),
                                    paintedTextWidth(row, QStringLiteral("\u2022"))
                                        + paintedTextWidth(row, QStringLiteral("new \u2014 no touches yet")) + 18.0,
                                    double(paintedTextWidth(row, QStringLiteral("scored live since drawn")))});
    // 47 px in all for a card with one row, which leaves 7 px below the scoring line's baseline at
    // 40.
    const double h = 12 + 19 + 12 + 4;
    // Sideways the card flips to the other side of the target, keeping the 14 px gap. Vertically
    // it is pushed up until it ends 2 px above the plot's bottom; at its usual 8 px below the
    // target it would run 45 px past that edge.
    const QPointF at(target.x() - w - 14, plot.bottom() - h - 2);
    EXPECT_TRUE(shows(image, QStringLiteral("LEVEL  5000.00"), at.x() + 8, at.y() + 15, 9, theme().accent, at));
}

TEST_F(ChartLevelCardTest, HoveringADrawingPointsTheCardAtThePointer)
{
    LevelObject level = drawing(1, LevelObject::kPlainLevel);
    // Rounds to a quarter so the level lies on a tick: 5000.37 * 4 = 20001.48, rounded to 20001,
    // gives 5000.25.
    level.price1 = std::round(priceAt(0.5) * 4) / 4;
    chart->setLevels({level});
    // Painted once before the move, so the pointer meets a level that has already been drawn.
    paintDrawings();
    const QPointF pointer(plotRect().left() + 100, std::round(yOf(level.price1)) + 0.5);
    QMouseEvent move(QEvent::MouseMove, pointer, chart->mapToGlobal(pointer), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the card's target can be read on the next
    // line.
    QCoreApplication::sendEvent(chart.get(), &move);
    EXPECT_EQ(chart->parts().drawingPainter.cardTarget().id, 1);
    // The target holds whole pixels: the half pixel added to the pointer's y is cut off, not
    // rounded.
    const QPointF target(int(pointer.x()), int(pointer.y()));
    EXPECT_EQ(chart->parts().drawingPainter.cardTarget().point, target);
    const QImage image = paintDrawings();
    const QPointF at = target + QPointF(14, 8);
    EXPECT_TRUE(shows(image, QString::asprintf("LEVEL  %.2f", level.price1), at.x() + 8, at.y() + 15, 9,
                      theme().accent, at));

    // 80 px above the line the drawing is no longer hit, and an id of 0 stands for no card.
    const QPointF away(pointer.x(), pointer.y() - 80);
    QMouseEvent leave(QEvent::MouseMove, away, chart->mapToGlobal(away), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart.get(), &leave);
    EXPECT_EQ(chart->parts().drawingPainter.cardTarget().id, 0);
}

// ---- preview and ruler ----------------------------------------------------------------

class ChartDrawingPreviewTest : public ChartLevelCardTest {
protected:
    void hoverAt(const QPointF& at)
    {
        // Moves the pointer with no button held, as plain hovering does; a drag has to be started
        // separately through steer().
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart.get(), &move);
    }
    // A point far from every bar value, so the magnet leaves it alone.
    QPointF quietPoint() const { return QPointF(xOfBar(0), yOf(priceAt(0.95))); }
    uint32_t accent(int alpha) const { return withAlpha(theme().accent, alpha); }
};

TEST_F(ChartDrawingPreviewTest, SelectShowsNoPreviewAndNoMagnetMarker)
{
    const double high = chart->barAt(20)[chart_slot::kHigh];
    const QPointF onHigh(xOfBar(20), yOf(high));
    hoverAt(onHigh);
    const QImage image = paintDrawings();
    EXPECT_FALSE(chart->parts().magnet.snapped());
    EXPECT_FALSE(inkedIn(image, QRectF(onHigh.x() - 7, onHigh.y() - 7, 14, 14), accent(0xFF), bg(), 0.2));

    // Changing the tool is enough: the pointer stays where it was, and the snap shows up with the
    // next paint. That is why snapped() is read after paintDrawings().
    chart->setDrawTool(ChartCanvasV3::Horizontal);
    const QImage placing = paintDrawings();
    EXPECT_TRUE(chart->parts().magnet.snapped());
    // Searches a narrow strip 4 to 7 px right of the high, beside the centre, so ink at the high
    // itself does not count as the ring.
    EXPECT_TRUE(inkedIn(placing, QRectF(onHigh.x() + 4, onHigh.y() - 1, 3, 2), accent(0xFF), bg(), 0.3))
        << "the ring around the snapped high";
    // Searched 20 to 60 px from the plot's left edge, to find the level line away from the marker.
    EXPECT_TRUE(inkedIn(placing, QRectF(plotRect().left() + 20, onHigh.y() - 1, 40, 2), accent(0xC8), bg(), 0.3))
        << "the level under the pointer";

    // 20 px from the chart's right edge lies beyond the plot, so both the marker and the level
    // line must vanish.
    hoverAt(QPointF(chart->width() - 20, onHigh.y()));
    const QImage off = paintDrawings();
    EXPECT_FALSE(chart->parts().magnet.snapped()) << "off the plot the marker goes";
    EXPECT_FALSE(inkedIn(off, QRectF(plotRect().left() + 20, onHigh.y() - 1, 40, 2), accent(0xC8), bg(), 0.3));
}

TEST_F(ChartDrawingPreviewTest, ATwoClickToolStretchesADashedBandFromItsAnchor)
{
    chart->setDrawTool(ChartCanvasV3::Trendline);
    const double anchorPrice = priceAt(0.2);
    chart->placeDrawingClick(anchorPrice, barMs(30));
    const QPointF anchor = pointOf(30, anchorPrice);
    const QPointF pointer = quietPoint();
    hoverAt(pointer);
    const QImage image = paintDrawings();
    EXPECT_TRUE(inkedIn(image, QRectF(anchor.x() - 2, anchor.y() - 2, 4, 4), accent(0xF0), bg(), 0.5)) << "anchor dot";
    // The preview uses the pointer in whole pixels, so it is truncated here before the midpoint is
    // taken. A dashed line may have a gap right there, hence the search in 16 by 16 px.
    const QPointF mid = (anchor + QPointF(int(pointer.x()), int(pointer.y()))) / 2;
    EXPECT_TRUE(inkedIn(image, QRectF(mid.x() - 8, mid.y() - 8, 16, 16), accent(0xC8), bg(), 0.3)) << "rubber band";
    EXPECT_FALSE(chart->parts().magnet.snapped());

    // A rectangle tool shows the box the two points span.
    chart->setDrawTool(ChartCanvasV3::Rect);
    // The first click is given again for the new tool. The pointer is not moved, so the box spans
    // from this anchor to the earlier position.
    chart->placeDrawingClick(anchorPrice, barMs(30));
    const QImage box = paintDrawings();
    // The pointer is at bar 0 and at a higher price than the anchor, so the box reaches left and
    // up from bar 30. Its top edge is looked for just left of the anchor's x.
    EXPECT_TRUE(inkedIn(box, QRectF(anchor.x() - 10, int(pointer.y()) - 1, 6, 2), accent(0xC8), bg(), 0.3))
        << "the top edge at the pointer's y";
}

TEST_F(ChartDrawingPreviewTest, PointerMovesRepaintTheWholeFrameOnlyWhileABandStretches)
{
    chart->setDrawTool(ChartCanvasV3::Trendline);
    // Ticks the frame first so that no repaint is pending; otherwise the check after the move
    // would prove nothing.
    chart->frameTick();
    ASSERT_FALSE(chart->parts().framePump.dirty());
    hoverAt(quietPoint());
    EXPECT_FALSE(chart->parts().framePump.dirty()) << "before the first click the crosshair's repaint is enough";
    chart->placeDrawingClick(priceAt(0.2), barMs(30));
    // Uses up the repaint that the click may have asked for, so a dirty pump afterwards is due to
    // the move alone.
    chart->frameTick();
    hoverAt(quietPoint() + QPointF(5, 5));
    EXPECT_TRUE(chart->parts().framePump.dirty());
}

TEST_F(ChartDrawingPreviewTest, ShiftConstrainsTheSecondPointAndHidesTheRing)
{
    chart->setDrawTool(ChartCanvasV3::Trendline);
    const double high = chart->barAt(20)[chart_slot::kHigh];
    chart->placeDrawingClick(priceAt(0.5), barMs(5));
    hoverAt(QPointF(xOfBar(20), yOf(high)));
    paintDrawings();
    // Shows that the pointer does snap at this place. Without it, the check under Shift could pass
    // for the wrong reason.
    ASSERT_TRUE(chart->parts().magnet.snapped()) << "without Shift the pointer snaps";
    // The pointer stays still: the key and a repaint are enough to drop the snap.
    QTest::keyPress(chart.get(), Qt::Key_Shift, Qt::ShiftModifier);
    paintDrawings();
    EXPECT_FALSE(chart->parts().magnet.snapped()) << "a constrained point overrides the magnet";
    // After the key press there are only EXPECT checks, which do not leave the test, so the
    // release is always reached.
    QTest::keyRelease(chart.get(), Qt::Key_Shift, Qt::NoModifier);
}

TEST_F(ChartDrawingPreviewTest, ThreeClickToolsJoinTheirPlacedAnchors)
{
    chart->setDrawTool(ChartCanvasV3::Fork);
    chart->placeDrawingClick(priceAt(0.2), barMs(10));
    chart->placeDrawingClick(priceAt(0.4), barMs(30));
    // Two of the three points are placed, and the pointer stands for the third.
    hoverAt(quietPoint());
    const QImage image = paintDrawings();
    const QPointF first = pointOf(10, priceAt(0.2));
    const QPointF second = pointOf(30, priceAt(0.4));
    EXPECT_TRUE(inkedIn(image, QRectF(second.x() - 2, second.y() - 2, 4, 4), accent(0xF0), bg(), 0.5));
    // This line is solid, so a box of 4 by 4 px at its midpoint is enough, unlike for the dashed
    // band.
    const QPointF mid = (first + second) / 2;
    EXPECT_TRUE(inkedIn(image, QRectF(mid.x() - 2, mid.y() - 2, 4, 4), accent(0x90), bg(), 0.5))
        << "the solid line of the first two clicks";
}

TEST_F(ChartDrawingPreviewTest, AZoneDragShadesTheBandBetweenStartAndPointer)
{
    chart->setDrawTool(ChartCanvasV3::Zone);
    // Starts the drag by hand: the placement needs the zone's first price and the gesture needs to
    // know that a placing is under way. The hover below then moves the other edge.
    chart->steer().drawingPlacement.beginZone(priceAt(0.3));
    chart->steer().drawingGesture.beginPlacing(true);
    const QPointF pointer = quietPoint();
    hoverAt(pointer);
    const QImage image = paintDrawings();
    // The pointer is at the higher price, and y grows downwards, so it marks the top of the band
    // and the start price the bottom.
    const double top = int(pointer.y());
    const double bottom = yOf(priceAt(0.3));
    const QColor inside = image.pixelColor(int(plotRect().left()) + 200, int((top + bottom) / 2));
    EXPECT_NE(inside.rgb(), bg()) << "the band is shaded";
    EXPECT_EQ(image.pixelColor(int(plotRect().left()) + 200, int(bottom) + 30).rgb(), bg()) << "below it is not";
    // Ends the gesture begun above, so it is not left open when the chart is torn down.
    chart->steer().drawingGesture.cancel();
}

TEST_F(ChartDrawingPreviewTest, TheRulerReadsPriceChangePercentBarsAndSpan)
{
    struct RulerCase {
        const char* name;
        double from;
        double to;
        int64_t spanMs;
        QString first;
        QString spanText;
    };
    // The percentage is taken from the starting price: 10 / 5000 = 0.20%. A start at 0 gives 0.00%
    // instead of a division by zero, and no change still carries a plus sign. Spans of an hour or
    // more show hours and minutes, while the shorter ones here show a single unit.
    const std::vector<RulerCase> cases{
        {"90 minutes", 5000, 5010, 90 * 60'000, "+10.00  (+0.20%)", "1h 30m"},
        {"45 seconds", 5000, 4990, 45'000, "-10.00  (-0.20%)", "45s"},
        {"59 minutes", 5000, 5000, 59 * 60'000, "+0.00  (+0.00%)", "59m"},
        {"from price 0", 0, 5, 60'000, "+5.00  (+0.00%)", "1m"},
    };
    for (const RulerCase& k : cases) {
        chart->steer().drawingPlacement.beginMeasure({k.from, barMs(10)});
        chart->steer().drawingPlacement.moveMeasure({k.to, barMs(10) + k.spanMs});
        const QStringList texts
            = chart->parts().drawingPlacement.rulerTexts(ChartDrawingFrame::of(chart->parts(), chart->width()));
        // Must hold before texts[0] and texts[1] are read.
        ASSERT_EQ(texts.size(), 2) << k.name;
        EXPECT_EQ(texts[0], k.first) << k.name;
        // Compares just the end of the line, after the two spaces, and leaves the bar count before
        // it open.
        EXPECT_TRUE(texts[1].endsWith(QStringLiteral("  ") + k.spanText)) << k.name << ": " << texts[1].toStdString();
    }
    chart->steer().drawingPlacement.beginMeasure({5000, barMs(10)});
    chart->steer().drawingPlacement.moveMeasure({5010, barMs(20)});
    // Bars 10 to 20 are ten one-minute steps. value(1) yields an empty string if the entry is
    // missing, so a short list fails the comparison instead of reading out of range.
    EXPECT_EQ(
        chart->parts().drawingPlacement.rulerTexts(ChartDrawingFrame::of(chart->parts(), chart->width())).value(1),
        QStringLiteral("10 bars  10m"));
}

TEST_F(ChartDrawingPreviewTest, TheRulersBarCountReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* bars;
    } cases[] = {
        {"de", "10 Bars  10m"},
        {"ja", "10本  10m"},
        {"ar", "10 شمعات  10m"},
    };
    // Measured once before the loop: the texts are built on request, so a change of language shows
    // without measuring again.
    chart->steer().drawingPlacement.beginMeasure({5000, barMs(10)});
    chart->steer().drawingPlacement.moveMeasure({5010, barMs(20)});
    for (const auto& k : cases) {
        setLanguage(QString::fromLatin1(k.language));
        EXPECT_EQ(
            chart->parts().drawingPlacement.rulerTexts(ChartDrawingFrame::of(chart->parts(), chart->width())).value(1),
            QString::fromUtf8(k.bars))
            << k.language;
    }
}

TEST_F(ChartDrawingPreviewTest, TheRulerBoxOpensLeftNearThePlotsRightEdge)
{
    // Start and end in one bar, so the span stays clear of the box.
    chart->steer().drawingPlacement.beginMeasure({priceAt(0.3), barMs(49)});
    chart->steer().drawingPlacement.moveMeasure({priceAt(0.5), barMs(49)});
    const QImage image = paintDrawings();
    const QPointF end = pointOf(49, priceAt(0.5));
    const QStringList texts
        = chart->parts().drawingPlacement.rulerTexts(ChartDrawingFrame::of(chart->parts(), chart->width()));
    const SkFont font = cardTestFont(8.5f);
    // 6 px of padding on both sides of the wider of the two lines.
    const double width = std::max(paintedTextWidth(font, texts[0]), paintedTextWidth(font, texts[1])) + 12;
    // Placed 10 px left of the end point, then held inside the plot, with the left edge taking
    // precedence.
    const double x = std::max(double(plotRect().left()), std::min(end.x() - width - 10, plotRect().right() - width));
    const double y = end.y() - 8;
    // Confirms that the box really opened to the left and was not pushed back over the end point
    // by the limits above.
    EXPECT_LT(x + width, end.x()) << "left of the end point";
    // Sampled 2 px inside the box, clear of the text that starts at 6 px, to match the glyphs
    // against the real fill.
    const QColor fill = image.pixelColor(int(x) + 2, int(y) + 2);
    EXPECT_TRUE(matchPaintedText(image, texts[0], float(x + 6), float(y + 12), font,
                                 QColor::fromRgba(withAlpha(theme().accent, 0xF0)), fill)
                    .found());
    EXPECT_TRUE(inkedIn(image, QRectF(end.x() - 2, end.y() - 2, 4, 4), withAlpha(theme().accent, 0xC0), bg(), 0.5))
        << "the end handle";
}

} // namespace
} // namespace veltrane
