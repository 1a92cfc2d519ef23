// What is drawn over the rows every frame: flow marks, the last click's echo, the stale
// book's dimming, working orders with their badges (the mouse's drag and cancel targets),
// bracket connectors, the armed hover, move and fill animations, the position and the
// banner that answers a refused click.
#include "dom/DomOverlays.h"

#include "dom/DomHeaderStrip.h"
#include "dom/DomPalette.h"
#include "dom/DomRowGrid.h"
#include "marketdata/PriceFormat.h"
#include "ui/ArgbColor.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace veltrane {

namespace {

constexpr uint32_t kNearWhite = 0xFFF0F4FA;
constexpr uint32_t kEchoBuy = 0xFF3B82F6;
constexpr uint32_t kEchoSell = 0xFFEF4444;
constexpr uint32_t kStaleShade = 0xFF0A0A0C;
constexpr uint32_t kBracketLine = 0x8CFFFFFF;
constexpr uint32_t kBannerEdge = 0xFFB45F06;

// One millisecond past kStaleAfterMs, so the flow marks vanish at the very age at which the shade
// begins. The shade's ramp counts from 5000, which makes its share at least 1/25000 when first
// reached, never negative.
constexpr int64_t kFreshMs = 5001;
constexpr int64_t kEchoMs = 1500;
constexpr int64_t kStaleAfterMs = 5000;
constexpr double kStaleRampMs = 25000;
constexpr int kMaxBracketRecords = 64;

QColor colorAt(uint32_t argb, int alpha)
{
    return QColor::fromRgba(withAlpha(argb, alpha));
}

uint32_t sideColor(bool buy)
{
    const UiPalette& palette = uiPalette();
    return (buy ? palette.positive : palette.negative).rgb() | 0xFF000000u;
}

// The frame's geometry as the overlays use it.
struct OverlayFrame {
    QPainter& p;
    const DomOverlays::Inputs& in;
    const DomFrameLayout& l;
    int64_t now = 0;
    int rows = 0;
    float rowH = 0;
    float rowsTop = 0;
    float fontPx = 0;
    float scrollPx = 0;

    float top(int row) const { return float(row) * rowH + rowsTop; }
    float lineLeft() const { return l.bid.x; }
    float lineRight() const { return l.ask.right() - 1; }
    // Leaves 3 pixels of the row free: a 10 pixel row gives size 7, rows of 12.5 and up stay at
    // 9.5, and the floor of 1 keeps a very thin row from asking for a zero or negative size.
    QFont badgeFont() const { return makeMonoFont(std::max(1.0, std::min(9.5, double(rowH) - 3)), true); }
};

void strokeRect(QPainter& p, const QRectF& r, const QColor& color, double width)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, width));
    p.drawRect(r);
}

// Stop orders dash {3, 3}; the others {9, 4}; every line starts its pattern at the left.
void orderLine(QPainter& p, float x1, float x2, float y, uint32_t argb, double width, const QString& kind)
{
    const bool stop = kind == QLatin1String("STP");
    QPen pen(QColor::fromRgba(argb), width);
    pen.setCapStyle(Qt::FlatCap);
    // Qt counts dash lengths in pen widths, so the pixel lengths are divided by the width. The 3
    // pixel shadow and the 1 pixel line over it then break at the same places: 9 / 3 widths and 9
    // / 1 widths are both 9 pixels.
    pen.setDashPattern({(stop ? 3 : 9) / width, (stop ? 3 : 4) / width});
    pen.setDashOffset(0);
    p.setPen(pen);
    p.drawLine(QPointF(x1, y), QPointF(x2, y));
}

void solidLine(QPainter& p, float x1, float x2, float y, uint32_t argb, double width)
{
    QPen pen(QColor::fromRgba(argb), width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QPointF(x1, y), QPointF(x2, y));
}

struct Segment {
    Segment() = default;
    Segment(QString t, uint32_t back, uint32_t fore) : text(std::move(t)), background(back), foreground(fore) {}

