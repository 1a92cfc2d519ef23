#pragma once

// VELTRANE_SQUAWKTEST: the spoken call-outs inside the real process, with the squawk
// engine's voice replaced by a recording one: wording of prices and ticks, tiers, queueing,
// timing, key-up click, ducking, switches, the voices' headless refusal and sound chain,
// the speech helper's pipe (when installed), voice choice, read-backs, day arc, milestones
// and level hits.

#include "voice/TtsVoice.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>

class QCoreApplication;

namespace veltrane {

// A voice that speaks nothing and records what it was asked to say. It never finishes by
// itself: the mode ends a line with finish().
class FakeVoice : public TtsVoice {
public:
    struct Utterance {
        QString text;
        int tier = 0;
        bool preempted = false;
    };

    bool speak(const QString& text, int tier) override;
    void stop() override;
    bool isAvailable(QString*) override { return true; }
    bool isSpeaking() const override { return speaking; }
    void poll() override {}
    void setRateVolume(int newRate, int newVolume) override;

    // Clears the speaking flag and tells the engine the line is over.
    void finish();

    QList<Utterance> utterances;
    int stops = 0;
    bool speaking = false;
    int refuseNext = 0;
};

// One frame of the speech helper's pipe: a 16-byte little-endian header (magic "SQWK",
// type, id, payload length) and the payload.
struct HelperFrame {
    int32_t type = 0;
    int32_t id = 0;
    QByteArray payload;
};
enum class HelperFrameRead { Incomplete, Complete, Refused };
// Takes the first whole frame off the front of `buffer`. A wrong magic, or a length above
// the pipe's payload bound (a negative one reads as huge), is refused before anything is
// allocated for it.
HelperFrameRead takeHelperFrame(QByteArray& buffer, HelperFrame* frame);

// A value other than "1" names the report file. Returns the failure count; 1 when no
// scratch folder could be made.
int runSquawkTestMode(QCoreApplication* app, const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
