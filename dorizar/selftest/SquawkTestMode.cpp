/*
 * Drives the spoken callouts headless: a fake voice records each line it is handed, and the checks
 * compare the words, tier and timing with what is expected. The entry point prepares the sandbox,
 * the settings and two click fixtures, then runs the check groups in a fixed order over the shared
 * squawk and sound engines, so a group starts from the settings and queue the one before it left
 * behind. Inside a group a scene is usually closed with finish() and a short run of the event
 * loop. One group talks to the real helper process in binary frames and is skipped when the helper
 * or its model is absent.
 */
#include "selftest/SquawkTestMode.h"

#include "audio/SoundEngine.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessFixtures.h"
#include "selftest/HarnessSandbox.h"
#include "voice/ConcatTtsVoice.h"
#include "voice/NeuralTtsVoice.h"
#include "voice/NeuralVoiceFx.h"
#include "voice/SapiTtsVoice.h"
#include "voice/SpokenLines.h"
#include "voice/SpokenNumbers.h"
#include "voice/SquawkEngine.h"
#include "voice/TradeMilestones.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

namespace veltrane {

// Records the line instead of sounding it. A refusal uses up one count of refuseNext and leaves
// both the list and the speaking flag as they were.
bool FakeVoice::speak(const QString& text, int tier)
{
    if (refuseNext > 0) {
        --refuseNext;
        return false;
    }
    // The preempted mark is worked out before speaking is set; the other way round, every tier 0
    // line would look as if it had cut into another.
    utterances.append({text, tier, tier == 0 && speaking});
    speaking = true;
    return true;
}

// Emits no speechFinished, so a stopped line is not mistaken for one that ran to its end.
void FakeVoice::stop()
{
    ++stops;
    speaking = false;
}

void FakeVoice::setRateVolume(int newRate, int newVolume)
{
    rate = newRate;
    volume = newVolume;
}

// Ends the current utterance on demand. The flag drops before the signal goes out, so a slot that
// starts the next line at once finds the voice idle.
void FakeVoice::finish()
{
    speaking = false;
    emit speechFinished();
}

// Takes one frame off the front of the buffer: a 16-byte little-endian header with magic, type, id
// and payload length, then the payload. Incomplete and Refused change neither the buffer nor the
// frame, so the caller can append bytes and ask again. With a length of 8 the frame needs 24
// bytes: 23 give Incomplete, 24 give Complete, and bytes beyond those stay for the next call.
HelperFrameRead takeHelperFrame(QByteArray& buffer, HelperFrame* frame)
{
    if (buffer.size() < 16)
        return HelperFrameRead::Incomplete;
    const auto* head = reinterpret_cast<const uchar*>(buffer.constData());
    const quint32 magic = qFromLittleEndian<quint32>(head);
    const quint32 length = qFromLittleEndian<quint32>(head + 12);
    // The length is bounded before it is used, so a damaged header ends as Refused and not as a
    // wait for a huge payload.
    if (magic != sqwk::kMagic || length > sqwk::kMaxPayload)
        return HelperFrameRead::Refused;
    if (buffer.size() - 16 < qsizetype(length))
        return HelperFrameRead::Incomplete;
    frame->type = qFromLittleEndian<qint32>(head + 4);
    frame->id = qFromLittleEndian<qint32>(head + 8);
    frame->payload = buffer.mid(16, qsizetype(length));
    buffer.remove(0, 16 + qsizetype(length));
    return HelperFrameRead::Complete;
}

namespace {

constexpr char kTag[] = "squawktest";

// Runs the event loop for about the given time so that the engine's timers can fire; the 1 ms
// sleep keeps the wait from using a full core. The durations are part of the checks: long enough
// for a line that is due, short enough to show one that is still held back.
void pumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Puts the reporter behind a label-and-detail call and keeps the report lines for the optional
// result file.
class SquawkReport {
public:
    SquawkReport(std::FILE* out) : r_(QString::fromLatin1(kTag), out) { r_.keepLinesIn(&lines_); }

