/*
 * Supplies the short-volume table as data plus two paint methods, while the base class polls,
 * flashes rows, draws headings and handles clicks. The row reader fills the figures, and shortPct
 * is also named to the base as the flashed figure, which makes it the source of the low and high
 * that paintRowCells scales its heat against. All percentages here are on a 0 to 100 scale, not
 * fractions.
 */
#include "panels/sectors/ShortVolumeWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonObject>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kShortVolumeCaption[] =
    "consolidated short volume %1 - heat: low short%-to-high short% - bar = short share - click to chart";

void readShortVolumeRow(const QJsonObject& object, ShortVolumeRow& row)
{
    row.shortPct = object.value(QLatin1String("short_pct")).toDouble(0.0);
    row.exemptPct = object.value(QLatin1String("exempt_pct")).toDouble(0.0);
    row.shortVolume = object.value(QLatin1String("short_vol")).toDouble(0.0);
    row.totalVolume = object.value(QLatin1String("total_vol")).toDouble(0.0);
}

// The column positions are used for the headings alone; paintRowCells repeats them for the cells,
// so both must be edited together. The heading colour is a member pointer, resolved against the
// palette in force at paint time.
const SymbolFlashTableSpec kShortVolumeSpec{
    .path = "/api/panels/short-volume", .timeoutMs = 9000, .refreshMs = 300000, .flashMove = 0.05, .dateKey = "date",
    .title = "SHORT SALE HEAT MAP", .awaiting = "Awaiting daily short-volume file...",
    .section = "SHORT % OF CONSOLIDATED VOLUME", .headingsDrop = 2, .headingColor = &UiPalette::accentPressed,
    .columns = {{{10, 60, "Symbol", true}, {74, 60, "Short%", true}, {138, 66, "ShortVol", true},
                 {208, 66, "TotVol", true}, {278, 0, "Exmpt%", true}}},
    .rowsFloor = 34};

} // namespace

// Length is the sole test for the compact form: "20240614" becomes "2024-06-14", and any other
// eight characters would be split the same way.
QString ShortVolumeWindow::formatFileDate(const QString& date)
{
    if (date.isEmpty())
        return QStringLiteral("-");
    if (date.size() == 8)
        return QStringLiteral("%1-%2-%3").arg(date.left(4), date.mid(4, 2), date.right(2));
    return date;
}

ShortVolumeWindow::ShortVolumeWindow(EngineHandle* engine, QWidget* parent)
    : SymbolFlashTableOf(kShortVolumeSpec, {&readShortVolumeRow, &ShortVolumeRow::shortPct}, engine, parent)
{
}

void ShortVolumeWindow::paintRowCells(QPainter& painter, const ShortVolumeRow& row, int y,
                                      const SymbolFlashPaint& paint)
{
    const UiPalette& palette = uiPalette();
    const double lo = std::min(100.0, paint.low);
    // A span of at least 1.0 avoids dividing by zero when all rows agree and keeps tiny
    // differences from filling the scale. With a low of 42 and a high of 62, a share of 52 sits at
    // 0.5.
    const double span = std::max(std::max(0.0, paint.high) - lo, 1.0);
    const int labelFlags = Qt::AlignRight | Qt::AlignVCenter;
    const int rh = kRowHeight;
    dense::fillHeatCell(painter, QRect(74, y, 64, rh).adjusted(1, 1, -1, -1),
                        std::clamp((row.shortPct - lo) / span, 0.0, 1.0));
    const bool heavy = row.shortPct >= 50.0;
    painter.setFont(heavy ? paint.bold : paint.regular);
    painter.setPen(heavy ? palette.negative : row.shortPct <= 35.0 ? palette.positive : palette.textPrimary);
    drawText(painter, QRect(74, y, 60, rh), labelFlags, QString::asprintf("%.1f%%", row.shortPct));
    painter.setFont(paint.regular);
    // The bar goes down before the count so that the number stays readable on top of it; a row
    // without total volume gets an empty bar.
    dense::fillBarFraction(painter, QRect(138, y + 1, 66, 16),
                           row.totalVolume > 0.0 ? row.shortVolume / row.totalVolume : 0.0, palette.negative);
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(138, y, 66, rh), labelFlags, dense::formatCount(row.shortVolume));
    drawText(painter, QRect(208, y, 66, rh), labelFlags, dense::formatCount(row.totalVolume));
    painter.setPen(row.exemptPct >= 1.0 ? palette.accent : palette.textMuted);
    // Equals the heading's zero-width rule, panel width - 278 - 14, so heading and cells share a
    // right edge.
    drawText(painter, QRect(278, y, paint.width - 292, rh), labelFlags, QString::asprintf("%.1f%%", row.exemptPct));
}

void ShortVolumeWindow::paintFooter(QPainter& painter, const SymbolFlashPaint& /*paint*/)
{
    const UiPalette& palette = uiPalette();
    dense::drawLegendFooter(painter, rect(),
                            translate(QString::fromLatin1(kShortVolumeCaption)).arg(formatFileDate(answerDate_)),
                            {{translate(QStringLiteral("rising short")), palette.negative},
                             {translate(QStringLiteral("falling")), palette.positive}},
                            true);
}

} // namespace veltrane
