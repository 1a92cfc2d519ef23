/*
 * Queues call-outs and decides when each is spoken. The announce methods build a key and a
 * composer and pass them to enqueue, which applies the gates, merges repeats and schedules a
 * single pump timer. Each pump serves a read-back first, then the trade queue, then the market
 * queue. The composer runs in speakNow, so wording and price shortening reflect the moment of
 * speaking, and the times recorded there set the later gaps and cooldowns. A finished utterance
 * schedules the next pump, so the queues drain by themselves.
 */
#include "voice/SquawkEngine.h"

#include "audio/AudioFileAnalysis.h"
#include "audio/SoundEngine.h"
#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"
#include "ui/UiPrefs.h"
#include "voice/CalloutLog.h"
#include "voice/ConcatTtsVoice.h"
#include "voice/NeuralTtsVoice.h"
#include "voice/SapiTtsVoice.h"
#include "voice/SpokenLines.h"
#include "voice/TtsVoice.h"
#include "voice/VoiceModelSync.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane {
namespace {

constexpr int kSquawkTradeQueueMax = 4;
constexpr int kSquawkMarketQueueMax = 8;
// A trade event waits this long for others of its symbol to join it. The merge window below counts
// from the latest event instead, which matters when an entry is held longer by a line in progress.
constexpr qint64 kSquawkTradeDueMs = 300;
constexpr qint64 kSquawkTradeMergeMs = 400;
constexpr qint64 kSquawkTradeGapMs = 250;
// A backstop: the end of speech normally schedules the next pump at once.
constexpr qint64 kSquawkBusyRecheckMs = 8000;
constexpr qint64 kSquawkHandleMemoryMs = 120000;
constexpr double kSquawkShortClickSec = 0.08;

// Milliseconds before scaling, indexed by the call-out kind, so the order must follow the enum. A
// kind added without an entry here would get 0, meaning no cooldown.
constexpr int kSquawkKindCooldownMs[SquawkEngine::kCalloutKindCount] = {0,    0,    0,    0,    1500, 4000, 3000,
                                                                         5000, 1500, 4000, 0,    4000, 6000};

constexpr char kSquawkMigrationLine[] =
    "SquawkEngine: migrated stale squawk/voice=neural → auto (branded ship voice is now the default; re-pick neural "
    "in Settings to override)";
constexpr char kSquawkReadyStatus[] = "Neural — sherpa-onnx + en_US-libritts (helper process, in-mixer EQ)";

int squawkClampedInt(const char* key, int fallback, int low, int high)
{
    // Unreadable numbers read 0 and are then clamped like any other; a change on its way counts.
    const int value = settingValue(QLatin1String(key), fallback).toInt();
    return std::clamp(value, low, high);
}

double squawkTick(const QString& upper, double tickSize)
{
    return tickSize > 0.0 ? tickSize : futuresTickSize(upper);
}

QString squawkSymbolWords(const QString& upper)
{
    return translate(spokenSymbolName(upper));
}

const QRegularExpression& squawkSentenceSplit()
{
    // The lookbehind leaves each closing mark with its sentence; the escaped character is the
    // ideographic full stop.
    static const QRegularExpression split(QStringLiteral("(?<=[.!?\\x{3002}])\\s+"));
    return split;
}

// A uniform draw from 0 .. m − 1 off one 32-bit value of the global generator.
int squawkUniform(int m)
{
    // Multiplies in 64 bits and keeps the upper half: with m = 3, a draw at the middle of the
    // 32-bit range gives 1. The result stays below m.
    return int((quint64(QRandomGenerator::global()->generate()) * quint64(m)) >> 32);
}

} // namespace

QString translateCalloutLine(const QString& line)
{
    if (currentLanguage() == QLatin1String("en"))
        return line;
    // Most lines come built already in the language, sentences of translated words with no
    // row of their own: asked only, so that they are no translation miss.
    const QString whole = translateOrEmpty(line);
    if (!whole.isEmpty())
        return whole;
    const QStringList parts = line.split(squawkSentenceSplit(), Qt::SkipEmptyParts);
    // A single sentence was already looked up as the whole line.
    if (parts.size() <= 1)
        return line;
    QStringList translated;
    for (const QString& part : parts) {
        const QString t = translateOrEmpty(part.trimmed());
        // Never half in one language and half in another.
        if (t.isEmpty())
            return line;
        translated.append(t);
    }
    return translated.join(QLatin1Char(' '));
}

SquawkEngine& SquawkEngine::instance()
{
    // Held through a pointer that is not deleted, so no destructor of this engine runs during
    // static destruction, when the sound engine it calls might be gone.
    static SquawkEngine* engine = new SquawkEngine(nullptr);
    return *engine;
}

