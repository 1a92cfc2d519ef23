// The trading state of the chart's symbol on the price plot: working orders with their
// tags, bracket connectors, the open position and price alerts. The hit lists describe
// exactly what the last frame drew, so a press is tested against what the user saw.
#include "charts/ChartCanvasV3.h"
#include "ui/Utf8Cut.h"

#include "charts/ChartPaint.h"
#include "marketdata/PriceFormat.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace veltrane {

namespace {

constexpr float kTradingChipFontSize = 9.5f;
constexpr float kTradingBoxFontSize = 8.5f;
constexpr int kTradingChipTextMax = 23;
constexpr uint32_t kTradingChipBacking = 0xE0020202u;
constexpr uint32_t kTradingChipNeutral = 0xF0061418u;
constexpr uint32_t kTradingChipNeutralText = 0xFFB8C0CCu;
constexpr uint32_t kTradingBlue = 0xFF3B82F6u;
constexpr uint32_t kTradingPink = 0xFFFF7A9Au;
constexpr uint32_t kTradingBuyTypeChip = 0xF00C1C36u;
constexpr uint32_t kTradingSellTypeChip = 0xF0360C0Cu;
constexpr uint32_t kTradingAlertDragged = 0xFFFF6B35u;
constexpr uint32_t kTradingAlertResting = 0x90FF6B35u;
constexpr uint32_t kTradingAlertButtonFill = 0xE01A1206u;
constexpr uint32_t kTradingBracketConnector = 0x66FFFFFFu;
constexpr auto kTradingCancelCross = "\xC3\x97"; // ×

SkFont tradingFont(float size, bool bold)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    font.embolden = bold;
    return font;
}

// The first 23 bytes, never ending inside a UTF-8 sequence.
QByteArray orderChipText(const QByteArray& text)
{
    return cutToWholeUtf8(text, kTradingChipTextMax);
}

QByteArray tradingText(const char* format, auto... values)
{
    char buffer[64];
    const int written = std::snprintf(buffer, sizeof buffer, format, values...);
    return QByteArray(buffer, std::clamp(written, 0, int(sizeof buffer) - 1));
}

void fillRoundedTradingRect(QPainter& painter, const QRectF& rect, qreal radius, uint32_t argb)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, QColor::fromRgba(argb));
}

void strokeTradingLine(QPainter& painter, QPointF from, QPointF to, uint32_t argb, qreal width,
                       const QVector<qreal>* dashes = nullptr)
{
    QPen pen(QColor::fromRgba(argb), width);
    pen.setCapStyle(Qt::FlatCap);
    if (dashes)
        pen.setDashPattern(*dashes);
    painter.setPen(pen);
    painter.drawLine(from, to);
}

// A 1-pixel line centred on the pixel row.
float tradingLineY(const ChartViewport& viewport, double price)
{
    return std::round(viewport.priceToY(price)) + 0.5f;
}

} // namespace

// -- inputs --

void ChartCanvasV3::bumpTradingOverlay()
{
    ++tradingOverlayGeneration_;
    markFrameDirty();
}

void ChartCanvasV3::setWorkingOrders(const QList<PaperOrder>& orders)
{
    inputs_.paperOrders.clear();
    for (const PaperOrder& order : orders) {
        if (std::isfinite(order.price))
            inputs_.paperOrders.append(order);
    }
    bumpTradingOverlay();
}

void ChartCanvasV3::setPaperPosition(const PaperPosition& position)
{
    inputs_.paperPosition = position;
    bumpTradingOverlay();
}

// -- chips and price boxes --

float ChartCanvasV3::measureChips(const SkFont& regular, const SkFont& bold, Chip* chips, int count)
{
    if (count <= 0)
        return 0;
    float row = float(count - 1);
    for (int i = 0; i < count; ++i) {
        Chip& chip = chips[i];
        chip.width = measureSkText(chip.bold ? bold : regular, chip.text.constData(), size_t(chip.text.size()));
        row += chip.width + 10;
    }
    return row;
}

