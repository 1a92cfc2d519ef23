// Pointer and wheel navigation: pan (with kinetic scrolling), wheel and pinch zoom,
// price-axis and time-axis stretching, pane divider drags, double-click resets.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartFrameGeometry.h"
#include "charts/ChartNavigationDrags.h"
#include "charts/ChartPaneWeights.h"
#include "charts/ChartViewKeys.h"
#include "services/Logger.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// Qt gives wheel angles in eighths of a degree, so 120 is one 15-degree notch of an ordinary mouse
// wheel.
constexpr int kWheelStep = 120;
// Turns a pinch value into a wheel angle: 0.05 becomes 20, a sixth of a notch.
constexpr double kPinchScale = 400.0;

constexpr auto kDblClickAfterPan = "chartv3: dblclick after pan -> treated as grab";
// The three placeholders take the panning, price-axis and time-axis flags, in that order.
constexpr auto kStaleGestureFlags =
    "chartv3: stale gesture flags at press (drag={} scale={} tscale={}) - clearing wedge";

double clampD(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

} // namespace

void ChartCanvasV3::resetView()
{
    // Motion stops before the view is reset, so kinetic scrolling cannot carry the fresh view away
    // again.
    ChartNavigationDrags(gesture_, time_, price_).stopMotion();
    if (gesture_.panning() || gesture_.priceAxisDragging())
        gesture_.cancel();
    // The view defaults of a new symbol, but the plot width the spacing follows stays.
    const double plotWidth = frame_.lastPlotWidth;
    frame_.resetView(time_, price_);
    frame_.lastPlotWidth = plotWidth;
    price_.clearRange();
    frame_.pixelOffset = 0;
    gesture_.disengageVerticalPan();
    // mouseDoubleClickEvent reads this flag to tell a grab from a double click, so a reset view
    // must not leave it set.
    gesture_.clearMoved();
    // Only the frame is marked here. The callers in the pointer and key handlers call update()
    // themselves after the reset.
    markFrameDirty();
}

void ChartCanvasV3::setPriceScaleLocked(bool on)
{
    if (price_.setLocked(on))
        markFrameDirty();
}

// ---- wheel and pinch ------------------------------------------------------------------

bool ChartCanvasV3::event(QEvent* event)
{
    // Everything but a native zoom goes to QWidget::event, which dispatches the wheel, key and
    // pointer events to the handlers below. Swallowing them here would silence the chart.
    if (event->type() != QEvent::NativeGesture)
        return QWidget::event(event);
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() != Qt::ZoomNativeGesture)
        return QWidget::event(event);
    // Rounded to whole angle units: 0.3 gives 120, a full notch, while 0.001 gives 0.4 and so 0.
    const int a = int(std::lround(gesture->value() * kPinchScale));
    // A pinch too small to give an angle still counts as handled. Passed on, wheelEvent would
    // treat the zero as a wheel event that is not its own.
    if (a == 0)
        return true;
    // The pinch becomes a wheel event at the same position, with a vertical angle only and no
    // modifiers, so it takes the path of a plain wheel zoom without Ctrl. With no scroll phase, it
    // counts as notched only if the angle is a multiple of 120.
    QWheelEvent wheel(gesture->position(), gesture->globalPosition(), QPoint(0, 0), QPoint(0, a), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                      QPointingDevice::primaryPointingDevice());
    // Called directly and not posted: the event lives on the stack and is gone when this method
    // returns.
    wheelEvent(&wheel);
    return true;
}

