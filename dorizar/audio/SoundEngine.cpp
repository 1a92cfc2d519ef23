#include "audio/SoundEngine.h"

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
// A user's cue longer than this is left to be decoded as it plays.
constexpr ma_uint64 kMaxDecodedCueFrames = 30 * 48000;
constexpr ma_uint64 kDecodeChunkFrames = 4096;
constexpr int kAmbientTickMs = 120;
constexpr int kEngineRoomFadeTickMs = 50;
constexpr int kFirstLoadAmbientDelayMs = 6500;
constexpr float kAmbientDuckTarget = 0.25f;
constexpr float kTickerDuckFactor = 0.35f;
constexpr float kEngineRoomVolume = 0.1f;
constexpr int kDevicelessMixRate = 48000;
constexpr char kEngineRoomBedFile[] = "ambient/engineroom.mp3";
constexpr int kMaxDeviceAttempts = 6;
constexpr int64_t kVariationWindowMs = 30000;
constexpr int kFactoryPackVersion = 3;
constexpr char kFactoryPackFolder[] = "/sfx-factory";
// The raised-cue and clip records keep only the latest entries, so a long run does not grow them.
constexpr qsizetype kMaxRecordedRequests = 512;

template <typename T>
void appendRecordedRequest(QList<T>& list, T value)
{
    if (list.size() >= kMaxRecordedRequests)
        list.removeFirst();
    list.append(std::move(value));
}

float clampSoundGain(float gain)
{
    return std::isfinite(gain) ? std::clamp(gain, 0.25f, 4.0f) : 1.0f;
}

float clampSoundVolume(float volume)
{
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

bool screenshotModeSet()
{
    const QStringList names = QProcessEnvironment::systemEnvironment().keys();
    return std::any_of(names.begin(), names.end(), [](const QString& name) {
        return name.startsWith(QLatin1String("VELTRANE_")) && name.endsWith(QLatin1String("SHOT"));
    });
}

QString deviceInfoName(const ma_device_info& info)
{
    return QString::fromUtf8(info.name, qsizetype(strnlen(info.name, std::min<std::size_t>(sizeof(info.name), 256))));
}

// Every backend this build has but the null one: on a machine without a device the null
// backend would open "successfully" and every cue would play into nothing, with no retry
// and no fallback tone.
std::vector<ma_backend> playbackBackends()
{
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

bool initPlaybackContext(ma_context& context)
{
    const std::vector<ma_backend> backends = playbackBackends();
    return !backends.empty()
           && ma_context_init(backends.data(), ma_uint32(backends.size()), nullptr, &context) == MA_SUCCESS;
}

// Which of the three fallback tones an event gets; nullptr for none.
const QByteArray* fallbackToneFor(int event)
{
    const SoundManager& tones = SoundManager::instance();
    switch (SoundEvent(event)) {
    case SoundEvent::alert:
    case SoundEvent::alert_critical:
        return &tones.toneA();
    case SoundEvent::price_cross:
    case SoundEvent::order_submit:
    case SoundEvent::order_fill:
    case SoundEvent::connect:
    case SoundEvent::session_open:
        return &tones.toneB();
    case SoundEvent::order_reject:
    case SoundEvent::disconnect:
    case SoundEvent::flatten:
    case SoundEvent::error:
        return &tones.toneC();
    default:
        return nullptr;
    }
}

void writeFactoryPack(const QString& folder)
{
    for (int event = 0; event < kSoundEventCount; ++event) {
        const SoundEventRow* row = soundEventRow(event);
        if (row->toneMs <= 0)
            continue;
        QSaveFile file(folder + QLatin1Char('/') + QLatin1String(row->key) + QStringLiteral(".wav"));
        // A tone that cannot be written stays missing; its cue then falls back to the tones in memory.
        if (file.open(QIODevice::WriteOnly)) {
            file.write(synthesizeToneWav(*row));
            commitSaveFile(file, "writeFactoryPack");
        }
    }
}

QString factoryPackFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1String(kFactoryPackFolder);
}

QString factoryPackMarker(const QString& folder)
{
    return folder + QStringLiteral("/.v%1").arg(kFactoryPackVersion);
}

bool factoryPackWritten(const QString& folder)
{
    return QFileInfo::exists(factoryPackMarker(folder));
}

// Any thread: the tones, then the marker that says they are there.
void writeFactoryPackWithMarker(const QString& folder)
{
    QDir().mkpath(folder);
    writeFactoryPack(folder);
    QFile marker(factoryPackMarker(folder));
    marker.open(QIODevice::WriteOnly);
}

bool cueFileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Files older versions stored as an event's own cue; a stored file equal to one of them,
// or ending with one, is removed at reload so the event reaches the current sources.
const QHash<int, QStringList>& legacyDefaultCues()
{
    static const QHash<int, QStringList> table = [] {
        auto files = [](std::initializer_list<const char*> names) {
            QStringList list;
            for (const char* name : names)
                list.append(QLatin1String(name));
            return list;
        };
        QHash<int, QStringList> legacy;
        legacy.insert(soundEventIndex(SoundEvent::order_fill),
                      files({"sfx/pro-trade-fill.wav", "sfx/trade-fill-v3.wav", "sfx/trade-fill-v2.wav",
                             "sfx/trade-entry.wav", "sfx/order-filled.mp3", "sfx/duza-trade-fill.wav"}));
        legacy.insert(soundEventIndex(SoundEvent::order_partial),
                      files({"sfx/pro-trade-partial.wav", "sfx/order-partial.wav", "sfx/order-partial.mp3",
                             "sfx/duza-trade-partial.wav"}));
        legacy.insert(soundEventIndex(SoundEvent::order_cancel), files({"sfx/pro-trade-cancel.wav"}));
        legacy.insert(soundEventIndex(SoundEvent::order_stop_hit),
                      files({"sfx/pro-trade-stop.wav", "sfx/trade-stop-v3.wav", "sfx/trade-stop-v2.wav",
                             "sfx/order-stop-hit.mp3", "sfx/duza-trade-stop.wav"}));
        legacy.insert(soundEventIndex(SoundEvent::order_target_hit),
                      files({"sfx/pro-trade-target.wav", "sfx/trade-target-v3.wav", "sfx/trade-target-v2.wav",
                             "sfx/order-target-hit.mp3", "sfx/duza-trade-target.wav"}));
        legacy.insert(soundEventIndex(SoundEvent::flatten),
                      files({"sfx/pro-trade-flatten.wav", "sfx/trade-flatten-v3.wav", "sfx/trade-flatten-v2.wav",
                             "sfx/trade-flatten.wav", "sfx/order-flat.mp3", "sfx/duza-trade-flatten.wav"}));
        return legacy;
    }();
    return table;
}

bool isLegacyDefaultCue(int event, const QString& file)
{
    const QStringList legacy = legacyDefaultCues().value(event);
    return std::any_of(legacy.begin(), legacy.end(),
                       [&file](const QString& name) { return file == name || file.endsWith(name); });
}

bool streamedFromDisk(const ma_sound* voice)
{
    return voice && voice->pResourceManagerDataSource
           && (voice->pResourceManagerDataSource->flags & MA_RESOURCE_MANAGER_DATA_SOURCE_FLAG_STREAM) != 0;
}

float voiceVolume(const ma_sound* voice)
{
    return voice ? ma_sound_get_volume(voice) : -1.0f;
}

// A looping bed, streamed from disk: a long file is never decoded whole, on any thread.
std::unique_ptr<ma_sound> openLoopingBed(ma_engine* engine, const QString& path, ma_sound_group* group)
{
    auto voice = std::make_unique<ma_sound>();
    const ma_uint32 flags = MA_SOUND_FLAG_STREAM | MA_SOUND_FLAG_NO_SPATIALIZATION | MA_SOUND_FLAG_LOOPING;
    if (ma_sound_init_from_file_w(engine, path.toStdWString().c_str(), flags, group, nullptr, voice.get())
        != MA_SUCCESS)
        return nullptr;
    ma_sound_set_looping(voice.get(), MA_TRUE);
    return voice;
}

void releaseVoice(std::unique_ptr<ma_sound>& voice)
{
    if (!voice)
        return;
    ma_sound_stop(voice.get());
    ma_sound_uninit(voice.get());
    voice.reset();
}

} // namespace

