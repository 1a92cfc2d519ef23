// The squawk box: spoken call-outs queued and read out one at a time. Until speech is
// built it keeps the lines it was asked to read back and the call-outs it was asked to make.
#pragma once

#include "ui/UiPrefs.h"

#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <cmath>

namespace veltrane {

// Tick size by futures root (0.25 for ES, MES, NQ, MNQ ...), dated contracts included;
// 0.25 for a symbol that is no listed future.
double futuresTickSize(const QString& symbol);

class SquawkEngine : public QObject {
    Q_OBJECT
public:
    static SquawkEngine& instance()
    {
        static SquawkEngine* engine = new SquawkEngine;
        return *engine;
    }

    // A short confirmation spoken at the next pump.
    void readBack(const QString& text) { readBacks_.append(text); }
    const QStringList& readBacks() const { return readBacks_; }

    // One queued call-out; a newer one under the same key replaces it in the real queue.
    struct Callout {
        QString key;
        int priority = 1;
        QString symbol;
        QString what;
        double level = 0.0;
        double price = 0.0;  // 0 or less: the symbol's last price
    };
    // An alert level broken, keyed "break:<symbol>".
    void announceAlertBreak(const QString& symbol, double level, double price)
    {
        callouts_.append(Callout{QStringLiteral("break:%1").arg(symbol), 1, symbol, {}, level, price});
    }
    // A scanner hit, keyed "hit:<symbol>:<what>".
    void announceHit(const QString& symbol, const QString& what)
    {
        callouts_.append(Callout{QStringLiteral("hit:%1:%2").arg(symbol, what), 1, symbol, what});
    }
    // A session mark spoken as it stands, keyed "session:<text>", second tier.
    void announceSessionMark(const QString& text)
    {
        callouts_.append(Callout{QStringLiteral("session:") + text, 2, {}, text});
    }
    // A mark of the trading day, keyed "session:<markId>", second tier; tells the
    // listeners of the mark whether or not anything is spoken.
    void announceSessionMark(const QString& markId, const QString& fallbackText)
    {
        callouts_.append(Callout{QStringLiteral("session:") + markId, 2, {}, fallbackText});
        emit sessionMarkReached(markId);
    }
    const QList<Callout>& callouts() const { return callouts_; }
    void clearCallouts()
    {
        callouts_.clear();
        tradeCallouts_.clear();
    }

    // -- trade call-outs --
    // Fills, flats, stop-outs, targets, rejects, alert read-backs and feed states, queued
    // first-tier; kept until speech is built. `kind` names the call ("fill", "flat",
    // "stop", "target", "reject", "alertset", "feed").
    struct TradeCallout {
        QString kind;
        QString key;
        QString symbol;
        int qty = 0;
        double price = 0.0;
        double tick = 0.0;
        bool flat = false;
        double ticksPerContract = 0.0;
        double currentPrice = 0.0;
        int state = 0;
        QString line;  // the text when it is fixed at queueing time
        friend bool operator==(const TradeCallout&, const TradeCallout&) = default;
    };
    // The side is not used; a tick not above 0 is taken from futuresTickSize.
    void announceFill(const QString& symbol, bool /*isBuy*/, int qty, double price, double tick)
    {
        TradeCallout call = tradeCall("fill", symbol.toUpper(), symbol);
        call.qty = qty;
        call.price = price;
        call.tick = tickOr(symbol, tick);
        queueTrade(call);
    }
    // "Flat — %1, %2." or "Scratched that one." under one tick either way.
    void announceFlat(const QString& symbol, double ticksPerContract)
    {
        TradeCallout call = tradeCall("flat", symbol.toUpper(), symbol);
        call.flat = true;
        call.ticksPerContract = ticksPerContract;
        queueTrade(call);
    }
    void announceStopHit(const QString& symbol, int qty, double price, double tick, bool flat, double ticksPerContract)
    {
        queueTrade(resultCall("stop", symbol, qty, price, tick, flat, ticksPerContract));
    }
    void announceTargetHit(const QString& symbol, int qty, double price, double tick, bool flat,
                           double ticksPerContract)
    {
        queueTrade(resultCall("target", symbol, qty, price, tick, flat, ticksPerContract));
    }
    // "Rejected — %1." with the symbol, or "Order rejected." without one.
    void announceReject(const QString& symbol)
    {
        TradeCallout call = tradeCall("reject", QStringLiteral("reject:") + symbol.toUpper(), symbol);
        call.line = symbol.isEmpty() ? QStringLiteral("Order rejected.")
                                     : QStringLiteral("Rejected — %1.").arg(symbol);
        queueTrade(call);
    }
    // A current price of 0 or less means the engine's own last price.
    void announceAlertSet(const QString& symbol, double level, double currentPrice)
    {
        TradeCallout call = tradeCall("alertset", QStringLiteral("alertset:%1").arg(symbol.toUpper()), symbol);
        call.price = level;
        call.currentPrice = currentPrice;
        queueTrade(call);
    }
    // State 0 connected, 1 dropped, 2 reconnected.
    void announceFeedState(const QString& spokenName, int state)
    {
        TradeCallout call = tradeCall("feed", QStringLiteral("feed:%1").arg(spokenName), spokenName);
        call.state = state;
        queueTrade(call);
    }
    const QList<TradeCallout>& tradeCallouts() const { return tradeCallouts_; }
    // (end of trade call-outs)

    // Drops every queued call-out and stops the voice (push-to-talk must not talk over it).
    void silence()
    {
        callouts_.clear();
        ++silences_;
    }
    int silences() const { return silences_; }
    // The master switch of queued call-outs.
    static constexpr char kEnabledKey[] = "squawk/enabled";
    // Off in minimal mode whatever the switch says.
    bool isEnabled()
    {
        if (!settingsLoaded())
            reloadSettings();
        return enabled_ && !minimalModeEnabled();
    }
    void setEnabled(bool on)
    {
        QSettings().setValue(QLatin1String(kEnabledKey), on);
        reloadSettings();
    }
    // Re-reads the squawk settings; switched off, nothing queued is left to speak.
    void reloadSettings()
    {
        enabled_ = QSettings().value(QLatin1String(kEnabledKey), true).toBool();
        if (!enabled_)
            silence();
        ++settingsReloads_;
    }
    bool settingsLoaded() const { return settingsReloads_ > 0; }
    int settingsReloads() const { return settingsReloads_; }

signals:
    void sessionMarkReached(const QString& mark);

private:
    SquawkEngine() = default;

    static double tickOr(const QString& symbol, double tick)
    {
        return std::isfinite(tick) && tick > 0 ? tick : futuresTickSize(symbol);
    }
    static TradeCallout tradeCall(const char* kind, const QString& key, const QString& symbol)
    {
        TradeCallout call;
        call.kind = QString::fromLatin1(kind);
        call.key = key;
        call.symbol = symbol;
        return call;
    }
    static TradeCallout resultCall(const char* kind, const QString& symbol, int qty, double price, double tick,
                                   bool flat, double ticksPerContract)
    {
        TradeCallout call = tradeCall(kind, symbol.toUpper(), symbol);
        call.qty = qty;
        call.price = price;
        call.tick = tickOr(symbol, tick);
        call.flat = flat;
        call.ticksPerContract = ticksPerContract;
        return call;
    }
    void queueTrade(const TradeCallout& call) { tradeCallouts_.append(call); }

    QStringList readBacks_;
    QList<Callout> callouts_;
    QList<TradeCallout> tradeCallouts_;
    int silences_ = 0;
    int settingsReloads_ = 0;
    bool enabled_ = true;
};

} // namespace veltrane
