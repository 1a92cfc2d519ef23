/*
 * Turns the trades, depth books and price levels of one focus symbol into sound cues and short
 * spoken lines. Detectors run per print or per book; most of their lines must pass laneReady() and
 * then honestyRail() before they enter a queue, which a single-shot timer later merges into one
 * narration. Tape events take a second path: they collect in tapeEvents_, tapeTick() lets the tape
 * speaker decide on them, and the result goes to SquawkEngine without the queue. Settings are read
 * again after a hold time, and a new focus symbol forces that read, which also rebuilds the tape
 * state.
 */
#include "voice/ShipWatch.h"

#include "services/SettingsBehind.h"
#include "audio/SoundEngine.h"
#include "services/Logger.h"
#include "ui/Translate.h"
#include "voice/AssistantTime.h"
#include "voice/CalloutLog.h"
#include "voice/ConcatTtsVoice.h"
#include "voice/HonestyRail.h"
#include "voice/InstrumentHours.h"
#include "voice/SpokenNumbers.h"
#include "voice/SquawkEngine.h"

#include <QDateTime>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kShipWatchTapeTickMs = 250;
constexpr int kShipWatchTapeEventsReserved = 64;
constexpr int kShipWatchTapeItemsReserved = 8;
// Regular hours of the tape gate: 09:30 to 15:59 New York time, Monday to Friday.
constexpr int kShipWatchLargePrintWarmup = 20;
constexpr qint64 kShipWatchLargePrintGapMs = 15000;
constexpr int kShipWatchRestingMinLevels = 6;
constexpr qint64 kShipWatchLevelCrossGapMs = 90000;
constexpr int kShipWatchSquelchLeadMs = 250;

// A plain substring test: the text must already be lower case, and so must the words.
template <std::size_t N>
bool containsAnyWord(const QString& lowerText, const char* const (&words)[N])
{
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* word) { return lowerText.contains(QLatin1String(word)); });
}

struct ShipWatchLanePolicy {
    const char* lane;
    LanePolicy policy;
};

constexpr ShipWatchLanePolicy kShipWatchLanePolicies[] = {
    {"level", {12000, 30000, 20}},       {"extreme", {25000, 120000, 10}},   {"move", {20000, 300000, 12}},
    {"flow", {45000, 180000, 8}},        {"vol", {30000, 600000, 8}},        {"range", {30000, 600000, 8}},
    {"narrate", {20000, 60000, 40}},     {"dom", {20000, 60000, 10}},        {"drag", {30000, 300000, 8}},
    {"cross", {30000, 300000, 8}},       {"imbalance", {25000, 120000, 10}}, {"quiet", {600000, 600000, 6}},
    {"leadership", {30000, 240000, 8}},  {"news", {25000, 0, 10}},           {"divergence", {30000, 300000, 6}},
    {"corvane", {15000, 0, 20}},         {"absorption", {20000, 90000, 12}}, {"econ", {0, 0, 6}},
    {"session", {5000, 0, 8}},
};
constexpr LanePolicy kShipWatchOtherLanePolicy{15000, 60000, 10};

struct ShipWatchLanePriority {
    const char* lane;
    int priority;
};

// composeNarration() picks the main and the supporting line by these numbers, so a change here
// alters which of two simultaneous lines is heard first.
constexpr ShipWatchLanePriority kShipWatchLanePriorities[] = {
    {"econ", 100},      {"session", 90},   {"level", 80},     {"extreme", 80}, {"flow", 79},
    {"absorption", 78}, {"divergence", 75}, {"news", 70},     {"corvane", 65}, {"dom", 55},
    {"imbalance", 50},  {"leadership", 45}, {"cross", 42},    {"drag", 40},    {"move", 30},
    {"quiet", 8},
};
// Lines of the "print" lane land here: above "quiet" at 8, below "move" at 30.
constexpr int kShipWatchOtherLanePriority = 25;

// Lanes whose line may join another instrument's: they speak of the markets around it.
constexpr const char* kShipWatchCrossLanes[] = {"leadership", "drag", "cross"};
// The spaces around " up " keep it from matching inside words such as "support".
constexpr const char* kShipWatchBullWords[] = {"lifting the offer", "bids outweigh", "crossed above", " up "};
constexpr const char* kShipWatchBearWords[] = {"hitting the bid", "offers outweigh", "crossed below", " down ", " off "};
constexpr char kShipWatchMagSymbol[] = "MAG7";

