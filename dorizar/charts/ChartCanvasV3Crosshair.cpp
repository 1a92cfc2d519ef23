// The crosshair's readouts: dashed lines, the price and time boxes, the data box of the
// bar under the pointer, a linked chart's crosshair line and the LIVE tag.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartDataBox.h"
#include "charts/ChartPaint.h"
#include "marketdata/PriceFormat.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace veltrane {
namespace {

constexpr int kCrosshairLineAlpha = 0xB0;
constexpr int kLinkedLineAlpha = 0x70;
constexpr float kPriceBoxHalfHeight = 7.0f;
constexpr float kPriceBoxTextInset = 5.0f;
constexpr float kPriceBoxBaselineShift = 3.0f;
constexpr float kTimeBoxPadding = 10.0f;
constexpr float kTimeBoxMinRoom = 12.0f;
constexpr float kTimeBoxTop = 2.0f;
constexpr float kTimeBoxHeight = 14.0f;
constexpr float kTimeBoxBaseline = 13.0f;

constexpr float kDataBoxInset = 4.0f;
constexpr char16_t kDataBoxSeparator = 0x1F;

constexpr float kLiveTagPadding = 14.0f;
constexpr float kLiveTagHeight = 16.0f;
constexpr float kLiveTagRightGap = 8.0f;
constexpr float kLiveTagBottomGap = 24.0f;
constexpr float kLiveTagTextX = 7.0f;
constexpr float kLiveTagBaseline = 11.0f;
constexpr int kLiveTagFillAlpha = 0x30;
constexpr int kLiveTagOutlineAlpha = 0xA0;
constexpr int kLiveTagSelectTool = 0;
constexpr int kLiveTagProbeTool = 8;

QPen crosshairPen(uint32_t argb, const QVector<qreal>& dashes)
{
    QPen pen(QColor::fromRgba(argb), 1.0);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern(dashes);
    return pen;
}

uint64_t dataBoxFold(uint64_t hash, const QString& text)
{
    for (const QChar c : text)
        hash = ChartCanvasV3::foldKey(hash, c.unicode());
    return ChartCanvasV3::foldKey(hash, kDataBoxSeparator);
}

} // namespace

// ---- what the readouts show ----------------------------------------------------------

ChartCanvasV3::DisplayedBar ChartCanvasV3::displayBar(int64_t index) const
{
    const int64_t n = loadedBars();
    if (index < 0 || index >= n)
        return {};
    // Styles 1 and 2 draw the plain prices where a bar has them, so the box reads the same.
    const bool plain = useSecondaryPrices();
    if (index == n - 1 && live_.liveBar.valid) {
        const ChartLiveBar& live = live_.liveBar;
        if (plain)
            return {live.secondaryOpen, live.secondaryHigh, live.secondaryLow, live.secondaryClose, live.volume};
        return {live.open, live.high, live.low, live.close, live.volume};
    }
    const std::array<double, kChartBarSlots> bar = barAt(index);
    const double* v = bar.data();
    if (plain)
        return {secondaryOr(v, chart_slot::kSecondaryOpen, chart_slot::kOpen),
                secondaryOr(v, chart_slot::kSecondaryHigh, chart_slot::kHigh),
                secondaryOr(v, chart_slot::kSecondaryLow, chart_slot::kLow),
                secondaryOr(v, chart_slot::kSecondaryClose, chart_slot::kClose), v[chart_slot::kVolume]};
    return {v[chart_slot::kOpen], v[chart_slot::kHigh], v[chart_slot::kLow], v[chart_slot::kClose],
            v[chart_slot::kVolume]};
}

QString ChartCanvasV3::crosshairPriceText(double price) const
{
    return ChartDataBox::priceText(price, plot_.scaleMode, price_.percentBase(), decimalsForTick(identity_.tickSize));
}

QString ChartCanvasV3::crosshairTimeText(int64_t timeMs) const
{
    return ChartDataBox::timeText(timeMs, identity_.timeframeMs);
}

