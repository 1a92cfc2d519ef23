/*
 * Checks a strip of four lamps, one per channel, which light on activity, fade with time and open
 * their channel when pressed. The fixture gives the strip a clock that reads nowMs, so a test ages
 * a lamp by changing a number instead of waiting. It wires SHIP, marks ALERTS as awaiting its
 * panel and leaves BRIEF and ECON alone; activity sent through setChannel() shows once a channel
 * is wired. Input tests send mouse and key events to the strip, and drawing tests render it into
 * an image and read single pixels at fixed offsets from cellRect().
 */
#include "ui/TurretStrip.h"

#include "StyleTestSupport.h"
#include "ui/PhraseTables.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace veltrane {
namespace {

class TurretStripTest : public ::testing::Test {
protected:
    TurretStripTest()
    {
        // The clock reads the member through the captured fixture, so a change to nowMs counts
        // from the next call on, with no need to tell the strip.
        strip.setClock([this] { return nowMs; });
        strip.wireChannel(TurretStrip::Ship, QStringLiteral("the ship's spoken answers"));
        strip.markChannelAwaitingPanel(TurretStrip::Alerts, QStringLiteral("a price alert firing"));
        // No layout sizes the strip here. At its hinted size each cell has the width its name asks
        // for, which the click and pixel positions rely on.
        strip.resize(strip.sizeHint());
    }

    QPoint cellCentre(int channel) const
    {
        return strip.cellRect(channel).center();
    }

