// Overlays measured from the chart's own closes: the volatility and forecast cones over
// the newest bars, and the sigma bands and the risk-reward planner projected from the
// current price by the spread of the closes in view.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartPaint.h"
#include "charts/OptionStructure.h"
#include "studies/ChartStudyList.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int64_t kVolConeMinWindow = 4;
constexpr size_t kVolConeMinReturns = 3;
constexpr int64_t kForecastConeMinWindow = 6;
constexpr size_t kForecastConeMinReturns = 5;
constexpr double kEwmaWeight = 0.06;
constexpr double kGarchAlpha = 0.08;
constexpr double kGarchBeta = 0.9;
constexpr double kGarchDecay = 0.98;
constexpr float kRangeLabelFontSize = 8.5f;
constexpr float kRangeLabelRightInset = 4.0f;

SkFont rangeOverlayFont()
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kRangeLabelFontSize;
    return font;
}

// A flat-capped pen whose dash lengths are in pixels whatever its width.
QPen rangeOverlayPen(uint32_t argb, qreal width, qreal on = 0, qreal off = 0)
{
    QPen pen(QColor::fromRgba(argb), width);
    pen.setCapStyle(Qt::FlatCap);
    if (on > 0)
        pen.setDashPattern({on / width, off / width});
    return pen;
}

// Text whose right end sits 4 px left of `right`.
void rangeDrawRightAligned(QPainter& canvas, const QString& text, float right, float baseline, uint32_t argb)
{
    const SkFont font = rangeOverlayFont();
    const QByteArray utf8 = text.toUtf8();
    const float width = measureSkText(font, utf8.constData(), size_t(utf8.size()));
    drawSkText(&canvas, utf8.constData(), right - kRangeLabelRightInset - width, baseline, font,
               QColor::fromRgba(argb));
}

float rangeClamp(float value, float low, float high)
{
    return std::max(low, std::min(value, high));
}

bool rangeInside(double price, double low, double high)
{
    return price > low && price < high;
}

void rangeVisible(const ChartViewport& viewport, double& low, double& high)
{
    const double a = viewport.yToPrice(viewport.top);
    const double b = viewport.yToPrice(viewport.top + viewport.height);
    low = std::min(a, b);
    high = std::max(a, b);
}

} // namespace

// -- volatility and forecast cones --

const ChartCanvasV3::VolConeModel& ChartCanvasV3::volConeModel()
{
    const int64_t n = loadedBars();
    const int64_t w = std::min(n, visibleBarCount());
    if (n <= 0 || w < kVolConeMinWindow) {
        models_.volCone = VolConeModel{};
        models_.volConeLength = -1;
        return models_.volCone;
    }
    if (models_.volConeGeneration == build_.generation && models_.volConeLength == w)
        return models_.volCone;
    models_.volCone = VolConeModel{};
    models_.volConeGeneration = build_.generation;
    models_.volConeLength = w;
    const int64_t start = n - w;
    double sum = 0;
    double squares = 0;
    size_t count = 0;
    for (int64_t i = start + 1; i < n; ++i) {
        const double before = tradedClose(i - 1);
        const double close = tradedClose(i);
        if (!(before > 0) || !(close > 0))
            continue;
        const double r = std::log(close / before);
        sum += r;
        squares += r * r;
        ++count;
    }
    if (count < kVolConeMinReturns)
        return models_.volCone;
    const double mean = sum / double(count);
    const double sigma = std::sqrt(std::max(squares / double(count) - mean * mean, 0.0));
    const double anchor = tradedClose(start);
    if (sigma > 0 && anchor > 0)
        models_.volCone = VolConeModel{.valid = true, .start = start, .length = w, .sigma = sigma, .anchor = anchor};
    return models_.volCone;
}

