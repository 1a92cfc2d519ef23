/*
 * Listens to the microphone through a cheap loudness gate and sends only short bursts of sound to
 * the recognizer, then checks the returned text for a greeting plus the name. Chunks go from
 * onCaptureChunk to the gate, then to tryProbe, which applies the limits, and sendProbe, which
 * replays the buffered audio. onProbeTranscript claims the answer and, on a match, releases the
 * microphone before announcing the wake. A probe has two flags: probing means a result is awaited,
 * probeClaimed means its transcript must still be swallowed, even after a cancel or time-out.
 */
#include "voice/WakeWord.h"

#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "voice/VoiceCapture.h"
#include "voice/WakeWordIndicator.h"

#include <QDateTime>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace veltrane {

namespace {

// Samples are four-byte floats, so 64 bytes are 16 samples per millisecond.
constexpr int kWakeBytesPerMs = 64;
// Pre-roll, longest burst and closing silence add up to 300 + 1900 + 280 = 2480 ms, so the ring
// holds them all with 120 ms left for chunk rounding.
constexpr int kWakeRingMaxMs = 2600;
constexpr int kWakePreRollMs = 300;
constexpr int kWakeBurstEndSilenceMs = 280;
constexpr int kWakeMinVoicedMs = 320;
constexpr int kWakeMaxBurstMs = 1900;
constexpr float kWakeFloorFactor = 3.2f;
constexpr float kWakeMinThreshold = 0.018f;
constexpr float kWakeFloorRate = 0.05f;
constexpr int kWakeProbeTimeoutMs = 6000;
constexpr int kWakeHandoffMs = 25000;
constexpr int kWakeCooldownMs = 8000;
constexpr int kWakeCostReportMs = 30000;
constexpr qint64 kWakeBudgetWindowMs = 60000;
constexpr int kWakeCostSampleChunks = 100;

// These are compared with text already reduced to lower-case letters, so an entry with a capital,
// digit or punctuation mark could not match.
constexpr const char* kWakeGreetingWords[] = {"hey", "hay", "ok", "okay", "hi", "yo"};
// Order matters in the one-edit pass, where the first form close enough wins. The same lower-case,
// letters-only rule applies.
constexpr const char* kWakeNameForms[] = {"veltrane",  "velltrane", "veltrain",  "voltrane",
                                          "feltrane",  "veltrone",  "veltrene",  "veltraine",
                                          "veltrayne", "beltrane",  "veltranne"};

constexpr char kWakeCancelledText[] =
    "WakeWord: probe cancelled — its transcript is still claimed and will be discarded on arrival";
constexpr char kWakeMicFailedText[] = "the microphone could not be opened";

// Root mean square of the chunk's float samples, 0 for a chunk without a whole sample. Samples are
// copied out with memcpy because a byte buffer gives no promise of float alignment.
float wakeChunkRms(const QByteArray& pcm)
{
    const qsizetype count = pcm.size() / qsizetype(sizeof(float));
    if (count <= 0)
        return 0.0f;
    const char* bytes = pcm.constData();
    double sum = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        float sample;
        std::memcpy(&sample, bytes + i * qsizetype(sizeof(float)), sizeof(float));
        sum += double(sample) * double(sample);
    }
    const double rms = std::sqrt(sum / double(count));
    // A non-finite sample must not poison the floor for the rest of the session.
    return std::isfinite(rms) ? float(rms) : 0.0f;
}

} // namespace

// -- gate --

void WakeWordGate::clearRing()
{
    // The noise floor is left alone, so after a probe the gate still knows how loud the room is.
    ring.clear();
    ringDurations.clear();
    ringMs = 0;
}

void WakeWordGate::reset()
{
    clearRing();
    // Zero stands for "no estimate yet"; feed replaces it with the level of the first quiet chunk.
    noiseFloor = 0.0f;
    inSpeech = false;
    speechMs = segmentChunks = silenceRunMs = 0;
    rejectBurst = false;
}

float WakeWordGate::threshold() const
{
    return std::max(noiseFloor * kWakeFloorFactor, kWakeMinThreshold);
}

