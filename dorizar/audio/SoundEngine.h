// The one process-wide player of the terminal's sounds: event cues through their gates,
// files and installed clips, mixed by category on an audio device opened on demand.
#pragma once

#include "audio/AudioFileAnalysis.h"
#include "audio/SoundEvent.h"
#include "audio/SoundSettingsKeys.h"
#include "services/SettingsBehind.h"
#include "ui/UiPrefs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct ma_engine;
struct ma_sound;
class QThread;
class QTimer;

namespace veltrane {

class PcmRingSource;
class TonePlayer;

// Where a cue file came from.
enum class SoundSource : int { YourPick = 0, SoundFolder = 1, ShipPalette = 2, HostedPack = 3, BuiltIn = 4, Silent = 5 };
QString soundSourceLabel(SoundSource source);

// Computed once per process: VELTRANE_SILENT, an offscreen platform or a screenshot mode.
// While it holds no audio device is opened and nothing plays.
bool isHeadlessAudioRun();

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

    // The file play would use now and where it came from; loads settings first.
    QString cuePathFor(int event, SoundSource* source = nullptr);
    QString cuePathFor(SoundEvent event, SoundSource* source = nullptr)
    {
        return cuePathFor(soundEventIndex(event), source);
    }
    // The same for an index 0..49, without loading anything. Each event's answer is kept
    // until the settings, a cue folder or the packs change (or forgetCuePaths), so that a
    // table of cues or a burst of plays asks the disk once per event.
    QString resolveCuePath(int event, SoundSource* source = nullptr) const;
    QString resolveCuePath(SoundEvent event, SoundSource* source = nullptr) const
    {
        return resolveCuePath(soundEventIndex(event), source);
    }

    // The user's own cues (picks and the sound folder's) are decoded ahead on a pool thread
    // at each settings load and play from memory; one played before it lands is decoded as
    // it starts. For tests: whether a file is held decoded, the thread of the last decode
    // ahead, and how many cues were decoded whole as they started.
    bool isCueDecodedAhead(const QString& path) const { return decodedCues_.contains(path); }
    QThread* lastCueDecodeThread() const { return lastCueDecodeThread_; }
    int cueDecodesAtPlay() const { return cueDecodesAtPlay_; }

    // The hosted pack's files changed on disk: cues are looked for afresh.
    void forgetCuePaths() { resolvedCues_.clear(); }
    // How many times a cue's file was looked for on disk, for tests.
    int cuePathLookups() const { return cuePathLookups_; }

    float eventGain(int event);
    void setEventGain(int event, float gain);
    void setDamping(float factor);
    float damping() const { return damping_; }
    // While speech plays the ambient bed glides toward a quarter of its gain and the ticker
    // drops to 0.35 of its volume; the engine-room bed and the cues are not ducked.
    void setSpeechDucking(bool on);
    bool isSpeechDucked() const { return speechDucked_; }

    // The speech voices' stream: mono float samples pushed as they are synthesized, played
    // in category "squawk". Underrun before finish is silence; the queue is bounded.
    // Opening replaces any earlier stream; a push is refused without an open stream, after
    // finish, for no samples or past the queue's bound.
    static constexpr qsizetype kSpeechBufferLimit = 5760000;
    bool openSpeechStream(int sampleRate, float gain);
    bool pushSpeechPcm(const float* samples, qsizetype count);
    void finishSpeechStream();
    void closeSpeechStream();
    bool isSpeechActive() const;
    // Closes the stream once it has played out; false while it still plays.
    bool closeSpeechStreamWhenPlayedOut();

    void setMuted(bool muted);
    // Reads the settings first: before they are loaded a muted user would read as unmuted.
    bool isMuted()
    {
        loadSettingsIfNeeded();
        return muted_;
    }
    // The flag as last read or set, without loading anything.
    bool mutedFlag() const { return muted_; }
    // A mute for a while (filming) that stores nothing: a crash meanwhile leaves the
    // user's audio setting as it was.
    void setTransientMute(bool muted);
    // Told of every mute change; an empty callable removes it.
    void setMuteListener(std::function<void(bool)> listener) { muteListener_ = std::move(listener); }

    void setOutputDevice(const QString& name);
    QString outputDevice() const { return outputDevice_; }
    float masterVolume() const { return masterVolume_; }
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
    // "sfx-factory" and points the built-in cues there, on the calling thread; nothing once
    // done in this process. Cues never call it: they use the background writer below.
    void ensureFactoryPack();
    // Writes a missing pack on a worker, so that the first cue of a new install does not
    // hold the GUI thread for the writes; cues meanwhile fall back to the tones in memory.
    void prepareFactoryPackInBackground();
    bool factoryPackBeingWritten() const { return factoryPackWriting_; }
    QString factoryPackDir() const { return factoryPackDir_; }
    // Test seam: the next cue ensures the pack again, in the data folder as it is then.
    void forgetFactoryPack()
    {
        factoryPackDir_.clear();
        forgetCuePaths();
    }
    // Whether the audio device is open for cues, and the audio system it opened on.
    bool isEngineOpen() const;
    QString deviceBackendName() const;
    // Opens the device on the opener's thread before any cue asks for it, so that the first
    // cue does not hold the caller while the audio system starts (tens of milliseconds, and
    // more on a machine without a device). A cue meanwhile plays its tone. Does nothing when
    // muted, when the device is open or opening, or in a headless run.
    void openDeviceAhead();

