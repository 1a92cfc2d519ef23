/*
 * Turns the trade store's round trips into table cells. A store signal starts a zero-length timer,
 * the timer runs refresh(), and refresh() replaces the whole trade list inside a model reset.
 * data() then picks one trade by row and hands it to a helper for its text, colour, tooltip or
 * sort key, so cells are worked out on demand from the list held here. The fee provenance number
 * drives the FEE mark, its colour and its sort key alike. A change to the filter shows after the
 * next refresh().
 */
#include "journal/JournalBlotterModel.h"

#include "journal/TradeStore.h"
#include "marketdata/AverageFillPrice.h"
#include "marketdata/PriceFormat.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QBrush>
#include <QDateTime>

#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// Stands in for a missing exit price or R multiple. It is finite and below any real figure, so
// such trades sort as the smallest value; a NaN key would compare false both ways and break the
// ordering a sort relies on.
constexpr double kBlotterNoValueKey = -std::numeric_limits<double>::max();

// Indexed by BlotterColumn, so the order must follow the enum. A column added there without a text
// here would leave a null pointer in the last slot.
const char* const kBlotterHeaders[BlotterColumnCount] = {"TIME", "SYMBOL", "SIDE", "QTY",   "ENTRY", "EXIT",
                                                         "HOLD", "NET P&L", "FEE", "R",     "RATE",  "TAGS"};

// Shown on the NET and FEE headers; the marks must match kMarks in displayText().
QString blotterFeeLegend()
{
    return QString::fromUtf8(
        "FEE — where this row's commission came from:\n"
        "    ·    your broker's own number on every fill\n"
        "    ≈    estimated from your commission schedule\n"
        "    ?    at least one fill's commission is unverified — that NET is not one this journal can certify\n"
        "A trade whose fills disagree shows the worst of them.");
}

QString blotterFixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Used for closed trades: both callers test isOpen() first. An open time of 0 or less gives 0,
// which formatHoldDuration() turns into a dash.
int64_t blotterHoldMs(const JournalTrade& trade)
{
    return trade.openMs > 0 ? trade.closeMs - trade.openMs : 0;
}

} // namespace

// Missing outranks estimated, so a trade with both flags gives 2. displayText() uses the result as
// an index into three marks, so it must stay within 0 to 2.
int feeProvenanceOf(const JournalTrade& trade)
{
    if (trade.feesMissing)
        return 2;
    return trade.feesEstimated ? 1 : 0;
}

QString feeProvenanceTooltip(const JournalTrade& trade)
{
    if (trade.feesMissing) {
        // A recorded amount is quoted: fees of 3.5 read $3.50. With fees of 0 the text says
        // instead that the NET is a gross, and whether other fills were estimated.
        if (trade.fees > 0.0)
            return QString::fromUtf8("Commission: $%1 recorded, but at least one fill doesn't say where its number "
                                     "came from (journaled before provenance was tracked). This NET is not one the "
                                     "journal can certify.")
                .arg(blotterFixed(trade.fees, 2));
        if (trade.feesEstimated)
            return QString::fromUtf8("Commission: at least one fill has NO fee data (others are estimated from your "
                                     "schedule). This NET is really a gross.");
        return QString::fromUtf8("Commission: at least one fill has NO fee data — no broker number came with it and "
                                 "no rate is configured for the symbol. This NET is really a gross.");
    }
    if (trade.feesEstimated)
        return QString::fromUtf8("Commission: estimated from your schedule (Settings > Risk > Commission schedule) — "
                                 "no broker number came with these fills. This NET is an estimate.");
    return QString::fromUtf8("Commission: your broker's own number on every fill. This NET is a net.");
}

QString formatHoldDuration(int64_t ms)
{
    if (ms <= 0)
        return QString::fromUtf8("—");
    // Whole-number division drops what is left over, so 999 ms reads 0s. At most two units are
    // shown: 3,725,000 ms is 3725 s and reads 1h 02m, without the last 5 seconds.
    const int64_t s = ms / 1000;
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    if (s < 3600)
        return QStringLiteral("%1m %2s").arg(QString::number(s / 60),
                                             QString::number(s % 60).rightJustified(2, QLatin1Char('0')));
    if (s < 86400)
        return QStringLiteral("%1h %2m").arg(QString::number(s / 3600),
                                             QString::number((s % 3600) / 60).rightJustified(2, QLatin1Char('0')));
    return QStringLiteral("%1d %2h").arg(QString::number(s / 86400), QString::number((s % 86400) / 3600));
}

