/*
 * Builds the chart's context menu from a state handed over at construction and reports a triggered
 * entry to the sink as a ChartMenuChoice; it changes nothing on the chart itself. The add methods
 * append to the menu they are given, and their entries go through report, which binds the choice
 * when the menu is built. Entries such as "Minutes…" report only an Ask command; the static
 * askTimeframe and askJumpDate then show the prompt and hand back an id or a date. The remaining
 * static helpers work out times in milliseconds and use no menu state.
 */
#include "charts/ChartContextMenu.h"

#include "marketdata/InstrumentPriceBox.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/TimeframeIds.h"
#include "settings/DisplayZone.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane {

namespace {

// These strings serve both as the entry's text and as the timeframe id that is reported and
// compared, so changing one changes the id too.
constexpr const char* kCtxMenuFixedTimeframes[] = {"VOL", "1m", "5m", "15m", "30m", "1h", "4h", "1D", "1W"};
constexpr int kCtxMenuRangePresets[] = {1, 2, 4};
constexpr int kCtxMenuTickPresets[] = {500, 1500};
constexpr int kCtxMenuSecondPresets[] = {5, 15, 30};
constexpr int kCtxMenuBrickPresets[] = {1, 2, 4};
constexpr int kCtxMenuBoxPresets[] = {1, 2, 4};
// In this table and the three after it, the position is the value: it is compared with the state
// to set the check mark and is sent as the choice's index. Reordering or inserting names would
// change what the entries select.
constexpr const char* kCtxMenuChartTypes[] = {"Candles", "Line", "Area", "Baseline"};
constexpr const char* kCtxMenuCandleStyles[] = {"Heikin-Ashi", "Candles", "Candles (HA color)", "Climax Bodies"};
constexpr const char* kCtxMenuLinkGroups[] = {"None", "Amber", "Green", "Red", "Blue", "Violet"};
constexpr const char* kCtxMenuScaleModes[] = {"Linear", "Logarithmic", "Percent", "Indexed"};

constexpr char kCtxMenuJumpFailedReason[] = "Use YYYY-MM-DD.";
constexpr char kCtxMenuDateFormat[] = "yyyy-MM-dd";
// Searched for in the gamma alert texts to decide which are bold. The match is exact, with two
// spaces on either side of the dot, so the texts must be written with the same mark.
constexpr char kCtxMenuAgreeMark[] = "  ·  ";

constexpr int64_t kCtxMenuMinuteMs = 60'000;
// The limits work out to 15 minutes for the replay padding and, on the next line, 4 hours for the
// longest bar that gets the pattern entry.
constexpr int64_t kCtxMenuReplayMaxPadMs = 900'000;
constexpr int64_t kCtxMenuPatternMaxBarMs = 14'400'000;

// Range, brick and box sizes are price distances: shown and stepped on the chart's tick,
// one tick the least.
constexpr double kCtxMenuMostDistance = 1000;

// Read as UTF-8 because literals here hold characters outside ASCII, such as the ellipsis. It does
// not translate; texts that are to be looked up are passed on to translate by the caller.
QString ctxMenuText(const char* text)
{
    return QString::fromUtf8(text);
}

// Decimal bar sizes are written short: 2.5 → "2.5", 1 → "1".
QString ctxMenuDecimalId(const char* prefix, double value)
{
    // Six significant digits without trailing zeros, so a typed size matches the preset's id: 2
    // with prefix "R" gives "R2", the same id as the "2 Range" entry, and 0.25 gives "R0.25".
    return QString::fromLatin1(prefix) + QString::number(value, 'g', 6);
}

double ctxMenuAskDistance(QWidget* parent, const QString& symbol, const QString& title, const QString& label,
                          double initial, bool* ok)
{
    auto* box = new InstrumentPriceBox(symbol, initial, 0.0, kCtxMenuMostDistance);
    // The tick is asked of the box, so the minimum can be raised from 0 to one tick only once the
    // box exists. This keeps a distance of zero from being entered.
    box->setMinimum(box->tick());
    return prompt::getNumber(parent, title, label, box, ok);
}

// An index of -1 marks a choice that carries no table position; 0 would not do, as it is the first
// entry of each table.
ChartMenuChoice ctxMenuChoice(ChartMenuCommand command, int index = -1)
{
    ChartMenuChoice choice;
    choice.command = command;
    choice.index = index;
    return choice;
}

// What the flag says depends on the command: for Buy and Sell it is true for a stop and false for
// a limit, for AlertAt it is true when the price is at or above the reference.
ChartMenuChoice ctxMenuPriceChoice(ChartMenuCommand command, const QString& symbol, double price, bool flag)
{
    ChartMenuChoice choice = ctxMenuChoice(command);
    choice.text = symbol;
    choice.price = price;
    choice.flag = flag;
    return choice;
}

ChartMenuChoice ctxMenuTimeframeChoice(const QString& id)
{
    ChartMenuChoice choice = ctxMenuChoice(ChartMenuCommand::SetTimeframe);
    choice.text = id;
    return choice;
}

ChartMenuChoice ctxMenuBarChoice(ChartMenuCommand command, int64_t bar)
{
    ChartMenuChoice choice = ctxMenuChoice(command);
    choice.bar = bar;
    return choice;
}

// The length is tested first, as at(1) needs a second character. "R2.5" passes, while "R" alone or
// an R followed by a letter does not.
bool ctxMenuIsRangeId(const QString& timeframe)
{
    return timeframe.size() >= 2 && timeframe.startsWith(QLatin1Char('R')) && timeframe.at(1).isDigit();
}

// Stored bar times up to this are seconds.
constexpr double kCtxMenuSecondsLimit = 1e12;

} // namespace

