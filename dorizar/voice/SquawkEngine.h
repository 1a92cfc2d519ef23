// The terminal's one speaker. Every call-out arrives as a request (kind, tier, key and a
// composer that words the line); the engine drops, merges, delays or speaks it, words it
// only when it speaks it, and starts the next line when the voice reports the end.
#pragma once

#include "voice/SpokenNumbers.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QTimer;

namespace veltrane {

class TtsVoice;
class VoiceModelSync;

// A finished line in the interface language: whole, else sentence by sentence when every
// sentence has a translation, else unchanged.
QString translateCalloutLine(const QString& line);

class SquawkEngine : public QObject {
    Q_OBJECT
public:
    enum Tier : int { P0 = 0, P1 = 1, P2 = 2 };
    enum CalloutKind : int {
        Fill = 0,
        StopHit = 1,
        TargetHit = 2,
        Flat = 3,
        Reject = 4,
        AlertBreak = 5,
        FeedState = 6,
        SessionMark = 7,
        AlertSet = 8,
        ShipWatch = 9,
        ReadBack = 10,
        Milestone = 11,
        Hit = 12,
    };
    static constexpr int kCalloutKindCount = 13;
    using Composer = std::function<QString()>;

    static constexpr char kEnabledKey[] = "squawk/enabled";
    static constexpr char kP0EnabledKey[] = "squawk/p0_enabled";
    static constexpr char kP1EnabledKey[] = "squawk/p1_enabled";
    static constexpr char kP2EnabledKey[] = "squawk/p2_enabled";
    static constexpr char kRateCapKey[] = "squawk/p1_rate_cap_ms";
    static constexpr char kDebounceKey[] = "squawk/p1_debounce_ms";
    static constexpr char kMaxAgeKey[] = "squawk/p1_max_age_ms";
    static constexpr char kCooldownScaleKey[] = "squawk/cooldown_scale";
    static constexpr char kVoiceKey[] = "squawk/voice";
    static constexpr char kVoiceRateKey[] = "squawk/voice_rate";
    static constexpr char kVoiceVolumeKey[] = "squawk/voice_volume";
    static constexpr char kVoiceMigratedKey[] = "squawk/voice_migrated_branded";

    // The one engine, made on first use and kept until the process ends.
    static SquawkEngine& instance();
    ~SquawkEngine() override;

    // -- announcements --
    void announceFill(const QString& symbol, bool isBuy, int quantity, double price, double tickSize);
    void announceStopHit(const QString& symbol, int quantity, double price, double tickSize, bool flat, double ticks);
    void announceTargetHit(const QString& symbol, int quantity, double price, double tickSize, bool flat,
                           double ticks);
    void announceFlat(const QString& symbol, double ticks);
    // "Order rejected." without a symbol.
    void announceReject(const QString& symbol);
    void announceAlertBreak(const QString& symbol, double level, double tickSize);
    // An empty label queues nothing; an empty symbol is a market-wide hit.
    void announceHit(const QString& symbol, const QString& label);
    // State 1 dropped, 2 reconnected, anything else connected.
    void announceFeedState(const QString& feedName, int state);
    void announceAlertSet(const QString& symbol, double level, bool above, double tickSize);
    void announceSessionMark(const QString& text);
    // Emits sessionMarkReached and logs the call-out whether or not anything is spoken.
    void announceSessionMark(const QString& markId, const QString& fallbackText);
    void announceMilestone(const QString& milestoneKey, const QString& line);
    void announceShipWatch(const QString& lane, const QString& symbol, const QString& text, Tier tier);
    // Says the line at once, past the queues and switches; false with a reason when it cannot.
    bool testSpeak(const QString& line, QString* reason);
    // A short confirmation for the next pump; a newer one replaces one not yet said.
    void readBack(const QString& line);

    // A variant line of the key, never the one said last time; empty without variants.
    QString pickLine(const QString& key);
    // The price in words, shortened to the part after a handle said for the symbol within
    // two minutes unless forceFull; the handle counts only once the line is spoken.
    QString spokenPriceBrief(const QString& symbol, double price, double tickSize, bool forceFull);

    // Drops everything queued and stops the voice.
    void silence();
    int pendingCount() const { return int(marketQueue_.size()); }
    int keyupClickCount() const { return keyupClickCount_; }
    qint64 lastSpokenAtMs() const { return lastSpokenAtMs_; }
    QString lastSpokenText() const { return lastSpokenText_; }
    int lastSpokenTier() const { return lastSpokenTier_; }
    int utteranceCount() const { return utteranceCount_; }

