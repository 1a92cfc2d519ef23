/*
 * Turns streamed prints into stored level touches. setLevels builds one classifier per level of a
 * tracked symbol; onTick finds the tracked symbols a print feeds and runs its price through their
 * classifiers, and a touch decided on an unmuted level goes to LevelsStore. The states are keyed
 * by upper-cased symbol, and the print-symbol table holds lists of those keys, so the two must
 * change together when a symbol starts or stops being tracked.
 */
#include "journal/LevelTouchEngine.h"

#include "journal/LevelsStore.h"
#include "marketdata/InstrumentRecordSignals.h"
#include "marketdata/Symbols.h"

#include <QDateTime>

#include <cmath>

namespace veltrane {

namespace {

// Only a moved price, anchor or kind restarts a level's classification.
bool sameTouchGeometry(const LevelObject& a, const LevelObject& b)
{
    return a.kind == b.kind && std::abs(a.price1 - b.price1) < LevelTouchEngine::kSameGeometry
        && std::abs(a.price2 - b.price2) < LevelTouchEngine::kSameGeometry && a.t1_ms == b.t1_ms
        && a.t2_ms == b.t2_ms;
}

} // namespace

LevelTouchEngine::LevelTouchEngine()
{
    connect(&InstrumentRecordSignals::instance(), &InstrumentRecordSignals::recordSettled, this,
            &LevelTouchEngine::onRecordSettled);
}

void LevelTouchEngine::onRecordSettled(const QString& symbol)
{
    // A classifier is built with the tick size known at that moment. The new one is set in place
    // rather than by rebuilding, which would lose a visit in progress.
    for (auto state = states_.begin(); state != states_.end(); ++state) {
        if (!symbolsMatch(state.key(), symbol))
            continue;
        const double tick = tickSizeForSymbol(state.key());
        for (LevelTouchClassifier& classifier : state->classifiers)
            classifier.setTickSize(tick);
    }
}

LevelTouchEngine& LevelTouchEngine::instance()
{
    static LevelTouchEngine engine;
    return engine;
}

const LevelTouchEngine::SymbolState* LevelTouchEngine::stateOf(const QString& symbol) const
{
    const auto found = states_.constFind(symbol.toUpper());
    return found == states_.cend() ? nullptr : &found.value();
}

void LevelTouchEngine::setLevels(const QString& symbol, const QList<LevelObject>& levels)
{
    const QString key = symbol.toUpper();
    const double tick = tickSizeForSymbol(key);
    SymbolState next;
    const SymbolState* previous = stateOf(key);
    for (const LevelObject& level : levels) {
        // Touches are stored under the level's id, so a level without one has nothing to be
        // recorded against.
        if (level.id == 0)
            continue;
        const LevelTouchClassifier* kept = nullptr;
        if (previous) {
            const auto found = previous->classifiers.constFind(level.id);
            // The comparison is with the level the classifier was built from, so small price
            // drifts add up from that first price. From 5000.0, a price of 5000.0000000001 keeps
            // the classifier and 5000.25 starts a new one.
            if (found != previous->classifiers.cend() && sameTouchGeometry(found->level, level))
                kept = &found.value();
        }
        // A kept classifier is copied with its progress. Mute and symbol are outside the geometry
        // check, so they are taken afresh on each call and a mute does not restart a visit.
        next.classifiers.insert(level.id, kept ? *kept : LevelTouchClassifier(level, tick));
        next.mutedById.insert(level.id, level.muted);
        next.symbolById.insert(level.id, level.symbol);
    }
    // Noted before states_ changes, because previous points into that table and must not be
    // followed after the remove or insert.
    const bool tracked = previous != nullptr;
    if (next.classifiers.isEmpty())
        states_.remove(key);
    else
        states_.insert(key, std::move(next));
    if (tracked != states_.contains(key))
        keysByPrintSymbol_.clear();
}

void LevelTouchEngine::clear()
{
    states_.clear();
    keysByPrintSymbol_.clear();
}

const QStringList& LevelTouchEngine::keysFedBy(const QString& symbol)
{
    auto found = keysByPrintSymbol_.find(symbol);
    if (found != keysByPrintSymbol_.end())
        return found.value();
    ++trackedSymbolScans_;
    // An empty list is remembered too, so a print symbol that matches nothing costs one scan, not
    // one per print.
    QStringList keys;
    for (auto it = states_.cbegin(); it != states_.cend(); ++it) {
        if (symbolsMatch(it.key(), symbol))
            keys.append(it.key());
    }
    return keysByPrintSymbol_.insert(symbol, keys).value();
}

void LevelTouchEngine::onTick(const QString& symbol, double price)
{
    // A root and its contracts are one market: an ESZ5 print touches the levels of ES and of
    // ESZ5, not those of ESH6. The keys are copied (a shared list, no allocation), as storing
    // a touch may re-arm levels and so empty the table they come from.
    const QStringList keys = keysFedBy(symbol);
    if (keys.isEmpty())
        return;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    for (const QString& key : std::as_const(keys))
        feedLevels(key, now, price);
}

void LevelTouchEngine::feedLevels(const QString& key, int64_t nowMs, double price)
{
    // Looked up again for each key, since a touch stored for an earlier key may have ended the
    // tracking of this one.
    const auto found = states_.find(key);
    if (found == states_.end())
        return;
    SymbolState& state = found.value();
    LevelsStore& store = LevelsStore::instance();
    bool changed = false;
    for (auto it = state.classifiers.begin(); it != state.classifiers.end(); ++it) {
        const int64_t id = it.key();
        // A muted level is still fed and its rows dropped, so its classifier keeps up with the
        // tape and carries on from the current state once unmuted.
        if (state.mutedById.value(id)) {
            it->feed(nowMs, price, int32_t(LevelTouchSource::Live), [](const LevelTouchRow&) {});
            continue;
        }
        it->feed(nowMs, price, int32_t(LevelTouchSource::Live), [&](const LevelTouchRow& row) {
            if (store.recordTouch(id, state.symbolById.value(id, key), row))
                changed = true;
        });
    }
    if (changed)
        emit touchesChanged(key);
}

void LevelTouchEngine::classifyHistoricalTick(LevelTouchClassifier& classifier, int64_t tsMs, double price,
                                              QList<LevelTouchRow>& out)
{
    classifier.feed(tsMs, price, int32_t(LevelTouchSource::Backfill),
                    [&out](const LevelTouchRow& row) { out.append(row); });
}

} // namespace veltrane
