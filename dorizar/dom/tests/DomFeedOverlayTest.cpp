// The frame of a ladder without a book: the shell's feed state, written in the middle.

#include "dom/DomPalette.h"
#include "dom/DomV2Window.h"

#include "DomTestSupport.h"
#include "ui/Translate.h"

#include <QFontMetricsF>
#include <QImage>

#include <cmath>

namespace veltrane {
namespace {

using DomFeedOverlayTest = testing_support::DomLadderFrameFixture;

struct FeedOverlaySpan {
    int left = -1;
    int right = -1;
};

// Columns holding the exact colour in the rows [top, bottom).
FeedOverlaySpan feedOverlayColourSpan(const QImage& image, int top, int bottom, uint32_t argb)
{
    FeedOverlaySpan span;
    const QRgb wanted = QRgb(argb);
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != wanted)
                continue;
            span.left = span.left < 0 ? x : std::min(span.left, x);
            span.right = std::max(span.right, x);
        }
    }
    return span;
}

TEST_F(DomFeedOverlayTest, AFrameWithoutABookSaysWhyInTheMiddle)
{
    const struct {
        int state;
        const char* headline;
    } cases[] = {
        {-1, "NO LIVE FEED"},  // never told of a feed
        {1, "RECONNECTING…"},
        {2, "SESSION EXPIRED"},
        {0, "WAITING FOR THE BOOK"},  // a connected feed, no book of the market yet
        {7, "NO LIVE FEED"},
    };
    auto window = ladder();
    ASSERT_FALSE(window->parts().quote.hasBook);
    const int cy = kFrameHeight / 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headline);
        if (c.state >= 0) {
            window->setFeedState(c.state);
            EXPECT_EQ(window->parts().quote.feedState, c.state);
        }
        const QImage image = frame(*window);

        const double width = QFontMetricsF(makeMonoFont(14, false)).horizontalAdvance(QString::fromUtf8(c.headline));
        const FeedOverlaySpan headline = feedOverlayColourSpan(image, cy - 26, cy - 4, DomPalette::warning);
        ASSERT_GE(headline.left, 0) << "no headline drawn";
        // Centred, and as wide as its own text (glyph bearings aside).
        EXPECT_NEAR((headline.left + headline.right) / 2.0, kFrameWidth / 2.0, 3.0);
        EXPECT_NEAR(headline.right - headline.left, width, 6.0);
        // The sub-line under it, in the caption colour.
        EXPECT_GE(feedOverlayColourSpan(image, cy + 2, cy + 20, DomPalette::caption).left, 0);
    }
}

// The overlay's two lines are painted from run-time choices; they read in the language shown.
TEST_F(DomFeedOverlayTest, TheLinesReadInTheLanguageShown)
{
    struct LanguageReset {
        ~LanguageReset() { setLanguage(QStringLiteral("en")); }
    } reset;
    const struct {
        const char* language;
        int state;
        const char* headline;
        const char* subline;
    } cases[] = {
        {"de", DomV2Window::kFeedSessionExpired, "SITZUNG ABGELAUFEN",
         "Melde dich erneut an, um deinen Live-Feed wiederherzustellen"},
        {"ja", DomV2Window::kFeedConnected, "板情報を待っています", "フィードは接続済みです — 最初の板が届くと表示されます"},
        {"ar", DomV2Window::kFeedReconnecting, "جارٍ إعادة الاتصال…", "جُدّدت جلستك — جارٍ استعادة التغذية المباشرة"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        const auto [headline, subline] = DomFeedStatus::lines(c.state);
        EXPECT_EQ(headline, QString::fromUtf8(c.headline));
        EXPECT_EQ(subline, QString::fromUtf8(c.subline));
    }
}

TEST_F(DomFeedOverlayTest, OnceABookIsInTheFeedStateChangesNothingOnScreen)
{
    auto window = ladder();
    window->setFeedState(1);
    window->ingestDepthBook(QStringLiteral("ES"), testing_support::makeLadderBook(5000.0, 0.25, 10, 20, 1), false);
    ASSERT_TRUE(window->parts().quote.hasBook);
    const QImage reconnecting = frame(*window);
    window->setFeedState(2);
    EXPECT_EQ(frame(*window), reconnecting);
    EXPECT_NE(frame(*window), [] {
        auto empty = ladder();
        empty->setFeedState(2);
        return frame(*empty);
    }());
}

} // namespace
} // namespace veltrane
