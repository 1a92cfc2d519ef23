// Surface sizing, the order bar's geometry, show and layout events, the far-price
// re-centre.
#include "dom/DomV2Window.h"

#include "ui/Translate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {
namespace {

constexpr int kDeferredRebuildMs = 90;
constexpr int kSurfacePoolThreads = 2;

constexpr int kBarButtonHeight = 18;
constexpr int kBarButtonLift = 21; // top of the last row's buttons above the widget's bottom edge
constexpr int kBarRowPitch = 21;
constexpr int kBarLeft = 6;

constexpr int barHeightOfRows(int rows)
{
    return rows * kBarRowPitch + (DomV2Window::kOrderBarHeight - kBarRowPitch);
}
constexpr int kHedgeMinWidth = 64;
// The order bar's style: 8 px of padding a side inside a 1 px border.
constexpr int kBarButtonChrome = 18;

// The ladders' own pool: the global one also runs long jobs (an engine's start, a file's
// decode), and a ladder's first frame must not wait behind them.
QThreadPool& ladderSurfacePool()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(kSurfacePoolThreads);
        created->setObjectName(QStringLiteral("ladder-surfaces"));
        return created;
    }();
    return *pool;
}

} // namespace

QSize DomV2Window::targetSurfaceSize() const
{
    return {std::max(0, width()), std::max(0, height() - orderBarHeight())};
}

int DomV2Window::orderBarHeight() const
{
    return trading_.zorevavEnabled() ? barHeightOfRows(orderBarRowsAt(width())) : 0;
}

bool DomV2Window::isSurfaceInSync() const
{
    // A surface whose images are on their way already has its size.
    const QSize made = surface_.imagesPending ? QSize(surface_.width, surface_.height) : surface_.image.size();
    return !made.isEmpty() && made == targetSurfaceSize();
}

bool DomV2Window::resizeRebuildPending() const
{
    return resize_.rebuildTimer && resize_.rebuildTimer->isActive();
}

void DomV2Window::rebuildSurface()
{
    if (resize_.rebuildTimer)
        resize_.rebuildTimer->stop();
    const QSize target = targetSurfaceSize();
    if (target == QSize(surface_.width, surface_.height) && (!surface_.image.isNull() || surface_.imagesPending)) {
        update();
        return;
    }
    surface_.width = target.width();
    surface_.height = target.height();
    surface_.rowLayerSpare = QImage();
    if (target.isEmpty()) {
        forgetSurfaceImagesOnTheirWay();
        surface_.image = QImage();
        return;
    }
    if (gl_.active()) {
        // Images still on their way are for an older size: this surface stands instead.
        forgetSurfaceImagesOnTheirWay();
        surface_.image = QImage(target, QImage::Format_ARGB32_Premultiplied);
        surface_.image.fill(Qt::transparent);
    } else {
        makeSurfaceImagesOnPool(target);
    }
    surface_.painted = false;
    staticLayerValid_ = false;
    layoutOrderBar();
    resizeGlCanvas();
    scheduleTextWarmup();
    update();
}

void DomV2Window::forgetSurfaceImagesOnTheirWay()
{
    ++surface_.imagesGeneration;
    surface_.imagesPending = false;
}

void DomV2Window::makeSurfaceImagesOnPool(QSize size)
{
    const uint64_t generation = ++surface_.imagesGeneration;
    surface_.imagesPending = true;
    QPointer<DomV2Window> self(this);
    QThreadPool* pool = surface_.imagePool ? surface_.imagePool : &ladderSurfacePool();
    pool->start([self, generation, size] {
        // Filled here, so that every page is touched off the GUI thread.
        const auto touched = [size] {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        };
        const QImage surface = touched();
        const QImage layer = touched();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self, generation, surface, layer] {
                if (!self.isNull())
                    self->onSurfaceImagesMade(generation, surface, layer);
            },
            Qt::QueuedConnection);
    });
}

void DomV2Window::onSurfaceImagesMade(uint64_t generation, const QImage& surface, const QImage& layer)
{
    // Made for a surface rebuilt since.
    if (generation != surface_.imagesGeneration || surface.size() != QSize(surface_.width, surface_.height))
        return;
    surface_.imagesPending = false;
    surface_.image = surface;
    surface_.rowLayerSpare = layer;
    staticLayerValid_ = false;
    // The ladder's frame is due at once: it was held back only for these.
    update();
    emit surfaceImagesLanded();
}

