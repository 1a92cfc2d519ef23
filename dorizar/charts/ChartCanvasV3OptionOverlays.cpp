// The option overlays drawn from the chart's options chain in a box at the plot's left:
// the payoff at expiry of a small structure, and its delta and vega cones. The price axis
// is theirs: every second pixel row is the underlying ending at that row's price.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartPaint.h"
#include "studies/ChartStudyList.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// An overlay's title and why it draws nothing, the reason in the language shown.
QString optionStatusLine(const QString& title, const char* status)
{
    return title + QStringLiteral(": ") + translateUtf8(status);
}

constexpr float kOptionBoxShare = 0.2f;
constexpr float kOptionHalfShare = 0.1f;
constexpr float kOptionRowStep = 2.0f;
constexpr double kOptionAlignShare = 0.15;
constexpr float kOptionTitleFontSize = 9.0f;
constexpr float kOptionNumberFontSize = 8.5f;
constexpr float kOptionTitleTop = 14.0f;
constexpr float kOptionTitleTopUnderGreeks = 28.0f;
constexpr float kOptionStatusInset = 6.0f;
constexpr float kOptionTickLength = 5.0f;
constexpr uint32_t kOptionMarkerRim = 0xFF020202;
constexpr uint32_t kVegaConeCurveColour = 0xF084CC16;
constexpr uint32_t kVegaConeDotColour = 0xFF84CC16;
constexpr double kOptionSecondsPerYear = 31'536'000.0;
constexpr double kOptionHalfDayYears = 1.0 / 730.0;
constexpr double kOptionNearExpiryShare = 0.05;

SkFont optionOverlayFont(float size)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    return font;
}

// A flat-capped pen whose dash lengths are in pixels whatever its width.
QPen optionOverlayPen(uint32_t argb, qreal width, qreal on = 0, qreal off = 0)
{
    QPen pen(QColor::fromRgba(argb), width);
    pen.setCapStyle(Qt::FlatCap);
    if (on > 0)
        pen.setDashPattern({on / width, off / width});
    return pen;
}

// Rows at top, top + 2, ... while not below the plot's bottom.
int optionPlotRows(const ChartPlotGeometry& plot)
{
    return plot.height > 0 ? int(std::floor(plot.height / kOptionRowStep)) + 1 : 0;
}

void optionVisibleRange(const ChartViewport& viewport, double& low, double& high)
{
    const double a = viewport.yToPrice(viewport.top);
    const double b = viewport.yToPrice(viewport.top + viewport.height);
    low = std::min(a, b);
    high = std::max(a, b);
}

float optionBoxX(float x0, float half, double value, double peak)
{
    return x0 + float(std::clamp(value / peak, -1.0, 1.0)) * half;
}

float optionTextWidth(const SkFont& font, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return measureSkText(font, utf8.constData(), size_t(utf8.size()));
}

} // namespace

double ChartCanvasV3::optionReferencePrice() const
{
    if (live_.lastPrice > 0)
        return live_.lastPrice;
    const int64_t n = loadedBars();
    return n > 0 ? tradedClose(n - 1) : 0.0;
}

float ChartCanvasV3::overlayTitleBaseline() const
{
    bool greeks = false;
    if (studyList_) {
        for (const ChartStudyList::Entry& entry : studyList_->entries())
            greeks = greeks || (entry.visible && entry.study && entry.typeId == QLatin1String("greeks"));
    }
    return plot_.top + (greeks ? kOptionTitleTopUnderGreeks : kOptionTitleTop);
}

void ChartCanvasV3::drawOverlayStatus(QPainter& canvas, const QString& text) const
{
    drawQStringSk(&canvas, translateLabelPair(text), plot_.left + kOptionStatusInset, overlayTitleBaseline(),
                  optionOverlayFont(kOptionTitleFontSize), QColor::fromRgba(look_.theme.fgDimmed));
}

