// The chart's right-click menu, read through its actions: texts, checked and enabled
// states, and what choosing an entry does to the chart or which signal it sends.
#include "ChartMenuProbe.h"
#include "ChartOwnerFixture.h"
#include "DrawingTestSupport.h"
#include "GuiThreadWorkRecorder.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartCrosshairReadout.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/SymbolSearchDialog.h"
#include "marketdata/Symbols.h"
#include "services/SettingsBehind.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <functional>

namespace veltrane {
namespace {

using testing_support::chartShownViewport;
using testing_support::BarSeries;
using testing_support::kChartNowMs;

// Labels hold characters outside ASCII, such as the ellipsis in "Set Symbol…", so the literals are
// decoded as UTF-8. A Latin-1 conversion would give texts that match no action.
QString menuText(const char* text)
{
    return QString::fromUtf8(text);
}

QStringList menuTexts(const QMenu& menu)
{
    return testing_support::chartMenuTexts(menu);
}

// The path names one entry per level, submenus first. Tests take null to mean that the entry is
// absent. In calls such as actionAt(*menuAt(...), ...)->trigger() the temporary menu lives until
// the end of the full expression, so the action is still valid when it is triggered.
QAction* actionAt(const QMenu& menu, const QStringList& path)
{
    return testing_support::chartMenuActionAt(menu, path);
}

// Null stands for both a missing entry and an entry without a submenu, so a test for absence can
// compare with nullptr directly.
QMenu* submenu(const QMenu& menu, const QString& text)
{
    QAction* action = actionAt(menu, {text});
    return action ? action->menu() : nullptr;
}

// Answers the modal prompts that open next, one step per prompt: the step fills the
// dialog's input and returns whether to accept it.
using PromptStep = std::function<bool(QDialog&)>;
// Call this before triggering the action: a modal prompt blocks the trigger in its own event loop,
// and the zero timer fires inside that loop. The steps are captured by value because this function
// returns before the timer runs.
void answerPrompts(QList<PromptStep> steps, int triesLeft = 50)
{
    QTimer::singleShot(0, [steps, triesLeft]() mutable {
        // Each answered step arms the next round, so the round after the last step arrives here
        // with nothing left and ends the chain.
        if (steps.isEmpty())
            return;
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // A prompt that is not up yet is looked for again on a later turn of the event loop,
            // up to 50 more times by default. After that the remaining steps are dropped without a
            // failure here; the test's own checks have to notice that no answer was given.
            if (triesLeft > 0)
                answerPrompts(steps, triesLeft - 1);
            return;
        }
        const PromptStep step = steps.takeFirst();
        const bool accept = step(*dialog);
        // The next step is armed with a full count of tries while this dialog is still open. Its
        // timer then fires in the loop of the following prompt, if one opens, or keeps looking for
        // it.
        answerPrompts(steps);
        accept ? dialog->accept() : dialog->reject();
    });
}

// The title is written while the prompt is open, so the pointed-to string must outlive it. A
// dialog without a double spin box is still accepted, unchanged; the caller's check of the
// resulting timeframe is what reveals a prompt of the wrong kind.
PromptStep setDouble(double value, QString* title = nullptr)
{
    return [value, title](QDialog& d) {
        if (title)
            *title = d.windowTitle();
        if (auto* box = d.findChild<QDoubleSpinBox*>())
            box->setValue(value);
        return true;
    };
}

PromptStep setInt(int value)
{
    return [value](QDialog& d) {
        if (auto* box = d.findChild<QSpinBox*>())
            box->setValue(value);
        return true;
    };
}

PromptStep setText(const QString& text, QString* initial = nullptr)
{
    return [text, initial](QDialog& d) {
        if (auto* edit = d.findChild<QLineEdit*>()) {
            // The suggested text has to be read before setText below replaces it.
            if (initial)
                *initial = edit->text();
            edit->setText(text);
        }
        return true;
    };
}

// False makes answerPrompts reject the dialog, as pressing Cancel would.
PromptStep cancelPrompt()
{
    return [](QDialog&) { return false; };
}

class ChartContextMenuTest : public testing_support::ChartOwnerFixture {
protected:
    // A shown one-minute ES chart with 50 bars ending a minute ago.
    ChartCanvasV3& shownChart(const QString& timeframe = QStringLiteral("1m"), BarSeries series = BarSeries{})
    {
        // The timeframe is set before the bars are loaded, and the frames are settled last,
        // because the helpers below read the plot geometry and price mapping of the chart handed
        // out here.
        ChartCanvasV3& c = makeShownRasterChart(QSize(572, 400));
        c.setTimeframe(timeframe);
        loadBars(series);
        settleFrames(c);
        return c;
    }

    // Truncated to whole pixels, since a menu opens at a QPoint. Tests that need the pointer's
    // price compute it from this same pixel, so their expected price and the menu's come from one
    // position.
    QPoint plotCentre() const
    {
        const ChartPlotGeometry plot = chart->parts().plotGeometry;
        return {int(plot.left + plot.width / 2), int(plot.top + plot.height / 2)};
    }

    // A point over the bar (in the plot's middle height).
    QPoint overBar(int64_t bar) const
    {
        // Scans whole pixels from left to right and returns the first one that maps to the bar,
        // which is the leftmost such pixel and not the bar's middle.
        const ChartPlotGeometry plot = chart->parts().plotGeometry;
        const int y = int(plot.top + plot.height / 2);
        for (int x = int(plot.left); x <= int(plot.left + plot.width); ++x)
            if (ChartCrosshairReadout::barAtX(ChartAxesFrame::of(chart->parts(), chart->rect()), float(x)) == bar)
                return {x, y};
        // ADD_FAILURE records the failure without leaving the function; a fatal assertion would
        // not compile here, as the function returns a value. The caller goes on with the point (0,
        // 0).
        ADD_FAILURE() << "bar " << bar << " not in view";
        return {};
    }

    // Fills a menu without showing it, so no event loop runs and the actions can be inspected and
    // triggered directly. The caller owns the menu and must keep it for as long as it uses an
    // action or submenu from it. Tests build a fresh one after changing the chart.
    std::unique_ptr<QMenu> menuAt(const QPoint& pos)
    {
        auto menu = std::make_unique<QMenu>();
        chart->buildContextMenu(*menu, pos);
        return menu;
    }

