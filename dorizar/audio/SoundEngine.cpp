#include "audio/SoundEngine.h"

#include "audio/SoundManager.h"
#include "audio/SoundSettingsKeys.h"
#include "audio/TonePlayer.h"
#include "services/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <miniaudio.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace veltrane {
namespace {

constexpr int kMaxCueVoices = 32;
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
            file.commit();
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

} // namespace

struct SoundEngine::AudioState {
    ma_context context{};
    bool contextReady = false;
    ma_engine engine{};
    bool open = false;
    std::array<ma_sound_group, kSoundCategoryCount> groups{};
    std::array<bool, kSoundCategoryCount> groupReady{};
    ma_device_id deviceId{};
    // Oldest first; unique_ptr keeps each sound's address fixed while the library mixes it.
    std::vector<std::unique_ptr<ma_sound>> voices;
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

double audioFileDurationSec(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return 0.0;
    ma_decoder decoder;
    const QByteArray local = QFile::encodeName(path);
    if (ma_decoder_init_file(local.constData(), nullptr, &decoder) != MA_SUCCESS)
        return 0.0;
    ma_uint64 frames = 0;
    const bool known = ma_decoder_get_length_in_pcm_frames(&decoder, &frames) == MA_SUCCESS;
    const ma_uint32 rate = decoder.outputSampleRate;
    ma_decoder_uninit(&decoder);
    return known && rate > 0 ? double(frames) / double(rate) : 0.0;
}

DecodedAudio decodeAudioFileMono(const QString& path)
{
    constexpr ma_uint32 kDefaultRate = 22050;
    constexpr ma_uint64 kMaxSeconds = 30;
    DecodedAudio decoded;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return decoded;
    ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 1, 0);
    ma_decoder decoder;
    const QByteArray local = QFile::encodeName(path);
    if (ma_decoder_init_file(local.constData(), &config, &decoder) != MA_SUCCESS)
        return decoded;
    const ma_uint32 rate = decoder.outputSampleRate > 0 ? decoder.outputSampleRate : kDefaultRate;
    const ma_uint64 limit = ma_uint64(rate) * kMaxSeconds;
    std::vector<float> samples;
    float block[4096];
    while (samples.size() < limit) {
        ma_uint64 read = 0;
        const ma_uint64 want = std::min<ma_uint64>(std::size(block), limit - samples.size());
        if (ma_decoder_read_pcm_frames(&decoder, block, want, &read) != MA_SUCCESS || read == 0)
            break;
        samples.insert(samples.end(), block, block + read);
    }
    ma_decoder_uninit(&decoder);
    if (samples.empty())
        return decoded;
    decoded.samples = std::move(samples);
    decoded.sampleRate = int(rate);
    return decoded;
}

// The speech stream's source: the mixer thread reads what the GUI thread pushes. Until
// the stream is marked complete an empty buffer plays silence, so the sound keeps going.
struct SoundEngine::SpeechStream {
    ma_data_source_base base{};
    std::mutex mutex;
    std::vector<float> buffer;
    std::size_t readPos = 0;
    bool complete = false;
    ma_uint32 sampleRate = 22050;
    ma_sound sound{};
    bool soundReady = false;
    bool started = false;

    static ma_result onRead(ma_data_source* source, void* out, ma_uint64 frames, ma_uint64* framesRead)
    {
        auto* self = reinterpret_cast<SpeechStream*>(source);
        auto* samples = static_cast<float*>(out);
        const std::lock_guard lock(self->mutex);
        const std::size_t available = self->buffer.size() - self->readPos;
        const std::size_t take = std::min<std::size_t>(available, std::size_t(frames));
        std::copy_n(self->buffer.data() + self->readPos, take, samples);
        self->readPos += take;
        if (take < frames && self->complete) {
            if (framesRead)
                *framesRead = take;
            return take == 0 ? MA_AT_END : MA_SUCCESS;
        }
        std::fill(samples + take, samples + frames, 0.0f);
        if (framesRead)
            *framesRead = frames;
        return MA_SUCCESS;
    }
    static ma_result onSeek(ma_data_source*, ma_uint64) { return MA_NOT_IMPLEMENTED; }
    static ma_result onGetDataFormat(ma_data_source* source, ma_format* format, ma_uint32* channels,
                                     ma_uint32* rate, ma_channel* channelMap, size_t channelMapCap)
    {
        auto* self = reinterpret_cast<SpeechStream*>(source);
        *format = ma_format_f32;
        *channels = 1;
        *rate = self->sampleRate;
        if (channelMap && channelMapCap > 0)
            channelMap[0] = MA_CHANNEL_MONO;
        return MA_SUCCESS;
    }
    static ma_result onGetCursor(ma_data_source*, ma_uint64* cursor)
    {
        *cursor = 0;
        return MA_NOT_IMPLEMENTED;
    }
    static ma_result onGetLength(ma_data_source*, ma_uint64* length)
    {
        *length = 0;
        return MA_NOT_IMPLEMENTED;
    }
    static constexpr ma_data_source_vtable kVtable{onRead, onSeek, onGetDataFormat, onGetCursor, onGetLength,
                                                   nullptr, 0};
};

