#include "audio/LiveCues.h"

#include "audio/SoundEngine.h"

#include <cmath>
#include <utility>

namespace veltrane {
namespace {

SoundCuePlayer engineCuePlayer(SoundCuePlayer play)
{
    if (play)
        return play;
    return [](SoundEvent event) { return SoundEngine::instance().play(event); };
}

} // namespace

PriceCrossCue::PriceCrossCue(SoundCuePlayer play) : play_(engineCuePlayer(std::move(play))) {}

bool PriceCrossCue::onPrint(const QString& symbol, double price, const QList<double>& levels)
{
    if (!std::isfinite(price) || price <= 0.0)
        return false;
    const QString key = symbol.toUpper();
    const QHash<double, int> before = sides_.value(key);
    QHash<double, int> after;
    bool crossed = false;
    for (const double level : levels) {
        if (!std::isfinite(level) || level <= 0.0 || after.contains(level))
            continue;
        const int was = before.value(level, 0);
        const int side = price > level ? 1 : price < level ? -1 : was;
        crossed = crossed || (was != 0 && side != was);
        after.insert(level, side);
    }
    // Levels gone from the list are forgotten: one drawn there again starts afresh.
    if (after.isEmpty())
        sides_.remove(key);
    else
        sides_.insert(key, std::move(after));
    if (crossed)
        play_(SoundEvent::price_cross);
    return crossed;
}

SessionBellCue::SessionBellCue(Clock clock, OpenAt openAt, SoundCuePlayer play)
    : clock_(std::move(clock)), openAt_(std::move(openAt)), play_(engineCuePlayer(std::move(play)))
{
}

bool SessionBellCue::tick()
{
    const int64_t now = clock_();
    const int64_t last = lastMs_;
    lastMs_ = now;
    // Both instants are judged by the rule as it stands now, so a change of the clock's
    // market (cash to futures) is no opening.
    if (last < 0 || now <= last || openAt_(last) || !openAt_(now))
        return false;
    play_(SoundEvent::session_open);
    return true;
}

} // namespace veltrane