    bool check(bool passed, const char* label, const QString& detail = QString())
    {
        QString text = QString::fromLatin1(label);
        // The detail is added to failing rows only, so a passing row reads the same from run to
        // run.
        if (!passed && !detail.isEmpty())
            text += QStringLiteral(" — ") + detail;
        return r_.check(passed, text);
    }
    void note(const QString& line) { r_.note(line); }
    int failures() const { return r_.failures(); }
    const QStringList& lines() const { return lines_; }

private:
    // Declared before the reporter, which holds its address: members are destroyed in reverse
    // order, so the list outlives its user.
    QStringList lines_;
    CheckReporter r_;
};

QString lastText(const FakeVoice& v)
{
    return v.utterances.isEmpty() ? QString() : v.utterances.last().text;
}

// Gives -1 when nothing has been spoken, which equals none of the tiers 0, 1 and 2 the checks ask
// for.
int lastTier(const FakeVoice& v)
{
    return v.utterances.isEmpty() ? -1 : v.utterances.last().tier;
}

// Stores the value only; the checks call reloadSettings() afterwards to have an engine take it up.
void setValue(const char* key, const QVariant& value)
{
    storeHarnessSetting(QLatin1String(key), value);
}

// Checks the wording of prices and ticks by direct calls, without a voice or the event loop.
void checkWords(SquawkReport& r)
{
    r.check(isHeadlessAudioRun(), "headless-guard-active");
    struct Row {
        const char* label;
        double price;
        double tick;
        const char* words;
    };
    // Whole four-digit prices are read in pairs, so 7248 is "seventy-two forty-eight" and 7203
    // needs the "oh" to keep its zero. 21480 splits into 2, 14 and 80, while full thousands are
    // named as such. The wrong-grid row passes a tick of 0.01 for 112.515625 and still expects all
    // six decimals, so a tick that does not fit must not round the price.
    static const Row rows[] = {
        {"price-7248", 7248, 0.25, "seventy-two forty-eight"},
        {"price-7250", 7250, 0.25, "seventy-two fifty"},
        {"price-7203", 7203, 0.25, "seventy-two oh-three"},
        {"price-7200", 7200, 0.25, "seventy-two hundred"},
        {"price-7248.25", 7248.25, 0.25, "seventy-two forty-eight point two five"},
        {"price-21480", 21480, 0.25, "two fourteen eighty"},
        {"price-ng-2.345", 2.345, 0.001, "two point three four five"},
        {"price-si-30.005", 30.005, 0.005, "thirty point zero zero five"},
        {"price-6e-1.0834", 1.0834, 0.0001, "one point zero eight three four"},
        {"price-zn-64ths", 112.515625, 0.015625, "one twelve point five one five six two five"},
        {"price-refuses-wrong-grid", 112.515625, 0.01, "one twelve point five one five six two five"},
        {"price-negative-spread", -0.25, 0.25, "minus zero point two five"},
        {"price-21000-thousand", 21000, 0.25, "twenty-one thousand"},
        {"price-41000-thousand", 41000, 1.0, "forty-one thousand"},
    };
    for (const Row& row : rows) {
        const QString said = spokenPrice(row.price, row.tick);
        r.check(said == QLatin1String(row.words), row.label, said);
    }
    const double ngTick = futuresTickSize(QStringLiteral("NGN6"));
    // The tolerance is relative: 1e-12 of 0.001 is 1e-15, which forgives rounding in the last
    // digits but no other tick size.
    r.check(std::abs(ngTick - 0.001) <= 1e-12 * 0.001, "tickfor-ng-root", QString::number(ngTick, 'g', 17));
    struct TickRow {
        const char* label;
        double ticks;
        const char* words;
    };
    static const TickRow tickRows[] = {
        {"ticks-minus-4", -4, "minus four ticks"}, {"ticks-plus-1", 1, "plus one tick"}, {"ticks-even", 0, "even"}};
    for (const TickRow& row : tickRows) {
        const QString said = spokenTicks(row.ticks);
        r.check(said == QLatin1String(row.words), row.label, said);
    }
}

// One long script on a single voice, in which order matters. Earlier lines decide which handle may
// be dropped, which acknowledgement comes next and whether a gap has passed, so a scene that is
// added or moved can change the words expected further down. It also counts on the rate cap,
// debounce and cool-down stored by runSquawkTestMode.
void checkSequence(SquawkReport& r, SquawkEngine& squawk, SoundEngine& sound, FakeVoice& v, const QString& longClick,
                   const QString& shortClick)
{
    const auto count = [&v] { return int(v.utterances.size()); };
    const auto clicks = [&squawk] { return QStringLiteral("clicks=%1").arg(squawk.keyupClickCount()); };
    const auto spoke = [](int n) { return QStringLiteral("spoke %1").arg(n); };
    const auto queued = [&squawk] { return QStringLiteral("queued=%1").arg(squawk.pendingCount()); };

    // This line is left unfinished, so the sound is still ducked below and the fill has something
    // to cut into.
    squawk.announceAlertBreak(QStringLiteral("ES"), 7250, 0.25);
    pumpFor(400);
    r.check(count() == 1 && lastText(v) == QLatin1String("ES through seventy-two fifty."), "alert-break-verbatim",
            lastText(v));
    r.check(lastTier(v) == 1, "alert-break-is-p1");
    r.check(squawk.keyupClickCount() >= 1, "p1-keyup-click", clicks());
    // Kept to show further down that the tier 0 fill adds no click of its own.
    const int clicksAfterP1 = squawk.keyupClickCount();
    r.check(sound.isSpeechDucked(), "duck-engaged");

    int before = count();
    squawk.announceFill(QStringLiteral("ES"), true, 2, 7248.0, 0.25);
    // Asked before any event is processed: the call itself must not speak, as the voice follows
    // the fill's sound only after a gap.
    r.check(count() == before, "p0-sfx-gap-defers-voice");
    pumpFor(450);
    r.check(lastTier(v) == 0 && !v.utterances.isEmpty() && v.utterances.last().preempted, "p0-preempts-long-p1");
    r.check(lastText(v) == QLatin1String("Clean fill. the S and P, two at seventy-two forty-eight."),
            "fill-two-lane-verbatim", lastText(v));
    r.check(squawk.keyupClickCount() == clicksAfterP1, "p0-no-preamble", clicks());
    v.finish();
    r.check(!sound.isSpeechDucked(), "duck-released");

    pumpFor(300);
    squawk.announceStopHit(QStringLiteral("ES"), 2, 7244, 0.25, true, -4);
    pumpFor(450);
    r.check(lastText(v) == QStringLiteral("You're out. Stop — minus four ticks."), "stop-two-lane-verbatim",
            lastText(v));

    v.finish();
    pumpFor(300);
    squawk.announceFill(QStringLiteral("NQ"), false, 1, 21480.0, 0.25);
    pumpFor(450);
    // The opening words have moved on from the "Clean fill." of the earlier fill, so this row
    // depends on the fills already spoken in the run.
    r.check(lastText(v) == QLatin1String("Size is on. the Nasdaq, one at two fourteen eighty."), "fill-ack-rotates",
            lastText(v));

    v.finish();
    pumpFor(300);
    const int n = count();
    // Both fills come in before the gap is over and merge into one line with the figures of the
    // later one: three at 1.0836, whose last two digits are read "three six".
    squawk.announceFill(QStringLiteral("6E"), true, 1, 1.0834, 0.0001);
    squawk.announceFill(QStringLiteral("6E"), true, 3, 1.0836, 0.0001);
    pumpFor(450);
    r.check(count() == n + 1, "p0-coalesces-same-symbol", spoke(count() - n));
    r.check(lastText(v).contains(QLatin1String("three at")) && lastText(v).contains(QLatin1String("three six")),
            "p0-coalesce-terminal-wins", lastText(v));

    v.finish();
    pumpFor(300);
    const int m = count();
    // ZB is still being spoken when the GC fill arrives. Tier 0 cuts into tier 1 but not into
    // another tier 0, so gold has to wait. After finish() it must still be silent at about 120 ms
    // and must have spoken by about 470 ms.
    squawk.announceFill(QStringLiteral("ZB"), true, 1, 112.0, 0.03125);
    pumpFor(450);
    squawk.announceFill(QStringLiteral("GC"), true, 1, 3308.0, 0.1);
    pumpFor(450);
    r.check(count() == m + 1, "p0-sibling-not-chopped", spoke(count() - m));
    r.check(!v.utterances.isEmpty() && !v.utterances.last().preempted, "p0-no-purge-of-p0");
    v.finish();
    pumpFor(120);
    r.check(count() == m + 1, "p0-restart-floor-holds", spoke(count() - m));
    pumpFor(350);
    r.check(count() == m + 2 && lastText(v).contains(QLatin1String("gold")), "p0-queued-symbol-speaks", lastText(v));

    v.finish();
    // The last ES alert spoken was 7250, so for 7255 the shared "seventy-two" is dropped and only
    // "the fifty-five" remains.
    squawk.announceAlertBreak(QStringLiteral("ES"), 7255, 0.25);
    pumpFor(500);
    r.check(lastText(v) == QLatin1String("ES through the fifty-five."), "alert-break-handle-elided", lastText(v));

    struct Break {
        const char* label;
        const char* symbol;
        double level;
        const char* line;
    };
    // Three levels that share the handle 72. The first establishes it for ZS, the round 7200 is
    // spoken in full even though the handle is known, and 7203 shrinks to "the oh-three".
    static const Break zs[] = {
        {"zs-handle-established", "ZS", 7250, "ZS through seventy-two fifty."},
        {"round-handle-full-figure", "ZS", 7200, "ZS through seventy-two hundred."},
        {"elide-oh-register", "ZS", 7203, "ZS through the oh-three."},
    };
    for (const Break& row : zs) {
        v.finish();
        pumpFor(300);
        squawk.announceAlertBreak(QLatin1String(row.symbol), row.level, 0.25);
        pumpFor(300);
        r.check(lastText(v) == QLatin1String(row.line), row.label, lastText(v));
    }

    v.finish();
    pumpFor(300);
    // A refused line must leave nothing behind. The duck is lifted, and since nobody heard 7250,
    // the 7255 that follows has to carry its full handle instead of "the fifty-five".
    v.refuseNext = 1;
    squawk.announceAlertBreak(QStringLiteral("ZW"), 7250, 0.25);
    pumpFor(300);
    r.check(!sound.isSpeechDucked(), "refused-speak-unducks");
    squawk.announceAlertBreak(QStringLiteral("ZW"), 7255, 0.25);
    pumpFor(300);
    r.check(lastText(v) == QLatin1String("ZW through seventy-two fifty-five."), "refused-speak-no-elision",
            lastText(v));

    v.finish();
    pumpFor(300);
    const int c = count();
    // No events run between the three calls, so they meet in the queue under one key. Only the
    // newest level is spoken, and 75.5 is padded to "five zero" to fit the tick of 0.01.
    for (double level : {75.43, 75.45, 75.5})
        squawk.announceAlertBreak(QStringLiteral("CL"), level, 0.01);
    r.check(squawk.pendingCount() == 1, "cascade-coalesces", queued());
    pumpFor(300);
    r.check(count() == c + 1, "coalesced-speaks-once", spoke(count() - c));
    r.check(lastText(v) == QLatin1String("CL through seventy-five point five zero."), "coalesced-newest-level",
            lastText(v));

    v.finish();
    pumpFor(300);
    const int rBase = count();
    // Different symbols do not merge, so three lines queue up. The cap then lets them out singly:
    // one has spoken after 120 ms, and each finish() followed by 260 ms releases exactly one more.
    squawk.announceAlertBreak(QStringLiteral("GC"), 3300, 0.1);
    squawk.announceAlertBreak(QStringLiteral("RTY"), 2200, 0.1);
    squawk.announceAlertBreak(QStringLiteral("YM"), 41000, 1.0);
    r.check(squawk.pendingCount() == 3, "distinct-keys-queue", queued());
    pumpFor(120);
    r.check(count() == rBase + 1, "rate-cap-first-only", spoke(count() - rBase));
    v.finish();
    pumpFor(260);
    r.check(count() == rBase + 2, "rate-cap-second-after-window", spoke(count() - rBase));
    v.finish();
    pumpFor(260);
    r.check(count() == rBase + 3, "rate-cap-third-after-window", spoke(count() - rBase));

    v.finish();
    pumpFor(300);
    squawk.announceFeedState(QStringLiteral("IBKR"), 1);
    pumpFor(300);
    r.check(lastText(v) == QLatin1String("IBKR dropped."), "feed-dropped-verbatim", lastText(v));

    v.finish();
    pumpFor(300);
    const int t = count();
    // The session mark is queued first but ranks lower, so the tier 1 alert overtakes it and the
    // mark follows once that alert has finished.
    squawk.announceSessionMark(QStringLiteral("Lunch."));
    squawk.announceAlertBreak(QStringLiteral("SI"), 30.0, 0.01);
    pumpFor(120);
    // Read by position and not from the end of the list, so the detail names the tier that went
    // first even if both lines were spoken.
    const int firstTier = count() > t ? v.utterances.at(t).tier : -1;
    r.check(count() == t + 1 && lastTier(v) == 1, "p1-before-p2", QStringLiteral("first spoken tier=%1").arg(firstTier));
    v.finish();
    pumpFor(260);
    r.check(count() == t + 2 && lastTier(v) == 2 && lastText(v) == QLatin1String("Lunch."), "p2-after-p1",
            lastText(v));

    v.finish();
    // No events run before the switch-off, so the alert is still waiting and the emptied queue
    // proves that it was cleared and not spoken.
    squawk.announceAlertBreak(QStringLiteral("ES"), 7260, 0.25);
    r.check(squawk.pendingCount() == 1, "queued-before-off", queued());
    // The voice may have been stopped in earlier scenes too, so only a rise from this point
    // counts.
    const int stopsBeforeOff = v.stops;
    squawk.setEnabled(false);
    r.check(v.stops > stopsBeforeOff, "master-off-stops-voice");
    r.check(squawk.pendingCount() == 0, "master-off-clears-queue", queued());
    r.check(!sound.isSpeechDucked(), "master-off-unducks");
    const int d = count();
    squawk.announceFill(QStringLiteral("ES"), true, 1, 7248.0, 0.25);
    squawk.announceAlertBreak(QStringLiteral("NQ"), 21500, 0.25);
    r.check(count() == d && squawk.pendingCount() == 0, "disabled-zero-utterances", spoke(count() - d));

    squawk.setEnabled(true);
    squawk.announceFill(QStringLiteral("ES"), true, 1, 7248.0, 0.25);
    const int stopsBeforeMute = v.stops;
    // Nothing is called on the squawk engine between the two stop counts, so the mute alone has to
    // reach the voice.
    sound.setMuted(true);
    r.check(v.stops > stopsBeforeMute, "mute-purges-speech");
    const int u = count();
    squawk.announceFill(QStringLiteral("ES"), true, 1, 7248.0, 0.25);
    r.check(count() == u, "muted-drops-callouts", spoke(count() - u));

    sound.setMuted(false);
    pumpFor(300);
    squawk.announceAlertSet(QStringLiteral("ES"), 7250, true, 0.25);
    pumpFor(300);
    r.check(lastText(v) == QStringLiteral("Alert set — ES seventy-two fifty."), "alert-set-readback", lastText(v));

    v.finish();
    pumpFor(300);
    // The key-up click uses the ui_click cue. With the longer fixture the HG alert must add no
    // click, and with the shorter one the PL alert must add one. Both rows compare with the same
    // k, so the second also confirms that the first alert stayed without a click.
    setValue("audio/event/ui_click/file", longClick);
    sound.reloadSettings();
    const int k = squawk.keyupClickCount();
    squawk.announceAlertBreak(QStringLiteral("HG"), 5.0, 0.0005);
    pumpFor(300);
    r.check(squawk.keyupClickCount() == k, "keyup-skips-long-cue", clicks());
    v.finish();
    setValue("audio/event/ui_click/file", shortClick);
    sound.reloadSettings();
    pumpFor(300);
    squawk.announceAlertBreak(QStringLiteral("PL"), 1000, 0.1);
    pumpFor(300);
    r.check(squawk.keyupClickCount() == k + 1, "keyup-rearms-short-cue", clicks());
}

// Tones of 11025 samples (half a second at 22050 Hz), amplitude 0.25.
QList<float> tone(double hz, bool tail)
{
    QList<float> samples(11025, 0.0f);
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // With a tail asked for, the second half keeps its initial zeros, so any level found there
        // in the output was added by the effect.
        if (tail && i >= samples.size() / 2)
            break;
        samples[i] = float(0.25 * std::sin(2.0 * std::numbers::pi * hz * double(i) / 22050.0));
    }
    return samples;
}

// Root mean square over the half-open range from..to; an empty range gives 0 and is never divided.
double rms(const QList<float>& samples, qsizetype from, qsizetype to)
{
    double sum = 0.0;
    for (qsizetype i = from; i < to; ++i)
        sum += double(samples[i]) * double(samples[i]);
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Compares the second halves only, which leaves the settling of the effect at the start out of the
// figure. A tone of amplitude 0.25 has an RMS of about 0.1768, so an output of 0.0884 means a gain
// of 0.5. A silent input gives 0, which fails the lower bounds below.
double gainOf(const QList<float>& in, const QList<float>& out)
{
    const double before = rms(in, in.size() / 2, in.size());
    return before > 0.0 ? rms(out, out.size() / 2, out.size()) / before : 0.0;
}

// Checks that the real voices and the speech stream turn down a headless run, and measures the
// voice effect on made-up tones. The effect is judged by ratios and floors, except for one
// repeated run that has to match sample for sample.
void checkVoices(SquawkReport& r, SoundEngine& sound)
{
    {
        SapiTtsVoice sapi;
        QString reason;
        const bool available = sapi.isAvailable(&reason);
        r.check(!available && reason.contains(QLatin1String("headless")), "sapi-refused-headless", reason);
    }
    const QList<float> k1 = tone(1000, false);
    const QList<float> lows = tone(100, false);
    const QList<float> once = applyNeuralVoiceFx(k1, 22050, 1);
    const double g1k = gainOf(k1, once);
    r.check(g1k > 0.5, "voice-passes-voiceband", QStringLiteral("1kHz gain %1").arg(g1k));
    const double g100 = gainOf(lows, applyNeuralVoiceFx(lows, 22050, 1));
    // The low tone is held against the measured 1 kHz gain and not a fixed figure: with 0.8 there,
    // 100 Hz needs more than 0.4.
    r.check(g100 > 0.5 * g1k, "voice-full-band-keeps-lows", QStringLiteral("100Hz %1 vs 1kHz %2").arg(QString::number(g100),
                                                                                                      QString::number(g1k)));
    const QList<float> tailOut = applyNeuralVoiceFx(tone(1000, true), 22050, 1);
    // Takes the last quarter, well clear of the tone. In an output of 11025 samples that starts at
    // 8268, while the tone ends at 5512.
    const double tailRms = rms(tailOut, tailOut.size() * 3 / 4, tailOut.size());
    r.check(tailRms > 1e-4, "voice-has-reverb-tail", QStringLiteral("tail rms %1").arg(tailRms));
    r.check(applyNeuralVoiceFx(k1, 22050, 1) == once, "voice-dsp-deterministic");
    const double g0 = gainOf(k1, applyNeuralVoiceFx(k1, 22050, 0));
    r.check(g0 > g1k, "voice-p0-more-present", QStringLiteral("p0 %1 vs p1 %2").arg(QString::number(g0),
                                                                                    QString::number(g1k)));
    {
        NeuralTtsVoice neural;
        QString reason;
        const bool available = neural.isAvailable(&reason);
        r.check(!available && reason.contains(QLatin1String("headless")), "neural-refused-headless", reason);
    }
    r.check(!sound.openSpeechStream(22050, 0.85f), "speech-voice-refused-headless");
    r.check(!sound.isSpeechActive(), "speech-voice-idle-headless");
}

// Reads frames off the helper until `want` says stop; false on a refused header or when
// 60 s pass without it.
bool readFrames(QProcess& helper, QByteArray& buffer, const std::function<bool(const HelperFrame&)>& want)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        HelperFrame frame;
        const HelperFrameRead read = takeHelperFrame(buffer, &frame);
        if (read == HelperFrameRead::Refused)
            return false;
        if (read == HelperFrameRead::Complete) {
            if (want(frame))
                return true;
            // One read can bring several frames, so the buffer is worked through before more bytes
            // are waited for.
            continue;
        }
        // Reached only when the buffer holds no whole frame, so frames already read are still
        // handed out after the helper has exited.
        if (clock.elapsed() >= 60000 || helper.state() == QProcess::NotRunning)
            return false;
        // Waits in slices of 100 ms, so that the time limit and the state of the process are
        // looked at again in between.
        helper.waitForReadyRead(100);
        buffer.append(helper.readAllStandardOutput());
    }
}

