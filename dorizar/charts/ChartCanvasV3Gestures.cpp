// Pointer and wheel navigation: pan (with kinetic scrolling), wheel and pinch zoom,
// price-axis and time-axis stretching, pane divider drags, double-click resets.
#include "charts/ChartCanvasV3.h"

#include "services/Logger.h"
#include "studies/ChartStudyList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

namespace veltrane {
namespace {

constexpr int kWheelStep = 120;
constexpr double kPinchScale = 400.0;
constexpr double kWheelZoomDivisor = 400.0;
constexpr double kMinRangeZoom = 0.1;
constexpr double kMaxLogHalfSpan = 30.0;
constexpr float kWheelZoomIn = 1.2f;
constexpr float kWheelZoomOut = 0.8333333f;
constexpr int kVerticalPanThreshold = 8;
constexpr int kClickSlop = 5;
constexpr int kMovedThreshold = 12;
constexpr double kAxisDragPixels = 200.0;
constexpr double kVelocityWeight = 0.45;
constexpr double kVelocitySampleMaxAgeMs = 70.0;
constexpr double kMaxKineticVelocity = 220.0;
constexpr double kMinKineticVelocity = 0.35;

constexpr auto kDblClickAfterPan = "chartv3: dblclick after pan -> treated as grab";
constexpr auto kStaleGestureFlags =
    "chartv3: stale gesture flags at press (drag={} scale={} tscale={}) - clearing wedge";

double clampD(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// Range (low, high) zoomed about its centre by f; log prices when `logScale`.
std::pair<double, double> zoomedRange(double low, double high, double f, bool logScale)
{
    if (logScale && low > 0) {
        const double lo = std::log(std::max(low, kChartMinLogPrice));
        const double hi = std::log(std::max(high, kChartMinLogPrice));
        const double c = (lo + hi) / 2;
        const double h = std::min((hi - lo) / 2 / f, kMaxLogHalfSpan);
        return {std::exp(c - h), std::exp(c + h)};
    }
    const double c = (low + high) / 2;
    const double h = (high - low) / 2 / f;
    return {c - h, c + h};
}

} // namespace

void ChartCanvasV3::setSteadyClockForTest(std::function<qint64()> clock)
{
    clocks_.steady = std::move(clock);
}

qint64 ChartCanvasV3::steadyMs() const
{
    if (clocks_.steady)
        return clocks_.steady();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int ChartCanvasV3::inputPlotWidth() const
{
    return width() - kChartPlotLeft - kChartPriceAxisWidth;
}

void ChartCanvasV3::resetView()
{
    stopViewAnimations();
    panDragging = false;
    scaleDragging = false;
    // The view defaults of a new symbol, but the plot width the spacing follows stays.
    const double plotWidth = frame_.lastPlotWidth;
    resetViewState();
    frame_.lastPlotWidth = plotWidth;
    price_.low = 0.0;
    price_.high = 0.0;
    frame_.pixelOffset = 0;
    verticalPanEngaged = false;
    gestureMoved = false;
    markFrameDirty();
}

void ChartCanvasV3::setPriceScaleLocked(bool on)
{
    if (price_.manual == on)
        return;
    price_.manual = on;
    // Locking holds the range in view; unlocking hands it back to the automatic fit.
    price_.manualRangeSet = on && price_.low < price_.high;
    markFrameDirty();
}

ChartCanvasV3::PriceRangeState ChartCanvasV3::priceRangeState() const
{
    return {price_.manual, price_.manualRangeSet, price_.low, price_.high};
}

void ChartCanvasV3::restorePriceRange(const PriceRangeState& state)
{
    price_.manual = state.manual;
    price_.manualRangeSet = state.valid;
    price_.low = state.low;
    price_.high = state.high;
}

void ChartCanvasV3::setPriceRangeNow(double low, double high)
{
    price_.low = low;
    price_.high = high;
    motion_.displayLow = low;
    motion_.displayHigh = high;
}

void ChartCanvasV3::zoomPriceRangeAbout(double low, double high, double factor)
{
    const auto [lo, hi] = zoomedRange(low, high, factor, plot_.scaleMode == 1);
    setPriceRangeNow(lo, hi);
}

// ---- wheel and pinch ------------------------------------------------------------------

bool ChartCanvasV3::event(QEvent* event)
{
    if (event->type() != QEvent::NativeGesture)
        return QWidget::event(event);
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() != Qt::ZoomNativeGesture)
        return QWidget::event(event);
    const int a = int(std::lround(gesture->value() * kPinchScale));
    if (a == 0)
        return true;
    QWheelEvent wheel(gesture->position(), gesture->globalPosition(), QPoint(0, 0), QPoint(0, a), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                      QPointingDevice::primaryPointingDevice());
    wheelEvent(&wheel);
    return true;
}

void ChartCanvasV3::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    if (dy == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    if (panDragging || scaleDragging || gestureMode != GestureMode::None) {
        event->accept();
        return;
    }
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (!ctrl && (inputPlotWidth() <= 1 || loadedBars() <= 0)) {
        QWidget::wheelEvent(event);
        return;
    }
    motion_.lastInteractionMs = double(steadyMs());
    stopKineticScroll();
    gesture_.velocitySampleValid = false;

    // A notched wheel moves one step per event; finer deltas add up to whole steps.
    const bool notched = event->phase() == Qt::NoScrollPhase && dy % kWheelStep == 0;
    int steps = 0;
    if (notched) {
        gesture_.wheelRemainder = 0;
        steps = dy > 0 ? 1 : -1;
    } else {
        if ((gesture_.wheelRemainder > 0 && dy < 0) || (gesture_.wheelRemainder < 0 && dy > 0))
            gesture_.wheelRemainder = 0;
        gesture_.wheelRemainder += dy;
        steps = gesture_.wheelRemainder / kWheelStep;
        gesture_.wheelRemainder -= steps * kWheelStep;
    }
    const float anchorX = float(event->position().x());
    for (int i = 0; i < std::abs(steps); ++i)
        applyWheelStep(steps > 0 ? kWheelStep : -kWheelStep, ctrl, anchorX);
    event->accept();
}

void ChartCanvasV3::applyWheelStep(int delta, bool ctrl, float anchorX)
{
    if (ctrl) {
        const double l = 1.0 + delta / kWheelZoomDivisor;
        if (price_.manual && price_.manualRangeSet && price_.low < price_.high)
            zoomPriceRangeAbout(price_.low, price_.high, std::max(l, kMinRangeZoom));
        else
            price_.scaleFactor = clampD(price_.scaleFactor * l, kMinPriceScaleFactor, kMaxPriceScaleFactor);
        markFrameDirty();
        return;
    }
    const float w = float(inputPlotWidth());
    const int64_t bars = loadedBars();
    // Successive notches compound from the pending target, not from the spacing on screen.
    const float base = motion_.spacingAnimActive ? motion_.spacingTarget : barWidthOf(view_, w);
    const float target = clampBarWidth(base * (delta > 0 ? kWheelZoomIn : kWheelZoomOut), w, bars);
    // Judged on the bars the view was laid out with: a bar opened since then is followed in
    // by the next layout, so the view still holds the live edge.
    const int64_t last = (frame_.knownBarCount > 0 ? std::min(frame_.knownBarCount, bars) : bars) - 1;
    const int64_t first = int64_t(frame_.firstVisibleBar);
    const bool keepLast = frame_.visibleBarCount != 0 && last >= first && last < first + frame_.visibleBarCount;
    startSpacingAnimation(target, anchorX, keepLast);
    frame_.pixelOffset = 0;
    markFrameDirty();
}

// ---- pan ----------------------------------------------------------------------------

void ChartCanvasV3::startPan(int x, int y)
{
    panDragging = true;
    gesture_.panPressX = x;
    gesture_.panRefY = y;
    verticalPanEngaged = false;
    gesture_.panSavedRange = priceRangeState();
    pinAutoLayout(view_, loadedBars(), float(inputPlotWidth()));
    gesture_.panAnchorBar = double(view_.firstBar) + view_.fraction;
    gesture_.panVelocity = 0;
    gesture_.velocitySampleValid = false;
    setCursor(Qt::ClosedHandCursor);
}

void ChartCanvasV3::movePan(int x, int y)
{
    const float s = barWidthOf(view_, float(inputPlotWidth()));
    const double position =
        s > 0.5f ? gesture_.panAnchorBar - double(x - gesture_.panPressX) / s : gesture_.panAnchorBar;
    scrollViewTo(view_, position, loadedBars());

    const int dy = y - gesture_.panRefY;
    if (!verticalPanEngaged && std::abs(dy) > kVerticalPanThreshold && std::abs(gesture_.panPressX - x) < std::abs(dy)
        && price_.low < price_.high) {
        verticalPanEngaged = true;
        gesture_.vpanOriginY = y;
        gesture_.vpanOriginLow = price_.low;
        gesture_.vpanOriginHigh = price_.high;
        price_.manual = true;
    }
    if (verticalPanEngaged && plot_.height > 1 && gesture_.vpanOriginLow < gesture_.vpanOriginHigh) {
        const double t = double(y - gesture_.vpanOriginY) / plot_.height;
        const double sign = plot_.inverted ? -1.0 : 1.0;
        if (plot_.scaleMode == 1 && gesture_.vpanOriginLow > 0) {
            const double lo = std::log(gesture_.vpanOriginLow);
            const double hi = std::log(gesture_.vpanOriginHigh);
            const double delta = sign * t * (hi - lo);
            setPriceRangeNow(std::exp(lo + delta), std::exp(hi + delta));
        } else {
            const double delta = sign * t * (gesture_.vpanOriginHigh - gesture_.vpanOriginLow);
            setPriceRangeNow(gesture_.vpanOriginLow + delta, gesture_.vpanOriginHigh + delta);
        }
        price_.manualRangeSet = true;
    }

    const double now = double(steadyMs());
    const double p = double(view_.firstBar) + view_.fraction;
    if (gesture_.velocitySampleValid) {
        const double dt = (now - gesture_.velocitySampleMs) / 1000.0;
        if (dt > 0.0001)
            gesture_.panVelocity =
                (p - gesture_.velocitySamplePos) / dt * kVelocityWeight + gesture_.panVelocity * (1 - kVelocityWeight);
    }
    gesture_.velocitySampleValid = true;
    gesture_.velocitySampleMs = now;
    gesture_.velocitySamplePos = p;

    hideCrosshair();
}

void ChartCanvasV3::endPan(int x, int y)
{
    panDragging = false;
    verticalPanEngaged = false;
    const int dx = std::abs(x - gesture_.panPressX);
    const int dy = std::abs(y - gesture_.panRefY);
    const bool click = dx <= kClickSlop && dy <= kClickSlop;
    if (click)
        restorePriceRange(gesture_.panSavedRange);
    gestureMoved = dx > kMovedThreshold;
    unsetCursor();

    double v = 0;
    if (gesture_.velocitySampleValid && double(steadyMs()) - gesture_.velocitySampleMs < kVelocitySampleMaxAgeMs
        && !click)
        v = clampD(gesture_.panVelocity, -kMaxKineticVelocity, kMaxKineticVelocity);
    if (std::abs(v) >= kMinKineticVelocity) {
        startKineticScroll(v);
        pump_.animationRunning = true;
    } else {
        stopKineticScroll();
    }
    gesture_.velocitySampleValid = false;
    installParkedWorkspace();
    storePointer(x, y);
}

void ChartCanvasV3::hideCrosshair()
{
    hover_.crosshairX = -1;
    hover_.crosshairY = -1;
    dropHoveredDrawing();
    emit crosshairFractionChanged(-1.0);
    emit crosshairTimeChanged(kNoCrosshair);
    hover_.crosshairRepaintPending = true;
}

void ChartCanvasV3::storePointer(int x, int y)
{
    hover_.crosshairX = x;
    hover_.crosshairY = y;
    hover_.crosshairRepaintPending = true;
}

void ChartCanvasV3::finishScaleGesture()
{
    // The chrome skipped overlays while the drag lasted: it is painted anew.
    clearChromeKey();
    markFrameDirty();
    update();
}

// ---- axis drags ---------------------------------------------------------------------

void ChartCanvasV3::startPriceAxisDrag(int y)
{
    scaleDragging = true;
    gesture_.priceAxisPressY = y;
    gesture_.priceAxisPressZoom = price_.scaleFactor;
    gesture_.priceAxisPressRange = priceRangeState();
    setCursor(Qt::SizeVerCursor);
}

void ChartCanvasV3::movePriceAxisDrag(int y)
{
    const double f =
        clampD(double(gesture_.priceAxisPressY - y) / kAxisDragPixels + 1, kMinPriceScaleFactor, kMaxPriceScaleFactor);
    const PriceRangeState& press = gesture_.priceAxisPressRange;
    if (price_.manual && price_.manualRangeSet && press.low < press.high)
        zoomPriceRangeAbout(press.low, press.high, f);
    else
        price_.scaleFactor = clampD(f * gesture_.priceAxisPressZoom, kMinPriceScaleFactor, kMaxPriceScaleFactor);
    markFrameDirty();
}

void ChartCanvasV3::startTimeAxisDrag(int x)
{
    stopViewAnimations();
    const float w = float(inputPlotWidth());
    pinAutoLayout(view_, loadedBars(), w);
    timeAxisDragActive = true;
    gesture_.timeAxisPressX = x;
    gesture_.timeAxisPressSpacing = barWidthOf(view_, w);
    setCursor(Qt::SizeHorCursor);
}

void ChartCanvasV3::moveTimeAxisDrag(int x)
{
    const double f =
        clampD(double(x - gesture_.timeAxisPressX) / kAxisDragPixels + 1, kMinPriceScaleFactor, kMaxPriceScaleFactor);
    const int w = inputPlotWidth();
    const int64_t bars = loadedBars();
    // The plot's right edge is the anchor, so the newest bars stay put.
    if (bars > 0 && w > 1)
        zoomView(view_, float(f) * gesture_.timeAxisPressSpacing, float(w + kChartPlotLeft), float(kChartPlotLeft),
                 float(w), bars);
    markFrameDirty();
}

// ---- pane dividers ------------------------------------------------------------------

void ChartCanvasV3::startDividerDrag(int index, int y)
{
    dividerDragIndex = index;
    gesture_.dividerPressY = y;
    gesture_.dividerUnitHeight = frame_.studyPanes.heightEach;
    gesture_.dividerTotalHeight = frame_.studyPanes.blockHeight;
    gesture_.dividerStudyIds.clear();
    gesture_.dividerWeights.clear();
    for (const StudyPaneRect& pane : frame_.studyPanes.rects) {
        gesture_.dividerStudyIds.append(pane.studyId);
        gesture_.dividerWeights.append(paneWeightOf(pane.studyId));
    }
    setCursor(Qt::SizeVerCursor);
}

QList<double> ChartCanvasV3::draggedPaneWeights(int index, double dy, double unitHeight, double totalHeight,
                                                QList<double> weights)
{
    if (index == 0) {
        // The top divider grows or shrinks every study pane in proportion.
        const double h = std::max(1.0, totalHeight);
        const double f = clampD((h - dy) / h, 0.1, 10.0);
        for (double& w : weights)
            w = clampD(f * w, kMinStudyPaneWeight, kMaxStudyPaneWeight);
    } else if (index > 0 && index < weights.size() && unitHeight > 0) {
        // An inner divider moves weight between its two panes only.
        const double a = weights[index - 1];
        const double c = weights[index];
        const double lo = std::max(c - kMaxStudyPaneWeight, kMinStudyPaneWeight - a);
        const double hi = std::min(c - kMinStudyPaneWeight, kMaxStudyPaneWeight - a);
        const double b = clampD(dy / unitHeight, std::min(lo, hi), std::max(lo, hi));
        weights[index - 1] = a + b;
        weights[index] = c - b;
    }
    return weights;
}

void ChartCanvasV3::moveDividerDrag(int y)
{
    const QList<double> weights =
        draggedPaneWeights(dividerDragIndex, double(y - gesture_.dividerPressY), gesture_.dividerUnitHeight,
                           gesture_.dividerTotalHeight, gesture_.dividerWeights);
    for (qsizetype i = 0; i < weights.size(); ++i)
        setPaneWeightOf(gesture_.dividerStudyIds[i], weights[i]);
    invalidateLayers();
    update();
}

void ChartCanvasV3::endDividerDrag()
{
    dividerDragIndex = -1;
    gesture_.dividerStudyIds.clear();
    gesture_.dividerWeights.clear();
    unsetCursor();
    finishScaleGesture();
}

double ChartCanvasV3::paneWeightOf(quint64 studyId) const
{
    const ChartStudyList::Entry* entry = studyList_ != nullptr ? studyList_->entry(studyId) : nullptr;
    return entry != nullptr ? entry->paneWeight : 1.0;
}

void ChartCanvasV3::setPaneWeightOf(quint64 studyId, double weight)
{
    if (ChartStudyList::Entry* entry = studyList_ != nullptr ? studyList_->entry(studyId) : nullptr)
        entry->paneWeight = weight;
}

bool ChartCanvasV3::resetPaneWeights()
{
    if (studyList_ == nullptr)
        return false;
    bool changed = false;
    for (const StudyPaneRect& pane : frame_.studyPanes.rects) {
        if (paneWeightOf(pane.studyId) != 1.0) {
            setPaneWeightOf(pane.studyId, 1.0);
            changed = true;
        }
    }
    return changed;
}

// ---- keys ---------------------------------------------------------------------------

void ChartCanvasV3::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape && tradingLines_.holdsOrder()) {
        cancelOrderDrag();
        event->accept();
        return;
    }
    stopViewAnimations();
    // The placement preview shows or drops the angle constraint at once.
    if (key == Qt::Key_Shift && placement_.pendingFirst())
        markFrameDirty();
    if (event->modifiers().testFlag(Qt::ControlModifier) && (key == Qt::Key_Z || key == Qt::Key_Y)) {
        if (key == Qt::Key_Y || event->modifiers().testFlag(Qt::ShiftModifier))
            emit redoRequested();
        else
            emit undoRequested();
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape && escapePlacement()) {
        event->accept();
        return;
    }
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && deleteSelectedDrawings()) {
        event->accept();
        return;
    }
    if (viewKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChartCanvasV3::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift && placement_.pendingFirst())
        markFrameDirty();
    QWidget::keyReleaseEvent(event);
}

