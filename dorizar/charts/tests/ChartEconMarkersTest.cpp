// Economic event markers: the tick and pennant per event in view, the hovered event's
// card, and the countdown pill of a high-impact release due within 30 minutes.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/DepthBook.h"
#include "ui/ArgbColor.h"
#include "ui/Typefaces.h"

#include "PaintedTextCheck.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::kChartNowMs;

// In these tests importance 3 brings a countdown and the down colour, while importance 2 gets a
// marker and a card but no countdown.
constexpr uint8_t kEconHigh = 3;
constexpr uint8_t kEconMedium = 2;

// The two fields given as {} stay empty, so their rows on the card read as a dash.
ChartEconEvent econEvent(int64_t timeMs, const char* title, uint8_t importance, const char* expected = "")
{
    return ChartEconEvent{timeMs, QString::fromUtf8(title), importance, {}, QString::fromUtf8(expected), {}};
}

// Has to match the typeface and size the markers are painted with. It is used both to work out
// where a text should start and to find it there, so a difference would break both.
SkFont econTestFont()
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 9.0f;
    return font;
}

// Patterns are matched with regard to case: "Consumer Price Index YoY" gives CPI, but the same
// words in capitals fall through to the first word, CONSUMER. That fallback is put in capitals and
// cut to ten characters, so "Extraordinarily" becomes EXTRAORDIN.
TEST(EconMarkerTextTest, CountdownLabelsComeFromTheTitlePatternsOrTheFirstWord)
{
    struct Case {
        const char* title;
        const char* label;
    };
    const std::vector<Case> cases = {
        {"Consumer Price Index YoY", "CPI"},
        {"Fed Chair Speech", "FED"},
        {"PCE Price Index", "PCE"},
        {"CONSUMER PRICE INDEX", "CONSUMER"},
        {"Employment Situation", "NFP"},
        {"Initial Claims (Unemployment Insurance)", "CLAIMS"},
        {"FOMC Minutes after Retail", "FOMC"},
        {"Michigan Sentiment", "UMICH"},
        {"Extraordinarily long title", "EXTRAORDIN"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ChartEconMarkerPainter::countdownLabel(QString::fromUtf8(k.title)), QString::fromUtf8(k.label)) << k.title;
}

// A value of nothing but spaces counts as empty too.
TEST(EconMarkerTextTest, EmptyValuesReadAsADash)
{
    EXPECT_EQ(ChartEconMarkerPainter::valueText(QString()), QByteArray("\u2014"));
    EXPECT_EQ(ChartEconMarkerPainter::valueText(QStringLiteral("  ")), QByteArray("\u2014"));
    EXPECT_EQ(ChartEconMarkerPainter::valueText(QStringLiteral("3.1%")), QByteArray("3.1%"));
}

// Events go into a real chart canvas through setEconEvents, and the markers are then painted by
// themselves on a blank image. Pixel checks therefore see no bars, grid or axes, and a text can be
// looked for at an exact position.
class ChartEconMarkersTest : public ChartOwnerFixture {
protected:
    // Whether the chart's events hold a countdown due on its pinned clock.
    static bool econCountdownDue(const ChartCanvasV3& c)
    {
        // Always measured from kChartNowMs, so the answer doesn't follow a test that moves the
        // clock.
        return ChartEconMarkerPainter(c.parts().overlays.market.econEvents(), kChartNowMs).countdownDue();
    }

    // 50 minute bars on an 800 x 500 raster chart, the last starting a minute ago.
    ChartCanvasV3& econChart()
    {
        ChartCanvasV3& c = makeShownRasterChart(QSize(800, 500));
        loadBars(series);
        // Tests read the plot geometry and the scales right after this returns, so the layout has
        // to have settled by then.
        settleFrames(c);
        return c;
    }

    // The markers, card and pill painted alone over the chart's background.
    static QImage paintAlone(ChartCanvasV3& c)
    {
        // As large as the chart, so chart coordinates can be used on the image without an offset.
        QImage shot(c.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(QColor::fromRgba(c.parts().look.theme.bg));
        QPainter painter(&shot);
        c.drawEconMarkers(painter);
        return shot;
    }

    // The right edge of the plot, not of the widget. Pills and cards are placed from here.
    static float plotRight(const ChartCanvasV3& c)
    {
        return c.parts().plotGeometry.left + c.parts().plotGeometry.width;
    }

    // The pill's text found where its right edge R puts it.
    static bool pillShows(ChartCanvasV3& c, const QString& text, float right)
    {
        const QImage shot = paintAlone(c);
        const SkFont font = econTestFont();
        // The text is aligned to the right, so its start is found by going back its own width. A
        // longer countdown begins further left.
        const float x = right - testing_support::paintedTextWidth(font, text);
        const float y = c.parts().plotGeometry.top + 13;
        // Takes the pill's own colour from a spot 3 px before the text and 8 px above its
        // baseline, which the text leaves free. The match needs the colour actually behind the
        // letters.
        const QColor pill = shot.pixelColor(int(x) - 3, int(y) - 8);
        return testing_support::matchPaintedText(shot, text, x, y, font, QColor::fromRgba(c.parts().look.theme.down),
                                                 pill)
            .found();
    }

    // Zero means that nothing was painted in the area, which must lie within the image.
    static int pixelsOffBackground(const ChartCanvasV3& c, const QImage& shot, const QRect& area)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += shot.pixel(x, y) != QColor::fromRgba(c.parts().look.theme.bg).rgba() ? 1 : 0;
        return count;
    }

    void hover(ChartCanvasV3& c, QPointF at)
    {
        // A move with no button held, sent straight to the chart. The chart keeps this pointer
        // position for later paints until the next hover.
        QMouseEvent move(QEvent::MouseMove, at, c.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&c, &move);
    }

    // Both the loaded bars and the event times of the tests come from this series, so an event
    // placed at bar 25 really falls on that bar.
    BarSeries series;
};

TEST_F(ChartEconMarkersTest, CountdownPillCountsDownTheNextHighImpactRelease)
{
    struct Case {
        const char* name;
        std::vector<ChartEconEvent> events;
        // Without a value the case expects no pill at all.
        std::optional<const char*> text;
    };
    // 725,000 ms are 725 seconds, or 12 minutes and 5 seconds, shown as T-12:05. Part of a second
    // counts as a whole one, so 200 ms read T-0:01 and the pill doesn't show zero while the
    // release is still ahead. An event exactly at the clock is past, and the one 300 seconds ahead
    // takes over with T-5:00.
    const int64_t now = kChartNowMs;
    const std::vector<Case> cases = {
        {"twelve minutes and five seconds", {econEvent(now + 725'000, "Consumer Price Index YoY", kEconHigh)},
         "CPI T-12:05"},
        {"exactly 30 minutes", {econEvent(now + 1'800'000, "Consumer Price Index YoY", kEconHigh)}, "CPI T-30:00"},
        {"30 minutes and 1 ms", {econEvent(now + 1'800'001, "Consumer Price Index YoY", kEconHigh)}, std::nullopt},
        {"0.2 s rounds up", {econEvent(now + 200, "Consumer Price Index YoY", kEconHigh)}, "CPI T-0:01"},
        {"at its time the next one counts",
         {econEvent(now, "Consumer Price Index YoY", kEconHigh), econEvent(now + 300'000, "FOMC Rate Decision", kEconHigh)},
         "FOMC T-5:00"},
        {"a medium release has no countdown", {econEvent(now + 300'000, "Retail Sales", kEconMedium)}, std::nullopt},
        {"the nearest, not the first listed",
         {econEvent(now + 900'000, "Retail Sales", kEconHigh), econEvent(now + 60'000, "ISM Services", kEconHigh)},
         "ISM T-1:00"},
    };
    ChartCanvasV3& c = econChart();
    // The expected text position, 6 px inside the plot's right edge, holds only while nothing
    // takes up that side.
    ASSERT_EQ(c.parts().overlaySwitches.gammaLadderPos(), 2) << "nothing docked at the right";
    // The top right corner, where a pill would stand; it has to stay blank in the cases without
    // one.
    const QRect corner(int(plotRight(c)) - 200, int(c.parts().plotGeometry.top), 200, 20);
    for (const Case& k : cases) {
        // Replaces the events of the case before, so one chart can serve the whole table.
        c.setEconEvents(QList<ChartEconEvent>(k.events.begin(), k.events.end()));
        if (k.text) {
            EXPECT_TRUE(pillShows(c, QString::fromUtf8(*k.text), plotRight(c) - 6)) << k.name;
            EXPECT_TRUE(econCountdownDue(c)) << k.name;
        } else {
            EXPECT_EQ(pixelsOffBackground(c, paintAlone(c), corner), 0) << k.name;
            EXPECT_FALSE(econCountdownDue(c)) << k.name;
        }
    }
}

TEST_F(ChartEconMarkersTest, TheCountdownKeepsClearOfTheGammaStatusPill)
{
    ChartCanvasV3& c = econChart();
    c.setEconEvents({econEvent(kChartNowMs + 725'000, "Consumer Price Index YoY", kEconHigh)});
    c.setGexStatus(QStringLiteral("GEX offline"));
    // The status pill needs the GEX overlay switched on; without it there would be nothing to keep
    // clear of.
    ASSERT_TRUE(c.parts().overlaySwitches.isGexEnabled());
    const float status = testing_support::paintedTextWidth(econTestFont(), QStringLiteral("GEX offline"));
    // Alone, the countdown's text ends 6 px inside the plot. Beside the status pill it ends
    // further left by the width of the status text plus 11 px.
    EXPECT_TRUE(pillShows(c, QStringLiteral("CPI T-12:05"), plotRight(c) - 11 - status - 6));
    // The status text is still set, but with levels to show its pill is gone and the countdown
    // returns to the corner.
    c.setGexLevels({DorizarGexLevel{5005.0, QStringLiteral("CALL WALL"), 0}});
    EXPECT_TRUE(pillShows(c, QStringLiteral("CPI T-12:05"), plotRight(c) - 6)) << "no status pill beside levels";
}

TEST_F(ChartEconMarkersTest, TheCountdownTicksTheFrameEverySecond)
{
    ChartCanvasV3& c = econChart();
    // The frame key has to change when the picture does and stay equal otherwise. Without a
    // countdown, a clock one second later gives the same picture.
    const uint64_t still = c.frameKey();
    setDepthClockMs(kChartNowMs + 1000);
    EXPECT_EQ(c.frameKey(), still) << "nothing counts down";
    // Put back, so that the second comparison starts from the same clock with the event as the
    // difference.
    setDepthClockMs(kChartNowMs);

    c.setEconEvents({econEvent(kChartNowMs + 725'000, "Consumer Price Index YoY", kEconHigh)});
    const uint64_t before = c.frameKey();
    // The release is now 724 seconds away instead of 725, so the pill's text differs.
    setDepthClockMs(kChartNowMs + 1000);
    EXPECT_NE(c.frameKey(), before) << "the pill's second changed";

    // This tick takes up the changes made so far, so the update counted next comes from the clock
    // alone.
    c.frameTick();
    const uint64_t updates = c.perf.updates;
    clockMs += 1000;
    c.frameTick();
    // Exactly one: both a missed repaint and a doubled one fail.
    EXPECT_EQ(c.perf.updates, updates + 1) << "a repaint every second without other activity";
}

TEST_F(ChartEconMarkersTest, MarkersStandAtTheirBarsInTheirImpactColour)
{
    ChartCanvasV3& c = econChart();
    // The third event has time 0, which means no time is known, and must leave no marker.
    c.setEconEvents({econEvent(series.timeMsOf(25), "CPI", kEconHigh), econEvent(series.timeMsOf(30), "Claims", kEconMedium),
                     econEvent(0, "No time", kEconHigh)});
    const QImage shot = paintAlone(c);
    // Built from the displayed price range and the current time view, so barToX gives the x the
    // painter uses.
    const ChartViewport vp
        = c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
    const int bottom = int(c.parts().plotGeometry.top + c.parts().plotGeometry.height);
    // Reads the stem 4 px above the plot's bottom, at the nearest whole pixel to the bar's x.
    const QRgb high = shot.pixel(int(std::round(vp.barToX(25))), bottom - 4);
    const QRgb medium = shot.pixel(int(std::round(vp.barToX(30))), bottom - 4);
    EXPECT_GT(qRed(high), qGreen(high) + 0x60) << "high impact in the down colour";
    EXPECT_NEAR(qRed(medium), qBlue(medium), 0x10) << "others in the muted grey";
    // Red and blue are also nearly equal on a dark grey background. This lower limit keeps an
    // empty spot from passing as the muted grey.
    EXPECT_GT(qGreen(medium), 0x40);
    const QRect stems(int(c.parts().plotGeometry.left), bottom - 12, int(c.parts().plotGeometry.width), 12);
    // Two stems with their pennants, and nothing for the event without a time.
    EXPECT_LT(pixelsOffBackground(c, shot, stems), 2 * 40);
}

TEST_F(ChartEconMarkersTest, HoveringAMarkerNearTheRightEdgeShowsItsCardInsideThePlot)
{
    ChartCanvasV3& c = econChart();
    // Bar 48 of 0 to 49 stands so near the edge that a card centred on it would run out of the
    // plot.
    c.setEconEvents({econEvent(series.timeMsOf(48), "CPI", kEconHigh, "3.1")});
    const ChartViewport vp
        = c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
    const float bottom = c.parts().plotGeometry.top + c.parts().plotGeometry.height;
    hover(c, QPointF(vp.barToX(48) + 2, bottom - 5));
    const QImage shot = paintAlone(c);

    // Bar 48 starts at 14:28 UTC, 09:28 in New York.
    const QString title = QStringLiteral("CPI \u00B7 09:28 ET");
    const SkFont font = econTestFont();
    const auto width = [&](const char* text) { return testing_support::paintedTextWidth(font, QString::fromUtf8(text)); };
    // The card is as wide as its wider part, either a label, a 7 px gap and the longest value, or
    // the title. The 14 added are 7 px of margin on both sides.
    const float cardWidth
        = std::max(width("PRIOR") + std::max(width("3.1"), width("\u2014")) + 7,
                   testing_support::paintedTextWidth(font, title)) + 14;
    // The card is pushed back until it ends 2 px inside the plot instead of being centred on its
    // marker.
    const float left = plotRight(c) - cardWidth - 2;
    // The card is 62 px high and ends 16 px above the plot's bottom, clear of the marker, but it
    // doesn't rise above the plot's top plus 2 px.
    const float top = std::max(bottom - 16 - 62, c.parts().plotGeometry.top + 2);
    // Sampled just inside the card's corner, where no text stands, as the background for the
    // matches.
    const QColor panel = shot.pixelColor(int(left) + 2, int(top) + 2);
    EXPECT_TRUE(testing_support::matchPaintedText(shot, title, left + 7, top + 14.5f, font,
                                                  QColor::fromRgba(c.parts().look.theme.down), panel)
                    .found())
        << "the title in the down colour, the card ending 2 px inside the plot";
    // Values end 7 px before the card's right edge, so the start is found by going back the text's
    // width. Their baselines begin at 27.5 px and follow 13 px apart.
    EXPECT_TRUE(testing_support::matchPaintedText(shot, QStringLiteral("3.1"), left + cardWidth - 7 - width("3.1"),
                                                  top + 27.5f, font, QColor::fromRgba(c.parts().look.theme.fgSecondary),
                                                  panel)
                    .found())
        << "the expected value";

    // Moving away has to take the card down again. With the card 78 px above the bottom, the 40
    // rows checked end well above the marker, so its stem isn't counted.
    hover(c, QPointF(vp.barToX(20), c.parts().plotGeometry.top + 40));
    const QImage away = paintAlone(c);
    EXPECT_EQ(pixelsOffBackground(c, away, QRect(int(left), int(top), int(cardWidth), 40)), 0) << "no card";
}

// Events are told apart by their order here, since the pointer is equally near to both markers.
TEST_F(ChartEconMarkersTest, WhereHoverZonesOverlapTheLaterEventsCardShows)
{
    ChartCanvasV3& c = econChart();
    // Both inside bar 20, so both markers stand at its x.
    c.setEconEvents({econEvent(series.timeMsOf(20), "Retail Sales", kEconMedium, "0.4"),
                     econEvent(series.timeMsOf(20) + 30'000, "ISM Services", kEconMedium)});
    const ChartViewport vp
        = c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
    const float bottom = c.parts().plotGeometry.top + c.parts().plotGeometry.height;
    const float x = vp.barToX(20);
    hover(c, QPointF(x + 3, bottom - 5));
    const QImage shot = paintAlone(c);

    // Bar 20 starts at 14:00 UTC, 09:00 in New York.
    const QString title = QStringLiteral("ISM Services \u00B7 09:00 ET");
    const SkFont font = econTestFont();
    const auto width = [&](const QString& text) { return testing_support::paintedTextWidth(font, text); };
    const QString dash = QStringLiteral("\u2014");
    // No value was given for the later event, so the value column is just as wide as a dash.
    const float cardWidth = std::max(width(QStringLiteral("PRIOR")) + width(dash) + 7, width(title)) + 14;
    // Bar 20 is far from the right edge, so the card is centred on its marker and held back only
    // at the plot's left side.
    const float left = std::max(c.parts().plotGeometry.left + 2, x - cardWidth / 2);
    const float top = bottom - 16 - 62;
    const QColor panel = shot.pixelColor(int(left) + 2, int(top) + 2);
    EXPECT_TRUE(testing_support::matchPaintedText(shot, title, left + 7, top + 14.5f, font,
                                                  QColor::fromRgba(c.parts().look.theme.fgSecondary), panel)
                    .found())
        << "the later event, and a plain one in the secondary colour";
    // The three value rows. The first event's 0.4 would show up in place of a dash if its card
    // were painted instead.
    for (const float baseline : {top + 27.5f, top + 40.5f, top + 53.5f}) {
        EXPECT_TRUE(testing_support::matchPaintedText(shot, dash, left + cardWidth - 7 - width(dash), baseline,
                                                      font, QColor::fromRgba(c.parts().look.theme.fgSecondary), panel)
                        .found())
            << "no value given reads as a dash, at " << baseline - top;
    }
}

} // namespace
} // namespace veltrane