// Builds the body of a speak request: 12 little-endian bytes, then the text as UTF-8. They hold a
// zero at offset 0, the speed at 4 and the long-line flag at 8. The text "ES" makes a payload of
// 14 bytes.
QByteArray speakPayload(bool longLine, const QString& text)
{
    QByteArray payload(12, '\0');
    auto* p = reinterpret_cast<uchar*>(payload.data());
    qToLittleEndian<qint32>(0, p);
    float speed = 1.0f;
    quint32 bits = 0;
    // Copies the bits of the float so they can go through the integer byte-order conversion; a
    // plain cast would send the integer 1 in place of the pattern for 1.0.
    std::memcpy(&bits, &speed, 4);
    qToLittleEndian<quint32>(bits, p + 4);
    qToLittleEndian<qint32>(longLine ? 1 : 0, p + 8);
    return payload + text.toUtf8();
}

// Reads a little-endian integer at a byte offset, or gives -1 when the payload is too short, so a
// missing status does not pass for the success value 0. Eight bytes can be read at 0 and at 4, but
// not at 5.
qint32 i32At(const QByteArray& payload, int at)
{
    return payload.size() >= at + 4 ? qFromLittleEndian<qint32>(payload.constData() + at) : -1;
}

// Takes the real helper through start, ready frame, a full utterance, a cancelled one, another
// full one and quit. All the exchanges share one buffer, because a read may already carry the
// start of a later frame.
void checkHelper(SquawkReport& r)
{
    const QString helperPath = squawkHelperPath();
    const QString modelDir = neuralVoiceModelDir();
    // A machine without the helper or the model gets a note and no failure.
    if (!QFileInfo::exists(helperPath) || modelDir.isEmpty()) {
        r.note(QStringLiteral("squawktest: SKIP neural-roundtrip rows (helper/model not provisioned)"));
        return;
    }
    QProcess helper;
    // Keeps error output away from standard output, which carries the binary frames; log text in
    // between would be read as a header.
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.start(helperPath, {QStringLiteral("--model-dir"), modelDir, QStringLiteral("--threads"), QStringLiteral("2")});
    const bool started = helper.waitForStarted(10000);
    r.check(started, "helper-starts", helper.errorString());
    if (!started)
        return;
    QByteArray buffer;
    HelperFrame ready;
    // Accepts the first frame whatever its type, so a wrong one fails the row below at once and
    // not after the 60 s limit.
    const bool gotReady = readFrames(helper, buffer, [&ready](const HelperFrame& f) {
        ready = f;
        return true;
    });
    const bool isReady = gotReady && ready.type == sqwk::kReady && ready.payload.size() >= 8;
    const qint32 rate = isReady ? i32At(ready.payload, 0) : 0;
    const qint32 speakers = isReady ? i32At(ready.payload, 4) : 0;
    r.check(isReady && rate >= 16000 && rate <= 48000, "helper-ready-rate", QStringLiteral("rate=%1").arg(rate));
    r.check(speakers == 904, "helper-904-speakers", QStringLiteral("speakers=%1").arg(speakers));

    // What one request brought back. The status starts at -1, so a run that never saw its end
    // frame cannot look like success, which is 0.
    struct Run {
        bool begun = false;
        bool ended = false;
        qint32 status = -1;
        qint64 samples = 0;
        double squares = 0.0;
    };
    const auto speakAndRead = [&](qint32 id, bool longLine, const QString& text, bool cancelAtFirstPcm) {
        Run run;
        helper.write(sqwk::frame(sqwk::kSpeak, id, speakPayload(longLine, text)));
        bool cancelled = false;
        readFrames(helper, buffer, [&](const HelperFrame& f) {
            // Frames of other requests are dropped, so leftovers do not count towards this run.
            if (f.id != id)
                return false;
            if (f.type == sqwk::kBegin)
                run.begun = true;
            if (f.type == sqwk::kPcm) {
                // The payload is a row of 4-byte floats; an incomplete one at the end is left out
                // by the division. Each is copied out with memcpy because nothing promises that
                // the bytes are aligned for a float.
                const qsizetype n = f.payload.size() / 4;
                for (qsizetype i = 0; i < n; ++i) {
                    float s = 0.0f;
                    std::memcpy(&s, f.payload.constData() + 4 * i, 4);
                    run.squares += double(s) * double(s);
                }
                run.samples += n;
                // The cancel is sent once, when the first audio shows that the line is under way.
                // Reading then goes on, since the helper still owes the end frame.
                if (cancelAtFirstPcm && !cancelled) {
                    cancelled = true;
                    helper.write(sqwk::frame(sqwk::kCancel, 0, QByteArray()));
                }
            }
            if (f.type == sqwk::kEnd) {
                run.ended = true;
                run.status = i32At(f.payload, 0);
                return true;
            }
            return false;
        });
        return run;
    };
    const Run first = speakAndRead(1, false, QStringLiteral("Filled — ES, two at seventy-two forty-eight."), false);
    r.check(first.begun && first.ended && first.status == 0, "helper-utterance-completes",
            QStringLiteral("status=%1").arg(first.status));
    // Without a valid ready frame the rate is 0; the duration then stays 0 and the row fails
    // without a division by zero. At 22050 Hz, 66150 samples make 3 s.
    const double seconds = rate > 0 ? double(first.samples) / double(rate) : 0.0;
    r.check(seconds > 0.5 && seconds < 15.0, "helper-duration-sane", QStringLiteral("%1 s").arg(seconds));
    const double level = first.samples > 0 ? std::sqrt(first.squares / double(first.samples)) : 0.0;
    r.check(level > 0.01 && level < 0.9, "helper-rms-sane", QStringLiteral("rms=%1").arg(level));
    const Run aborted = speakAndRead(
        2, true,
        QStringLiteral("This is a deliberately long utterance that keeps going. One. Two. Three. Four. Five. Six. "
                       "Seven. Eight. Nine. Ten. Eleven. Twelve. Thirteen. Fourteen. Fifteen. Sixteen."),
        true);
    // A cancelled line must still be closed by an end frame, with a status other than 0.
    r.check(aborted.ended && aborted.status != 0, "helper-stop-aborts-mid-synth",
            QStringLiteral("samples=%1").arg(aborted.samples));
    const Run after = speakAndRead(3, false, QStringLiteral("Stop — flat ES, minus four ticks."), false);
    // The helper must speak again after the cancel, with more than half a second of audio: at
    // 22050 Hz, more than 11025 samples.
    r.check(after.ended && after.status == 0 && after.samples > rate / 2, "helper-survives-purge",
            QStringLiteral("samples=%1").arg(after.samples));
    helper.write(sqwk::frame(sqwk::kQuit, 0, QByteArray()));
    const bool exited = helper.waitForFinished(10000);
    r.check(exited && helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0, "helper-clean-exit",
            QStringLiteral("code=%1").arg(exited ? helper.exitCode() : -1));
    // A helper that did not leave on request is killed and waited for, so that the QProcess is not
    // destroyed with its child still running.
    if (!exited) {
        helper.kill();
        helper.waitForFinished(1000);
    }
}

