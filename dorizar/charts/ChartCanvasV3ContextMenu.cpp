// The chart's right-click menu. It is built afresh for every request from the chart's
// state and the pointer; most entries call the chart's own setters, the ones about other
// windows (orders, alerts, replay, pattern memory) only emit the chart's signals.
#include "charts/ChartCanvasV3.h"

#include "marketdata/InstrumentPriceBox.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "marketdata/TimeframeIds.h"
#include "settings/DisplayZone.h"
#include "ui/ParentedModal.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"
#include "services/SettingsBehind.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr const char* kCtxMenuFixedTimeframes[] = {"VOL", "1m", "5m", "15m", "30m", "1h", "4h", "1D", "1W"};
constexpr int kCtxMenuRangePresets[] = {1, 2, 4};
constexpr int kCtxMenuTickPresets[] = {500, 1500};
constexpr int kCtxMenuSecondPresets[] = {5, 15, 30};
constexpr int kCtxMenuBrickPresets[] = {1, 2, 4};
constexpr int kCtxMenuBoxPresets[] = {1, 2, 4};
constexpr const char* kCtxMenuChartTypes[] = {"Candles", "Line", "Area", "Baseline"};
constexpr const char* kCtxMenuCandleStyles[] = {"Heikin-Ashi", "Candles", "Candles (HA color)", "Climax Bodies"};
constexpr const char* kCtxMenuLinkGroups[] = {"None", "Amber", "Green", "Red", "Blue", "Violet"};
constexpr const char* kCtxMenuScaleModes[] = {"Linear", "Logarithmic", "Percent", "Indexed"};

constexpr char kCtxMenuJumpFailedReason[] = "Use YYYY-MM-DD.";
constexpr char kCtxMenuDateFormat[] = "yyyy-MM-dd";
constexpr char kCtxMenuAgreeMark[] = "  ·  ";
constexpr char kCtxMenuTrendStudy[] = "trendarchitect";

constexpr int64_t kCtxMenuMinuteMs = 60'000;
constexpr int64_t kCtxMenuReplayMaxPadMs = 900'000;
constexpr int64_t kCtxMenuPatternMaxBarMs = 14'400'000;
// Stored bar times up to this are seconds.
constexpr double kCtxMenuSecondsLimit = 1e12;

QString ctxMenuText(const char* text)
{
    return QString::fromUtf8(text);
}

// Decimal bar sizes are written short: 2.5 → "2.5", 1 → "1".
QString ctxMenuDecimalId(const char* prefix, double value)
{
    return QString::fromLatin1(prefix) + QString::number(value, 'g', 6);
}

// Range, brick and box sizes are price distances: shown and stepped on the chart's tick,
// one tick the least.
constexpr double kCtxMenuMostDistance = 1000;

double ctxMenuAskDistance(ChartCanvasV3* chart, const QString& title, const QString& label, double initial, bool* ok)
{
    auto* box = new InstrumentPriceBox(chart->symbol(), initial, 0.0, kCtxMenuMostDistance);
    box->setMinimum(box->tick());
    return prompt::getNumber(chart, title, label, box, ok);
}

QAction* ctxMenuCheckable(QMenu* menu, const QString& text, bool checked)
{
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

// Floor division, so times before 1970 still land on their minute's start.
int64_t ctxMenuMinuteStart(int64_t ms)
{
    const int64_t q = ms / kCtxMenuMinuteMs;
    return (ms % kCtxMenuMinuteMs < 0 ? q - 1 : q) * kCtxMenuMinuteMs;
}

} // namespace

void ChartCanvasV3::contextMenuEvent(QContextMenuEvent* event)
{
    emit activated();
    endGesturesForMenu();
    if (openDrawingMenuAt(event->pos(), event->globalPos()))
        return;
    auto* menu = new QMenu(this);
    buildContextMenu(*menu, event->pos());
    execParentedMenu(menu, event->globalPos());
}

void ChartCanvasV3::endGesturesForMenu()
{
    const bool dragging = gesture_.panning() || gesture_.priceAxisDragging();
    if (!dragging && !gesture_.verticalPanEngaged() && gestureMode == GestureMode::None)
        return;
    if (dragging)
        gesture_.cancel();
    gestureMode = GestureMode::None;
    unsetCursor();
    installParkedWorkspace();
    markFrameDirty();
}

