/*
 * Words and paints the report of a study run. The small functions turn numbers and an Outcome into
 * text or colours, and WindTunnelWindow::paintContent places them from top to bottom, each block
 * starting where the one above ended. The statistics arrays are read by position, 0, 1 and 2
 * standing for 5, 15 and 60 bars, and position 1 drives the verdict, the banner and its fill.
 * While painting, it also clamps the scroll position and records which firing each visible row
 * shows, so those lists hold only for the latest paint.
 */
#include "panels/quant/WindTunnelReport.h"

#include "panels/quant/PatternMemoryWindow.h"
#include "settings/DisplayZone.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {
// Height left free above the report; painting is shifted down by it, and the stored row rectangles
// add it back.
constexpr int kWindTunnelStripHeight = 52;
constexpr int kWindTunnelRowHeight = 15;
// Kept clear below the firing list for the footer, which starts 42 pixels above the bottom.
constexpr int kWindTunnelFooterReserve = 44;
// Has to stay equal to the middle entry of kWindTunnelHorizonList, because the texts print this
// number while the figures beside it come from position 1 of the statistics.
constexpr int kWindTunnelHeadline = 15;
constexpr int kWindTunnelHorizonList[] = {5, 15, 60};

// Insets the text by 2 pixels on the left and 4 on the right, so a right-aligned number does not
// touch the next column.
void windTunnelCell(QPainter& painter, int x, int y, int width, const QString& text, const QColor& colour,
                    Qt::Alignment align)
{
    painter.setPen(colour);
    drawText(painter, QRect(x + 2, y, width - 6, kWindTunnelRowHeight), align | Qt::AlignVCenter, text);
}
} // namespace

// Takes a fraction: 0.534 becomes 53.4%. Infinite and NaN values, such as a rate without any
// samples, show a dash.
QString percentText(double x)
{
    if (!std::isfinite(x))
        return QString::fromUtf8("—");
    return QString::number(x * 100, 'f', 1) + QLatin1Char('%');
}

QString twoDecimalsText(double x)
{
    return std::isfinite(x) ? QString::number(x, 'f', 2) : QString::fromUtf8("—");
}

// The finite test has to come first: NaN compares false both ways and would otherwise pass for a
// plain zero. A missing value is dim, a true zero muted.
QColor signColour(double x)
{
    const UiPalette& palette = uiPalette();
    if (!std::isfinite(x))
        return palette.textDim;
    if (x > 0)
        return palette.positive;
    if (x < 0)
        return palette.negative;
    return palette.textMuted;
}

// Groups thousands the US way whatever the system locale is, so 12345 reads 12,345.
QString englishInteger(uint64_t n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(n));
}

// Fills the body while there is no answer to show. States other than 0, 1 and 2 fall through to
// the message passed in, which can be empty.
QString windTunnelNoticeText(int state, const QString& message)
{
    if (state == 0)
        return QStringLiteral("Pick the line and the moment it fires, then RUN. The study runs on this chart's symbol "
                              "and timeframe over recorded bars, and each firing is measured against every bar.");
    if (state == 1 || state == 2)
        return QString::fromUtf8("Reading the recorded tape and running the study on it…");
    return message;
}

// States what the result rests on: period, bar count, share of bars with a buy/sell split, and
// origin of the data. The part about bars left out is added only when there are some.
QString windTunnelSourceLine(const WindTunnelWindow::Outcome& outcome, bool firstHand, qint64 barsLeftOut)
{
    const QString day = QStringLiteral("d MMM yyyy");
    // No scored bars gives 0 instead of dividing by zero. With 900 of 1,200 bars split, the line
    // says 75.0%.
    const double split = outcome.scoredBars == 0 ? 0.0 : double(outcome.splitBars) / double(outcome.scoredBars);
    // The raw count selects the singular or plural wording, while the grouped text from
    // englishInteger is what fills %3.
    QString text = translateCountFilled(QString::fromUtf8("%1 → %2 · %3 bar · buy/sell split on %4"),
                                        QString::fromUtf8("%1 → %2 · %3 bars · buy/sell split on %4"),
                                        qint64(outcome.scoredBars),
                                        {displayTimeText(outcome.scoredFrom, day), displayTimeText(outcome.scoredTo, day),
                                         englishInteger(outcome.scoredBars), percentText(split)});
    text += QStringLiteral(" · ") +
            translate(firstHand ? QStringLiteral("first-hand recorded tape") : QStringLiteral("vendor bars"));
    if (barsLeftOut != 0)
        text += QStringLiteral(" · ") +
                translateCountFilled(
                    QStringLiteral("%1 bar left out (a second feed's fill-ins, or another instrument's prices)"),
                    QStringLiteral("%1 bars left out (a second feed's fill-ins, or another instrument's prices)"),
                    barsLeftOut, {englishInteger(uint64_t(barsLeftOut))});
    return text;
}

