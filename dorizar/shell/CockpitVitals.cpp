#include "shell/CockpitVitals.h"

#include "journal/JournalRecords.h"
#include "journal/TradeStore.h"
#include "shell/ShellHelpers.h"

#include <QDateTime>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace veltrane {

bool isVitalsCountedAccount(const JournalTrade& trade)
{
    const QString account = trade.account.trimmed();
    if (account.isEmpty() || account.compare(QLatin1String(kVitalsSimAccount), Qt::CaseInsensitive) == 0
        || account.contains(QLatin1String(kVitalsReplayMark), Qt::CaseInsensitive))
        return false;
    if (trade.note.contains(QLatin1String(kAutoDuzaTradeNote), Qt::CaseSensitive))
        return false;
    return std::none_of(trade.entryFills.cbegin(), trade.entryFills.cend(), [](const JournalFill& fill) {
        return fill.source == QLatin1String(kTheoFillSource);
    });
}

VitalsTrip makeVitalsTrip(const JournalTrade& trade, const QDate& tradeDate)
{
    return VitalsTrip{trade.symbol.trimmed().toUpper(), trade.openMs, trade.closeMs < 1 ? 0 : trade.closeMs,
                      trade.qtyMax, trade.netPnl, tradeDate};
}

VitalsTripSet collectVitalsTrips(const QList<JournalTrade>& trades, int64_t evaluatedId, int64_t dayStartMs,
                                 const QDate& today, const VitalsTradeDate& tradeDateOf, bool includeHistory)
{
    VitalsTripSet set;
    for (const JournalTrade& trade : trades) {
        if (!isVitalsCountedAccount(trade))
            continue;
        if (trade.openMs >= dayStartMs) {
            if (trade.id == evaluatedId)
                set.currentIndex = set.today.size();
            set.today.append(makeVitalsTrip(trade, today));
        } else if (includeHistory && trade.closeMs > 0) {
            set.history.append(makeVitalsTrip(trade, tradeDateOf ? tradeDateOf(trade.openMs) : QDate()));
        }
    }
    return set;
}

bool followsLoss(const QList<VitalsTrip>& trips, qsizetype index)
{
    if (index < 0 || index >= trips.size())
        return false;
    const VitalsTrip& current = trips.at(index);
    const VitalsTrip* last = nullptr;
    for (qsizetype j = 0; j < trips.size(); ++j) {
        const VitalsTrip& other = trips.at(j);
        if (j == index || other.closeMs <= 0 || other.closeMs > current.openMs || other.tradeDate != current.tradeDate)
            continue;
        if (!last || other.closeMs > last->closeMs)
            last = &other;
    }
    return last && last->netPnl < 0.0;
}

double vitalsMedian(QList<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 == 1 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2.0;
}

QString vitalsNumberText(double value)
{
    const double whole = std::round(value);
    if (std::abs(value - whole) <= 1e-9)
        return QString::number(whole, 'f', 0);
    return QString::number(value, 'f', 1);
}

bool hasVitalsHistory(const VitalsBaseline& baseline)
{
    return baseline.sessions >= kVitalsMinSessions && baseline.trades >= kVitalsMinTrades;
}

VitalsJournalRead readVitalsJournal(const TradeStore& store, int64_t dayStartMs, bool baselineDayCurrent,
                                    int baselineHistoryCount)
{
    TradeFilter counted;
    counted.includeOpen = true;
    counted.excludeAccount = QLatin1String(kVitalsSimAccount);
    counted.excludeFillSource = QLatin1String(kTheoFillSource);

    TradeFilter history = counted;
    history.includeOpen = false;
    history.to = QDateTime::fromMSecsSinceEpoch(dayStartMs - 1, Qt::UTC);
    VitalsJournalRead read;
    read.historyCount = store.countMatching(history);
    read.withHistory = !baselineDayCurrent || read.historyCount != baselineHistoryCount;
    if (!read.withHistory)
        counted.from = QDateTime::fromMSecsSinceEpoch(dayStartMs, Qt::UTC);
    read.trades = store.trades(counted);
    return read;
}

