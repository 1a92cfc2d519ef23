/*
 * Tells from a symbol what kind of instrument it is, its tick, its price format and its trading
 * hours. A tick comes from the built-in table first, then from a master record, then from a
 * default. want() files a record and calls the requester; the answer comes back through one of the
 * note methods, which settles the record and emits recordSettled. Records and requester are shared
 * between threads under lock_, while the requester and the signal run after it is released, so
 * both may call back into the catalogue.
 */
#include "marketdata/InstrumentCatalogue.h"

#include "marketdata/InstrumentRecordSignals.h"
#include "marketdata/ListedFutures.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "services/Logger.h"
#include "ui/Translate.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace veltrane {

namespace {

// The marker must have text before it, hence > 0: "_CALL_100" is not an option.
bool isOptionSymbol(const QString& upper)
{
    return upper.indexOf(QLatin1String("_CALL_")) > 0 || upper.indexOf(QLatin1String("_PUT_")) > 0;
}

// The first match wins, and `listed` only separates futures from stocks, so an unknown symbol
// reads as a stock.
CatalogueKind kindOf(const QString& upper, bool listed)
{
    if (isOptionSymbol(upper))
        return CatalogueKind::Option;
    if (isCryptoSymbol(upper))
        return CatalogueKind::Crypto;
    return listed ? CatalogueKind::Future : CatalogueKind::Stock;
}

// Level noise and float text (0.049999999) are no other tick: whole in units of 1e-10.
double cleanTick(double tick)
{
    constexpr double kQuantum = 1e10;
    return std::round(tick * kQuantum) / kQuantum;
}

const char* kindName(CatalogueKind kind)
{
    switch (kind) {
    case CatalogueKind::Future: return "future";
    case CatalogueKind::Option: return "option";
    case CatalogueKind::Crypto: return "crypto instrument";
    case CatalogueKind::Stock: break;
    }
    return "stock";
}

// Chicago: the grains from 19:00 the evening before to 07:45 and, after their break,
// 08:30 to 13:20; livestock 08:30 to 13:05.
constexpr TradingHours kCbotGrainHours{HoursRule::Windows, ExchangeZone::Chicago, HolidayCalendar::UnitedStates,
                                       {{{-300, 465}, {510, 800}}}, 2, {510, 800}, 800, false};
// Times are minutes from the exchange's midnight: 510 is 08:30 and 785 is 13:05. A negative start
// lies on the evening before, as -300 is 19:00.
constexpr TradingHours kCmeLivestockHours{HoursRule::Windows, ExchangeZone::Chicago, HolidayCalendar::UnitedStates,
                                          {{{510, 785}}}, 1, {510, 785}, 785, false};
// Frankfurt: the index and Bund futures from 01:10, the SMI and TecDAX futures from 07:50,
// all to 22:00; the day session is the cash market's, 09:00 to 17:30.
constexpr TradingHours kEurexHours{HoursRule::Windows, ExchangeZone::Frankfurt, HolidayCalendar::Eurex,
                                   {{{70, 1320}}}, 1, {540, 1050}, 1320, true};
constexpr TradingHours kEurexLateHours{HoursRule::Windows, ExchangeZone::Frankfurt, HolidayCalendar::Eurex,
                                       {{{470, 1320}}}, 1, {540, 1050}, 1320, true};

struct RootHours {
    const char* root;
    const TradingHours* hours;
};
// A future whose root has no row here gets the Globex hours in hoursOf.
constexpr RootHours kRootHours[] = {
    {"ZC", &kCbotGrainHours},   {"ZS", &kCbotGrainHours},   {"ZW", &kCbotGrainHours}, {"ZL", &kCbotGrainHours},
    {"ZM", &kCbotGrainHours},   {"ZO", &kCbotGrainHours},   {"HE", &kCmeLivestockHours},
    {"LE", &kCmeLivestockHours}, {"GF", &kCmeLivestockHours}, {"FDAX", &kEurexHours}, {"FDXM", &kEurexHours},
    {"FDXS", &kEurexHours},     {"FESX", &kEurexHours},     {"FGBL", &kEurexHours},  {"FSMI", &kEurexLateHours},
    {"FTDX", &kEurexLateHours},
};

} // namespace