// Turns the wheel angle into whole steps and applies them one at a time around the pointer's x.
// Pinches arrive here too, through event().
void ChartCanvasV3::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    // A purely horizontal scroll has no vertical angle and is left to the base class.
    if (dy == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    // The wheel is swallowed while a pan, a price-axis drag or a drawing gesture runs, since a
    // zoom would change the view under the held pointer.
    if (gesture_.panning() || gesture_.priceAxisDragging() || drawingGesture_.active()) {
        event->accept();
        return;
    }
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const int plotWidth = ChartFrameGeometry(width(), height()).plotWidth();
    // Without Ctrl a step needs a plot wider than one pixel and at least one loaded bar. With Ctrl
    // this check is passed over, so wheelStep can be reached with no bars.
    if (!ctrl && (plotWidth <= 1 || build_.loadedBars() <= 0)) {
        QWidget::wheelEvent(event);
        return;
    }
    motion_.lastInteractionMs = double(clocks_.steadyMs());
    ChartNavigationDrags(gesture_, time_, price_).stopKinetic();
    // A phaseless angle of 120 or 240 counts as notched. An angle of 30, or one that belongs to a
    // phased scroll, does not, and wheelSteps is told the difference.
    const bool notched = event->phase() == Qt::NoScrollPhase && dy % kWheelStep == 0;
    const int steps = gesture_.wheelSteps(dy, notched);
    const float anchorX = float(event->position().x());
    // Read once before the loop, so each step of a burst works with the same plot width, bar
    // counts and visible range.
    const ChartNavigationDrags::WheelView view{float(plotWidth), build_.loadedBars(), frame_.knownBarCount,
                                               frame_.firstVisibleBar, frame_.visibleBarCount};
    // The sign gives the direction and the size gives the number of calls: -3 steps are three
    // calls with -120. With zero steps the view stays as it is, but the event is still accepted
    // below.
    for (int i = 0; i < std::abs(steps); ++i) {
        ChartNavigationDrags(gesture_, time_, price_)
            .wheelStep(steps > 0 ? kWheelStep : -kWheelStep, ctrl, anchorX, plot_.scaleMode == 1, view);
        if (!ctrl)
            frame_.pixelOffset = 0;
        markFrameDirty();
    }
    event->accept();
}

// ---- keys ---------------------------------------------------------------------------

void ChartCanvasV3::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // An order held by the pointer has first claim on Escape. It is dropped before motion,
    // placement or selection is looked at, so one Escape undoes one thing.
    if (key == Qt::Key_Escape && tradingLines_.holdsOrder()) {
        applyTradingAsk(tradingLines_.dropOrder());
        event->accept();
        return;
    }
    // Any key that gets this far stops the motion, even a lone modifier or a key the chart has no
    // use for.
    ChartNavigationDrags(gesture_, time_, price_).stopMotion();
    // The placement preview shows or drops the angle constraint at once.
    if (key == Qt::Key_Shift && placement_.pendingFirst())
        markFrameDirty();
    // Ctrl+Z asks for undo, Ctrl+Y and Ctrl+Shift+Z for redo. The canvas only emits the request
    // and changes no drawing itself.
    if (event->modifiers().testFlag(Qt::ControlModifier) && (key == Qt::Key_Z || key == Qt::Key_Y)) {
        if (key == Qt::Key_Y || event->modifiers().testFlag(Qt::ShiftModifier))
            emit redoRequested();
        else
            emit undoRequested();
        event->accept();
        return;
    }
    // Escape backs out of a placement, else the selection box.
    if (key == Qt::Key_Escape && (placement_.placing() || drawingGesture_.placing() || tool_.placing())) {
        // The answer is kept until the end, so that drawToolChanged goes out only after the
        // gesture, the magnet and the generation have been brought up to date and a slot finds the
        // finished state.
        const bool toolPlacing = tool_.escape(placement_);
        drawingGesture_.cancelPlacing();
        magnet_.forget();
        ++drawingGeneration;
        markFrameDirty();
        update();
        if (toolPlacing)
            emit drawToolChanged(Select);
        event->accept();
        return;
    }
    // Reached only when nothing is being placed. If there is no box to cancel either, Escape goes
    // on to the view keys.
    if (key == Qt::Key_Escape && drawingGesture_.cancelBox()) {
        hover_.touch();
        markFrameDirty();
        update();
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // All the selected drawings go out in one request. With an empty list the key is not
        // consumed here and falls through to the view keys.
        if (const QList<qint64> ids = drawingSelection_.takeForDelete(); !ids.isEmpty()) {
            styleMenu_.send(0, ChartDrawingStyleMenu::Request::deleting(ids));
            event->accept();
            return;
        }
    }
    const float plotWidth = float(ChartFrameGeometry(width(), height()).plotWidth());
    // ChartViewKeys works on the time axis itself and answers with what is left to do here. None
    // passes the key to the base class, while the other actions share the update() and accept()
    // after the switch.
    switch (ChartViewKeys(time_).press(key, event->modifiers().testFlag(Qt::ShiftModifier), plotWidth,
                                       frame_.visibleBarCount, build_.loadedBars())) {
    case ChartViewKeys::Action::None:
        QWidget::keyPressEvent(event);
        return;
    case ChartViewKeys::Action::ToggleTrendPanel:
        trendPanel_.toggleHidden();
        // The panel is part of the chrome image, which the key does not cover.
        chrome_.cache.clearKey();
        markFrameDirty();
        break;
    case ChartViewKeys::Action::ResetView:
        resetView();
        break;
    case ChartViewKeys::Action::Moved:
        frame_.pixelOffset = 0;
        markFrameDirty();
        break;
    }
    update();
    event->accept();
}

