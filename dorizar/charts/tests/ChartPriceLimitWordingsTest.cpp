/*
 * Checks when the price-limit wordings are rebuilt and which one is painted into a given width. A
 * refresh compares language, symbol and minute with the last build and reports whether it
 * reworded; the key changes with it and is 0 before the first build and after invalidate().
 * Painting reads the built lines, so a refresh has to come first. The paint tests find the strip's
 * right edge in the pixels and compare it with text widths measured in the same font.
 */
#include "charts/ChartPriceLimitWordings.h"
#include "ChartOwnerFixture.h"

#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// 2026-03-05 09:30 New York.
constexpr int64_t kLimitWordingsAtMs = 1772721000000;

TEST(ChartPriceLimitWordingsTest, ItRewordsOnlyForANewLanguageSymbolOrMinute)
{
    ChartPriceLimitWordings wordings;
    EXPECT_EQ(wordings.key(), 0u);
    EXPECT_TRUE(wordings.refresh(QStringLiteral("ES"), kLimitWordingsAtMs));
    ASSERT_NE(wordings.key(), 0u);
    EXPECT_EQ(wordings.lines()[3], QByteArray("NO LIMIT LEVELS"));

    struct Step {
        const char* name;
        const char* symbol;
        int64_t atMs;
        const char* language;
        bool reworded;
        const char* last;
    };
    // The steps run on one object and each is judged against the one before, so their order
    // matters. 59,000 ms after 09:30:00 is still 09:30, 60,000 ms opens 09:31, and 61,000 ms is
    // still 09:31.
    const std::vector<Step> steps = {
        {"the same minute", "ES", kLimitWordingsAtMs + 59'000, "en", false, "NO LIMIT LEVELS"},
        {"the next minute", "ES", kLimitWordingsAtMs + 60'000, "en", true, "NO LIMIT LEVELS"},
        {"another symbol", "CL", kLimitWordingsAtMs + 60'000, "en", true, "NO LIMIT RULE"},
        {"the same again", "CL", kLimitWordingsAtMs + 61'000, "en", false, "NO LIMIT RULE"},
        {"another language", "CL", kLimitWordingsAtMs + 61'000, "es", true, nullptr},
    };
    for (const Step& step : steps) {
        setLanguage(QString::fromLatin1(step.language));
        const uint64_t before = wordings.key();
        EXPECT_EQ(wordings.refresh(QString::fromLatin1(step.symbol), step.atMs), step.reworded) << step.name;
        EXPECT_EQ(wordings.key() != before, step.reworded) << step.name;
        // The Spanish step has no expected text; it checks the rebuild alone.
        if (step.last != nullptr)
            EXPECT_EQ(wordings.lines()[3], QByteArray(step.last)) << step.name;
    }
    setLanguage(QStringLiteral("en"));

    wordings.invalidate();
    EXPECT_EQ(wordings.key(), 0u);
    EXPECT_TRUE(wordings.refresh(QStringLiteral("CL"), kLimitWordingsAtMs)) << "an invalidated wording rewords";
}

class ChartPriceLimitWordingsPaintTest : public ::testing::Test {
protected:
    ChartPriceLimitWordingsPaintTest()
    {
        testing_support::chartTestApp();
        wordings.refresh(QStringLiteral("ES"), kLimitWordingsAtMs);
        // Must be the font paint() uses, or the expected strip ends are wrong.
        font.typeface = monoTypeface();
        font.size = 8.0f;
    }

    float widthOf(size_t line) const
    {
        const QByteArray& text = wordings.lines()[line];
        return measureSkText(font, text.constData(), size_t(text.size()));
    }

    // The strip's right edge (the last column off the background on its middle row) when
    // painted from x 10 to `right`; -1 when nothing is painted.
    int stripRight(float right) const
    {
        QImage image(1400, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(theme.bg);
        {
            QPainter painter(&image);
            wordings.paint(painter, {10, right, 100, theme});
        }
        // Scans inwards from the right, so the first pixel that differs from the background is the
        // strip's edge. Row 92 lies 8 px above the bottom of 100 given to paint().
        for (int x = image.width() - 1; x >= 0; --x) {
            if (image.pixel(x, 92) != (theme.bg | 0xFF000000u))
                return x;
        }
        return -1;
    }

    ChartPriceLimitWordings wordings;
    SkFont font;
    ChartTheme theme;
};

TEST_F(ChartPriceLimitWordingsPaintTest, TheLongestWordingThatFitsIsDrawnAndTheLastIsClipped)
{
    // The cases below rest on these widths getting smaller; with equal widths they could not tell
    // which wording was drawn.
    ASSERT_GT(widthOf(0), widthOf(1));
    ASSERT_GT(widthOf(1), widthOf(2));
    struct Case {
        const char* name;
        float right;
        float stripEnd;
    };
    // A wording of width w needs about w + 8 px from the left edge and paints a strip w + 6 px
    // wide. If the longest were 200 px, a right edge of 10 + 8 + 200 - 1 = 217 would refuse it and
    // the second would be drawn.
    const std::vector<Case> cases = {
        {"room for the longest", 1390, 10 + widthOf(0) + 6},
        {"one pixel short of the longest", 10 + 8 + widthOf(0) - 1, 10 + widthOf(1) + 6},
        {"room for the third", 10 + 8 + widthOf(2) + 1, 10 + widthOf(2) + 6},
        {"no room even for the last: clipped at the right", 30, 30},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(stripRight(c.right), c.stripEnd, 1.5) << c.name;
}

TEST_F(ChartPriceLimitWordingsPaintTest, NothingIsDrawnBeforeTheFirstWording)
{
    const ChartPriceLimitWordings blank;
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(theme.bg);
    // QImage copies share their pixels until one is written to, so this keeps the plain background
    // while the other is painted on.
    QImage before = image;
    {
        QPainter painter(&image);
        blank.paint(painter, {10, 190, 100, theme});
    }
    EXPECT_EQ(image, before);
}

} // namespace
} // namespace veltrane
