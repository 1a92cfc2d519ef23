// The tape strip below the ladder: 5-second buckets of bought and sold volume around the
// middle line, and the footer's bid and ask totals with their ratio bar.
#include "dom/DomFrameLayout.h"
#include "dom/DomPalette.h"

#include "DomTestSupport.h"

#include <QImage>

namespace veltrane {
namespace {

using testing_support::DomLadderFrameFixture;
using testing_support::kDomNowMs;
using testing_support::makeBook;

class DomTapeStripTest : public DomLadderFrameFixture {
protected:
    static std::unique_ptr<DomV2Window> ladderOnEs()
    {
        auto window = ladder();
        window->setSymbol(QStringLiteral("ES"));
        window->setMag7Enabled(false);
        frame(*window);
        window->ingestDepthBook(QStringLiteral("ES"), makeBook({{5000.00, 30}, {4999.75, 30}}, {{5000.25, 20}}, 1));
        frame(*window);
        return window;
    }
    static float stripTop() { return float(kFrameHeight) - kDomFooterHeight - kDomBottomStripHeight; }
    // The newest bucket's column: its left hairline and the bars right of it.
    static float newestColumnX() { return float(kFrameWidth) - 58 - 26; }
    static bool isStripFill(QRgb pixel) { return pixel == QColor::fromRgba(DomPalette::stripBg).rgb(); }
};

TEST_F(DomTapeStripTest, ColumnsFitTheWidthButNeverFallBelowFour)
{
    struct Case {
        int width;
        int columns;
    };
    const Case cases[] = {{150, 4}, {62, 4}, {1200, 43}, {166, 4}, {192, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(DomV2Window::tapeBucketColumns(c.width), c.columns) << c.width;
}

TEST_F(DomTapeStripTest, BoughtVolumeRisesFromTheMiddleLineAndSoldVolumeHangsBelowIt)
{
    auto window = ladderOnEs();
    const QImage empty = frame(*window);
    const float middle = stripTop() + 23;
    const int x = int(newestColumnX() + 12);
    EXPECT_TRUE(isStripFill(empty.pixel(x, int(middle - 5)))) << "an empty tape draws no bars";

    setNow(kDomNowMs - kDomNowMs % 5000 + 1000);
    window->ingestTrade(QStringLiteral("ES"), 5000.25, 40, true);
    frame(*window);
    const QImage buys = frame(*window);
    EXPECT_FALSE(isStripFill(buys.pixel(x, int(middle - 5)))) << "the buy bar";
    EXPECT_TRUE(isStripFill(buys.pixel(x, int(middle + 5)))) << "no sell bar under a bucket of buys";

    window->ingestTrade(QStringLiteral("ES"), 5000.00, 40, false);
    frame(*window);
    const QImage both = frame(*window);
    EXPECT_FALSE(isStripFill(both.pixel(x, int(middle + 5))));
}

TEST_F(DomTapeStripTest, FooterSplitsTheRatioBarByTheBidShare)
{
    auto window = ladderOnEs();
    const QImage image = frame(*window);
    uint64_t bids = 0;
    uint64_t asks = 0;
    for (int row = 0; row < window->visibleRows(); ++row) {
        bids += window->rows()[size_t(row)].bidPeak;
        asks += window->rows()[size_t(row)].askPeak;
    }
    ASSERT_GT(bids + asks, 0u);
    const double share = double(bids) / double(bids + asks);
    // The bar's right end is at the width less 10; its bid part is blue, the ask part red.
    const int barY = int(kFrameHeight - 4 - 6.5 + 2);
    const QRgb bidAt = image.pixel(kFrameWidth - 12, barY);
    EXPECT_GT(qRed(bidAt), qBlue(bidAt)) << "the right end is the ask share";
    if (share > 0.2) {
        // Walk left from the right end: the colour turns blue before the bar's left part ends.
        bool blue = false;
        for (int x = kFrameWidth - 12; x > kFrameWidth / 2 && !blue; --x)
            blue = qBlue(image.pixel(x, barY)) > qRed(image.pixel(x, barY)) + 40;
        EXPECT_TRUE(blue);
    }
}

} // namespace
} // namespace veltrane
