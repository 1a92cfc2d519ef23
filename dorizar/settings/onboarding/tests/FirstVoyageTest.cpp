// The guided tour: its card and ring, where it places them, how it walks its stops, what
// it stores, and when it starts at all.
#include "settings/onboarding/FirstVoyage.h"

#include "services/SettingsBehind.h"
#include "settings/onboarding/VoyageCard.h"
#include "settings/onboarding/VoyageRing.h"

#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "ChildTestProcess.h"
#include "OnboardingTestSupport.h"
#include "WelcomeWalk.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// -- the card --

class VoyageCardTest : public testing_support::OnboardingFixture {
protected:
    // The card is held by value but is handed host as its widget, so host has to be declared
    // before it. Members are destroyed in reverse order, so the card is gone before host's
    // destructor deletes whatever children it still has.
    QWidget host;
    int actions = 0;
    int advances = 0;
    int skips = 0;
    // The three callbacks capture this and only count, so a test can tell which button reached
    // which callback.
    VoyageCard card{&host, [this] { ++actions; }, [this] { ++advances; }, [this] { ++skips; }};
};

TEST_F(VoyageCardTest, HeightFollowsTheBodyAndTheSymbolRow)
{
    EXPECT_TRUE(card.isHidden()) << "hidden until the tour places it";
    struct Case {
        bool symbolRow;
        int height;
    };
    // Both cases use the same one-line body, so the 18 px between 132 and 114 come from the symbol
    // row alone.
    for (const Case c : {Case{true, 132}, Case{false, 114}}) {
        // After the stop come its number and the count, then the symbol, whether the action button
        // may show, and whether this is the last stop, which turns NEXT into DONE.
        card.setStep({QStringLiteral("chart"), QStringLiteral("T"), QStringLiteral("One short line."), {}, c.symbolRow}, 1,
                     4, {}, true, false);
        EXPECT_EQ(card.size(), QSize(340, c.height));
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. The button must end
        // 12 px above the card's lower edge, at 120 for the tall card and 102 for the short one.
        EXPECT_EQ(card.advanceButton()->geometry().bottom() + 1, c.height - 12);
    }
    EXPECT_EQ(card.stepText(), QStringLiteral("STEP 1 OF 4"));
    EXPECT_EQ(card.advanceButton()->text(), QStringLiteral("NEXT"));
}

// The card paints its title, body and step count itself: no language walk reaches them,
// so they come translated.
TEST_F(VoyageCardTest, TheTourSpeaksTheLanguageInForce)
{
    // tourStops() translates while it builds the list, so the language must be set before the
    // call.
    setLanguage(QStringLiteral("de"));
    const QList<TourStop> stops = tourStops();
    card.setStep(stops.at(0), 1, 4, {}, true, false);
    // Going back to English before the checks also shows that the stops and the card keep the
    // texts they were given and do not look them up again.
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(stops.at(0).title, QStringLiteral("DEIN SYMBOL"));
    EXPECT_EQ(stops.at(0).actionLabel, QStringLiteral("SYMBOL WÄHLEN"));
    EXPECT_TRUE(stops.at(1).body.startsWith(QStringLiteral("Ruhende Bid- und Ask-Größe"))) << stops.at(1).body.toStdString();
    EXPECT_TRUE(stops.at(1).actionLabel.isEmpty()) << "no button, no phrase";
    EXPECT_EQ(card.stepText(), QStringLiteral("SCHRITT 1 VON 4"));
    EXPECT_EQ(card.advanceButton()->text(), QStringLiteral("WEITER")) << "set after any walk has passed";
}

// The language walk changes the buttons' texts after the card was laid out; each button
// still shows its whole label.
TEST_F(VoyageCardTest, ButtonsRelayOutWhenTheirTextsAreTranslated)
{
    // Qt posts a layout request for a changed button only when its parent is visible, so both host
    // and card have to be shown before the texts change.
    host.resize(800, 600);
    host.show();
    card.setStep(tourStops().at(0), 1, 4, {}, true, false);
    card.show();
    // Lets the events of the first showing pass, so that the layout checked below is the one
    // caused by the new texts.
    QCoreApplication::processEvents();
    card.advanceButton()->setText(QStringLiteral("WEITER ZUM NÄCHSTEN SCHRITT"));
    card.actionButton()->setText(QStringLiteral("EIN SYMBOL WÄHLEN UND ÜBERNEHMEN"));
    // The layout request is posted, not handled inside setText(), so the new widths exist only
    // after the events have run.
    QCoreApplication::processEvents();
    for (QPushButton* button : {card.actionButton(), card.advanceButton()}) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
    // QRect::right() is the last column inside the button, so a greater x means that the two share
    // no column.
    EXPECT_GT(card.advanceButton()->x(), card.actionButton()->geometry().right()) << "side by side, not overlapping";
}

