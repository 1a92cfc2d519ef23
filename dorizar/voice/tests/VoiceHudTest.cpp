// The listening overlay and the voice dock's level bars: the level model they animate,
// the bar geometry and colours, the overlay's turn states and timers, and what each
// paints offscreen.
#include "voice/VoiceHud.h"
#include "voice/VoiceLevelAnimation.h"
#include "voice/VoiceWaveformWidget.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"
#include "IsolatedHomeFixture.h"
#include "VoiceTestApp.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {
namespace {

// Paints a widget into an image whether or not it is on screen. The image starts transparent and
// the window background flag is left out, so a pixel that the widget didn't paint reads as alpha
// 0, which the tests for gaps and clear corners rely on.
QImage renderOffscreen(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compares the channels one by one and ignores alpha. With the default tolerance a wanted 255
// accepts 249 and refuses 248.
bool nearColour(const QColor& seen, const QColor& wanted, int tolerance = 6)
{
    return std::abs(seen.red() - wanted.red()) <= tolerance && std::abs(seen.green() - wanted.green()) <= tolerance
           && std::abs(seen.blue() - wanted.blue()) <= tolerance;
}

// Counts matching pixels in the area, both edges included, since QRect's bottom() and right() are
// the last row and column inside it. The area has to lie within the image.
int pixelsNear(const QImage& image, const QRect& area, const QColor& wanted, int tolerance = 6)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            // The alpha limit leaves out faint pixels, whose colour could match although hardly
            // anything is seen there.
            if (seen.alpha() > 200 && nearColour(seen, wanted, tolerance))
                ++count;
        }
    }
    return count;
}

// Pixels lighter than the panel: any text drawn there.
int inkPixels(const QImage& image, const QRect& area)
{
    // The panel's red is 18, so a limit of 60 takes in text of every shade used here, blended
    // glyph edges too, where pixelsNear() would look for one colour.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y).red() > 60 ? 1 : 0;
    }
    return count;
}

class VoiceHudTest : public ::testing::Test {
protected:
    VoiceHudTest() { testing_support::voiceTestApp(); }
};

TEST_F(VoiceHudTest, LevelsAreHeldToTheirRangeAndDecayWithoutNewInput)
{
    // Finite values are clamped, so 1.7 becomes 1.0, but infinity is stored as 0 and not as 1:
    // input that isn't a finite number counts as silence.
    const struct {
        float pushed;
        float stored;
    } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 0.0f}};
    for (const auto& c : cases) {
        // A new model for each row, so that no level carries over from the row before.
        VoiceLevelAnimation levels(46);
        levels.push(c.pushed);
        EXPECT_EQ(levels.target(), c.stored) << c.pushed;
    }

    VoiceLevelAnimation levels(46);
    levels.push(1.0f);
    levels.tick();
    // One tick moves the smoothed level from 0 to 0.4 for a target of 1.0, and only then does the
    // target fall to 0.85. Decaying first would give 0.34 here.
    EXPECT_FLOAT_EQ(levels.smoothed(), 0.4f);
    EXPECT_FLOAT_EQ(levels.target(), 0.85f);
    EXPECT_FLOAT_EQ(levels.history().back(), 0.4f) << "the newest level enters on the right";
    EXPECT_EQ(levels.history().size(), 46u);
    for (int i = 1; i < 30; ++i)
        levels.tick();
    // After 30 ticks a target that loses 15 percent each time is at 0.85 to the power of 30, about
    // 0.008.
    EXPECT_LT(levels.target(), 0.01f);
    for (int i = 0; i < 60; ++i)
        levels.tick();
    // Ninety ticks have passed and the history keeps 46, so the loud levels from the start have
    // been pushed out on the left.
    EXPECT_LT(*std::max_element(levels.history().cbegin(), levels.history().cend()), 0.01f)
        << "about two seconds on every bar is back at its idle height";
    // The phase gains 0.2 a tick and reaches 18 without being wrapped at a full circle.
    EXPECT_NEAR(levels.phase(), 90 * 0.2f, 1e-3);
}

