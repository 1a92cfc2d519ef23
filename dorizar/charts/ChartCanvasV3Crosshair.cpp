// The crosshair's readouts: dashed lines, the price and time boxes, the data box of the
// bar under the pointer, a linked chart's crosshair line and the LIVE tag.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartPaint.h"
#include "marketdata/PriceFormat.h"
#include "settings/DisplayZone.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"

#include <QDate>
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
constexpr int64_t kCrosshairDayMs = 86'400'000;

constexpr float kDataBoxInset = 4.0f;
constexpr float kDataBoxPadding = 48.0f;
constexpr float kDataBoxHeight = 114.0f;
constexpr float kDataBoxTextX = 8.0f;
constexpr float kDataBoxDateBaseline = 15.0f;
constexpr float kDataBoxFirstRow = 29.0f;
constexpr float kDataBoxRowStep = 13.0f;
constexpr int kDataBoxFillAlpha = 0xF0;
constexpr char16_t kDataBoxSeparator = 0x1F;
constexpr double kWholeDeltaEpsilon = 1e-9;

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

constexpr const char* kCrosshairMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kCrosshairWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

QPen crosshairPen(uint32_t argb, const QVector<qreal>& dashes)
{
    QPen pen(QColor::fromRgba(argb), 1.0);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern(dashes);
    return pen;
}

const char* crosshairMonth(const std::tm& when)
{
    return kCrosshairMonths[std::clamp(when.tm_mon, 0, 11)];
}

QDate crosshairDate(const std::tm& when)
{
    return QDate(when.tm_year + 1900, when.tm_mon + 1, when.tm_mday);
}

QString crosshairZoneLabel(int64_t unixSec)
{
    char buffer[kDisplayZoneLabelSize];
    return QString::fromLatin1(displayZoneLabelC(unixSec, buffer));
}

float dataBoxTextWidth(const SkFont& font, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return measureSkText(font, utf8.constData(), std::size_t(utf8.size()));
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
    const double base = price_.percentBase();
    if (plot_.scaleMode == 2 && base > 0)
        return QString::asprintf("%+.2f%%", (price / base - 1.0) * 100.0);
    if (plot_.scaleMode == 3 && base > 0)
        return QString::asprintf("%.1f", price / base * 100.0);
    return QString::asprintf("%.*f", decimalsForTick(identity_.tickSize), price);
}

QString ChartCanvasV3::crosshairTimeText(int64_t timeMs) const
{
    const int64_t sec = timeMs / 1000;
    const std::tm when = toDisplayBrokenDownTime(sec);
    if (identity_.timeframeMs < kCrosshairDayMs)
        return QString::asprintf("%02d:%02d %s", when.tm_hour, when.tm_min, crosshairZoneLabel(sec).toLatin1().constData());
    return QString::asprintf("%s %02d", crosshairMonth(when), when.tm_mday);
}