// The state is taken by value, so check marks, prices and enabled entries show the chart as it was
// at construction; later changes need a new object.
ChartContextMenu::ChartContextMenu(ChartMenuState state, QObject* context, Sink sink)
    : state_(std::move(state)), context_(context), sink_(std::move(sink))
{
}

QAction* ChartContextMenu::report(QMenu& menu, const QString& text, const ChartMenuChoice& choice) const
{
    QAction* action = menu.addAction(text);
    // The lambda holds its own copies of the sink and the choice, so an entry still works after
    // this object is gone. With context_ as the receiver, Qt drops the connection when that object
    // is destroyed, and the sink is not called after that.
    QObject::connect(action, &QAction::triggered, context_, [sink = sink_, choice] { sink(choice); });
    return action;
}

QAction* ChartContextMenu::reportChecked(QMenu& menu, const QString& text, bool checked,
                                         const ChartMenuChoice& choice) const
{
    QAction* action = report(menu, text, choice);
    action->setCheckable(true);
    // Setting the mark emits toggled but not triggered, so building the menu reports nothing
    // through the connection already made.
    action->setChecked(checked);
    return action;
}

void ChartContextMenu::reportPreset(QMenu& menu, const QString& text, const QString& id) const
{
    reportChecked(menu, text, state_.timeframe == id, ctxMenuTimeframeChoice(id));
}

// -- orders --

std::optional<double> ChartContextMenu::orderPrice() const
{
    const double last = state_.lastPrice;
    // Without a positive last price there is no telling a limit from a stop, and a positive tick
    // is needed for the division below. The negated comparisons turn away NaN as well.
    if (!state_.trading || state_.film || !(last > 0) || !(state_.tick > 0))
        return std::nullopt;
    // Snaps the pointer to the nearest tick: with a tick of 0.25, a pointer at 100.30 is 401.2
    // ticks, rounds to 401 and gives 100.25.
    const double p = std::round(state_.pointerPrice / state_.tick) * state_.tick;
    // Near the bottom of the scale the rounding can give 0 or less, which is no order price. A
    // price equal to the last one is neither above nor below it, so nothing is offered; the small
    // tolerance absorbs the floating-point error of the multiplication.
    if (!(p > 0) || !(std::abs(p - last) > 1e-9))
        return std::nullopt;
    return p;
}

void ChartContextMenu::addOrderEntries(QMenu& menu) const
{
    const std::optional<double> offered = orderPrice();
    if (!offered)
        return;
    const double p = *offered;
    const double last = state_.lastPrice;
    // The price offered is the one placed, written with the instrument's decimals.
    const QString price = formatPriceForSymbol(p, state_.symbol);
    // The side of the last price decides the order type. With the last at 100 and the pointer at
    // 99.75, the entries are "Buy limit" with the flag false and "Sell stop" with the flag true;
    // at 100.25 they are "Buy stop" with true and "Sell limit" with false.
    const bool below = p < last;
    report(menu, translate(ctxMenuText(below ? "Buy limit @ %1" : "Buy stop @ %1")).arg(price),
           ctxMenuPriceChoice(ChartMenuCommand::Buy, state_.symbol, p, p >= last));
    report(menu, translate(ctxMenuText(below ? "Sell stop @ %1" : "Sell limit @ %1")).arg(price),
           ctxMenuPriceChoice(ChartMenuCommand::Sell, state_.symbol, p, p < last));
    menu.addSeparator();
}