TEST_F(VoiceHudTest, BarsGrowWithTheLevelNeverBelowTwoPixelsAndBrightenTowardThePeak)
{
    // The height of the overlay's bar strip, 30.72 pixels, to which the expected shares are
    // applied.
    const double overlayH = 0.64 * 48;
    // At phase 0 the idle part is 1.5 times the idle share (0.05 gives 0.075), and at the top of
    // the sine it is twice the share, 0.1. The level adds up to 0.92 of the strip: 0.4 adds 0.46,
    // while 0.9 and 1.0 both add the full 0.92. In the last row 10 times 0.075 is 0.75, which is
    // raised to 2.
    const struct {
        float level;
        float phase;
        int index;
        double stripHeight;
        double idleShare;
        double height;
    } cases[] = {
        {0.0f, 0.0f, 0, overlayH, 0.05, overlayH * 0.075},
        {1.0f, 0.0f, 0, overlayH, 0.05, overlayH * (0.075 + 0.92)},
        {0.9f, 0.0f, 0, overlayH, 0.05, overlayH * (0.075 + 0.92)},
        {0.4f, 0.0f, 0, 0.82 * 64, 0.04, 0.82 * 64 * (0.06 + 0.46)},
        {0.0f, float(M_PI / 2 / 1.7), 0, overlayH, 0.05, overlayH * 0.1},
        {0.0f, 0.0f, 0, 10.0, 0.05, 2.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(voiceLevelBarHeight(c.level, c.phase, c.index, c.stripHeight, c.idleShare), c.height, 1e-3)
            << c.level << " " << c.stripHeight;
    // The strip is only one pixel high, so the minimum of 2 has to hold even above the strip's own
    // height, at every phase and index tried.
    for (int i = 0; i < 200; ++i)
        EXPECT_GE(voiceLevelBarHeight(0.0f, float(i) * 0.2f, i, 1.0, 0.04), 2.0);

    const QColor base(255, 170, 0);
    const QColor peak(255, 214, 128);
    EXPECT_EQ(voiceLevelBarColour(0.0f, base, peak), base);
    EXPECT_EQ(voiceLevelBarColour(0.8f, base, peak), peak);
    // The peak is reached at 0.8, so 0.4 is halfway: green goes from 170 to 192 on its way to 214,
    // and blue from 0 to 64 on its way to 128.
    const QColor half = voiceLevelBarColour(0.4f, base, peak);
    EXPECT_EQ(half.green(), 192);
    EXPECT_EQ(half.blue(), 64);
    EXPECT_EQ(half.alpha(), 255);
}

TEST_F(VoiceHudTest, TranscriptStatesAndTheirHoldTimes)
{
    VoiceHud hud;
    EXPECT_TRUE(hud.isHidden());
    EXPECT_EQ(hud.size(), QSize(560, 188));
    hud.showTranscript(QStringLiteral("   "), 1600);
    EXPECT_TRUE(hud.isHidden()) << "a blank result never opens the overlay";
    EXPECT_EQ(hud.status(), QStringLiteral("Listening..."));

    // Holds shorter than 400 ms are raised to 400, as 100 and -5 show, and 1600 is kept. The order
    // of the rows matters: the first one opens the overlay, and blank text gives "No speech" only
    // because the overlay is then already visible. Heard text keeps its outer spaces.
    const struct {
        const char* text;
        int hold;
        const char* status;
        const char* partial;
        int interval;
    } cases[] = {
        {" open watchlist ", 100, "Heard", " open watchlist ", 400},
        {"open watchlist", 1600, "Heard", "open watchlist", 1600},
        {"   ", 400, "No speech", "", 400},
        {"", -5, "No speech", "", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        hud.showTranscript(QString::fromUtf8(c.text), c.hold);
        EXPECT_TRUE(hud.isVisible());
        EXPECT_EQ(hud.status(), QLatin1String(c.status));
        EXPECT_EQ(hud.partialText(), QLatin1String(c.partial));
        EXPECT_TRUE(hud.hideTimer().isActive());
        EXPECT_EQ(hud.hideTimer().interval(), c.interval);
        EXPECT_TRUE(hud.animationTimer().isActive());
    }

    // Restarts the pending hide with no delay, so the test needn't sit through the 400 ms hold.
    hud.hideTimer().start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hud.isHidden(); }, 2000));
    EXPECT_FALSE(hud.animationTimer().isActive()) << "the hide stops the animation too";
}