    QString text;
    uint32_t background = 0;
    uint32_t foreground = 0;
    float width = 0;
};

// Segments side by side, 1 pixel apart; returns the total width.
template <typename Segments>
float measureSegments(Segments& segments, const QFontMetricsF& metrics)
{
    float total = 0;
    for (Segment& s : segments) {
        // The 6 pixels are the 3 pixel inset on either side of the text, which drawSegments relies
        // on. The width is stored in the segment, so a list has to be measured before it is drawn.
        s.width = float(metrics.horizontalAdvance(s.text)) + 6;
        total += s.width;
    }
    return total + float(std::max<qsizetype>(qsizetype(std::size(segments)) - 1, 0));
}

template <typename Segments>
void drawSegments(const OverlayFrame& f, const Segments& segments, float x, float y, const QFont& font)
{
    f.p.setRenderHint(QPainter::Antialiasing, true);
    for (const Segment& s : segments) {
        f.p.setPen(Qt::NoPen);
        f.p.setBrush(QColor::fromRgba(s.background));
        f.p.drawRoundedRect(QRectF(std::round(x), std::round(y + 1), std::round(s.width), f.rowH - 2), 2, 2);
        drawText(f.p, s.text, x + 3, y + f.fontPx, font, s.foreground);
        x += s.width + 1;
    }
    f.p.setRenderHint(QPainter::Antialiasing, false);
}

void paintFlowMarks(const OverlayFrame& f, int64_t detectorLastMs)
{
    const DomFlowDetector& detector = f.in.detector;
    const int64_t bookMs = f.in.lastBookMs;
    // Both times must be set and fresh, so the marks go out when either the book's or the
    // detector's stops advancing; rows under 7 pixels are too thin for them.
    if (!detector.hasMarks() || f.rowH < 7 || bookMs < 1 || f.now - bookMs >= kFreshMs || detectorLastMs < 1 ||
        f.now - detectorLastMs >= kFreshMs)
        return;
    const QFont font = makeMonoFont(8, true);
    const QFontMetricsF metrics(font);
    for (const FlowMark& mark : detector.marks()) {
        if (!mark.isVisible(f.now, detector.config()))
            continue;
        const int row = f.in.grid.rowForPrice(mark.price1);
        if (row < 0)
            continue;
        int first = row;
        int last = row;
        // A StopRun mark covers both its prices in whichever order they come: rows 7 and 4 give a
        // bar from 4 to 7, four rows high. When the second price has no row, the bar stays on the
        // first.
        if (mark.kind == FlowMark::StopRun) {
            const int other = f.in.grid.rowForPrice(mark.price2);
            if (other >= 0) {
                first = std::min(row, other);
                last = std::max(row, other);
            }
        }
        const uint32_t color = mark.isBid ? DomPalette::bidCap : DomPalette::askCap;
        const int alpha = mark.state == FlowMark::Confirmed ? 255 : (mark.state == FlowMark::Forming ? 176 : 112);
        const DomColumnSpan& column = mark.isBid ? f.l.bid : f.l.ask;
        const float barX = mark.isBid ? column.x : column.right() - 2;
        f.p.fillRect(QRectF(barX, f.top(first), 2, float(last - first + 1) * f.rowH), colorAt(color, alpha));

        // Faded marks keep only their bar. The code text also needs a row tall enough to read and
        // no more than half its column: in a 40 pixel column a 19 pixel label is dropped, as 19 +
        // 2 passes 20.
        if (mark.state == FlowMark::Faded || f.rowH < kDomTextRowHeight)
            continue;
        const QString code = QString::fromLatin1(flowMarkCode(mark));
        const float labelW = float(metrics.horizontalAdvance(code)) + 4;
        if (labelW + 2 > column.w * 0.5f)
            continue;
        const float x = mark.isBid ? column.x + 3 : column.right() - 3 - labelW;
        if (mark.state == FlowMark::Confirmed)
            f.p.fillRect(QRectF(x, f.top(row) + 1, labelW, f.rowH - 2), QColor::fromRgba(DomPalette::rowRule));
        f.p.setRenderHint(QPainter::TextAntialiasing, true);
        drawText(f.p, code, x + 2, f.top(row) + f.fontPx, font, withAlpha(color, alpha));
    }
}

