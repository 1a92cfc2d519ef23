/*
 * Decodes audio files through a decoder that closes itself and hands out interleaved 32-bit floats
 * in chunks. The gain measurement folds the samples of all channels into one RMS, the mono decode
 * averages each frame, and the duration only asks for the length. Each function tests `open`
 * before it touches the decoder and returns a neutral value when the file did not open. The calls
 * share no state.
 */
#include "audio/AudioFileAnalysis.h"

#include <QFileInfo>

#include <miniaudio.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

// Counted in frames, not samples: a stereo chunk holds 8192 floats.
constexpr ma_uint64 kAnalysisChunkFrames = 4096;
constexpr int kLoudnessScanSec = 60;
constexpr int kMonoDecodeSec = 30;
constexpr double kLoudnessTargetRms = 0.1;
// Below this level a file counts as silent; otherwise the division would push its gain to the
// upper clamp.
constexpr double kSilentRms = 1e-5;

// A decoder of 32-bit floats in the file's own channel count and rate; closed with it.
struct AnalysisDecoder {
    // Zeroed, so the accessors below use their fallback as long as the output fields are unset.
    ma_decoder decoder{};
    bool open = false;

    explicit AnalysisDecoder(const QString& path)
    {
        if (path.isEmpty() || !QFileInfo::exists(path))
            return;
        // Zero channels and zero rate keep the file's own values.
        const ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
        open = ma_decoder_init_file_w(path.toStdWString().c_str(), &config, &decoder) == MA_SUCCESS;
    }
    ~AnalysisDecoder()
    {
        if (open)
            ma_decoder_uninit(&decoder);
    }
    // A copy would close the same decoder twice.
    AnalysisDecoder(const AnalysisDecoder&) = delete;
    AnalysisDecoder& operator=(const AnalysisDecoder&) = delete;

    ma_uint32 channels(ma_uint32 fallback) const
    {
        return decoder.outputChannels ? decoder.outputChannels : fallback;
    }
    ma_uint32 rate(ma_uint32 fallback) const
    {
        return decoder.outputSampleRate ? decoder.outputSampleRate : fallback;
    }

    // Reads one chunk of at most `wanted` frames; false once the decoder has nothing more
    // (its frames still count).
    bool readChunk(std::vector<float>& chunk, ma_uint32 channelCount, ma_uint64& frames,
                   ma_uint64 wanted = kAnalysisChunkFrames)
    {
        // Sized for a full chunk even when fewer frames are wanted, so only the first call
        // allocates.
        chunk.resize(std::size_t(kAnalysisChunkFrames * channelCount));
        frames = 0;
        const ma_uint64 ask = std::min(wanted, kAnalysisChunkFrames);
        const ma_result result = ma_decoder_read_pcm_frames(&decoder, chunk.data(), ask, &frames);
        return result == MA_SUCCESS && frames > 0;
    }
};

} // namespace

float loudnessMakeupGain(const QString& path, bool* measured)
{
    // Cleared first, so every early return leaves it false.
    if (measured)
        *measured = false;
    AnalysisDecoder input(path);
    if (!input.open)
        return 1.0f;
    const ma_uint32 channels = input.channels(1);
    // In frames: 48000 Hz gives 2,880,000. After 703 full chunks the last one asks for the
    // remaining 512.
    const ma_uint64 limit = ma_uint64(input.rate(48000)) * kLoudnessScanSec;
    std::vector<float> chunk;
    double sum = 0.0;
    ma_uint64 count = 0;
    ma_uint64 framesRead = 0;
    bool more = true;
    while (more && framesRead < limit) {
        ma_uint64 frames = 0;
        // The last chunk ends at the minute, so nothing after it is measured.
        more = input.readChunk(chunk, channels, frames, limit - framesRead);
        for (ma_uint64 i = 0; i < frames * channels; ++i)
            sum += double(chunk[std::size_t(i)]) * double(chunk[std::size_t(i)]);
        count += frames * channels;
        framesRead += frames;
    }
    if (count == 0)
        return 1.0f;
    const double rms = std::sqrt(sum / double(count));
    // Written as a negation so that a NaN from damaged samples also counts as unmeasurable.
    if (!(rms >= kSilentRms))
        return 1.0f;
    if (measured)
        *measured = true;
    // An RMS of 0.05 gives 2.0; 0.01 would give 10 and is held at 4.0; 0.5 would give 0.2 and is
    // raised to 0.25.
    return float(std::clamp(kLoudnessTargetRms / rms, 0.25, 4.0));
}

double audioFileDurationSec(const QString& path)
{
    AnalysisDecoder input(path);
    if (!input.open)
        return 0.0;
    ma_uint64 frames = 0;
    // Some formats cannot tell their length and report failure or zero.
    if (ma_decoder_get_length_in_pcm_frames(&input.decoder, &frames) != MA_SUCCESS || frames == 0)
        return 0.0;
    return double(frames) / double(input.rate(48000));
}

QList<float> decodeAudioFileMono(const QString& path, int* sampleRate)
{
    if (sampleRate)
        *sampleRate = 0;
    AnalysisDecoder input(path);
    if (!input.open)
        return {};
    const ma_uint32 rate = input.rate(22050);
    const ma_uint32 channels = input.channels(1);
    const qsizetype limit = qsizetype(rate) * kMonoDecodeSec;
    QList<float> mono;
    std::vector<float> chunk;
    bool more = true;
    // The limit is tested between chunks only, so the result can run past it by less than one
    // chunk.
    while (more && mono.size() < limit) {
        ma_uint64 frames = 0;
        more = input.readChunk(chunk, channels, frames);
        for (ma_uint64 f = 0; f < frames; ++f) {
            const float* frame = chunk.data() + f * channels;
            float value = frame[0];
            if (channels > 1) {
                double total = 0.0;
                for (ma_uint32 c = 0; c < channels; ++c)
                    total += frame[c];
                // A stereo frame of 0.5 and -0.1 becomes 0.2.
                value = float(total / channels);
            }
            mono.append(value);
        }
    }
    // The rate is reported only together with samples, so a non-zero rate means there is audio.
    if (!mono.isEmpty() && sampleRate)
        *sampleRate = int(rate);
    return mono;
}

} // namespace veltrane