bool isCrossLane(const QString& lane)
{
    return std::any_of(std::begin(kShipWatchCrossLanes), std::end(kShipWatchCrossLanes),
                       [&lane](const char* cross) { return lane == QLatin1String(cross); });
}

// The focus instrument's own day session: a Eurex future's Frankfurt day, a perpetual's
// every hour.
bool readsRegularHours(const QString& symbol, qint64 nowMs)
{
    return instrumentSessionAt(symbol, nowMs / 1000) == SessionRth;
}

} // namespace

// Judges all kept items of the main symbol and of MAG7, including those that composeNarration()
// does not speak. An upward "level" line with a downward "flow" line gives one bull, one bear and
// two lanes, so the tail says they disagree.
QString narrationAgreementTail(const QList<NarrationItem>& kept, const QString& mainSymbol)
{
    int bulls = 0;
    int bears = 0;
    QSet<QString> lanes;
    for (const NarrationItem& item : kept) {
        if (item.symbol != mainSymbol && item.symbol != QLatin1String(kShipWatchMagSymbol))
            continue;
        const QString lower = item.text.toLower();
        const bool bull = containsAnyWord(lower, kShipWatchBullWords);
        const bool bear = containsAnyWord(lower, kShipWatchBearWords);
        // A line with words of both directions, or of neither, takes no side and does not count
        // its lane either.
        if (bull == bear)
            continue;
        (bull ? bulls : bears) += 1;
        lanes.insert(item.lane);
    }
    // Agreement needs two different lanes; two "level" lines pointing the same way confirm
    // nothing.
    if (lanes.size() <= 1)
        return QString();
    return bulls == 0 || bears == 0 ? QStringLiteral(" They agree.") : QStringLiteral(" These disagree. This is a pass.");
}

ShipWatch::ShipWatch(QObject* parent)
    : QObject(parent)
    , tapeTimer_(this)
{
    tapeLane_.reset();
    tapeEvents_.reserve(kShipWatchTapeEventsReserved);
    tapeItems_.reserve(kShipWatchTapeItemsReserved);
    tapeTimer_.setInterval(kShipWatchTapeTickMs);
    connect(&tapeTimer_, &QTimer::timeout, this, &ShipWatch::onTapeTimer);
    // The timer runs for the whole life of the object; onTapeTimer() returns at once until an
    // active tape lane has taken a print.
    tapeTimer_.start();
}

qint64 ShipWatch::nowMs() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

// Cheap enough to call on each print: within the hold time it returns the cached values. The
// result refers to settings_, so a caller that keeps the reference sees later reloads, while a
// copy stays fixed.
const ShipWatchSettings& ShipWatch::reloadSettings()
{
    const qint64 now = nowMs();
    // Zero forces a reload, and a clock that was set back does too; otherwise the old settings
    // would stay until the clock caught up.
    if (lastReloadMs_ != 0 && now >= lastReloadMs_ && now - lastReloadMs_ < kNarrationReloadHoldMs)
        return settings_;
    lastReloadMs_ = now;
    const int mode = settingValue(QLatin1String(kNarrationSonarModeKey), 0).toInt();
    // A stored mode outside the known range counts as 0, which is off.
    settings_.sonarMode = mode >= 0 && mode < kNarrationSonarModeCount ? mode : 0;
    settings_.enabled = settingValue(QLatin1String(kNarrationEnabledKey), true).toBool();
    settings_.dom = settingValue(QLatin1String(kNarrationDomCalloutsKey), true).toBool();
    settings_.level = settingValue(QLatin1String(kNarrationLevelCalloutsKey), true).toBool();
    settings_.absorption = settingValue(QLatin1String(kNarrationAbsorptionCalloutsKey), true).toBool();
    settings_.extreme = settingValue(QLatin1String(kNarrationExtremeCalloutsKey), true).toBool();
    settings_.flow = settingValue(QLatin1String(kNarrationFlowCalloutsKey), false).toBool();
    settings_.tape = settingValue(QLatin1String(kNarrationTapeCalloutsKey), true).toBool();
    if (!focusSymbol_.isEmpty())
        reloadTapeLane();
    return settings_;
}