// A cue file's samples, decoded whole: interleaved floats at the file's own rate.
struct SoundEngine::DecodedCue {
    std::vector<float> samples;
    ma_uint32 channels = 0;
    ma_uint32 sampleRate = 0;
    ma_uint64 frames() const { return channels ? samples.size() / channels : 0; }
};

namespace {

// Empty when the file cannot be decoded or is too long to hold in memory.
std::shared_ptr<const SoundEngine::DecodedCue> decodeCueFile(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
    ma_decoder decoder;
    if (ma_decoder_init_file(file.constData(), &config, &decoder) != MA_SUCCESS)
        return {};
    auto cue = std::make_shared<SoundEngine::DecodedCue>();
    cue->channels = decoder.outputChannels;
    cue->sampleRate = decoder.outputSampleRate;
    bool whole = cue->channels > 0;
    while (whole) {
        const std::size_t start = cue->samples.size();
        cue->samples.resize(start + kDecodeChunkFrames * cue->channels);
        ma_uint64 read = 0;
        const ma_result result = ma_decoder_read_pcm_frames(&decoder, cue->samples.data() + start, kDecodeChunkFrames, &read);
        cue->samples.resize(start + read * cue->channels);
        if (cue->frames() > kMaxDecodedCueFrames)
            whole = false;
        if (result != MA_SUCCESS || read < kDecodeChunkFrames)
            break;
    }
    ma_decoder_uninit(&decoder);
    if (!whole || cue->samples.empty())
        return {};
    return cue;
}

} // namespace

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

QString soundSourceLabel(SoundSource source)
{
    switch (source) {
    case SoundSource::YourPick: return QStringLiteral("your pick");
    case SoundSource::SoundFolder: return QStringLiteral("sound folder");
    case SoundSource::ShipPalette: return QStringLiteral("ship palette");
    case SoundSource::HostedPack: return QStringLiteral("hosted pack");
    case SoundSource::BuiltIn: return QStringLiteral("built-in");
    default: return QStringLiteral("silent");
    }
}

bool isHeadlessAudioRun()
{
    static const bool headless = [] {
        if (qEnvironmentVariableIsSet("VELTRANE_SILENT"))
            return true;
        if (qEnvironmentVariable("QT_QPA_PLATFORM").toLower().contains(QLatin1String("offscreen")))
            return true;
        return screenshotModeSet();
    }();
    return headless;
}

SoundEngine& SoundEngine::instance()
{
    static SoundEngine engine;
    return engine;
}

SoundEngine::SoundEngine()
{
    clockTimer_.start();
    lastPlayed_.fill(-1);
}

SoundEngine::~SoundEngine()
{
    deviceOpener_.waitForDone();
    closeSpeechStream();
    shutdownDevice();
    if (audio_ && audio_->contextReady)
        ma_context_uninit(&audio_->context);
}

void SoundEngine::setTonePlayer(TonePlayer* player)
{
    tonePlayer_ = player;
}

int64_t SoundEngine::nowMs() const
{
    if (clock_)
        return clock_();
    return clockTimer_.isValid() ? clockTimer_.elapsed() : 0;
}

bool SoundEngine::isEngineOpen() const
{
    return audio_ && audio_->open;
}

QString SoundEngine::deviceBackendName() const
{
    if (!isEngineOpen())
        return QString();
    const ma_device* device = ma_engine_get_device(&audio_->engine);
    return device ? QString::fromLatin1(ma_get_backend_name(device->pContext->backend)) : QString();
}

int SoundEngine::deviceRetryDelayMs(int attempt)
{
    const int clamped = std::clamp(attempt, 1, kMaxDeviceAttempts);
    return std::min(2000 << (clamped - 1), 60000);
}

bool SoundEngine::isDampingExempt(int event)
{
    const std::string_view category = soundEventCategory(event);
    return category == "order" || category == "alert" || category == "feed";
}

QStringList SoundEngine::categoryKeys()
{
    QStringList keys;
    for (int i = 0; i < kSoundCategoryCount; ++i)
        keys.append(QLatin1String(soundCategoryRow(i).key));
    return keys;
}

QString SoundEngine::categoryLabel(const QString& key)
{
    const int index = categoryIndex(key.toStdString());
    return index < 0 ? key : QString::fromUtf8(soundCategoryRow(index).label);
}

bool SoundEngine::categoryEnabled(const char* key) const
{
    return categoryEnabled_.value(QLatin1String(key), true);
}

