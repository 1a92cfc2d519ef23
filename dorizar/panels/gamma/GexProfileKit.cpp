/*
 * Turns strike rows, level histories and prices into the pixels, texts and painted marks of a
 * gamma profile. A GexPlotFrame carries the plot rectangle, price range and value scale; the
 * mapping and drawing functions read it, so one paint must keep one frame for bars, lines and
 * labels to line up. Level history passes through consensusLevels, whose result goes with the same
 * points to consensusRuns. Boxes from spreadLevelLabels fit the `placed` argument of
 * drawLabelledLevelLine. Nothing is remembered between calls.
 */
#include "panels/gamma/GexProfileKit.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

// Vanna and charm are single signed numbers, so one leg takes the value and the other stays 0. Put
// open interest is negated to point left of the centre: 300 calls and 500 puts give legs 300 and
// -500, net -200. Modes without a case fall back to the gamma fields.
GexLegs gexLegsFor(const GexStrike& row, int viewMode)
{
    switch (viewMode) {
    case kGexViewDelta:
        return {row.callDex, row.putDex, row.netDex, row.callDexVol, row.putDexVol, row.netDexVol};
    case kGexViewOpenInterest: return {row.callOi, -row.putOi, row.callOi - row.putOi, 0, 0, 0};
    case kGexViewVanna:
        return {row.vanna > 0 ? row.vanna : 0.0, row.vanna < 0 ? row.vanna : 0.0, row.vanna, 0, 0, 0};
    case kGexViewCharm:
        return {row.charm > 0 ? row.charm : 0.0, row.charm < 0 ? row.charm : 0.0, row.charm, 0, 0, 0};
    default:
        return {row.callGex, row.putGex, row.netGex, row.callGexVol, row.putGexVol, row.netGexVol};
    }
}

// Pixel y grows downwards, so `high` lands on the plot's top. With range 100 to 200 and a 400 px
// plot, 175 lies 100 px below the top. The range must not be empty, and prices outside it are not
// clamped.
double priceToY(const GexPlotFrame& frame, double price)
{
    return frame.plot.top() + (frame.high - price) / (frame.high - frame.low) * frame.plot.height();
}

// A value equal to `scale` lands 46% of the plot width from the centre, leaving 4% free at each
// side. The factor must match divergingBarLength, or marks and bar ends drift apart.
double valueToX(const GexPlotFrame& frame, double value)
{
    return frame.centreX() + value / frame.scale * (frame.plot.width() * 0.46);
}

// Without a valid session the start and end are not divided by, and every time collapses onto the
// right edge.
double timeToX(const GexPlotFrame& frame, double timeMs)
{
    if (!frame.sessionValid)
        return frame.rightEdge();
    return frame.plot.left() +
           (timeMs - frame.sessionStartMs) / (frame.sessionEndMs - frame.sessionStartMs) * frame.plot.width();
}

double barLength(const GexPlotFrame& frame, double value)
{
    if (value == 0.0)
        return 0.0;
    // The floor keeps tiny non-zero values visible; a value equal to `scale` fills 92% of the
    // width.
    return std::max(1.2, std::abs(value) / frame.scale * frame.plot.width() * 0.92);
}

double divergingBarLength(const GexPlotFrame& frame, double value)
{
    if (value == 0.0)
        return 0.0;
    return std::max(1.2, std::abs(value) / frame.scale * frame.plot.width() * 0.46);
}

// `y` is the bar's middle, and `alpha` replaces whatever alpha the colour had. Negative bars start
// at the centre less their length, so the rectangle's width stays positive.
void drawDivergingBar(QPainter& painter, const GexPlotFrame& frame, double value, double y, double thickness,
                      QColor colour, double alpha)
{
    const double length = divergingBarLength(frame, value);
    if (length <= 0.0)
        return;
    colour.setAlphaF(float(alpha));
    const double x = value >= 0.0 ? frame.centreX() : frame.centreX() - length;
    painter.fillRect(QRectF(x, y - thickness / 2.0, length, thickness), colour);
}

// Magnitudes are compared, not signed values: 300 and -500 become -500 and 300. Equal lengths keep
// their order.
void orderLegPair(double& first, double& second)
{
    if (std::abs(second) > std::abs(first))
        std::swap(first, second);
}

