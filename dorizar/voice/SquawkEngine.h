// The squawk box: spoken call-outs queued and read out one at a time. Until speech is
// built it keeps the lines it was asked to read back and the call-outs it was asked to make.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace veltrane {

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
    const QList<Callout>& callouts() const { return callouts_; }
    void clearCallouts() { callouts_.clear(); }

    // Drops every queued call-out and stops the voice (push-to-talk must not talk over it).
    void silence()
    {
        callouts_.clear();
        ++silences_;
    }
    int silences() const { return silences_; }
    // Re-reads the squawk settings; until speech is built it only counts the calls.
    void reloadSettings() { ++settingsReloads_; }
    int settingsReloads() const { return settingsReloads_; }

signals:
    void sessionMarkReached(const QString& mark);

private:
    SquawkEngine() = default;

    QStringList readBacks_;
    QList<Callout> callouts_;
    int silences_ = 0;
    int settingsReloads_ = 0;
};

} // namespace veltrane