bool ChartCanvasV3::openDrawingMenuAt(const QPoint& pos, const QPoint& globalPos)
{
    const DrawingHit hit = hitTestDrawings(QPointF(pos));
    if (hit.id == 0)
        return false;
    const auto found = std::find_if(inputs_.levels.cbegin(), inputs_.levels.cend(),
                                    [&](const LevelObject& level) { return level.id == hit.id; });
    if (found == inputs_.levels.cend())
        return false;
    if (drawingSelection_.isGroup() && drawingSelection_.makePrimary(hit.id)) {
        ++drawingGeneration;
    } else {
        selectDrawing(hit.id);
    }
    markFrameDirty();
    update();
    // A copy: the menu's answer may replace the list.
    const LevelObject drawing = *found;
    showDrawingStyleMenu(drawing, globalPos);
    return true;
}

void ChartCanvasV3::buildContextMenu(QMenu& menu, const QPoint& pos)
{
    addOrderEntries(menu, float(pos.y()));
    if (!roles_.film) {
        menu.addAction(ctxMenuText("Set Symbol…"), this, &ChartCanvasV3::pickSymbol);
        addTimeframeMenu(menu);
    }
    addChartTypeMenus(menu);
    addAppearanceMenu(&menu);
    if (!roles_.film) {
        addLinkGroupMenu(menu);
        addCompareMenu(&menu);
        addDrawingsMenu(&menu);
    }
    addViewEntries(menu);
    addPointerEntries(menu, pos);
}

// -- orders --

void ChartCanvasV3::addOrderEntries(QMenu& menu, float y)
{
    const double last = live_.lastPrice;
    if (!roles_.trading || roles_.film || !(last > 0))
        return;
    // The price offered is the one placed: on the instrument's tick, written with its decimals.
    const double tick = tickSizeForSymbol(identity_.symbol);
    const double p = std::round(priceAtY(y) / tick) * tick;
    if (!(p > 0) || !(std::abs(p - last) > 1e-9))
        return;
    const QString price = formatPriceForSymbol(p, identity_.symbol);
    const bool below = p < last;
    const QString buyText = translate(ctxMenuText(below ? "Buy limit @ %1" : "Buy stop @ %1")).arg(price);
    const QString sellText = translate(ctxMenuText(below ? "Sell stop @ %1" : "Sell limit @ %1")).arg(price);
    const QString symbol = identity_.symbol;
    menu.addAction(buyText, this, [this, symbol, p, last] { emit chartOrderRequested(symbol, true, p, p >= last); });
    menu.addAction(sellText, this, [this, symbol, p, last] { emit chartOrderRequested(symbol, false, p, p < last); });
    menu.addSeparator();
}

// -- timeframes and bar types --

void ChartCanvasV3::addTimeframeMenu(QMenu& menu)
{
    QMenu* tf = menu.addMenu(ctxMenuText("Timeframe"));
    for (const char* id : kCtxMenuFixedTimeframes) {
        const QString text = QString::fromLatin1(id);
        connect(ctxMenuCheckable(tf, text, identity_.timeframe == text), &QAction::triggered, this,
                [this, text] { setTimeframe(text); });
    }
    const int customMinutes = customTimeframeMinutes(identity_.timeframe);
    QAction* minutes = tf->addAction(customMinutes > 0 ? translate(ctxMenuText("Minutes… (%1)")).arg(customMinutes)
                                                       : ctxMenuText("Minutes…"));
    if (customMinutes > 0) {
        minutes->setCheckable(true);
        minutes->setChecked(true);
    }
    connect(minutes, &QAction::triggered, this, &ChartCanvasV3::promptCustomMinutes);

    tf->addSeparator();
    bool rangePreset = false;
    for (const int points : kCtxMenuRangePresets) {
        const QString id = QStringLiteral("R%1").arg(points);
        rangePreset = rangePreset || identity_.timeframe == id;
        connect(ctxMenuCheckable(tf, translate(ctxMenuText("%1 Range")).arg(points), identity_.timeframe == id),
                &QAction::triggered, this, [this, id] { setTimeframe(id); });
    }
    const bool customRange = identity_.timeframe.size() >= 2 && identity_.timeframe.startsWith(QLatin1Char('R'))
                             && identity_.timeframe.at(1).isDigit() && !rangePreset;
    QAction* range = tf->addAction(customRange ? translate(ctxMenuText("Range… (%1)")).arg(identity_.timeframe.mid(1))
                                               : ctxMenuText("Range…"));
    if (customRange) {
        range->setCheckable(true);
        range->setChecked(true);
    }
    connect(range, &QAction::triggered, this, &ChartCanvasV3::promptRangeBars);

    tf->addSeparator();
    addBarTypeMenus(*tf);

    tf->addSeparator();
    QAction* jump = tf->addAction(ctxMenuText("Jump to date…"));
    jump->setEnabled(timeframeSeconds(identity_.timeframe) > 0);
    connect(jump, &QAction::triggered, this, &ChartCanvasV3::promptJumpToDate);
}

