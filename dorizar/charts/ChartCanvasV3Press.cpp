// What presses and keys do on the chart beyond the pan and zoom gestures: the trading
// lines and the toolbar band take their presses, Zone and Measure follow the pointer
// until the release, and the keys back out of placements, delete the selection, and
// scroll and zoom the time axis.
#include "charts/ChartCanvasV3.h"

#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include <QKeyEvent>
#include <QMenu>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kPressProbeTool = 8;
constexpr float kPressAlertLineSlop = 4.0f;
constexpr float kPressBandSwallowPx = 8.0f;
constexpr int kPressCandleStyles = 4;
constexpr double kPressKeyScrollBars = 4.0;
constexpr double kPressKeyScrollFastBars = 25.0;
constexpr float kPressZoomIn = 1.2f;
constexpr float kPressZoomOut = 0.8333333f;
constexpr float kPressPageZoomIn = 1.6f;
constexpr float kPressPageZoomOut = 0.625f;
constexpr auto kPressBandConsumed = "chartv3 press: toolbar band consume (x={})";

bool pressInRange(const ChartCanvasV3::BandRange& range, double x)
{
    if (range.x0 == -1 && range.x1 == -1)
        return false;
    return x >= range.x0 && x <= range.x1;
}

} // namespace

// ---- press dispatch ----------------------------------------------------------------

bool ChartCanvasV3::pressTradingLines(const QPointF& pos)
{
    if (const quint64 orderId = tradingLines_.orderTagAt(pos)) {
        beginOrderDrag(orderId, QPoint(int(pos.x()), int(pos.y())));
        return true;
    }
    if (const QString alertId = tradingLines_.alertButtonAt(pos); !alertId.isEmpty()) {
        emit alertDisarmRequested(alertId);
        return true;
    }
    // Alert lines are grabbed only while no drawing tool would place on them.
    if (tool_.tool != Select && int(tool_.tool) != kPressProbeTool)
        return false;
    if (pos.x() < plot_.left || pos.x() > plot_.left + plot_.width)
        return false;
    if (const QString alertId = tradingLines_.alertLineNear(float(pos.y()), kPressAlertLineSlop); !alertId.isEmpty()) {
        beginAlertDrag(alertId, float(pos.y()));
        return true;
    }
    return false;
}

bool ChartCanvasV3::pressToolbarBand(const QPointF& pos)
{
    if (chrome_.bandTop < 0 || pos.y() < chrome_.bandTop || pos.y() > chrome_.bandBottom)
        return false;
    const double x = pos.x();
    for (int i = 0; i < kChartTypeChips; ++i) {
        if (pressInRange(chrome_.chartTypeChips[std::size_t(i)], x)) {
            clickChartTypeChip(i);
            return true;
        }
    }
    if (!roles_.film) {
        for (int i = 0; i < kTimeframeChips; ++i) {
            if (pressInRange(chrome_.timeframeChips[std::size_t(i)], x)) {
                setTimeframe(QString::fromLatin1(timeframeChipIds()[std::size_t(i)]));
                update();
                return true;
            }
        }
    }
    if (pressInRange(chrome_.studiesButton, x)) {
        emit studiesMenuRequested(mapToGlobal(QPoint(int(chrome_.studiesButton.x0), int(chrome_.bandBottom))));
        return true;
    }
    for (int i = 0; i < kToolChips; ++i) {
        const BandRange& chip = chrome_.toolChips[std::size_t(i)];
        if (chip.x1 > chip.x0 && pressInRange(chip, x)) {
            setDrawTool(DrawTool(toolChipTools()[std::size_t(i)]));
            update();
            return true;
        }
    }
    if (pressInRange(chrome_.toolOverflowButton, x)) {
        openToolOverflowMenu();
        return true;
    }
    // Gaps between chips never start a pan; the empty band right of them does.
    float last = -1;
    for (const BandRange& chip : chrome_.chartTypeChips)
        last = std::max(last, chip.x1);
    for (const BandRange& chip : chrome_.timeframeChips)
        last = std::max(last, chip.x1);
    last = std::max(last, chrome_.studiesButton.x1);
    last = std::max(last, chrome_.toolOverflowButton.x1);
    for (const BandRange& chip : chrome_.toolChips)
        last = std::max(last, chip.x1);
    if (x > last + kPressBandSwallowPx)
        return false;
    logFormat(LogLevel::Debug, kPressBandConsumed, x);
    return true;
}

void ChartCanvasV3::openToolOverflowMenu()
{
    if (chrome_.toolOverflowButton.x1 <= chrome_.toolOverflowButton.x0)
        return;
    // Shown without a loop of its own; it deletes itself once closed.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("chartToolOverflowMenu"));
    if (chrome_.studiesButton.x1 <= chrome_.studiesButton.x0) {
        const int studies = studyCount();
        QAction* action = menu->addAction(studies >= 1 ? translate(QStringLiteral("STUDIES %1")).arg(studies)
                                                       : translate(QStringLiteral("+ STUDY")));
        const QPoint at = mapToGlobal(QPoint(int(chrome_.toolOverflowButton.x0), int(chrome_.bandBottom)));
        connect(action, &QAction::triggered, this, [this, at] { emit studiesMenuRequested(at); });
        menu->addSeparator();
    }
    for (int i = chrome_.firstOverflowTool; i < kToolChips; ++i) {
        const auto tool = DrawTool(toolChipTools()[std::size_t(i)]);
        QAction* action = menu->addAction(QLatin1String(toolChipLabel(i)));
        action->setCheckable(true);
        action->setChecked(tool == tool_.tool);
        connect(action, &QAction::triggered, this, [this, tool] {
            setDrawTool(tool);
            update();
        });
    }
    menu->popup(mapToGlobal(QPoint(int(chrome_.toolOverflowButton.x0), int(chrome_.bandBottom))));
}