    // The click, tab and menu sounds switched together; switching them on sounds a click.
    void setUiSoundsEnabled(bool on);
    bool uiClicksEnabled();

    // Where cues of the hosted pack are looked for.
    void setHostedPackDir(const QString& dir);
    QString hostedPackDir() const { return hostedPackDir_; }
    // The folder "audio" beside the program, unless set.
    void setAudioDir(const QString& dir)
    {
        audioDir_ = dir;
        forgetCuePaths();
    }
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

    static constexpr const char* kAmbientEnabledKey = kAudioAmbientEnabledKey;
    static constexpr const char* kAmbientFileKey = kAudioAmbientFileKey;
    static constexpr const char* kMarketTickerKey = kAudioMarketTickerKey;
    // The launch sound, and its multi-stage form.
    static constexpr const char* kBootTheaterKey = kAudioBootTheaterKey;
    static constexpr const char* kBootTheaterFullKey = kAudioBootTheaterFullKey;

    // -- the ambient bed: a user's looping file, streamed, following market activity --
    bool ambientEnabled() const { return ambientEnabled_; }
    QString ambientFile() const { return ambientFile_; }
    float ambientGain() const { return ambientGain_; }
    // Stores the switch, then reloads (which starts or stops the bed).
    void setAmbientEnabled(bool on);
    // Starts the bed when it is wanted and not playing (never in minimal mode); never stops it.
    void refreshAmbient();
    // The start itself, without the minimal-mode and wanted tests.
    void startAmbient();
    void stopAmbient();
    bool isAmbientPlaying() const;
    // How busy the tape is, 0 to 1: the bed's loudness target. Wakes the smoothing.
    void setAmbientActivity(float activity);
    float ambientActivity() const { return ambientActivity_; }
    float smoothedAmbientActivity() const { return smoothedActivity_; }
    float ambientDuckGain() const { return duckGain_; }
    // One step of the 120 ms smoothing (the timer calls it; tests step it).
    void stepAmbientSmoothing();
    bool ambientSmoothingActive() const;

    // -- the engine-room bed: the installed hum, continuous or fading in and out once --
    // The folder "audio" beside the program (or as set) + "/ambient/engineroom.mp3".
    QString engineRoomBedPath() const;
    bool engineRoomEnabled() const { return engineRoomEnabled_; }
    bool engineRoomPersist() const { return engineRoomPersist_; }
    void startEngineRoomBed();
    void stopEngineRoomBed();
    bool isEngineRoomPlaying() const;
    bool engineRoomFadedOut() const { return fadedOut_; }
    // One step of the 50 ms fade (the timer calls it; tests step it under their clock).
    void stepEngineRoomFade();
    // The auto-fade's volume e ms after it began; negative once it has run out.
    static float engineRoomFadeVolume(int64_t elapsedMs);

    // -- the tick ticker: clicks synthesized into a 200 ms ring the device drains --
    static constexpr int kTickerRate = 48000;
    static constexpr int kTickerRingSamples = 19200;
    static constexpr int kTickerClickFrames = 1728;
    static constexpr int kTickerClickSamples = 2 * kTickerClickFrames;
    // The stored switch.
    bool marketTickerEnabled() const { return settingValue(QLatin1String(kMarketTickerKey), false).toBool(); }
    float marketTickerVolume() const { return tickerVolume_; }
    // Stores the switch, then starts or stops the ticker.
    void setMarketTickerEnabled(bool on);
    // Nothing in minimal mode, muted, with category "market" off or without a device.
    void startMarketTicker();
    void stopMarketTicker();
    // The device is open and the ticker's voice runs.
    bool isMarketTickerRunning() const;
    // One batch of the watched prints: those above and below the print before, and an
    // intensity of min(largest size / 20, 1).
    void noteMarketTicks(int upticks, int downticks, float intensity);
    double tickRate() const { return tickRate_; }
    // The ticker's ring while it runs (tests drain it as the device would).
    PcmRingSource* marketTickerSource();