// The action button needs both the permission and a label. Each of the last two cases takes one of
// them away, and NEXT then moves to the left margin.
TEST_F(VoyageCardTest, ActionButtonShowsOnlyWhenAllowedAndLabelled)
{
    struct Case {
        const char* label;
        bool allowed;
        bool shown;
    };
    const Case cases[] = {{"PICK A SYMBOL", true, true}, {"PICK A SYMBOL", false, false}, {"", true, false}};
    for (const Case& c : cases) {
        card.setStep({{}, QStringLiteral("T"), QStringLiteral("Body"), QString::fromLatin1(c.label), false}, 4, 4, {},
                     c.allowed, true);
        EXPECT_EQ(!card.actionButton()->isHidden(), c.shown) << c.label << c.allowed;
        const QRect advance = card.advanceButton()->geometry();
        if (c.shown) {
            EXPECT_EQ(card.actionButton()->geometry().topLeft(), QPoint(12, card.height() - 34));
            EXPECT_GE(card.actionButton()->width(), 88);
            // NEXT follows the action button at a 6 px gap. With the action button at its least
            // width of 88 it would start at 12 + 88 + 6 = 106.
            EXPECT_EQ(advance.left(), 12 + card.actionButton()->width() + 6);
        } else {
            EXPECT_EQ(advance.left(), 12) << "NEXT starts the row";
        }
        EXPECT_GE(advance.width(), 64);
        EXPECT_EQ(card.advanceButton()->text(), QStringLiteral("DONE"));
        EXPECT_EQ(card.skipButton()->geometry().right() + 1, 340 - 12);
    }
    // setStep() has run three times by now, yet one click must count once. A setStep() that
    // connected the buttons anew each time would give 3 here.
    card.skipButton()->click();
    card.advanceButton()->click();
    EXPECT_EQ(skips, 1);
    EXPECT_EQ(advances, 1);
}

TEST_F(VoyageCardTest, BodyWrapsAt316PixelsAndBreaksOnlyAWordWiderThanTheCard)
{
    // The wrap width of 316 is the card's 340 px less a 12 px margin on either side.
    const QFontMetrics metrics(panelFont(9, 400));
    const QString body = tourStops().at(1).body;
    const QStringList lines = wrapToWidth(body, metrics);
    ASSERT_GT(lines.size(), 1);
    // Joining with one space gives the body back only if each break swallowed exactly one space
    // and no word was lost or cut.
    EXPECT_EQ(lines.join(QLatin1Char(' ')), body);
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), 316) << line.toStdString();
    const QString wide(80, QLatin1Char('W'));
    // Two spaces follow the "a". Neither may be left at the end of the first line or turn up among
    // the pieces of the long word.
    const QStringList wideLines = wrapToWidth(QStringLiteral("a  ") + wide + QStringLiteral(" b"), metrics);
    ASSERT_GE(wideLines.size(), 3);
    EXPECT_EQ(wideLines.first(), QStringLiteral("a"));
    EXPECT_EQ(wideLines.last(), QStringLiteral("b"));
    // Takes off the first and last line, leaving only the pieces of the long word, which must join
    // up again without a gap or a hyphen.
    EXPECT_EQ(wideLines.mid(1, wideLines.size() - 2).join(QString()), wide) << "a word wider than the card is broken";
    for (const QString& line : wideLines)
        EXPECT_LE(metrics.horizontalAdvance(line), 316) << line.toStdString();
}