void ChartCanvasV3::keyReleaseEvent(QKeyEvent* event)
{
    // The counterpart of the Shift press: the preview has to lose the angle constraint without
    // waiting for a pointer move.
    if (event->key() == Qt::Key_Shift && placement_.pendingFirst())
        markFrameDirty();
    QWidget::keyReleaseEvent(event);
}

// ---- pointer events -----------------------------------------------------------------

void ChartCanvasV3::mousePressEvent(QMouseEvent* event)
{
    // The press is offered in a fixed order: trading lines, LIVE tag, drawing tool, symbol chip,
    // legend, pane divider, band, and last the plot or axis under the pointer. The first to take
    // it ends the method, so moving a block changes which of two overlapping targets wins.
    setFocus(Qt::MouseFocusReason);
    emit activated();
    ChartNavigationDrags(gesture_, time_, price_).stopMotion();
    // Another button went down while the left one is up, so a drawing gesture still open here has
    // lost its release and is given up.
    if (!event->buttons().testFlag(Qt::LeftButton))
        drawingGesture_.abandon(drawingSelection_);
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A drag cannot be running when a new left press comes in, so its release was lost. It is
    // cancelled first, and then the workspace parked during the drag can be installed.
    if (gesture_.drag() != ChartGestureState::Drag::None) {
        logFormat(LogLevel::Warn, kStaleGestureFlags, gesture_.panning(), gesture_.priceAxisDragging(),
                  gesture_.timeAxisDragging());
        gesture_.cancel();
        unsetCursor();
        installParkedWorkspace();
    }
    // An order or alert drag still held here lost its release: it ends without a signal,
    // so this press can never cancel or move an order by accident.
    applyTradingAsk(tradingLines_.dropLostDrags());
    const QPointF pos = event->position();
    // The trading lines are asked even while a tool is placing, and are told so through the flag.
    const ChartTradingLayer::Press linePress =
        tradingLines_.pressAt(pos, tool_.placing(), plot_.left, plot_.width, priceAtY(float(pos.y())));
    // The disarm request and the ask are carried out whether or not the press counts as taken, so
    // a press can do either and still go on to the targets below.
    if (!linePress.disarmAlertId.isEmpty())
        emit alertDisarmRequested(linePress.disarmAlertId);
    applyTradingAsk(linePress.ask);
    // A press on the LIVE tag while the last bar is out of view returns the view to it.
    if (!linePress.taken && crosshair_.pressesLiveTag(pos, tool_.current(), ChartAxesFrame::of(parts(), rect()))) {
        resetView();
        update();
        event->accept();
        return;
    }
    // The press's own modifiers: the application's state can hold a key whose release
    // went to another window.
    if (linePress.taken) {
        event->accept();
        return;
    }
    // A press inside the plot goes to the tool: Select to the selection, Zone and Measure
    // start their gestures, the others place. The self-test's tool neither selects nor
    // creates.
    const QRectF plot(plot_.left, plot_.top, plot_.width, plot_.height);
    // All four edges of the plot belong to it. A press outside skips the tools and goes straight
    // on to the chip, legend and axes.
    if (tool_.current() != kDisabledTool && pos.x() >= plot.left() && pos.x() <= plot.right()
        && pos.y() >= plot.top() && pos.y() <= plot.bottom()) {
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        DrawingPoint point = magnetSnap(float(pos.x()), float(pos.y()), modifiers);
        const bool holdsAngle = tool_.constrainsAngle() && modifiers.testFlag(Qt::ShiftModifier);
        // Without Shift, or with a tool that holds no angle, no anchor is passed. When a
        // constrained point does come back, it replaces the magnet's, so the angle wins over the
        // snap.
        if (const std::optional<DrawingPoint> constrained =
                magnet_.constrain(holdsAngle ? placement_.angleAnchor(ChartDrawingFrame::of(parts(), width())) : std::nullopt, pos, plot_,
                                  {[this](float y) { return priceAtY(y); }, [this](float x) { return barTimeAtX(x); }}))
            point = *constrained;
        // Zone and Measure claim the press without condition. Select and the placing tools may
        // answer false, and the press then goes on to the later targets and can still start a pan.
        bool taken = true;
        switch (tool_.current()) {
        case Select: {
            // Bodies move by the raw price under the pointer, not the magnet's.
            const ChartDrawingGesture::Press press =
                drawingGesture_.pressSelect(drawingSelection_, hitTestDrawings(pos), pos, modifiers,
                                            priceAtY(float(pos.y())), barTimeAtX(float(pos.x())), inputs_.levels);
            if (press.stopsPan)
                gesture_.clearMoved();
            if (press.changed) {
                ++drawingGeneration;
                markFrameDirty();
            }
            taken = press.taken;
            break;
        }
        case Zone:
            // Only the start price is kept. The zone itself is made on release from this price and
            // the one under the pointer then.
            placement_.beginZone(point.price);
            drawingGesture_.beginPlacing(true);
            break;
        case Measure:
            // The ruler follows the raw pointer, not the magnet.
            placement_.beginMeasure({priceAtY(float(pos.y())), barTimeAtX(float(pos.x()))});
            // False marks the gesture as a ruler, true as a zone. The release uses this to decide
            // whether a drawing is created.
            drawingGesture_.beginPlacing(false);
            ++drawingGeneration;
            markFrameDirty();
            break;
        default:
            taken = placeDrawingClick(point.price, point.timeMs);
            break;
        }
        if (taken) {
            event->accept();
            return;
        }
    }
    // An empty chip rectangle takes no press.
    if (symbolChipRect.width() > 0 && symbolChipRect.height() > 0 && symbolChipRect.contains(pos)) {
        pickSymbol();
        event->accept();
        return;
    }
    if (legendRows_.press(pos, mapToGlobal(pos.toPoint()), studyList_.get(), legendActions_)) {
        event->accept();
        return;
    }
    const int x = int(pos.x());
    const int y = int(pos.y());
    const int divider = ChartFrameGeometry::dividerAt(frame_.studyPanes, plot_, float(x), float(y));
    // Panes one pixel high or less start no divider drag, and the press moves on to the band and
    // the regions.
    if (divider >= 0 && frame_.studyPanes.heightEach > 1) {
        hover_.setDividerHovered(false);
        // The cursor changes only if the drag really began, but the press ends here in either case
        // and does not turn into a pan.
        if (ChartNavigationDrags(gesture_, time_, price_)
                .beginDividerDrag(divider, y, frame_.studyPanes, ChartPaneWeights(studyList_.get())))
            setCursor(Qt::SizeVerCursor);
        QWidget::mousePressEvent(event);
        return;
    }
    if (chrome_.band.press(pos, roles_.film, bandActions_)) {
        event->accept();
        return;
    }
    hover_.setGrabShown(false);
    const ChartFrameGeometry geometry(width(), height());
    const int plotWidth = geometry.plotWidth();
    // Last resort of the press: the region under the pointer picks pan, time stretch or price
    // stretch. In each case the cursor changes only when the drag is accepted.
    switch (geometry.regionAt(x, y)) {
    case ChartFrameGeometry::Region::Plot:
        if (ChartNavigationDrags(gesture_, time_, price_).beginPan(x, y, build_.loadedBars(), float(plotWidth)))
            setCursor(Qt::ClosedHandCursor);
        break;
    case ChartFrameGeometry::Region::TimeAxis:
        ChartNavigationDrags(gesture_, time_, price_).stopMotion();
        if (ChartNavigationDrags(gesture_, time_, price_).beginTimeAxisDrag(x, build_.loadedBars(), float(plotWidth)))
            setCursor(Qt::SizeHorCursor);
        break;
    case ChartFrameGeometry::Region::PriceAxis:
        if (ChartNavigationDrags(gesture_, time_, price_).beginPriceAxisDrag(y))
            setCursor(Qt::SizeVerCursor);
        break;
    }
    QWidget::mousePressEvent(event);
}

