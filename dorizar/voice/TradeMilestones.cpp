/*
 * Turns closed trades and the cash-close mark into short spoken lines. A trade id goes through the
 * loader to evaluate, which folds the trade into the tally of its day and returns at most one key;
 * announce then looks up the line, applies a cool-down and hands it to the squawk engine. Two
 * memories hold back repeats: the day's fired set, which a trade of another date clears, and the
 * last-spoken times, which live until reset.
 */
#include "voice/TradeMilestones.h"

#include "services/SettingsBehind.h"
#include "voice/SquawkEngine.h"

#include <QSettings>

#include <cmath>

namespace veltrane {

namespace {

struct MilestoneText {
    const char* key;
    const char* line;
};

// milestoneKeys and allMilestoneLines both walk this table, so their entries pair up by index. A
// key without a row here is dropped by announce without a sound.
constexpr MilestoneText kMilestoneTexts[] = {
    {"mile_one_r", "That's one R."},
    {"mile_two_r", "Two R on that one."},
    {"mile_three_r", "Three R. Clean trade."},
    {"mile_green_day", "You're green on the day."},
    {"mile_back_to_even", "Back to even."},
    {"mile_new_high", "New equity high on the session."},
    {"mile_recovered", "You've dug out of the drawdown."},
    {"mile_first_win", "First green trade of the day."},
    {"mile_streak_three", "That's three winners in a row."},
    {"mile_scratch_day", "Flat day. No harm done."},
    {"mile_target_run", "Full target run. Nicely done."},
    {"mile_stopped_small", "Stopped for a small one. Move on."},
};
// The R, target and stop milestones are absent, so they may recur on later trades of the day and
// are held back by the cool-down alone.
constexpr const char* kMilestonesOncePerDay[] = {"mile_recovered",    "mile_back_to_even", "mile_green_day",
                                                 "mile_streak_three", "mile_first_win",    "mile_new_high",
                                                 "mile_scratch_day"};
constexpr char kMilestoneCashCloseMark[] = "POST";
constexpr char kMilestoneCooldownScaleKey[] = "squawk/cooldown_scale";

bool scratchDay(const MilestoneDay& day)
{
    // A net of 30 on a gross of 400 is flat, as the limit is 40; a net of -50 is not. The gross
    // test keeps out a day made only of zero-net trades.
    return day.trades >= 2 && day.gross > 0.0 && std::abs(day.net) <= 0.1 * day.gross;
}

} // namespace

QString milestoneLine(const QString& key)
{
    for (const MilestoneText& text : kMilestoneTexts) {
        if (key == QLatin1String(text.key))
            return QString::fromUtf8(text.line);
    }
    return QString();
}

QStringList milestoneKeys()
{
    QStringList keys;
    for (const MilestoneText& text : kMilestoneTexts)
        keys.append(QLatin1String(text.key));
    return keys;
}

QStringList allMilestoneLines()
{
    QStringList lines;
    for (const MilestoneText& text : kMilestoneTexts)
        lines.append(QString::fromUtf8(text.line));
    return lines;
}

TradeMilestones& TradeMilestones::instance()
{
    static TradeMilestones milestones;
    return milestones;
}

TradeMilestones::TradeMilestones()
{
    clock_.start();
}

bool TradeMilestones::isCountedAccount(const QString& account)
{
    return account.compare(QLatin1String("SIM"), Qt::CaseInsensitive) != 0
           && account.compare(QLatin1String("IMPORT"), Qt::CaseInsensitive) != 0;
}

bool TradeMilestones::isOncePerDay(const QString& key)
{
    return std::any_of(std::begin(kMilestonesOncePerDay), std::end(kMilestonesOncePerDay),
                       [&key](const char* daily) { return key == QLatin1String(daily); });
}

QString TradeMilestones::evaluate(const MilestoneTrade& trade, MilestoneDay& day)
{
    if (!trade.date.isValid())
        return QString();
    // Any other date starts a fresh tally, an earlier one too, and forgets what was already fired.
    if (trade.date != day.date)
        day = MilestoneDay{};
    day.date = trade.date;
    // The rules below compare the day before and after this trade, so these are read before the
    // tally changes. Peak and trough both start at 0, so the peak is never negative and the trough
    // never positive.
    const double netBefore = day.net;
    const double peakBefore = day.peak;
    const double troughBefore = day.trough;
    const bool win = trade.net > 0.0;
    const bool loss = trade.net < 0.0;
    ++day.trades;
    day.net += trade.net;
    day.gross += std::abs(trade.net);
    // A trade with a net of exactly 0 counts as a trade but neither extends nor ends the streak.
    if (win) {
        ++day.wins;
        ++day.streak;
    } else if (loss) {
        day.streak = 0;
    }
    day.peak = std::max(day.peak, day.net);
    day.trough = std::min(day.trough, day.net);
    const double after = day.net;

    // Each condition belongs to the key at the same index in keys, so both lists must change
    // together. With a trough of -500 and a net of -200, a win of 160 leaves -40, inside the band
    // of 50: back to even. A win of 300 leaves 100, above the band: green day.
    const bool conditions[] = {
        peakBefore > 0.0 && after > peakBefore && netBefore < peakBefore - 0.5 * peakBefore,
        netBefore < 0.0 && after > netBefore && std::abs(after) <= 0.1 * std::abs(troughBefore),
        netBefore < 0.0 && after > 0.0 && after > 0.1 * std::abs(troughBefore),
        win && trade.hasR && trade.rMultiple >= 3.0,
        win && trade.hasR && trade.rMultiple >= 2.0 && trade.rMultiple < 3.0,
        win && trade.hasR && trade.rMultiple >= 1.0 && trade.rMultiple < 2.0,
        win && trade.hasTarget && trade.direction != 0 && trade.exitPrice > 0.0
            && (trade.direction > 0 ? trade.exitPrice >= trade.target : trade.exitPrice <= trade.target),
        loss && trade.hasStop && trade.hasR && 1.1 * trade.risk >= std::abs(trade.net),
        win && day.streak >= 3,
        win && day.wins == 1,
        peakBefore > 0.0 && after > peakBefore && day.trades >= 3,
    };
    static const char* const keys[] = {"mile_recovered", "mile_back_to_even", "mile_green_day",   "mile_three_r",
                                       "mile_two_r",     "mile_one_r",        "mile_target_run", "mile_stopped_small",
                                       "mile_streak_three", "mile_first_win", "mile_new_high"};
    QStringList hits;
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        const QString key = QLatin1String(keys[i]);
        if (conditions[i] && !(isOncePerDay(key) && day.fired.contains(key)))
            hits.append(key);
    }
    // Every hit is marked, not just the one returned. A first win that makes 2.5 R returns
    // "mile_two_r", yet "mile_first_win" is used up for the day as well.
    for (const QString& key : std::as_const(hits)) {
        if (isOncePerDay(key))
            day.fired.insert(key);
    }
    return hits.isEmpty() ? QString() : hits.first();
}

