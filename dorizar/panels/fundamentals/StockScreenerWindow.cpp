/*
 * Shows a table of SEC filers that the backend filters and sorts; nothing here reorders the rows.
 * The chosen screen, sort key and direction live in fields that requestPath turns into the query,
 * so a click changes a field and calls refresh(), and readAnswer then replaces the rows.
 * paintContent records the rectangles of the chip, the headers and the rows as it draws them, and
 * the mouse handlers test against those, so they act on what was last painted. A click on a row
 * hands its ticker to the symbol bus.
 */
#include "panels/fundamentals/StockScreenerWindow.h"

#include "marketdata/SymbolBus.h"
#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr char kScreenerRoute[] = "/api/panels/stock-screener";
constexpr int kScreenerTimeoutMs = 60000;

constexpr char kScreenerCommand[] = "view.panel.stockScreener";
constexpr char kScreenerFooter[] = "SEC XBRL frames, as filed \u00b7 margins omitted where the filer reports no "
                                   "comparable revenue total (banks, insurers) \u00b7 click a column to sort, the chip "
                                   "to change screen";
constexpr char kScreenerBuilding[] =
    "Building the universe from SEC filings \u2014 the first run joins the whole market, then it is instant";
// Six hours in milliseconds.
constexpr int kScreenerRefreshMs = 21'600'000;
constexpr int kScreenerRowHeight = 17;
// Counts from the start of kScreenerColumns, so the sortable columns must stay at its front. Both
// the query's key check and the header clicks use this bound; the F and Z columns lie behind it.
constexpr int kScreenerSortableColumns = 10;
constexpr double kScreenerNoValue = std::numeric_limits<double>::quiet_NaN();

// Drives the headings and the cells alike. The widths add up to 650, a sum that paintContent uses
// as a plain number when it sizes the company column, so a changed width has to be carried over
// there.
constexpr ScreenerColumn kScreenerColumns[] = {
    {"revenue", "REVENUE", 74, 0, true, true, false, &ScreenerRow::revenue},
    {"revenueGrowth", "GROWTH", 62, 1, false, true, true, &ScreenerRow::revenueGrowth},
    {"grossMargin", "GM", 54, 1, false, true, true, &ScreenerRow::grossMargin},
    {"opMargin", "OM", 54, 1, false, true, true, &ScreenerRow::opMargin},
    {"netMargin", "NM", 54, 1, false, true, true, &ScreenerRow::netMargin},
    {"roe", "ROE", 54, 1, false, true, true, &ScreenerRow::roe},
    {"fcf", "FCF", 70, 0, true, true, true, &ScreenerRow::fcf},
    {"fcfMargin", "FCF%", 56, 1, false, true, true, &ScreenerRow::fcfMargin},
    {"debtToEquity", "D/E", 48, 2, false, true, false, &ScreenerRow::debtToEquity},
    {"currentRatio", "CR", 44, 2, false, true, false, &ScreenerRow::currentRatio},
    {"fScore", "F", 34, 0, false, false, false, &ScreenerRow::fScore},
    {"zDoublePrime", "Z", 46, 2, false, false, false, &ScreenerRow::zDoublePrime},
};

// Every figure the answer's rows carry, the one without a column among them.
constexpr std::pair<const char*, double ScreenerRow::*> kScreenerFigures[] = {
    {"revenue", &ScreenerRow::revenue},       {"revenueGrowth", &ScreenerRow::revenueGrowth},
    {"grossMargin", &ScreenerRow::grossMargin}, {"opMargin", &ScreenerRow::opMargin},
    {"netMargin", &ScreenerRow::netMargin},   {"roe", &ScreenerRow::roe},
    {"fcf", &ScreenerRow::fcf},               {"fcfMargin", &ScreenerRow::fcfMargin},
    {"debtToEquity", &ScreenerRow::debtToEquity}, {"currentRatio", &ScreenerRow::currentRatio},
    {"cashToAssets", &ScreenerRow::cashToAssets}, {"fScore", &ScreenerRow::fScore},
    {"zDoublePrime", &ScreenerRow::zDoublePrime},
};

// Only the column table's own keys ever go out as the sort.
bool isScreenerSortKey(const QString& key)
{
    return std::any_of(std::begin(kScreenerColumns), std::begin(kScreenerColumns) + kScreenerSortableColumns,
                       [&](const ScreenerColumn& column) { return key == QLatin1String(column.key); });
}

