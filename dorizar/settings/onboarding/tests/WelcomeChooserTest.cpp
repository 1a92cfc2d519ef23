// The first-launch chooser: its steps, input, what it stores when it ends, and what it
// paints.
#include "settings/onboarding/WelcomeChooser.h"

#include "services/SettingsBehind.h"
#include "ui/PaintedTexts.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "voice/ShipWatch.h"

#include "OnboardingTestSupport.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace veltrane {
namespace {

// The language's change lands before the test goes on: a thread the change starts reads the
// environment as it starts, and a variable a test sets meanwhile races it.
void useLanguage(const QString& code)
{
    setLanguage(code);
    waitForSettingsBehind();
}

using Step = WelcomeChooser::Step;

// What a chooser reported, and the lines it spoke.
struct Reports {
    // Counted rather than flagged: tests ask for exactly 1, so a chooser that reported its end
    // twice would fail them.
    int calls = 0;
    QStringList instruments;
    QStringList symbols;
    QString style;
    QStringList spoken;
    // One entry per theme callback, in call order: true for light, false for dark.
    QList<bool> themes;
};

// A test holds its chooser in a local unique_ptr although `host` is the Qt parent as well. The
// local goes first, and a widget being destroyed takes itself out of its parent's children, so
// `host` does not delete it a second time. The callbacks capture the fixture and write into
// `reports`, so a chooser must not outlive the fixture.
class WelcomeChooserTest : public testing_support::OnboardingFixture {
protected:
    // Construction already settles the first step and may speak, so the environment variables a
    // test relies on have to be set before this call. With `withSpeech` false the chooser gets an
    // empty callback.
    std::unique_ptr<WelcomeChooser> make(bool withSpeech = true)
    {
        auto chooser = std::make_unique<WelcomeChooser>(
            &host, [this](bool light) { reports.themes << light; },
            [this](const QStringList& instruments, const QStringList& symbols, const QString& style) {
                ++reports.calls;
                reports.instruments = instruments;
                reports.symbols = symbols;
                reports.style = style;
            },
            withSpeech ? WelcomeChooser::SpokenLineCallback([this](const QString& line) { reports.spoken << line; })
                       : WelcomeChooser::SpokenLineCallback());
        return chooser;
    }
    // On Trade as if the greeting had passed.
    std::unique_ptr<WelcomeChooser> makeOnTrade()
    {
        // make() has the greeting spoken into `reports.spoken`, so a test that starts here finds a
        // later line with last(), not first().
        auto chooser = make();
        chooser->setStep(Step::Trade);
        // enterStep() comes after setStep(), and a mode such as setExtrasOnly() is set between the
        // two.
        chooser->enterStep();
        return chooser;
    }
    // Sends a click through the widget's mouse handling, where pickTile() and advance() call the
    // chooser directly. A null rect has its centre at 0,0, which mouseClick() takes to mean the
    // middle of the widget, so the check keeps a missing area from turning into a click somewhere
    // else. A failed ASSERT leaves only press(); the calling test goes on.
    static void press(WelcomeChooser& chooser, const QRect& target)
    {
        ASSERT_FALSE(target.isNull());
        QTest::mouseClick(&chooser, Qt::LeftButton, {}, target.center());
    }