void paintClickEcho(const OverlayFrame& f)
{
    const int64_t at = f.in.orders.clickFlash().ms;
    const int64_t age = f.now - at;
    // A negative age means the click is stamped later than this frame; it is skipped, since the
    // fade below would otherwise exceed its top alpha of 230. Halfway, at 750 ms, the alpha is
    // 115.
    if (at < 1 || age < 0 || age >= kEchoMs)
        return;
    const int row = f.in.grid.rowForPrice(f.in.orders.clickFlash().price);
    if (row < 0)
        return;
    const int alpha = int((1 - double(age) / kEchoMs) * 230);
    const bool buy = f.in.orders.clickFlash().buy;
    const QString text = QStringLiteral("%1 %2").arg(buy ? QStringLiteral("BUY") : QStringLiteral("SELL"),
                                                     QString::number(f.in.orders.clickFlash().qty));
    const QFont font = makeMonoFont(std::max(1.0, std::min(10.0, double(f.rowH) - 3)), true);
    const float textW = float(QFontMetricsF(font).horizontalAdvance(text));
    const float x = buy ? float(f.in.targets.bidColumn.left()) + 4 : float(f.in.targets.askColumn.right()) - textW - 12;
    const float y = f.top(row);
    f.p.fillRect(QRectF(x - 3, y + 1, textW + 6, f.rowH - 2), colorAt(0xFF000000, int(alpha * 0.35)));
    f.p.setRenderHint(QPainter::TextAntialiasing, true);
    drawText(f.p, text, x, y + f.fontPx, font, withAlpha(buy ? kEchoBuy : kEchoSell, alpha));
}

// Darkens the rows over 25 seconds once the book is 5 seconds old.
void paintStaleShade(const OverlayFrame& f)
{
    const int64_t bookMs = f.in.lastBookMs;
    const int64_t age = f.now - bookMs;
    if (!f.in.hasBook || bookMs < 1 || age < kFreshMs)
        return;
    // A book 17.5 seconds old gives (17500 - 5000) / 25000 = 0.5, an alpha of 70; from 30 seconds
    // on the shade holds at 140, which still lets the rows show through.
    const double share = std::min(1.0, double(age - kStaleAfterMs) / kStaleRampMs);
    f.p.fillRect(QRectF(0, f.rowsTop, f.l.width, float(f.rows) * f.rowH), colorAt(kStaleShade, int(share * 140)));
}

void paintOrderLines(const OverlayFrame& f)
{
    for (const PaperOrder& order : f.in.orders.workingOrders()) {
        int row = 0, beyond = 0, direction = 0;
        if (!f.in.grid.locatePriceRow(order.price, row, beyond, direction) || direction != 0)
            continue;
        const float y = f.top(row);
        orderLine(f.p, f.lineLeft(), f.lineRight(), y, DomPalette::lineShadow, 3, order.kind);
        orderLine(f.p, f.lineLeft(), f.lineRight(), y, sideColor(order.buy), 1, order.kind);
        // While its badge is dragged, the order keeps its dashed line at the working price, and a
        // heavier solid line marks the row it would move to. Testing moved() keeps a plain press,
        // which cancels, from showing a target.
        if (!f.in.drag.moved() || order.id != f.in.drag.orderId() || !(f.in.drag.price() > 0))
            continue;
        const int dragRow = f.in.grid.rowForPrice(f.in.drag.price());
        if (dragRow < 0)
            continue;
        solidLine(f.p, f.lineLeft(), f.lineRight(), f.top(dragRow), DomPalette::lineShadow, 4);
        solidLine(f.p, f.lineLeft(), f.lineRight(), f.top(dragRow), sideColor(order.buy), 2);
    }
}

