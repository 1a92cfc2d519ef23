// The studies' outputs on the chart: lines and levels of the price-pane studies over the
// candles, and each own-pane study scaled into its pane below them.
#include "charts/ChartCanvasV3.h"

#include "studies/ChartStudyList.h"
#include "studies/TrendArchitectPanel.h"
#include "studies/TrendArchitectStudy.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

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

} // namespace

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