void ChartCanvasV3::clickChartTypeChip(int chip)
{
    if (chip == 0 && series_.chartType() == 0) {
        // CANDLE on a candle chart cycles the candle style; a move between the
        // Heikin-Ashi and the plain family recomputes the studies.
        setCandleStyle((series_.candleStyle() + 1) % kPressCandleStyles);
        markFrameDirty();
    } else if (chip != series_.chartType()) {
        setChartType(chip);
    } else {
        invalidateLayers();
    }
    update();
}

// ---- Zone and Measure gestures -----------------------------------------------------

bool ChartCanvasV3::movePlacementGesture(const QPointF& pos)
{
    if (gestureMode != GestureMode::ZonePlacing && gestureMode != GestureMode::Measuring)
        return false;
    if (gestureMode == GestureMode::Measuring)
        placement_.moveMeasure({priceAtY(float(pos.y())), barTimeAtX(float(pos.x()))});
    storePointer(int(pos.x()), int(pos.y()));
    ++drawingGeneration;
    markFrameDirty();
    return true;
}

bool ChartCanvasV3::releasePlacementGesture(const QPointF& pos)
{
    const GestureMode mode = gestureMode;
    if (mode != GestureMode::ZonePlacing && mode != GestureMode::Measuring)
        return false;
    gestureMode = GestureMode::None;
    gesture_.clearMoved();
    if (mode == GestureMode::ZonePlacing) {
        const DrawingPoint end = magnetSnap(float(pos.x()), float(pos.y()));
        createZoneDrawing(placement_.zoneStartPrice(), end.price);
    } else {
        // The ruler stays shown after the release.
        placement_.moveMeasure({priceAtY(float(pos.y())), barTimeAtX(float(pos.x()))});
        markFrameDirty();
    }
    ++drawingGeneration;
    update();
    return true;
}

// ---- keys --------------------------------------------------------------------------

bool ChartCanvasV3::escapePlacement()
{
    const DrawTool was = tool_.tool;
    const bool toolPlacing = was != Select && int(was) != kPressProbeTool;
    const bool placing = placement_.placing() || gestureMode == GestureMode::ZonePlacing || gestureMode == GestureMode::Measuring || toolPlacing;
    if (placing) {
        placement_.clear();
        if (gestureMode == GestureMode::ZonePlacing || gestureMode == GestureMode::Measuring)
            gestureMode = GestureMode::None;
        magnet_.forget();
        tool_.tool = Select;
        ++drawingGeneration;
        markFrameDirty();
        update();
        if (toolPlacing)
            emit drawToolChanged(Select);
        return true;
    }
    if (gestureMode == GestureMode::BoxSelecting || gestureMode == GestureMode::BoxArmed) {
        gestureMode = GestureMode::None;
        hover_.touch();
        markFrameDirty();
        update();
        return true;
    }
    return false;
}

bool ChartCanvasV3::deleteSelectedDrawings()
{
    const qint64 id = drawingSelection_.primary();
    if (id == 0)
        return false;
    if (!drawingSelection_.isGroup()) {
        drawingSelection_.clear();
        ++drawingGeneration;
        markFrameDirty();
        update();
        emit levelDeleteRequested(id);
        return true;
    }
    const QList<qint64> ids(drawingSelection_.selected().cbegin(), drawingSelection_.selected().cend());
    clearDrawingSelection();
    update();
    emit levelDeleteBatchRequested(ids);
    return true;
}

bool ChartCanvasV3::viewKey(QKeyEvent* event)
{
    const int64_t bars = loadedBars();
    if (bars <= 0)
        return false;
    const int key = event->key();
    if (key == Qt::Key_I) {
        trendPanel_.toggleHidden();
        // The panel is part of the chrome image, which the key does not cover.
        clearChromeKey();
        markFrameDirty();
        update();
        return true;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_End) {
        resetView();
        update();
        return true;
    }
    const float plotWidth = float(width() - kChartPlotLeft - kChartPriceAxisWidth);
    const float anchor = plotWidth / 2 + float(kChartPlotLeft);
    // The keys act on the bars on screen, so automatic spacing becomes that spacing.
    const auto fixSpacing = [&] { time_.fixSpacing(plotWidth, frame_.visibleBarCount); };
    const auto zoom = [&](float factor) { time_.zoomBy(factor, anchor, float(kChartPlotLeft), plotWidth, bars); };
    const double step = event->modifiers().testFlag(Qt::ShiftModifier) ? kPressKeyScrollFastBars : kPressKeyScrollBars;
    switch (key) {
    case Qt::Key_Home:
        fixSpacing();
        time_.scrollTo(0, bars);
        break;
    case Qt::Key_Left:
        fixSpacing();
        time_.scrollBy(-step, bars);
        break;
    case Qt::Key_Right:
        fixSpacing();
        time_.scrollBy(step, bars);
        break;
    case Qt::Key_Up:
        zoom(kPressZoomIn);
        break;
    case Qt::Key_Down:
        zoom(kPressZoomOut);
        break;
    case Qt::Key_PageUp:
        zoom(kPressPageZoomIn);
        break;
    case Qt::Key_PageDown:
        zoom(kPressPageZoomOut);
        break;
    default:
        return false;
    }
    frame_.pixelOffset = 0;
    markFrameDirty();
    update();
    return true;
}

} // namespace veltrane