// A language without spaces wraps between its characters: every line fits and no character
// is lost, where a wrap at spaces alone would leave one line past the card's edge.
TEST_F(VoyageCardTest, ChineseAndJapaneseWrapBetweenCharacters)
{
    const QFontMetrics metrics(panelFont(9, 400));
    const char* const sentences[] = {
        "チャートの左上にある銘柄をクリックして、注文板と歩み値を同じ銘柄に合わせ、発注前に建玉と有効注文を確認します。",
        "点击图表左上角的代码，把价格阶梯和逐笔成交切换到同一品种，下单前先确认持仓和挂单，再决定数量和止损位置。",
    };
    for (const char* sentence : sentences) {
        const QString text = QString::fromUtf8(sentence);
        // Makes sure that the sentence really is too wide for one line, since the checks below
        // would otherwise say nothing about wrapping.
        ASSERT_GT(metrics.horizontalAdvance(text), 316);
        const QStringList lines = wrapToWidth(text, metrics);
        EXPECT_GT(lines.size(), 1) << sentence;
        // Joined with nothing between the lines, so a dropped character and an added space would
        // both show.
        EXPECT_EQ(lines.join(QString()), text);
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), 316) << line.toStdString();
    }
}

TEST_F(VoyageCardTest, PaintsItsGroundBarAndRuleInTheThemeInForce)
{
    card.setStep(tourStops().at(0), 1, 4, {}, true, false);
    EXPECT_EQ(card.symbol(), QString());
    card.setSymbol(QStringLiteral("ES"));
    EXPECT_EQ(card.symbol(), QStringLiteral("ES"));
    for (const int mode : {0, 1}) {
        // The step is not set again after the switch, so the card has to take its colours from the
        // palette when it paints and may not keep those of an earlier theme.
        setThemeMode(mode);
        const UiPalette& palette = uiPalette();
        const QImage image = testing_support::renderWidget(card);
        EXPECT_EQ(image.pixelColor(1, 50), palette.accent) << "the left bar";
        EXPECT_EQ(image.pixelColor(200, 28), palette.hairline) << "the rule under the header";
        EXPECT_EQ(image.pixelColor(330, 45), palette.panelBackground) << "the ground";
        EXPECT_EQ(image.pixelColor(339, 45), palette.border) << "the border on the outermost pixels";
        // One pixel of the exact colour is enough, because smoothed glyph edges blend with the
        // ground and no fixed pixel of a letter can be relied on.
        EXPECT_TRUE(testing_support::holdsColour(image, QRect(12, 12, 100, 12), palette.accent)) << "FIRST VOYAGE";
    }
    // The theme belongs to the process and not to this card, so mode 0 is put back for the tests
    // that run afterwards.
    setThemeMode(0);
}

// -- the ring --

class VoyageRingTest : public testing_support::OnboardingFixture {};

// The ring is the 100 x 60 target grown by 6 px on each side, which gives 112 x 72. The target is
// told in the ring's own coordinates and so starts at (6, 6).
TEST_F(VoyageRingTest, MaskLeavesThePanelUncoveredAndTheRingDrawsAroundIt)
{
    QWidget host;
    host.resize(300, 200);
    VoyageRing ring(&host);
    ring.setGeometry(20, 20, 112, 72);
    ring.setTarget(QRect(6, 6, 100, 60));
    EXPECT_FALSE(ring.mask().contains(QPoint(50, 30))) << "nothing of the ring over the panel";
    EXPECT_TRUE(ring.mask().contains(QPoint(5, 30)));
    EXPECT_TRUE(ring.testAttribute(Qt::WA_TransparentForMouseEvents));

    ring.clearMask();
    const QImage image = ring.grab().toImage();
    const UiPalette& palette = uiPalette();
    // The target covers columns 6 to 105, so 5 and 106 are the columns that touch it from outside.
    EXPECT_EQ(image.pixelColor(5, 30).rgb(), palette.accent.rgb()) << "outline just left of the panel";
    EXPECT_EQ(image.pixelColor(106, 30).rgb(), palette.accent.rgb()) << "and just right of it";
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), palette.accentHover.rgb()) << "bracket in the corner";
    // The bracket is at least 14 px long and 2 px thick here. The points in the opposite corner
    // are the same two mirrored: 111 - 13 = 98 and 71 - 1 = 70.
    EXPECT_EQ(image.pixelColor(13, 1).rgb(), palette.accentHover.rgb());
    EXPECT_EQ(image.pixelColor(111, 71).rgb(), palette.accentHover.rgb());
    EXPECT_EQ(image.pixelColor(98, 70).rgb(), palette.accentHover.rgb());
}

