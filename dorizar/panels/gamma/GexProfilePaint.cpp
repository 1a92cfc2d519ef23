// One frame of the gamma profile panel: header and status chips, then the plot of the
// current view (price range, grid, bars, levels, spot, control chips) or the waiting
// notice. The paint also leaves the hit rectangles and hover zones input relies on.
#include "panels/gamma/GexProfileWindow.h"

#include "dom/DomHeaderStrip.h"
#include "charts/ChartPaint.h"
#include "dom/DomPalette.h"
#include "panels/gamma/GexProfileKit.h"
#include "settings/DisplayZone.h"
#include "ui/PaintedText.h"
#include "ui/PlotFrame.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Widths below this take the narrow layout: 699 is narrow and 700 is wide. The title line, value
// axis, margin tags, stats box, footer line and scrub bar belong to the wide layout, and so does
// stored history, because paintContent puts this test into f.history too.
constexpr int kNarrowBelow = 700;
// Starting value for the two bar maxima in paintContent. It keeps the divisions by them away from
// zero, and a volume maximum still equal to it means that no visible strike has volume, which
// turns off both the volume rescaling and the axis caption.
constexpr double kMinScale = 0.000000001;
constexpr char kTitle[] = "GAMMA STREAM";
constexpr char kAwaiting[] = "AWAITING GAMMA";
constexpr char kRefreshHint[] = "Dealer positioning refreshes about every minute";

// How one kind of level is written and coloured. The label holds a short code, a space and %1 for
// the price. levelTerm cuts at that space, so a new label has to keep this shape. A null sense
// means that the label is translated by its own text.
struct LevelStyle {
    const char* label;
    QColor colour;
    // The walls' own rows: a plain CALL or PUT reads as the option, or as bullish and bearish.
    const char* sense = nullptr;
};
// Kinds 0..8: call wall, put wall, flip, max pain, vol trigger, EM+, EM−, vanna, charm.
const LevelStyle kLevelStyles[9] = {
    {"CALL %1", QColor(143, 180, 246), "CALL %1 (call wall)"}, {"PUT %1", QColor(240, 138, 138), "PUT %1 (put wall)"},
    {"0Γ %1", QColor(232, 185, 35)},
    {"MP %1", QColor(160, 165, 170)},   {"VT %1", QColor(200, 176, 80)},   {"EM+ %1", QColor(111, 191, 184)},
    {"EM− %1", QColor(111, 191, 184)},  {"VAN %1", QColor(176, 138, 224)}, {"CHM %1", QColor(217, 179, 107)},
};

// The level's code as the glossary knows it, whatever its label reads in the language shown.
QString levelTerm(int kind)
{
    // Takes the untranslated label up to its first space, so "EM+ %1" gives "EM+" and "CALL %1"
    // gives "CALL". The kind indexes the table directly and has to lie within 0 to 8.
    return QString::fromUtf8(kLevelStyles[kind].label).section(QLatin1Char(' '), 0, 0);
}

QString levelText(int kind, const QString& price)
{
    // A sense is set for the two walls. They go through the keyed lookup, which lets a translation
    // tell the wall from the option. The price is filled in after translation, so a translated
    // label needs its own %1.
    const char* sense = kLevelStyles[kind].sense;
    const QString label = sense ? translateKeyed(QString::fromUtf8(kLevelStyles[kind].label), QString::fromUtf8(sense))
                                : translateUtf8(kLevelStyles[kind].label);
    return label.arg(price);
}

QColor argb(uint32_t value)
{
    // The theme keeps colours as 0xAARRGGBB integers. fromRgba reads the alpha byte, whereas
    // constructing a QColor straight from such an integer would ignore it and make the colour
    // opaque.
    return QColor::fromRgba(value);
}

QString priceText(double value, int decimals)
{
    // The locale is fixed to US English, so prices look alike whatever the system language: 5432.5
    // with two decimals becomes "5,432.50", with a comma between the thousands.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', decimals);
}

QString clockText(int64_t ms)
{
    // Milliseconds are read as UTC first and then moved to the display zone, so every clock text
    // in the panel agrees with the zone label printed beside it in the footer and the as-of text.
    return toDisplayTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)).toString(QStringLiteral("HH:mm"));
}

QString signedCount(double value)
{
    // The sign is written by hand and the count formatter gets the magnitude. That gives the
    // typographic minus instead of a hyphen and puts a plus before positive values. Zero counts as
    // positive and also gets the plus.
    return (value < 0 ? QStringLiteral("−") : QStringLiteral("+")) + dense::formatCount(std::abs(value));
}

QFont sized(const QFont& base, double points, int weight = QFont::Normal)
{
    // Works on a copy, so the family and other traits of the base font carry over. The weight is
    // set on every call, which means a bold base font does not leak into text that asked for no
    // weight.
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Values settled once at the start of paintContent and read by its later steps. The named prices
// are indexed by level type, in the same order as kLevelStyles, and 0 there means that the level
// is missing. A displaySpot of 0 likewise means that no price is known.
struct PaintFrame {
    int width = 0;
    int height = 0;
    bool wide = false;
    bool history = false;
    double displaySpot = 0.0;
    int decimals = 0;
    std::array<double, 9> named{};
    bool asOfValid = false;
    int64_t asOfMs = 0;
};

QColor withAlpha(QColor colour, double alpha)
{
    // Sets the opacity outright and does not multiply it into what the colour already had, so
    // callers pass the final value.
    colour.setAlphaF(float(alpha));
    return colour;
}

// The value ticks along the plot's top edge, with the volume bars' own scale captioned at
// the right when they are drawn (`volumeScale` above 0); labels keep clear of the caption.
void drawTopValueAxis(QPainter& painter, const GexPlotFrame& frame, const QFont& baseFont, bool centred,
                      double volumeScale, const QColor& dimmed, const QColor& tickColour)
{
    // The five ticks are fractions of frame.scale, which paintContent has to set first. A centred
    // axis runs from minus to plus the scale over 46% of the width on either side; a left-based
    // one runs from zero over 92%. On a plot 1000 px wide that is 460 px each way, or 920 px from
    // the left edge.
    const QRect plot = frame.plot;
    const double top = plot.top();
    painter.setFont(sized(baseFont, 6.6));
    const QFontMetricsF metrics(painter.font());
    double captionWidth = 0.0;
    painter.setPen(dimmed);
    // With no volume scale the caption width stays 0, so axisLabelFits is told of no caption and
    // the tick labels may use the whole edge.
    if (volumeScale > 0.0) {
        const QString caption = translate(QStringLiteral("VOL scale %1")).arg(dense::formatCount(volumeScale));
        captionWidth = metrics.horizontalAdvance(caption);
        drawText(painter, QRectF(frame.rightEdge() - 150, top - 15, 146, 10), Qt::AlignRight | Qt::AlignBottom, caption);
    }
    static constexpr double kCentredTicks[] = {-1.0, -0.5, 0.0, 0.5, 1.0};
    static constexpr double kLeftTicks[] = {0.0, 0.25, 0.5, 0.75, 1.0};
    for (int i = 0; i < 5; ++i) {
        const double fraction = centred ? kCentredTicks[i] : kLeftTicks[i];
        const double x = centred ? frame.centreX() + fraction * plot.width() * 0.46 : plot.left() + plot.width() * fraction * 0.92;
        painter.setPen(QPen(tickColour, 1));
        painter.drawLine(QPointF(x, top - 4), QPointF(x, top));
        const QString label = gexAxisTickText(fraction * frame.scale);
        // The tick mark has been drawn by now, so a label without room disappears while its mark
        // stays and the spacing can still be read.
        if (!axisLabelFits(frame, x, metrics.horizontalAdvance(label), captionWidth))
            continue;
        painter.setPen(dimmed);
        drawText(painter, QRectF(x - 26, top - 15, 52, 10), Qt::AlignHCenter | Qt::AlignBottom, label);
    }
    if (centred) {
        painter.setPen(QPen(isLightTheme() ? uiPalette().hairline : QColor(36, 40, 48), 1));
        painter.drawLine(QPointF(frame.centreX(), top), QPointF(frame.centreX(), plot.bottom()));
    }
}

// Draws the polyline gathered so far when it has more than one point, then starts afresh.
void flushPolyline(QPainter& painter, QPolygonF& line)
{
    if (line.size() > 1)
        painter.drawPolyline(line);
    // Cleared even when nothing was drawn. A lone point between two breaks is therefore dropped,
    // and is not joined to the run that follows.
    line.clear();
}

// The open run of a consensus line, at least 2.5 px long, when its level is on the plot.
void finishConsensusSegment(QPainter& painter, const GexPlotFrame& frame, const GexConsensusRun& run)
{
    // The whole run sits at one price, so it is either fully on the plot or fully off it. This
    // test stands in for a clip region, which the level history does not set.
    if (run.level < frame.low || run.level > frame.high)
        return;
    const double y = priceToY(frame, run.level);
    const double x0 = timeToX(frame, run.startMs);
    // A run seen in a single cycle starts and ends at the same time and would have no length. The
    // minimum makes it visible: a run at x = 300 is drawn from 300 to 302.5.
    const double x1 = std::max(timeToX(frame, run.endMs), x0 + 2.5);
    painter.drawLine(QPointF(x0, y), QPointF(x1, y));
}

// One wall series of the level history: raw dots at the snapped values, then the
// consensus step line over them.
void drawConsensusMajor(QPainter& painter, const GexPlotFrame& frame, const QList<GexSeriesPoint>& points,
                        const QColor& colour, double width)
{
    // The consensus helpers below are called with at least one point because an empty series
    // leaves here.
    if (points.isEmpty())
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(colour, 0.3));
    for (const GexSeriesPoint& point : points)
        if (point.value >= frame.low && point.value <= frame.high)
            painter.drawEllipse(QPointF(timeToX(frame, point.t), priceToY(frame, point.value)), 1.1, 1.1);
    painter.setBrush(Qt::NoBrush);
    QPen pen(withAlpha(colour, 0.9), width, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
    painter.setPen(pen);
    // The same points go in twice: first to find the consensus level, then with those levels to be
    // grouped into runs. Each run becomes one horizontal segment and nothing is drawn between
    // runs, so a change of level shows as a jump.
    for (const GexConsensusRun& run : consensusRuns(points, consensusLevels(points)))
        finishConsensusSegment(painter, frame, run);
}

// The first row at exactly that strike; null when none.
template <typename Row>
const Row* rowAtStrike(const QList<Row>& rows, double strike)
{
    // The comparison is exact, so the strike passed in must be a value taken from a row, such as
    // the one stored with a hover zone, and not one worked out from a pixel. The returned pointer
    // leads into the list and lasts only as long as the list is left unchanged.
    const auto it = std::find_if(rows.begin(), rows.end(), [strike](const Row& row) { return row.strike == strike; });
    return it == rows.end() ? nullptr : &*it;
}

QString signedCountText(double value)
{
    return (value < 0 ? QStringLiteral("−") : QStringLiteral("+")) + dense::formatCount(std::abs(value));
}

} // namespace

void GexProfileWindow::drawLevelHistory(QPainter& painter, const GexPlotFrame& frame) const
{
    // Without a valid time axis there is no way to turn a cycle's time into an x position.
    // paintContent settles the axis members before it calls this.
    if (!timeAxisValid || wallTrail.isEmpty())
        return;
    painter.save();
    const double step = strikeStep();
    // Builds one series from the chosen member of the trail points. Cycles outside the axis are
    // dropped, and so are values of 0 or less, which stand for a missing level. The rest are
    // snapped to the strike step, so small wobbles do not count as separate levels in the
    // consensus.
    const auto series = [&](double GexWallTrailPoint::*member) {
        QList<GexSeriesPoint> points;
        for (const GexWallTrailPoint& point : wallTrail)
            if (point.t >= timeAxisStartMs && point.t <= timeAxisEndMs && point.*member > 0)
                points.append({point.t, snapToStep(point.*member, step)});
        return points;
    };
    // The first pair of walls is drawn heavier, at 2.0, and the volume walls thinner and brighter
    // at 1.4, after them. Where both sit at the same price the thin line therefore shows on top of
    // the thick one.
    drawConsensusMajor(painter, frame, series(&GexWallTrailPoint::callWall), uiPalette().positive, 2.0);
    drawConsensusMajor(painter, frame, series(&GexWallTrailPoint::putWall), uiPalette().negative, 2.0);
    drawConsensusMajor(painter, frame, series(&GexWallTrailPoint::callWallVol), QColor(108, 178, 255), 1.4);
    drawConsensusMajor(painter, frame, series(&GexWallTrailPoint::putWallVol), QColor(255, 108, 122), 1.4);

    const QColor amber(232, 185, 35);
    // Zero gamma is not snapped to strikes like the walls. Its raw values are kept with their
    // times in two parallel lists, and the line is smoothed with a median.
    QList<double> times, values;
    for (const GexWallTrailPoint& point : wallTrail)
        if (point.t >= timeAxisStartMs && point.t <= timeAxisEndMs && point.zeroGamma > 0) {
            times.append(point.t);
            values.append(point.zeroGamma);
        }
    const auto inRange = [&frame](double v) { return v >= frame.low && v <= frame.high; };
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(amber, 0.26));
    for (qsizetype i = 0; i < values.size(); ++i)
        if (inRange(values[i]))
            painter.drawEllipse(QPointF(timeToX(frame, times[i]), priceToY(frame, values[i])), 1.0, 1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(amber, 0.9), 1.3));
    // The loop below pairs medians[i] with times[i], so the median helper has to give one value
    // for each input, in the same order. Raw dots and smoothed line are tested against the price
    // range separately, because a median can be on the plot where the raw value is not.
    const QList<double> medians = rollingMedian5(values);
    QPolygonF line;
    double previous = 0.0;
    for (qsizetype i = 0; i < medians.size(); ++i) {
        // A median off the plot ends the current piece, so the line stops there and starts again
        // at the next visible point, with no stroke across the part that was left out.
        if (!inRange(medians[i])) {
            flushPolyline(painter, line);
            continue;
        }
        // More than five minutes between two points counts as a gap in the data. Points at 10:00
        // and 10:05 are joined; 10:00 and 10:06 are not. The earlier time is consulted only while
        // the line has a point, so its starting value of 0 does no harm.
        if (!line.isEmpty() && times[i] - previous > 300000)
            flushPolyline(painter, line);
        line << QPointF(timeToX(frame, times[i]), priceToY(frame, medians[i]));
        previous = times[i];
    }
    flushPolyline(painter, line);
    painter.restore();
}