ChartCanvasV3::DataBoxContent ChartCanvasV3::dataBoxContent(int64_t index) const
{
    DataBoxContent box;
    const int64_t n = loadedBars();
    if (index < 0 || index >= n)
        return box;
    const DisplayedBar bar = displayBar(index);
    const bool plain = useSecondaryPrices();
    double previous = bar.open;
    if (index > 0) {
        const std::array<double, kChartBarSlots> before = barAt(index - 1);
        previous = plain ? secondaryOr(before.data(), chart_slot::kSecondaryClose, chart_slot::kClose)
                         : before[chart_slot::kClose];
    }
    const double change = bar.close - previous;
    const double percent = previous != 0 ? change / previous * 100.0 : 0.0;

    double buy = 0;
    double sell = 0;
    if (index == n - 1 && live_.liveBar.valid) {
        buy = live_.liveBar.buyVolume;
        sell = live_.liveBar.sellVolume;
    } else {
        const std::array<double, kChartBarSlots> raw = barAt(index);
        buy = raw[chart_slot::kBuyVolume];
        sell = raw[chart_slot::kSellVolume];
    }
    const double delta = buy - sell;
    const bool split = buy > 0 || sell > 0;
    const bool fractional = std::abs(delta - std::round(delta)) > kWholeDeltaEpsilon;
    const bool zero = std::abs(delta) < (fractional ? 0.005 : 0.5);

    const int decimals = decimalsForTick(identity_.tickSize);
    const uint32_t closeColour = bar.close >= previous ? look_.theme.up : look_.theme.down;
    const auto price = [decimals](double v) { return QString::asprintf("%.*f", decimals, v); };
    DataBoxRow deltaRow{QStringLiteral("DLT"), QString(), look_.theme.fgMuted};
    if (!split && bar.volume > 0) {
        deltaRow.value = QStringLiteral("--");
    } else if (zero) {
        deltaRow.value = QStringLiteral("0");
    } else {
        deltaRow.value = QString::asprintf("%+.*f", fractional ? 2 : 0, delta);
        deltaRow.argb = delta > 0 ? look_.theme.up : look_.theme.down;
    }
    box.rows = {{
        {QStringLiteral("O"), price(bar.open), look_.theme.fg},
        {QStringLiteral("H"), price(bar.high), look_.theme.fg},
        {QStringLiteral("L"), price(bar.low), look_.theme.fg},
        {QStringLiteral("C"), price(bar.close), closeColour},
        {QStringLiteral("CHG"), QString::asprintf("%+.*f (%+.2f%%)", decimals, change, percent), closeColour},
        {QStringLiteral("VOL"), QString::asprintf("%.0f", bar.volume), look_.theme.fgMuted},
        deltaRow,
    }};

    const int64_t sec = barTimeMs(barAt(index)[chart_slot::kTime]) / 1000;
    const std::tm when = toDisplayBrokenDownTime(sec);
    const bool english = currentLanguage() == QLatin1String("en");
    if (identity_.timeframeMs < kCrosshairDayMs) {
        const QString clock = QString::asprintf("%02d:%02d:%02d", when.tm_hour, when.tm_min, when.tm_sec);
        const QString day = english ? QString::asprintf("%s %02d", crosshairMonth(when), when.tm_mday)
                                    : localizedDate(crosshairDate(when), QStringLiteral("MMM dd"));
        box.dateLine = day + QStringLiteral("  ") + clock + QLatin1Char(' ') + crosshairZoneLabel(sec);
    } else if (english) {
        const int weekday = crosshairDate(when).dayOfWeek() % 7;
        box.dateLine = QString::asprintf("%s %s %02d %d", kCrosshairWeekdays[weekday], crosshairMonth(when),
                                         when.tm_mday, when.tm_year + 1900);
    } else {
        box.dateLine = localizedDate(crosshairDate(when), QStringLiteral("ddd MMM dd yyyy"));
    }
    return box;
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

    if (!hover_.dataBoxCurrent(key)) {
        // Per-bar texts stay out of the label cache: the image is the cache here.
        const SkFont font = axisLabelFont(0);
        float widest = dataBoxTextWidth(font, content.dateLine);
        for (const DataBoxRow& row : content.rows)
            widest = std::max(widest, dataBoxTextWidth(font, row.value));
        const float w = widest + kDataBoxPadding;
        QImage image(int(std::ceil((w + 1) * ratio)), int(std::ceil((kDataBoxHeight + 1) * ratio)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(ratio);
        QPainter box(&image);
        box.fillRect(QRectF(0, 0, w, kDataBoxHeight), QColor::fromRgba(withAlpha(look_.theme.bgPanel, kDataBoxFillAlpha)));
        QPen outline(QColor::fromRgba(look_.theme.borderStrong), 1.0);
        outline.setCosmetic(true);
        box.setPen(outline);
        box.setBrush(Qt::NoBrush);
        box.drawRect(QRectF(0, 0, w, kDataBoxHeight));
        drawQStringSk(&box, content.dateLine, kDataBoxTextX, kDataBoxDateBaseline, font,
                      QColor::fromRgba(look_.theme.accent));
        for (std::size_t i = 0; i < content.rows.size(); ++i) {
            const DataBoxRow& row = content.rows[i];
            const float baseline = kDataBoxFirstRow + kDataBoxRowStep * float(i);
            drawQStringSk(&box, row.label, kDataBoxTextX, baseline, font, QColor::fromRgba(look_.theme.fgMuted));
            drawQStringSk(&box, row.value, w - kDataBoxTextX - dataBoxTextWidth(font, row.value), baseline, font,
                          QColor::fromRgba(row.argb));
        }
        box.end();
        hover_.storeDataBox(image, key);
    }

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