SquawkEngine::SquawkEngine(QObject* parent) : QObject(parent)
{
    clock_.start();
    // -1 stands for "not spoken yet", since 0 is a valid reading of the clock.
    lastSpokenByKind_.fill(-1);
    pumpTimer_ = new QTimer(this);
    pumpTimer_->setSingleShot(true);
    connect(pumpTimer_, &QTimer::timeout, this, &SquawkEngine::runPumpTimer);
    // The listener captures this engine, which is why the destructor has to take it out again.
    SoundEngine::instance().setMuteListener([this](bool muted) {
        if (muted)
            silence();
    });
    modelSync_ = new VoiceModelSync(this);
    connect(modelSync_, &VoiceModelSync::modelReady, this, &SquawkEngine::onModelReady);
    // A headless run starts no voice, so it fetches no model for one.
    if (!isHeadlessAudioRun() && neuralVoiceModelDir().isEmpty())
        modelSync_->checkForUpdates();
}

SquawkEngine::~SquawkEngine()
{
    SoundEngine::instance().setMuteListener({});
}

int SquawkEngine::kindCooldownMs(int kind)
{
    // An unknown kind has no cooldown and does not index past the table.
    return kind >= 0 && kind < kCalloutKindCount ? kSquawkKindCooldownMs[kind] : 0;
}

qint64 SquawkEngine::nowMs() const
{
    // Queue times, gaps and cooldowns use this clock; lastSpokenAtMs_ is the exception and holds
    // wall-clock time. The two must not be compared.
    return clockSeam_ ? clockSeam_() : clock_.elapsed();
}

void SquawkEngine::setClock(std::function<qint64()> nowMs)
{
    // With a clock set, schedulePump only records the due time and starts no timer, so the pump
    // has to be run from outside. The pending pump is dropped because its due time belongs to the
    // previous clock.
    clockSeam_ = std::move(nowMs);
    pumpTimer_->stop();
    pumpDueAtMs_ = -1;
}

void SquawkEngine::loadIfNeeded()
{
    if (loaded_)
        return;
    reloadSettings();
    // The branded voice is made at the first callout; its clip list is read ahead, off the GUI thread.
    if (!voice_ && voiceMode_ != QLatin1String("neural") && voiceMode_ != QLatin1String("sapi"))
        ConcatTtsVoice::preloadManifest();
}

// -- settings and voice --

void SquawkEngine::reloadSettings()
{
    // Taken before anything is re-read, so that only a change from on to off silences the engine,
    // not the first load.
    const bool wasOn = loaded_ && enabled_;
    // The one-time migration is written by the settings writer; its keys are read back
    // through settingValue, which sees it on its way.
    if (!settingValue(QLatin1String(kVoiceMigratedKey), false).toBool()) {
        // The marker goes out in the same batch as the changed voice, so the step is not repeated
        // and a neural voice chosen later stays chosen.
        QList<SettingChange> migration{{QLatin1String(kVoiceMigratedKey), true}};
        if (settingValue(QLatin1String(kVoiceKey), QStringLiteral("auto")).toString().toLower()
            == QLatin1String("neural")) {
            migration.append({QLatin1String(kVoiceKey), QStringLiteral("auto")});
            logFormat(LogLevel::Info, "{}", kSquawkMigrationLine);
        }
        writeSettingsBehind(std::move(migration));
    }
    enabled_ = settingValue(QLatin1String(kEnabledKey), true).toBool();
    minimalMode_ = minimalModeEnabled();
    // Ordered P0, P1, P2, because enqueue uses the tier as the index.
    tierEnabled_ = {settingValue(QLatin1String(kP0EnabledKey), true).toBool(),
                    settingValue(QLatin1String(kP1EnabledKey), true).toBool(),
                    settingValue(QLatin1String(kP2EnabledKey), true).toBool()};
    rateCapMs_ = squawkClampedInt(kRateCapKey, 2500, 50, 60000);
    debounceMs_ = squawkClampedInt(kDebounceKey, 220, 0, 5000);
    maxAgeMs_ = squawkClampedInt(kMaxAgeKey, 10000, 1000, 120000);
    const double scale = settingValue(QLatin1String(kCooldownScaleKey), 1.0).toDouble();
    // NaN would pass through clamp unchanged and later be cast to an integer, so a scale that is
    // not finite becomes 0, which switches the cooldowns off.
    cooldownScale_ = std::isfinite(scale) ? std::clamp(scale, 0.0, 10.0) : 0.0;
    voiceRate_ = squawkClampedInt(kVoiceRateKey, 0, -10, 10);
    voiceVolume_ = squawkClampedInt(kVoiceVolumeKey, 85, 0, 100);

    QString mode = settingValue(QLatin1String(kVoiceKey), QStringLiteral("auto")).toString().toLower();
    if (mode != QLatin1String("neural") && mode != QLatin1String("sapi"))
        mode = QStringLiteral("auto");
    // Only a voice made by this engine is replaced when the mode changes; one installed through
    // setVoice stays. The new voice is made by the next activeVoice call.
    if (mode != voiceMode_ && voiceAutoCreated_) {
        setVoice(nullptr);
        voiceAutoCreated_ = false;
    }
    voiceMode_ = mode;
    loaded_ = true;
    if (voice_)
        voice_->setRateVolume(voiceRate_, voiceVolume_);
    // Measures the click ahead of time, so that playKeyupClick need not read the file unless the
    // cue has changed.
    refreshKeyupCue();
    if (wasOn && !enabled_)
        silence();
}