void GexProfileWindow::drawPositioningBars(QPainter& painter, const GexPlotFrame& frame, bool wide, const QFont& baseFont)
{
    const QRect& plot = frame.plot;
    const auto inRange = [&frame](double p) { return p >= frame.low && p <= frame.high; };
    // The scale comes from the visible strikes alone, so the longest visible bar fills its side
    // and panning or zooming rescales the rest.
    double maxAbs = 0.0;
    int rowsInRange = 0;
    for (const GexPositioningStrike& row : positioning.strikes)
        if (inRange(row.strike)) {
            maxAbs = std::max(maxAbs, std::abs(row.netSigned));
            ++rowsInRange;
        }
    // This also covers a book whose visible rows are all zero, where the division by maxAbs in xOf
    // would have no meaning. No hover zones are added in that case.
    if (positioning.strikes.isEmpty() || maxAbs == 0.0) {
        painter.setPen(QColor(112, 118, 128));
        drawText(painter, plot, Qt::AlignCenter, translate(QStringLiteral("Positioning est. pending\nbuilds during equity option hours")));
        return;
    }
    const double centre = frame.centreX();
    // Maps a signed value to x around the centre line. With a plot 1000 px wide and a largest
    // value of 400, a row of -200 ends 230 px left of the centre, which is half of the 460 px
    // available.
    const auto xOf = [&](double v) { return centre + v / maxAbs * plot.width() * 0.46; };
    painter.save();
    if (wide) {
        painter.setFont(sized(baseFont, 6.6));
        for (double v : {-maxAbs, -maxAbs / 2, 0.0, maxAbs / 2, maxAbs}) {
            const double x = xOf(v);
            painter.setPen(QPen(argb(theme.borderStrong), 1));
            painter.drawLine(QPointF(x, plot.top() - 4), QPointF(x, plot.top()));
            const QString label = v == 0.0 ? QStringLiteral("0")
                                           : (v < 0 ? QStringLiteral("−") : QString()) + dense::formatCount(std::abs(v));
            painter.setPen(argb(theme.fgDimmed));
            drawText(painter, QRectF(x - 26, plot.top() - 15, 52, 10), Qt::AlignHCenter | Qt::AlignBottom, label);
        }
        painter.setPen(QPen(isLightTheme() ? uiPalette().border : QColor(34, 40, 50), 1));
        painter.drawLine(QPointF(centre, plot.top()), QPointF(centre, plot.bottom()));
    }
    // Thickness follows the room per visible row. At 600 px and 60 rows the share is 10 px: the
    // bar would be 6.2 and is held to 5.0, while the hover zone keeps the full 10. Few rows do not
    // give fat bars, and many rows still leave a zone of 4 px to point at.
    const double share = double(plot.height()) / std::max(rowsInRange, 1);
    const double barHeight = std::clamp(share * 0.62, 1.4, 5.0);
    const double rowHeight = std::clamp(share, 4.0, 16.0);
    for (const GexPositioningStrike& row : positioning.strikes) {
        if (!inRange(row.strike))
            continue;
        const double y = priceToY(frame, row.strike);
        // The zone is added before the zero test, so a strike with no net volume can still be
        // hovered although it has no bar. The strike is stored unchanged because the hover card
        // looks its row up by exact value.
        strikeRowZones.append({QRectF(plot.left(), y - rowHeight / 2, plot.width(), rowHeight), row.strike});
        if (row.netSigned == 0)
            continue;
        // Tiny values still get a sliver of 1.2 px, which tells them apart from a strike at
        // exactly zero.
        const double length = std::max(1.2, std::abs(xOf(row.netSigned) - centre));
        const QColor colour = withAlpha(row.netSigned >= 0 ? QColor(108, 178, 255) : QColor(255, 108, 122), 0.9);
        painter.fillRect(QRectF(row.netSigned < 0 ? centre - length : centre, y - barHeight / 2, length, barHeight), colour);
    }
    painter.restore();
}

void GexProfileWindow::drawProjectionGrid(QPainter& painter, const GexPlotFrame& frame, const QFont& baseFont) const
{
    const QRect& plot = frame.plot;
    // A band needs neighbouring axis prices, hence more than one, and the column width is divided
    // by the number of horizons, hence at least one. When this fails, the feed's own refusal text
    // is shown if it gave one, and a general sentence if not.
    const bool drawable = projection.present && projection.spotAxis.size() > 1 && !projection.horizonsMin.isEmpty();
    if (!drawable) {
        drawPlotTitle(painter, QRectF(plot), translate(QStringLiteral("NO PROJECTION")));
        painter.save();
        painter.setFont(sized(baseFont, 8));
        painter.setPen(uiPalette().textDim);
        drawText(painter, QRect(plot.left(), plot.top() + plot.height() / 2 + 14, plot.width(), 14), Qt::AlignHCenter | Qt::AlignTop,
                         projection.refusal.isEmpty()
                             ? translate(QStringLiteral("the gamma feed did not publish a projection for this cycle"))
                             : projection.refusal);
        painter.restore();
        return;
    }
    painter.save();
    const QList<double>& axis = projection.spotAxis;
    const int horizons = int(projection.horizonsMin.size());
    // Each horizon gets an equal column whatever its length in minutes, so the horizontal spacing
    // is not a time scale. Six horizons on 600 px give columns of 100 px.
    const double w = double(plot.width()) / horizons;
    // The peak is taken over the whole grid, including prices outside the view, so a cell keeps
    // its shade while the user zooms or pans. An all-zero grid skips the cells and still gets its
    // column lines and labels.
    double peak = 0.0;
    for (const QList<double>& row : projection.netGex)
        for (double v : row)
            peak = std::max(peak, std::abs(v));
    if (peak > 0) {
        // A band at the rim of a zoomed view can reach past the plot, so the cells are clipped.
        // Clipping is switched off again before the horizon marks, which stand below the plot.
        painter.setClipRect(plot);
        // The bounds of the value table are checked along with those of the axes, so a table with
        // fewer rows or columns leaves cells empty and is not read past its end.
        for (int h = 0; h < horizons && h < projection.netGex.size(); ++h) {
            const QList<double>& row = projection.netGex.at(h);
            for (int i = 0; i < int(axis.size()) && i < int(row.size()); ++i) {
                const double v = row.at(i);
                if (v == 0)
                    continue;
                const auto [y0, y1] = projectionRowBand(frame, axis, i);
                // Opacity runs from 0.1 to 0.9 with the share of the peak, so a weak cell stays
                // visible: a value at half the peak gets 0.5 × 0.8 + 0.1 = 0.5. Exact zeros were
                // skipped above and show the background.
                const QColor colour = withAlpha(v > 0 ? uiPalette().positive : uiPalette().negative,
                                                std::min(1.0, std::abs(v) / peak) * 0.8 + 0.1);
                painter.fillRect(QRectF(plot.left() + h * w, std::min(y0, y1), w, std::abs(y1 - y0)), colour);
            }
        }
        painter.setClipping(false);
    }
    painter.setPen(QPen(argb(theme.borderStrong), 1));
    for (int h = 1; h < horizons; ++h)
        painter.drawLine(QPointF(plot.left() + h * w, plot.bottom()), QPointF(plot.left() + h * w, plot.top()));

    const QColor amber(232, 185, 35);
    // A horizon beyond the end of the flip list reads as 0, which onPlot rejects. Missing flips
    // and flips outside the price range are handled alike: they break the amber line.
    const auto flipAt = [&](int h) { return h < projection.flip.size() ? projection.flip.at(h) : 0.0; };
    const auto onPlot = [&](double price) { return price > 0 && price >= frame.low && price <= frame.high; };
    painter.setPen(QPen(amber, 1.4));
    QPolygonF line;
    for (int h = 0; h < horizons; ++h) {
        if (!onPlot(flipAt(h))) {
            flushPolyline(painter, line);
            continue;
        }
        line << QPointF(plot.left() + (h + 0.5) * w, priceToY(frame, flipAt(h)));
    }
    flushPolyline(painter, line);
    painter.setPen(Qt::NoPen);
    painter.setBrush(amber);
    // The dots repeat the line's points, since a horizon whose neighbours have no visible flip
    // gives a run of one point, which flushPolyline does not draw.
    for (int h = 0; h < horizons; ++h)
        if (onPlot(flipAt(h)))
            painter.drawEllipse(QPointF(plot.left() + (h + 0.5) * w, priceToY(frame, flipAt(h))), 2.4, 2.4);
    painter.setBrush(Qt::NoBrush);

    painter.setFont(sized(baseFont, 8));
    for (int h = 0; h < horizons; ++h) {
        const double x = plot.left() + (h + 0.5) * w;
        painter.setPen(QPen(argb(theme.borderStrong), 1));
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
        painter.setPen(argb(theme.fgDimmed));
        drawText(painter, QRectF(x - w / 2, plot.bottom() + 5, w, 12), Qt::AlignHCenter | Qt::AlignTop,
                         projectionHorizonLabel(projection.horizonsMin.at(h)));
        // In columns under 44 px the count of live contracts is left out, so neighbouring labels
        // do not run together.
        if (w >= 44 && h < projection.liveContracts.size())
            drawText(painter, QRectF(x - w / 2, plot.top() + 2, w, 11), Qt::AlignHCenter | Qt::AlignTop,
                             translate(QStringLiteral("%1 live")).arg(projection.liveContracts.at(h)));
        // The share is a fraction and is printed as a whole percentage. The threshold hides shares
        // of half a percent or less: 0.006 is shown as 1%, while 0.004 gets no line and not a
        // "0%".
        if (h < projection.expiredOiShare.size() && projection.expiredOiShare.at(h) > 0.005)
            drawText(painter, QRectF(x - w / 2, plot.top() + 13, w, 11), Qt::AlignHCenter | Qt::AlignTop,
                             translate(QStringLiteral("%1% of OI settled"))
                                 .arg(QString::number(projection.expiredOiShare.at(h) * 100, 'f', 0)));
    }
    painter.restore();
}

void GexProfileWindow::drawProjectionStats(QPainter& painter, const GexPlotFrame& frame) const
{
    const QColor grey(160, 165, 170);
    const QColor up(108, 178, 255), down(255, 108, 122);
    QList<GexCardRow> rows;
    rows.append({QStringLiteral("measured"), QStringLiteral("live book / our tape"), grey});
    // The ratio and its inputs are shown together or not at all. When the measurement is not
    // valid, the card says so and gives the reason. The sample row after this follows in both
    // cases, so the reader can see how much tape there is.
    if (gammaVol.valid) {
        rows.append({QStringLiteral("γ / RV"), signedCountText(gammaVol.ratio), gammaVol.ratio >= 0 ? up : down});
        rows.append({QStringLiteral("net γ Σ"), signedCountText(gammaVol.totalGex), gammaVol.totalGex >= 0 ? up : down});
        // Two decimals below 10 and one from there on: 9.87 reads "9.87%" and 12.34 reads "12.3%".
        rows.append({QStringLiteral("RV ann."),
                     QStringLiteral("%1%").arg(QString::number(gammaVol.realizedVolPct, 'f', gammaVol.realizedVolPct < 10 ? 2 : 1)),
                     QColor(212, 223, 232)});
    } else {
        rows.append({QStringLiteral("γ / RV"), QStringLiteral("withheld"), argb(theme.fgDimmed)});
        rows.append({QStringLiteral("reason"), gammaVol.note.isEmpty() ? QStringLiteral("no local tape samples yet") : gammaVol.note,
                     argb(theme.fgDimmed)});
    }
    rows.append({QStringLiteral("sample"),
                 translate(QStringLiteral("%1 · %2s of tape")).arg(QString::number(gammaVol.samples),
                                                                   QString::number(gammaVol.spanMs / 1000)), grey});
    // A range needs at least two readings, so a first lone reading does not show its own value as
    // both minimum and maximum.
    if (gammaVol.valid && gammaVolCount > 1)
        rows.append({translate(QStringLiteral("seen since %1")).arg(clockText(gammaVolSinceMs)),
                     QStringLiteral("%1 … %2").arg(dense::formatCount(gammaVolMin), dense::formatCount(gammaVolMax)), grey});
    drawStatsBox(painter, frame, rows, 212, 30, argb(theme.borderStrong));
}

