// The frame surface and the paint: for now the cleared frame under the header strip.
#include "profiles/FootprintV2Window.h"

#include "dom/DomHeaderStrip.h"
#include "services/Logger.h"
#include "ui/UiPalette.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace veltrane {

namespace {

constexpr uint32_t kDarkFrameColor = 0xFF060607;
constexpr auto kSubtitle = "VOL · FOOTPRINT";

QColor argb(uint32_t color)
{
    return QColor::fromRgba(color);
}

} // namespace

void FootprintV2Window::resizeEvent(QResizeEvent* event)
{
    ProfileSymbolWindow::resizeEvent(event);
    const QSize size = event->size();
    if (size == QSize(surfaceWidth_, surfaceHeight_) && !surface_.isNull())
        return;
    surfaceWidth_ = size.width();
    surfaceHeight_ = size.height();
    if (surfaceWidth_ <= 0 || surfaceHeight_ <= 0) {
        surface_ = QImage();
        return;
    }
    surface_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    logFormat(LogLevel::Info, "FootprintV2Window::resizeEvent {}x{} surface={}", surfaceWidth_, surfaceHeight_,
              surface_.isNull() ? "NULL" : "ok");
}

void FootprintV2Window::paintEvent(QPaintEvent*)
{
    if (surface_.isNull() || surfaceWidth_ <= 0 || surfaceHeight_ <= 0)
        return;
    {
        QPainter canvas(&surface_);
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
        canvas.fillRect(surface_.rect(), argb(isLightTheme() ? lightChartTheme().bg : kDarkFrameColor));
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);

        char status[kBadgeBufferSize];
        uint32_t statusColor = kBadgeOrange;
        if (!profileStatusBadge(symbol_, hasData(), feed_.pollingEnabled, feed_.lastHeartbeatMs, feed_.pollFailed,
                                status, statusColor)) {
            status[0] = '\0';
            statusColor = kBadgeOrange;
        }
        const QByteArray title = symbol_.toUtf8();
        PanelHeaderSpec spec;
        spec.title = title.constData();
        spec.subtitle = kSubtitle;
        spec.background = theme_.bgPanel;
        spec.titleColor = theme_.accent;
        spec.status = status;
        spec.statusColor = statusColor;
        const PanelHeaderHits hits = drawPanelHeaderStrip(canvas, float(surfaceWidth_), spec);
        titleRect_ = hits.titleRect;
        // Chips come with the full frame; until then none can be hit.
        numbersChipRect_ = QRectF();
        levelsChipRect_ = QRectF();
        filterChipRect_ = QRectF();
        layoutValid_ = false;
        hoverActive_ = false;
    }
    QPainter(this).drawImage(0, 0, surface_);
}

QImage FootprintV2Window::shotSurfaceImage() const
{
    return surface_.copy();
}

} // namespace veltrane