// ---- pointer events -----------------------------------------------------------------

void ChartCanvasV3::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    emit activated();
    stopViewAnimations();
    if (!event->buttons().testFlag(Qt::LeftButton))
        abandonDrawingGesture();
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (panDragging || scaleDragging || timeAxisDragActive || dividerDragIndex != -1) {
        logFormat(LogLevel::Warn, kStaleGestureFlags, panDragging, scaleDragging, timeAxisDragActive);
        panDragging = false;
        scaleDragging = false;
        timeAxisDragActive = false;
        dividerDragIndex = -1;
        unsetCursor();
        installParkedWorkspace();
    }
    // An order or alert drag still held here lost its release: it ends without a signal,
    // so this press can never cancel or move an order by accident.
    if (orderDrag().orderId != 0 || !alertDrag().alertId.isEmpty()) {
        cancelTradingLineDrags();
        unsetCursor();
    }
    const QPointF pos = event->position();
    // The press's own modifiers: the application's state can hold a key whose release
    // went to another window.
    if (pressTradingLines(pos) || pressLiveTag(pos) || pressDrawingTool(pos, event->modifiers())) {
        event->accept();
        return;
    }
    if (symbolChipRect.width() > 0 && symbolChipRect.height() > 0 && symbolChipRect.contains(pos)) {
        pickSymbol();
        event->accept();
        return;
    }
    if (pressStudyLegend(pos, mapToGlobal(pos.toPoint()))) {
        event->accept();
        return;
    }
    const int x = int(pos.x());
    const int y = int(pos.y());
    const int divider = frame_.studyPanes.rects.isEmpty() ? -1 : paneDividerAt(float(x), float(y));
    if (divider >= 0 && frame_.studyPanes.heightEach > 1) {
        hover_.dividerHover = false;
        startDividerDrag(divider, y);
        QWidget::mousePressEvent(event);
        return;
    }
    if (pressToolbarBand(pos)) {
        event->accept();
        return;
    }
    hover_.grabCursorShown = false;
    if (x < width() - kChartPriceAxisWidth) {
        if (y < height() - kChartTimeAxisHeight || x < kChartPlotLeft)
            startPan(x, y);
        else
            startTimeAxisDrag(x);
    } else {
        startPriceAxisDrag(y);
    }
    QWidget::mousePressEvent(event);
}