QRectF ChartCanvasV3::drawChipRow(QPainter& painter, const SkFont& regular, const SkFont& bold, const Chip* chips,
                                  int count, float x, float y, float rowWidth)
{
    fillRoundedTradingRect(painter, QRectF(QPointF(x - 1, y - 8.5), QPointF(x + rowWidth + 1, y + 8.5)), 3.5,
                           kTradingChipBacking);
    float cx = x;
    for (int i = 0; i < count; ++i) {
        const Chip& chip = chips[i];
        fillRoundedTradingRect(painter, QRectF(QPointF(cx, y - 7.5), QPointF(cx + chip.width + 10, y + 7.5)), 2.5,
                               chip.background);
        drawSkText(&painter, chip.text.constData(), cx + 5, y + 3.5f, chip.bold ? bold : regular,
                   QColor::fromRgba(chip.textColor));
        cx += chip.width + 11;
    }
    return QRectF(x, y - 7.5, rowWidth, 15);
}

QRectF ChartCanvasV3::drawRightPriceTag(QPainter& painter, double price, float y, uint32_t argb)
{
    const SkFont font = tradingFont(kTradingBoxFontSize, false);
    const QByteArray text = tradingText("%.*f", decimalsForTick(tickSize()), price);
    const float width = measureSkText(font, text.constData(), size_t(text.size()));
    const float top = std::max(tradingLines_.priceTagBottom + 1, y - 6.5f);
    const float right = plot_.left + plot_.width;
    const QRectF box(QPointF(right - width - 10, top), QPointF(right, top + 13));
    painter.fillRect(box, QColor::fromRgba(argb));
    drawSkText(&painter, text.constData(), float(box.left()) + 5, top + 13 - 3.5f, font,
               QColor::fromRgba(look_.theme.bgPanel));
    tradingLines_.priceTagBottom = top + 13;
    return box;
}

// -- the painter --

void ChartCanvasV3::paintZorevavOverlay(QPainter& painter)
{
    tradingLines_.orderTagHits.clear();
    tradingLines_.alertDisarmHits.clear();
    tradingLines_.alertLineHits.clear();
    tradingLines_.priceTagBottom = -1e9f;
    if (inputs_.paperOrders.isEmpty() && inputs_.paperPosition.qty == 0 && inputs_.alertLines.isEmpty())
        return;
    if (frame_.visibleBarCount <= 0 || plot_.height <= 0 || !(displayLow() < displayHigh()))
        return;
    const ChartViewport viewport = displayedViewport();
    const int decimals = decimalsForTick(tickSize());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintAlertLines(painter, viewport, decimals);
    const double average = inputs_.paperPosition.avg;
    const bool positionInView = inputs_.paperPosition.qty != 0 && displayLow() < average && average < displayHigh();
    const float positionY = positionInView ? tradingLineY(viewport, average) : 0;
    paintBracketConnectors(painter, viewport, positionInView, positionY);
    paintOrderLines(painter, viewport, decimals);
    if (positionInView)
        paintPositionLine(painter, positionY, decimals);
    painter.restore();
}

