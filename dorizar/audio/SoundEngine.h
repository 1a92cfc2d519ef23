// The one process-wide player of the terminal's sounds: event cues through their gates,
// files and installed clips, mixed by category on an audio device opened on demand.
#pragma once

#include "audio/SoundEvent.h"
#include "ui/UiPrefs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct ma_engine;

namespace veltrane {

class TonePlayer;

// Where a cue file came from.
enum class SoundSource : int { YourPick = 0, SoundFolder = 1, ShipPalette = 2, HostedPack = 3, BuiltIn = 4, Silent = 5 };
QString soundSourceLabel(SoundSource source);

// Computed once per process: VELTRANE_SILENT, an offscreen platform or a screenshot mode.
// While it holds no audio device is opened and nothing plays.
bool isHeadlessAudioRun();

// Decoded length of an audio file in seconds; 0 when it is missing or does not decode.
double audioFileDurationSec(const QString& path);

// A file's audio as mono float samples (channels averaged), at most its first 30 seconds.
struct DecodedAudio {
    std::vector<float> samples;
    int sampleRate = 0;  // 22050 when the decoder reports none; 0 when nothing decoded
};
DecodedAudio decodeAudioFileMono(const QString& path);

class SoundEngine : public QObject {
    Q_OBJECT
public:
    // The process-wide engine, made on first use (GUI thread only, like every member).
    static SoundEngine& instance();
    ~SoundEngine() override;

    // Plays the event's cue through every gate; true when a voice or the fallback tone started.
    bool play(int event);
    bool play(SoundEvent event) { return play(soundEventIndex(event)); }
    // The event's current cue for audition, past the switches, interval and damping.
    bool previewEvent(int event);
    // Any existing audio file, streamed, in the named category (empty: outside every category).
    bool playFile(const QString& path, float gain, const QString& categoryKey);
    // A clip relative to the audio folder beside the program, in category "voice".
    bool playClip(const QString& relativePath, double gain);
    // Stops and frees every cue voice.
    void stopAll();

    // The one speech stream: mono float samples pushed by a speech voice, played in the
    // "squawk" category. Opening replaces any earlier stream.
    static constexpr qsizetype kSpeechBufferLimit = 5760000;
    bool openSpeechStream(int sampleRate, float gain);
    // False without an open stream, after finish, for no samples or past the buffer limit.
    bool pushSpeechPcm(const float* samples, int count);
    // What is buffered plays out, then the stream is at its end.
    void finishSpeechStream();
    void closeSpeechStream();
    bool isSpeechPlaying() const;
    // Closes the stream once it has played out; false while it still plays.
    bool closeSpeechStreamWhenPlayedOut();

    // The file play would use now and where it came from; loads settings first.
    QString cuePathFor(int event, SoundSource* source = nullptr);
    QString cuePathFor(SoundEvent event, SoundSource* source = nullptr)
    {
        return cuePathFor(soundEventIndex(event), source);
    }
    // The same for an index 0..49, without loading anything.
    QString resolveCuePath(int event, SoundSource* source = nullptr) const;
    QString resolveCuePath(SoundEvent event, SoundSource* source = nullptr) const
    {
        return resolveCuePath(soundEventIndex(event), source);
    }

    float eventGain(int event);
    void setEventGain(int event, float gain);
    void setDamping(float factor);
    float damping() const { return damping_; }
    // While speech plays the background bed sits at kSpeechDuckGain of its own gain.
    static constexpr float kSpeechDuckGain = 0.35f;
    void setSpeechDucking(bool on) { speechDucked_ = on; }
    bool isSpeechDucked() const { return speechDucked_; }
    float bedGainFactor() const { return speechDucked_ ? kSpeechDuckGain : 1.0f; }

    void setMuted(bool muted);
    // Reads the settings first: before they are loaded a muted user would read as unmuted.
    bool isMuted()
    {
        loadSettingsIfNeeded();
        return muted_;
    }
    // A mute for a while (filming) that stores nothing: a crash meanwhile leaves the
    // user's audio setting as it was.
    void setTransientMute(bool muted);
    // Told of every mute change; an empty callable removes it.
    void setMuteListener(std::function<void(bool)> listener) { muteListener_ = std::move(listener); }

    void setOutputDevice(const QString& name);
    QString outputDevice() const { return outputDevice_; }
    QStringList outputDeviceNames() const;

