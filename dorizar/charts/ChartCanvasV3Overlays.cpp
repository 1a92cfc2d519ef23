// The overlays the chart draws from data it does not compute: the setters of the
// dealer-gamma levels and the gamma ladder's inputs, the week's period levels and economic
// events.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartPaint.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr float kOverlayLabelSize = 9.0f;
// Period levels: last week, this week, the week's open.
constexpr QRgb kPeriodLevelColours[] = {0xFFB07CE0u, 0xFF36B5A8u, 0xFFD0B050u};

QRgb periodLevelColour(int32_t kind)
{
    return kind >= 0 && kind < int32_t(std::size(kPeriodLevelColours)) ? kPeriodLevelColours[kind]
                                                                       : kPeriodLevelColours[0];
}

} // namespace

// -- setters --

void ChartCanvasV3::setGexLevels(const QList<DorizarGexLevel>& levels)
{
    if (market_.setGexLevels(levels))
        markFrameDirty();
}

void ChartCanvasV3::setGexEnabled(bool on)
{
    if (market_.setGexEnabled(on))
        markFrameDirty();
}

void ChartCanvasV3::setPeriodLevels(const QList<ChartPeriodLevel>& levels)
{
    // A reply from the feed, one per chart of the desk: paced with the other live frames.
    if (market_.setPeriodLevels(levels))
        markFrameDirty();
}

void ChartCanvasV3::setEconEvents(const QList<ChartEconEvent>& events)
{
    if (market_.setEconEvents(events))
        markFrameDirty();
}

void ChartCanvasV3::setGexStatus(const QString& status)
{
    if (market_.setGexStatus(status))
        markFrameDirty();
}

void ChartCanvasV3::setGexStrikes(const QList<GexStrike>& strikes)
{
    if (market_.setStrikes(strikes))
        invalidateLayerPictures();
}

void ChartCanvasV3::setGexPriors(const QList<GexPriorWindow>& priors)
{
    if (market_.setPriors(priors))
        invalidateLayerPictures();
}

void ChartCanvasV3::setGexTopStrikes(const QList<QPointF>& tops)
{
    if (market_.setTopStrikes(tops))
        invalidateLayerPictures();
}

void ChartCanvasV3::setGexSummary(const GexSummary& summary)
{
    if (market_.setSummary(summary))
        markFrameDirty();
}

void ChartCanvasV3::setGammaLadderEnabled(bool on)
{
    if (market_.setLadderEnabled(on))
        invalidateLayers();
}

void ChartCanvasV3::setGammaLadderPos(int pos)
{
    if (market_.setLadderPos(pos))
        invalidateLayers();
}

uint64_t ChartCanvasV3::marketOverlayKey() const
{
    uint64_t key = foldKey(market_.gexGeneration(), market_.ladderGeneration());
    key = foldKey(key, market_.periodGeneration());
    return foldKey(key, market_.econGeneration());
}

// -- painting --

void ChartCanvasV3::paintMarketOverlays(QPainter& painter)
{
    if (visibleBarCount() <= 0 || plot_.width <= 1 || plot_.height <= 1 || !(displayLow() < displayHigh()))
        return;
    const ChartViewport viewport = this->viewport(time_.view(), displayLow(), displayHigh());
    painter.save();
    painter.setClipRect(QRectF(plot_.left, plot_.top, plot_.width, plot_.height));
    // A visible session levels study draws the period levels with its own rows.
    if (!sessionLevelsStudyVisible())
        paintPeriodLevelLines(painter, viewport);
    painter.restore();
}

void ChartCanvasV3::paintOverlayLine(QPainter& painter, const ChartViewport& viewport, double price, QRgb colour,
                                     Qt::PenStyle style, const QString& label)
{
    if (!std::isfinite(price) || price <= displayLow() || price >= displayHigh())
        return;
    const qreal y = std::round(viewport.priceToY(price)) + 0.5;
    QPen pen(QColor::fromRgba(colour), 1.5);
    pen.setStyle(style);
    painter.setPen(pen);
    painter.drawLine(QPointF(plot_.left, y), QPointF(plot_.left + plot_.width, y));
    if (label.isEmpty())
        return;
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kOverlayLabelSize;
    const QByteArray text = label.toUtf8();
    const float textWidth = measureSkText(font, text.constData(), size_t(text.size()));
    drawSkText(&painter, text.constData(), plot_.left + plot_.width - textWidth - 6, float(y) - 3, font,
               QColor::fromRgba(colour));
}

void ChartCanvasV3::paintPeriodLevelLines(QPainter& painter, const ChartViewport& viewport)
{
    for (const ChartPeriodLevel& level : std::as_const(market_.periodLevels()))
        paintOverlayLine(painter, viewport, level.price, periodLevelColour(level.kind), Qt::DashLine,
                         QString::fromLatin1(level.label));
}

} // namespace veltrane
