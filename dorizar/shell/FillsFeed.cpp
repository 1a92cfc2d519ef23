#include "shell/FillsFeed.h"

#include "localfeed/FillProvenance.h"

#include <QJsonArray>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace veltrane {

namespace {

constexpr char kFillsAsOfBasis[] = "The most recent fill in the window. A quiet market and a dead feed look the "
                                   "same on this endpoint — check /quotes for a live tape.";

QString fillsFeedBasisWord(int32_t feeSource)
{
    switch (FeeSource(feeSource)) {
    case FeeSource::Reported:
        return QStringLiteral("reported");
    case FeeSource::Estimated:
        return QStringLiteral("estimated");
    case FeeSource::None:
        break;
    }
    return QStringLiteral("unknown");
}

struct FillsFeedTimedRecord {
    int64_t unixMs;
    QJsonObject record;
};

} // namespace

TradeFilter fillsFeedFilter()
{
    TradeFilter filter;
    filter.includeOpen = true;
    filter.excludeAccount = QStringLiteral("SIM");
    filter.excludeFillSource = QStringLiteral("SIM_THEO");
    return filter;
}

QJsonObject fillFeedRecord(const JournalTrade& trip, const JournalFill& fill, bool exitLeg)
{
    const QString provenance = fillProvenanceWord(trip.account, fill.source);
    const QString basis = fillsFeedBasisWord(fill.feeSource);
    QJsonObject record{
        {QStringLiteral("tradeId"), qint64(trip.id)},
        {QStringLiteral("symbol"), trip.symbol},
        {QStringLiteral("account"), trip.account},
        {QStringLiteral("source"), fill.source.isEmpty() ? QJsonValue() : QJsonValue(fill.source)},
        {QStringLiteral("provenance"), provenance},
        {QStringLiteral("simulated"), isSimulatedFill(trip.account, fill.source)},
        {QStringLiteral("leg"), exitLeg ? QStringLiteral("exit") : QStringLiteral("entry")},
        {QStringLiteral("side"), fill.qty < 0 ? QStringLiteral("sell") : QStringLiteral("buy")},
        {QStringLiteral("qty"), std::abs(fill.qty)},
        {QStringLiteral("price"), fill.price},
        {QStringLiteral("multiplier"), trip.multiplier},
        {QStringLiteral("unixMs"), qint64(fill.unixMs)},
        {QStringLiteral("fee"), basis == QLatin1String("unknown") ? QJsonValue() : QJsonValue(fill.fee)},
        {QStringLiteral("feeBasis"), basis},
        {QStringLiteral("tripOpen"), trip.closeMs < 1},
    };
    if (fill.intentPrice > 0)
        record.insert(QStringLiteral("intentPrice"), fill.intentPrice);
    if (!fill.orderId.isEmpty())
        record.insert(QStringLiteral("orderId"), fill.orderId);
    return record;
}

LocalFeedResult buildFillsFeed(const QList<JournalTrade>& trips, int64_t windowStartMs)
{
    std::vector<FillsFeedTimedRecord> records;
    for (const JournalTrade& trip : trips) {
        for (const bool exitLeg : {false, true}) {
            for (const JournalFill& fill : exitLeg ? trip.exitFills : trip.entryFills) {
                if (fill.unixMs >= windowStartMs)
                    records.push_back({fill.unixMs, fillFeedRecord(trip, fill, exitLeg)});
            }
        }
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const FillsFeedTimedRecord& a, const FillsFeedTimedRecord& b) { return a.unixMs < b.unixMs; });
    const bool capped = records.size() > std::size_t(kFillsFeedCap);
    const auto first = capped ? records.end() - kFillsFeedCap : records.begin();

    LocalFeedResult result;
    result.available = true;
    QJsonArray data;
    for (auto it = first; it != records.end(); ++it) {
        data.append(it->record);
        result.asOfMs = std::max<int64_t>(result.asOfMs, it->unixMs);
    }
    result.count = int32_t(data.size());
    result.data = data;
    if (result.asOfMs > 0)
        result.asOfBasis = QString::fromUtf8(kFillsAsOfBasis);
    result.excluded = {
        QStringLiteral("Vir Ado drill fills (account \"SIM\")."),
        QStringLiteral("Synthetic option legs (fill source \"SIM_THEO\") — simulation, not fills."),
        QStringLiteral("Any fill before this trade day started (windowStartMs %1).").arg(windowStartMs),
    };
    if (capped)
        result.excluded << QStringLiteral("This day ran past my cap: only the newest %1 fills are here.")
                               .arg(kFillsFeedCap);
    return result;
}

} // namespace veltrane
