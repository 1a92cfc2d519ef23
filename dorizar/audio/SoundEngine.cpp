/*
 * Decides whether a sound may play, which file it comes from and how loud it is, and keeps the
 * beds, ticker and device in step with the stored audio settings. A cue passes the mute, category,
 * event and interval gates, resolves to a path and becomes a voice, or falls back to a tone held
 * by SoundManager. Settings load lazily at the first request that needs them; reloadSettings
 * refills the cached switches, files and gains, then reconcileAfterReload starts or stops whatever
 * no longer matches. The mute flag, the per-event and per-category tables and the last-played
 * times are shared by these paths without a lock, so calls must stay on the one GUI thread.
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

// Files older versions stored as an event's own cue; a stored file equal to one of them,
// or ending with one, is removed at reload so the event reaches the current sources.
const QHash<int, QStringList>& legacyDefaultCues()
{
    // Built once, at the first lookup, and keyed by event index. An event without a row yields an
    // empty list, so nothing stored for it counts as legacy.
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

// Used only after the first settings load of the process; later reloads start the ambient bed at
// once.
constexpr int kFirstLoadAmbientDelayMs = 6500;
// A repeat of the same event within this span of its last play gets a slightly changed pitch and
// gain.
constexpr int64_t kVariationWindowMs = 30000;

// Only the variable's name counts, not its value: VELTRANE_SHOT matches even when it is set to an
// empty string.
bool screenshotModeSet()
{
    const QStringList names = QProcessEnvironment::systemEnvironment().keys();
    return std::any_of(names.begin(), names.end(), [](const QString& name) {
        return name.startsWith(QLatin1String("VELTRANE_")) && name.endsWith(QLatin1String("SHOT"));
    });
}

} // namespace

// The finite test comes first because std::clamp would pass a NaN through. A gain of 9 becomes 4
// and 0.1 becomes 0.25, so a gain can never silence a sound; infinity or NaN becomes 1.
float clampSoundGain(float gain)
{
    return std::isfinite(gain) ? std::clamp(gain, 0.25f, 4.0f) : 1.0f;
}

// Unlike a gain, a volume may reach 0 and never amplifies: 1.5 becomes 1, while a value that is
// not finite becomes full volume.
float clampSoundVolume(float volume)
{
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

// The pointer refers to a tone owned by SoundManager, so the caller must not free it. Null means
// that the event has no tone and stays silent when its cue cannot play.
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

// The suffix test catches absolute paths as well: a stored "C:/app/audio/sfx/trade-entry.wav" ends
// with the order_fill entry "sfx/trade-entry.wav" and so counts as legacy.
bool isLegacyDefaultCue(int event, const QString& file)
{
    const QStringList legacy = legacyDefaultCues().value(event);
    return std::any_of(legacy.begin(), legacy.end(),
                       [&file](const QString& name) { return file == name || file.endsWith(name); });
}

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

// VELTRANE_SILENT counts by being set at all, so a value of "0" also silences the run. The answer
// is fixed at the first call; changing the environment afterwards has no effect.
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
    // -1 marks an event that has not played yet. 0 would not do, since it is a valid clock
    // reading.
    lastPlayed_.fill(-1);
}

SoundEngine::~SoundEngine()
{
    // An open may still be running on the opener's thread, so it has to end before the audio state
    // is torn down under it.
    deviceOpener_.waitForDone();
    closeSpeechStream();
    shutdownDevice();
    // The context goes last, because miniaudio requires the devices opened on a context to be
    // closed before the context itself.
    if (audio_ && audio_->contextReady)
        ma_context_uninit(&audio_->context);
}

void SoundEngine::setTonePlayer(TonePlayer* player)
{
    tonePlayer_ = player;
}

// Interval and retry times are compared with this clock, so a replacement must be monotonic and
// count in milliseconds.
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
    // miniaudio gives no device for an engine that mixes without one; the name is then empty
    // although the engine is open.
    return device ? QString::fromLatin1(ma_get_backend_name(device->pContext->backend)) : QString();
}

// An attempt below 1 counts as the first. The shift gives 2000, 4000, 8000, 16000 and 32000 ms for
// attempts 1 to 5; a sixth would give 64000, which is cut to 60000. The upper clamp on the attempt
// also bounds the shift.
int SoundEngine::deviceRetryDelayMs(int attempt)
{
    const int clamped = std::clamp(attempt, 1, kMaxDeviceAttempts);
    return std::min(2000 << (clamped - 1), 60000);
}

// These categories keep their full gain when setDamping lowers the other cues.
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
    // An unknown key is returned as its own label, so the caller always has something to show.
    return index < 0 ? key : QString::fromUtf8(soundCategoryRow(index).label);
}

// A key missing from the table reads as enabled, which also holds before the first settings load.
bool SoundEngine::categoryEnabled(const char* key) const
{
    return categoryEnabled_.value(QLatin1String(key), true);
}

void SoundEngine::loadSettingsIfNeeded()
{
    if (!settingsLoaded())
        reloadSettings();
}

// Refills every cached audio setting, then brings running sounds into line. The previous folder,
// files and ambient state are copied before they are overwritten, because the later steps act on
// the differences.
void SoundEngine::reloadSettings()
{
    SettingsBatch settings;
    muted_ = !settings.value(QLatin1String(kAudioEnabledKey), true).toBool();
    outputDevice_ = settings.value(QLatin1String(kAudioOutputDeviceKey), QString()).toString();
    masterVolume_ = clampSoundVolume(settings.value(QLatin1String(kAudioMasterVolumeKey), 0.8).toFloat());
    const QString previousFolder = soundFolder_;
    const QHash<int, QString> previousFiles = eventFile_;
    soundFolder_ = settings.value(QLatin1String(kAudioFolderKey), QString()).toString();

    eventEnabled_.clear();
    eventFile_.clear();
    eventGain_.clear();
    for (int i = 0; i < kSoundEventCount; ++i) {
        const char* key = soundEventKey(i);
        eventEnabled_.insert(i, settings.value(soundEventSettingKey(key, "enabled"), true).toBool());
        const QString fileKey = soundEventSettingKey(key, "file");
        if (const QString stored = settings.value(fileKey, QString()).toString();
            !stored.isEmpty() && isLegacyDefaultCue(i, stored))
            settings.remove(fileKey);
        // Read again after the possible removal above, so that a legacy file does not end up in
        // the table.
        eventFile_.insert(i, settings.value(fileKey, QString()).toString());
        eventGain_.insert(i, clampSoundGain(settings.value(soundEventSettingKey(key, "gain"), 1.0).toFloat()));
    }
    // The cues found stay while the places they come from are the same: a reload at every
    // alert looks nothing up on the disk again.
    if (soundFolder_ != previousFolder || eventFile_ != previousFiles)
        forgetCuePaths();
    categoryEnabled_.clear();
    categoryVolume_.clear();
    for (int c = 0; c < kSoundCategoryCount; ++c) {
        const char* key = soundCategoryRow(c).key;
        categoryEnabled_.insert(QLatin1String(key), settings.value(soundCategorySettingKey(key, "enabled"), true).toBool());
        categoryVolume_.insert(QLatin1String(key),
                               clampSoundVolume(settings.value(soundCategorySettingKey(key, "volume"), 1.0).toFloat()));
    }

    // Must be taken before the counter is raised below: it is false only during the first load,
    // which treats the beds and the ticker differently.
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
    // Comes after the path cache was dropped for changed folders or files, so the decoding works
    // from the new sources.
    decodeCuesAhead();
}

// With reload false this is the first load: the ticker and the engine-room bed are not started
// here, and the ambient bed is put off.
void SoundEngine::reconcileAfterReload(bool reload, bool ambientWasPlaying, const QString& previousAmbientFile)
{
    applyVolumes();

    // A running ticker is only retuned while it is still wanted, which avoids closing and
    // reopening it at every reload.
    if (isMarketTickerRunning()) {
        if (tickerWanted())
            applyTickerVolume();
        else
            stopMarketTicker();
    } else if (reload && tickerWanted()) {
        startMarketTicker();
    }

    // A changed file also stops the bed, since the running voice still plays the old one; the next
    // step can then start the new file.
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

    // A bed that has faded out stays silent across reloads unless persist is on. Otherwise each
    // reload, for whatever reason, would bring the hum back.
    const bool engineRoomPlaying = isEngineRoomPlaying();
    if (engineRoomWanted() && !engineRoomPlaying) {
        if (reload && (!fadedOut_ || engineRoomPersist_))
            startEngineRoomBed();
    } else if (engineRoomWanted() && engineRoomPlaying) {
        // Persist may have been switched on in the middle of a fade: the timer is stopped and the
        // volume put back, or the hum would stay at the level the fade had reached.
        if (engineRoomPersist_) {
            if (fadeTimer_)
                fadeTimer_->stop();
            ma_sound_set_volume(audio_->engineRoom.get(), kEngineRoomVolume);
        } else if (!fadeTimer_ || !fadeTimer_->isActive()) {
            // Persist is off and no fade is running, so a bed that has been playing continuously
            // begins its fade now.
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

// Shares the "ambient" category with the user's bed, so switching that category off silences both.
bool SoundEngine::engineRoomWanted() const
{
    return engineRoomEnabled_ && !muted_ && categoryEnabled("ambient");
}

// Does nothing while the engine is closed. Category volumes are set on the mixing groups and the
// master on the engine, so voices already playing change as well.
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


// The last-played time is set only when something sounded, so a cue that failed to start does not
// block the next try through the interval.
bool SoundEngine::play(int event)
{
    const SoundEventRow* row = soundEventRow(event);
    // Recorded before the headless return and before settings are loaded here, so the switches
    // count as last read; until a first load they count as on.
    if (row && !muted_ && categoryEnabled(row->category) && eventEnabled(event))
        appendRecordedRequest(raised_, SoundEvent(event));
    if (isHeadlessAudioRun() || !row)
        return false;
    loadSettingsIfNeeded();
    if (muted_ || !categoryEnabled(row->category) || !eventEnabled(event))
        return false;
    const int64_t now = nowMs();
    const int64_t last = lastPlayed_[std::size_t(event)];
    // With a row interval of 100 ms, a cue played at 1000 refuses a request at 1060 and admits one
    // at 1100.
    if (last >= 0 && now - last < row->minIntervalMs)
        return false;
    prepareFactoryPackInBackground();
    const QString path = resolveCuePath(event);
    // No file was found. Only while the built-in pack is still being written is there a
    // substitute; otherwise the event is silent.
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
        // Pitch falls between 0.98 and 1.02 and loudness between 0.89 and 1, so variation never
        // makes a cue louder than its set gain.
        pitch = float(0.98 + 0.04 * QRandomGenerator::global()->generateDouble());
        variation = float(0.89 + 0.11 * QRandomGenerator::global()->generateDouble());
    }
    const float damping = isDampingExempt(event) ? 1.0f : damping_;
    // For example, an event gain of 1.5, a variation of 0.9 and a damping of 0.5 give 0.675.
    // Category and master volume are not part of it; applyVolumes sets them on the groups and the
    // engine.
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
    // Depends on the enum's order: ui_click and the events after it never fall back to a tone.
    if (event >= soundEventIndex(SoundEvent::ui_click))
        return false;
    const QByteArray* tone = fallbackToneFor(event);
    if (!tone || tone->isEmpty() || !SoundManager::instance().isEnabled())
        return false;
    TonePlayer& player = tonePlayer_ ? *tonePlayer_ : TonePlayer::system();
    return player.play(*tone);
}

// Only the mute still applies. The last-played time is left alone, so an audition does not hold
// back a real cue that follows.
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
    // An unknown key gives a negative index just as an empty one does. The category's own switch
    // is not tested here.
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
    // Recorded before the category and file tests, so a clip counts as requested even when it
    // cannot be heard.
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

// Event gain times category volume, such as 1.5 * 0.5 = 0.75. Master volume, damping and mute are
// left out; an unknown event or a disabled category gives 0.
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
    // The table is updated as well as the setting, so the next cue uses the new gain without a
    // reload.
    eventGain_.insert(event, clamped);
}

void SoundEngine::setDamping(float factor)
{
    // An unreadable factor leaves the current one.
    if (!std::isfinite(factor))
        return;
    const float clamped = std::clamp(factor, 0.0f, 1.0f);
    // A change this small is dropped, so repeated calls with the same factor do not wake the
    // smoothing.
    if (std::abs(clamped - damping_) < 1e-4f)
        return;
    damping_ = clamped;
    wakeAmbientSmoothing();
}

void SoundEngine::setMuted(bool muted)
{
    muted_ = muted;
    // Has to precede the reload below, which sets the mute flag again from this key.
    writeSettingBehind(QLatin1String(kAudioEnabledKey), !muted);
    SoundManager::instance().setEnabled(!muted);
    if (muted) {
        stopBedsAndVoices();
    } else {
        reloadSettings();
        // The reload skips a bed that has already faded out without persist, so unmuting asks for
        // it explicitly.
        startEngineRoomBed();
        if (tickerEnabled_ && !isMarketTickerRunning())
            startMarketTicker();
    }
    if (muteListener_)
        muteListener_(muted);
}

void SoundEngine::setTransientMute(bool muted)
{
    // Loading first matters twice: the comparison needs the user's real state, and a first load
    // coming later would overwrite the flag set here.
    loadSettingsIfNeeded();
    if (muted == muted_)
        return;
    muted_ = muted;
    if (muted) {
        stopBedsAndVoices();
    } else {
        // No reload happens on this path, so the beds and the ticker are restarted one by one.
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
    // In a headless run the name is stored and remembered, but no device is touched.
    if (isHeadlessAudioRun())
        return;
    const bool wasOpen = isEngineOpen();
    if (wasOpen)
        shutdownDevice();
    // Failures of the previous device must not delay or use up the attempts for the new one.
    attempts_ = 0;
    nextRetryAt_ = 0;
    // Reopens only what was open; otherwise the new device waits for the first sound that needs
    // it. The click below then sounds on the new device, subject to the usual gates.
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
    // A temporary context of its own, so the devices can be listed while the engine is closed and
    // without disturbing an open one.
    ma_context context;
    if (!initPlaybackContext(context))
        return names;
    ma_device_info* playback = nullptr;
    ma_uint32 count = 0;
    if (ma_context_get_devices(&context, &playback, &count, nullptr, nullptr) == MA_SUCCESS) {
        for (ma_uint32 i = 0; i < count; ++i) {
            const QString name = deviceInfoName(playback[i]);
            // Devices are chosen by name, so a second one with the same name could not be told
            // apart and is left out.
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        }
    }
    // The device array belongs to the context, so the names have to be copied out before this
    // call.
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


bool bootTheaterEnabled()
{
    return !minimalModeEnabled() && settingValue(QLatin1String(kAudioBootTheaterKey), true).toBool();
}

bool bootTheaterFullEnabled()
{
    return !minimalModeEnabled() && settingValue(QLatin1String(kAudioBootTheaterFullKey), false).toBool();
}

// Needs the boot stage events to be consecutive in the enum: stage 3 plays boot_stage1 + 2. A
// stage outside 1 to 4 is ignored, and the log line appears only when something really sounded.
void playBootStageCue(int stage)
{
    if (stage < 1 || stage > 4 || !bootTheaterEnabled() || (stage > 1 && !bootTheaterFullEnabled()))
        return;
    if (SoundEngine::instance().play(soundEventIndex(SoundEvent::boot_stage1) + stage - 1))
        logFormat(LogLevel::Info, "BootSequence: stage {} cue played", stage);
}


} // namespace veltrane