void ShipWatch::setFocusSymbol(const QString& symbol)
{
    const QString focus = symbol.trimmed().toUpper();
    if (focus == focusSymbol_)
        return;
    focusSymbol_ = focus;
    // Makes the next reloadSettings() read at once and so switch the tape lane to the new symbol.
    // Until then the tape members still belong to the old one.
    lastReloadMs_ = 0;
}

void ShipWatch::reloadTapeLane()
{
    const QString& symbol = focusSymbol_;
    bool active = false;
    const TapeThresholds thresholds = tapeLaneThresholds(symbol, &active);
    const bool symbolChanged = symbol != tapeSymbol_;
    // This runs with each settings reload, so an unchanged result must leave early; going on would
    // throw away running detections and pending events.
    if (!symbolChanged && thresholds == tapeThresholds_ && active == tapeActive_)
        return;
    // Changed thresholds alone are applied without a log line.
    if (symbolChanged || active != tapeActive_) {
        logFormat(LogLevel::Info, "ShipWatch tape lane {} for {}: block {}@<={}px, sweep {}@>={}px, absorb {} ({})",
                  active ? "ON" : "OFF", symbol.toStdString(), thresholds.block_min, thresholds.block_max_prices,
                  thresholds.sweep_min, thresholds.sweep_min_prices, thresholds.absorb_min,
                  active ? "measured or set thresholds"
                         : "no thresholds for this root: set squawk/tape/<ROOT>/* to enable");
    }
    tapeSymbol_ = symbol;
    tapeThresholds_ = thresholds;
    tapeActive_ = active;
    // Nothing detected or decided for one symbol or one set of thresholds carries over.
    if (!(tapeLane_.thresholds == thresholds) || symbolChanged) {
        tapeLane_.thresholds = thresholds;
        tapeLane_.reset();
    }
    // The speaker restarts even when only the on/off state changed and the lane itself was not
    // reset.
    tapeSpeaker_.restart(thresholds);
    tapeEvents_.clear();
    // Zero means no print since the restart and keeps onTapeTimer() idle until the next one.
    lastTapePrintMs_ = 0;
}

void ShipWatch::onTrades(const QList<TradeTick>& batch)
{
    const ShipWatchSettings& s = reloadSettings();
    if (s.sonarMode == 0 && !s.enabled)
        return;
    for (const TradeTick& print : batch)
        onTradeEx(print.symbol, print.price, print.size, print.isBuy, print.timeUs);
    // Runs once after the whole batch, so the speaker weighs its events together. The members are
    // read afresh because a reload inside the loop may have changed them.
    if (tapeActive_ && settings_.enabled && settings_.tape
        && (!tapeEvents_.isEmpty() || tapeSpeaker_.hasPendingAbsorption))
        tapeTick(nowMs());
}

void ShipWatch::railAndQueue(const QString& lane, const QString& text)
{
    bool refused = false;
    // The rail returns the line to use, so that result is queued and not the text passed in.
    const QString line = honestyRail(text, &refused);
    if (!refused)
        queueNarration(lane, focusSymbol_, line);
}

