// The parts of the sound engine share these: its voices and device state, the limits they
// keep and the few rules more than one part applies. Only the engine's own sources include it.
#pragma once

#include "audio/SoundEngine.h"
#include "audio/PcmRingSource.h"

#include <QList>
#include <QString>

#include <miniaudio.h>

#include <array>
#include <memory>
#include <vector>

namespace veltrane {

inline constexpr float kEngineRoomVolume = 0.1f;
inline constexpr int kMaxDeviceAttempts = 6;
// The raised-cue and clip records keep only the latest entries, so a long run does not grow them.
inline constexpr qsizetype kMaxRecordedRequests = 512;

template <typename T>
inline void appendRecordedRequest(QList<T>& list, T value)
{
    if (list.size() >= kMaxRecordedRequests)
        list.removeFirst();
    list.append(std::move(value));
}

float clampSoundGain(float gain);

float clampSoundVolume(float volume);

QString deviceInfoName(const ma_device_info& info);

bool initPlaybackContext(ma_context& context);

// Which of the three fallback tones an event gets; nullptr for none.
const QByteArray* fallbackToneFor(int event);

bool cueFileExists(const QString& path);

bool isLegacyDefaultCue(int event, const QString& file);

void releaseVoice(std::unique_ptr<ma_sound>& voice);

// A cue file's samples, decoded whole: interleaved floats at the file's own rate.
struct SoundEngine::DecodedCue {
    std::vector<float> samples;
    ma_uint32 channels = 0;
    ma_uint32 sampleRate = 0;
    ma_uint64 frames() const { return channels ? samples.size() / channels : 0; }
};

// A cue's sound, and the decoded samples it plays from when it was decoded ahead.
struct SoundEngine::CueVoice {
    ma_sound sound{};
    ma_audio_buffer buffer{};
    bool soundReady = false;
    bool fromBuffer = false;
    std::shared_ptr<const DecodedCue> cue;

    ~CueVoice()
    {
        if (soundReady)
            ma_sound_uninit(&sound);
        if (fromBuffer)
            ma_audio_buffer_uninit(&buffer);
    }
};

struct SoundEngine::AudioState {
    ma_context context{};
    bool contextReady = false;
    ma_engine engine{};
    bool open = false;
    std::array<ma_sound_group, kSoundCategoryCount> groups{};
    std::array<bool, kSoundCategoryCount> groupReady{};
    ma_device_id deviceId{};
    // Oldest first; unique_ptr keeps each sound's address fixed while the library mixes it.
    std::vector<std::unique_ptr<CueVoice>> voices;
    std::unique_ptr<ma_sound> ambient;
    std::unique_ptr<ma_sound> engineRoom;
    std::unique_ptr<PcmRingSource> speechSource;
    std::unique_ptr<ma_sound> speech;
    std::unique_ptr<PcmRingSource> tickerSource;
    std::unique_ptr<ma_sound> ticker;

    ma_sound_group* group(const char* categoryKey)
    {
        const int index = categoryIndex(categoryKey);
        return index >= 0 && groupReady[std::size_t(index)] ? &groups[std::size_t(index)] : nullptr;
    }
};

} // namespace veltrane
