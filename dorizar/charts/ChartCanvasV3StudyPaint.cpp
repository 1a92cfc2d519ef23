// The studies' outputs on the chart: lines and levels of the price-pane studies over the
// candles, each own-pane study scaled into its pane below them, and the greeks profile
// the options chain feeds.
#include "charts/ChartCanvasV3.h"

#include "studies/ChartStudyList.h"
#include "studies/TrendArchitectPanel.h"
#include "studies/TrendArchitectStudy.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr uint32_t kStudyFallbackColor = 0xff42a5f5;

QColor studyLineColor(uint32_t argb)
{
    // An output without a colour still shows.
    return QColor::fromRgba(argb != 0 ? argb : kStudyFallbackColor);
}

// Draws one line's visible values through `toY`; NaN values break the line.
template <typename ToY>
void paintStudyLine(QPainter& painter, const ChartViewport& vp, const studies::Subgraph& line, int64_t first,
                    int64_t end, ToY toY)
{
    QPainterPath path;
    bool open = false;
    const int64_t last = std::min<int64_t>(end, int64_t(line.values.size()));
    for (int64_t i = first; i < last; ++i) {
        const double value = line.values[size_t(i)];
        if (!std::isfinite(value)) {
            open = false;
            continue;
        }
        const QPointF point(vp.barToX(uint64_t(i)) + vp.barWidth * 0.5f, toY(value));
        if (open)
            path.lineTo(point);
        else
            path.moveTo(point);
        open = true;
    }
    painter.setPen(QPen(studyLineColor(line.color), std::max(1.0f, line.width)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

constexpr uint32_t kGreeksDeltaColour = 0xFFE0479E;
constexpr uint32_t kGreeksVegaColour = 0xFF84CC16;
// The profiles stand in a band of this share of the plot width, from its left edge.
constexpr float kGreeksProfileBand = 0.18f;
constexpr float kGreeksFontSize = 9.0f;

// The study's boolean input, or `fallback` while the study does not declare it.
bool greeksProfileFlag(const studies::Study& study, const char* key, bool fallback)
{
    for (const studies::InputSpec& spec : study.inputs()) {
        if (spec.key == key && spec.defaultValue.kind == studies::InputKind::Bool)
            return study.inputValue(spec.key).b;
    }
    return fallback;
}

double greeksColumnOf(const ChainPoint& point, ChartCanvasV3::GreekColumn column)
{
    return column == ChartCanvasV3::GreekColumn::Delta ? point.callDelta : point.callVega;
}

// The column at a price: the end rows' values beyond the strikes, linear in between.
double greeksColumnAt(const QList<ChainPoint>& points, ChartCanvasV3::GreekColumn column, double price)
{
    if (points.isEmpty())
        return 0.0;
    if (price <= points.first().strike)
        return greeksColumnOf(points.first(), column);
    if (price >= points.last().strike)
        return greeksColumnOf(points.last(), column);
    const auto above = std::find_if(points.begin(), points.end(),
                                    [price](const ChainPoint& point) { return point.strike >= price; });
    const ChainPoint& high = *above;
    const ChainPoint& low = *(above - 1);
    const double t = (price - low.strike) / std::max(high.strike - low.strike, 1e-9);
    return greeksColumnOf(low, column) + t * (greeksColumnOf(high, column) - greeksColumnOf(low, column));
}

} // namespace

QString ChartCanvasV3::translateLabelPair(const QString& text)
{
    const auto translated = [](const QString& part) {
        const QString found = translateOrEmpty(part);
        return found.isEmpty() ? part : found;
    };
    const QLatin1String separator(": ");
    const qsizetype split = text.indexOf(separator);
    if (split < 0)
        return translated(text);
    return translated(text.left(split)) + separator + translated(text.mid(split + separator.size()));
}

// The overlays the chart draws for its price-pane studies, in list order. The slow ones
// (the chain's curves and the cones) sit out a pan or price-axis drag.
void ChartCanvasV3::drawOverlayLegend(QPainter& painter, const ChartViewport& viewport)
{
    if (!studyList_)
        return;
    const bool dragging = panDragging || scaleDragging;
    for (const ChartStudyList::Entry& entry : studyList_->entries()) {
        if (!entry.visible || !entry.study)
            continue;
        const studies::Study& study = *entry.study;
        const QString& type = entry.typeId;
        drawStructureOverlay(painter, viewport, study);
        const int structure = int(std::clamp<int64_t>(study.inputValue("structure").i, 0, 6)) + 1;
        if (type == QLatin1String("greeks") && !dragging)
            drawGreeksProfile(painter, viewport, greeksProfileFlag(study, "delta", true),
                              greeksProfileFlag(study, "vega", false));
        else if (type == QLatin1String("payoff"))
            drawOptionPayoff(painter, viewport, structure);
        else if (type == QLatin1String("deltacone") && !dragging)
            drawDeltaCone(painter, viewport, structure);
        else if (type == QLatin1String("vegacone") && !dragging)
            drawVegaCone(painter, viewport, structure);
        else if (type == QLatin1String("cone") && !dragging)
            drawVolCone(painter, viewport);
        else if (type == QLatin1String("algocone") && !dragging)
            drawForecastCone(painter, viewport, int(study.inputValue("model").i));
        else if (type == QLatin1String("sigma"))
            drawSigmaBands(painter, viewport);
        else if (type == QLatin1String("rr"))
            drawRiskReward(painter, viewport, study.inputValue("dir").i == 0, study.inputValue("ratio").d);
    }
}

void ChartCanvasV3::drawGreeksProfile(QPainter& canvas, const ChartViewport& viewport, bool delta, bool vega) const
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kGreeksFontSize;
    float x = plot_.left + 6;
    if (chainPoints_.isEmpty()) {
        const QString status = chainStatus_.isEmpty() ? QStringLiteral("awaiting") : chainStatus_;
        const QByteArray text = translateLabelPair(QStringLiteral("OPTIONS CHAIN: ") + status).toUtf8();
        drawSkText(&canvas, text.constData(), x, plot_.top + 16, font, QColor::fromRgba(theme_.fgDimmed));
        return;
    }
    double maxVega = 0;
    for (const ChainPoint& point : chainPoints_)
        maxVega = std::max(maxVega, std::abs(point.callVega));
    if (delta)
        drawGreeksProfileCurve(canvas, viewport, GreekColumn::Delta, kGreeksDeltaColour, maxVega);
    if (vega)
        drawGreeksProfileCurve(canvas, viewport, GreekColumn::Vega, kGreeksVegaColour, maxVega);
    const float y = plot_.top + 14;
    if (delta) {
        const QByteArray label = translate(QStringLiteral("DELTA")).toUtf8();
        drawSkText(&canvas, label.constData(), x, y, font, QColor::fromRgba(kGreeksDeltaColour));
        x += measureSkText(font, label.constData(), size_t(label.size())) + 10;
    }
    if (vega) {
        const QByteArray label = translate(QStringLiteral("VEGA")).toUtf8();
        drawSkText(&canvas, label.constData(), x, y, font, QColor::fromRgba(kGreeksVegaColour));
    }
}

void ChartCanvasV3::drawGreeksProfileCurve(QPainter& canvas, const ChartViewport& viewport, GreekColumn column,
                                           uint32_t argb, double maxVega) const
{
    if (chainPoints_.isEmpty() || plot_.height <= 0)
        return;
    QPolygonF line;
    line.reserve(qsizetype(plot_.height / 2) + 1);
    const float bottom = plot_.top + plot_.height;
    for (float y = plot_.top; y <= bottom; y += 2) {
        double value = std::abs(greeksColumnAt(chainPoints_, column, viewport.yToPrice(y)));
        if (column == GreekColumn::Vega)
            value = maxVega > 0 ? value / maxVega : 0.0;
        value = std::clamp(value, 0.0, 1.0);
        line.append(QPointF(plot_.left + value * kGreeksProfileBand * plot_.width, y));
    }
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(QPen(QColor::fromRgba(argb), 1.3));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPolyline(line);
    canvas.restore();
}

void ChartCanvasV3::paintStudyOutputs(QPainter& painter, const ChartViewport& vp)
{
    if (!studyList_ || visibleBarCount() == 0)
        return;
    const int64_t first = int64_t(firstVisibleBar());
    const int64_t end = first + int64_t(visibleBarCount());
    const QRectF pricePlot(plot_.left, plot_.top, plot_.width, plot_.height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const ChartStudyList::Entry& entry : studyList_->entries()) {
        if (!entry.visible || !entry.study)
            continue;
        if (!entry.ownPane()) {
            painter.setClipRect(pricePlot, Qt::IntersectClip);
            for (const studies::Subgraph& line : entry.output.subgraphs)
                paintStudyLine(painter, vp, line, first, end, [&vp](double v) { return vp.priceToY(v); });
            for (const studies::StudyLevel& level : entry.output.levels) {
                if (!std::isfinite(level.price))
                    continue;
                painter.setPen(QPen(studyLineColor(level.color), 1.0, level.dashed ? Qt::DashLine : Qt::SolidLine));
                const float y = vp.priceToY(level.price);
                painter.drawLine(QPointF(pricePlot.left(), y), QPointF(pricePlot.right(), y));
            }
        }
    }
    painter.restore();
}

// The panel sits over everything in the plot, live candle and price line included, so it
// is drawn last in every frame: from an image that is drawn again only when the study's
// read-out, the theme, the language or the plot's size changed.
void ChartCanvasV3::drawPriceStudies(QPainter& painter)
{
    trendPanelRect_ = QRectF();
    if (!studyList_ || visibleBarCount() == 0 || plot_.width <= 1)
        return;
    const ChartStudyList::Entry* trendEntry = nullptr;
    for (const ChartStudyList::Entry& entry : studyList_->entries()) {
        // Later panels would cover earlier ones in the same place: the last one shows.
        if (entry.visible && entry.study && entry.study->typeId() == "trendarchitect")
            trendEntry = &entry;
    }
    const auto* trend = trendEntry ? dynamic_cast<const studies::TrendArchitectStudy*>(trendEntry->study.get()) : nullptr;
    if (trend == nullptr || trendPanelHiddenRead())
        return;

    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    uint64_t key = foldKey(trendEntry->id, studyResultsVersion_);
    key = foldKey(key, themeFingerprint_);
    key = foldBits(key, plot_.width);
    key = foldBits(key, plot_.height);
    key = foldBits(key, dpr);
    key = foldKey(key, qHash(currentLanguage()));
    if (key != trendPanelKey_) {
        trendPanelKey_ = key;
        trendPanelImage_ = QImage();
        QImage whole(QSize(int(std::ceil(plot_.width * dpr)), int(std::ceil(plot_.height * dpr))),
                     QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(dpr);
        whole.fill(Qt::transparent);
        QPainter panelPainter(&whole);
        const QRectF drawn = studies::drawTrendArchitectPanel(&panelPainter, theme_, monoTypeface(), 0, 0, plot_.width,
                                                              plot_.height, trend->panelState());
        panelPainter.end();
        if (!drawn.isNull()) {
            const QRect device = QRect(QPoint(int(std::floor(drawn.left() * dpr)), int(std::floor(drawn.top() * dpr))),
                                       QPoint(int(std::ceil(drawn.right() * dpr)) - 1,
                                              int(std::ceil(drawn.bottom() * dpr)) - 1))
                                     .intersected(whole.rect());
            trendPanelImage_ = whole.copy(device);
            trendPanelImage_.setDevicePixelRatio(dpr);
            trendPanelImageAt_ = QPointF(device.left() / dpr, device.top() / dpr);
            trendPanelDrawn_ = drawn;
        }
    }
    if (trendPanelImage_.isNull())
        return;
    painter.drawImage(QPointF(plot_.left, plot_.top) + trendPanelImageAt_, trendPanelImage_);
    trendPanelRect_ = trendPanelDrawn_.translated(plot_.left, plot_.top);
}

// Panes are drawn each frame at their own scale, apart from the cached price layers that
// follow the eased price range.
void ChartCanvasV3::paintStudyPanes(QPainter& painter)
{
    if (!studyList_ || visibleBarCount() == 0 || studyPanes_.rects.isEmpty())
        return;
    const ChartViewport vp = viewport(view_, displayLow(), displayHigh());
    const int64_t first = int64_t(firstVisibleBar());
    const int64_t end = first + int64_t(visibleBarCount());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const ChartStudyList::Entry& entry : studyList_->entries()) {
        if (!entry.visible || !entry.study || !entry.ownPane())
            continue;
        const StudyPaneRect* pane = nullptr;
        for (const StudyPaneRect& rect : studyPanes_.rects) {
            if (rect.studyId == entry.id)
                pane = &rect;
        }
        if (pane == nullptr || pane->height < 2)
            continue;
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        if (entry.output.fixedRange) {
            low = entry.output.rangeMin;
            high = entry.output.rangeMax;
        } else {
            for (const studies::Subgraph& line : entry.output.subgraphs) {
                const int64_t last = std::min<int64_t>(end, int64_t(line.values.size()));
                for (int64_t i = first; i < last; ++i) {
                    const double v = line.values[size_t(i)];
                    if (std::isfinite(v)) {
                        low = std::min(low, v);
                        high = std::max(high, v);
                    }
                }
            }
        }
        if (!std::isfinite(low) || !std::isfinite(high))
            continue;
        if (high - low < 1e-12) {
            low -= 0.5;
            high += 0.5;
        }
        const QRectF area(plot_.left, pane->top, plot_.width, pane->height);
        painter.setClipRect(area);
        const auto toY = [&area, low, high](double v) {
            return float(area.bottom() - (v - low) / (high - low) * area.height());
        };
        for (const studies::Subgraph& line : entry.output.subgraphs)
            paintStudyLine(painter, vp, line, first, end, toY);
    }
    painter.restore();
}

} // namespace veltrane