    struct MarketTicks {
        int upticks = 0;
        int downticks = 0;
        float intensity = 0.0f;  // 0..1
        friend bool operator==(const MarketTicks&, const MarketTicks&) = default;
    };
    // What callers noted while the ticker ran, the latest 512, so that the wiring can be
    // checked without listening.
    const QList<MarketTicks>& notedMarketTicks() const { return marketTicks_; }
    void clearMarketTicks() { marketTicks_.clear(); }

    // Seam for tests: the engine mixes without any device (also in a silent run) and
    // mixFrames pulls its stereo output as the device would, so that mixes can be read
    // as numbers. Switching it off closes the engine.
    void setDevicelessMix(bool on);
    bool mixFrames(float* out, int frames);
    // The current volumes of the beds', the ticker's and the speech voices; -1 without one.
    float ambientVoiceVolume() const;
    float engineRoomVoiceVolume() const;
    float marketTickerVoiceVolume() const;
    float speechVoiceVolume() const;
    // Whether the beds play streamed from disk (never decoded whole).
    bool ambientBedStreamed() const;
    bool engineRoomBedStreamed() const;
    int speechStreamRate() const;

    struct DecodedCue;

private:
    SoundEngine();
    struct AudioState;
    struct CueVoice;
    struct DecodedCues {
        QThread* thread = nullptr;
        QHash<QString, std::shared_ptr<const DecodedCue>> cues;
    };

    int64_t nowMs() const;
    bool ensureDevice();
    void openDeviceOnOpener();
    bool tryOpenDevice(const QString& outputDevice, const std::function<bool(ma_engine*)>& initHook);
    bool settleDeviceOpen(bool opened);
    bool openDeviceless();
    void markEngineOpen();
    void shutdownDevice();
    struct ResolvedCue {
        QString path;
        SoundSource source = SoundSource::Silent;
    };
    // The files a cue may come from, in the order they are taken; the built-in pack aside.
    QList<ResolvedCue> cueCandidates(int event) const;
    ResolvedCue lookUpCuePath(int event) const;
    void setFactoryPackDir(const QString& dir);
    bool startVoice(const QString& path, int category, float gain, bool stream, float pitch);
    // A group is a sound to the audio library.
    std::unique_ptr<CueVoice> initCueVoice(const QString& path, ma_sound* group, bool stream);
    // Decodes every cue as it resolves now on a worker, so that a cue plays from memory.
    void decodeCuesAhead();
    bool playWhileThePackIsWritten(int event);
    bool playFallbackTone(int event);
    void applyVolumes();
    void reconcileAfterReload(bool reload, bool ambientWasPlaying, const QString& previousAmbientFile);
    bool ambientWanted() const;
    bool tickerWanted() const;
    bool engineRoomWanted() const;
    void applyAmbientVolume();
    void wakeAmbientSmoothing();
    void startEngineRoomFade();
    void applyTickerVolume();
    bool writeTickerClick(bool uptick, float gain);
    void stopBedsAndVoices();
    void loadSettingsIfNeeded();
    bool categoryEnabled(const char* key) const;
    bool eventEnabled(int event) const { return eventEnabled_.value(event, true); }

    std::unique_ptr<AudioState> audio_;
    bool headlessDisabled_ = false;
    int attempts_ = 0;
    int64_t nextRetryAt_ = 0;
    // A retry's open runs here, one at a time; while it runs the engine counts as closed.
    QThreadPool deviceOpener_;
    bool deviceOpenInFlight_ = false;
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
    mutable QHash<int, ResolvedCue> resolvedCues_;
    mutable int cuePathLookups_ = 0;
    QHash<QString, std::shared_ptr<const DecodedCue>> decodedCues_;
    int cueDecodeGeneration_ = 0;
    int cueDecodesAtPlay_ = 0;
    QThread* lastCueDecodeThread_ = nullptr;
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

    bool devicelessMix_ = false;

    bool ambientEnabled_ = false;
    QString ambientFile_;
    float ambientGain_ = 1.0f;
    float ambientActivity_ = 0.0f;
    float smoothedActivity_ = 0.0f;
    float duckGain_ = 1.0f;
    QTimer* ambientTimer_ = nullptr;
    bool engineRoomEnabled_ = true;
    bool engineRoomPersist_ = true;
    bool fadedOut_ = false;
    int64_t fadeStartMs_ = -1;
    QTimer* fadeTimer_ = nullptr;
    bool tickerEnabled_ = false;
    float tickerVolume_ = 0.5f;
    double tickRate_ = 0.0;
    int64_t lastNoteMs_ = -1;
    QList<MarketTicks> marketTicks_;
    std::vector<float> clickBuffer_;
};

// The launch sound and its full theatre: off in minimal mode, else the stored switches.
bool bootTheaterEnabled();
bool bootTheaterFullEnabled();
// The boot theatre's cue of a stage (1 to 4): stage 1 with the launch sound, the later
// stages only with the full theatre, through every gate of SoundEngine::play.
void playBootStageCue(int stage);

} // namespace veltrane