ChartCanvasV3::DataBoxContent ChartCanvasV3::dataBoxContent(int64_t index) const
{
    const int64_t n = loadedBars();
    if (index < 0 || index >= n)
        return {};
    ChartDataBoxBar bar;
    bar.shown = displayBar(index);
    bar.previousClose = bar.shown.open;
    if (index > 0) {
        const std::array<double, kChartBarSlots> before = barAt(index - 1);
        bar.previousClose = useSecondaryPrices()
                                ? secondaryOr(before.data(), chart_slot::kSecondaryClose, chart_slot::kClose)
                                : before[chart_slot::kClose];
    }
    const std::array<double, kChartBarSlots> raw = barAt(index);
    if (index == n - 1 && live_.liveBar.valid) {
        bar.buyVolume = live_.liveBar.buyVolume;
        bar.sellVolume = live_.liveBar.sellVolume;
    } else {
        bar.buyVolume = raw[chart_slot::kBuyVolume];
        bar.sellVolume = raw[chart_slot::kSellVolume];
    }
    bar.timeSec = barTimeMs(raw[chart_slot::kTime]) / 1000;
    return ChartDataBox::content(bar, decimalsForTick(identity_.tickSize), identity_.timeframeMs, look_.theme);
}

// ---- painting -------------------------------------------------------------------------

void ChartCanvasV3::drawCrosshairReadouts(QPainter& painter)
{
    const ChartViewport viewport = displayedViewport();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawCrosshair(painter, viewport);
    drawLinkedCrosshair(painter, viewport);
    drawLiveTag(painter);
    painter.restore();
}

void ChartCanvasV3::drawCrosshair(QPainter& painter, const ChartViewport& viewport)
{
    const int px = hover_.x();
    const int py = hover_.y();
    if (px < 0 || py < 0 || px >= width() || py >= height())
        return;
    const float left = plot_.left;
    const float top = plot_.top;
    const float right = left + plot_.width;
    const float bottom = top + plot_.height;
    const float x = float(px);
    const float y = float(py);
    if (x < left || x > right || y < top || y > bottom || frame_.visibleBarCount <= 0)
        return;

    const uint64_t lastVisible = frame_.firstVisibleBar + uint64_t(frame_.visibleBarCount) - 1;
    const uint64_t index = std::min(lastVisible, viewport.xToBar(x));
    const float centre = viewport.barToX(index);
    const QPen pen = crosshairPen(withAlpha(look_.theme.fgDimmed, kCrosshairLineAlpha), dashEffect4x4());
    const qreal lineX = std::round(centre) + 0.5;
    drawAxisLine(painter, QPointF(lineX, top), QPointF(lineX, bottom), pen);
    drawAxisLine(painter, QPointF(left, y + 0.5), QPointF(right, y + 0.5), pen);

    const SkFont font = axisLabelFont(0);
    const float boxLeft = float(width()) - kChartPriceAxisWidth;
    painter.fillRect(QRectF(boxLeft, y - kPriceBoxHalfHeight, kChartPriceAxisWidth, 2 * kPriceBoxHalfHeight),
                     QColor::fromRgba(look_.theme.borderStrong));
    drawLabel(painter, labelBlob(font, 0, crosshairPriceText(viewport.yToPrice(y))), boxLeft + kPriceBoxTextInset,
              y + kPriceBoxBaselineShift, look_.theme.fg);

    const int64_t n = loadedBars();
    const int64_t timeIndex = std::min<int64_t>(int64_t(index), n - 1);
    const LabelBlob& timeLabel =
        labelBlob(font, 0, crosshairTimeText(barTimeMs(barAt(timeIndex)[chart_slot::kTime])));
    if (plot_.width > timeLabel.width + kTimeBoxMinRoom) {
        const float boxWidth = timeLabel.width + kTimeBoxPadding;
        const float at = std::clamp(centre - boxWidth / 2, left, right - boxWidth);
        painter.fillRect(QRectF(at, bottom + kTimeBoxTop, boxWidth, kTimeBoxHeight),
                         QColor::fromRgba(look_.theme.borderStrong));
        drawLabel(painter, timeLabel, at + kPriceBoxTextInset, bottom + kTimeBoxBaseline, look_.theme.fg);
    }

    if (index >= frame_.firstVisibleBar && index <= lastVisible)
        drawDataBox(painter, int64_t(index));
}