// A running gesture owns the move. The checks run from drawing over divider, price axis, order,
// alert and time axis to pan, and the hover logic gets the pointer only when none of them holds
// it.
void ChartCanvasV3::mouseMoveEvent(QMouseEvent* event)
{
    const bool left = event->buttons().testFlag(Qt::LeftButton);
    const int x = int(event->position().x());
    const int y = int(event->position().y());
    const int plotWidth = ChartFrameGeometry(width(), height()).plotWidth();
    // The left button must still be down. A drawing gesture without it does not follow the pointer
    // and falls through to the checks below.
    if (drawingGesture_.active() && left) {
        const QPointF pos = event->position();
        if (drawingGesture_.placing()) {
            // The ruler follows the raw pointer, not the magnet.
            if (drawingGesture_.measuring())
                placement_.moveMeasure({priceAtY(float(pos.y())), barTimeAtX(float(pos.x()))});
            hover_.moveTo(x, y);
            ++drawingGeneration;
            markFrameDirty();
            return;
        }
        using Step = ChartDrawingGesture::Step;
        // The callback supplies the raw and the snapped point together: bodies move by the raw
        // price, and follow has the magnet's point at hand for the rest.
        const ChartDrawingGesture::Follow follow =
            drawingGesture_.follow(drawingSelection_, pos, inputs_.levels, [&] {
                const DrawingPoint snapped = magnetSnap(float(pos.x()), float(pos.y()));
                return ChartDrawingSelection::Pointer{priceAtY(float(pos.y())), barTimeAtX(float(pos.x())),
                                                      snapped.price, snapped.timeMs};
            });
        // The press was taken by the selection but turns out to be a pan. It starts at the x in
        // panFrom and the current y: with 300 there and the pointer now at 306, the 6 pixels
        // sideways still count, while the vertical travel so far does not.
        if (follow.move.step == Step::PanHandoff) {
            hover_.setGrabShown(false);
            if (ChartNavigationDrags(gesture_, time_, price_)
                    .beginPan(follow.panFrom.x(), y, build_.loadedBars(), float(plotWidth)))
                setCursor(Qt::ClosedHandCursor);
        } else if (follow.move.step != Step::NotMine) {
            hover_.moveTo(x, y);
            if (follow.move.step == Step::Box && follow.move.shown)
                hover_.touch();
            // Only a step that drags a drawing raises the generation. A selection box leaves the
            // drawings as they are.
            if (follow.move.step == Step::Drag)
                ++drawingGeneration;
        }
        markFrameDirty();
        return;
    }
    if (gesture_.dividerIndex() >= 0) {
        // A move without the left button means the release was lost, so the divider drag ends here
        // and does not stick to the pointer.
        if (left) {
            ChartPaneWeights weights(studyList_.get());
            ChartNavigationDrags(gesture_, time_, price_).moveDividerDrag(y, weights);
            // The move changes the weights that share out the pane heights, so the layers painted
            // for the old heights must go.
            invalidateLayers();
            update();
        } else {
            gesture_.cancel();
            unsetCursor();
        }
        return;
    }
    if (gesture_.priceAxisDragging()) {
        ChartNavigationDrags(gesture_, time_, price_).movePriceAxisDrag(y, plot_.scaleMode == 1);
        markFrameDirty();
        return;
    }
    if (tradingLines_.holdsOrder()) {
        applyTradingAsk(tradingLines_.dragOrderTo(QPoint(x, y), priceAtY(float(y))));
        return;
    }
    if (tradingLines_.holdsAlert()) {
        applyTradingAsk(tradingLines_.dragAlertTo(priceAtY(float(y))));
        return;
    }
    if (gesture_.timeAxisDragging()) {
        ChartNavigationDrags(gesture_, time_, price_).moveTimeAxisDrag(x, build_.loadedBars(), plotWidth);
        markFrameDirty();
        return;
    }
    if (gesture_.panning()) {
        // Pan moves and the release are stamped by the same steady clock, so their times can be
        // compared and a change of the wall clock does not disturb them.
        ChartNavigationDrags(gesture_, time_, price_)
            .movePan(x, y, build_.loadedBars(), float(plotWidth), plot_, double(clocks_.steadyMs()));
        hover_.hideCrosshair(hoverSink_);
    } else {
        const bool gesture = drawingGesture_.active();
        // During a drawing gesture the hit test is skipped and 0 is passed, the id that stands for
        // no drawing. The values are matched by position, so their order must follow the struct.
        hover_.moveOver(
            x, y,
            {symbolChipRect, ChartFrameGeometry::dividerAt(frame_.studyPanes, plot_, float(x), float(y)) >= 0, gesture,
             gesture ? 0 : hitTestDrawings(QPointF(x, y)).id, tool_.current() == Select, placement_.stretches(tool_.placementShape()),
             kChartPlotLeft, plotWidth, plot_.left, time_.barWidth(float(plotWidth)), time_.position(),
             frame_.firstVisibleBar, frame_.visibleBarCount, build_.loadedBars(),
             [this](int64_t index) { return int64_t(barAt(index)[chart_slot::kTime]); }},
            hoverSink_);
    }
    QWidget::mouseMoveEvent(event);
}

