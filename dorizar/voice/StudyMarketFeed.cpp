/*
 * Keeps the latest book, a ring of recent prints and a gamma picture for up to 32 symbols, and
 * hands plug-in studies snapshots of them. A publish call passes the gate, finds or creates the
 * symbol's entry under mapMutex_, stores its data under the entry's own mutex and then raises an
 * atomic flag for that stream. A read call picks an entry by those flags and copies a pointer or
 * prints out under the entry mutex. Storing and reading both refresh lastTouchMs, so the entry
 * evicted for a new symbol is the one left idle longest.
 */
#include "voice/StudyMarketFeed.h"

#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeTick.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane::studies {

namespace {

constexpr char kStudyFeedPositiveRegime[] = "positive";
constexpr char kStudyFeedNegativeRegime[] = "negative";

// Maps the regime word to the code stored in MarketGamma: 1 positive, 2 negative, 0 for whatever
// else arrives. The comparison is case-sensitive, so "Positive" gives 0.
int32_t studyFeedRegime(const QString& text)
{
    if (text == QLatin1String(kStudyFeedPositiveRegime))
        return 1;
    if (text == QLatin1String(kStudyFeedNegativeRegime))
        return 2;
    return 0;
}

// Turns an ISO timestamp into epoch milliseconds, with 0 for an empty or unreadable text. A text
// without a zone or offset is read as local time.
int64_t studyFeedAsOfMs(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::ISODate);
    return when.isValid() ? when.toMSecsSinceEpoch() : 0;
}

// The first row of the kept window: the `keep` consecutive strikes whose middle lies
// nearest spot, the lowest on a tie; the lowest strikes without a spot.
qsizetype studyFeedWindowStart(const QList<MarketGammaStrike>& rows, qsizetype keep, double spot)
{
    // rows must already be sorted by strike, and keep must be at least 1 unless rows is empty:
    // with keep 0, rows.at(i + keep - 1) would ask for index -1. The test is written !(spot > 0)
    // so that a NaN spot also falls back to the lowest strikes.
    const qsizetype n = rows.size();
    if (keep >= n || !(spot > 0))
        return 0;
    qsizetype start = 0;
    double nearest = std::numeric_limits<double>::infinity();
    // Strikes 90, 95, 100, 105, 110 with keep 3 and spot 103 give window middles 95, 100 and 105,
    // at distances 8, 3 and 2, so start ends as 2.
    for (qsizetype i = 0; i + keep <= n; ++i) {
        const double middle = (rows.at(i).strike + rows.at(i + keep - 1).strike) / 2;
        const double distance = std::abs(middle - spot);
        if (distance < nearest) {
            nearest = distance;
            start = i;
        }
    }
    return start;
}