bool ChartCanvasV3::prepareOptionLegs(QPainter& canvas, const QString& prefix, int structure, OptionLegs& legs,
                                      int& atm)
{
    if (chain_.points.isEmpty()) {
        const QString status = chain_.status.isEmpty() ? translate(QStringLiteral("awaiting options chain")) : chain_.status;
        drawOverlayStatus(canvas, prefix + QStringLiteral(": ") + status);
        return false;
    }
    const double reference = optionReferencePrice();
    if (!(reference > 0)) {
        drawOverlayStatus(canvas, optionStatusLine(prefix, "awaiting price"));
        return false;
    }
    atm = atTheMoneyRow(chain_.points, reference);
    if (atm < 0 || std::abs(chain_.points[atm].strike - reference) > kOptionAlignShare * reference) {
        drawOverlayStatus(canvas, optionStatusLine(prefix, "chain not aligned"));
        return false;
    }
    return optionStructureLegs(structure, atm, optionStrikeStep(int(chain_.points.size())), legs);
}

void ChartCanvasV3::drawOptionStrikeTicks(QPainter& canvas, const ChartViewport& viewport,
                                          const OptionLegs& legs) const
{
    double low = 0;
    double high = 0;
    optionVisibleRange(viewport, low, high);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(optionOverlayPen(withAlpha(look_.theme.accent, 0x90), 1));
    for (const OptionLeg* leg = legs.begin(); leg != legs.end(); ++leg) {
        const bool seen = std::any_of(legs.begin(), leg, [leg](const OptionLeg& other) { return other.row == leg->row; });
        const double strike = chain_.points[leg->row].strike;
        if (seen || !(strike > low && strike < high))
            continue;
        const qreal y = std::round(viewport.priceToY(strike)) + 0.5;
        canvas.drawLine(QPointF(plot_.left, y), QPointF(plot_.left + kOptionTickLength, y));
    }
}

void ChartCanvasV3::drawOptionMarker(QPainter& canvas, float x0, float x, float y, uint32_t dotArgb) const
{
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(optionOverlayPen(withAlpha(look_.theme.fgMuted, 0x80), 1));
    canvas.drawLine(QPointF(x0, y), QPointF(x, y));
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(QColor::fromRgba(kOptionMarkerRim));
    canvas.drawEllipse(QPointF(x, y), 3.4, 3.4);
    canvas.setBrush(QColor::fromRgba(dotArgb));
    canvas.drawEllipse(QPointF(x, y), 2.6, 2.6);
    canvas.setBrush(Qt::NoBrush);
}

void ChartCanvasV3::drawOptionTitle(QPainter& canvas, const char* name, const QString& second,
                                    const QString& third) const
{
    const float baseline = overlayTitleBaseline();
    const SkFont numbers = optionOverlayFont(kOptionNumberFontSize);
    drawQStringSk(&canvas, translate(QString::fromLatin1(name)), plot_.left, baseline,
                  optionOverlayFont(kOptionTitleFontSize), QColor::fromRgba(look_.theme.accent));
    drawQStringSk(&canvas, second, plot_.left, baseline + 12, numbers, QColor::fromRgba(look_.theme.fgMuted));
    drawQStringSk(&canvas, translate(third), plot_.left, baseline + 23, numbers,
                  QColor::fromRgba(withAlpha(look_.theme.accent, 0x80)));
}

