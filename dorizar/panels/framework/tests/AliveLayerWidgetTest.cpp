#include "panels/framework/AliveLayerWidget.h"

#include "FrameworkTestSupport.h"
#include "PaintedTextCheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::matchPaintedText;
using testing_support::monoFontAt;
using testing_support::renderPanel;

constexpr int64_t kAliveTestStartMs = 1'790'000'000'000;
const QColor kAliveTestGreen{0x22, 0xc5, 0x5e};
const QColor kAliveTestDim{0x70, 0x77, 0x80};
const QColor kAliveTestAccent{0xff, 0x6b, 0x35};
const QColor kAliveTestRed{0xef, 0x44, 0x44};

// The strip on a clock the test moves.
class AliveLayerWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { strip.setClock([this] { return nowMs; }); }

    // Steps of 60 ms over `ms`; returns whether the last one asked for a repaint.
    bool runFor(int64_t ms)
    {
        bool repaint = false;
        for (int64_t t = 0; t < ms; t += AliveLayerWidget::kAnimationMs) {
            nowMs += AliveLayerWidget::kAnimationMs;
            repaint = strip.animationStep();
        }
        return repaint;
    }

    int dotAlpha() { return qAlpha(renderPanel(strip).pixel(9, 10)); }

    int64_t nowMs = kAliveTestStartMs;
    QApplication* app = testing_support::frameworkTestApp();  // before the widget
    AliveLayerWidget strip;
};

