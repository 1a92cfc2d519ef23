// The sound engine as the shell reaches it. Until playback is built it plays
// nothing and keeps the events it would have played, so callers can be checked.
#pragma once

#include "ui/UiPrefs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSettings>
#include <QString>

#include <algorithm>
#include <cmath>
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
    drill_start = 32,
    drill_complete = 33,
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

    // False when nothing plays: a muted engine and a switched-off event play nothing.
    bool play(SoundEvent event)
    {
        if (muted_ || !eventEnabled_.value(int32_t(event), true))
            return false;
        played_.append(event);
        return true;
    }
    void setMuted(bool muted) { muted_ = muted; }
    bool isMuted() const { return muted_; }

    // Reads the switches the terminal flips (the interface events, the ambient bed, the
    // market category and ticker) and reconciles the ticker with them.
    void reloadSettings()
    {
        const QSettings settings;
        eventEnabled_.clear();
        for (const UiEventKey& ui : kUiEventKeys)
            eventEnabled_.insert(int32_t(ui.event), settings.value(eventEnabledKey(ui.key), true).toBool());
        ambientEnabled_ = settings.value(QLatin1String(kAmbientEnabledKey), false).toBool();
        ambientFile_ = settings.value(QLatin1String(kAmbientFileKey), QString()).toString();
        marketCategoryEnabled_ = settings.value(QLatin1String(kMarketCategoryEnabledKey), true).toBool();
        outputDevice_ = settings.value(QLatin1String(kOutputDeviceKey)).toString();
        // A ticker that is no longer wanted stops; starting one is left to the caller.
        if (marketTickerRunning_ && !(marketTickerEnabled() && !muted_ && marketCategoryEnabled_))
            stopMarketTicker();
        ++settingsReloads_;
    }
    int settingsReloads() const { return settingsReloads_; }
    bool settingsLoaded() const { return settingsReloads_ > 0; }
    // Writes the built-in cues where the packs live; counted until there are cues.
    void ensureFactoryPack() { ++factoryPackChecks_; }
    int factoryPackChecks() const { return factoryPackChecks_; }
    // The cue file of an event; empty when the event has none.
    QString resolveCuePath(SoundEvent event) const { return cuePaths_.value(int32_t(event)); }
    void setCuePath(SoundEvent event, const QString& path) { cuePaths_.insert(int32_t(event), path); }
    // The click, tab and menu sounds switched together; switching them on sounds a click.
    void setUiSoundsEnabled(bool on)
    {
        QSettings settings;
        for (const UiEventKey& ui : kUiEventKeys) {
            settings.setValue(eventEnabledKey(ui.key), on);
            eventEnabled_.insert(int32_t(ui.event), on);
        }
        if (on)
            play(SoundEvent::ui_click);
    }
    bool uiClicksEnabled()
    {
        if (!settingsLoaded())
            reloadSettings();
        return eventEnabled_.value(int32_t(SoundEvent::ui_click), true);
    }
    static constexpr char kAmbientEnabledKey[] = "audio/ambient/enabled";
    // The playback device by name; empty is the system default.
    static constexpr char kOutputDeviceKey[] = "audio/output_device";
    QString outputDevice() const { return outputDevice_; }
    static constexpr char kAmbientFileKey[] = "audio/ambient/file";
    static constexpr char kMarketCategoryEnabledKey[] = "audio/category/market/enabled";
    // The launch sound, and its multi-stage form.
    static constexpr char kBootTheaterKey[] = "audio/boot_theater";
    static constexpr char kBootTheaterFullKey[] = "audio/boot_theater_full";
    bool ambientEnabled() const { return ambientEnabled_; }
    QString ambientFile() const { return ambientFile_; }
    void setAmbientEnabled(bool on)
    {
        QSettings().setValue(QLatin1String(kAmbientEnabledKey), on);
        reloadSettings();
    }
    // No bed plays yet, so the ambient bed never counts as playing; asks are counted.
    void refreshAmbient() { ++ambientRefreshes_; }
    int ambientRefreshes() const { return ambientRefreshes_; }
    void stopAmbient() { ++ambientStops_; }
    int ambientStops() const { return ambientStops_; }
    bool isAmbientPlaying() const { return false; }
    bool marketCategoryEnabled() const { return marketCategoryEnabled_; }
    // The ambient bed never starts yet; starting and stopping it only count.
    void startEngineRoomBed() { ++bedStarts_; }
    int engineRoomBedStarts() const { return bedStarts_; }
    void stopEngineRoomBed() { ++bedStops_; }
    int engineRoomBedStops() const { return bedStops_; }
    // How busy the tape is, 0 to 1: the ambient bed's loudness target. No bed plays yet,
    // so there is no fade to wake; the target is kept for when one does.
    void setAmbientActivity(float activity)
    {
        ambientActivity_ = std::isfinite(activity) ? std::clamp(activity, 0.0f, 1.0f) : 0.0f;
    }
    float ambientActivity() const { return ambientActivity_; }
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

    // The market tick ticker. Until playback is built the device counts as open and the
    // ticks the ticker would sound are kept.
    static constexpr char kMarketTickerKey[] = "audio/market_ticker";
    struct MarketTicks {
        int upticks = 0;
        int downticks = 0;
        float intensity = 0.0f;  // 0..1
        friend bool operator==(const MarketTicks&, const MarketTicks&) = default;
    };
    bool isDeviceOpen() const { return deviceOpen_; }
    // Tests: a lost device also silences the ticker.
    void setDeviceOpen(bool open)
    {
        deviceOpen_ = open;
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
        marketTickerRunning_ = marketTickerEnabled() && !muted_ && marketCategoryEnabled_ && deviceOpen_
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
    SoundEngine() = default;

    struct UiEventKey {
        SoundEvent event;
        const char* key;
    };
    static constexpr UiEventKey kUiEventKeys[] = {
        {SoundEvent::ui_click, "ui_click"}, {SoundEvent::ui_tab, "ui_tab"}, {SoundEvent::ui_menu, "ui_menu"}};
    static QString eventEnabledKey(const char* eventKey)
    {
        return QStringLiteral("audio/event/%1/enabled").arg(QLatin1String(eventKey));
    }

    QHash<int32_t, bool> eventEnabled_;
    bool ambientEnabled_ = false;
    QString ambientFile_;
    QString outputDevice_;
    bool marketCategoryEnabled_ = true;
    int ambientRefreshes_ = 0;
    int ambientStops_ = 0;

    QList<MarketTicks> marketTicks_;
    bool deviceOpen_ = true;
    bool marketTickerRunning_ = false;

    QList<SoundEvent> played_;
    QList<Clip> clips_;
    QList<VoiceClip> voiceClips_;
    int bedStarts_ = 0;
    int bedStops_ = 0;
    float ambientActivity_ = 0.0f;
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