JournalBlotterModel::JournalBlotterModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    coalesceTimer_.setSingleShot(true);
    coalesceTimer_.setInterval(0);
    connect(&coalesceTimer_, &QTimer::timeout, this, &JournalBlotterModel::refresh);
    TradeStore& store = TradeStore::instance();
    // Starting a running timer restarts it instead of adding a second shot. The lambda takes no
    // arguments, so it fits these signals whatever they carry.
    const auto schedule = [this] { coalesceTimer_.start(); };
    connect(&store, &TradeStore::tradeOpened, this, schedule);
    connect(&store, &TradeStore::tradeUpdated, this, schedule);
    connect(&store, &TradeStore::tradeClosed, this, schedule);
    connect(&store, &TradeStore::tagsChanged, this, schedule);
    connect(&store, &TradeStore::storeReset, this, schedule);
    // Fills the rows at once, without waiting for a first store signal.
    refresh();
}

void JournalBlotterModel::refresh()
{
    // A direct call does the work of a pending one, so the pending shot is dropped to spare a
    // second reset.
    coalesceTimer_.stop();
    // Taken once per refresh so that the hold keys of open trades stay fixed while a sort compares
    // them.
    refreshedAtMs = QDateTime::currentMSecsSinceEpoch();
    // The list may change only between these two calls, because views and proxies rebuild from it
    // at the end. Selections and persistent indexes don't survive the reset; a row has to be found
    // again by its TradeIdRole.
    beginResetModel();
    trades = TradeStore::instance().trades(filter);
    endResetModel();
}

int JournalBlotterModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(trades.size());
}

int JournalBlotterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(BlotterColumnCount);
}

QVariant JournalBlotterModel::displayText(const JournalTrade& trade, int column) const
{
    switch (column) {
    case BlotterTime:
        // Local time, without the year.
        return QDateTime::fromMSecsSinceEpoch(trade.openMs).toString(QStringLiteral("MM-dd HH:mm:ss"));
    case BlotterSymbol:
        return trade.symbol;
    case BlotterSide:
        return translate(trade.direction > 0 ? QStringLiteral("LONG") : QStringLiteral("SHORT"));
    case BlotterQty:
        return blotterFixed(trade.qtyMax, 0);
    case BlotterEntry:
        return formatPriceForSymbol(averageFillPrice(trade.entryFills), trade.symbol);
    case BlotterExit:
        return trade.exitFills.isEmpty() ? QString::fromUtf8("—")
                                         : formatPriceForSymbol(averageFillPrice(trade.exitFills), trade.symbol);
    case BlotterHold:
        return trade.isOpen() ? translateKeyed(QStringLiteral("LIVE"), QStringLiteral("OPEN (trade still open)"))
                              : formatHoldDuration(blotterHoldMs(trade));
    case BlotterNet: {
        // Sign and digits both come from the wholeCents() result, so they can't disagree. The sign
        // goes before the dollar: a result of -12.5 reads -$12.50, and 0 has no sign.
        const double net = dense::wholeCents(trade.netPnl);
        const QString sign = net > 0.0 ? QStringLiteral("+") : net < 0.0 ? QStringLiteral("-") : QString();
        return QStringLiteral("%1$%2").arg(sign, blotterFixed(std::abs(net), 2));
    }
    case BlotterFee: {
        static const char* const kMarks[3] = {"·", "≈", "?"};
        return QString::fromUtf8(kMarks[feeProvenanceOf(trade)]);
    }
    case BlotterR:
        // NaN marks a trade that has no R multiple.
        return std::isnan(trade.rMultiple) ? QString::fromUtf8("—")
                                           : QStringLiteral("%1R").arg(blotterFixed(trade.rMultiple, 2));
    case BlotterRate: {
        if (trade.rating < 1)
            return QString::fromUtf8("·");
        QString stars;
        // A rating of 2 gives two filled stars and one hollow; anything above 3 still gives three
        // filled.
        for (int i = 1; i <= 3; ++i)
            stars += trade.rating >= i ? QChar(0x2605) : QChar(0x2606);
        return stars;
    }
    // TAGS ends up here and has no text; its ids go out through TagIdsRole.
    default:
        return {};
    }
}

// The proxy calls this directly for speed. SYMBOL falls to the default and gets 0.0 for every
// trade, so it must be compared as text before coming here.
double JournalBlotterModel::numericSortKey(const JournalTrade& trade, int column) const
{
    switch (column) {
    case BlotterTime:
        return double(trade.openMs);
    case BlotterSide:
        return double(trade.direction);
    case BlotterQty:
        return trade.qtyMax;
    case BlotterEntry:
        return averageFillPrice(trade.entryFills);
    case BlotterExit:
        return trade.exitFills.isEmpty() ? kBlotterNoValueKey : averageFillPrice(trade.exitFills);
    case BlotterHold:
        // An open trade has its age at the last refresh as its key, although its cell shows a
        // fixed word.
        return trade.isOpen() ? double(refreshedAtMs - trade.openMs) : double(blotterHoldMs(trade));
    case BlotterNet:
        // The unrounded net, so rows that show the same amount may still differ in order.
        return trade.netPnl;
    case BlotterFee:
        return double(feeProvenanceOf(trade));
    case BlotterR:
        return std::isnan(trade.rMultiple) ? kBlotterNoValueKey : trade.rMultiple;
    case BlotterRate:
        return double(trade.rating);
    case BlotterTags:
        return double(trade.tagIds.size());
    default:
        return 0.0;
    }
}