// Stores the mode, takes the current voice away and reloads, so the engine picks a voice afresh
// from the setting.
void reloadWithVoice(SquawkEngine& squawk, const char* mode)
{
    setValue(SquawkEngine::kVoiceKey, QString::fromLatin1(mode));
    squawk.setVoice(nullptr);
    squawk.reloadSettings();
}

// Checks which voice class each mode leads to and how the status text names it. The first reload
// removes the fake voice installed before, so pointers to that one are dead from here on.
void checkVoiceChoice(SquawkReport& r, SquawkEngine& squawk)
{
    reloadWithVoice(squawk, "sapi");
    r.check(qobject_cast<SapiTtsVoice*>(squawk.activeVoice()) != nullptr, "select-forced-sapi");
    reloadWithVoice(squawk, "sapi");
    const QString sapiStatus = squawk.voiceStatus();
    r.check(sapiStatus.contains(QLatin1String("SAPI")), "active-desc-sapi", sapiStatus);
    reloadWithVoice(squawk, "auto");
    r.check(qobject_cast<ConcatTtsVoice*>(squawk.activeVoice()) != nullptr, "select-auto-concat-default");
    reloadWithVoice(squawk, "auto");
    const QString autoStatus = squawk.voiceStatus();
    r.check(autoStatus.contains(QLatin1String("Ship voice")), "active-desc-ship-voice", autoStatus);
    reloadWithVoice(squawk, "neural");
    TtsVoice* neural = squawk.activeVoice();
    // qobject_cast also accepts derived classes, so the second cast keeps a concat voice from
    // passing as a plain neural one.
    r.check(qobject_cast<NeuralTtsVoice*>(neural) && !qobject_cast<ConcatTtsVoice*>(neural),
            "select-forced-neural-bypasses-concat");
    // Leaves the default mode behind for the groups that follow, which reload the settings
    // themselves.
    setValue(SquawkEngine::kVoiceKey, QStringLiteral("auto"));
}