void ChartCanvasV3::drawDataBox(QPainter& painter, int64_t index)
{
    const DataBoxContent content = dataBoxContent(index);
    const qreal ratio = std::max<qreal>(painter.device()->devicePixelRatioF(), 1.0);

    uint64_t key = dataBoxFold(kKeySeed, content.dateLine);
    for (const DataBoxRow& row : content.rows)
        key = dataBoxFold(key, row.value);
    key = foldKey(key, content.rows[3].argb);
    key = foldKey(key, content.rows[6].argb);
    key = foldKey(key, look_.fingerprint);
    // A different ratio needs the box rendered at its own scale.
    key = foldBits(key, ratio);

    if (!hover_.dataBoxCurrent(key))
        hover_.storeDataBox(ChartDataBox::render(content, look_.theme, axisLabelFont(0), ratio), key);

    // On whole device pixels, so the cached text stays as sharp as it was drawn.
    const qreal deviceX = std::floor(std::floor(plot_.left + kDataBoxInset) * ratio);
    const qreal deviceY = std::floor(std::floor(plot_.top + kDataBoxInset) * ratio);
    painter.drawImage(QPointF(deviceX / ratio, deviceY / ratio), hover_.dataBox());
}

void ChartCanvasV3::drawLinkedCrosshair(QPainter& painter, const ChartViewport& viewport)
{
    const double fraction = hover_.externalFraction();
    const bool linkedTime = hover_.externalTime() != kNoCrosshair;
    const float left = plot_.left;
    const float right = left + plot_.width;
    float x = 0;
    if (fraction >= 0 && std::isfinite(fraction) && !linkedTime) {
        x = float(fraction * plot_.width + left);
    } else if (linkedTime && hover_.x() < 0) {
        if (!timeToX(hover_.externalTime(), viewport, x))
            return;
        x = std::clamp(x, left, right);
    } else {
        return;
    }
    const qreal lineX = std::round(x) + 0.5;
    drawAxisLine(painter, QPointF(lineX, plot_.top), QPointF(lineX, plot_.top + plot_.height),
                 crosshairPen(withAlpha(look_.theme.accent, kLinkedLineAlpha), dashEffect3x5()));
}

void ChartCanvasV3::drawLiveTag(QPainter& painter)
{
    liveTagRect = QRectF();
    const int64_t n = loadedBars();
    if (n <= 0 || frame_.visibleBarCount <= 0 || int64_t(frame_.firstVisibleBar) + frame_.visibleBarCount >= n)
        return;
    const QString text = translate(QStringLiteral("LIVE")) + QLatin1Char(' ') + QChar(0x203A);
    const LabelBlob& label = labelBlob(axisLabelFont(1), 1, text);
    const float w = label.width + kLiveTagPadding;
    const float left = plot_.left + plot_.width - w - kLiveTagRightGap;
    const float top = plot_.top + plot_.height - kLiveTagBottomGap;
    const QRectF tag(left, top, w, kLiveTagHeight);
    painter.fillRect(tag, QColor::fromRgba(withAlpha(look_.theme.accent, kLiveTagFillAlpha)));
    QPen outline(QColor::fromRgba(withAlpha(look_.theme.accent, kLiveTagOutlineAlpha)), 1.0);
    outline.setCosmetic(true);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(tag);
    drawLabel(painter, label, left + kLiveTagTextX, top + kLiveTagBaseline, look_.theme.accent);
    liveTagRect = tag;
}

bool ChartCanvasV3::pressLiveTag(const QPointF& pos)
{
    if ((liveTagRect.width() == 0 && liveTagRect.height() == 0) || !liveTagRect.contains(pos))
        return false;
    if (tool_.tool != kLiveTagSelectTool && tool_.tool != kLiveTagProbeTool)
        return false;
    const int64_t n = loadedBars();
    if (n <= 0 || frame_.visibleBarCount == 0 || int64_t(frame_.firstVisibleBar) + frame_.visibleBarCount >= n)
        return false;
    resetView();
    update();
    return true;
}

} // namespace veltrane