// Takes one chunk and returns 0, or, when a burst of acceptable length has just ended, how many of
// the newest ring chunks hold it with its lead-in. Chunks shorter than 1 ms are ignored.
int WakeWordGate::feed(const QByteArray& floatPcm)
{
    const int ms = int(floatPcm.size() / kWakeBytesPerMs);
    if (ms < 1)
        return 0;
    const float rms = wakeChunkRms(floatPcm);
    ring.append(floatPcm);
    ringDurations.append(ms);
    ringMs += ms;
    // The two lists drop their oldest entries together so that index i means the same chunk in
    // both. One chunk stays even if it is longer than the whole limit.
    while (ringMs > kWakeRingMaxMs && ring.size() > 1) {
        ringMs -= ringDurations.takeFirst();
        ring.removeFirst();
    }
    // Eviction may have removed chunks that the segment counted, so the count is cut to what the
    // ring still holds.
    const int k = std::min(int(ring.size()), segmentChunks);
    segmentChunks = k;
    const float limit = threshold();
    const bool loud = rms > limit;
    // Only quiet chunks teach the floor, so speech does not raise its own threshold. With a floor
    // of 0.010 and a chunk at 0.020, the floor moves 5% of the gap, to 0.0105.
    if (!loud)
        noiseFloor = noiseFloor <= 0.0f ? rms : noiseFloor + (rms - noiseFloor) * kWakeFloorRate;

    if (inSpeech) {
        speechMs += ms;
        segmentChunks = k + 1;
        // A loud chunk restarts the silence count, so pauses under 280 ms between words stay
        // inside one burst.
        silenceRunMs = loud ? 0 : silenceRunMs + ms;
        // speechMs includes the quiet run in progress. An overlong burst is marked but kept open
        // until silence; closing it at once would let the rest of a long sentence start a fresh
        // burst and pass as a short phrase.
        if (!rejectBurst && speechMs > kWakeMaxBurstMs)
            rejectBurst = true;
        if (silenceRunMs < kWakeBurstEndSilenceMs)
            return 0;
        // With 40 ms chunks, 20 loud and then 7 quiet ones give speechMs 1080 and a silence run of
        // 280, so 800 ms are voiced and the burst passes. Eight lead-in chunks make the returned
        // count 35.
        const int voicedMs = speechMs - silenceRunMs;
        const bool rejected = rejectBurst;
        inSpeech = false;
        speechMs = segmentChunks = silenceRunMs = 0;
        rejectBurst = false;
        if (!rejected && voicedMs >= kWakeMinVoicedMs && voicedMs <= kWakeMaxBurstMs)
            return k + 1;
        return 0;
    }
    if (loud) {
        inSpeech = true;
        rejectBurst = false;
        speechMs = ms;
        silenceRunMs = 0;
        // Lead-in: the fewest earlier chunks that reach the pre-roll.
        int leadChunks = 0;
        int leadMs = 0;
        // The scan starts at size - 2 because the last entry is the chunk that has just opened the
        // burst; the 1 added below accounts for it.
        for (qsizetype i = ring.size() - 2; i >= 0 && leadMs < kWakePreRollMs; --i) {
            leadMs += ringDurations.at(i);
            ++leadChunks;
        }
        segmentChunks = 1 + leadChunks;
    }
    return 0;
}

// -- matcher --

int editDistance(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return int(b.size());
    if (b.isEmpty())
        return int(a.size());
    QList<int> previous(b.size() + 1);
    QList<int> current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitute = previous[j - 1] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
        }
        // After the swap, previous holds the row just finished, which is why the answer is read
        // from it; current is overwritten on the next pass.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// Accepts a greeting followed by the name, which may be split over up to three words: "Hey, vel
// trane!" becomes "hey vel trane" and the name "veltrane". On success the matched form, not the
// raw text, goes to heard if it is given.
bool matchesWakePhrase(const QString& transcript, QString* heard)
{
    QString text;
    text.reserve(transcript.size());
    for (const QChar c : transcript) {
        if (c.isLetter())
            text.append(c.toLower());
        else if (c.isSpace() && !text.isEmpty() && !text.endsWith(QLatin1Char(' ')))
            text.append(QLatin1Char(' '));
    }
    const QStringList words = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2 || words.size() > 4)
        return false;
    const bool greeting = std::any_of(std::begin(kWakeGreetingWords), std::end(kWakeGreetingWords),
                                      [&](const char* word) { return words.first() == QLatin1String(word); });
    if (!greeting)
        return false;
    const QString name = words.mid(1).join(QString());
    if (name.size() < 6 || name.size() > 14)
        return false;
    // Exact forms are tried before near ones, so "veltrene" is reported as itself and not as
    // "veltrane", which is listed earlier and only one edit away.
    QString match;
    for (const char* form : kWakeNameForms) {
        if (name == QLatin1String(form)) {
            match = QLatin1String(form);
            break;
        }
    }
    if (match.isEmpty()) {
        for (const char* form : kWakeNameForms) {
            const QString candidate = QLatin1String(form);
            // The length test is a cheap filter: strings whose lengths differ by two or more
            // cannot be within one edit.
            if (std::abs(candidate.size() - name.size()) <= 1 && editDistance(candidate, name) <= 1) {
                match = candidate;
                break;
            }
        }
    }
    if (match.isEmpty())
        return false;
    if (heard)
        *heard = match;
    return true;
}

