// The system speech voice. On this platform the speech engine is espeak-ng, driven the way
// the Windows voice is: plain text, a volume and a rate per line, the end of each line
// reported from the engine's own thread and handed to the GUI thread.
#pragma once

#include "voice/TtsVoice.h"

#include <QString>

#include <memory>

namespace veltrane {

// What one line asks of the speech engine.
struct SapiSpeakRequest {
    int volume = 0;   // effective, 0..100 (tier 0 speaks 15 louder)
    int rate = 0;     // effective, -10..10
    bool purge = false;  // tier 0: drop what is queued first
    int flags = 0;    // async | xml, plus purge-before-speak for tier 0
    QString markup;   // "<volume level='…'/><rate absspeed='…'/>" and the escaped text
};
SapiSpeakRequest sapiSpeakRequest(const QString& text, int volume, int rate, int tier);
// Words per minute of the speech engine for an effective rate.
int sapiWordsPerMinute(int effectiveRate);

class SapiTtsVoice : public TtsVoice {
    Q_OBJECT
public:
    explicit SapiTtsVoice(QObject* parent = nullptr);
    ~SapiTtsVoice() override;

    bool speak(const QString& text, int tier) override;
    void stop() override;
    bool isAvailable(QString* reason) override;
    bool isSpeaking() const override { return pendingStreams > 0; }
    void poll() override { onSapiEvent(); }

    bool failed = false;
    QString failReason;
    int pendingStreams = 0;

    static constexpr char kHeadlessReason[] = "headless/harness run — speech voice never constructed";
    static constexpr char kWineReason[] =
        "SAPI speech is unavailable under Wine/CrossOver — the branded and neural voices are used instead";

    // Posted from the speech engine's thread when a line of this purge generation ended.
    Q_INVOKABLE void onStreamEnded(int generation);
    // Re-reads the speaking state; emits speechFinished once the engine fell quiet.
    Q_INVOKABLE void onSapiEvent();

private:
    bool ensureVoice(QString* reason);
    bool fail(const QString& text, QString* reason);

    bool ready_ = false;
    int generation_ = 0;
};

} // namespace veltrane
