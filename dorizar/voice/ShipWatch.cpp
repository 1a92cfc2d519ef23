#include "voice/ShipWatch.h"

#include "audio/SoundEngine.h"
#include "services/Logger.h"
#include "voice/CalloutLog.h"
#include "voice/HonestyRail.h"
#include "voice/SquawkEngine.h"
#include "ui/Translate.h"
#include "voice/SpokenNumbers.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kShipWatchTapeTickMs = 250;
constexpr int kShipWatchTapeEventsReserved = 64;
constexpr int kShipWatchLargePrintWarmup = 20;
constexpr qint64 kShipWatchLargePrintGapMs = 15000;
constexpr int kShipWatchRestingMinLevels = 6;
constexpr qint64 kShipWatchGovernorWindowMs = 3600000;
constexpr qint64 kShipWatchLevelCrossGapMs = 90000;
constexpr int kShipWatchSquelchLeadMs = 250;

constexpr const char* kShipWatchMacroWords[] = {
    "fed",       "fomc", "powell",  "rate cut",     "rate hike",  "interest rate", "cpi",
    "inflation", "pce",  "payroll", "jobless",      "unemployment", "gdp",       "ism",
    "tariff",    "ecb",  "treasury yield", "recession", "jobs report", "retail sales",
};
constexpr const char* kShipWatchOpinionWords[] = {
    "upside",     "downside",    "price target", "upgrade",      "downgrade",
    "overweight", "underweight", "outperform",   "underperform", "recommend",
};

template <std::size_t N>
bool containsAnyWord(const QString& lowerText, const char* const (&words)[N])
{
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* word) { return lowerText.contains(QLatin1String(word)); });
}

struct ShipWatchLanePolicy {
    const char* lane;
    qint64 minGapMs;
    qint64 keyCooldownMs;
    int hourlyCap;
};

constexpr ShipWatchLanePolicy kShipWatchLanePolicies[] = {
    {"level", 12000, 30000, 20},       {"extreme", 25000, 120000, 10},   {"move", 20000, 300000, 12},
    {"flow", 45000, 180000, 8},        {"vol", 30000, 600000, 8},        {"range", 30000, 600000, 8},
    {"narrate", 20000, 60000, 40},     {"dom", 20000, 60000, 10},        {"drag", 30000, 300000, 8},
    {"cross", 30000, 300000, 8},       {"imbalance", 25000, 120000, 10}, {"quiet", 600000, 600000, 6},
    {"leadership", 30000, 240000, 8},  {"news", 25000, 0, 10},           {"divergence", 30000, 300000, 6},
    {"corvane", 15000, 0, 20},         {"absorption", 20000, 90000, 12}, {"econ", 0, 0, 6},
    {"session", 5000, 0, 8},
};
constexpr ShipWatchLanePolicy kShipWatchOtherLanePolicy{"", 15000, 60000, 10};

const ShipWatchLanePolicy& shipWatchLanePolicy(const QString& lane)
{
    for (const ShipWatchLanePolicy& policy : kShipWatchLanePolicies) {
        if (lane == QLatin1String(policy.lane))
            return policy;
    }
    return kShipWatchOtherLanePolicy;
}

} // namespace

ShipWatch::ShipWatch(QObject* parent)
    : QObject(parent)
    , tapeTimer_(this)
{
    tapeEvents_.reserve(kShipWatchTapeEventsReserved);
    tapeTimer_.setInterval(kShipWatchTapeTickMs);
    connect(&tapeTimer_, &QTimer::timeout, this, &ShipWatch::onTapeTimer);
    tapeTimer_.start();
    reloadSettings();
}

qint64 ShipWatch::nowMs() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