// -- wake word --

WakeWord::WakeWord(QObject* parent) : WakeWord(nullptr, parent) {}

WakeWord::WakeWord(AsrEngine* asr, QObject* parent)
    : QObject(parent), nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    probeTimeoutTimer.setSingleShot(true);
    probeTimeoutTimer.setInterval(kWakeProbeTimeoutMs);
    handoffTimer.setSingleShot(true);
    handoffTimer.setInterval(kWakeHandoffMs);
    cooldownTimer.setSingleShot(true);
    cooldownTimer.setInterval(kWakeCooldownMs);
    costTimer.setInterval(kWakeCostReportMs);
    connect(&probeTimeoutTimer, &QTimer::timeout, this, &WakeWord::onProbeTimeout);
    connect(&handoffTimer, &QTimer::timeout, this, &WakeWord::resumeAfterHandoff);
    // handsFreeTurn outlives the handoff by the cooldown period and is cleared here.
    connect(&cooldownTimer, &QTimer::timeout, this, [this] { handsFreeTurn = false; });
    connect(&costTimer, &QTimer::timeout, this, &WakeWord::reportCost);
    setAsrEngine(asr);
}

WakeWord::~WakeWord()
{
    // disarm may still hide the indicator and emit micLiveChanged, so it runs before the indicator
    // is deleted. The indicator is created without a parent, so it has to be deleted by hand.
    disarm();
    delete indicator.data();
}

void WakeWord::setAsrEngine(AsrEngine* asr)
{
    if (asrEngine == asr)
        return;
    disconnect(asrFinalConnection);
    disconnect(asrFailedConnection);
    asrEngine = asr;
    if (!asr)
        return;
    // Treats the engine's present utterance as finished, so tryProbe does not take it for
    // dictation in progress. From then on a final transcript or a failure marks the current id as
    // closed.
    lastClosedUtteranceId = asr->currentUtteranceId();
    const auto closed = [this] {
        if (asrEngine)
            lastClosedUtteranceId = asrEngine->currentUtteranceId();
    };
    asrFinalConnection = connect(asr, &AsrEngine::finalTranscript, this, closed);
    asrFailedConnection = connect(asr, &AsrEngine::failed, this, closed);
}

// The first failing condition supplies the reason, which must be a valid pointer because it is
// written without a check.
bool WakeWord::isAvailable(QString* reason) const
{
    if (!asrEngine)
        *reason = QStringLiteral("the local recognizer is not wired up");
    else if (!settingValue(QStringLiteral("voice/enabled"), true).toBool())
        *reason = QStringLiteral("voice commands are turned off");
    else if (settingValue(QStringLiteral("voice/engine"), QStringLiteral("local")).toString() != QLatin1String("local"))
        *reason = QStringLiteral("hands-free needs the local free-speech recognizer (Settings > Voice > Recognition)");
    else if (!AsrEngine::isAvailable(reason))
        return false;
    else
        return true;
    return false;
}

// Brings the listening state in line with the settings; resuming from suspension, the ladder or a
// handoff comes through here.
void WakeWord::applyPreferences()
{
    ++applications;
    if (!settingValue(QLatin1String(kWakeWordEnabledKey), false).toBool()) {
        disarm();
        return;
    }
    QString reason;
    if (isAvailable(&reason)) {
        arm();
        return;
    }
    disarm();
    logFormat(LogLevel::Info, "WakeWord: opted in but unavailable — {}", reason.toStdString());
    emit unavailable(reason);
}

