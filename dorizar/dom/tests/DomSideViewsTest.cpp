// The views beside the ladder rows: delta buckets, the prints strip, the multi-window
// profile and the footprint column, each drawn against the ladder's own rows.
#include "dom/DomPalette.h"

#include "DomTestSupport.h"

#include "ui/UiPalette.h"

#include <QImage>

namespace veltrane {
namespace {

using testing_support::DomLadderFrameFixture;
using testing_support::kDomNowMs;
using testing_support::makeBook;

bool closeTo(QRgb a, QRgb b, int tolerance = 6)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Over the fill, a colour at this alpha.
QRgb over(QRgb fill, QColor ink, int alpha)
{
    const auto mix = [alpha](int a, int b) { return (alpha * a + (255 - alpha) * b + 127) / 255; };
    return qRgb(mix(ink.red(), qRed(fill)), mix(ink.green(), qGreen(fill)), mix(ink.blue(), qBlue(fill)));
}

class DomSideViewsTest : public DomLadderFrameFixture {
protected:
    static std::unique_ptr<DomV2Window> ladderOnEs()
    {
        auto window = ladder();
        window->setSymbol(QStringLiteral("ES"));
        window->setMag7Enabled(false);
        frame(*window);
        window->ingestDepthBook(QStringLiteral("ES"), makeBook({{5000.00, 5}, {4999.75, 7}}, {{5000.25, 4}}, 1));
        frame(*window);
        return window;
    }
    static float rowMiddle(const DomV2Window& window, double price)
    {
        return window.parts().grid.rowsTop()
            + (float(window.parts().grid.rowForPrice(price)) + 0.5f) * window.parts().grid.rowHeight();
    }
};

TEST_F(DomSideViewsTest, AnOpenBucketAloneFillsTheRightmostColumn)
{
    auto window = ladderOnEs();
    window->setVolumeBucketsEnabled(true);
    window->ingestTrade(QStringLiteral("ES"), 5000.00, 3, true);
    frame(*window);
    const QImage image = frame(*window);
    const DomColumnSpan& area = window->parts().frame.volumeBuckets;
    const float y = rowMiddle(*window, 5000.00);
    // The row's only sum is its own maximum: the strongest heat, right of the fourth separator.
    const QRgb strongest = over(image.pixel(int(area.x + 44 * 3 + 30), int(window->parts().grid.rowsTop() + 2)),
                                QColor::fromRgba(DomPalette::bucketHeatHigh), 230);
    EXPECT_TRUE(closeTo(image.pixel(int(area.x + 44 * 3 + 40), int(y)), strongest));
    EXPECT_FALSE(closeTo(image.pixel(int(area.x + 40), int(y)), strongest)) << "the older columns stay empty";
}

TEST_F(DomSideViewsTest, EachPrintIsABarOnItsRowTheNewestFaintest)
{
    auto window = ladderOnEs();
    window->setTapeStripEnabled(true);
    window->ingestTrade(QStringLiteral("ES"), 4999.75, 1, false);
    window->ingestTrade(QStringLiteral("ES"), 5000.25, 40, true);
    frame(*window);
    const QImage image = frame(*window);
    const float x = window->parts().frame.tapeStrip.x;
    const QRgb fill = QColor::fromRgba(DomPalette::stripBg).rgb();
    const UiPalette& palette = uiPalette();
    // The older print is opaque, the newer one at (1/2 × 0.65 + 0.35) of full alpha.
    EXPECT_TRUE(closeTo(image.pixel(int(x + 3), int(rowMiddle(*window, 4999.75))), palette.negative.rgb()));
    EXPECT_FALSE(closeTo(image.pixel(int(x + 5), int(rowMiddle(*window, 4999.75))), palette.negative.rgb()))
        << "a one-lot is under three pixels long";
    EXPECT_TRUE(closeTo(image.pixel(int(x + 5), int(rowMiddle(*window, 5000.25))), over(fill, palette.positive, 172)));
}

TEST_F(DomSideViewsTest, TheProfileWindowsHoldOnlyTheirSpanOfPrints)
{
    auto window = ladderOnEs();
    window->setMtfVaEnabled(true);
    window->ingestTradeAtTime(QStringLiteral("ES"), 5000.00, 4, true, kDomNowMs - 60'000);
    window->ingestTradeAtTime(QStringLiteral("ES"), 4999.75, 6, true, kDomNowMs - 200'000);
    window->ingestTradeAtTime(QStringLiteral("ES"), 4999.50, 8, false, kDomNowMs - 1'000'000);
    window->ingestTradeAtTime(QStringLiteral("ES"), 4999.25, 9, false, kDomNowMs - 2'000'000);
    frame(*window);
    const std::array<QHash<int64_t, double>, 4>& windows = window->parts().mtf.volume();
    const auto key = [](double price) { return std::llround(price / 0.25); };
    struct Case {
        double price;
        std::array<double, 4> volumes;
    };
    const Case cases[] = {
        {5000.00, {4, 4, 4, 4}}, {4999.75, {0, 6, 6, 6}}, {4999.50, {0, 0, 0, 8}}, {4999.25, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(windows[size_t(w)].value(key(c.price)), c.volumes[size_t(w)]) << c.price << " window " << w;
    }
}

TEST_F(DomSideViewsTest, FootprintWaitsForTapeThenShowsTheNewestSixBars)
{
    auto window = ladderOnEs();
    window->setFootprintEnabled(true);
    frame(*window);
    QImage image = frame(*window);
    const float width = window->parts().frame.footprintPanel;
    ASSERT_GT(width, 8);
    const QRgb fill = QColor::fromRgba(DomPalette::footprintBg).rgb();
    int ink = 0;
    for (int x = 11; x < 80; ++x)
        ink += image.pixel(x, int(window->parts().grid.rowsTop() + 10)) != fill ? 1 : 0;
    EXPECT_GT(ink, 5) << "the waiting text";

    // Seven minutes, each with buying at its own price: the newest six are shown, oldest left.
    for (int minute = 0; minute < 7; ++minute)
        window->ingestTradeAtTime(QStringLiteral("ES"), 4998.00 + 0.25 * minute, 10, true,
                                  kDomNowMs - (7 - minute) * 60'000);
    frame(*window);
    image = frame(*window);
    const double columnW = std::max(34.0, (width - 7 * 2.0) / 6);
    const UiPalette& palette = uiPalette();
    const QRgb cell = over(fill, palette.positive, 42);
    const auto cellAt = [&](int column, double price) {
        // Between the numbers and the delta bar, which starts at the column's centre.
        const int x = int(8 + column * (columnW + 2) + columnW / 2 - 3);
        return closeTo(image.pixel(x, int(rowMiddle(*window, price))), cell, 10);
    };
    EXPECT_FALSE(cellAt(0, 4998.00)) << "the oldest minute is not shown";
    EXPECT_TRUE(cellAt(0, 4998.25));
    EXPECT_TRUE(cellAt(5, 4999.50));
}

// Bars copied from the last frame must still show what changed since, against a ladder
// that draws the same inputs for the first time.
TEST_F(DomSideViewsTest, FootprintBarsShowWhatChangedSinceTheLastFrame)
{
    struct Case {
        const char* name;
        void (*change)(DomV2Window&);
        void (*undo)();
        int width;
        bool copied;
    };
    // Into the newest bar, at a price it already holds: its cells move, the area round it does not.
    const auto printIntoNewest = [](DomV2Window& w) {
        w.ingestTradeAtTime(QStringLiteral("ES"), 4999.25, 3, false, kDomNowMs - 30'000);
    };
    const Case cases[] = {
        {"nothing changed", [](DomV2Window&) {}, [] {}, kFrameWidth, true},
        {"a print into the newest bar", printIntoNewest, [] {}, kFrameWidth, false},
        {"a print that starts a bar", [](DomV2Window& w) { w.ingestTrade(QStringLiteral("ES"), 4999.75, 30, false); },
         [] {}, kFrameWidth, false},
        {"light palette", [](DomV2Window&) { setDomLightPalette(true); setThemeMode(1); },
         [] { setDomLightPalette(false); setThemeMode(0); }, kFrameWidth, false},
        {"a narrower window", [](DomV2Window& w) { testing_support::sizeLadderSurface(w, 1000, kFrameHeight); },
         [] {}, 1000, false},
        {"scrolled two rows", [](DomV2Window& w) { w.domshotApplyScroll(2); }, [] {}, kFrameWidth, false},
        {"another symbol",
         [](DomV2Window& w) {
             w.setSymbol(QStringLiteral("NQ"));
             w.ingestDepthBook(QStringLiteral("NQ"), makeBook({{18000.00, 5}}, {{18000.25, 4}}, 1));
             w.ingestTrade(QStringLiteral("NQ"), 18000.25, 3, true);
         },
         [] {}, kFrameWidth, false},
    };
    const auto sessionOf = [](DomV2Window& w) {
        for (int minute = 0; minute < 4; ++minute)
            for (int i = 0; i < 6; ++i)
                w.ingestTradeAtTime(QStringLiteral("ES"), 4999.00 + 0.25 * i, 5 + i + minute, (i + minute) % 2 == 0,
                                    kDomNowMs - (4 - minute) * 60'000 + i * 1000);
    };
    for (const Case& c : cases) {
        auto window = ladderOnEs();
        window->setFootprintEnabled(true);
        sessionOf(*window);
        // Kept after two frames alike, copied from the third.
        for (int i = 0; i < 3; ++i)
            frame(*window);
        const uint64_t paints = window->parts().footprintColumn.columnPaints();
        c.change(*window);
        const QImage shown = testing_support::renderLadder(*window, c.width, kFrameHeight);
        const uint64_t painted = window->parts().footprintColumn.columnPaints() - paints;

        auto fresh = ladderOnEs();
        fresh->setFootprintEnabled(true);
        sessionOf(*fresh);
        c.change(*fresh);
        const QImage expected = testing_support::renderLadder(*fresh, c.width, kFrameHeight);
        c.undo();

        // The panel, the caption row above it and the row below the ladder.
        const QRect panel(0, int(window->parts().grid.rowsTop()) - 12, 6 + int(window->parts().frame.footprintPanel),
                          int(float(window->parts().grid.visibleRows()) * window->parts().grid.rowHeight()) + 24);
        EXPECT_TRUE(shown.copy(panel) == expected.copy(panel)) << c.name;
        if (c.copied) {
            EXPECT_EQ(painted, 0u) << c.name;
        }
    }
}

// Prints into the forming bar, now and then at its busiest price: only the cells that moved
// are drawn again, and the panel shows what a ladder drawing the same prints for the first
// time shows.
TEST_F(DomSideViewsTest, TheFormingFootprintBarRedrawsOnlyTheCellsThatMoved)
{
    struct Print {
        double price;
        double size;
        bool buy;
        int64_t atMs;
    };
    std::vector<Print> prints;
    for (int minute = 0; minute < 4; ++minute)
        for (int i = 0; i < 8; ++i)
            prints.push_back({4999.00 + 0.25 * i, double(5 + i + minute), (i + minute) % 2 == 0,
                              kDomNowMs - (4 - minute) * 60'000 + i * 1000});
    const auto feed = [](DomV2Window& w, const std::vector<Print>& list) {
        for (const Print& p : list)
            w.ingestTradeAtTime(QStringLiteral("ES"), p.price, p.size, p.buy, p.atMs);
    };
    auto cached = ladderOnEs();
    cached->setFootprintEnabled(true);
    feed(*cached, prints);
    frame(*cached);
    uint32_t seed = 4242;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(range));
    };
    int newestAlone = 0;
    for (int step = 0; step < 16; ++step) {
        // Into the minute before now, the forming bar; a large print now and then moves its
        // point of control.
        const Print p{4999.00 + 0.25 * next(8), double(next(5) == 0 ? 40 + next(20) : 1 + next(6)), next(2) == 0,
                      kDomNowMs - 30'000 + step * 100};
        prints.push_back(p);
        feed(*cached, {p});
        const uint64_t cellsBefore = cached->parts().footprintColumn.cellPaints();
        const uint64_t barsBefore = cached->parts().footprintColumn.columnPaints();
        const QImage shown = frame(*cached);
        // A print that leaves the bars' shared delta scale alone changes the forming bar only:
        // its cell, and the cells the point of control left and moved to.
        if (cached->parts().footprintColumn.columnPaints() - barsBefore == 1) {
            ++newestAlone;
            EXPECT_LE(cached->parts().footprintColumn.cellPaints() - cellsBefore, 3u) << "step " << step;
        }

        auto fresh = ladderOnEs();
        fresh->setFootprintEnabled(true);
        feed(*fresh, prints);
        const QImage expected = frame(*fresh);
        const QRect panel(0, int(cached->parts().grid.rowsTop()) - 12, 6 + int(cached->parts().frame.footprintPanel),
                          int(float(cached->parts().grid.visibleRows()) * cached->parts().grid.rowHeight()) + 24);
        ASSERT_TRUE(shown.copy(panel) == expected.copy(panel)) << "step " << step;
    }
    EXPECT_GE(newestAlone, 6) << "steps where only the forming bar changed";
}

} // namespace
} // namespace veltrane