void TradeMilestones::onTradeClosed(qint64 id)
{
    if (!loader_)
        return;
    const std::optional<ClosedTrade> closed = loader_(id);
    // Trades turned away here never reach evaluate, so they leave the tally and the streak as they
    // were.
    if (!closed || !isCountedAccount(closed->account) || closed->closeMs <= 0)
        return;
    announce(evaluate(closed->trade, day_));
}

QString TradeMilestones::scratchDayLine(MilestoneDay& day)
{
    const QString key = QStringLiteral("mile_scratch_day");
    if (day.fired.contains(key) || !scratchDay(day))
        return QString();
    day.fired.insert(key);
    return key;
}

void TradeMilestones::onSessionMark(const QString& markId)
{
    if (markId != QLatin1String(kMilestoneCashCloseMark))
        return;
    announce(scratchDayLine(day_));
}

void TradeMilestones::announce(const QString& key)
{
    if (key.isEmpty())
        return;
    const QString line = milestoneLine(key);
    if (line.isEmpty())
        return;
    const qint64 now = clock_.elapsed();
    bool ok = false;
    double scale = settingValue(QLatin1String(kMilestoneCooldownScaleKey), 1.0).toDouble(&ok);
    // A setting that is no number, not finite or negative counts as 1. A scale of 0.5 gives 300000
    // ms, and 0 switches the cool-down off.
    if (!ok || !std::isfinite(scale) || scale < 0.0)
        scale = 1.0;
    const auto cooldown = qint64(scale * double(kMilestoneCooldownMs));
    if (const auto last = lastSpoken_.constFind(key); last != lastSpoken_.cend() && now - *last < cooldown)
        return;
    // Reached only when the line is spoken, so a suppressed repeat does not lengthen the wait.
    lastSpoken_.insert(key, now);
    lastKey_ = key;
    SquawkEngine::instance().announceMilestone(key, line);
}

void TradeMilestones::reset()
{
    // The loader, the attached flag and the running clock survive a reset.
    day_ = MilestoneDay{};
    lastSpoken_.clear();
    lastKey_.clear();
}

} // namespace veltrane
