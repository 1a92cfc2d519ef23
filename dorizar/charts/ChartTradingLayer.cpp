/*
 * Draws the alert lines, working orders and open position over the plot, and turns presses and
 * drags on them into requests for the owner. A paint records where it put the order rows, alert
 * buttons and alert lines; pressAt() looks a press up in those records, so hits are as fresh as
 * the last paint. A press starts an order or alert hold, drag calls move its price, and the next
 * paint draws the held line there. Release clears the hold and returns an ask that may carry a
 * signal. The stored orders and alerts are not changed by a drag; new values come in through the
 * setters.
 */
#include "charts/ChartTradingLayer.h"

#include "charts/ChartFrameKeys.h"
#include "charts/ChartPaint.h"
#include "ui/Fnv1a64.h"
#include "ui/ArgbColor.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"
#include "ui/Utf8Cut.h"

#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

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
// Colours are ARGB with the alpha in the top byte, so this and the resting colour are one orange,
// opaque while dragged and part transparent at rest.
constexpr uint32_t kTradingAlertDragged = 0xFFFF6B35u;
constexpr uint32_t kTradingAlertResting = 0x90FF6B35u;
constexpr uint32_t kTradingAlertButtonFill = 0xE01A1206u;
constexpr uint32_t kTradingBracketConnector = 0x66FFFFFFu;
constexpr auto kTradingCancelCross = "\xC3\x97"; // ×
constexpr int kOrderDragStartPx = 4;
// Price differences up to this count as no change, so rounding noise between two readings of one
// price does not pass for a move.
constexpr double kTradingDragEpsilon = 1e-9;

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

// Formats into a fixed buffer and keeps at most 63 bytes. The returned length needs the clamp
// because snprintf gives the full length of a text it had to cut, and a negative number on
// failure, which yields an empty text here.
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

// The flat cap ends a line exactly at its end points, where Qt's default square cap would add half
// the pen's width. Qt counts dash lengths in pen widths, so a wider pen also stretches the dashes.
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

// Both ends are excluded, so a price exactly on the edge of the view is not drawn. NaN fails the
// comparisons and counts as outside.
bool inRange(const ChartTradingFrame& frame, double price)
{
    return frame.low < price && price < frame.high;
}

} // namespace

// -- chips and price boxes --