void ChartCanvasV3::addBarTypeMenus(QMenu& menu)
{
    const auto addPreset = [this](QMenu* sub, const QString& text, const QString& id) {
        connect(ctxMenuCheckable(sub, text, identity_.timeframe == id), &QAction::triggered, this,
                [this, id] { setTimeframe(id); });
    };
    QMenu* tick = menu.addMenu(ctxMenuText("Tick Bars"));
    for (const int trades : kCtxMenuTickPresets)
        addPreset(tick, translate(ctxMenuText("%1 tick")).arg(trades), QStringLiteral("T%1").arg(trades));
    tick->addAction(ctxMenuText("Tick…"), this, &ChartCanvasV3::promptTickBars);

    QMenu* seconds = menu.addMenu(ctxMenuText("Second Bars"));
    for (const int n : kCtxMenuSecondPresets)
        addPreset(seconds, QStringLiteral("%1s").arg(n), QStringLiteral("S%1").arg(n));
    seconds->addAction(ctxMenuText("Seconds…"), this, &ChartCanvasV3::promptSecondBars);

    QMenu* renko = menu.addMenu(ctxMenuText("Renko"));
    for (const int brick : kCtxMenuBrickPresets)
        addPreset(renko, translate(ctxMenuText("Brick %1")).arg(brick), QStringLiteral("K%1").arg(brick));
    renko->addAction(ctxMenuText("Renko…"), this, &ChartCanvasV3::promptRenkoBricks);

    QMenu* pf = menu.addMenu(ctxMenuText("Point && Figure"));
    for (const int box : kCtxMenuBoxPresets)
        addPreset(pf, translate(ctxMenuText("Box %1 (rev 3)")).arg(box), QStringLiteral("PF%1x3").arg(box));
    pf->addAction(ctxMenuText("P && F…"), this, &ChartCanvasV3::promptPointAndFigure);
}

void ChartCanvasV3::promptCustomMinutes()
{
    int initial = customTimeframeMinutes(identity_.timeframe);
    if (initial <= 0)
        initial = int(identity_.timeframeMs / kCtxMenuMinuteMs);
    if (initial <= 0)
        initial = 30;
    bool ok = false;
    const int n = prompt::getInt(this, ctxMenuText("Custom timeframe"), ctxMenuText("Minutes per bar:"), initial, 1,
                                 1440, 1, &ok);
    if (ok && n > 0)
        setTimeframe(timeframeLabel(n));
}

void ChartCanvasV3::promptRangeBars()
{
    double initial = 1;
    if (identity_.timeframe.size() >= 2 && identity_.timeframe.startsWith(QLatin1Char('R'))) {
        bool parsed = false;
        const double current = identity_.timeframe.mid(1).toDouble(&parsed);
        if (parsed && current > 0)
            initial = current;
    }
    bool ok = false;
    const double x =
        ctxMenuAskDistance(this, ctxMenuText("Range bars"), ctxMenuText("Bar range (price points):"), initial, &ok);
    if (ok && x > 0)
        setTimeframe(ctxMenuDecimalId("R", x));
}