QString orderTypeText(const PaperOrder& order)
{
    const bool stop = order.kind == QLatin1String("STP");
    if (order.child)
        return stop ? QStringLiteral("SL") : QStringLiteral("TP");
    if (stop)
        return QStringLiteral("STP");
    return order.kind == QLatin1String("MKT") ? QStringLiteral("MKT") : QStringLiteral("LMT");
}

// "^3" above the screen, "v2" below, nothing on it.
QString offScreenText(const QString& text, int direction, int beyond)
{
    if (direction == 0)
        return text;
    return QStringLiteral("%1%2%3").arg(text, direction < 0 ? QStringLiteral("^") : QStringLiteral("v"),
                                        QString::number(beyond));
}

struct BracketRecord {
    uint64_t groupId = 0;
    float centreY = 0;
    float left = 0;
    float right = 0;
    bool buy = false;
};

// What one frame's badges leave behind for later steps: the rows already taken on each side, badge
// places by bracket group, and how many orders lie off either edge. It must start fresh each
// frame, or old claims would push badges aside.
struct BadgePass {
    std::array<bool, kDomMaxRows> buyRows{};
    std::array<bool, kDomMaxRows> sellRows{};
    std::array<BracketRecord, kMaxBracketRecords> brackets{};
    int bracketCount = 0;
    int aboveCount = 0;
    int belowCount = 0;

    // Stacks off-screen items inward from their edge. With 30 rows, the first three orders above
    // take rows 0, 1 and 2, the first three below 29, 28 and 27; a stack taller than the screen is
    // held at the opposite edge. Buys and sells share the counts. With count false the caller gets
    // the next edge row without using it up.
    int edgeRow(int row, int direction, int rows, bool count)
    {
        if (direction < 0) {
            const int r = std::min(aboveCount, rows - 1);
            aboveCount += count ? 1 : 0;
            return r;
        }
        if (direction > 0) {
            const int r = std::max(0, rows - belowCount - 1);
            belowCount += count ? 1 : 0;
            return r;
        }
        return row;
    }
};

struct DistanceReference {
    double price = 0;
    QString label;  // says what the badge's figure is measured from, in the language shown
};

// The distance reference: the position's average, else the last trade, else the book's reference.
DistanceReference distanceReference(const DomOverlays::Inputs& in)
{
    const PaperPosition& position = in.orders.position();
    if (position.qty != 0 && position.avg > 0)
        return {position.avg, translate(QStringLiteral("%1 from avg"))};
    if (in.lastTradePrice > 0)
        return {in.lastTradePrice, translate(QStringLiteral("%1 from last"))};
    return {in.refPrice > 0 ? in.refPrice : 0, translate(QStringLiteral("%1 from ref"))};
}

