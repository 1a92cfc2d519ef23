// The narration lanes about the market around the focus symbol: the megacaps against the
// index, the partner markets, and the shape of the focus symbol's book.
#include "voice/ShipWatch.h"
#include "services/SettingsBehind.h"

#include "ui/Translate.h"
#include "voice/HonestyRail.h"
#include "voice/SpokenNumbers.h"

#include <QDateTime>
#include <QSettings>

#include <cmath>

namespace veltrane {

namespace {

// Share of the legs that must move the same way as their average. Three legs of five give exactly
// 0.6 and pass.
constexpr double kDivergenceBreadth = 0.6;
constexpr double kDivergenceBasketMin = 0.3;
constexpr double kDivergenceIndexMin = 0.15;
// The two floors above add up to only 0.45, so this asks for more on at least one side: a basket
// at 0.3 needs the index near 0.25 the other way.
constexpr double kDivergenceGapMin = 0.55;
constexpr double kLeaderFlowMin = 0.45;
constexpr double kLeaderLeadMin = 0.2;
// Width of one strength step. A leader at 0.5 sits in bucket 2 and speaks again once it reaches
// bucket 3, at about 0.6.
constexpr double kLeaderBucket = 0.2;
constexpr double kDragIndexMin = 0.35;
constexpr double kDragShareOfIndex = 1.3;
constexpr double kDragLeadMin = 0.4;
// Twenty minutes in milliseconds; it holds back only a repeat of the same reading.
constexpr qint64 kCrossRepeatMs = 1200000;
constexpr double kCrossMoveCap = 9.9;
constexpr std::size_t kImbalanceLevels = 6;
constexpr double kImbalanceSideMin = 40.0;
constexpr double kImbalanceRatioMin = 3.0;
// Read at the whole ratio minus one, so the ten words serve ratios 1 to 10 and imbalanceLine has
// to keep larger ones away from the array.
constexpr const char* kImbalanceCountWords[] = {"one", "two", "three", "four", "five",
                                                "six", "seven", "eight", "nine", "ten"};
constexpr char kMegacapKey[] = "MAG7";

// Cuts toward zero, so 0.9 and -0.9 share bucket 0 while 1.2 and -1.2 land in 1 and -1. The clamp
// keeps huge and infinite values inside the range of int before the cast; a NaN passes through it,
// so the value must be a number.
int truncatedBucket(double value)
{
    return int(std::trunc(std::clamp(value, -1.0e6, 1.0e6)));
}

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

// Answers from a cached list of switches, so frequent callers such as the depth lane do not read
// the settings on every update. A key outside the five loaded below reads as off.
bool ShipWatch::marketLaneOn(const char* laneKey)
{
    const qint64 now = nowMs();
    // Zero means nothing has been read yet. The middle test covers a clock that was set back,
    // which would otherwise keep the old list alive until the time caught up.
    if (marketLanesReadMs_ == 0 || now < marketLanesReadMs_ || now - marketLanesReadMs_ >= kNarrationReloadHoldMs) {
        const SettingsBatch settings;
        // The master switch is folded into every entry, so callers need only the one answer. Both
        // settings count as on when they were never stored.
        const bool master = settings.value(QLatin1String(kNarrationEnabledKey), true).toBool();
        marketLanes_.clear();
        for (const char* key : {kNarrationDivergenceCalloutsKey, kNarrationLeadershipCalloutsKey,
                                kNarrationDragCalloutsKey, kNarrationCrossCalloutsKey, kNarrationImbalanceCalloutsKey})
            marketLanes_.emplace_back(key, master && settings.value(QLatin1String(key), true).toBool());
        marketLanesReadMs_ = now;
    }
    for (const auto& [key, on] : marketLanes_)
        if (key == laneKey)
            return on;
    return false;
}

// Last step of the five lanes here. An empty line is how the line builders say there is nothing to
// report, and it leaves before laneReady is asked.
void ShipWatch::sayMarketLine(const QString& lane, const QString& key, const QString& line, qint64 nowMs)
{
    if (line.isEmpty() || !laneReady(lane, key, nowMs))
        return;
    bool refused = false;
    // The text that comes back is what gets queued, not the line that went in; a refused line is
    // dropped.
    const QString said = honestyRail(line, &refused);
    if (!refused)
        queueNarration(lane, key, said);
}

// The switch is checked before the line is built because divergenceLine records a bucket. While
// the lane is off its memory stays untouched. The other lanes here keep the same order for the
// same reason.
void ShipWatch::onDivergence(const QString& indexRoot, const QString& indexName, double indexChange,
                             const QList<NarrationLeg>& legs)
{
    if (!marketLaneOn(kNarrationDivergenceCalloutsKey))
        return;
    const QString line = divergenceLine(indexRoot, indexName, indexChange, legs);
    sayMarketLine(QStringLiteral("divergence"), indexRoot.toUpper(), line, nowMs());
}

void ShipWatch::onLeadership(const QList<NarrationLeg>& legs)
{
    if (!marketLaneOn(kNarrationLeadershipCalloutsKey))
        return;
    const QString line = megacapLeaderLine(legs);
    sayMarketLine(QStringLiteral("leadership"), QLatin1String(kMegacapKey), line, nowMs());
}

void ShipWatch::onDrag(const QString& indexRoot, const QString& indexName, double indexChange,
                       const QList<NarrationLeg>& legs)
{
    if (!marketLaneOn(kNarrationDragCalloutsKey))
        return;
    const QString line = leadDragLine(indexRoot, indexName, indexChange, legs);
    sayMarketLine(QStringLiteral("drag"), indexRoot.toUpper(), line, nowMs());
}

void ShipWatch::onCrossMarket(const QString& symbol, const CrossMarketSnapshot& snapshot)
{
    if (!marketLaneOn(kNarrationCrossCalloutsKey))
        return;
    // One clock reading serves both the repeat hold in leadershipLine and the lane check, so the
    // two judge the same instant.
    const qint64 now = nowMs();
    sayMarketLine(QStringLiteral("cross"), symbol, leadershipLine(symbol, snapshot, now), now);
}

void ShipWatch::imbalanceLane(const QString& symbol, const DepthBook& book)
{
    if (!marketLaneOn(kNarrationImbalanceCalloutsKey))
        return;
    const qint64 now = nowMs();
    sayMarketLine(QStringLiteral("imbalance"), symbol.toUpper(), imbalanceLine(symbol, book), now);
}

// Speaks when a broad megacap move and the index point in opposite directions. It takes at least
// three legs, and one leg that is not finite voids the whole reading. Each test returns before the
// bucket is stored, so a rejected reading leaves the memory alone.
QString ShipWatch::divergenceLine(const QString& indexRoot, const QString& indexName, double indexChange,
                                  const QList<NarrationLeg>& legs)
{
    const qsizetype n = legs.size();
    if (n <= 2 || !std::isfinite(indexChange))
        return QString();
    double sum = 0.0;
    int ups = 0;
    int downs = 0;
    for (const NarrationLeg& leg : legs) {
        if (!std::isfinite(leg.value))
            return QString();
        sum += leg.value;
        ups += leg.value > 0.0 ? 1 : 0;
        downs += leg.value < 0.0 ? 1 : 0;
    }
    const double avg = sum / double(n);
    const double x = indexChange;
    // A flat leg counts for neither direction but still counts in n, so with five legs, two up and
    // three flat give 0.4 and fail.
    if (double(avg >= 0.0 ? ups : downs) / double(n) < kDivergenceBreadth)
        return QString();
    // Zero agrees with both directions. Past this test the average and the index have strictly
    // opposite signs, so the gap below is the sum of their sizes.
    if ((avg >= 0.0 && x >= 0.0) || (avg <= 0.0 && x <= 0.0))
        return QString();
    if (std::abs(avg) < kDivergenceBasketMin || std::abs(x) < kDivergenceIndexMin)
        return QString();
    const double gap = std::abs(avg - x);
    if (gap < kDivergenceGapMin)
        return QString();
    // Quarter-point steps: a gap of 0.8 gives bucket 3 and one of 1.1 gives 4. The smallest gap
    // that gets here gives 2, so the default 0 for an unknown index cannot match a real bucket.
    const int bucket = truncatedBucket(gap * 4.0);
    const QString key = indexRoot.toUpper();
    if (divergenceBuckets_.value(key, 0) == bucket)
        return QString();
    divergenceBuckets_.insert(key, bucket);
    // Multiplying by the sign lets one comparison find the strongest leg in the basket's
    // direction, whether that is the highest or the lowest value.
    const double w = avg >= 0.0 ? 1.0 : -1.0;
    const NarrationLeg* leader = nullptr;
    for (const NarrationLeg& leg : legs) {
        if (!leader || w * leg.value > w * leader->value)
            leader = &leg;
    }
    QString subject = QStringLiteral("the megacaps");
    double move = 0.0;
    if (leader && w * leader->value > 0.0) {
        subject = leader->name;
        move = w * leader->value;
    }
    return translate(QStringLiteral("%1 is %2 %3 percent and %4 is %5 %6. They are pulling apart. A turn could be setting up."))
        .arg(translate(subject), translate(avg >= 0.0 ? QStringLiteral("up") : QStringLiteral("down")), oneDecimal(move),
             translate(indexName), translate(x >= 0.0 ? QStringLiteral("up") : QStringLiteral("down")),
             oneDecimal(std::abs(x)));
}

// Picks the leg with the largest absolute value and speaks when it is clearly ahead of the second.
// Legs at 0.2, 0.5 and 0.9 give a best of 0.9, a runner-up of 0.5 and a lead of 0.4, which passes.
QString ShipWatch::megacapLeaderLine(const QList<NarrationLeg>& legs)
{
    if (legs.size() < 2)
        return QString();
    const NarrationLeg* leader = nullptr;
    double best = 0.0;
    double runnerUp = 0.0;
    for (const NarrationLeg& leg : legs) {
        if (!std::isfinite(leg.value))
            return QString();
        const double a = std::abs(leg.value);
        if (!leader || a > best) {
            // The dethroned leader becomes the runner-up. The first leg has nobody to dethrone, so
            // the runner-up stays at zero.
            runnerUp = leader ? best : runnerUp;
            leader = &leg;
            best = a;
        } else {
            runnerUp = std::max(runnerUp, a);
        }
    }
    if (!leader || leader->name.isEmpty() || best < kLeaderFlowMin || best - runnerUp < kLeaderLeadMin)
        return QString();
    const bool buying = leader->value >= 0.0;
    // The sign keeps buying and selling apart: 0.5 gives 2 and -0.5 gives -2. The strength floor
    // puts the size at 2 or more, so the stored default 0 always reads as new.
    const int bucket = truncatedBucket(best / kLeaderBucket) * (buying ? 1 : -1);
    const int stored = leaderBuckets_.value(leader->name, 0);
    leaderBuckets_.insert(leader->name, bucket);
    if (stored == bucket)
        return QString();
    return translate(buying ? QStringLiteral("%1 is leading the megacaps, buyers lifting the offer.")
                            : QStringLiteral("%1 is leading the megacaps lower, sellers hitting the bid."))
        .arg(leader->name);
}

// Names the leg that moves well beyond the index in the index's own direction. With the index at
// -0.8, the leader must be down at least 1.04 and be 0.4 beyond the next leg.
QString ShipWatch::leadDragLine(const QString& indexRoot, const QString& indexName, double indexChange,
                                const QList<NarrationLeg>& legs)
{
    if (!std::isfinite(indexChange))
        return QString();
    const QString key = indexRoot.toUpper();
    const double x = indexChange;
    // Half-point steps, cut toward zero: -0.8 gives -1 and -1.2 gives -2.
    const int bucket = truncatedBucket(2.0 * x);
    const auto held = dragBuckets_.constFind(key);
    // Bucket 0 is a real reading here, since 0.4 passes the index floor, so a missing entry has to
    // be told apart from a stored 0. The comparison must come before the insert, which overwrites
    // the held value.
    const bool same = held != dragBuckets_.cend() && *held == bucket;
    // Stored even when the index is too quiet to speak, so a move that fades and then returns to
    // its old bucket counts as new.
    dragBuckets_.insert(key, bucket);
    if (std::abs(x) < kDragIndexMin || same || legs.isEmpty())
        return QString();
    const bool down = x < 0.0;
    const NarrationLeg* leader = nullptr;
    double leaderV = 0.0;
    // With a single leg this stays at minus infinity and the lead test passes by itself.
    double runnerUp = -std::numeric_limits<double>::infinity();
    for (const NarrationLeg& leg : legs) {
        if (!std::isfinite(leg.value))
            return QString();
        // Turned so that larger means further in the index's direction; a leg against it goes
        // negative and cannot be named.
        const double v = down ? -leg.value : leg.value;
        if (!leader || v > leaderV) {
            if (leader)
                runnerUp = std::max(runnerUp, leaderV);
            leader = &leg;
            leaderV = v;
        } else {
            runnerUp = std::max(runnerUp, v);
        }
    }
    if (!leader || leader->name.isEmpty() || leaderV <= 0.0 || kDragShareOfIndex * std::abs(x) > leaderV
        || leaderV - runnerUp < kDragLeadMin)
        return QString();
    // Whole phrases: a language words the drag and the lead each its own way.
    const QString role =
        translate(down ? QStringLiteral("%1 is the drag,") : QStringLiteral("%1 is the lead,")).arg(leader->name);
    // One arg call fills all the places at once, so a percent sign with a digit inside a name is
    // not taken for another place marker.
    return translate(QStringLiteral("%1 %2 %3 percent. %4 %5 %6."))
        .arg(translate(indexName), translate(down ? QStringLiteral("down") : QStringLiteral("up")),
             oneDecimal(std::abs(x)), role, translate(down ? QStringLiteral("off") : QStringLiteral("up")),
             oneDecimal(leaderV));
}

QString ShipWatch::leadershipLine(const QString& symbol, const CrossMarketSnapshot& snapshot, qint64 nowMs)
{
    if (snapshot.kind == CrossMarketRead::None)
        return QString();
    const QString upper = symbol.toUpper();
    const QString own = crossMarketSpokenName(crossMarketSeedSymbol(upper));
    const QString other = crossMarketSpokenName(snapshot.partner);
    if (own.isEmpty() || other.isEmpty() || own == other)
        return QString();
    const bool leads = snapshot.kind == CrossMarketRead::Leader;
    // The key holds the partner and, for a leader, the direction. A change in either, or a switch
    // between leading and breaking away, speaks at once; the same key waits out the hold.
    const QString key = leads ? QStringLiteral("L:%1:%2").arg(snapshot.partner,
                                                              snapshot.partnerMove >= 0.0 ? QStringLiteral("+")
                                                                                          : QStringLiteral("-"))
                              : QStringLiteral("D:%1").arg(snapshot.partner);
    CrossMemory& memory = crossMemory_[upper];
    if (memory.lastKey == key && memory.lastMs != 0 && nowMs - memory.lastMs < kCrossRepeatMs)
        return QString();
    memory.lastKey = key;
    memory.lastMs = nowMs;
    if (leads) {
        const double move = std::isfinite(snapshot.partnerMove) ? std::min(std::abs(snapshot.partnerMove), kCrossMoveCap)
                                                                : 0.0;
        return translate(snapshot.partnerMove >= 0.0 ? QStringLiteral("%1 %2 up %3 percent %4 %5 %6")
                                                     : QStringLiteral("%1 %2 off %3 percent %4 %5 %6"))
            .arg(translate(other), translate(QStringLiteral("is leading,")), oneDecimal(move),
                 translate(QStringLiteral("in the last half hour.")), translate(own),
                 translate(QStringLiteral("is following it.")));
    }
    return translate(QStringLiteral("%1 %2 %3 %4 %5"))
        .arg(translate(own), translate(QStringLiteral("has come off")), translate(other),
             translate(QStringLiteral("over the last half hour.")), translate(QStringLiteral("It is moving on its own.")));
}

// Compares the summed size of the first six levels on each side. Bids of 130 against offers of 42
// give 3.09 and are spoken as three to one.
QString ShipWatch::imbalanceLine(const QString& symbol, const DepthBook& book)
{
    if (book.crossed || book.bids.size() < kImbalanceLevels || book.asks.size() < kImbalanceLevels)
        return QString();
    double bids = 0.0;
    double asks = 0.0;
    for (std::size_t i = 0; i < kImbalanceLevels; ++i) {
        bids += double(book.bids[i].size);
        asks += double(book.asks[i].size);
    }
    // Both sides need real size, so a nearly empty side cannot produce a huge ratio, and the
    // division below never meets a zero.
    if (bids < kImbalanceSideMin || asks < kImbalanceSideMin)
        return QString();
    const bool bidHeavy = bids >= asks;
    const double ratio = bidHeavy ? bids / asks : asks / bids;
    const QString upper = symbol.toUpper();
    const int whole = truncatedBucket(ratio);
    const int stored = imbalanceRatios_.value(upper, 0);
    // Ratios under the floor are stored too: after a fall from 3 to 2, a return to 3 is spoken
    // again.
    imbalanceRatios_.insert(upper, whole);
    if (ratio < kImbalanceRatioMin || whole == stored)
        return QString();
    const QString count = whole >= 1 && whole <= 10 ? QString::fromLatin1(kImbalanceCountWords[whole - 1])
                                                    : QStringLiteral("more than ten");
    return translate(QStringLiteral("%1, %2 outweigh %3, %4 to one."))
        .arg(translate(spokenSymbolName(upper)), translate(bidHeavy ? QStringLiteral("bids") : QStringLiteral("offers")),
             translate(bidHeavy ? QStringLiteral("offers") : QStringLiteral("bids")), count);
}

} // namespace veltrane