void ChartCanvasV3::promptTickBars()
{
    bool ok = false;
    const int n =
        prompt::getInt(this, ctxMenuText("Tick bars"), ctxMenuText("Trades per bar:"), 500, 1, 100000, 1, &ok);
    if (ok && n > 0)
        setTimeframe(QStringLiteral("T%1").arg(n));
}

void ChartCanvasV3::promptSecondBars()
{
    bool ok = false;
    const int n = prompt::getInt(this, ctxMenuText("Second bars"), ctxMenuText("Seconds per bar:"), 5, 1, 3600, 1, &ok);
    if (ok && n > 0)
        setTimeframe(QStringLiteral("S%1").arg(n));
}

void ChartCanvasV3::promptRenkoBricks()
{
    bool ok = false;
    const double x =
        ctxMenuAskDistance(this, ctxMenuText("Renko bricks"), ctxMenuText("Brick size (price points):"), 1, &ok);
    if (ok && x > 0)
        setTimeframe(ctxMenuDecimalId("K", x));
}

void ChartCanvasV3::promptPointAndFigure()
{
    const QString title = ctxMenuText("Point & Figure");
    bool ok = false;
    const double box = ctxMenuAskDistance(this, title, ctxMenuText("Box size (price points):"), 1, &ok);
    if (!ok || !(box > 0))
        return;
    bool reversalOk = false;
    const int reversal = prompt::getInt(this, title, ctxMenuText("Reversal (boxes):"), 3, 1, 10, 1, &reversalOk);
    if (reversalOk)
        setTimeframe(ctxMenuDecimalId("PF", box) + QStringLiteral("x%1").arg(reversal));
}

void ChartCanvasV3::promptJumpToDate()
{
    const int64_t n = loadedBars();
    const int64_t shownMs = n > 0 ? menuBarTimeMs(std::min<int64_t>(int64_t(frame_.firstVisibleBar), n - 1)) : nowMs();
    const QString initial =
        toDisplayTime(QDateTime::fromMSecsSinceEpoch(shownMs, Qt::UTC)).date().toString(ctxMenuText(kCtxMenuDateFormat));
    bool ok = false;
    const QString text = prompt::getText(this, ctxMenuText("Jump to date"), ctxMenuText("Date (YYYY-MM-DD):"),
                                         QLineEdit::Normal, initial, &ok);
    if (!ok)
        return;
    const QDate date = QDate::fromString(text.trimmed(), ctxMenuText(kCtxMenuDateFormat));
    if (!date.isValid()) {
        emit jumpToDateFailed(ctxMenuText(kCtxMenuJumpFailedReason));
        return;
    }
    jumpToDate(date);
}

// -- chart type, style and link group --

void ChartCanvasV3::addChartTypeMenus(QMenu& menu)
{
    QMenu* type = menu.addMenu(ctxMenuText("Chart Type"));
    for (int i = 0; i < int(std::size(kCtxMenuChartTypes)); ++i)
        connect(ctxMenuCheckable(type, ctxMenuText(kCtxMenuChartTypes[i]), series_.chartType() == i), &QAction::triggered,
                this, [this, i] { setChartType(i); });
    QMenu* style = menu.addMenu(ctxMenuText("Candle Style"));
    for (int i = 0; i < int(std::size(kCtxMenuCandleStyles)); ++i)
        connect(ctxMenuCheckable(style, ctxMenuText(kCtxMenuCandleStyles[i]), series_.candleStyle() == i), &QAction::triggered,
                this, [this, i] { setCandleStyle(i); });
}

void ChartCanvasV3::addLinkGroupMenu(QMenu& menu)
{
    QMenu* link = menu.addMenu(ctxMenuText("Link Group"));
    for (int i = 0; i < int(std::size(kCtxMenuLinkGroups)); ++i)
        connect(ctxMenuCheckable(link, ctxMenuText(kCtxMenuLinkGroups[i]), identity_.linkTag == i), &QAction::triggered, this,
                [this, i] { setLinkTag(i); });
}

// -- view and price scale --

