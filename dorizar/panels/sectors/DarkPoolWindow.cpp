/*
 * Shows how one symbol's off-exchange volume is split among trading venues, from a weekly report.
 * The symbol comes first from the bus and later through setSymbol, which clears the old result
 * before asking again; requestPath builds the address from it. readAnswer stores venues, totals
 * and highlights, afterAnswer and afterFailure adjust the header status, and paintContent draws
 * from those members. An empty venue list is what switches the painting to its empty state, with
 * note_ as the text if the answer gave one.
 */
#include "panels/sectors/DarkPoolWindow.h"

#include "marketdata/CryptoBackendSymbol.h"
#include "marketdata/SymbolBus.h"
#include "services/BackendAddress.h"
#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kDarkPoolPath[] = "/api/panels/dark-pool?symbol=%1";
// Half an hour.
constexpr int kDarkPoolRefreshMs = 1800000;
constexpr int kDarkPoolRowHeight = 17;
constexpr char kDarkPoolLoading[] = "LOADING";
constexpr char kDarkPoolNoPrints[] = "NO ATS PRINTS";
// An error answer without a text of its own.
constexpr char kDarkPoolError[] = "error";
constexpr char kDarkPoolSymbolRefused[] = "REFUSED - the symbol holds control characters";
constexpr char kDarkPoolTitle[] = "Dark Pool Venues";
constexpr char kDarkPoolAwaiting[] = "Awaiting the weekly ATS report…";
constexpr char kDarkPoolEmptyFooter[] =
    "FINRA weekly ATS report · shares are a share of THIS SYMBOL'S off-exchange prints, never of tape";
constexpr char kDarkPoolFooter[] =
    "FINRA weekly ATS · %1 prints, %2 · share is of THIS SYMBOL'S off-exchange volume, never of tape";

double darkPoolNumber(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toDouble(0.0);
}

// Keeps "not given" apart from zero for the two figures where the table shows a difference: the
// average trade size and the weekly change. Other missing numbers become 0.
DarkPoolWindow::Venue readVenue(const QJsonObject& object)
{
    DarkPoolWindow::Venue venue;
    venue.mpid = object.value(QLatin1String("mpid")).toString();
    venue.firm = object.value(QLatin1String("firm")).toString();
    // The table names venues by firm alone, so the identifier stands in when the firm is missing.
    if (venue.firm.isEmpty())
        venue.firm = venue.mpid;
    venue.tier = object.value(QLatin1String("tier")).toString();
    venue.trades = darkPoolNumber(object, "trades");
    venue.shares = darkPoolNumber(object, "shares");
    venue.notionalUsd = darkPoolNumber(object, "notional_usd");
    venue.pctOfAts = darkPoolNumber(object, "pct_of_ats");
    const QJsonValue size = object.value(QLatin1String("avg_trade_size"));
    // -1 marks a missing size, which is painted as a dash; a real 0 is painted as 0.
    venue.avgTradeSize = size.isDouble() ? size.toDouble() : -1.0;
    const QJsonValue change = object.value(QLatin1String("pct_change_pp"));
    // Without this flag a missing change would read as 0.0, "unchanged", whereas the table shows
    // "new" for it.
    venue.hasPctChange = change.isDouble();
    venue.pctChangePp = change.toDouble(0.0);
    return venue;
}

} // namespace

// The two texts are the singular and plural forms of one sentence with the same placeholders, %1
// for the count and %2 for the money, so a change of wording has to be made in both.
QString darkPoolFooterText(double prints, double notionalUsd)
{
    // The count is shown short (12.3K): its form is taken from the whole count and filled here.
    return translateCountFilled(QStringLiteral("FINRA weekly ATS · %1 print, %2 · share is of THIS SYMBOL'S off-exchange volume, "
                                      "never of tape"),
                       QString::fromUtf8(kDarkPoolFooter), qint64(prints),
                       {dense::formatCount(prints), dense::formatMoney(notionalUsd)});
}