    // Reads the stored time as seconds, which holds for the bars loaded here; the cast drops any
    // fraction of a second before the scaling to milliseconds.
    int64_t barMs(int64_t bar) const { return int64_t(chart->barAt(bar)[chart_slot::kTime]) * 1000; }
};

TEST_F(ChartContextMenuTest, OrderEntriesFollowThePointerPriceAgainstTheLastTrade)
{
    ChartCanvasV3& c = shownChart();
    c.steer().tradingLines.setClickTrading(true);
    const QPoint at = plotCentre();
    // The price offered is the one placed: the pointer's, on the instrument's tick.
    const double tick = tickSizeForSymbol(c.symbol());
    // With the ES tick of 0.25, a pointer at 5001.37 is 20005.48 ticks, which rounds to 20005
    // ticks or 5001.25. The labels and the signals below are both expected to carry this rounded
    // price.
    const double p = std::round(c.priceAtY(float(at.y())) / tick) * tick;
    // Keeps the last trade at p - 1, used by the second case, a positive price.
    ASSERT_GT(p, 10);
    const QString text = formatPriceForSymbol(p, c.symbol());
    struct Case {
        const char* name;
        double last;
        QStringList first;
        bool buyStop;
        bool sellStop;
    };
    // Below the last trade a buy rests as a limit and a sell as a stop; above it the roles swap.
    // At exactly the last trade neither side is offered and the menu starts with the symbol entry.
    // The two flags are the expected stop argument of the buy and the sell signal.
    const Case cases[] = {
        {"pointer below the last trade",
         p + 1.0,
         {menuText("Buy limit @ ") + text, menuText("Sell stop @ ") + text, menuText("--")},
         false,
         true},
        {"pointer above the last trade",
         p - 1.0,
         {menuText("Buy stop @ ") + text, menuText("Sell limit @ ") + text, menuText("--")},
         true,
         false},
        {"pointer at the last trade", p, {menuText("Set Symbol…")}, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.setLastTrade(c.symbol(), k.last, 1, true);
        // Confirms that the chart took the trade; otherwise the menu would be judged against the
        // price of the case before.
        ASSERT_DOUBLE_EQ(c.parts().liveFeed.lastPrice, k.last);
        const auto menu = menuAt(at);
        EXPECT_EQ(menuTexts(*menu).mid(0, k.first.size()), k.first);
        // The case at the last trade has no order entries. Without this skip, the triggers below
        // would run whatever entries come first, beginning with the symbol search.
        if (k.first.size() < 3)
            continue;
        QSignalSpy orders(&c, &ChartCanvasV3::chartOrderRequested);
        menu->actions().at(0)->trigger();
        menu->actions().at(1)->trigger();
        ASSERT_EQ(orders.size(), 2);
        // The arguments are symbol, buy or sell, price and stop or limit. The price must equal p
        // exactly, so the chart has to reach it by the same rounding as above.
        EXPECT_EQ(orders.at(0), (QVariantList{menuText("ES"), true, p, k.buyStop}));
        EXPECT_EQ(orders.at(1), (QVariantList{menuText("ES"), false, p, k.sellStop}));
    }

    // The last trade goes back to p + 1, which offered orders in the first case, so their absence
    // now comes from the switch alone.
    c.steer().tradingLines.setClickTrading(false);
    c.setLastTrade(c.symbol(), p + 1.0, 1, true);
    EXPECT_EQ(menuTexts(*menuAt(at)).value(0), menuText("Set Symbol…")) << "a chart without trading offers no orders";
}

TEST_F(ChartContextMenuTest, OrderEntriesOfferThePriceOnTheInstrumentsTickThatTheyPlace)
{
    // Closes starting near 9 bring the pointer prices from 9.5 to 10 into view. The last trade at
    // 15 lies above all of them, so the first entry is a buy limit in each case.
    BarSeries cheap;
    cheap.firstClose = 9.0;
    ChartCanvasV3& c = shownChart(QStringLiteral("1m"), cheap);
    c.steer().tradingLines.setClickTrading(true);
    c.setLastTrade(c.symbol(), 15.0, 1, true);
    // The tick is 0.25. A pointer at 9.5833 is 38.33 ticks and goes down to 38, or 9.50; one at
    // 9.6667 is 38.67 ticks and goes up to 39, or 9.75.
    const struct {
        const char* name;
        double pointer;
        double placed;
        const char* label;
    } cases[] = {
        {"on the tick", 9.5, 9.5, "Buy limit @ 9.50"},
        {"a third of a tick above", 9.5 + 0.25 / 3, 9.5, "Buy limit @ 9.50"},
        {"two thirds of a tick above", 9.5 + 0.5 / 3, 9.75, "Buy limit @ 9.75"},
        {"at ten", 10.0, 10.0, "Buy limit @ 10.00"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The price is mapped to the nearest pixel, so the menu sees a price slightly off the one
        // in the table. The offsets of a third and two thirds of a tick stay clear of the halfway
        // point, where such a shift could change the rounding.
        const QPoint at(plotCentre().x(), int(std::lround(chartShownViewport(c).priceToY(k.pointer))));
        const auto menu = menuAt(at);
        ASSERT_EQ(menuTexts(*menu).value(0), menuText(k.label));
        QSignalSpy orders(&c, &ChartCanvasV3::chartOrderRequested);
        menu->actions().at(0)->trigger();
        ASSERT_EQ(orders.size(), 1);
        EXPECT_DOUBLE_EQ(orders.at(0).at(2).toDouble(), k.placed);
    }
}

TEST_F(ChartContextMenuTest, TimeframeMenuChecksTheEntryOfTheCurrentId)
{
    ChartCanvasV3& c = shownChart();
    struct Case {
        const char* id;
        QStringList checkedPath;
        QString rangeText;
        bool rangeCheckable;
        QString minutesText;
    };
    // A size with its own preset checks that preset and leaves the prompt entry bare: R2 checks "2
    // Range". A range or minute size without a preset is shown in the prompt's text and checked
    // there, as for R3 and 45m. RX has no number to show and T750 has no preset, so neither checks
    // an entry. The doubled ampersand is how Qt writes a literal one in a menu text.
    const Case cases[] = {
        {"R3", {menuText("Range… (3)")}, menuText("Range… (3)"), true, menuText("Minutes…")},
        {"R2", {menuText("2 Range")}, menuText("Range…"), false, menuText("Minutes…")},
        {"RX", {}, menuText("Range…"), false, menuText("Minutes…")},
        {"T500", {menuText("Tick Bars"), menuText("500 tick")}, menuText("Range…"), false, menuText("Minutes…")},
        {"T750", {}, menuText("Range…"), false, menuText("Minutes…")},
        {"45m", {menuText("Minutes… (45)")}, menuText("Range…"), false, menuText("Minutes… (45)")},
        {"5m", {menuText("5m")}, menuText("Range…"), false, menuText("Minutes…")},
        {"PF2x3",
         {menuText("Point && Figure"), menuText("Box 2 (rev 3)")},
         menuText("Range…"),
         false,
         menuText("Minutes…")},
        {"S15", {menuText("Second Bars"), menuText("15s")}, menuText("Range…"), false, menuText("Minutes…")},
        {"K4", {menuText("Renko"), menuText("Brick 4")}, menuText("Range…"), false, menuText("Minutes…")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        c.setTimeframe(menuText(k.id));
        const auto menu = menuAt(plotCentre());
        QMenu* tf = submenu(*menu, menuText("Timeframe"));
        ASSERT_NE(tf, nullptr);
        QStringList checked;
        // A std::function, because the lambda has to call itself for submenus. It walks the whole
        // timeframe tree, so a second check mark left anywhere would appear in the list. A checked
        // leaf is recorded with its path, such as "Tick Bars > 500 tick"; an action that opens a
        // submenu is descended into and not tested itself.
        const std::function<void(const QMenu&, QStringList)> collect = [&](const QMenu& m, QStringList prefix) {
            for (QAction* action : m.actions()) {
                if (action->menu())
                    collect(*action->menu(), prefix + QStringList{action->text()});
                else if (action->isChecked())
                    checked << (prefix + QStringList{action->text()}).join(menuText(" > "));
            }
        };
        collect(*tf, {});
        // At most one path is expected; an empty one means that no entry in the tree may be
        // checked.
        EXPECT_EQ(checked, k.checkedPath.isEmpty() ? QStringList{} : QStringList{k.checkedPath.join(menuText(" > "))});
        QAction* range = actionAt(*tf, {k.rangeText});
        ASSERT_NE(range, nullptr);
        // The range prompt becomes checkable only while it carries the current size. In the other
        // cases it must not even be checkable, which is stricter than being unchecked.
        EXPECT_EQ(range->isCheckable(), k.rangeCheckable);
        EXPECT_NE(actionAt(*tf, {k.minutesText}), nullptr);
        const QAction* tick = actionAt(*tf, {menuText("Tick Bars"), menuText("Tick…")});
        ASSERT_NE(tick, nullptr);
        EXPECT_FALSE(tick->isCheckable()) << "the prompt entries are never checked";
    }
}

TEST_F(ChartContextMenuTest, PresetEntriesSetTheirTimeframeIds)
{
    ChartCanvasV3& c = shownChart();
    // All cases run on one chart, and no id equals the one set before it, starting from 1m. An
    // entry that did nothing would therefore leave the earlier id and fail. The point and figure
    // id joins both numbers: box 1 with reversal 3 gives PF1x3.
    const struct {
        QStringList path;
        const char* id;
    } cases[] = {
        {{menuText("Timeframe"), menuText("15m")}, "15m"},
        {{menuText("Timeframe"), menuText("4 Range")}, "R4"},
        {{menuText("Timeframe"), menuText("Tick Bars"), menuText("1500 tick")}, "T1500"},
        {{menuText("Timeframe"), menuText("Second Bars"), menuText("30s")}, "S30"},
        {{menuText("Timeframe"), menuText("Renko"), menuText("Brick 2")}, "K2"},
        {{menuText("Timeframe"), menuText("Point && Figure"), menuText("Box 1 (rev 3)")}, "PF1x3"},
        {{menuText("Timeframe"), menuText("1D")}, "1D"},
    };
    for (const auto& k : cases) {
        const auto menu = menuAt(plotCentre());
        QAction* action = actionAt(*menu, k.path);
        ASSERT_NE(action, nullptr) << k.id;
        action->trigger();
        EXPECT_EQ(c.parts().identity.timeframe, menuText(k.id));
    }
}

TEST_F(ChartContextMenuTest, JumpToDateIsEnabledOnlyForTimeframesWithALength)
{
    ChartCanvasV3& c = shownChart();
    // Minutes, hours and days can be jumped to. Second bars are expected to be off together with
    // the tick, range, renko and point and figure ids, even though S5 is counted in seconds. The
    // entry stays in the menu and is merely disabled, so finding it must succeed in each case.
    const struct {
        const char* id;
        bool enabled;
    } cases[] = {{"VOL", false},   {"S5", false}, {"T500", false}, {"K1", false}, {"R1", false},
                 {"PF1x3", false}, {"1m", true},  {"1h", true},    {"1D", true}};
    for (const auto& k : cases) {
        c.setTimeframe(menuText(k.id));
        const auto menu = menuAt(plotCentre());
        QAction* jump = actionAt(*menu, {menuText("Timeframe"), menuText("Jump to date…")});
        ASSERT_NE(jump, nullptr) << k.id;
        EXPECT_EQ(jump->isEnabled(), k.enabled) << k.id;
    }
}

TEST_F(ChartContextMenuTest, CustomBarPromptsSetTheIdOfTheirAnswer)
{
    ChartCanvasV3& c = shownChart();
    struct Case {
        const char* name;
        QStringList path;
        QList<PromptStep> steps;
        const char* id;
    };
    QString rangeTitle;
    // The order matters, since the cases share a chart. The cancelled reversal expects PF0.5x2
    // because the case before it set that id, and the 1440 case looks for "Minutes… (45)" because
    // 45m is current by then. Point and figure asks twice, box first; cancelling the second prompt
    // must also discard the accepted box of 2. An answer of 1440 minutes stays 1440m and does not
    // turn into 1D.
    const Case cases[] = {
        {"range 2.5", {menuText("Timeframe"), menuText("Range…")}, {setDouble(2.5, &rangeTitle)}, "R2.5"},
        {"renko 1", {menuText("Timeframe"), menuText("Renko"), menuText("Renko…")}, {setDouble(1)}, "K1"},
        {"p&f 0.5 x 2",
         {menuText("Timeframe"), menuText("Point && Figure"), menuText("P && F…")},
         {setDouble(0.5), setInt(2)},
         "PF0.5x2"},
        {"cancelled reversal",
         {menuText("Timeframe"), menuText("Point && Figure"), menuText("P && F…")},
         {setDouble(2), cancelPrompt()},
         "PF0.5x2"},
        {"minutes 45", {menuText("Timeframe"), menuText("Minutes…")}, {setInt(45)}, "45m"},
        {"minutes 1440", {menuText("Timeframe"), menuText("Minutes… (45)")}, {setInt(1440)}, "1440m"},
        {"tick 750", {menuText("Timeframe"), menuText("Tick Bars"), menuText("Tick…")}, {setInt(750)}, "T750"},
        {"seconds 10", {menuText("Timeframe"), menuText("Second Bars"), menuText("Seconds…")}, {setInt(10)}, "S10"},
        {"cancelled seconds",
         {menuText("Timeframe"), menuText("Second Bars"), menuText("Seconds…")},
         {cancelPrompt()},
         "S10"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto menu = menuAt(plotCentre());
        QAction* action = actionAt(*menu, k.path);
        ASSERT_NE(action, nullptr);
        // Armed first, because trigger() does not return until the prompts are closed.
        answerPrompts(k.steps);
        action->trigger();
        EXPECT_EQ(c.parts().identity.timeframe, menuText(k.id));
    }
    EXPECT_EQ(rangeTitle, menuText("Range bars"));
}

// A range, brick or box size is a price distance: it steps on the chart's tick and a typed
// size lands on the nearest tick.
TEST_F(ChartContextMenuTest, BarSizePromptsStepOnTheChartsTick)
{
    ChartCanvasV3& c = shownChart();
    struct Case {
        const char* symbol;
        const char* typed;
        double tick;
        const char* id;
    };
    // Each typed size is divided by the tick and rounded: for ES 2.3 / 0.25 = 9.2, so 9 ticks or
    // 2.25; for ZN 0.05 × 64 = 3.2, so 3/64 or 0.046875; for BTC-PERP 2.3 / 0.5 = 4.6, so 5 ticks
    // or 2.5. The 6J size is so small that its id uses exponent notation.
    const Case cases[] = {
        {"ES", "2.3", 0.25, "R2.25"},
        {"ZN", "0.05", 1.0 / 64, "R0.046875"},
        {"6E", "0.00027", 0.00005, "R0.00025"},
        {"6J", "0.0000027", 0.0000005, "R2.5e-06"},
        {"CL", "0.034", 0.01, "R0.03"},
        {"BTC-PERP", "2.3", 0.5, "R2.5"},
    };
    // Supplies the tick of 0.5 for this symbol and has to come before the loop that uses it. The
    // catalogue is one shared instance, so forget() at the end keeps the record from reaching
    // later tests.
    InstrumentCatalogue::instance().noteMasterRecord(QStringLiteral("BTC-PERP"), 0.5);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.symbol);
        c.setSymbol(QString::fromLatin1(k.symbol));
        // Goes back to a timeframe without a range. After the previous case the entry would show
        // its size, as in "Range… (2.25)", and the path below would not find it.
        c.setTimeframe(QStringLiteral("1m"));
        const auto menu = menuAt(plotCentre());
        QAction* action = actionAt(*menu, {menuText("Timeframe"), menuText("Range…")});
        ASSERT_NE(action, nullptr);
        double step = 0;
        answerPrompts({[&](QDialog& d) {
            auto* box = d.findChild<QDoubleSpinBox*>();
            // Rejecting leaves step at 0 and the timeframe at 1m, so both checks after the trigger
            // fail.
            if (!box)
                return false;
            step = box->singleStep();
            // The size is typed into the inner line edit, not set with setValue, so that the box's
            // own reading of text is covered. interpretText makes it turn the text into a value at
            // once, before the dialog is accepted.
            box->findChild<QLineEdit*>()->setText(QString::fromLatin1(k.typed));
            box->interpretText();
            return true;
        }});
        action->trigger();
        EXPECT_DOUBLE_EQ(step, k.tick);
        EXPECT_EQ(c.parts().identity.timeframe, QString::fromLatin1(k.id));
    }
    InstrumentCatalogue::instance().forget();
}

TEST_F(ChartContextMenuTest, JumpToDateStartsAtTheFirstShownBarsDateAndRefusesOtherText)
{
    ChartCanvasV3& c = shownChart();
    QSignalSpy failed(&c, &ChartCanvasV3::jumpToDateFailed);
    QString initial;
    // One prompt serves two checks: the suggested date is captured in initial, then replaced by
    // text that is not in the expected form. The refusal must come through the signal.
    answerPrompts({setText(menuText("5 March"), &initial)});
    actionAt(*menuAt(plotCentre()), {menuText("Timeframe"), menuText("Jump to date…")})->trigger();
    EXPECT_EQ(initial, menuText("2026-03-05"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), menuText("Use YYYY-MM-DD."));
    EXPECT_EQ(c.parts().history.jumpMs(), 0) << "the view does not move";

    // The same date with a space on each side has to be read as a date.
    answerPrompts({setText(menuText(" 2026-03-05 "))});
    actionAt(*menuAt(plotCentre()), {menuText("Timeframe"), menuText("Jump to date…")})->trigger();
    // Starts at 1 because entry 0 is the refusal of "5 March". Later failures are allowed as long
    // as they are not about the format: the date may be read well and the jump still fail for
    // another reason.
    for (qsizetype i = 1; i < failed.size(); ++i)
        EXPECT_NE(failed.at(i).at(0).toString(), menuText("Use YYYY-MM-DD.")) << "a trimmed date is read";
    // Either a jump is pending or a further failure was reported. If neither holds, the date was
    // dropped silently.
    EXPECT_TRUE(c.parts().history.jumpMs() != 0 || failed.size() > 1) << "the date went to the jump";
}

TEST_F(ChartContextMenuTest, SwitchEntriesDriveTheChartsState)
{
    ChartCanvasV3& c = shownChart();
    // Builds a new menu for each choice, so each one starts from the state left by the last. The
    // assertion inside leaves just this lambda; the test itself goes on to its next check.
    const auto choose = [&](const QStringList& path) {
        const auto menu = menuAt(plotCentre());
        QAction* action = actionAt(*menu, path);
        ASSERT_NE(action, nullptr) << path.join(menuText(" > ")).toStdString();
        action->trigger();
    };
    choose({menuText("Chart Type"), menuText("Baseline")});
    EXPECT_EQ(c.parts().seriesPainter.chartType(), 3);
    choose({menuText("Candle Style"), menuText("Climax Bodies")});
    EXPECT_EQ(c.parts().seriesPainter.candleStyle(), 3);
    choose({menuText("Link Group"), menuText("Green")});
    EXPECT_EQ(c.parts().identity.linkTag(), 2);
    choose({menuText("Price Scale"), menuText("Logarithmic")});
    EXPECT_EQ(c.parts().plotGeometry.scaleMode, 1);
    choose({menuText("Price Scale"), menuText("Invert Scale")});
    EXPECT_TRUE(c.parts().plotGeometry.inverted);
    choose({menuText("Lock Price Scale")});
    EXPECT_TRUE(c.priceScaleLocked());
    choose({menuText("Area Fill")});
    EXPECT_TRUE(c.parts().seriesPainter.areaFill());

    // A single menu has to show all the earlier choices together, which proves that no later
    // choice undid one before it. Candles must be unchecked, as the chart has one type at a time.
    const auto menu = menuAt(plotCentre());
    EXPECT_TRUE(actionAt(*menu, {menuText("Chart Type"), menuText("Baseline")})->isChecked());
    EXPECT_FALSE(actionAt(*menu, {menuText("Chart Type"), menuText("Candles")})->isChecked());
    EXPECT_TRUE(actionAt(*menu, {menuText("Link Group"), menuText("Green")})->isChecked());
    EXPECT_TRUE(actionAt(*menu, {menuText("Price Scale"), menuText("Logarithmic")})->isChecked());
    EXPECT_TRUE(actionAt(*menu, {menuText("Price Scale"), menuText("Invert Scale")})->isChecked());
    EXPECT_TRUE(actionAt(*menu, {menuText("Lock Price Scale")})->isChecked());
    EXPECT_TRUE(actionAt(*menu, {menuText("Area Fill")})->isChecked());

    // Choosing the same entry again switches it back, while the link group is cleared through its
    // own "None" entry with tag 0.
    choose({menuText("Price Scale"), menuText("Invert Scale")});
    EXPECT_FALSE(c.parts().plotGeometry.inverted);
    choose({menuText("Link Group"), menuText("None")});
    EXPECT_EQ(c.parts().identity.linkTag(), 0);
}

TEST_F(ChartContextMenuTest, ResetViewGoesBackToTheDefaultView)
{
    ChartCanvasV3& c = shownChart();
    // The two calls put the chart in states that the entry must treat differently: the price lock
    // has to be released, the kinetic scroll has to keep running.
    c.setPriceScaleLocked(true);
    c.steer().timeScale.startKinetic(40);
    actionAt(*menuAt(plotCentre()), {menuText("Reset View")})->trigger();
    EXPECT_FALSE(c.priceScaleLocked());
    EXPECT_EQ(c.parts().timeScale.view().firstBar, 0u);
    EXPECT_EQ(c.parts().timeScale.view().barCount, ChartCanvasV3::kDefaultViewBars);
    EXPECT_EQ(c.parts().timeScale.view().barSpacing, 0.0f);
    EXPECT_DOUBLE_EQ(c.parts().priceScale.scaleFactor(), 1.0);
    EXPECT_TRUE(c.parts().timeScale.isKineticActive()) << "unlike resetView, a running scroll is left alone";
    EXPECT_TRUE(c.parts().framePump.dirty());
}

TEST_F(ChartContextMenuTest, AppearanceChecksTheOverrideInForce)
{
    ChartCanvasV3& c = shownChart();
    EXPECT_EQ(submenu(*menuAt(plotCentre()), menuText("Appearance")), nullptr) << "nobody keeps an override";
    // Nothing reads this spy's count. It is here as a receiver of the signal: the submenu was
    // absent above while no one was connected, and the cases below need it to be present.
    QSignalSpy selected(&c, &ChartCanvasV3::themeOverrideSelected);
    const struct {
        const char* id;
        const char* checked;
    } cases[] = {{"", "Use Global Theme"}, {"custom", "Customize This Chart…"}, {"crt", "CRT Phosphor"}};
    for (const auto& k : cases) {
        c.setThemeOverrideId(menuText(k.id));
        const auto menu = menuAt(plotCentre());
        QMenu* appearance = submenu(*menu, menuText("Appearance"));
        ASSERT_NE(appearance, nullptr);
        // Collects all checked entries, so a second one left checked beside the expected one would
        // fail too.
        QStringList checked;
        for (QAction* action : appearance->actions())
            if (action->isChecked())
                checked << action->text();
        EXPECT_EQ(checked, QStringList{menuText(k.checked)}) << k.id;
    }
}

TEST_F(ChartContextMenuTest, CompareMenuOffersClearAndSpreadOnlyWithACompareSymbol)
{
    ChartCanvasV3& c = shownChart();
    // Kept in a variable because the submenu pointer is used in several statements; a temporary
    // menu would be destroyed at the end of the first one.
    const auto plain = menuAt(plotCentre());
    QMenu* compare = submenu(*plain, menuText("Compare"));
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(menuTexts(*compare),
              (QStringList{menuText("Compare With…"), menuText("--"), menuText("Spread Pane (A-B)")}));
    // Without a compare symbol the spread entry stays visible but disabled, while the clear entry
    // is left out altogether.
    EXPECT_FALSE(actionAt(*compare, {menuText("Spread Pane (A-B)")})->isEnabled());

    // Given in lower case; the entries below must show it as NQ.
    c.setCompareSymbol(menuText("nq"));
    const auto menu = menuAt(plotCentre());
    compare = submenu(*menu, menuText("Compare"));
    EXPECT_EQ(menuTexts(*compare),
              (QStringList{menuText("Compare With… (NQ)"), menuText("Clear Compare (NQ)"), menuText("--"),
                           menuText("Spread Pane (A-B)")}));
    EXPECT_TRUE(actionAt(*compare, {menuText("Compare With… (NQ)")})->isChecked());
    // Spread is chosen before clearing, since clearing takes away the symbol it depends on. Both
    // actions come from the menu built while NQ was set.
    actionAt(*compare, {menuText("Spread Pane (A-B)")})->trigger();
    EXPECT_TRUE(c.parts().compare.isSpread());
    actionAt(*compare, {menuText("Clear Compare (NQ)")})->trigger();
    EXPECT_TRUE(c.parts().compare.symbol().isEmpty());
}

TEST_F(ChartContextMenuTest, FilmModeLeavesOutTheEntriesAboutOtherMarketsAndWindows)
{
    ChartCanvasV3& c = shownChart();
    // Click trading, a last trade one point above the pointer and receivers for the two signals
    // create the conditions for the optional entries. The empty lambdas suffice, because being
    // connected is what counts.
    c.steer().tradingLines.setClickTrading(true);
    c.setLastTrade(c.symbol(), c.priceAtY(float(plotCentre().y())) + 1.0, 1, true);
    QObject receiver;
    QObject::connect(&c, &ChartCanvasV3::filmRoomRequested, &receiver, [] {});
    QObject::connect(&c, &ChartCanvasV3::patternMemoryRequested, &receiver, [] {});
    const QStringList live = menuTexts(*menuAt(plotCentre()));
    // Shows that the entries are there in the normal mode first; without this, their absence below
    // could have another cause.
    for (const char* entry : {"Set Symbol…", "Timeframe", "Link Group", "Compare", "Drawings", "Replay From Here",
                              "What Happened Last Time?"})
        EXPECT_TRUE(live.contains(menuText(entry))) << entry;

    c.setChromeLocked(true);
    const QStringList film = menuTexts(*menuAt(plotCentre()));
    // Chart Type in first place shows that the order entries are gone as well as the symbol entry,
    // although click trading is still on.
    EXPECT_EQ(film.value(0), menuText("Chart Type"));
    for (const char* entry : {"Set Symbol…", "Timeframe", "Link Group", "Compare", "Drawings", "Replay From Here",
                              "What Happened Last Time?"})
        EXPECT_FALSE(film.contains(menuText(entry))) << entry;
    EXPECT_TRUE(film.contains(menuText("Autopsy This Bar…")));
    EXPECT_EQ(c.clearAllDrawings(), 0);
}

TEST_F(ChartContextMenuTest, ViewEntriesComeInTheirOrderWithTheSnapshotShortcut)
{
    shownChart();
    // A point above and to the left of the widget, so no entry about a price or a bar applies.
    const QStringList texts = menuTexts(*menuAt(QPoint(-5, -5)));
    // Compared with the end of the list, so an extra entry after the snapshot fails too. Qt shows
    // the part of a menu text after a tab in the shortcut column.
    const QStringList tail{menuText("--"),          menuText("Area Fill"),
                           menuText("Price Scale"), menuText("Lock Price Scale"),
                           menuText("Reset View"),  menuText("Copy Snapshot\tF8")};
    EXPECT_EQ(texts.mid(texts.size() - tail.size()), tail) << "nothing under a pointer outside the plot";
    EXPECT_EQ(menuTexts(*submenu(*menuAt(QPoint(-5, -5)), menuText("Price Scale"))),
              (QStringList{menuText("Linear"), menuText("Logarithmic"), menuText("Percent"), menuText("Indexed"),
                           menuText("--"), menuText("Invert Scale")}));
}

TEST_F(ChartContextMenuTest, HideTrendPanelComesWithTheTrendStudyAndIsStored)
{
    ChartCanvasV3& c = shownChart();
    // The entry must be missing first, so that its later appearance can be put down to the study.
    EXPECT_EQ(actionAt(*menuAt(plotCentre()), {menuText("Hide Trend Panel")}), nullptr);
    ASSERT_NE(c.addStudy(menuText("trendarchitect")), 0u);
    const auto menu = menuAt(plotCentre());
    QAction* hide = actionAt(*menu, {menuText("Hide Trend Panel")});
    ASSERT_NE(hide, nullptr);
    EXPECT_FALSE(hide->isChecked());
    // Stored by the settings writer, never from the GUI thread.
    EXPECT_EQ(testing_support::settingsFileCallsDuring([&] {
        hide->trigger();
    }), 0);
    EXPECT_TRUE(c.parts().trendPanel.hiddenSoFar());
    // The stored value can be read once the background write has finished; reading earlier would
    // race with it.
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(menuText("chart/trend_panel_hidden")).toBool());
    EXPECT_TRUE(actionAt(*menuAt(plotCentre()), {menuText("Hide Trend Panel")})->isChecked());
}

TEST_F(ChartContextMenuTest, AlertEntriesCarryTheirPriceAndSide)
{
    ChartCanvasV3& c = shownChart();
    const QPoint at = plotCentre();
    const double q = c.priceAtY(float(at.y()));
    // Puts the last trade between the levels: the pointer price q and the put wall at q - 3 lie
    // below it, the call wall at q + 5 above it. This decides the last argument of each alert
    // signal.
    c.setLastTrade(c.symbol(), q + 2.0, 1, true);
    c.setGexLevels(
        {{q - 3.0, menuText("PUT WALL"), 1}, {0.0, menuText("GEX FLIP"), 2}, {q + 5.0, menuText("CALL WALL"), 0}});
    const auto menu = menuAt(at);
    const QString alertText = menuText("Alert at ") + formatPriceForSymbol(q, menuText("ES"));
    const QStringList texts = menuTexts(*menu);
    const qsizetype alert = texts.indexOf(alertText);
    ASSERT_GE(alert, 1);
    // Starts one entry before the alert to include the separator that opens the group.
    EXPECT_EQ(texts.mid(alert - 1, 5),
              (QStringList{menuText("--"), alertText, menuText("Alert at a Gamma Level"), menuText("Autopsy This Bar…"),
                           menuText("Price Dossier at %1…").arg(formatPriceForSymbol(q, menuText("ES")))}));
    QMenu* gamma = submenu(*menu, menuText("Alert at a Gamma Level"));
    ASSERT_NE(gamma, nullptr);
    const QStringList gammaTexts = menuTexts(*gamma);
    ASSERT_EQ(gammaTexts.size(), 2);
    // Each level's name and price, then how many of the profile and the book agree.
    EXPECT_TRUE(gammaTexts[0].startsWith(menuText("CALL WALL ") + formatPriceForSymbol(q + 5.0, menuText("ES"))));
    EXPECT_TRUE(gammaTexts[1].startsWith(menuText("PUT WALL ") + formatPriceForSymbol(q - 3.0, menuText("ES"))))
        << "highest first, levels without a price left out";

    QSignalSpy alerts(&c, &ChartCanvasV3::alertAtPriceRequested);
    actionAt(*menu, {alertText})->trigger();
    // The submenu lists the highest price first, so index 0 is the call wall and index 1 the put
    // wall, whatever order setGexLevels received them in.
    gamma->actions().at(0)->trigger();
    gamma->actions().at(1)->trigger();
    ASSERT_EQ(alerts.size(), 3);
    // Unlike an order, an alert carries the pointer's unrounded price q; only its label is
    // formatted for the instrument.
    EXPECT_EQ(alerts.at(0), (QVariantList{menuText("ES"), q, false})) << "below the last trade";
    EXPECT_EQ(alerts.at(1), (QVariantList{menuText("ES"), q + 5.0, true}));
    EXPECT_EQ(alerts.at(2), (QVariantList{menuText("ES"), q - 3.0, false}));

    // With the one level at price 0 left out, the submenu must disappear and not stay behind
    // empty.
    c.setGexLevels({{0.0, menuText("GEX FLIP"), 2}});
    EXPECT_EQ(submenu(*menuAt(at), menuText("Alert at a Gamma Level")), nullptr) << "no level qualifies";
}

TEST_F(ChartContextMenuTest, GammaAlertsBelowTheTimeAxisGetTheirOwnSeparator)
{
    ChartCanvasV3& c = shownChart();
    const ChartPlotGeometry plot = c.parts().plotGeometry;
    c.setGexLevels({{5005.0, menuText("CALL WALL"), 0}});
    // Eight pixels below the plot there is no pointer price, so the plain alert entry is missing.
    // The x stays at the plot's centre, so a bar is still under the pointer and the bar entries
    // remain.
    const QStringList texts = menuTexts(*menuAt(QPoint(plotCentre().x(), int(plot.top + plot.height) + 8)));
    const qsizetype gamma = texts.indexOf(menuText("Alert at a Gamma Level"));
    ASSERT_GE(gamma, 1);
    // The gamma entry stands between two separators here. Inside the plot it follows the plain
    // alert, and the bar entries come after it without a separator.
    EXPECT_EQ(texts.mid(gamma - 1, 4),
              (QStringList{menuText("--"), menuText("Alert at a Gamma Level"), menuText("--"),
                           menuText("Autopsy This Bar…")}));
}

TEST_F(ChartContextMenuTest, ReplayAsksForPaddedWindowsThatNeverReachPastNow)
{
    struct Case {
        const char* name;
        const char* timeframe;
        int64_t stepMs;
        int barsFromEnd;
        int64_t padMs;
    };
    // The last one-minute bar starts at now - 60,000 ms. Its padded end would be 60,000 + 60,000
    // ms later, at now + 60,000, and must be cut to now. The fifth from the end starts at now -
    // 300,000, so its window runs uncut from now - 360,000 to now - 180,000. An hour bar is padded
    // by 900,000 ms, a quarter of its length.
    const Case cases[] = {
        {"a one-minute bar", "1m", 60'000, 5, 60'000},
        {"the last one-minute bar", "1m", 60'000, 1, 60'000},
        {"a one-hour bar", "1h", 3'600'000, 5, 900'000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BarSeries series;
        series.stepMs = k.stepMs;
        // The last bar starts one full step before now, so it ends exactly at now for both
        // timeframes.
        series.lastMs = kChartNowMs - k.stepMs;
        ChartCanvasV3& c = shownChart(menuText(k.timeframe), series);
        QObject receiver;
        QList<QVariantList> asked;
        // The receiver is the connection's context object, so the connection ends with this case
        // and cannot write to its local list afterwards.
        QObject::connect(&c, &ChartCanvasV3::filmRoomRequested, &receiver,
                         [&](const QString& symbol, qint64 from, qint64 to, const QString& line) {
                             asked.append({symbol, from, to, line});
                         });
        const int64_t bar = c.parts().workspaceBuild.loadedBars() - k.barsFromEnd;
        const auto menu = menuAt(overBar(bar));
        QAction* replay = actionAt(*menu, {menuText("Replay From Here")});
        ASSERT_NE(replay, nullptr);
        replay->trigger();
        ASSERT_EQ(asked.size(), 1);
        const int64_t t = barMs(bar);
        EXPECT_EQ(asked[0][1].toLongLong(), t - k.padMs);
        EXPECT_EQ(asked[0][2].toLongLong(), std::min(t + k.padMs + k.stepMs, kChartNowMs));
        // Compared up to "at ", leaving the time that follows out of the check.
        EXPECT_TRUE(asked[0][3].toString().startsWith(
            menuText("Replay from the ES %1 bar at ").arg(menuText(k.timeframe).toUpper())))
            << asked[0][3].toString().toStdString();
        // Each case builds its own chart through shownChart, so the chart and then its owner are
        // released before the next round.
        chart.reset();
        owner.reset();
    }
}

TEST_F(ChartContextMenuTest, PatternMemoryAsksForTheBarsLastMinute)
{
    ChartCanvasV3& c = shownChart();
    QObject receiver;
    QList<QVariantList> asked;
    QObject::connect(&c, &ChartCanvasV3::patternMemoryRequested, &receiver,
                     [&](const QString& symbol, qint64 lastMinute, const QString& line) {
                         asked.append({symbol, lastMinute, line});
                     });
    const int64_t bar = c.parts().workspaceBuild.loadedBars() - 6;
    actionAt(*menuAt(overBar(bar)), {menuText("What Happened Last Time?")})->trigger();
    ASSERT_EQ(asked.size(), 1);
    // A one-minute bar ends 60,000 ms after its start; less a minute, that is the start itself.
    EXPECT_EQ(asked[0], (QVariantList{menuText("ES"), qint64(barMs(bar)), menuText("ES 1M bar")}))
        << "bar end less a minute";

    // Moves the clock to 30 seconds before the bar starts. The current minute then began 60
    // seconds before the bar, and the request has to be held back to it.
    clockMs = barMs(bar) - 30'000;
    actionAt(*menuAt(overBar(bar)), {menuText("What Happened Last Time?")})->trigger();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1][1].toLongLong(), barMs(bar) - 60'000) << "never after the current minute";
}

TEST_F(ChartContextMenuTest, PatternMemoryNeedsAnIndexFutureWithAnIntradayInterval)
{
    ChartCanvasV3& c = shownChart();
    QObject receiver;
    QObject::connect(&c, &ChartCanvasV3::patternMemoryRequested, &receiver, [] {});
    const struct {
        const char* symbol;
        const char* timeframe;
        // Each refused case breaks one condition: 1D and T500 the interval, AAPL the symbol. MNQZ5
        // shows that a contract name with month and year is recognised too, and 4h still counts as
        // intraday.
        bool offered;
    } cases[] = {
        {"ES", "1m", true}, {"MNQZ5", "4h", true}, {"ES", "1D", false}, {"ES", "T500", false}, {"AAPL", "1m", false}};
    for (const auto& k : cases) {
        c.setSymbol(menuText(k.symbol));
        c.setTimeframe(menuText(k.timeframe));
        // Loaded again after the symbol and timeframe change, so a bar is under the pointer in
        // each case and a missing entry comes from the symbol or the interval.
        loadBars(BarSeries{});
        settleFrames(c);
        const QStringList texts = menuTexts(*menuAt(plotCentre()));
        EXPECT_EQ(texts.contains(menuText("What Happened Last Time?")), k.offered) << k.symbol << " " << k.timeframe;
    }
}

TEST_F(ChartContextMenuTest, ClearAllDrawingsAsksTheOwnerToDeleteEveryDrawing)
{
    ChartCanvasV3& c = shownChart();
    const auto empty = menuAt(plotCentre());
    QAction* none = actionAt(*empty, {menuText("Drawings"), menuText("Clear All Drawings")});
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isEnabled());

    LevelObject a;
    a.id = 4;
    a.price1 = 5005;
    // Keeps its default id, which marks a drawing the store does not know yet. It counts in the
    // menu's "(2)" but cannot be asked to be deleted.
    LevelObject unsaved;
    unsaved.price1 = 5006;
    LevelObject b = a;
    b.id = 9;
    QSignalSpy one(&c, &ChartCanvasV3::levelDeleteRequested);
    QSignalSpy batch(&c, &ChartCanvasV3::levelDeleteBatchRequested);
    c.setLevels({a, unsaved});
    c.selectDrawing(4);
    actionAt(*menuAt(plotCentre()), {menuText("Drawings"), menuText("Clear All Drawings (2)")})->trigger();
    // One stored drawing goes out through the single signal, and the selection is emptied right
    // away without waiting for the store.
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.at(0).at(0).toLongLong(), 4);
    EXPECT_EQ(c.parts().drawingSelection.primary(), 0);
    EXPECT_EQ(c.parts().ownerInputs.levels.size(), 2) << "the store's answer changes the list";