    // -- settings and voice --
    // Also takes the terminal's minimal mode, which gates every request: whoever switches
    // it reloads the squawk.
    void reloadSettings();
    bool settingsLoaded() const { return loaded_; }
    // Off in minimal mode whatever the switch says.
    bool isEnabled();
    void setEnabled(bool on);
    // Made on first use in the configured mode.
    TtsVoice* activeVoice();
    // Takes ownership; null drops the voice.
    void setVoice(TtsVoice* voice);
    QString voiceStatus();
    bool canSpeakBranded(const QString& line);
    QString voiceMode() const { return voiceMode_; }
    int rateCapMs() const { return rateCapMs_; }
    int debounceMs() const { return debounceMs_; }
    int maxAgeMs() const { return maxAgeMs_; }
    double cooldownScale() const { return cooldownScale_; }
    int voiceRate() const { return voiceRate_; }
    int voiceVolume() const { return voiceVolume_; }
    // Test seam: the system voice (espeak-ng) the engine and its branded voice fall back
    // to; an empty function restores that. Taken by a branded voice when it is made.
    void setSystemVoiceFactory(std::function<TtsVoice*()> make) { makeSystemVoice_ = std::move(make); }

    // The least time between two market call-outs of a kind, before scaling.
    static int kindCooldownMs(int kind);

    // Test seam: engine milliseconds from the test. While it is set the pump timer only
    // records when it is due, and the test fires it with runPumpTimer().
    void setClock(std::function<qint64()> nowMs);
    qint64 pumpDueAtMs() const { return pumpDueAtMs_; }
    void runPumpTimer();

public slots:
    void onModelReady();

signals:
    void sessionMarkReached(const QString& markId);

private:
    struct TradeCallout {
        int kind = Fill;
        QString key;
        Composer composer;
        qint64 dueAtMs = 0;
        qint64 touchedAtMs = 0;
    };
    struct QueuedCallout {
        int kind = 0;
        int tier = P1;
        QString key;
        Composer composer;
        qint64 enqueuedAtMs = 0;
    };
    struct SpokenHandle {
        qint64 handle = -1;
        qint64 atMs = -1;
    };
    struct PendingHandle {
        QString symbol;
        qint64 handle = -1;
        qint64 atMs = -1;
        bool valid = false;
    };

    explicit SquawkEngine(QObject* parent = nullptr);

    qint64 nowMs() const;
    void loadIfNeeded();
    void enqueue(int kind, int tier, const QString& key, Composer composer);
    void enqueueTrade(int kind, const QString& key, Composer composer);
    void schedulePump(qint64 ms);
    void stopPumpTimer();
    void pump();
    bool pumpReadBack();
    bool pumpTradeQueue();
    void pumpMarketQueue();
    bool holdWhileSpeaking();
    void rearmAfterTrade();
    void speakNow(int tier, Composer composer, int kind);
    void playKeyupClick();
    void refreshKeyupCue();
    TtsVoice* availableVoiceOrFallback(QString* reason = nullptr);
    // An engine-made branded voice that cannot speak gives way to the system voice.
    TtsVoice* installSystemVoice();
    void onSpeechFinished();
    QString tickedSymbol(const QString& upper, double tickSize) const;

    TtsVoice* voice_ = nullptr;
    bool voiceAutoCreated_ = false;
    std::function<TtsVoice*()> makeSystemVoice_;
    VoiceModelSync* modelSync_ = nullptr;

    QList<TradeCallout> tradeQueue_;
    QList<QueuedCallout> marketQueue_;
    QString pendingReadBack_;
    QTimer* pumpTimer_ = nullptr;
    qint64 pumpDueAtMs_ = -1;
    QElapsedTimer clock_;
    std::function<qint64()> clockSeam_;

    bool tradeInFlight_ = false;
    qint64 lastTradeEndMs_ = -1;
    qint64 lastMarketSpeakMs_ = -1;
    std::array<qint64, kCalloutKindCount> lastSpokenByKind_{};
    int fillCount_ = 0;
    QHash<QString, SpokenHandle> handleMemory_;
    PendingHandle pendingHandle_;
    QHash<QString, int> lastVariant_;

    bool loaded_ = false;
    bool enabled_ = false;
    bool minimalMode_ = false;
    std::array<bool, 3> tierEnabled_{true, true, true};
    int rateCapMs_ = 2500;
    int debounceMs_ = 220;
    int maxAgeMs_ = 10000;
    double cooldownScale_ = 1.0;
    QString voiceMode_ = QStringLiteral("auto");
    int voiceRate_ = 0;
    int voiceVolume_ = 85;

    QString keyupCuePath_;
    bool keyupClickShort_ = false;
    int utteranceCount_ = 0;
    int keyupClickCount_ = 0;
    QString lastSpokenText_;
    qint64 lastSpokenAtMs_ = 0;
    int lastSpokenTier_ = -1;
};

} // namespace veltrane
