#include "panels/sectors/PanelAnimationHooks.h"

#include "ui/UiPalette.h"
#include "ui/dense/DenseLevelLine.h"

#include <QPainter>
#include <QPen>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kMarkerTrailSpan = 0.22;
constexpr int kMarkerTrailSegments = 7;
constexpr double kMarkerTrailMaxAlpha = 220.0;
constexpr double kMarkerTrailExtraWidth = 1.2;
constexpr double kMarkerGlowRadius = 4.5;
constexpr int kMarkerGlowAlpha = 70;
constexpr double kMarkerCoreRadius = 2.0;
constexpr int kMarkerCoreAlpha = 235;

bool animationEnvSet(const char* name)
{
    return qEnvironmentVariableIsSet(name);
}

} // namespace

bool panelshotAnimT(double* progress)
{
    const bool pinnedMode = animationEnvSet("VELTRANE_PANELSHOT") || animationEnvSet("VELTRANE_PRESETWS");
    if (!pinnedMode || animationEnvSet("VELTRANE_PANELSHOT_ANIM_LIVE"))
        return false;
    if (!progress)
        return true;
    bool ok = false;
    const double value = qEnvironmentVariable("VELTRANE_PANELSHOT_ANIM_T").trimmed().toDouble(&ok);
    *progress = ok && std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 1.0;
    return true;
}

void drawAnimatedMarker(QPainter& painter, const QPointF& from, const QPointF& to, double t, const QColor& colour,
                        double width)
{
    if (!(t > 0.0))
        return;
    const QPointF head = from + (to - from) * t;
    painter.setBrush(Qt::NoBrush);
    const QPen linePen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A level line on a raster image fills its whole pixels at once; the stroker walks them.
    if (from.y() != head.y() || !dense::detail::drawLevelLine(painter, from.x(), head.x(), from.y(), linePen)) {
        painter.setPen(linePen);
        painter.drawLine(from, head);
    }
    if (t >= 1.0)
        return;

    const QColor accent = uiPalette().accent;
    const QPointF tail = from + (to - from) * std::max(t - kMarkerTrailSpan, 0.0);
    const QPointF step = (head - tail) / kMarkerTrailSegments;
    for (int i = 0; i < kMarkerTrailSegments; ++i) {
        QColor shade = accent;
        shade.setAlpha(static_cast<int>(std::floor((i + 1) / double(kMarkerTrailSegments) * kMarkerTrailMaxAlpha)));
        painter.setPen(QPen(shade, width + kMarkerTrailExtraWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(tail + step * i, tail + step * (i + 1));
    }

    painter.setPen(Qt::NoPen);
    QColor glow = accent;
    glow.setAlpha(kMarkerGlowAlpha);
    painter.setBrush(glow);
    painter.drawEllipse(head, kMarkerGlowRadius, kMarkerGlowRadius);
    QColor core = accent;
    core.setAlpha(kMarkerCoreAlpha);
    painter.setBrush(core);
    painter.drawEllipse(head, kMarkerCoreRadius, kMarkerCoreRadius);
    painter.setBrush(Qt::NoBrush);
}

} // namespace veltrane