bool axisLabelFits(const GexPlotFrame& frame, double x, double textWidth, double captionWidth)
{
    if (!(captionWidth > 0.0))
        return true;
    // With the right edge at 600 and an 80 px caption the limit is 514, so a 40 px label fits up
    // to x = 494.
    const double limit = frame.rightEdge() - 4.0 - captionWidth - 2.0;
    return x + textWidth / 2.0 <= limit;
}

// The locale is fixed, so separators do not follow the user's system.
QString gexFixedText(double value, int decimals)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', decimals);
}

QString gexCompactText(double value)
{
    return dense::formatCount(value);
}

QString gexAxisTickText(double value)
{
    const QString magnitude = dense::formatCount(std::abs(value));
    return value < 0.0 ? QStringLiteral("\u2212") + magnitude : magnitude;
}

// The first step whose limit reaches `minutes` wins, so the table must stay ascending. 7 minutes
// takes the 10 step, and anything above 15 takes the closing colour. Both themes fade towards
// their background with age.
QColor priorAgeColour(int minutes)
{
    struct Step {
        int upTo;
        QColor light;
        QColor dark;
    };
    static const Step steps[] = {
        {1, QColor(29, 78, 216), QColor(242, 247, 255)},
        {5, QColor(59, 111, 214), QColor(201, 220, 245)},
        {10, QColor(107, 146, 224), QColor(156, 188, 233)},
        {15, QColor(157, 184, 234), QColor(112, 153, 217)},
    };
    const bool light = isLightTheme();
    for (const Step& step : steps) {
        if (minutes <= step.upTo)
            return light ? step.light : step.dark;
    }
    return light ? QColor(195, 211, 242) : QColor(74, 120, 196);
}

// Edges lie midway to the neighbouring spots, so adjacent rows meet without a gap. The outer rows
// mirror their only neighbour's distance: for spots 100, 110, 130, row 0 spans 95 to 105 and row 2
// spans 120 to 140. An index out of range or fewer than two spots gives {0, 0}.
std::pair<double, double> projectionRowBand(const GexPlotFrame& frame, const QList<double>& spots, int i)
{
    const qsizetype n = spots.size();
    if (n < 2 || i < 0 || i >= n)
        return {0.0, 0.0};
    const double below = i > 0 ? spots[i - 1] : spots[0] - (spots[1] - spots[0]);
    const double above = i + 1 < n ? spots[i + 1] : spots[n - 1] + (spots[n - 1] - spots[n - 2]);
    return {priceToY(frame, (spots[i] + above) / 2.0), priceToY(frame, (spots[i] + below) / 2.0)};
}

// Sorts its own copy, so the caller's list keeps its order. Rows with equal strikes may come out
// in either order.
QList<GexStrike> sortedStrikeRows(QList<GexStrike> rows)
{
    std::sort(rows.begin(), rows.end(), [](const GexStrike& a, const GexStrike& b) { return a.strike < b.strike; });
    return rows;
}

QString gexMagnitudeText(double value, bool withSign)
{
    const double magnitude = std::abs(value);
    // Decimals are chosen before rounding, so 999.999 still gets two and reads 1,000.00.
    const int decimals = magnitude >= 1000 ? 0 : (magnitude >= 1 ? 2 : 4);
    const QString text = QLocale(QLocale::English, QLocale::UnitedStates).toString(magnitude, 'f', decimals);
    if (!withSign || value == 0)
        return text;
    return (value < 0 ? QStringLiteral("−") : QStringLiteral("+")) + text;
}

QTimeZone gexNewYorkZone()
{
    const QTimeZone zone("America/New_York");
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

// The zone follows daylight saving, so 09:30 in New York is 570 all year. Fractions of a
// millisecond are dropped.
int newYorkMinuteOfDay(double timeMs)
{
    const QTime time = QDateTime::fromMSecsSinceEpoch(qint64(timeMs), gexNewYorkZone()).time();
    return time.hour() * 60 + time.minute();
}

double levelsAxisStart(double t0, double t1, const QList<GexWallTrailPoint>& trail)
{
    if (!(t0 < t1))
        return t0;
    const QTimeZone zone = gexNewYorkZone();
    const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(t1), zone).date();
    const double sessionStart = double(QDateTime(day, QTime(8, 0), zone).toMSecsSinceEpoch());
    // Counts over the whole trail, so its points need not be in time order.
    const auto after = std::count_if(trail.begin(), trail.end(),
                                     [sessionStart](const GexWallTrailPoint& point) { return point.t >= sessionStart; });
    constexpr double kSixHoursMs = 21600000.0;
    // With three points since 08:00 and t1 at 08:03, the axis starts at 02:03, or at t0 if that is
    // later. Neither branch reaches back before t0.
    return after < 5 ? std::max(t0, t1 - kSixHoursMs) : std::max(t0, sessionStart);
}