// Reads year, month and day by position from the first ten characters, so "2024-03-11" becomes "wk
// 11 Mar" in English and a time after the date is ignored. Text that is too short or gives no
// valid date is returned as it came: toInt() yields 0 for non-digits, and month or day 0 is
// invalid.
QString DarkPoolWindow::atsWeekLabel(const QString& week)
{
    if (week.size() < 10)
        return week;
    const QDate date(week.left(4).toInt(), week.mid(5, 2).toInt(), week.mid(8, 2).toInt());
    if (!date.isValid())
        return week;
    return translate(QStringLiteral("wk %1")).arg(localizedDate(date, QStringLiteral("d MMM")));
}

// The path starts empty because it depends on the symbol; requestPath supplies it. The bus may be
// null, and the symbol then stays empty until setSymbol is called.
DarkPoolWindow::DarkPoolWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : PolledPanel(engine, {QString(), kDarkPoolRefreshMs, PanelGeneration::First,
                           FailureWording::Bare, Hidden::Waits}, parent),
      symbolBus_(symbolBus)
{
    // Set before askForSymbol, which may replace it with the refusal text.
    frame_.status = QString::fromLatin1(kDarkPoolLoading);
    setMinimumSize(620, 220);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The bus gives the first symbol; later ones come through the dock's link group, which
    // is the bus only while the dock is in group 1.
    if (symbolBus_)
        symbol_ = symbolBus_->symbol();
    askForSymbol();
}

// An empty symbol leaves the current one in place, and repeating the current one, in whatever case
// or with spaces around it, doesn't clear the table or ask again.
void DarkPoolWindow::setSymbol(const QString& symbol)
{
    const QString next = symbol.trimmed().toUpper();
    if (next.isEmpty() || next == symbol_)
        return;
    symbol_ = next;
    // The totals keep their old values, which is harmless only while paintContent shows them
    // solely when there are venues. The top and block figures likewise depend on the firm names
    // cleared here.
    venues_.clear();
    week_.clear();
    note_.clear();
    topFirm_.clear();
    blockFirm_.clear();
    // The previous symbol's "LIVE" would stand over the new symbol's empty table.
    frame_.status = QString::fromLatin1(kDarkPoolLoading);
    frame_.hasData = false;
    markContentDirty();
    askForSymbol();
}

// A refused symbol still goes on to refresh(), but requestPath applies the same test and gives an
// empty path for it. The two tests have to stay alike.
void DarkPoolWindow::askForSymbol()
{
    // The symbol goes into the request's address: control bytes are refused, not encoded.
    if (hasControlChar(symbol_)) {
        frame_.status = QString::fromLatin1(kDarkPoolSymbolRefused);
        markContentDirty();
    }
    refresh();
}

// An empty path means there is no symbol to ask for, or one that is refused.
QString DarkPoolWindow::requestPath() const
{
    if (symbol_.isEmpty() || hasControlChar(symbol_))
        return {};
    return QString::fromLatin1(kDarkPoolPath).arg(encodedQueryValue(symbol_));
}

// An answer with an "error" key is refused before any member changes, so venues already shown
// stay. Any other answer replaces the whole result, even with an empty one.
bool DarkPoolWindow::readAnswer(const QJsonObject& root)
{
    if (root.contains(QLatin1String("error"))) {
        const QJsonValue error = root.value(QLatin1String("error"));
        // A number or boolean is turned into text; null, an object or an array gives an empty
        // string and falls back to the generic word.
        const QString text = error.isString() ? error.toString() : error.toVariant().toString();
        return refuseAnswer(text.isEmpty() ? QString::fromLatin1(kDarkPoolError) : text);
    }
    const QString state = root.value(QLatin1String("state")).toString();
    venues_.clear();
    note_.clear();
    week_ = root.value(QLatin1String("week")).toString();
    totalShares_ = darkPoolNumber(root, "total_shares");
    totalNotionalUsd_ = darkPoolNumber(root, "total_notional_usd");
    totalTrades_ = darkPoolNumber(root, "total_trades");
    // A missing object reads as an empty one, giving an empty firm and 0, so no highlight is left
    // from the previous answer.
    const QJsonObject top = root.value(QLatin1String("top_venue")).toObject();
    topFirm_ = top.value(QLatin1String("firm")).toString();
    topPctOfAts_ = darkPoolNumber(top, "pct_of_ats");
    const QJsonObject block = root.value(QLatin1String("block_venue")).toObject();
    blockFirm_ = block.value(QLatin1String("firm")).toString();
    blockAvgTradeSize_ = darkPoolNumber(block, "avg_trade_size");
    for (const QJsonValue& element : root.value(QLatin1String("venues")).toArray())
        venues_.push_back(readVenue(element.toObject()));
    // In any other state the note stays empty, and a table without venues shows the waiting text.
    if (state == QLatin1String("no_data"))
        note_ = root.value(QLatin1String("note")).toString();
    return !venues_.empty();
}