TEST_F(VoyageRingTest, SmallRingHasNoMaskAndAnEmptyTargetRingsItsOwnEdges)
{
    QWidget host;
    VoyageRing ring(&host);
    ring.setGeometry(0, 0, 15, 40);
    ring.setTarget(QRect(6, 6, 3, 28));
    // An empty region from QWidget::mask() means that no mask is set, so the small ring is drawn
    // whole and not hidden.
    EXPECT_TRUE(ring.mask().isEmpty());

    ring.setGeometry(0, 0, 60, 40);
    // With an empty target the ring has nothing to surround and outlines itself, at the same 5 px
    // from its edge as in the test above.
    ring.setTarget(QRect());
    ring.clearMask();
    const QImage image = ring.grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 20).rgb(), uiPalette().accent.rgb()) << "the outline 5 px inside";
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), uiPalette().accentHover.rgb());
}

// -- the tour --

// A main window with three panels side by side, and hooks that open them.
class FirstVoyageTest : public testing_support::OnboardingFixture {
protected:
    void SetUp() override
    {
        OnboardingFixture::SetUp();
        // Made with new because one test deletes the window itself. It then sets the pointer to
        // null, which makes the delete in TearDown() harmless.
        window = new QMainWindow;
        window->resize(1200, 800);
        auto* central = new QWidget(window);
        window->setCentralWidget(central);
        panels["chart"] = new QWidget(central);
        panels["chart"]->setGeometry(0, 0, 400, 300);
        panels["dom"] = new QWidget(central);
        panels["dom"]->setGeometry(420, 0, 200, 500);
        panels["gexProfile"] = new QWidget(central);
        panels["gexProfile"]->setGeometry(640, 0, 200, 300);
        window->show();
        // Records each key asked for, and answers null for a key without a panel, since
        // QMap::value() returns a default value then.
        hooks.openPanel = [this](const QString& key) -> QWidget* {
            opened << key;
            return panels.value(key);
        };
        hooks.currentSymbol = [this] { return symbol; };
        // The blanks around NQ are there on purpose: the card must show the symbol trimmed.
        hooks.showSymbolSwitcher = [this] { symbol = QStringLiteral("  NQ "); };
        hooks.applyPreset = [this](const QString& id) { presets << id; };
        hooks.setSymbol = [this](const QString& s) { symbol = s; };
    }
    void TearDown() override
    {
        delete window;
        // No event loop runs in these tests, so objects given to deleteLater() stay alive until
        // their DeferredDelete events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OnboardingFixture::TearDown();
    }
    // Starts a tour at its first stop. Without applyPreset begin() goes past the chooser straight
    // to the card. The hooks are taken by value, so the fixture's own set stays complete. The
    // caller does not delete the tour: it goes after finish() or with the window.
    FirstVoyage* startArc(VoyageHooks h, bool forced = false)
    {
        h.applyPreset = nullptr;
        auto* tour = new FirstVoyage(window, std::move(h), forced);
        tour->begin();
        return tour;
    }
    // The stored mark, once every change handed to the settings writer has landed.
    static QString mark()
    {
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QLatin1String(FirstVoyage::kVoyageMarkKey)).toString();
    }

    QMainWindow* window = nullptr;
    // Only borrowed: the central widget owns the three panels made in SetUp(). A test may swap in
    // a widget of its own or null.
    QMap<QString, QWidget*> panels;
    VoyageHooks hooks;
    QStringList opened;
    QStringList presets;
    QString symbol = QStringLiteral("ES");
};

TEST_F(FirstVoyageTest, StopsAreTheChartLadderGammaAndTheKeys)
{
    const QList<TourStop> stops = tourStops();
    ASSERT_EQ(stops.size(), 4);
    // The last stop has no panel, so its key is empty.
    const char* keys[] = {"chart", "dom", "gexProfile", ""};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stops.at(i).panelKey, QLatin1String(keys[i]));
    EXPECT_EQ(stops.at(0).actionLabel, QStringLiteral("PICK A SYMBOL"));
    EXPECT_TRUE(stops.at(0).showSymbolRow);
    EXPECT_EQ(stops.at(3).title, QStringLiteral("THAT'S THE LOOP"));
}