void ChartCanvasV3::drawOptionPayoff(QPainter& canvas, const ChartViewport& viewport, int structure)
{
    const char* name = optionStructureName(structure);
    if (name == nullptr || plot_.height <= 0 || plot_.width <= 0)
        return;
    OptionLegs legs;
    int atm = -1;
    if (!prepareOptionLegs(canvas, translate(QStringLiteral("PAYOFF")), structure, legs, atm))
        return;
    const QString title = translate(QString::fromLatin1(name));
    for (const OptionLeg& leg : legs) {
        if (leg.row < 0 || leg.row >= chain_.points.size() || !(optionLegPremium(chain_.points, leg) > 0)) {
            drawOverlayStatus(canvas, optionStatusLine(title, "incomplete quotes"));
            return;
        }
    }

    const float top = plot_.top;
    const float bottom = plot_.top + plot_.height;
    const int rows = optionPlotRows(plot_);
    double low = 0;
    double high = 0;
    optionVisibleRange(viewport, low, high);
    uint64_t key = foldKey(kKeySeed, chain_.generation);
    key = foldKey(key, uint64_t(structure));
    key = foldKey(key, uint64_t(atm));
    key = foldScaled(key, low, 1000);
    key = foldScaled(key, high, 1000);
    key = foldKey(key, uint64_t(plot_.scaleMode));
    key = foldKey(key, viewport.inverted ? 1 : 0);
    key = foldScaled(key, top, 10);
    key = foldScaled(key, bottom, 10);
    if (!models_.payoffScaleValid || key != models_.payoffScaleKey) {
        double peak = 0;
        for (int j = 0; j < rows; ++j)
            peak = std::max(
                peak, std::abs(structurePayoff(chain_.points, legs, viewport.yToPrice(top + kOptionRowStep * j))));
        models_.payoffScaleKey = key;
        models_.payoffScaleMax = peak;
        models_.payoffScaleValid = true;
    }
    const double peak = models_.payoffScaleMax;
    if (!(peak > 0)) {
        drawOverlayStatus(canvas, optionStatusLine(title, "degenerate"));
        return;
    }

    const float x0 = plot_.left + kOptionHalfShare * plot_.width;
    const float half = kOptionHalfShare * plot_.width;
    canvas.save();
    canvas.setBrush(Qt::NoBrush);
    QPointF previous;
    for (int j = 0; j < rows; ++j) {
        const float y = top + kOptionRowStep * j;
        const double value = structurePayoff(chain_.points, legs, viewport.yToPrice(y));
        const float x = optionBoxX(x0, half, value, peak);
        const uint32_t tone = value >= 0 ? look_.theme.up : look_.theme.down;
        canvas.fillRect(QRectF(QPointF(std::min(x, x0), y), QPointF(std::max(x, x0), y + kOptionRowStep)),
                        QColor::fromRgba(withAlpha(tone, 0x22)));
        const QPointF point(x, y);
        if (j > 0) {
            canvas.setRenderHint(QPainter::Antialiasing, true);
            canvas.setPen(optionOverlayPen(withAlpha(tone, 0xE6), 1.6));
            canvas.drawLine(previous, point);
        }
        previous = point;
    }

    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(optionOverlayPen(withAlpha(look_.theme.accent, 0x55), 1));
    canvas.drawLine(QPointF(x0, top), QPointF(x0, bottom));
    drawOptionStrikeTicks(canvas, viewport, legs);

    // Break-evens, scanning up from the bottom: one line wherever the sign changes.
    const double reference = optionReferencePrice();
    const int decimals = overlayPriceDecimals(reference);
    const SkFont numbers = optionOverlayFont(kOptionNumberFontSize);
    const float lineLeft = plot_.left + kOptionBoxShare * plot_.width;
    const QPen breakEvenPen = optionOverlayPen(withAlpha(look_.theme.accent, 0xB0), 1, 3, 4);
    double lastPrice = viewport.yToPrice(bottom);
    double lastValue = structurePayoff(chain_.points, legs, lastPrice);
    for (float y = bottom - kOptionRowStep; y >= top; y -= kOptionRowStep) {
        const double price = viewport.yToPrice(y);
        const double value = structurePayoff(chain_.points, legs, price);
        if ((lastValue < 0 && value >= 0) || (lastValue > 0 && value <= 0)) {
            const double at = value == lastValue ? lastPrice
                                                 : lastPrice + (price - lastPrice) * (-lastValue / (value - lastValue));
            const qreal lineY = std::round(viewport.priceToY(at)) + 0.5;
            canvas.setRenderHint(QPainter::Antialiasing, false);
            canvas.setPen(breakEvenPen);
            canvas.drawLine(QPointF(lineLeft, lineY), QPointF(plot_.left + plot_.width, lineY));
            drawQStringSk(&canvas, QString::asprintf("BE %.*f", decimals, at), lineLeft + 4, float(lineY) - 3, numbers,
                          QColor::fromRgba(withAlpha(look_.theme.accent, 0xD8)));
        }
        lastValue = value;
        lastPrice = price;
    }

    if (reference > low && reference < high) {
        const double value = structurePayoff(chain_.points, legs, reference);
        const float y = std::round(viewport.priceToY(reference));
        const float x = optionBoxX(x0, half, value, peak);
        drawOptionMarker(canvas, x0, x, y, look_.theme.accent);
        const QString text = QString::asprintf("%+.*f", std::abs(value) >= 100 ? 1 : 2, value);
        const float textX = std::max(plot_.left, x - optionTextWidth(numbers, text) / 2);
        drawQStringSk(&canvas, text, textX, y - 5, numbers, QColor::fromRgba(value >= 0 ? look_.theme.up : look_.theme.down));
    }

    const double premium = structureNetPremium(chain_.points, legs);
    const QString net = QString::asprintf("%s %.*f", premium >= 0 ? "DR" : "CR", std::abs(premium) >= 100 ? 1 : 2,
                                          std::abs(premium));
    drawOptionTitle(canvas, name, net, QStringLiteral("WHAT-IF / AT EXPIRY"));
    canvas.restore();
}