const ChartCanvasV3::ForecastConeModel& ChartCanvasV3::forecastConeModel(int model)
{
    const int kind = model == 1 ? 1 : 0;
    const int64_t n = loadedBars();
    const int64_t w = std::min(n, visibleBarCount());
    if (n <= 0 || w < kForecastConeMinWindow) {
        models_.forecastCone.valid = false;
        models_.forecastConeLength = -1;
        return models_.forecastCone;
    }
    if (models_.forecastConeGeneration == build_.generation && models_.forecastConeLength == w
        && models_.forecastConeKind == kind)
        return models_.forecastCone;
    models_.forecastCone.valid = false;
    models_.forecastConeGeneration = build_.generation;
    models_.forecastConeLength = w;
    models_.forecastConeKind = kind;
    const int64_t start = n - w;
    models_.coneReturns.clear();
    for (int64_t i = start + 1; i < n; ++i) {
        const double before = tradedClose(i - 1);
        const double close = tradedClose(i);
        if (before > 0 && close > 0)
            models_.coneReturns.push_back(std::log(close / before));
    }
    if (models_.coneReturns.size() < kForecastConeMinReturns)
        return models_.forecastCone;
    double mu = 0;
    for (const double r : models_.coneReturns)
        mu += r;
    mu /= double(models_.coneReturns.size());
    double f = 0;
    for (const double r : models_.coneReturns)
        f += (r - mu) * (r - mu);
    f /= double(models_.coneReturns.size());
    const double anchor = tradedClose(start);
    if (!(f > 0) || !(anchor > 0))
        return models_.forecastCone;

    double g = f;
    for (const double r : models_.coneReturns) {
        const double shock = (r - mu) * (r - mu);
        g = kind == 1 ? kEwmaWeight * shock + (1 - kEwmaWeight) * g
                      : kGarchAlpha * shock + (1 - kGarchAlpha - kGarchBeta) * f + kGarchBeta * g;
    }
    std::vector<double>& cum = models_.forecastCone.cum;
    cum.assign(size_t(w), 0.0);
    double variance = 0;
    double decay = 1;
    for (int64_t k = 1; k < w; ++k) {
        decay *= kGarchDecay;
        const double h = kind == 1 ? g : decay * (g - f) + f;
        variance += std::max(h, 0.0);
        cum[size_t(k)] = std::sqrt(variance);
    }
    models_.forecastCone.valid = true;
    models_.forecastCone.start = start;
    models_.forecastCone.length = w;
    models_.forecastCone.anchor = anchor;
    return models_.forecastCone;
}

template <typename Spread>
void ChartCanvasV3::fillConeBand(QPainter& canvas, const ChartViewport& viewport, int64_t start, int64_t length,
                                 double anchor, Spread spread) const
{
    QPolygonF polygon;
    polygon.reserve(qsizetype(2 * length));
    for (int64_t j = 0; j < length; ++j)
        polygon.append(QPointF(viewport.barToX(uint64_t(start + j)), viewport.priceToY(anchor * std::exp(spread(j)))));
    for (int64_t j = length - 1; j >= 0; --j)
        polygon.append(QPointF(viewport.barToX(uint64_t(start + j)), viewport.priceToY(anchor * std::exp(-spread(j)))));
    canvas.save();
    canvas.setClipRect(QRectF(plot_.left, plot_.top, plot_.width, plot_.height), Qt::IntersectClip);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(QColor::fromRgba(withAlpha(look_.theme.accent, 0x0C)));
    canvas.drawPolygon(polygon);
    canvas.restore();
}

template <typename Spread>
void ChartCanvasV3::drawConeEdge(QPainter& canvas, const ChartViewport& viewport, int64_t start, int64_t length,
                                 double anchor, Spread spread, double sigmas, bool up, const QPen& pen) const
{
    const double sign = up ? 1.0 : -1.0;
    QPolygonF line;
    line.reserve(qsizetype(length));
    for (int64_t j = 0; j < length; ++j)
        line.append(QPointF(viewport.barToX(uint64_t(start + j)),
                            viewport.priceToY(anchor * std::exp(sign * sigmas * spread(j)))));
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPolyline(line);
}