    // Two stored ids go out as one batch in list order. The result counts the requested deletions,
    // so it is 2 although three drawings are listed.
    c.setLevels({a, unsaved, b});
    EXPECT_EQ(c.clearAllDrawings(), 2);
    ASSERT_EQ(batch.size(), 1);
    EXPECT_EQ(batch.at(0).at(0).value<QList<qint64>>(), (QList<qint64>{4, 9}));
    c.setLevels({unsaved});
    EXPECT_EQ(c.clearAllDrawings(), 0) << "nothing stored to delete";
}

TEST_F(ChartContextMenuTest, SetSymbolAppliesThePickTrimmedAndUpperCased)
{
    ChartCanvasV3& c = shownChart();
    // Stands in for running the dialog: it sets a pick with spaces and lower-case letters and
    // reports acceptance. The hook is static, so it is cleared right after use to keep it out of
    // later tests.
    SymbolSearchDialog::setExecHookForTests([](SymbolSearchDialog& dialog) {
        dialog.pickedSymbol = menuText("  nq ");
        return int(QDialog::Accepted);
    });
    actionAt(*menuAt(plotCentre()), {menuText("Set Symbol…")})->trigger();
    SymbolSearchDialog::setExecHookForTests({});
    EXPECT_EQ(c.symbol(), menuText("NQ"));
}