TEST_F(FirstVoyageTest, CardSitsBesideTheTargetAndTheRingAroundIt)
{
    FirstVoyage* tour = startArc(hooks);
    ASSERT_NE(tour->card(), nullptr);
    // Card and ring are placed in window coordinates, so the panel's position has to be mapped to
    // the window first.
    const QRect chart(panels["chart"]->mapTo(window, QPoint(0, 0)), panels["chart"]->size());
    EXPECT_EQ(tour->card()->pos(), QPoint(chart.right() + 16, std::max(10, chart.top()))) << "to the right of the chart";
    // The ring is cut off at the window's edge. For a chart at (0, 0) of 400 x 300, the grown
    // rectangle starts at (-6, -6) and is cut to 406 x 306 at (0, 0), so the target inside the
    // ring starts at (0, 0) and not at (6, 6).
    EXPECT_EQ(tour->ring()->geometry(), chart.adjusted(-6, -6, 6, 6).intersected(window->rect()));
    EXPECT_EQ(tour->ring()->target(), chart.translated(-tour->ring()->geometry().topLeft()));
    EXPECT_EQ(tour->card()->symbol(), QStringLiteral("ES"));
    EXPECT_FALSE(tour->card()->actionButton()->isHidden());

    // The click runs showSymbolSwitcher, which changes the symbol, and the card must then show
    // what currentSymbol returns.
    tour->card()->actionButton()->click();
    EXPECT_EQ(tour->card()->symbol(), QStringLiteral("NQ")) << "the switcher's pick shows, trimmed";

    // A panel moved away: the overlay follows.
    panels["chart"]->move(0, 400);
    QCoreApplication::processEvents();
    const QRect moved(panels["chart"]->mapTo(window, QPoint(0, 0)), panels["chart"]->size());
    // Ring origin plus target offset gives the panel's place in the window even where the ring is
    // cut off. With the panel at (0, 400), a ring at (0, 394) holds its target at (0, 6).
    EXPECT_EQ(tour->ring()->geometry().topLeft() + tour->ring()->target().topLeft(), moved.topLeft());
}

TEST_F(FirstVoyageTest, ATargetAsLargeAsTheWindowGetsTheCardInItsCorner)
{
    panels["chart"]->setGeometry(window->centralWidget()->rect());
    window->setMenuWidget(nullptr);
    FirstVoyage* tour = startArc(hooks);
    const QRect target(panels["chart"]->mapTo(window, QPoint(0, 0)), panels["chart"]->size());
    const QSize size = tour->card()->size();
    // The card goes inside the target's lower left corner, 10 px in. For a target of 800 rows from
    // 0 and a card 150 high, y is 799 - 150 - 10 = 639. If it would leave the window it goes to
    // the window's lower right corner, and neither coordinate drops below 10.
    QPoint expected(target.left() + 10, target.bottom() - size.height() - 10);
    if (!window->rect().contains(QRect(expected, size)))
        expected = QPoint(window->rect().right() - size.width() - 10, window->rect().bottom() - size.height() - 40);
    expected.setX(std::max(10, expected.x()));
    expected.setY(std::max(10, expected.y()));
    EXPECT_EQ(tour->card()->pos(), expected);
}

TEST_F(FirstVoyageTest, AFloatingPanelIsPassedOverButItsStepStillCounts)
{
    // Without a parent this widget is a window of its own, so the main window's overlay cannot
    // surround it.
    QWidget floating;
    floating.resize(200, 200);
    floating.show();
    panels["dom"] = &floating;
    FirstVoyage* tour = startArc(hooks);
    EXPECT_EQ(tour->card()->stepText(), QStringLiteral("STEP 1 OF 4"));
    tour->card()->advanceButton()->click();
    // stepIndex() counts from 0 and includes the stop passed over, so index 2 reads as step 3 of
    // 4.
    EXPECT_EQ(tour->stepIndex(), 2);
    EXPECT_EQ(tour->card()->stepText(), QStringLiteral("STEP 3 OF 4"));
    EXPECT_EQ(tour->currentTarget(), panels["gexProfile"]);
    // The local widget dies at the end of this body while the tour lives on until TearDown(). The
    // null entry keeps openPanel from handing out a dead pointer.
    panels["dom"] = nullptr;
}

TEST_F(FirstVoyageTest, MissingHooksShowOnlyWhatTheyCan)
{
    VoyageHooks bare;
    FirstVoyage* tour = startArc(bare);
    ASSERT_NE(tour->card(), nullptr);
    EXPECT_EQ(tour->stepIndex(), 3) << "without openPanel only the closing card";
    EXPECT_EQ(tour->card()->stepText(), QStringLiteral("STEP 4 OF 4"));
    EXPECT_FALSE(tour->ring()->isVisible());
    // Ends the first tour before a second one is started on the same window.
    tour->finish();

    VoyageHooks noSwitcher = hooks;
    noSwitcher.showSymbolSwitcher = nullptr;
    tour = startArc(noSwitcher);
    EXPECT_TRUE(tour->card()->actionButton()->isHidden());
}

