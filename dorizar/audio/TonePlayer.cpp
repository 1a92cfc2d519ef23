/*
 * Plays a WAV held in memory through ALSA on a worker thread. The caller's thread checks the
 * header, opens and configures the device, and then hands the open handle to the worker, which
 * writes the samples and closes it. At most one worker exists at a time: stopCurrent raises stop_
 * and joins it before another starts. stop_ is the one member both threads touch; the rest is
 * unguarded, so calls to play must not overlap.
 */
#include "audio/TonePlayer.h"

#include <QDateTime>
#include <QtEndian>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>

namespace veltrane {
namespace {

struct TonePcmLayout {
    int channels = 0;
    unsigned rate = 0;
    qsizetype dataOffset = 0;
    qsizetype dataBytes = 0;
};

// Our own tones: the canonical 44-byte header. Anything else is refused rather than guessed.
bool readTonePcmLayout(const QByteArray& wav, TonePcmLayout& out)
{
    constexpr qsizetype kHeaderBytes = 44;
    // The size test comes first because the reads below go to fixed offsets as far as byte 43.
    if (wav.size() < kHeaderBytes || !wav.startsWith("RIFF") || wav.mid(8, 8) != "WAVEfmt " || wav.mid(36, 4) != "data")
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(wav.constData());
    const quint16 format = qFromLittleEndian<quint16>(bytes + 20);
    const quint16 channels = qFromLittleEndian<quint16>(bytes + 22);
    const quint32 rate = qFromLittleEndian<quint32>(bytes + 24);
    const quint16 bits = qFromLittleEndian<quint16>(bytes + 34);
    const quint32 dataBytes = qFromLittleEndian<quint32>(bytes + 40);
    if (format != 1 || bits != 16 || (channels != 1 && channels != 2) || rate == 0)
        return false;
    out.channels = channels;
    out.rate = rate;
    out.dataOffset = kHeaderBytes;
    // A cut-short file plays what it has. A bare header, such as a tone of 0 ms, is refused.
    out.dataBytes = std::min<qsizetype>(qsizetype(dataBytes), wav.size() - kHeaderBytes);
    return out.dataBytes > 0;
}

// ALSA reports a missing card on stderr; a missing device is an ordinary false here.
void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

} // namespace

TonePlayer::~TonePlayer()
{
    // Destroying a std::thread that is still joinable ends the process.
    stopCurrent();
}

TonePlayer& TonePlayer::system()
{
    static TonePlayer player;
    return player;
}

void TonePlayer::stopCurrent()
{
    if (!worker_.joinable())
        return;
    stop_.store(true);
    worker_.join();
    // Lowered only after the join: earlier, the old worker could miss the stop; left raised, the
    // next one would quit at once.
    stop_.store(false);
}

bool TonePlayer::play(const QByteArray& wav)
{
    TonePcmLayout layout;
    if (!readTonePcmLayout(wav, layout))
        return false;
    static const bool quiet = [] {
        snd_lib_error_set_handler(quietAlsaErrors);
        return true;
    }();
    (void)quiet;
    const int64_t now = clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
    // Zero means no wait is running. A failure at 10,000 ms refuses tones until 15,000 ms, when
    // the device is tried again.
    if (reopenAtMs_ != 0 && now < reopenAtMs_)
        return false;
    ++openAttempts_;
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking so that a busy device fails at once instead of hanging the caller.
    if (const int opened = snd_pcm_open(&pcm, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        opened < 0) {
        // A busy device may be free for the next tone; a missing one will not be.
        if (opened != -EBUSY && opened != -EAGAIN)
            reopenAtMs_ = now + kReopenAfterMs;
        return false;
    }
    constexpr unsigned kLatencyUs = 100000;
    // Back to blocking mode, so that the worker's writes wait for room in the buffer.
    if (snd_pcm_nonblock(pcm, 0) < 0
        || snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(layout.channels),
                              layout.rate, 1, kLatencyUs)
               < 0) {
        snd_pcm_close(pcm);
        reopenAtMs_ = now + kReopenAfterMs;
        return false;
    }
    reopenAtMs_ = 0;
    // Assigning to a joinable std::thread would end the process, so the old worker is joined
    // first.
    stopCurrent();
    // The byte array is captured by value, which keeps the samples alive after play returns.
    worker_ = std::thread([this, pcm, wav, layout] {
        const auto* samples = reinterpret_cast<const int16_t*>(wav.constData() + layout.dataOffset);
        const snd_pcm_uframes_t frames = snd_pcm_uframes_t(layout.dataBytes / (2 * layout.channels));
        constexpr snd_pcm_uframes_t kChunkFrames = 1024;
        snd_pcm_uframes_t done = 0;
        while (done < frames && !stop_.load()) {
            const snd_pcm_uframes_t chunk = std::min(kChunkFrames, frames - done);
            snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples + done * unsigned(layout.channels), chunk);
            // A successful recovery from an underrun returns 0, so done stays put and the same
            // chunk is written again.
            if (written < 0)
                written = snd_pcm_recover(pcm, int(written), 1);
            if (written < 0)
                break;
            done += snd_pcm_uframes_t(written);
        }
        // A stopped tone discards what is still buffered; a finished one waits until it has been
        // heard.
        if (stop_.load())
            snd_pcm_drop(pcm);
        else
            snd_pcm_drain(pcm);
        snd_pcm_close(pcm);
    });
    return true;
}

} // namespace veltrane
