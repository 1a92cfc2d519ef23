/*
 * Checks that text drawn through a LadderTextImages cache is pixel for pixel what drawSkText or
 * drawText would have drawn directly. Both versions are painted on fresh images of the same size
 * and compared whole, usually more than once through the same cache so that the first draw and
 * later ones are both covered. Further tests use the cache's own counters to see when it measures
 * or draws afresh, and its size to see that it stays within its limit. Every test calls domTestApp
 * before it touches fonts or painters.
 */
#include "dom/LadderTextImages.h"

#include "DomTestSupport.h"
#include "dom/DomPalette.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using Paint = std::function<void(QPainter&)>;

// The background is painted before the text so that blending is part of the comparison. With no
// background given, the text lies on full transparency, which drawnInk relies on.
QImage paintedWith(const Paint& paint, const Paint& background = [](QPainter&) {})
{
    QImage image(160, 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill two equal drawings could compare
    // as different.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    background(painter);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paint(painter);
    // The painter has to be finished before the image it draws on is handed back.
    painter.end();
    return image;
}

struct TextCase {
    const char* name;
    std::string text;
    bool bold;
    uint32_t argb;
};

struct BackgroundCase {
    const char* name;
    Paint paint;
};

// Over nothing, over one solid colour (where the blend differs from drawing over nothing)
// and over a bar edge that splits the text.
std::vector<BackgroundCase> backgrounds()
{
    return {
        {"transparent", [](QPainter&) {}},
        {"solid", [](QPainter& p) { p.fillRect(QRect(0, 0, 160, 40), QColor::fromRgba(0xff14091au)); }},
        {"translucent", [](QPainter& p) { p.fillRect(QRect(0, 0, 160, 40), QColor::fromRgba(0x80302040u)); }},
        {"split",
         [](QPainter& p) {
             // The text starts at x 7 and the bar ends at x 18, so the colour changes underneath
             // the glyphs. A cache that took a single colour for the whole text area would fail
             // here.
             p.fillRect(QRect(0, 0, 160, 40), QColor::fromRgba(0xff14091au));
             p.fillRect(QRect(0, 0, 18, 40), QColor::fromRgba(0xff2c7ae0u));
         }},
    };
}

TEST(LadderTextImagesTest, DrawsWhatDrawSkTextDraws)
{
    testing_support::domTestApp();
    // The last two texts test the way round the cache: one has a character outside ASCII, the
    // other is one character over kMaxLength. Both must still be drawn, and drawn the same.
    const TextCase cases[] = {
        {"price", "5007.50", false, 0xffc8c8d0u},
        {"bold size, translucent", "116", true, 0xd8ffffffu},
        {"signed volume", "+1.2K", false, 0xff3b82f6u},
        {"non-ASCII goes straight through", "\u00b112", false, 0xffffffffu},
        {"too long to keep", std::string(LadderTextImages::kMaxLength + 1, '8'), false, 0xffffffffu},
    };
    for (const BackgroundCase& b : backgrounds()) {
        // The blank image guards against an empty success: if neither way drew anything, the two
        // would be equal, but the direct one would also equal this.
        const QImage blank = paintedWith([](QPainter&) {}, b.paint);
        // Each background starts with an empty cache, so the first draw of each text really is a
        // first draw.
        LadderTextImages images;
        for (const TextCase& c : cases) {
            const SkFont font = makeMonoSkFont(9.5, c.bold);
            const QImage direct = paintedWith(
                [&](QPainter& p) { drawSkText(&p, c.text.c_str(), 7, 21, font, QColor::fromRgba(c.argb)); }, b.paint);
            const auto viaImages = [&] {
                return paintedWith([&](QPainter& p) { images.draw(p, c.text.c_str(), 7, 21, font, c.argb); },
                                   b.paint);
            };
            // The same call is made twice on separate images: the second may be served from what
            // the first left behind, and both must match the direct drawing.
            const QImage first = viaImages();
            const QImage again = viaImages();
            EXPECT_NE(direct, blank) << b.name << ", " << c.name;
            EXPECT_EQ(first, direct) << b.name << ", " << c.name;
            EXPECT_EQ(again, direct) << b.name << ", " << c.name;
        }
    }
}

// The smallest rectangle round every pixel the text leaves, relative to its baseline origin.
QRect drawnInk(const std::string& text, const SkFont& font, int x, int y)
{
    // Nothing but the text is painted, so any pixel that is not zero is ink, faint antialiased
    // edges included.
    const QImage image = paintedWith([&](QPainter& p) { drawSkText(&p, text.c_str(), x, y, font, Qt::white); });
    QRect ink;
    for (int row = 0; row < image.height(); ++row)
        for (int col = 0; col < image.width(); ++col)
            if (image.pixel(col, row) != 0)
                ink |= QRect(col, row, 1, 1);
    // Taking off the origin makes the result independent of where the text was drawn. Ink starting
    // at pixel 8, 14 for an origin of 7, 21 becomes 1, -7: rows above the baseline are negative.
    return ink.translated(-x, -y);
}

// One cache for every case, so later texts are measured from glyphs the earlier ones met.
TEST(LadderTextImagesTest, InkAreaIsWhereTheTextLeavesInk)
{
    testing_support::domTestApp();
    const struct {
        const char* name;
        std::string text;
        double size;
        bool bold;
    } cases[] = {
        {"price", "5007.50", 9.5, false},
        {"the same glyphs in another order", "5070.05", 9.5, false},
        {"bold size", "116", 9.5, true},
        {"signed volume with a space", "+1.2 K", 8, false},
        {"a font whose glyphs sit between pixels", "-37.25", 8.7, false},
        {"one glyph", "7", 7, false},
    };
    LadderTextImages images;
    for (const auto& c : cases) {
        const SkFont font = makeMonoSkFont(c.size, c.bold);
        const QRect drawn = drawnInk(c.text, font, 7, 21);
        // Stops the test if the reference drawing left nothing, since an empty rectangle would
        // prove nothing about the measured one.
        ASSERT_FALSE(drawn.isEmpty()) << c.name;
        // The canvas only gives inkArea a painter to work with; its pixels are not looked at.
        QImage canvas(160, 40, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        EXPECT_EQ(images.inkArea(painter, c.text.c_str(), font), std::optional<QRect>(drawn)) << c.name;
    }
}

// A new number made of digits the ladder has drawn before is measured without drawing it.
TEST(LadderTextImagesTest, TextsOfKnownGlyphsAreMeasuredWithoutDrawing)
{
    testing_support::domTestApp();
    const SkFont font = makeMonoSkFont(9.5, false);
    LadderTextImages images;
    QImage canvas(160, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // This text brings in the digits 0, 1, 2 and 5 and the point, which are all the characters the
    // later texts use. A text with another digit would need a new probe and break the final check.
    images.draw(painter, "5001.25", 4, 20, font, 0xffffffffu);
    const std::uint64_t probes = images.inkProbes();
    EXPECT_GT(probes, 0u);
    for (const char* text : {"5012.50", "5150.00", "1225.10", "2.5"}) {
        images.draw(painter, text, 4, 20, font, 0xffffffffu);
        // The expected area comes from drawSkText on its own image and does not pass through the
        // cache, so it cannot add to the probe count.
        EXPECT_EQ(images.inkArea(painter, text, font), std::optional<QRect>(drawnInk(text, font, 4, 20))) << text;
    }
    EXPECT_EQ(images.inkProbes(), probes) << "every glyph was met in the first text";
}

struct ShapedCase {
    const char* name;
    QString text;
    double size;
    bool bold;
    uint32_t argb;
    double x;
};

// One cache for every background and colour: pixels kept over one background or in one
// colour must never come back over another.
TEST(LadderTextImagesTest, DrawsWhatDrawTextDraws)
{
    testing_support::domTestApp();
    // The first three share text, size and weight, so only colour, alpha and position tell them
    // apart; a cache that overlooked the colour would return the first one's pixels. The
    // fractional x values check that both ways place text between pixels alike. The last text is
    // one character over kMaxShapedLength.
    const ShapedCase cases[] = {
        {"signed delta", QStringLiteral("+125"), 8, true, 0xffffffffu, 7.4},
        {"the same text darker", QStringLiteral("+125"), 8, true, 0xff202020u, 7.4},
        {"the same text translucent", QStringLiteral("+125"), 8, true, 0x80ff8040u, 7.6},
        {"caption with symbols", QStringLiteral("T&S Δ · 5s"), 8.5, false, 0xff6b625au, 6},
        {"money", QStringLiteral("+$1,250.00"), 10, true, 0xff3b82f6u, 12.5},
        {"too long to keep", QString(LadderTextImages::kMaxShapedLength + 1, QLatin1Char('8')), 9, false, 0xffffffffu, 2},
    };
    LadderTextImages images;
    // The first pass meets each combination anew. The second repeats them after all the other
    // backgrounds and colours have gone through the same cache.
    for (int pass = 0; pass < 2; ++pass) {
        for (const BackgroundCase& b : backgrounds()) {
            const QImage blank = paintedWith([](QPainter&) {}, b.paint);
            for (const ShapedCase& c : cases) {
                const SkFont font = makeMonoSkFont(c.size, c.bold);
                const QImage direct = paintedWith(
                    [&](QPainter& p) { drawText(p, c.text, c.x, 21, makeMonoFont(c.size, c.bold), c.argb); }, b.paint);
                // The direct call takes a QFont and this one an SkFont of the same size and
                // weight, so the two font helpers must agree for the images to match.
                const QImage cached =
                    paintedWith([&](QPainter& p) { images.drawShaped(p, c.text, c.x, 21, font, c.argb); }, b.paint);
                EXPECT_NE(direct, blank) << b.name << ", " << c.name;
                EXPECT_EQ(cached, direct) << "pass " << pass << ", " << b.name << ", " << c.name;
            }
        }
    }
}

TEST(LadderTextImagesTest, ShapedTextLeavesThePainterAsDrawTextDoes)
{
    testing_support::domTestApp();
    LadderTextImages images;
    const SkFont font = makeMonoSkFont(9, true);
    // The first pass draws the text for the first time and the second repeats it. Both must leave
    // the same pen and font on the painter, or what a caller draws next would depend on whether
    // the text had been seen before.
    for (int pass = 0; pass < 2; ++pass) {
        QImage canvas(80, 24, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        images.drawShaped(painter, QStringLiteral("42"), 3, 16, font, 0xff3b82f6u);
        EXPECT_EQ(painter.pen().color(), QColor::fromRgba(0xff3b82f6u)) << pass;
        EXPECT_EQ(painter.font(), makeMonoFont(9, true)) << pass;
    }
}

TEST(LadderTextImagesTest, ShapedAdvanceIsTheFontMetricsAdvance)
{
    testing_support::domTestApp();
    LadderTextImages images;
    for (const QString& text : {QStringLiteral("+125"), QStringLiteral("Δ -3"), QStringLiteral("BID 12 · 50%")}) {
        for (const bool bold : {false, true}) {
            const double expected = QFontMetricsF(makeMonoFont(9, bold)).horizontalAdvance(text);
            // Asked twice so that a remembered width is checked as well as a newly measured one.
            // The comparison is exact, so the advance may not be rounded.
            EXPECT_EQ(images.shapedAdvance(text, makeMonoSkFont(9, bold)), expected) << text.toStdString();
            EXPECT_EQ(images.shapedAdvance(text, makeMonoSkFont(9, bold)), expected) << text.toStdString();
        }
    }
    // The same text at size 9 was measured just above; asking at 12 must not return that width.
    EXPECT_NE(images.shapedAdvance(QStringLiteral("+125"), makeMonoSkFont(9, false)),
              images.shapedAdvance(QStringLiteral("+125"), makeMonoSkFont(12, false)));
}

TEST(LadderTextImagesTest, EmptiesItselfWhenFull)
{
    testing_support::domTestApp();
    const SkFont font = makeMonoSkFont(9.5, false);
    LadderTextImages images;
    QImage canvas(64, 24, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Every number is a different text, so each draw asks for a new image, and the loop goes five
    // past the limit. The size is checked after each draw, so the cache may not exceed the limit
    // even briefly.
    for (std::size_t i = 0; i < LadderTextImages::kMaxImages + 5; ++i) {
        images.draw(painter, std::to_string(i).c_str(), 2, 16, font, 0xffffffffu);
        ASSERT_LE(images.size(), LadderTextImages::kMaxImages) << i;
    }
    painter.end();
    // Strictly below the limit: on overflow a batch of images is let go, where dropping one for
    // each new one would leave the cache exactly full.
    EXPECT_LT(images.size(), LadderTextImages::kMaxImages);

    // Drawing must still be right once images have been thrown out.
    const QImage direct = paintedWith([&](QPainter& p) { drawSkText(&p, "77", 7, 21, font, Qt::white); });
    EXPECT_EQ(paintedWith([&](QPainter& p) { images.draw(p, "77", 7, 21, font, 0xffffffffu); }), direct);
}

// A text drawn now and then while the cache fills with others is still copied afterwards.
TEST(LadderTextImagesTest, KeepsTheTextsInUseWhenFull)
{
    testing_support::domTestApp();
    const SkFont font = makeMonoSkFont(9.5, false);
    LadderTextImages images;
    const auto drawSeventySeven = [&] {
        return paintedWith([&](QPainter& p) { images.draw(p, "77", 7, 21, font, 0xffffffffu); });
    };
    // Puts the text in the cache before the flood of others begins.
    drawSeventySeven();
    QImage canvas(64, 24, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Twice the limit in distinct texts, enough to overflow the cache. The numbers start at 1000,
    // so none of them is the text being watched.
    for (std::size_t i = 0; i < 2 * LadderTextImages::kMaxImages; ++i) {
        images.draw(painter, std::to_string(1000 + i).c_str(), 2, 16, font, 0xffffffffu);
        // One use in every hundred draws has to be enough to keep the text while unused ones are
        // dropped.
        if (i % 100 == 0)
            drawSeventySeven();
    }
    painter.end();

    // Read just before the draw in question, so that the fresh draws made by the loop do not
    // count.
    const std::uint64_t before = images.freshDraws();
    const QImage copied = drawSeventySeven();
    EXPECT_EQ(images.freshDraws(), before) << "copied, not drawn afresh";
    EXPECT_EQ(copied, paintedWith([&](QPainter& p) { drawSkText(&p, "77", 7, 21, font, Qt::white); }));
}

} // namespace
} // namespace veltrane
