#include "charts/ChartCanvasV3.h"

#include "charts/ChartPaint.h"
#include "charts/SessionTemplates.h"
#include "marketdata/PriceFormat.h"
#include "services/Logger.h"
#include "settings/DisplayZone.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace veltrane {

namespace {

constexpr float kBarGridSpacingPx = 92.0f;
constexpr int kMaxShadeGaps = 511;
constexpr int64_t kLongestIntradayGapSec = 82'799;

constexpr float kLabelRightInset = 6.0f;
constexpr float kLabelBaselineShift = 3.5f;
constexpr float kTagHalfHeight = ChartPriceScale::kTagHalfHeight;
constexpr float kTagTextInset = 3.0f;
constexpr float kTimeLabelBaselineFromBottom = 9.0f;
constexpr int kTimeLabelCount = ChartTimeScale::kLabelCount;
constexpr int64_t kDayMs = 86'400'000;

constexpr int kPrevCloseAlpha = 0x80;
constexpr int kLastPriceAlpha = 0xCC;

constexpr auto kFirstCandleLine = "chartv3 [{}]: time-to-first-candle {}ms";

QColor argbColour(uint32_t argb)
{
    return QColor::fromRgba(argb);
}

// 1-px horizontal rule at round(y) + 0.5.
void drawHorizontalRule(QPainter& painter, float x0, float x1, float y, const QPen& pen)
{
    const qreal py = std::round(y) + 0.5;
    drawAxisLine(painter, QPointF(x0, py), QPointF(x1, py), pen);
}

QPen hairline(uint32_t argb)
{
    QPen pen(argbColour(argb), 1.0);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}


int64_t barTimeSec(double rawTime)
{
    return barTimeMs(rawTime) / 1000;
}

} // namespace

SkFont ChartCanvasV3::axisLabelFont(int variant)
{
    return ChartLabelCache::font(variant);
}

const ChartCanvasV3::LabelBlob& ChartCanvasV3::labelBlob(const SkFont& font, int variant, const QString& text)
{
    return axisLabels_.labels.blob(font, variant, text);
}

void ChartCanvasV3::drawLabel(QPainter& painter, const LabelBlob& label, float x, float baseline, uint32_t argb)
{
    ChartLabelCache::draw(painter, label, x, baseline, argb);
}

double ChartCanvasV3::tradedClose(int64_t index) const
{
    const std::array<double, kChartBarSlots> bar = barAt(index);
    return secondaryOr(bar.data(), chart_slot::kSecondaryClose, chart_slot::kClose);
}

uint32_t ChartCanvasV3::sessionShadeColor()
{
    const uint64_t fingerprint = look_.fingerprint;
    if (axisLabels_.sessionShadeValid && fingerprint == axisLabels_.sessionShadeFingerprint)
        return axisLabels_.sessionShade;
    const uint32_t bg = look_.theme.bg;
    const uint32_t over = look_.theme.fgDimmed;
    const int alpha = look_.theme.ethShadeAlpha;
    const auto channel = [&](int shift) {
        const int below = int((bg >> shift) & 0xFF);
        const int above = int((over >> shift) & 0xFF);
        return uint32_t((above * alpha + below * (255 - alpha) + 127) / 255) << shift;
    };
    axisLabels_.sessionShade = 0xFF000000u | channel(16) | channel(8) | channel(0);
    axisLabels_.sessionShadeFingerprint = fingerprint;
    axisLabels_.sessionShadeValid = true;
    return axisLabels_.sessionShade;
}

void ChartCanvasV3::drawSessionShading(QPainter& painter, const ChartViewport& viewport, uint64_t first,
                                       int64_t count)
{
    if (count < 2)
        return;
    const int64_t n = loadedBars();
    const int64_t start = int64_t(first);
    int64_t smallestGap = 0;
    const int64_t gapEnd = std::min(n - 1, start + kMaxShadeGaps);
    int64_t previous = barTimeSec(barAt(start)[chart_slot::kTime]);
    for (int64_t i = start + 1; i <= gapEnd; ++i) {
        const int64_t t = barTimeSec(barAt(i)[chart_slot::kTime]);
        const int64_t gap = t - previous;
        previous = t;
        if (gap > 0 && (smallestGap == 0 || gap < smallestGap))
            smallestGap = gap;
    }
    if (smallestGap <= 0 || smallestGap > kLongestIntradayGapSec)
        return;

    const QColor shade = argbColour(sessionShadeColor());
    const float plotLeft = plot_.left;
    const float plotRight = plot_.left + plot_.width;
    const float half = viewport.barWidth / 2;
    const auto fillRun = [&](float runLeft, float runRight) {
        const float x0 = std::max(plotLeft, runLeft);
        const float x1 = std::min(plotRight, runRight);
        if (x1 > x0)
            painter.fillRect(QRectF(x0, plot_.top, x1 - x0, plot_.height), shade);
    };
    SessionClock clock;
    clock.tmpl = identity_.sessionTemplate != nullptr ? identity_.sessionTemplate : clock.tmpl;
    bool open = false;
    float runLeft = 0;
    float runRight = 0;
    for (int64_t i = start; i < start + count; ++i) {
        const float centre = viewport.barToX(uint64_t(i));
        if (!clock.isRegularHours(barTimeSec(barAt(i)[chart_slot::kTime]))) {
            if (!open)
                runLeft = centre - half;
            open = true;
            runRight = centre + half;
        } else if (open) {
            fillRun(runLeft, runRight);
            open = false;
        }
    }
    if (open)
        fillRun(runLeft, runRight);
}