// -- symbol, timeframes and bar types --

void ChartContextMenu::addSymbolEntry(QMenu& menu) const
{
    report(menu, ctxMenuText("Set Symbol…"), ctxMenuChoice(ChartMenuCommand::PickSymbol));
}

void ChartContextMenu::addTimeframeMenu(QMenu& menu) const
{
    QMenu* tf = menu.addMenu(ctxMenuText("Timeframe"));
    for (const char* id : kCtxMenuFixedTimeframes)
        reportPreset(*tf, QString::fromLatin1(id), QString::fromLatin1(id));
    // A positive result means the chart runs on custom minutes. The entry then shows the number
    // and a check mark, since no fixed entry stands for it, but still reports AskMinutes so that
    // the number can be changed.
    const int customMinutes = customTimeframeMinutes(state_.timeframe);
    if (customMinutes > 0)
        reportChecked(*tf, translate(ctxMenuText("Minutes… (%1)")).arg(customMinutes), true,
                      ctxMenuChoice(ChartMenuCommand::AskMinutes));
    else
        report(*tf, ctxMenuText("Minutes…"), ctxMenuChoice(ChartMenuCommand::AskMinutes));

    tf->addSeparator();
    // Gathered over all the presets so that only one range entry is checked: "R2" marks "2 Range",
    // while "R3" matches no preset and marks "Range… (3)".
    bool rangePreset = false;
    for (const int points : kCtxMenuRangePresets) {
        const QString id = QStringLiteral("R%1").arg(points);
        rangePreset = rangePreset || state_.timeframe == id;
        reportPreset(*tf, translate(ctxMenuText("%1 Range")).arg(points), id);
    }
    const bool customRange = ctxMenuIsRangeId(state_.timeframe) && !rangePreset;
    if (customRange)
        reportChecked(*tf, translate(ctxMenuText("Range… (%1)")).arg(state_.timeframe.mid(1)), true,
                      ctxMenuChoice(ChartMenuCommand::AskRange));
    else
        report(*tf, ctxMenuText("Range…"), ctxMenuChoice(ChartMenuCommand::AskRange));

    tf->addSeparator();
    addBarTypeMenus(*tf);

    tf->addSeparator();
    // Enabled only if the timeframe has a length in seconds.
    report(*tf, ctxMenuText("Jump to date…"), ctxMenuChoice(ChartMenuCommand::AskJumpDate))
        ->setEnabled(timeframeSeconds(state_.timeframe) > 0);
}

void ChartContextMenu::addBarTypeMenus(QMenu& menu) const
{
    // Preset ids are a prefix and a size: "T500", "S5", "K1", "PF1x3". Unlike minutes and ranges,
    // a custom size in these submenus sets no check mark, as the entries that ask for one are
    // plain.
    QMenu* tick = menu.addMenu(ctxMenuText("Tick Bars"));
    for (const int trades : kCtxMenuTickPresets)
        reportPreset(*tick, translate(ctxMenuText("%1 tick")).arg(trades), QStringLiteral("T%1").arg(trades));
    report(*tick, ctxMenuText("Tick…"), ctxMenuChoice(ChartMenuCommand::AskTicks));

    QMenu* seconds = menu.addMenu(ctxMenuText("Second Bars"));
    for (const int n : kCtxMenuSecondPresets)
        reportPreset(*seconds, QStringLiteral("%1s").arg(n), QStringLiteral("S%1").arg(n));
    report(*seconds, ctxMenuText("Seconds…"), ctxMenuChoice(ChartMenuCommand::AskSeconds));

    QMenu* renko = menu.addMenu(ctxMenuText("Renko"));
    for (const int brick : kCtxMenuBrickPresets)
        reportPreset(*renko, translate(ctxMenuText("Brick %1")).arg(brick), QStringLiteral("K%1").arg(brick));
    report(*renko, ctxMenuText("Renko…"), ctxMenuChoice(ChartMenuCommand::AskRenko));

    // In a Qt menu text a single ampersand marks the shortcut letter, so it is doubled here to be
    // shown; the prompt's title further down has just one.
    QMenu* pf = menu.addMenu(ctxMenuText("Point && Figure"));
    for (const int box : kCtxMenuBoxPresets)
        reportPreset(*pf, translate(ctxMenuText("Box %1 (rev 3)")).arg(box), QStringLiteral("PF%1x3").arg(box));
    report(*pf, ctxMenuText("P && F…"), ctxMenuChoice(ChartMenuCommand::AskPointAndFigure));
}