QString GexProfileWindow::titleLineText(int strikesBeyondView, double displaySpot) const
{
    // Builds the heading above a wide plot. It reads lensActive and hasVolumeLegs, so paintContent
    // has to work these out for the current ladder before calling it.
    QString text;
    if (viewMode == Positioning) {
        text = translate(QStringLiteral("POSITIONING (DELAYED est.) — session signed option volume · + buy-pressure est. right · "
                                        "− sell-pressure est. left · vwap-vs-mid heuristic · %1"))
                   .arg(positioningSourceLabel(positioning, true));
    } else if (viewMode == Projection) {
        if (projection.present) {
            const QString rates = projection.hasAssumptions
                                      ? QStringLiteral("r %1% · q %2%").arg(QString::number(projection.riskFree * 100, 'f', 2),
                                                                          QString::number(projection.dividendYield * 100, 'f', 2))
                                      : translate(QStringLiteral("r/q not stated"));
            QStringList parts{projectionHeadText(projectionBasisLabel(projection), rates, projection.contracts,
                                                 dense::formatCount(projection.totalOi))};
            const int decimals = symbol_ == QLatin1String("ES") ? 2 : 0;
            // The model grid covers a fixed span of prices. When the price shown has left that
            // span, the heading says so and names the grid's centre, because no row of the grid
            // then describes the current price.
            if (displaySpot > 0 && !projection.spotAxis.isEmpty() &&
                (displaySpot < projection.spotAxis.first() || displaySpot > projection.spotAxis.last()))
                parts << translate(QStringLiteral("price %1 is off this grid (centred %2)"))
                             .arg(priceText(displaySpot, decimals), priceText(projection.spotRef, decimals));
            if (projection.stale)
                parts << translate(QStringLiteral("rate assumptions unreviewed"));
            parts << translate(QStringLiteral("+γ blue · −γ red · amber = projected zero-γ"));
            text = parts.join(QStringLiteral(" · "));
        } else if (projection.refusal.isEmpty()) {
            text = translate(QStringLiteral("γ PROJECTION (MODEL) — no projection in this payload"));
        } else {
            text = translate(QStringLiteral("γ PROJECTION (MODEL) — nothing here this panel can state honestly"));
        }
    } else if (viewMode == Levels) {
        text = translate(QStringLiteral("LEVEL HISTORY — today's session · raw cycles dotted · consensus majors · zero-γ median · vs price"));
    } else if (lensActive) {
        // The lens is tested after the positioning, projection and level history views, whose
        // headings hold whether or not it is on. It comes before the spot and full chain headings,
        // which describe all expiries and would be wrong while it is on.
        text = translate(QStringLiteral("0DTE γ BY STRIKE — nearest expiry only · relative units"));
    } else if (viewMode == Delta) {
        text = translate(hasVolumeLegs ? QStringLiteral("Δ BY STRIKE — −Δ left · +Δ right · OI dark · VOLUME bright · Δ×OI×100 "
                                                        "index-book units · γ-ranked strikes")
                                       : QStringLiteral("Δ BY STRIKE — −Δ left · +Δ right · open interest · Δ×OI×100 index-book "
                                                        "units · γ-ranked strikes"));
    } else if (viewMode == Vanna) {
        text = translate(QStringLiteral("VANNA BY STRIKE — −left · +right · ∂Δ/∂σ×OI×100 index-book units · how the hedge moves when "
                                        "VOL moves · γ-ranked strikes"));
    } else if (viewMode == Charm) {
        text = translate(QStringLiteral("CHARM BY STRIKE — −left · +right · −∂Δ/∂T×OI×100 index-book units · how the hedge moves as "
                                        "TIME passes · γ-ranked strikes"));
    } else if (viewMode == OpenInterest) {
        text = translate(QStringLiteral("OPEN INTEREST BY STRIKE — puts left · calls right · CONTRACTS, end-of-day · γ-ranked strikes"));
    } else if (viewMode == Full) {
        text = translate(hasVolumeLegs ? QStringLiteral("FULL CHAIN — −γ left · +γ right · OI dark · VOLUME bright · relative units")
                                       : QStringLiteral("FULL CHAIN — −γ left · +γ right · open interest · relative units"));
    } else {
        text = translate(hasVolumeLegs ? QStringLiteral("γ BY STRIKE — OI dark · VOLUME bright · priors dotted · relative units")
                                       : QStringLiteral("γ BY STRIKE — open interest · volume leg pending · relative units"));
    }
    // The count of strikes outside the range is added for views that draw the strike ladder. The
    // other views have their own rows or axes, for which that count would say nothing.
    const bool strikeView = viewMode == Spot || viewMode == Full || viewMode == Delta || viewMode == OpenInterest ||
                            viewMode == Vanna || viewMode == Charm;
    if (strikeView && strikesBeyondView > 0)
        text += QStringLiteral(" · ") + strikesBeyondViewText(strikesBeyondView);
    return text;
}

QString GexProfileWindow::footerLineText(int64_t asOfMs) const
{
    // A time of 0 means that the feed gave no readable one. Each view then uses a sentence without
    // the time and zone placeholders. The zone label is asked for in seconds, hence the division
    // by 1000.
    const bool timed = asOfMs > 0;
    const QString time = timed ? clockText(asOfMs) : QString();
    const QString zone = timed ? displayZoneLabel(asOfMs / 1000) : QString();
    switch (viewMode) {
    case Projection:
        return timed ? translate(QStringLiteral("MODEL PROJECTION — net dealer gamma recomputed over the held options book as of %1 %2 at "
                                                "hypothetical spots and horizons. Not a forecast. Informational, not advice."))
                           .arg(time, zone)
                     : translate(QStringLiteral("MODEL PROJECTION — net dealer gamma recomputed over the held options book at "
                                                "hypothetical spots and horizons. Not a forecast. Informational, not advice."));
    case Delta:
        return timed ? translate(QStringLiteral("Net dealer delta by strike (relative), options-derived · as of %1 %2 · "
                                                "Informational, not advice."))
                           .arg(time, zone)
                     : translate(QStringLiteral("Net dealer delta by strike (relative), options-derived · Informational, not advice."));
    case Vanna:
    case Charm: {
        const QString name = translate(viewMode == Vanna ? QStringLiteral("Dealer vanna") : QStringLiteral("Dealer charm"));
        return timed ? translate(QStringLiteral("%1 by strike (relative), options-derived · as of %2 %3 · Informational, not advice."))
                           .arg(name, time, zone)
                     : translate(QStringLiteral("%1 by strike (relative), options-derived · Informational, not advice.")).arg(name);
    }
    case OpenInterest:
        return timed ? translate(QStringLiteral("Open interest by strike (contracts, end-of-day), options-derived · as of %1 %2 · "
                                                "Informational, not advice."))
                           .arg(time, zone)
                     : translate(QStringLiteral("Open interest by strike (contracts, end-of-day), options-derived · Informational, "
                                                "not advice."));
    default:
        return timed ? translate(QStringLiteral("Net dealer gamma by strike (relative), options-derived · as of %1 %2 · "
                                                "Informational, not advice."))
                           .arg(time, zone)
                     : translate(QStringLiteral("Net dealer gamma by strike (relative), options-derived · Informational, not advice."));
    }
}

int GexProfileWindow::cardPriceDecimals() const
{
    if (symbol_ == QLatin1String("ES"))
        return 2;
    if (symbol_ == QLatin1String("NQ"))
        return 0;
    // Other symbols get decimals from the measured spacing of their strikes: a step of 0.5 gives
    // two, 2.5 gives one and 5 gives none. Until a step has been measured it counts as 1, which
    // gives one decimal.
    const double m = measuredStrikeStep > 0 ? measuredStrikeStep : 1.0;
    return m < 1 ? 2 : (m < 5 ? 1 : 0);
}

QList<GexCardRow> GexProfileWindow::hoverCardRows(QString& title, QString& footer, double& crosshairY) const
{
    // Works from what the last paint left behind: hoverLayout, plotRect, the price range and the
    // leg flags. Besides the rows it sets title, footer and the y of the crosshair. A strike that
    // is no longer in the list leaves title and rows empty, which the caller takes as nothing to
    // show.
    const UiPalette& palette = uiPalette();
    const QColor blue = palette.positive, red = palette.negative, dim = palette.textDim;
    const QColor neutral = argb(theme.zoneNeutral), accent = argb(theme.accent);
    const int decimals = cardPriceDecimals();
    const auto price = [decimals](double v) { return priceText(v, decimals); };
    const auto signedPrice = [decimals](double v) {
        return (v < 0 ? QStringLiteral("−") : QStringLiteral("+")) + priceText(std::abs(v), decimals);
    };
    const QString none = QStringLiteral("—");
    const double cardSpot = liveSpot > 0 ? liveSpot : (summary.spot > 0 ? summary.spot : 0.0);
    const double high = plotMaxPrice, low = plotMinPrice;
    // The inverse of the cursor price worked out below. With the plot's top at 100, a height of
    // 400 and a range of 5000 to 5100, price 5075 lies at y = 200, and y = 200 reads back as 5075.
    // It divides by the price span, which the caller has checked.
    const auto yOfPrice = [&](double p) { return plotRect.top() + (high - p) / (high - low) * plotRect.height(); };
    QList<GexCardRow> rows;
    crosshairY = hoverPos.y();

    if (hoverLayout == Levels) {
        const double atCursor = high - (hoverPos.y() - plotRect.top()) / plotRect.height() * (high - low);
        if (timeAxisValid) {
            // Turns the pointer's x into a time on the session axis, in fractional milliseconds.
            // The trail is then searched in full for the nearest cycle, so the search does not
            // depend on its order.
            const double t = timeAxisStartMs + (hoverPos.x() - plotRect.left()) / plotRect.width() * (timeAxisEndMs - timeAxisStartMs);
            const GexWallTrailPoint* nearest = nullptr;
            for (const GexWallTrailPoint& point : wallTrail)
                if (!nearest || std::abs(point.t - t) < std::abs(nearest->t - t))
                    nearest = &point;
            // A cycle counts for the cursor when it lies within five minutes on either side. The
            // title then shows the cycle's own time; otherwise it shows the time under the pointer
            // and the card says that nothing is stored there.
            if (nearest && std::abs(nearest->t - t) <= 300000) {
                title = clockText(int64_t(nearest->t));
                // Supplies value and colour, with a dim dash for a missing level, and leaves the
                // label for the lines below. The three main levels therefore keep their rows even
                // when empty, while the volume walls get a row only when present.
                const auto wall = [&](double v, const QColor& colour) {
                    return v > 0 ? GexCardRow{QString(), price(v), colour} : GexCardRow{QString(), none, dim};
                };
                GexCardRow call = wall(nearest->callWall, blue);
                call.label = QStringLiteral("call wall");
                GexCardRow put = wall(nearest->putWall, red);
                put.label = QStringLiteral("put wall");
                GexCardRow zero = wall(nearest->zeroGamma, neutral);
                zero.label = QStringLiteral("zero γ");
                rows << call << put << zero;
                if (nearest->callWallVol > 0)
                    rows.append({QStringLiteral("call wall vol"), price(nearest->callWallVol), blue});
                if (nearest->putWallVol > 0)
                    rows.append({QStringLiteral("put wall vol"), price(nearest->putWallVol), red});
                footer = QStringLiteral("stored cycle");
            } else {
                title = clockText(int64_t(t));
                footer = QStringLiteral("no stored cycle here");
            }
            // The price is looked up apart from the cycles, with the same five-minute limit, so it
            // can appear on a card that has no stored cycle.
            const QPointF* trailPoint = nullptr;
            for (const QPointF& point : spotTrail)
                if (!trailPoint || std::abs(point.x() - t) < std::abs(trailPoint->x() - t))
                    trailPoint = &point;
            if (trailPoint && std::abs(trailPoint->x() - t) <= 300000)
                rows.append({QStringLiteral("price"), price(trailPoint->y()), palette.textPrimary});
        } else {
            title = price(atCursor);
            footer = QStringLiteral("no session axis yet");
        }
        rows.append({QStringLiteral("at cursor"), price(atCursor), palette.textSecondary});
        if (cardSpot > 0)
            rows.append({translate(QStringLiteral("spot")), price(cardSpot), accent});
        return rows;
    }

    if (hoverLayout == Positioning) {
        const GexPositioningStrike* row = rowAtStrike(positioning.strikes, hoveredStrike);
        if (!row)
            return rows;
        // The crosshair snaps to the strike and does not follow the pointer, so the line marks the
        // row that the card describes.
        crosshairY = yOfPrice(row->strike);
        title = price(row->strike);
        const auto signedRow = [&](const char* label, double v) {
            return GexCardRow{QLatin1String(label), gexMagnitudeText(v, true), v >= 0 ? blue : red};
        };
        rows << signedRow("net est.", row->netSigned) << signedRow("calls est.", row->callSigned)
             << signedRow("puts est.", row->putSigned);
        rows.append(row->vol > 0 ? GexCardRow{QStringLiteral("contracts"), gexMagnitudeText(row->vol, false), palette.textSecondary}
                                 : GexCardRow{QStringLiteral("contracts"), none, dim});
        if (cardSpot > 0)
            rows.append({translate(QStringLiteral("vs spot")), signedPrice(row->strike - cardSpot), accent});
        footer = translate(QStringLiteral("DELAYED · direction est. · %1")).arg(positioningSourceLabel(positioning, true));
        return rows;
    }

    // The card has to read the same ladder as the plot. scrubShown was set by the last paint, and
    // while it is on, everything tied to the live feed (level names, prior windows, distance to
    // spot) is left out.
    const QList<GexStrike>& ladder = scrubShown ? scrubStrikes : strikes;
    const GexStrike* row = rowAtStrike(ladder, hoveredStrike);
    if (!row)
        return rows;
    crosshairY = yOfPrice(row->strike);
    title = price(row->strike);
    const bool delta = hoverLayout == Delta;
    const QString greek = delta ? QStringLiteral("Δ") : QStringLiteral("γ");
    const double net = delta ? row->netDex : row->netGex;
    const double call = delta ? row->callDex : row->callGex;
    const double put = delta ? row->putDex : row->putGex;
    const double callVol = delta ? row->callDexVol : row->callGexVol;
    const double putVol = delta ? row->putDexVol : row->putGexVol;
    if (!scrubShown) {
        const double step = strikeStep();
        QStringList names;
        QColor colour = neutral;
        // A level belongs to the row when it is no more than half a step away: with a step of 5,
        // strike 5000 takes levels from 4997.5 to 5002.5. Several names may collect in one row. A
        // wall gives the row its colour, and if both walls are here the later one in the list
        // decides.
        for (const DorizarGexLevel& level : levels) {
            if (level.price <= 0 || std::abs(level.price - row->strike) > step / 2)
                continue;
            names << gexLevelName(level.type).toUpper();
            if (level.type == DorizarGexLevel::CallWall)
                colour = blue;
            else if (level.type == DorizarGexLevel::PutWall)
                colour = red;
        }
        if (!delta)
            for (const QPointF& top : topStrikes)
                if (top.x() == row->strike) {
                    names << translate(QStringLiteral("TOP γ"));
                    break;
                }
        if (!names.isEmpty())
            rows.append({QStringLiteral("level"), names.join(QStringLiteral(" · ")), colour});
    }
    // hasViewLegs speaks for the whole ladder and not for this row. In the delta view without any
    // delta data the card says that the legs are missing, where it would otherwise print zeros
    // that look like measurements.
    if (!delta || hasViewLegs) {
        rows.append({translate(QStringLiteral("net %1")).arg(greek), gexMagnitudeText(net, true), net >= 0 ? blue : red});
        // With both sides zero only the net figure is known, and one row says so. With one side
        // present, the other gets a dash.
        if (call != 0 || put != 0) {
            rows.append(call != 0 ? GexCardRow{translate(QStringLiteral("call %1 OI")).arg(greek), gexMagnitudeText(call, false), blue}
                                  : GexCardRow{translate(QStringLiteral("call %1 OI")).arg(greek), none, dim});
            rows.append(put != 0 ? GexCardRow{translate(QStringLiteral("put %1 OI")).arg(greek), gexMagnitudeText(put, false), red}
                                 : GexCardRow{translate(QStringLiteral("put %1 OI")).arg(greek), none, dim});
        } else {
            rows.append({QStringLiteral("call/put OI"), QStringLiteral("net only"), dim});
        }
        // The volume flag also covers the whole ladder. A strike without volume in a ladder that
        // has some gets a dash, while a ladder with none at all is described as pending.
        if (hasVolumeLegs) {
            rows.append(callVol != 0
                            ? GexCardRow{translate(QStringLiteral("call %1 vol")).arg(greek), gexMagnitudeText(callVol, false), blue}
                            : GexCardRow{translate(QStringLiteral("call %1 vol")).arg(greek), none, dim});
            rows.append(putVol != 0 ? GexCardRow{translate(QStringLiteral("put %1 vol")).arg(greek), gexMagnitudeText(putVol, false), red}
                                    : GexCardRow{translate(QStringLiteral("put %1 vol")).arg(greek), none, dim});
        } else {
            rows.append({translate(QStringLiteral("%1 vol")).arg(greek), QStringLiteral("volume leg pending"), dim});
        }
    } else {
        rows.append({QStringLiteral("Δ legs"), scrubShown ? QStringLiteral("not in this stored cycle") : QStringLiteral("not in this payload"),
                     dim});
    }
    if (hasZeroDteLegs && !delta)
        rows.append(row->zeroDteGex != 0
                        ? GexCardRow{QStringLiteral("0DTE γ"), gexMagnitudeText(row->zeroDteGex, true), row->zeroDteGex >= 0 ? blue : red}
                        : GexCardRow{QStringLiteral("0DTE γ"), none, dim});
    if (!scrubShown) {
        if (!delta) {
            // Picks the shortest look-back window that contains this strike. With windows of 5, 15
            // and 60 minutes and the strike missing from the first, the 15 minute one is used and
            // named in the label. A net of 120 now against 90 then reads as a change of +30.
            const GexPriorWindow* nearest = nullptr;
            double priorNet = 0.0;
            for (const GexPriorWindow& window : priors)
                for (const QPointF& point : window.strikes)
                    if (point.x() == row->strike && (!nearest || window.minutes < nearest->minutes)) {
                        nearest = &window;
                        priorNet = point.y();
                        break;
                    }
            if (nearest) {
                const double change = net - priorNet;
                rows.append({translate(QStringLiteral("Δγ %1m")).arg(nearest->minutes), gexMagnitudeText(change, true),
                             change >= 0 ? blue : red});
            }
        }
        if (cardSpot > 0)
            rows.append({translate(QStringLiteral("vs spot")), signedPrice(row->strike - cardSpot), accent});
    }
    if (scrubShown)
        footer = scrubComputedMs < 1 ? QStringLiteral("HISTORY")
                                     : translate(QStringLiteral("HISTORY · as of %1")).arg(clockText(scrubComputedMs));
    else if (delta)
        footer = QStringLiteral("Δ×OI×100 · index option book");
    else if (lensActive)
        footer = QStringLiteral("0DTE lens · nearest expiry");
    else
        footer = QStringLiteral("relative units");
    return rows;
}