bool SoundEngine::openSpeechStream(int sampleRate, float gain)
{
    loadSettingsIfNeeded();
    if (muted_ || !categoryEnabled("squawk") || !ensureDevice())
        return false;
    closeSpeechStream();
    auto stream = std::make_unique<SpeechStream>();
    stream->sampleRate = ma_uint32(std::clamp(sampleRate, 8000, 192000));
    ma_data_source_config config = ma_data_source_config_init();
    config.vtable = &SpeechStream::kVtable;
    if (ma_data_source_init(&config, &stream->base) != MA_SUCCESS) {
        logMessage(LogLevel::Warn, "SoundEngine: speech voice init failed");
        return false;
    }
    const int category = categoryIndex("squawk");
    ma_sound_group* group = category >= 0 && audio_->groupReady[std::size_t(category)]
                                ? &audio_->groups[std::size_t(category)]
                                : nullptr;
    if (ma_sound_init_from_data_source(&audio_->engine, &stream->base, MA_SOUND_FLAG_NO_SPATIALIZATION, group,
                                       &stream->sound)
        != MA_SUCCESS) {
        ma_data_source_uninit(&stream->base);
        logMessage(LogLevel::Warn, "SoundEngine: speech voice init failed");
        return false;
    }
    stream->soundReady = true;
    ma_sound_set_volume(&stream->sound, std::isfinite(gain) ? std::clamp(gain, 0.0f, 4.0f) : 0.0f);
    if (ma_sound_start(&stream->sound) != MA_SUCCESS) {
        ma_sound_uninit(&stream->sound);
        ma_data_source_uninit(&stream->base);
        logMessage(LogLevel::Warn, "SoundEngine: speech voice init failed");
        return false;
    }
    stream->started = true;
    speech_ = std::move(stream);
    return true;
}

bool SoundEngine::pushSpeechPcm(const float* samples, int count)
{
    if (!speech_ || !samples || count <= 0)
        return false;
    const std::lock_guard lock(speech_->mutex);
    if (speech_->complete || speech_->buffer.size() + std::size_t(count) > std::size_t(kSpeechBufferLimit))
        return false;
    speech_->buffer.insert(speech_->buffer.end(), samples, samples + count);
    return true;
}

void SoundEngine::finishSpeechStream()
{
    if (!speech_)
        return;
    const std::lock_guard lock(speech_->mutex);
    speech_->complete = true;
}

void SoundEngine::closeSpeechStream()
{
    if (!speech_)
        return;
    if (speech_->soundReady) {
        ma_sound_stop(&speech_->sound);
        ma_sound_uninit(&speech_->sound);
    }
    ma_data_source_uninit(&speech_->base);
    speech_.reset();
}

bool SoundEngine::isSpeechPlaying() const
{
    return speech_ && speech_->started && !ma_sound_at_end(&speech_->sound);
}