// Gives the id of the timeframe entered, or an empty string when the prompt is cancelled or the
// command is not one that asks for a bar size. Callers must treat the empty string as no change.
QString ChartContextMenu::askTimeframe(QWidget* parent, ChartMenuCommand ask, const QString& timeframe,
                                       int64_t timeframeMs, const QString& symbol)
{
    bool ok = false;
    switch (ask) {
    case ChartMenuCommand::AskMinutes: {
        // Three steps to a starting value: the custom minutes in use, else the chart's bar length
        // in whole minutes, else 30. Bars of 3,600,000 ms start at 60; bars of 30,000 ms divide to
        // 0 and so start at 30.
        int initial = customTimeframeMinutes(timeframe);
        if (initial <= 0)
            initial = int(timeframeMs / kCtxMenuMinuteMs);
        if (initial <= 0)
            initial = 30;
        const int n = prompt::getInt(parent, ctxMenuText("Custom timeframe"), ctxMenuText("Minutes per bar:"),
                                     initial, 1, 1440, 1, &ok);
        return ok && n > 0 ? timeframeLabel(n) : QString();
    }
    case ChartMenuCommand::AskRange: {
        // The current range is offered again when the id can be read as one, so "R2.5" starts at
        // 2.5. Anything that does not parse to a positive number leaves 1.
        double initial = 1;
        if (timeframe.size() >= 2 && timeframe.startsWith(QLatin1Char('R'))) {
            bool parsed = false;
            const double current = timeframe.mid(1).toDouble(&parsed);
            if (parsed && current > 0)
                initial = current;
        }
        const double x = ctxMenuAskDistance(parent, symbol, ctxMenuText("Range bars"),
                                            ctxMenuText("Bar range (price points):"), initial, &ok);
        return ok && x > 0 ? ctxMenuDecimalId("R", x) : QString();
    }
    case ChartMenuCommand::AskTicks: {
        const int n = prompt::getInt(parent, ctxMenuText("Tick bars"), ctxMenuText("Trades per bar:"), 500, 1,
                                     100000, 1, &ok);
        return ok && n > 0 ? QStringLiteral("T%1").arg(n) : QString();
    }
    case ChartMenuCommand::AskSeconds: {
        const int n = prompt::getInt(parent, ctxMenuText("Second bars"), ctxMenuText("Seconds per bar:"), 5, 1,
                                     3600, 1, &ok);
        return ok && n > 0 ? QStringLiteral("S%1").arg(n) : QString();
    }
    case ChartMenuCommand::AskRenko: {
        const double x = ctxMenuAskDistance(parent, symbol, ctxMenuText("Renko bricks"),
                                            ctxMenuText("Brick size (price points):"), 1, &ok);
        return ok && x > 0 ? ctxMenuDecimalId("K", x) : QString();
    }
    case ChartMenuCommand::AskPointAndFigure: {
        const QString title = ctxMenuText("Point & Figure");
        const double box =
            ctxMenuAskDistance(parent, symbol, title, ctxMenuText("Box size (price points):"), 1, &ok);
        if (!ok || !(box > 0))
            return {};
        // The second prompt has a flag of its own, and cancelling it drops the box size already
        // entered too. A box of 2 with a reversal of 3 gives "PF2x3".
        bool reversalOk = false;
        const int reversal =
            prompt::getInt(parent, title, ctxMenuText("Reversal (boxes):"), 3, 1, 10, 1, &reversalOk);
        return reversalOk ? ctxMenuDecimalId("PF", box) + QStringLiteral("x%1").arg(reversal) : QString();
    }
    default:
        return {};
    }
}

