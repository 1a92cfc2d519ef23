// The packet's personal sections: yesterday's journal result, the streak and open positions,
// the resting paper orders of this morning's symbols, and the armed alerts nearest first.
#include "panels/briefings/MorningPacketWindow.h"

#include "services/SettingsBehind.h"
#include "alerts/AlertVocabulary.h"
#include "journal/TradeStore.h"
#include "marketdata/AverageFillPrice.h"
#include "paper/PaperZorevavEngine.h"
#include "ui/Translate.h"

#include <QSettings>

#include <algorithm>
#include <memory>

namespace veltrane {

namespace {

// Practice trades stay out of the morning's figures.
constexpr char kPacketExcludedAccount[] = "SIM";
// Sort key for alerts without a known distance: it puts them behind real price gaps and is never
// written into a row.
constexpr double kNoDistance = 1e18;

// Adds entry and exit quantities with the sign they carry, then drops the sign of the sum: entries
// of +3 and an exit of -1 give 2. The 64-bit sum and the clamp keep a huge total from wrapping in
// the narrower result.
int32_t tripQuantity(const JournalTrade& trade)
{
    int64_t sum = 0;
    for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
        for (const JournalFill& fill : *fills)
            sum += fill.qty;
    }
    return int32_t(std::min<int64_t>(std::abs(sum), std::numeric_limits<int32_t>::max()));
}

// The checks run from the most specific kind to the plainest: a book metric wins over a condition
// list, and an operator with a price is the fallback. Metric 1 is shown by its label alone,
// without a threshold.
QString alertRowText(const AlertEntry& entry)
{
    if (entry.book_metric == 1)
        return bookMetricLabel(entry);
    if (entry.book_metric > 0)
        return QStringLiteral("%1 %2").arg(bookMetricLabel(entry), bookThresholdLabel(entry));
    if (!entry.conditions.empty())
        return translate(QStringLiteral("rule (%1 cond)")).arg(entry.conditions.size());
    return QStringLiteral("%1 %2").arg(alertOpSymbol(entry.op), QString::asprintf("%.2f", entry.threshold));
}

} // namespace

// Order matters: refreshOrders() reads the positions that refreshJournal() has just rebuilt. The
// alerts take their distances from the overnight rows as they stand, so refreshOvernight() has to
// run earlier for those to be current.
void MorningPacketWindow::refreshAlerts()
{
    refreshJournal();
    refreshOrders();
    refreshArmedAlerts();
}

void MorningPacketWindow::refreshJournal()
{
    positions.clear();
    streak = 0;
    openCount = 0;
    openNetTotal = 0.0;

    TradeFilter filter;
    filter.excludeAccount = QLatin1String(kPacketExcludedAccount);
    filter.includeOpen = true;
    const TradeStore& store = TradeStore::instance();

    // The streak grows from the first closed, non-flat trade in the store's order and freezes at
    // the first opposite result: +50, +20, -10, +5 gives 2. Flat and NaN results neither extend
    // nor end it, and open trades are counted apart.
    bool streakEnded = false;
    for (const JournalTrade& trade : store.trades(filter)) {
        if (trade.closeMs <= 0) {
            positions.push_back({trade.symbol, trade.direction, tripQuantity(trade), averageFillPrice(trade.entryFills),
                                 trade.netPnl});
            ++openCount;
            openNetTotal += trade.netPnl;
            continue;
        }
        if (streakEnded || !(trade.netPnl != 0.0) || std::isnan(trade.netPnl))
            continue;
        const int sign = trade.netPnl > 0.0 ? 1 : -1;
        if (streak == 0 || (streak > 0) == (sign > 0))
            streak += sign;
        else
            streakEnded = true;
    }

    ydayDate = QDate();
    ydayNet = kPacketNaN;
    ydayTrades = ydayWins = ydayLosses = 0;
    const QDate today = QDate::currentDate();
    const QMap<QDate, DayPnl> days = store.dailyPnl(filter);
    // The latest day strictly before today.
    auto it = days.lowerBound(today);
    // lowerBound() gives the first day not before today, so one step back is the last day with
    // results, which on a Monday may be Friday. If there is no such day, the date stays invalid
    // and the net NaN.
    if (it != days.begin()) {
        --it;
        ydayDate = it.key();
        ydayNet = it.value().netPnl;
        ydayTrades = it.value().trades;
        ydayWins = it.value().winners;
        ydayLosses = it.value().losers;
    }
}

void MorningPacketWindow::refreshOrders()
{
    orders.clear();
    if (!paperEngine_) {
        // -1 means no paper engine, which the page words differently from an engine with 0 orders.
        workingOrderCount = -1;
        return;
    }
    workingOrderCount = 0;
    QStringList symbols = followedSymbols;
    for (const PacketPositionRow& position : positions) {
        // A symbol both followed and held must be asked for once, or its orders would be listed
        // and counted twice.
        if (!symbols.contains(position.symbol, Qt::CaseInsensitive))
            symbols.append(position.symbol);
    }
    for (const QString& symbol : symbols) {
        for (const PaperOrder& order : paperEngine_->ordersFor(symbol)) {
            orders.push_back({order.symbol, order.buy, order.qty, order.price, order.kind, order.child});
            ++workingOrderCount;
        }
    }
}

void MorningPacketWindow::refreshArmedAlerts()
{
    alerts.clear();
    armedAlertCount = 0;
    // Without the Alerts panel the saved rules are read into a model of our own; the panel's
    // model is never changed here.
    std::unique_ptr<AlertsModel> saved;
    // `saved` is declared outside the branch because `model` may point into it until the loop
    // below ends.
    const AlertsModel* model = alertsModel.data();
    if (!model) {
        saved = std::make_unique<AlertsModel>();
        const QByteArray json = settingValue(QLatin1String(kAlertEntriesKey)).toByteArray();
        if (!json.isEmpty())
            saved->alertEntriesFromJson(json);
        model = saved.get();
    }
    for (const AlertEntry& entry : model->entries()) {
        if (!entry.armed || entry.fired)
            continue;
        PacketAlertRow row{entry.symbol, alertRowText(entry), kPacketNaN};
        // A distance makes sense just for a plain price alert whose symbol has bars in the
        // overnight rows; otherwise it stays NaN. A threshold of 105 with a last price of 101
        // gives 4.
        if (entry.book_metric == 0 && entry.conditions.empty()) {
            const auto known = std::find_if(overnight.begin(), overnight.end(), [&entry](const PacketOvernightRow& r) {
                return r.hasBars && r.symbol.compare(entry.symbol, Qt::CaseInsensitive) == 0;
            });
            if (known != overnight.end())
                row.distance = std::abs(entry.threshold - known->last);
        }
        alerts.push_back(std::move(row));
    }
    armedAlertCount = int32_t(alerts.size());
    // NaN is mapped to a number first, since comparing NaN directly would break the ordering
    // std::sort requires.
    std::sort(alerts.begin(), alerts.end(), [](const PacketAlertRow& a, const PacketAlertRow& b) {
        const double da = std::isnan(a.distance) ? kNoDistance : a.distance;
        const double db = std::isnan(b.distance) ? kNoDistance : b.distance;
        return da < db;
    });
}

} // namespace veltrane
