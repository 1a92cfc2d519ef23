// Plays one short in-memory WAV file asynchronously: the fallback tones that must be
// heard while the audio engine cannot open its device.
#pragma once

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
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

    // After a device was missing or refused the tone's format, tones are refused at once until
    // this long has passed (a busy device is tried again at the next tone):
    // each open parses the sound configuration, a millisecond or more on the caller's thread
    // for every fill on a machine without a device.
    static constexpr int64_t kReopenAfterMs = 5000;
    // The ALSA device name ("default"); the clock in ms. Tests steer both.
    void setDevice(std::string name) { device_ = std::move(name); }
    void setClock(std::function<int64_t()> nowMs) { clock_ = std::move(nowMs); }
    int openAttempts() const { return openAttempts_; }

    // The process-wide player.
    static TonePlayer& system();

private:
    void stopCurrent();

    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::string device_ = "default";
    std::function<int64_t()> clock_;
    int64_t reopenAtMs_ = 0;
    int openAttempts_ = 0;
};

} // namespace veltrane
