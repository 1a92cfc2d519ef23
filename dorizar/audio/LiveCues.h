// Two cues raised from live inputs: "Price cross" when a print crosses one of a symbol's
// levels, and the session bell when the session clock passes an opening. Both raise their
// event through SoundEngine::play like every other cue; the play hook is there for tests.
#pragma once

#include "audio/SoundEvent.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace veltrane {

using SoundCuePlayer = std::function<bool(SoundEvent)>;

// A print on the other side of a level from the symbol's previous print raises
// `price_cross` once; more prints on that side stay quiet until the price crosses back. A
// level seen for the first time only takes the side of its first print, and a print at the
// level's own price keeps the side it had.
class PriceCrossCue {
public:
    explicit PriceCrossCue(SoundCuePlayer play = {});

    // One print against the symbol's levels as they stand now; true when it crossed one
    // (one cue however many it crossed). Unreadable or non-positive prices change nothing.
    bool onPrint(const QString& symbol, double price, const QList<double>& levels);

private:
    SoundCuePlayer play_;
    // Upper-cased symbol -> level price -> side of the last print (+1 above, -1 below).
    QHash<QString, QHash<double, int>> sides_;
};

// Rings `session_open` when the clock read at one tick is outside the session and at the
// next inside it: once per opening, and never for a start inside a session. A clock that
// went backwards only restarts the watch.
class SessionBellCue {
public:
    using Clock = std::function<int64_t()>;
    using OpenAt = std::function<bool(int64_t ms)>;

    SessionBellCue(Clock clock, OpenAt openAt, SoundCuePlayer play = {});

    // True when this tick rang the bell.
    bool tick();

private:
    Clock clock_;
    OpenAt openAt_;
    SoundCuePlayer play_;
    int64_t lastMs_ = -1;
};

} // namespace veltrane