void paintOrderBadges(const OverlayFrame& f, BadgePass& pass, std::vector<DomOrderMarker>& markers)
{
    markers.clear();
    const QFont font = f.badgeFont();
    const QFontMetricsF metrics(font);
    const DistanceReference reference = distanceReference(f.in);
    // Marker rectangles are tested against the mouse, which knows nothing of the painter's shift,
    // so the scroll is added to them by hand. Without it a badge caught mid-scroll would be hit
    // beside where it is drawn.
    const float hitShift = std::abs(f.scrollPx) > 0.01f ? f.scrollPx : 0;
    for (const PaperOrder& order : f.in.orders.workingOrders()) {
        int row = 0, beyond = 0, direction = 0;
        if (!f.in.grid.locatePriceRow(order.price, row, beyond, direction))
            continue;
        const int badgeRow = pass.edgeRow(row, direction, f.rows, true);
        const int claimed = DomOverlays::claimMarkerRow(order.buy ? pass.buyRows : pass.sellRows, badgeRow, f.rows);
        // An off-screen order has no row of its own in view, so only an on-screen one pushed to
        // another row gets a connector back.
        const bool nudged = claimed != badgeRow && direction == 0;
        const float badgeY = f.top(claimed);
        const uint32_t side = sideColor(order.buy);
        const uint32_t background = withAlpha(order.buy ? DomPalette::buyBadgeBg : DomPalette::sellBadgeBg, 230);

        uint32_t distanceColor = DomPalette::badgeText;
        QString distance = QStringLiteral("  --  ");
        if (reference.price > 0) {
            distance = reference.label.arg(orderDistanceText(order.price, reference.price, f.in.symbol));
            // A buy at or below the reference, or a sell at or above it, takes the gain colour:
            // with a reference of 100, a buy at 99 and a sell at 101 both do.
            const bool favourable = order.buy ? order.price <= reference.price : order.price >= reference.price;
            distanceColor = favourable ? DomPalette::gainText : DomPalette::lossText;
        }
        QVarLengthArray<Segment, 5> segments{
            {order.buy ? QStringLiteral("B") : QStringLiteral("S"), side, kNearWhite},
            {offScreenText(orderTypeText(order), direction, beyond), background, side},
            {distance, background, distanceColor},
            {QString::number(order.qty), background, DomPalette::badgeText},
            {QStringLiteral("×"), background, DomPalette::lossText},
        };
        // A badge wider than its side's columns grows away from the prices, never over them;
        // where the surface ends first, the distance gives way, then the order's type.
        // A sell badge leaves room on its left for its bracket's spine.
        const float laneLeft = order.buy ? std::max(0.0f, f.l.x0) : float(f.in.targets.askColumn.left()) + 6;
        const float laneRight = order.buy ? float(f.in.targets.bidColumn.right()) - 2
                                          : std::min(f.l.ladderRight, f.l.width) - 2;
        float total = measureSegments(segments, metrics);
        // Index 2 must go before index 1: removing the type first would shift the distance down
        // into its place. The side, quantity and cross always stay, even when they still do not
        // fit.
        for (const int drop : {2, 1}) {
            if (total <= laneRight - laneLeft)
                break;
            segments.remove(drop);
            total = measureSegments(segments, metrics);
        }
        // A buy starts 2 pixels inside the bid column and slides left as it widens: with the
        // column at 100, laneRight at 178 and a total of 120, min(102, 58) puts it at 58. A sell
        // ends 2 pixels short of the ask column's right edge until its left end would pass
        // laneLeft, after which it spills to the right.
        const float x = order.buy ? std::max(laneLeft, std::min(float(f.in.targets.bidColumn.left()) + 2, laneRight - total))
                                  : std::max(float(f.in.targets.askColumn.right()) - total - 2, laneLeft);
        drawSegments(f, segments, x, badgeY, font);
        markers.push_back({QRectF(x, badgeY + 1 + hitShift, total, f.rowH - 2), order.id});

        const float badgeCentre = badgeY + f.rowH * 0.5f;
        // A thin elbow joins the badge to its true row: an upright from that row's centre to the
        // badge's, and a 4 pixel foot at the row itself.
        if (nudged) {
            const QColor connector = colorAt(side, 160);
            const float rowCentre = f.top(row) + f.rowH * 0.5f;
            f.p.fillRect(QRectF(x - 3, std::min(rowCentre, badgeCentre), 1,
                                std::max(1.0f, std::abs(badgeCentre - rowCentre))),
                         connector);
            f.p.fillRect(QRectF(x - 3, rowCentre - 0.5, 4, 1), connector);
        }
        if (order.groupId != 0 && pass.bracketCount < kMaxBracketRecords)
            pass.brackets[size_t(pass.bracketCount++)] = {order.groupId, badgeCentre, x, x + total, order.buy};
    }
}