// Read-backs keep other rules than callouts: they speak with the squawk switched off, as it is
// throughout this group, yet they obey mute and minimal mode and wait for a line in progress.
void checkReadBacks(SquawkReport& r, SquawkEngine& squawk, SoundEngine& sound)
{
    auto* v = new FakeVoice;
    squawk.setVoice(v);
    setValue(SquawkEngine::kEnabledKey, false);
    setValue("ui/minimal_mode", false);
    squawk.reloadSettings();
    sound.setMuted(false);
    const auto count = [v] { return int(v->utterances.size()); };

    int before = count();
    squawk.readBack(QStringLiteral("ship alpha"));
    pumpFor(150);
    r.check(count() == before + 1 && lastText(*v) == QLatin1String("ship alpha") && lastTier(*v) == 0,
            "ship-speaks-when-squawk-disabled", lastText(*v));

    v->finish();
    pumpFor(20);
    sound.setMuted(true);
    // Not taken again until the end of the group: the muted, the minimal and the waiting read-back
    // must each leave this same count unchanged.
    before = count();
    squawk.readBack(QStringLiteral("ship muted"));
    pumpFor(120);
    r.check(count() == before, "ship-respects-mute", lastText(*v));

    sound.setMuted(false);
    // Whoever switches minimal mode reloads the squawk.
    setValue("ui/minimal_mode", true);
    squawk.reloadSettings();
    squawk.readBack(QStringLiteral("ship minimal"));
    pumpFor(120);
    r.check(count() == before, "ship-respects-minimal-mode", lastText(*v));

    setValue("ui/minimal_mode", false);
    squawk.reloadSettings();
    // Sets the flag by hand, so the voice seems busy with a callout that was never recorded;
    // finish() below ends it and lets the waiting read-back go.
    v->speaking = true;
    squawk.readBack(QStringLiteral("ship after fill"));
    pumpFor(120);
    r.check(count() == before, "ship-waits-out-inflight-callout", lastText(*v));
    v->finish();
    pumpFor(150);
    r.check(lastText(*v) == QLatin1String("ship after fill"), "ship-speaks-after-callout-finishes", lastText(*v));
}