// The gestures are asked in turn: selection or drawing drag, then zone or ruler, then order, alert
// and the navigation drags. Each release ends at most one of them.
void ChartCanvasV3::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Asked on each left release. NotMine means no selection gesture was open, and the release
    // goes on to the placements and drags.
    if (const ChartDrawingGesture::Finish done =
            drawingGesture_.finish(drawingSelection_, drawingPainter_.hitRegions(), inputs_.levels);
        done.end != ChartDrawingGesture::End::NotMine) {
        // Cleared so that a double click after this gesture is not taken for a grab.
        gesture_.clearMoved();
        if (done.end == ChartDrawingGesture::End::BoxClick)
            hover_.touch();
        if (done.end == ChartDrawingGesture::End::BoxSelect)
            markFrameDirty();
        if (done.changed)
            ++drawingGeneration;
        // An edit of several drawings goes out as one batch with the states before and after, and
        // takes precedence over a single edit.
        if (!done.edits.before.isEmpty())
            emit levelEditBatchRequested(done.edits.before, done.edits.after);
        else if (done.edits.single)
            emit levelEditRequested(*done.edits.single);
        update();
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int x = int(event->position().x());
    const int y = int(event->position().y());
    if (drawingGesture_.placing()) {
        const QPointF pos = event->position();
        // Ends the placement and tells its kind in one call, so it has to come after the placing()
        // test above.
        const bool zone = drawingGesture_.release() == ChartDrawingGesture::End::Zone;
        gesture_.clearMoved();
        if (zone) {
            const DrawingPoint end = magnetSnap(float(pos.x()), float(pos.y()));
            // The tool returns to Select only if the two prices made a zone and create accepted
            // it. Otherwise it stays chosen and the user can draw again.
            if (std::optional<LevelObject> made =
                    ChartDrawingTool<DrawTool>::zone(placement_.zoneStartPrice(), end.price, identity_.tickSize);
                made && tool_.create(*std::move(made), identity_.symbol))
                setDrawTool(Select);
        } else {
            // The ruler stays shown after the release.
            placement_.moveMeasure({priceAtY(float(pos.y())), barTimeAtX(float(pos.x()))});
            markFrameDirty();
        }
        ++drawingGeneration;
        update();
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A held divider comes before order and alert: both are passed over, and the navigation
    // release below ends the drag.
    const bool divider = gesture_.dividerIndex() >= 0;
    const float plotWidth = float(ChartFrameGeometry(width(), height()).plotWidth());
    if (!divider && tradingLines_.holdsOrder()) {
        applyTradingAsk(tradingLines_.releaseOrder());
    } else if (!divider && tradingLines_.holdsAlert()) {
        applyTradingAsk(tradingLines_.releaseAlert());
    } else if (const ChartNavigationDrags::Release end =
                   ChartNavigationDrags(gesture_, time_, price_).release(x, y, double(clocks_.steadyMs()), plotWidth);
               end.ended) {
        unsetCursor();
        // Motion goes on after the button is up, so the pump is set to animate.
        if (end.kinetic)
            pump_.setAnimating(true);
        // The drag is over, so the workspace held back during it can be installed now.
        if (end.parked)
            installParkedWorkspace();
        // movePan's caller hid the crosshair for the length of the pan, and this brings the hover
        // back to where the pointer is.
        if (end.pan)
            hover_.moveTo(x, y);
        // The chrome skipped overlays while the drag lasted: it is painted anew.
        chrome_.cache.clearKey();
        markFrameDirty();
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

// Qt sends the second press of a quick pair here and not to mousePressEvent. A divider resets the
// pane weights, the time axis the spacing, a drawing opens its editor, and anywhere else the whole
// view is reset.
void ChartCanvasV3::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const int x = int(event->position().x());
    const int y = int(event->position().y());
    if (ChartFrameGeometry::dividerAt(frame_.studyPanes, plot_, float(x), float(y)) >= 0) {
        // Repainted only if a weight changed, but the event is used up either way, so a double
        // click on a divider does not reset the view.
        if (ChartPaneWeights(studyList_.get()).resetAll(frame_.studyPanes)) {
            invalidateLayers();
            update();
        }
        event->accept();
        return;
    }
    if (ChartFrameGeometry(width(), height()).regionAt(x, y) == ChartFrameGeometry::Region::TimeAxis) {
        ChartNavigationDrags(gesture_, time_, price_).stopMotion();
        // Only the time axis goes back to its default number of bars. The price range stays,
        // unlike in resetView.
        time_.reset(kDefaultViewBars);
        gesture_.clearMoved();
        markFrameDirty();
        update();
        event->accept();
        return;
    }
    // The first click of the pair was really a pan, so the second is a new grab. Handled as a
    // press it can start the next pan at once, where a reset would throw away the position just
    // reached.
    if (gesture_.moved()) {
        logFormat(LogLevel::Debug, "{}", kDblClickAfterPan);
        mousePressEvent(event);
        return;
    }
    // The drawing is selected first. If its id is not in the current list, it stays selected and
    // no editor opens.
    if (const DrawingHit hit = hitTestDrawings(event->position()); hit.id != 0) {
        selectDrawing(hit.id);
        const auto found = std::find_if(inputs_.levels.cbegin(), inputs_.levels.cend(),
                                        [&](const LevelObject& level) { return level.id == hit.id; });
        if (found == inputs_.levels.cend())
            return;
        // The prompts run nested event loops that may hand the chart a new list: work on a copy.
        const LevelObject drawing = *found;
        switch (ChartDrawingStyleMenu::editorFor(drawing.kind)) {
        case ChartDrawingStyleMenu::Editor::Note:
            editNoteText(drawing);
            break;
        case ChartDrawingStyleMenu::Editor::FibRatios:
            editFibRatios(drawing);
            break;
        case ChartDrawingStyleMenu::Editor::Price:
            editLevelPrice(drawing);
            break;
        case ChartDrawingStyleMenu::Editor::Menu:
            showDrawingStyleMenu(drawing, event->globalPosition().toPoint());
            break;
        }
        return;
    }
    resetView();
    update();
    QWidget::mouseDoubleClickEvent(event);
}

void ChartCanvasV3::leaveEvent(QEvent* event)
{
    drawingGesture_.abandon(drawingSelection_);
    hover_.leave(hoverSink_);
    // A leave event carries no button state, so the application is asked.
    const bool held = QApplication::mouseButtons().testFlag(Qt::LeftButton);
    // With the button held, Qt keeps sending moves to this widget outside its bounds and the drag
    // goes on. Without it the release was lost, so the drag ends here and the parked workspace
    // comes in.
    if ((gesture_.panning() || gesture_.priceAxisDragging() || gesture_.dividerIndex() >= 0) && !held) {
        gesture_.cancel();
        unsetCursor();
        installParkedWorkspace();
    }
    hover_.hideCrosshair(hoverSink_);
    update();
    QWidget::leaveEvent(event);
}

} // namespace veltrane
