#pragma once

// A voice that records what it is asked to say and ends a line when the test says so,
// and a rig that drives the squawk engine on a test clock.

#include "audio/SoundEngine.h"
#include "voice/SquawkEngine.h"
#include "voice/TtsVoice.h"

#include "SilentWav.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace veltrane::testing_support {

class RecordingTtsVoice : public TtsVoice {
public:
    struct Line {
        QString text;
        int tier = 0;
        qint64 atMs = 0;
    };

    bool speak(const QString& text, int tier) override
    {
        if (!accepts)
            return false;
        lines.append(Line{text, tier, clock ? clock() : 0});
        speaking = true;
        return true;
    }
    void stop() override
    {
        ++stops;
        speaking = false;
    }
    bool isAvailable(QString* why) override
    {
        if (!available && why)
            *why = reason;
        return available;
    }
    bool isSpeaking() const override { return speaking; }
    void poll() override {}

    // The cue that the line being said has ended.
    void finish()
    {
        if (!speaking)
            return;
        speaking = false;
        emit speechFinished();
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Line& line : lines)
            out.append(line.text);
        return out;
    }

    QList<Line> lines;
    bool accepts = true;
    bool available = true;
    QString reason;
    bool speaking = false;
    int stops = 0;
    std::function<qint64()> clock;
};

// A fill line opens with one of its two acknowledgements.
inline bool isFillCallout(const QString& line)
{
    return line.startsWith(QLatin1String("Clean fill.")) || line.startsWith(QLatin1String("Size is on."));
}

// Installs a recording voice and a test clock. Each rig starts far after the last one, so
// cooldowns and handles of earlier tests have long passed.
class SquawkTestRig {
public:
    SquawkTestRig() : engine(SquawkEngine::instance())
    {
        SoundEngine& sound = SoundEngine::instance();
        if (sound.isMuted())
            sound.setMuted(false);
        clockMs() += 100'000'000;
        start = clockMs();
        engine.setClock([] { return clockMs(); });
        engine.silence();
        voice = new RecordingTtsVoice;
        voice->clock = [] { return clockMs(); };
        engine.setVoice(voice);
        engine.reloadSettings();
    }
    ~SquawkTestRig()
    {
        engine.silence();
        engine.setVoice(nullptr);
    }
    SquawkTestRig(const SquawkTestRig&) = delete;
    SquawkTestRig& operator=(const SquawkTestRig&) = delete;

    static qint64& clockMs()
    {
        static qint64 now = 1'000'000;
        return now;
    }
    qint64 now() const { return clockMs() - start; }

    // Runs every pump that falls due up to `ms` after the rig started.
    void runUntil(qint64 ms)
    {
        const qint64 until = start + ms;
        for (int guard = 0; guard < 1000; ++guard) {
            const qint64 due = engine.pumpDueAtMs();
            if (due < 0 || due > until)
                break;
            clockMs() = std::max(clockMs(), due);
            engine.runPumpTimer();
        }
        clockMs() = std::max(clockMs(), until);
    }
    // Says everything queued, ending each line as soon as it is given to the voice.
    QStringList drain()
    {
        const qsizetype before = voice->lines.size();
        for (int guard = 0; guard < 1000; ++guard) {
            if (voice->speaking) {
                voice->finish();
                continue;
            }
            const qint64 due = engine.pumpDueAtMs();
            if (due < 0)
                break;
            clockMs() = std::max(clockMs(), due);
            engine.runPumpTimer();
        }
        return voice->texts().mid(before);
    }

    SquawkEngine& engine;
    RecordingTtsVoice* voice = nullptr;
    qint64 start = 0;
};

} // namespace veltrane::testing_support