void ChartCanvasV3::drawGrid(QPainter& painter)
{
    const int64_t n = loadedBars();
    const uint64_t first = frame_.firstVisibleBar;
    const int64_t count = frame_.visibleBarCount;
    if (n == 0 || count <= 0)
        return;
    const ChartViewport viewport = displayedViewport();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawSessionShading(painter, viewport, first, count);

    const float plotLeft = plot_.left;
    const float plotRight = plot_.left + plot_.width;
    const float plotBottom = plot_.top + plot_.height;
    const QPen gridPen = hairline(look_.theme.gridMinor);
    const ChartAxisScale scale = price_.axisLevels(plot_.height, plot_.scaleMode, identity_.tickSize);
    for (int i = 0; i < scale.count; ++i)
        drawHorizontalRule(painter, plotLeft, plotRight, viewport.priceToY(scale.levels[std::size_t(i)].price),
                           gridPen);

    if (count > 1 && viewport.barWidth > 0) {
        const int64_t every = std::max<long>(1, std::lround(kBarGridSpacingPx / std::max(1.0f, viewport.barWidth)));
        const int64_t last = int64_t(first) + count - 1;
        for (int64_t i = (int64_t(first) + every - 1) / every * every; i <= last; i += every) {
            const qreal x = std::round(viewport.barToX(uint64_t(i))) + 0.5;
            if (x >= plotLeft && x <= plotRight)
                drawAxisLine(painter, QPointF(x, plot_.top), QPointF(x, plotBottom), gridPen);
        }
    }

    const double previousClose = tradedClose(n >= 2 ? n - 2 : n - 1);
    if (previousClose > price_.displayLow() && previousClose < price_.displayHigh())
        drawHorizontalRule(painter, plotLeft, plotRight, viewport.priceToY(previousClose),
                           hairline(withAlpha(look_.theme.fgDimmed, kPrevCloseAlpha)));
    painter.restore();
}

void ChartCanvasV3::drawPriceAxisLabels(QPainter& painter)
{
    if (loadedBars() == 0 || frame_.visibleBarCount <= 0 || plot_.width <= 1.0f)
        return;
    const ChartViewport viewport = displayedViewport();
    const ChartAxisScale scale = price_.axisLevels(plot_.height, plot_.scaleMode, identity_.tickSize);
    const int decimals = decimalsForTick(identity_.tickSize);
    const SkFont font = axisLabelFont(0);
    const float right = float(width()) - kLabelRightInset;
    for (int i = 0; i < scale.count; ++i) {
        const ChartAxisLevel& level = scale.levels[std::size_t(i)];
        const LabelBlob& label = labelBlob(font, 0, ChartPriceScale::axisLevelText(scale, level, decimals));
        drawLabel(painter, label, right - label.width, viewport.priceToY(level.price) + kLabelBaselineShift,
                  look_.theme.fgMuted);
    }
}

void ChartCanvasV3::logFirstCandleOnce()
{
    if (firstCandleSeen_)
        return;
    firstCandleSeen_ = true;
    if (firstCandleStartMs > 0)
        logFormat(LogLevel::Info, kFirstCandleLine, identity_.symbol.toStdString(), nowMs() - firstCandleStartMs);
}