// Judges the firings at 15 bars against all bars at the same horizon. Too few firings get a
// sentence without averages, so no comparison is suggested; otherwise the averages and the 95%
// range come first and the verdict in words last.
QString windTunnelBannerText(const WindTunnelWindow::Outcome& outcome)
{
    const studies::MoveStats& s15 = outcome.firingStats[1];
    const studies::MoveStats& a15 = outcome.allBarStats[1];
    const int32_t verdict = studies::windTunnelVerdict(s15, a15);
    if (verdict == studies::TooFew)
        return countedForm(QStringLiteral("+%1 BARS: %2 separate firing, too few to judge (it takes %3)"),
                           QStringLiteral("+%1 BARS: %2 separate firings, too few to judge (it takes %3)"), s15.count)
            .arg(QString::number(kWindTunnelHeadline), QString::number(s15.count),
                 QString::number(kWindTunnelFiringsNeeded));
    const char* word = verdict == studies::Beats   ? "BETTER THAN ALL BARS"
                       : verdict == studies::Worse ? "WORSE THAN ALL BARS"
                                                   : "WITHIN NOISE OF ALL BARS";
    // A verdict takes at least kWindTunnelFiringsNeeded firings, so English never reads one.
    const QString overFirings =
        QStringLiteral("+%1 BARS: %2 points your way on average over %3 firings (95%: %4 to %5), all bars %6");
    // The arg overload with several strings fills all places in one pass, so text already inserted
    // is not searched for further markers.
    return countedForm(overFirings, overFirings, s15.count)
               .arg(QString::number(kWindTunnelHeadline), formatSignedPoints(s15.mean), QString::number(s15.count),
                    formatSignedPoints(s15.ciLow), formatSignedPoints(s15.ciHigh), formatSignedPoints(a15.mean)) +
           QStringLiteral(" · ") + translate(QString::fromLatin1(word));
}

// Uses the same verdict call as windTunnelBannerText, so fill and wording agree. Too few firings
// and a result within noise share the neutral fill.
QColor windTunnelBannerFill(const WindTunnelWindow::Outcome& outcome)
{
    switch (studies::windTunnelVerdict(outcome.firingStats[1], outcome.allBarStats[1])) {
    case studies::Beats: return QColor(15, 34, 61);
    case studies::Worse: return QColor(58, 18, 18);
    default: return QColor(20, 22, 26);
    }
}

// The empty sample is handled first, because zero changed firings would otherwise read as a passed
// check. One changed firing is enough for the warning.
QString windTunnelLookAheadText(const WindTunnelWindow::Outcome& outcome)
{
    if (outcome.lookAheadSampled == 0)
        return translate(QStringLiteral("LOOK-AHEAD CHECK: no firing could be re-run on its own history."));
    if (outcome.lookAheadChanged > 0)
        return translate(QStringLiteral("LOOK-AHEAD: %1 of %2 sampled firings came out different on only the bars up "
                                        "to them. The study repaints or depends on how much history is loaded, so "
                                        "these results overstate what you would have seen live."))
            .arg(QString::number(outcome.lookAheadChanged), QString::number(outcome.lookAheadSampled));
    // A single arg call replaces every %1, so 20 sampled firings read 20 of 20.
    return translate(
               QStringLiteral("LOOK-AHEAD CHECK: %1 of %1 sampled firings came out the same on only the bars up to them."))
        .arg(outcome.lookAheadSampled);
}