    static bool isHeadless() { return isHeadlessAudioRun(); }
    static bool isDampingExempt(int event);
    static QStringList categoryKeys();
    static QString categoryLabel(const QString& key);
    // The wait after the attempt-th failed device open: 2 s doubling to at most 60 s.
    static int deviceRetryDelayMs(int attempt);

    // Reads the audio settings into the engine.
    void reloadSettings();
    int settingsReloads() const { return settingsReloads_; }
    bool settingsLoaded() const { return settingsReloads_ > 0; }
    // Writes the synthesized built-in cues once per pack version into the data folder's
    // "sfx-factory" and points the built-in cues there; nothing once done in this process.
    void ensureFactoryPack();
    // Writes a missing pack on a worker, so that the first cue of a new install does not
    // hold the GUI thread for the writes; cues meanwhile fall back to the tones in memory.
    void prepareFactoryPackInBackground();
    bool factoryPackBeingWritten() const { return factoryPackWriting_; }
    QString factoryPackDir() const { return factoryPackDir_; }
    // Test seam: the next cue ensures the pack again, in the data folder as it is then.
    void forgetFactoryPack() { factoryPackDir_.clear(); }
    // Whether the audio device is open for cues, and the audio system it opened on.
    bool isEngineOpen() const;
    QString deviceBackendName() const;

    // The click, tab and menu sounds switched together; switching them on sounds a click.
    void setUiSoundsEnabled(bool on);
    bool uiClicksEnabled();

    // Where cues of the hosted pack are looked for.
    void setHostedPackDir(const QString& dir) { hostedPackDir_ = dir; }
    QString hostedPackDir() const { return hostedPackDir_; }
    // The folder "audio" beside the program, unless set.
    void setAudioDir(const QString& dir) { audioDir_ = dir; }
    QString audioDir() const
    {
        return audioDir_.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/audio") : audioDir_;
    }
    QString appAudioPath(const QString& relativePath) const { return audioDir() + QLatin1Char('/') + relativePath; }

    // Seams for tests: the device open (true when the engine was initialised), the tone
    // player of the fallback, and the monotonic clock of intervals and retries.
    void setEngineInitHook(std::function<bool(ma_engine*)> hook) { engineInitHook_ = std::move(hook); }
    void setTonePlayer(TonePlayer* player);
    void setClock(std::function<int64_t()> nowMs) { clock_ = std::move(nowMs); }

    // What callers raised and the mute, category and event switches let through, also in
    // a silent run, so that the terminal's wiring can be checked without a device; the
    // latest 512 of each are kept.
    const QList<SoundEvent>& raisedEvents() const { return raised_; }
    void clearRaisedEvents() { raised_.clear(); }
    struct VoiceClip {
        QString path;
        double volume = 1.0;
        friend bool operator==(const VoiceClip&, const VoiceClip&) = default;
    };
    // Clips asked for while not muted.
    const QList<VoiceClip>& requestedVoiceClips() const { return voiceClips_; }
    void clearRequestedVoiceClips() { voiceClips_.clear(); }

    static constexpr char kAmbientEnabledKey[] = "audio/ambient/enabled";
    static constexpr char kAmbientFileKey[] = "audio/ambient/file";
    static constexpr char kMarketCategoryEnabledKey[] = "audio/category/market/enabled";
    // The launch sound, and its multi-stage form.
    static constexpr char kBootTheaterKey[] = "audio/boot_theater";
    static constexpr char kBootTheaterFullKey[] = "audio/boot_theater_full";

    // Ambient beds and the market ticker play nothing yet: their asks are kept and counted.
    bool ambientEnabled() const { return ambientEnabled_; }
    QString ambientFile() const { return ambientFile_; }
    void setAmbientEnabled(bool on)
    {
        QSettings().setValue(QLatin1String(kAmbientEnabledKey), on);
        reloadSettings();
    }
    void refreshAmbient() { ++ambientRefreshes_; }
    int ambientRefreshes() const { return ambientRefreshes_; }
    void stopAmbient() { ++ambientStops_; }
    int ambientStops() const { return ambientStops_; }
    bool isAmbientPlaying() const { return false; }
    bool marketCategoryEnabled() const { return categoryEnabled_.value(QStringLiteral("market"), true); }
    void startEngineRoomBed() { ++bedStarts_; }
    int engineRoomBedStarts() const { return bedStarts_; }
    void stopEngineRoomBed() { ++bedStops_; }
    int engineRoomBedStops() const { return bedStops_; }
    // How busy the tape is, 0 to 1: the ambient bed's loudness target.
    void setAmbientActivity(float activity)
    {
        ambientActivity_ = std::isfinite(activity) ? std::clamp(activity, 0.0f, 1.0f) : 0.0f;
    }
    float ambientActivity() const { return ambientActivity_; }

