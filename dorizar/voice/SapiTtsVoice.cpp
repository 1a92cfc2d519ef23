/*
 * Queues lines on the process-wide espeak-ng engine and counts those still to end, so that
 * speechFinished fires with the last one. speak() first makes the voice ready through
 * ensureVoice() and hands the engine the current generation number along with the line. The
 * engine's callback sends that number to the voice held in a mutex-guarded slot, and
 * onStreamEnded() ignores it if a purge or a stop has raised the generation since. onSapiEvent()
 * is the polled fallback that clears the count once the engine is quiet.
 */
#include "voice/SapiTtsVoice.h"

#include "audio/SoundEngine.h"
#include "services/Logger.h"
#include "voice/WineDetect.h"

#include <QMetaObject>

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace veltrane {
namespace {

constexpr int kSapiAsync = 1;
constexpr int kSapiPurgeBeforeSpeak = 2;
constexpr int kSapiIsXml = 8;
constexpr int kSapiTierZeroBoost = 15;
// E_FAIL: what the Windows voice reports when its engine cannot be made.
constexpr char kSapiEngineFailText[] = "SpVoice unavailable (hr=0x80004005)";

// The speech engine is one per process; its callback finds the live voice here.
std::mutex& sapiVoiceMutex()
{
    static std::mutex mutex;
    return mutex;
}
SapiTtsVoice*& sapiLiveVoice()
{
    static SapiTtsVoice* voice = nullptr;
    return voice;
}

int sapiSynthCallback(short* /*wav*/, int /*samples*/, espeak_EVENT* events)
{
    for (espeak_EVENT* event = events; event && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
        if (event->type != espeakEVENT_MSG_TERMINATED)
            continue;
        const int generation = int(reinterpret_cast<intptr_t>(event->user_data));
        // The lock is held while the call is posted, so the destructor cannot clear the slot and
        // go on to free the voice halfway through.
        const std::lock_guard<std::mutex> lock(sapiVoiceMutex());
        // Only a queued call crosses to the GUI thread; a voice deleted meanwhile gets nothing.
        if (SapiTtsVoice* voice = sapiLiveVoice())
            QMetaObject::invokeMethod(voice, "onStreamEnded", Qt::QueuedConnection, Q_ARG(int, generation));
    }
    // Zero lets espeak-ng carry on; 1 would abort the synthesis.
    return 0;
}

// Started once; a failed start is remembered for the process like the engine itself.
bool sapiEngineStarted()
{
    static const bool started = [] {
        // Without DONT_EXIT, espeak-ng ends the whole process when its data cannot be loaded.
        if (espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, espeakINITIALIZE_DONT_EXIT) < 0)
            return false;
        espeak_SetSynthCallback(sapiSynthCallback);
        espeak_SetVoiceByName("en");
        return true;
    }();
    return started;
}

} // namespace

SapiSpeakRequest sapiSpeakRequest(const QString& text, int volume, int rate, int tier)
{
    SapiSpeakRequest request;
    // The boost comes before the clamp: volume 90 at tier 0 makes 105 and is cut to 100.
    request.volume = std::clamp(tier == 0 ? volume + kSapiTierZeroBoost : volume, 0, 100);
    request.rate = std::clamp(rate, -10, 10);
    request.purge = tier == 0;
    request.flags = kSapiAsync | kSapiIsXml | (request.purge ? kSapiPurgeBeforeSpeak : 0);
    // The three-argument arg() fills all places in one pass, so a "%1" inside the spoken text
    // stays as it is.
    request.markup = QStringLiteral("<volume level='%1'/><rate absspeed='%2'/>%3")
                         .arg(QString::number(request.volume), QString::number(request.rate), xmlEscapeForSapi(text));
    return request;
}

int sapiWordsPerMinute(int effectiveRate)
{
    return 175 + 15 * effectiveRate;
}

SapiTtsVoice::SapiTtsVoice(QObject* parent) : TtsVoice(parent) {}

SapiTtsVoice::~SapiTtsVoice()
{
    if (!ready_)
        return;
    {
        const std::lock_guard<std::mutex> lock(sapiVoiceMutex());
        // A voice made ready later may have taken the slot and must keep it. The lock ends before
        // espeak_Cancel() because the callback takes the same mutex.
        if (sapiLiveVoice() == this)
            sapiLiveVoice() = nullptr;
    }
    espeak_Cancel();
}

bool SapiTtsVoice::isAvailable(QString* reason)
{
    return ensureVoice(reason);
}

bool SapiTtsVoice::ensureVoice(QString* reason)
{
    // Checked again on each call and not stored in failed, unlike the Wine answer below.
    if (isHeadlessAudioRun()) {
        if (reason)
            *reason = QString::fromUtf8(kHeadlessReason);
        return false;
    }
    if (isRunningUnderWine()) {
        failed = true;
        failReason = QString::fromUtf8(kWineReason);
        if (reason)
            *reason = failReason;
        return false;
    }
    if (ready_)
        return true;
    if (failed) {
        if (reason)
            *reason = failReason;
        return false;
    }
    if (!sapiEngineStarted())
        return fail(QString::fromLatin1(kSapiEngineFailText), reason);
    {
        const std::lock_guard<std::mutex> lock(sapiVoiceMutex());
        sapiLiveVoice() = this;
    }
    ready_ = true;
    logFormat(LogLevel::Info, "SquawkEngine: SAPI voice ready");
    return true;
}

bool SapiTtsVoice::fail(const QString& text, QString* reason)
{
    // This sticks: later calls of ensureVoice() return the stored reason without trying the engine
    // again.
    failed = true;
    failReason = text;
    if (reason)
        *reason = text;
    logFormat(LogLevel::Warn, "SquawkEngine: SAPI voice unavailable — {}", text.toStdString());
    return false;
}

bool SapiTtsVoice::speak(const QString& text, int tier)
{
    if (!isAvailable(nullptr))
        return false;
    const SapiSpeakRequest request = sapiSpeakRequest(text, volume, rate, tier);
    if (request.purge) {
        espeak_Cancel();
        ++generation_;
        pendingStreams = 0;
    }
    // The engine takes plain text: markup would be read out, so the line goes as it is.
    espeak_SetParameter(espeakVOLUME, request.volume, 0);
    espeak_SetParameter(espeakRATE, sapiWordsPerMinute(request.rate), 0);
    const QByteArray utf8 = text.toUtf8();
    // The size counts the closing zero byte. The generation travels by value inside the pointer,
    // so there is nothing to free.
    const espeak_ERROR result = espeak_Synth(utf8.constData(), std::size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr,
                                             reinterpret_cast<void*>(intptr_t(generation_)));
    if (result != EE_OK)
        return false;
    // Counting after the call is early enough on the voice's own thread: the end arrives as a
    // queued call, which cannot run there before speak() returns.
    ++pendingStreams;
    return true;
}

void SapiTtsVoice::stop()
{
    if (ready_) {
        espeak_Cancel();
        ++generation_;
    }
    pendingStreams = 0;
}

void SapiTtsVoice::onStreamEnded(int generation)
{
    // Ends of lines purged since are not ours any more.
    if (generation != generation_ || pendingStreams <= 0)
        return;
    if (--pendingStreams == 0)
        emit speechFinished();
}

void SapiTtsVoice::onSapiEvent()
{
    if (!ready_ || pendingStreams <= 0)
        return;
    if (espeak_IsPlaying() == 0) {
        pendingStreams = 0;
        emit speechFinished();
    }
}

} // namespace veltrane
