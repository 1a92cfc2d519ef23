// The chart's right-click menu. It is built afresh for every request from the chart's
// state and the pointer by ChartContextMenu, whose entries report back here: most call the
// chart's own setters, the ones about other windows only emit the chart's signals.
#include "charts/ChartCanvasV3.h"
#include "charts/ChartAppearanceMenu.h"
#include "charts/ChartReadoutEntries.h"

#include "charts/ChartNavigationDrags.h"
#include "marketdata/SymbolSearchDialog.h"
#include "marketdata/Symbols.h"
#include "ui/ParentedModal.h"
#include "services/SettingsBehind.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDate>
#include <QMenu>
#include <QMetaMethod>

#include <algorithm>
#include <utility>

namespace veltrane {

namespace {

// Answers a right-click with the style menu of the drawing under the pointer or, failing that,
// with the chart's own menu. contextMenuEvent first ends a running drag, then buildContextMenu
// gathers the chart's values into one state object and adds the entries that fit it. A chosen
// entry comes back to applyMenuChoice as a command with its arguments, which are applied here or
// passed on by signal. Deleting all drawings also ends in a request built from their ids.
constexpr char kCtxMenuTrendStudy[] = "trendarchitect";

} // namespace

void ChartCanvasV3::contextMenuEvent(QContextMenuEvent* event)
{
    // Sent before either menu opens, so listeners know which chart is in use while the menu is
    // still up.
    emit activated();
    // An open menu grabs the mouse, so the release that would end a drag may not reach the chart.
    // When a drag was ended here, its cursor is reset and a workspace parked meanwhile is
    // installed.
    if (ChartNavigationDrags(gesture_, time_, price_).endForMenu(drawingGesture_)) {
        unsetCursor();
        installParkedWorkspace();
        markFrameDirty();
    }
    // Id 0 means nothing was hit. A hit whose id is no longer in the list falls through to the
    // chart's own menu.
    if (const DrawingHit hit = hitTestDrawings(QPointF(event->pos())); hit.id != 0) {
        const auto found = std::find_if(inputs_.levels.cbegin(), inputs_.levels.cend(),
                                        [&](const LevelObject& level) { return level.id == hit.id; });
        if (found != inputs_.levels.cend()) {
            drawingSelection_.focus(hit.id);
            ++drawingGeneration;
            markFrameDirty();
            update();
            // A copy: the menu's answer may replace the list.
            const LevelObject drawing = *found;
            showDrawingStyleMenu(drawing, event->globalPos());
            return;
        }
    }
    auto* menu = new QMenu(this);
    buildContextMenu(*menu, event->pos());
    execParentedMenu(menu, event->globalPos());
}

void ChartCanvasV3::buildContextMenu(QMenu& menu, const QPoint& pos)
{
    // The chart as the menu shows it for the pointer at pos.
    ChartMenuState state;
    // The values are read once, before the menu opens, so the entries agree with each other even
    // if prices move on while it is up.
    state.symbol = identity_.symbol;
    state.timeframe = identity_.timeframe;
    state.timeframeMs = identity_.timeframeMs;
    state.film = roles_.film;
    state.trading = tradingLines_.clickTrading();
    state.lastPrice = live_.lastPrice;
    state.pointerPrice = priceAtY(float(pos.y()));
    state.tick = tickSizeForSymbol(identity_.symbol);
    state.chartType = series_.chartType();
    state.candleStyle = series_.candleStyle();
    state.linkTag = identity_.linkTag();
    state.scaleMode = plot_.scaleMode;
    state.areaFill = series_.areaFill();
    state.inverted = plot_.inverted;
    state.priceLocked = price_.isManual();
    state.trendStudy = hasStudy(QString::fromLatin1(kCtxMenuTrendStudy));
    // Counts as hidden only while the trend study is on the chart; without the study it stays
    // false whatever the panel remembers.
    state.trendPanelHidden = state.trendStudy && trendPanel_.hidden();
    // The written readouts and the alert open at the price under the pointer; none without
    // bars in view.
    const double readoutPrice =
        chartBarsOf(build_.workspace().get()) && frame_.visibleBarCount > 0 ? priceAtY(float(pos.y())) : 0;
    state.alertPrice = readoutPrice;
    // Without bars the last bar reads as zeros.
    const std::array<double, kChartBarSlots> lastBar = barAt(build_.loadedBars() - 1);
    state.alertReference = live_.referencePrice(lastBar[chart_slot::kSecondaryClose], lastBar[chart_slot::kClose]);
    state.priceRangeShown = price_.hasDisplayedRange();
    for (const DorizarGexLevel& level : market_.gexLevels())
        state.gammaLevelPrices.append(level.price);
    // The texts are made only with gamma levels present and a price range on display; otherwise
    // the list stays empty.
    if (!state.gammaLevelPrices.isEmpty() && state.priceRangeShown)
        state.gammaAlertTexts = gammaAlertMenuItems();
    state.pointerBar = ChartCrosshairReadout::barAtX(ChartAxesFrame::of(parts(), rect()), float(pos.x()));
    // Emitting a signal that has no receiver does nothing, so the state records whether anyone
    // listens. Pattern memory also needs a mini root for the symbol.
    state.replayConnected = isSignalConnected(QMetaMethod::fromSignal(&ChartCanvasV3::filmRoomRequested));
    state.patternMemoryConnected = !miniRootFor(identity_.symbol).isEmpty()
                                   && isSignalConnected(QMetaMethod::fromSignal(&ChartCanvasV3::patternMemoryRequested));
    state.compareSymbol = compare_.symbol();
    state.compareSpread = compare_.isSpread();
    state.magnetOn = magnet_.isOn();
    state.drawingCount = inputs_.levels.size();
    // The state is moved away here and must not be read below. That is why the price for the
    // readouts is kept in a local of its own.
    const ChartContextMenu entries(std::move(state), this,
                                   [this](const ChartMenuChoice& choice) { applyMenuChoice(choice); });
    entries.addOrderEntries(menu);
    // The same test comes again further down instead of being merged, because the chart type and
    // appearance menus stand between the two groups and are offered in both cases.
    if (!roles_.film) {
        entries.addSymbolEntry(menu);
        entries.addTimeframeMenu(menu);
    }
    entries.addChartTypeMenus(menu);
    // Offered only while someone keeps the chart's override.
    if (isSignalConnected(QMetaMethod::fromSignal(&ChartCanvasV3::themeOverrideSelected)))
        ChartAppearanceMenu::add(&menu, look_.overrideId, this,
                                 {[this](const QString& id) { emit themeOverrideSelected(id); },
                                  [this] { emit themeCustomizeRequested(); }});
    if (!roles_.film) {
        entries.addLinkGroupMenu(menu);
        entries.addCompareMenu(menu);
        entries.addDrawingsMenu(menu);
    }
    entries.addViewEntries(menu);
    entries.addPointerEntries(menu, [this, &menu, pos, readoutPrice] {
        // Worked out afresh from the pointer position, since the state that held the bar has been
        // moved into the entries.
        const int64_t pointerBar = ChartCrosshairReadout::barAtX(ChartAxesFrame::of(parts(), rect()), float(pos.x()));
        ChartReadoutEntries::add(&menu, pointerBar, readoutPrice, identity_.symbol, this,
                                 {[this](int64_t bar) { openCandleAutopsy(bar); },
                                  [this](double price) { openPriceDossier(price); }});
    });
}

void ChartCanvasV3::applyMenuChoice(const ChartMenuChoice& choice)
{
    // There is no default branch, so a compiler with switch warnings on can point at a command
    // added without a case. Which fields of the choice carry meaning (text, index, bar, price,
    // flag) depends on the command.
    switch (choice.command) {
    case ChartMenuCommand::PickSymbol:
        pickSymbol();
        return;
    case ChartMenuCommand::SetTimeframe:
        setTimeframe(choice.text);
        return;
    case ChartMenuCommand::AskMinutes:
    case ChartMenuCommand::AskRange:
    case ChartMenuCommand::AskTicks:
    case ChartMenuCommand::AskSeconds:
    case ChartMenuCommand::AskRenko:
    case ChartMenuCommand::AskPointAndFigure: {
        // All six prompts share this path, and the command tells askTimeframe which question to
        // put. An empty id keeps the present timeframe.
        const QString id = ChartContextMenu::askTimeframe(this, choice.command, identity_.timeframe,
                                                          identity_.timeframeMs, identity_.symbol);
        if (!id.isEmpty())
            setTimeframe(id);
        return;
    }
    case ChartMenuCommand::AskJumpDate: {
        // Nothing changes when cancelled; an unreadable date is reported.
        const int64_t shownMs = ChartContextMenu::jumpStartMs(
            build_.loadedBars(), int64_t(frame_.firstVisibleBar),
            [this](int64_t i) { return barAt(i)[chart_slot::kTime]; }, int64_t(clocks_.wallMs()));
        // An empty result alone cannot tell a cancelled prompt from a date that could not be read;
        // this flag separates the two.
        bool unreadable = false;
        if (const std::optional<QDate> date = ChartContextMenu::askJumpDate(this, shownMs, &unreadable))
            jumpToDate(*date);
        else if (unreadable)
            emit jumpToDateFailed(ChartContextMenu::jumpDateUnreadableText());
        return;
    }
    case ChartMenuCommand::SetChartType:
        setChartType(choice.index);
        return;
    case ChartMenuCommand::SetCandleStyle:
        setCandleStyle(choice.index);
        return;
    case ChartMenuCommand::SetLinkTag:
        // Repaints only when the tag really changed, as the marker in the top bar is drawn from
        // it.
        if (identity_.setLinkTag(choice.index))
            markFrameDirty();
        return;
    case ChartMenuCommand::ToggleAreaFill:
        // Toggles flip the chart's value as it is now, not the one the menu was built with.
        setAreaFillEnabled(!series_.areaFill());
        return;
    case ChartMenuCommand::ToggleTrendPanel:
        trendPanel_.toggleHidden();
        markFrameDirty();
        update();
        return;
    case ChartMenuCommand::SetScaleMode:
        setScaleMode(choice.index);
        return;
    case ChartMenuCommand::ToggleInverted:
        setScaleInverted(!plot_.inverted);
        return;
    case ChartMenuCommand::TogglePriceLock:
        setPriceScaleLocked(!price_.isManual());
        update();
        return;
    case ChartMenuCommand::ResetView:
        ChartNavigationDrags(gesture_, time_, price_).resetView(kDefaultViewBars);
        // The pixel offset is kept apart from the time view. Left over from an earlier pan, it
        // would shift the freshly reset view.
        frame_.pixelOffset = 0;
        markFrameDirty();
        update();
        return;
    case ChartMenuCommand::CopySnapshot:
        copySnapshotToClipboard();
        return;
    case ChartMenuCommand::Buy:
    case ChartMenuCommand::Sell:
        // Buy and Sell differ only in the second argument, true for Buy. The chart places nothing
        // itself; the receiver decides what becomes of the request.
        emit chartOrderRequested(choice.text, choice.command == ChartMenuCommand::Buy, choice.price, choice.flag);
        return;
    case ChartMenuCommand::AlertAt:
        emit alertAtPriceRequested(choice.text, choice.price, choice.flag);
        return;
    case ChartMenuCommand::ReplayFromBar: {
        // One start time serves both the window and the caption, so they speak of the same bar.
        const int64_t t = ChartContextMenu::barStartMs(barAt(choice.bar)[chart_slot::kTime]);
        const ChartReplayWindow window = ChartContextMenu::replayWindow(t, identity_.timeframeMs, int64_t(clocks_.wallMs()));
        emit filmRoomRequested(identity_.symbol, window.fromMs, window.toMs,
                               ChartContextMenu::replayLine(identity_.symbol, identity_.timeframe, t));
        return;
    }
    case ChartMenuCommand::PatternMemoryForBar:
        // The caption is in capitals: symbol nq with timeframe 5m reads "NQ 5M bar".
        emit patternMemoryRequested(
            identity_.symbol,
            ChartContextMenu::patternLastMinute(ChartContextMenu::barStartMs(barAt(choice.bar)[chart_slot::kTime]),
                                               identity_.timeframeMs, int64_t(clocks_.wallMs())),
            QStringLiteral("%1 %2 bar").arg(identity_.symbol.toUpper(), identity_.timeframe.toUpper()));
        return;
    case ChartMenuCommand::PickCompareSymbol:
        // A cancelled search returns an empty symbol, and passing that on would remove the
        // comparison, which is just what ClearCompare does on purpose.
        if (const QString symbol = SymbolSearchDialog::askForPick(this); !symbol.isEmpty())
            setCompareSymbol(symbol);
        return;
    case ChartMenuCommand::ClearCompare:
        setCompareSymbol(QString());
        return;
    case ChartMenuCommand::ToggleCompareSpread:
        setCompareSpread(!compare_.isSpread());
        return;
    case ChartMenuCommand::AddZigZag:
        emit levelCreateRequested(
            ChartDrawingTool<DrawTool>::stamped(ChartDrawingTool<DrawTool>::zigZag(), identity_.symbol));
        return;
    case ChartMenuCommand::SetMagnet:
        // Applied to this chart first, then written to the settings under the magnet's key.
        setMagnetOhlc(choice.flag);
        writeSettingBehind(QLatin1String(kMagnetOhlcKey), choice.flag);
        return;
    case ChartMenuCommand::ClearAllDrawings:
        clearAllDrawings();
        return;
    }
}

// -- drawings --

int ChartCanvasV3::clearAllDrawings()
{
    // A chart that may not author drawings may not delete them either.
    if (roles_.film || !tool_.authoring() || inputs_.levels.isEmpty())
        return 0;
    // Only ids above zero are collected: with 7, -1 and 12 in the list, 7 and 12 are sent and the
    // result is 2. The result counts deletions asked for, not deletions done.
    QList<qint64> ids;
    for (const LevelObject& level : std::as_const(inputs_.levels))
        if (level.id > 0)
            ids.append(level.id);
    if (ids.isEmpty())
        return 0;
    // Cleared before the request goes out, so the selection does not point at drawings that are
    // about to disappear.
    clearDrawingSelection();
    styleMenu_.send(0, ChartDrawingStyleMenu::Request::deleting(ids));
    return int(ids.size());
}

} // namespace veltrane
