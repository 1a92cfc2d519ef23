/*
 * Shows a company's filed statements as a table of quarters, with margins, free cash flow, a
 * year-over-year change and a trend line worked out from the filed numbers. takeAnswer reads the
 * period labels, then the rows, and lets addComputedRows slip the derived rows in beside their
 * sources. paintContent fits the columns to the width and hands each row to paintRow, which
 * returns where the next one starts. Values lie newest first in memory and are painted oldest to
 * newest from left to right. A missing number is NaN from reading to painting and appears as a
 * dash.
 */
#include "panels/fundamentals/FinancialsSheetWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

const CompanyPanelSpec kFinancialsSpec{"/api/panels/financials", 30000, "", "", " \u2014 ", 21'600'000, "NVDA"};

constexpr char kFinancialsTitle[] = "FINANCIALS \u2014 %1 \u00b7 as filed";
constexpr char kFinancialsCommand[] = "view.panel.financialsSheet";
constexpr char kFinancialsNoFiler[] =
    "%1 has no SEC filings \u2014 pick a US-listed stock (the megacaps, any chain name)";
constexpr char kFinancialsLoading[] = "Loading statements\u2026";
constexpr char kFinancialsUnavailable[] = "Statements unavailable \u2014 %1";
// The dot explained here is the one paintRow draws beside a cell whose derived flag is set, and
// the YoY rule is its comparison of values[0] with values[4].
constexpr char kFinancialsFooter[] =
    "SEC XBRL, as filed (10-Q/10-K, latest filing wins) \u00b7 \u00b7 = fiscal Q4 derived FY\u22129M \u00b7 margins + "
    "FCF computed from filed rows \u00b7 YoY = vs 4 quarters back";
// Marks a period without a number. NaN is unequal even to itself, so test for it with std::isnan
// and not with ==.
constexpr double kSheetNoValue = std::numeric_limits<double>::quiet_NaN();
constexpr int kSheetRowHeight = 17;
// Leaves room for the labels: an indented one starts at 22 and is 134 wide, so it ends at 156.
constexpr int kSheetFirstColumnX = 158;

struct SheetSection {
    const char* key;
    const char* title;
};

// The order here is the order down the sheet. A row whose section matches none of these keys is
// not painted.
constexpr SheetSection kSheetSections[] = {
    {"income", "INCOME STATEMENT \u00b7 quarterly"},
    {"balance", "BALANCE SHEET \u00b7 at quarter end"},
    {"cashflow", "CASH FLOW \u00b7 quarterly"},
};

struct MarginRow {
    const char* itemKey;
    const char* label;
};

// The label also serves as the key of the computed row, so it should not equal the key of a filed
// row.
constexpr MarginRow kMarginRows[] = {
    {"grossProfit", "Gross margin"},
    {"opIncome", "Operating margin"},
    {"netIncome", "Net margin"},
};

QString sheetMinusSign(QString text)
{
    return text.replace(QLatin1Char('-'), QChar(0x2212));
}

// With duplicate keys the first row wins; -1 means there is none.
qsizetype firstRowWithKey(const QList<SheetRow>& rows, const QString& key)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].key == key)
            return i;
    return -1;
}

// Makes both vectors exactly `periods` long, so an index means the same period in each filed row.
// A short array leaves gaps at its end and surplus entries are ignored. The slash in the unit
// becomes a hyphen, so "USD/shares" matches the "USD-shares" that formatSheetValue tests for.
SheetRow readSheetRow(const QJsonObject& object, qsizetype periods)
{
    SheetRow row{companyText(object, "section"), companyText(object, "label"), companyText(object, "key"),
                 companyText(object, "unit").replace(QLatin1Char('/'), QLatin1Char('-')),
                 std::vector<double>(size_t(periods), kSheetNoValue), std::vector<bool>(size_t(periods), false), false};
    const QJsonArray values = object.value(QLatin1String("values")).toArray();
    const QJsonArray derived = object.value(QLatin1String("derived")).toArray();
    for (qsizetype i = 0; i < periods; ++i) {
        // A null, a string or a non-finite number leaves the gap in place instead of turning into
        // 0.
        if (i < values.size() && values[i].isDouble() && std::isfinite(values[i].toDouble()))
            row.values[size_t(i)] = values[i].toDouble();
        // Only the number 1 counts as derived; a JSON true is not a double and gives false.
        row.derived[size_t(i)] = i < derived.size() && derived[i].isDouble() && derived[i].toDouble() == 1.0;
    }
    return row;
}