// There are three outcomes: a date, nothing with unreadable false when the user cancelled, and
// nothing with unreadable true when the text is not a date. The pointer is written to in all three
// and must not be null.
std::optional<QDate> ChartContextMenu::askJumpDate(QWidget* parent, int64_t shownMs, bool* unreadable)
{
    *unreadable = false;
    // The date is taken after the change to the display zone, since around midnight the same
    // moment can fall on another day in UTC.
    const QString initial = toDisplayTime(QDateTime::fromMSecsSinceEpoch(shownMs, Qt::UTC))
                                .date()
                                .toString(ctxMenuText(kCtxMenuDateFormat));
    bool ok = false;
    const QString text = prompt::getText(parent, ctxMenuText("Jump to date"), ctxMenuText("Date (YYYY-MM-DD):"),
                                         QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    // Spaces around the text are forgiven, the layout is not. A day that does not exist, such as
    // 2023-02-30, is invalid as well and counts as unreadable.
    const QDate date = QDate::fromString(text.trimmed(), ctxMenuText(kCtxMenuDateFormat));
    if (!date.isValid()) {
        *unreadable = true;
        return std::nullopt;
    }
    return date;
}

QString ChartContextMenu::jumpDateUnreadableText()
{
    return ctxMenuText(kCtxMenuJumpFailedReason);
}

// -- chart type, style and link group --

void ChartContextMenu::addChartTypeMenus(QMenu& menu) const
{
    QMenu* type = menu.addMenu(ctxMenuText("Chart Type"));
    for (int i = 0; i < int(std::size(kCtxMenuChartTypes)); ++i)
        reportChecked(*type, ctxMenuText(kCtxMenuChartTypes[i]), state_.chartType == i,
                      ctxMenuChoice(ChartMenuCommand::SetChartType, i));
    QMenu* style = menu.addMenu(ctxMenuText("Candle Style"));
    for (int i = 0; i < int(std::size(kCtxMenuCandleStyles)); ++i)
        reportChecked(*style, ctxMenuText(kCtxMenuCandleStyles[i]), state_.candleStyle == i,
                      ctxMenuChoice(ChartMenuCommand::SetCandleStyle, i));
}

void ChartContextMenu::addLinkGroupMenu(QMenu& menu) const
{
    QMenu* link = menu.addMenu(ctxMenuText("Link Group"));
    // Tag 0 is "None", so leaving a group is reported with the same command as joining one.
    for (int i = 0; i < int(std::size(kCtxMenuLinkGroups)); ++i)
        reportChecked(*link, ctxMenuText(kCtxMenuLinkGroups[i]), state_.linkTag == i,
                      ctxMenuChoice(ChartMenuCommand::SetLinkTag, i));
}

void ChartContextMenu::addCompareMenu(QMenu& menu) const
{
    QMenu* compare = menu.addMenu(ctxMenuText("Compare"));
    if (state_.compareSymbol.isEmpty()) {
        report(*compare, ctxMenuText("Compare With…"), ctxMenuChoice(ChartMenuCommand::PickCompareSymbol));
    } else {
        // Picking a symbol reports the same command whether or not one is set; only the text and
        // the check mark differ. The entry to clear it exists only while there is a symbol.
        reportChecked(*compare, translate(ctxMenuText("Compare With… (%1)")).arg(state_.compareSymbol), true,
                      ctxMenuChoice(ChartMenuCommand::PickCompareSymbol));
        report(*compare, translate(ctxMenuText("Clear Compare (%1)")).arg(state_.compareSymbol),
               ctxMenuChoice(ChartMenuCommand::ClearCompare));
    }
    compare->addSeparator();
    QAction* spread = reportChecked(*compare, ctxMenuText("Spread Pane (A-B)"), state_.compareSpread,
                                    ctxMenuChoice(ChartMenuCommand::ToggleCompareSpread));
    // Without a compare symbol the entry is disabled but keeps its check mark, so the user can see
    // that the pane is still switched on.
    spread->setEnabled(!state_.compareSymbol.isEmpty());
}

void ChartContextMenu::addDrawingsMenu(QMenu& menu) const
{
    QMenu* drawings = menu.addMenu(ctxMenuText("Drawings"));
    report(*drawings, ctxMenuText("Add ZigZag"), ctxMenuChoice(ChartMenuCommand::AddZigZag));
    drawings->addSeparator();
    ChartMenuChoice magnet = ctxMenuChoice(ChartMenuCommand::SetMagnet);
    // The choice carries the state wanted after the click, the opposite of the present one. The
    // Toggle commands in this menu carry no such value and leave the flip to the receiver.
    magnet.flag = !state_.magnetOn;
    reportChecked(*drawings, ctxMenuText("Magnet to O/H/L/C"), state_.magnetOn, magnet);
    drawings->addSeparator();
    const QString clearText = state_.drawingCount == 0
        ? ctxMenuText("Clear All Drawings")
        : translate(ctxMenuText("Clear All Drawings (%1)")).arg(state_.drawingCount);
    QAction* clear = report(*drawings, clearText, ctxMenuChoice(ChartMenuCommand::ClearAllDrawings));
    clear->setEnabled(state_.drawingCount > 0);
}

// -- view and price scale --

void ChartContextMenu::addViewEntries(QMenu& menu) const
{
    menu.addSeparator();
    reportChecked(menu, ctxMenuText("Area Fill"), state_.areaFill, ctxMenuChoice(ChartMenuCommand::ToggleAreaFill));
    // Offered only with a trend study. The check mark stands for hidden, so a visible panel shows
    // the entry unchecked.
    if (state_.trendStudy)
        reportChecked(menu, ctxMenuText("Hide Trend Panel"), state_.trendPanelHidden,
                      ctxMenuChoice(ChartMenuCommand::ToggleTrendPanel));
    addPriceScaleMenu(menu);
    reportChecked(menu, ctxMenuText("Lock Price Scale"), state_.priceLocked,
                  ctxMenuChoice(ChartMenuCommand::TogglePriceLock));
    report(menu, ctxMenuText("Reset View"), ctxMenuChoice(ChartMenuCommand::ResetView));
    // Qt shows what follows the tab in the menu's shortcut column. It is text only and binds no
    // key.
    report(menu, ctxMenuText("Copy Snapshot\tF8"), ctxMenuChoice(ChartMenuCommand::CopySnapshot));
}

void ChartContextMenu::addPriceScaleMenu(QMenu& menu) const
{
    QMenu* scale = menu.addMenu(ctxMenuText("Price Scale"));
    for (int i = 0; i < int(std::size(kCtxMenuScaleModes)); ++i)
        reportChecked(*scale, ctxMenuText(kCtxMenuScaleModes[i]), state_.scaleMode == i,
                      ctxMenuChoice(ChartMenuCommand::SetScaleMode, i));
    scale->addSeparator();
    reportChecked(*scale, ctxMenuText("Invert Scale"), state_.inverted,
                  ctxMenuChoice(ChartMenuCommand::ToggleInverted));
}

// -- alerts and other windows --

void ChartContextMenu::addPointerEntries(QMenu& menu, const std::function<void()>& readouts) const
{
    const int64_t bar = state_.pointerBar;
    const double q = state_.alertPrice;
    // Remembered because the separators depend on it: the alert entry brings its own, and without
    // it the gamma submenu and the entries for the bar have to add theirs.
    const bool alertEntry = q > 0;
    if (alertEntry) {
        menu.addSeparator();
        report(menu, translate(ctxMenuText("Alert at %1")).arg(formatPriceForSymbol(q, state_.symbol)),
               ctxMenuPriceChoice(ChartMenuCommand::AlertAt, state_.symbol, q, q >= state_.alertReference));
    }
    addGammaAlertMenu(menu, !alertEntry);
    if (!alertEntry && bar >= 0)
        menu.addSeparator();
    // Run at this point so that whatever it adds to the menu lands between the alerts and the
    // entries for the bar. An empty function is allowed; calling one would throw, hence the test.
    if (readouts)
        readouts();
    // A negative bar means there is none under the pointer, and the entries below need one to
    // report.
    if (bar < 0 || state_.film)
        return;
    if (state_.replayConnected)
        report(menu, ctxMenuText("Replay From Here"), ctxMenuBarChoice(ChartMenuCommand::ReplayFromBar, bar));
    const int64_t interval = state_.timeframeMs;
    // Bars without a length in milliseconds are left out by the lower bound, and those longer than
    // 4 hours by the upper one.
    if (interval >= 1 && interval <= kCtxMenuPatternMaxBarMs && state_.patternMemoryConnected)
        report(menu, translate(ctxMenuText("What Happened Last Time?")),
               ctxMenuBarChoice(ChartMenuCommand::PatternMemoryForBar, bar));
}

void ChartContextMenu::addGammaAlertMenu(QMenu& menu, bool separatorFirst) const
{
    if (state_.gammaLevelPrices.isEmpty() || !state_.priceRangeShown)
        return;
    // Prices of 0 or less are dropped first, so that if none remains there is neither an empty
    // submenu nor a stray separator.
    QList<double> levels;
    for (const double price : state_.gammaLevelPrices)
        if (price > 0)
            levels.append(price);
    if (levels.isEmpty())
        return;
    // Highest first, as on the price axis. The texts are looked up by position in this filtered
    // and sorted list, so gammaAlertTexts has to follow the same order; past its end, value gives
    // an empty text.
    std::stable_sort(levels.begin(), levels.end(), std::greater<double>());
    if (separatorFirst)
        menu.addSeparator();
    QMenu* gamma = menu.addMenu(ctxMenuText("Alert at a Gamma Level"));
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QString text = state_.gammaAlertTexts.value(i);
        const double price = levels.at(i);
        QAction* action = report(
            *gamma, text,
            ctxMenuPriceChoice(ChartMenuCommand::AlertAt, state_.symbol, price, price >= state_.alertReference));
        // Two or more agreeing things are what the suffix reports.
        if (text.contains(ctxMenuText(kCtxMenuAgreeMark))) {
            // Starts from the action's own font so that only the weight changes and family and
            // size stay as they are.
            QFont font = action->font();
            font.setWeight(QFont::Bold);
            action->setFont(font);
        }
    }
}

