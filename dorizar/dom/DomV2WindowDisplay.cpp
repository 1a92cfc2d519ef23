// Display switches, basket and gamma inputs, the delta-profile baseline and the paint entry.
#include "dom/DomV2Window.h"
#include "dom/DomPalette.h"
#include "ui/OpaqueFramePresent.h"
#include "ui/PaintPacer.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// Sets `member` and reports whether it changed.
template <typename T>
bool assignChanged(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

void DomV2Window::setVolumeBucketsEnabled(bool on)
{
    if (!assignChanged(switches_.volumeBuckets, on))
        return;
    prints_.markBucketsChanged();
    update();
}

void DomV2Window::setTapeStripEnabled(bool on)
{
    if (!assignChanged(switches_.tapeStrip, on))
        return;
    update();
}

void DomV2Window::setReconTapeEnabled(bool on)
{
    if (!assignChanged(switches_.reconTape, on))
        return;
    staticLayerValid_ = false;
    update();
}

void DomV2Window::setCumDepthEnabled(bool on)
{
    if (!assignChanged(switches_.cumDepth, on))
        return;
    staticLayerValid_ = false;
    update();
}

void DomV2Window::setReconTapeStyle(ReconTapeStyle s)
{
    if (!assignChanged(settings_.reconTapeStyle, int(s)))
        return;
    staticLayerValid_ = false;
    update();
}

void DomV2Window::setDepthProfileEnabled(bool on)
{
    if (!assignChanged(switches_.depthProfile, on))
        return;
    if (!on) {
        bookMemory_.releaseDepthProfile();
    }
    staticLayerValid_ = false;
    update();
}

void DomV2Window::setGexEnabled(bool on)
{
    if (!assignChanged(switches_.gex, on))
        return;
    update();
}

void DomV2Window::setMtfVaEnabled(bool on)
{
    if (!assignChanged(switches_.mtfVa, on))
        return;
    if (!on)
        prints_.releaseMtfPrints();
    staticLayerValid_ = false;
    update();
}

void DomV2Window::setFootprintEnabled(bool on)
{
    if (!assignChanged(switches_.footprint, on))
        return;
    staticLayerValid_ = false;
    update();
}

void DomV2Window::setClusterBubblesEnabled(bool on)
{
    if (!assignChanged(switches_.clusterBubbles, on))
        return;
    update();
}

void DomV2Window::setMag7Enabled(bool on)
{
    if (!assignChanged(switches_.mag7, on))
        return;
    staticLayerValid_ = false;
    update();
}

void DomV2Window::setScreenshotMode(bool on)
{
    if (!assignChanged(modes_.screenshot, on))
        return;
    staticLayerValid_ = false;
    update();
}

// The shell hands every ladder its levels at each gamma fan-out, mostly the same ones:
// data repaints at the ladder's next paced frame, and the same levels paint nothing.
void DomV2Window::setGexLevels(const QList<DorizarGexLevel>& g)
{
    if (assignChanged(gamma_.levels, g))
        frames_.repaintSoon = true;
}

void DomV2Window::setGexStatus(const QString& status)
{
    if (assignChanged(gamma_.status, status))
        update();
}

void DomV2Window::setTheme(const ChartTheme& theme)
{
    const uint64_t before = chartThemeFingerprint(theme_);
    theme_ = theme;
    if (chartThemeFingerprint(theme_) == before)
        return;
    staticLayerValid_ = false;
    update();
}

void DomV2Window::setMag7State(const QList<Mag7Leg>& legs, double legNorm, const QList<Mag7Candle>& candles,
                               double basketTick)
{
    const QList<Mag7Candle> shownCandles = modes_.screenshot ? QList<Mag7Candle>() : candles;
    if (basket_.setState(legs, legNorm, shownCandles, basketTick) && switches_.mag7)
        frames_.repaintSoon = true;
}

void DomV2Window::resetDelta(int mode, double price)
{
    if (price > 0)
        baseline_.setAnchorPrice(price);
    const double lastPrice = price > 0 ? price : (quote_.reference > 0 ? quote_.reference : quote_.bid);
    if (!baseline_.reset(mode, lastPrice, prints_.sessionProfile(), depthClockMs()))
        return;
    prints_.markBucketsChanged();
    prints_.resetMaxPriceDelta();
    staticLayerValid_ = false;
    update();
}

void DomV2Window::snapshotForPaint(int64_t nowMs)
{
    paintSnapshot_.refresh(prints_, baseline_, seed_, nowMs, depthClockPinned());
}

QMap<int64_t, DomBuySell> DomV2Window::deltaView()
{
    prints_.markBucketsChanged();
    snapshotForPaint(depthClockMs());
    QMap<int64_t, DomBuySell> sorted;
    for (auto it = paintSnapshot_.profile.cbegin(); it != paintSnapshot_.profile.cend(); ++it)
        sorted.insert(it.key(), it.value());
    return sorted;
}

void DomV2Window::notePacedFramePainted(const QRegion& painted)
{
    if (!(liveFrameRegion() - painted).isEmpty())
        return;
    // A whole frame (the first one on show among them) is the tick's frame: the pacing tick
    // that follows would paint the same snapshot again in the same pass.
    surface_.lastPaintTickMs = depthClockMs();
    frames_.repaintSoon = false;
}

void DomV2Window::paintEvent(QPaintEvent* event)
{
    if (gl_.active()) {
        gl_.canvas()->update();
        return;
    }
    if (surface_.width <= 0 || surface_.height <= 0)
        return;
    QPainter painter(this);
    if (surface_.images.pending() || !surfaceMatchesSize()) {
        surface_.paintUnready(painter, QRect(0, 0, width(), std::max(height(), 1)));
        return;
    }
    QElapsedTimer took;
    took.start();
    {
        QPainter frame(&surface_.image);
        renderScene(frame);
    }
    surface_.painted = true;
    notePacedFramePainted(event->region());
    // The frame covers every pixel with opaque paint.
    presentOpaqueFrame(painter, surface_.image, event->region());
    // The ladder never waits for its frame; the charts' live frames make room for it.
    const double tookMs = double(took.nsecsElapsed()) / 1e6;
    surface_.frameCost.note(tookMs);
    PaintPacer::instance().painted(this, tookMs);
    PaintPacer::instance().tookInPass(tookMs);
}

} // namespace veltrane