void ShipWatch::onTradeEx(const QString& symbol, double price, double size, bool isBuy, qint64 tsUs)
{
    // An unreadable print moves nothing, not even the last price.
    if (!std::isfinite(price) || !std::isfinite(size))
        return;
    const bool focus = !focusSymbol_.isEmpty() && symbol.compare(focusSymbol_, Qt::CaseInsensitive) == 0;
    // Stored before the focus test, so other instruments keep a last price as well, and a print of
    // size zero still updates it.
    if (price > 0.0)
        lastPrices_.insert(symbol, price);
    const ShipWatchSettings s = reloadSettings();
    if ((s.sonarMode == 0 && !s.enabled) || !focus || price <= 0.0 || size <= 0.0)
        return;
    const qint64 now = nowMs();
    const bool tapeSpeaks = s.tape && tapeActive_;
    if (s.enabled && tapeSpeaks) {
        tapeLane_.onPrint(price, size, isBuy, tsUs, &tapeEvents_, now);
        // Arrival time on the local clock; onTapeTimer() measures the silence since the last print
        // from it.
        lastTapePrintMs_ = now;
    }
    // The tape lane says the big prints when it listens; their cue still plays.
    if (const QString line = largePrintLine(focusSymbol_, price, size, isBuy, now); !line.isEmpty()) {
        // Mode 1 gives the cue alone. A mode above 1 also queues the line, even with narration
        // switched off.
        if (s.sonarMode > 0)
            SoundEngine::instance().play(SoundEvent::dom_large_print);
        if ((s.enabled || s.sonarMode > 1) && !tapeSpeaks)
            railAndQueue(QStringLiteral("print"), line);
    }
    if (s.level) {
        const QString line = levelCrossLine(focusSymbol_, price, now);
        // laneReady() must stand last: it uses up the lane's allowance when it says yes, so it may
        // be asked only when there is a line. The same order holds for the lanes below.
        if (!line.isEmpty() && laneReady(QStringLiteral("level"), focusSymbol_, now)) {
            if (s.sonarMode > 0)
                SoundEngine::instance().play(SoundEvent::dom_sweep);
            if (s.enabled || s.sonarMode > 1)
                railAndQueue(QStringLiteral("level"), line);
        }
    }
    if (s.enabled && s.absorption) {
        const QString line = pushFailedLine(focusSymbol_, price);
        if (!line.isEmpty() && laneReady(QStringLiteral("absorption"), focusSymbol_, now))
            railAndQueue(QStringLiteral("absorption"), line);
    }
    // Print time in milliseconds where the print carries one, local time otherwise.
    if (s.flow)
        flowLane(focusSymbol_, size, isBuy, tsUs > 0 ? tsUs / 1000 : now);
    if (s.enabled && s.extreme) {
        // The date is packed into one number whose last four digits are month and day: month 3,
        // day 7 ends in 0307.
        const EasternTime clock = easternClock(now / 1000);
        const QString line = sessionExtremeLine(focusSymbol_, price, clock.minuteOfDay,
                                                clock.year * 10000 + clock.month * 100 + clock.day);
        if (!line.isEmpty() && laneReady(QStringLiteral("extreme"), focusSymbol_, now))
            railAndQueue(QStringLiteral("extreme"), line);
    }
}

// Replaces the list but carries side and last cross over by level name, so sending the same levels
// again neither repeats a cross nor forgets on which side the price was. Names that are gone lose
// their state, and a name that returns later starts as unseen.
void ShipWatch::setLevels(const QString& symbol, const QList<ShipWatchLevel>& levels)
{
    LevelState& state = levelStates_[symbol.toUpper()];
    QHash<QString, int> sides;
    QHash<QString, qint64> crosses;
    for (const ShipWatchLevel& level : levels) {
        if (const auto side = state.sideByLevel.constFind(level.name); side != state.sideByLevel.cend())
            sides.insert(level.name, *side);
        if (const auto cross = state.lastCrossMsByLevel.constFind(level.name); cross != state.lastCrossMsByLevel.cend())
            crosses.insert(level.name, *cross);
    }
    state.levels = levels;
    state.sideByLevel = std::move(sides);
    state.lastCrossMsByLevel = std::move(crosses);
}

// Reports a cross when a print lies on the other side of a level than the last one seen there.
// With a level at 100, a print at 99 stores -1, one at 100 changes nothing, and one at 101 stores
// 1 and reads "crossed above".
QString ShipWatch::levelCrossLine(const QString& symbol, double price, qint64 nowMs)
{
    const QString upper = symbol.toUpper();
    const auto found = levelStates_.find(upper);
    if (found == levelStates_.end() || !std::isfinite(price))
        return QString();
    LevelState& state = *found;
    for (const ShipWatchLevel& level : std::as_const(state.levels)) {
        // Written as a negation so that a NaN level is skipped too. A price exactly on the level
        // has no side.
        if (!(level.price > 0.0) || level.name.isEmpty() || price == level.price)
            continue;
        const int side = price > level.price ? 1 : -1;
        // operator[] inserts 0 for a new name, and 0 means no side seen yet.
        int& stored = state.sideByLevel[level.name];
        if (stored == side)
            continue;
        const bool firstSight = stored == 0;
        // Stored before the gap test, so a cross inside the 90 seconds is swallowed for good and
        // not announced late.
        stored = side;
        if (firstSight)
            continue;
        qint64& lastCross = state.lastCrossMsByLevel[level.name];
        if (nowMs - lastCross < kShipWatchLevelCrossGapMs)
            continue;
        lastCross = nowMs;
        // One cross per call. Levels further down the list keep their old side, so a jump over
        // several is reported by the following prints, one each.
        return translate(QStringLiteral("%1 crossed %2 %3."))
            .arg(translate(spokenSymbolName(upper)),
                 translate(side > 0 ? QStringLiteral("above") : QStringLiteral("below")), level.name);
    }
    return QString();
}