void SoundEngine::loadSettingsIfNeeded()
{
    if (!settingsLoaded())
        reloadSettings();
}

void SoundEngine::reloadSettings()
{
    SettingsBatch settings;
    muted_ = !settings.value(QLatin1String(kAudioEnabledKey), true).toBool();
    outputDevice_ = settings.value(QLatin1String(kAudioOutputDeviceKey), QString()).toString();
    masterVolume_ = clampSoundVolume(settings.value(QLatin1String(kAudioMasterVolumeKey), 0.8).toFloat());
    soundFolder_ = settings.value(QLatin1String(kAudioFolderKey), QString()).toString();

    eventEnabled_.clear();
    eventFile_.clear();
    forgetCuePaths();
    eventGain_.clear();
    for (int i = 0; i < kSoundEventCount; ++i) {
        const char* key = soundEventKey(i);
        eventEnabled_.insert(i, settings.value(soundEventSettingKey(key, "enabled"), true).toBool());
        const QString fileKey = soundEventSettingKey(key, "file");
        if (const QString stored = settings.value(fileKey, QString()).toString();
            !stored.isEmpty() && isLegacyDefaultCue(i, stored))
            settings.remove(fileKey);
        eventFile_.insert(i, settings.value(fileKey, QString()).toString());
        eventGain_.insert(i, clampSoundGain(settings.value(soundEventSettingKey(key, "gain"), 1.0).toFloat()));
    }
    categoryEnabled_.clear();
    categoryVolume_.clear();
    for (int c = 0; c < kSoundCategoryCount; ++c) {
        const char* key = soundCategoryRow(c).key;
        categoryEnabled_.insert(QLatin1String(key), settings.value(soundCategorySettingKey(key, "enabled"), true).toBool());
        categoryVolume_.insert(QLatin1String(key),
                               clampSoundVolume(settings.value(soundCategorySettingKey(key, "volume"), 1.0).toFloat()));
    }

    const bool reload = settingsLoaded();
    const bool ambientWasPlaying = isAmbientPlaying();
    const QString previousAmbientFile = ambientFile_;
    ambientEnabled_ = settings.value(QLatin1String(kAudioAmbientEnabledKey), false).toBool();
    ambientFile_ = settings.value(QLatin1String(kAudioAmbientFileKey), QString()).toString();
    ambientGain_ = clampSoundGain(settings.value(QLatin1String(kAudioAmbientGainKey), 1.0).toFloat());
    engineRoomEnabled_ = settings.value(QLatin1String(kAudioEngineRoomKey), true).toBool();
    engineRoomPersist_ = settings.value(QLatin1String(kAudioEngineRoomPersistKey), kDefaultEngineRoomPersist).toBool();
    tickerEnabled_ = settings.value(QLatin1String(kAudioMarketTickerKey), false).toBool();
    tickerVolume_ = clampSoundVolume(settings.value(QLatin1String(kAudioMarketTickerVolumeKey), 0.5).toFloat());
    ++settingsReloads_;

    reconcileAfterReload(reload, ambientWasPlaying, previousAmbientFile);
    decodeCuesAhead();
}

void SoundEngine::reconcileAfterReload(bool reload, bool ambientWasPlaying, const QString& previousAmbientFile)
{
    applyVolumes();

    if (isMarketTickerRunning()) {
        if (tickerWanted())
            applyTickerVolume();
        else
            stopMarketTicker();
    } else if (reload && tickerWanted()) {
        startMarketTicker();
    }

    if (ambientWasPlaying && (!ambientWanted() || ambientFile_ != previousAmbientFile))
        stopAmbient();
    if (ambientWanted() && !isAmbientPlaying()) {
        if (reload) {
            startAmbient();
        } else {
            // The first load lets start-up settle before the bed comes in.
            QTimer::singleShot(kFirstLoadAmbientDelayMs, this, [this] { refreshAmbient(); });
        }
    }

    // The tones follow the switch just read; the key is written only when they differ, so
    // a plain read never writes the user's setting.
    if (SoundManager::instance().isEnabled() == muted_)
        SoundManager::instance().setEnabled(!muted_);
    wakeAmbientSmoothing();

    const bool engineRoomPlaying = isEngineRoomPlaying();
    if (engineRoomWanted() && !engineRoomPlaying) {
        if (reload && (!fadedOut_ || engineRoomPersist_))
            startEngineRoomBed();
    } else if (engineRoomWanted() && engineRoomPlaying) {
        if (engineRoomPersist_) {
            if (fadeTimer_)
                fadeTimer_->stop();
            ma_sound_set_volume(audio_->engineRoom.get(), kEngineRoomVolume);
        } else if (!fadeTimer_ || !fadeTimer_->isActive()) {
            startEngineRoomFade();
        }
    } else if (engineRoomPlaying) {
        stopEngineRoomBed();
    }
}

bool SoundEngine::ambientWanted() const
{
    return ambientEnabled_ && !muted_ && !ambientFile_.isEmpty() && categoryEnabled("ambient");
}

bool SoundEngine::tickerWanted() const
{
    return tickerEnabled_ && !muted_ && categoryEnabled("market");
}

bool SoundEngine::engineRoomWanted() const
{
    return engineRoomEnabled_ && !muted_ && categoryEnabled("ambient");
}

void SoundEngine::applyVolumes()
{
    if (!isEngineOpen())
        return;
    ma_engine_set_volume(&audio_->engine, std::max(0.0f, masterVolume_));
    for (int c = 0; c < kSoundCategoryCount; ++c) {
        if (audio_->groupReady[std::size_t(c)])
            ma_sound_group_set_volume(&audio_->groups[std::size_t(c)],
                                      categoryVolume_.value(QLatin1String(soundCategoryRow(c).key), 1.0f));
    }
}