// A row computed period by period from two filed rows.
SheetRow computedRow(const char* section, const QString& label, const QString& key, const char* unit,
                     const SheetRow& a, const SheetRow& b, double (*combine)(double, double))
{
    SheetRow row{QString::fromLatin1(section), label, key, QString::fromLatin1(unit), {}, {}, true};
    for (size_t i = 0; i < a.values.size(); ++i) {
        const double x = a.values[i];
        const double y = i < b.values.size() ? b.values[i] : kSheetNoValue;
        // A gap in either source is a gap in the result, and combine is not called for it.
        row.values.push_back(std::isnan(x) || std::isnan(y) ? kSheetNoValue : combine(x, y));
    }
    // Computed cells carry no dot, even where a source value was itself derived.
    row.derived.assign(row.values.size(), false);
    return row;
}

// 25 on a revenue of 100 gives 25.0. Zero revenue gives a gap rather than a division by zero.
double sheetMarginOf(double item, double revenue)
{
    return revenue == 0.0 ? kSheetNoValue : item / revenue * 100.0;
}

// Expects capex as a positive amount spent: 120 less 30 leaves 90. A negative capex would be added
// instead.
double sheetLessCapex(double ocf, double capex)
{
    return ocf - capex;
}

// Needs the filed rows to be in the list already. The indexes are looked up afresh for each
// margin, because each insert moves the rows behind it: with gross profit at 1 its margin goes to
// 2, and an operating income that stood at 2 is then at 3.
void addComputedRows(QList<SheetRow>& rows)
{
    for (const MarginRow& margin : kMarginRows) {
        const qsizetype item = firstRowWithKey(rows, QLatin1String(margin.itemKey));
        const qsizetype revenue = firstRowWithKey(rows, QStringLiteral("revenue"));
        // A company that does not file one of the two rows simply gets no such margin.
        if (item < 0 || revenue < 0)
            continue;
        const QString label = QString::fromLatin1(margin.label);
        // The new row is complete before insert changes the list, so the references to its two
        // source rows are no longer in use by then.
        rows.insert(item + 1, computedRow("income", label, label, "pct", rows[item], rows[revenue], &sheetMarginOf));
    }
    const qsizetype ocf = firstRowWithKey(rows, QStringLiteral("ocf"));
    const qsizetype capex = firstRowWithKey(rows, QStringLiteral("capex"));
    if (ocf >= 0 && capex >= 0)
        rows.insert(capex + 1, computedRow("cashflow", QStringLiteral("Free cash flow"), QStringLiteral("fcf"), "USD",
                                           rows[ocf], rows[capex], &sheetLessCapex));
}


} // namespace

// Formats the size of the number and puts the sign back at the end, so it stands before the
// currency mark: -1.5 in "USD-shares" gives "−$1.50". A unit that matches no branch, such as the
// margins' "pct", is written as a percentage with one decimal.
QString formatSheetValue(const QString& unit, double value)
{
    if (std::isnan(value))
        return QStringLiteral("\u2014");
    const double m = std::abs(value);
    QString text;
    if (unit == QLatin1String("USD"))
        text = dense::formatMoney(m);
    else if (unit == QLatin1String("USD-shares"))
        text = QStringLiteral("$%1").arg(QString::number(m, 'f', 2));
    else if (unit == QLatin1String("shares"))
        text = dense::formatCount(m);
    else
        text = QStringLiteral("%1%").arg(QString::number(m, 'f', 1));
    // A loss that rounds to nothing shows no sign: "$0.00", never "−$0.00".
    const bool shownNonZero = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit() && c != u'0'; });
    return value < 0 && shownNonZero ? QChar(0x2212) + text : text;
}

FinancialsSheetWindow::FinancialsSheetWindow(EngineHandle* engineHandle, SymbolBus* symbolBus, QWidget* parent)
    : CompanyPanelFrame(kFinancialsSpec, engineHandle, symbolBus, parent)
{
    setMinimumSize(640, 360);
}

FinancialsSheetWindow::~FinancialsSheetWindow() = default;

// Also resets noFiler, since paintContent tests it first and would otherwise show that message for
// the next symbol.
void FinancialsSheetWindow::dropBusData()
{
    periodLabels.clear();
    sheetRows.clear();
    noFiler = false;
}