void ShipWatch::onDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book)
{
    const ShipWatchSettings s = reloadSettings();
    const bool domOn = s.enabled && s.dom;
    if ((s.sonarMode == 0 && !domOn) || focusSymbol_.isEmpty() || symbol.toUpper() != focusSymbol_ || !book)
        return;
    // Runs before the resting-size test, because the early return below would otherwise skip it
    // for most books without a new large level.
    imbalanceLane(focusSymbol_, *book);
    const QString line = restingSizeLine(focusSymbol_, *book);
    // restingSizeLine() has already remembered its levels by now, so a line refused here does not
    // come back while the size stays in the book.
    if (line.isEmpty() || !laneReady(QStringLiteral("dom"), focusSymbol_, nowMs()))
        return;
    if (s.sonarMode > 0)
        SoundEngine::instance().play(SoundEvent::dom_wall_build);
    if (domOn || s.sonarMode > 1)
        railAndQueue(QStringLiteral("dom"), line);
}

// Compares a print with a running average of the symbol's sizes. With an average of 10, a print of
// 60 just reaches the factor of 6, and the average then moves to 0.9 * 10 + 0.1 * 60 = 15.
QString ShipWatch::largePrintLine(const QString& symbol, double price, double size, bool isBuy, qint64 nowMs)
{
    if (!std::isfinite(price) || !std::isfinite(size))
        return QString();
    const QString upper = symbol.toUpper();
    PrintStats& stats = printStats_[upper];
    const int before = stats.prints++;
    if (before == 0) {
        // The first print seeds the average; starting from zero would make the early values far
        // too low.
        stats.averageSize = size;
        return QString();
    }
    const double average = stats.averageSize;
    stats.averageSize = 0.9 * average + 0.1 * size;
    // Uses the average from before this print, so a big print does not raise its own bar. The 21st
    // print is the first that can pass, and since the average must be at least 5, no size below 30
    // does.
    if (before < kShipWatchLargePrintWarmup || average < 5.0 || size < 5.0 || size < 6.0 * average)
        return QString();
    // The average has already learned from this print, so silence during the gap does not distort
    // it.
    if (stats.lastSpokenMs != 0 && nowMs - stats.lastSpokenMs < kShipWatchLargePrintGapMs)
        return QString();
    stats.lastSpokenMs = nowMs;
    return translate(QStringLiteral("%1 - %2 %3 at %4."))
        .arg(translate(spokenSymbolName(upper)),
             translate(isBuy ? QStringLiteral("heavy buy print,") : QStringLiteral("heavy sell print,")),
             QString::number(size, 'f', 0), QString::number(price, 'g', 6));
}

