#include "panels/sectors/PanelAnimationHooks.h"

#include "ui/UiPalette.h"

#include <QPaintEngine>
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

constexpr int kMarkerLineEndPx = 3;

// A 1-px line level on a pixel centre covers whole pixels between its square caps. The
// stroker walks such a line pixel by pixel, so on a raster image the whole pixels are
// filled as one run and only the two ends are stroked, which gives the same pixels.
bool drawLevelMarkerLine(QPainter& painter, const QPointF& from, const QPointF& head, const QPen& pen)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QTransform transform = painter.deviceTransform();
    if (!engine || engine->type() != QPaintEngine::Raster || from.y() != head.y() || pen.widthF() != 1.0 ||
        !painter.testRenderHint(QPainter::Antialiasing) || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()) || from.y() - 0.5 != std::floor(from.y()))
        return false;
    const double left = std::min(from.x(), head.x());
    const double right = std::max(from.x(), head.x());
    const int firstWhole = static_cast<int>(std::ceil(left - 0.5));
    const int pastWhole = static_cast<int>(std::floor(right + 0.5));
    if (!(pastWhole - firstWhole > kMarkerLineEndPx) || !std::isfinite(left) || !std::isfinite(right))
        return false;
    const int row = static_cast<int>(std::floor(from.y()));
    painter.fillRect(QRect(firstWhole, row, pastWhole - firstWhole, 1), pen.color());
    painter.setPen(pen);
    const auto strokeEnd = [&](const QRect& columns, double x1, double x2) {
        painter.save();
        painter.setClipRect(columns, Qt::IntersectClip);
        painter.drawLine(QPointF(x1, from.y()), QPointF(x2, from.y()));
        painter.restore();
    };
    strokeEnd(QRect(firstWhole - kMarkerLineEndPx, row - 2, kMarkerLineEndPx, 5), left, left + kMarkerLineEndPx);
    strokeEnd(QRect(pastWhole, row - 2, kMarkerLineEndPx, 5), right - kMarkerLineEndPx, right);
    return true;
}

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
    if (!drawLevelMarkerLine(painter, from, head, linePen)) {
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