// Returns true only when listening is on. The preference, ladder and suspension checks refuse
// without a signal, while a missing recognizer or microphone also emits unavailable.
bool WakeWord::arm()
{
    if (armed && micLive)
        return true;
    if (!settingValue(QLatin1String(kWakeWordEnabledKey), false).toBool())
        return false;
    if (ladderArmed_) {
        logFormat(LogLevel::Info, "WakeWord: not arming — a live ladder is ARMED (hold the key instead)");
        return false;
    }
    if (suspended)
        return false;
    QString reason;
    if (!isAvailable(&reason)) {
        emit unavailable(reason);
        return false;
    }
    // The capture object is made once and kept; disarm only stops it, so its signals are connected
    // a single time.
    if (!capture) {
        capture = new VoiceCapture(this);
        connect(capture, &VoiceCapture::pcmChunk, this, &WakeWord::onCaptureChunk);
        connect(capture, &VoiceCapture::error, this, &WakeWord::onCaptureError);
    }
    if (!capture->start()) {
        logFormat(LogLevel::Warn, "WakeWord: {}", kWakeMicFailedText);
        emit unavailable(QString::fromLatin1(kWakeMicFailedText));
        return false;
    }
    armed = true;
    // Each new listening period starts with an empty ring and learns the room's noise afresh.
    gate.reset();
    armedClock.start();
    setMicLive(true);
    costTimer.start();
    logFormat(LogLevel::Info, "WakeWord: armed — local always-listening for \"{}\" (audio stays on this machine)",
              defaultPhrase().toStdString());
    return true;
}

void WakeWord::disarm()
{
    if (capture)
        capture->stop();
    // Only probing is cleared. probeClaimed stays set so that onProbeTranscript can recognise the
    // late answer and keep it from being handled as the user's own words.
    if (probing) {
        probing = false;
        probeTimeoutTimer.stop();
        logFormat(LogLevel::Info, "{}", kWakeCancelledText);
    }
    const bool wasArmed = armed;
    // The elapsed stretch is added before armed is cleared, and runningCost adds live time only
    // while armed, so the logCost call below does not count it twice.
    if (armed && armedClock.isValid())
        cost.armedMs += armedClock.elapsed();
    armedClock.invalidate();
    armed = false;
    costTimer.stop();
    gate.clearRing();
    gate.inSpeech = false;
    gate.speechMs = gate.segmentChunks = 0;
    holdingLogged = false;
    if (micLive)
        setMicLive(false);
    if (wasArmed)
        logCost();
}

void WakeWord::cancelProbe()
{
    if (!probing)
        return;
    probing = false;
    probeTimeoutTimer.stop();
    logFormat(LogLevel::Info, "{}", kWakeCancelledText);
}

void WakeWord::onProbeTimeout()
{
    if (!probing)
        return;
    probing = false;
    logFormat(LogLevel::Warn,
              "WakeWord: probe timed out with no transcript — it stays claimed and will be discarded if it arrives");
}

void WakeWord::setSuspended(bool suspend)
{
    if (suspended == suspend)
        return;
    // The flag changes before applyPreferences runs, because arm refuses while it is set.
    // setLadderArmed depends on the same order.
    suspended = suspend;
    if (suspend) {
        cancelProbe();
        disarm();
    } else {
        applyPreferences();
    }
}

void WakeWord::setLadderArmed(bool armedLadder)
{
    if (ladderArmed_ == armedLadder)
        return;
    ladderArmed_ = armedLadder;
    if (!armedLadder) {
        applyPreferences();
        return;
    }
    if (armed)
        logFormat(LogLevel::Info, "WakeWord: ladder ARMED — hands-free off, the ship needs a held key while your hands "
                                  "are on the ladder");
    disarm();
}

// Runs when the handoff timer expires or when called directly, hence the stop. The cooldown starts
// only if a hands-free turn is under way and is not restarted if already running.
void WakeWord::resumeAfterHandoff()
{
    handoffTimer.stop();
    if (handsFreeTurn && !cooldownTimer.isActive())
        cooldownTimer.start();
    applyPreferences();
}

void WakeWord::onCaptureChunk(const QByteArray& floatPcm)
{
    if (!armed || floatPcm.isEmpty())
        return;
    const auto started = std::chrono::steady_clock::now();
    if (floatPcm.size() / kWakeBytesPerMs < 1)
        return;
    // Only the gate is timed; the cost of sending a probe stays out of gateNs.
    const int candidate = gate.feed(floatPcm);
    cost.gateNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started)
                       .count();
    cost.chunks += 1;
    if (candidate > 0)
        tryProbe(candidate);
}

