// The tape strip below the ladder: 5-second buckets of bought and sold volume around the
// middle line, and the footer's bid and ask totals with their ratio bar; and the captions the
// ladder paints, read in the language shown.
#include "dom/DomFrameLayout.h"
#include "dom/DomPalette.h"

#include "DomTestSupport.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"

#include <QImage>
#include <QPainter>
#include <QScopeGuard>

#include <random>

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
        EXPECT_EQ(DomTapeStrip::bucketColumns(c.width), c.columns) << c.width;
}

// The strip's caption is read in the language shown; the trade writes T&S in the European ones.
TEST_F(DomTapeStripTest, CaptionReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* caption;
    } cases[] = {{"en", "T&S Δ · 5s"}, {"de", "T&S Δ · 5s"}, {"ja", "歩み値 Δ · 5秒"}, {"zh", "逐笔成交 Δ · 5秒"},
                 {"ar", "دلتا الصفقات · 5 ث"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        auto window = ladderOnEs();
        TextPlacingDevice device(QSize(kFrameWidth, kFrameHeight));
        {
            QPainter painter(&device);
            window->renderScene(painter);
        }
        // The caption may be painted in runs of one font each, right to left in Arabic: each
        // of its words is painted, and no English one where the language has its own.
        QString painted;
        for (const PlacedText& item : device.placed())
            painted += item.text;
        for (const QString& word : QString::fromUtf8(c.caption).split(QLatin1Char(' ')))
            EXPECT_TRUE(painted.contains(word)) << word.toStdString() << " in " << painted.toStdString();
        EXPECT_EQ(painted.contains(QStringLiteral("T&S")), QString::fromUtf8(c.caption).contains(QStringLiteral("T&S")));
    }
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
    for (int row = 0; row < window->parts().grid.visibleRows(); ++row) {
        bids += window->parts().grid.rows()[size_t(row)].bidPeak;
        asks += window->parts().grid.rows()[size_t(row)].askPeak;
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

// A strip copied or partly redrawn over the last frame's must be the one a ladder that
// draws the same tape for the first time shows.
TEST_F(DomTapeStripTest, StripShowsWhatChangedSinceTheLastFrame)
{
    enum Drawn { Copied, FromTheChange, Whole };
    struct Case {
        const char* name;
        void (*change)(DomV2Window&);
        void (*undo)();
        int width;
        Drawn drawn;
    };
    const auto print = [](DomV2Window& w, double size, bool buy) {
        w.ingestTrade(QStringLiteral("ES"), 5000.25, size, buy);
    };
    const Case cases[] = {
        {"nothing changed", [](DomV2Window&) {}, [] {}, kFrameWidth, Copied},
        {"a print the line keeps its range for", [](DomV2Window& w) { w.ingestTrade(QStringLiteral("ES"), 5000.25, 2, true); },
         [] {}, kFrameWidth, FromTheChange},
        {"a print past the line's range", [](DomV2Window& w) { w.ingestTrade(QStringLiteral("ES"), 5000.25, 400, true); },
         [] {}, kFrameWidth, Whole},
        {"time passes without a print", [](DomV2Window&) { setDepthClockMs(depthClockMs() + 5000); }, [] {},
         kFrameWidth, Copied},
        {"a print in the next bucket",
         [](DomV2Window& w) {
             setDepthClockMs(depthClockMs() + 5000);
             w.ingestTrade(QStringLiteral("ES"), 5000.25, 2, true);
         },
         [] {}, kFrameWidth, Whole},
        {"light palette", [](DomV2Window&) { setDomLightPalette(true); setThemeMode(1); },
         [] { setDomLightPalette(false); setThemeMode(0); }, kFrameWidth, Whole},
        {"a narrower window", [](DomV2Window& w) { testing_support::sizeLadderSurface(w, 1000, kFrameHeight); },
         [] {}, 1000, Whole},
        {"another symbol",
         [](DomV2Window& w) {
             w.setSymbol(QStringLiteral("NQ"));
             w.ingestDepthBook(QStringLiteral("NQ"), makeBook({{18000.00, 30}}, {{18000.25, 20}}, 1));
         },
         [] {}, kFrameWidth, Whole},
    };
    // Forty seconds of tape swinging both ways, so the line's range holds a small print.
    const auto tapeOf = [&](DomV2Window& w) {
        for (int i = 0; i < 40; ++i) {
            setNow(kDomNowMs - kDomNowMs % 5000 - 40'000 + i * 1000);
            print(w, 10 + (i * 7) % 30, (i / 3) % 2 == 0);
        }
    };
    for (const Case& c : cases) {
        auto window = ladderOnEs();
        tapeOf(*window);
        frame(*window);
        frame(*window);
        const int64_t changedAt = depthClockMs();
        c.change(*window);
        const QImage shown = testing_support::renderLadder(*window, c.width, kFrameHeight);
        const int drawnFrom = window->parts().tapeStrip.lastRepaintX();

        auto fresh = ladderOnEs();
        tapeOf(*fresh);
        setNow(changedAt);
        c.change(*fresh);
        const QImage expected = testing_support::renderLadder(*fresh, c.width, kFrameHeight);
        c.undo();

        const QRect strip(0, int(stripTop()), c.width, int(kDomBottomStripHeight));
        EXPECT_TRUE(shown.copy(strip) == expected.copy(strip)) << c.name;
        const Drawn drawn = drawnFrom < 0 ? Copied : (drawnFrom == 0 ? Whole : FromTheChange);
        EXPECT_EQ(drawn, c.drawn) << c.name;
    }
}

// Across a tape of prints both ways, every strip redrawn from a change matches the whole
// strip drawn for the same tape (a clipped painter draws it whole, copying nothing).
TEST_F(DomTapeStripTest, PartlyRedrawnStripsMatchWholeOnesAcrossATape)
{
    auto window = ladderOnEs();
    std::mt19937 random(20260305);
    int64_t now = kDomNowMs - 60'000;
    int compared = 0;
    const QRect strip(0, int(stripTop()), kFrameWidth, int(kDomBottomStripHeight));
    for (int step = 0; step < 90; ++step) {
        now += 200 + int64_t(random() % 700);
        setNow(now);
        window->ingestTrade(QStringLiteral("ES"), 5000.25, 1 + double(random() % 25), random() % 2 == 0);
        const QImage shown = frame(*window);
        if (window->parts().tapeStrip.lastRepaintX() <= 0)
            continue;
        QImage whole(kFrameWidth, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
        whole.fill(QColor(1, 2, 3));
        QPainter painter(&whole);
        painter.setClipRect(whole.rect());
        window->renderScene(painter);
        painter.end();
        ASSERT_TRUE(shown.copy(strip) == whole.copy(strip)) << "step " << step;
        ++compared;
    }
    EXPECT_GE(compared, 20) << "strips redrawn from a change: " << compared;
}

// The footprint column before its first print names itself in the language shown.
TEST_F(DomTapeStripTest, FootprintCaptionReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* caption;
    } cases[] = {{"de", "FOOTPRINT"}, {"ja", "フットプリント"}, {"ar", "البصمة"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        auto window = ladderOnEs();
        window->setFootprintEnabled(true);
        frame(*window);
        TextPlacingDevice device(QSize(kFrameWidth, kFrameHeight));
        {
            QPainter painter(&device);
            window->renderScene(painter);
        }
        QString painted;
        for (const PlacedText& item : device.placed())
            painted += item.text;
        EXPECT_TRUE(painted.contains(QString::fromUtf8(c.caption))) << painted.toStdString();
        EXPECT_EQ(painted.contains(QStringLiteral("FOOTPRINT")), std::string_view(c.caption) == "FOOTPRINT");
    }
}

} // namespace
} // namespace veltrane