// Squawk on, minimal mode off, no rate cap, debounce or cool-down, sound on.
FakeVoice* installUncappedVoice(SquawkEngine& squawk, SoundEngine& sound)
{
    auto* v = new FakeVoice;
    squawk.setVoice(v);
    setValue(SquawkEngine::kEnabledKey, true);
    setValue("ui/minimal_mode", false);
    setValue(SquawkEngine::kRateCapKey, 0);
    setValue(SquawkEngine::kDebounceKey, 0);
    setValue(SquawkEngine::kCooldownScaleKey, 0.0);
    squawk.reloadSettings();
    sound.setMuted(false);
    return v;
}

// Builds a trade on one fixed date, so that trades in a scene share a day unless the scene changes
// it. The R fields are filled only for a finite R and a finite risk above 0, so the NaN defaults
// stand for a trade without a bracket: trade(200, 2.0, 100) carries R 2, trade(500) carries none.
MilestoneTrade trade(double net, double r = std::numeric_limits<double>::quiet_NaN(),
                     double risk = std::numeric_limits<double>::quiet_NaN())
{
    MilestoneTrade t;
    t.date = QDate(2026, 7, 31);
    t.net = net;
    if (std::isfinite(r) && std::isfinite(risk) && risk > 0.0) {
        t.hasR = true;
        t.rMultiple = r;
        t.risk = risk;
    }
    return t;
}

// Changes its own copy and returns it, so the builders can be nested around trade().
MilestoneTrade withStop(MilestoneTrade t, double stop, double exitPrice, int side)
{
    t.hasStop = true;
    t.stop = stop;
    t.exitPrice = exitPrice;
    t.direction = side;
    return t;
}

MilestoneTrade withTarget(MilestoneTrade t, double target, double exitPrice, int side)
{
    t.hasTarget = true;
    t.target = target;
    t.exitPrice = exitPrice;
    t.direction = side;
    return t;
}

MilestoneTrade shortTrade(double net)
{
    MilestoneTrade t = trade(net);
    t.direction = -1;
    return t;
}