void ChartCanvasV3::mouseMoveEvent(QMouseEvent* event)
{
    const bool left = event->buttons().testFlag(Qt::LeftButton);
    const int x = int(event->position().x());
    const int y = int(event->position().y());
    if (gestureMode != GestureMode::None && left) {
        if (!movePlacementGesture(event->position())) {
            moveDrawingGesture(event->position());
            markFrameDirty();
        }
        return;
    }
    if (dividerDragIndex >= 0) {
        if (left) {
            moveDividerDrag(y);
        } else {
            dividerDragIndex = -1;
            unsetCursor();
        }
        return;
    }
    if (scaleDragging) {
        movePriceAxisDrag(y);
        return;
    }
    if (tradingLines_.holdsOrder()) {
        moveOrderDrag(x, y);
        return;
    }
    if (tradingLines_.holdsAlert()) {
        moveAlertDrag(y);
        return;
    }
    if (timeAxisDragActive) {
        moveTimeAxisDrag(x);
        return;
    }
    if (panDragging)
        movePan(x, y);
    else
        hoverMove(x, y);
    QWidget::mouseMoveEvent(event);
}

void ChartCanvasV3::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (releaseDrawingGesture(event))
        return;
    const int x = int(event->position().x());
    const int y = int(event->position().y());
    if (releasePlacementGesture(event->position())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (dividerDragIndex >= 0) {
        endDividerDrag();
    } else if (tradingLines_.holdsOrder()) {
        endOrderDrag();
    } else if (tradingLines_.holdsAlert()) {
        endAlertDrag();
    } else if (panDragging) {
        endPan(x, y);
        finishScaleGesture();
    } else if (scaleDragging) {
        scaleDragging = false;
        gestureMoved = price_.scaleFactor != gesture_.priceAxisPressZoom;
        unsetCursor();
        installParkedWorkspace();
        finishScaleGesture();
    } else if (timeAxisDragActive) {
        timeAxisDragActive = false;
        gestureMoved = std::abs(barWidthOf(view_, float(inputPlotWidth())) - gesture_.timeAxisPressSpacing) > 0.01f;
        unsetCursor();
        installParkedWorkspace();
        finishScaleGesture();
    }
    QWidget::mouseReleaseEvent(event);
}