void ChartCanvasV3::addViewEntries(QMenu& menu)
{
    menu.addSeparator();
    connect(ctxMenuCheckable(&menu, ctxMenuText("Area Fill"), series_.areaFill()), &QAction::triggered, this,
            [this] { setAreaFillEnabled(!series_.areaFill()); });
    if (hasStudy(ctxMenuText(kCtxMenuTrendStudy))) {
        connect(ctxMenuCheckable(&menu, ctxMenuText("Hide Trend Panel"), trendPanel_.hidden()), &QAction::triggered,
                this, [this] {
                    trendPanel_.toggleHidden();
                    markFrameDirty();
                    update();
                });
    }
    addPriceScaleMenu(menu);
    connect(ctxMenuCheckable(&menu, ctxMenuText("Lock Price Scale"), price_.isManual()), &QAction::triggered, this,
            [this] {
                setPriceScaleLocked(!price_.isManual());
                update();
            });
    menu.addAction(ctxMenuText("Reset View"), this, &ChartCanvasV3::resetViewFromMenu);
    menu.addAction(ctxMenuText("Copy Snapshot\tF8"), this, &ChartCanvasV3::copySnapshotToClipboard);
}

void ChartCanvasV3::addPriceScaleMenu(QMenu& menu)
{
    QMenu* scale = menu.addMenu(ctxMenuText("Price Scale"));
    for (int i = 0; i < int(std::size(kCtxMenuScaleModes)); ++i)
        connect(ctxMenuCheckable(scale, ctxMenuText(kCtxMenuScaleModes[i]), plot_.scaleMode == i), &QAction::triggered,
                this, [this, i] { setScaleMode(i); });
    scale->addSeparator();
    connect(ctxMenuCheckable(scale, ctxMenuText("Invert Scale"), plot_.inverted), &QAction::triggered, this,
            [this] { setScaleInverted(!plot_.inverted); });
}

void ChartCanvasV3::resetViewFromMenu()
{
    time_.reset(kDefaultViewBars);
    price_.resetFit();
    frame_.pixelOffset = 0;
    gesture_.disengageVerticalPan();
    markFrameDirty();
    update();
}

// -- alerts, readouts and other windows --

double ChartCanvasV3::alertReferencePrice() const
{
    if (live_.lastPrice > 0)
        return live_.lastPrice;
    const int64_t n = loadedBars();
    if (n <= 0)
        return 0;
    const std::array<double, kChartBarSlots> bar = barAt(n - 1);
    if (bar[chart_slot::kSecondaryClose] > 0)
        return bar[chart_slot::kSecondaryClose];
    return bar[chart_slot::kClose] > 0 ? bar[chart_slot::kClose] : 0;
}

void ChartCanvasV3::addPointerEntries(QMenu& menu, const QPoint& pos)
{
    const int64_t bar = barIndexAtX(float(pos.x()));
    const double q = readoutPriceAtY(float(pos.y()));
    const bool alertEntry = q > 0;
    if (alertEntry) {
        menu.addSeparator();
        const QString symbol = identity_.symbol;
        const bool above = q >= alertReferencePrice();
        menu.addAction(translate(ctxMenuText("Alert at %1")).arg(formatPriceForSymbol(q, identity_.symbol)), this,
                       [this, symbol, q, above] { emit alertAtPriceRequested(symbol, q, above); });
    }
    addGammaAlertMenu(menu, !alertEntry);
    if (!alertEntry && bar >= 0)
        menu.addSeparator();
    addReadoutEntries(&menu, pos);
    if (bar < 0 || roles_.film)
        return;
    if (isSignalConnected(QMetaMethod::fromSignal(&ChartCanvasV3::filmRoomRequested)))
        menu.addAction(ctxMenuText("Replay From Here"), this, [this, bar] { requestReplayFromBar(bar); });
    const int64_t interval = identity_.timeframeMs;
    if (interval >= 1 && interval <= kCtxMenuPatternMaxBarMs && !miniRootFor(identity_.symbol).isEmpty()
        && isSignalConnected(QMetaMethod::fromSignal(&ChartCanvasV3::patternMemoryRequested)))
        menu.addAction(translate(ctxMenuText("What Happened Last Time?")), this,
                       [this, bar] { requestPatternMemoryForBar(bar); });
}