// Ties each bracket group's badges together, through the position line when there is one.
void paintBracketConnectors(const OverlayFrame& f, const BadgePass& pass, float posY)
{
    const QColor color = QColor::fromRgba(kBracketLine);
    const float bidRight = float(f.in.targets.bidColumn.right());
    const float askLeft = float(f.in.targets.askColumn.left());
    for (int i = 0; i < pass.bracketCount; ++i) {
        const uint64_t group = pass.brackets[size_t(i)].groupId;
        // Each group is handled once, at its first record, so a group with badges scattered
        // through the list gets a single spine.
        bool seenBefore = false;
        for (int j = 0; j < i && !seenBefore; ++j)
            seenBefore = pass.brackets[size_t(j)].groupId == group;
        if (seenBefore)
            continue;
        int n = 0;
        float minY = 0, maxY = 0, minLeft = 0;
        for (int j = i; j < pass.bracketCount; ++j) {
            const BracketRecord& r = pass.brackets[size_t(j)];
            if (r.groupId != group)
                continue;
            minY = n == 0 ? r.centreY : std::min(minY, r.centreY);
            maxY = n == 0 ? r.centreY : std::max(maxY, r.centreY);
            minLeft = n == 0 ? r.left : std::min(minLeft, r.left);
            ++n;
        }
        // The position line counts as one end, so a single badge is enough to draw a spine to it;
        // without that line two badges are needed.
        if (n < (posY >= 0 ? 1 : 2))
            continue;
        if (posY >= 0) {
            minY = std::min(minY, posY);
            maxY = std::max(maxY, posY);
        }
        // The spine runs 5 pixels left of the leftmost badge. If that falls between the bid and
        // ask columns it moves just inside the ask column, to keep off the prices. A sell badge at
        // its lane's left edge, askLeft + 6, gives askLeft + 1 either way.
        float x = minLeft - 5;
        if (x > bidRight && x < askLeft)
            x = askLeft + 1;
        f.p.fillRect(QRectF(x, minY, 1, std::max(1.0f, maxY - minY)), color);
        for (int j = i; j < pass.bracketCount; ++j) {
            const BracketRecord& r = pass.brackets[size_t(j)];
            // For the leftmost badge this is 5 - 1 = 4, which reaches the badge exactly. After the
            // spine has moved right, a badge that starts at or left of it gives less than zero and
            // gets no stub.
            const float stub = std::min(4.0f, r.left - x - 1);
            if (r.groupId == group && stub > 0)
                f.p.fillRect(QRectF(x + 1, r.centreY - 0.5, stub, 1), color);
        }
        if (posY >= 0)
            f.p.fillRect(QRectF(x + 1, posY - 0.5, 4, 1), color);
    }
}

void paintArmedHover(const OverlayFrame& f)
{
    const int row = f.in.pointer.hoverRow();
    if (!f.in.armed || row < 0 || row >= f.rows)
        return;
    const bool bid = f.in.pointer.hoverIsBid();
    const QRectF r = bid ? f.in.targets.bidColumn : f.in.targets.askColumn;
    strokeRect(f.p, QRectF(r.left() + 0.5, f.top(row) + 0.5, r.width() - 1, f.rowH - 1), colorAt(sideColor(bid), 140),
               1);
}

double animationProgress(int64_t now, int64_t start)
{
    // The clamp keeps a start later than now at full strength and an overdue animation at zero, so
    // the alphas built on it stay in range.
    return std::clamp(double(now - start) / DomOverlays::kAnimationMs, 0.0, 1.0);
}

void paintOrderMoves(const OverlayFrame& f, const std::deque<DomOrderMove>& moves)
{
    for (const DomOrderMove& move : moves) {
        const int alpha = int((1 - animationProgress(f.now, move.startMs)) * 224);
        if (alpha < 9)
            continue;
        const uint32_t side = sideColor(move.buy);
        // The new row gets a full outline, the old one a line across its middle at a third of the
        // strength; each is drawn even when the other row is not found.
        if (const int to = f.in.grid.rowForPrice(move.toPrice); to >= 0)
            strokeRect(f.p, QRectF(f.l.x0 + 1, f.top(to) + 0.5, f.l.avail - 2, f.rowH - 1), colorAt(side, alpha), 1);
        if (const int from = f.in.grid.rowForPrice(move.fromPrice); from >= 0)
            strokeRect(f.p, QRectF(f.l.x0 + 1, f.top(from) + f.rowH * 0.5 - 0.5, f.l.avail - 2, 1),
                       colorAt(side, alpha / 3), 1);
    }
}