void SquawkEngine::refreshKeyupCue()
{
    SoundEngine& sound = SoundEngine::instance();
    // The cue path depends on the sound settings, so they are loaded before it is resolved.
    if (!sound.settingsLoaded())
        sound.reloadSettings();
    sound.prepareFactoryPackInBackground();
    keyupCuePath_ = sound.resolveCuePath(SoundEvent::ui_click);
    keyupClickShort_ = !keyupCuePath_.isEmpty() && audioFileDurationSec(keyupCuePath_) <= kSquawkShortClickSec;
}

bool SquawkEngine::isEnabled()
{
    loadIfNeeded();
    // Asks for minimal mode afresh, whereas enqueue and readBack go by the value of the last
    // reloadSettings.
    return !minimalModeEnabled() && enabled_;
}

void SquawkEngine::setEnabled(bool on)
{
    writeSettingBehind(QLatin1String(kEnabledKey), on);
    // The reload finds the value still on its way to the settings, and when it turns the engine
    // off it also clears the queues and stops the voice.
    reloadSettings();
}

TtsVoice* SquawkEngine::activeVoice()
{
    if (voice_)
        return voice_;
    // Needed before voiceMode_ is read; a first call-out may arrive before any settings were
    // loaded.
    loadIfNeeded();
    TtsVoice* made = nullptr;
    if (voiceMode_ == QLatin1String("neural")) {
        made = new NeuralTtsVoice;
        logFormat(LogLevel::Info, "SquawkEngine: voice = neural (forced — no branded concat)");
    } else if (voiceMode_ == QLatin1String("sapi")) {
        made = new SapiTtsVoice;
        logFormat(LogLevel::Info, "SquawkEngine: voice = SAPI (forced)");
    } else {
        auto* concat = new ConcatTtsVoice;
        if (makeSystemVoice_)
            concat->setSystemVoiceFactory(makeSystemVoice_);
        made = concat;
        logFormat(LogLevel::Info, "SquawkEngine: voice = branded concat (pre-rendered clips; neural fallback)");
    }
    setVoice(made);
    // Set after setVoice, which clears the flag for every voice it installs.
    voiceAutoCreated_ = true;
    return voice_;
}

// Takes ownership of the new voice and lets go of the old one. The argument must not be the
// current voice, since that one is scheduled for deletion here; null leaves the engine without a
// voice until activeVoice makes one.
void SquawkEngine::setVoice(TtsVoice* voice)
{
    if (voice_) {
        voice_->stop();
        // A signal being delivered must not reach a deleted voice.
        voice_->disconnect(this);
        voice_->deleteLater();
        // The old voice is disconnected by now, so its end of speech can no longer lift the
        // ducking.
        SoundEngine::instance().setSpeechDucking(false);
    }
    voice_ = voice;
    voiceAutoCreated_ = false;
    if (!voice_)
        return;
    voice_->setParent(this);
    voice_->setRateVolume(voiceRate_, voiceVolume_);
    connect(voice_, &TtsVoice::speechFinished, this, &SquawkEngine::onSpeechFinished, Qt::UniqueConnection);
}

QString SquawkEngine::voiceStatus()
{
    loadIfNeeded();
    // Reports on the voice that exists without creating one. When there is none, the text below
    // tells what the mode would start, after asking whether the neural helper is ready.
    if (voice_) {
        if (qobject_cast<ConcatTtsVoice*>(voice_))
            return translate(QStringLiteral("Ship voice — branded pre-rendered clips (neural fallback for off-vocab lines)"));
        if (auto* neural = qobject_cast<NeuralTtsVoice*>(voice_)) {
            if (neural->failed)
                return translate(QStringLiteral("Neural voice FAILED (%1) — callouts fall back to Windows SAPI"))
                    .arg(neural->failReason);
            return translateUtf8(kSquawkReadyStatus);
        }
        if (qobject_cast<SapiTtsVoice*>(voice_))
            return QStringLiteral("Windows SAPI");
        return translate(QStringLiteral("Custom/test voice"));
    }
    if (voiceMode_ == QLatin1String("sapi"))
        return translate(QStringLiteral("Windows SAPI (forced; starts on first callout)"));
    QString reason;
    const bool ready = neuralHelperCheck(&reason);
    if (voiceMode_ == QLatin1String("neural"))
        return ready ? translate(QStringLiteral("Neural — sherpa-onnx + en_US-libritts (forced; starts on first callout)"))
                     : translate(QStringLiteral("Neural (forced) but unavailable: %1")).arg(reason);
    const QString fallback = ready ? translate(QStringLiteral("ready"))
                                   : translate(QStringLiteral("unavailable: %1")).arg(reason);
    return translate(QStringLiteral("Ship voice — branded pre-rendered clips (starts on first callout; neural fallback %1)"))
        .arg(fallback);
}