// Accepts any answer, even one without rows; paintContent deals with an empty table.
bool FinancialsSheetWindow::takeAnswer(const QJsonObject& answer)
{
    noFiler = companyText(answer, "data_state") == QLatin1String("no_filer");
    periodLabels.clear();
    for (const QJsonValue& period : answer.value(QLatin1String("periods")).toArray())
        periodLabels.append(companyText(period.toObject(), "label"));
    // The labels must be complete at this point, as their count sets the length of each row read
    // below.
    sheetRows.clear();
    for (const QJsonValue& row : answer.value(QLatin1String("rows")).toArray())
        sheetRows.append(readSheetRow(row.toObject(), periodLabels.size()));
    addComputedRows(sheetRows);
    return true;
}

void FinancialsSheetWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.appBackground);
    const int width = rect.width();
    const int height = rect.height();
    const dense::ColoredText pill = busStatusPill(QDateTime::currentMSecsSinceEpoch());
    const int hb = dense::drawPanelHeader(painter, width, translate(QString::fromUtf8(kFinancialsTitle)).arg(symbol), pill.text,
                                          pill.color, QLatin1String(kFinancialsCommand), true);
    // Tested before the empty table, because an answer for a company without filings may hold no
    // rows and would otherwise read as still loading.
    if (noFiler) {
        dense::drawTranslatedEmptyState(painter, rect.adjusted(16, hb, -16, 0),
                                        translate(QString::fromUtf8(kFinancialsNoFiler)).arg(symbol));
        return;
    }
    // An error is shown here only while there is no table; rows already loaded stay on the sheet.
    if (sheetRows.isEmpty() || periodLabels.isEmpty()) {
        drawCompanyEmptyState(painter, rect, hb,
                              frame_.errorText.isEmpty()
                                  ? translate(QString::fromUtf8(kFinancialsLoading))
                                  : translate(QString::fromUtf8(kFinancialsUnavailable)).arg(frame_.errorText));
        return;
    }

    // 292 is the 158 pixels before the first column plus 134 for the YoY and trend columns and the
    // margin. A width of 900 leaves 608, room for 9 columns of 62, clamped to 8. With 6 periods
    // loaded, 6 columns of 101 are drawn and YoY starts at 764.
    const int span = width - 292;
    const int shown = int(std::min<qsizetype>(std::clamp(span / 62, 2, 8), periodLabels.size()));
    const int colWidth = span / std::max(shown, 1);
    const int yoyX = kSheetFirstColumnX + shown * colWidth;
    const int y0 = hb + 2;
    painter.setFont(companyFont(painter, 8, QFont::Bold));
    painter.setPen(palette.accentPressed);
    // Reverses the list: with 6 columns the first shows label 5 and the last shows label 0, the
    // newest. When not all periods fit, the oldest are left out.
    for (int j = 0; j < shown; ++j)
        drawText(painter, QRect(kSheetFirstColumnX + j * colWidth, y0, colWidth - 4, 15), Qt::AlignRight | Qt::AlignVCenter,
                         periodLabels[shown - 1 - j]);
    drawText(painter, QRect(yoyX, y0, 48, 15), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("YoY")));
    drawText(painter, QRect(yoyX + 52, y0, 70, 15), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("trend")));

    int y = y0 + 15;
    int rowIndex = 0;
    const int bottom = height - 17;
    for (const SheetSection& section : kSheetSections) {
        const QString key = QLatin1String(section.key);
        // A section without rows gets no header.
        if (std::none_of(sheetRows.cbegin(), sheetRows.cend(), [&](const SheetRow& row) { return row.section == key; }))
            continue;
        // Stops before a header that would have too little room above the footer.
        if (y + 33 > bottom)
            break;
        int top = dense::drawSectionHeader(painter, 10, y + 2, width - 20, QString::fromUtf8(section.title), 15) + 1;
        for (const SheetRow& row : sheetRows) {
            if (row.section != key)
                continue;
            // This ends the section, and with so little height left the check before the next
            // header ends the sheet too.
            if (top + kSheetRowHeight > bottom)
                break;
            // The row number runs on from section to section rather than starting again at 0.
            top = paintRow(painter, row, top, rowIndex++, width, shown, colWidth);
        }
        y = top;
    }
    dense::drawLegendFooter(painter, rect, QString::fromUtf8(kFinancialsFooter),
                            {{QStringLiteral("growth"), palette.positive}, {QStringLiteral("decline"), palette.negative}});
}