TEST_F(FirstVoyageTest, PicksBecomeThePresetTheSymbolAndTheStoredPreferences)
{
    testing_support::ScopedEnv trace(kWelcomeTraceEnvVar, temp_.filePath(QStringLiteral("trace")).toStdString());
    // A forced run applies the picks to the window as usual, but leaves the archetype, the marquee
    // and the tour's mark unwritten.
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced);
        testing_support::TestSettings().clear();
        presets.clear();
        auto* tour = new FirstVoyage(window, hooks, forced);
        tour->begin();
        QPointer<WelcomeChooser> chooser = tour->tourChooser();
        ASSERT_NE(chooser, nullptr);
        // The chooser is 520 x 380 and centred in the window, which puts it at (340, 210).
        EXPECT_EQ(chooser->pos(), QPoint((1200 - 520) / 2, (800 - 380) / 2));
        testing_support::walkWelcomeToReview(*chooser, 4, {0, 2}); // forex, EUR/USD and USD/JPY
        chooser->advance();
        EXPECT_EQ(presets, QStringList{QStringLiteral("fx-duza")});
        EXPECT_EQ(symbol, QStringLiteral("EURUSD=X"));
        testing_support::TestSettings settings;
        // The values are written behind the caller's back, so wait for the writer first and then
        // sync, which makes this settings object read what has landed.
        waitForSettingsBehind();
        settings.sync();
        EXPECT_EQ(settings.value(QLatin1String(kTraderSymbolsKey)).toString(), QStringLiteral("EUR/USD,USD/JPY"))
            << "the chooser stores its own keys in every run";
        waitForSettingsBehind();
        settings.sync();
        EXPECT_EQ(settings.value(QLatin1String(FirstVoyage::kFirstRunArchetypeKey)).toString(),
                  forced ? QString() : QStringLiteral("forex"));
        waitForSettingsBehind();
        settings.sync();
        // The picks are stored under the names shown in the chooser, while the marquee gets the
        // chart symbols: EUR/USD becomes EURUSD=X.
        EXPECT_EQ(settings.value(QStringLiteral("prefs/marquee_symbols")).toString(),
                  forced ? QString() : QStringLiteral("EURUSD=X,USDJPY=X"));
        QFile file(temp_.filePath(QStringLiteral("trace")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().endsWith("preset=fx-duza\nsymbol=EURUSD=X\n"));
        ASSERT_NE(tour->card(), nullptr) << "the arc follows the chooser";
        EXPECT_EQ(tour->stepIndex(), 0);
        tour->card()->skipButton()->click();
        waitForSettingsBehind();
        EXPECT_EQ(mark(), forced ? QString() : QStringLiteral("done"));
        // The finished chooser is only marked for deletion, so the guarded pointer turns null once
        // these events are sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(chooser, nullptr);
    }
}

TEST_F(FirstVoyageTest, SkippedChooserStillStartsTheArcAndAppliesNothing)
{
    auto* tour = new FirstVoyage(window, hooks, false);
    tour->begin();
    ASSERT_NE(tour->tourChooser(), nullptr);
    tour->tourChooser()->finish(true);
    EXPECT_TRUE(presets.isEmpty());
    EXPECT_EQ(symbol, QStringLiteral("ES"));
    waitForSettingsBehind();
    // The key must be there although its value is empty. That tells a skipped chooser from one
    // that never ran, which value() alone cannot do.
    EXPECT_TRUE(testing_support::TestSettings().contains(QLatin1String(FirstVoyage::kFirstRunArchetypeKey)));
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(FirstVoyage::kFirstRunArchetypeKey)).toString(), QString());
    ASSERT_NE(tour->card(), nullptr);
}

