// Hands-free listening for "Hey Veltrane": a microphone of its own, an energy gate that picks
// short bursts of speech out of the 100 ms chunks, and rationed probes of those bursts to the
// local recognizer. A probe's transcript is claimed by its utterance id so that it never
// reaches the command router.
#pragma once

#include "voice/AsrEngine.h"
#include "voice/WakeWordIndicator.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

namespace veltrane {

class VoiceCapture;

inline constexpr char kWakeWordEnabledKey[] = "voice/wake_word_enabled";
inline constexpr int kWakeProbeBudgetPerMinute = 10;
inline constexpr qint64 kWakeProbeSpacingMs = 1200;

struct WakeWordCost {
    qint64 chunks = 0;
    qint64 gateNs = 0;
    qint64 armedMs = 0;
    int probesSent = 0;
    int probesReturned = 0;
    int wakes = 0;
    int refusedByBudget = 0;
    int refusedWhileDictating = 0;
    qint64 totalReturnMs = 0;
    qint64 maxReturnMs = 0;
};

// The energy gate's state: the recent chunks, the noise floor and the burst in progress.
// Kept apart from the wake word so that it can be fed without a microphone.
struct WakeWordGate {
    QList<QByteArray> ring;
    QList<int> ringDurations;
    int ringMs = 0;
    float noiseFloor = 0.0f;
    bool inSpeech = false;
    int speechMs = 0;
    int segmentChunks = 0;
    int silenceRunMs = 0;
    bool rejectBurst = false;

    void clearRing();
    // Arming starts from an empty ring and no floor.
    void reset();
    float threshold() const;
    // One chunk of f32 mono 16 kHz samples; returns the chunk count of a probe candidate
    // the chunk ends, else 0.
    int feed(const QByteArray& floatPcm);
};

// Levenshtein distance over UTF-16 code units.
int editDistance(const QString& a, const QString& b);
// A greeting word followed by the product name, as the recognizer may write it.
bool matchesWakePhrase(const QString& transcript, QString* heard = nullptr);

class WakeWord : public QObject {
    Q_OBJECT
public:
    explicit WakeWord(QObject* parent = nullptr);
    WakeWord(AsrEngine* asr, QObject* parent);
    ~WakeWord() override;

    static QString defaultPhrase() { return QStringLiteral("Hey Veltrane"); }
    static QString costReportText(const WakeWordCost& c);

    // The shell passes its recognizer once it exists.
    void setAsrEngine(AsrEngine* asr);
    void setAnchorWindow(QWidget* window) { anchorWindow = window; }

    bool onProbeTranscript(const QString& text);
    void cancelProbe();
    bool isHandsFreeTurn() const { return handsFreeTurn; }

    bool isArmed() const { return armed; }
    bool isMicLive() const { return micLive; }
    bool isSuspended() const { return suspended; }
    bool ladderArmed() const { return ladderArmed_; }
    bool isProbing() const { return probing; }
    bool isProbeClaimed() const { return probeClaimed; }
    int probeUtteranceId() const { return probeUtteranceId_; }
    const WakeWordCost& costFigures() const { return cost; }
    const WakeWordGate& gateState() const { return gate; }
    WakeWordIndicator* indicatorWindow() const { return indicator.data(); }
    // How often the shell applied the preferences.
    int preferenceApplications() const { return applications; }

    // Wall time in ms since the epoch; tests step it instead of waiting out the spacing.
    void setNowFunction(std::function<qint64()> now) { nowMs = std::move(now); }

public slots:
    void applyPreferences();
    bool arm();
    void disarm();
    void setSuspended(bool suspended);
    void setLadderArmed(bool ladderArmed);
    void resumeAfterHandoff();
    void reportCost();
    // The gate, for every chunk of the wake word's own capture.
    void onCaptureChunk(const QByteArray& floatPcm);

signals:
    void wakeDetected();
    void micLiveChanged(bool live);
    void unavailable(const QString& why);

private:
    bool isAvailable(QString* reason) const;
    void tryProbe(int chunks);
    bool sendProbe(int chunks);
    void onCaptureError(const QString& reason);
    void setMicLive(bool live);
    void onKillRequested();
    void onProbeTimeout();
    WakeWordCost runningCost() const;
    void logCost();

    QPointer<AsrEngine> asrEngine;
    VoiceCapture* capture = nullptr;
    QPointer<WakeWordIndicator> indicator;
    QPointer<QWidget> anchorWindow;
    QTimer probeTimeoutTimer;
    QTimer handoffTimer;
    QTimer cooldownTimer;
    QTimer costTimer;
    bool armed = false;
    bool micLive = false;
    bool suspended = false;
    bool ladderArmed_ = false;
    bool handsFreeTurn = false;
    bool probing = false;
    bool probeClaimed = false;
    int probeUtteranceId_ = 0;
    int lastClosedUtteranceId = 0;
    bool holdingLogged = false;
    WakeWordGate gate;
    qint64 lastProbeAtMs = 0;
    QList<qint64> probeTimes;
    QElapsedTimer armedClock;
    QElapsedTimer probeClock;
    WakeWordCost cost;
    std::array<int, 4> lastLoggedCost{};
    std::function<qint64()> nowMs;
    int applications = 0;
    QMetaObject::Connection asrFinalConnection;
    QMetaObject::Connection asrFailedConnection;
};

} // namespace veltrane