void ChartCanvasV3::drawConeAnchorAndLabels(QPainter& canvas, const ChartViewport& viewport, int64_t start,
                                            int64_t length, double anchor, double oneSigmaEnd,
                                            double twoSigmaEnd) const
{
    const qreal y = std::round(viewport.priceToY(anchor)) + 0.5;
    canvas.save();
    canvas.setClipRect(QRectF(plot_.left, plot_.top, plot_.width, plot_.height), Qt::IntersectClip);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(rangeOverlayPen(withAlpha(look_.theme.accent, 0x60), 1, 2, 4));
    canvas.drawLine(QPointF(viewport.barToX(uint64_t(start)), y),
                    QPointF(viewport.barToX(uint64_t(start + length - 1)), y));
    canvas.restore();

    const float right = plot_.left + plot_.width;
    if (viewport.barToX(uint64_t(start)) > right)
        return;
    const float top = plot_.top + 9;
    const float bottom = plot_.top + plot_.height - 3;
    rangeDrawRightAligned(canvas, QStringLiteral("2SD 95%"), right,
                          rangeClamp(viewport.priceToY(anchor * std::exp(twoSigmaEnd)), top, bottom),
                          withAlpha(look_.theme.accent, 0x90));
    rangeDrawRightAligned(canvas, QStringLiteral("1SD 68%"), right,
                          rangeClamp(viewport.priceToY(anchor * std::exp(oneSigmaEnd)), top, bottom),
                          withAlpha(look_.theme.accent, 0xD0));
}

void ChartCanvasV3::fillVolCone(QPainter& canvas, const ChartViewport& viewport)
{
    const VolConeModel& m = volConeModel();
    if (!m.valid)
        return;
    const double sigma = m.sigma;
    fillConeBand(canvas, viewport, m.start, m.length, m.anchor, [sigma](int64_t j) { return sigma * std::sqrt(double(j)); });
}

void ChartCanvasV3::fillForecastCone(QPainter& canvas, const ChartViewport& viewport, int model)
{
    const ForecastConeModel& m = forecastConeModel(model);
    if (!m.valid)
        return;
    fillConeBand(canvas, viewport, m.start, m.length, m.anchor, [&m](int64_t j) { return m.cum[size_t(j)]; });
}

void ChartCanvasV3::drawVolConeEdge(QPainter& canvas, const ChartViewport& viewport, double sigmas, bool up,
                                    uint32_t argb)
{
    const VolConeModel& m = volConeModel();
    if (!m.valid)
        return;
    const double sigma = m.sigma;
    drawConeEdge(canvas, viewport, m.start, m.length, m.anchor, [sigma](int64_t j) { return sigma * std::sqrt(double(j)); },
                 sigmas, up, rangeOverlayPen(argb, 1.2, 3, 3));
}

void ChartCanvasV3::drawForecastConeEdge(QPainter& canvas, const ChartViewport& viewport, int model, double sigmas,
                                         bool up, uint32_t argb, float width)
{
    const ForecastConeModel& m = forecastConeModel(model);
    if (!m.valid)
        return;
    drawConeEdge(canvas, viewport, m.start, m.length, m.anchor, [&m](int64_t j) { return m.cum[size_t(j)]; }, sigmas,
                 up, rangeOverlayPen(argb, width));
}

void ChartCanvasV3::drawVolCone(QPainter& canvas, const ChartViewport& viewport)
{
    const VolConeModel& m = volConeModel();
    if (!m.valid)
        return;
    const uint32_t outer = withAlpha(look_.theme.accent, 0x70);
    const uint32_t inner = withAlpha(look_.theme.accent, 0xC8);
    canvas.save();
    canvas.setClipRect(QRectF(plot_.left, plot_.top, plot_.width, plot_.height), Qt::IntersectClip);
    drawVolConeEdge(canvas, viewport, 2, true, outer);
    drawVolConeEdge(canvas, viewport, 2, false, outer);
    drawVolConeEdge(canvas, viewport, 1, true, inner);
    drawVolConeEdge(canvas, viewport, 1, false, inner);
    canvas.restore();
    const double end = m.sigma * std::sqrt(double(m.length - 1));
    drawConeAnchorAndLabels(canvas, viewport, m.start, m.length, m.anchor, end, 2 * end);
}