void ChartCanvasV3::drawDeltaCone(QPainter& canvas, const ChartViewport& viewport, int structure)
{
    drawGreekCone(canvas, viewport, structure, false);
}

void ChartCanvasV3::drawVegaCone(QPainter& canvas, const ChartViewport& viewport, int structure)
{
    drawGreekCone(canvas, viewport, structure, true);
}

void ChartCanvasV3::drawConeCurve(QPainter& canvas, const std::vector<float>& xs, uint32_t argb, bool dashed) const
{
    const float bottom = plot_.top + plot_.height;
    QPolygonF line;
    line.reserve(qsizetype(xs.size()));
    for (size_t j = 0; j < xs.size(); ++j) {
        const float y = plot_.top + kOptionRowStep * float(j);
        if (y > bottom)
            break;
        line.append(QPointF(xs[j], y));
    }
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(dashed ? optionOverlayPen(argb, 1.2, 3, 3) : optionOverlayPen(argb, 1.7));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPolyline(line);
    canvas.restore();
}

void ChartCanvasV3::drawGreekCone(QPainter& canvas, const ChartViewport& viewport, int structure, bool vega)
{
    const char* name = optionStructureName(structure);
    if (name == nullptr || plot_.height <= 0 || plot_.width <= 0)
        return;
    OptionLegs legs;
    int atm = -1;
    if (!prepareOptionLegs(canvas, translate(vega ? QStringLiteral("VEGA CONE") : QStringLiteral("DELTA CONE")), structure, legs,
                           atm))
        return;
    const QString title = translate(QString::fromLatin1(name));
    for (const OptionLeg& leg : legs) {
        if (leg.row < 0 || leg.row >= chain_.points.size()) {
            drawOverlayStatus(canvas, optionStatusLine(title, "strikes out of range"));
            return;
        }
        if (!(optionLegVolPercent(chain_.points, leg) > 0)) {
            drawOverlayStatus(canvas, optionStatusLine(title, "no implied vol"));
            return;
        }
    }
    const qint64 now = nowMs();
    const double years = std::max((double(chain_.expirySec) - double(now) / 1000.0) / kOptionSecondsPerYear, 0.0);
    if (chain_.expirySec < 1 || !(years > 0)) {
        drawOverlayStatus(canvas, optionStatusLine(title, "expiry unknown"));
        return;
    }
    const double nearYears = std::max(kOptionNearExpiryShare * years, kOptionHalfDayYears);
    const auto greek = [&](double price, double t) {
        return vega ? structureVega(chain_.points, legs, price, t) : structureDelta(chain_.points, legs, price, t);
    };

    const float top = plot_.top;
    const float bottom = plot_.top + plot_.height;
    const float boxWidth = kOptionBoxShare * plot_.width;
    const float x0 = plot_.left + kOptionHalfShare * plot_.width;
    const float half = kOptionHalfShare * plot_.width;
    double low = 0;
    double high = 0;
    optionVisibleRange(viewport, low, high);
    uint64_t key = foldKey(kKeySeed, chain_.generation);
    key = foldKey(key, uint64_t(structure));
    key = foldKey(key, uint64_t(atm));
    key = foldScaled(key, low, 1000);
    key = foldScaled(key, high, 1000);
    key = foldKey(key, uint64_t(plot_.scaleMode));
    key = foldKey(key, viewport.inverted ? 1 : 0);
    key = foldScaled(key, top, 10);
    key = foldScaled(key, bottom, 10);
    key = foldScaled(key, boxWidth, 10);
    key = foldKey(key, uint64_t(now / 60000));
    ConeCache& cache = vega ? models_.vegaCone : models_.deltaCone;
    if (!cache.valid || cache.key != key) {
        cache.now.clear();
        cache.nearExpiry.clear();
        const int rows = optionPlotRows(plot_);
        double peak = 0;
        for (int j = 0; j < rows; ++j) {
            const double price = viewport.yToPrice(top + kOptionRowStep * j);
            const double nowValue = greek(price, years);
            const double nearValue = greek(price, nearYears);
            cache.now.push_back(float(nowValue));
            cache.nearExpiry.push_back(float(nearValue));
            peak = std::max(peak, std::abs(nowValue));
            // Near expiry the vega may pass the box's edge; the delta never does.
            if (!vega)
                peak = std::max(peak, std::abs(nearValue));
        }
        if (peak > 0) {
            for (float& x : cache.now)
                x = optionBoxX(x0, half, x, peak);
            for (float& x : cache.nearExpiry)
                x = optionBoxX(x0, half, x, peak);
        } else {
            cache.now.clear();
            cache.nearExpiry.clear();
        }
        cache.key = key;
        cache.peak = peak;
        cache.valid = true;
    }
    const double peak = cache.peak;
    if (!(peak > 0)) {
        drawOverlayStatus(canvas, optionStatusLine(title, vega ? "flat vega" : "flat delta"));
        return;
    }

    canvas.save();
    const QColor band = QColor::fromRgba(withAlpha(look_.theme.accent, 0x22));
    const size_t rows = std::min(cache.now.size(), cache.nearExpiry.size());
    for (size_t j = 0; j < rows; ++j) {
        const float y = top + kOptionRowStep * float(j);
        if (y > bottom)
            break;
        const float a = cache.now[j];
        const float b = cache.nearExpiry[j];
        canvas.fillRect(QRectF(QPointF(std::min(a, b), y), QPointF(std::max(a, b), y + kOptionRowStep)), band);
    }
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(optionOverlayPen(withAlpha(look_.theme.accent, 0x55), 1));
    canvas.drawLine(QPointF(x0, top), QPointF(x0, bottom));
    drawConeCurve(canvas, cache.nearExpiry, withAlpha(look_.theme.accent, 0x90), true);
    drawConeCurve(canvas, cache.now, vega ? kVegaConeCurveColour : withAlpha(look_.theme.up, 0xF0), false);
    drawOptionStrikeTicks(canvas, viewport, legs);

    const double reference = optionReferencePrice();
    const bool inView = reference > low && reference < high;
    const double atReference = greek(reference, years);
    const SkFont numbers = optionOverlayFont(kOptionNumberFontSize);
    if (inView) {
        const float y = std::round(viewport.priceToY(reference));
        const float x = optionBoxX(x0, half, atReference, peak);
        drawOptionMarker(canvas, x0, x, y, vega ? kVegaConeDotColour : look_.theme.up);
        if (!vega) {
            const QString text = QString::asprintf("%+.2f", atReference);
            const float textX = std::max(plot_.left, x - optionTextWidth(numbers, text) / 2);
            drawQStringSk(&canvas, text, textX, y - 5, numbers, QColor::fromRgba(look_.theme.up));
        }
    }
    const int dte = int(std::lround(years * 365));
    const QString second =
        vega ? QString::asprintf("vega %d%% pk  %dDTE", inView ? int(std::lround(std::abs(atReference) / peak * 100)) : 0,
                                 dte)
             : QString::asprintf("delta %+.2f  %dDTE", atReference, dte);
    drawOptionTitle(canvas, name, second,
                    vega ? QStringLiteral("MODEL / SHAPE, DECAYS->EXPIRY") : QStringLiteral("MODEL / NOW vs EXPIRY"));
    canvas.restore();
}

} // namespace veltrane