bool SquawkEngine::canSpeakBranded(const QString& line)
{
    // English is answered without looking at clips or creating a voice.
    if (currentLanguage() == QLatin1String("en"))
        return true;
    auto* concat = qobject_cast<ConcatTtsVoice*>(activeVoice());
    // Translated the same way as in speakNow, so the clips are checked for the text that would be
    // spoken.
    return concat && concat->resolveClips(translateCalloutLine(line), nullptr, nullptr);
}

void SquawkEngine::onModelReady()
{
    loadIfNeeded();
    // Acts only where the neural mode had to fall back to the Windows voice on its own; a voice
    // set from outside and the other modes are left as they are.
    if (voiceMode_ != QLatin1String("neural") || !voiceAutoCreated_ || !qobject_cast<SapiTtsVoice*>(voice_))
        return;
    // The arrival of the model is not enough: the fallback stays until the helper check passes
    // too.
    if (!neuralHelperCheck(nullptr))
        return;
    setVoice(nullptr);
    voiceAutoCreated_ = false;
    logFormat(LogLevel::Info,
              "SquawkEngine: hosted voice model synced — next callout re-selects the neural voice (was SAPI fallback)");
}

// -- queue and pump --

void SquawkEngine::enqueue(int kind, int tier, const QString& key, Composer composer)
{
    loadIfNeeded();
    // The tier's range is tested before it serves as an index. Being switched off or muted is
    // checked again when the queues are pumped, as either can change while an entry waits.
    if (minimalMode_ || !enabled_ || tier < P0 || tier > P2 || !tierEnabled_[std::size_t(tier)]
        || SoundEngine::instance().isMuted())
        return;
    if (tier != P0) {
        for (QueuedCallout& entry : marketQueue_) {
            if (entry.tier == tier && entry.key == key) {
                // The newest wording replaces the old, but the entry keeps its place and its first
                // time. Repeated updates therefore cannot postpone a line: queued at 0 and updated
                // at 200 with a debounce of 220, it is still ready at 220.
                entry.composer = std::move(composer);
                schedulePump(debounceMs_);
                return;
            }
        }
        marketQueue_.append(QueuedCallout{kind, tier, key, std::move(composer), nowMs()});
        // The oldest entry gives way when the queue is full.
        while (marketQueue_.size() > kSquawkMarketQueueMax)
            marketQueue_.removeFirst();
        schedulePump(debounceMs_);
        return;
    }
    // Urgent kinds that are not trade events skip the queue: they are neither merged nor delayed,
    // and are spoken at once.
    if (kind > Flat) {
        speakNow(P0, std::move(composer), kind);
        return;
    }
    enqueueTrade(kind, key, std::move(composer));
}

void SquawkEngine::enqueueTrade(int kind, const QString& key, Composer composer)
{
    const qint64 now = nowMs();
    for (TradeCallout& entry : tradeQueue_) {
        if (entry.key == key && now - entry.touchedAtMs <= kSquawkTradeMergeMs) {
            // A burst of one symbol is said once, as its last event.
            entry.kind = kind;
            entry.composer = std::move(composer);
            entry.touchedAtMs = now;
            // If the entry is not yet due, this pump only schedules itself again for the remaining
            // time.
            schedulePump(0);
            return;
        }
    }
    tradeQueue_.append(TradeCallout{kind, key, std::move(composer), now + kSquawkTradeDueMs, now});
    while (tradeQueue_.size() > kSquawkTradeQueueMax)
        tradeQueue_.removeFirst();
    schedulePump(kSquawkTradeDueMs);
}

void SquawkEngine::schedulePump(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    const qint64 now = nowMs();
    // An earlier pump is never postponed.
    if (pumpDueAtMs_ >= 0) {
        // With a pump due in 100 ms, a request for 250 changes nothing and a request for 40 brings
        // it forward. A due time already past does not count and is replaced.
        const qint64 remaining = pumpDueAtMs_ - now;
        if (remaining >= 0 && remaining <= ms)
            return;
    }
    pumpDueAtMs_ = now + ms;
    if (!clockSeam_)
        pumpTimer_->start(int(std::min<qint64>(ms, INT32_MAX)));
}

void SquawkEngine::stopPumpTimer()
{
    pumpTimer_->stop();
    pumpDueAtMs_ = -1;
}

void SquawkEngine::runPumpTimer()
{
    // Cleared before the pump runs, so that whatever it schedules is not weighed against the due
    // time just reached.
    pumpDueAtMs_ = -1;
    pump();
}

bool SquawkEngine::holdWhileSpeaking()
{
    if (!voice_ || !voice_->isSpeaking())
        return false;
    // The voice is polled before its state is believed, and then asked again, since polling may
    // end the utterance or change the voice.
    voice_->poll();
    if (!voice_ || !voice_->isSpeaking())
        return false;
    schedulePump(kSquawkBusyRecheckMs);
    return true;
}

// Trade lines follow each other after the short gap; market lines wait out the full rate cap once
// the trade queue is empty.
void SquawkEngine::rearmAfterTrade()
{
    if (!tradeQueue_.isEmpty())
        schedulePump(kSquawkTradeGapMs);
    else if (!marketQueue_.isEmpty())
        schedulePump(rateCapMs_);
}

