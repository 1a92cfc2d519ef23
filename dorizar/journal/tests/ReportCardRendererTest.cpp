// The report card as a picture: its size, layout, colours, the privacy rule for money and
// the texts it shows.
#include "journal/ReportCardRenderer.h"

#include "journal/TagPalette.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include "JournalStoreFixture.h"
#include "PaintRecording.h"
#include "ReportCardTestSupport.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::CardBook;
using testing_support::CardTrip;
using testing_support::PaintRecord;
using testing_support::recordPaint;

// The pixel checks on the tiles start from this value, while the empty card's test uses literal
// rows such as 92 and 96 just above it. A change to the header's height has to be carried into
// both.
constexpr int kTilesTop = 100; // 20 + 26 + 26 + 18 + 10

class ReportCardRendererTest : public testing_support::JournalStoreFixture {
protected:
    // Everything but the title stays at its default: the whole book, no dollars and a card of 880
    // by 660.
    static ReportCardRequest titled(const char* title)
    {
        ReportCardRequest request;
        request.title = QString::fromLatin1(title);
        return request;
    }
    static PaintRecord recorded(const ReportCardRequest& request)
    {
        // Records the painter's calls at the card's own size, so tests can look at texts, pens and
        // rectangles without reading pixels.
        return recordPaint(ReportCardRenderer::cardSize(request),
                           [&](QPainter& painter, const QRect&) { ReportCardRenderer::paint(painter, request); });
    }
    static bool anyPixelNear(const QImage& image, const QRect& area, const QColor& colour)
    {
        // QRect's bottom and right are the last row and column inside, hence the <= in both loops.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The three channel differences are added up and must stay under 24, which lets
                // blended edges of text and round shapes match. Being off by 7 in each channel
                // gives 21 and matches; 8 in each gives 24 and doesn't.
                if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                        + std::abs(pixel.blue() - colour.blue())
                    < 24)
                    return true;
            }
        }
        return false;
    }
    void addDecided(int count)
    {
        CardBook book(*store);
        // Gains and losses alternate, beginning with a gain, so an even count gives as many of one
        // as of the other: 6 trades are three of 40 and three of -15.
        for (int i = 0; i < count; ++i)
            book.add({i % 2 == 0 ? 40.0 : -15.0, i % 2 == 0 ? 2.0 : -1.0});
    }
};

TEST_F(ReportCardRendererTest, WithoutDollarsNoMoneyIsShownOrDrawn)
{
    addDecided(8);
    ReportCardRequest request = titled("March 2026");
    const QStringList texts = ReportCardRenderer::visibleText(request);
    EXPECT_TRUE(texts.contains(QStringLiteral("EQUITY (INDEX)")));
    EXPECT_FALSE(texts.join(u'\n').contains(u'$')) << texts.join(u'|').toStdString();
    const PaintRecord hidden = recorded(request);
    // Without any recorded text the loop below would pass without having checked anything.
    ASSERT_FALSE(hidden.texts.empty());
    bool axisHasHundred = false;
    for (const auto& text : hidden.texts) {
        EXPECT_FALSE(text.text.contains(u'$')) << text.text.toStdString();
        axisHasHundred = axisHasHundred || text.text == QLatin1String("100");
    }
    EXPECT_TRUE(axisHasHundred) << "the index runs up to 100";

    // The same trades and request with one flag changed, which shows that the missing dollar signs
    // were due to the flag and not to a lack of amounts.
    request.showDollars = true;
    EXPECT_TRUE(ReportCardRenderer::visibleText(request).contains(QStringLiteral("EQUITY ($)")));
    const PaintRecord shown = recorded(request);
    EXPECT_TRUE(std::any_of(shown.texts.cbegin(), shown.texts.cend(),
                            [](const auto& text) { return text.text.contains(u'$'); }))
        << "the axis in money";
}