// Names the largest level that is big for this book and was not big in the previous one. The
// remembered set is replaced on each call, so a level that shrinks and grows again counts as new.
QString ShipWatch::restingSizeLine(const QString& symbol, const DepthBook& book)
{
    // Too few levels for a useful median; the remembered set stays untouched.
    if (book.bids.size() + book.asks.size() < std::size_t(kShipWatchRestingMinLevels))
        return QString();
    const double tick = book.tickSize > 0.0 ? book.tickSize : 1.0;
    std::vector<int32_t> sizes;
    sizes.reserve(book.bids.size() + book.asks.size());
    for (const std::vector<DepthLevel>* side : {&book.bids, &book.asks}) {
        for (const DepthLevel& level : *side)
            sizes.push_back(level.size);
    }
    std::sort(sizes.begin(), sizes.end());
    // The median of all levels, the upper one for an even count. Sizes 5, 8, 10, 12, 14 and 90
    // give 12, so the threshold is 60 and only the 90 passes. The floor of 50 keeps small sizes in
    // a thin book from counting.
    const double threshold = std::max(5.0 * sizes[sizes.size() / 2], 50.0);
    const QString upper = symbol.toUpper();
    const QSet<qint64> previous = restingLevels_.value(upper);
    QSet<qint64> current;
    const DepthLevel* largest = nullptr;
    bool largestIsBid = false;
    for (const std::vector<DepthLevel>* side : {&book.bids, &book.asks}) {
        for (const DepthLevel& level : *side) {
            if (level.price <= 0.0 || level.size < threshold)
                continue;
            // Whole ticks compare exactly where floating prices might not: 100.25 at a tick of
            // 0.25 becomes 401.
            const auto index = qint64(std::round(level.price / tick));
            current.insert(index);
            // On equal sizes the first one found stays, and bids are searched before offers. The
            // pointer refers into the caller's book, which outlives this call.
            if (!previous.contains(index) && (!largest || level.size > largest->size)) {
                largest = &level;
                largestIsBid = side == &book.bids;
            }
        }
    }
    restingLevels_.insert(upper, current);
    if (!largest)
        return QString();
    return translate(QStringLiteral("%1 - %2 %3 %4."))
        .arg(translate(spokenSymbolName(upper)), translate(QStringLiteral("large")),
             translate(largestIsBid ? QStringLiteral("bid resting at") : QStringLiteral("offer resting at")),
             spokenPriceFor(upper, largest->price, tick));
}

// Takes neither the narration queue nor laneReady(): the line goes straight to SquawkEngine at P1.
void ShipWatch::speakComms(const QString& lane, const QString& symbol, const QString& text)
{
    CalloutLog::instance().append(lane == QLatin1String("econ") ? QStringLiteral("econ") : QStringLiteral("news"), symbol,
                                  0.0, text);
    // The delay applies only when the cue really played; with the cue off or refused, the line is
    // announced at once.
    if (settingValue(QLatin1String(kNarrationCommsSquelchKey), false).toBool()
        && SoundEngine::instance().play(SoundEvent::comms_incoming)) {
        // With this object as context, the pending call is dropped if the object is destroyed
        // first.
        QTimer::singleShot(kShipWatchSquelchLeadMs, this, [lane, symbol, text] {
            SquawkEngine::instance().announceShipWatch(lane, symbol, text, SquawkEngine::P1);
        });
        return;
    }
    SquawkEngine::instance().announceShipWatch(lane, symbol, text, SquawkEngine::P1);
}

LanePolicy ShipWatch::lanePolicy(const QString& lane)
{
    for (const ShipWatchLanePolicy& row : kShipWatchLanePolicies) {
        if (lane == QLatin1String(row.lane))
            return row.policy;
    }
    return kShipWatchOtherLanePolicy;
}

int ShipWatch::lanePriority(const QString& lane)
{
    for (const ShipWatchLanePriority& row : kShipWatchLanePriorities) {
        if (lane == QLatin1String(row.lane))
            return row.priority;
    }
    return kShipWatchOtherLanePriority;
}

// Not a mere query: a yes records the time for the lane and the key and uses one of the window's
// places. Ask only when the line will be used; a no changes none of these.
bool ShipWatch::laneReady(const QString& lane, const QString& key, qint64 nowMs)
{
    const LanePolicy policy = lanePolicy(lane);
    LaneState& state = lanes_[lane];
    // The window is fixed, not sliding: it starts at the first request after the old one ran out,
    // and the count returns to zero.
    if (state.windowStartMs == 0 || nowMs - state.windowStartMs >= kNarrationGovernorWindowMs) {
        state.windowStartMs = nowMs;
        state.spokenInWindow = 0;
    }
    if (state.spokenInWindow >= policy.hourlyCap)
        return false;
    // This gap holds across all keys of the lane, while the cooldown below holds for a single key.
    if (state.lastSpokenMs != 0 && nowMs - state.lastSpokenMs < policy.minGapMs)
        return false;
    // A cooldown of 0 turns the check per key off.
    if (policy.keyCooldownMs >= 1) {
        const qint64 last = state.lastByKey.value(key, 0);
        if (last != 0 && nowMs - last < policy.keyCooldownMs)
            return false;
    }
    state.lastSpokenMs = nowMs;
    state.lastByKey.insert(key, nowMs);
    ++state.spokenInWindow;
    return true;
}

