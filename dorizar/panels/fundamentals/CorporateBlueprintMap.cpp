// The blueprint's ring map: clusters on an ellipse around the centre card, their staged
// reveal, the hover card and the rows the mouse can hit.
#include "panels/fundamentals/CorporateBlueprintPalette.h"
#include "panels/fundamentals/CorporateBlueprintWindow.h"

#include "marketdata/Easing.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veltrane {

namespace {

// Paints the ring map and records where the mouse can hit it. One paint sets mapRect, places each
// cluster as a callout on an ellipse, pushes overlapping callouts apart, and then draws from back
// to front: grid, fading snapshot, links, row boxes, centre card, hover card. The reveal is a
// function of revealT alone: cluster and row indices give delays in milliseconds, and a part whose
// progress is still zero is skipped. The two card methods depend on paintMap() having run first,
// since they read the mapRect and hit areas it has just set.
constexpr double kMapRevealMs = 1420.0;
constexpr int kGridStep = 24;
constexpr int kRowPitch = 17;
constexpr int kRowHeight = 15;
constexpr int kMaxBoxWidth = 210;
constexpr int kCalloutGap = 10;

// The laid-out form of one cluster. It borrows the cluster, which must outlive it, and lineRects
// holds one rectangle per item under the same index. The anchor is the point on the ellipse where
// the link from the centre ends.
struct ClusterCallout {
    QPoint anchor;
    const BlueprintCluster* cluster = nullptr;
    QList<QRect> lineRects;
    QRect titleRect;
};

// Milliseconds from the start of the reveal to the start of a cluster's link: 156 for the first,
// 471 for the fourth.
double clusterDelay(int i)
{
    return 156.0 + 105.0 * i;
}

// When the line from the anchor to row `j` of cluster `i` starts. Row 4 of cluster 2 starts at 456
// + 210 + 152 = 818 ms. The row's box and its flash are timed from this value too.
double itemDelay(int i, int j)
{
    return 456.0 + 105.0 * i + 38.0 * j;
}

// A point on the quadratic curve from `p0` to `p2`, which are reached at `t` 0 and 1. It must
// describe the same curve as linkCurve(), or the link would jump when the growing line gives way
// to the finished path.
QPointF quadPoint(const QPointF& p0, const QPointF& c, const QPointF& p2, double t)
{
    const double u = 1.0 - t;
    return u * u * p0 + 2.0 * u * t * c + t * t * p2;
}

// A bowed link: consecutive clusters bend to opposite sides.
QPainterPath linkCurve(const QPointF& from, const QPointF& to, int index, QPointF* control)
{
    const double d = std::hypot(to.x() - from.x(), to.y() - from.y());
    QPainterPath path(from);
    // Ends this close have no usable direction, and the division by `d` below could be by zero.
    // The control point is still set, because the caller reads it in any case.
    if (d < 1.0) {
        *control = from;
        return path;
    }
    // The control point lies 17% of the length off the middle, at right angles to the link. The
    // curve itself bows half as far: a 200 px link has its control point 34 px out and its middle
    // 17 px out.
    const double bend = (index % 2 != 0 ? -1.0 : 1.0) * 0.17 * d;
    const QPointF mid = (from + to) / 2.0;
    *control = mid + bend * QPointF(-(to.y() - from.y()) / d, (to.x() - from.x()) / d);
    path.quadTo(*control, to);
    return path;
}

int calloutTop(const ClusterCallout& callout)
{
    return callout.titleRect.top();
}

// Without rows the title is the whole callout, so its bottom counts.
int calloutBottom(const ClusterCallout& callout)
{
    return callout.lineRects.isEmpty() ? callout.titleRect.bottom() : callout.lineRects.last().bottom();
}

// Moves title and rows but not the anchor: the link keeps its end on the ellipse, and only the
// short lines to the rows change.
void shiftCallout(ClusterCallout& callout, int dy)
{
    callout.titleRect.translate(0, dy);
    for (QRect& row : callout.lineRects)
        row.translate(0, dy);
}

ClusterCallout placeCluster(const BlueprintCluster& cluster, const QRect& map, const QFontMetrics& rowMetrics,
                            const QFontMetrics& titleMetrics)
{
    const QPoint c = map.center();
    const double rx = 0.335 * map.width();
    const double ry = 0.335 * map.height();
    const double a = cluster.angleDeg * std::numbers::pi / 180.0;
    ClusterCallout callout;
    callout.cluster = &cluster;
    // Screen y grows downwards, so the sine is subtracted to put 90 degrees above the centre. On a
    // 1000 by 600 map the half-axes are about 335 and 201 px.
    callout.anchor = QPoint(c.x() + int(std::trunc(std::cos(a) * rx)), c.y() - int(std::trunc(std::sin(a) * ry)));
    const int n = int(cluster.items.size());
    // Centres the rows on the anchor, then keeps them inside the map. The 18 px at the top leave
    // room for the title, which starts 15 px above the rows. On a map too short for the rows the
    // inner max() makes the upper limit win, so they start at the top and run over the bottom.
    const int rowsTop = std::min(std::max(map.top() + 18, callout.anchor.y() - (kRowPitch * n) / 2),
                                 std::max(map.top() + 18, map.bottom() - kRowPitch * n - 4));
    int boxWidth = 0;
    for (const BlueprintItem& item : cluster.items)
        boxWidth = std::max(boxWidth, rowMetrics.horizontalAdvance(item.label) + 14);
    // Wider labels do not widen the box past this; they are elided when the row is painted.
    boxWidth = std::min(kMaxBoxWidth, boxWidth);
    // At 90 and 270 degrees the truncated cosine term is 0, so the anchor sits on the centre line
    // and counts as right. resolveOverlaps() uses the same test and must keep doing so, or
    // callouts would be stacked with the wrong side.
    const bool leftSide = callout.anchor.x() < c.x();
    // The box stands 14 px outward from the anchor, unless that would take it over the map's edge;
    // then it is drawn back inward.
    const int boxX = leftSide ? std::max(map.left() + 2, callout.anchor.x() - boxWidth - 14)
                              : std::min(callout.anchor.x() + 14, map.right() - boxWidth - 2);
    for (int j = 0; j < n; ++j)
        callout.lineRects.append(QRect(boxX, rowsTop + kRowPitch * j, boxWidth, kRowHeight));
    const int titleWidth = titleMetrics.horizontalAdvance(cluster.title);
    const int titleX = leftSide ? callout.anchor.x() - titleWidth - 16 : callout.anchor.x() + 12;
    callout.titleRect = QRect(titleX, rowsTop - 15, titleWidth + 4, 13);
    return callout;
}

// Stacks one side's callouts at least 10 px apart, then lifts the side into the free room
// above it when the stack runs past the map's bottom.
void resolveOverlaps(QList<ClusterCallout>& callouts, const QRect& map, bool leftSide)
{
    QList<qsizetype> side;
    for (qsizetype k = 0; k < callouts.size(); ++k)
        if ((callouts[k].anchor.x() < map.center().x()) == leftSide)
            side.append(k);
    if (side.size() <= 1)
        return;
    // Working from the top down means each callout is compared with a neighbour already in its
    // final place. The stable sort keeps list order for equal tops, so the layout does not change
    // from one paint to the next.
    std::stable_sort(side.begin(), side.end(),
                     [&](qsizetype a, qsizetype b) { return calloutTop(callouts[a]) < calloutTop(callouts[b]); });
    for (qsizetype s = 1; s < side.size(); ++s) {
        // If the upper callout ends at 200 and the next starts at 195, the gap is 200 + 10 - 195 =
        // 15, and the lower one moves down by 15.
        const int gap = calloutBottom(callouts[side[s - 1]]) + kCalloutGap - calloutTop(callouts[side[s]]);
        if (gap > 0)
            shiftCallout(callouts[side[s]], gap);
    }
    const int overflow = calloutBottom(callouts[side.last()]) + 4 - map.bottom();
    if (overflow <= 0)
        return;
    const int room = std::max(0, calloutTop(callouts[side.first()]) - map.top() - 4);
    // The whole side moves by one amount, which keeps the spacing just made. The lift stops at the
    // free room above: an overflow of 30 with 12 px of room lifts by 12.
    const int up = std::min(overflow, room);
    if (up > 0)
        for (qsizetype k : side)
            shiftCallout(callouts[k], -up);
}

QColor withAlpha(QColor colour, int alpha)
{
    // Callers compute alpha from animation progress; the clamp keeps the result in the range that
    // QColor accepts.
    colour.setAlpha(std::clamp(alpha, 0, 255));
    return colour;
}

void drawBox(QPainter& painter, const QRect& box, int shadowOffset, const QColor& shadow, const QColor& fill)
{
    // The shadow goes first, so that the box covers all of it but the offset edge.
    painter.fillRect(box.translated(shadowOffset, shadowOffset), shadow);
    painter.fillRect(box, fill);
}

// Crisp: an antialiased 1-px line on whole pixels smears over two.
void outline(QPainter& painter, const QRect& box, const QColor& colour)
{
    const bool smooth = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 1));
    // A 1-px pen draws a rectangle one pixel wider and taller than its size, so the box is reduced
    // by one to keep the outline on its own last row and column.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setRenderHint(QPainter::Antialiasing, smooth);
}

