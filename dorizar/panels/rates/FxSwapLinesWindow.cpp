/*
 * Shows dollars lent to foreign central banks: the total with a regime tag, a table of swap lines
 * and a bar chart of weekly amounts. readAnswer fills the members from the JSON, and painting
 * waits for frame_.hasData before using them. paintContent draws the table first, holding back
 * height for the chart, then passes paintWeekly the y where the table ended. Amounts are kept in
 * plain dollars and scaled at paint time, the chart choosing one unit for its whole series.
 */
#include "panels/rates/FxSwapLinesWindow.h"

#include "panels/rates/RatesCards.h"
#include "ui/PaintedText.h"
#include "ui/PlotFrame.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

// The separator appears when both parts exist: "7d · 4.58%", otherwise "7d" or "4.58%" alone, and
// an empty text with neither.
QString swapTermRateText(const SwapLineRow& row)
{
    QString text = row.hasTerm ? QStringLiteral("%1d").arg(row.termDays) : QString();
    if (row.hasRate)
        text += (row.hasTerm ? QStringLiteral(" · ") : QString()) + QString::asprintf("%.2f%%", row.rate);
    return text;
}

// Picks the unit from the largest amount so that the axis numbers stay short: 4.2e9 gives "$B" and
// is plotted as 4.2. The tests must run from large to small, since each limit also admits the
// larger amounts. Zero falls through to plain dollars with divisor 1, so dividing is always
// defined.
SwapChartUnit swapChartUnit(double largest)
{
    if (largest >= 1e12)
        return {"$T", 1e12};
    if (largest >= 1e9)
        return {"$B", 1e9};
    if (largest >= 1e6)
        return {"$M", 1e6};
    if (largest >= 1000)
        return {"$K", 1000};
    return {"$", 1};
}

