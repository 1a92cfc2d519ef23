// The book panel: the whole book squeezed into the panel, its cached picture, and the
// range, mid price and title drawn over it.
#include "dom/DomPalette.h"

#include "DomTestSupport.h"

#include <QImage>

namespace veltrane {
namespace {

using testing_support::DomLadderFrameFixture;
using testing_support::makeBook;
using testing_support::renderLadder;
using testing_support::sizeLadderSurface;

class DomBookPanelTest : public DomLadderFrameFixture {
protected:
    // The symbol has to match the one the tests pass to ingestDepthBook.
    static std::unique_ptr<DomV2Window> bookLadder()
    {
        auto window = ladder();
        window->setSymbol(QStringLiteral("ES"));
        window->setMag7Enabled(false);
        return window;
    }
    // Puts the panel's rectangle together from the column span of the frame and the rows of the
    // grid. Both come from the window's current layout, so the tests ask for it only after a frame
    // has been rendered.
    static QRectF panelArea(const DomV2Window& window)
    {
        const DomColumnSpan& panel = window.parts().frame.depthProfile;
        return {panel.x, window.parts().grid.rowsTop(), panel.w,
                float(window.parts().grid.visibleRows()) * window.parts().grid.rowHeight()};
    }
    // The length in pixels of the bar painted at y, from the panel's left edge.
    static int barLength(const QImage& image, const QRectF& area, int y)
    {
        // Counts each pixel that differs from the panel's fill, whatever its colour, so a line or
        // a text crossing the row would count as well. One pixel is left out at either edge.
        const QRgb fill = QColor::fromRgba(DomPalette::bookBg).rgb();
        int length = 0;
        for (int x = int(area.x()) + 1; x < int(area.right()) - 1; ++x) {
            if (image.pixel(x, y) != fill)
                ++length;
        }
        return length;
    }
    static QRgb colorAt(const QImage& image, double x, double y) { return image.pixel(int(x), int(y)); }
};

TEST_F(DomBookPanelTest, LevelsAreBarsScaledToTheLargestWithTheirShade)
{
    auto window = bookLadder();
    frame(*window);
    // The prices span 20 points and the largest size is 1000, so the three levels stand for a full
    // bar, half a bar and next to none.
    window->ingestDepthBook(QStringLiteral("ES"), makeBook({{5000.00, 1000}, {4990.00, 1}}, {{5010.00, 500}}, 1));
    frame(*window);
    const QImage image = frame(*window);
    const QRectF area = panelArea(*window);
    ASSERT_GT(area.width(), 4);
    EXPECT_EQ(window->parts().bookPanel.low(), 4990.0);
    EXPECT_EQ(window->parts().bookPanel.high(), 5010.0);
    EXPECT_EQ(window->parts().bookPanel.maxSize(), 1000);

    // The highest price is at the top. 5000 is 10 of the 20 points down, so it lands at half the
    // height. The samples are taken one pixel off the computed y to stay inside the bar and the
    // area.
    const auto yOf = [&](double price) { return area.top() + (5010.0 - price) / 20.0 * area.height(); };
    // The largest level spans the panel in the deepest blue, except where the mid line and
    // the range frame cross it.
    EXPECT_EQ(colorAt(image, area.x() + area.width() / 2, yOf(5000.0) + 1), QColor::fromRgba(DomPalette::bidDepthRamp[3]).rgb());
    EXPECT_LE(barLength(image, area, int(yOf(4990.0) - 1)), 1) << "a level of 1 against 1000: at most a pixel";
    EXPECT_GE(barLength(image, area, int(yOf(5000.0) + 1)), int(area.width()) - 4);
    // 500 of 1000 reaches half the width, so a sample at a quarter of the width is inside the bar.
    // The ramp index is 1 here, against 3 for the full size.
    EXPECT_EQ(colorAt(image, area.x() + area.width() / 4, yOf(5010.0) + 1), QColor::fromRgba(DomPalette::askDepthRamp[1]).rgb())
        << "half the largest size: half the width in the second shade";
}

TEST_F(DomBookPanelTest, ThePictureIsReusedUntilTheBookOrThePanelChanges)
{
    auto window = bookLadder();
    frame(*window);
    window->ingestDepthBook(QStringLiteral("ES"), makeBook({{5000.00, 10}, {4999.75, 7}}, {{5000.25, 4}}, 1));
    frame(*window);
    // Taken after the book's first picture, so the checks below count from here and don't depend
    // on how many paints the start needed.
    const uint64_t painted = window->parts().bookPanel.paints();
    frame(*window);
    frame(*window);
    EXPECT_EQ(window->parts().bookPanel.paints(), painted) << "an unchanged book is one blit";

    // Only the size of the best bid changes, from 10 to 12. The prices and the panel stay put, and
    // that alone must cost exactly one new picture.
    window->ingestDepthBook(QStringLiteral("ES"), makeBook({{5000.00, 12}, {4999.75, 7}}, {{5000.25, 4}}, 2));
    frame(*window);
    EXPECT_EQ(window->parts().bookPanel.paints(), painted + 1);

    // The book is the same as before, so the extra paint can come only from the new size. The
    // surface and the render take the same reduced width.
    sizeLadderSurface(*window, kFrameWidth - 100, kFrameHeight);
    renderLadder(*window, kFrameWidth - 100, kFrameHeight);
    EXPECT_EQ(window->parts().bookPanel.paints(), painted + 2) << "a resize moves the panel";
}

TEST_F(DomBookPanelTest, NoBookNoPanelAndOneLevelOnlyTheFill)
{
    auto window = bookLadder();
    frame(*window);
    window->ingestDepthBook(QStringLiteral("ES"), makeBook({{5000.00, 10}}, {}, 1));
    frame(*window);
    const QImage image = frame(*window);
    const QRectF area = panelArea(*window);
    // With a single price the range is zero. Placing a level by its share of the range would
    // divide by zero, so no bar is drawn at all.
    EXPECT_EQ(window->parts().bookPanel.low(), window->parts().bookPanel.high());
    // One price: the fill, the frame and the title, no bar and no mid line.
    for (int y = int(area.top()) + 2; y < int(area.bottom()) - 2; y += 7)
        EXPECT_EQ(colorAt(image, area.center().x(), y), QColor::fromRgba(DomPalette::bookBg).rgb()) << y;
}

} // namespace
} // namespace veltrane