std::shared_ptr<MarketGamma> studyFeedGamma(const QList<GexStrike>& strikes, const QList<DorizarGexLevel>& levels,
                                            const GexSummary& summary, int64_t nowMs)
{
    auto gamma = std::make_shared<MarketGamma>();
    gamma->publishedMs = nowMs;
    gamma->totalGex = summary.totalGex;
    gamma->hasTotalGex = summary.hasTotalGex;
    gamma->zeroDtePct = summary.zeroDtePct;
    gamma->spot = summary.spot;
    gamma->regime = studyFeedRegime(summary.regime);
    gamma->asOfMs = studyFeedAsOfMs(summary.updatedAt);

    // The flags look at every strike given, NaN counting as non-zero.
    QList<MarketGammaStrike> rows;
    rows.reserve(strikes.size());
    for (const GexStrike& s : strikes) {
        rows.append({s.strike, s.netGex, s.callGex, s.putGex, s.netGexVol, s.zeroDteGex});
        gamma->hasCallPutGex = gamma->hasCallPutGex || s.callGex != 0.0 || s.putGex != 0.0;
        // callGexVol and putGexVol are not copied into the rows, so this flag can be true while
        // the stored netGexVol values are 0, for example when call and put volume cancel out.
        gamma->hasVolumeGex = gamma->hasVolumeGex || s.callGexVol != 0.0 || s.putGexVol != 0.0 || s.netGexVol != 0.0;
        gamma->hasZeroDteGex = gamma->hasZeroDteGex || s.zeroDteGex != 0.0;
    }
    // The window search here and in readGamma relies on ascending strikes. The stable sort keeps
    // rows with equal strikes in the order they were given.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const MarketGammaStrike& a, const MarketGammaStrike& b) { return a.strike < b.strike; });
    const qsizetype keep = std::min<qsizetype>(rows.size(), StudyMarketFeed::kMaxStrikes);
    const qsizetype start = studyFeedWindowStart(rows, keep, gamma->spot);
    gamma->strikes = rows.mid(start, keep);
    gamma->droppedStrikes = int32_t(rows.size() - keep);

    // Levels are cut by position, not by distance from spot: 70 levels store the first 64 in the
    // caller's order and set droppedLevels to 6.
    const qsizetype keptLevels = std::min<qsizetype>(levels.size(), StudyMarketFeed::kMaxLevels);
    gamma->levels.reserve(keptLevels);
    for (qsizetype i = 0; i < keptLevels; ++i) {
        const DorizarGexLevel& level = levels.at(i);
        gamma->levels.append({level.price, level.type, level.label});
    }
    gamma->droppedLevels = int32_t(levels.size() - keptLevels);
    return gamma;
}

// The case numbers follow the order of the private enum Stream (Depth 0, Tape 1, Gamma 2), which
// lookupEntry passes as an int; reordering that enum would test the wrong flag. Because the flags
// are atomics, a scan under mapMutex_ needs no entry mutex.
bool studyFeedEntryHolds(const StudyMarketFeed::SymbolEntry& entry, int stream)
{
    switch (stream) {
    case 0: return entry.hasDepth.load(std::memory_order_relaxed);
    case 1: return entry.hasTrades.load(std::memory_order_relaxed);
    default: return entry.hasGamma.load(std::memory_order_relaxed);
    }
}

} // namespace

// -- one symbol's entry --

void StudyMarketFeed::SymbolEntry::appendPrint(const TapePrint& print)
{
    if (!tape)
        tape = std::make_unique<TapePrint[]>(kTapeSlots);
    // tapeHead is the slot for the next print and, once the ring is full, also the oldest print,
    // so the write below replaces it. After 4097 prints slot 0 holds the newest, slot 1 the
    // oldest, tapeCount is 4096 and tapeOverwritten is 1.
    if (tapeCount == kTapeSlots)
        ++tapeOverwritten;
    tape[tapeHead] = print;
    tapeHead = (tapeHead + 1) % kTapeSlots;
    if (tapeCount < kTapeSlots)
        ++tapeCount;
}

std::shared_ptr<const DepthBook> StudyMarketFeed::SymbolEntry::depthCopy(int64_t* timeMs)
{
    // Book and time are read under one lock so that the time belongs to the returned book.
    const std::lock_guard lock(mutex);
    if (timeMs)
        *timeMs = depthTimeMs;
    return depth;
}

StudyMarketFeed::SymbolEntry::TapeCopy StudyMarketFeed::SymbolEntry::newestPrints(std::size_t maxPrints)
{
    const std::lock_guard lock(mutex);
    TapeCopy copy;
    copy.count = tapeCount;
    copy.overwritten = tapeOverwritten;
    // Before the first print tape is null, but take is then 0 and the loop does not touch it.
    // Adding kTapeSlots before subtracting keeps the unsigned index from underflowing: head 2 and
    // take 3 read slots 4095, 0 and 1.
    const std::size_t take = std::min({maxPrints, tapeCount, kTapeSlots});
    copy.prints.reserve(qsizetype(take));
    for (std::size_t i = take; i > 0; --i)
        copy.prints.append(tape[(tapeHead + kTapeSlots - i) % kTapeSlots]);
    return copy;
}