void SquawkEngine::pump()
{
    // Each step returns true when it has used this pump, by speaking or by rescheduling, so one
    // pump speaks at most one line.
    if (pumpReadBack())
        return;
    if (pumpTradeQueue())
        return;
    pumpMarketQueue();
}

bool SquawkEngine::pumpReadBack()
{
    if (pendingReadBack_.isEmpty())
        return false;
    // A read-back asked for before the mute is dropped, not kept for later. Whether call-outs are
    // switched on is not asked here, so a read-back works with them off.
    if (SoundEngine::instance().isMuted()) {
        pendingReadBack_.clear();
        return false;
    }
    TtsVoice* voice = activeVoice();
    if (voice && voice->isSpeaking()) {
        voice->poll();
        // Waits for whatever line is in progress, trade or market. The pointer is compared too,
        // because polling may have replaced the voice.
        if (voice_ == voice && voice->isSpeaking()) {
            schedulePump(kSquawkBusyRecheckMs);
            return true;
        }
    }
    // Taken out before speaking, so a refused line is not tried again by the next pump.
    const QString line = std::exchange(pendingReadBack_, QString());
    speakNow(P0, [line] { return line; }, ReadBack);
    rearmAfterTrade();
    return true;
}

bool SquawkEngine::pumpTradeQueue()
{
    if (tradeQueue_.isEmpty())
        return false;
    if (!enabled_ || SoundEngine::instance().isMuted()) {
        tradeQueue_.clear();
        return false;
    }
    // Another tier's line does not hold a trade line back: it is interrupted at P0.
    if (tradeInFlight_ && holdWhileSpeaking())
        return true;
    const qint64 now = nowMs();
    qint64 due = tradeQueue_.first().dueAtMs;
    // With an entry due at 1000 and the last trade line ended at 900, the line goes out at 1150.
    if (lastTradeEndMs_ >= 0)
        due = std::max(due, lastTradeEndMs_ + kSquawkTradeGapMs);
    if (now < due) {
        schedulePump(due - now);
        return true;
    }
    // Removed before it is spoken, so the queue is consistent if speaking leads back into the
    // engine. A line that finds no usable voice is lost.
    TradeCallout entry = tradeQueue_.takeFirst();
    speakNow(P0, std::move(entry.composer), entry.kind);
    rearmAfterTrade();
    return true;
}

void SquawkEngine::pumpMarketQueue()
{
    if (marketQueue_.isEmpty())
        return;
    if (!enabled_ || SoundEngine::instance().isMuted()) {
        marketQueue_.clear();
        return;
    }
    const qint64 now = nowMs();
    // Walked from the end so that a removal does not shift entries still to be checked.
    for (qsizetype i = marketQueue_.size() - 1; i >= 0; --i) {
        if (now - marketQueue_.at(i).enqueuedAtMs > maxAgeMs_)
            marketQueue_.removeAt(i);
    }
    if (marketQueue_.isEmpty())
        return;
    // Market call-outs never interrupt.
    if (holdWhileSpeaking())
        return;
    const qint64 earliest = lastMarketSpeakMs_ < 0 ? now : lastMarketSpeakMs_ + rateCapMs_;
    // An entry is ready once the rate cap across market lines, its own debounce and its kind's
    // cooldown have all passed. With these ending at 12500, 11220 and 13000, it is ready at 13000.
    const auto readyAt = [&](const QueuedCallout& entry) {
        const qint64 last = lastSpokenByKind_[std::size_t(entry.kind)];
        const qint64 cooldown = qint64(double(kindCooldownMs(entry.kind)) * cooldownScale_);
        const qint64 kindReady = last < 0 ? now : last + cooldown;
        return std::max({earliest, entry.enqueuedAtMs + debounceMs_, kindReady});
    };
    qsizetype chosen = -1;
    qint64 chosenReady = 0;
    // A waiting P1 entry holds back any P2 entry.
    for (const int tier : {int(P1), int(P2)}) {
        for (qsizetype i = 0; i < marketQueue_.size(); ++i) {
            const QueuedCallout& entry = marketQueue_.at(i);
            if (entry.tier != tier)
                continue;
            const qint64 ready = readyAt(entry);
            // Within a tier the entry ready soonest wins, and the older one on a tie, so a kind
            // still cooling down does not block others of its tier.
            if (chosen < 0 || ready < chosenReady
                || (ready == chosenReady && entry.enqueuedAtMs < marketQueue_.at(chosen).enqueuedAtMs)) {
                chosen = i;
                chosenReady = ready;
            }
        }
        if (chosen >= 0)
            break;
    }
    if (chosen < 0)
        return;
    if (now < chosenReady) {
        schedulePump(chosenReady - now);
        return;
    }
    QueuedCallout entry = marketQueue_.takeAt(chosen);
    speakNow(entry.tier, std::move(entry.composer), entry.kind);
    if (!marketQueue_.isEmpty())
        schedulePump(rateCapMs_);
}

