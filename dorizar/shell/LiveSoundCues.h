// Connects the two live cues of the sound engine to what raises them in the running
// terminal: every streamed print is checked against the trader's plain chart levels of its
// symbol (the plain levels the level-touch engine tracks, muted ones left out), and the
// session clock of the status strip is watched for an opening.
#pragma once

#include "audio/LiveCues.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QTimer;

namespace veltrane {

class TradeBus;
struct TradeTick;

// Whether the session of the clock the strip shows is open at `ms`, by the catalogue's
// session of the symbol: always for crypto, the futures clock for a future, the cash clock
// (pre-market to after-hours) for anything else.
bool liveCueSessionOpenAt(int64_t ms, const QString& clockSymbol);

class LiveSoundCues : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<int64_t()>;
    using ClockSymbol = std::function<QString()>;

    static constexpr int kBellTickMs = 1000;

    // `prints` may be null (no stream yet). The bell is watched on a timer of its own.
    LiveSoundCues(QObject* parent, TradeBus* prints, Clock clock, ClockSymbol clockSymbol, SoundCuePlayer play = {});

    void onPrints(const QList<TradeTick>& batch);
    // One look at the session clock; true when it rang.
    bool tickSessionBell() { return bell_.tick(); }

    // The prices of the symbol's levels a print may cross.
    static QList<double> crossLevelsOf(const QString& symbol);

private:
    PriceCrossCue priceCross_;
    SessionBellCue bell_;
    QTimer* bellTimer_ = nullptr;
};

} // namespace veltrane