VitalsBaseline computeVitalsBaseline(const QList<VitalsTrip>& history)
{
    QMap<QDate, QList<VitalsTrip>> byDate;
    for (const VitalsTrip& trip : history) {
        if (trip.tradeDate.isValid() && trip.openMs > 0)
            byDate[trip.tradeDate].append(trip);
    }
    VitalsBaseline baseline;
    QList<double> gaps;
    QHash<QString, QList<double>> sizes;
    QHash<QString, QList<double>> afterLoss;
    for (auto date = byDate.begin(); date != byDate.end(); ++date) {
        QList<VitalsTrip>& trips = *date;
        std::stable_sort(trips.begin(), trips.end(),
                         [](const VitalsTrip& a, const VitalsTrip& b) { return a.openMs < b.openMs; });
        ++baseline.sessions;
        for (qsizetype i = 0; i < trips.size(); ++i) {
            ++baseline.trades;
            if (i > 0)
                gaps.append(double(trips.at(i).openMs - trips.at(i - 1).openMs) / 60000.0);
            const VitalsTrip& trip = trips.at(i);
            if (trip.size > 0.0) {
                sizes[trip.symbol].append(trip.size);
                if (followsLoss(trips, i))
                    afterLoss[trip.symbol].append(trip.size);
            }
        }
    }
    baseline.gapCount = int(gaps.size());
    baseline.medianGapMin = gaps.size() >= 20 ? vitalsMedian(gaps) : 0.0;
    for (auto symbol = sizes.cbegin(); symbol != sizes.cend(); ++symbol) {
        VitalsSizeStats stats;
        stats.sizeCount = int(symbol->size());
        stats.medianSize = stats.sizeCount >= 10 ? vitalsMedian(*symbol) : 0.0;
        const QList<double> losses = afterLoss.value(symbol.key());
        stats.afterLossCount = int(losses.size());
        stats.medianSizeAfterLoss = stats.afterLossCount >= 5 ? vitalsMedian(losses) : 0.0;
        baseline.bySymbol.insert(symbol.key(), stats);
    }
    return baseline;
}

QStringList vitalsSizeAndCadenceLines(const VitalsBaseline& baseline, const QList<VitalsTrip>& today, int64_t index,
                                      bool atEntry, const VitalsTranslate& translate)
{
    if (!hasVitalsHistory(baseline) || index < 0 || index >= today.size())
        return {};
    const auto tr = [&translate](const char* text) {
        return translate ? translate(QString::fromUtf8(text)) : QString::fromUtf8(text);
    };
    const VitalsTrip& y = today.at(qsizetype(index));
    QStringList lines;
    if (atEntry && baseline.medianGapMin > 0.0) {
        QList<int64_t> entries;
        for (const VitalsTrip& trip : today) {
            if (trip.openMs > 0 && trip.openMs <= y.openMs && trip.tradeDate == y.tradeDate)
                entries.append(trip.openMs);
        }
        std::sort(entries.begin(), entries.end());
        const qsizetype n = entries.size();
        for (qsizetype k = n; k >= 3; --k) {
            const double span = double(entries.last() - entries.at(n - k)) / 60000.0;
            if (baseline.medianGapMin > 3.0 * span / double(k - 1)) {
                const int minutes = std::max(1, int(std::lround(span)));
                lines.append(tr(kVitalsPaceLine)
                                 .arg(QString::number(k), QString::number(minutes), vitalsNumberText(baseline.medianGapMin)));
                break;
            }
        }
    }
    if (y.size > 0.0 && followsLoss(today, qsizetype(index))) {
        const auto stats = baseline.bySymbol.constFind(y.symbol);
        if (stats != baseline.bySymbol.cend()) {
            const bool afterLoss = stats->medianSizeAfterLoss > 0.0;
            const double m = afterLoss ? stats->medianSizeAfterLoss : stats->medianSize;
            if (m > 0.0 && y.size >= 1.5 * m && y.size > m)
                lines.append(tr(afterLoss ? kVitalsSizeAfterLossLine : kVitalsSizeLine)
                                 .arg(y.symbol, vitalsNumberText(y.size), vitalsNumberText(m)));
        }
    }
    return lines;
}

} // namespace veltrane