// An answer without data isn't a failure: the header says there are no prints, and the table area
// can still show the note.
void DarkPoolWindow::afterAnswer()
{
    if (!frame_.hasData)
        frame_.status = QString::fromLatin1(kDarkPoolNoPrints);
}

void DarkPoolWindow::afterFailure(const QString& reason)
{
    // The header names the failure itself, over whatever venues stay shown.
    frame_.status = reason;
}

void DarkPoolWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.appBackground);
    const int width = rect.width();
    const int height = rect.height();

    // An empty string stands for a value that isn't known. The ATS total is tied to the venue list
    // because totalShares_ outlives a change of symbol and would otherwise appear under the wrong
    // one.
    const std::vector<dense::StatCell> stats{
        {QStringLiteral("WEEK"), week_.isEmpty() ? QString() : atsWeekLabel(week_), QColor()},
        {QStringLiteral("ATS"), venues_.empty() ? QString() : dense::formatCount(totalShares_), QColor()},
        {QStringLiteral("VENUES"), venues_.empty() ? QString() : QString::number(venues_.size()), QColor()},
        {QStringLiteral("TOP"),
         topFirm_.isEmpty() ? QString() : QStringLiteral("%1 %2%").arg(topFirm_,
                                                                       QString::number(topPctOfAts_, 'f', 1)), QColor()},
        {QStringLiteral("BLOCKS"),
         blockFirm_.isEmpty() ? QString()
                              : translate(QStringLiteral("%1 %2/print")).arg(blockFirm_,
                                                                  QString::number(blockAvgTradeSize_, 'f', 0)),
         palette.accent}};
    // Only the exact live text gets the good colour; loading, refusal, no prints and failure
    // reasons share the accent.
    const int hb = dense::drawPanelHeaderWithStats(
        painter, width, QString::fromLatin1(kDarkPoolTitle), symbol_, stats, frame_.status,
        frame_.status == QLatin1String(kFrameLive) ? palette.statusOk : palette.accent, QStringLiteral("darkPool"));

    if (venues_.empty()) {
        dense::drawEmptyState(painter, QRect(8, hb + 12, width - 16, 40),
                              note_.isEmpty() ? QString::fromUtf8(kDarkPoolAwaiting) : note_);
        dense::drawLegendFooter(painter, rect, QString::fromUtf8(kDarkPoolEmptyFooter), {});
        return;
    }
    // The seven fixed columns add up to 476 pixels and the side margins to 16, which leaves the
    // rest for the venue name: 128 at the minimum width of 620. Under 90 the table is left out and
    // only the header remains.
    const int h = width - 492;
    if (h < 90)
        return;

    // The x offsets in the row loop are running sums of these widths: tier starts at h + 8, its 34
    // pixels put the share at h + 42, and 78 more put the change at h + 120. Changing a width
    // means moving every cell to its right.
    const std::vector<int> widths{h, 34, 78, 62, 78, 68, 74, 82};
    const Qt::Alignment right = Qt::AlignRight;
    const int top = dense::drawColumnHeaders(
        painter, 8, hb + 4, width - 16,
        {QStringLiteral("Venue"), QStringLiteral("Tier"), QStringLiteral("% of ATS"), QStringLiteral("Δpp"),
         QStringLiteral("Shares"), QStringLiteral("Prints"), QStringLiteral("Sh/print"), QStringLiteral("Notional")},
        widths, 2, {Qt::AlignLeft, right, right, right, right, right, right, right}, 2, 4);

    // Bars are relative to the largest share, not to 100%: if the top venue has 24%, one with 12%
    // fills half its cell. The fallback of 1 avoids dividing by zero when no share is positive.
    double scale = 0.0;
    for (const Venue& venue : venues_)
        scale = std::max(scale, venue.pctOfAts);
    if (scale <= 0.0)
        scale = 1.0;
    const QFont regular = panelFont(9, 400);
    const QFont bold = panelFont(9, 700);
    const int cellFlags = Qt::AlignRight | Qt::AlignVCenter;
    const int rh = kDarkPoolRowHeight;
    for (std::size_t i = 0; i < venues_.size(); ++i) {
        const int y = top + rh * static_cast<int>(i);
        // Rows that would reach into the 17 pixels of the footer aren't drawn, so a short panel
        // shows fewer venues than the header counts.
        if (y + rh > height - 17)
            break;
        const Venue& venue = venues_[i];
        const bool block = venue.isBlockVenue();
        dense::paintRowBackground(painter, QRect(8, y, width - 16, rh), static_cast<int>(i), 0.0, 0);
        // The font has to be set before the name is shortened below, since fontMetrics() measures
        // with the painter's current font and bold text is wider.
        painter.setFont(block ? bold : regular);
        painter.setPen(block ? palette.accent : palette.textPrimary);
        // A venue is named by its operator.
        drawDataText(painter, QRect(10, y, h - 6, rh), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(venue.firm, Qt::ElideRight, h - 8));
        painter.setFont(regular);
        painter.setPen(palette.textDim);
        drawText(painter, QRect(h + 8, y, 30, rh), cellFlags, venue.tier);

        const QRect share(h + 42, y, 78, rh);
        dense::fillBarFraction(painter, share.adjusted(2, 3, -2, -3), venue.pctOfAts / scale, palette.positive);
        painter.setFont(bold);
        painter.setPen(palette.textPrimary);
        drawText(painter, share.adjusted(0, 0, -4, 0), cellFlags, QStringLiteral("%1%").arg(venue.pctOfAts, 0, 'f', 1));

        painter.setFont(regular);
        QString change = translate(QStringLiteral("new"));
        QColor changeColour = palette.accent;
        // A change of 2.5 is shown as "+2.5". For a fall the sign is a typographic minus, so the
        // number is formatted from its absolute value; otherwise a second, plain minus would
        // follow. Zero counts as a rise.
        if (venue.hasPctChange) {
            change = (venue.pctChangePp >= 0.0 ? QStringLiteral("+") : QStringLiteral("\u2212")) +
                     QString::number(std::abs(venue.pctChangePp), 'f', 1);
            changeColour = venue.pctChangePp >= 0.0 ? palette.positive : palette.negative;
        }
        painter.setPen(changeColour);
        drawText(painter, QRect(h + 120, y, 58, rh), cellFlags, change);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(h + 182, y, 74, rh), cellFlags, dense::formatCount(venue.shares));
        drawText(painter, QRect(h + 260, y, 64, rh), cellFlags, dense::formatCount(venue.trades));
        // Block venues get the accent here as well as on the name, as the average print size is
        // the figure the header's BLOCKS entry quotes.
        painter.setPen(block ? palette.accent : palette.textMuted);
        drawText(painter, QRect(h + 328, y, 70, rh), cellFlags,
                         venue.avgTradeSize >= 0.0 ? QString::number(venue.avgTradeSize, 'f', 0) : QStringLiteral("—"));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(h + 402, y, 78, rh), cellFlags, dense::formatMoney(venue.notionalUsd));
    }

    // The footer quotes the report's own totals, not a sum of the rows, so it doesn't change when
    // rows are cut off.
    dense::drawLegendFooter(painter, rect,
                            darkPoolFooterText(totalTrades_, totalNotionalUsd_),
                            {{translate(QStringLiteral("block venue")), palette.accent}}, true);
}

} // namespace veltrane
