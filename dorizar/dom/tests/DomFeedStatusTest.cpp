// The feed's word over a ladder without a book, painted on an image: two lines centred on
// the frame, one look per state and the no-feed look for a state the shell never sends.
#include "dom/DomFeedStatus.h"

#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr int kFeedStatusWidth = 480;
constexpr int kFeedStatusHeight = 240;

QImage feedStatusImage(int state)
{
    testing_support::domTestApp();
    QImage image(kFeedStatusWidth, kFeedStatusHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    DomFeedStatus::paint(painter, state, kFeedStatusWidth, kFeedStatusHeight);
    return image;
}

// The painted pixels' columns and rows, first to last.
QRect feedStatusInk(const QImage& image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 40)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST(DomFeedStatus, BothLinesSitCentredOnTheFrame)
{
    for (int state : {int(DomFeedStatus::Connected), int(DomFeedStatus::Reconnecting),
                      int(DomFeedStatus::SessionExpired), int(DomFeedStatus::None)}) {
        const QRect ink = feedStatusInk(feedStatusImage(state));
        ASSERT_FALSE(ink.isEmpty()) << state;
        EXPECT_NEAR(ink.center().x(), kFeedStatusWidth / 2, 3) << state;
        // The headline above the middle, the line under it below.
        EXPECT_LT(ink.top(), kFeedStatusHeight / 2) << state;
        EXPECT_GT(ink.bottom(), kFeedStatusHeight / 2) << state;
    }
}

TEST(DomFeedStatus, EachStateHasItsOwnLookAndAnUnknownOneReadsAsNoFeed)
{
    const QImage none = feedStatusImage(DomFeedStatus::None);
    EXPECT_NE(feedStatusImage(DomFeedStatus::Connected), none);
    EXPECT_NE(feedStatusImage(DomFeedStatus::Reconnecting), none);
    EXPECT_NE(feedStatusImage(DomFeedStatus::SessionExpired), feedStatusImage(DomFeedStatus::Reconnecting));
    EXPECT_EQ(feedStatusImage(7), none);
    EXPECT_EQ(DomFeedStatus::lines(-1), DomFeedStatus::lines(DomFeedStatus::None));
}

} // namespace
} // namespace veltrane