void paintRowFlashes(const OverlayFrame& f, const std::deque<DomRowFlash>& flashes)
{
    for (const DomRowFlash& flash : flashes) {
        const int alpha = int((1 - animationProgress(f.now, flash.timeMs)) * 208);
        const int row = f.in.grid.rowForPrice(flash.price);
        if (alpha < 9 || row < 0)
            continue;
        const uint32_t side = sideColor(flash.buy);
        const QRectF r(f.l.x0 + 1, f.top(row) + 1, f.l.avail - 2, f.rowH - 2);
        if (flash.strong) {
            f.p.fillRect(r, colorAt(side, alpha / 3));
            strokeRect(f.p, r, colorAt(side, alpha), 2);
        } else {
            strokeRect(f.p, r, colorAt(side, alpha), 1);
        }
    }
}

// The centre y of the position's row when it is on screen, else -1.
float positionLineY(const OverlayFrame& f)
{
    const PaperPosition& position = f.in.orders.position();
    int row = 0, beyond = 0, direction = 0;
    // The negated test also turns away a NaN average. The -1 tells paintBracketConnectors that
    // there is no line to tie to, so an off-screen position counts as none.
    if (position.qty == 0 || !(position.avg > 0) || !f.in.grid.locatePriceRow(position.avg, row, beyond, direction) ||
        direction != 0)
        return -1;
    return f.top(row) + f.rowH * 0.5f;
}

void paintPosition(const OverlayFrame& f, BadgePass& pass)
{
    const PaperPosition& position = f.in.orders.position();
    int row = 0, beyond = 0, direction = 0;
    if (position.qty == 0 || !(position.avg > 0) || !f.in.grid.locatePriceRow(position.avg, row, beyond, direction))
        return;
    const bool isLong = position.qty >= 1;
    const uint32_t color = sideColor(isLong);
    // Takes the next edge row without counting itself, so with two orders above the screen an
    // average up there puts the badge on row 2. This relies on the order badges having been placed
    // first.
    const float y = f.top(pass.edgeRow(row, direction, f.rows, false));
    if (direction == 0) {
        solidLine(f.p, f.lineLeft(), f.lineRight(), y, DomPalette::lineShadow, 4);
        solidLine(f.p, f.lineLeft(), f.lineRight(), y, color, 2);
        // Orders on the position's row stay visible over its line.
        for (const PaperOrder& order : f.in.orders.workingOrders()) {
            int orderRow = 0, orderBeyond = 0, orderDirection = 0;
            if (!f.in.grid.locatePriceRow(order.price, orderRow, orderBeyond, orderDirection) || orderDirection != 0 ||
                orderRow != row)
                continue;
            const uint32_t orderColor = sideColor(order.buy);
            // An order of the position's own colour would vanish on the solid line, so its dashes
            // are drawn in the shadow colour instead.
            orderLine(f.p, f.lineLeft(), f.lineRight(), y, orderColor == color ? DomPalette::lineShadow : orderColor, 1,
                      order.kind);
        }
    }
    // Rounded as shown, so a position a hair under its average never reads "-0.00pt", and
    // to the tick's decimals, so a one-tick loss on 6E is not "+0.00pt".
    const double tick = f.in.grid.tickInUse();
    const double points = positionPoints(position.qty, position.avg, position.last, tick);
    const uint32_t background = withAlpha(DomPalette::positionBadgeBg, 240);
    std::array<Segment, 3> segments{{
        {offScreenText(isLong ? QStringLiteral("L") : QStringLiteral("S"), direction, beyond), color, kNearWhite},
        {QString::asprintf("%+d @ ", position.qty) + formatPriceForSymbol(position.avg, f.in.symbol), background,
         DomPalette::badgeText},
        {positionPointsText(points, tick), background, points >= 0 ? DomPalette::gainText : DomPalette::lossText},
    }};
    const QFont font = f.badgeFont();
    const float total = measureSegments(segments, QFontMetricsF(font));
    // Left of the price column, whose figures a long badge covered.
    drawSegments(f, segments, std::max(0.0f, std::min(f.l.delta.x + 2, f.l.price.x - total - 2)), y, font);
}

} // namespace