void GexProfileWindow::drawGexHoverReadout(QPainter& painter) const
{
    // An unfinished paint leaves plotRect empty, and the card's formulas divide by the plot's size
    // and by the price span. This test has to come before hoverCardRows.
    if (plotRect.width() < 21 || plotRect.height() < 21 || !(plotMinPrice < plotMaxPrice))
        return;
    QString title, footer;
    double crosshairY = 0.0;
    QList<GexCardRow> rows = hoverCardRows(title, footer, crosshairY);
    if (title.isEmpty() && rows.isEmpty())
        return;
    // Card texts mix fixed words with numbers and texts that are already translated. Whatever has
    // no translation is kept as it is. This runs before the widths are measured, since a
    // translated label may be longer.
    const auto translated = [](const QString& text) {
        const QString t = translateOrEmpty(text);
        return t.isEmpty() ? text : t;
    };
    for (GexCardRow& row : rows) {
        row.label = translated(row.label);
        row.value = translated(row.value);
    }
    footer = translated(footer);

    const UiPalette& palette = uiPalette();
    painter.save();
    const QFont titleFont = sized(painter.font(), 8, 700);
    const QFont rowFont = sized(painter.font(), 8, 400);
    const QFontMetrics rowMetrics(rowFont);
    int labelWidth = 0, valueWidth = 0;
    for (const GexCardRow& row : std::as_const(rows)) {
        labelWidth = std::max(labelWidth, rowMetrics.horizontalAdvance(row.label));
        valueWidth = std::max(valueWidth, rowMetrics.horizontalAdvance(row.value));
    }
    // The card is as wide as the widest label plus the widest value and 30 px, or as the title or
    // footer needs with 8 px on either side.
    int W = std::max(labelWidth + valueWidth + 30, QFontMetrics(titleFont).horizontalAdvance(title) + 16);
    if (!footer.isEmpty())
        W = std::max(W, rowMetrics.horizontalAdvance(footer) + 16);
    // Twelve pixels a row, 26 for the title and the rims, and 14 more when there is a footer: five
    // rows with a footer make 100. The row and footer offsets further down assume these same
    // numbers.
    const int H = 12 * int(rows.size()) + 26 + (footer.isEmpty() ? 0 : 14);
    const QRect& plot = plotRect;
    const double plotRight = plot.left() + plot.width();
    const double plotBottom = plot.top() + plot.height();
    double x = hoverPos.x() + 16;
    // The card stands 16 px right of the pointer and flips to the left when it would pass the
    // plot's edge. The clamp then keeps it inside, and its upper bound is raised to the lower one
    // for a card larger than the plot, because std::clamp needs its bounds in order.
    if (x + W > plotRight - 4)
        x = hoverPos.x() - 16 - W;
    x = std::clamp(x, plot.left() + 4.0, std::max(plot.left() + 4.0, plotRight - W - 4));
    const double y = std::clamp(hoverPos.y() - 0.4 * H, plot.top() + 4.0, std::max(plot.top() + 4.0, plotBottom - H - 4));

    QColor cross = palette.textDim;
    cross.setAlphaF(0.55f);
    painter.setPen(QPen(cross, 1));
    // A line one pixel wide is centred on its coordinate. The half pixel puts it inside one row of
    // pixels, so antialiasing does not smear it over two.
    const double hy = std::round(crosshairY) + 0.5;
    if (hy > plot.top() && hy < plotBottom)
        painter.drawLine(QPointF(plot.left(), hy), QPointF(plotRight, hy));
    // In the level history the horizontal position means a time, so this view gets a vertical line
    // through the pointer as well.
    if (hoverLayout == Levels) {
        const double vx = std::round(hoverPos.x()) + 0.5;
        painter.drawLine(QPointF(vx, plotBottom), QPointF(vx, plot.top()));
    }
    QColor fill = argb(theme.bgPanel);
    fill.setAlpha(242);
    painter.fillRect(QRectF(x, y, W, H), fill);
    if (!title.isEmpty()) {
        painter.setFont(titleFont);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRectF(x + 8, y + 5, W - 16, 16), Qt::AlignLeft | Qt::AlignVCenter, title);
        painter.fillRect(QRectF(x, y + 20, W, 1), argb(theme.borderStrong));
    }
    painter.setFont(rowFont);
    double rowY = y + 22;
    for (const GexCardRow& cardRow : std::as_const(rows)) {
        painter.setPen(palette.textMuted);
        drawText(painter, QRectF(x + 8, rowY, labelWidth + 2, 12), Qt::AlignLeft | Qt::AlignVCenter, cardRow.label);
        painter.setPen(cardRow.colour);
        drawText(painter, QRectF(x + 8 + labelWidth, rowY, W - labelWidth - 16, 12), Qt::AlignRight | Qt::AlignVCenter,
                         cardRow.value);
        rowY += 12;
    }
    if (!footer.isEmpty()) {
        painter.setPen(palette.textDim);
        drawText(painter, QRectF(x + 8, y + 23 + 12 * rows.size(), W - 16, 12), Qt::AlignLeft | Qt::AlignVCenter, footer);
    }
    painter.restore();
}