TEST_F(FirstVoyageTest, ACardDeletedByAnotherOwnerLeavesTheOverlayAloneUntilTheEnd)
{
    FirstVoyage* tour = startArc(hooks);
    const QPointer<FirstVoyage> guarded(tour);
    QPointer<VoyageRing> ring = tour->ring();
    tour->card()->advanceButton()->click();
    // Deletes the card behind the tour's back. The tour has to notice, because resizing and
    // finish() both reach for the card afterwards.
    delete tour->card();
    window->resize(1000, 700); // re-placing finds no card and does nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(tour->card(), nullptr);
    // Even without its card the tour must still remove the ring and itself and store the mark.
    tour->finish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guarded);
    EXPECT_EQ(ring, nullptr);
    waitForSettingsBehind();
    EXPECT_EQ(mark(), QStringLiteral("done"));
}

TEST_F(FirstVoyageTest, TheTourGoesWithTheWindowAndTakesCardAndRing)
{
    FirstVoyage* tour = startArc(hooks);
    const QPointer<FirstVoyage> guarded(tour);
    const QPointer<VoyageCard> card = tour->card();
    delete window;
    // TearDown() deletes this pointer again, so it must be null by then.
    window = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guarded);
    EXPECT_EQ(card, nullptr);
    // Only an ended tour writes "done". Being destroyed with the window must leave the mark alone.
    EXPECT_TRUE(mark().isEmpty()) << "a tour cut short stays owed";
}

TEST_F(FirstVoyageTest, PromptWelcomeRaisesTheOpenChooserAndAppliesItsPicks)
{
    QString preset;
    QString picked;
    // The callbacks hold the two locals by reference, so the chooser has to end inside this body,
    // which the advance() below sees to.
    FirstVoyage::promptWelcome(window, [&](const QString& id) { preset = id; }, [&](const QString& s) { picked = s; },
                               {});
    QPointer<WelcomeChooser> chooser = FirstVoyage::openChooser();
    ASSERT_NE(chooser, nullptr);
    // This call brings empty callbacks, yet the picks still reach preset and picked below: the
    // chooser keeps those it was opened with.
    FirstVoyage::promptWelcome(window, {}, {}, {});
    EXPECT_EQ(testing_support::childrenOfType<WelcomeChooser>(*window), 1) << "the open one is only raised";
    testing_support::walkWelcomeToReview(*chooser, 3, {1}); // crypto, ETH
    chooser->advance();
    EXPECT_EQ(preset, QStringLiteral("crypto-duza"));
    EXPECT_EQ(picked, QStringLiteral("ETH-PERP"));
    waitForSettingsBehind();
    // Unlike the tour's own chooser in an unforced run, this one leaves the archetype key
    // unwritten.
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(FirstVoyage::kFirstRunArchetypeKey)));
    EXPECT_EQ(testing_support::childrenOfType<VoyageCard>(*window), 0) << "no arc follows";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FirstVoyage::openChooser(), nullptr);
}

// -- deciding at start-up, in processes of their own: the answers are worked out once --

class FirstVoyageStartChild : public testing_support::OnboardingFixture {};

// Runs with VELTRANE_FIRST_VOYAGE set to an empty text: being present is enough to force the tour,
// even on the offscreen platform.
TEST_F(FirstVoyageStartChild, ForcedRunsUnderQuietModeAndLeavesTheMark)
{
    ASSERT_TRUE(isHeadlessOrHarness());
    ASSERT_TRUE(firstVoyageForced());
    // The mark already says that the tour is over, and a forced start must hand out a tour all the
    // same.
    testing_support::TestSettings().setValue(QLatin1String(FirstVoyage::kVoyageMarkKey), QStringLiteral("done"));
    QMainWindow window;
    FirstVoyage* tour = FirstVoyage::maybeStart(&window, {});
    ASSERT_NE(tour, nullptr);
    EXPECT_TRUE(tour->isForced());
    tour->finish();
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(FirstVoyage::kVoyageMarkKey)).toString(), QStringLiteral("done"));
    EXPECT_TRUE(logged("first voyage: forced by VELTRANE_FIRST_VOYAGE"));
}

// Runs with the variable set to " Off ", so blanks around the word and its case must not matter.
TEST_F(FirstVoyageStartChild, OffDoesNotForceAndQuietModeStartsNothing)
{
    ASSERT_FALSE(firstVoyageForced());
    ASSERT_TRUE(isHeadlessOrHarness());
    QMainWindow window;
    EXPECT_EQ(FirstVoyage::maybeStart(&window, {}), nullptr);
    FirstVoyage::maybeAskExtrasOnce(&window);
    EXPECT_EQ(FirstVoyage::openChooser(), nullptr);
    waitForSettingsBehind();
    // A quiet run must not write the mark, or it would settle the tour for a user who never saw
    // it.
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(FirstVoyage::kVoyageMarkKey)));
}