void ChartCanvasV3::paintAlertLines(QPainter& painter, const ChartViewport& viewport, int decimals)
{
    const SkFont font = tradingFont(kTradingBoxFontSize, false);
    const float left = plot_.left;
    const float right = plot_.left + plot_.width;
    for (const ChartAlertLine& alert : std::as_const(inputs_.alertLines)) {
        const bool dragged = !tradingLines_.alertDrag.alertId.isEmpty() && alert.id == tradingLines_.alertDrag.alertId;
        const double price = dragged ? tradingLines_.alertDrag.price : alert.price;
        if (!(displayLow() < price && price < displayHigh()))
            continue;
        const float y = tradingLineY(viewport, price);
        tradingLines_.alertLineHits.append({y, alert.id});
        if (dragged)
            strokeTradingLine(painter, QPointF(left, y), QPointF(right, y), kTradingAlertDragged, 1.5);
        else
            strokeTradingLine(painter, QPointF(left, y), QPointF(right, y), kTradingAlertResting, 1, &dashEffect2x3());

        const QByteArray label = tradingText("! %.*f", decimals, price);
        const float width = measureSkText(font, label.constData(), size_t(label.size()));
        const QRectF button(QPointF(right - width - 14, y - 13), QPointF(right - 4, y - 1));
        painter.fillRect(button, QColor::fromRgba(kTradingAlertButtonFill));
        drawSkText(&painter, label.constData(), float(button.left()) + 5, float(button.bottom()) - 3, font,
                   QColor::fromRgba(kTradingAlertDragged));
        tradingLines_.alertDisarmHits.append({button.adjusted(-3, -3, 3, 3), alert.id});
    }
}

void ChartCanvasV3::paintBracketConnectors(QPainter& painter, const ChartViewport& viewport, bool positionInView,
                                           float positionY)
{
    const float x = plot_.left + 4 - 6;
    for (qsizetype i = 0; i < inputs_.paperOrders.size(); ++i) {
        const uint64_t group = inputs_.paperOrders[i].groupId;
        if (group == 0)
            continue;
        const bool seenBefore = std::any_of(inputs_.paperOrders.cbegin(), inputs_.paperOrders.cbegin() + i,
                                            [group](const PaperOrder& order) { return order.groupId == group; });
        if (seenBefore)
            continue;
        bool allLegs = true;
        float low = std::numeric_limits<float>::max();
        float high = std::numeric_limits<float>::lowest();
        int counted = 0;
        QVarLengthArray<float, 8> ticks;
        for (qsizetype j = i; j < inputs_.paperOrders.size(); ++j) {
            const PaperOrder& member = inputs_.paperOrders[j];
            if (member.groupId != group)
                continue;
            allLegs = allLegs && member.child;
            if (!(displayLow() < member.price && member.price < displayHigh()))
                continue;
            const float y = tradingLineY(viewport, member.price);
            low = std::min(low, y);
            high = std::max(high, y);
            ++counted;
            ticks.append(y);
        }
        // Legs protecting the position join its line too.
        if (allLegs && positionInView && counted >= 1) {
            low = std::min(low, positionY);
            high = std::max(high, positionY);
            ++counted;
            ticks.append(positionY);
        }
        if (counted < 2 || high - low < 1)
            continue;
        strokeTradingLine(painter, QPointF(x, low), QPointF(x, high), kTradingBracketConnector, 1);
        for (const float y : ticks)
            strokeTradingLine(painter, QPointF(x, y), QPointF(x + 4, y), kTradingBracketConnector, 1);
    }
}