void ShipWatch::queueNarration(const QString& lane, const QString& symbol, const QString& text)
{
    if (text.isEmpty())
        return;
    narrationQueue_.append(NarrationItem{lane, symbol.toUpper(), text, lanePriority(lane), nowMs()});
    // One timer serves the batch; lines that arrive while it is armed join the same flush.
    if (flushArmed_)
        return;
    flushArmed_ = true;
    QTimer::singleShot(kNarrationFlushMs, this, [this] {
        // Cleared before the flush, so that a line queued during it arms a new timer.
        flushArmed_ = false;
        flushNarration();
    });
}

// Builds one sentence from a main line, at most one supporting line and the agreement tail. With
// "level" at 80, "flow" at 79 and "print" at 25 for one symbol, the level text is followed by the
// flow text and the print stays unsaid.
QString ShipWatch::composeNarration(const QList<NarrationItem>& taken, qint64 nowMs) const
{
    QList<NarrationItem> kept;
    for (const NarrationItem& item : taken) {
        if (nowMs - item.queuedAtMs <= kNarrationStaleMs)
            kept.append(item);
    }
    if (kept.isEmpty())
        return QString();
    const NarrationItem* main = &kept.first();
    for (const NarrationItem& item : std::as_const(kept)) {
        // On equal priority the newer line wins, so a "level" and an "extreme" line, both at 80,
        // go by time.
        if (item.priority > main->priority || (item.priority == main->priority && item.queuedAtMs >= main->queuedAtMs))
            main = &item;
    }
    // No line joins two instruments except through a lane about the markets around them.
    const NarrationItem* support = nullptr;
    for (const NarrationItem& item : std::as_const(kept)) {
        if (item.lane == main->lane || (item.symbol != main->symbol && !isCrossLane(item.lane)))
            continue;
        // Here a tie keeps the earlier line, unlike the choice of the main one.
        if (!support || item.priority > support->priority)
            support = &item;
    }
    QString line = main->text;
    if (support)
        line += QLatin1Char(' ') + support->text;
    return line + narrationAgreementTail(kept, main->symbol);
}

void ShipWatch::flushNarration()
{
    if (narrationQueue_.isEmpty())
        return;
    // The queue is emptied before any test, so a batch that is stale, held back or refused is
    // dropped and not tried again.
    const QList<NarrationItem> taken = std::exchange(narrationQueue_, {});
    const qint64 now = nowMs();
    const QString composed = composeNarration(taken, now);
    const QString symbol = taken.first().symbol;
    if (composed.isEmpty() || !laneReady(QStringLiteral("narrate"), symbol, now))
        return;
    bool refused = false;
    // The rail runs on the joined text as well, since the agreement tail and the combination are
    // new to it.
    const QString line = honestyRail(composed, &refused);
    if (refused)
        return;
    // A level cross raises the whole narration to P1, because levelCrossLine() puts "crossed" in
    // its text.
    const SquawkEngine::Tier tier =
        line.contains(QLatin1String("seconds.")) || line.contains(QLatin1String("crossed")) ? SquawkEngine::P1
                                                                                              : SquawkEngine::P2;
    const QString upper = symbol.toUpper();
    CalloutLog::instance().append(QStringLiteral("watch"), upper, lastPrices_.value(symbol, 0.0), line);
    SquawkEngine::instance().announceShipWatch(QStringLiteral("narrate"), symbol, line, tier);
}

// Lets tape time run on when no trades come, so the lane can act on elapsed time without a new
// print.
void ShipWatch::onTapeTimer()
{
    if (!tapeActive_ || lastTapePrintMs_ == 0)
        return;
    const ShipWatchSettings& s = reloadSettings();
    // The reload may have reset the lane.
    if (!s.enabled || !s.tape || lastTapePrintMs_ == 0)
        return;
    const qint64 now = nowMs();
    // Tape time is the newest print's time plus the local time since it arrived: with 750 ms of
    // silence the lane advances to 750 ms past that print.
    tapeLane_.advance(tapeLane_.latestMs() + (now - lastTapePrintMs_), &tapeEvents_);
    if (!tapeEvents_.isEmpty() || tapeSpeaker_.hasPendingAbsorption)
        tapeTick(now);
}