void ChartCanvasV3::drawForecastCone(QPainter& canvas, const ChartViewport& viewport, int model)
{
    const ForecastConeModel& m = forecastConeModel(model);
    if (!m.valid)
        return;
    const uint32_t outer = withAlpha(look_.theme.accent, 0x70);
    const uint32_t inner = withAlpha(look_.theme.accent, 0xD0);
    canvas.save();
    canvas.setClipRect(QRectF(plot_.left, plot_.top, plot_.width, plot_.height), Qt::IntersectClip);
    drawForecastConeEdge(canvas, viewport, model, 2, true, outer, 1.1f);
    drawForecastConeEdge(canvas, viewport, model, 2, false, outer, 1.1f);
    drawForecastConeEdge(canvas, viewport, model, 1, true, inner, 1.5f);
    drawForecastConeEdge(canvas, viewport, model, 1, false, inner, 1.5f);
    canvas.restore();
    const double end = m.cum[size_t(m.length - 1)];
    drawConeAnchorAndLabels(canvas, viewport, m.start, m.length, m.anchor, end, 2 * end);
}

void ChartCanvasV3::fillConeStudies(QPainter& painter, const ChartViewport& viewport)
{
    if (!studyList_)
        return;
    for (const ChartStudyList::Entry& entry : studyList_->entries()) {
        if (!entry.visible || !entry.study)
            continue;
        if (entry.typeId == QLatin1String("cone"))
            fillVolCone(painter, viewport);
        else if (entry.typeId == QLatin1String("algocone"))
            fillForecastCone(painter, viewport, int(entry.study->inputValue("model").i));
    }
}

// -- sigma bands and risk-reward planner --

ChartCanvasV3::CloseStats ChartCanvasV3::visibleCloseStats()
{
    const uint64_t first = firstVisibleBar();
    const int64_t count = visibleBarCount();
    if (models_.closeStatsGeneration == build_.generation && models_.closeStatsFirst == first
        && models_.closeStatsCount == count)
        return models_.closeStats;
    models_.closeStatsGeneration = build_.generation;
    models_.closeStatsFirst = first;
    models_.closeStatsCount = count;
    models_.closeStats = CloseStats{};
    const int64_t end = std::min(int64_t(first) + count, loadedBars());
    if (end <= int64_t(first))
        return models_.closeStats;
    double sum = 0;
    double squares = 0;
    for (int64_t i = int64_t(first); i < end; ++i) {
        const double close = tradedClose(i);
        sum += close;
        squares += close * close;
    }
    const double n = double(end - int64_t(first));
    const double mean = sum / n;
    const double sigma = std::sqrt(std::max(squares / n - mean * mean, 0.0));
    models_.closeStats = CloseStats{.valid = sigma > 0, .mean = mean, .sigma = sigma};
    return models_.closeStats;
}

void ChartCanvasV3::drawSigmaBands(QPainter& canvas, const ChartViewport& viewport)
{
    const int64_t n = loadedBars();
    if (n <= 0 || visibleBarCount() <= 2 || plot_.height <= 0)
        return;
    const CloseStats stats = visibleCloseStats();
    if (!stats.valid)
        return;
    const int64_t last = std::min(int64_t(firstVisibleBar()) + visibleBarCount() - 1, n - 1);
    const double reference = live_.lastPrice > 0 ? live_.lastPrice : tradedClose(last);
    const double sigma = stats.sigma;
    const QRectF plotRect(plot_.left, plot_.top, plot_.width, plot_.height);

    canvas.save();
    canvas.setClipRect(plotRect, Qt::IntersectClip);
    const float upper = viewport.priceToY(reference + sigma);
    const float lower = viewport.priceToY(reference - sigma);
    canvas.fillRect(QRectF(QPointF(plot_.left, std::min(upper, lower)),
                           QPointF(plot_.left + plot_.width, std::max(upper, lower))),
                    QColor::fromRgba(withAlpha(look_.theme.accent, 0x0C)));
    canvas.restore();

    struct SigmaLevel {
        double price;
        const char* label;
        bool major;
    };
    const SigmaLevel levels[] = {
        {reference + sigma, "+1SD", true},
        {reference - sigma, "-1SD", true},
        {reference + 2 * sigma, "+2SD", false},
        {reference - 2 * sigma, "-2SD", false},
    };
    double low = 0;
    double high = 0;
    rangeVisible(viewport, low, high);
    const float right = plot_.left + plot_.width;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    for (const SigmaLevel& level : levels) {
        if (!rangeInside(level.price, low, high))
            continue;
        const qreal y = std::round(viewport.priceToY(level.price)) + 0.5;
        canvas.setPen(rangeOverlayPen(withAlpha(look_.theme.accent, level.major ? 0xA0 : 0x50), 1, 3, 4));
        canvas.drawLine(QPointF(plot_.left, y), QPointF(right, y));
        rangeDrawRightAligned(canvas, QString::fromLatin1(level.label), right, float(y) - 2.5f,
                              withAlpha(look_.theme.accent, level.major ? 0xD0 : 0x80));
    }
    canvas.restore();
}