// A decoded value in QUrlQuery's own notation: it reads "%" as the start of an escape and
// keeps "+" as it is, which form decoders read as a space, so both go in as escapes; every
// other delimiter QUrlQuery encodes itself. An empty, not null, result keeps "screen=".
QString queryNotation(const QString& decoded)
{
    QString text = decoded + QStringLiteral("");
    // The percent sign has to go first: the other way round, the "%2B" made from a plus would turn
    // into "%252B".
    text.replace(QLatin1Char('%'), QStringLiteral("%25"));
    text.replace(QLatin1Char('+'), QStringLiteral("%2B"));
    return text;
}

} // namespace

// Builds the route with its query. Screen "a+b" with the unknown sort key "x", descending, gives
// "screen=a%2Bb&sort=revenue&dir=desc&limit=120" after the question mark: a key outside the
// sortable columns falls back to the first one.
QString stockScreenerPath(const QString& screenKey, const QString& sortKey, bool descending)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("screen"), queryNotation(screenKey));
    query.addQueryItem(QStringLiteral("sort"),
                       isScreenerSortKey(sortKey) ? sortKey : QString::fromLatin1(kScreenerColumns[0].key));
    query.addQueryItem(QStringLiteral("dir"), descending ? QStringLiteral("desc") : QStringLiteral("asc"));
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("120"));
    return QString::fromLatin1(kScreenerRoute) + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

StockScreenerWindow::StockScreenerWindow(EngineHandle* engineHandle, SymbolBus* symbolBus, QWidget* parent)
    : PolledPanel(engineHandle,
                  {QString(), kScreenerRefreshMs, PanelGeneration::First, FailureWording::ErrorOnly, Hidden::Waits,
                   kScreenerTimeoutMs},
                  parent)
    , bus(symbolBus)
{
    frame_.status.clear();
    // With this attribute Qt does not clear the background before painting, so paintContent has to
    // fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(820, 360);
    // Without tracking, Qt sends move events only while a button is held, and the hover would not
    // work.
    setMouseTracking(true);
}

StockScreenerWindow::~StockScreenerWindow() = default;

QString StockScreenerWindow::requestPath() const
{
    return stockScreenerPath(screenKey, sortKey, sortDescending);
}

// Replaces the rows, the list of screens and the texts above the table. The result is false for an
// answer without rows, but the other fields have been updated by then too.
bool StockScreenerWindow::readAnswer(const QJsonObject& answer)
{
    rows.clear();
    for (const QJsonValue& element : answer.value(QLatin1String("rows")).toArray()) {
        const QJsonObject entry = element.toObject();
        ScreenerRow row{companyText(entry, "ticker"), companyText(entry, "name")};
        // Goes through the whole figure list for each row, so a missing figure becomes NaN and is
        // later painted as a dash, not as a zero.
        for (const auto& [key, field] : kScreenerFigures)
            row.*field = companyNumber(entry, key, kScreenerNoValue);
        rows.append(row);
    }
    screens.clear();
    for (const QJsonValue& element : answer.value(QLatin1String("screens")).toArray()) {
        const QJsonObject entry = element.toObject();
        screens.append({companyText(entry, "key"), companyText(entry, "label"), companyText(entry, "rule")});
    }
    const QJsonObject screen = answer.value(QLatin1String("screen")).toObject();
    // An answer without a screen object means that no filter is set, and the chip then gets a text
    // of its own.
    screenLabel = screen.isEmpty() ? translate(QStringLiteral("All filers")) : companyText(screen, "label");
    screenRule = screen.isEmpty() ? translate(QStringLiteral("no filter \u2014 the whole universe, sorted"))
                                  : companyText(screen, "rule");
    matchedCount = companyWholeNumber(answer, "matched", 0);
    universeCount = companyWholeNumber(answer, "universe", 0);
    const QJsonObject period = answer.value(QLatin1String("period")).toObject();
    periodText = translate(QStringLiteral("%1 vs %2 \u00b7 balance sheet %3"))
                     .arg(companyText(period, "durations"), companyText(period, "prior"),
                          companyText(period, "instants"));
    return !rows.isEmpty();
}

// Formats the magnitude and puts a true minus sign in front: -12.34 with one decimal becomes
// "12.3" and then "−12.3". Columns without sign colours stay muted; in the others zero counts as
// positive.
dense::ColoredText StockScreenerWindow::cellText(const ScreenerColumn& column, double value)
{
    const UiPalette& palette = uiPalette();
    if (std::isnan(value))
        return {QStringLiteral("\u2014"), palette.textDim};
    const double magnitude = std::abs(value);
    QString text = column.money ? dense::formatMoney(magnitude) : QString::number(magnitude, 'f', column.decimals);
    if (value < 0)
        text.prepend(QChar(0x2212));
    if (!column.signColour)
        return {text, palette.textMuted};
    return {text, value >= 0 ? palette.positive : palette.negative};
}

void StockScreenerWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.appBackground);
    // Emptied before anything is drawn, so that when the method returns early for an empty table,
    // no header or row of the previous paint can still be clicked.
    headerRects.clear();
    rowRects.clear();
    const int width = rect.width() - 20;
    const int height = rect.height();
    const dense::ColoredText pill = companyStatusPill(frame_, QDateTime::currentMSecsSinceEpoch());
    const int hb = dense::drawPanelHeader(painter, rect.width(), QStringLiteral("SCREENER \u2014 as filed"), pill.text,
                                          pill.color, QLatin1String(kScreenerCommand));
    const QFont small = companyFont(painter, 8, QFont::Normal);
    const QFont smallBold = companyFont(painter, 8, QFont::Bold);
    const QFont body = companyFont(painter, 9, QFont::Normal);

    const QString chipText = QStringLiteral("\u25c2 %1 \u25b8").arg(screenLabel);
    const int tw = QFontMetrics(smallBold).horizontalAdvance(chipText);
    // Kept for the mouse handlers. The chip is 14 pixels wider than its text, and the rule beside
    // it starts 10 pixels after its right edge, at tw + 34.
    chipRect = QRect(10, hb + 2, tw + 14, 15);
    painter.fillRect(chipRect, QColor(20, 20, 26));
    painter.setPen(palette.accent);
    painter.setBrush(Qt::NoBrush);
    // A rectangle drawn with a one-pixel pen reaches one pixel further right and down than its
    // size, so it is shrunk to keep the border on the chip.
    painter.drawRect(chipRect.adjusted(0, 0, -1, -1));
    painter.setFont(smallBold);
    drawText(painter, chipRect, Qt::AlignCenter, chipText);
    painter.setFont(small);
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(tw + 34, hb + 2, width - tw - 24, 15), Qt::AlignLeft | Qt::AlignVCenter, screenRule);
    painter.setPen(palette.textDim);
    drawText(painter, QRect(10, hb + 19, width, 13), Qt::AlignLeft | Qt::AlignVCenter,
                     filersMatchText(matchedCount, universeCount, periodText));
    QColor rule = palette.textDim;
    rule.setAlpha(70);
    painter.fillRect(QRect(10, hb + 34, width, 1), rule);
    const int hy = hb + 37;
    // Without an error text the empty table is taken as a universe still being built; otherwise
    // the error is shown.
    if (rows.isEmpty()) {
        drawCompanyEmptyState(painter, rect, hy,
                              frame_.errorText.isEmpty()
                                  ? translate(QString::fromUtf8(kScreenerBuilding))
                                  : translate(QStringLiteral("Screener unavailable \u2014 %1")).arg(frame_.errorText));
        return;
    }

    // The company column gets what the 650 pixels of figures and the 58 before it leave over, but
    // at least 90. In a window 820 wide, width is 800 and the column 92.
    const int cw = std::max(width - 650 - 58, 90);
    painter.setFont(smallBold);
    painter.setPen(palette.accentPressed);
    drawText(painter, QRect(10, hy, 54, 15), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("SYM")));
    drawText(painter, QRect(68, hy, cw - 6, 15), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("COMPANY")));
    int x = cw + 68;
    for (const ScreenerColumn& column : kScreenerColumns) {
        const QRect header(x, hy, column.width, 15);
        // One rectangle per column in table order, so an index into headerRects is also an index
        // into kScreenerColumns; mousePressEvent relies on that.
        headerRects.append(header);
        const bool sorted = sortKey == QLatin1String(column.key);
        QString text = translate(QLatin1String(column.header));
        if (sorted)
            text += sortDescending ? QStringLiteral(" \u2193") : QStringLiteral(" \u2191");
        painter.setPen(sorted ? palette.accent : palette.accentPressed);
        drawText(painter, header.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        x += column.width;
    }

    const QFontMetrics bodyMetrics(body);
    int y = hy + 15;
    // Stops at the first row that would touch the 17 pixels of the footer; rows beyond that are
    // not shown.
    for (int i = 0; i < int(rows.size()) && y + kScreenerRowHeight <= height - 17; ++i) {
        const ScreenerRow& row = rows[i];
        const QRect band(10, y, width, kScreenerRowHeight);
        dense::paintRowBackground(painter, band, i, 0.0, 0);
        if (i == hoveredRow) {
            QColor hover = palette.accent;
            hover.setAlpha(28);
            painter.fillRect(band, hover);
        }
        // Rows are drawn from index 0 without gaps, so rowRects[i] belongs to rows[i].
        rowRects.append(band);
        painter.setFont(body);
        painter.setPen(palette.textPrimary);
        // A filer's ticker and name as filed.
        drawDataText(painter, QRect(12, y, 52, kScreenerRowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.ticker);
        painter.setFont(small);
        painter.setPen(palette.textMuted);
        drawDataText(painter, QRect(68, y, cw - 8, kScreenerRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         bodyMetrics.elidedText(row.name, Qt::ElideRight, cw - 10));
        // Starts where the headings started and advances by the same widths, which keeps the cells
        // under their headings.
        int cellX = cw + 68;
        for (const ScreenerColumn& column : kScreenerColumns) {
            const dense::ColoredText cell = cellText(column, row.*column.field);
            painter.setPen(cell.color);
            drawText(painter, QRect(cellX, y, column.width - 4, kScreenerRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             cell.text);
            cellX += column.width;
        }
        y += kScreenerRowHeight;
    }
    dense::drawLegendFooter(painter, rect, QString::fromUtf8(kScreenerFooter),
                            {{QStringLiteral("positive"), palette.positive}, {QStringLiteral("negative"), palette.negative}});
}

// Finds the row under the pointer, or -1, and sets the cursor. A repaint is requested only when
// the hovered row changes, not on every move.
void StockScreenerWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    int index = -1;
    for (int i = 0; i < int(rowRects.size()); ++i) {
        if (rowRects[i].contains(at)) {
            index = i;
            break;
        }
    }
    const bool overHeader =
        std::any_of(headerRects.cbegin(), headerRects.cend(), [&](const QRect& r) { return r.contains(at); });
    setCursor(index >= 0 || chipRect.contains(at) || overHeader ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (index == hoveredRow)
        return;
    hoveredRow = index;
    markContentDirty();
}

// Once the pointer has left, no further move event would take the highlight away, so it is removed
// here.
void StockScreenerWindow::leaveEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    if (hoveredRow != -1) {
        hoveredRow = -1;
        markContentDirty();
    }
    QWidget::leaveEvent(event);
}

// Steps through a ring made of the screens and one extra position, -1, for no filter. With three
// screens, forward runs 0, 1, 2, none, 0, and backward from none leads to 2. A key that is not in
// the list counts as none.
void StockScreenerWindow::stepScreen(bool forward)
{
    qsizetype i = -1;
    for (qsizetype k = 0; k < screens.size(); ++k) {
        if (screens[k].key == screenKey) {
            i = k;
            break;
        }
    }
    i += forward ? 1 : -1;
    if (i < -1)
        i = screens.size() - 1;
    // Past the last screen i equals the size and becomes the empty key, the same as -1.
    screenKey = i >= 0 && i < screens.size() ? screens[i].key : QString();
    refresh();
}

// Tests the chip, then the sortable headers, then the rows, and passes on to the base class what
// hits none of them.
void StockScreenerWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (chipRect.contains(at) && !screens.isEmpty()) {
        // The right half of the chip, its centre included, goes forward and the left half goes
        // back, as its two arrows suggest.
        stepScreen(at.x() >= chipRect.center().x());
        return;
    }
    for (int c = 0; c < std::min<int>(int(headerRects.size()), kScreenerSortableColumns); ++c) {
        if (!headerRects[c].contains(at))
            continue;
        const QString key = QString::fromLatin1(kScreenerColumns[c].key);
        // A click on the current sort column reverses its direction; a new column starts
        // descending. From revenue descending, a click on GM gives gross margin descending, and a
        // second click ascending.
        sortDescending = key == sortKey ? !sortDescending : true;
        sortKey = key;
        refresh();
        return;
    }
    for (int j = 0; j < int(rowRects.size()); ++j) {
        if (!rowRects[j].contains(at))
            continue;
        // Only a plain ticker from the backend may move the terminal.
        if (j < rows.size() && bus && isClickableTicker(rows[j].ticker))
            bus->setSymbol(rows[j].ticker);
        // A click on a row ends here even when its ticker was not passed on. The bounds check
        // above is needed because the rectangles date from the last paint and a shorter answer may
        // have arrived since.
        return;
    }
    QWidget::mousePressEvent(event);
}

// The count handed over for choosing between the two wordings is filers, the size of the universe,
// and not the number of matches.
QString filersMatchText(int matched, int filers, const QString& period)
{
    return translateCountFilled(QStringLiteral("%1 of %2 filer matches \u00b7 %3 \u00b7 click a row to walk the duza to it"),
                                QStringLiteral("%1 of %2 filers match \u00b7 %3 \u00b7 click a row to walk the duza to it"),
                                filers, {QString::number(matched), QString::number(filers), period});
}

} // namespace veltrane