    int64_t nowMs = 10000;
    // The application before the strip: a widget made without one aborts.
    bool appReady = (test::styleTestApp(), true);
    // Declared last, so it is built after nowMs and the application and destroyed before them; its
    // clock reads nowMs.
    TurretStrip strip;
};

// Ages are rounded down to the largest whole unit: 59999 ms is "59s ago" and 60000 ms "1m ago".
// Anything under a second is "just now", and a negative age gives an empty text.
TEST(TurretStripTextTest, FormatAgoStepsFromSecondsToDays)
{
    struct Case {
        int64_t ms;
        const char* text;
    };
    const std::vector<Case> cases{
        {-1, ""},         {0, "just now"},   {999, "just now"}, {1000, "1s ago"},     {59999, "59s ago"},
        {60000, "1m ago"}, {3599999, "59m ago"}, {3600000, "1h ago"}, {86399999, "23h ago"}, {86400000, "1d ago"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TurretStrip::formatAgo(c.ms), QLatin1String(c.text)) << c.ms;
}

// The lamps' names and their tooltips' ages are read in the language shown.
TEST_F(TurretStripTest, NamesAndAgesAreReadInTheLanguageShown)
{
    struct Case {
        const char* language;
        const char* ship;
        const char* secondsAgo;
    };
    const std::vector<Case> cases{{"en", "SHIP", "5s ago"}, {"de", "SCHIFF", "vor 5 s"}, {"ar", "السفينة", "منذ 5 ث"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Stored first and reset after, because the language is read once per run. The names and
        // ages are asked for again in each round, so they must not be kept from the language
        // before.
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QString::fromLatin1(c.language));
        detail::resetTranslationStateForTesting();
        EXPECT_EQ(TurretStrip::channelName(TurretStrip::Ship), QString::fromUtf8(c.ship));
        EXPECT_EQ(TurretStrip::formatAgo(5000), QString::fromUtf8(c.secondsAgo));
    }
    // Puts English back for the tests that compare English text. The checks in the loop are
    // EXPECTs, which carry on after a failure, so this cleanup is still reached.
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
}

// The SHIP lamp carries the assistant's spoken answers: in every language it names the ship as
// "Ask the Ship" does, never vessels at sea ("SCHIFFE", "BARCOS", "船舶").
TEST(TurretStripTextTest, TheShipLampNamesTheAssistantAsItsChatDoes)
{
    for (const SupportedLanguage& language : supportedLanguages()) {
        const QString code = QString::fromLatin1(language.code);
        const PhraseTable* table = phraseTable(code);
        // A language without a table has no translated lamp name to compare.
        if (table == nullptr)
            continue;
        const QString lamp = table->value(QStringLiteral("SHIP"));
        const QString chat = table->value(QStringLiteral("Ask the Ship"));
        SCOPED_TRACE(code.toStdString() + ": " + lamp.toStdString() + " / " + chat.toStdString());
        // Fatal, because an empty string is contained in every text: a missing row would let the
        // next check pass.
        ASSERT_FALSE(lamp.isEmpty());
        EXPECT_TRUE(chat.contains(lamp, Qt::CaseInsensitive));
    }
}

// The source is trimmed and shown to the user, so text that looks like code, with "::" or "()", is
// dropped and gives an empty string, as blank text does. Channel numbers run from 0 to 3; 4 is one
// past the end and has an empty name.
TEST(TurretStripTextTest, LitBySourceKeepsPlainWordsAndDropsCodeLikeText)
{
    EXPECT_EQ(TurretStrip::litBySource(QStringLiteral("  a price alert firing ")), QStringLiteral("a price alert firing"));
    EXPECT_EQ(TurretStrip::litBySource(QStringLiteral("AlertsModel::alertFired")), QString());
    EXPECT_EQ(TurretStrip::litBySource(QStringLiteral("fire()")), QString());
    EXPECT_EQ(TurretStrip::litBySource(QStringLiteral("   ")), QString());
    EXPECT_EQ(TurretStrip::channelName(3), QStringLiteral("ECON"));
    EXPECT_EQ(TurretStrip::channelName(4), QString());
}

// ALERTS still awaits its panel and 7 is no channel; activity on either is ignored without
// starting the timer. On a wired channel a level of 3.0 is cut to 1.0, and the timer then runs at
// 50 ms, which is 20 steps a second.
TEST_F(TurretStripTest, AnUnwiredChannelIgnoresActivityAndAnOverlargeLevelLightsAtFull)
{
    strip.setChannel(TurretStrip::Alerts, QStringLiteral("ES >= 5000"), 1.0);
    strip.setChannel(7, QStringLiteral("nothing"), 1.0);
    EXPECT_EQ(strip.glow(TurretStrip::Alerts), 0.0);
    EXPECT_EQ(strip.detail(TurretStrip::Alerts), QString());
    EXPECT_FALSE(strip.isAnimating());

    strip.setChannel(TurretStrip::Ship, QStringLiteral("answer"), 3.0);
    EXPECT_DOUBLE_EQ(strip.glow(TurretStrip::Ship), 1.0);
    EXPECT_TRUE(strip.isAnimating());
    EXPECT_EQ(strip.animationIntervalMs(), 50);
}

TEST_F(TurretStripTest, ALampHalvesEverySevenHundredMillisecondsAndGoesDarkNearFourSeconds)
{
    strip.setChannel(TurretStrip::Ship, QStringLiteral("answer"), 1.0);
    struct Case {
        int64_t afterMs;
        double glow;
    };
    const std::vector<Case> cases{{0, 1.0}, {700, 0.5}, {1400, 0.25}, {3900, 0.0210}, {3960, 0.0}};
    for (const Case& c : cases) {
        // Counted from the moment of lighting, not added up from case to case.
        nowMs = 10000 + c.afterMs;
        EXPECT_NEAR(strip.glow(TurretStrip::Ship), c.glow, 0.0005) << c.afterMs;
    }
    // The tick is called by name, since no event loop runs here to fire the timer. It must stay a
    // slot or an invokable method, or the call does nothing and the check below fails.
    QMetaObject::invokeMethod(&strip, "onAnimationTick");
    EXPECT_FALSE(strip.isAnimating()) << "a dark strip stops its timer";
}

// After 700 ms the first light has fallen to 0.5, above the new level of 0.2, so 0.5 stays and a
// weak signal can't dim a lamp. The detail changes all the same, to the latest text.
TEST_F(TurretStripTest, ARelightKeepsTheBrighterOfTheGlowAndTheNewLevel)
{
    strip.setChannel(TurretStrip::Ship, QStringLiteral("first"), 1.0);
    nowMs += 700;
    strip.setChannel(TurretStrip::Ship, QStringLiteral("second"), 0.2);
    EXPECT_NEAR(strip.glow(TurretStrip::Ship), 0.5, 1e-9);
    EXPECT_EQ(strip.detail(TurretStrip::Ship), QStringLiteral("second"));
}

TEST_F(TurretStripTest, TooltipsSayWhatFeedsEachLamp)
{
    // Wired with an empty source, so the tooltip has no feeder to name and says "wired and
    // reading" instead. With SHIP, ALERTS and ECON this covers the four wordings used before any
    // activity.
    strip.wireChannel(TurretStrip::Brief, QString());
    EXPECT_EQ(strip.toolTipFor(TurretStrip::Ship),
              QString::fromUtf8("SHIP — lit by the ship's spoken answers. Nothing has come through this session.\n"
                                "Press to open the channel."));
    EXPECT_EQ(strip.toolTipFor(TurretStrip::Brief),
              QString::fromUtf8("BRIEF — wired and reading. Nothing has come through this session.\n"
                                "Press to open the channel."));
    EXPECT_EQ(strip.toolTipFor(TurretStrip::Alerts),
              QString::fromUtf8("ALERTS — nothing reads this channel until its panel is open, so I leave the lamp "
                                "dark.\nPress to open it; it reports from then on."));
    EXPECT_EQ(strip.toolTipFor(TurretStrip::Econ),
              QString::fromUtf8("ECON — nothing real feeds this channel yet, so I leave the lamp dark.\n"
                                "I won't blink a light that isn't reading anything."));
    // One activity with a detail and one without. 65000 ms later the age is rounded down to "1m
    // ago", and the empty detail is replaced by a note, so its line is not left blank.
    strip.setChannel(TurretStrip::Ship, QStringLiteral("NQ is bid"), 1.0);
    strip.setChannel(TurretStrip::Brief, QString(), 1.0);
    nowMs += 65000;
    EXPECT_EQ(strip.toolTipFor(TurretStrip::Ship),
              QString::fromUtf8("SHIP — 1m ago · lit by the ship's spoken answers\nNQ is bid\nPress to open the channel."));
    EXPECT_EQ(strip.toolTipFor(TurretStrip::Brief),
              QString::fromUtf8("BRIEF — 1m ago\n(no detail carried)\nPress to open the channel."));
}

// Of the four mouse actions just the left click on cell 2 counts: the right click does nothing,
// and the last press and release fall on different cells. That press still moves the focus to
// SHIP. Left from there wraps round to ECON, which Return opens, and Right wraps back to SHIP,
// which Space opens, so three signals arrive in all.
TEST_F(TurretStripTest, ClicksAndKeysOpenTheChannelUnderThemOrInFocus)
{
    QSignalSpy pressed(&strip, &TurretStrip::channelPressed);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, cellCentre(2));
    QTest::mouseClick(&strip, Qt::RightButton, {}, cellCentre(1));
    QTest::mousePress(&strip, Qt::LeftButton, {}, cellCentre(0));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, cellCentre(3));
    ASSERT_EQ(pressed.size(), 1) << "a press released over another cell opens nothing";
    EXPECT_EQ(pressed[0][0].value<TurretStrip::Channel>(), TurretStrip::Brief);