// Checks that a session mark with lines of its own speaks one of those, that they rotate, and that
// a mark without any falls back to the text the caller passed.
void checkDayArc(SquawkReport& r, SquawkEngine& squawk, FakeVoice& v)
{
    const auto count = [&v] { return int(v.utterances.size()); };
    const QStringList variants = spokenLinesFor(QStringLiteral("RTH_AM"));
    int before = count();
    squawk.announceSessionMark(QStringLiteral("RTH_AM"), QStringLiteral("Cash open."));
    pumpFor(120);
    const QString said = lastText(v);
    r.check(count() == before + 1 && variants.contains(said) && said != QLatin1String("Cash open.")
                && lastTier(v) == 2,
            "dayarc-speaks-branded-variant", said);
    v.finish();
    pumpFor(20);
    // Starts from the line just spoken, so the first of the twelve picks may not repeat that one
    // either.
    QString previous = said;
    // With no variants there is nothing to rotate, and the row fails from the start.
    bool rotates = !variants.isEmpty();
    QString bad;
    for (int i = 0; i < 12; ++i) {
        const QString pick = squawk.pickLine(QStringLiteral("RTH_AM"));
        if (!variants.contains(pick) || pick == previous) {
            rotates = false;
            bad = pick;
        }
        previous = pick;
    }
    r.check(rotates, "dayarc-rotation-no-repeat", bad);
    const QString pm = squawk.pickLine(QStringLiteral("RTH_PM"));
    r.check(pm.isEmpty(), "dayarc-unbranded-mark-has-no-variant", pm);
    before = count();
    squawk.announceSessionMark(QStringLiteral("RTH_PM"), QStringLiteral("Afternoon session."));
    pumpFor(120);
    r.check(count() == before + 1 && lastText(v) == QLatin1String("Afternoon session."), "dayarc-falls-back-to-stub",
            lastText(v));
}

// Feeds made-up trades straight to the rules, with a new MilestoneDay for each scene. Evaluating a
// trade both returns a key and updates the day, so the order of the calls within a scene decides
// the result.
void checkMilestoneRules(SquawkReport& r)
{
    const auto isRKey = [](const QString& key) {
        return key.startsWith(QLatin1String("mile_")) && key.endsWith(QLatin1String("_r"));
    };
    {
        MilestoneDay day;
        const QString key = TradeMilestones::evaluate(trade(500), day);
        r.check(!isRKey(key), "milestone-no-R-without-bracket", key);
        r.check(key == QLatin1String("mile_first_win"), "milestone-first-win-without-bracket", key);
    }
    {
        MilestoneDay day;
        // A win of 2 R is also the first win of the day, but one call returns one key. The R key
        // goes ahead and the first win is marked as used, so the later win of 50 cannot claim it.
        const QString key = TradeMilestones::evaluate(trade(200, 2.0, 100), day);
        r.check(key == QLatin1String("mile_two_r"), "milestone-two-r", key);
        r.check(day.fired.contains(QStringLiteral("mile_first_win")), "milestone-first-win-consumed-by-R");
        const QString second = TradeMilestones::evaluate(trade(50), day);
        r.check(second != QLatin1String("mile_first_win"), "milestone-second-win-not-first-win", second);
    }
    {
        MilestoneDay day;
        // The exit is right at the stop of 7240 for a loss of 1 R, which counts as stopped small.
        // The scene after it exits at 7210, 30 points past the same stop, for 4 R and must not.
        const QString key = TradeMilestones::evaluate(withStop(trade(-100, -1.0, 100), 7240, 7240, 1), day);
        r.check(key == QLatin1String("mile_stopped_small"), "milestone-stopped-small", key);
    }
    {
        MilestoneDay day;
        const QString key = TradeMilestones::evaluate(withStop(trade(-400, -4.0, 100), 7240, 7210, 1), day);
        r.check(key != QLatin1String("mile_stopped_small"), "milestone-blown-stop-not-small", key);
    }
    {
        MilestoneDay day;
        const QString key = TradeMilestones::evaluate(withTarget(trade(300), 7256, 7256, 1), day);
        r.check(key == QLatin1String("mile_target_run"), "milestone-target-run", key);
    }
    {
        MilestoneDay day;
        TradeMilestones::evaluate(trade(100), day);
        TradeMilestones::evaluate(trade(100), day);
        const QString third = TradeMilestones::evaluate(trade(100), day);
        r.check(third == QLatin1String("mile_streak_three"), "milestone-streak-three", third);
        // Four wins in a row still contain a run of three, but the day has already given that key.
        const QString fourth = TradeMilestones::evaluate(trade(100), day);
        r.check(fourth != QLatin1String("mile_streak_three"), "milestone-streak-capped-per-day", fourth);
    }
    {
        MilestoneDay day;
        // The day goes from -1000 to -20, which already counts as back to even after such a low,
        // although it is not above zero. The next 500 brings it to 480, a green day.
        TradeMilestones::evaluate(shortTrade(-1000), day);
        const QString even = TradeMilestones::evaluate(trade(980), day);
        r.check(even == QLatin1String("mile_back_to_even"), "milestone-back-to-even", even);
        const QString green = TradeMilestones::evaluate(trade(500), day);
        r.check(green == QLatin1String("mile_green_day"), "milestone-green-day", green);
    }
    {
        MilestoneDay day;
        TradeMilestones::evaluate(trade(100), day);
        MilestoneTrade next = trade(100);
        // The new date alone has to clear the day. Without that, this win would be the second one
        // and the trade count would be 2.
        next.date = QDate(2026, 8, 1);
        const QString key = TradeMilestones::evaluate(next, day);
        r.check(key == QLatin1String("mile_first_win") && day.trades == 1 && day.date == QDate(2026, 8, 1),
                "milestone-day-roll-resets", key);
    }
    {
        MilestoneDay day;
        // 500 less 480 leaves 20, near enough to zero for a scratch day, and the line is given
        // once. The next scene ends at 900 and gets none.
        TradeMilestones::evaluate(trade(500), day);
        TradeMilestones::evaluate(shortTrade(-480), day);
        const QString line = TradeMilestones::scratchDayLine(day);
        r.check(line == QLatin1String("mile_scratch_day"), "milestone-scratch-day", line);
        const QString again = TradeMilestones::scratchDayLine(day);
        r.check(again.isEmpty(), "milestone-scratch-day-once", again);
    }
    {
        MilestoneDay day;
        TradeMilestones::evaluate(trade(500), day);
        TradeMilestones::evaluate(trade(400), day);
        const QString line = TradeMilestones::scratchDayLine(day);
        r.check(line.isEmpty(), "milestone-green-day-is-not-scratch", line);
    }
    r.check(!TradeMilestones::isCountedAccount(QStringLiteral("SIM"))
                && !TradeMilestones::isCountedAccount(QStringLiteral("IMPORT"))
                && TradeMilestones::isCountedAccount(QStringLiteral("PAPER")),
            "milestone-account-filter");
}