FxSwapLinesWindow::FxSwapLinesWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kFxSwapLinesPath, kRefreshIntervalMs}, parent)
{
    setMinimumSize(360, 300);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool FxSwapLinesWindow::readAnswer(const QJsonObject& answer)
{
    totalOutstanding_ = readNumber(answer.value(QStringLiteral("total_outstanding")));
    regime_ = answer.value(QStringLiteral("regime")).toString();
    asOf_ = answer.value(QStringLiteral("as_of")).toString();
    rows_.clear();
    for (const QJsonValue& element : answer.value(QStringLiteral("counterparties")).toArray()) {
        const QJsonObject object = element.toObject();
        SwapLineRow row;
        row.shortName = object.value(QStringLiteral("short")).toString();
        if (row.shortName.isEmpty())
            continue;
        row.outstanding = readNumber(object.value(QStringLiteral("outstanding")));
        row.lastAmount = readNumber(object.value(QStringLiteral("last_amount")));
        row.lastDate = object.value(QStringLiteral("last_date")).toString();
        row.rate = readNumber(object.value(QStringLiteral("rate")), &row.hasRate);
        const QJsonValue term = object.value(QStringLiteral("term_days"));
        // toInt gives 0 for a missing term, so the flag is what tells "no term" from a term of 0
        // days.
        row.hasTerm = term.isDouble();
        row.termDays = term.toInt();
        row.isOutstanding = object.value(QStringLiteral("is_outstanding")).toBool();
        rows_.push_back(row);
    }
    history_.clear();
    for (const QJsonValue& element : answer.value(QStringLiteral("history")).toArray())
        history_.push_back(readNumber(element.toObject().value(QStringLiteral("amount"))));
    // The regime is required because regimeColor gives an empty one the calm tone. History is
    // optional; without it the chart is left out.
    return !regime_.isEmpty() && !rows_.empty();
}

// STRESS and ELEVATED are matched exactly, and any other word gets the calm tone. The footer
// legend repeats these three tones, so change both together.
QColor FxSwapLinesWindow::regimeColor() const
{
    const UiPalette& palette = uiPalette();
    if (regime_ == QLatin1String("STRESS"))
        return palette.negative;
    if (regime_ == QLatin1String("ELEVATED"))
        return palette.negativeDim;
    return palette.positive;
}

// history_ must not be empty, as the maximum is dereferenced at once; paintContent calls this with
// two points or more.
void FxSwapLinesWindow::paintWeekly(QPainter& painter, const QRect& rect, int y) const
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const double largest = std::max(0.0, *std::max_element(history_.begin(), history_.end()));
    const SwapChartUnit unit = swapChartUnit(largest);
    dense::drawTranslatedSectionHeader(painter, 10, y, w - 20,
                                       translate(QStringLiteral("WEEKLY USD PROVIDED · %1 · LAST %2"))
                                           .arg(QString::fromLatin1(unit.label), QString::number(history_.size())),
                                       15);
    // The plot starts 20 px below y, under the heading, and ends 20 px above the bottom edge.
    // Holding the sizes at zero keeps a tiny panel from producing a negative rectangle.
    const QRectF plot(10, y + 20, std::max(w - 76, 0), std::max(rect.height() - y - 40, 0));
    painter.fillRect(plot, palette.insetBackground);
    QList<double> series;
    QList<double> peaks;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const double amount : history_) {
        const double scaled = amount / unit.divisor;
        series.append(scaled);
        // peaks gets one entry per week, NaN where there is no peak, so its indices stay aligned
        // with series. Weeks within 0.1% of the maximum count as peaks, ties included: with a top
        // of 10e9, anything from 9.99e9. Without the test for a positive maximum, an all-zero
        // history would mark each week.
        peaks.append(largest > 0 && amount >= 0.999 * largest ? scaled : nan);
        if (std::isfinite(scaled)) {
            lo = std::min(lo, scaled);
            hi = std::max(hi, scaled);
        }
    }
    PlotFrame frame{plot, 0.0, 1.0};
    // Zero stays in the range in each case. Amounts up to 4.2 give 0 to 4.62; a negative one makes
    // the range symmetric, so -2 to 5 becomes -5.5 to 5.5. All zeros, or no finite value, give 0
    // to 1.
    if (std::isfinite(lo)) {
        if (lo < 0) {
            const double m = std::max(std::fabs(hi), std::fabs(lo));
            frame.min = -1.1 * m;
            frame.max = 1.1 * m;
        } else {
            frame.max = hi > 0 ? 1.1 * hi : 1.0;
        }
        if (frame.min >= frame.max)
            frame.max = frame.min + 1;
    }
    const QList<double> ticks = drawPlotGrid(painter, frame, 0);
    drawPlotZeroLine(painter, frame);
    drawPlotSeries(painter, frame, series, palette.positive, PlotStyle::Bars, 1);
    // Drawn after the full series so that the peak bars cover the ordinary ones at the same
    // places.
    drawPlotSeries(painter, frame, peaks, palette.magenta, PlotStyle::Bars, 1);
    drawPlotBackground(painter, plot);
    // Scaled amounts need a decimal, as in 4.2 for $B; plain dollars do not.
    drawPlotYLabels(painter, frame, ticks, unit.divisor > 1 ? 1 : 0);
}

void FxSwapLinesWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    const dense::ColoredText status =
        panelStatusPill(frame_.lastOkMs, frame_.hasData, frame_.errorText, QDateTime::currentMSecsSinceEpoch());
    drawCardHeader(painter, rect, palette.panelBackground, QStringLiteral("USD LIQUIDITY SWAPS"), status);
    if (!frame_.hasData)
        return drawCardNotice(painter, rect, dense::kPanelHeaderHeight,
                              frame_.status == QLatin1String(kFrameOffline)
                                  ? QStringLiteral("Couldn't reach the swap-line feed")
                                  : QStringLiteral("Awaiting central-bank swap operations…"));

    // The large figure changes tone for STRESS alone; ELEVATED shows just in the tag beside it.
    const bool stress = regime_ == QLatin1String("STRESS");
    drawCardText(painter, QRect(10, 30, w - 20, 32), Qt::AlignLeft | Qt::AlignVCenter, dense::formatMoney(totalOutstanding_),
                 stress ? palette.negative : palette.textPrimary, 12, 700);
    dense::drawTagPill(painter, QRect(10, 38, w - 20, 16), regimeColor(), translateOrKeep(regime_));
    drawCardText(painter, QRect(10, 62, w - 20, 12), Qt::AlignLeft | Qt::AlignVCenter,
                 translate(QStringLiteral("USD outstanding to foreign central banks")), palette.textDim, 8, 400);
    dense::drawSectionHeader(painter, 10, 80, w - 20, QStringLiteral("SWAP LINES"), 15);
    painter.setFont(cardFont(painter, 8, 700));
    painter.setPen(palette.accentPressed);
    drawText(painter, QRect(14, 96, 42, 13), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("CB")));
    drawText(painter, QRect(56, 96, w - 224, 13), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("OUTSTANDING")));
    drawText(painter, QRect(w - 158, 96, 92, 13), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("TERM · RATE")));
    drawText(painter, QRect(w - 66, 96, 52, 13), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("LAST")));
    painter.setPen(palette.hairline);
    painter.drawLine(10, 108, w - 10, 108);

    // Starting at zero means that, with no positive amount, the bars are skipped and nothing is
    // divided by zero. Otherwise bars are relative to the largest line: 300 million against 1.2
    // billion fills a quarter.
    double largest = 0;
    for (const SwapLineRow& row : rows_)
        largest = std::max(largest, row.outstanding);
    int y = 109;
    int index = 0;
    for (const SwapLineRow& row : rows_) {
        // Holds back height for the chart: the last row ends at h - 87 at the lowest, so the plot
        // keeps at least 41 px. At h = 300 five rows fit, the chart starts at 205 and its plot
        // runs from 225 to 280.
        if (y > h - 105)
            break;
        dense::paintRowBackground(painter, QRect(10, y, w - 20, 18), index++, 0, 0);
        drawCardText(painter, QRect(14, y, 42, 18), Qt::AlignLeft | Qt::AlignVCenter, row.shortName,
                     row.isOutstanding ? palette.textPrimary : palette.textMuted, 9, 700);
        // The cell ends at w - 162, and the 6 px inset of its text gives w - 168, the right edge
        // of the OUTSTANDING head.
        const QRect cell(56, y, w - 218, 18);
        if (row.outstanding > 0 && largest > 0)
            dense::fillBarFraction(painter, cell.adjusted(2, 3, -2, -3), row.outstanding / largest, palette.positive);
        // The amount decides between figure and dash, while the separate is_outstanding flag from
        // the answer decides the tone.
        drawCardText(painter, cell.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                     row.outstanding > 0 ? dense::formatMoney(row.outstanding) : QStringLiteral("—"),
                     row.isOutstanding ? palette.positive : palette.textDim, 9, 700);
        drawCardText(painter, QRect(w - 158, y, 92, 18), Qt::AlignLeft | Qt::AlignVCenter, swapTermRateText(row),
                     palette.textMuted, 8, 400);
        drawCardText(painter, QRect(w - 66, y, 52, 18), Qt::AlignRight | Qt::AlignVCenter, shortDayText(row.lastDate),
                     palette.textDim, 8, 400);
        y += 18;
    }
    y += 6;
    // The two-point minimum also meets paintWeekly's need for a non-empty history.
    if (history_.size() >= 2 && y < h - 43)
        paintWeekly(painter, rect, y);
    dense::drawLegendFooter(painter, rect, asOfCaption(QStringLiteral("outstanding now · weekly draws%1"), asOf_),
                            {{translate(QStringLiteral("calm")), palette.positive},
                             {translate(QStringLiteral("elevated")), palette.negativeDim},
                             {translate(QStringLiteral("stress")), palette.negative},
                             {translate(QStringLiteral("peak wk")), palette.magenta}},
                            true);
}

} // namespace veltrane
