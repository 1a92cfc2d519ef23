/*
 * Supplies the fails-to-deliver parts of a symbol table: the spec, the row reader and the fails
 * member go to the base class, and the overrides take the as-of time, paint a row's cells and
 * paint the footer. The cells and the footer profile both draw on the fail quantities, the first
 * as bars against paint.high and the second as a line through rows_ in their present order. The
 * period in the footer is the base's answerDate_, made readable by formatPeriod.
 */
#include "panels/sectors/FtdWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// The test against this is strict, so 5 days is the first count painted in the accent colour, in
// step with the "sticky 5d+" legend entry.
constexpr int kFtdStickyDays = 4;
constexpr char kFtdProfile[] = "FAIL-PILE PROFILE";
constexpr char kFtdCaption[] = "fails-to-deliver - %1 - click to chart";
constexpr const char* kFtdMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A whole JSON number; 0 for one with a fraction, out of range or not a number.
int ftdWholeNumber(const QJsonValue& value)
{
    const double number = value.toDouble(0.0);
    // The range test has to come before the cast, since converting a double that does not fit an
    // int is undefined. A value such as 3.5 also ends up as 0.
    if (!value.isDouble() || number != std::floor(number) || std::abs(number) > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

void readFtdRow(const QJsonObject& object, FtdRow& row)
{
    row.name = object.value(QLatin1String("name")).toString();
    row.fails = object.value(QLatin1String("fails")).toDouble(0.0);
    row.dollarFails = object.value(QLatin1String("dollar_fails")).toDouble(0.0);
    row.days = ftdWholeNumber(object.value(QLatin1String("days")));
    row.lastDate = object.value(QLatin1String("last_date")).toString();
}

// The x positions and widths in columns are repeated as plain numbers in paintRowCells, so a
// column has to be moved in both places. The refresh interval is 30 minutes.
const SymbolFlashTableSpec kFtdSpec{
    .path = "/api/panels/ftd", .timeoutMs = 9000, .refreshMs = 1800000, .flashMove = 0.5, .dateKey = "period",
    .title = "FTD PRESSURE", .awaiting = "Awaiting fails-to-deliver data...", .section = "TOP SETTLEMENT FAILS",
    .headingsDrop = 0, .headingColor = &UiPalette::accent,
    .columns = {{{10, 60, "Symbol", true}, {74, 74, "Fails", true}, {152, 60, "$Fails", true}, {216, 36, "Days", true},
                 {256, 0, "Last", false}}},
    .rowsFloor = 61};

} // namespace

// For "202403 a", characters 4 and 5 give month 3, characters 2 and 3 give the year "24", and "a"
// gives H1. Once the month is accepted, a second part other than "a" yields H2.
QString FtdWindow::formatPeriod(const QString& period)
{
    const QStringList parts = period.split(QLatin1Char(' '));
    if (parts.size() != 2 || parts.at(0).size() != 6)
        return period;
    bool ok = false;
    const int month = parts.at(0).mid(4, 2).toInt(&ok);
    if (!ok || month < 1 || month > 12)
        return period;
    return QStringLiteral("%1 '%2 %3")
        .arg(QLatin1String(kFtdMonths[month - 1]), parts.at(0).mid(2, 2),
             parts.at(1) == QLatin1String("a") ? QStringLiteral("H1") : QStringLiteral("H2"));
}

FtdWindow::FtdWindow(EngineHandle* engine, QWidget* parent)
    : SymbolFlashTableOf(kFtdSpec, {&readFtdRow, &FtdRow::fails}, engine, parent)
{
}

void FtdWindow::takeAnswerFields(const QJsonObject& root)
{
    const double asOf = root.value(QLatin1String("as_of_ms")).toDouble(0.0);
    // The bound lies just under the largest 64-bit integer, about 9.22e18, which keeps the cast
    // defined. An answer without the field sets the time back to 0 instead of keeping the previous
    // one.
    asOfMs_ = std::isfinite(asOf) && std::abs(asOf) < 9.2e18 ? static_cast<std::int64_t>(asOf) : 0;
}

void FtdWindow::paintRowCells(QPainter& painter, const FtdRow& row, int y, const SymbolFlashPaint& paint)
{
    const UiPalette& palette = uiPalette();
    // Falls back to 1 so that a table whose highest value is 0 does not divide by zero. With a
    // high of 1000000, a pile of 250000 fills a quarter of the cell.
    const double scale = paint.high > 0.0 ? paint.high : 1.0;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    const int rh = kRowHeight;
    painter.setFont(paint.regular);
    // Bar and count share one box, so the bar must be painted first or it would cover the number.
    dense::fillBarFraction(painter, QRect(74, y, 74, rh), row.fails / scale, palette.negative);
    drawText(painter, QRect(74, y, 74, rh), right, dense::formatCount(row.fails));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(152, y, 60, rh), right,
                     row.dollarFails > 0.0 ? dense::formatMoney(row.dollarFails) : QStringLiteral("-"));
    painter.setPen(row.days > kFtdStickyDays ? palette.accent : palette.textMuted);
    drawText(painter, QRect(216, y, 36, rh), right, QString::number(row.days));
    painter.setPen(palette.textMuted);
    // An eight-character date such as "20240315" is cut to "03/15"; text of another length is
    // shown as it came.
    const QString last = row.lastDate.size() == 8 ? QStringLiteral("%1/%2").arg(row.lastDate.mid(4, 2), row.lastDate.right(2))
                                                  : row.lastDate;
    // The last column has no fixed width: starting at 256 and taking width - 270, it ends 14
    // pixels short of the right edge.
    drawText(painter, QRect(256, y, paint.width - 270, rh), right, last);
}

void FtdWindow::paintFooter(QPainter& painter, const SymbolFlashPaint& paint)
{
    const UiPalette& palette = uiPalette();
    const int height = paint.height;
    std::vector<double> profile;
    profile.reserve(rows_.size());
    // The points follow the order of rows_, so the line shows how the piles change down the list,
    // not over time.
    for (const FtdRow& row : rows_)
        profile.push_back(row.fails);
    painter.setFont(dense::painterFont(painter, 7.5, 400));
    painter.setPen(palette.accent);
    drawText(painter, QRect(10, height - 40, 96, 12), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QString::fromLatin1(kFtdProfile)));
    dense::drawSparkline(painter, QRect(110, height - 40, paint.width - 120, 20), profile, palette.negative,
                         std::numeric_limits<double>::quiet_NaN(), false, palette.negative);

    // Before an answer has given a period, the caption carries a dash in its place.
    const QString period = answerDate_.isEmpty() ? QStringLiteral("-") : formatPeriod(answerDate_);
    dense::drawLegendFooter(painter, rect(), translate(QString::fromLatin1(kFtdCaption)).arg(period),
                            {{translate(QStringLiteral("rising")), palette.negative},
                             {translate(QStringLiteral("falling")), palette.positive},
                             {translate(QStringLiteral("sticky 5d+")), palette.accent}},
                            true);
}

} // namespace veltrane