void ChartCanvasV3::addGammaAlertMenu(QMenu& menu, bool separatorFirst)
{
    if (market_.gexLevels().isEmpty() || !price_.hasDisplayedRange())
        return;
    QList<DorizarGexLevel> levels;
    for (const DorizarGexLevel& level : market_.gexLevels())
        if (level.price > 0)
            levels.append(level);
    if (levels.isEmpty())
        return;
    std::stable_sort(levels.begin(), levels.end(),
                     [](const DorizarGexLevel& a, const DorizarGexLevel& b) { return a.price > b.price; });
    const QStringList texts = gammaAlertMenuItems();
    if (separatorFirst)
        menu.addSeparator();
    QMenu* gamma = menu.addMenu(ctxMenuText("Alert at a Gamma Level"));
    const double reference = alertReferencePrice();
    const QString symbol = identity_.symbol;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QString text = texts.value(i);
        const double price = levels.at(i).price;
        QAction* action = gamma->addAction(text);
        // Two or more agreeing things are what the suffix reports.
        if (text.contains(ctxMenuText(kCtxMenuAgreeMark))) {
            QFont font = action->font();
            font.setWeight(QFont::Bold);
            action->setFont(font);
        }
        const bool above = price >= reference;
        connect(action, &QAction::triggered, this,
                [this, symbol, price, above] { emit alertAtPriceRequested(symbol, price, above); });
    }
}

int64_t ChartCanvasV3::menuBarTimeMs(int64_t bar) const
{
    const double stored = barAt(bar)[chart_slot::kTime];
    return stored <= kCtxMenuSecondsLimit ? int64_t(stored) * 1000 : int64_t(stored);
}

void ChartCanvasV3::requestReplayFromBar(int64_t bar)
{
    const int64_t t = menuBarTimeMs(bar);
    const int64_t d = identity_.timeframeMs > 0 ? identity_.timeframeMs : kCtxMenuMinuteMs;
    const int64_t pad = std::clamp(d, kCtxMenuMinuteMs, kCtxMenuReplayMaxPadMs);
    const int64_t fromMs = t - pad;
    const int64_t toMs = std::min(t + pad + d, int64_t(nowMs()));
    const QString when =
        localizedDateTime(toDisplayTime(QDateTime::fromMSecsSinceEpoch(t, Qt::UTC)), QStringLiteral("dd MMM HH:mm"))
        + QLatin1Char(' ') + displayZoneLabel(t / 1000);
    const QString line =
        translate(ctxMenuText("Replay from the %1 %2 bar at %3")).arg(identity_.symbol.toUpper(), identity_.timeframe.toUpper(), when);
    emit filmRoomRequested(identity_.symbol, fromMs, toMs, line);
}

void ChartCanvasV3::requestPatternMemoryForBar(int64_t bar)
{
    const int64_t t = menuBarTimeMs(bar);
    const int64_t d = identity_.timeframeMs;
    const int64_t lastMinute =
        std::min(ctxMenuMinuteStart(t + d) - kCtxMenuMinuteMs, ctxMenuMinuteStart(int64_t(nowMs())));
    emit patternMemoryRequested(identity_.symbol, lastMinute,
                                QStringLiteral("%1 %2 bar").arg(identity_.symbol.toUpper(), identity_.timeframe.toUpper()));
}

// -- drawings --

int ChartCanvasV3::clearAllDrawings()
{
    // A chart that may not author drawings may not delete them either.
    if (roles_.film || !tool_.authoring || inputs_.levels.isEmpty())
        return 0;
    QList<qint64> ids;
    for (const LevelObject& level : std::as_const(inputs_.levels))
        if (level.id > 0)
            ids.append(level.id);
    if (ids.isEmpty())
        return 0;
    clearDrawingSelection();
    ++drawingGeneration;
    markFrameDirty();
    update();
    if (ids.size() == 1)
        emit levelDeleteRequested(ids.first());
    else
        emit levelDeleteBatchRequested(ids);
    return int(ids.size());
}

} // namespace veltrane