float ChartTradingLayer::measureChips(const SkFont& regular, const SkFont& bold, Chip* chips, int count)
{
    // Fills in each chip's width and returns the row's: text plus 10 pixels of padding per chip,
    // and 1 pixel between neighbours. Texts of 10, 20 and 30 pixels give 2 + 20 + 30 + 40 = 92.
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

// The chips need their widths from measureChips() first, and rowWidth has to be its result for the
// same chips, since the backing is drawn from it before the chips. The returned rectangle covers
// the chips without the backing's margin.
QRectF ChartTradingLayer::drawChipRow(QPainter& painter, const SkFont& regular, const SkFont& bold, const Chip* chips,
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

// Draws the price box against the plot's right edge and keeps it clear of the one drawn before.
// Boxes wanted at y 100 and 105 get tops of 93.5 and 107.5: the first ends at 106.5, and the
// second is moved to one pixel below that instead of its own 98.5. The line itself stays at its
// price, so only the box moves.
QRectF ChartTradingLayer::drawRightPriceTag(QPainter& painter, double price, float y, uint32_t argb, int decimals,
                                            float plotRight, uint32_t textArgb)
{
    const SkFont font = tradingFont(kTradingBoxFontSize, false);
    const QByteArray text = tradingText("%.*f", decimals, price);
    const float width = measureSkText(font, text.constData(), size_t(text.size()));
    const float top = std::max(priceTagBottom_ + 1, y - 6.5f);
    const QRectF box(QPointF(plotRight - width - 10, top), QPointF(plotRight, top + 13));
    painter.fillRect(box, QColor::fromRgba(argb));
    drawSkText(&painter, text.constData(), float(box.left()) + 5, top + 13 - 3.5f, font, QColor::fromRgba(textArgb));
    priceTagBottom_ = top + 13;
    return box;
}

// -- the owner's inputs --

void ChartTradingLayer::setWorkingOrders(const QList<PaperOrder>& orders)
{
    orders_.clear();
    // Orders without a finite price are left out here, so they get no line and no tag to press. A
    // drag under way is not touched by a new list.
    for (const PaperOrder& order : orders) {
        if (std::isfinite(order.price))
            orders_.append(order);
    }
    ++generation_;
}

void ChartTradingLayer::setPosition(const PaperPosition& position)
{
    position_ = position;
    ++generation_;
}

void ChartTradingLayer::setAlertLines(const QList<ChartAlertLine>& lines)
{
    alerts_.clear();
    for (const ChartAlertLine& line : lines) {
        if (std::isfinite(line.price))
            alerts_.append(line);
    }
    // Counted apart from the generation, which also goes up for orders, the position and the trade
    // overlay.
    ++alertRevision_;
    ++generation_;
}

// -- the painter --

void ChartTradingLayer::paint(QPainter& painter, const ChartTradingFrame& frame)
{
    const QList<PaperOrder>& orders = orders_;
    const PaperPosition& position = position_;
    const QList<ChartAlertLine>& alerts = alerts_;
    // The hit lists are emptied before the early returns, so a paint that draws nothing also
    // leaves nothing to press.
    orderTagHits_.clear();
    alertDisarmHits_.clear();
    alertLineHits_.clear();
    // Far above the plot, so that the first price box of a paint is not pushed down.
    priceTagBottom_ = -1e9f;
    if (orders.isEmpty() && position.qty == 0 && alerts.isEmpty())
        return;
    // Written as a negated comparison so that a NaN bound also ends the paint, along with an empty
    // or reversed price range.
    if (frame.plot.height <= 0 || !(frame.low < frame.high))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintAlertLines(painter, frame, alerts);
    const double average = position.avg;
    const bool positionInView = position.qty != 0 && inRange(frame, average);
    const float positionY = positionInView ? tradingLineY(frame.viewport, average) : 0;
    paintBracketConnectors(painter, frame, orders, positionInView, positionY);
    paintOrderLines(painter, frame, orders, position);
    if (positionInView)
        paintPositionLine(painter, frame, position, positionY);
    painter.restore();
}

void ChartTradingLayer::paintAlertLines(QPainter& painter, const ChartTradingFrame& frame,
                                        const QList<ChartAlertLine>& alerts)
{
    const SkFont font = tradingFont(kTradingBoxFontSize, false);
    const float left = frame.plot.left;
    const float right = frame.plot.left + frame.plot.width;
    for (const ChartAlertLine& alert : alerts) {
        // The held alert is drawn at the drag's price, and its hit records follow it there, while
        // the stored alert keeps its old price until the owner sets the lines again.
        const bool dragged = holdsAlert() && alert.id == alertDrag_.alertId;
        const double price = dragged ? alertDrag_.price : alert.price;
        if (!inRange(frame, price))
            continue;
        const float y = tradingLineY(frame.viewport, price);
        alertLineHits_.append({y, alert.id});
        if (dragged)
            strokeTradingLine(painter, QPointF(left, y), QPointF(right, y), kTradingAlertDragged, 1.5);
        else
            strokeTradingLine(painter, QPointF(left, y), QPointF(right, y), kTradingAlertResting, 1, &dashEffect2x3());

        const QByteArray label = tradingText("! %.*f", frame.decimals, price);
        const float width = measureSkText(font, label.constData(), size_t(label.size()));
        const QRectF button(QPointF(right - width - 14, y - 13), QPointF(right - 4, y - 1));
        painter.fillRect(button, QColor::fromRgba(kTradingAlertButtonFill));
        drawSkText(&painter, label.constData(), float(button.left()) + 5, float(button.bottom()) - 3, font,
                   QColor::fromRgba(kTradingAlertDragged));
        // The press area is 3 pixels larger than the button on each side. It then reaches over the
        // alert's own line, which is why pressAt() tests the buttons before the lines.
        alertDisarmHits_.append({button.adjusted(-3, -3, 3, 3), alert.id});
    }
}

void ChartTradingLayer::paintBracketConnectors(QPainter& painter, const ChartTradingFrame& frame,
                                               const QList<PaperOrder>& orders, bool positionInView, float positionY)
{
    // The connector stands 2 pixels left of the plot's edge and its ticks end 2 pixels inside it,
    // short of the chip rows that start 4 pixels in.
    const float x = frame.plot.left + 4 - 6;
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const uint64_t group = orders[i].groupId;
        if (group == 0)
            continue;
        // Each group is drawn once, at its first order in the list. The loop below can therefore
        // start at i: no earlier order belongs to the group.
        const bool seenBefore = std::any_of(orders.cbegin(), orders.cbegin() + i,
                                            [group](const PaperOrder& order) { return order.groupId == group; });
        if (seenBefore)
            continue;
        bool allLegs = true;
        float low = std::numeric_limits<float>::max();
        float high = std::numeric_limits<float>::lowest();
        int counted = 0;
        QVarLengthArray<float, 8> ticks;
        for (qsizetype j = i; j < orders.size(); ++j) {
            const PaperOrder& member = orders[j];
            if (member.groupId != group)
                continue;
            // Tested before the range check, so an entry order scrolled out of view still keeps
            // its group from being joined to the position's line.
            allLegs = allLegs && member.child;
            if (!inRange(frame, member.price))
                continue;
            const float y = tradingLineY(frame.viewport, member.price);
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
        // A connector needs two points at least a pixel apart. Legs at y 100 and 200 with the
        // position at 150 give one line from 100 to 200 and three ticks; a lone entry order gives
        // nothing.
        if (counted < 2 || high - low < 1)
            continue;
        strokeTradingLine(painter, QPointF(x, low), QPointF(x, high), kTradingBracketConnector, 1);
        for (const float y : ticks)
            strokeTradingLine(painter, QPointF(x, y), QPointF(x + 4, y), kTradingBracketConnector, 1);
    }
}

void ChartTradingLayer::paintOrderLines(QPainter& painter, const ChartTradingFrame& frame,
                                        const QList<PaperOrder>& orders, const PaperPosition& position)
{
    const SkFont regular = tradingFont(kTradingChipFontSize, false);
    const SkFont bold = tradingFont(kTradingChipFontSize, true);
    const ChartTheme& theme = frame.theme;
    const float left = frame.plot.left;
    const float right = frame.plot.left + frame.plot.width;
    const int decimals = frame.decimals;
    // The figure is padded on the left to at least 8 characters, which in a monospaced font keeps
    // the chip from changing width as the distance changes. Two decimals give 8, five give 9.
    const int distanceWidth = std::max(decimals + 4, 8);
    for (const PaperOrder& order : orders) {
        const uint32_t side = order.buy ? theme.up : theme.down;
        double price = order.price;
        // Only a drag past the start distance moves the line; a mere press leaves it at the
        // order's price. From here on price is the dragged one, so the distance chip and the price
        // box follow the pointer too.
        if (orderDrag_.started && orderDrag_.orderId == order.id && orderDrag_.price > 0) {
            // A faint line stays where the order rests until the move is confirmed.
            if (inRange(frame, order.price)) {
                const float restY = tradingLineY(frame.viewport, order.price);
                strokeTradingLine(painter, QPointF(left, restY), QPointF(right, restY), withAlpha(side, 0x40), 1);
            }
            price = orderDrag_.price;
        }
        if (!inRange(frame, price))
            continue;
        const float y = tradingLineY(frame.viewport, price);

        Chip chips[5];
        int count = 0;
        chips[count++] = {order.buy ? QByteArrayLiteral("B") : QByteArrayLiteral("S"), side, theme.fg, true, 0};
        const bool stopLeg = order.kind == QLatin1String("STP");
        const QByteArray type =
            order.child ? (stopLeg ? QByteArrayLiteral("SL") : QByteArrayLiteral("TP")) : orderChipText(order.kind.toUtf8());
        chips[count++] = {type, order.buy ? kTradingBuyTypeChip : kTradingSellTypeChip, side, false, 0};
        double reference = 0;
        uint32_t distanceColour = kTradingChipNeutralText;
        // A leg without an open position has nothing to be measured from: the reference stays 0
        // and the distance chip is left out, making four chips instead of five.
        if (order.child) {
            if (position.qty != 0)
                reference = position.avg;
            distanceColour = stopLeg ? kTradingPink : kTradingBlue;
        } else {
            reference = frame.lastPrice;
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
        drawRightPriceTag(painter, price, y, side, decimals, right, theme.bgPanel);
        // The whole row is recorded, not the cross alone, so a press on any of its chips takes
        // hold of the order.
        orderTagHits_.append({row, order.id});
    }
}

void ChartTradingLayer::paintPositionLine(QPainter& painter, const ChartTradingFrame& frame,
                                          const PaperPosition& position, float y)
{
    const ChartTheme& theme = frame.theme;
    const ChartPlotGeometry& plot = frame.plot;
    const int decimals = frame.decimals;
    const int qty = position.qty;
    const uint32_t colour = withAlpha(qty > 0 ? theme.up : theme.down, 0xD0);
    strokeTradingLine(painter, QPointF(plot.left, y), QPointF(plot.left + plot.width, y), colour, 1.5);

    const double last = position.last;
    const double average = position.avg;
    // The quantity is negative for a short, which turns the sign the right way: -2 at 100 with a
    // last price of 98 gives (98 - 100) * -2 = +4. Without a usable last price the chip shows
    // zero.
    const double points = last > 0 && std::isfinite(last) ? (last - average) * qty : 0.0;
    const SkFont regular = tradingFont(kTradingChipFontSize, false);
    const SkFont bold = tradingFont(kTradingChipFontSize, true);
    Chip chips[3] = {
        {qty > 0 ? QByteArrayLiteral("L") : QByteArrayLiteral("S"), colour, theme.fg, true, 0},
        {tradingText("%lld @ %.*f", std::llabs(qty), decimals, average), kTradingChipNeutral, kTradingChipNeutralText, false, 0},
        {tradingText("%+.*fpt", decimals, points), kTradingChipNeutral, points >= 0 ? kTradingBlue : kTradingPink, false, 0},
    };
    const float rowWidth = measureChips(regular, bold, chips, 3);
    // Raised by 9.5 pixels so that the backing, 8.5 pixels to either side of the row's centre,
    // ends one pixel above the line's centre.
    drawChipRow(painter, regular, bold, chips, 3, plot.left + plot.width / 2 - rowWidth / 2, y - 9.5f, rowWidth);
    drawRightPriceTag(painter, average, y, colour, decimals, plot.left + plot.width, theme.bgPanel);
}

// -- hits --

quint64 ChartTradingLayer::orderTagAt(const QPointF& point) const
{
    // Where rows overlap, the one painted first wins. Zero is the answer for no order, and
    // releaseOrder() reads it the same way.
    for (const ChartOrderTagHit& tag : orderTagHits_) {
        if (tag.rect.contains(point))
            return tag.orderId;
    }
    return 0;
}

QString ChartTradingLayer::alertButtonAt(const QPointF& point) const
{
    for (const ChartAlertButtonHit& button : alertDisarmHits_) {
        if (button.rect.contains(point))
            return button.alertId;
    }
    return {};
}

QString ChartTradingLayer::alertLineNear(float y, float slop) const
{
    // Takes the first line within the slop in painted order, which need not be the nearest one.
    for (const ChartAlertLineHit& line : alertLineHits_) {
        if (std::abs(y - line.y) <= slop)
            return line.alertId;
    }
    return {};
}

// -- drags --

namespace {

constexpr float kPressAlertLineSlop = 4.0f;

ChartTradingAsk tradingAsk(ChartTradingAsk::Cursor cursor, bool stale, bool repaintNow = false)
{
    ChartTradingAsk ask;
    ask.cursor = cursor;
    ask.stale = stale;
    ask.repaintNow = repaintNow;
    return ask;
}

} // namespace

ChartTradingAsk ChartTradingLayer::noteChanged()
{
    ++generation_;
    return tradingAsk(ChartTradingAsk::Cursor::Keep, true);
}

ChartTradingAsk ChartTradingLayer::setTradeOverlay(ChartTradeOverlay overlay)
{
    tradeOverlay_ = std::move(overlay);
    ++tradeOverlayRevision_;
    return noteChanged();
}

ChartTradingAsk ChartTradingLayer::pressOrderTag(quint64 orderId, const QPoint& press)
{
    double price = 0;
    for (const PaperOrder& order : orders_) {
        if (order.id == orderId) {
            price = order.price;
            break;
        }
    }
    // An order and an alert are not held together: taking one lets go of the other, here and in
    // pressAlertLine().
    alertDrag_ = {};
    orderDrag_ = ChartOrderDrag{orderId, price, price, false, press};
    return {};
}

ChartTradingAsk ChartTradingLayer::dragOrderTo(const QPoint& at, double price)
{
    if (!holdsOrder())
        return tradingAsk(ChartTradingAsk::Cursor::Keep, false);
    bool started = false;
    if (!orderDrag_.started) {
        // The distance is the sum of both axes: a move of 2 across and 1 down is still a press, 2
        // and 2 starts the drag. releaseOrder() relies on this to tell a click from a move.
        if (std::abs(at.x() - orderDrag_.press.x()) + std::abs(at.y() - orderDrag_.press.y()) < kOrderDragStartPx)
            return tradingAsk(ChartTradingAsk::Cursor::Keep, false);
        orderDrag_.started = true;
        started = true;
    }
    // Off the plot no price can be read: the last readable one stays.
    const bool moved = price > 0;
    if (moved)
        orderDrag_.price = price;
    return tradingAsk(started ? ChartTradingAsk::Cursor::Resize : ChartTradingAsk::Cursor::Keep, moved);
}

// The hold is cleared whatever follows. A press that never became a drag asks to cancel the order,
// and a drag asks to modify it only if the price differs from the starting one. An order dragged
// away and back to its price therefore sends no signal, not even a cancel.
ChartTradingAsk ChartTradingLayer::releaseOrder()
{
    const ChartOrderDrag drag = std::exchange(orderDrag_, ChartOrderDrag{});
    ChartTradingAsk ask = tradingAsk(ChartTradingAsk::Cursor::Unset, true, true);
    if (drag.orderId == 0)
        return ask;
    if (!drag.started) {
        ask.signal = ChartTradingAsk::Signal::CancelOrder;
        ask.orderId = drag.orderId;
    } else if (drag.price > 0 && std::abs(drag.price - drag.startPrice) > kTradingDragEpsilon) {
        ask.signal = ChartTradingAsk::Signal::ModifyOrder;
        ask.orderId = drag.orderId;
        ask.price = drag.price;
    }
    return ask;
}

// Gives the order up without a signal, unlike a release, so it is neither cancelled nor modified.
ChartTradingAsk ChartTradingLayer::dropOrder()
{
    if (!holdsOrder())
        return {};
    orderDrag_ = {};
    return tradingAsk(ChartTradingAsk::Cursor::Unset, true);
}

ChartTradingAsk ChartTradingLayer::pressAlertLine(const QString& alertId, double price)
{
    orderDrag_ = {};
    // The drag starts from the price under the pointer, not the alert's own, so the line is drawn
    // at the press from the next paint on. With the moved flag unset, a release right away sends
    // nothing.
    alertDrag_ = ChartAlertDrag{alertId, price, false};
    ChartTradingAsk ask = tradingAsk(ChartTradingAsk::Cursor::Resize, true);
    ask.stopMotion = true;
    return ask;
}

ChartTradingAsk ChartTradingLayer::dragAlertTo(double price)
{
    if (!holdsAlert() || price <= 0)
        return tradingAsk(ChartTradingAsk::Cursor::Keep, false);
    // Compared with the previous step, not with the start, and never unset during the drag: a line
    // moved and brought back still sends its price on release.
    if (std::abs(price - alertDrag_.price) > kTradingDragEpsilon)
        alertDrag_.moved = true;
    alertDrag_.price = price;
    return tradingAsk(ChartTradingAsk::Cursor::Keep, true);
}

ChartTradingAsk ChartTradingLayer::releaseAlert()
{
    const ChartAlertDrag drag = std::exchange(alertDrag_, ChartAlertDrag{});
    ChartTradingAsk ask = tradingAsk(ChartTradingAsk::Cursor::Unset, true, true);
    if (!drag.alertId.isEmpty() && drag.moved && drag.price > 0) {
        ask.signal = ChartTradingAsk::Signal::MoveAlert;
        ask.alertId = drag.alertId;
        ask.price = drag.price;
    }
    return ask;
}

ChartTradingAsk ChartTradingLayer::dropLostDrags()
{
    if (!holdsOrder() && !holdsAlert())
        return {};
    orderDrag_ = {};
    alertDrag_ = {};
    return tradingAsk(ChartTradingAsk::Cursor::Unset, false);
}

// The order of the tests decides who gets a press: order rows, then alert buttons, then alert
// lines. Rows and buttons are tested before the tool check, so they still answer while a drawing
// tool is being placed; only the lines give way to it. The lines also need the plot's x limits,
// because their records hold nothing but a y.
ChartTradingLayer::Press ChartTradingLayer::pressAt(const QPointF& pos, bool toolPlacing, float plotLeft,
                                                    float plotWidth, double price)
{
    Press out;
    if (const quint64 orderId = orderTagAt(pos)) {
        out.taken = true;
        out.ask = pressOrderTag(orderId, QPoint(int(pos.x()), int(pos.y())));
        return out;
    }
    if (QString alertId = alertButtonAt(pos); !alertId.isEmpty()) {
        out.taken = true;
        out.disarmAlertId = std::move(alertId);
        return out;
    }
    if (toolPlacing || pos.x() < plotLeft || pos.x() > plotLeft + plotWidth)
        return out;
    if (const QString alertId = alertLineNear(float(pos.y()), kPressAlertLineSlop); !alertId.isEmpty()) {
        out.taken = true;
        out.ask = pressAlertLine(alertId, price);
    }
    return out;
}

// Folds what a drag changes on screen into one key, since drag steps do not raise the generation.
// An order that is pressed but not yet dragged counts as none, as it is still drawn at its own
// price; a held alert counts from the press, as it is drawn at the drag's price at once.
uint64_t ChartTradingLayer::dragKey() const
{
    uint64_t key = ChartFrameKeys::fold(ChartFrameKeys::kSeed, orderDrag_.started ? orderDrag_.orderId : 0);
    key = ChartFrameKeys::foldBits(key, orderDrag_.started ? orderDrag_.price : 0.0);
    key = ChartFrameKeys::fold(key, fnv1a64(alertDrag_.alertId));
    return ChartFrameKeys::foldBits(key, alertDrag_.alertId.isEmpty() ? 0.0 : alertDrag_.price);
}

} // namespace veltrane
