/*
 * Paints one trade as a fixed-height card of label and value rows. setTrade copies the trade and
 * asks for a repaint; paintEvent then draws the header and either the empty state or the rows that
 * factRows builds afresh from the copy. factRows reads the trade without looking at hasTrade, so a
 * caller has to check that first, as paintEvent does.
 */
#include "journal/TradeFactsCard.h"

#include "journal/DaySummary.h"
#include "journal/JournalBlotterModel.h"
#include "marketdata/AverageFillPrice.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

#include <cmath>

namespace veltrane {

namespace {

// Has to hold the header and nine rows: 15 + 9 x 17 = 168. A further row needs a taller card,
// since the height is fixed.
constexpr int kFactsCardHeight = 172;
constexpr int kFactsHeaderHeight = 15;
constexpr int kFactsRowHeight = 17;

} // namespace

QString tradeFactsPrice(double price, const QString& symbol)
{
    const double tick = tickSizeForSymbol(symbol);
    // Format 1 is the 32nds notation; any other format is printed as a plain decimal with as many
    // places as the tick needs.
    if (priceFormatForSymbol(symbol) == 1)
        return formatPrice32nds(price, tick);
    return QString::number(price, 'f', decimalsForTick(tick));
}

TradeFactsCard::TradeFactsCard(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(kFactsCardHeight);
}

void TradeFactsCard::setTrade(const std::optional<JournalTrade>& shown)
{
    // With no trade given the previous copy stays in place, and hasTrade alone tells that it no
    // longer counts.
    hasTrade = shown.has_value();
    if (shown)
        trade = *shown;
    update();
}

QList<TradeFactRow> TradeFactsCard::factRows() const
{
    const UiPalette& palette = uiPalette();
    const bool isLong = trade.direction > 0;
    // A net of exactly 0 is neither win nor loss and keeps the plain text colour.
    const QColor netColour = trade.netPnl > 0.0 ? palette.positive
                             : trade.netPnl < 0.0 ? palette.negative
                                                  : palette.textPrimary;
    QString hold;
    QColor holdColour = palette.textPrimary;
    // A close time above 0 marks a closed trade. When its open time is unknown the duration is
    // taken as 0 instead of being counted from the epoch.
    if (trade.closeMs > 0) {
        hold = formatHoldDuration(trade.openMs > 0 ? trade.closeMs - trade.openMs : 0);
    } else {
        // A trade still open, not a live feed.
        hold = translateKeyed(QStringLiteral("LIVE"), QStringLiteral("OPEN (trade still open)"));
        holdColour = palette.accent;
    }
    // NaN stands for "no R known"; it is shown as a dash, not as a number.
    const bool hasR = !std::isnan(trade.rMultiple);
    QString feeSuffix;
    QColor feeColour = palette.textSecondary;
    // Missing fees take precedence over estimated ones. An amount above 0 is then marked
    // unverified, and otherwise the suffix says there is no data.
    if (trade.feesMissing) {
        feeSuffix = QStringLiteral("  ") + translate(trade.fees > 0.0 ? QStringLiteral("(unverified)") : QStringLiteral("(no data)"));
        feeColour = palette.accent;
    } else if (trade.feesEstimated) {
        feeSuffix = QStringLiteral("  ") + translate(QStringLiteral("(est.)"));
        feeColour = palette.accentPressed;
    }
    // Rows are painted in this order. EXIT depends on the fills, not on the close time, so a trade
    // that is still open but partly exited shows the average of its exits so far. R MULTIPLE
    // borrows the colour of the net result.
    return {
        {QStringLiteral("SYMBOL"),
         QStringLiteral("%1  %2").arg(trade.symbol, translate(isLong ? QStringLiteral("LONG") : QStringLiteral("SHORT"))),
         isLong ? palette.positive : palette.negative},
        {QStringLiteral("QTY (PEAK)"), QString::number(trade.qtyMax, 'f', 0), palette.textPrimary},
        {QStringLiteral("ENTRY"), tradeFactsPrice(averageFillPrice(trade.entryFills), trade.symbol), palette.textPrimary},
        {QStringLiteral("EXIT"),
         trade.exitFills.isEmpty() ? QString::fromUtf8("—") : tradeFactsPrice(averageFillPrice(trade.exitFills), trade.symbol),
         palette.textPrimary},
        {translateKeyed(QStringLiteral("HOLD"), QStringLiteral("HOLD TIME")), hold, holdColour},
        {QStringLiteral("NET P&L"), formatSignedDollars(trade.netPnl), netColour},
        {QStringLiteral("R MULTIPLE"), hasR ? QStringLiteral("%1R").arg(QString::number(trade.rMultiple, 'f', 2)) : QString::fromUtf8("—"),
         hasR ? netColour : palette.textMuted},
        {QStringLiteral("MFE / MAE"), QStringLiteral("%1 / %2").arg(formatSignedDollars(trade.mfe), formatSignedDollars(trade.mae)),
         palette.textSecondary},
        {QStringLiteral("FEES"), QStringLiteral("$%1%2").arg(QString::number(trade.fees, 'f', 2), feeSuffix), feeColour},
    };
}

void TradeFactsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), uiPalette().appBackground);
    // The header returns the y at which the content below it starts.
    const int y0 = dense::drawTranslatedSectionHeader(
        painter, 0, 0, width(), translateKeyed(QStringLiteral("TRADE"), QStringLiteral("TRADE (one trade)")), kFactsHeaderHeight);
    if (!hasTrade) {
        dense::drawEmptyState(painter, QRect(0, y0, width(), height() - y0), QStringLiteral("select a trade"));
        return;
    }
    const QList<TradeFactRow> rows = factRows();
    for (int i = 0; i < rows.size(); ++i) {
        QRect row(0, y0 + kFactsRowHeight * i, width(), kFactsRowHeight);
        dense::paintRowBackground(painter, row, i, 0.0, 0);
        // The inset comes after the background is painted, so the stripe spans the full width and
        // just the text is moved in by 4 px.
        row.adjust(4, 0, -4, 0);
        dense::drawLabelValueRow(painter, row, rows[i].label, rows[i].value, rows[i].color);
    }
}

} // namespace veltrane
