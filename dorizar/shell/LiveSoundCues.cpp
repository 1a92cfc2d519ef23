#include "shell/LiveSoundCues.h"

#include "journal/LevelTouchEngine.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "voice/InstrumentHours.h"

#include <QTimer>

#include <utility>

namespace veltrane {

bool liveCueSessionOpenAt(int64_t ms, const QString& clockSymbol)
{
    // The instrument's session as the catalogue gives it, as the strip's chip reads it: a
    // perpetual never closes (its cues were held back every night as a stock's).
    const int64_t sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return instrumentTradesAt(clockSymbol, sec);
}

LiveSoundCues::LiveSoundCues(QObject* parent, TradeBus* prints, Clock clock, ClockSymbol clockSymbol,
                             SoundCuePlayer play)
    : QObject(parent),
      priceCross_(play),
      bell_(std::move(clock),
            [symbol = std::move(clockSymbol)](int64_t ms) { return liveCueSessionOpenAt(ms, symbol ? symbol() : QString()); },
            play)
{
    setObjectName(QStringLiteral("live-sound-cues"));
    if (prints)
        connect(prints, &TradeBus::tradesReceived, this, &LiveSoundCues::onPrints, Qt::QueuedConnection);
    bellTimer_ = new QTimer(this);
    bellTimer_->setInterval(kBellTickMs);
    connect(bellTimer_, &QTimer::timeout, this, [this] { bell_.tick(); });
    bell_.tick();  // the first look only notes where the clock stands
    bellTimer_->start();
}

QList<double> LiveSoundCues::crossLevelsOf(const QString& symbol)
{
    QList<double> prices;
    const LevelTouchEngine::SymbolState* state = LevelTouchEngine::instance().stateOf(symbol);
    if (!state)
        return prices;
    for (auto it = state->classifiers.cbegin(); it != state->classifiers.cend(); ++it) {
        const LevelObject& level = it->level;
        if (level.kind == LevelObject::kPlainLevel && !level.muted && level.price1 > 0)
            prices.append(level.price1);
    }
    return prices;
}

void LiveSoundCues::onPrints(const QList<TradeTick>& batch)
{
    for (const TradeTick& print : batch) {
        if (print.readable())
            priceCross_.onPrint(print.symbol, print.price, crossLevelsOf(print.symbol));
    }
}

} // namespace veltrane