void drawGrid(QPainter& painter, const QRect& map)
{
    const QColor faint(255, 170, 60, 10);
    const QColor strong(255, 170, 60, 20);
    // Every fourth line is stronger, which gives a coarse grid of 96 px over the fine one of 24.
    for (int k = 0, x = map.left(); x <= map.right(); ++k, x += kGridStep)
        painter.fillRect(QRect(x, map.top(), 1, map.height()), k % 4 == 0 ? strong : faint);
    for (int k = 0, y = map.top(); y <= map.bottom(); ++k, y += kGridStep)
        painter.fillRect(QRect(map.left(), y, map.width(), 1), k % 4 == 0 ? strong : faint);
}

} // namespace

void CorporateBlueprintWindow::paintMap(QPainter& painter, const QRect& rect, int stripBottom)
{
    const UiPalette& palette = uiPalette();
    const CorporateBlueprintColors& colours = corporateBlueprintColors();
    // Leaves 10 px at each side, 3 below the strip and 19 at the bottom. With a height of 600 and
    // a strip ending at 60, the map starts at 63 and is 518 high.
    mapRect = QRect(10, stripBottom + 3, rect.width() - 20, rect.height() - (stripBottom + 3) - 19);
    // The areas are rebuilt during each paint in drawing order, so an index into them from an
    // earlier paint may now mean another row or none.
    hitAreas.clear();
    painter.save();
    painter.setClipRect(mapRect);
    drawGrid(painter, mapRect);

    QFont rowFont = companyFont(painter, 8, QFont::Normal);
    QFont titleFont = rowFont;
    titleFont.setBold(true);
    // Layout must measure with the same fonts that paint the text, otherwise boxes and titles
    // would not fit their words.
    const QFontMetrics rowMetrics(rowFont);
    const QFontMetrics titleMetrics(titleFont);

    // The callouts point into this list, so it must stay unchanged until painting is done.
    const QList<BlueprintCluster> clusters = buildClusters();
    QList<ClusterCallout> callouts;
    for (const BlueprintCluster& cluster : clusters)
        callouts.append(placeCluster(cluster, mapRect, rowMetrics, titleMetrics));
    // Each side is settled on its own, as callouts left and right of the centre are not checked
    // against each other.
    resolveOverlaps(callouts, mapRect, true);
    resolveOverlaps(callouts, mapRect, false);

    dense::RevealState reveal;
    dense::startReveal(reveal, revealT, kMapRevealMs);
    const bool done = reveal.finished;
    const auto eased = [&](double delay, double duration) { return dense::revealEase(reveal, delay, duration); };
    const QPoint c = mapRect.center();

    if (revealT < 1.0 && !revealSnapshot.isNull()) {
        // The snapshot fades out over the first 34% of the reveal while shrinking towards the
        // centre. At `e` 0.5 it has half its opacity and 77% of its size. The two translations
        // around scale() keep the map's centre fixed.
        const double e = easeOutCubic(std::clamp(revealT / 0.34, 0.0, 1.0));
        if (e < 1.0) {
            painter.save();
            painter.setOpacity(1.0 - e);
            painter.translate(c);
            painter.scale(1.0 - 0.46 * e, 1.0 - 0.46 * e);
            painter.translate(-c);
            painter.drawPixmap(mapRect.topLeft(), revealSnapshot);
            painter.restore();
        }
    }

    if (!done) {
        const double radius = 0.46 * std::max(mapRect.width(), mapRect.height());
        for (int k = 0; k < 2; ++k) {
            // Two rings spread from the centre, the second 90 ms later and fainter. Alpha falls
            // with the square of the remaining time, so the first ring drops from 190 to 47
            // halfway.
            const double p = revealPhase(reveal, 90.0 * k, 520.0);
            if (p <= 0.0 || p >= 1.0)
                continue;
            const int alpha = int(std::trunc((k == 0 ? 190 : 110) * (1.0 - p) * (1.0 - p)));
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(withAlpha(palette.accent, alpha), k == 0 ? 2.0 : 1.2));
            const int r = int(std::trunc(easeOutCubic(p) * radius));
            painter.drawEllipse(c, r, r);
        }
    }

    // All links and row lines are drawn in a pass of their own before any box, so that no
    // cluster's line crosses another cluster's text.
    for (int i = 0; i < int(callouts.size()); ++i) {
        const ClusterCallout& callout = callouts[i];
        const double p = eased(clusterDelay(i), 300.0);
        if (p <= 0.0)
            continue;
        QPointF control;
        const QPainterPath link = linkCurve(c, callout.anchor, i, &control);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(callout.cluster->colour, done ? 110 : int(std::trunc(60 * p + 90))), 1));
        if (p >= 1.0) {
            painter.drawPath(link);
        } else {
            QPolygonF partial{QPointF(c)};
            // While growing, the curve is drawn as 18 short segments up to progress `p`.
            for (int k = 1; k <= 18; ++k)
                partial.append(quadPoint(c, control, callout.anchor, k * p / 18.0));
            painter.drawPolyline(partial);
            // The bright tail covers the last fifth of the curve behind the head, or less near the
            // start, in eight pieces whose alpha rises from 29 to 235.
            const double s = std::max(p - 0.2, 0.0);
            for (int k = 1; k <= 8; ++k) {
                painter.setPen(QPen(withAlpha(palette.accent, int(std::trunc(k * 235 * 0.125))), 2.4, Qt::SolidLine,
                                    Qt::RoundCap));
                painter.drawLine(quadPoint(c, control, callout.anchor, s + (k - 1) * (p - s) / 8.0),
                                 quadPoint(c, control, callout.anchor, s + k * (p - s) / 8.0));
            }
            const QPointF head = quadPoint(c, control, callout.anchor, p);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(palette.accent, 70));
            painter.drawEllipse(head, 5.0, 5.0);
            painter.setBrush(withAlpha(palette.accent, 235));
            painter.drawEllipse(head, 2.2, 2.2);
        }
        for (int j = 0; j < int(callout.lineRects.size()); ++j) {
            const double q = eased(itemDelay(i, j), 110.0);
            if (q <= 0.0)
                continue;
            const QRect& row = callout.lineRects[j];
            // The line meets the side of the box that faces the anchor: the right edge for a box
            // on the left, the left edge otherwise.
            const QPoint edge(row.left() < callout.anchor.x() ? row.right() : row.left(), row.center().y());
            const QPoint delta = edge - callout.anchor;
            painter.setPen(QPen(withAlpha(callout.cluster->colour, done ? 70 : int(std::trunc(70 * q))), 1));
            painter.drawLine(callout.anchor, callout.anchor + QPoint(int(std::trunc(delta.x() * q)),
                                                                      int(std::trunc(delta.y() * q))));
        }
    }

    for (int i = 0; i < int(callouts.size()); ++i) {
        const ClusterCallout& callout = callouts[i];
        const BlueprintCluster& cluster = *callout.cluster;
        // The anchor's dot starts 240 ms after its link, which itself takes 300, so it appears
        // just as the link arrives.
        const double g = eased(clusterDelay(i) + 240.0, 150.0);
        if (g <= 0.0)
            continue;
        painter.save();
        painter.setOpacity(g);
        painter.setPen(Qt::NoPen);
        painter.setBrush(cluster.colour);
        painter.drawEllipse(QPointF(callout.anchor), 4.0, 4.0);
        if (!done && g < 1.0) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(withAlpha(palette.accent, int(std::trunc((1.0 - g) * 200))), 1.4));
            const int r = int(std::trunc(16 * g + 4));
            painter.drawEllipse(callout.anchor, r, r);
        }
        painter.setFont(titleFont);
        painter.setPen(cluster.colour);
        drawText(painter, callout.titleRect, Qt::AlignVCenter | Qt::AlignLeft, cluster.title);
        painter.setFont(rowFont);
        for (int j = 0; j < int(callout.lineRects.size()); ++j) {
            const BlueprintItem& item = cluster.items[j];
            const QRect& row = callout.lineRects[j];
            // A box starts 77 ms after its line, while that line, 110 ms long, is still on its
            // way.
            const double r = eased(itemDelay(i, j) + 77.0, 150.0);
            if (r <= 0.0)
                continue;
            // The flash is full until the line has arrived and then fades over 260 ms. For a row
            // delay of 818 ms it holds until 928 and is gone at 1188.
            const double flash =
                done ? 0.0 : 1.0 - std::clamp((reveal.elapsedMs - (itemDelay(i, j) + 110.0)) / 260.0, 0.0, 1.0);
            QRect box = row;
            if (r < 1.0) {
                const int grown = std::max(2, int(std::trunc(row.width() * r)));
                // A growing box keeps the edge nearest the anchor in place and opens outward; on
                // the left side that is the right edge.
                const int x = row.left() < callout.anchor.x() ? row.left() + row.width() - grown : row.left();
                box = QRect(x, row.top(), grown, row.height());
            }
            painter.setOpacity(r);
            drawBox(painter, box, 1, colours.shadow1, colours.surface1);
            if (flash > 0.0)
                painter.fillRect(box, withAlpha(palette.accent, int(std::trunc(90 * flash))));
            const QColor edge = flash > 0.0 ? dense::blendColor(cluster.colour, flash, palette.accent) : cluster.colour;
            outline(painter, box, withAlpha(edge, item.note ? 90 : int(std::trunc(85 * flash + 170))));
            painter.setPen(item.note ? palette.textMuted : palette.textPrimary);
            // The 9 px are the text's insets of 5 and 4, so the elided label ends inside them.
            const QString label = rowMetrics.elidedText(item.label, Qt::ElideRight, row.width() - 9);
            drawText(painter, row.adjusted(5, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
            if (!item.symbol.isEmpty() || !item.focusKey.isEmpty()) {
                painter.setPen(palette.accentPressed);
                drawText(painter, row.adjusted(0, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight,
                                 QStringLiteral("\u203a"));
            }
            if (!item.hoverLines.isEmpty() || !item.symbol.isEmpty() || !item.focusKey.isEmpty())
                hitAreas.append({row, item.hoverLines, item.symbol, item.focusKey});
        }
        painter.restore();
    }

    // The centre card may lower the painter's opacity during the reveal; the save and restore keep
    // that from the remark below. The hover card comes last so that it lies over rows and centre
    // card alike.
    painter.save();
    paintCentreCard(painter, c, reveal);
    paintHoverCard(painter);
    painter.restore();

    if (subsidiaries.isEmpty()) {
        painter.setFont(rowFont);
        painter.setPen(palette.textDim);
        drawText(painter, QRect(mapRect.left(), mapRect.bottom() - 16, mapRect.width(), 14),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         translate(QStringLiteral(
                             "No EX-21 subsidiary exhibit in the latest 10-K \u2014 structure ring unavailable")));
    }
    painter.restore();
}

void CorporateBlueprintWindow::paintCentreCard(QPainter& painter, const QPoint& c, const dense::RevealState& /*reveal*/)
{
    const UiPalette& palette = uiPalette();
    const CorporateBlueprintColors& colours = corporateBlueprintColors();
    const bool focused = !focusName.isEmpty();
    const int width = std::min(mapRect.width() / 3, focused ? 340 : 300);
    // This is the card's resting place, set even while a smaller card is painted. Its width is a
    // third of the map up to a cap: a 780 px map gives 260, and a 1200 px one gives 300, or 340
    // with a focus.
    centreCardRect = QRect(c.x() - width / 2, c.y() - 33, width, 66);
    QRect card = centreCardRect;
    if (revealT < 1.0) {
        const double e = easeOutCubic(std::clamp(revealT / 0.62, 0.0, 1.0));
        // The card grows from revealOrigin, or from a half-size card in the middle when there is
        // none, and reaches its resting place at 62% of the reveal.
        const QRect from = revealOrigin.isValid() ? revealOrigin : QRect(c.x() - width / 4, c.y() - 16, width / 2, 33);
        const auto lerp = [e](int a, int b) { return int(std::trunc(a + (b - a) * e)); };
        card = QRect(lerp(from.x(), card.x()), lerp(from.y(), card.y()), std::max(2, lerp(from.width(), card.width())),
                     std::max(2, lerp(from.height(), card.height())));
        painter.setOpacity(0.25 + 0.75 * e);
    }
    drawBox(painter, card, 2, colours.shadow2, colours.surface2);
    outline(painter, card, palette.accent);

    QFont rowFont = companyFont(painter, 8, QFont::Normal);
    QFont cardFont = rowFont;
    cardFont.setPointSize(9);
    cardFont.setBold(true);
    const QFontMetrics rowMetrics(rowFont);

    // The card's 66 px hold three lines by fixed insets: 18 px from 4, 16 px from 24 and 20 px
    // from 42. Changing the card's height means changing all three.
    const QRect line1 = card.adjusted(8, 4, -8, -44);
    QString title = symbol;
    if (focused)
        title = splitLegalForm(focusName).first;
    else if (last > 0)
        title += QStringLiteral("   %1").arg(QString::number(last, 'f', 2));
    painter.setFont(cardFont);
    painter.setPen(focused ? palette.accent : palette.textPrimary);
    drawText(painter, line1, Qt::AlignVCenter | Qt::AlignLeft,
                     rowMetrics.elidedText(title, Qt::ElideRight, std::max(0, width - 90)));
    if (focused) {
        painter.setFont(rowFont);
        painter.setPen(palette.textDim);
        drawText(painter, line1, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("ESC \u21a9"));
    } else if (hasChangePct) {
        painter.setPen(change_pct >= 0 ? palette.positive : palette.negative);
        // The format always writes a sign, and the ASCII hyphen is then replaced by a true minus:
        // -1.5 is shown as "−1.50%".
        drawText(painter, line1, Qt::AlignVCenter | Qt::AlignRight,
                         QString::asprintf("%+.2f%%", change_pct).replace(QLatin1Char('-'), QChar(0x2212)));
    }

    QString second = name;
    QStringList third;
    if (focused) {
        // The full name stands in unless the entity is found in the list; then its jurisdiction
        // and, if it has one, its legal form replace it.
        second = focusName;
        for (const BlueprintSubsidiary& subsidiary : subsidiaries) {
            if (subsidiary.name != focusName)
                continue;
            const QString form = splitLegalForm(focusName).second;
            second = subsidiary.jurisdiction + (form.isEmpty() ? QString() : QStringLiteral("  \u00b7  ") + form);
            break;
        }
        third.append(translate(QStringLiteral("filed subsidiary of %1")).arg(name.isEmpty() ? symbol : name));
    } else {
        // A negative share means that none is known and leaves the entry out; zero is shown.
        if (institutions_pct >= 0)
            third.append(translate(QStringLiteral("inst %1%")).arg(QString::number(institutions_pct, 'f', 1)));
        if (insiders_pct >= 0)
            third.append(translate(QStringLiteral("insiders %1%")).arg(QString::number(insiders_pct, 'f', 1)));
        if (!subsidiaries.isEmpty())
            third.append(subsidiariesText(subsidiaries.size()));
    }
    painter.setFont(rowFont);
    painter.setPen(palette.textMuted);
    drawText(painter, card.adjusted(8, 24, -8, -26), Qt::AlignVCenter | Qt::AlignLeft,
                     rowMetrics.elidedText(second, Qt::ElideRight, width - 16));
    painter.setPen(palette.textDim);
    drawText(painter, card.adjusted(8, 42, -8, -4), Qt::AlignVCenter | Qt::AlignLeft,
                     rowMetrics.elidedText(third.join(QStringLiteral("  \u00b7  ")), Qt::ElideRight, width - 16));
}

void CorporateBlueprintWindow::paintHoverCard(QPainter& painter)
{
    // The hover index outlasts a paint while the hit areas are rebuilt, so it is checked against
    // the present list first.
    if (hoverIndex < 0 || hoverIndex >= hitAreas.size() || hitAreas[hoverIndex].hoverLines.isEmpty())
        return;
    const UiPalette& palette = uiPalette();
    const CorporateBlueprintColors& colours = corporateBlueprintColors();
    const HitArea& area = hitAreas[hoverIndex];
    QFont rowFont = companyFont(painter, 8, QFont::Normal);
    const QFontMetrics metrics(rowFont);
    int widest = 0;
    for (const QString& line : area.hoverLines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int width = std::min(mapRect.width() - 8, widest + 16);
    // Lines are 14 px high with 6 px above and below: five lines make a card of 82 px.
    const int height = 14 * int(area.hoverLines.size()) + 12;
    int x = area.rect.left();
    // The right edge is corrected before the left, so that the card's start stays visible if both
    // cannot be met.
    if (x + width > mapRect.right() - 4)
        x = mapRect.right() - 4 - width;
    if (x < mapRect.left() + 4)
        x = mapRect.left() + 4;
    int y = area.rect.bottom() + 6;
    // A card that would run past the bottom flips above its row. If it does not fit there either,
    // it is held at the map's top and may cover the row.
    if (y + height > mapRect.bottom() - 2)
        y = area.rect.top() - 6 - height;
    if (y < mapRect.top() + 2)
        y = mapRect.top() + 2;
    const QRect card(x, y, width, height);
    drawBox(painter, card, 3, colours.shadow3, colours.surface3);
    outline(painter, card, palette.accent);
    painter.setFont(rowFont);
    for (int k = 0; k < int(area.hoverLines.size()); ++k) {
        const QString& line = area.hoverLines[k];
        // The first line is the heading. A click hint is recognised by its leading arrow, so a
        // translation must keep the arrow in front to get the accent colour.
        painter.setPen(k == 0 ? palette.textPrimary
                              : line.startsWith(QStringLiteral("\u2192")) ? palette.accent : palette.textMuted);
        drawText(painter, QRect(x + 8, y + 6 + 14 * k, width - 16, 14), Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(line, Qt::ElideRight, width - 16));
    }
}

QString subsidiariesText(qsizetype count)
{
    // The noun form follows the count through the translation: 1 reads "1 subsidiary" in English
    // and 12 reads "12 subsidiaries".
    return translateCount(QStringLiteral("%1 subsidiary"), QStringLiteral("%1 subsidiaries"), count);
}

} // namespace veltrane