void ChartCanvasV3::drawRiskRewardLine(QPainter& canvas, float y, uint32_t argb, bool dashed) const
{
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(dashed ? rangeOverlayPen(argb, 1, 4, 4) : rangeOverlayPen(argb, 1));
    canvas.drawLine(QPointF(plot_.left, y), QPointF(plot_.left + plot_.width, y));
}

void ChartCanvasV3::drawRiskReward(QPainter& canvas, const ChartViewport& viewport, bool longPlan, double ratio)
{
    const int64_t n = loadedBars();
    if (n <= 0 || visibleBarCount() <= 2 || plot_.height <= 0)
        return;
    const CloseStats stats = visibleCloseStats();
    if (!stats.valid)
        return;
    const int64_t last = std::min(int64_t(firstVisibleBar()) + visibleBarCount() - 1, n - 1);
    const double reference = live_.lastPrice > 0 ? live_.lastPrice : tradedClose(last);
    if (!(reference > 0))
        return;
    const double reward = ratio > 0 ? ratio : 2.0;
    const double sigma = stats.sigma;
    const double target = longPlan ? reference + reward * sigma : reference - reward * sigma;
    const double stop = longPlan ? reference - sigma : reference + sigma;
    // A reward multiple past any price leaves nothing to draw.
    if (!std::isfinite(target) || !std::isfinite(stop))
        return;

    const float entryY = std::round(viewport.priceToY(reference)) + 0.5f;
    const float targetY = std::round(viewport.priceToY(target)) + 0.5f;
    const float stopY = std::round(viewport.priceToY(stop)) + 0.5f;
    const float left = plot_.left;
    const float right = plot_.left + plot_.width;
    canvas.save();
    canvas.setClipRect(QRectF(plot_.left, plot_.top, plot_.width, plot_.height), Qt::IntersectClip);
    canvas.fillRect(QRectF(QPointF(left, std::min(entryY, targetY)), QPointF(right, std::max(entryY, targetY))),
                    QColor::fromRgba(withAlpha(look_.theme.up, 0x18)));
    canvas.fillRect(QRectF(QPointF(left, std::min(entryY, stopY)), QPointF(right, std::max(entryY, stopY))),
                    QColor::fromRgba(withAlpha(look_.theme.down, 0x18)));
    drawRiskRewardLine(canvas, targetY, withAlpha(look_.theme.up, 0xC8), true);
    drawRiskRewardLine(canvas, stopY, withAlpha(look_.theme.down, 0xC8), true);
    drawRiskRewardLine(canvas, entryY, look_.theme.accent, false);
    canvas.restore();

    const int d = overlayPriceDecimals(reference);
    const float top = plot_.top + 9;
    const float bottom = plot_.top + plot_.height - 2;
    const auto baseline = [&](float y) { return rangeClamp(y - 2.5f, top, bottom); };
    rangeDrawRightAligned(canvas,
                          QString::asprintf("TGT %.*f  +%.*f  %.1fR", d, target, d, std::abs(target - reference), reward),
                          right, baseline(targetY), withAlpha(look_.theme.up, 0xE6));
    rangeDrawRightAligned(canvas, QString::asprintf("ENTRY %.*f", d, reference), right, baseline(entryY), look_.theme.accent);
    rangeDrawRightAligned(canvas,
                          QString::asprintf("STOP %.*f  -%.*f  1.0R", d, stop, d, std::abs(reference - stop)), right,
                          baseline(stopY), withAlpha(look_.theme.down, 0xE6));
}

} // namespace veltrane