TEST_F(FirstVoyageStartChild, ANewProfileIsOwedTheTourAndAnOldOneIsAskedTheExtras)
{
    ASSERT_FALSE(isHeadlessOrHarness());
    QMainWindow window;
    window.resize(900, 600);
    FirstVoyage* tour = FirstVoyage::maybeStart(&window, {});
    ASSERT_NE(tour, nullptr);
    waitForSettingsBehind();
    // The start itself writes "pending", before any stop is passed, so a tour that is cut short
    // can be told from one that ended.
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(FirstVoyage::kVoyageMarkKey)).toString(), QStringLiteral("pending"));
    FirstVoyage::maybeAskExtrasOnce(&window);
    EXPECT_EQ(FirstVoyage::openChooser(), nullptr) << "a first launch is not asked the extras";
    delete tour;

    // An empty mark together with the launched-before flag makes the profile look like one already
    // in use. maybeStart() then gives no tour and settles the mark as "done".
    testing_support::TestSettings().setValue(QLatin1String(FirstVoyage::kVoyageMarkKey), QString());
    testing_support::TestSettings().setValue(QLatin1String(FirstVoyage::kHasLaunchedBeforeKey), true);
    waitForSettingsBehind();
    EXPECT_EQ(FirstVoyage::maybeStart(&window, {}), nullptr);
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(FirstVoyage::kVoyageMarkKey)).toString(), QStringLiteral("done"))
        << "a profile from before the tour";
    FirstVoyage::maybeAskExtrasOnce(&window);
    QPointer<WelcomeChooser> extras = FirstVoyage::openChooser();
    ASSERT_NE(extras, nullptr);
    EXPECT_EQ(extras->step(), WelcomeChooser::Extras);
    EXPECT_TRUE(extras->extrasOnly());
    // The extras alone are placed at the window's origin, where the full chooser is centred.
    EXPECT_EQ(extras->pos(), QPoint(0, 0));
    // Extras is the only step of this chooser, so one advance() ends it and stores that the
    // question was asked.
    extras->advance();
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QLatin1String(kExtrasAskedKey)).toBool());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(extras, nullptr);
    FirstVoyage::maybeAskExtrasOnce(&window);
    waitForSettingsBehind();
    EXPECT_EQ(FirstVoyage::openChooser(), nullptr) << "asked once";
}

TEST(FirstVoyageStartTest, EachStartDecisionRunsInAProcessOfItsOwn)
{
    testing_support::onboardingTestApp();
    using testing_support::ChildEnv;
    const auto quiet = std::make_pair(QStringLiteral("QT_QPA_PLATFORM"), std::optional<QString>(QStringLiteral("offscreen")));
    // An empty QString sets the variable to nothing, while nullopt takes it out of the child's
    // environment. The last run needs the quiet variables gone, so that one inherited from the
    // calling shell cannot make it quiet.
    const std::vector<std::pair<std::string, ChildEnv>> runs = {
        {"ForcedRunsUnderQuietModeAndLeavesTheMark",
         {quiet, {QStringLiteral("VELTRANE_FIRST_VOYAGE"), QString()}}},
        {"OffDoesNotForceAndQuietModeStartsNothing",
         {quiet, {QStringLiteral("VELTRANE_FIRST_VOYAGE"), QStringLiteral(" Off ")}}},
        {"ANewProfileIsOwedTheTourAndAnOldOneIsAskedTheExtras",
         {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal")},
          {QStringLiteral("VELTRANE_FIRST_VOYAGE"), std::nullopt},
          {QStringLiteral("VELTRANE_SILENT"), std::nullopt},
          {QStringLiteral("VELTRANE_NO_LIVE_REFRESH"), std::nullopt}}},
    };
    std::vector<std::string> started;
    for (const auto& [name, env] : runs) {
        SCOPED_TRACE(name);
        testing_support::expectPassesInChild(("FirstVoyageStartChild." + name).c_str(), env);
        started.push_back(name);
    }
    // Passes on the names that were started. A new FirstVoyageStartChild test needs an entry in
    // runs, since its environment comes from there.
    testing_support::expectStartsEveryChild("FirstVoyageStartChild", started);
}

} // namespace
} // namespace veltrane