// Decides whether a finished burst may use the recognizer: not during another probe, not over the
// user's dictation, not too soon after the last probe and not beyond the minute's budget. A
// refused burst is dropped, not queued.
void WakeWord::tryProbe(int chunks)
{
    if (!armed || suspended || probing)
        return;
    if (asrEngine) {
        const int id = asrEngine->currentUtteranceId();
        const bool ownProbe = probeClaimed && id == probeUtteranceId_;
        // An id that has not been closed means the recognizer is still busy with it. The exception
        // is a probe sent from here, so one that was cancelled or timed out does not block later
        // probes as if it were dictation.
        if (id != lastClosedUtteranceId && !ownProbe) {
            cost.refusedWhileDictating += 1;
            if (!holdingLogged) {
                holdingLogged = true;
                logFormat(LogLevel::Info, "WakeWord: holding probes — your own dictation is still decoding");
            }
            return;
        }
    }
    holdingLogged = false;
    const qint64 now = nowMs();
    if (now - lastProbeAtMs < kWakeProbeSpacingMs)
        return;
    // Sliding window: at time 100000, a probe sent at 39999 is forgotten and one sent at 40000
    // still counts.
    while (!probeTimes.isEmpty() && probeTimes.first() < now - kWakeBudgetWindowMs)
        probeTimes.removeFirst();
    if (probeTimes.size() >= kWakeProbeBudgetPerMinute) {
        cost.refusedByBudget += 1;
        logFormat(LogLevel::Info, "WakeWord: probe refused — budget of {}/min reached (blocks={})",
                  kWakeProbeBudgetPerMinute, cost.refusedByBudget);
        return;
    }
    if (!sendProbe(chunks))
        return;
    // Recorded only after a probe was really sent, so a refusal by the recognizer uses up neither
    // spacing nor budget.
    lastProbeAtMs = now;
    probeTimes.append(now);
}

bool WakeWord::sendProbe(int chunks)
{
    if (!asrEngine || probing || chunks <= 0 || gate.ring.isEmpty())
        return false;
    if (!asrEngine->beginUtterance()) {
        logFormat(LogLevel::Info, "WakeWord: recognizer refused the probe — leaving hands-free armed, gate only");
        return false;
    }
    probeUtteranceId_ = asrEngine->currentUtteranceId();
    probing = true;
    probeClaimed = true;
    probeClock.start();
    cost.probesSent += 1;
    // The requested count can exceed what the ring holds, so the start index is held at zero.
    const qsizetype first = std::max<qsizetype>(0, gate.ring.size() - chunks);
    for (qsizetype i = first; i < gate.ring.size(); ++i) {
        const QByteArray& chunk = gate.ring.at(i);
        if (asrEngine->isUtteranceOpen() && !chunk.isEmpty())
            asrEngine->sendFrame(SasrFrameType::Pcm, probeUtteranceId_, chunk);
    }
    asrEngine->endUtterance();
    probeTimeoutTimer.start();
    // Audio already sent must not come back as the lead-in of the next burst.
    gate.clearRing();
    return true;
}

// Returns true when the text belonged to a probe and the caller should not treat it as dictation,
// whether or not it matched.
bool WakeWord::onProbeTranscript(const QString& text)
{
    if (!probeClaimed)
        return false;
    // A newer utterance has taken over, so this text is not the probe's; the claim is dropped and
    // the text left to the caller.
    if (!asrEngine || probeUtteranceId_ != asrEngine->currentUtteranceId()) {
        probing = false;
        probeClaimed = false;
        return false;
    }
    probeClaimed = false;
    const bool wasProbing = probing;
    probing = false;
    probeTimeoutTimer.stop();
    if (!wasProbing) {
        logFormat(LogLevel::Info, "WakeWord: discarded a cancelled probe's transcript");
        return true;
    }
    const qint64 elapsed = probeClock.isValid() ? probeClock.elapsed() : 0;
    cost.probesReturned += 1;
    cost.totalReturnMs += elapsed;
    cost.maxReturnMs = std::max(cost.maxReturnMs, elapsed);
    QString heard;
    if (matchesWakePhrase(text, &heard)) {
        cost.wakes += 1;
        logFormat(LogLevel::Info, "WakeWord: heard \"{}\" ({} ms) — opening the ear", heard.toStdString(), elapsed);
        handsFreeTurn = true;
        // A cooldown left from an earlier turn would otherwise clear handsFreeTurn in the middle
        // of this one.
        cooldownTimer.stop();
        disarm();
        handoffTimer.start();
        // Queued, so listeners run from the event loop after this method has returned true and the
        // microphone has been released.
        QMetaObject::invokeMethod(this, &WakeWord::wakeDetected, Qt::QueuedConnection);
    } else {
        logFormat(LogLevel::Info, "WakeWord: probe did not match ({} ms)", elapsed);
    }
    return true;
}