    QTest::keyClick(&strip, Qt::Key_Left); // focus was moved to SHIP by the last press
    QTest::keyClick(&strip, Qt::Key_Return);
    QTest::keyClick(&strip, Qt::Key_Right);
    QTest::keyClick(&strip, Qt::Key_Space);
    // Fatal, as the lines below index into the recorded signals.
    ASSERT_EQ(pressed.size(), 3);
    EXPECT_EQ(pressed[1][0].value<TurretStrip::Channel>(), TurretStrip::Econ);
    EXPECT_EQ(pressed[2][0].value<TurretStrip::Channel>(), TurretStrip::Ship);
}

TEST_F(TurretStripTest, RenderShowsALitLampInAccentADimLampAndAnOutlinedDarkOne)
{
    const UiPalette& palette = uiPalette();
    strip.wireChannel(TurretStrip::Brief, QStringLiteral("the day arc reaching a session mark"));
    strip.setChannel(TurretStrip::Ship, QStringLiteral("answer"), 1.0);
    EXPECT_EQ(strip.sizeHint().height(), 20);
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_GE(strip.cellRect(channel).width(), 56) << channel;
    // Filled with black so that a place the strip leaves unpainted can be recognised, such as the
    // middle of an outlined lamp.
    QImage image(strip.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    strip.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
    // The lamp's middle lies 9 pixels into its cell and halfway down the strip's height of 20. The
    // outline is read at 7 and 8, two pixels left of the middle and two above it.
    const auto lampCentre = [&](int channel) { return QPoint(strip.cellRect(channel).left() + 9, 10); };
    EXPECT_EQ(image.pixelColor(lampCentre(TurretStrip::Ship)).name(), palette.accent.name()) << "lit";
    const QColor dim = image.pixelColor(lampCentre(TurretStrip::Brief));
    // Two bounds instead of an exact colour: above 20 something was painted over the black, and
    // below the palette's red it is fainter than the plain dim text.
    EXPECT_GT(dim.red(), 20) << "wired and dark: dimmed text colour";
    EXPECT_LT(dim.red(), palette.textDim.red());
    EXPECT_EQ(image.pixelColor(lampCentre(TurretStrip::Alerts)), QColor(Qt::black)) << "unwired: outline only";
    EXPECT_EQ(image.pixelColor(QPoint(strip.cellRect(TurretStrip::Alerts).left() + 7, 8)).name(),
              palette.textDisabled.name());
}

// Given less room than its names want, the strip narrows its cells and still shows all four
// lamps.
TEST_F(TurretStripTest, ANarrowStripKeepsAllFourLamps)
{
    const int natural = strip.sizeHint().width();
    const int naturalEcon = strip.cellRect(TurretStrip::Econ).width();
    strip.resize(natural * 3 / 5, strip.sizeHint().height());
    const QRect econ = strip.cellRect(TurretStrip::Econ);
    EXPECT_LT(econ.width(), naturalEcon);
    // QRect::right() is the last column inside the cell, so the strip's last column, width() - 1,
    // is the furthest it may reach.
    EXPECT_LE(econ.right(), strip.width() - 1);
    QImage image(strip.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    strip.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The same offset as at full width: a narrowed cell takes the room from the name, and the lamp
    // keeps its place.
    EXPECT_EQ(image.pixelColor(QPoint(econ.left() + 7, 8)).name(), uiPalette().textDisabled.name())
        << "the last lamp's outline is drawn";
    // The hint must not follow the present size, or a strip once squeezed would never ask for its
    // full width again.
    EXPECT_EQ(strip.sizeHint().width(), natural) << "the strip still asks for the room its names want";
}

// Each cell is as wide as its own name wants, so a short name leaves its room to the strip.
TEST_F(TurretStripTest, EachCellIsAsWideAsItsOwnName)
{
    const QRect brief = strip.cellRect(TurretStrip::Brief);
    const QRect alerts = strip.cellRect(TurretStrip::Alerts);
    EXPECT_LT(brief.width(), alerts.width()) << "BRIEF is shorter than ALERTS";
    EXPECT_EQ(strip.cellRect(TurretStrip::Ship).left(), 0);
    // right() is the last column inside a cell, so the next cell starts one further on: no gap and
    // no overlap, and a click between two names belongs to exactly one channel.
    for (int channel = 1; channel < 4; ++channel)
        EXPECT_EQ(strip.cellRect(channel).left(), strip.cellRect(channel - 1).right() + 1) << channel;
    // The first cell starts at 0 and the last ends on the final column of the hint, so the four
    // widths add up to the hinted width.
    EXPECT_EQ(strip.cellRect(TurretStrip::Econ).right(), strip.sizeHint().width() - 1);
}

} // namespace
} // namespace veltrane