TEST_F(ReportCardRendererTest, CardHasItsSizeTilesAndBorder)
{
    addDecided(6);
    // A request for 300 by 200 is raised to the smallest card, 420 by 360.
    const QImage small = [] {
        ReportCardRequest request;
        request.width = 300;
        request.height = 200;
        return ReportCardRenderer::render(request);
    }();
    EXPECT_EQ(small.size(), QSize(420, 360));

    const QImage card = ReportCardRenderer::render(titled("This month"));
    ASSERT_EQ(card.size(), QSize(880, 660));
    const UiPalette& palette = uiPalette();
    // Columns 0 and 879 and row 659 are the outermost pixels of an 880 by 660 card, so the border
    // must lie right on the edge.
    EXPECT_EQ(card.pixelColor(0, 330).rgb(), palette.border.rgb());
    EXPECT_EQ(card.pixelColor(879, 330).rgb(), palette.border.rgb());
    EXPECT_EQ(card.pixelColor(440, 659).rgb(), palette.border.rgb());
    // Four tiles of 204 pixels with gaps of 8 fill the width between margins of 20: 20 + 204 + 8 =
    // 232, and the last one ends at 656 + 204 = 860. Each probe sits one pixel inside, clear of
    // the tile's top and left edge.
    for (const int left : {20, 232, 444, 656}) {
        SCOPED_TRACE(left);
        EXPECT_NE(card.pixelColor(left + 1, kTilesTop + 1).rgb(), palette.appBackground.rgb()) << "a tile";
        EXPECT_EQ(card.pixelColor(left - 2, kTilesTop + 1).rgb(), palette.appBackground.rgb()) << "the gap before";
        EXPECT_EQ(card.pixelColor(left + 203, kTilesTop + 1), card.pixelColor(left + 1, kTilesTop + 1))
            << "204 pixels wide";
    }
}

TEST_F(ReportCardRendererTest, SmallSampleIsStampedAndItsRatiosFaded)
{
    addDecided(2);
    const ReportCardRequest request = titled("Today");
    const QStringList texts = ReportCardRenderer::visibleText(request);
    EXPECT_TRUE(texts.contains(QStringLiteral("SMALL SAMPLE · n=2")));
    const PaintRecord record = recorded(request);
    const auto* stamp = record.find(QStringLiteral("SMALL SAMPLE · n=2"));
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->pen, uiPalette().negative);
    // 440 is half the card's width of 880.
    EXPECT_GT(stamp->at.x(), 440) << "at the right of the source-mix row";
    const auto* count = record.find(QStringLiteral("2"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->pen, uiPalette().textPrimary) << "TRADES keeps its honest count";
    // With two trades, three figures give way to a dash in the dim colour. The number matters: a
    // fourth dash would mean that a figure which should stay visible was hidden too.
    std::vector<QColor> dashes;
    for (const auto& text : record.texts)
        if (text.text == QStringLiteral("—"))
            dashes.push_back(text.pen);
    ASSERT_EQ(dashes.size(), 3u);
    for (const QColor& pen : dashes)
        EXPECT_EQ(pen, uiPalette().textDim);
}

TEST_F(ReportCardRendererTest, HistogramBarsScaleToTheLargestBin)
{
    CardBook book(*store);
    // Five trades at 1.5 and one at -1.5 fill two bins, one on each side of zero, with counts of 5
    // and 1.
    for (int i = 0; i < 5; ++i)
        book.add({10, 1.5});
    book.add({-10, -1.5});
    const PaintRecord record = recorded(titled("Q1 2026"));
    // The alpha of 210 is part of the comparison, so other shapes painted in the opaque palette
    // colour aren't taken for bars.
    const QColor up = [] {
        QColor c = uiPalette().positive;
        c.setAlpha(210);
        return c;
    }();
    const QColor down = [] {
        QColor c = uiPalette().negative;
        c.setAlpha(210);
        return c;
    }();
    double upHeight = 0;
    double downHeight = 0;
    for (const auto& shape : record.rects) {
        if (shape.brush == up)
            upHeight = shape.rect.height();
        if (shape.brush == down)
            downHeight = shape.rect.height();
    }
    ASSERT_GT(upHeight, 0);
    // If the tall bar is 100 pixels high, the short one must be 20; one pixel is allowed for
    // rounding.
    EXPECT_NEAR(downHeight, upHeight / 5, 1.0) << "a bar of 1 at a fifth of the bar of 5";
    EXPECT_NE(record.find(QStringLiteral("5")), nullptr);
    EXPECT_NE(record.find(QStringLiteral("3+")), nullptr);
}