TtsVoice* SquawkEngine::installSystemVoice()
{
    setVoice(makeSystemVoice_ ? makeSystemVoice_() : new SapiTtsVoice);
    // Marked as made by the engine, so that a mode change or a synced model may replace it.
    voiceAutoCreated_ = true;
    return voice_;
}

TtsVoice* SquawkEngine::availableVoiceOrFallback(QString* reason)
{
    TtsVoice* voice = activeVoice();
    if (!voice)
        return nullptr;
    QString why;
    if (voice->isAvailable(&why))
        return voice;
    auto* neural = qobject_cast<NeuralTtsVoice*>(voice);
    // Only a neural voice made by this engine that has reported failure is replaced. In the other
    // cases the caller gets null and the reason.
    if (!neural || !voiceAutoCreated_ || !neural->failed) {
        if (reason)
            *reason = why;
        return nullptr;
    }
    logFormat(LogLevel::Warn, "SquawkEngine: neural voice failed ({}) — falling back to SAPI",
              neural->failReason.toStdString());
    voice = installSystemVoice();
    if (voice && voice->isAvailable(reason))
        return voice;
    return nullptr;
}

void SquawkEngine::speakNow(int tier, Composer composer, int kind)
{
    // Checked before the composer runs, because composing advances the fill counter; without a
    // voice nothing may be used up.
    TtsVoice* voice = availableVoiceOrFallback();
    if (!voice)
        return;
    // Clears what an earlier composer left behind; the one called next may set it again through
    // spokenPriceBrief.
    pendingHandle_.valid = false;
    const QString line = composer ? composer() : QString();
    if (line.isEmpty())
        return;
    SoundEngine::instance().setSpeechDucking(true);
    // Urgent lines go without the click, which would delay them.
    if (tier != P0)
        playKeyupClick();
    const QString spoken = translateCalloutLine(line);
    const bool accepted = voice->speak(spoken, tier);
    // No end of speech will follow a refused line, so the ducking is lifted here.
    if (!accepted) {
        SoundEngine::instance().setSpeechDucking(false);
        pendingHandle_.valid = false;
        return;
    }
    sendActivationEvent(QStringLiteral("first_tavrin_line"), line.left(80));
    // The handle is remembered only after the voice has accepted the line. Otherwise the next
    // price could be shortened against one nobody heard.
    if (pendingHandle_.valid) {
        handleMemory_.insert(pendingHandle_.symbol, SpokenHandle{pendingHandle_.handle, pendingHandle_.atMs});
        pendingHandle_.valid = false;
    }
    ++utteranceCount_;
    lastSpokenText_ = line;
    lastSpokenAtMs_ = QDateTime::currentMSecsSinceEpoch();
    lastSpokenTier_ = tier;
    const qint64 now = nowMs();
    // Urgent lines leave the market rate cap untouched. Among them only the trade kinds count as a
    // trade in flight, which relies on Fill to Flat being consecutive in the enum.
    if (tier != P0)
        lastMarketSpeakMs_ = now;
    else if (kind >= Fill && kind <= Flat)
        tradeInFlight_ = true;
    if (kind >= 0 && kind < kCalloutKindCount)
        lastSpokenByKind_[std::size_t(kind)] = now;
}

void SquawkEngine::playKeyupClick()
{
    SoundEngine& sound = SoundEngine::instance();
    if (!sound.settingsLoaded())
        sound.reloadSettings();
    sound.prepareFactoryPackInBackground();
    const QString path = sound.resolveCuePath(SoundEvent::ui_click);
    // The file is measured again only when the cue has changed.
    if (path != keyupCuePath_) {
        keyupCuePath_ = path;
        keyupClickShort_ = !path.isEmpty() && audioFileDurationSec(path) <= kSquawkShortClickSec;
    }
    // A longer click would hold the line back: only a short one goes before it.
    if (!keyupClickShort_)
        return;
    ++keyupClickCount_;
    sound.play(SoundEvent::ui_click);
}

void SquawkEngine::onSpeechFinished()
{
    // Starts the gap before the next trade line; the end of other lines does not move it.
    if (tradeInFlight_) {
        tradeInFlight_ = false;
        lastTradeEndMs_ = nowMs();
    }
    SoundEngine::instance().setSpeechDucking(false);
    // Goes through the timer, so the next line does not start from inside the voice's own signal.
    schedulePump(0);
}

void SquawkEngine::silence()
{
    // The queues and the flag are cleared before the voice is stopped, so an end of speech
    // reported by the stop finds nothing to say and does not count as the end of a trade line.
    marketQueue_.clear();
    tradeQueue_.clear();
    tradeInFlight_ = false;
    pendingReadBack_.clear();
    stopPumpTimer();
    if (voice_)
        voice_->stop();
    SoundEngine::instance().setSpeechDucking(false);
}

void SquawkEngine::readBack(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return;
    loadIfNeeded();
    if (SoundEngine::instance().isMuted() || minimalMode_)
        return;
    // A newer read-back replaces one still waiting.
    pendingReadBack_ = trimmed;
    schedulePump(0);
}

// -- wording --