void GexProfileWindow::paintContent(QPainter& painter, const QRect& rect)
{
    // Draws from back to front, and the order carries data too. The price range and time axis come
    // before anything placed by them, the leg flags before the title and bars, and the chip
    // positions before the labels that avoid them, although the chips are painted later.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, argb(theme.bg));
    // All hit areas are emptied before anything can return early. A frame that ends with a notice
    // then leaves no clickable or hoverable spots from the frame before it.
    lensOffRect = lensOnRect = resetViewRect = zoomInRect = zoomOutRect = alertsChipRect = QRect();
    viewTabRects.fill(QRect());
    symbolChipRects.fill(QRect());
    plotRect = scrubTrackRect = scrubHitRect = scrubLiveRect = QRect();
    spotTagRect = QRectF();
    glossaryZones.clear();
    strikeRowZones.clear();
    hoverEnabled = false;

    const QFont baseFont = painter.font();
    PaintFrame f;
    f.width = rect.width();
    f.height = rect.height();
    f.wide = f.width >= kNarrowBelow;
    // Stored history needs the wide layout because the scrub bar exists only there. In a narrow
    // panel a scrub in progress falls back to the live ladder. The result is copied to scrubShown
    // for the hover card.
    f.history = scrubbing && (viewMode == Spot || viewMode == Full || viewMode == Delta) && f.wide;
    scrubShown = f.history;
    f.displaySpot = spot > 0 ? spot : (summary.spot > 0 ? summary.spot : 0.0);
    f.decimals = symbol_ == QLatin1String("ES") ? 2 : 0;
    for (const DorizarGexLevel& level : levels)
        if (level.type >= 0 && level.type < 9)
            f.named[size_t(level.type)] = level.price;
    // The time text is tried with milliseconds first and then without. If neither form can be
    // read, the frame has no as-of time, which also means that it cannot be called stale.
    QDateTime asOf = QDateTime::fromString(summary.updatedAt, Qt::ISODateWithMs);
    if (!asOf.isValid())
        asOf = QDateTime::fromString(summary.updatedAt, Qt::ISODate);
    f.asOfValid = asOf.isValid();
    f.asOfMs = f.asOfValid ? asOf.toMSecsSinceEpoch() : 0;
    // Later steps rely on the ascending order: the first and last rows bound the range, the middle
    // row serves as a centre, and the gaps between neighbours must be positive.
    const QList<GexStrike> ladder = sortedStrikeRows(f.history ? scrubStrikes : strikes);
    const auto price = [&f](double value) { return priceText(value, f.decimals); };

    // Header strip.
    QString status;
    // This colour serves every status except one: stale data on a weekday switches to the second
    // colour below.
    uint32_t statusColour = 0xFFFF6B35;
    if (f.history)
        status = QStringLiteral("HISTORY");
    else if (viewMode == Positioning)
        status = QStringLiteral("DELAYED");
    else if (viewMode == Projection)
        status = QStringLiteral("MODEL");
    else if (qEnvironmentVariableIsEmpty("VELTRANE_GEXPROFILESHOT") && f.asOfValid &&
             QDateTime::currentMSecsSinceEpoch() - f.asOfMs > 300000) {
        status = QStringLiteral("STALE");
        // The weekday is taken five hours behind UTC, so Saturday 03:00 UTC still counts as
        // Friday. Days run from 1 for Monday to 7 for Sunday. At the weekend the word STALE still
        // appears, but in the ordinary status colour.
        const int weekday = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 18000, Qt::UTC).date().dayOfWeek();
        if (weekday <= 5)
            statusColour = 0xFFFF4D6E;
    }
    // The header spec holds plain character pointers into these byte arrays. They need names of
    // their own so that they live until the strip has been rendered; a temporary would leave the
    // pointers dangling.
    const QByteArray symbolUtf8 = symbol_.toUtf8();
    const QByteArray statusUtf8 = translate(status).toUtf8();
    const QByteArray titleUtf8 = translateUtf8(kTitle).toUtf8();
    PanelHeaderSpec header;
    header.title = titleUtf8.constData();
    header.subtitle = symbolUtf8.constData();
    header.background = theme.bgPanel;
    header.titleColor = theme.accent;
    header.status = statusUtf8.constData();
    header.statusColor = statusColour;
    // The strip is rendered into an image member and then drawn in one go. The same call reports
    // where the title landed, and that becomes the hit area of the symbol menu, so the menu is
    // reachable even when the frame ends with the waiting notice.
    const PanelHeaderHits hits = renderPanelHeaderStripImage(headerImage, float(f.width), header);
    painter.drawImage(0, 0, headerImage);
    symbolMenuRect = hits.titleRect;

    // Status chips.
    QList<GexCardRow> chips;
    const QColor chipWhite(232, 236, 242);
    if (f.history)
        chips.append({translate(QStringLiteral("HISTORY")), scrubComputedMs > 0 ? clockText(scrubComputedMs) : QStringLiteral("…"),
                      QColor(239, 68, 68)});
    if (viewMode == Positioning) {
        chips.append({translate(QStringLiteral("DELAYED")), translate(QStringLiteral("est.")), QColor(239, 68, 68)});
        chips.append({translate(QStringLiteral("strike scale")), positioningSourceLabel(positioning, false), argb(theme.fgDimmed)});
    }
    if (viewMode == Projection)
        chips.append({translate(QStringLiteral("PROJECTION")), translate(QStringLiteral("model")), QColor(239, 68, 68)});
    if (f.displaySpot > 0)
        chips.append({translate(QStringLiteral("spot")), price(f.displaySpot), argb(theme.accent)});
    if (f.named[2] > 0)
        chips.append({translate(QStringLiteral("zero-γ")), price(f.named[2]), QColor(232, 185, 35)});
    if (f.named[0] > 0)
        chips.append({translate(QStringLiteral("call")), price(f.named[0]), chipWhite});
    if (f.named[1] > 0)
        chips.append({translate(QStringLiteral("put")), price(f.named[1]), chipWhite});
    if (f.named[3] > 0)
        chips.append({translate(QStringLiteral("max pain")), price(f.named[3]), chipWhite});
    if (!summary.regime.isEmpty()) {
        // Any regime text that starts with "pos", in either case, is shown as positive and any
        // other text as negative. An empty one gives no chip.
        const bool positive = summary.regime.startsWith(QLatin1String("pos"), Qt::CaseInsensitive);
        chips.append({translate(QStringLiteral("regime")), translate(positive ? QStringLiteral("POSITIVE") : QStringLiteral("NEGATIVE")),
                      positive ? QColor(59, 130, 246) : QColor(239, 68, 68)});
    }
    if (summary.hasTotalGex)
        chips.append({translate(QStringLiteral("total γ")), signedCount(summary.totalGex),
                      summary.totalGex >= 0 ? QColor(59, 130, 246) : QColor(239, 68, 68)});
    // A negative percentage means that none was given. Zero is a real value and is shown as 0%.
    if (summary.zeroDtePct >= 0)
        chips.append({QStringLiteral("0DTE"), QString::asprintf("%.0f%%", summary.zeroDtePct), chipWhite});
    int plotShift = 0;
    if (!chips.isEmpty()) {
        const QFont regular = sized(baseFont, 7.8);
        const QFont bold = sized(baseFont, 7.8, QFont::Bold);
        const QFont asOfFont = sized(baseFont, 7.4);
        int limit = f.width - 8;
        QString asOf;
        if (f.asOfValid || (viewMode == Positioning && positioning.asOfMs > 0)) {
            QString text;
            if (viewMode == Positioning) {
                // Positioning has its own as-of time. If it is missing, a dash stands for the
                // time, and the zone label is worked out from the summary's time or, failing that,
                // from now, since the label needs some moment to refer to.
                const int64_t ms = positioning.asOfMs;
                const QString zone = displayZoneLabel(ms > 0 ? ms / 1000 : (f.asOfMs >= 1000 ? f.asOfMs / 1000 : QDateTime::currentSecsSinceEpoch()));
                const QString time = ms > 0 ? clockText(ms) : QStringLiteral("—");
                text = f.wide ? translate(QStringLiteral("DELAYED · direction est. · %1 · as of %2 %3")).arg(positioningSourceLabel(positioning, false), time, zone)
                              : translate(QStringLiteral("DELAYED · as of %1 %2")).arg(time, zone);
            } else {
                const QString zone = displayZoneLabel(f.asOfMs / 1000);
                text = (f.wide ? translate(QStringLiteral("OI-derived · ~60s · as of %1 %2")) : translate(QStringLiteral("as of %1 %2")))
                           .arg(clockText(f.asOfMs), zone);
            }
            asOf = text;
            // The as-of text sits at the right of the first line, so the chips there have to stop
            // before it, with 18 px to cover its margin and a gap.
            limit = f.width - QFontMetrics(asOfFont).horizontalAdvance(text) - 18;
        }
        // Chips that do not fit the first line go on a second one under it, so that every
        // level a trader reads (the put wall, max pain) is shown; past the second line the
        // last place says "…".
        struct Placed {
            // Points into the chips list, which must not change between this layout pass and the
            // drawing pass below.
            const GexCardRow* chip;
            int x;
            int line;
        };
        QList<Placed> placed;
        bool cut = false;
        int x = 9;
        int line = 0;
        for (const GexCardRow& chip : std::as_const(chips)) {
            const int w = QFontMetrics(regular).horizontalAdvance(chip.label) + 5 +
                          QFontMetrics(bold).horizontalAdvance(chip.value);
            // A chip that would pass the limit starts the second line, which may use the full
            // width because the as-of text is on the first. With a limit of 400, a chip 90 px wide
            // at x = 330 would end at 420 and moves down. Only one such move is possible.
            if (x + w > limit && line == 0 && x > 9) {
                line = 1;
                x = 9;
                limit = f.width - 8;
            }
            if (x + w > limit) {
                cut = true;
                break;
            }
            placed.append({&chip, x, line});
            x += w + 14;
        }
        const int lines = placed.isEmpty() ? 1 : placed.last().line + 1;
        // The plot's top is lowered by this amount, so two lines of chips push it down by 36 px
        // and a frame without chips leaves it where it was.
        plotShift = 18 * lines;
        const bool light = isLightTheme();
        painter.fillRect(QRect(0, 23, f.width, 18 * lines), light ? uiPalette().raisedBackground : QColor(7, 9, 13));
        painter.fillRect(QRect(0, 22 + 18 * lines, f.width, 1), light ? uiPalette().border : QColor(26, 31, 39));
        if (!asOf.isEmpty()) {
            const int w = QFontMetrics(asOfFont).horizontalAdvance(asOf);
            painter.setFont(asOfFont);
            painter.setPen(argb(theme.fgDimmed));
            drawText(painter, QRect(f.width - w - 9, 23, w, 18), Qt::AlignLeft | Qt::AlignVCenter, asOf);
        }
        for (const Placed& at : std::as_const(placed)) {
            const int lw = QFontMetrics(regular).horizontalAdvance(at.chip->label);
            const int top = 23 + 18 * at.line;
            painter.setFont(regular);
            painter.setPen(QColor(138, 146, 156));
            drawText(painter, QRect(at.x, top, 200, 18), Qt::AlignLeft | Qt::AlignVCenter, at.chip->label);
            painter.setFont(bold);
            painter.setPen(at.chip->colour);
            drawText(painter, QRect(at.x + lw + 5, top, 200, 18), Qt::AlignLeft | Qt::AlignVCenter, at.chip->value);
        }
        if (cut) {
            painter.setFont(regular);
            painter.setPen(QColor(138, 146, 156));
            drawText(painter, QRect(x, 23 + 18 * (lines - 1), 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("…"));
        }
    }

    const bool projectionDrawable = viewMode == Projection && projection.present && projection.spotAxis.size() > 1;
    // One source of content is enough to go on. The price trail counts too, so a plot with the
    // price line alone can appear before the first ladder arrives.
    if (!(f.history || projectionDrawable || !strikes.isEmpty() || !spotTrail.isEmpty())) {
        painter.setFont(sized(baseFont, 11, QFont::Bold));
        painter.setPen(QColor(245, 158, 11));
        drawText(painter, rect.translated(0, -10), Qt::AlignCenter, translate(QLatin1String(kAwaiting)));
        painter.setFont(sized(baseFont, 8.5));
        painter.setPen(QColor(138, 138, 146));
        drawText(painter, rect.translated(0, 12), Qt::AlignCenter,
                         statusText.isEmpty() ? translate(QLatin1String(kRefreshHint)) : translateDashPair(statusText));
        return;
    }

    // Price range.
    double centre = 0.0, half = 0.0;
    const double callWall = f.named[0], putWall = f.named[1], flip = f.named[2];
    if ((viewMode == Full || viewMode == Delta) && !ladder.isEmpty()) {
        const double lo = ladder.first().strike, hi = ladder.last().strike;
        if (f.history) {
            // A stored ladder is centred on its middle strike, because today's spot and levels may
            // lie far from it. The view then spans 1.6% either way.
            centre = ladder.at(ladder.size() / 2).strike;
            half = centre * 0.016;
        } else {
            centre = f.displaySpot > 0 ? f.displaySpot : (flip > 0 ? flip : (lo + hi) / 2.0);
            half = centre * 0.016;
            // Starting from 1.6%, the range grows to take in walls and flip up to 3.5% away.
            // Around 5000 the half is 80; a wall at 5150 is 150 away, within 175, and raises it to
            // 157.5. A level at 5200 is too far and stays outside, so that it does not flatten the
            // picture.
            for (double level : {callWall, putWall, flip}) {
                const double d = std::abs(level - centre);
                if (level > 0 && d > half && d <= centre * 0.035)
                    half = d * 1.05;
            }
        }
        // The range is also held to half the ladder's span plus 4%, so no large empty bands appear
        // above and below. A ladder from 4950 to 5050 allows a half of at most 52.
        half = std::min(std::max(half, 0.000001), std::max((hi - lo) / 2.0 * 1.04, 0.000001));
    } else if (projectionDrawable) {
        centre = (projection.spotAxis.first() + projection.spotAxis.last()) / 2.0;
        half = std::max((projection.spotAxis.last() - projection.spotAxis.first()) / 2.0 * 1.02, 0.000001);
    } else if (viewMode == Levels && (!wallTrail.isEmpty() || !spotTrail.isEmpty())) {
        // The bounds start crossed, with lo above hi. They are in order only after at least one
        // positive value was taken, so the test after the loops tells whether there was anything
        // to fit.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        const auto take = [&](double v) {
            if (v > 0) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        };
        for (const GexWallTrailPoint& point : wallTrail) {
            take(point.callWall);
            take(point.putWall);
            take(point.zeroGamma);
        }
        for (const QPointF& point : spotTrail)
            take(point.y());
        take(f.displaySpot);
        if (hi >= lo) {
            centre = (lo + hi) / 2.0;
            half = std::max((hi - lo) / 2.0 * 1.08, 0.000001);
        }
    }
    // The fallback looks for a centre in order of preference: the shown spot, the flip, the
    // midpoint of the walls, then the middle strike. With none of them there is no price axis to
    // draw, and the frame ends with a title.
    if (half <= 0) {
        if (f.history && !ladder.isEmpty())
            centre = ladder.at(ladder.size() / 2).strike;
        else
            centre = f.displaySpot > 0 ? f.displaySpot : flip > 0 ? flip : (putWall > 0 && callWall > 0 ? (putWall + callWall) / 2 : 0.0);
        if (centre <= 0 && !ladder.isEmpty())
            centre = ladder.at(ladder.size() / 2).strike;
        if (centre <= 0) {
            drawPlotTitle(painter, rect, translate(QLatin1String(f.history ? "NO STORED LADDER" : kAwaiting)));
            return;
        }
        // Here the base is 1.3% and levels up to 2.6% away may widen it. Around 5000 that is 65,
        // and a level 100 points off raises it to 106.
        half = centre * 0.013;
        if (!f.history)
            for (double level : {callWall, putWall, flip}) {
                const double d = std::abs(level - centre);
                if (level > 0 && d > half && d <= centre * 0.026)
                    half = d * 1.06;
            }
    }
    // The user's zoom and pan are applied on top of the automatic range. A zoom of 0.5 shows half
    // the span, and the pan is an offset in price. Because the automatic centre is worked out anew
    // in each frame, a panned view still moves along with it.
    half *= zoom;
    centre += pan;
    plotMinPrice = centre - half;
    plotMaxPrice = centre + half;
    // The span is a divisor in the price mapping and the bar thickness, so a collapsed range is
    // opened to one unit.
    if (plotMaxPrice - plotMinPrice < 0.000001)
        plotMaxPrice = plotMinPrice + 1.0;

    const int left = f.wide ? 54 : 46;
    // The 90 px at the right of the wide layout hold the price tags, which start 3 px past the
    // plot and are 82 px wide. The narrow layout has no such column and writes its labels inside
    // the plot.
    const int right = f.wide ? f.width - 90 : f.width - 8;
    const int top = (f.wide ? 50 : 28) + plotShift;
    const int bottom = f.wide ? f.height - 44 : f.height - 32;
    const QRect plot(left, top, right - left, bottom - top);
    // In a plot this small nothing could be read. Leaving before plotRect is set also keeps the
    // hover card off.
    if (plot.width() <= 20 || plot.height() <= 20)
        return;
    plotRect = plot;
    hoverEnabled = true;
    // The view has changed since the last paint, so the remembered strike belongs to another
    // layout and may not exist in this one. It is dropped before hoverLayout takes the new view.
    if (hoverLayout != viewMode) {
        hoverActive = false;
        hoveredStrike = 0.0;
    }
    hoverLayout = viewMode;

    // Time axis.
    double t0 = 0, t1 = 0;
    // The price trail sets the session when there is one, taken from its first and last points, so
    // it has to be in time order. Without it the level trail does, and there the earliest and
    // latest times are searched for.
    if (!spotTrail.isEmpty()) {
        t0 = spotTrail.first().x();
        t1 = spotTrail.last().x();
    } else if (!wallTrail.isEmpty()) {
        t0 = t1 = wallTrail.first().t;
        for (const GexWallTrailPoint& point : wallTrail) {
            t0 = std::min(t0, point.t);
            t1 = std::max(t1, point.t);
        }
    }
    if (viewMode == Levels)
        t0 = levelsAxisStart(t0, t1, wallTrail);
    timeAxisStartMs = t0;
    timeAxisEndMs = t1;
    // A single moment gives no width to divide by, so the axis counts as valid only when it spans
    // some time. The price trail, time labels, session shading and level history all depend on
    // this.
    timeAxisValid = t0 < t1;

    GexPlotFrame frame;
    frame.plot = plot;
    frame.low = plotMinPrice;
    frame.high = plotMaxPrice;
    frame.sessionStartMs = t0;
    frame.sessionEndMs = t1;
    frame.sessionValid = timeAxisValid;
    const auto yOf = [&frame](double p) { return priceToY(frame, p); };
    const auto inRange = [this](double p) { return p >= plotMinPrice && p <= plotMaxPrice; };

    // Leg flags and scale over the ladder.
    const bool strikeView = viewMode == Spot || viewMode == Full || viewMode == Delta || viewMode == OpenInterest ||
                            viewMode == Vanna || viewMode == Charm;
    // Views without a strike ladder of their own read the legs as the spot view does, so the flags
    // and scale below still have a defined meaning.
    const int legView = strikeView ? viewMode : Spot;
    // The flags are worked out anew in each frame and over the whole ladder, not just the visible
    // part, so a zoom cannot make the volume legs or the lens chips vanish. The title and the
    // hover card read them afterwards.
    hasVolumeLegs = hasZeroDteLegs = hasViewLegs = false;
    for (const GexStrike& row : ladder) {
        const GexLegs legs = gexLegsFor(row, legView);
        hasVolumeLegs |= legs.callVolume != 0 || legs.putVolume != 0 || legs.netVolume != 0;
        hasZeroDteLegs |= row.zeroDteGex != 0;
        hasViewLegs |= legs.call != 0 || legs.put != 0 || legs.net != 0 || legs.callVolume != 0 || legs.putVolume != 0;
    }
    // The lens takes effect when the user chose it, the data has values for it and the view
    // supports it. The choice itself is left alone, so it applies again once all three hold.
    lensActive = zeroDteLens && hasZeroDteLegs &&
                 (viewMode == Spot || viewMode == Full || viewMode == Positioning || viewMode == Projection);
    double scaleMax = kMinScale, volumeMax = kMinScale;
    QList<double> gaps;
    double lastStrike = 0;
    for (const GexStrike& row : ladder) {
        // Unlike the flags, the scale comes from visible strikes, so bars fill the width at any
        // zoom. Volume keeps a maximum of its own, since it can differ from open interest by
        // orders of magnitude.
        if (!inRange(row.strike))
            continue;
        const GexLegs legs = gexLegsFor(row, legView);
        if (lensActive)
            scaleMax = std::max(scaleMax, std::abs(row.zeroDteGex));
        else
            scaleMax = std::max({scaleMax, std::abs(legs.call), std::abs(legs.put), std::abs(legs.net)});
        volumeMax = std::max({volumeMax, std::abs(legs.callVolume), std::abs(legs.putVolume)});
        if (lastStrike > 0)
            gaps.append(row.strike - lastStrike);
        lastStrike = row.strike;
    }
    // Prior values share the bars' axis, so they take part in the scale. Otherwise a strike that
    // was larger an hour ago would have its dot pressed against the edge.
    if (!lensActive && (viewMode == Spot || viewMode == Full))
        for (const GexPriorWindow& window : priors)
            for (const QPointF& point : window.strikes)
                if (inRange(point.x()))
                    scaleMax = std::max(scaleMax, std::abs(point.y()));
    frame.scale = scaleMax;
    // Stretches volume so that its largest bar is as long as the largest value on the main scale.
    // With maxima of 800 and 200 the ratio is 4, and a volume of 200 is drawn as 800. The axis
    // caption gives the real volume maximum for this reason.
    const double volumeRatio = volumeMax > kMinScale ? scaleMax / volumeMax : 1.0;
    // The median gap stands for the strike spacing, so a missing strike does not thicken the bars:
    // gaps of 5, 5 and 25 give 5. On a span of 100 over 400 px that is 20 px, which the limits
    // turn into a bar of 5.5, a volume bar of 3 and a hover row of 16.
    std::sort(gaps.begin(), gaps.end());
    const double gapPrice = gaps.isEmpty() ? plotMaxPrice - plotMinPrice : gaps.at(gaps.size() / 2);
    const double gapPx = gapPrice / (plotMaxPrice - plotMinPrice) * plot.height();
    const double barHeight = std::clamp(gapPx * 0.42, 2.0, 5.5);
    const double volumeHeight = std::clamp(barHeight * 0.55, 1.2, 3.0);
    const double rowHeight = std::clamp(gapPx, 4.0, 16.0);

    // Session shading.
    if (timeAxisValid && !spotTrail.isEmpty() && viewMode != Full && viewMode != Delta && viewMode != Positioning &&
        viewMode != Projection) {
        const auto [open, close] = regularSessionSpan(spotTrail);
        if (open > 0 && open < close) {
            QColor wash(212, 223, 232);
            wash.setAlphaF(0.028f);
            const double x0 = timeToX(frame, open);
            painter.fillRect(QRectF(x0, top, timeToX(frame, close) - x0, plot.height()), wash);
        }
    }

    // Grid, labels, strike ticks.
    PlotFrame grid{QRectF(plot), plotMinPrice, plotMaxPrice};
    const QList<double> ticks = drawPlotGrid(painter, grid, strikeStep());
    // The decimals of the price labels follow the grid's spacing and not the strikes': one decimal
    // while the ticks are less than 2 apart, none from there on.
    const double labelStep = ticks.size() >= 2 ? ticks.at(1) - ticks.at(0) : strikeStep();
    painter.setFont(sized(baseFont, 7));
    painter.setPen(argb(theme.fgDimmed));
    for (double tick : ticks)
        drawText(painter, QRectF(0, grid.yFor(tick) - 7, left - 6, 14), Qt::AlignRight | Qt::AlignVCenter,
                         priceText(tick, labelStep < 2 ? 1 : 0));
    if (strikeView) {
        painter.setPen(QPen(isLightTheme() ? uiPalette().border : QColor(42, 48, 58), 1));
        double lastTickY = -1e9;
        for (const GexStrike& row : ladder) {
            if (!inRange(row.strike))
                continue;
            const double y = yOf(row.strike);
            // Strikes closer than 4 px to the last drawn tick are skipped, so a dense ladder does
            // not turn the edge into a solid band. The distance is measured from the last tick
            // drawn, not the last one seen.
            if (std::abs(y - lastTickY) < 4)
                continue;
            painter.drawLine(QPointF(left, y), QPointF(left + 3, y));
            lastTickY = y;
        }
    }
    if (f.wide) {
        int beyond = 0;
        if (strikeView)
            for (const GexStrike& row : ladder)
                beyond += !inRange(row.strike);
        painter.setFont(sized(baseFont, 6.6));
        painter.setPen(argb(theme.fgDimmed));
        const QString title = QFontMetrics(painter.font()).elidedText(titleLineText(beyond, f.displaySpot), Qt::ElideRight, plot.width());
        drawText(painter, QRect(left, top - 26, plot.width(), 10), Qt::AlignLeft | Qt::AlignBottom, title);
    }
    painter.setPen(QPen(argb(theme.borderStrong), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    // View body: strike bars.
    const bool centred = viewMode == Full || viewMode == Delta;
    const QColor oiPositive(30, 79, 166), oiNegative(160, 46, 56), volPositive(108, 178, 255), volNegative(255, 108, 122);
    // Draws a bar from the left edge, with its length taken from barLength and its side shown by
    // the colour alone. A length of 0 or less draws nothing.
    const auto fromLeft = [&](double value, double y, double height, QColor colour, double alpha) {
        const double length = barLength(frame, value);
        if (length <= 0)
            return;
        colour.setAlphaF(float(alpha));
        painter.fillRect(QRectF(left, y - height / 2, length, height), colour);
    };
    if (strikeView) {
        for (const GexStrike& row : ladder) {
            if (!inRange(row.strike))
                continue;
            const double y = yOf(row.strike);
            // Every visible strike gets its hover zone before the view decides what to draw, so
            // rows without a bar still answer to the pointer.
            strikeRowZones.append({QRectF(left, y - rowHeight / 2, plot.width(), rowHeight), row.strike});
            const GexLegs legs = gexLegsFor(row, legView);
            // With the lens on, the row shows its nearest-expiry value only and skips the other
            // legs, which are measured against a different scale.
            if (lensActive) {
                const QColor colour = row.zeroDteGex >= 0 ? volPositive : volNegative;
                if (row.zeroDteGex != 0) {
                    if (viewMode == Full)
                        drawDivergingBar(painter, frame, row.zeroDteGex, y, barHeight, colour, 0.95);
                    else
                        fromLeft(row.zeroDteGex, y, barHeight, colour, 0.95);
                }
                continue;
            }
            if (centred) {
                // Calls always go right and puts left, whatever sign the legs carry. The net bar,
                // which follows its own sign, stands in when neither leg is known.
                if (legs.call != 0 || legs.put != 0) {
                    drawDivergingBar(painter, frame, std::abs(legs.call), y, barHeight, oiPositive, 0.85);
                    drawDivergingBar(painter, frame, -std::abs(legs.put), y, barHeight, oiNegative, 0.85);
                } else if (legs.net != 0) {
                    drawDivergingBar(painter, frame, legs.net, y, barHeight, legs.net >= 0 ? oiPositive : oiNegative, 0.85);
                }
                // Volume is drawn after open interest on the same line and is thinner, so the
                // darker bar stays visible above and below it.
                if (hasVolumeLegs) {
                    drawDivergingBar(painter, frame, std::abs(legs.callVolume) * volumeRatio, y, volumeHeight, volPositive, 0.95);
                    drawDivergingBar(painter, frame, -std::abs(legs.putVolume) * volumeRatio, y, volumeHeight, volNegative, 0.95);
                }
            } else {
                if (legs.call != 0 || legs.put != 0) {
                    // Both bars start at the same edge, so the longer one goes first and the
                    // shorter is laid over it. With a call of 300 and a put of 120 in the other
                    // order, the call would cover the put. The volume pair below follows the same
                    // rule.
                    const bool callFirst = std::abs(legs.call) >= std::abs(legs.put);
                    const double first = callFirst ? legs.call : legs.put, second = callFirst ? legs.put : legs.call;
                    fromLeft(first, y, barHeight, callFirst ? oiPositive : oiNegative, 0.85);
                    fromLeft(second, y, barHeight, callFirst ? oiNegative : oiPositive, 0.85);
                } else if (legs.net != 0) {
                    fromLeft(legs.net, y, barHeight, legs.net >= 0 ? oiPositive : oiNegative, 0.85);
                }
                if (hasVolumeLegs) {
                    const double call = legs.callVolume * volumeRatio, put = legs.putVolume * volumeRatio;
                    const bool callFirst = std::abs(call) >= std::abs(put);
                    fromLeft(callFirst ? call : put, y, volumeHeight, callFirst ? volPositive : volNegative, 0.95);
                    fromLeft(callFirst ? put : call, y, volumeHeight, callFirst ? volNegative : volPositive, 0.95);
                }
            }
        }
        if (viewMode == Delta && !hasViewLegs && !ladder.isEmpty()) {
            painter.setFont(sized(baseFont, 8));
            painter.setPen(uiPalette().textDim);
            drawText(painter, plot, Qt::AlignCenter,
                             translate(f.history ? QStringLiteral("This stored cycle carries no Δ legs")
                                                 : QStringLiteral("Δ legs pending — this payload carries γ only")));
        }
        if (f.wide) {
            // The caption is left out while the lens hides the volume bars, and when the ladder
            // has volume but none of it is in view.
            const bool captioned = hasVolumeLegs && !lensActive && volumeMax > kMinScale;
            drawTopValueAxis(painter, frame, baseFont, centred, captioned ? volumeMax : 0.0, argb(theme.fgDimmed),
                             argb(theme.borderStrong));
        }
    } else if (viewMode == Projection) {
        drawProjectionGrid(painter, frame, baseFont);
    } else if (viewMode == Positioning) {
        drawPositioningBars(painter, frame, f.wide, baseFont);
    } else if (viewMode == Levels) {
        drawLevelHistory(painter, frame);
    }

    // Prior snapshots and top strikes.
    if ((viewMode == Spot || viewMode == Full) && !f.history) {
        if (!lensActive) {
            painter.setPen(Qt::NoPen);
            for (const GexPriorWindow& window : priors) {
                QColor colour = priorAgeColour(window.minutes);
                colour.setAlphaF(0.88f);
                painter.setBrush(colour);
                for (const QPointF& point : window.strikes) {
                    if (!inRange(point.x()) || point.y() == 0)
                        continue;
                    // Dots are held 2 px inside the plot so that one at the end of the scale is
                    // not half lost on the frame.
                    const double x = viewMode == Full ? std::clamp(valueToX(frame, point.y()), left + 2.0, right - 2.0)
                                                      : std::min(left + barLength(frame, point.y()), right - 2.0);
                    painter.drawEllipse(QPointF(x, yOf(point.x())), 1.5, 1.5);
                }
            }
        }
        painter.setPen(QPen(argb(theme.bgPanel), 1));
        painter.setBrush(QColor(242, 212, 138));
        // The diamonds are centred on the plot's left edge and reach 4 px to either side. They
        // mark strikes and not values, so they do not depend on the lens or the scale.
        for (const QPointF& top : topStrikes) {
            if (!inRange(top.x()))
                continue;
            const double y = yOf(top.x());
            painter.drawPolygon(QPolygonF{QPointF(left + 4, y), QPointF(left, y - 3.4), QPointF(left - 4, y), QPointF(left, y + 3.4)});
        }
        painter.setBrush(Qt::NoBrush);
    }

    // Control chips' places: the level labels and the spot tag keep clear of them.
    const QFont chipFont = sized(baseFont, 6.6, 700);
    // The font is set before the chips are placed because the widths are measured through the
    // painter. The same font has to be set again before the chips are drawn, since the lines and
    // tags in between change it.
    painter.setFont(chipFont);
    const bool quickSymbol = symbol_.compare(QLatin1String("ES"), Qt::CaseInsensitive) == 0 ||
                             symbol_.compare(QLatin1String("NQ"), Qt::CaseInsensitive) == 0;
    // For the two symbols that have their own chips, the third is a 16 px arrow. For any other
    // symbol it shows the name, so its width follows the text between 16 and 52 px and pushes the
    // first two further left.
    const int c = quickSymbol ? 16 : std::clamp(QFontMetrics(painter.font()).horizontalAdvance(symbol_) + 10, 16, 52);
    symbolChipRects[0] = QRect(right - c - 76, top + 10, 33, 14);
    symbolChipRects[1] = QRect(right - c - 42, top + 10, 33, 14);
    symbolChipRects[2] = QRect(right - c - 8, top + 10, c, 14);
    // The slot is the tab's fixed index in viewTabRects. It is separate from the drawing order:
    // the delta tab is drawn third but sits in slot 4.
    struct Tab {
        const char* text;
        int width;
        int view;
        int slot;
    };
    QList<Tab> tabs{{"SPOT", 34, Spot, 0}, {"FULL", 34, Full, 1}, {"Δ", 20, Delta, 4},
                    {"LEVELS", 46, Levels, 2}, {"POS", 30, Positioning, 3}};
    // The projection tab is offered when there is a projection, and also while that view is open.
    // A projection that drops out does not take away the tab the user is standing on.
    if (projection.present || viewMode == Projection)
        tabs.append({"PROJ", 34, Projection, 5});
    QStringList tabTexts;
    // Starting at -1 cancels the gap counted after the last tab. Five tabs at their base widths
    // make 164 px plus four gaps, 168 in all. The row is then placed so that it ends 8 px from the
    // plot's right edge.
    int tabsWidth = -1;
    for (Tab& tab : tabs) {
        // The last tab is the dealers' positioning, not the trader's holdings.
        tabTexts.append(tab.view == Positioning ? translateKeyed(QStringLiteral("POS"), QStringLiteral("POS (dealer positioning)"))
                                                : translateUtf8(tab.text));
        tab.width = toggleChipWidth(painter, tabTexts.last(), tab.width);
        tabsWidth += tab.width + 1;
    }
    int tabX = right - 8 - tabsWidth;
    for (const Tab& tab : std::as_const(tabs)) {
        viewTabRects[size_t(tab.slot)] = QRect(tabX, top + 27, tab.width, 14);
        tabX += tab.width + 1;
    }
    // The switch appears when the data has nearest-expiry values, whether or not the lens is on,
    // so it can be turned off again. The chips below it move down by 17 px to make room.
    const bool lensRow = hasZeroDteLegs && (viewMode == Spot || viewMode == Full);
    if (lensRow) {
        const int onWidth = toggleChipWidth(painter, translate(QStringLiteral("0DTE")), 34);
        const int offWidth = toggleChipWidth(painter, translate(QStringLiteral("ALL")), 34);
        lensOnRect = QRect(right - 7 - onWidth, top + 44, onWidth, 14);
        lensOffRect = QRect(lensOnRect.left() - 1 - offWidth, top + 44, offWidth, 14);
    }
    const int z = top + (lensRow ? 61 : 44);
    zoomOutRect = QRect(right - 53, z, 22, 14);
    zoomInRect = QRect(right - 30, z, 22, 14);
    const QString alertsText = translate(alertsArmed ? QStringLiteral("ARMED") : QStringLiteral("ARM ALERTS"));
    const int alertsWidth = toggleChipWidth(painter, alertsText, 68);
    alertsChipRect = QRect(right - 8 - alertsWidth, z + 17, alertsWidth, 14);
    if (viewAdjusted)
        resetViewRect = QRect(right - 60, z + 34, 52, 14);
    // Collects the places taken by chips. Those not shown in this frame are still empty rectangles
    // and are left out, so labels do not avoid a chip that is not there.
    QList<QRectF> chipRects;
    for (const QRect& chip : std::array{symbolChipRects[0], symbolChipRects[1], symbolChipRects[2], lensOffRect, lensOnRect,
                                        zoomOutRect, zoomInRect, alertsChipRect, resetViewRect})
        if (!chip.isEmpty())
            chipRects.append(QRectF(chip));
    for (const QRect& chip : viewTabRects)
        if (!chip.isEmpty())
            chipRects.append(QRectF(chip));

    // The spot tag of the narrow layout: as wide as its price, at the plot's right edge or
    // left of the chips where they stand at its height.
    const QFont spotTagFont = sized(baseFont, 8.5, QFont::Bold);
    // The tag's place is settled here, ahead of the level labels that must avoid it. An empty
    // spotTagRect later means that no spot line or tag is drawn.
    if (!f.history && !f.wide && f.displaySpot > 0 && inRange(f.displaySpot)) {
        const double w = std::ceil(QFontMetricsF(spotTagFont).horizontalAdvance(price(f.displaySpot))) + 8;
        const double y = std::floor(yOf(f.displaySpot));
        spotTagRect = leftOfObstacles(QRectF(right - w, y - 8, w, 16), chipRects, left);
    }

    // Level markers and spot line of the wide layout, whose tags stand in the margin.
    if (!f.history && f.wide) {
        const auto dashed = [&](double level, const QColor& colour, double width) {
            drawLevelLine(painter, frame, level, colour, width);
        };
        // The level history draws walls and flip as they moved through the day, so their present
        // values get no line across that plot. The expected-move lines stay in every view.
        if (viewMode != Levels) {
            dashed(flip, QColor(232, 185, 35), 0.9);
            dashed(callWall, uiPalette().positive, 1.1);
            dashed(putWall, uiPalette().negative, 1.1);
        }
        dashed(f.named[5], QColor(111, 191, 184), 0.9);
        dashed(f.named[6], QColor(111, 191, 184), 0.9);
        if (viewMode != Levels) {
            dashed(f.named[7], QColor(176, 138, 224), 0.9);
            dashed(f.named[8], QColor(217, 179, 107), 0.9);
        }
        dashed(f.displaySpot, argb(theme.accent), 0.9);
    }

    // Spot trail.
    if (spotTrail.size() > 1 && timeAxisValid && viewMode != Full && viewMode != Delta && viewMode != Projection) {
        painter.save();
        painter.setClipRect(plot);
        // The trail is cut wherever two points are more than five minutes apart, so a pause in the
        // data shows as a gap and not as a straight line. A piece of a single point cannot be
        // drawn and is skipped.
        QList<QPolygonF> pieces(1);
        for (qsizetype i = 0; i < spotTrail.size(); ++i) {
            if (i > 0 && spotTrail.at(i).x() - spotTrail.at(i - 1).x() > 300000)
                pieces.append(QPolygonF());
            pieces.last() << QPointF(timeToX(frame, spotTrail.at(i).x()), yOf(spotTrail.at(i).y()));
        }
        for (const QPolygonF& piece : std::as_const(pieces)) {
            if (piece.size() < 2)
                continue;
            // Each piece is drawn twice, first wide in the background colour and then thin in its
            // own. The rim separates the price line from the bars it crosses.
            painter.setPen(QPen(isLightTheme() ? uiPalette().appBackground : QColor(4, 6, 11), 2.6));
            painter.drawPolyline(piece);
            painter.setPen(QPen(QColor(69, 200, 216), 1.3));
            painter.drawPolyline(piece);
        }
        painter.restore();
    }

    // The narrow layout's spot line and tag, under the labels and chips that keep clear of the tag.
    if (!spotTagRect.isEmpty()) {
        const int y = int(std::floor(yOf(f.displaySpot)));
        QPen pen(argb(theme.accent), 1.2);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawLine(left, y, right, y);
        painter.fillRect(spotTagRect, argb(theme.accent));
        painter.setFont(spotTagFont);
        painter.setPen(isLightTheme() ? uiPalette().appBackground : QColor(8, 8, 12));
        drawText(painter, spotTagRect, Qt::AlignCenter, price(f.displaySpot));
    }

    // Labelled level lines of the narrow layout, over the spot trail.
    if (!f.history && !f.wide) {
        // Levels close in price would print their labels over one another: the labels
        // are spread apart in price order and keep clear of the chips and the spot tag.
        const QFont labelFont = sized(baseFont, 7.2, 700);
        const QFontMetricsF labelMetrics(labelFont);
        // These three lists run in step: entry i of each describes the same level, and
        // spreadLevelLabels is expected to return its boxes in that order. Missing and off-plot
        // levels are left out of all three.
        QList<int> kinds;
        QList<double> lineYs;
        QList<QSizeF> sizes;
        for (int kind = 0; kind < 9; ++kind) {
            const double level = f.named[size_t(kind)];
            if (level <= 0 || !inRange(level))
                continue;
            kinds.append(kind);
            lineYs.append(yOf(level));
            const QString text = levelText(kind, price(level));
            sizes.append(QSizeF(std::ceil(labelMetrics.horizontalAdvance(text)) + 2, 12));
        }
        QList<QRectF> obstacles = chipRects;
        if (!spotTagRect.isEmpty())
            obstacles.append(spotTagRect);
        const QList<QRectF> boxes = spreadLevelLabels(lineYs, sizes, frame.rightEdge() - 54,
                                                      QRectF(plot).adjusted(2, 1, -2, -1), obstacles);
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const int kind = kinds.at(i);
            const double level = f.named[size_t(kind)];
            // The line stays at the level's true price while its label goes to the spread-out box.
            // The glossary zones are passed in to be filled, along with the code that does not
            // depend on the language.
            drawLabelledLevelLine(painter, frame, level, kLevelStyles[kind].colour,
                                  levelText(kind, price(level)), kind <= 1, glossaryZones,
                                  boxes.at(i), levelTerm(kind));
        }
    }

    // Control chips, over the plot's lines.
    painter.setFont(chipFont);
    drawToggleChip(painter, symbolChipRects[0], QStringLiteral("ES"), symbol_.compare(QLatin1String("ES"), Qt::CaseInsensitive) == 0, argb(theme.fgDimmed));
    drawToggleChip(painter, symbolChipRects[1], QStringLiteral("NQ"), symbol_.compare(QLatin1String("NQ"), Qt::CaseInsensitive) == 0, argb(theme.fgDimmed));
    // For the quick symbols the third chip is drawn without text and the small triangle below is
    // painted into it, as the sign of a menu.
    drawToggleChip(painter, symbolChipRects[2], quickSymbol ? QString() : symbol_, !quickSymbol, argb(theme.fgDimmed));
    if (quickSymbol) {
        const QPointF mid = QRectF(symbolChipRects[2]).center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(argb(theme.fgDimmed));
        painter.drawPolygon(QPolygonF{mid + QPointF(-3, -1), mid + QPointF(3, -1), mid + QPointF(0, 2.5)});
        painter.setBrush(Qt::NoBrush);
    }
    for (qsizetype i = 0; i < tabs.size(); ++i)
        drawToggleChip(painter, viewTabRects[size_t(tabs.at(i).slot)], tabTexts.at(i), viewMode == tabs.at(i).view, argb(theme.fgDimmed));
    if (lensRow) {
        drawToggleChip(painter, lensOffRect, translate(QStringLiteral("ALL")), !lensActive, argb(theme.fgDimmed));
        drawToggleChip(painter, lensOnRect, translate(QStringLiteral("0DTE")), lensActive, argb(theme.fgDimmed));
    }
    drawToggleChip(painter, zoomOutRect, QStringLiteral("−"), false, argb(theme.fgDimmed));
    drawToggleChip(painter, zoomInRect, QStringLiteral("+"), false, argb(theme.fgDimmed));
    drawToggleChip(painter, alertsChipRect, alertsText, alertsArmed, argb(theme.fgDimmed));
    if (viewAdjusted)
        drawToggleChip(painter, resetViewRect, translate(QStringLiteral("⟲ AUTO")), false, argb(theme.fgDimmed));

    // Stats box of the centred views.
    if (f.wide && centred && !f.history) {
        QList<GexCardRow> rows;
        const QString unit = viewMode == Delta ? QStringLiteral("Δ") : QStringLiteral("γ");
        // The totals and the largest strikes cover the whole ladder, including rows out of view,
        // so they hold still while the user zooms. The best values start at 0, so without any
        // positive or negative volume the matching strike stays 0 and its row is left out.
        double sumNet = 0, sumVolume = 0, bestUp = 0, bestDown = 0, upStrike = 0, downStrike = 0;
        bool anyOi = false;
        for (const GexStrike& row : ladder) {
            const GexLegs legs = gexLegsFor(row, viewMode);
            sumNet += legs.net;
            sumVolume += legs.netVolume;
            anyOi |= legs.call != 0 || legs.put != 0 || legs.net != 0;
            if (legs.netVolume > bestUp) {
                bestUp = legs.netVolume;
                upStrike = row.strike;
            }
            if (legs.netVolume < bestDown) {
                bestDown = legs.netVolume;
                downStrike = row.strike;
            }
        }
        const bool noLegs = viewMode == Delta && !hasViewLegs;
        if (noLegs)
            rows.append({QStringLiteral("Δ legs"), QStringLiteral("not in this payload"), argb(theme.fgDimmed)});
        // In the delta view the sum is omitted when the ladder has no open-interest legs, where it
        // would read as a measured zero.
        if (!noLegs && !(viewMode == Delta && !anyOi))
            rows.append({translate(QStringLiteral("%1 Σ OI")).arg(unit), signedCount(sumNet), sumNet >= 0 ? volPositive : volNegative});
        if (!noLegs && hasVolumeLegs)
            rows.append({translate(QStringLiteral("%1 Σ VOL")).arg(unit), signedCount(sumVolume), sumVolume >= 0 ? volPositive : volNegative});
        if (f.displaySpot > 0)
            rows.append({QStringLiteral("spot"), price(f.displaySpot), argb(theme.accent)});
        if (hasVolumeLegs) {
            if (upStrike > 0)
                rows.append({translate(QStringLiteral("major +%1 VOL")).arg(unit), price(upStrike), volPositive});
            if (downStrike > 0)
                rows.append({translate(QStringLiteral("major −%1 VOL")).arg(unit), price(downStrike), volNegative});
        }
        if (callWall > 0)
            rows.append({QStringLiteral("major +γ OI"), price(callWall), oiPositive});
        if (putWall > 0)
            rows.append({QStringLiteral("major −γ OI"), price(putWall), oiNegative});
        if (flip > 0)
            rows.append({QStringLiteral("zero γ"), price(flip), QColor(232, 185, 35)});
        const bool statsRows = !posStats.horizons.isEmpty() || !posStats.note.isEmpty();
        if (statsRows) {
            const QColor grey(160, 165, 170);
            rows.append({QStringLiteral("γ level history"),
                         posStats.lookbackDays < 1 ? QStringLiteral("—")
                                                   : QStringLiteral("%1d · ±%2%").arg(QString::number(posStats.lookbackDays),
                                                                                      QString::asprintf("%.0f", posStats.bandPct)),
                         grey});
            if (posStats.computedMs > 0)
                rows.append({QStringLiteral("conditioned on"), translate(QStringLiteral("%1 cycle")).arg(clockText(posStats.computedMs)), grey});
            if (!posStats.note.isEmpty())
                rows.append({QStringLiteral("history"), posStats.note, argb(theme.fgDimmed)});
            const auto signedPrice = [&](double v) { return (v < 0 ? QStringLiteral("−") : QStringLiteral("+")) + price(std::abs(v)); };
            for (const PositioningHorizon& h : std::as_const(posStats.horizons)) {
                const QString label = QStringLiteral("+%1m · n %2").arg(QString::number(h.horizonMin),
                                                                        QString::number(h.n));
                if (h.enough) {
                    rows.append({label,
                                 translate(QStringLiteral("med %1 · up %2%")).arg(signedPrice(h.medianMove), QString::asprintf("%.0f", h.upShare * 100)),
                                 h.medianMove >= 0 ? volPositive : volNegative});
                    rows.append({levelVisitsText(h.episodes),
                                 QStringLiteral("q25 %1 · q75 %2").arg(signedPrice(h.q25), signedPrice(h.q75)), grey});
                } else {
                    // Tells two kinds of thin data apart. With 40 samples against a minimum of 30,
                    // but 3 separate visits against a minimum of 5, the row says "only 3 separate
                    // visits", because many samples from a few visits say less than their number
                    // suggests. Anything else short of enough reads as not enough history.
                    const bool fewVisits = posStats.minEpisodes >= 1 && h.n >= posStats.minSamples && h.episodes < posStats.minEpisodes;
                    rows.append({label,
                                 fewVisits ? translate(QStringLiteral("only %1 separate visits")).arg(h.episodes)
                                           : translate(QStringLiteral("not enough history")),
                                 argb(theme.fgDimmed)});
                }
            }
        }
        // The history rows are longer, so the box is 212 px wide with them and 150 without.
        drawStatsBox(painter, frame, rows, statsRows ? 212 : 150, 6, argb(theme.borderStrong));
    }

    if (f.wide && viewMode == Projection)
        drawProjectionStats(painter, frame);

    // History banner, or the spot and level tags.
    if (f.history) {
        if (scrubStrikes.isEmpty()) {
            painter.setFont(sized(baseFont, 8));
            painter.setPen(uiPalette().textDim);
            drawText(painter, plot, Qt::AlignCenter, scrubNote.isEmpty() ? translate(QStringLiteral("No stored ladder at this time")) : scrubNote);
        }
        const QRect banner(left, top, std::max(60, plot.width() - 124), 16);
        painter.fillRect(banner, argb(theme.accent));
        painter.setFont(sized(baseFont, 9, QFont::Bold));
        painter.setPen(argb(theme.bg));
        // A computed time of 0 means that the stored ladder has not arrived yet. Later the banner
        // states the ladder's own time, so that a historic picture is not mistaken for a live one.
        drawText(painter, banner, Qt::AlignCenter,
                         scrubComputedMs == 0 ? translate(QStringLiteral("HISTORY · fetching stored ladder…"))
                                              : translate(QStringLiteral("HISTORY · ladder as of %1 %2 · not live"))
                                                    .arg(clockText(scrubComputedMs), displayZoneLabel(scrubComputedMs / 1000)));
    } else if (f.wide) {
        struct LevelTag {
            double y;
            QString text;
            QColor colour;
            bool isSpot;
            QString term;
        };
        QList<LevelTag> tags;
        // This order decides ties. The sort below is stable, so levels at the same height keep it:
        // a call wall comes before the flip, and the flip before the put wall. The spot is added
        // last and stands below any level at its own price.
        const int order[] = {0, 2, 1, 3, 4, 5, 6, 7, 8};
        for (int kind : order) {
            const double level = f.named[size_t(kind)];
            if (level <= 0 || (viewMode == Levels && kind >= 7))
                continue;
            tags.append({yOf(level), levelText(kind, price(level)), kLevelStyles[kind].colour, false, levelTerm(kind)});
        }
        if (f.displaySpot > 0)
            tags.append({yOf(f.displaySpot), price(f.displaySpot), argb(theme.accent), true});
        // The tags have to be in order from top to bottom before they are stacked. The new heights
        // are written back by index, so nothing may reorder the list between these steps.
        std::stable_sort(tags.begin(), tags.end(), [](const LevelTag& a, const LevelTag& b) { return a.y < b.y; });
        QList<double> stacked;
        for (const LevelTag& tag : std::as_const(tags))
            stacked.append(tag.y);
        stacked = stackPriceTags(stacked);
        for (qsizetype i = 0; i < tags.size(); ++i)
            tags[i].y = stacked[i];
        for (const LevelTag& tag : std::as_const(tags)) {
            if (tag.isSpot) {
                const QRectF box(right + 3, tag.y - 8, 82, 16);
                painter.fillRect(box, argb(theme.accent));
                painter.setFont(sized(baseFont, 8, QFont::Bold));
                painter.setPen(isLightTheme() ? QColor(250, 248, 245) : QColor(8, 8, 10));
                drawText(painter, box, Qt::AlignCenter, tag.text);
            } else {
                const QRectF box(right + 3, tag.y - 7, 82, 14);
                painter.fillRect(box, isLightTheme() ? QColor(Qt::white) : QColor(5, 6, 8));
                painter.setFont(sized(baseFont, 6.6));
                painter.setPen(tag.colour);
                drawText(painter, box, Qt::AlignCenter, tag.text);
                // Each level tag doubles as a glossary zone at its final, stacked place. The spot
                // tag has no term and gets none.
                glossaryZones.append({box, tag.term});
            }
        }
    }

    // Time axis labels.
    if (timeAxisValid && viewMode != Full && viewMode != Delta && viewMode != Projection) {
        painter.setFont(sized(baseFont, 7));
        const QFontMetricsF metrics(painter.font());
        // The end labels are pulled in under the plot; one that would meet the label before it is left out.
        double lastRight = -1e9;
        // Seven marks divide the axis into six equal parts: a session of 6 hours 30 minutes gets
        // one every 65 minutes. The marks follow the span and are not rounded to full hours.
        for (int i = 0; i <= 6; ++i) {
            const double t = t0 + i / 6.0 * (t1 - t0);
            const double tx = timeToX(frame, t);
            painter.setPen(QPen(argb(theme.borderStrong), 1));
            painter.drawLine(QPointF(tx, bottom), QPointF(tx, bottom + 4));
            const QString text = clockText(int64_t(t));
            const double w = std::ceil(metrics.horizontalAdvance(text)) + 2;
            const double x = std::clamp(tx - w / 2, double(left), std::max(double(left), double(right) - w));
            // The mark has been drawn already, so a crowded axis loses the text and keeps its
            // marks. The first label always passes because lastRight starts far to the left.
            if (x < lastRight + 4)
                continue;
            painter.setPen(argb(theme.fgDimmed));
            drawText(painter, QRectF(x, bottom + 5, w, 12), Qt::AlignHCenter | Qt::AlignTop, text);
            lastRight = x + w;
        }
    }

    // Footer line.
    if (f.wide) {
        painter.setFont(sized(baseFont, 6.4));
        painter.setPen(argb(theme.fgMuted));
        drawText(painter, QRect(left, bottom + 20, f.width - left - 8, 12), Qt::AlignLeft | Qt::AlignVCenter,
                         footerLineText(f.asOfValid ? f.asOfMs : 0));
    }

    // Scrub bar of the wide strike views.
    if (f.wide && (viewMode == Spot || viewMode == Full || viewMode == Delta)) {
        const int x0 = left + 40, x1 = right - 46;
        // On a shorter track a small movement would jump over much of the session, so the bar is
        // left out. Its rectangles then stay empty from the reset at the start of the paint.
        if (x1 - x0 > 80) {
            painter.setFont(sized(baseFont, 8));
            painter.setPen(argb(theme.fgDimmed));
            drawText(painter, QRect(left, bottom + 31, 34, 12), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("SCRUB")));
            scrubTrackRect = QRect(x0, bottom + 35, x1 - x0, 4);
            // The area that takes the pointer is 16 px high and reaches 4 px past both ends of the
            // track, so the thin line is easy to grab and its ends can be reached.
            scrubHitRect = QRect(left + 36, bottom + 29, x1 - x0 + 8, 16);
            painter.fillRect(QRect(x0, bottom + 36, x1 - x0, 2), uiPalette().hairline);
            // The scrub position is a fraction of the track, limited to 0 and 1: 0.75 on a track
            // of 400 px puts the handle at 300. In history the stretch from the handle to the live
            // end is coloured.
            const int offset = int(std::lround((x1 - x0) * std::clamp(scrubPos, 0.0, 1.0)));
            if (f.history)
                painter.fillRect(QRect(x0 + offset, bottom + 36, x1 - x0 - offset, 2), uiPalette().accentDeep);
            painter.fillRect(QRect(x0 + offset - 3, bottom + 32, 7, 10), f.history ? argb(theme.accent) : uiPalette().accentDeep);
            scrubLiveRect = QRect(right - 38, bottom + 31, 38, 12);
            // The LIVE box is lit while the live ladder is shown and muted in history, opposite to
            // the handle on the track.
            painter.fillRect(scrubLiveRect, f.history ? uiPalette().raisedBackground : argb(theme.accent));
            painter.setFont(sized(baseFont, 8, 700));
            painter.setPen(f.history ? argb(theme.fgDimmed) : argb(theme.bg));
            drawText(painter, scrubLiveRect, Qt::AlignCenter, translate(QStringLiteral("LIVE")));
        }
    }
}