// -- windows asked from a bar --

int64_t ChartContextMenu::minuteStart(int64_t ms)
{
    // Floor division, so times before 1970 still land on their minute's start.
    const int64_t q = ms / kCtxMenuMinuteMs;
    // Division in C++ rounds toward zero, so a negative remainder needs one step down: -1 ms gives
    // q = 0 and remainder -1, hence -60,000. For 125,000 ms, q is 2 and the result 120,000.
    return (ms % kCtxMenuMinuteMs < 0 ? q - 1 : q) * kCtxMenuMinuteMs;
}

// The window runs from one pad before the bar to one pad after its end, the pad being the bar's
// length held between 1 and 15 minutes. A 5-minute bar at 10:00 gives 9:55 to 10:10, an hourly one
// 9:45 to 11:15. A length of 0 or less counts as one minute.
ChartReplayWindow ChartContextMenu::replayWindow(int64_t barMs, int64_t timeframeMs, int64_t nowMs)
{
    const int64_t d = timeframeMs > 0 ? timeframeMs : kCtxMenuMinuteMs;
    const int64_t pad = std::clamp(d, kCtxMenuMinuteMs, kCtxMenuReplayMaxPadMs);
    // The end is cut at the present, so a bar still forming does not ask for time to come.
    return {barMs - pad, std::min(barMs + pad + d, nowMs)};
}

