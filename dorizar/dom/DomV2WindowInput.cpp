// Surface sizing, the order bar's geometry, show and layout events, the far-price
// re-centre.
#include "dom/DomV2Window.h"

#include <QEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr int kDeferredRebuildMs = 90;

} // namespace

bool DomV2Window::surfaceMatchesSize() const
{
    // A surface whose images are on their way already has its size.
    const QSize made = surface_.images.pending() ? QSize(surface_.width, surface_.height) : surface_.image.size();
    return !made.isEmpty() && made == orderBar_.surfaceSize(size());
}

void DomV2Window::rebuildSurface()
{
    if (resize_.rebuildTimer)
        resize_.rebuildTimer->stop();
    const QSize target = orderBar_.surfaceSize(size());
    if (target == QSize(surface_.width, surface_.height) && (!surface_.image.isNull() || surface_.images.pending())) {
        update();
        return;
    }
    surface_.width = target.width();
    surface_.height = target.height();
    surface_.rowLayerSpare = QImage();
    if (target.isEmpty()) {
        surface_.images.forget();
        surface_.image = QImage();
        return;
    }
    if (gl_.active()) {
        // Images still on their way are for an older size: this surface stands instead.
        surface_.images.forget();
        surface_.image = QImage(target, QImage::Format_ARGB32_Premultiplied);
        surface_.image.fill(Qt::transparent);
    } else {
        surface_.images.make(target, this, [this](const QImage& surface, const QImage& layer) {
            // Made for a surface rebuilt since.
            if (surface.size() != QSize(surface_.width, surface_.height))
                return;
            surface_.image = surface;
            surface_.rowLayerSpare = layer;
            staticLayerValid_ = false;
            // The ladder's frame is due at once: it was held back only for these.
            update();
            emit surfaceImagesLanded();
        });
    }
    surface_.painted = false;
    staticLayerValid_ = false;
    orderBar_.layOut(width(), height());
    resizeGlCanvas();
    // A first frame at a row height meets every glyph of its fonts for the first time;
    // they are drawn off the paint once the surface is sized.
    if (surface_.width >= 1 && surface_.height >= 1) {
        const DomLayoutFlags flags = DomLayoutFlags::of(switches_, modes_.screenshot, settings_.columns);
        const float rowH = computeDomFrameLayout(float(surface_.width), float(surface_.height), flags).rowH;
        warmup_.schedule(this, rowH, [this] { return surface_.image; });
    }
    update();
}

void DomV2Window::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const QSize target = orderBar_.surfaceSize(size());
    if (!surface_.image.isNull() && target == QSize(surface_.width, surface_.height)) {
        if (resize_.rebuildTimer)
            resize_.rebuildTimer->stop();
        // Back at the surface's size within a drag: the bar was laid out for a size between.
        orderBar_.layOut(width(), height());
        return;
    }
    const bool burst = resize_.sinceLast.isValid() && resize_.sinceLast.elapsed() < resize_.burstMs;
    resize_.sinceLast.restart();
    if (!burst || surface_.image.isNull() || !surface_.painted || (gl_.active())) {
        rebuildSurface();
        return;
    }
    // A drag of the window edge: one rebuild when it pauses, the last frame stretched meanwhile.
    if (!resize_.rebuildTimer) {
        resize_.rebuildTimer = new QTimer(this);
        resize_.rebuildTimer->setSingleShot(true);
        connect(resize_.rebuildTimer, &QTimer::timeout, this, &DomV2Window::rebuildSurface);
    }
    resize_.rebuildTimer->start(kDeferredRebuildMs);
    orderBar_.layOut(width(), height());
    update();
}

bool DomV2Window::event(QEvent* e)
{
    if (e->type() == QEvent::LayoutRequest) {
        // A button's new text (another language) may take the bar onto more rows or fewer.
        if (const std::optional<int> least = orderBar_.leastHeight(minimumHeight(), domLadderMinimumHeight(), minimumWidth()))
            setMinimumHeight(*least);
        if (orderBar_.surfaceSize(size()) != QSize(surface_.width, surface_.height))
            rebuildSurface();
        else
            orderBar_.layOut(width(), height());
    }
    return QWidget::event(e);
}

void DomV2Window::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    asks_.setQty(trading_.qty(), maxOrderQty());
    retryGpuAdoption();
}

void DomV2Window::enforcePriceOnLadder()
{
    if (!settings_.followPrice)
        return;
    const double reference = prints_.lastTradeOr(quote_.reference);
    if (!grid_.recentreOn(reference))
        return;
    staticLayerValid_ = false;
    ++pacing_.recentres;
    if (quote_.hasBook)
        rebuildRowsFromMaps();
}

} // namespace veltrane