QString projectionHeadText(const QString& basis, const QString& rates, qint64 contracts, const QString& openInterest)
{
    // The contract count is passed as a number to choose between the singular and the plural
    // sentence, and again as text for %3. The filled values must stay in the order of the
    // placeholders: basis, rates, contracts, open interest.
    return translateCountFilled(QStringLiteral("γ PROJECTION (MODEL, not a forecast) — net γ recomputed on the HELD book at "
                                      "each spot × horizon · %1 · %2 · %3 contract · %4 OI"),
                       QStringLiteral("γ PROJECTION (MODEL, not a forecast) — net γ recomputed on the HELD book at "
                                      "each spot × horizon · %1 · %2 · %3 contracts · %4 OI"),
                       contracts, {basis, rates, QString::number(contracts), openInterest});
}

QString strikesBeyondViewText(int strikes)
{
    // Singular and plural are given as two full texts, and the count chooses between them, so 1
    // reads "1 strike beyond view" and 4 reads "4 strikes beyond view" in English.
    return translateCount(QStringLiteral("%1 strike beyond view"), QStringLiteral("%1 strikes beyond view"), strikes);
}

QString levelVisitsText(qint64 visits)
{
    return translateCount(QStringLiteral("· %1 visit"), QStringLiteral("· %1 visits"), visits);
}

} // namespace veltrane