// Turns the 15-bar horizon into clock time: bars of 300 seconds give 75 minutes and bars of 3600
// seconds give 15 hours. Bars shorter than an hour stay in minutes even when the total passes an
// hour.
QString windTunnelFooterText(int barSeconds)
{
    const QString length = barSeconds < 3600
                               ? translateCount(QStringLiteral("%1 minute"), QStringLiteral("%1 minutes"),
                                                barSeconds * kWindTunnelHeadline / 60)
                               : translateCount(QStringLiteral("%1 hour"), QStringLiteral("%1 hours"),
                                                barSeconds * kWindTunnelHeadline / 3600);
    return translate(QStringLiteral(
                         "Moves are points from the close of the bar that fired, signed so + went your way; the "
                         "%1-bar horizon is %2. MFE and MAE are the median best and worst move inside it. Each horizon "
                         "counts one firing at a time and skips session breaks; ALL BARS is every bar of the same "
                         "sample, read the same way. Live book, tape and gamma are not available on past bars."))
        .arg(QString::number(kWindTunnelHeadline), length);
}

// Runs in coordinates shifted below the strip, so each exit has to restore the painter. It leaves
// early without an answer, and again when the study never fired; only a full report reaches the
// tables and charts.
void WindTunnelWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.panelBackground);
    // Emptied before any early return, so rows of an earlier report cannot be matched once they
    // are no longer on screen.
    rowRects.clear();
    rowFirings.clear();
    painter.save();
    painter.translate(0, kWindTunnelStripHeight);
    const int contentHeight = rect.height() - kWindTunnelStripHeight;
    const int w = rect.width() - 20;

    const QColor statusColour = state == 3 ? palette.positive : state == 4 ? palette.textMuted : palette.accent;
    const int z = dense::drawPanelHeader(painter, rect.width(), QStringLiteral("Study Wind Tunnel"), statusWord(),
                                         statusColour);
    // Taken after the header is drawn and reset to normal weight at 8 points, because the
    // measurements below depend on the painter's font.
    QFont base = painter.font();
    base.setWeight(QFont::Normal);
    base.setPointSizeF(8);
    painter.setFont(base);

    // Both parts are needed: outcome is dereferenced further down, and it counts only in state 3.
    const bool answered = state == 3 && outcome;
    // An answered report names the symbol, timeframe, study and setup it was run with, not the
    // current choice in the controls, which may have changed since.
    const QString setupLine = QStringLiteral("%1 %2 · %3 › %4")
                                  .arg(answered ? runSymbol : symbol, answered ? runTimeframe : timeframe,
                                       answered ? runStudyName : studyName, answered ? runSetupText : setupText());
    painter.setPen(palette.textSecondary);
    drawText(painter, QRect(10, z + 5, w, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(setupLine, Qt::ElideRight, w));

    if (!answered) {
        dense::drawEmptyState(painter, QRect(10, z + 20, w, contentHeight - z - 64), windTunnelNoticeText(state, message));
        painter.restore();
        return;
    }
    const Outcome& out = *outcome;

    const int y0 = z + 20;
    const QString source = windTunnelSourceLine(out, runFirstHand, runBarsLeftOut);
    // Measured first to learn whether the line wraps. One line takes 14 pixels and moves the next
    // block down by 17, two lines take 28 and move it by 31.
    const int wrapped =
        painter.fontMetrics().boundingRect(QRect(10, y0, w, 28), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, source).height();
    painter.setPen(palette.textMuted);
    const int y1 = wrapped < 17 ? y0 + 17 : y0 + 31;
    drawText(painter, QRect(10, y0, w, wrapped < 17 ? 14 : 28), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, source);

    if (out.firings.empty()) {
        dense::drawEmptyState(painter, QRect(10, y1, w, contentHeight - y1 - kWindTunnelFooterReserve),
                              QStringLiteral("It never fired on these bars. Check the line and the value it has to cross."));
        painter.restore();
        return;
    }

    QFont bold = base;
    bold.setBold(true);
    const QString banner = windTunnelBannerText(out);
    // Measured in bold, the font it is painted with, while the painter still holds the base font.
    // The 12 pixels are the left and right insets of the text.
    const int bannerHeight = QFontMetrics(bold).horizontalAdvance(banner) > w - 12 ? 32 : 20;
    painter.fillRect(QRect(10, y1, w, bannerHeight), windTunnelBannerFill(out));
    painter.setFont(bold);
    painter.setPen(palette.textPrimary);
    drawText(painter, QRect(10, y1, w, bannerHeight).adjusted(6, 2, -6, -2),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, banner);
    painter.setFont(base);

    const int y2 = y1 + bannerHeight + 4;
    // The warning about changed firings is much longer than the other two texts, so it gets two
    // lines.
    const int h2 = out.lookAheadChanged < 1 ? 14 : 28;
    painter.setPen(out.lookAheadChanged > 0 && out.lookAheadSampled > 0 ? palette.accent : palette.textMuted);
    drawText(painter, QRect(10, y2, w, h2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, windTunnelLookAheadText(out));

    // Horizon table.
    const int y3 = y2 + h2 + 4;
    // The last column takes what the others leave: with w 600, c is 60, the first nine use 9 * 60
    // + 14 = 554 and 46 remain. Below a width of 482 nothing is left and it shrinks to 0. The
    // extra 14 pixels go to the range, the longest cell.
    const int c = std::max(w / 10, 52);
    const std::vector<int> widths = {c, c, c, c + 14, c, c, c, c, c, std::max(0, w - (9 * c + 14))};
    std::vector<Qt::Alignment> aligns(widths.size(), Qt::AlignRight);
    aligns[0] = Qt::AlignLeft;
    const QStringList headers = {translate(QStringLiteral("AFTER")),    translate(QStringLiteral("FIRINGS")),
                                 translate(QStringLiteral("YOUR WAY")), translate(QStringLiteral("95% RANGE")),
                                 translate(QStringLiteral("ALL BARS")), translate(QStringLiteral("MEDIAN")),
                                 translate(QStringLiteral("ALL BARS")), translate(QStringLiteral("MEAN")),
                                 translate(QStringLiteral("MFE")),      translate(QStringLiteral("MAE"))};
    int rowY = dense::drawColumnHeaders(painter, 10, y3, w, headers, widths, -1, aligns);
    // The same k picks the horizon, the firing statistics and the all-bars statistics, so the
    // three arrays must keep one order.
    for (int k = 0; k < 3; ++k, rowY += kWindTunnelRowHeight) {
        const studies::MoveStats& s = out.firingStats[size_t(k)];
        const studies::MoveStats& a = out.allBarStats[size_t(k)];
        dense::paintRowBackground(painter, QRect(10, rowY, w, kWindTunnelRowHeight), k, 0, 0);
        // Without firings there is no interval, so one dash replaces both ends.
        const QString range = s.count < 1 ? QString::fromUtf8("—")
                                          : percentText(s.hitLow) + QString::fromUtf8("–") + percentText(s.hitHigh);
        // Cells, colours, headers and widths are matched by position. The drawing loop runs over
        // widths, so a new column needs an entry in each of them.
        const QString cells[] = {windTunnelHorizonHead(kWindTunnelHorizonList[k]),
                                 QString::number(s.count),
                                 percentText(s.hitRate),
                                 range,
                                 percentText(a.hitRate),
                                 formatSignedPoints(s.median),
                                 formatSignedPoints(a.median),
                                 formatSignedPoints(s.mean),
                                 twoDecimalsText(s.medianFavourable),
                                 twoDecimalsText(s.medianAdverse)};
        const QColor colours[] = {palette.textSecondary, palette.textSecondary, palette.textPrimary,
                                  palette.textMuted,     palette.textMuted,     signColour(s.median),
                                  palette.textMuted,     signColour(s.mean),    palette.textSecondary,
                                  palette.textSecondary};
        int x = 10;
        for (size_t col = 0; col < widths.size(); ++col) {
            windTunnelCell(painter, x, rowY, widths[col], cells[col], colours[col], aligns[col]);
            x += widths[col];
        }
    }

    // Hour histogram and summed-moves curve.
    const int y4 = rowY + 8;
    // The two halves and the gap of 10 pixels add up to w; an odd pixel goes to the right one.
    const int half = (w - 10) / 2;
    const QRect left(10, y4, half, 96);
    const QRect right(half + 20, y4, w - half - 10, 96);
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(left.left(), left.top(), left.width(), 13), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("WHERE IT FIRED · NEW YORK HOUR · COLOUR = +%1 BARS")).arg(kWindTunnelHeadline));
    drawText(painter, QRect(right.left(), right.top(), right.width(), 13), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("+%1 BARS, ONE FIRING AT A TIME, SUMMED (POINTS)")).arg(kWindTunnelHeadline));
    const QRect p = left.adjusted(0, 16, 0, -12);
    const QRect q = right.adjusted(0, 16, 0, -2);
    painter.fillRect(p, QColor(16, 17, 20));
    painter.fillRect(q, QColor(16, 17, 20));
    // Starting at 1 avoids dividing by zero when no hour has a count.
    int maxCount = 1;
    double maxAbs = 0;
    for (size_t h = 0; h < 24; ++h) {
        maxCount = std::max(maxCount, int(out.hourCount[h]));
        if (std::isfinite(out.hourMean[h]))
            maxAbs = std::max(maxAbs, std::abs(out.hourMean[h]));
    }
    const double slot = p.width() / 24.0;
    for (int h = 0; h < 24; ++h) {
        const int count = out.hourCount[size_t(h)];
        const double mean = out.hourMean[size_t(h)];
        if (count >= 1) {
            // Scaled to the busiest hour: with a plot 68 pixels high and a maximum of 20, a count
            // of 5 gives 16.5, rounded to 17. At least 2 pixels keep rare hours visible.
            const int height = std::max(2, int(std::lround(count * double(p.height() - 2) / maxCount)));
            QColor colour = palette.textDim;
            if (std::isfinite(mean) && maxAbs > 0) {
                colour = mean >= 0 ? palette.positive : palette.negative;
                // Strength of the average move becomes opacity, from 0.35 for almost none to 1 for
                // the strongest hour; half the strongest gives 0.675. Hours without a finite mean
                // stay dim.
                colour.setAlphaF(float(std::min(std::abs(mean) / maxAbs, 1.0) * 0.65 + 0.35));
            }
            // QRect::bottom() is the last row inside the rectangle, hence the + 1 to rest the bar
            // on the lower edge.
            painter.fillRect(QRectF(p.left() + slot * h + 1, p.bottom() - height + 1, slot - 2, height), colour);
        }
        // Only every third hour is labelled, which gives each label the width of three slots.
        if (h % 3 == 0) {
            painter.setPen(palette.textDim);
            drawText(painter, QRectF(p.left() + slot * h, p.bottom() + 1, 3 * slot, 11), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::number(h));
        }
    }
    // One point makes no line, and the spacing below divides by n - 1.
    if (out.curve.size() >= 2) {
        // Both limits start at 0 so the dashed zero line stays in view even when the curve lies
        // entirely on one side.
        double lo = 0, hi = 0;
        for (double v : out.curve) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // A curve that is 0 throughout has no height; a range of 1 avoids a division by zero in
        // the scaling.
        if (hi - lo < 1e-9)
            hi = lo + 1;
        const QRect inner = q.adjusted(0, 3, 0, -3);
        const auto yOf = [&](double v) { return valueToY(inner, lo, hi, v); };
        const auto n = double(out.curve.size());
        painter.setPen(QPen(palette.hairline, 1, Qt::DashLine));
        painter.drawLine(QPointF(q.left(), yOf(0)), QPointF(q.right(), yOf(0)));
        QPainterPath path;
        for (size_t j = 0; j < out.curve.size(); ++j) {
            const QPointF point(q.left() + 2 + (q.width() - 4) * double(j) / (n - 1), yOf(out.curve[j]));
            if (j == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        // The sign of the final sum colours the whole line and the figure in the corner, whatever
        // the curve did on the way.
        const QColor last = signColour(out.curve.back());
        painter.setPen(QPen(last, 1.4));
        painter.drawPath(path);
        drawText(painter, q.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, formatSignedPoints(out.curve.back()));
    }

    // Firing list, newest first.
    dense::drawSectionHeader(painter, 10, y4 + 102, w, QStringLiteral("FIRINGS, NEWEST FIRST · CLICK ONE TO REPLAY IT"),
                             kWindTunnelRowHeight);
    const int f = w / 6;
    // The last column absorbs the rounding: with w 605, f is 100 and the last width is 105.
    const std::vector<int> listWidths = {2 * f, f, f, f, std::max(0, w - 5 * f)};
    std::vector<Qt::Alignment> listAligns(listWidths.size(), Qt::AlignRight);
    listAligns[0] = Qt::AlignLeft;
    const QStringList listHeaders = {translate(QStringLiteral("CLOSED")), translate(QStringLiteral("PRICE")),
                                     QStringLiteral("+%1").arg(5), QStringLiteral("+%1").arg(15),
                                     QStringLiteral("+%1").arg(60)};
    const int yR = dense::drawColumnHeaders(painter, 10, y4 + 102 + kWindTunnelRowHeight, w, listHeaders, listWidths, -1,
                                            listAligns);
    // Whole rows only: with contentHeight 700 and yR 500, 156 pixels remain after the reserve and
    // hold 10 rows.
    const int visible = std::max(0, (contentHeight - yR - kWindTunnelFooterReserve) / kWindTunnelRowHeight);
    const int total = int(out.firings.size());
    // Clamped here because the number of visible rows is known only now; a taller window or a
    // shorter list pulls the position back by itself.
    scrollRows = std::clamp(scrollRows, 0, std::max(total - visible, 0));
    for (int m = 0; m < visible && m + scrollRows < total; ++m) {
        // Firings are stored oldest first and read from the end. With 50 firings and a scroll of
        // 3, the top row shows index 46.
        const int i = total - scrollRows - m - 1;
        const FiringRecord& firing = out.firings[size_t(i)];
        const int y = yR + m * kWindTunnelRowHeight;
        dense::paintRowBackground(painter, QRect(10, y, w, kWindTunnelRowHeight), m, 0, 0);
        // The label is asked for at the time of each firing, and fromLatin1 copies it, so the
        // buffer need not outlive this pass.
        char zone[kDisplayZoneLabelSize];
        const QString cells[] = {displayTimeText(firing.firedAt, QStringLiteral("ddd dd MMM yyyy HH:mm")) +
                                     QLatin1Char(' ') + QString::fromLatin1(displayZoneLabelC(firing.firedAt, zone)),
                                 QString::number(firing.close, 'f', 2), formatSignedPoints(firing.move5),
                                 formatSignedPoints(firing.move15), formatSignedPoints(firing.move60)};
        const QColor colours[] = {palette.textSecondary, palette.textSecondary, signColour(firing.move5),
                                  signColour(firing.move15), signColour(firing.move60)};
        int x = 10;
        for (size_t col = 0; col < listWidths.size(); ++col) {
            windTunnelCell(painter, x, y, listWidths[col], cells[col], colours[col], listAligns[col]);
            x += listWidths[col];
        }
        // The strip height is added back because these rectangles are compared without the
        // painter's shift. Both lists grow together, so equal positions belong to the same row.
        rowRects.push_back(QRect(10, y + kWindTunnelStripHeight, w, kWindTunnelRowHeight));
        rowFirings.push_back(i);
    }

    painter.setPen(palette.textDim);
    // Uses the bar length of the run, so the stated horizon matches the figures above even after
    // another timeframe is picked.
    drawText(painter, QRect(10, contentHeight - 42, w, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     windTunnelFooterText(runBarSeconds));
    painter.restore();
}

// The count chooses between singular and plural, so 5 gives +5 bars and 1 would give +1 bar.
QString windTunnelHorizonHead(int bars)
{
    return translateCount(QStringLiteral("+%1 bar"), QStringLiteral("+%1 bars"), bars);
}

} // namespace veltrane
