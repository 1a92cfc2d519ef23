/*
 * Turns one capital-returns answer into two painted columns, dividends per share and buybacks,
 * under a header with two trailing totals. takeAnswer fills the rows, totals and flags,
 * afterAnswer sends the buyback date spans out as a signal, and afterFailure records what went
 * wrong without touching the rows. Painting reads that stored state: while frame_.hasData is false
 * it draws a single notice, otherwise both columns. The colours for growth and trend rely on rows
 * being newest first, an order taken from the reply and not sorted here.
 */
#include "panels/fundamentals/CapitalReturnsWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace veltrane {

namespace {

// errorMemberFails makes the frame's readAnswer turn a reply with an "error" member into a failure
// before takeAnswer sees it. failureKeepsWords selects the ErrorOnly wording for the poll, so
// failureDash matters only to failureStatus, as in "OFFLINE — reason".
const CompanyPanelSpec kCapitalReturnsSpec{.route = "/api/panels/capital-returns",
                                           .timeoutMs = 9000,
                                           .initialStatus = "Select a symbol",
                                           .loadingFormat = "Loading %1\u2026",
                                           .failureDash = " \u2014 ",
                                           .errorMemberFails = true,
                                           .failureKeepsWords = true};

constexpr char kCapitalReturnsCommand[] = "view.panel.capitalReturns";
// Holds non-ASCII dots, so it has to be read with fromUtf8; fromLatin1 would turn each dot into
// two wrong characters.
constexpr char kCapitalReturnsFooter[] = "per fiscal quarter \u00b7 bar = vs range \u00b7 click chart to change symbol";
constexpr char kCapitalReturnsNoFilings[] =
    "No dividend or buyback filings for %1\ncovers listed companies \u2014 equities only";
constexpr char kCapitalReturnsUnreachable[] = "Couldn't reach the capital-returns feed for %1";
constexpr char kCapitalReturnsNone[] = "No dividends or buybacks reported for %1";
// Doubles as a state marker: afterFailure stores this word in frame_.status and paintContent
// compares against it to pick the unreachable notice, so both must use the same constant.
constexpr char kCapitalReturnsOffline[] = "OFFLINE";
constexpr char kCapitalReturnsNotFound[] = "N/A";
constexpr int kCapitalRowHeight = 19;

// A missing key or a value that is not an array yields an empty list. An entry without a period is
// dropped, while one without a numeric val stays as 0.0 and so counts in the column's range and
// trend.
QList<CapitalReturnRow> capitalRowsOf(const QJsonObject& answer, const char* key)
{
    QList<CapitalReturnRow> rows;
    for (const QJsonValue& element : answer.value(QLatin1String(key)).toArray()) {
        const QJsonObject entry = element.toObject();
        const QString period = companyText(entry, "period");
        if (period.isEmpty())
            continue;
        rows.append({period, companyText(entry, "start"), companyText(entry, "end"), companyNumber(entry, "val", 0.0)});
    }
    return rows;
}

// Newest first: a quarter that did not fall below the one before it grew.
bool capitalRowGrew(const QList<CapitalReturnRow>& rows, qsizetype i)
{
    // The oldest row has nothing to be compared with and counts as grown. Values 0.26, 0.25, 0.27
    // give true, false, true.
    return i + 1 >= rows.size() || rows[i].val >= rows[i + 1].val;
}

QColor capitalTrendColour(const QList<CapitalReturnRow>& rows)
{
    if (rows.size() <= 1)
        return {};
    return rows.first().val >= rows.last().val ? uiPalette().positive : uiPalette().negative;
}

QString capitalPerShare(double value)
{
    return QString::asprintf("$%.2f", value);
}

// UTC ties a filing date to one instant; local midnight would shift the chart marks with the
// machine's time zone.
qint64 capitalMidnightUtc(const QDate& day)
{
    return QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

CapitalReturnsWindow::CapitalReturnsWindow(EngineHandle* engineHandle, QWidget* parent)
    : CompanyCardPanel(kCapitalReturnsSpec, {340, 240}, engineHandle, parent)
{
    repaintTimer = new QTimer(this);
    repaintTimer->setInterval(1000);
    // The header's age counts on while data is shown.
    connect(repaintTimer, &QTimer::timeout, this, [this] {
        if (frame_.hasData)
            changed();
    });
    repaintTimer->start();
}

bool CapitalReturnsWindow::takeAnswer(const QJsonObject& root)
{
    notFound = false;
    // The flag keeps a missing total apart from a real zero: an absent or non-numeric member
    // leaves the chip's text empty, while a dividend of 0 shows as "$0.00".
    hasTtmDividend = root.value(QLatin1String("ttm_div")).isDouble();
    ttmDividend = companyNumber(root, "ttm_div", 0.0);
    hasTtmBuyback = root.value(QLatin1String("ttm_buyback")).isDouble();
    ttmBuyback = companyNumber(root, "ttm_buyback", 0.0);
    dividendRows = capitalRowsOf(root, "dividends");
    buybackRows = capitalRowsOf(root, "buybacks");
    lastError.clear();
    // One filled list is enough, and the other column then paints a dash. Totals without any rows
    // still return false.
    return !dividendRows.isEmpty() || !buybackRows.isEmpty();
}

void CapitalReturnsWindow::afterAnswer()
{
    // Emitted even when no row gives a span; the list for the symbol is then empty.
    emit buybackMarksReady(symbol, buybackSpans(buybackRows));
}

void CapitalReturnsWindow::afterFailure(const QString& reason)
{
    // The failure arrives only as text, so a reason containing "404" is read as a symbol without
    // filings and any other as an unreachable feed.
    notFound = reason.contains(QLatin1String("404"));
    if (frame_.hasData)
        lastError = reason;  // the rows stay; the pill turns STALE
    else
        frame_.status = QString::fromLatin1(notFound ? kCapitalReturnsNotFound : kCapitalReturnsOffline);
}

CapitalReturnsWindow::BuybackSpans CapitalReturnsWindow::buybackSpans(const QList<CapitalReturnRow>& rows)
{
    BuybackSpans spans;
    for (const CapitalReturnRow& row : rows) {
        // The negated comparison also drops a NaN amount, which a test for val <= 0 would let
        // through.
        if (!(row.val > 0) || row.start.isEmpty() || row.end.isEmpty())
            continue;
        const QDate start = QDate::fromString(row.start, Qt::ISODate);
        const QDate end = QDate::fromString(row.end, Qt::ISODate);
        if (!start.isValid() || !end.isValid() || end <= start)
            continue;
        // Both ends are midnights at the start of their day: 2024-01-01 to 2024-03-31 becomes
        // 1704067200000 to 1711843200000, so the last day itself is not covered.
        spans.append({capitalMidnightUtc(start), capitalMidnightUtc(end)});
    }
    return spans;
}

dense::ColoredText CapitalReturnsWindow::pill(qint64 nowMs) const
{
    if (frame_.hasData)
        return panelStatusPill(frame_.lastOkMs, true, lastError, nowMs);
    return {notFound ? QString::fromLatin1(kCapitalReturnsNotFound) : frame_.status, uiPalette().textMuted};
}

void CapitalReturnsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The frame sets WA_OpaquePaintEvent, which stops Qt from erasing the widget first, so the
    // background has to be filled here.
    painter.fillRect(rect, palette.appBackground);
    std::vector<dense::StatItem> chips;
    if (frame_.hasData)
        chips = {{translate(QStringLiteral("TTM DIVIDEND / SHARE")),
                  hasTtmDividend ? capitalPerShare(ttmDividend) : QString(), capitalTrendColour(dividendRows)},
                 {translate(QStringLiteral("TTM BUYBACK")), hasTtmBuyback ? dense::formatMoney(ttmBuyback) : QString(),
                  capitalTrendColour(buybackRows)}};
    const dense::ColoredText shown = pill(QDateTime::currentMSecsSinceEpoch());
    const int hb = dense::drawPanelHeaderWithStats(painter, rect.width(), QStringLiteral("CAPITAL RETURNS"), symbol,
                                                   chips, shown.text, shown.color,
                                                   QLatin1String(kCapitalReturnsCommand));
    if (!frame_.hasData) {
        QString notice = commonNotice();
        if (notice.isEmpty()) {
            if (notFound)
                notice = translate(QString::fromUtf8(kCapitalReturnsNoFilings)).arg(symbol);
            else if (frame_.status == QLatin1String(kCapitalReturnsOffline))
                notice = translate(QString::fromLatin1(kCapitalReturnsUnreachable)).arg(symbol);
            else
                notice = translate(QString::fromLatin1(kCapitalReturnsNone)).arg(symbol);
        }
        drawCompanyEmptyState(painter, rect, hb, notice);
        return;
    }
    const int top = hb + 8;
    // The 30 pixels are a margin of 10 on each side and a gap of 10 between the columns. At a
    // width of 340 each column is 155 wide, starting at 10 and 175.
    const int colW = (rect.width() - 30) / 2;
    paintColumn(painter, 10, top, colW, rect.height(), "DIVIDENDS / SHARE", dividendRows, &capitalPerShare);
    paintColumn(painter, colW + 20, top, colW, rect.height(), "BUYBACKS", buybackRows, &dense::formatMoney);
    dense::drawLegendFooter(painter, rect, QString::fromUtf8(kCapitalReturnsFooter),
                            {{QStringLiteral("grew"), palette.positive}, {QStringLiteral("cut"), palette.negative}});
}

void CapitalReturnsWindow::paintColumn(QPainter& painter, int x, int top, int width, int height, const char* title,
                                       const QList<CapitalReturnRow>& rows, QString (*format)(double))
{
    const UiPalette& palette = uiPalette();
    const int b = dense::drawSectionHeader(painter, x, top, width, QString::fromLatin1(title), 15);
    // Has to come before minmax_element, whose iterators are dereferenced and would be end() for
    // an empty list.
    if (rows.isEmpty()) {
        dense::drawEmptyState(painter, QRect(x, b + 2, width, kCapitalRowHeight), QStringLiteral("\u2014"));
        return;
    }
    const auto [lowest, highest] = std::minmax_element(
        rows.cbegin(), rows.cend(), [](const CapitalReturnRow& a, const CapitalReturnRow& c) { return a.val < c.val; });
    const double lo = lowest->val;
    // Bars run from the column's lowest value, not from zero: 0.20, 0.25, 0.30 fill 0, one half
    // and the full width. Equal values would divide by zero, so the range becomes 1.0 and their
    // bars have no length.
    const double range = highest->val - lo > 1e-12 ? highest->val - lo : 1.0;
    QFont periodFont = painter.font();
    periodFont.setWeight(QFont::Normal);
    periodFont.setPointSizeF(8.5);
    QFont amountFont = painter.font();
    amountFont.setWeight(QFont::Bold);
    amountFont.setPointSize(9);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QRect row(x, b + 2 + kCapitalRowHeight * int(i), width, kCapitalRowHeight);
        // Rows reaching into the bottom 17 pixels are left out to keep clear of the footer. At a
        // height of 240 the last allowed bottom is 223. The scale above still counts the rows left
        // out.
        if (row.bottom() > height - 17)
            break;
        const QColor colour = capitalRowGrew(rows, i) ? palette.positive : palette.negative;
        dense::paintRowBackground(painter, row, int(i), 0.0, 0);
        dense::fillBarFraction(painter, row.adjusted(0, 2, 0, -2), (rows[i].val - lo) / range, colour);
        painter.setFont(periodFont);
        painter.setPen(palette.textMuted);
        drawText(painter, row.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, rows[i].period);
        painter.setFont(amountFont);
        painter.setPen(colour);
        drawText(painter, row.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, format(rows[i].val));
    }
}

} // namespace veltrane