QString SquawkEngine::spokenPriceBrief(const QString& symbol, double price, double tickSize, bool forceFull)
{
    const QString upper = symbol.toUpper();
    tickSize = squawkTick(upper, tickSize);
    const QString full = spokenPriceFor(upper, price, tickSize);
    // Prices too large for whole ticks are said in full and leave no handle.
    if (!std::isfinite(price) || price < 0.0 || price / tickSize > 1e15)
        return full;
    // Snapped to the tick as the full reading is; the small addition keeps a value a hair below a
    // whole number from losing a point. 7248.25 gives 7248, so the handle is 72 and the rest 48.
    const auto whole = qint64(std::floor(std::round(price / tickSize) * tickSize + 0.000000001));
    const qint64 handle = whole / 100;
    const qint64 rest = whole % 100;
    const qint64 now = nowMs();
    const auto memory = handleMemory_.constFind(upper);
    const bool sameHandle = memory != handleMemory_.constEnd() && memory->handle == handle && memory->atMs >= 0
                            && now - memory->atMs <= kSquawkHandleMemoryMs;
    // Recorded for full readings as well, so a fill can set the handle that a later break leaves
    // out. speakNow decides whether it is kept.
    pendingHandle_ = PendingHandle{upper, handle, now, true};
    // Below 100 there is no handle to leave out, and with a rest of zero, as in 7200, nothing
    // would remain to be said.
    if (forceFull || !sameHandle || handle < 1 || rest < 1)
        return full;
    QString brief = (rest < 10 ? QStringLiteral("the oh-") : QStringLiteral("the ")) + numberWords(int(rest));
    const qsizetype point = full.indexOf(QLatin1String(" point "));
    // The decimals are copied from the full reading, so both forms agree: 7248.25 becomes "the
    // forty-eight point two five".
    if (point >= 0)
        brief += full.mid(point);
    return brief;
}

QString SquawkEngine::pickLine(const QString& key)
{
    const QStringList variants = spokenLinesFor(key);
    const int n = int(variants.size());
    if (n == 0)
        return QString();
    if (n == 1) {
        lastVariant_.insert(key, 0);
        return variants.first();
    }
    const int last = lastVariant_.value(key, -1);
    // Steps forward from the last variant by 1 to n − 1 places, so the same line does not come
    // twice in a row: with three variants and 2 used last, the result is 0 or 1. The first use
    // draws from them all.
    const int index = last >= 0 ? (last + 1 + squawkUniform(n - 1)) % n : squawkUniform(n);
    lastVariant_.insert(key, index);
    return variants.at(index);
}

// -- announcements --

void SquawkEngine::announceFill(const QString& symbol, bool /*isBuy*/, int quantity, double price, double tickSize)
{
    if (!std::isfinite(price))
        return;
    const QString upper = symbol.toUpper();
    const double tick = squawkTick(upper, tickSize);
    // Fills, stops, targets and flats share the plain symbol as their key, which lets a burst for
    // one symbol merge across these kinds.
    enqueue(Fill, P0, upper, [this, upper, quantity, price, tick] {
        // Counted when spoken, not when announced, so the two openings alternate between lines
        // actually composed, whatever was merged away.
        const int n = fillCount_++;
        return fillCalloutLine(squawkSymbolWords(upper), spokenCount(quantity),
                               spokenPriceBrief(upper, price, tick, true), n);
    });
}

void SquawkEngine::announceStopHit(const QString& symbol, int quantity, double price, double tickSize, bool flat,
                                   double ticks)
{
    // The flat wording does not use the price, so only the other one needs it to be finite.
    if (!flat && !std::isfinite(price))
        return;
    const QString upper = symbol.toUpper();
    const double tick = squawkTick(upper, tickSize);
    enqueue(StopHit, P0, upper, [this, upper, quantity, price, tick, flat, ticks] {
        if (flat)
            return stopOutLine(spokenTicks(ticks));
        return translate(QStringLiteral("Stop — %1, %2 at %3."))
            .arg(squawkSymbolWords(upper), spokenCount(quantity), spokenPriceBrief(upper, price, tick, true));
    });
}

void SquawkEngine::announceTargetHit(const QString& symbol, int quantity, double price, double tickSize, bool flat,
                                     double ticks)
{
    if (!flat && !std::isfinite(price))
        return;
    const QString upper = symbol.toUpper();
    const double tick = squawkTick(upper, tickSize);
    enqueue(TargetHit, P0, upper, [this, upper, quantity, price, tick, flat, ticks] {
        // Unlike the line for a closing stop, this one names the symbol.
        if (flat)
            return translate(QStringLiteral("Target — flat %1, %2.")).arg(squawkSymbolWords(upper), spokenTicks(ticks));
        return translate(QStringLiteral("Target — %1, %2 at %3."))
            .arg(squawkSymbolWords(upper), spokenCount(quantity), spokenPriceBrief(upper, price, tick, true));
    });
}

void SquawkEngine::announceFlat(const QString& symbol, double ticks)
{
    const QString upper = symbol.toUpper();
    enqueue(Flat, P0, upper, [upper, ticks] { return flatCalloutText(upper, ticks); });
}

