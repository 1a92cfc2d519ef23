#include "panels/framework/PerfPanel.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace veltrane {
namespace {

int roundedSide(double product)
{
    const double rounded = product >= 0 ? product + 0.5 : product - 0.5;
    return std::max(1, static_cast<int>(rounded));
}

} // namespace

QSize perfCacheSize(const QSize& logical, qreal dpr)
{
    return {roundedSide(logical.width() * dpr), roundedSide(logical.height() * dpr)};
}

PerfPanel::PerfPanel(QWidget* parent)
    : QWidget(parent)
{
}

PerfPanel::~PerfPanel() = default;

void PerfPanel::markContentDirty()
{
    dirty = true;
    update();
}

void PerfPanel::setTick(int intervalMs, std::function<void()> fn)
{
    tickFn_ = std::move(fn);
    if (!tickTimer_) {
        tickTimer_ = new QTimer(this);
        connect(tickTimer_, &QTimer::timeout, this, [this] { runTick(); });
    }
    tickTimer_->setInterval(intervalMs);
    if (!isVisible())
        tickTimer_->stop();
    else if (!tickTimer_->isActive())
        tickTimer_->start();
}

bool PerfPanel::isTicking() const
{
    return tickTimer_ && tickTimer_->isActive();
}

void PerfPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A device of no pixels that keeps what is drawn (the panel shot's text census) gets
    // the drawing itself: from the cached picture it would read nothing.
    if (painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::User) {
        paintContent(painter, rect());
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QSize target = perfCacheSize(size(), dpr);
    // Only pixel sizes count: a new ratio at the same pixel size keeps the cache.
    if (dirty || cache_.size() != target)
        regenerateCache(target, dpr);
    painter.drawPixmap(0, 0, cache_);
}

void PerfPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!tickTimer_ || tickTimer_->isActive())
        return;
    tickTimer_->start();
    // Catch up at once rather than showing stale content for one interval.
    runTick();
}

void PerfPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (tickTimer_)
        tickTimer_->stop();
}

void PerfPanel::regenerateCache(const QSize& pixelSize, qreal dpr)
{
    reportPanelDataState(this, dataState());
    cache_ = QPixmap(pixelSize);
    cache_.setDevicePixelRatio(dpr);
    cache_.fill(Qt::transparent);
    QPainter painter(&cache_);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    paintContent(painter, rect());
    painter.end();
    dirty = false;
    ++regenCount_;
}

void PerfPanel::runTick()
{
    if (!tickFn_)
        return;
    // A callback may replace itself through setTick: run a copy that outlives the swap.
    const std::function<void()> fn = tickFn_;
    fn();
}

} // namespace veltrane
