/*
 * Turns a polled JSON answer of put/call ratios into a ranked table and paints it. readAnswer
 * replaces the rows and the summary sentence together, already sorted and formatted, and
 * paintContent draws from those two members and the base panel's frame_ without parsing anything
 * itself. With no rows, painting stops after the header and a notice. With rows, a first pass
 * finds the bar scale and a second pass draws as many rows as fit above the footer.
 */
#include "panels/options/PutCallRatioWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// The title is plain ASCII and goes through fromLatin1. The texts below go through translateUtf8,
// because the ellipsis and the middle dots are multi-byte in UTF-8 and would be garbled as
// Latin-1.
constexpr const char* kPcrTitle = "PUT / CALL RATIO";
constexpr const char* kPcrUnavailable = "Put/call data unavailable: %1";
constexpr const char* kPcrAwaiting = "Awaiting put/call ratio data from options chains…";
constexpr const char* kPcrSummary = "SPX PCR %1  ·  Most put-heavy: %2 (%3)  ·  Most call-heavy: %4 (%5)";
constexpr int kPcrRowHeight = 21;

// Missing, non-numeric and non-finite values read as 0.
double pcrNumber(const QJsonObject& object, const char* key)
{
    // A missing key gives an undefined value, which is not a double either. A quoted number such
    // as "1.2" is a string and reads as 0 too.
    const QJsonValue value = object.value(QLatin1String(key));
    const double number = value.isDouble() ? value.toDouble() : 0.0;
    return std::isfinite(number) ? number : 0.0;
}

