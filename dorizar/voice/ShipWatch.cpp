#include "voice/ShipWatch.h"

#include "services/Logger.h"

#include <QDateTime>

namespace veltrane {

namespace {

constexpr int kShipWatchTapeTickMs = 250;
constexpr int kShipWatchTapeEventsReserved = 64;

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
    if (followed.isEmpty() || !tapeListening() || symbol.compare(followed, Qt::CaseInsensitive) != 0)
        return;
    const qint64 now = nowMs();
    tapeLane_.onPrint(price, size, isBuy, timeUs, &tapeEvents_, now);
    lastTapePrintMs_ = now;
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