void DomV2Window::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const QSize target = targetSurfaceSize();
    if (!surface_.image.isNull() && target == QSize(surface_.width, surface_.height)) {
        if (resize_.rebuildTimer)
            resize_.rebuildTimer->stop();
        // Back at the surface's size within a drag: the bar was laid out for a size between.
        layoutOrderBar();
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
    layoutOrderBar();
    update();
}

DomV2Window::OrderBarPlaces DomV2Window::orderBarPlacesAt(int ladderWidth) const
{
    // A label keeps its padding in the button's own face: in the terminal's monospaced face
    // "Flatten" in 52 px read "latten", and "Abbrechen" read "bbreche".
    const auto widthFor = [](const QPushButton* button, int base) {
        if (!button)
            return base;
        button->ensurePolished();
        return std::max(base, button->fontMetrics().horizontalAdvance(button->text()) + kBarButtonChrome);
    };
    // Wide enough for either state, measured in the button's own font.
    int hedgeWidth = kHedgeMinWidth;
    if (orderBar_.hedge) {
        orderBar_.hedge->ensurePolished();
        const QFontMetrics metrics = orderBar_.hedge->fontMetrics();
        const int widest = std::max(metrics.horizontalAdvance(translate(QStringLiteral("Hedge: Off"))),
                                    metrics.horizontalAdvance(translate(QStringLiteral("Hedge: ON"))));
        hedgeWidth = std::max(kHedgeMinWidth, widest + kBarButtonChrome);
    }
    const std::array<int, kOrderBarButtons> widths = {
        widthFor(orderBar_.buy, 56),    widthFor(orderBar_.sell, 56),    widthFor(orderBar_.mkt, 40),
        widthFor(orderBar_.lmt, 40),    widthFor(orderBar_.cancel, 52),  widthFor(orderBar_.flatten, 52),
        widthFor(orderBar_.reverse, 60), hedgeWidth};
    constexpr std::array<int, kOrderBarButtons> gapsAfter = {4, 10, 4, 10, 4, 4, 4, 0};

    // Every button whole: one that would pass the right edge starts another row.
    OrderBarPlaces places;
    int x = kBarLeft;
    int row = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (x > kBarLeft && x + widths[i] > ladderWidth - kBarLeft) {
            x = kBarLeft;
            ++row;
        }
        places.rects[i] = QRect(x, row * kBarRowPitch, widths[i], kBarButtonHeight);
        x += widths[i] + gapsAfter[i];
    }
    places.rows = row + 1;
    return places;
}

int DomV2Window::orderBarRowsAt(int ladderWidth) const
{
    return orderBarPlacesAt(ladderWidth).rows;
}

void DomV2Window::applyLeastHeight()
{
    // The rows the bar takes at the least width; an owner's own minimum stands.
    const int rowsAtLeast = trading_.zorevavEnabled() ? orderBarRowsAt(minimumWidth()) : 0;
    const int least = domLadderMinimumHeight() + (rowsAtLeast > 0 ? barHeightOfRows(rowsAtLeast) : 0);
    if (minimumHeight() == automaticMinimumHeight_ && least != automaticMinimumHeight_) {
        automaticMinimumHeight_ = least;
        setMinimumHeight(least);
    }
}

void DomV2Window::layoutOrderBar()
{
    const OrderBarPlaces places = orderBarPlacesAt(width());
    const int top = height() - kBarButtonLift - (places.rows - 1) * kBarRowPitch;
    const QList<QPushButton*> buttons = orderBarButtons();
    for (int i = 0; i < buttons.size() && i < kOrderBarButtons; ++i) {
        if (buttons[i])
            buttons[i]->setGeometry(places.rects[size_t(i)].translated(0, top));
    }
    if (orderBar_.hedge)
        orderBar_.hedge->setVisible(trading_.zorevavEnabled());
}

bool DomV2Window::event(QEvent* e)
{
    if (e->type() == QEvent::LayoutRequest) {
        // A button's new text (another language) may take the bar onto more rows or fewer.
        applyLeastHeight();
        if (targetSurfaceSize() != QSize(surface_.width, surface_.height))
            rebuildSurface();
        else
            layoutOrderBar();
    }
    return QWidget::event(e);
}

void DomV2Window::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    trading_.setQty(trading_.qty(), maxOrderQty());
    retryGpuAdoption();
}

void DomV2Window::recentreIfFar()
{
    if (!settings_.followPrice)
        return;
    const double reference = prints_.lastTradePrice() > 0 ? prints_.lastTradePrice() : quote_.reference;
    if (!grid_.recentreOn(reference))
        return;
    staticLayerValid_ = false;
    ++pacing_.recentres;
    if (quote_.hasBook)
        rebuildRowsFromMaps();
}

} // namespace veltrane