TEST_F(VoiceHudTest, ListeningResetsTheTurnAndCentresTheOverlayOnItsAnchor)
{
    QWidget anchor;
    anchor.setGeometry(100, 50, 1000, 800);
    VoiceHud hud;
    // Leaves a text, a level, a counted frame and a five-second hide behind, each of which the new
    // turn has to clear.
    hud.showTranscript(QStringLiteral("close dom"), 5000);
    hud.pushLevel(0.7f);
    hud.animationTick();

    hud.startListening(&anchor);
    EXPECT_FALSE(hud.hideTimer().isActive()) << "a pending hide is stopped";
    EXPECT_TRUE(hud.animationTimer().isActive());
    EXPECT_EQ(hud.status(), QStringLiteral("Listening..."));
    EXPECT_TRUE(hud.partialText().isEmpty());
    EXPECT_EQ(hud.frameCounter(), 0);
    EXPECT_EQ(hud.levels().target(), 0.0f);
    EXPECT_TRUE(std::all_of(hud.levels().history().cbegin(), hud.levels().history().cend(), [](float l) { return l == 0.0f; }));
    const QRect area = anchor.frameGeometry();
    // 280 and 94 are half of the overlay's 560 by 188, so its centre lies 60 percent of the way
    // down the anchor. If the frame equals the geometry set above, that is x = 599 - 280 = 319 and
    // y = 50 + 480 - 94 = 436.
    EXPECT_EQ(hud.pos(), QPoint(area.center().x() - 280, area.top() + int(0.6 * area.height()) - 94));

    hud.startListening(nullptr);
    // Without an anchor the same rule is applied to the primary screen's available area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(hud.pos(), QPoint(screen.center().x() - 280, screen.top() + int(0.6 * screen.height()) - 94));

    hud.setStatus(QStringLiteral("Transcribing..."));
    hud.setPartial(QStringLiteral("open"));
    EXPECT_FALSE(hud.hideTimer().isActive()) << "setting texts touches no timer";
    hud.stopTimers();
    hud.hide();
    hud.setStatus(QStringLiteral("Thinking..."));
    EXPECT_TRUE(hud.isHidden()) << "nor shows the overlay";
}

TEST_F(VoiceHudTest, OverlayPaintsItsPanelsBarsStatusAndPromptOrTranscript)
{
    VoiceHud hud;
    hud.startListening(nullptr);
    // The level is pushed again before every tick because it decays by itself; sixty rounds give
    // the bars time to turn to their peak colour.
    for (int i = 0; i < 60; ++i) {
        hud.pushLevel(1.0f);
        hud.animationTick();
    }
    const QImage listening = renderOffscreen(hud);
    // The upper panel, 392 wide, is centred in the 560 of the overlay, so it starts at x = 84.
    const int upperLeft = (560 - 392) / 2;
    // Panel surface away from the dot, bars and text.
    EXPECT_TRUE(nearColour(listening.pixelColor(upperLeft + 4, 14), QColor(18, 18, 22), 3));
    // The lower panel begins at y = 72 and is 96 high, so this point lies four pixels above its
    // bottom edge.
    EXPECT_TRUE(nearColour(listening.pixelColor(upperLeft + 4, 72 + 96 - 4), QColor(18, 18, 22), 3)) << "lower panel";
    EXPECT_EQ(listening.pixelColor(2, 2).alpha(), 0) << "outside the panels the overlay is clear";
    const QRect strip(upperLeft + 38, 10, 276 - 38, 48);
    EXPECT_GT(pixelsNear(listening, strip, QColor(255, 214, 128)), 200) << "loud bars at their peak colour";
    const QRect statusBox(upperLeft + 286, 10, 90, 48);
    EXPECT_GT(pixelsNear(listening, statusBox, QColor(255, 200, 90), 20), 10) << "the status word";
    const QRect lowerText((560 - 520) / 2 + 18, 84, 520 - 36, 96 - 24);
    EXPECT_GT(pixelsNear(listening, lowerText, QColor(150, 150, 156), 20), 20) << "the prompt";
    // The transcript's lighter colour must be absent while the prompt stands in its place.
    EXPECT_EQ(pixelsNear(listening, lowerText, QColor(238, 238, 240), 10), 0);

    hud.setPartial(QStringLiteral("open the watchlist"));
    // Brings the frame counter to the start of a 30-tick caret period, where the caret is shown,
    // so that the steps of 15 below land on its off and on halves.
    while (hud.frameCounter() % 30 != 0)
        hud.animationTick();
    const QImage withCaret = renderOffscreen(hud);
    const int caretOn = pixelsNear(withCaret, lowerText, QColor(238, 238, 240), 20);
    EXPECT_GT(caretOn, 20) << "the words heard";
    const int inkOn = inkPixels(withCaret, lowerText);
    for (int i = 0; i < 15; ++i)
        hud.animationTick();
    // Between these renders only the caret changes in the text area, so a lower ink count can only
    // come from its absence.
    const int inkOff = inkPixels(renderOffscreen(hud), lowerText);
    EXPECT_LT(inkOff, inkOn) << "the caret blinks off for 15 ticks";
    for (int i = 0; i < 15; ++i)
        hud.animationTick();
    EXPECT_EQ(inkPixels(renderOffscreen(hud), lowerText), inkOn) << "and on again";
}

