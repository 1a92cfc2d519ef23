// The history feed and the frame surface the TPO and footprint windows share.
#include "profiles/ProfileSymbolWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentRecordSignals.h"
#include "marketdata/Symbols.h"
#include "marketdata/SymbolSearchDialog.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/Logger.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QShowEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// Qt gives wheel angles in eighths of a degree, so 120 is the usual 15-degree notch.
constexpr int kWheelStep = 120;
// Within the same cell the readout follows the pointer only after this many pixels.
constexpr double kHoverMoveSlack = 4;

} // namespace

void ProfileSymbolWindow::LivePrints::add(int64_t key, double price, double size, bool isBuy)
{
    (isBuy ? buy : sell)[key] += size;
    volume += size;
    if (any) {
        low = std::min(low, price);
        high = std::max(high, price);
        return;
    }
    // The first print seeds both ends. Measured against the default 0, low would stay at 0; prints
    // at 5000 and 4999.75 must give low 4999.75 and high 5000.
    low = high = price;
    any = true;
}

ProfileSymbolWindow::ProfileSymbolWindow(EngineHandle* engine, const char* logName, QWidget* parent)
    : QWidget(parent), buildService_(&WorkspaceBuildService::instance()), engine_(engine), logName_(logName)
{
    // The slot is pure virtual here; a connection by member pointer still reaches the subclass's
    // override.
    connect(buildService_, &WorkspaceBuildService::built, this, &ProfileSymbolWindow::onWorkspaceBuilt);
    // Rows built on the tick read before the instrument's record came are built again on its
    // own, from the history already stored.
    connect(&InstrumentRecordSignals::instance(), &InstrumentRecordSignals::recordSettled, this,
            [this](const QString& symbol) {
                if (symbol_.isEmpty() || !symbolsMatch(symbol_, symbol))
                    return;
                feed_.installedJson.clear();
                rebuildFromStoredHistory();
            });
}

void ProfileSymbolWindow::setBuildService(WorkspaceBuildService* service)
{
    if (!service || service == buildService_)
        return;
    // Disconnecting needs the old pointer, so it comes before the swap; with both services
    // connected, builds of either would reach onWorkspaceBuilt. A build that finishes at the old
    // service afterwards is not delivered. The window owns neither service.
    disconnect(buildService_, &WorkspaceBuildService::built, this, &ProfileSymbolWindow::onWorkspaceBuilt);
    buildService_ = service;
    connect(buildService_, &WorkspaceBuildService::built, this, &ProfileSymbolWindow::onWorkspaceBuilt);
}

void ProfileSymbolWindow::setTheme(const ChartTheme& theme)
{
    if (chartThemeFingerprint(theme) == chartThemeFingerprint(theme_))
        return;
    theme_ = theme;
    // theme_ is replaced first, so the hook and the repaint after it both read the new colours.
    themeChanged();
    update();
}

bool ProfileSymbolWindow::updateHover(const QPointF& point)
{
    const std::optional<HoverCell> cell = hoverCellAt(point);
    // A miss reports a change once, on the move that leaves the last cell, so that the readout is
    // painted away; further misses return false and cost no repaint.
    if (!cell)
        return clearHover();
    const bool changed = !hoverActive_ || cell->column != hover_.column || cell->rowKey != hover_.rowKey
                         || std::abs(point.x() - hoverPoint_.x()) >= kHoverMoveSlack;
    hover_ = *cell;
    hoverPoint_ = point;
    hoverActive_ = true;
    return changed;
}

bool ProfileSymbolWindow::clearHover()
{
    if (!hoverActive_)
        return false;
    hoverActive_ = false;
    hover_ = {};
    return true;
}

void ProfileSymbolWindow::setPollingEnabled(bool on)
{
    // pollTimer_ starts as null and the constructor leaves it so; it must be assigned before this
    // call. pollTick and showEvent test the flag as well.
    feed_.pollingEnabled = on;
    if (on)
        pollTimer_->start();
    else
        pollTimer_->stop();
}

void ProfileSymbolWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // An unchanged size keeps the painted pixels, unless the subclass says that the surface holds
    // no frame.
    if (size == QSize(surfaceWidth_, surfaceHeight_) && !surface_.isNull() && surfaceHoldsFrame())
        return;
    surfaceWidth_ = size.width();
    surfaceHeight_ = size.height();
    if (surfaceWidth_ <= 0 || surfaceHeight_ <= 0) {
        // An empty size drops the image and skips surfaceRefitted, so that hook only sees positive
        // sizes.
        surface_ = QImage();
        return;
    }
    surface_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    logFormat(LogLevel::Info, "{}::resizeEvent {}x{} surface={}", logName_, surfaceWidth_, surfaceHeight_,
              surface_.isNull() ? "NULL" : "ok");
    surfaceRefitted(size);
}

void ProfileSymbolWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF point = event->position();
    // The order decides who gets a left press: the title, then the subclass through pressTaken,
    // then a drag. Only the last sets dragging_.
    if (titleRect_.width() > 0 && titleRect_.height() > 0 && titleRect_.contains(point)) {
        openSymbolSearch();
        return;
    }
    if (pressTaken(point))
        return;
    dragging_ = true;
    hoverActive_ = false;
    hover_ = {};
    dragLastY_ = float(point.y());
    dragStarted(point);
    QWidget::mousePressEvent(event);
}

void ProfileSymbolWindow::openSymbolSearch()
{
    const QString picked = SymbolSearchDialog::askForPick(this);
    if (picked.isEmpty())
        return;
    // The window gets the symbol before listeners hear of it. A dialog that returns no pick
    // changes nothing.
    setSymbol(picked);
    emit userPickedSymbol(picked);
}

void ProfileSymbolWindow::mouseMoveEvent(QMouseEvent* event)
{
    // When dragTo refuses, the move hovers instead. A drag that was taken is not repainted here,
    // so dragTo has to ask for its own repaint.
    const bool dragged = dragging_ && dragTo(event->position());
    if (!dragged && updateHover(event->position()))
        update();
    QWidget::mouseMoveEvent(event);
}

void ProfileSymbolWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Runs on every left release, even after a press that opened the search or was taken by
        // the subclass. Overrides must cope with that; dragging_ is cleared only afterwards, so it
        // still tells a real drag.
        dragEnded();
        dragging_ = false;
    }
    QWidget::mouseReleaseEvent(event);
}

void ProfileSymbolWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    resetView();
    update();
    QWidget::mouseDoubleClickEvent(event);
}

void ProfileSymbolWindow::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    if (dy == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    const int steps = takeWheelSteps(dy);
    if (steps != 0)
        wheelStepped(steps, event->modifiers());
    // Accepted even when no whole step came out, so a parent does not scroll while small deltas
    // add up.
    event->accept();
}

void ProfileSymbolWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    fillContextMenu(menu, event->pos());
    menu.exec(event->globalPos());
    event->accept();
}

void ProfileSymbolWindow::keyPressEvent(QKeyEvent* event)
{
    // Tested before keyTaken, so a subclass never receives G there.
    if (event->key() == Qt::Key_G) {
        showLevels = !showLevels;
        update();
        event->accept();
        return;
    }
    if (!keyTaken(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ProfileSymbolWindow::leaveEvent(QEvent* event)
{
    if (clearHover())
        update();
    QWidget::leaveEvent(event);
}

int ProfileSymbolWindow::takeWheelSteps(int angleDelta)
{
    // Any multiple of 120 counts as one step, 240 too, and drops what finer deltas had left over.
    // The caller has already turned 0 away.
    if (angleDelta % kWheelStep == 0) {
        wheelRemainder_ = 0;
        return angleDelta > 0 ? 1 : -1;
    }
    // Three deltas of 50 sum to 150: the third yields one step and carries 30. Division truncates
    // toward zero, so -150 gives -1 and carries -30.
    wheelRemainder_ += angleDelta;
    const int steps = wheelRemainder_ / kWheelStep;
    wheelRemainder_ -= steps * kWheelStep;
    return steps;
}

void ProfileSymbolWindow::onPollHeartbeat(const QString& symbol)
{
    if (sameProfileSymbol(symbol_, symbol))
        feed_.noteHeartbeat(depthClockMs());
}

void ProfileSymbolWindow::onPollFailed(const QString& symbol, const QString& reason)
{
    // The symbol is compared first because noteFailure changes the state: another symbol's failure
    // must not use up the single log line.
    if (!sameProfileSymbol(symbol_, symbol) || !feed_.noteFailure())
        return;
    logFormat(LogLevel::Info, "{}: (symbol,tpo) poll failed for {}: {}", logName_, symbol.toStdString(),
              reason.toStdString());
}

void ProfileSymbolWindow::onHistoryIngested(const QString& symbol, const QString& timeframe)
{
    if (!sameProfileSymbol(symbol_, symbol) || timeframe != profileTimeframe())
        return;
    rebuildFromStoredHistory();
    feed_.dirty = true;
}

void ProfileSymbolWindow::repaintTick()
{
    // Counting comes first, so a badge that changes on this tick is painted on this tick.
    feed_.countRepaintTick(symbol_, hasData());
    if (feed_.takeDirty())
        update();
}

void ProfileSymbolWindow::pollTick()
{
    if (feed_.pollingEnabled && !symbol_.isEmpty() && isVisible() && feed_.heartbeatDue(depthClockMs()))
        fetchHistory();
}

QImage ProfileSymbolWindow::shotSurfaceImage() const
{
    return surface_.copy();
}

void ProfileSymbolWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // pollTick skips hidden windows, so the history may be old by now; it is fetched at once
    // instead of at the next tick.
    feed_.dirty = true;
    if (feed_.pollingEnabled && !symbol_.isEmpty() && feed_.heartbeatDue(depthClockMs()))
        fetchHistory();
}

} // namespace veltrane
