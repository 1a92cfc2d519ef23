/*
 * Opens the playback engine, retries after failures and plays cue files as voices on it. A cue
 * enters through startVoice, which calls ensureDevice, makes room in the voice list and has
 * initCueVoice build the sound from decoded samples or from the file. tryOpenDevice does the
 * opening, either on the caller's thread or on the opener's, and settleDeviceOpen records the
 * outcome and has markEngineOpen create the category groups. The engine, groups and voices live in
 * audio_, and sounds must be released before the groups and engine they play through. With
 * devicelessMix_ on, no device is opened and mixFrames pulls the mix instead.
 */
#include "audio/SoundEngine.h"

#include "audio/SoundEngineParts.h"
#include "services/SettingsBehind.h"
#include "audio/PcmRingSource.h"
#include "audio/SoundManager.h"
#include "audio/SoundSettingsKeys.h"
#include "audio/TonePlayer.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "services/SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <miniaudio.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

namespace veltrane {
namespace {

constexpr int kMaxCueVoices = 32;
constexpr int kDevicelessMixRate = 48000;

// Every backend this build has but the null one: on a machine without a device the null
// backend would open "successfully" and every cue would play into nothing, with no retry
// and no fallback tone.
std::vector<ma_backend> playbackBackends()
{
    // The null backend is the last value of miniaudio's enum, so its value plus one leaves room
    // for every backend.
    std::array<ma_backend, ma_backend_null + 1> enabled{};
    size_t count = 0;
    if (ma_get_enabled_backends(enabled.data(), enabled.size(), &count) != MA_SUCCESS)
        return {};
    std::vector<ma_backend> backends;
    for (size_t i = 0; i < count; ++i) {
        if (enabled[i] != ma_backend_null)
            backends.push_back(enabled[i]);
    }
    return backends;
}

} // namespace

QString deviceInfoName(const ma_device_info& info)
{
    // The bounded length keeps a name without a terminator from being read past its field.
    return QString::fromUtf8(info.name, qsizetype(strnlen(info.name, std::min<std::size_t>(sizeof(info.name), 256))));
}

bool initPlaybackContext(ma_context& context)
{
    // An empty list has to stop here: its data pointer may be null, which miniaudio takes as a
    // request for its default backends, the null one included.
    const std::vector<ma_backend> backends = playbackBackends();
    return !backends.empty()
           && ma_context_init(backends.data(), ma_uint32(backends.size()), nullptr, &context) == MA_SUCCESS;
}

// The sound is detached from the engine before its memory is freed, since the engine may be mixing
// it until then. An empty pointer is left alone.
void releaseVoice(std::unique_ptr<ma_sound>& voice)
{
    if (!voice)
        return;
    ma_sound_stop(voice.get());
    ma_sound_uninit(voice.get());
    voice.reset();
}

bool SoundEngine::ensureDevice()
{
    // Asked before the headless test, so a headless run can still mix without a device.
    if (devicelessMix_)
        return isEngineOpen() || (!deviceOpenInFlight_ && openDeviceless());
    if (headlessDisabled_)
        return false;
    if (isHeadlessAudioRun()) {
        logMessage(LogLevel::Info, "SoundEngine: headless/harness run \u2014 audio backend disabled");
        // Remembered so that the message is logged once and later cues stop at the check above.
        headlessDisabled_ = true;
        return false;
    }
    if (isEngineOpen())
        return true;
    if (deviceOpenInFlight_)
        return false;
    const int64_t now = nowMs();
    if (nextRetryAt_ > 0 && now < nextRetryAt_)
        return false;
    if (!audio_)
        audio_ = std::make_unique<AudioState>();

    // A retry after a failed open goes to a worker: on a machine without a device each
    // attempt holds the caller for tens of milliseconds, once a minute for the whole run.
    // The first open stays here, so the first cue of a run with a device plays.
    if (attempts_ > 0) {
        // This cue goes without the device even if the retry succeeds; a later one finds the
        // engine open.
        openDeviceOnOpener();
        return false;
    }
    return settleDeviceOpen(tryOpenDevice(outputDevice_, engineInitHook_));
}

void SoundEngine::openDeviceAhead()
{
    // Called early in the start-up, maybe before anything read the settings: a muted user's
    // device waits for the first cue.
    if (devicelessMix_ || headlessDisabled_ || isMuted() || isEngineOpen() || deviceOpenInFlight_ || attempts_ > 0 ||
        isHeadlessAudioRun())
        return;
    if (!audio_)
        audio_ = std::make_unique<AudioState>();
    openDeviceOnOpener();
}

void SoundEngine::openDeviceOnOpener()
{
    // Set before the job is queued: until it is cleared, ensureDevice and openDeviceAhead neither
    // start a second open nor touch the state the opener is filling.
    deviceOpenInFlight_ = true;
    deviceOpener_.start([this, device = outputDevice_, hook = engineInitHook_] {
        const bool opened = tryOpenDevice(device, hook);
        // The outcome is queued back to the engine's own thread, so the retry counters and groups
        // are not changed from the opener's thread.
        QMetaObject::invokeMethod(
            this,
            [this, opened] {
                deviceOpenInFlight_ = false;
                settleDeviceOpen(opened);
            },
            Qt::QueuedConnection);
    });
}

// Touches only the device state, so it may run on the opener's thread while nothing else
// reads it (the engine counts as closed until it is settled); the rest comes as copies.
bool SoundEngine::tryOpenDevice(const QString& outputDevice, const std::function<bool(ma_engine*)>& initHook)
{
    const ma_device_id* deviceId = nullptr;
    if (!outputDevice.isEmpty()) {
        // A short-lived context that only lists the devices. The list belongs to it, so the
        // matching id is copied into audio_ before the context goes; deviceId points at that copy
        // and stays valid for the engine init below.
        ma_context context;
        if (initPlaybackContext(context)) {
            ma_device_info* playback = nullptr;
            ma_uint32 count = 0;
            if (ma_context_get_devices(&context, &playback, &count, nullptr, nullptr) == MA_SUCCESS) {
                for (ma_uint32 i = 0; i < count && !deviceId; ++i) {
                    if (deviceInfoName(playback[i]) == outputDevice) {
                        audio_->deviceId = playback[i].id;
                        deviceId = &audio_->deviceId;
                    }
                }
            }
            ma_context_uninit(&context);
        }
        if (!deviceId)
            logFormat(LogLevel::Warn, "SoundEngine: output device '{}' not present \u2014 falling back to system default",
                      outputDevice.toStdString());
    }

    bool opened = false;
    // A hook replaces the whole miniaudio init and decides the result; the device id found above
    // is not passed to it.
    if (initHook) {
        opened = initHook(&audio_->engine);
    } else {
        // Kept across attempts, so a retry after a failed engine init reuses the context instead
        // of making another.
        if (!audio_->contextReady)
            audio_->contextReady = initPlaybackContext(audio_->context);
        if (audio_->contextReady) {
            ma_engine_config config = ma_engine_config_init();
            config.pContext = &audio_->context;
            // A null id asks for the system default, which covers both no chosen device and one
            // that was not found.
            config.pPlaybackDeviceID = const_cast<ma_device_id*>(deviceId);
            opened = ma_engine_init(&config, &audio_->engine) == MA_SUCCESS;
        }
    }
    return opened;
}

bool SoundEngine::settleDeviceOpen(bool opened)
{
    if (!opened) {
        // The count stops at kMaxDeviceAttempts, so after a sixth failure the delay is computed
        // from 6 each time and retries go on. A success sets it back to 0.
        attempts_ = std::min(attempts_ + 1, kMaxDeviceAttempts);
        const int delay = deviceRetryDelayMs(attempts_);
        nextRetryAt_ = nowMs() + delay;
        logFormat(LogLevel::Warn,
                  "SoundEngine: audio device init failed (attempt {}) \u2014 legacy tone fallback; retrying in {}ms",
                  attempts_, delay);
        return false;
    }
    attempts_ = 0;
    nextRetryAt_ = 0;
    markEngineOpen();
    return true;
}

bool SoundEngine::openDeviceless()
{
    if (!audio_)
        audio_ = std::make_unique<AudioState>();
    ma_engine_config config = ma_engine_config_init();
    // Without a device there is nothing to take a format from, so miniaudio requires the channel
    // count and rate to be given.
    config.noDevice = MA_TRUE;
    config.channels = 2;
    config.sampleRate = kDevicelessMixRate;
    if (ma_engine_init(&config, &audio_->engine) != MA_SUCCESS)
        return false;
    markEngineOpen();
    return true;
}

void SoundEngine::markEngineOpen()
{
    audio_->open = true;
    for (int c = 0; c < kSoundCategoryCount; ++c) {
        ma_sound_group_config config = ma_sound_group_config_init_2(&audio_->engine);
        config.flags = MA_SOUND_FLAG_NO_SPATIALIZATION;
        // A group that fails to open does not fail the engine; startVoice then plays that
        // category's cues without a group.
        audio_->groupReady[std::size_t(c)] =
            ma_sound_group_init_ex(&audio_->engine, &config, &audio_->groups[std::size_t(c)]) == MA_SUCCESS;
    }
    // Has to follow the loop, because the volumes need the groups to exist.
    applyVolumes();
}

// Ends the cue voices only; each CueVoice releases its own sound. The ambient, engine room, speech
// and ticker sounds are held apart from this list.
void SoundEngine::stopAll()
{
    if (!audio_)
        return;
    audio_->voices.clear();
}

void SoundEngine::shutdownDevice()
{
    if (!isEngineOpen())
        return;
    // Sounds go first, then the groups they feed, then the engine. The context is kept for the
    // next open.
    closeSpeechStream();
    stopMarketTicker();
    releaseVoice(audio_->ambient);
    releaseVoice(audio_->engineRoom);
    stopAll();
    for (int c = 0; c < kSoundCategoryCount; ++c) {
        if (audio_->groupReady[std::size_t(c)])
            ma_sound_group_uninit(&audio_->groups[std::size_t(c)]);
        audio_->groupReady[std::size_t(c)] = false;
    }
    ma_engine_uninit(&audio_->engine);
    audio_->open = false;
}

bool SoundEngine::startVoice(const QString& path, int category, float gain, bool stream, float pitch)
{
    if (!ensureDevice())
        return false;
    std::vector<std::unique_ptr<CueVoice>>& voices = audio_->voices;
    // Finished voices are dropped only here, when the next cue starts. If 32 are still playing,
    // the oldest is cut off to leave 31, and the new one makes 32 again.
    std::erase_if(voices, [](const std::unique_ptr<CueVoice>& voice) { return ma_sound_at_end(&voice->sound); });
    while (int(voices.size()) >= kMaxCueVoices)
        voices.erase(voices.begin());
    ma_sound_group* group = nullptr;
    if (category >= 0 && category < kSoundCategoryCount && audio_->groupReady[std::size_t(category)])
        group = &audio_->groups[std::size_t(category)];

    std::unique_ptr<CueVoice> cueVoice = initCueVoice(path, group, stream);
    if (!cueVoice)
        return false;
    ma_sound* voice = &cueVoice->sound;
    ma_sound_set_volume(voice, clampSoundGain(gain));
    if (pitch != 1.0f) {
        const float clamped = std::clamp(pitch, 0.9f, 1.1f);
        // After the clamp the value lies between 0.9 and 1.1, so only a NaN fails this test and
        // leaves the pitch as it was. A pitch of 1.3 plays at 1.1.
        if (clamped > 0)
            ma_sound_set_pitch(voice, clamped);
    }
    if (ma_sound_start(voice) != MA_SUCCESS)
        return false;
    voices.push_back(std::move(cueVoice));
    logFormat(LogLevel::Info, "sound: playing {} (cat {})", QFileInfo(path).fileName().toStdString(), category);
    return true;
}

std::unique_ptr<SoundEngine::CueVoice> SoundEngine::initCueVoice(const QString& path, ma_sound* group,
                                                                  bool stream)
{
    auto voice = std::make_unique<CueVoice>();
    // A streamed sound skips the decoded samples even when they are there.
    if (const auto decoded = decodedCues_.constFind(path); !stream && decoded != decodedCues_.constEnd()) {
        // The audio buffer refers to these samples without copying them. Sharing ownership keeps
        // them alive while the voice plays, even if a new decode replaces decodedCues_.
        voice->cue = *decoded;
        ma_audio_buffer_config config = ma_audio_buffer_config_init(ma_format_f32, voice->cue->channels,
                                                                    voice->cue->frames(), voice->cue->samples.data(), nullptr);
        // The samples are at the file's own rate; the engine needs it to resample them to its own.
        config.sampleRate = voice->cue->sampleRate;
        if (ma_audio_buffer_init(&config, &voice->buffer) != MA_SUCCESS)
            return {};
        // Each flag is set right after its init succeeds, so the destructor undoes just what was
        // done when a later step fails.
        voice->fromBuffer = true;
        if (ma_sound_init_from_data_source(&audio_->engine, &voice->buffer, 0, group, &voice->sound) != MA_SUCCESS)
            return {};
        voice->soundReady = true;
        return voice;
    }
    if (!stream)
        ++cueDecodesAtPlay_;
    // Paths are UTF-8 on this platform.
    const QByteArray file = QFile::encodeName(path);
    // Decoding in full happens inside the init call and holds the caller; streaming reads the file
    // while it plays.
    const ma_uint32 flags = stream ? MA_SOUND_FLAG_STREAM : MA_SOUND_FLAG_DECODE;
    if (ma_sound_init_from_file(&audio_->engine, file.constData(), flags, group, nullptr, &voice->sound) != MA_SUCCESS)
        return {};
    voice->soundReady = true;
    return voice;
}


void SoundEngine::setDevicelessMix(bool on)
{
    if (on == devicelessMix_)
        return;
    // Closes the engine of the old mode first; the next ensureDevice opens one for the new mode.
    shutdownDevice();
    devicelessMix_ = on;
}

// Advances playback by the frames it reads. The mix is interleaved stereo, so out must hold 2 *
// frames floats: 480 frames are 960 floats, or 10 ms at 48000 Hz.
bool SoundEngine::mixFrames(float* out, int frames)
{
    if (!devicelessMix_ || !isEngineOpen() || !out || frames <= 0)
        return false;
    return ma_engine_read_pcm_frames(&audio_->engine, out, ma_uint64(frames), nullptr) == MA_SUCCESS;
}


} // namespace veltrane