TEST_F(ChartContextMenuTest, OpeningTheMenuActivatesTheChartAndEndsAGesture)
{
    ChartCanvasV3& c = shownChart();
    QSignalSpy activated(&c, &ChartCanvasV3::activated);
    // Begins a pan so that there is a gesture for the menu to end; otherwise the check for
    // Drag::None would prove nothing.
    c.steer().gestures.beginPan(0, 0, 0, {});
    QStringList shown;
    // Has to be queued before the event is sent, because an open menu runs its own event loop and
    // sendEvent returns after it closes. The callback reads the entries and closes the menu;
    // without it the test would hang.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = menuTexts(*menu);
            menu->close();
        }
    });
    const QPoint at = plotCentre();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, c.mapToGlobal(at));
    QApplication::sendEvent(&c, &event);
    EXPECT_EQ(activated.size(), 1);
    EXPECT_EQ(c.parts().gestures.drag(), ChartGestureState::Drag::None);
    EXPECT_EQ(shown.value(0), menuText("Set Symbol…"));
}

// A right-click on a drawing goes to the drawing, not to the chart menu.
class ChartContextMenuDrawingTest : public testing_support::DrawingChartFixture { };

TEST_F(ChartContextMenuDrawingTest, RightClickOnADrawingSelectsItInsteadOfOpeningTheChartMenu)
{
    chartOver(testing_support::swingingBars());
    // The three levels sit at different heights of the plot, so a click on one of them does not
    // touch another.
    LevelObject first = drawing(1, LevelObject::kPlainLevel);
    first.price1 = priceAt(0.3);
    LevelObject second = drawing(2, LevelObject::kPlainLevel);
    second.price1 = priceAt(0.7);
    LevelObject third = drawing(3, LevelObject::kPlainLevel);
    third.price1 = priceAt(0.5);
    chart->setLevels({first, second, third});
    paintDrawings();

    // Neither flag is reset between clicks. The false check on the chart menu therefore covers
    // both of the first two clicks, and the last click is what may set it.
    bool chartMenuOpened = false;
    bool styleMenuOpened = false;
    const auto rightClick = [&](const QPointF& at) {
        // Queued before the event for the same reason as any popup here: it runs inside the menu's
        // loop. If no menu opens, processEvents below runs it before the lambda returns.
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                // The chart's menu has its symbol entry; a drawing's own menu has none.
                const bool chartMenu = std::any_of(menu->actions().cbegin(), menu->actions().cend(),
                                                   [](const QAction* a) { return a->text() == menuText("Set Symbol…"); });
                (chartMenu ? chartMenuOpened : styleMenuOpened) = true;
                menu->close();
            }
        });
        const QPoint point = at.toPoint();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, chart->mapToGlobal(point));
        QApplication::sendEvent(chart.get(), &event);
        QCoreApplication::processEvents();
    };

    // Selects two drawings, then clicks the second. A click inside a multi-selection keeps both
    // and changes the primary; the later click on the third, which is outside it, replaces the
    // selection.
    chart->selectDrawing(2);
    chart->toggleDrawingSelection(1);
    rightClick(QPointF(plotRect().left() + 100, yOf(second.price1)));
    EXPECT_EQ(chart->parts().drawingSelection.primary(), 2) << "the clicked drawing becomes primary";
    EXPECT_EQ(chart->parts().drawingSelection.selected(), (QSet<qint64>{1, 2})) << "the multi-selection stays";

    rightClick(QPointF(plotRect().left() + 100, yOf(third.price1)));
    EXPECT_EQ(chart->parts().drawingSelection.primary(), 3);
    EXPECT_EQ(chart->parts().drawingSelection.selected(), (QSet<qint64>{3}));
    EXPECT_FALSE(chartMenuOpened);
    EXPECT_TRUE(styleMenuOpened) << "the drawing's own menu opens";

    // The third drawing leaves the list without another paintDrawings call, and the click goes to
    // the height where it was last painted. The current list has to decide, not what was drawn
    // before.
    chart->setLevels({first, second});
    rightClick(QPointF(plotRect().left() + 100, yOf(third.price1)));
    EXPECT_TRUE(chartMenuOpened) << "a drawing no longer in the list falls through to the chart menu";
}

TEST(ChartContextMenuBarTimeTest, AStoredBarTimeIsSecondsUpToTheLimitAndMillisecondsPastIt)
{
    struct Case {
        const char* name;
        double stored;
        int64_t ms;
    };
    // The limit of 1e12 itself still counts as seconds and is multiplied to 1e15 ms, while 1.7e12
    // is past it and returned unchanged. Negative seconds scale the same way, so -60 gives
    // -60,000.
    const std::vector<Case> cases = {
        {"seconds", 1'700'000'000, 1'700'000'000'000},
        {"the last stored seconds", 1e12, 1'000'000'000'000'000},
        {"milliseconds", 1'700'000'000'000, 1'700'000'000'000},
        {"before 1970 in seconds", -60, -60'000},
        {"no time", 0, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ChartContextMenu::barStartMs(k.stored), k.ms) << k.name;
}

} // namespace
} // namespace veltrane
