// The sound engine as the shell reaches it. Until playback is built it plays
// nothing and keeps the events it would have played, so callers can be checked.
#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

enum class SoundEvent : int32_t {
    alert = 0,
    alert_critical = 1,
    price_cross = 2,
    order_submit = 3,
    order_fill = 4,
    order_reject = 5,
    connect = 6,
    disconnect = 7,
    flatten = 8,
    error = 9,
    session_open = 10,
    ui_click = 11,
    ui_tab = 12,
    ui_dock_open = 13,
    ui_dock_close = 14,
    ui_panel_float = 15,
    ui_menu = 16,
    order_working = 17,
    order_partial = 18,
    order_cancel = 19,
    order_stop_hit = 20,
    order_target_hit = 21,
    alert_info = 22,
    reconnect = 23,
    preset_applied = 30,
    wall_layout = 31,
    voice_listen_on = 34,
    voice_listen_off = 35,
};

class SoundEngine {
public:
    // The process-wide engine, made on first use (GUI thread only).
    static SoundEngine& instance()
    {
        static SoundEngine engine;
        return engine;
    }

    // False when nothing plays: a muted engine plays nothing.
    bool play(SoundEvent event)
    {
        if (muted_)
            return false;
        played_.append(event);
        return true;
    }
    void setMuted(bool muted) { muted_ = muted; }
    bool isMuted() const { return muted_; }

    // Reads the sound settings again; counted until there are settings to read.
    void reloadSettings() { ++settingsReloads_; }
    int settingsReloads() const { return settingsReloads_; }
    bool settingsLoaded() const { return settingsReloads_ > 0; }
    // Writes the built-in cues where the packs live; counted until there are cues.
    void ensureFactoryPack() { ++factoryPackChecks_; }
    int factoryPackChecks() const { return factoryPackChecks_; }
    // The cue file of an event; empty when the event has none.
    QString resolveCuePath(SoundEvent event) const { return cuePaths_.value(int32_t(event)); }
    void setCuePath(SoundEvent event, const QString& path) { cuePaths_.insert(int32_t(event), path); }
    // The ambient bed never starts yet; starting and stopping it only count.
    void startEngineRoomBed() { ++bedStarts_; }
    int engineRoomBedStarts() const { return bedStarts_; }
    void stopEngineRoomBed() { ++bedStops_; }
    int engineRoomBedStops() const { return bedStops_; }
    // The market ticker's voice; a muted engine does not start it.
    void startMarketTicker()
    {
        if (!muted_)
            marketTickerRunning_ = true;
    }
    bool isMarketTickerRunning() const { return marketTickerRunning_; }
    // Where cues of the hosted pack are looked for first.
    void setHostedPackDir(const QString& dir) { hostedPackDir_ = dir; }
    QString hostedPackDir() const { return hostedPackDir_; }
    // The folder voice clips are relative to: "audio" beside the program unless set.
    void setAudioDir(const QString& dir) { audioDir_ = dir; }
    QString audioDir() const
    {
        return audioDir_.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/audio") : audioDir_;
    }

    const QList<SoundEvent>& playedEvents() const { return played_; }
    void clearPlayed() { played_.clear(); }

    // One file of the sound library; kept, not played, until playback is built.
    struct Clip {
        QString path;
        int flag = 0;
        friend bool operator==(const Clip&, const Clip&) = default;
    };
    void playClip(const QString& path, int flag) { clips_.append(Clip{path, flag}); }
    // One voice clip at a volume; false when it did not play (muted, or no such file
    // under the audio folder).
    bool playClip(const QString& relativePath, double volume)
    {
        if (muted_ || relativePath.isEmpty() || !QFileInfo(audioDir() + QLatin1Char('/') + relativePath).isFile())
            return false;
        voiceClips_.append(VoiceClip{relativePath, volume});
        return true;
    }
    struct VoiceClip {
        QString path;
        double volume = 1.0;
        friend bool operator==(const VoiceClip&, const VoiceClip&) = default;
    };
    const QList<VoiceClip>& playedVoiceClips() const { return voiceClips_; }
    void clearPlayedVoiceClips() { voiceClips_.clear(); }
    const QList<Clip>& playedClips() const { return clips_; }
    void clearPlayedClips() { clips_.clear(); }

private:
    SoundEngine() = default;

    QList<SoundEvent> played_;
    QList<Clip> clips_;
    QList<VoiceClip> voiceClips_;
    int bedStarts_ = 0;
    int bedStops_ = 0;
    bool marketTickerRunning_ = false;
    QString hostedPackDir_;
    QString audioDir_;
    bool muted_ = false;
    int settingsReloads_ = 0;
    int factoryPackChecks_ = 0;
    QHash<int32_t, QString> cuePaths_;
};

// The boot theatre's cue of a stage (1 to 4). The theatre has no cues yet, so nothing
// plays and nothing is logged.
inline void playBootStageCue(int /*stage*/) {}

} // namespace veltrane