// Draws the label, the period cells, the yearly change and the trend line, and returns the top of
// the next row. Computed rows are set smaller, paler and 10 pixels further in than filed ones.
int FinancialsSheetWindow::paintRow(QPainter& painter, const SheetRow& row, int top, int rowIndex, int width, int shown,
                                    int colWidth)
{
    const UiPalette& palette = uiPalette();
    const QFont small = companyFont(painter, 8, QFont::Normal);
    const QFont smallBold = companyFont(painter, 8, QFont::Bold);
    const QFont body = companyFont(painter, 9, QFont::Normal);
    dense::paintRowBackground(painter, QRect(10, top, width - 20, kSheetRowHeight), rowIndex, 0.0, 0);
    painter.setFont(row.computed ? small : body);
    painter.setPen(row.computed ? palette.textMuted : palette.textPrimary);
    drawText(painter, QRect(row.computed ? 22 : 12, top, 134, kSheetRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     translateOrKeep(row.label));

    for (int j = 0; j < shown; ++j) {
        // Must mirror the order of the header labels in paintContent, or the numbers would stand
        // under the wrong quarter.
        const size_t k = size_t(shown - 1 - j);
        const double value = k < row.values.size() ? row.values[k] : kSheetNoValue;
        const bool newest = j == shown - 1;
        const QRect cell(kSheetFirstColumnX + j * colWidth, top, colWidth - 4, kSheetRowHeight);
        painter.setFont(newest ? smallBold : small);
        // NaN is tested first because it compares false with everything and would slip past the
        // sign test. A negative value keeps its colour even in the newest column.
        painter.setPen(std::isnan(value) ? palette.textDim
                       : value < 0       ? palette.negative
                       : newest          ? palette.textPrimary
                                         : palette.textMuted);
        drawText(painter, cell, Qt::AlignRight | Qt::AlignVCenter, formatSheetValue(row.unit, value));
        if (k < row.derived.size() && row.derived[k] && !std::isnan(value)) {
            painter.setPen(palette.accentPressed);
            // The dot sits in the 4 pixel gap right of the cell, so the digits stay aligned with
            // those of the rows around it.
            drawText(painter, QRect(cell.left() + cell.width() - 2, top, 6, kSheetRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("\u00b7"));
        }
    }

    const int yoyX = kSheetFirstColumnX + shown * colWidth;
    const double latest = row.values.empty() ? kSheetNoValue : row.values[0];
    // Four quarters back is index 4, so five periods are needed, though not five visible columns.
    const double yearAgo = row.values.size() < 5 ? kSheetNoValue : row.values[4];
    painter.setFont(small);
    const QRect yoyCell(yoyX, top, 48, kSheetRowHeight);
    if (std::isnan(latest) || std::isnan(yearAgo) || yearAgo == 0.0) {
        painter.setPen(palette.textDim);
        drawText(painter, yoyCell, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("\u2014"));
    } else {
        // Dividing by the absolute value keeps the sign honest for losses: from -50 to -25 is 25 /
        // 50, or +50%, where a plain division would give -50%. For a margin row this is a relative
        // change, so 20% to 25% reads +25%, not 5 points.
        const double pct = (latest - yearAgo) / std::abs(yearAgo) * 100.0;
        painter.setPen(pct >= 0 ? palette.positive : palette.negative);
        drawText(painter, yoyCell, Qt::AlignRight | Qt::AlignVCenter, sheetMinusSign(QString::asprintf("%+.0f%%", pct)));
    }

    // Walks backwards to put the oldest value first, over all loaded periods and not just the
    // visible ones. Gaps are dropped, so the points on either side of one become neighbours.
    std::vector<double> trend;
    for (auto it = row.values.crbegin(); it != row.values.crend(); ++it)
        if (!std::isnan(*it))
            trend.push_back(*it);
    // Fewer than three values draw no line. The colour compares the two ends: the last value at or
    // above the first counts as growth.
    if (trend.size() >= 3)
        dense::drawSparkline(painter, QRect(yoyX + 52, top + 3, 68, 11), trend, palette.textMuted, kSheetNoValue, false,
                             trend.back() >= trend.front() ? palette.positive : palette.negative);
    return top + kSheetRowHeight;
}

} // namespace veltrane