// Expects the trail in time order, since each later match overwrites `last`. Only the minute of
// day is tested, not the date, and 0 marks a start not yet found.
std::pair<double, double> regularSessionSpan(const QList<QPointF>& spotTrail)
{
    double first = 0.0, last = 0.0;
    for (const QPointF& point : spotTrail) {
        const int minute = newYorkMinuteOfDay(point.x());
        if (minute < 570 || minute > 959)
            continue;
        if (first == 0.0)
            first = point.x();
        last = point.x();
    }
    return {first, last};
}

double snapToStep(double value, double step)
{
    // A step of 0, below 0 or NaN leaves the value as it is. With step 5, 5872.4 becomes 5870 and
    // 5872.5 becomes 5875.
    if (!(step > 0))
        return value;
    return std::round(value / step) * step;
}

// Values are matched by exact equality, so near-equal levels count as one only if snapped first,
// as snapToStep does. The window looks back only, so later points never alter an earlier result,
// and the first 14 points use shorter windows.
QList<double> consensusLevels(const QList<GexSeriesPoint>& points)
{
    constexpr qsizetype kWindow = 15;
    QList<double> consensus;
    consensus.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        const qsizetype from = std::max<qsizetype>(0, i - (kWindow - 1));
        double best = points[from].value;
        int bestCount = 0;
        for (qsizetype c = from; c <= i; ++c) {
            int count = 0;
            for (qsizetype k = from; k <= i; ++k)
                count += points[k].value == points[c].value;
            // Strictly greater keeps the earlier value on a tie: after 10, 10, 20, 20 the result
            // is still 10, and a third 20 turns it.
            if (count > bestCount) {
                best = points[c].value;
                bestCount = count;
            }
        }
        consensus.append(best);
    }
    return consensus;
}

// Both lists are read by the same index, and the longer one's tail is ignored. Points must be in
// time order.
QList<GexConsensusRun> consensusRuns(const QList<GexSeriesPoint>& points, const QList<double>& consensus)
{
    constexpr double kGapMs = 300000.0;
    QList<GexConsensusRun> runs;
    const qsizetype n = std::min(points.size(), consensus.size());
    if (n == 0)
        return runs;
    GexConsensusRun open{consensus[0], points[0].t, points[0].t};
    for (qsizetype i = 1; i < n; ++i) {
        // The gap is measured from the run's latest point, not its start, so a run may last for
        // hours. A level seen once gives a run with equal start and end.
        if (consensus[i] == open.level && points[i].t - open.endMs <= kGapMs) {
            open.endMs = points[i].t;
            continue;
        }
        runs.append(open);
        open = {consensus[i], points[i].t, points[i].t};
    }
    runs.append(open);
    return runs;
}

QList<double> rollingMedian5(const QList<double>& values)
{
    QList<double> medians;
    medians.reserve(values.size());
    const qsizetype n = values.size();
    for (qsizetype j = 0; j < n; ++j) {
        // The window is cut at both ends of the list, so the first value sees three points and the
        // second four. For an even count the upper middle is taken: 1, 2, 3, 4 gives 3. Raw values
        // are read, never medians already made.
        QList<double> window(values.begin() + std::max<qsizetype>(0, j - 2),
                             values.begin() + std::min<qsizetype>(n - 1, j + 2) + 1);
        std::sort(window.begin(), window.end());
        medians.append(window.at(window.size() / 2));
    }
    return medians;
}

