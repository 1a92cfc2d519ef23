// Plays one short in-memory WAV file asynchronously: the fallback tones that must be
// heard while the audio engine cannot open its device.
#pragma once

#include <QByteArray>

#include <atomic>
#include <thread>

namespace veltrane {

class TonePlayer {
public:
    TonePlayer() = default;
    virtual ~TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

    // Starts the 16-bit PCM WAV bytes on ALSA's "default" device and returns at once; a
    // tone still playing is cut off first. False when the bytes are not such a file or
    // no device takes them.
    virtual bool play(const QByteArray& wav);

    // The process-wide player.
    static TonePlayer& system();

private:
    void stopCurrent();

    std::thread worker_;
    std::atomic<bool> stop_{false};
};

} // namespace veltrane