// Kept apart from the tests above because it writes the language setting and therefore needs the
// isolated home.
class VoiceHudLanguageTest : public testing_support::IsolatedHomeFixture {
protected:
    VoiceHudLanguageTest() { testing_support::voiceTestApp(); }
    void TearDown() override
    {
        // The setting goes first and the translation state after it, so that a later test doesn't
        // carry on in the last language shown here.
        testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
        detail::resetTranslationStateForTesting();
        IsolatedHomeFixture::TearDown();
    }
};

TEST_F(VoiceHudLanguageTest, TheStatusWordReadsInTheLanguageShown)
{
    const struct {
        const char* language;
        const char* listening;
        const char* heard;
        const char* noSpeech;
    } cases[] = {
        {"de", "Höre zu...", "Gehört", "Keine Sprache"},
        {"ja", "聞き取り中...", "認識済み", "音声なし"},
        {"ar", "جارٍ الاستماع...", "تم السماع", "لا كلام"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QString::fromLatin1(c.language));
        // Comes after the setting is written and before the overlay is built, so that its texts
        // are looked up in the row's language.
        detail::resetTranslationStateForTesting();
        VoiceHud hud;
        // A script the text font lacks comes in pieces, one for each fallback font.
        const auto painted = [&hud] { return paintedTexts(hud).join(QString()); };
        hud.startListening(nullptr);
        // Only the beginning is compared, since the prompt or the transcript is painted after the
        // status word.
        EXPECT_TRUE(painted().startsWith(QString::fromUtf8(c.listening))) << painted().toStdString();
        hud.showTranscript(QStringLiteral("open watchlist"), 400);
        EXPECT_TRUE(painted().startsWith(QString::fromUtf8(c.heard))) << painted().toStdString();
        hud.showTranscript(QString(), 400);
        EXPECT_TRUE(painted().startsWith(QString::fromUtf8(c.noSpeech))) << painted().toStdString();
        hud.stopTimers();
    }
}

TEST_F(VoiceHudTest, LevelBarsTickOnlyWhileShownAndDimWhenIdle)
{
    QWidget dock;
    dock.resize(400, 100);
    // The dock is the parent and deletes the bars, so the test doesn't.
    auto* bars = new VoiceWaveformWidget(&dock);
    bars->resize(360, 64);
    EXPECT_EQ(bars->sizeHint(), QSize(360, 64));
    EXPECT_EQ(bars->minimumSizeHint(), QSize(120, 36));
    bars->setActive(true);
    EXPECT_TRUE(bars->isActive());
    EXPECT_FALSE(bars->animationTimer().isActive()) << "hidden: no ticks";
    // Showing the parent shows the bars with it, and that, not setActive(), starts the ticks.
    dock.show();
    EXPECT_TRUE(bars->animationTimer().isActive());
    bars->setActive(false);
    EXPECT_TRUE(bars->animationTimer().isActive()) << "the flag only picks the palette";
    dock.hide();
    EXPECT_FALSE(bars->animationTimer().isActive());

    // The dock is hidden and its timer stopped, so the ticks are made by hand; a hundred are
    // enough for loud levels to travel across all 56 bars to the first.
    for (int i = 0; i < 100; ++i) {
        bars->pushLevel(1.0f);
        bars->animationTick();
    }
    // Each of the 56 bars has a slot of about 6.43 pixels, so the first one's middle is at x = 3;
    // 32 is half of the height.
    const int firstBarCentre = int(360.0 / 56 / 2);
    bars->setActive(true);
    EXPECT_TRUE(nearColour(renderOffscreen(*bars).pixelColor(firstBarCentre, 32), QColor(255, 214, 128), 3));
    bars->setActive(false);
    const QImage idle = renderOffscreen(*bars);
    // No tick has come between the two renders, so the dimmer colour is due to the flag alone.
    EXPECT_TRUE(nearColour(idle.pixelColor(firstBarCentre, 32), QColor(180, 150, 70), 3));
    // The first slot ends at about 6.43, so x = 6 falls behind the first bar and before the
    // second.
    EXPECT_EQ(idle.pixelColor(6, 32).alpha(), 0) << "gaps between bars stay clear";

    bars->resize(360, 4);
    const QImage flat = renderOffscreen(*bars);
    for (int x = 0; x < flat.width(); ++x)
        ASSERT_EQ(flat.pixelColor(x, 2).alpha(), 0) << "too small to paint";
}

} // namespace
} // namespace veltrane
