// The speech voice interface every call-out voice honours, and the helper-process path
// rule shared by the voice helpers.
#pragma once

#include "voice/HelperPaths.h"

#include <QObject>
#include <QString>

namespace veltrane {

// One speaking voice; every member runs on the GUI thread and returns at once.
class TtsVoice : public QObject {
    Q_OBJECT
public:
    explicit TtsVoice(QObject* parent = nullptr) : QObject(parent) {}

    // Tier 0 interrupts whatever is queued or playing; true means speechFinished follows.
    virtual bool speak(const QString& text, int tier) = 0;
    // Stops at once and drops everything queued; no speechFinished follows.
    virtual void stop() = 0;
    // When false and reason is given, it gets one line saying why.
    virtual bool isAvailable(QString* reason) = 0;
    virtual bool isSpeaking() const = 0;
    // Lets a voice that cannot rely on notifications alone refresh its speaking state.
    virtual void poll() = 0;
    // Applied from the next line; each voice clamps where it uses them.
    virtual void setRateVolume(int newRate, int newVolume)
    {
        rate = newRate;
        volume = newVolume;
    }

    int rate = 0;     // -10 slowest .. 10 fastest
    int volume = 85;  // 0..100

signals:
    // Everything the voice accepted has been said.
    void speechFinished();
};


// "&", then "<", then ">" escaped; quotes and apostrophes stay as they are.
QString xmlEscapeForSapi(const QString& text);

} // namespace veltrane