TradingHours InstrumentCatalogue::hoursOf(const QString& symbol) const
{
    const InstrumentFacts known = facts(symbol);
    if (known.kind == CatalogueKind::Crypto)
        return {.rule = HoursRule::AroundTheClock};
    // A listed root the tick table leaves out (livestock, the Eurex minis) is a future still.
    const bool future = known.kind == CatalogueKind::Future
                        || (known.kind == CatalogueKind::Stock && isListedFuturesRoot(symbol));
    // Options end here as well and get the US equity hours.
    if (!future)
        return {.rule = HoursRule::UsEquity};
    const QString root = stripFuturesMonthCode(symbol);
    for (const RootHours& row : kRootHours) {
        if (root == QLatin1String(row.root))
            return *row.hours;
    }
    return {.rule = HoursRule::CmeGlobex, .zone = ExchangeZone::Chicago};
}

// A coarser view of hoursOf: the grain, livestock and Eurex windows all read as Futures, so code
// that needs the actual times must ask hoursOf.
InstrumentSession InstrumentCatalogue::sessionOf(const QString& symbol) const
{
    switch (hoursOf(symbol).rule) {
    case HoursRule::AroundTheClock: return InstrumentSession::AroundTheClock;
    case HoursRule::UsEquity: return InstrumentSession::Equity;
    case HoursRule::CmeGlobex:
    case HoursRule::Windows: break;
    }
    return InstrumentSession::Futures;
}

// The range in which noteMasterRecord accepts a tick, both ends included: 0.25 passes for a
// future, 250 is refused.
InstrumentCatalogue::TickBounds InstrumentCatalogue::tickBounds(CatalogueKind kind)
{
    switch (kind) {
    case CatalogueKind::Future: return {1e-7, 100.0};
    case CatalogueKind::Option: return {0.001, 1.0};
    case CatalogueKind::Crypto: return {1e-8, 1000.0};
    case CatalogueKind::Stock: break;
    }
    // Unlisted instruments of every other kind read as stocks: a currency pair's pip too.
    return {1e-6, 10.0};
}

InstrumentCatalogue& InstrumentCatalogue::instance()
{
    static InstrumentCatalogue catalogue;
    return catalogue;
}

// Symbols that share a key share one record. Options keep their full text, crypto spellings meet
// in their pair key, and the rest lose the month code.
QString InstrumentCatalogue::keyOf(const QString& symbol)
{
    const QString upper = symbol.trimmed().toUpper();
    if (upper.isEmpty() || isOptionSymbol(upper))
        return upper;
    if (isCryptoSymbol(upper))
        return cryptoPairKey(upper);
    return stripFuturesMonthCode(upper);
}

// Expects the symbol trimmed and upper-cased already. Table and option ticks are answered before
// the lock is taken, so they never wait for a writer.
InstrumentCatalogue::TickAnswer InstrumentCatalogue::tickAnswer(const QString& upper) const
{
    if (const double listed = listedTickFor(upper); listed > 0)
        return {listed, TickSource::Table, false};
    if (isOptionSymbol(upper))
        return {kOptionTick, TickSource::KindDefault, false};
    if (!upper.isEmpty()) {
        std::shared_lock read(lock_);
        const auto it = records_.constFind(keyOf(upper));
        if (it != records_.cend() && it->state == RecordState::Given)
            return {it->tick, TickSource::Master, false};
        if (it != records_.cend() && it->state == RecordState::Asked)
            return {kStockTick, TickSource::KindDefault, true};
        // A failed request still counts as awaiting, because noteMasterRecord can still turn it
        // into a given tick.
        if (it != records_.cend() && it->state == RecordState::Failed)
            return {kStockTick, TickSource::KindDefault, true, true};
    }
    // Reached for an empty symbol, one that was never wanted, and one whose record is missing.
    return {kStockTick, TickSource::KindDefault, false};
}

InstrumentFacts InstrumentCatalogue::facts(const QString& symbol) const
{
    const QString upper = symbol.trimmed().toUpper();
    // Asked once, so the tick, its source and both flags describe the same moment even if a record
    // settles meanwhile.
    const TickAnswer answer = tickAnswer(upper);
    InstrumentFacts out;
    out.symbol = canonicalSymbol(upper);
    out.kind = kindOf(upper, answer.source == TickSource::Table);
    out.pointValue = pointValueFor(upper);
    out.thirtySeconds = priceFormatForSymbol(upper) == 1;
    out.tick = answer.tick;
    out.source = answer.source;
    out.awaitingRecord = answer.awaiting;
    out.recordFailed = answer.failed;
    // Follows from the tick chosen above, so it changes when a master record replaces the default.
    out.decimals = decimalsForTick(out.tick);
    return out;
}

double InstrumentCatalogue::tickFor(const QString& symbol) const
{
    return tickAnswer(symbol.trimmed().toUpper()).tick;
}