void ChartCanvasV3::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const int x = int(event->position().x());
    const int y = int(event->position().y());
    if (!frame_.studyPanes.rects.isEmpty() && paneDividerAt(float(x), float(y)) >= 0) {
        if (resetPaneWeights()) {
            invalidateLayers();
            update();
        }
        event->accept();
        return;
    }
    if (y >= height() - kChartTimeAxisHeight && x >= kChartPlotLeft && x < width() - kChartPriceAxisWidth) {
        stopViewAnimations();
        view_.firstBar = 0;
        view_.fraction = 0;
        view_.barCount = kDefaultViewBars;
        view_.barSpacing = 0;
        gestureMoved = false;
        markFrameDirty();
        update();
        event->accept();
        return;
    }
    if (gestureMoved) {
        logFormat(LogLevel::Debug, "{}", kDblClickAfterPan);
        mousePressEvent(event);
        return;
    }
    if (doubleClickDrawing(event))
        return;
    resetView();
    update();
    QWidget::mouseDoubleClickEvent(event);
}

void ChartCanvasV3::leaveEvent(QEvent* event)
{
    abandonDrawingGesture();
    clearHoverStates();
    const bool held = QApplication::mouseButtons().testFlag(Qt::LeftButton);
    if ((panDragging || scaleDragging || dividerDragIndex >= 0) && !held) {
        panDragging = false;
        scaleDragging = false;
        verticalPanEngaged = false;
        dividerDragIndex = -1;
        unsetCursor();
        installParkedWorkspace();
    }
    hideCrosshair();
    update();
    QWidget::leaveEvent(event);
}

} // namespace veltrane