std::shared_ptr<const MarketGamma> StudyMarketFeed::SymbolEntry::gammaCopy()
{
    const std::lock_guard lock(mutex);
    return gamma;
}

// -- the feed --

StudyMarketFeed& StudyMarketFeed::instance()
{
    static StudyMarketFeed feed;
    return feed;
}

// Eviction runs before the insert, which holds the table at kMaxEntries and lets evictedWithTape_
// include this eviction when the new entry records tapeEvictionSeen. That flag covers the feed as
// a whole: it says some tape was evicted earlier, not that this symbol's was.
std::shared_ptr<StudyMarketFeed::SymbolEntry> StudyMarketFeed::entryFor(const QString& symbol, int64_t nowMs)
{
    const std::lock_guard lock(mapMutex_);
    auto it = entries_.find(symbol);
    if (it == entries_.end()) {
        if (entries_.size() >= kMaxEntries)
            evictOldest();
        it = entries_.insert(symbol, std::make_shared<SymbolEntry>(symbol, evictedWithTape_ > 0));
    }
    it.value()->lastTouchMs = nowMs;
    return it.value();
}

// Scans for the smallest lastTouchMs; on equal times the first in hash order goes. Erasing drops
// the table's reference alone, so a thread still holding the shared_ptr can go on using the entry.
void StudyMarketFeed::evictOldest()
{
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (oldest == entries_.end() || it.value()->lastTouchMs < oldest.value()->lastTouchMs)
            oldest = it;
    }
    if (oldest == entries_.end())
        return;
    if (oldest.value()->hasTrades.load(std::memory_order_relaxed))
        ++evictedWithTape_;
    entries_.erase(oldest);
}

// Exact-key lookup that leaves lastTouchMs alone, so asking does not protect an entry from
// eviction. A missing key yields a null pointer.
std::shared_ptr<StudyMarketFeed::SymbolEntry> StudyMarketFeed::findEntry(const QString& symbol) const
{
    const std::lock_guard lock(mapMutex_);
    return entries_.value(symbol);
}

int StudyMarketFeed::entryCount() const
{
    const std::lock_guard lock(mapMutex_);
    return int(entries_.size());
}

uint64_t StudyMarketFeed::evictedWithTape() const
{
    const std::lock_guard lock(mapMutex_);
    return evictedWithTape_;
}

QString StudyMarketFeed::hostVersion() const
{
    const std::lock_guard lock(mapMutex_);
    return hostVersion_;
}

void StudyMarketFeed::setHostVersion(const QString& version)
{
    const std::lock_guard lock(mapMutex_);
    hostVersion_ = version;
}

// -- the plug-in host's reads --