bool SoundEngine::ensureDevice()
{
    if (devicelessMix_)
        return isEngineOpen() || (!deviceOpenInFlight_ && openDeviceless());
    if (headlessDisabled_)
        return false;
    if (isHeadlessAudioRun()) {
        logMessage(LogLevel::Info, "SoundEngine: headless/harness run \u2014 audio backend disabled");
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
    deviceOpenInFlight_ = true;
    deviceOpener_.start([this, device = outputDevice_, hook = engineInitHook_] {
        const bool opened = tryOpenDevice(device, hook);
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
    if (initHook) {
        opened = initHook(&audio_->engine);
    } else {
        if (!audio_->contextReady)
            audio_->contextReady = initPlaybackContext(audio_->context);
        if (audio_->contextReady) {
            ma_engine_config config = ma_engine_config_init();
            config.pContext = &audio_->context;
            config.pPlaybackDeviceID = const_cast<ma_device_id*>(deviceId);
            opened = ma_engine_init(&config, &audio_->engine) == MA_SUCCESS;
        }
    }
    return opened;
}

bool SoundEngine::settleDeviceOpen(bool opened)
{
    if (!opened) {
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
        audio_->groupReady[std::size_t(c)] =
            ma_sound_group_init_ex(&audio_->engine, &config, &audio_->groups[std::size_t(c)]) == MA_SUCCESS;
    }
    applyVolumes();
}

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
    if (const auto decoded = decodedCues_.constFind(path); !stream && decoded != decodedCues_.constEnd()) {
        voice->cue = *decoded;
        ma_audio_buffer_config config = ma_audio_buffer_config_init(ma_format_f32, voice->cue->channels,
                                                                    voice->cue->frames(), voice->cue->samples.data(), nullptr);
        config.sampleRate = voice->cue->sampleRate;
        if (ma_audio_buffer_init(&config, &voice->buffer) != MA_SUCCESS)
            return {};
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
    const ma_uint32 flags = stream ? MA_SOUND_FLAG_STREAM : MA_SOUND_FLAG_DECODE;
    if (ma_sound_init_from_file(&audio_->engine, file.constData(), flags, group, nullptr, &voice->sound) != MA_SUCCESS)
        return {};
    voice->soundReady = true;
    return voice;
}

void SoundEngine::decodeCuesAhead()
{
    const int generation = ++cueDecodeGeneration_;
    // Without an application there is no thread to hand the samples back to.
    if (!QCoreApplication::instance() || (isHeadlessAudioRun() && !devicelessMix_))
        return;
    // Each cue's sources in the order they are taken, the built-in pack last: the worker
    // decodes the first that is there, as a cue would resolve.
    QList<QStringList> wanted;
    for (int event = 0; event < kSoundEventCount; ++event) {
        QStringList paths;
        for (const ResolvedCue& candidate : cueCandidates(event))
            paths.append(candidate.path);
        if (const SoundEventRow* row = soundEventRow(event); row && row->toneMs > 0 && !factoryPackDir_.isEmpty())
            paths.append(factoryPackDir_ + QLatin1Char('/') + QLatin1String(row->key) + QStringLiteral(".wav"));
        if (!paths.isEmpty())
            wanted.append(paths);
    }
    if (wanted.isEmpty()) {
        decodedCues_.clear();
        return;
    }
    runOnPool(
        this,
        [wanted] {
            DecodedCues decoded;
            decoded.thread = QThread::currentThread();
            for (const QStringList& paths : wanted) {
                const auto first = std::find_if(paths.cbegin(), paths.cend(), cueFileExists);
                if (first == paths.cend() || decoded.cues.contains(*first))
                    continue;
                if (auto cue = decodeCueFile(*first))
                    decoded.cues.insert(*first, std::move(cue));
            }
            return decoded;
        },
        [this, generation](DecodedCues decoded) {
            if (generation != cueDecodeGeneration_)
                return;
            lastCueDecodeThread_ = decoded.thread;
            decodedCues_ = std::move(decoded.cues);
        });
}

QString SoundEngine::resolveCuePath(int event, SoundSource* source) const
{
    auto cached = resolvedCues_.constFind(event);
    if (cached == resolvedCues_.constEnd()) {
        if (!soundEventRow(event)) {
            if (source)
                *source = SoundSource::Silent;
            return QString();
        }
        cached = resolvedCues_.insert(event, lookUpCuePath(event));
    }
    if (source)
        *source = cached->source;
    return cached->path;
}

QList<SoundEngine::ResolvedCue> SoundEngine::cueCandidates(int event) const
{
    QList<ResolvedCue> candidates;
    const SoundEventRow* row = soundEventRow(event);
    if (!row)
        return candidates;
    const QString key = QLatin1String(row->key);
    if (const QString pick = eventFile_.value(event); !pick.isEmpty())
        candidates.append({pick, SoundSource::YourPick});
    if (!soundFolder_.isEmpty())
        candidates.append({soundFolder_ + QLatin1Char('/') + key + QStringLiteral(".wav"), SoundSource::SoundFolder});
    if (*row->paletteFile)
        candidates.append({appAudioPath(QLatin1String(row->paletteFile)), SoundSource::ShipPalette});
    if (!hostedPackDir_.isEmpty())
        candidates.append({hostedPackDir_ + QLatin1Char('/') + key + QStringLiteral(".wav"), SoundSource::HostedPack});
    return candidates;
}

SoundEngine::ResolvedCue SoundEngine::lookUpCuePath(int event) const
{
    ++cuePathLookups_;
    for (const ResolvedCue& candidate : cueCandidates(event)) {
        if (cueFileExists(candidate.path))
            return candidate;
    }
    const SoundEventRow* row = soundEventRow(event);
    // Until the factory pack is written there is no built-in cue to point at.
    if (!row || row->toneMs <= 0 || factoryPackDir_.isEmpty())
        return {QString(), SoundSource::Silent};
    return {factoryPackDir_ + QLatin1Char('/') + QLatin1String(row->key) + QStringLiteral(".wav"), SoundSource::BuiltIn};
}

void SoundEngine::ensureFactoryPack()
{
    if (!factoryPackDir_.isEmpty() || factoryPackWriting_)
        return;
    const QString folder = factoryPackFolder();
    if (!factoryPackWritten(folder))
        writeFactoryPackWithMarker(folder);
    setFactoryPackDir(folder);
}

void SoundEngine::setFactoryPackDir(const QString& dir)
{
    factoryPackDir_ = dir;
    forgetCuePaths();
    if (settingsLoaded())
        decodeCuesAhead();
}

void SoundEngine::setHostedPackDir(const QString& dir)
{
    hostedPackDir_ = dir;
    forgetCuePaths();
    if (settingsLoaded())
        decodeCuesAhead();
}

bool SoundEngine::playWhileThePackIsWritten(int event)
{
    // The built-in cues are still being written on a worker: the cue is not held for them.
    logFormat(LogLevel::Debug, "SoundEngine: {} plays its tone, the built-in cues are still being written",
              soundEventKey(event));
    return playFallbackTone(event);
}

void SoundEngine::prepareFactoryPackInBackground()
{
    if (!factoryPackDir_.isEmpty() || factoryPackWriting_)
        return;
    const QString folder = factoryPackFolder();
    if (factoryPackWritten(folder)) {
        setFactoryPackDir(folder);
        return;
    }
    factoryPackWriting_ = true;
    // The engine may be gone by the time the pack is written: a program ending meanwhile
    // waits for the writer after destroying its statics.
    runOnPool(
        this,
        [folder] {
            writeFactoryPackWithMarker(folder);
            return true;
        },
        [this, folder](bool) {
            factoryPackWriting_ = false;
            setFactoryPackDir(folder);
        });
}

QString SoundEngine::cuePathFor(int event, SoundSource* source)
{
    if (!soundEventRow(event)) {
        if (source)
            *source = SoundSource::Silent;
        return QString();
    }
    loadSettingsIfNeeded();
    prepareFactoryPackInBackground();
    return resolveCuePath(event, source);
}

bool SoundEngine::play(int event)
{
    const SoundEventRow* row = soundEventRow(event);
    if (row && !muted_ && categoryEnabled(row->category) && eventEnabled(event))
        appendRecordedRequest(raised_, SoundEvent(event));
    if (isHeadlessAudioRun() || !row)
        return false;
    loadSettingsIfNeeded();
    if (muted_ || !categoryEnabled(row->category) || !eventEnabled(event))
        return false;
    const int64_t now = nowMs();
    const int64_t last = lastPlayed_[std::size_t(event)];
    if (last >= 0 && now - last < row->minIntervalMs)
        return false;
    prepareFactoryPackInBackground();
    const QString path = resolveCuePath(event);
    if (path.isEmpty()) {
        if (!factoryPackWriting_ || !playWhileThePackIsWritten(event))
            return false;
        lastPlayed_[std::size_t(event)] = now;
        return true;
    }

    float pitch = 1.0f;
    float variation = 1.0f;
    // Quick repeats vary a little so that they do not sound mechanical.
    if (last >= 0 && now - last < kVariationWindowMs) {
        pitch = float(0.98 + 0.04 * QRandomGenerator::global()->generateDouble());
        variation = float(0.89 + 0.11 * QRandomGenerator::global()->generateDouble());
    }
    const float damping = isDampingExempt(event) ? 1.0f : damping_;
    const float gain = eventGain_.value(event, 1.0f) * variation * damping;
    if (startVoice(path, categoryIndex(row->category), gain, false, pitch)) {
        lastPlayed_[std::size_t(event)] = now;
        return true;
    }
    if (!playFallbackTone(event))
        return false;
    lastPlayed_[std::size_t(event)] = now;
    return true;
}

bool SoundEngine::playFallbackTone(int event)
{
    if (event >= soundEventIndex(SoundEvent::ui_click))
        return false;
    const QByteArray* tone = fallbackToneFor(event);
    if (!tone || tone->isEmpty() || !SoundManager::instance().isEnabled())
        return false;
    TonePlayer& player = tonePlayer_ ? *tonePlayer_ : TonePlayer::system();
    return player.play(*tone);
}

bool SoundEngine::previewEvent(int event)
{
    const SoundEventRow* row = soundEventRow(event);
    if (!row)
        return false;
    loadSettingsIfNeeded();
    if (muted_)
        return false;
    prepareFactoryPackInBackground();
    const QString path = resolveCuePath(event);
    if (path.isEmpty())
        return factoryPackWriting_ && playWhileThePackIsWritten(event);
    return startVoice(path, categoryIndex(row->category), eventGain_.value(event, 1.0f), false, 1.0f);
}

bool SoundEngine::playFile(const QString& path, float gain, const QString& categoryKey)
{
    if (!cueFileExists(path))
        return false;
    loadSettingsIfNeeded();
    if (muted_)
        return false;
    const int category = categoryKey.isEmpty() ? -1 : categoryIndex(categoryKey.toStdString());
    return startVoice(path, category, gain, true, 1.0f);
}

bool SoundEngine::playClip(const QString& relativePath, double gain)
{
    if (relativePath.isEmpty())
        return false;
    loadSettingsIfNeeded();
    if (muted_)
        return false;
    appendRecordedRequest(voiceClips_, VoiceClip{relativePath, gain});
    if (!categoryEnabled("voice"))
        return false;
    const QString path = appAudioPath(relativePath);
    if (!cueFileExists(path)) {
        logFormat(LogLevel::Warn, "SoundEngine: playClip missing {}", path.toStdString());
        return false;
    }
    return startVoice(path, categoryIndex("voice"), float(gain), false, 1.0f);
}

float SoundEngine::eventGain(int event)
{
    const SoundEventRow* row = soundEventRow(event);
    if (!row)
        return 0.0f;
    loadSettingsIfNeeded();
    if (!categoryEnabled(row->category))
        return 0.0f;
    return eventGain_.value(event, 1.0f) * categoryVolume_.value(QLatin1String(row->category), 1.0f);
}

void SoundEngine::setEventGain(int event, float gain)
{
    const SoundEventRow* row = soundEventRow(event);
    if (!row)
        return;
    const float clamped = clampSoundGain(gain);
    writeSettingBehind(soundEventSettingKey(row->key, "gain"), clamped);
    eventGain_.insert(event, clamped);
}

void SoundEngine::setDamping(float factor)
{
    // An unreadable factor leaves the current one.
    if (!std::isfinite(factor))
        return;
    const float clamped = std::clamp(factor, 0.0f, 1.0f);
    if (std::abs(clamped - damping_) < 1e-4f)
        return;
    damping_ = clamped;
    wakeAmbientSmoothing();
}

void SoundEngine::setMuted(bool muted)
{
    muted_ = muted;
    writeSettingBehind(QLatin1String(kAudioEnabledKey), !muted);
    SoundManager::instance().setEnabled(!muted);
    if (muted) {
        stopBedsAndVoices();
    } else {
        reloadSettings();
        startEngineRoomBed();
        if (tickerEnabled_ && !isMarketTickerRunning())
            startMarketTicker();
    }
    if (muteListener_)
        muteListener_(muted);
}

void SoundEngine::setTransientMute(bool muted)
{
    loadSettingsIfNeeded();
    if (muted == muted_)
        return;
    muted_ = muted;
    if (muted) {
        stopBedsAndVoices();
    } else {
        startEngineRoomBed();
        refreshAmbient();
        if (tickerEnabled_ && !isMarketTickerRunning())
            startMarketTicker();
    }
    if (muteListener_)
        muteListener_(muted);
}

// The ticker stays open: while muted it is given no clicks.
void SoundEngine::stopBedsAndVoices()
{
    stopAmbient();
    stopEngineRoomBed();
    stopAll();
    closeSpeechStream();
}

void SoundEngine::setOutputDevice(const QString& name)
{
    writeSettingBehind(QLatin1String(kAudioOutputDeviceKey), name);
    if (name == outputDevice_)
        return;
    outputDevice_ = name;
    if (isHeadlessAudioRun())
        return;
    const bool wasOpen = isEngineOpen();
    if (wasOpen)
        shutdownDevice();
    attempts_ = 0;
    nextRetryAt_ = 0;
    if (wasOpen && ensureDevice()) {
        refreshAmbient();
        if (tickerEnabled_)
            startMarketTicker();
        play(SoundEvent::ui_click);
    }
}

QStringList SoundEngine::outputDeviceNames() const
{
    QStringList names;
    ma_context context;
    if (!initPlaybackContext(context))
        return names;
    ma_device_info* playback = nullptr;
    ma_uint32 count = 0;
    if (ma_context_get_devices(&context, &playback, &count, nullptr, nullptr) == MA_SUCCESS) {
        for (ma_uint32 i = 0; i < count; ++i) {
            const QString name = deviceInfoName(playback[i]);
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        }
    }
    ma_context_uninit(&context);
    return names;
}

void SoundEngine::setUiSoundsEnabled(bool on)
{
    SettingsBatch settings;
    for (SoundEvent event : {SoundEvent::ui_click, SoundEvent::ui_tab, SoundEvent::ui_menu}) {
        settings.setValue(soundEventSettingKey(soundEventKey(soundEventIndex(event)), "enabled"), on);
        eventEnabled_.insert(soundEventIndex(event), on);
    }
    if (on)
        play(SoundEvent::ui_click);
}

bool SoundEngine::uiClicksEnabled()
{
    loadSettingsIfNeeded();
    return eventEnabled(soundEventIndex(SoundEvent::ui_click));
}

// -- ambient bed --

void SoundEngine::setAmbientEnabled(bool on)
{
    writeSettingBehind(QLatin1String(kAudioAmbientEnabledKey), on);
    reloadSettings();
}

void SoundEngine::refreshAmbient()
{
    if (minimalModeEnabled())
        return;
    if (ambientWanted() && !isAmbientPlaying())
        startAmbient();
}

void SoundEngine::startAmbient()
{
    if (isAmbientPlaying() || !cueFileExists(ambientFile_) || !ensureDevice())
        return;
    std::unique_ptr<ma_sound> voice = openLoopingBed(&audio_->engine, ambientFile_, audio_->group("ambient"));
    if (!voice) {
        logFormat(LogLevel::Warn, "SoundEngine: ambient bed failed to open {}", ambientFile_.toStdString());
        return;
    }
    smoothedActivity_ = ambientActivity_;
    duckGain_ = speechDucked_ ? kAmbientDuckTarget : 1.0f;
    audio_->ambient = std::move(voice);
    applyAmbientVolume();
    if (ma_sound_start(audio_->ambient.get()) != MA_SUCCESS) {
        releaseVoice(audio_->ambient);
        return;
    }
    if (!ambientTimer_) {
        ambientTimer_ = new QTimer(this);
        ambientTimer_->setInterval(kAmbientTickMs);
        connect(ambientTimer_, &QTimer::timeout, this, &SoundEngine::stepAmbientSmoothing);
    }
    ambientTimer_->start();
    logFormat(LogLevel::Info, "SoundEngine: ambient bed started ({})", ambientFile_.toStdString());
}

void SoundEngine::stopAmbient()
{
    if (ambientTimer_)
        ambientTimer_->stop();
    if (!isAmbientPlaying())
        return;
    releaseVoice(audio_->ambient);
    logMessage(LogLevel::Info, "SoundEngine: ambient bed stopped");
}

bool SoundEngine::isAmbientPlaying() const
{
    return audio_ && audio_->ambient;
}

void SoundEngine::setAmbientActivity(float activity)
{
    ambientActivity_ = std::isfinite(activity) ? std::clamp(activity, 0.0f, 1.0f) : 0.0f;
    wakeAmbientSmoothing();
}

void SoundEngine::applyAmbientVolume()
{
    if (isAmbientPlaying())
        ma_sound_set_volume(audio_->ambient.get(),
                            (smoothedActivity_ * 0.8f + 0.2f) * ambientGain_ * duckGain_ * damping_);
}

void SoundEngine::stepAmbientSmoothing()
{
    if (!isAmbientPlaying()) {
        if (ambientTimer_)
            ambientTimer_->stop();
        return;
    }
    smoothedActivity_ += (ambientActivity_ - smoothedActivity_) * 0.08f;
    const float duckTarget = speechDucked_ ? kAmbientDuckTarget : 1.0f;
    // Down quickly under speech, back up slowly after it.
    duckGain_ += (duckTarget - duckGain_) * (duckTarget < duckGain_ ? 0.45f : 0.12f);
    const bool activitySettled = std::abs(ambientActivity_ - smoothedActivity_) < 1e-4f;
    const bool duckSettled = std::abs(duckTarget - duckGain_) < 1e-4f;
    if (activitySettled)
        smoothedActivity_ = ambientActivity_;
    if (duckSettled)
        duckGain_ = duckTarget;
    applyAmbientVolume();
    if (activitySettled && duckSettled && ambientTimer_)
        ambientTimer_->stop();
}

bool SoundEngine::ambientSmoothingActive() const
{
    return ambientTimer_ && ambientTimer_->isActive();
}

void SoundEngine::wakeAmbientSmoothing()
{
    if (isAmbientPlaying() && ambientTimer_ && !ambientTimer_->isActive())
        ambientTimer_->start();
}

// -- engine-room bed --

QString SoundEngine::engineRoomBedPath() const
{
    return appAudioPath(QLatin1String(kEngineRoomBedFile));
}

void SoundEngine::startEngineRoomBed()
{
    loadSettingsIfNeeded();
    if (isEngineRoomPlaying() || minimalModeEnabled() || !engineRoomEnabled_ || muted_ || !categoryEnabled("ambient"))
        return;
    const QString path = engineRoomBedPath();
    if (!cueFileExists(path)) {
        logFormat(LogLevel::Warn, "SoundEngine: engine-room bed missing at {}", path.toStdString());
        return;
    }
    if (!ensureDevice())
        return;
    std::unique_ptr<ma_sound> voice = openLoopingBed(&audio_->engine, path, audio_->group("ambient"));
    if (!voice) {
        logFormat(LogLevel::Warn, "SoundEngine: engine-room bed failed to open {}", path.toStdString());
        return;
    }
    ma_sound_set_volume(voice.get(), engineRoomPersist_ ? kEngineRoomVolume : 0.0f);
    if (ma_sound_start(voice.get()) != MA_SUCCESS) {
        releaseVoice(voice);
        return;
    }
    audio_->engineRoom = std::move(voice);
    fadedOut_ = false;
    if (!engineRoomPersist_)
        startEngineRoomFade();
    logFormat(LogLevel::Info, "SoundEngine: engine-room bed started ({}, mode={})", path.toStdString(),
              engineRoomPersist_ ? "continuous" : "auto-fade");
}

void SoundEngine::startEngineRoomFade()
{
    fadeStartMs_ = nowMs();
    if (!fadeTimer_) {
        fadeTimer_ = new QTimer(this);
        fadeTimer_->setInterval(kEngineRoomFadeTickMs);
        connect(fadeTimer_, &QTimer::timeout, this, &SoundEngine::stepEngineRoomFade);
    }
    fadeTimer_->start();
}

float SoundEngine::engineRoomFadeVolume(int64_t elapsedMs)
{
    if (elapsedMs < 1500)
        return kEngineRoomVolume * float(std::max<int64_t>(elapsedMs, 0)) / 1500.0f;
    if (elapsedMs < 10500)
        return kEngineRoomVolume;
    if (elapsedMs < 17500)
        return kEngineRoomVolume * (1.0f - float(elapsedMs - 10500) / 7000.0f);
    return -1.0f;
}

void SoundEngine::stepEngineRoomFade()
{
    if (!isEngineRoomPlaying() || engineRoomPersist_) {
        if (fadeTimer_)
            fadeTimer_->stop();
        if (isEngineRoomPlaying())
            ma_sound_set_volume(audio_->engineRoom.get(), kEngineRoomVolume);
        return;
    }
    const float volume = engineRoomFadeVolume(nowMs() - fadeStartMs_);
    if (volume < 0) {
        fadedOut_ = true;
        stopEngineRoomBed();
        return;
    }
    ma_sound_set_volume(audio_->engineRoom.get(), volume);
}

void SoundEngine::stopEngineRoomBed()
{
    if (fadeTimer_)
        fadeTimer_->stop();
    if (!isEngineRoomPlaying())
        return;
    releaseVoice(audio_->engineRoom);
    logMessage(LogLevel::Info, "SoundEngine: engine-room bed stopped");
}

bool SoundEngine::isEngineRoomPlaying() const
{
    return audio_ && audio_->engineRoom;
}

// -- tick ticker --

void SoundEngine::setMarketTickerEnabled(bool on)
{
    writeSettingBehind(QLatin1String(kAudioMarketTickerKey), on);
    tickerEnabled_ = on;
    if (on)
        startMarketTicker();
    else
        stopMarketTicker();
}

void SoundEngine::startMarketTicker()
{
    if (minimalModeEnabled() || muted_ || !categoryEnabled("market") || !ensureDevice())
        return;
    stopMarketTicker();
    std::unique_ptr<PcmRingSource> source = PcmRingSource::ring(kTickerRate, 2, kTickerRingSamples);
    auto voice = std::make_unique<ma_sound>();
    if (ma_sound_init_from_data_source(&audio_->engine, source->dataSource(), MA_SOUND_FLAG_NO_SPATIALIZATION,
                                       audio_->group("market"), voice.get())
        != MA_SUCCESS) {
        logMessage(LogLevel::Warn, "SoundEngine: ticker voice init failed");
        return;
    }
    audio_->tickerSource = std::move(source);
    audio_->ticker = std::move(voice);
    applyTickerVolume();
    if (ma_sound_start(audio_->ticker.get()) != MA_SUCCESS) {
        stopMarketTicker();
        return;
    }
    tickRate_ = 0.0;
    lastNoteMs_ = -1;
    logMessage(LogLevel::Info, "SoundEngine: market tick ticker started");
}

void SoundEngine::stopMarketTicker()
{
    if (!audio_)
        return;
    // The voice lets go of the source before the source is freed.
    releaseVoice(audio_->ticker);
    audio_->tickerSource.reset();
}

bool SoundEngine::isMarketTickerRunning() const
{
    return isEngineOpen() && audio_->ticker;
}

PcmRingSource* SoundEngine::marketTickerSource()
{
    return isMarketTickerRunning() ? audio_->tickerSource.get() : nullptr;
}

void SoundEngine::applyTickerVolume()
{
    if (audio_ && audio_->ticker)
        ma_sound_set_volume(audio_->ticker.get(), (speechDucked_ ? kTickerDuckFactor : 1.0f) * tickerVolume_);
}

void SoundEngine::noteMarketTicks(int upticks, int downticks, float intensity)
{
    PcmRingSource* ring = marketTickerSource();
    if (!ring || muted_ || ring->capacity() == 0)
        return;
    // A batch is a delivery of prints; more than this many in one is no tape to sound.
    constexpr int kMaxNotedPrints = 100000;
    const int up = std::clamp(upticks, 0, kMaxNotedPrints);
    const int down = std::clamp(downticks, 0, kMaxNotedPrints);
    if (up + down <= 0)
        return;
    appendRecordedRequest(marketTicks_, MarketTicks{up, down, intensity});
    if (ring->freeSamples() < kTickerClickSamples)
        return;
    const int64_t now = nowMs();
    if (lastNoteMs_ >= 0) {
        const double instant = double(up + down) * 1000.0 / double(std::max<int64_t>(now - lastNoteMs_, 1));
        tickRate_ = 0.2 * std::min(instant, 1000.0) + 0.8 * tickRate_;
    }
    lastNoteMs_ = now;
    const float x = std::isfinite(intensity) ? std::clamp(intensity, 0.0f, 1.0f) : 0.0f;
    const double boost = tickRate_ > 8 ? std::min(1.0 + (tickRate_ - 8.0) / 40.0, 1.5) : 1.0;
    const float gain = float((0.6 + 0.4 * x) * 0.22 * boost);
    // Under heavy tape about 8 prints a second click, each louder.
    const double keep = tickRate_ > 8 ? 8.0 / tickRate_ : 1.0;
    for (int i = 0; i < up + down; ++i) {
        if (keep < 1.0 && QRandomGenerator::global()->generateDouble() > keep)
            continue;
        if (!writeTickerClick(i < up, gain))
            break;
    }
}

bool SoundEngine::writeTickerClick(bool uptick, float gain)
{
    PcmRingSource* ring = audio_->tickerSource.get();
    const double base = uptick ? 950.0 : 620.0;
    const double ratio = uptick ? 30.0 / 19.0 : 20.0 / 31.0;
    const float left = uptick ? 0.45f : 0.75f;
    const float right = uptick ? 0.75f : 0.45f;
    clickBuffer_.resize(kTickerClickSamples);
    // The glide ratio^(i / 1728) and the decay e^(-t / 12 ms) advance by one factor a frame.
    const double glideStep = std::pow(ratio, 1.0 / kTickerClickFrames);
    const double decayStep = std::exp(-1.0 / (kTickerRate * 0.012));
    double glide = 1.0;
    double envelope = 1.0;
    double phase = 0.0;
    for (int i = 0; i < kTickerClickFrames; ++i, glide *= glideStep, envelope *= decayStep) {
        const double t = double(i) / kTickerRate;
        phase += base * glide * 2.0 * std::numbers::pi / kTickerRate;
        const double attack = std::min(t / 0.002, 1.0);
        const float sample = float(envelope * attack * std::sin(phase)) * gain;
        clickBuffer_[std::size_t(2 * i)] = sample * left;
        clickBuffer_[std::size_t(2 * i + 1)] = sample * right;
    }
    return ring->write(clickBuffer_.data(), kTickerClickSamples);
}

// -- speech stream --

bool SoundEngine::openSpeechStream(int sampleRate, float gain)
{
    loadSettingsIfNeeded();
    if (muted_ || !categoryEnabled("squawk") || !ensureDevice())
        return false;
    closeSpeechStream();
    std::unique_ptr<PcmRingSource> source = PcmRingSource::speech(sampleRate);
    auto voice = std::make_unique<ma_sound>();
    if (ma_sound_init_from_data_source(&audio_->engine, source->dataSource(), MA_SOUND_FLAG_NO_SPATIALIZATION,
                                       audio_->group("squawk"), voice.get())
        != MA_SUCCESS) {
        logMessage(LogLevel::Warn, "SoundEngine: speech voice init failed");
        return false;
    }
    audio_->speechSource = std::move(source);
    audio_->speech = std::move(voice);
    ma_sound_set_volume(audio_->speech.get(), std::isfinite(gain) ? std::clamp(gain, 0.0f, 4.0f) : 0.0f);
    if (ma_sound_start(audio_->speech.get()) != MA_SUCCESS) {
        closeSpeechStream();
        return false;
    }
    return true;
}

bool SoundEngine::pushSpeechPcm(const float* samples, qsizetype count)
{
    if (!audio_ || !audio_->speech || !samples || count <= 0)
        return false;
    return audio_->speechSource->push(samples, count);
}

void SoundEngine::finishSpeechStream()
{
    if (audio_ && audio_->speechSource)
        audio_->speechSource->finish();
}

void SoundEngine::closeSpeechStream()
{
    if (!audio_)
        return;
    releaseVoice(audio_->speech);
    audio_->speechSource.reset();
}

bool SoundEngine::isSpeechActive() const
{
    return audio_ && audio_->speech && !ma_sound_at_end(audio_->speech.get());
}

bool SoundEngine::closeSpeechStreamWhenPlayedOut()
{
    if (isSpeechActive())
        return false;
    closeSpeechStream();
    return true;
}

void SoundEngine::setSpeechDucking(bool on)
{
    speechDucked_ = on;
    wakeAmbientSmoothing();
    applyTickerVolume();
}

// -- test seams --

void SoundEngine::setDevicelessMix(bool on)
{
    if (on == devicelessMix_)
        return;
    shutdownDevice();
    devicelessMix_ = on;
}

bool SoundEngine::mixFrames(float* out, int frames)
{
    if (!devicelessMix_ || !isEngineOpen() || !out || frames <= 0)
        return false;
    return ma_engine_read_pcm_frames(&audio_->engine, out, ma_uint64(frames), nullptr) == MA_SUCCESS;
}

float SoundEngine::ambientVoiceVolume() const
{
    return voiceVolume(audio_ ? audio_->ambient.get() : nullptr);
}

float SoundEngine::engineRoomVoiceVolume() const
{
    return voiceVolume(audio_ ? audio_->engineRoom.get() : nullptr);
}

float SoundEngine::marketTickerVoiceVolume() const
{
    return voiceVolume(audio_ ? audio_->ticker.get() : nullptr);
}

float SoundEngine::speechVoiceVolume() const
{
    return voiceVolume(audio_ ? audio_->speech.get() : nullptr);
}

bool SoundEngine::ambientBedStreamed() const
{
    return streamedFromDisk(audio_ ? audio_->ambient.get() : nullptr);
}

bool SoundEngine::engineRoomBedStreamed() const
{
    return streamedFromDisk(audio_ ? audio_->engineRoom.get() : nullptr);
}

int SoundEngine::speechStreamRate() const
{
    return audio_ && audio_->speechSource ? audio_->speechSource->sampleRate() : 0;
}

bool bootTheaterEnabled()
{
    return !minimalModeEnabled() && settingValue(QLatin1String(kAudioBootTheaterKey), true).toBool();
}

bool bootTheaterFullEnabled()
{
    return !minimalModeEnabled() && settingValue(QLatin1String(kAudioBootTheaterFullKey), false).toBool();
}

void playBootStageCue(int stage)
{
    if (stage < 1 || stage > 4 || !bootTheaterEnabled() || (stage > 1 && !bootTheaterFullEnabled()))
        return;
    if (SoundEngine::instance().play(soundEventIndex(SoundEvent::boot_stage1) + stage - 1))
        logFormat(LogLevel::Info, "BootSequence: stage {} cue played", stage);
}

} // namespace veltrane