// The same keys wrapped for SortKeyRole. The symbol stays a string, which is how the proxy's
// role-based path knows to compare text.
QVariant JournalBlotterModel::sortKey(const JournalTrade& trade, int column) const
{
    switch (column) {
    case BlotterSymbol:
        return trade.symbol;
    case BlotterSide:
    case BlotterRate:
    case BlotterTags:
        return int(numericSortKey(trade, column));
    default:
        return numericSortKey(trade, column);
    }
}

QVariant JournalBlotterModel::foreground(const JournalTrade& trade, int column) const
{
    const UiPalette& palette = uiPalette();
    // Also colours the R column, so R follows the sign of the net and not of the multiple itself.
    const QColor netColour = trade.netPnl > 0.0 ? palette.positive
                             : trade.netPnl < 0.0 ? palette.negative
                                                  : palette.textMuted;
    switch (column) {
    case BlotterSide:
        return QBrush(trade.direction > 0 ? palette.positive : palette.negative);
    case BlotterHold:
        return QBrush(trade.isOpen() ? palette.accent : palette.textSecondary);
    case BlotterNet:
    case BlotterR:
        return QBrush(netColour);
    case BlotterFee: {
        const int provenance = feeProvenanceOf(trade);
        return QBrush(provenance == 2 ? palette.accent : provenance == 1 ? palette.accentPressed : palette.textDim);
    }
    case BlotterRate:
        return QBrush(palette.accent);
    default:
        return QBrush(palette.textPrimary);
    }
}

QVariant JournalBlotterModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the current list, so an index kept from before a refresh that
    // shrank it yields an empty value and no read past the end.
    if (!index.isValid() || index.row() < 0 || index.row() >= trades.size() || index.column() < 0
        || index.column() >= BlotterColumnCount)
        return {};
    const JournalTrade& trade = trades.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(trade, column);
    case Qt::ToolTipRole:
        if (column == BlotterNet || column == BlotterFee)
            return feeProvenanceTooltip(trade);
        return {};
    case Qt::TextAlignmentRole: {
        Qt::Alignment horizontal = Qt::AlignLeft;
        if (column == BlotterQty || column == BlotterEntry || column == BlotterExit || column == BlotterNet
            || column == BlotterR)
            horizontal = Qt::AlignRight;
        else if (column == BlotterFee)
            horizontal = Qt::AlignHCenter;
        return QVariant::fromValue(Qt::Alignment(horizontal | Qt::AlignVCenter));
    }
    case Qt::ForegroundRole:
        return foreground(trade, column);
    case TagIdsRole:
        // Copied into a QList<int>, the type a reader has to ask the variant for.
        return QVariant::fromValue(QList<int>(trade.tagIds.begin(), trade.tagIds.end()));
    case TradeIdRole:
        return qlonglong(trade.id);
    case SortKeyRole:
        return sortKey(trade, column);
    case IsOpenRole:
        return trade.isOpen();
    case FeeProvenanceRole:
        return feeProvenanceOf(trade);
    default:
        return {};
    }
}

QVariant JournalBlotterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get an empty value, which replaces Qt's default row numbers.
    if (orientation != Qt::Horizontal || section < 0 || section >= BlotterColumnCount)
        return {};
    if (role == Qt::DisplayRole) {
        const QString header = QString::fromUtf8(kBlotterHeaders[section]);
        if (section == BlotterR)
            return header;
        // HOLD and RATE are looked up with a longer key beside the short header; R above is
        // returned untranslated.
        if (section == BlotterHold)
            return translateKeyed(header, QStringLiteral("HOLD TIME"));
        if (section == BlotterRate)
            return translateKeyed(header, QStringLiteral("RATE (star rating)"));
        return translate(header);
    }
    if (role == Qt::ToolTipRole && (section == BlotterNet || section == BlotterFee))
        return blotterFeeLegend();
    return {};
}

Qt::ItemFlags JournalBlotterModel::flags(const QModelIndex& index) const
{
    // Without the editable flag, views open no editor on a cell.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace veltrane