void ShipWatch::reloadTapeLane()
{
    const QString symbol = levelsSymbol_.trimmed().toUpper();
    if (symbol.isEmpty())
        return;
    bool active = false;
    const TapeThresholds thresholds = tapeLaneThresholds(symbol, &active);
    const bool symbolChanged = symbol != tapeSymbol_;
    if (!symbolChanged && thresholds == tapeThresholds_ && active == tapeActive_)
        return;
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
    // Nothing detected for one symbol or one set of thresholds carries over.
    if (!(tapeLane_.thresholds == thresholds) || symbolChanged) {
        tapeLane_.thresholds = thresholds;
        tapeLane_.reset();
    }
    tapeEvents_.clear();
    lastTapePrintMs_ = 0;
}

void ShipWatch::onTrades(const QList<TradeTick>& batch)
{
    ++batches_;
    for (const TradeTick& print : batch)
        onTradeEx(print.symbol, print.price, print.size, print.isBuy, print.timeUs);
    if (tapeListening() && !tapeEvents_.isEmpty())
        runTapeGate();
}

void ShipWatch::onTradeEx(const QString& symbol, double price, double size, bool isBuy, qint64 timeUs)
{
    ++prints_;
    const QString followed = levelsSymbol_.trimmed();
    if (followed.isEmpty() || symbol.compare(followed, Qt::CaseInsensitive) != 0
        || (sonarMode_ == 0 && !narrationEnabled_))
        return;
    const qint64 now = nowMs();
    if (tapeListening()) {
        tapeLane_.onPrint(price, size, isBuy, timeUs, &tapeEvents_, now);
        lastTapePrintMs_ = now;
    }
    if (!largePrintLine(followed, price, size, isBuy, now).isEmpty() && sonarMode_ > 0)
        SoundEngine::instance().play(SoundEvent::dom_large_print);
    if (levelCallouts_ && !levelCrossLine(followed, price, now).isEmpty()
        && laneReady(QStringLiteral("level"), followed.toUpper(), now) && sonarMode_ > 0)
        SoundEngine::instance().play(SoundEvent::dom_sweep);
}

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

QString ShipWatch::levelCrossLine(const QString& symbol, double price, qint64 nowMs)
{
    const QString upper = symbol.toUpper();
    const auto found = levelStates_.find(upper);
    if (found == levelStates_.end() || !std::isfinite(price))
        return QString();
    LevelState& state = *found;
    for (const ShipWatchLevel& level : std::as_const(state.levels)) {
        if (!(level.price > 0.0) || level.name.isEmpty() || price == level.price)
            continue;
        const int side = price > level.price ? 1 : -1;
        int& stored = state.sideByLevel[level.name];
        if (stored == side)
            continue;
        const bool firstSight = stored == 0;
        stored = side;
        if (firstSight)
            continue;
        qint64& lastCross = state.lastCrossMsByLevel[level.name];
        if (nowMs - lastCross < kShipWatchLevelCrossGapMs)
            continue;
        lastCross = nowMs;
        return translate(QStringLiteral("%1 crossed %2 %3."))
            .arg(translate(spokenSymbolName(upper)),
                 translate(side > 0 ? QStringLiteral("above") : QStringLiteral("below")), level.name);
    }
    return QString();
}

void ShipWatch::onDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book)
{
    ++books_;
    const QString followed = levelsSymbol_.trimmed().toUpper();
    if (sonarMode_ == 0 || !book || followed.isEmpty() || symbol.toUpper() != followed)
        return;
    if (!restingSizeLine(followed, *book).isEmpty() && laneReady(QStringLiteral("dom"), followed, nowMs()))
        SoundEngine::instance().play(SoundEvent::dom_wall_build);
}