void ChartCanvasV3::paintOrderLines(QPainter& painter, const ChartViewport& viewport, int decimals)
{
    const SkFont regular = tradingFont(kTradingChipFontSize, false);
    const SkFont bold = tradingFont(kTradingChipFontSize, true);
    const float left = plot_.left;
    const float right = plot_.left + plot_.width;
    const int distanceWidth = std::max(decimals + 4, 8);
    for (const PaperOrder& order : std::as_const(inputs_.paperOrders)) {
        const uint32_t side = order.buy ? look_.theme.up : look_.theme.down;
        double price = order.price;
        if (tradingLines_.orderDrag.started && tradingLines_.orderDrag.orderId == order.id
            && tradingLines_.orderDrag.price > 0) {
            // A faint line stays where the order rests until the move is confirmed.
            if (displayLow() < order.price && order.price < displayHigh()) {
                const float restY = tradingLineY(viewport, order.price);
                strokeTradingLine(painter, QPointF(left, restY), QPointF(right, restY), withAlpha(side, 0x40), 1);
            }
            price = tradingLines_.orderDrag.price;
        }
        if (!(displayLow() < price && price < displayHigh()))
            continue;
        const float y = tradingLineY(viewport, price);

        Chip chips[5];
        int count = 0;
        chips[count++] = {order.buy ? QByteArrayLiteral("B") : QByteArrayLiteral("S"), side, look_.theme.fg, true, 0};
        const bool stopLeg = order.kind == QLatin1String("STP");
        const QByteArray type =
            order.child ? (stopLeg ? QByteArrayLiteral("SL") : QByteArrayLiteral("TP")) : orderChipText(order.kind.toUtf8());
        chips[count++] = {type, order.buy ? kTradingBuyTypeChip : kTradingSellTypeChip, side, false, 0};
        double reference = 0;
        uint32_t distanceColour = kTradingChipNeutralText;
        if (order.child) {
            if (inputs_.paperPosition.qty != 0)
                reference = inputs_.paperPosition.avg;
            distanceColour = stopLeg ? kTradingPink : kTradingBlue;
        } else {
            reference = live_.lastPrice;
        }
        // The figure says what it is measured from: a leg's from the position's average, an
        // entry's from the last trade.
        if (reference > 0 && std::isfinite(reference)) {
            const QString figure = QString::fromLatin1(tradingText("%+*.*f", distanceWidth, decimals, price - reference));
            const QString label = order.child ? QStringLiteral("%1 from avg") : QStringLiteral("%1 from last");
            chips[count++] = {translate(label).arg(figure).toUtf8(), kTradingChipNeutral, distanceColour, false, 0};
        }
        chips[count++] = {tradingText("%d", order.qty), kTradingChipNeutral, kTradingChipNeutralText, false, 0};
        chips[count++] = {QByteArray(kTradingCancelCross), kTradingChipNeutral, kTradingPink, false, 0};

        const float x = left + 4;
        const float rowWidth = measureChips(regular, bold, chips, count);
        const QRectF row = drawChipRow(painter, regular, bold, chips, count, x, y, rowWidth);
        strokeTradingLine(painter, QPointF(row.right() + 1, y), QPointF(right, y), withAlpha(side, 0x90), 1);
        drawRightPriceTag(painter, price, y, side);
        tradingLines_.orderTagHits.append({row, order.id});
    }
}

void ChartCanvasV3::paintPositionLine(QPainter& painter, float y, int decimals)
{
    const int qty = inputs_.paperPosition.qty;
    const uint32_t colour = withAlpha(qty > 0 ? look_.theme.up : look_.theme.down, 0xD0);
    strokeTradingLine(painter, QPointF(plot_.left, y), QPointF(plot_.left + plot_.width, y), colour, 1.5);

    const double last = inputs_.paperPosition.last;
    const double average = inputs_.paperPosition.avg;
    const double points = last > 0 && std::isfinite(last) ? (last - average) * qty : 0.0;
    const SkFont regular = tradingFont(kTradingChipFontSize, false);
    const SkFont bold = tradingFont(kTradingChipFontSize, true);
    Chip chips[3] = {
        {qty > 0 ? QByteArrayLiteral("L") : QByteArrayLiteral("S"), colour, look_.theme.fg, true, 0},
        {tradingText("%lld @ %.*f", std::llabs(qty), decimals, average), kTradingChipNeutral, kTradingChipNeutralText, false, 0},
        {tradingText("%+.*fpt", decimals, points), kTradingChipNeutral, points >= 0 ? kTradingBlue : kTradingPink, false, 0},
    };
    const float rowWidth = measureChips(regular, bold, chips, 3);
    drawChipRow(painter, regular, bold, chips, 3, plot_.left + plot_.width / 2 - rowWidth / 2, y - 9.5f, rowWidth);
    drawRightPriceTag(painter, average, y, colour);
}

} // namespace veltrane