bool InstrumentCatalogue::awaitingRecord(const QString& symbol) const
{
    return tickAnswer(symbol.trimmed().toUpper()).awaiting;
}

// Asks at most once per key until forget(). Symbols whose tick needs no record, and those that
// cannot be published, are passed over.
void InstrumentCatalogue::want(const QString& symbol)
{
    const QString upper = symbol.trimmed().toUpper();
    if (upper.isEmpty() || isOptionSymbol(upper) || listedTickFor(upper) > 0 || !isPublishableSymbol(upper))
        return;
    const QString key = keyOf(upper);
    std::function<void(const QString&)> requester;
    {
        std::unique_lock write(lock_);
        // Checked and inserted under one exclusive lock, so two threads cannot both ask. Without a
        // requester nothing is filed, and a later call can still ask.
        if (!requester_ || records_.contains(key))
            return;
        records_.insert(key, Record{});
        // Copied out to be called after the lock is released: a requester that answers at once
        // through a note method would otherwise block on the same lock.
        requester = requester_;
    }
    // The record's own spelling: the master knows ETH-PERP, not its key.
    requester(canonicalSymbol(upper));
}

void InstrumentCatalogue::setRecordRequester(std::function<void(const QString&)> requester)
{
    std::unique_lock write(lock_);
    requester_ = std::move(requester);
}

bool InstrumentCatalogue::noteMasterRecord(const QString& symbol, double tick)
{
    const QString upper = symbol.trimmed().toUpper();
    const CatalogueKind kind = kindOf(upper, listedTickFor(upper) > 0);
    const TickBounds bounds = tickBounds(kind);
    // NaN would pass both range comparisons, so it needs the finite test.
    if (!std::isfinite(tick) || tick < bounds.lowest || tick > bounds.highest) {
        logFormat(LogLevel::Warn, "InstrumentCatalogue: {}'s master record tick {} refused (a {}'s lies in {} to {}): "
                  "its kind's default holds", upper.toStdString(), tick, kindName(kind), bounds.lowest, bounds.highest);
        // Marks the record failed, not missing, so a later valid tick is still accepted.
        noteRecordFailed(symbol);
        return false;
    }
    const QString key = keyOf(symbol);
    if (key.isEmpty())
        return false;
    {
        std::unique_lock write(lock_);
        Record& record = records_[key];
        // Given and Missing are final until forget(): a second master tick is ignored and returns
        // false.
        if (record.state != RecordState::Asked && record.state != RecordState::Failed)
            return false;
        record.state = RecordState::Given;
        record.tick = cleanTick(tick);
    }
    // Emitted outside the lock, so a slot can read the new tick right away.
    emit InstrumentRecordSignals::instance().recordSettled(symbol);
    return true;
}

void InstrumentCatalogue::noteRecordMissing(const QString& symbol)
{
    const QString key = keyOf(symbol);
    if (key.isEmpty())
        return;
    {
        std::unique_lock write(lock_);
        Record& record = records_[key];
        if (record.state != RecordState::Asked && record.state != RecordState::Failed)
            return;
        // Ends the waiting for good: the default tick stays in use and awaitingRecord turns false.
        record.state = RecordState::Missing;
    }
    emit InstrumentRecordSignals::instance().recordSettled(symbol);
}

void InstrumentCatalogue::noteRecordFailed(const QString& symbol)
{
    const QString key = keyOf(symbol);
    if (key.isEmpty())
        return;
    {
        std::unique_lock write(lock_);
        Record& record = records_[key];
        // Only an open request can fail, so a late failure cannot undo a given tick, and a
        // repeated one emits nothing.
        if (record.state != RecordState::Asked)
            return;
        record.state = RecordState::Failed;
    }
    emit InstrumentRecordSignals::instance().recordSettled(symbol);
}

QString InstrumentCatalogue::defaultTickNote(const QString& symbol) const
{
    const InstrumentFacts f = facts(symbol);
    // A failed record also reads as awaiting, so the second flag is needed to let its note
    // through. An open request stays silent, since its tick may still change.
    if (f.source != TickSource::KindDefault || (f.awaitingRecord && !f.recordFailed) || symbol.trimmed().isEmpty())
        return {};
    return translate(QString::fromLatin1(kDefaultTickNote)).arg(QString::number(f.tick, 'f', f.decimals));
}

QString InstrumentCatalogue::formatPrice(double price, const QString& symbol) const
{
    return formatPriceForSymbol(price, symbol);
}

// The requester is kept and no signal is sent; the next want() for a symbol asks again.
void InstrumentCatalogue::forget()
{
    std::unique_lock write(lock_);
    records_.clear();
}

} // namespace veltrane
