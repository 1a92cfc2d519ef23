/*
 * Runs four long-lived voices on one miniaudio engine: two looping beds streamed from disk, a
 * ticker of synthesised clicks and a speech stream fed with PCM. A voice counts as present while
 * its pointer in audio_ is set, so the start methods fill that pointer and the stop methods
 * release it. Starting a bed that is already playing does nothing, while starting the ticker or
 * speech again replaces the old voice. The beds change level through timers, one smoothing the
 * ambient bed towards its targets and one following a timed fade for the engine-room bed. The
 * speech ducking flag is shared: the ambient bed glides to its ducked level, the ticker jumps to
 * it.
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

// The smoothing factors in stepAmbientSmoothing apply per tick, so changing this interval also
// changes how fast the ambient bed reacts.
constexpr int kAmbientTickMs = 120;
// The fade reads its level from elapsed time, so this sets only how fine the steps are: the 1500
// ms rise takes about 30 of them.
constexpr int kEngineRoomFadeTickMs = 50;
constexpr float kAmbientDuckTarget = 0.25f;
constexpr float kTickerDuckFactor = 0.35f;
constexpr char kEngineRoomBedFile[] = "ambient/engineroom.mp3";

// Voices built on a PcmRingSource have no resource manager data source, so they report false, as
// does a null voice.
bool streamedFromDisk(const ma_sound* voice)
{
    return voice && voice->pResourceManagerDataSource
           && (voice->pResourceManagerDataSource->flags & MA_RESOURCE_MANAGER_DATA_SOURCE_FLAG_STREAM) != 0;
}

// Returns -1 for a missing voice, which keeps it distinct from a voice that is present but silent
// at 0.
float voiceVolume(const ma_sound* voice)
{
    return voice ? ma_sound_get_volume(voice) : -1.0f;
}

// A looping bed, streamed from disk: a long file is never decoded whole, on any thread.
std::unique_ptr<ma_sound> openLoopingBed(ma_engine* engine, const QString& path, ma_sound_group* group)
{
    // miniaudio links an initialised sound into its node graph by address, so it lives on the
    // heap; moving the unique_ptr later leaves the sound where it is.
    auto voice = std::make_unique<ma_sound>();
    const ma_uint32 flags = MA_SOUND_FLAG_STREAM | MA_SOUND_FLAG_NO_SPATIALIZATION | MA_SOUND_FLAG_LOOPING;
    if (ma_sound_init_from_file_w(engine, path.toStdWString().c_str(), flags, group, nullptr, voice.get())
        != MA_SUCCESS)
        return nullptr;
    ma_sound_set_looping(voice.get(), MA_TRUE);
    return voice;
}

} // namespace

void SoundEngine::setAmbientEnabled(bool on)
{
    // The setting is written before the reload, and this method neither starts nor stops the bed
    // itself.
    writeSettingBehind(QLatin1String(kAudioAmbientEnabledKey), on);
    reloadSettings();
}

// Only ever starts the bed; when ambient is no longer wanted, this leaves a playing one alone.
void SoundEngine::refreshAmbient()
{
    if (minimalModeEnabled())
        return;
    if (ambientWanted() && !isAmbientPlaying())
        startAmbient();
}

void SoundEngine::startAmbient()
{
    // The file check comes before ensureDevice, so a missing bed file never causes a device to be
    // opened.
    if (isAmbientPlaying() || !cueFileExists(ambientFile_) || !ensureDevice())
        return;
    std::unique_ptr<ma_sound> voice = openLoopingBed(&audio_->engine, ambientFile_, audio_->group("ambient"));
    if (!voice) {
        logFormat(LogLevel::Warn, "SoundEngine: ambient bed failed to open {}", ambientFile_.toStdString());
        return;
    }
    // Both smoothed values begin at their targets, so the bed opens at its current level instead
    // of gliding there. Started during speech, it opens already ducked to 0.25.
    smoothedActivity_ = ambientActivity_;
    duckGain_ = speechDucked_ ? kAmbientDuckTarget : 1.0f;
    // The voice must be in audio_ before applyAmbientVolume, which does nothing without it, and
    // the volume must be set before the start so that no sound plays at the default level.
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
    // std::clamp lets NaN through, and a NaN would stay in smoothedActivity_ through every later
    // step, so non-finite input counts as no activity.
    ambientActivity_ = std::isfinite(activity) ? std::clamp(activity, 0.0f, 1.0f) : 0.0f;
    wakeAmbientSmoothing();
}

// Activity moves the bed between a floor of 0.2 and full level: 0 gives 0.2, 0.5 gives 0.6 and 1
// gives 1.0, before the gain, duck and damping factors multiply in.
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
    // Each tick closes 8% of the remaining gap: from 0 towards 1 the value goes 0.08, then 0.1536,
    // and needs about 111 ticks, some 13 seconds, to settle.
    smoothedActivity_ += (ambientActivity_ - smoothedActivity_) * 0.08f;
    const float duckTarget = speechDucked_ ? kAmbientDuckTarget : 1.0f;
    // Down quickly under speech, back up slowly after it.
    duckGain_ += (duckTarget - duckGain_) * (duckTarget < duckGain_ ? 0.45f : 0.12f);
    // An exponential approach only creeps up on its target, so a gap below 1e-4 counts as arrived
    // and is snapped shut. The timer stops once both values have settled, and wakeAmbientSmoothing
    // restarts it when a target changes.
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

// The timer exists only after a first successful startAmbient. One that is already running is left
// alone, because restarting it would postpone the next tick.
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
    // Settings must be loaded first, since the guard below reads members that they fill.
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
    // In auto-fade mode the first fade tick comes only after the timer interval, so the voice
    // starts silent to avoid a burst at full level.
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

// Takes the current time as the zero point of the fade curve, so calling it again replays the fade
// from silence.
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

// Rises for 1.5 s, holds until 10.5 s, then falls in a straight line to silence at 17.5 s. At
// 14000 ms the level is half of kEngineRoomVolume. A negative result means the fade is over, which
// 0 could not signal because the curve itself starts at 0; a negative elapsed time counts as 0.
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
    // If persist mode is switched on in the middle of a fade, the next tick ends the fade and puts
    // the bed back to full level, so it does not stay at a partial volume.
    if (!isEngineRoomPlaying() || engineRoomPersist_) {
        if (fadeTimer_)
            fadeTimer_->stop();
        if (isEngineRoomPlaying())
            ma_sound_set_volume(audio_->engineRoom.get(), kEngineRoomVolume);
        return;
    }
    const float volume = engineRoomFadeVolume(nowMs() - fadeStartMs_);
    if (volume < 0) {
        // Marks a bed that ran its full fade. stopEngineRoomBed leaves the flag untouched, so a
        // stop requested earlier does not set it, and the next successful start clears it.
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
    // Reached only after the guards pass, so a refused start leaves a running ticker as it was.
    stopMarketTicker();
    std::unique_ptr<PcmRingSource> source = PcmRingSource::ring(kTickerRate, 2, kTickerRingSamples);
    auto voice = std::make_unique<ma_sound>();
    if (ma_sound_init_from_data_source(&audio_->engine, source->dataSource(), MA_SOUND_FLAG_NO_SPATIALIZATION,
                                       audio_->group("market"), voice.get())
        != MA_SUCCESS) {
        logMessage(LogLevel::Warn, "SoundEngine: ticker voice init failed");
        return;
    }
    // The voice holds a pointer into the source, so the two are stored as a pair; moving the
    // unique_ptr does not change the source's address.
    audio_->tickerSource = std::move(source);
    audio_->ticker = std::move(voice);
    applyTickerVolume();
    if (ma_sound_start(audio_->ticker.get()) != MA_SUCCESS) {
        stopMarketTicker();
        return;
    }
    // The rate estimate starts afresh, and -1 tells noteMarketTicks that there is no earlier batch
    // to measure an interval from.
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

// Turns one batch of prints into clicks, thinning and boosting them as the smoothed rate grows.
// Example: 20 prints arriving 100 ms after the last batch give 200 per second, which lifts a rate
// of 0 to 40. Each print is then kept with probability 0.2, about 4 clicks, and the boost reaches
// its cap of 1.5; at intensity 1 the gain is 0.33.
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
    // The batch is recorded before the room check, so it is kept even when the ring is too full to
    // sound it. Such a batch leaves the rate and lastNoteMs_ unchanged.
    appendRecordedRequest(marketTicks_, MarketTicks{up, down, intensity});
    if (ring->freeSamples() < kTickerClickSamples)
        return;
    const int64_t now = nowMs();
    if (lastNoteMs_ >= 0) {
        // Two batches in the same millisecond would divide by zero, so the interval is at least 1
        // ms. The instant rate is capped at 1000 before averaging, so one burst cannot dominate
        // for long.
        const double instant = double(up + down) * 1000.0 / double(std::max<int64_t>(now - lastNoteMs_, 1));
        tickRate_ = 0.2 * std::min(instant, 1000.0) + 0.8 * tickRate_;
    }
    lastNoteMs_ = now;
    const float x = std::isfinite(intensity) ? std::clamp(intensity, 0.0f, 1.0f) : 0.0f;
    const double boost = tickRate_ > 8 ? std::min(1.0 + (tickRate_ - 8.0) / 40.0, 1.5) : 1.0;
    const float gain = float((0.6 + 0.4 * x) * 0.22 * boost);
    // Under heavy tape about 8 prints a second click, each louder.
    const double keep = tickRate_ > 8 ? 8.0 / tickRate_ : 1.0;
    // Upticks are written first, so when a write fails and ends the loop, the downticks are the
    // first to be lost.
    for (int i = 0; i < up + down; ++i) {
        if (keep < 1.0 && QRandomGenerator::global()->generateDouble() > keep)
            continue;
        if (!writeTickerClick(i < up, gain))
            break;
    }
}

// Synthesises one stereo click. An uptick glides from 950 to 1500 Hz and leans right; a downtick
// glides from 620 to 400 Hz and leans left. The caller must have made sure that the ticker source
// exists.
bool SoundEngine::writeTickerClick(bool uptick, float gain)
{
    PcmRingSource* ring = audio_->tickerSource.get();
    const double base = uptick ? 950.0 : 620.0;
    const double ratio = uptick ? 30.0 / 19.0 : 20.0 / 31.0;
    const float left = uptick ? 0.45f : 0.75f;
    const float right = uptick ? 0.75f : 0.45f;
    // Interleaved stereo needs two samples for each frame, so kTickerClickSamples must be at least
    // twice kTickerClickFrames.
    clickBuffer_.resize(kTickerClickSamples);
    // The glide ratio^(i / 1728) and the decay e^(-t / 12 ms) advance by one factor a frame.
    const double glideStep = std::pow(ratio, 1.0 / kTickerClickFrames);
    const double decayStep = std::exp(-1.0 / (kTickerRate * 0.012));
    double glide = 1.0;
    double envelope = 1.0;
    double phase = 0.0;
    for (int i = 0; i < kTickerClickFrames; ++i, glide *= glideStep, envelope *= decayStep) {
        const double t = double(i) / kTickerRate;
        // Phase is accumulated frame by frame because the pitch changes; computing it from time
        // and the current frequency would distort the glide.
        phase += base * glide * 2.0 * std::numbers::pi / kTickerRate;
        // A 2 ms linear ramp from zero keeps the click from opening with a hard edge.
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
    // Gain may amplify up to 4 times; a non-finite value mutes the stream.
    ma_sound_set_volume(audio_->speech.get(), std::isfinite(gain) ? std::clamp(gain, 0.0f, 4.0f) : 0.0f);
    if (ma_sound_start(audio_->speech.get()) != MA_SUCCESS) {
        closeSpeechStream();
        return false;
    }
    return true;
}

// Checking the voice is enough to use the source, because open and close set and clear the two
// together.
bool SoundEngine::pushSpeechPcm(const float* samples, qsizetype count)
{
    if (!audio_ || !audio_->speech || !samples || count <= 0)
        return false;
    return audio_->speechSource->push(samples, count);
}

// Signals the end of input only; the voice stays in place until one of the close methods releases
// it.
void SoundEngine::finishSpeechStream()
{
    if (audio_ && audio_->speechSource)
        audio_->speechSource->finish();
}

void SoundEngine::closeSpeechStream()
{
    if (!audio_)
        return;
    // The voice reads from the source, so it has to be released before the source is freed.
    releaseVoice(audio_->speech);
    audio_->speechSource.reset();
}

bool SoundEngine::isSpeechActive() const
{
    return audio_ && audio_->speech && !ma_sound_at_end(audio_->speech.get());
}

// Meant to be called repeatedly: false means speech is still playing and nothing was closed. With
// no stream open it returns true at once.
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
    // The flag must be set before these calls. The ambient bed needs its timer running to glide to
    // the new target, while the ticker volume is recomputed immediately.
    wakeAmbientSmoothing();
    applyTickerVolume();
}

// -- test seams --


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

// Returns 0 when no speech source is open.
int SoundEngine::speechStreamRate() const
{
    return audio_ && audio_->speechSource ? audio_->speechSource->sampleRate() : 0;
}


} // namespace veltrane