// A value that is missing or not a string gives an empty string, which readAnswer uses to drop
// rows without a usable symbol.
QString pcrText(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// The poll settings are positional, so their order has to match the fields they initialise.
PutCallRatioWindow::PutCallRatioWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kPutCallRatioPath, kRefreshMs, PanelGeneration::First,
                           FailureWording::EmDash, Hidden::Waits, kTimeoutMs},
                  parent)
{
    // The columns have fixed positions and end at x = 500, so the minimum width of 560 keeps all
    // of them in view.
    setMinimumSize(560, 280);
    // Qt no longer clears the background with this attribute set, so paintContent has to fill its
    // whole rectangle before drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Builds the new rows in a local vector and moves them in once sorted. The result says whether
// there is anything to show: an answer without usable rows empties the table and returns false.
bool PutCallRatioWindow::readAnswer(const QJsonObject& answer)
{
    std::vector<PcrRow> rows;
    for (const QJsonValue& element : answer.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject row = element.toObject();
        const QString symbol = pcrText(row, "symbol");
        if (symbol.isEmpty())
            continue;
        rows.push_back({symbol, pcrNumber(row, "pcr_volume"), pcrNumber(row, "pcr_oi"), pcrNumber(row, "put_volume"),
                        pcrNumber(row, "call_volume")});
    }
    // pcrNumber has already turned non-finite values into 0, which keeps this comparison a valid
    // ordering. Rows with equal ratios may come out in either order.
    std::sort(rows.begin(), rows.end(), [](const PcrRow& a, const PcrRow& b) { return a.pcrVolume > b.pcrVolume; });
    rows_ = std::move(rows);
    const QJsonObject summary = answer.value(QStringLiteral("summary")).toObject();
    // One arg call with all five values substitutes them in a single pass, so a "%1" inside a
    // symbol name stays as text. Without a summary object the ratios read 0.00 and the names are
    // blank.
    summaryLine_ = translateUtf8(kPcrSummary)
                       .arg(twoDecimals(pcrNumber(summary, "spx_pcr_volume")), pcrText(summary, "most_put_heavy"),
                            twoDecimals(pcrNumber(summary, "most_put_heavy_ratio")),
                            pcrText(summary, "most_call_heavy"),
                            twoDecimals(pcrNumber(summary, "most_call_heavy_ratio")));
    return !rows_.empty();
}

void PutCallRatioWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.appBackground);
    const int height = rect.height();

    const QString& status = frame_.status;
    QString statusText = status;
    QColor statusColor = status == QLatin1String(dense::kStatusLive) ? palette.statusOk : palette.textMuted;
    // With rows on screen the status text comes from the pill, which also gets the time of the
    // last good answer and the error text. Without rows the frame's plain status is shown.
    if (!rows_.empty()) {
        const dense::ColoredText pill = dense::panelStatusPill(
            frame_.lastOkMs, status == QLatin1String(dense::kStatusLive), frame_.errorText, dense::nowMs());
        statusText = pill.text;
        statusColor = pill.color;
    }
    // The height returned here is the origin for everything below: the notice, the column
    // captions, the rule and the first row.
    const int h = dense::drawPanelHeader(painter, rect.width(), QString::fromLatin1(kPcrTitle), statusText, statusColor);

    if (rows_.empty()) {
        // The reason follows "OFFLINE — " (ten characters).
        const QString notice = status.startsWith(QLatin1String(dense::kStatusOffline))
                                   ? translateUtf8(kPcrUnavailable).arg(translateOrKeep(status.mid(10)))
                                   : translateUtf8(kPcrAwaiting);
        dense::drawTranslatedEmptyState(painter, rect.adjusted(16, h, -16, 0), notice);
        return;
    }

    const int y0 = h + 4;
    painter.setFont(dense::painterFont(painter, 8.5, 700));
    painter.setPen(palette.accent);
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    drawText(painter, QRect(10, y0, 100, 20), left, translate(QStringLiteral("Symbol")));
    drawText(painter, QRect(110, y0, 95, 20), right, translate(QStringLiteral("PCR Vol")));
    drawText(painter, QRect(205, y0, 95, 20), right, translate(QStringLiteral("PCR OI")));
    drawText(painter, QRect(300, y0, 100, 20), right, translate(QStringLiteral("Put Vol")));
    drawText(painter, QRect(400, y0, 100, 20), right, translate(QStringLiteral("Call Vol")));
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawLine(10, h + 24, 500, h + 24);

    // The bar scale covers at least 0.3 to 1.3 and widens for ratios outside it. Ratios of 0 are
    // passed over, so a missing value does not stretch it. With the default range a ratio of 0.8
    // fills (0.8 - 0.3) / 1.0 = half the cell; if the highest ratio is 2.3, the same 0.8 fills a
    // quarter.
    double lo = 0.3;
    double hi = 1.3;
    for (const PcrRow& row : rows_) {
        if (row.pcrVolume > 0.0) {
            lo = std::min(lo, row.pcrVolume);
            hi = std::max(hi, row.pcrVolume);
        }
    }
    const double span = hi > lo ? hi - lo : 1.0;

    const QFont normal = dense::painterFont(painter, 9, 400);
    const QFont bold = dense::painterFont(painter, 9, 700);
    const int y1 = h + 28;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int y = y1 + kPcrRowHeight * int(i);
        // The bottom 18 pixels are kept for the footer, and a row that would reach into them ends
        // the loop. At a height of 280 the last row has to end by 262. Since the rows are sorted,
        // the ones left out have the lowest ratios.
        if (y + kPcrRowHeight > height - 18)
            break;
        const PcrRow& row = rows_[i];
        dense::paintRowBackground(painter, QRect(10, y, 490, kPcrRowHeight), int(i), 0.0, 0);
        painter.setFont(normal);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(10, y, 100, kPcrRowHeight), left, row.symbol.left(15));

        const double v = row.pcrVolume;
        // The thresholds test the unrounded ratio, while the cell shows two decimals. A ratio of
        // 0.996 therefore reads "1.00" but keeps the neutral colour and weight.
        const bool putHeavy = v >= 1.0;
        const bool callHeavy = v <= 0.7;
        const QColor colour = putHeavy ? palette.negative : callHeavy ? palette.positive : palette.textPrimary;
        const QRect cell(110, y, 95, kPcrRowHeight);
        // The clamp is needed for ratios of 0, which the scale ignored: (0 - 0.3) / 1.0 gives -0.3
        // and becomes an empty bar.
        dense::fillBarFraction(painter, cell.adjusted(2, 2, -2, -2), std::clamp((v - lo) / span, 0.0, 1.0), colour);
        painter.setFont(putHeavy || callHeavy ? bold : normal);
        painter.setPen(colour);
        drawText(painter, cell, Qt::AlignCenter, twoDecimals(v));
        painter.setFont(normal);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(205, y, 95, kPcrRowHeight), Qt::AlignCenter, twoDecimals(row.pcrOi));
        painter.setPen(palette.negative);
        drawText(painter, QRect(300, y, 100, kPcrRowHeight), Qt::AlignCenter, dense::formatCount(row.putVolume));
        painter.setPen(palette.positive);
        drawText(painter, QRect(400, y, 100, kPcrRowHeight), Qt::AlignCenter, dense::formatCount(row.callVolume));
    }
    dense::drawLegendFooter(painter, rect, summaryLine_,
                            {{translate(QStringLiteral("fear")), palette.negative},
                             {translate(QStringLiteral("complacent")), palette.positive}},
                            true);
}

} // namespace veltrane