TEST_F(AliveLayerWidgetTest, StartsEmptyAtItsFixedSizeAndLetsTheMousePass)
{
    EXPECT_EQ(strip.size(), QSize(196, 20));
    EXPECT_EQ(strip.sizeHint(), QSize(196, 20));
    EXPECT_EQ(strip.minimumSizeHint(), QSize(196, 20));
    EXPECT_TRUE(strip.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(strip.level, 0.0);
    EXPECT_EQ(strip.rttMs, -1.0);
    EXPECT_EQ(strip.heartbeatMs, 0);
    EXPECT_TRUE(strip.phase.isEmpty());
}

TEST_F(AliveLayerWidgetTest, AStartingFeedShowsAtOnceAndEasesToItsLevel)
{
    strip.setFeedRate(420.0);
    EXPECT_DOUBLE_EQ(strip.targetLevel, 420.0 / 720.0);
    EXPECT_DOUBLE_EQ(strip.level, 0.9 * 420.0 / 720.0) << "about 0.525 at once";
    EXPECT_TRUE(runFor(1020));
    EXPECT_NEAR(strip.level, 420.0 / 720.0, 0.005) << "about 0.583 within a second";

    // A later rate does not jump: the bar is no longer at rest.
    strip.setFeedRate(2700.0);
    EXPECT_NEAR(strip.level, 420.0 / 720.0, 0.005);
    EXPECT_DOUBLE_EQ(strip.targetLevel, 0.9);
}

TEST_F(AliveLayerWidgetTest, ASilentFeedDecaysAndThenStopsAskingForRepaints)
{
    strip.setFeedRate(900.0);
    runFor(3000);
    for (const double rate : {0.0, -40.0}) {
        strip.setFeedRate(rate);
        EXPECT_EQ(strip.targetLevel, 0.0) << rate;
    }
    const double before = strip.level;
    nowMs += 60;
    EXPECT_TRUE(strip.animationStep());
    EXPECT_NEAR(strip.level, before * std::exp(-60.0 / 360.0), 1e-12) << "the 360-ms time constant";

    EXPECT_FALSE(runFor(4000)) << "idle and settled: no repaint";
    EXPECT_LE(strip.level, 0.02);
}

TEST_F(AliveLayerWidgetTest, ALongPauseCountsAsOneOrdinaryStep)
{
    strip.setFeedRate(300.0);
    strip.level = 0.1;
    nowMs += 5000;
    strip.animationStep();
    EXPECT_NEAR(strip.level, 0.5 - 0.4 * std::exp(-60.0 / 360.0), 1e-12);
    nowMs -= 2000;
    strip.level = 0.1;
    strip.animationStep();
    EXPECT_NEAR(strip.level, 0.5 - 0.4 * std::exp(-60.0 / 360.0), 1e-12) << "a clock set back too";
}

TEST_F(AliveLayerWidgetTest, AHeartbeatBrightensTheDotAndFadesOver700Ms)
{
    const int idle = dotAlpha();
    EXPECT_EQ(idle, int(0.28 * 255 + 0.5));
    strip.noteHeartbeat();
    EXPECT_EQ(strip.heartbeatMs, nowMs);
    EXPECT_TRUE(runFor(60)) << "an idle strip repaints while the flash lasts";
    EXPECT_EQ(dotAlpha(), int(std::clamp(0.28 + (1.0 - 60.0 / 700.0) * 0.55, 0.0, 1.0) * 255 + 0.5));
    EXPECT_FALSE(runFor(720)) << "the flash is over";
    EXPECT_EQ(dotAlpha(), idle);

    strip.setQuiet(true);
    strip.noteHeartbeat();
    nowMs += 60;
    EXPECT_FALSE(strip.animationStep());
    EXPECT_EQ(dotAlpha(), idle) << "no flash in quiet mode";
}

TEST_F(AliveLayerWidgetTest, QuietModeFollowsTheTargetWithoutEasing)
{
    strip.setQuiet(true);
    strip.setFeedRate(300.0);
    nowMs += 60;
    EXPECT_FALSE(strip.animationStep());
    EXPECT_DOUBLE_EQ(strip.level, 0.5);
}

TEST_F(AliveLayerWidgetTest, TheLevelBarFillsItsShareOfTheTrack)
{
    strip.setFeedRate(300.0);
    strip.level = 0.5;
    const QImage shot = renderPanel(strip);
    // Green at alpha 0xd1 over the track.
    const QColor fill = QColor::fromRgba(shot.pixel(30, 10));
    const auto over = [](int track, int green) { return (track * (255 - 0xd1) + green * 0xd1) / 255.0; };
    EXPECT_EQ(fill.alpha(), 255);
    EXPECT_NEAR(fill.red(), over(0x1a, kAliveTestGreen.red()), 1.0);
    EXPECT_NEAR(fill.green(), over(0x1a, kAliveTestGreen.green()), 1.0);
    EXPECT_NEAR(fill.blue(), over(0x1e, kAliveTestGreen.blue()), 1.0);
    EXPECT_EQ(QColor(shot.pixel(50, 10)), QColor(0x1a, 0x1a, 0x1e)) << "the track past the fill";
    EXPECT_EQ(qAlpha(shot.pixel(50, 3)), 0) << "transparent around it";
    EXPECT_EQ(qAlpha(shot.pixel(70, 10)), 0x80) << "separator";
    EXPECT_EQ(qAlpha(shot.pixel(124, 10)), 0x80) << "separator";
}

TEST_F(AliveLayerWidgetTest, RoundTripTimeAndPhaseShowInTheirColours)
{
    const struct {
        const char* name;
        double rtt;  // set when not below -1
        const char* text;
        QColor colour;
    } rtts[] = {
        {"none yet", -1.0, "RTT --", kAliveTestDim},
        {"fast", 24.0, "24ms", kAliveTestGreen},
        {"a negative value leaves it", -5.0, "24ms", kAliveTestGreen},
        {"middling, rounded", 45.6, "46ms", kAliveTestAccent},
        {"slow", 80.0, "80ms", kAliveTestRed},
    };
    const SkFont font = monoFontAt(9.0f);
    const float baseline = 10.0f + 3.2f;
    for (const auto& c : rtts) {
        SCOPED_TRACE(c.name);
        strip.setRtt(c.rtt);
        const QImage shot = renderPanel(strip);
        EXPECT_TRUE(matchPaintedText(shot, QString::fromLatin1(c.text), 76.0f, baseline, font, c.colour, Qt::transparent)
                        .found());
    }

    EXPECT_TRUE(matchPaintedText(renderPanel(strip), QStringLiteral("--"), 130.0f, baseline, font, kAliveTestDim,
                                 Qt::transparent)
                    .found());
    strip.setSessionPhase(QStringLiteral("RTH AM"));
    EXPECT_EQ(strip.phase, QStringLiteral("RTH AM"));
    EXPECT_TRUE(matchPaintedText(renderPanel(strip), QStringLiteral("RTH AM"), 130.0f, baseline, font,
                                 kAliveTestAccent, Qt::transparent)
                    .found());
}

} // namespace
} // namespace veltrane