QString ChartContextMenu::replayLine(const QString& symbol, const QString& timeframe, int64_t barMs)
{
    const QString when =
        localizedDateTime(toDisplayTime(QDateTime::fromMSecsSinceEpoch(barMs, Qt::UTC)), QStringLiteral("dd MMM HH:mm"))
        + QLatin1Char(' ') + displayZoneLabel(barMs / 1000);
    return translate(ctxMenuText("Replay from the %1 %2 bar at %3")).arg(symbol.toUpper(), timeframe.toUpper(), when);
}

int64_t ChartContextMenu::jumpStartMs(int64_t loadedBars, int64_t firstVisible,
                                      const std::function<double(int64_t)>& storedTimeAt, int64_t nowMs)
{
    // With no bars there is no stored time to ask for, so the present is used. Otherwise the first
    // visible bar counts, held to the last loaded one when the view is scrolled past the end.
    if (loadedBars <= 0)
        return nowMs;
    return barStartMs(storedTimeAt(std::min(firstVisible, loadedBars - 1)));
}

int64_t ChartContextMenu::barStartMs(double storedTime)
{
    // Stored times come in seconds or in milliseconds, and their size tells which: 1,700,000,000
    // is below the limit and is multiplied by 1000, while 1,700,000,000,000 is above it and stays.
    // Fractions of a second are cut off before the multiplication.
    return storedTime <= kCtxMenuSecondsLimit ? int64_t(storedTime) * 1000 : int64_t(storedTime);
}

// The start of the last minute that belongs to the bar, but not later than the current minute. A
// 5-minute bar at 10:00 ends at 10:05 and gives 10:04; if it is only 10:02:30 now, the result is
// 10:02.
int64_t ChartContextMenu::patternLastMinute(int64_t barMs, int64_t timeframeMs, int64_t nowMs)
{
    return std::min(minuteStart(barMs + timeframeMs) - kCtxMenuMinuteMs, minuteStart(nowMs));
}

} // namespace veltrane