void SquawkEngine::announceReject(const QString& symbol)
{
    const QString upper = symbol.toUpper();
    // The prefix keeps this key apart from those of other market call-outs on the same symbol,
    // which would otherwise replace each other in the queue.
    enqueue(Reject, P1, QStringLiteral("reject:%1").arg(upper), [upper] {
        if (upper.isEmpty())
            return QStringLiteral("Order rejected.");
        return translate(QStringLiteral("Rejected — %1.")).arg(squawkSymbolWords(upper));
    });
}

void SquawkEngine::announceAlertBreak(const QString& symbol, double level, double tickSize)
{
    if (!std::isfinite(level))
        return;
    const QString upper = symbol.toUpper();
    const double tick = squawkTick(upper, tickSize);
    enqueue(AlertBreak, P1, QStringLiteral("break:%1").arg(upper), [this, upper, level, tick] {
        // The short price is allowed here: after 7248.25 was spoken, a break of 7252 within two
        // minutes reads "ES through the fifty-two."
        return QStringLiteral("%1 through %2.").arg(upper, spokenPriceBrief(upper, level, tick, false));
    });
}

void SquawkEngine::announceHit(const QString& symbol, const QString& label)
{
    const QString what = label.trimmed();
    if (what.isEmpty())
        return;
    const QString upper = symbol.toUpper().trimmed();
    // The label is part of the key, so different labels on one symbol wait side by side while a
    // repeat merges.
    enqueue(Hit, P1, QStringLiteral("hit:%1:%2").arg(upper, what), [upper, what] {
        return upper.isEmpty() ? QStringLiteral("%1.").arg(what) : QStringLiteral("%1 — %2.").arg(upper, what);
    });
}

void SquawkEngine::announceFeedState(const QString& feedName, int state)
{
    const QString upper = feedName.toUpper();
    const QString word = state == 1   ? QStringLiteral("dropped")
                         : state == 2 ? QStringLiteral("reconnected")
                                      : QStringLiteral("connected");
    // Keyed by the feed alone, so a drop followed quickly by a reconnect is said once, as the
    // reconnect.
    enqueue(FeedState, P1, QStringLiteral("feed:%1").arg(upper),
            [upper, word] { return QStringLiteral("%1 %2.").arg(upper, word); });
}

void SquawkEngine::announceAlertSet(const QString& symbol, double level, bool /*above*/, double tickSize)
{
    if (!std::isfinite(level))
        return;
    const QString upper = symbol.toUpper();
    const double tick = squawkTick(upper, tickSize);
    enqueue(AlertSet, P2, QStringLiteral("alertset:%1").arg(upper), [this, upper, level, tick] {
        return translate(QStringLiteral("Alert set — %1 %2.")).arg(upper, spokenPriceBrief(upper, level, tick, true));
    });
}

void SquawkEngine::announceSessionMark(const QString& text)
{
    enqueue(SessionMark, P2, QStringLiteral("session:") + text, [text] { return text; });
}

void SquawkEngine::announceSessionMark(const QString& markId, const QString& fallbackText)
{
    QString line = pickLine(markId);
    if (line.isEmpty())
        line = fallbackText;
    // Emitted before the test for an empty line, so listeners learn of a mark that has no wording.
    emit sessionMarkReached(markId);
    if (line.isEmpty())
        return;
    // Listed before the gates, so a mark shows even with the squawk off or muted.
    CalloutLog::instance().append(QStringLiteral("session"), QString(), 0.0, line);
    enqueue(SessionMark, P2, QStringLiteral("session:") + markId, [line] { return line; });
}

void SquawkEngine::announceMilestone(const QString& milestoneKey, const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return;
    enqueue(Milestone, P2, QStringLiteral("mile:") + milestoneKey, [trimmed] { return trimmed; });
}

void SquawkEngine::announceShipWatch(const QString& lane, const QString& symbol, const QString& text, Tier tier)
{
    // The caller's tier decides the path: P0 is spoken at once by enqueue, while the others wait
    // in the market queue.
    enqueue(ShipWatch, tier, QStringLiteral("watch:%1:%2").arg(lane, symbol.toUpper()), [text] { return text; });
}

bool SquawkEngine::testSpeak(const QString& line, QString* reason)
{
    QString voiceReason;
    const bool available = availableVoiceOrFallback(&voiceReason) != nullptr;
    if (available && !SoundEngine::instance().isMuted()) {
        // Goes around the queue and the on, tier and minimal-mode gates, leaving the mute as the
        // one that counts. As a P2 line it plays the click and starts the market rate cap.
        speakNow(P2, [line] { return line; }, SessionMark);
        // Tells that the line was handed over, not that the voice accepted it.
        return true;
    }
    if (reason) {
        if (available)
            *reason = QStringLiteral("sound is muted");
        else
            *reason = voiceReason.isEmpty() ? QStringLiteral("no speech voice available") : voiceReason;
    }
    return false;
}

} // namespace veltrane
