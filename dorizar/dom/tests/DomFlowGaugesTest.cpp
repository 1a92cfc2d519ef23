// The flow column's gauges: their values from the book, the liquidity flows and the
// prints, the decaying print normaliser, and the bars drawn on the price line.
#include "dom/DomPalette.h"

#include "DomTestSupport.h"

#include <QImage>

namespace veltrane {
namespace {

using testing_support::DomLadderFrameFixture;
using testing_support::makeBook;

class DomFlowGaugesTest : public DomLadderFrameFixture {
protected:
    static std::unique_ptr<DomV2Window> gaugeLadder()
    {
        auto window = ladder();
        window->setSymbol(QStringLiteral("ES"));
        window->setMag7Enabled(false);
        return window;
    }
    static void book(DomV2Window& window, int bidSize, int askSize)
    {
        window.ingestDepthBook(QStringLiteral("ES"),
                               makeBook({{5000.00, bidSize}, {4999.75, bidSize}}, {{5000.25, askSize}, {5000.50, askSize}}, 1));
    }
    // The gauges of the window's rows, book and recent prints, stepped on `gauges`.
    static DomFlowGauges::Values stepOn(DomFlowGauges& gauges, const DomV2Window& window)
    {
        return gauges.stepFrom(window.parts().grid.rows(), window.parts().bookMemory,
                               window.parts().prints.recentPrintSizes());
    }
    // Pixels of the gauge k's slot at x that differ from the column fill.
    static int paintedRows(const QImage& image, const DomV2Window& window, int k)
    {
        const DomColumnSpan& column = window.parts().frame.gauge;
        const double slot = std::max((column.w - 2) / 7.0, 2.0);
        const int x = int(column.x + 1 + (k + 0.5) * slot);
        const float top = window.parts().grid.rowsTop();
        const float bottom = top + float(window.parts().grid.visibleRows()) * window.parts().grid.rowHeight();
        int rows = 0;
        for (int y = int(top) + 1; y < int(bottom) - 1; ++y) {
            if (image.pixel(x, y) != QColor::fromRgba(DomPalette::gaugeBg).rgb())
                ++rows;
        }
        return rows;
    }
};

TEST_F(DomFlowGaugesTest, PrintGaugesReadTheSignedVolumeAgainstADecayingPeak)
{
    auto window = gaugeLadder();
    DomFlowGauges stepped;
    std::array<double, 7> gauges = stepOn(stepped, *window);
    EXPECT_EQ(gauges[4], 0);
    EXPECT_EQ(gauges[6], 0);
    EXPECT_EQ(stepped.printPeak(), 1) << "the normaliser never falls below 1";

    window->ingestTrade(QStringLiteral("ES"), 5000.0, 500, true);
    gauges = stepOn(stepped, *window);
    EXPECT_EQ(gauges[4], 1);
    EXPECT_EQ(gauges[5], 1);
    EXPECT_EQ(gauges[6], 1);

    // Balanced prints: every sum is 0 and the peak decays by 0.1 % a frame.
    window->ingestTrade(QStringLiteral("ES"), 5000.0, 500, false);
    gauges = stepOn(stepped, *window);
    EXPECT_EQ(gauges[6], 0);
    EXPECT_DOUBLE_EQ(stepped.printPeak(), 499.5);
    stepOn(stepped, *window);
    EXPECT_DOUBLE_EQ(stepped.printPeak(), 499.5 * 0.999);
}

TEST_F(DomFlowGaugesTest, BookBalanceOfTheVisibleRows)
{
    struct Case {
        const char* name;
        int bid;
        int ask;
        double balance;
    };
    const Case cases[] = {{"bids heavier", 30, 10, 0.5}, {"asks heavier", 10, 30, -0.5}, {"even", 7, 7, 0}};
    for (const Case& c : cases) {
        auto window = gaugeLadder();
        frame(*window);
        book(*window, c.bid, c.ask);
        frame(*window);
        DomFlowGauges stepped;
        EXPECT_DOUBLE_EQ(stepOn(stepped, *window)[0], c.balance) << c.name;
    }
}

TEST_F(DomFlowGaugesTest, GaugesRiseAndFallFromThePriceLineAndNeedAReferencePrice)
{
    auto window = gaugeLadder();
    frame(*window);
    const QImage empty = frame(*window);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(paintedRows(empty, *window, k), 0) << "no price, no gauge " << k;

    book(*window, 30, 10);
    window->ingestTrade(QStringLiteral("ES"), 5000.0, 40, false);
    frame(*window);
    const QImage image = frame(*window);
    const double longest = std::min(10.0 * window->parts().grid.rowHeight(),
                                    0.42 * window->parts().grid.visibleRows() * window->parts().grid.rowHeight());
    // The book leans to the bids (+0.5, above the line); the prints sold (-1, below it).
    EXPECT_NEAR(paintedRows(image, *window, 0), 0.5 * longest + 1, 2);
    EXPECT_NEAR(paintedRows(image, *window, 6), longest + 1, 2);
    EXPECT_DOUBLE_EQ(window->parts().flowGauges.printPeak(), 40) << "the frames step the window's own gauges";
}

} // namespace
} // namespace veltrane