    QWidget host;
    Reports reports;
};

TEST_F(WelcomeChooserTest, OpensOnTheGreetingAtItsSizeAndSpeaksIt)
{
    auto chooser = make();
    EXPECT_EQ(chooser->objectName(), QStringLiteral("welcomeChooser"));
    EXPECT_EQ(chooser->size(), QSize(520, 380));
    EXPECT_EQ(chooser->parentWidget(), &host);
    EXPECT_EQ(chooser->step(), Step::Welcome);
    // The line is there as soon as make() returns: no event loop has run in between.
    ASSERT_EQ(reports.spoken.size(), 1);
    EXPECT_TRUE(reports.spoken.first().startsWith(QStringLiteral("Welcome to Veltrane Zorevav. I am Tavrin")));
    // Extras are picked by their index in welcomeExtras(); 3 is the entry stored under
    // kNarrationEnabledKey.
    EXPECT_EQ(chooser->extrasPicks(), QSet<int>{3}) << "the narration extra starts picked";
    EXPECT_EQ(chooser->hitTest(chooser->continueRect().center()), WelcomeChooser::kHitContinue)
        << "the continue area answers on the greeting, painted or not";
    EXPECT_EQ(chooser->hitTest(chooser->backRect().center()), WelcomeChooser::kHitNone);
    chooser->advance();
    EXPECT_EQ(chooser->step(), Step::Trade);
}

TEST_F(WelcomeChooserTest, ContinueAndBackFollowTheKindPicked)
{
    struct Case {
        int kind;
        int afterMarkets;
        int backFromExtras;
    };
    // The kinds are numbered as in instrumentKinds(). Stocks, number 2, is the one kind with
    // styles, so its path has a Style step between Markets and Extras in both directions.
    const Case cases[] = {
        {0, Step::Extras, Step::Markets}, {1, Step::Extras, Step::Markets}, {2, Step::Style, Step::Style},
        {3, Step::Extras, Step::Markets}, {4, Step::Extras, Step::Markets},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto chooser = makeOnTrade();
        chooser->advance();
        EXPECT_EQ(chooser->step(), Step::Trade) << "continue on Trade does nothing";
        // On Trade a tile both picks the kind and moves on, which is why advance() has nothing to
        // do there.
        chooser->pickTile(c.kind);
        EXPECT_EQ(chooser->step(), Step::Markets) << "a kind's tile moves straight on";
        // No market is picked at this point, and none is needed: continue leaves Markets, and
        // later Style, with an empty choice.
        chooser->advance();
        EXPECT_EQ(chooser->step(), c.afterMarkets);
        if (chooser->step() == Step::Style)
            chooser->advance();
        ASSERT_EQ(chooser->step(), Step::Extras);
        press(*chooser, chooser->backRect());
        EXPECT_EQ(chooser->step(), c.backFromExtras);
    }
}

TEST_F(WelcomeChooserTest, BackOnMarketsForgetsTheKindButKeepsItsMarketPicks)
{
    auto chooser = makeOnTrade();
    // What pickTile(0) means depends on the step. The first call picks futures on Trade and moves
    // to Markets; the second picks market 0 there, and pickTile(4) adds market 4.
    chooser->pickTile(0);
    chooser->pickTile(0);
    chooser->pickTile(4);
    press(*chooser, chooser->backRect());
    EXPECT_EQ(chooser->step(), Step::Trade);
    EXPECT_EQ(chooser->kind(), -1);
    EXPECT_FALSE(chooser->isPicked(0));
    // Market picks are kept per kind, so choosing futures again brings back {0, 4} although going
    // back had reset the kind to -1.
    chooser->pickTile(0);
    EXPECT_EQ(chooser->marketPicks(0), (QSet<int>{0, 4})) << "the earlier picks show again";
}

TEST_F(WelcomeChooserTest, TilesToggleAndKeysBeyondTheStepsTilesDoNothing)
{
    struct Case {
        int kind;
        int tiles;
    };
    for (const Case c : {Case{0, 6}, Case{3, 3}, Case{1, 5}}) {
        SCOPED_TRACE(c.kind);
        auto chooser = makeOnTrade();
        chooser->pickTile(c.kind);
        EXPECT_EQ(chooser->tileCount(), c.tiles);
        // Six is the largest tile count among the kinds, so the loop runs past the end for the
        // smaller ones. Kind 3 has three tiles: indexes 3, 4 and 5 are ignored and the picks come
        // out as {0, 1, 2}.
        for (int i = 0; i < 6; ++i)
            chooser->pickTile(i);
        QSet<int> all;
        for (int i = 0; i < c.tiles; ++i)
            all.insert(i);
        EXPECT_EQ(chooser->marketPicks(c.kind), all);
        EXPECT_TRUE(chooser->tileRect(c.tiles - 1).isValid());
        // Kind 0 fills all six tiles, so only the smaller kinds are asked for a tile one past
        // their last.
        if (c.tiles < 6) {
            EXPECT_TRUE(chooser->tileRect(c.tiles).isNull()) << "no rectangle for a tile the step lacks";
        }
        chooser->pickTile(0);
        EXPECT_FALSE(chooser->marketPicks(c.kind).contains(0)) << "a second pick takes it back";
    }
}

TEST_F(WelcomeChooserTest, FinishingStoresThePicksAndReportsThem)
{
    auto chooser = makeOnTrade();
    chooser->pickTile(2); // stocks
    // Picked in the order 1, 0 on purpose: the report has to come out as US, EUROPE, the order of
    // the table and not of the clicks.
    chooser->pickTile(1); // EUROPE
    chooser->pickTile(0); // US
    chooser->advance();
    chooser->pickTile(1); // VALUE
    // Style holds a single choice, unlike the markets: picking GROWTH replaces VALUE.
    chooser->pickTile(2); // GROWTH
    chooser->advance();
    chooser->pickTile(0); // GAMMA
    chooser->advance();
    ASSERT_EQ(chooser->step(), Step::Review);
    // The last continue goes through a real click, and the finish callback has run by the time
    // press() returns.
    press(*chooser, chooser->continueRect());

    ASSERT_EQ(reports.calls, 1);
    EXPECT_EQ(reports.instruments, QStringList{QStringLiteral("stocks")});
    EXPECT_EQ(reports.symbols, (QStringList{QStringLiteral("US"), QStringLiteral("EUROPE")})) << "in market order";
    EXPECT_EQ(reports.style, QStringLiteral("growth")) << "the latest style wins";
    testing_support::TestSettings settings;
    // The order matters: the wait lets the writes started by the chooser land, and sync() then
    // brings this settings object up to date with the store. The other way round, the values below
    // could still be the old ones.
    waitForSettingsBehind();
    settings.sync();
    EXPECT_EQ(settings.value(QLatin1String(kTraderMarketsKey)).toString(), QStringLiteral("stocks"));
    // The regions reach the callback but not the stored symbol list, so `reports.symbols` has two
    // entries while this key reads as empty.
    EXPECT_EQ(settings.value(QLatin1String(kTraderSymbolsKey)).toString(), QString());
    waitForSettingsBehind();
    settings.sync();
    EXPECT_TRUE(settings.value(QLatin1String(kWantGammaKey)).toBool());
    waitForSettingsBehind();
    settings.sync();
    // Tile 3 was never touched on Extras. Narration is stored as on because it starts picked, next
    // to the GAMMA pick made above.
    EXPECT_TRUE(settings.value(QLatin1String(kNarrationEnabledKey)).toBool());
    waitForSettingsBehind();
    settings.sync();
    EXPECT_TRUE(settings.value(QLatin1String(kExtrasAskedKey)).toBool());
    EXPECT_EQ(reports.spoken.last(), QStringLiteral("That is your duza. Everything here is something you chose."));
}

TEST_F(WelcomeChooserTest, SkipReportsNothingAndTurnsEveryExtraOff)
{
    auto chooser = makeOnTrade();
    // Futures first, then its first market, so that there are picks for the skip to throw away.
    chooser->pickTile(0);
    chooser->pickTile(0);
    chooser->skipButton()->click();
    ASSERT_EQ(reports.calls, 1);
    EXPECT_TRUE(reports.instruments.isEmpty());
    EXPECT_TRUE(reports.symbols.isEmpty());
    testing_support::TestSettings settings;
    waitForSettingsBehind();
    settings.sync();
    // The default of true makes a missing key fail: skipping has to write false, not merely leave
    // the key out.
    EXPECT_FALSE(settings.value(QLatin1String(kNarrationEnabledKey), true).toBool()) << "skipping turns narration off";
    waitForSettingsBehind();
    settings.sync();
    EXPECT_TRUE(settings.value(QLatin1String(kExtrasAskedKey)).toBool());
    waitForSettingsBehind();
    settings.sync();
    // toString() gives an empty string for a missing key too, so contains() shows first that the
    // empty list was really written.
    EXPECT_TRUE(settings.contains(QLatin1String(kTraderMarketsKey)));
    EXPECT_EQ(settings.value(QLatin1String(kTraderMarketsKey)).toString(), QString());
    // The unique_ptr still owns the chooser after it has ended; one that deleted itself would be
    // deleted twice.
    EXPECT_EQ(chooser->parentWidget(), &host) << "the chooser never deletes itself";
}

TEST_F(WelcomeChooserTest, ExtrasOnlyFinishesOnContinueAndLeavesThePickListsAlone)
{
    testing_support::TestSettings settings;
    // An earlier answer, put there so that the end of the test can tell a list left alone from one
    // overwritten with nothing.
    settings.setValue(QLatin1String(kTraderMarketsKey), QStringLiteral("futures"));
    auto chooser = make(false);
    chooser->setStep(Step::Extras);
    // In this mode Extras is both the first and the last step: back stays on it, and continue ends
    // the chooser instead of going on to Review.
    chooser->setExtrasOnly(true);
    chooser->enterStep();
    press(*chooser, chooser->backRect());
    EXPECT_EQ(chooser->step(), Step::Extras) << "BACK does nothing";
    // Extra 2 is the one stored under kWantTpoKey.
    chooser->pickTile(2);
    chooser->advance();
    ASSERT_EQ(reports.calls, 1);
    waitForSettingsBehind();
    settings.sync();
    EXPECT_TRUE(settings.value(QLatin1String(kWantTpoKey)).toBool());
    EXPECT_EQ(settings.value(QLatin1String(kTraderMarketsKey)).toString(), QStringLiteral("futures"));
    EXPECT_TRUE(reports.spoken.isEmpty());
}

TEST_F(WelcomeChooserTest, LanguagePillSetsTheLanguageAndSpeaksOnlyWithACallback)
{
    for (const bool speech : {true, false}) {
        SCOPED_TRACE(speech);
        // Both passes share the fixture, so the lines of the first would otherwise count in the
        // second.
        reports = {};
        // With the key gone, the "en" read further down can only come from this pass's press on
        // the pill.
        testing_support::TestSettings().remove(QStringLiteral("prefs/language"));
        auto chooser = make(speech);
        chooser->setStep(Step::Review);
        chooser->enterStep();
        // Drops what was spoken on the way to Review, so that the list holds only the pill's
        // answer.
        reports.spoken.clear();
        press(*chooser, chooser->languageRect(0));
        EXPECT_EQ(currentLanguage(), QStringLiteral("en"));
        waitForSettingsBehind();
        EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("prefs/language")).toString(), QStringLiteral("en"));
        EXPECT_EQ(reports.spoken, speech ? QStringList{QStringLiteral("English it is. I will speak it from here.")}
                                         : QStringList{});
        EXPECT_EQ(chooser->step(), Step::Review) << "no step is entered";
        EXPECT_GT(chooser->pressFlashOf(WelcomeChooser::kHitLanguage), 0.9);
    }
}