void WakeWord::onCaptureError(const QString& reason)
{
    logFormat(LogLevel::Warn, "WakeWord: capture error — {}", reason.toStdString());
    disarm();
    emit unavailable(reason);
}

// Keeps the on-screen indicator in step with the microphone. It is created on first use, then
// hidden and shown again; micLiveChanged is emitted only on a real change.
void WakeWord::setMicLive(bool live)
{
    if (micLive == live)
        return;
    micLive = live;
    if (live) {
        if (!indicator) {
            indicator = new WakeWordIndicator();
            indicator->setPhrase(defaultPhrase());
            connect(indicator.data(), &WakeWordIndicator::killRequested, this, &WakeWord::onKillRequested);
        }
        indicator->setToolTip(costReportText(cost));
        indicator->setAnchor(anchorWindow);
        indicator->placeNearAnchor();
        indicator->show();
        indicator->raise();
        indicator->startAnimation();
    } else if (indicator) {
        indicator->hide();
    }
    emit micLiveChanged(live);
}

void WakeWord::onKillRequested()
{
    // Clearing the preference as well as disarming keeps a later applyPreferences from switching
    // listening back on.
    writeSettingBehind(QLatin1String(kWakeWordEnabledKey), false);
    disarm();
    logFormat(LogLevel::Info, "WakeWord: stopped from the MIC LIVE indicator");
}

WakeWordCost WakeWord::runningCost() const
{
    // Works on a copy, so repeated reports do not add the current stretch to the stored total.
    WakeWordCost copy = cost;
    if (armed && armedClock.isValid())
        copy.armedMs += armedClock.elapsed();
    return copy;
}

void WakeWord::reportCost()
{
    if (indicator)
        indicator->setToolTip(costReportText(runningCost()));
    logCost();
}

void WakeWord::logCost()
{
    const std::array<int, 4> now{cost.probesSent, cost.wakes, cost.refusedByBudget, cost.refusedWhileDictating};
    // Armed time and chunk counts do not trigger a line by themselves, so an idle session does not
    // repeat itself in the log every 30 seconds.
    if (now == lastLoggedCost)
        return;
    lastLoggedCost = now;
    logFormat(LogLevel::Info, "WakeWord: {}", costReportText(runningCost()).toStdString());
}

QString WakeWord::costReportText(const WakeWordCost& c)
{
    QString text;
    if (c.chunks <= 0)
        text = QStringLiteral("Cost: not measured yet (no audio sampled)");
    else if (c.chunks < kWakeCostSampleChunks || c.armedMs < 1)
        text = QStringLiteral("Cost: still sampling (%1 of the %2 chunks a gate figure needs)")
                   .arg(QString::number(c.chunks), QString::number(kWakeCostSampleChunks));
    else
        text = QStringLiteral("Gate %1% of armed wall time over %2 s (n=%3 chunks)")
                   .arg(QString::number(100.0 * double(c.gateNs) / (double(c.armedMs) * 1000000.0), 'f', 3),
                        QString::number(c.armedMs / 1000), QString::number(c.chunks));
    if (c.probesReturned < 1 && c.probesSent < 1)
        text += QStringLiteral("; no probe has run (nothing reached the recognizer)");
    else if (c.probesReturned < 1)
        text += QStringLiteral("; %1 probe(s) sent, none returned yet").arg(c.probesSent);
    else
        text += QStringLiteral("; %1 probe(s), %2 returned at %3 ms mean / %4 ms max, %5 wake(s)")
                    .arg(QString::number(c.probesSent), QString::number(c.probesReturned),
                         QString::number(double(c.totalReturnMs) / double(c.probesReturned), 'f', 0),
                         QString::number(c.maxReturnMs), QString::number(c.wakes));
    if (c.refusedByBudget > 0)
        text += QStringLiteral("; %1 refused by the per-minute budget").arg(c.refusedByBudget);
    if (c.refusedWhileDictating > 0)
        text += QStringLiteral("; %1 candidate(s) refused while your own dictation was still decoding")
                    .arg(c.refusedWhileDictating);
    text += QStringLiteral(". Wall time inside the gate, not CPU; excludes the OS capture thread, which this cannot "
                           "measure.");
    return text;
}

} // namespace veltrane