void drawLevelLine(QPainter& painter, const GexPlotFrame& frame, double price, const QColor& colour, double width)
{
    // A price of 0 or less stands for an absent level.
    if (price <= 0 || price < frame.low || price > frame.high)
        return;
    painter.save();
    painter.setPen(QPen(colour, width, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    const double y = priceToY(frame, price);
    painter.drawLine(QPointF(frame.plot.left(), y), QPointF(frame.rightEdge(), y));
    painter.restore();
}

// A price that is absent or off the range returns before `zones` is touched, so no tooltip area
// exists without its line. Font and pen changes are undone on return.
void drawLabelledLevelLine(QPainter& painter, const GexPlotFrame& frame, double price, const QColor& colour,
                           const QString& label, bool solid, QList<QPair<QRectF, QString>>& zones, const QRectF& placed,
                           const QString& term)
{
    if (price <= 0 || price < frame.low || price > frame.high)
        return;
    painter.save();
    QPen pen(colour, solid ? 1.2 : 1.0);
    if (!solid)
        pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    const double y = priceToY(frame, price);
    painter.drawLine(QPointF(frame.plot.left(), y), QPointF(frame.rightEdge(), y));
    QFont font = painter.font();
    font.setPointSizeF(7.2);
    font.setWeight(QFont::Weight(700));
    painter.setFont(font);
    const QRectF box = placed.isEmpty() ? QRectF(frame.plot.left(), int(y) - 13, frame.plot.width() - 54, 12) : placed;
    // A label spread away from its line points back at it.
    if (!placed.isEmpty() && std::abs(placed.bottom() + 1 - y) > 2.5) {
        // A box at the place spreadLevelLabels wishes for ends within a pixel of this test's
        // target and gets no leader. Farther off, a solid elbow runs from the box's middle to the
        // line.
        painter.setPen(QPen(colour, 1.0));
        const double x = placed.right() + 1;
        painter.drawLine(QPointF(x, placed.center().y()), QPointF(x + 5, placed.center().y()));
        painter.drawLine(QPointF(x + 5, placed.center().y()), QPointF(x + 5, y));
        painter.setPen(pen);
    }
    // A placed label may sit over bars or other levels' lines: a backing keeps it legible.
    if (!placed.isEmpty()) {
        // Painted after the lines but before the text, which it would otherwise cover.
        QColor backing = uiPalette().appBackground;
        backing.setAlphaF(0.72f);
        painter.fillRect(placed, backing);
    }
    drawText(painter, box, Qt::AlignRight | Qt::AlignBottom, label);
    zones.append({box, term.isEmpty() ? label.section(QLatin1Char(' '), 0, 0) : term});
    painter.restore();
}

// The painter is left with the chip's text colour as its pen.
void drawToggleChip(QPainter& painter, const QRect& rect, const QString& text, bool on, const QColor& offText)
{
    painter.fillRect(rect, on ? QColor(232, 185, 35) : uiPalette().raisedBackground);
    painter.setPen(on ? QColor(20, 16, 2) : offText);
    drawText(painter, rect, Qt::AlignCenter, text);
}

// Measures with the painter's current font, so set the font used for drawing first. A 30 px word
// with a least width of 34 gives 38.
int toggleChipWidth(const QPainter& painter, const QString& text, int least)
{
    constexpr int kChipPadding = 8;
    return std::max(least, QFontMetrics(painter.font()).horizontalAdvance(text) + kChipPadding);
}

void drawStatsBox(QPainter& painter, const GexPlotFrame& frame, const QList<GexCardRow>& rows, int minimumWidth, int offset,
                  const QColor& outline)
{
    if (rows.isEmpty())
        return;
    // Text without a translation is shown as it came.
    const auto translated = [](const QString& text) {
        const QString t = translateOrEmpty(text);
        return t.isEmpty() ? text : t;
    };
    painter.save();
    QFont font = painter.font();
    font.setPointSizeF(6.6);
    font.setWeight(QFont::Weight(400));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // The copy holds the translated texts, so the strings measured here are the very ones drawn
    // below.
    QList<GexCardRow> shown = rows;
    int labelWidth = 0, valueWidth = 0;
    for (GexCardRow& row : shown) {
        row.label = translated(row.label);
        row.value = translated(row.value);
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(row.label));
        valueWidth = std::max(valueWidth, metrics.horizontalAdvance(row.value));
    }
    // The label column is never under 84 px, and the extra 16 px in the box width cover the
    // margins and the gap between columns. Three rows make a box 41 px high.
    const int L = std::max(84, labelWidth + 6);
    const int W = std::max(minimumWidth, valueWidth + L + 16);
    const QRect box(frame.plot.left() + 8, frame.plot.top() + offset, W, int(shown.size()) * 11 + 8);
    painter.fillRect(box, QColor(5, 6, 10, 216));
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    int y = box.top() + 4;
    for (const GexCardRow& row : std::as_const(shown)) {
        painter.setPen(QColor(138, 146, 156));
        drawText(painter, QRect(box.left() + 6, y, L, 11), Qt::AlignLeft | Qt::AlignVCenter, row.label);
        painter.setPen(row.colour);
        drawText(painter, QRect(box.left() + L + 4, y, W - L - 10, 11), Qt::AlignRight | Qt::AlignVCenter, row.value);
        y += 11;
    }
    painter.restore();
}

QRectF leftOfObstacles(QRectF box, const QList<QRectF>& obstacles, double leftmost)
{
    constexpr double kClearance = 4.0;
    // Each pass clears one obstacle; moving left can meet another, never the same one again.
    for (qsizetype pass = 0; pass <= obstacles.size(); ++pass) {
        const auto hit = std::find_if(obstacles.begin(), obstacles.end(), [&box](const QRectF& o) { return o.intersects(box); });
        if (hit == obstacles.end())
            break;
        box.moveRight(hit->left() - kClearance);
    }
    // The left limit wins over clearance: a box pushed back to it may still touch an obstacle.
    if (box.left() < leftmost)
        box.moveLeft(leftmost);
    return box;
}

// Works on sorted indices, so boxes return in the caller's order. Two 12 px labels for lines at
// 100 and 104 wish for tops 87 and 91, but need 13 px between tops. They merge with a wish sum of
// 87 + 91 - 13 = 165, giving a run top of 82.5 and boxes at 82.5 and 95.5, each moved 4.5 px.
QList<QRectF> spreadLevelLabels(const QList<double>& lineYs, const QList<QSizeF>& sizes, double right, const QRectF& bounds,
                                const QList<QRectF>& obstacles)
{
    constexpr double kGap = 1.0;
    const qsizetype n = std::min(lineYs.size(), sizes.size());
    QList<qsizetype> order(n);
    for (qsizetype i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&lineYs](qsizetype a, qsizetype b) { return lineYs[a] < lineYs[b]; });
    // Runs of touching boxes, each placed as a block round the mean of its boxes' wishes and
    // kept inside the bounds; a run that then meets the one above joins it.
    struct Run {
        qsizetype first;
        qsizetype count;
        double height;  // of the whole run, gaps included
        double wishSum; // each box's wished top less its offset in the run
        double top;
    };
    QList<Run> runs;
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype i = order[k];
        const double h = sizes[i].height();
        const double wish = std::floor(lineYs[i]) - 1 - h;
        runs.append({k, 1, h, wish, wish});
        for (;;) {
            Run& last = runs.last();
            // The inner maximum keeps the upper limit from falling below the lower one, which
            // std::clamp requires. A run taller than the bounds starts at their top and runs past
            // the bottom.
            last.top = std::clamp(last.wishSum / double(last.count), bounds.top(), std::max(bounds.top(), bounds.bottom() - last.height));
            if (runs.size() < 2)
                break;
            Run& above = runs[runs.size() - 2];
            if (above.top + above.height + kGap <= last.top)
                break;
            // The lower run's boxes now sit this much deeper in the joined run, so each of their
            // wishes shrinks by it. The loop then repeats, as the grown run may have reached the
            // next one above.
            const double offset = above.height + kGap;
            above.wishSum += last.wishSum - offset * double(last.count);
            above.count += last.count;
            above.height += kGap + last.height;
            runs.removeLast();
        }
    }
    QList<QRectF> boxes(n);
    for (const Run& run : std::as_const(runs)) {
        double top = run.top;
        for (qsizetype k = run.first; k < run.first + run.count; ++k) {
            const qsizetype i = order[k];
            const QRectF box(right - sizes[i].width(), top, sizes[i].width(), sizes[i].height());
            // Only x changes here, so the vertical spacing that keeps labels apart survives.
            boxes[i] = leftOfObstacles(box, obstacles, bounds.left());
            top += sizes[i].height() + kGap;
        }
    }
    return boxes;
}

// Tags are only pushed down, and a push carries on to the next: 100, 105, 120 becomes 100, 116,
// 132. The result is in sorted order, not the caller's, and has no lower bound.
QList<double> stackPriceTags(QList<double> ys)
{
    std::sort(ys.begin(), ys.end());
    for (qsizetype i = 1; i < ys.size(); ++i)
        ys[i] = std::max(ys[i], ys[i - 1] + 16);
    return ys;
}

QString projectionHorizonLabel(int minutes)
{
    // Must come before the minutes test, which would turn 0 into "+0m".
    if (minutes == 0)
        return translate(QStringLiteral("NOW"));
    if (minutes < 60)
        return QStringLiteral("+%1m").arg(minutes);
    if (minutes % 60 == 0)
        return QStringLiteral("+%1h").arg(minutes / 60);
    return QStringLiteral("+%1h%2").arg(QString::number(minutes / 60), QString::number(minutes % 60));
}

} // namespace veltrane