TEST_F(WelcomeChooserTest, ThemePillsCallTheThemeCallback)
{
    auto chooser = make();
    chooser->setStep(Step::Review);
    chooser->enterStep();
    EXPECT_EQ(chooser->hitTest(chooser->darkRect().center()), WelcomeChooser::kHitDark);
    press(*chooser, chooser->lightRect());
    press(*chooser, chooser->darkRect());
    // The callback's argument is "light", so a press on light and then on dark gives true, false.
    EXPECT_EQ(reports.themes, (QList<bool>{true, false}));
    EXPECT_FALSE(chooser->darkRect().intersects(chooser->languageRect(0))) << "the two rows do not overlap";
    EXPECT_LT(chooser->languageRect(9).bottom(), chooser->continueRect().top());
}

TEST_F(WelcomeChooserTest, PreselectionPlacesTheChooserWithoutSpeaking)
{
    struct Case {
        const char* list;
        int step;
        int kind;
    };
    // The list's words decide where the chooser opens. A kind alone stops on Markets, a market
    // takes it to Review, a style to Style, and "extras" names its own step. Case does not matter,
    // a list without a known word leaves the greeting, and of two kinds the later one counts:
    // "options,crypto,btc" ends on kind 3.
    const Case cases[] = {
        {"futures,ES", Step::Review, 0},   {"STOCKS,us,value", Step::Style, 2}, {"crypto", Step::Markets, 3},
        {"forex,EUR/USD,gamma,extras", Step::Extras, 4}, {"nothing", Step::Welcome, -1},
        {"options,crypto,btc", Step::Review, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        reports = {};
        testing_support::ScopedEnv preselect("VELTRANE_WELCOME_PRESELECT", c.list);
        auto chooser = make();
        EXPECT_EQ(chooser->step(), c.step);
        EXPECT_EQ(chooser->kind(), c.kind);
        // A speech callback is set here, so the silence comes from the variable. This holds for
        // "nothing" too, although that case stays on the greeting.
        EXPECT_TRUE(reports.spoken.isEmpty());
        EXPECT_EQ(chooser->fadeA(), 1.0);
        EXPECT_DOUBLE_EQ(chooser->clock(), 3.1) << "screenshot mode";
    }
    testing_support::ScopedEnv preselect("VELTRANE_WELCOME_PRESELECT", "forex,EUR/USD,gamma,extras");
    auto chooser = make();
    // "gamma" adds extra 0 to the narration extra, 3, that starts picked. EUR/USD is market 0 of
    // forex, kind 4.
    EXPECT_EQ(chooser->extrasPicks(), (QSet<int>{0, 3}));
    EXPECT_EQ(chooser->marketPicks(4), QSet<int>{0});
}

TEST_F(WelcomeChooserTest, AutoConfirmFinishesWithWhatIsPicked)
{
    testing_support::ScopedEnv preselect("VELTRANE_WELCOME_PRESELECT", "crypto,ETH,review");
    testing_support::ScopedEnv confirm("VELTRANE_WELCOME_AUTOCONFIRM", "");
    auto chooser = make();
    // The test itself never calls advance() or clicks. The chooser ends from the event loop, which
    // qWaitFor() keeps running until the report arrives.
    ASSERT_TRUE(QTest::qWaitFor([this] { return reports.calls > 0; }));
    EXPECT_EQ(reports.instruments, QStringList{QStringLiteral("crypto")});
    EXPECT_EQ(reports.symbols, QStringList{QStringLiteral("ETH")});
}

TEST_F(WelcomeChooserTest, ReplayedClicksPickTheFirstKindAndContinueAfterTheGreeting)
{
    testing_support::ScopedEnv clicks("VELTRANE_WELCOME_CLICK", "0,,n, 9");
    auto chooser = make();
    // The greeting has to move on by itself before the first token can pick a kind, hence a wait
    // longer than qWaitFor()'s default of five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&chooser] { return chooser->step() == Step::Extras; }, 10000));
    EXPECT_TRUE(chooser->isPicked(0)) << "futures, picked on Trade once the greeting moved on";
    // Had the empty token between the commas been read as tile 0, market 0 would be picked here.
    EXPECT_TRUE(chooser->marketPicks(0).isEmpty());
    EXPECT_EQ(reports.calls, 0) << "a token naming no tile is ignored";
}

// -- painting --

QColor pixelAt(const QImage& image, QPoint at)
{
    return image.pixelColor(at);
}

TEST_F(WelcomeChooserTest, PickedTileAndProgressBarArePainted)
{
    struct Case {
        int kind;
        int progress; // bar width on Markets: 2 of 4 or 2 of 5 of 520
    };
    // Markets is the second step. Futures has four steps, so the bar is 520 * 2 / 4 = 260 px wide;
    // the Style step makes it five for stocks, 520 * 2 / 5 = 208.
    for (const Case c : {Case{0, 260}, Case{2, 208}}) {
        SCOPED_TRACE(c.kind);
        auto chooser = makeOnTrade();
        chooser->pickTile(c.kind);
        chooser->pickTile(1);
        // Moves the animation on before the render, since the checks below compare exact colours.
        chooser->advanceAnimation(40);
        const QImage image = testing_support::renderWidget(*chooser);
        const UiPalette& palette = uiPalette();
        // Samples 2 px to either side of the bar's end, at 258 and 262 for futures, so the edge
        // pixel itself does not matter.
        EXPECT_EQ(pixelAt(image, {c.progress - 2, 1}), palette.accent);
        EXPECT_EQ(pixelAt(image, {c.progress + 2, 1}), palette.hairline);
        const QRect picked = chooser->tileRect(1);
        const QRect unpicked = chooser->tileRect(0);
        // 3 px in from the left lies past the outline, which is sampled separately at the tile's
        // left edge.
        EXPECT_EQ(pixelAt(image, {picked.left() + 3, picked.center().y()}), palette.accentPressed);
        EXPECT_EQ(pixelAt(image, {unpicked.left() + 3, unpicked.center().y()}), palette.raisedBackground);
        EXPECT_EQ(pixelAt(image, {picked.left(), picked.center().y()}), palette.accent) << "the picked tile's outline";
    }
}

TEST_F(WelcomeChooserTest, ReviewCardFollowsTheThemeInForce)
{
    testing_support::ScopedEnv preselect("VELTRANE_WELCOME_PRESELECT", "options,SPX,review");
    auto chooser = make();
    // The card starts at 18,92: this point is 5 px in from its left edge, and the next one 3 px
    // below its top, within the header strip.
    const QPoint inCard(23, 140);
    const QPoint inStrip(200, 95);
    QImage image = testing_support::renderWidget(*chooser);
    EXPECT_EQ(pixelAt(image, inCard), uiPalette().raisedBackground);
    EXPECT_EQ(pixelAt(image, inStrip).rgb(), QColor(255, 107, 53).rgb()) << "the header strip in the dark accent";
    EXPECT_EQ(pixelAt(image, chooser->continueRect().topLeft() + QPoint(3, 3)), uiPalette().accent);

    // The same chooser is rendered again without being rebuilt, so its colours must be looked up
    // at paint time, not kept from construction.
    setThemeMode(1);
    image = testing_support::renderWidget(*chooser);
    EXPECT_EQ(pixelAt(image, inCard).rgb(), QColor(243, 239, 234).rgb());
    EXPECT_EQ(pixelAt(image, inStrip).rgb(), QColor(194, 65, 12).rgb());
    // The theme is global to the process. The EXPECT checks above do not leave the test when they
    // fail, so this reset for the tests that follow is still reached.
    setThemeMode(0);
}

// The review card and the extras tiles are read in the language shown: the duza's name, the
// extras row and the extras' names, never "OPENING DUZA" or "ON IT" on a German screen.
TEST_F(WelcomeChooserTest, ReviewAndExtrasPaintTheirWordsInTheLanguageShown)
{
    const struct {
        const char* language;
        const char* preselect;
        QStringList painted;
        QStringList notPainted;
    } cases[] = {
        {"de", "futures,ES,gamma,footprint,review", {QStringLiteral("START-DUZA"), QStringLiteral("DAZU")},
         {QStringLiteral("OPENING DUZA"), QStringLiteral("ON IT")}},
        {"de", "options,SPX,review", {QStringLiteral("OPTIONS-DUZA")}, {QStringLiteral("OPTIONS DUZA")}},
        {"ja", "futures,ES,gamma,footprint,review", {QStringLiteral("起動時の DUZA"), QStringLiteral("ガンマ"),
                                                     QStringLiteral("フットプリント")},
         {QStringLiteral("OPENING DUZA"), QStringLiteral("GAMMA"), QStringLiteral("FOOTPRINT")}},
        {"ar", "futures,ES,gamma,extras", {QStringLiteral("غاما"), QStringLiteral("البصمة")},
         {QStringLiteral("GAMMA"), QStringLiteral("FOOTPRINT")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.preselect);
        useLanguage(QString::fromLatin1(c.language));
        testing_support::ScopedEnv preselect("VELTRANE_WELCOME_PRESELECT", c.preselect);
        auto chooser = make();
        // Runs of another script are painted as items of their own: read the texts as one line.
        const QStringList items = paintedTexts(*chooser);
        // "起動時の DUZA" mixes two scripts and may arrive as several items; joined without a
        // separator it can still be found whole.
        const QString texts = items.join(QString());
        for (const QString& text : c.painted)
            EXPECT_TRUE(texts.contains(text)) << text.toStdString() << " in " << items.join(u'|').toStdString();
        for (const QString& text : c.notPainted)
            EXPECT_FALSE(texts.contains(text)) << text.toStdString();
    }
    // The language outlives the test, and other tests here compare English lines.
    useLanguage(QStringLiteral("en"));
}

// Where each painted text item stands: its baseline start and its width.
class TextExtentEngine : public TextKeepingEngine {
public:
    // Keeps the item instead of drawing it; the extents are all that textsPastTheirRect() needs.
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        items.push_back({at, item.width(), item.text()});
    }
    struct Item {
        QPointF at;
        qreal width;
        QString text;
    };
    std::vector<Item> items;
};

class TextExtentDevice : public FixedDpiPaintDevice {
public:
    explicit TextExtentDevice(QSize size) : FixedDpiPaintDevice(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const in QPaintDevice but has to hand out a pointer to an
    // engine that can be changed.
    mutable TextExtentEngine engine;
};

// The text items painted from inside `rect` that run past its sides.
QStringList textsPastTheirRect(QWidget& widget, const QList<QRect>& rects)
{
    TextExtentDevice device(widget.size());
    widget.render(&device);
    QStringList past;
    for (const TextExtentEngine::Item& item : device.engine.items) {
        for (const QRect& rect : rects) {
            // An item belongs to the rect it starts in. The probe sits 1 px right of the start and
            // 2 px above the baseline, so it falls within the letters and not on an edge. Text
            // that starts in none of the rects is not looked at.
            const bool inside = rect.contains(QPoint(int(item.at.x()) + 1, int(item.at.y()) - 2));
            // QRect::right() is left + width - 1, so the true edge is one further: a tile at 18
            // that is 100 wide has right() 117, and text may run up to 118. On the left, an item
            // at 17.5 still counts as inside through the probe and is then reported.
            if (inside && (item.at.x() < rect.left() || item.at.x() + item.width > rect.right() + 1))
                past << item.text;
        }
    }
    return past;
}

// Every label of the chooser is read whole in every language: the language pills
// ("Français", "Português"), a kind's name and its line, an extra's name and its line stay
// inside their tiles as they are painted, and a step's title and line inside the card's
// margins.
TEST_F(WelcomeChooserTest, EveryLabelStaysInsideItsTileInEveryLanguage)
{
    for (const SupportedLanguage& language : supportedLanguages()) {
        SCOPED_TRACE(language.code);
        useLanguage(QString::fromLatin1(language.code));
        {
            // The block ends the preselection, so makeOnTrade() below builds its chooser without
            // it.
            testing_support::ScopedEnv preselect("VELTRANE_WELCOME_PRESELECT", "futures,ES,review");
            auto review = make();
            QList<QRect> pills;
            for (int k = 0; k < WelcomeChooser::kLanguagePillCount; ++k)
                pills << review->languageRect(k);
            EXPECT_EQ(textsPastTheirRect(*review, pills), QStringList());
        }
        auto trade = makeOnTrade();
        trade->advanceAnimation(200);
        QList<QRect> kinds;
        for (int k = 0; k < kInstrumentKindCount; ++k)
            kinds << trade->tileRect(k);
        EXPECT_EQ(textsPastTheirRect(*trade, kinds), QStringList());
        testing_support::ScopedEnv preselect("VELTRANE_WELCOME_PRESELECT", "futures,ES,extras");
        auto extras = make();
        extras->advanceAnimation(200);
        QList<QRect> tiles;
        for (int k = 0; k < kWelcomeExtraCount; ++k)
            tiles << extras->tileRect(k);
        EXPECT_EQ(textsPastTheirRect(*extras, tiles), QStringList());
        // The title band: 18 px margins on both sides leave 484 of the 520 px.
        const QList<QRect> titles{QRect(18, 34, extras->width() - 36, 38)};
        EXPECT_EQ(textsPastTheirRect(*trade, titles).join(u'|').toStdString(), "");
        EXPECT_EQ(textsPastTheirRect(*extras, titles).join(u'|').toStdString(), "");
    }
    useLanguage(QStringLiteral("en"));
}

// An extra's line must be read whole where the terminal's face runs wider than the one
// measured here: each fits its tile already at 8 pt, a size above the 7 pt floor the
// painter may shrink to.
TEST_F(WelcomeChooserTest, EveryExtrasLineFitsItsTileWithRoomToSpare)
{
    // Declared first, so it runs last, after the locals below are gone, and on whichever way the
    // test ends.
    const auto restoreEnglish = qScopeGuard([] { useLanguage(QStringLiteral("en")); });
    useLanguage(QStringLiteral("de"));
    // Shows that translate() really answers in German; if it handed back the English text, the
    // widths below would be measured on the wrong lines.
    EXPECT_EQ(translate(QStringLiteral("buy and sell volume inside each bar")),
              QStringLiteral("Kauf- und Verkaufsvolumen je Bar"));
    QFont font = panelFont(9, 400);
    // The size has to be set before `metrics` is built: QFontMetrics keeps the font as it was at
    // construction.
    font.setPointSizeF(8.0);
    const QFontMetrics metrics(font);
    for (const SupportedLanguage& language : supportedLanguages()) {
        useLanguage(QString::fromLatin1(language.code));
        testing_support::ScopedEnv preselect("VELTRANE_WELCOME_PRESELECT", "futures,ES,extras");
        auto extras = make();
        for (int k = 0; k < kWelcomeExtraCount; ++k) {
            const QString line = translate(QString::fromLatin1(welcomeExtras()[k].subLabel));
            // The painter keeps 4 px clear at each side of the tile.
            EXPECT_LE(metrics.horizontalAdvance(line), extras->tileRect(k).width() - 8)
                << language.code << ": " << line.toStdString();
        }
    }
}

// A row of picks longer than the review card ends in an ellipsis at the card's edge; a row
// that fits shows every pick whole.
TEST_F(WelcomeChooserTest, ChipsPastTheReviewCardEndInAnEllipsis)
{
    const auto restoreEnglish = qScopeGuard([] { useLanguage(QStringLiteral("en")); });
    const QString ellipsis(QChar(0x2026));
    const struct {
        const char* language;
        const char* preselect;
        bool cut;
    } cases[] = {
        {"fr", "forex,EUR/USD,GBP/USD,USD/JPY,AUD/USD,USD/CAD,EUR/JPY,review", true},
        {"de", "forex,EUR/USD,GBP/USD,USD/JPY,AUD/USD,USD/CAD,EUR/JPY,review", true},
        {"de", "stocks,US,EUROPE,CHINA,MOMENTUM,review", false},
        {"de", "futures,ES,NQ,review", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.preselect);
        useLanguage(QString::fromLatin1(c.language));
        testing_support::ScopedEnv preselect("VELTRANE_WELCOME_PRESELECT", c.preselect);
        auto chooser = make();
        const QStringList items = paintedTexts(*chooser);
        // The ellipsis may close a chip or stand by itself, so each item's ending is checked.
        const bool endsInEllipsis =
            std::any_of(items.begin(), items.end(), [&](const QString& text) { return text.endsWith(ellipsis); });
        EXPECT_EQ(endsInEllipsis, c.cut) << items.join(u'|').toStdString();
        // 92 + 400 reaches below the 380 px chooser, so the rect limits text only at its sides and
        // top.
        const QList<QRect> card{QRect(18, 92, chooser->width() - 36, 400)};
        EXPECT_EQ(textsPastTheirRect(*chooser, card), QStringList());
    }
}

TEST_F(WelcomeChooserTest, TradeContinueIsSubduedAndTheGreetingDrawsItsRing)
{
    auto chooser = makeOnTrade();
    chooser->advanceAnimation(40);
    QImage image = testing_support::renderWidget(*chooser);
    // The subdued fill goes with advance() doing nothing on Trade; on Review the same spot has the
    // accent colour.
    EXPECT_EQ(pixelAt(image, chooser->continueRect().topLeft() + QPoint(3, 3)), uiPalette().raisedBackground);

    auto greeting = make();
    greeting->advanceAnimation(60);
    image = testing_support::renderWidget(*greeting);
    // The ring's top sits at 12 o'clock of its square, 94 px above the centre.
    const QRect top(260 - 4, 190 - 94 - 2, 9, 5);
    EXPECT_TRUE(testing_support::holdsColour(image, top, uiPalette().accent) ||
                testing_support::holdsColour(image, top, uiPalette().accentHover));
}

} // namespace
} // namespace veltrane