TEST_F(ReportCardRendererTest, LongCurveKeepsItsLastValueAndExtremes)
{
    CardBook book(*store);
    double total = 0;
    // The loop adds 1000 losses of 0.07, 1999 gains of 0.04 and one loss of 50, ending at about
    // -40.04. Over 3000 points on a card 880 pixels wide put several trades into one pixel column,
    // so the curve has to be thinned out.
    for (int i = 0; i < 3000; ++i) {
        const double net = i == 1234 ? -50.0 : (i % 3 == 0 ? -0.07 : 0.04);
        total += net;
        book.add({net, 1});
    }
    // The last value sits between the lowest and the highest of its pixel column.
    for (const double net : {-40.0, 80.0, -20.0}) {
        book.add({net, 1});
        total += net;
    }
    ReportCardRequest request = titled("Year to date");
    request.showDollars = true;
    const PaintRecord money = recorded(request);
    // The expected label goes through the same formatter, and the total was added up in the same
    // order as the trades were booked.
    EXPECT_NE(money.find(dense::formatMoney(total)), nullptr) << "the last value's label";

    request.showDollars = false;
    const PaintRecord index = recorded(request);
    EXPECT_NE(index.find(QStringLiteral("100")), nullptr) << "the index still spans the curve's extremes";
}

TEST_F(ReportCardRendererTest, OneClosedTradeShowsTheCurveNotice)
{
    // The book helper can be a temporary, as the trade it adds stays in the store. A single closed
    // trade is too little for a curve, so the notice is drawn.
    CardBook(*store).add({25, 1});
    const PaintRecord record = recorded(titled("Today"));
    EXPECT_NE(record.find(QStringLiteral("not enough closed trades for a curve")), nullptr);
}

TEST_F(ReportCardRendererTest, EmptyScopeDrawsTheEmptyCardWithItsFooter)
{
    ReportCardRequest request = titled("This week");
    request.scopeKind = ReportCardTag;
    // No trade has tag 5, so the scope is empty although the store isn't.
    request.scopeId = 5;
    request.scopeLabel = QStringLiteral("fomo");
    CardBook(*store).add({25, 1}); // outside the tag: never the whole book's figures
    // The whole list is compared, in order, so an added figure or tile label would fail here.
    // Period and scope name are shown in capitals.
    EXPECT_EQ(ReportCardRenderer::visibleText(request),
              (QStringList{"VELTRANE", "REPORT CARD", "THIS WEEK  ·  FOMO", "no journaled fills", "No journaled trades in this scope.",
                           "Import a CSV or trade to issue a card.",
                           "Computed from 0 journaled fills · Verified by your Veltrane journal"}));
    const QImage card = ReportCardRenderer::render(request);
    EXPECT_EQ(card.pixelColor(0, 330).rgb(), uiPalette().border.rgb());
    EXPECT_TRUE(anyPixelNear(card, QRect(20, 74, 7, 7), uiPalette().accentPressed)) << "the source-mix dot";
    // Row 92 hits the rule and row 96 is plain background again, so the rule is thin and ends
    // before the row where tiles would start.
    EXPECT_NE(card.pixelColor(400, 92).rgb(), uiPalette().appBackground.rgb()) << "the rule";
    EXPECT_EQ(card.pixelColor(400, 96).rgb(), uiPalette().appBackground.rgb());
    // Text is drawn with blended edges, so it is enough that some pixel in the footer's strip
    // comes close to the dim colour.
    EXPECT_TRUE(anyPixelNear(card, QRect(20, 620, 400, 30), uiPalette().textDim)) << "the footer";
}

TEST_F(ReportCardRendererTest, ScopedTitleTakesTheTagsColourAndTheBookNever)
{
    CardBook(*store).add({25, 1, {3}});
    ReportCardRequest request = titled("March 2026");
    request.scopeKind = ReportCardTag;
    request.scopeId = 3;
    request.scopeLabel = QStringLiteral("Breakout");
    request.scopeColor = TagPalette::color(6);
    const auto* title = recorded(request).find(QStringLiteral("MARCH 2026  ·  BREAKOUT"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->pen, TagPalette::color(6));

    // Label, id and colour of the tag are left in the request on purpose for this check. For the
    // whole book the title must ignore them: no scope name after the period, and the normal text
    // colour.
    request.scopeKind = ReportCardWholeBook;
    const auto* plain = recorded(request).find(QStringLiteral("MARCH 2026"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->pen, uiPalette().textPrimary);
}

} // namespace
} // namespace veltrane