QString orderDistanceText(double price, double reference, const QString& symbol)
{
    const QString magnitude = formatPriceForSymbol(std::abs(price - reference), symbol);
    // The sign depends on the digits as printed, not on the raw difference: a gap that rounds to
    // 0.00 comes back unsigned, so "+0.00" never appears.
    const bool shownNonZero =
        std::any_of(magnitude.cbegin(), magnitude.cend(), [](QChar c) { return c.isDigit() && c != u'0'; });
    if (!shownNonZero)
        return magnitude;
    return (price > reference ? QLatin1Char('+') : QLatin1Char('-')) + magnitude;
}

// Marks the returned row as taken in the caller's array, so the order of calls decides who keeps
// the true row: the first order gets it and later ones move.
int DomOverlays::claimMarkerRow(std::array<bool, kDomMaxRows>& taken, int row, int rows)
{
    if (row < 0 || row >= rows || row >= kDomMaxRows)
        return row;
    if (!taken[size_t(row)]) {
        taken[size_t(row)] = true;
        return row;
    }
    // The search goes toward the nearer edge and never turns back: of 20 rows, a taken row 5 tries
    // 4, 3 and on up, a taken row 12 tries 13 and on down. If none is free, the badge overlaps on
    // its own row.
    const int step = row < rows / 2 ? -1 : 1;
    for (int r = row + step; r >= 0 && r < rows && r < kDomMaxRows; r += step) {
        if (!taken[size_t(r)]) {
            taken[size_t(r)] = true;
            return r;
        }
    }
    return row;
}

void DomOverlays::paintRefusalBanner(QPainter& painter, const QString& text, float rowsTop, int surfaceWidth)
{
    if (text.isEmpty())
        return;
    const QFont font = makeMonoFont(10, true);
    const float textW = float(QFontMetricsF(font).horizontalAdvance(text));
    // Without a book no rows were laid out yet; the banner then sits under the header.
    const float baseline = std::max(rowsTop, kDomHeaderHeight) + 26;
    const float x = (float(surfaceWidth) - textW) * 0.5f;
    const QRectF box(x - 8, baseline - 13, textW + 16, 19);
    painter.fillRect(box, colorAt(DomPalette::bannerBg, 216));
    painter.setRenderHint(QPainter::Antialiasing, false);
    strokeRect(painter, box, QColor::fromRgba(kBannerEdge), 1);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    drawText(painter, text, x, baseline, font, DomPalette::accent);
}

void DomOverlays::paint(QPainter& painter, const Inputs& in, std::vector<DomOrderMarker>& markers)
{
    const DomFrameLayout& layout = in.layout;
    if (layout.rows <= 0 || !(layout.rowH > 0))
        return;
    // The frame has already shifted the painter by a scroll that is still animating.
    const float scrollPx = float(in.grid.scrollFrac()) * layout.rowH;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const OverlayFrame f{painter, in, layout, in.now, layout.rows, layout.rowH, layout.rowsTop, float(layout.fontPx),
                         scrollPx};

    paintFlowMarks(f, in.detectorLastMs);
    paintClickEcho(f);
    paintStaleShade(f);
    paintOrderLines(f);
    // The order of these steps matters: the badges fill the pass with rows, counts and bracket
    // places, the connectors read those places and the position reads the counts. Later steps also
    // paint over earlier ones, which puts the banner on top.
    BadgePass pass;
    paintOrderBadges(f, pass, markers);
    const float posY = positionLineY(f);
    paintBracketConnectors(f, pass, posY);
    paintArmedHover(f);
    paintOrderMoves(f, in.orders.moves());
    paintRowFlashes(f, in.orders.rowFlashes());
    paintPosition(f, pass);
    paintRefusalBanner(painter, in.banner, in.grid.rowsTop(), in.surfaceWidth);
    painter.restore();
}

} // namespace veltrane