bool SoundEngine::closeSpeechStreamWhenPlayedOut()
{
    if (isSpeechPlaying())
        return false;
    closeSpeechStream();
    return true;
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
    const QSettings settings;
    muted_ = !settings.value(QLatin1String(kAudioEnabledKey), true).toBool();
    outputDevice_ = settings.value(QLatin1String(kAudioOutputDeviceKey), QString()).toString();
    masterVolume_ = clampSoundVolume(settings.value(QLatin1String(kAudioMasterVolumeKey), 0.8).toFloat());
    soundFolder_ = settings.value(QLatin1String(kAudioFolderKey), QString()).toString();

    eventEnabled_.clear();
    eventFile_.clear();
    eventGain_.clear();
    for (int i = 0; i < kSoundEventCount; ++i) {
        const char* key = soundEventKey(i);
        eventEnabled_.insert(i, settings.value(soundEventSettingKey(key, "enabled"), true).toBool());
        eventFile_.insert(i, settings.value(soundEventSettingKey(key, "file"), QString()).toString());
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
    ambientEnabled_ = settings.value(QLatin1String(kAmbientEnabledKey), false).toBool();
    ambientFile_ = settings.value(QLatin1String(kAmbientFileKey), QString()).toString();
    ++settingsReloads_;

    applyVolumes();
    // A ticker that is no longer wanted stops; starting one is left to the caller.
    if (marketTickerRunning_ && !(marketTickerEnabled() && !muted_ && marketCategoryEnabled()))
        stopMarketTicker();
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
    if (headlessDisabled_)
        return false;
    if (isHeadlessAudioRun()) {
        logMessage(LogLevel::Info, "SoundEngine: headless/harness run \u2014 audio backend disabled");
        headlessDisabled_ = true;
        return false;
    }
    if (isEngineOpen())
        return true;
    const int64_t now = nowMs();
    if (nextRetryAt_ > 0 && now < nextRetryAt_)
        return false;
    if (!audio_)
        audio_ = std::make_unique<AudioState>();

    const ma_device_id* deviceId = nullptr;
    if (!outputDevice_.isEmpty()) {
        ma_context context;
        if (initPlaybackContext(context)) {
            ma_device_info* playback = nullptr;
            ma_uint32 count = 0;
            if (ma_context_get_devices(&context, &playback, &count, nullptr, nullptr) == MA_SUCCESS) {
                for (ma_uint32 i = 0; i < count && !deviceId; ++i) {
                    if (deviceInfoName(playback[i]) == outputDevice_) {
                        audio_->deviceId = playback[i].id;
                        deviceId = &audio_->deviceId;
                    }
                }
            }
            ma_context_uninit(&context);
        }
        if (!deviceId)
            logFormat(LogLevel::Warn, "SoundEngine: output device '{}' not present \u2014 falling back to system default",
                      outputDevice_.toStdString());
    }

    bool opened = false;
    if (engineInitHook_) {
        opened = engineInitHook_(&audio_->engine);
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
    if (!opened) {
        attempts_ = std::min(attempts_ + 1, kMaxDeviceAttempts);
        const int delay = deviceRetryDelayMs(attempts_);
        nextRetryAt_ = now + delay;
        logFormat(LogLevel::Warn,
                  "SoundEngine: audio device init failed (attempt {}) \u2014 legacy tone fallback; retrying in {}ms",
                  attempts_, delay);
        return false;
    }
    attempts_ = 0;
    nextRetryAt_ = 0;
    audio_->open = true;
    for (int c = 0; c < kSoundCategoryCount; ++c) {
        ma_sound_group_config config = ma_sound_group_config_init_2(&audio_->engine);
        config.flags = MA_SOUND_FLAG_NO_SPATIALIZATION;
        audio_->groupReady[std::size_t(c)] =
            ma_sound_group_init_ex(&audio_->engine, &config, &audio_->groups[std::size_t(c)]) == MA_SUCCESS;
    }
    applyVolumes();
    return true;
}

void SoundEngine::stopAll()
{
    if (!audio_)
        return;
    for (const std::unique_ptr<ma_sound>& voice : audio_->voices)
        ma_sound_uninit(voice.get());
    audio_->voices.clear();
}

void SoundEngine::shutdownDevice()
{
    if (!isEngineOpen())
        return;
    closeSpeechStream();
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
    std::vector<std::unique_ptr<ma_sound>>& voices = audio_->voices;
    std::erase_if(voices, [](const std::unique_ptr<ma_sound>& voice) {
        if (!ma_sound_at_end(voice.get()))
            return false;
        ma_sound_uninit(voice.get());
        return true;
    });
    while (int(voices.size()) >= kMaxCueVoices) {
        ma_sound_uninit(voices.front().get());
        voices.erase(voices.begin());
    }
    ma_sound_group* group = nullptr;
    if (category >= 0 && category < kSoundCategoryCount && audio_->groupReady[std::size_t(category)])
        group = &audio_->groups[std::size_t(category)];

    auto voice = std::make_unique<ma_sound>();
    // Paths are UTF-8 on this platform.
    const QByteArray file = QFile::encodeName(path);
    const ma_uint32 flags = stream ? MA_SOUND_FLAG_STREAM : MA_SOUND_FLAG_DECODE;
    if (ma_sound_init_from_file(&audio_->engine, file.constData(), flags, group, nullptr, voice.get()) != MA_SUCCESS)
        return false;
    ma_sound_set_volume(voice.get(), clampSoundGain(gain));
    if (pitch != 1.0f) {
        const float clamped = std::clamp(pitch, 0.9f, 1.1f);
        if (clamped > 0)
            ma_sound_set_pitch(voice.get(), clamped);
    }
    if (ma_sound_start(voice.get()) != MA_SUCCESS) {
        ma_sound_uninit(voice.get());
        return false;
    }
    voices.push_back(std::move(voice));
    logFormat(LogLevel::Info, "sound: playing {} (cat {})", QFileInfo(path).fileName().toStdString(), category);
    return true;
}

QString SoundEngine::resolveCuePath(int event, SoundSource* source) const
{
    const SoundEventRow* row = soundEventRow(event);
    auto found = [source](SoundSource from, const QString& path) {
        if (source)
            *source = from;
        return path;
    };
    if (!row)
        return found(SoundSource::Silent, QString());
    const QString key = QLatin1String(row->key);
    if (const QString pick = eventFile_.value(event); cueFileExists(pick))
        return found(SoundSource::YourPick, pick);
    if (!soundFolder_.isEmpty()) {
        if (const QString path = soundFolder_ + QLatin1Char('/') + key + QStringLiteral(".wav"); cueFileExists(path))
            return found(SoundSource::SoundFolder, path);
    }
    if (*row->paletteFile) {
        if (const QString path = appAudioPath(QLatin1String(row->paletteFile)); cueFileExists(path))
            return found(SoundSource::ShipPalette, path);
    }
    if (!hostedPackDir_.isEmpty()) {
        if (const QString path = hostedPackDir_ + QLatin1Char('/') + key + QStringLiteral(".wav"); cueFileExists(path))
            return found(SoundSource::HostedPack, path);
    }
    // Until the factory pack is written there is no built-in cue to point at.
    if (row->toneMs <= 0 || factoryPackDir_.isEmpty())
        return found(SoundSource::Silent, QString());
    return found(SoundSource::BuiltIn, factoryPackDir_ + QLatin1Char('/') + key + QStringLiteral(".wav"));
}

void SoundEngine::ensureFactoryPack()
{
    if (!factoryPackDir_.isEmpty() || factoryPackWriting_)
        return;
    const QString folder = factoryPackFolder();
    if (!factoryPackWritten(folder))
        writeFactoryPackWithMarker(folder);
    factoryPackDir_ = folder;
}

void SoundEngine::prepareFactoryPackInBackground()
{
    if (!factoryPackDir_.isEmpty() || factoryPackWriting_)
        return;
    const QString folder = factoryPackFolder();
    if (factoryPackWritten(folder)) {
        factoryPackDir_ = folder;
        return;
    }
    factoryPackWriting_ = true;
    QThreadPool::globalInstance()->start([this, folder] {
        writeFactoryPackWithMarker(folder);
        QMetaObject::invokeMethod(
            this,
            [this, folder] {
                factoryPackWriting_ = false;
                factoryPackDir_ = folder;
            },
            Qt::QueuedConnection);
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
    ensureFactoryPack();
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
    ensureFactoryPack();
    const QString path = resolveCuePath(event);
    if (path.isEmpty())
        return false;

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
    ensureFactoryPack();
    const QString path = resolveCuePath(event);
    if (path.isEmpty())
        return false;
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
    QSettings().setValue(soundEventSettingKey(row->key, "gain"), clamped);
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
    applyVolumes();
}

void SoundEngine::setMuted(bool muted)
{
    muted_ = muted;
    QSettings().setValue(QLatin1String(kAudioEnabledKey), !muted);
    SoundManager::instance().setEnabled(!muted);
    if (muted) {
        stopAll();
    } else {
        reloadSettings();
        startEngineRoomBed();
        if (marketTickerEnabled() && !marketTickerRunning_)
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
        stopAll();
    } else {
        startEngineRoomBed();
        if (marketTickerEnabled() && !marketTickerRunning_)
            startMarketTicker();
    }
    if (muteListener_)
        muteListener_(muted);
}

void SoundEngine::setOutputDevice(const QString& name)
{
    QSettings().setValue(QLatin1String(kAudioOutputDeviceKey), name);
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
        if (marketTickerEnabled())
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
    QSettings settings;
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

bool bootTheaterEnabled()
{
    return !minimalModeEnabled() && QSettings().value(QLatin1String(SoundEngine::kBootTheaterKey), true).toBool();
}

bool bootTheaterFullEnabled()
{
    return !minimalModeEnabled() && QSettings().value(QLatin1String(SoundEngine::kBootTheaterFullKey), false).toBool();
}

void playBootStageCue(int stage)
{
    if (stage < 1 || stage > 4 || !bootTheaterEnabled() || (stage > 1 && !bootTheaterFullEnabled()))
        return;
    if (SoundEngine::instance().play(soundEventIndex(SoundEvent::boot_stage1) + stage - 1))
        logFormat(LogLevel::Info, "BootSequence: stage {} cue played", stage);
}

} // namespace veltrane