void ChartCanvasV3::drawLastPriceAndTags(QPainter& painter, const ChartViewport& viewport)
{
    const int64_t n = loadedBars();
    const double lastPrice = live_.lastPrice > 0 ? live_.lastPrice : tradedClose(n - 1);
    double reference = 0;
    if (n >= 2) {
        reference = tradedClose(n - 2);
    } else {
        const std::array<double, kChartBarSlots> bar = barAt(n - 1);
        reference = secondaryOr(bar.data(), chart_slot::kSecondaryOpen, chart_slot::kOpen);
    }
    const float plotTop = plot_.top;
    const float plotBottom = plot_.top + plot_.height;

    const float lineY = std::clamp(viewport.priceToY(lastPrice), plotTop + 1, plotBottom - 1);
    QPen dashed = hairline(withAlpha(look_.theme.accent, kLastPriceAlpha));
    dashed.setDashPattern(dashEffect3x3());
    drawHorizontalRule(painter, plot_.left, plot_.left + plot_.width, lineY, dashed);

    std::array<ChartPriceTag, 2> tags{};
    int count = 0;
    tags[std::size_t(count++)] = {lastPrice, lastPrice >= reference ? look_.theme.up : look_.theme.down, 0};
    if (extraPriceTag > 0)
        tags[std::size_t(count++)] = {extraPriceTag, look_.theme.accent, 0};
    ChartPriceScale::layoutTags(tags.data(), count, viewport, plotTop, plotBottom);

    const int decimals = decimalsForTick(identity_.tickSize);
    const SkFont font = axisLabelFont(0);
    const float boxLeft = float(width()) - kChartPriceAxisWidth;
    for (int i = 0; i < count; ++i) {
        const ChartPriceTag& tag = tags[std::size_t(i)];
        painter.fillRect(QRectF(boxLeft, tag.y - kTagHalfHeight, float(width()) - boxLeft, 2 * kTagHalfHeight),
                         argbColour(tag.argb));
        const LabelBlob& label = labelBlob(font, 0, QString::asprintf("%.*f", decimals, tag.price));
        const float x = std::max(boxLeft + kTagTextInset, boxLeft + (kChartPriceAxisWidth - label.width) / 2);
        drawLabel(painter, label, x, tag.y + kLabelBaselineShift, look_.theme.fg);
    }
}

void ChartCanvasV3::drawTimeLabels(QPainter& painter, const ChartViewport& viewport, uint64_t first, int64_t count)
{
    const std::array<int64_t, kTimeLabelCount> offsets = ChartTimeScale::labelOffsets(count);
    std::array<std::tm, kTimeLabelCount> times{};
    for (int i = 0; i < kTimeLabelCount; ++i) {
        const int64_t index = int64_t(first) + offsets[std::size_t(i)];
        times[std::size_t(i)] = toDisplayBrokenDownTime(barTimeSec(barAt(index)[chart_slot::kTime]));
    }
    const std::array<QString, kTimeLabelCount> texts =
        ChartTimeScale::axisLabels(times, identity_.timeframeMs >= kDayMs, currentLanguage());
    const SkFont font = axisLabelFont(0);
    const float baseline = float(height()) - kTimeLabelBaselineFromBottom;
    const float plotLeft = plot_.left;
    const float plotRight = plot_.left + plot_.width;
    std::array<float, kTimeLabelCount> xs{};
    float ascent = 0;
    uint64_t key = foldKey(foldKey(kKeySeed, look_.theme.fgMuted), std::bit_cast<uint32_t>(baseline));
    for (int i = 0; i < kTimeLabelCount; ++i) {
        const QString& text = texts[std::size_t(i)];
        const LabelBlob& label = labelBlob(font, 0, text);
        const float centre = viewport.barToX(first + uint64_t(offsets[std::size_t(i)]));
        xs[std::size_t(i)] = std::clamp(centre - label.width / 2, plotLeft, std::max(plotLeft, plotRight - label.width));
        ascent = std::max(ascent, label.ascent);
        key = foldKey(foldKey(key, qHash(text)), std::bit_cast<uint32_t>(xs[std::size_t(i)]));
    }
    // The labels stay between the plot's edges and within a line of the baseline; nothing
    // is painted past the widget.
    const QRect band = QRectF(QPointF(plotLeft, baseline - ascent), QPointF(plotRight, baseline + font.size))
                           .toAlignedRect()
                           .adjusted(-3, -3, 3, 3)
                           .intersected(rect());
    axisLabels_.timeLabelsPatch.draw(painter, band, key, [&](QPainter& p) {
        for (int i = 0; i < kTimeLabelCount; ++i)
            drawLabel(p, labelBlob(font, 0, texts[std::size_t(i)]), xs[std::size_t(i)], baseline, look_.theme.fgMuted);
    });
}

void ChartCanvasV3::drawAxesAndCrosshair(QPainter& painter)
{
    if (loadedBars() == 0 || frame_.visibleBarCount <= 0 || plot_.width <= 1.0f)
        return;
    logFirstCandleOnce();
    const ChartViewport viewport = displayedViewport();
    painter.save();
    drawStatusLine(painter);
    drawLastPriceAndTags(painter, viewport);
    drawTimeLabels(painter, viewport, frame_.firstVisibleBar, frame_.visibleBarCount);
    drawCrosshairReadouts(painter);
    drawStudyLegend(painter);
    painter.restore();
}

} // namespace veltrane
