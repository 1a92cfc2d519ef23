// The hands-free wake word as the shell reaches it. Until detection is built it never
// wakes: applying the preferences arms it only when local recognition can run, and
// otherwise says why hands-free is off.
#pragma once

#include "services/Logger.h"
#include "voice/AsrEngine.h"

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QWidget>

namespace veltrane {

class WakeWord : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void setAsrEngine(AsrEngine* asr) { asr_ = asr; }
    void setAnchorWindow(QWidget* window) { anchor_ = window; }

    int preferenceApplications() const { return applications_; }
    // An armed ladder keeps the wake phrase off: a spoken word must never race a click order.
    bool isArmed() const { return armed_ && !ladderArmed_; }
    void setLadderArmed(bool armed) { ladderArmed_ = armed; }
    bool ladderArmed() const { return ladderArmed_; }
    // Whether a probe of its own runs, and the recognizer utterance that probe is.
    bool isProbing() const { return probing_; }
    int probeUtteranceId() const { return probeUtteranceId_; }
    // Until detection is built no turn is hands-free and no transcript is a probe's.
    bool isHandsFreeTurn() const { return false; }
    bool onProbeTranscript(const QString& /*text*/) { return false; }
    bool isSuspended() const { return suspended_; }
    void setSuspended(bool suspended)
    {
        if (suspended_ == suspended)
            return;
        suspended_ = suspended;
        if (suspended) {
            armed_ = false;
            probing_ = false;
        } else {
            applyPreferences();
        }
    }
    void resumeAfterHandoff() {}

public slots:
    // Arms or disarms the wake word according to the settings.
    void applyPreferences()
    {
        ++applications_;
        QSettings settings;
        armed_ = false;
        if (!settings.value(QStringLiteral("voice/wake_word_enabled"), false).toBool())
            return;
        QString reason;
        if (!settings.value(QStringLiteral("voice/enabled"), true).toBool())
            reason = QStringLiteral("voice commands are turned off");
        else if (settings.value(QStringLiteral("voice/engine"), QStringLiteral("local")).toString()
                 != QLatin1String("local"))
            reason = QStringLiteral("hands-free needs the local free-speech recognizer (Settings > Voice > Recognition)");
        else if (AsrEngine::isAvailable(&reason)) {
            armed_ = !suspended_;
            return;
        }
        logFormat(LogLevel::Info, "WakeWord: opted in but unavailable — {}", reason.toStdString());
        emit unavailable(reason);
    }

signals:
    void wakeDetected();
    void unavailable(const QString& reason);

private:
    QPointer<AsrEngine> asr_;
    QPointer<QWidget> anchor_;
    int applications_ = 0;
    bool armed_ = false;
    bool probing_ = false;
    int probeUtteranceId_ = -1;
    bool suspended_ = false;
    bool ladderArmed_ = false;
};

} // namespace veltrane