void ShipWatch::tapeTick(qint64 nowMs)
{
    // The time of the last narration goes in, so tape decisions can take it into account. value()
    // reads it without creating a lane entry.
    tapeDecisionLine(tapeSpeaker_, tapeEvents_, nowMs, readsRegularHours(focusSymbol_, nowMs), lastPrices_.value(focusSymbol_, 0.0),
                     lanes_.value(QStringLiteral("narrate")).lastSpokenMs, tapeItems_);
    tapeEvents_.clear();
    for (const QString& reason : std::as_const(tapeSpeaker_.log))
        logFormat(LogLevel::Info, "ShipWatch tape: {} not said - {}", focusSymbol_.toStdString(), reason.toStdString());
    // Taken out of the member first, which leaves it empty for the next decision; the reserve
    // below restores the capacity that went with the list.
    const QList<TapeItem> items = std::exchange(tapeItems_, {});
    tapeItems_.reserve(kShipWatchTapeItemsReserved);
    for (const TapeItem& item : items)
        speakTapeItem(item);
}

// Says one decided item after two tests, the voice's and the rail's. Success moves the narration
// lane's last spoken time but not its window count, so tape lines push narration back without
// using up its places.
void ShipWatch::speakTapeItem(const TapeItem& item)
{
    QString reason;
    if (!brandedVoiceRefusal(item.text, &reason)) {
        logFormat(LogLevel::Info, "ShipWatch tape: skipped \"{}\" on {} - {}", item.text.toStdString(),
                  focusSymbol_.toStdString(), reason.toStdString());
        // The speaker had noted the line as spoken; clearing this keeps later decisions from
        // building on a line nobody heard. The rail refusal below does the same.
        tapeSpeaker_.hasLastSpoken = false;
        return;
    }
    bool refused = false;
    const QString line = honestyRail(item.text, &refused);
    if (refused) {
        logFormat(LogLevel::Info, "ShipWatch tape: honesty rail refused \"{}\"", item.text.toStdString());
        tapeSpeaker_.hasLastSpoken = false;
        return;
    }
    // Tape lines count as narration for the governor.
    lanes_[QStringLiteral("narrate")].lastSpokenMs = nowMs();
    const double last = lastPrices_.value(focusSymbol_, 0.0);
    // Falls back to the item's own price when no last price is known.
    CalloutLog::instance().append(QStringLiteral("watch"), focusSymbol_, last > 0.0 ? last : item.price(), line);
    logFormat(LogLevel::Info, "ShipWatch tape: {} \"{}\"", focusSymbol_.toStdString(), line.toStdString());
    SquawkEngine::instance().announceShipWatch(QStringLiteral("tape"), focusSymbol_, line, SquawkEngine::P2);
}

// Returns true when the line can be spoken and false when it is refused; reason is written only on
// a refusal. A voice passed in is tested in place of the active one.
bool ShipWatch::brandedVoiceRefusal(const QString& text, QString* reason, TtsVoice* voice) const
{
    TtsVoice* speaking = voice ? voice : SquawkEngine::instance().activeVoice();
    const QString language = currentLanguage();
    // The cast also gives null when there is no voice at all, and then the language alone decides.
    if (const auto* clips = qobject_cast<const ConcatTtsVoice*>(speaking)) {
        // Clips are looked up for the translated line, since a clip may exist for the English
        // wording alone.
        const QString translated = translateCalloutLine(text);
        QString missing;
        if (clips->resolveClips(translated, nullptr, &missing))
            return true;
        if (reason) {
            // The clip voice names the first token it has no clip for.
            if (missing.isEmpty())
                missing = translated.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
            *reason = QStringLiteral("no %1 clip for \"%2\"").arg(language, missing);
        }
        return false;
    }
    // A voice that is not clip-based passes with English only.
    if (language == QLatin1String("en"))
        return true;
    if (reason)
        *reason = QStringLiteral("no branded voice on a non-English duza");
    return false;
}

} // namespace veltrane