std::shared_ptr<StudyMarketFeed::SymbolEntry> StudyMarketFeed::lookupEntry(const QString& symbol, Stream stream,
                                                                           int64_t nowMs)
{
    if (symbol.isEmpty())
        return nullptr;
    const int kind = int(stream);
    const std::lock_guard lock(mapMutex_);
    // An exact key whose entry lacks the wanted stream is treated like a missing one: an "ES"
    // entry holding depth alone lets a gamma read move on to "ESM6".
    std::shared_ptr<SymbolEntry> found = entries_.value(symbol);
    if (!found || !studyFeedEntryHolds(*found, kind)) {
        found.reset();
        std::shared_ptr<SymbolEntry> related;
        // A match that ignores case ends the scan, while a symbolsMatch hit is just remembered,
        // since a closer match may follow. QHash has no defined order, so which of several related
        // symbols wins is not fixed.
        for (const auto& entry : std::as_const(entries_)) {
            if (!studyFeedEntryHolds(*entry, kind))
                continue;
            if (entry->symbol.compare(symbol, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
            if (!related && symbolsMatch(symbol, entry->symbol))
                related = entry;
        }
        if (!found)
            found = std::move(related);
    }
    // Reading counts as use, so a symbol that studies keep polling is not evicted ahead of idle
    // ones. The stamp is written while mapMutex_ is still held, because that mutex guards it.
    if (found)
        found->lastTouchMs = nowMs;
    return found;
}

StudyMarketFeed::DepthSnapshot StudyMarketFeed::readDepth(const QString& symbol)
{
    DepthSnapshot snapshot;
    const auto entry = lookupEntry(symbol, Stream::Depth, QDateTime::currentMSecsSinceEpoch());
    if (!entry)
        return snapshot;
    snapshot.book = entry->depthCopy(&snapshot.timeMs);
    snapshot.found = snapshot.book != nullptr;
    snapshot.symbol = entry->symbol;
    return snapshot;
}

void StudyMarketFeed::readTape(const QString& symbol, std::size_t maxPrints, TapeSnapshot& into)
{
    // The caller may reuse into, so its fields are reset before the first early return. clear()
    // keeps the vector's capacity, which the resize below can then use.
    into.found = false;
    into.symbol.clear();
    into.agedOut = 0;
    into.held = 0;
    into.historyGap = false;
    into.prints.clear();
    const auto entry = lookupEntry(symbol, Stream::Tape, QDateTime::currentMSecsSinceEpoch());
    if (!entry)
        return;
    const std::lock_guard lock(entry->mutex);
    if (!entry->tape || entry->tapeCount == 0)
        return;
    into.found = true;
    into.symbol = entry->symbol;
    into.agedOut = entry->tapeOverwritten;
    into.held = entry->tapeCount;
    into.historyGap = entry->tapeEvictionSeen;
    const std::size_t take = std::min({maxPrints, entry->tapeCount, kTapeSlots});
    into.prints.resize(take);
    // The ring may wrap: copy the older run, then the newer one.
    const std::size_t start = (entry->tapeHead + kTapeSlots - take) % kTapeSlots;
    // With tapeHead 100 and take 300, start is 3896 and first is 200: slots 3896 to 4095 are
    // copied, then slots 0 to 99. Without a wrap the second copy has length 0.
    const std::size_t first = std::min(take, kTapeSlots - start);
    std::copy_n(entry->tape.get() + start, first, into.prints.begin());
    std::copy_n(entry->tape.get(), take - first, into.prints.begin() + std::ptrdiff_t(first));
}

StudyMarketFeed::TapeSnapshot StudyMarketFeed::readTape(const QString& symbol, std::size_t maxPrints)
{
    TapeSnapshot snapshot;
    readTape(symbol, maxPrints, snapshot);
    return snapshot;
}

StudyMarketFeed::GammaSnapshot StudyMarketFeed::readGamma(const QString& symbol, int maxStrikes)
{
    GammaSnapshot snapshot;
    const auto entry = lookupEntry(symbol, Stream::Gamma, QDateTime::currentMSecsSinceEpoch());
    if (!entry)
        return snapshot;
    snapshot.profile = entry->gammaCopy();
    // An empty publishGamma can clear the picture between the lookup and the copy, which leaves
    // profile null.
    if (!snapshot.profile)
        return snapshot;
    snapshot.found = true;
    snapshot.symbol = entry->symbol;
    const auto& strikes = snapshot.profile->strikes;
    const qsizetype n = strikes.size();
    // A negative maxStrikes becomes 0, and the keep > 0 test then skips the window search, which
    // needs at least one strike.
    const qsizetype keep = std::clamp<qsizetype>(maxStrikes, 0, n);
    snapshot.windowStart = int(keep > 0 ? studyFeedWindowStart(strikes, keep, snapshot.profile->spot) : 0);
    snapshot.windowSize = int(keep);
    // With 600 strikes published, 512 are stored and 88 dropped; a maxStrikes of 100 leaves out
    // 412 more, so withheld is 500.
    snapshot.withheld = int64_t(snapshot.profile->droppedStrikes) + (n - keep);
    return snapshot;
}

// hostVersion_ survives a reset. Snapshots already handed out stay usable, because they own or
// share their data.
void StudyMarketFeed::reset()
{
    setEnabled(false);
    {
        const std::lock_guard lock(mapMutex_);
        entries_.clear();
        evictedWithTape_ = 0;
    }
    depthSeen_.store(false, std::memory_order_relaxed);
    tradesSeen_.store(false, std::memory_order_relaxed);
    gammaSeen_.store(false, std::memory_order_relaxed);
}

void StudyMarketFeed::publishDepth(const QString& symbol, std::shared_ptr<const DepthBook> book, int64_t nowMs)
{
    if (!isEnabled() || symbol.isEmpty() || !book || nowMs <= 0)
        return;
    // entryFor has released mapMutex_ by the time it returns, so locking the entry next does not
    // hold both mutexes together.
    const std::shared_ptr<SymbolEntry> entry = entryFor(symbol, nowMs);
    {
        const std::lock_guard lock(entry->mutex);
        entry->depth = std::move(book);
        entry->depthTimeMs = nowMs;
    }
    entry->hasDepth.store(true, std::memory_order_relaxed);
    depthSeen_.store(true, std::memory_order_relaxed);
}

void StudyMarketFeed::publishTrades(const QList<TradeTick>& batch, int64_t nowMs)
{
    if (!isEnabled() || batch.isEmpty() || nowMs <= 0)
        return;
    bool stored = false;
    qsizetype i = 0;
    while (i < batch.size()) {
        const QString& symbol = batch.at(i).symbol;
        if (symbol.isEmpty()) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        // Only neighbouring prints are grouped: ES, ES, NQ, ES makes three runs and three entryFor
        // calls, and each symbol's prints keep their batch order.
        while (end < batch.size() && batch.at(end).symbol == symbol)
            ++end;
        // One lock per run of one symbol.
        const std::shared_ptr<SymbolEntry> entry = entryFor(symbol, nowMs);
        {
            const std::lock_guard lock(entry->mutex);
            for (qsizetype k = i; k < end; ++k) {
                const TradeTick& print = batch.at(k);
                entry->appendPrint(TapePrint{nowMs, print.price, print.size, print.isBuy});
            }
        }
        entry->hasTrades.store(true, std::memory_order_relaxed);
        stored = true;
        i = end;
    }
    if (stored)
        tradesSeen_.store(true, std::memory_order_relaxed);
}

void StudyMarketFeed::publishGamma(const QString& symbol, const QList<GexStrike>& strikes,
                                   const QList<DorizarGexLevel>& levels, const GexSummary& summary, int64_t nowMs)
{
    if (!isEnabled() || symbol.isEmpty() || nowMs <= 0)
        return;
    // Built outside every lock; swapped in with one pointer store.
    std::shared_ptr<const MarketGamma> gamma = studyFeedGamma(strikes, levels, summary, nowMs);
    // An empty picture withdraws the stored one. Using findEntry instead of entryFor avoids
    // creating an entry, evicting another or refreshing lastTouchMs. gammaSeen_ is left as it was.
    if (gamma->strikes.isEmpty() && gamma->levels.isEmpty()) {
        const std::shared_ptr<SymbolEntry> entry = findEntry(symbol);
        if (!entry)
            return;
        {
            const std::lock_guard lock(entry->mutex);
            entry->gamma.reset();
        }
        entry->hasGamma.store(false, std::memory_order_relaxed);
        return;
    }
    const std::shared_ptr<SymbolEntry> entry = entryFor(symbol, nowMs);
    {
        const std::lock_guard lock(entry->mutex);
        entry->gamma = std::move(gamma);
    }
    entry->hasGamma.store(true, std::memory_order_relaxed);
    gammaSeen_.store(true, std::memory_order_relaxed);
}

} // namespace veltrane::studies