    static constexpr char kMarketTickerKey[] = "audio/market_ticker";
    struct MarketTicks {
        int upticks = 0;
        int downticks = 0;
        float intensity = 0.0f;  // 0..1
        friend bool operator==(const MarketTicks&, const MarketTicks&) = default;
    };
    // The ticker's own view of the device until the ticker has a voice; tests flip it.
    bool isDeviceOpen() const { return tickerDeviceOpen_; }
    void setDeviceOpen(bool open)
    {
        tickerDeviceOpen_ = open;
        if (!open)
            marketTickerRunning_ = false;
    }
    bool marketTickerEnabled() const { return QSettings().value(QLatin1String(kMarketTickerKey), false).toBool(); }
    void setMarketTickerEnabled(bool on)
    {
        QSettings().setValue(QLatin1String(kMarketTickerKey), on);
        on ? startMarketTicker() : stopMarketTicker();
    }
    // Runs only while switched on, unmuted, outside minimal mode, with the Market category
    // on and with a device.
    void startMarketTicker()
    {
        marketTickerRunning_ = marketTickerEnabled() && !muted_ && marketCategoryEnabled() && tickerDeviceOpen_
                               && !minimalModeEnabled();
    }
    void stopMarketTicker() { marketTickerRunning_ = false; }
    bool isMarketTickerRunning() const { return marketTickerRunning_; }
    void noteMarketTicks(int upticks, int downticks, float intensity)
    {
        if (marketTickerRunning_)
            marketTicks_.append(MarketTicks{upticks, downticks, intensity});
    }
    const QList<MarketTicks>& notedMarketTicks() const { return marketTicks_; }
    void clearMarketTicks() { marketTicks_.clear(); }

private:
    SoundEngine();
    struct AudioState;

    int64_t nowMs() const;
    bool ensureDevice();
    void shutdownDevice();
    bool startVoice(const QString& path, int category, float gain, bool stream, float pitch);
    bool playFallbackTone(int event);
    void applyVolumes();
    void loadSettingsIfNeeded();
    bool categoryEnabled(const char* key) const;
    bool eventEnabled(int event) const { return eventEnabled_.value(event, true); }

    struct SpeechStream;
    std::unique_ptr<AudioState> audio_;
    std::unique_ptr<SpeechStream> speech_;
    bool headlessDisabled_ = false;
    int attempts_ = 0;
    int64_t nextRetryAt_ = 0;
    bool muted_ = false;
    float masterVolume_ = 0.8f;
    QString soundFolder_;
    QString outputDevice_;
    QString factoryPackDir_;
    bool factoryPackWriting_ = false;
    QString hostedPackDir_;
    QString audioDir_;
    int settingsReloads_ = 0;
    QHash<int, bool> eventEnabled_;
    QHash<int, QString> eventFile_;
    QHash<int, float> eventGain_;
    QHash<QString, bool> categoryEnabled_;
    QHash<QString, float> categoryVolume_;
    float damping_ = 1.0f;
    bool speechDucked_ = false;
    std::function<void(bool)> muteListener_;
    QElapsedTimer clockTimer_;
    std::function<int64_t()> clock_;
    std::array<int64_t, kSoundEventCount> lastPlayed_;
    std::function<bool(ma_engine*)> engineInitHook_;
    TonePlayer* tonePlayer_ = nullptr;

    QList<SoundEvent> raised_;
    QList<VoiceClip> voiceClips_;

    bool ambientEnabled_ = false;
    QString ambientFile_;
    int ambientRefreshes_ = 0;
    int ambientStops_ = 0;
    int bedStarts_ = 0;
    int bedStops_ = 0;
    float ambientActivity_ = 0.0f;
    QList<MarketTicks> marketTicks_;
    bool tickerDeviceOpen_ = true;
    bool marketTickerRunning_ = false;
};

// The launch sound and its full theatre: off in minimal mode, else the stored switches.
bool bootTheaterEnabled();
bool bootTheaterFullEnabled();
// The boot theatre's cue of a stage (1 to 4): stage 1 with the launch sound, the later
// stages only with the full theatre, through every gate of SoundEngine::play.
void playBootStageCue(int stage);

} // namespace veltrane