// Follows a trade all the way to the spoken line through the shared milestone instance. That
// instance keeps its day between calls, so each scene resets it first.
void checkMilestoneSpeech(SquawkReport& r, SquawkEngine& squawk, FakeVoice& v)
{
    const auto count = [&v] { return int(v.utterances.size()); };
    TradeMilestones& milestones = TradeMilestones::instance();
    // A new scene: the stub line of the day arc is over first.
    v.finish();
    pumpFor(20);
    milestones.reset();
    int before = count();
    milestones.evaluateAndAnnounce(trade(200, 2.0, 100));
    pumpFor(120);
    r.check(count() == before + 1 && lastTier(v) == 2 && lastText(v) == QLatin1String("Two R on that one."),
            "milestone-speaks-p2", lastText(v));
    r.check(milestones.lastKey() == QLatin1String("mile_two_r"), "milestone-lane-records-id", milestones.lastKey());

    v.finish();
    pumpFor(20);
    setValue(SquawkEngine::kEnabledKey, false);
    squawk.reloadSettings();
    // Without the reset, silence could come from milestones used up by the first trade and would
    // prove nothing about the switch.
    milestones.reset();
    before = count();
    milestones.evaluateAndAnnounce(trade(300, 3.0, 100));
    // A trade and a session mark are both tried with the squawk off, and one count covers them: if
    // either speaks, the row fails.
    squawk.announceSessionMark(QStringLiteral("RTH_AM"), QStringLiteral("Cash open."));
    pumpFor(150);
    r.check(count() == before, "dayarc-milestone-respect-master-gate", lastText(v));
    setValue(SquawkEngine::kEnabledKey, true);
    squawk.reloadSettings();
}

// Checks the wording of hits: symbol and label together, the label alone when there is no symbol,
// and silence when the label is blank.
void checkHits(SquawkReport& r, SquawkEngine& squawk, FakeVoice& v)
{
    const auto count = [&v] { return int(v.utterances.size()); };
    squawk.announceHit(QStringLiteral("ES"), QStringLiteral("squeeze setup"));
    pumpFor(400);
    r.check(lastText(v) == QStringLiteral("ES — squeeze setup."), "hit-verbatim", lastText(v));
    bool digit = false;
    for (const QChar ch : lastText(v))
        digit = digit || ch.isDigit();
    // An empty text has no digits either, so the row also asks that something was spoken.
    r.check(!v.utterances.isEmpty() && !digit, "hit-quotes-no-number", lastText(v));
    v.finish();
    pumpFor(120);
    int before = count();
    squawk.announceHit(QString(), QStringLiteral("Breadth thrust"));
    pumpFor(400);
    r.check(count() == before + 1 && lastText(v) == QLatin1String("Breadth thrust."), "hit-marketwide", lastText(v));
    v.finish();
    pumpFor(120);
    before = count();
    // Three spaces and not an empty string, so the label has to be trimmed before it can be found
    // blank.
    squawk.announceHit(QStringLiteral("ES"), QStringLiteral("   "));
    pumpFor(300);
    r.check(count() == before, "hit-empty-label-silent", QStringLiteral("utts=%1").arg(count() - before));
}

} // namespace

// Prepares the surroundings, runs the groups in their fixed order and returns the number of failed
// checks, or 1 when no scratch folder could be set up.
int runSquawkTestMode(QCoreApplication* app, const QString& selectorValue, std::FILE* out)
{
    // Comes before the first instance() call, so an engine that looks at the variable while it is
    // being built already finds it.
    qputenv("VELTRANE_SILENT", "1");
    SquawkReport r(out);
    // The sound engine writes its generated cues into the data folder: the sandbox's, not the user's.
    const QString sandbox = enterHarnessSandbox(app, QStringLiteral("squawktest"));
    TemporarySettingsSandbox scratch;
    if (sandbox.isEmpty() || !scratch.isActive()) {
        std::fputs("squawktest: no scratch dir\n", out);
        std::fflush(out);
        return 1;
    }
    // Both files lie under the scratch path, so the scratch object has to stay alive while the
    // sound engine may load them.
    const QString shortClick = scratch.path() + QStringLiteral("/click60.wav");
    const QString longClick = scratch.path() + QStringLiteral("/click200.wav");
    writeWavFixture(shortClick, 0.0, 60, 8000);
    writeWavFixture(longClick, 0.0, 200, 8000);
    // Stored ahead of the two reloads below, so the first callout already runs with these timings
    // and the short click.
    setValue(SquawkEngine::kEnabledKey, true);
    setValue(SquawkEngine::kRateCapKey, 200);
    setValue(SquawkEngine::kDebounceKey, 40);
    setValue(SquawkEngine::kCooldownScaleKey, 0.0);
    setValue("audio/event/ui_click/file", shortClick);

    SquawkEngine& squawk = SquawkEngine::instance();
    auto* first = new FakeVoice;
    squawk.setVoice(first);
    squawk.reloadSettings();
    SoundEngine& sound = SoundEngine::instance();
    sound.reloadSettings();

    checkWords(r);
    checkSequence(r, squawk, sound, *first, longClick, shortClick);
    checkVoices(r, sound);
    checkHelper(r);
    // The count is taken as the first voice leaves the engine, which deletes it.
    const int utterances = int(first->utterances.size());
    checkVoiceChoice(r, squawk);
    checkReadBacks(r, squawk, sound);
    // A new voice starts with an empty list and nothing in progress, so the counts of earlier
    // groups play no part. It serves the day arc and the milestone speech, then gives way to the
    // next one.
    FakeVoice* third = installUncappedVoice(squawk, sound);
    checkDayArc(r, squawk, *third);
    checkMilestoneRules(r);
    checkMilestoneSpeech(r, squawk, *third);
    FakeVoice* fourth = installUncappedVoice(squawk, sound);
    checkHits(r, squawk, *fourth);
    // The squawk engine is a shared instance that outlives this call, so the last fake is taken
    // out of it here.
    squawk.setVoice(nullptr);

    r.note(QStringLiteral("squawktest: %1 (%2 failure(s), %3 utterances)")
               .arg(r.failures() == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED"),
                    QString::number(r.failures()), QString::number(utterances)));
    // A selector other than "1" is the path of a file that receives the kept lines as well. If it
    // cannot be opened, the result is unaffected and still counts the failed checks only.
    if (!selectorValue.isEmpty() && selectorValue != QLatin1String("1")) {
        QFile file(selectorValue);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(r.lines().join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    return r.failures();
}

} // namespace veltrane
