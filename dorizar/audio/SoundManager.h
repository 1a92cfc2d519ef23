// The three fallback tones, kept whole in memory for the life of the process, and the
// master switch they obey.
#pragma once

#include "audio/SoundEvent.h"

#include <QByteArray>
#include <QObject>

namespace veltrane {

// A mono 44,100 Hz 16-bit WAV file: f1 Hz for ms, or f1 for the first half and f2 for
// the second when f2 > 0, with 200-sample fades at both ends.
QByteArray makeToneWav(double f1, double f2, int ms);

// The factory pack's file of one event: its tone gliding from toneHz1 to toneHz2 (or
// steady) for toneMs, in the same format.
QByteArray synthesizeToneWav(const SoundEventRow& row);

class SoundManager : public QObject {
    Q_OBJECT
public:
    static SoundManager& instance();

    // Stores "audio/enabled" as well.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }

    const QByteArray& toneA() const { return toneA_; }
    const QByteArray& toneB() const { return toneB_; }
    const QByteArray& toneC() const { return toneC_; }

private:
    SoundManager();

    const QByteArray toneA_;
    const QByteArray toneB_;
    const QByteArray toneC_;
    bool enabled_ = true;
};

} // namespace veltrane