QString ShipWatch::largePrintLine(const QString& symbol, double price, double size, bool isBuy, qint64 nowMs)
{
    if (!std::isfinite(price) || !std::isfinite(size))
        return QString();
    const QString upper = symbol.toUpper();
    PrintStats& stats = printStats_[upper];
    const int before = stats.prints++;
    if (before == 0) {
        stats.averageSize = size;
        return QString();
    }
    const double average = stats.averageSize;
    stats.averageSize = 0.9 * average + 0.1 * size;
    if (before < kShipWatchLargePrintWarmup || average < 5.0 || size < 5.0 || size < 6.0 * average)
        return QString();
    if (stats.lastSpokenMs != 0 && nowMs - stats.lastSpokenMs < kShipWatchLargePrintGapMs)
        return QString();
    stats.lastSpokenMs = nowMs;
    return translate(QStringLiteral("%1 - %2 %3 at %4."))
        .arg(translate(spokenSymbolName(upper)),
             translate(isBuy ? QStringLiteral("heavy buy print,") : QStringLiteral("heavy sell print,")),
             QString::number(size, 'f', 0), QString::number(price, 'g', 6));
}

QString ShipWatch::restingSizeLine(const QString& symbol, const DepthBook& book)
{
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
            const auto index = qint64(std::round(level.price / tick));
            current.insert(index);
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
             spokenPrice(largest->price, tick));
}

QString ShipWatch::headlineLine(const QString& id, const QString& title)
{
    if (id.isEmpty() || seenHeadlines_.contains(id))
        return QString();
    seenHeadlines_.insert(id);
    const QString lower = title.toLower();
    if (!containsAnyWord(lower, kShipWatchMacroWords) || containsAnyWord(lower, kShipWatchOpinionWords))
        return QString();
    return translate(QStringLiteral("Headline. %1.")).arg(title.trimmed());
}

void ShipWatch::onHeadline(const QString& id, const QString& title)
{
    const QSettings settings;
    if (!settings.value(QLatin1String(kNarrationEnabledKey), true).toBool()
        || !settings.value(QLatin1String(kNarrationNewsCalloutsKey), true).toBool())
        return;
    const QString line = headlineLine(id, title);
    if (line.isEmpty() || !laneReady(QStringLiteral("news"), QString(), nowMs()))
        return;
    bool refused = false;
    honestyRail(line, &refused);
    if (!refused)
        speakComms(QStringLiteral("news"), QString(), line);
}

void ShipWatch::speakComms(const QString& lane, const QString& symbol, const QString& text)
{
    CalloutLog::instance().append(lane == QLatin1String("econ") ? QStringLiteral("econ") : QStringLiteral("news"), symbol,
                                  0.0, text);
    if (QSettings().value(QLatin1String(kNarrationCommsSquelchKey), false).toBool()
        && SoundEngine::instance().play(SoundEvent::comms_incoming)) {
        QTimer::singleShot(kShipWatchSquelchLeadMs, this, [lane, symbol, text] {
            SquawkEngine::instance().announceShipWatch(lane, symbol, text, SquawkEngine::P1);
        });
        return;
    }
    SquawkEngine::instance().announceShipWatch(lane, symbol, text, SquawkEngine::P1);
}

bool ShipWatch::laneReady(const QString& lane, const QString& key, qint64 nowMs)
{
    const ShipWatchLanePolicy& policy = shipWatchLanePolicy(lane);
    LaneState& state = lanes_[lane];
    if (state.windowStartMs == 0 || nowMs - state.windowStartMs >= kShipWatchGovernorWindowMs) {
        state.windowStartMs = nowMs;
        state.spokenInWindow = 0;
    }
    if (state.spokenInWindow >= policy.hourlyCap)
        return false;
    if (state.lastSpokenMs != 0 && nowMs - state.lastSpokenMs < policy.minGapMs)
        return false;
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

void ShipWatch::onTapeTimer()
{
    if (!tapeListening() || lastTapePrintMs_ == 0)
        return;
    tapeLane_.advance(tapeLane_.latestMs() + (nowMs() - lastTapePrintMs_), &tapeEvents_);
    if (!tapeEvents_.isEmpty())
        runTapeGate();
}

void ShipWatch::runTapeGate()
{
    // The call gate that words and rate-limits these comes with the spoken tape lines.
    tapeEventsSeen_ += int(tapeEvents_.size());
    tapeEvents_.clear();
}

} // namespace veltrane
