/*
 * Checks JSON replies, keeps their raw bytes in memory and hands them back to readers. Validation
 * runs before mutex_ is taken, the store is changed under it, and signals go out once it is
 * released. Histories, chains and tapes are bounded: each write or body read gives the entry a new
 * stamp from one shared counter, and the smallest stamp leaves first. The other bodies are single
 * slots that each accepted reply replaces.
 */
#include "marketdata/SnapshotStore.h"

#include "marketdata/ChartHistoryReply.h"
#include "marketdata/ReplyShapeScan.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <algorithm>
#include <limits>
#include <optional>

namespace veltrane {

namespace {

bool hasNonEmptyArray(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() && !value.toArray().isEmpty();
}

std::optional<HistoryMeta> readHistoryMeta(const QString& symbol, const QString& timeframe,
                                           const QByteArray& body)
{
    const std::optional<QJsonObject> reply = parseReplyObject(body);
    if (!reply || !hasNonEmptyArray(*reply, kReplyOhlc))
        return std::nullopt;
    const QJsonArray bars = reply->value(kReplyOhlc).toArray();
    // The check above guarantees at least one bar, which last() needs. A last element that is not
    // an object reads as an empty one, so its prices and volume become 0 and the reply is still
    // accepted.
    const QJsonObject last = bars.last().toObject();
    HistoryMeta meta;
    meta.symbol = symbol;
    meta.timeframe = timeframe;
    meta.barCount = static_cast<int32_t>(bars.size());
    meta.lastTimeMs = normalizedBarTimeMs(chartBarTime(last));
    meta.lastOpen = last.value(QLatin1StringView("open")).toDouble();
    meta.lastHigh = last.value(QLatin1StringView("high")).toDouble();
    meta.lastLow = last.value(QLatin1StringView("low")).toDouble();
    meta.lastClose = last.value(QLatin1StringView("close")).toDouble();
    meta.lastVolume = last.value(QLatin1StringView("volume")).toDouble();
    meta.delayed = reply->value(kReplyDelayed).toBool();
    meta.delaySeconds = reply->value(kReplyDelaySeconds).toInt();
    meta.staleSource = reply->value(kReplyStaleSource).toBool();
    return meta;
}

// Exact comparison on purpose: a NaN on either side counts as a change.
bool sameNewestBar(const HistoryMeta& a, const HistoryMeta& b)
{
    // Only the bar count, the newest bar and two flags are compared. A reply that differs
    // elsewhere, in an older bar or in delaySeconds, is stored but counts as unchanged. A count of
    // zero never counts as the same.
    return a.barCount > 0 && a.barCount == b.barCount && a.lastTimeMs == b.lastTimeMs && a.lastOpen == b.lastOpen
        && a.lastHigh == b.lastHigh && a.lastLow == b.lastLow && a.lastClose == b.lastClose
        && a.lastVolume == b.lastVolume && a.delayed == b.delayed && a.staleSource == b.staleSource;
}

// Smallest stamp wins; the first one met wins a tie. Returns false when nothing may go.
template <typename Key>
std::optional<Key> leastRecent(const QHash<Key, uint64_t>& stamps, const Key& protectedKey)
{
    // A plain walk over the stamps is enough here, as the capacities are 48 and 16 entries.
    if (stamps.isEmpty())
        return std::nullopt;
    auto oldest = stamps.constBegin();
    for (auto it = stamps.constBegin(); it != stamps.constEnd(); ++it) {
        if (it.value() < oldest.value())
            oldest = it;
    }
    // The entry just written carries the highest stamp, so it can be the oldest only when it
    // stands alone. Giving no key then makes the callers stop instead of dropping what they have
    // just stored.
    if (oldest.key() == protectedKey)
        return std::nullopt;
    return oldest.key();
}

} // namespace

int64_t normalizedBarTimeMs(int64_t time)
{
    // 1,700,000,000 becomes 1,700,000,000,000, while a value already that large passes through, as
    // do zero and negative times. Apply this once per time: 5 becomes 5000, which still counts as
    // seconds and would be multiplied again.
    constexpr int64_t kLargestSeconds = 999'999'999'999;
    return time >= 1 && time <= kLargestSeconds ? time * 1000 : time;
}

// Reads the same two strings as operator==, so equal keys hash alike under one seed. A field added
// to the key's comparison may be left out here, but one hashed here must also be compared.
size_t qHash(const HistoryKey& key, size_t seed) noexcept
{
    const auto symbolHash = static_cast<uint32_t>(::qHash(key.symbol, seed));
    const auto timeframeHash = static_cast<uint32_t>(::qHash(key.timeframe, static_cast<uint32_t>(seed) * 31u));
    return symbolHash ^ timeframeHash;
}

SnapshotStore& SnapshotStore::instance()
{
    // Built on the first call, with the language letting just one thread do it. As a QObject the
    // store belongs to the thread that makes that call.
    static SnapshotStore store;
    return store;
}

// Returns true whenever the body was stored, even if no signal follows; a refused body leaves the
// earlier history in place.
bool SnapshotStore::ingestHistory(const QString& symbol, const QString& timeframe, const QByteArray& body)
{
    const QString upper = symbol.toUpper();
    std::optional<HistoryMeta> meta = readHistoryMeta(upper, timeframe, body);
    if (!meta)
        return false;
    const HistoryKey key{upper, timeframe};
    bool changed = true;
    {
        const QMutexLocker lock(&mutex_);
        // The old summary must be compared before the inserts below, which overwrite it and may
        // invalidate this iterator.
        const auto previous = historyMeta_.constFind(key);
        changed = previous == historyMeta_.constEnd() || !sameNewestBar(*previous, *meta);
        // Summary, body and stamp are written under one lock, so the three hashes hold the same
        // keys whenever another thread looks.
        historyMeta_.insert(key, std::move(*meta));
        historyBodies_.insert(key, body);
        historyStamps_.insert(key, ++stampCounter_);
        evictHistory(key);
    }
    // Emitted outside the lock because mutex_ is not recursive: a directly connected slot that
    // calls historyJson() would otherwise wait for itself.
    if (changed)
        emit historyIngested(upper, timeframe);
    return true;
}

// The caller must already hold mutex_ and have stamped the new entry. With 48 pairs stored, a 49th
// pushes out the pair written or read longest ago, from all three hashes together.
void SnapshotStore::evictHistory(const HistoryKey& justWritten)
{
    while (historyBodies_.size() > kHistoryCapacity) {
        const std::optional<HistoryKey> oldest = leastRecent(historyStamps_, justWritten);
        if (!oldest)
            return;
        historyBodies_.remove(*oldest);
        historyMeta_.remove(*oldest);
        historyStamps_.remove(*oldest);
    }
}

QByteArray SnapshotStore::historyJson(const QString& symbol, const QString& timeframe)
{
    const HistoryKey key{symbol.toUpper(), timeframe};
    const QMutexLocker lock(&mutex_);
    const auto it = historyBodies_.constFind(key);
    if (it == historyBodies_.constEnd())
        return {};
    // A read counts as use and delays eviction, which is why this method is not const. The
    // returned QByteArray shares its data, so it stays valid for the caller after the entry is
    // evicted.
    historyStamps_.insert(key, ++stampCounter_);
    return it.value();
}

// Leaves the stamp alone, so asking for flags does not keep a history in the store. Null pointers
// are skipped, and on false the outputs keep their values.
bool SnapshotStore::historyInfo(const QString& symbol, const QString& timeframe, bool* delayed, int* delaySeconds,
                                bool* staleSource) const
{
    const QMutexLocker lock(&mutex_);
    const auto it = historyMeta_.constFind(HistoryKey{symbol.toUpper(), timeframe});
    if (it == historyMeta_.constEnd())
        return false;
    if (delayed)
        *delayed = it->delayed;
    if (delaySeconds)
        *delaySeconds = it->delaySeconds;
    if (staleSource)
        *staleSource = it->staleSource;
    return true;
}

bool SnapshotStore::historyStatus(const QString& symbol, const QString& timeframe, HistoryStatus& out) const
{
    const QMutexLocker lock(&mutex_);
    const auto it = historyMeta_.constFind(HistoryKey{symbol.toUpper(), timeframe});
    if (it == historyMeta_.constEnd())
        return false;
    out.live = !it->delayed;
    // The newest bar the store holds, not the time of the fetch: the reply carries no such stamp.
    out.lastUpdateSec = static_cast<int32_t>(std::clamp<int64_t>(it->lastTimeMs / 1000,
                                                                 std::numeric_limits<int32_t>::min(),
                                                                 std::numeric_limits<int32_t>::max()));
    out.stale = it->staleSource;
    return true;
}

// Shared by chains and tapes. The stamps come from the common counter, but each kind is trimmed
// against its own stamps and capacity, so tapes never push out chains.
bool SnapshotStore::ingestBySymbol(SymbolBodies& kind, int capacity, const QString& symbol, const QByteArray& body,
                                   QLatin1StringView arrayKey)
{
    if (symbol.isEmpty() || body.isEmpty())
        return false;
    // Large chains are plain JSON: the quick scan settles them without building a document.
    if (!replySurelyHasNonEmptyArray(body, arrayKey)) {
        // A negative scan is not a refusal: the full parse has the last word.
        const std::optional<QJsonObject> reply = parseReplyObject(body);
        if (!reply || !hasNonEmptyArray(*reply, arrayKey))
            return false;
    }
    const QString upper = symbol.toUpper();
    {
        const QMutexLocker lock(&mutex_);
        kind.bodies.insert(upper, body);
        kind.stamps.insert(upper, ++stampCounter_);
        while (kind.bodies.size() > capacity) {
            const std::optional<QString> oldest = leastRecent(kind.stamps, upper);
            if (!oldest)
                break;
            kind.bodies.remove(*oldest);
            kind.stamps.remove(*oldest);
        }
    }
    return true;
}

QByteArray SnapshotStore::readBySymbol(SymbolBodies& kind, const QString& symbol)
{
    const QString upper = symbol.toUpper();
    const QMutexLocker lock(&mutex_);
    const auto it = kind.bodies.constFind(upper);
    if (it == kind.bodies.constEnd())
        return {};
    kind.stamps.insert(upper, ++stampCounter_);
    return it.value();
}

bool SnapshotStore::ingestOptionsChain(const QString& symbol, const QByteArray& body)
{
    // Each accepted chain is announced, even one identical to the last; only histories are
    // compared first.
    if (!ingestBySymbol(chains_, kChainCapacity, symbol, body, QLatin1StringView("entries")))
        return false;
    emit optionsChainIngested(symbol.toUpper());
    return true;
}

QByteArray SnapshotStore::optionsChainJson(const QString& symbol)
{
    return readBySymbol(chains_, symbol);
}

bool SnapshotStore::ingestTimeSales(const QString& symbol, const QByteArray& body)
{
    if (!ingestBySymbol(tapes_, kTapeCapacity, symbol, body, QLatin1StringView("prints")))
        return false;
    emit timeSalesIngested(symbol.toUpper());
    return true;
}

QByteArray SnapshotStore::timeSalesJson(const QString& symbol)
{
    return readBySymbol(tapes_, symbol);
}

// An empty array is a valid answer here: no alerts, no scanner rows.
bool SnapshotStore::ingestSingle(QByteArray& slot, const QByteArray& body, QLatin1StringView arrayKey)
{
    if (body.isEmpty())
        return false;
    const std::optional<QJsonObject> reply = parseReplyObject(body);
    if (!reply || !reply->value(arrayKey).isArray())
        return false;
    // Reached only by a valid reply, so a bad one leaves the previous body readable.
    const QMutexLocker lock(&mutex_);
    slot = body;
    return true;
}

// The slot comes by reference so that the copy is made under the lock; taken by value, the member
// would be read before the lock is held.
QByteArray SnapshotStore::readSingle(const QByteArray& slot) const
{
    const QMutexLocker lock(&mutex_);
    return slot;
}

bool SnapshotStore::ingestAlerts(const QByteArray& body)
{
    if (!ingestSingle(alerts_, body, QLatin1StringView("alerts")))
        return false;
    emit alertsIngested();
    return true;
}

bool SnapshotStore::ingestOrders(const QByteArray& body)
{
    if (!ingestSingle(orders_, body, QLatin1StringView("orders")))
        return false;
    emit ordersIngested();
    return true;
}

bool SnapshotStore::ingestPositions(const QByteArray& body)
{
    if (!ingestSingle(positions_, body, QLatin1StringView("positions")))
        return false;
    emit positionsIngested();
    return true;
}

bool SnapshotStore::ingestScanner(const QByteArray& body)
{
    if (!ingestSingle(scanner_, body, QLatin1StringView("scanner")))
        return false;
    emit scannerIngested();
    return true;
}

QByteArray SnapshotStore::positionsJson() const { return readSingle(positions_); }
QByteArray SnapshotStore::ordersJson() const { return readSingle(orders_); }
QByteArray SnapshotStore::accountJson() const { return readSingle(account_); }
QByteArray SnapshotStore::alertsJson() const { return readSingle(alerts_); }
QByteArray SnapshotStore::scannerJson() const { return readSingle(scanner_); }

bool SnapshotStore::ingestAccount(const QByteArray& body)
{
    // Checked apart from the other single bodies because "account" must be an object, not an
    // array.
    const std::optional<QJsonObject> reply = body.isEmpty() ? std::nullopt : parseReplyObject(body);
    if (!reply || !reply->value(QLatin1StringView("account")).isObject())
        return false;
    {
        const QMutexLocker lock(&mutex_);
        account_ = body;
    }
    emit accountIngested();
    return true;
}

void SnapshotStore::clearAccount()
{
    {
        const QMutexLocker lock(&mutex_);
        // The early return keeps repeated calls silent. Listeners get the same signal as for a new
        // account and can tell the two apart by accountJson() being empty.
        if (account_.isEmpty())
            return;
        account_.clear();
    }
    emit accountIngested();
}

// Emits nothing, unlike clearAccount(). The counter runs on, since only the order of stamps
// matters, and the next history of any pair is announced again because its old summary is gone.
void SnapshotStore::clear()
{
    const QMutexLocker lock(&mutex_);
    historyMeta_.clear();
    historyBodies_.clear();
    historyStamps_.clear();
    chains_ = {};
    tapes_ = {};
    positions_.clear();
    orders_.clear();
    account_.clear();
    alerts_.clear();
    scanner_.clear();
}

int SnapshotStore::historyCount() const
{
    const QMutexLocker lock(&mutex_);
    return static_cast<int>(historyBodies_.size());
}

} // namespace veltrane
