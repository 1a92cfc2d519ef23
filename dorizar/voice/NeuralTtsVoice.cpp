/*
 * Speaks text through a helper process that synthesizes it from a voice model. A request goes out
 * as a binary frame on the helper's standard input; the frames that come back announce a sample
 * rate, carry float samples and mark the end, and the samples pass through an effect into the
 * sound engine's speech stream. Request ids only grow, so one stored id is enough to tell
 * cancelled frames from current ones. The owner must call poll() regularly, as that is where a
 * silent or vanished helper is noticed.
 */
#include "voice/NeuralTtsVoice.h"

#include "services/SettingsBehind.h"
#include "audio/SoundEngine.h"
#include "services/HelperProcessReaper.h"
#include "services/Logger.h"
#include "voice/VoiceModelSync.h"
#include "ui/Translate.h"
#include "voice/WineDetect.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace veltrane {
namespace {

constexpr char kNeuralModelFolder[] = "vits-piper-en_US-libritts-high";
constexpr int kNeuralDrainMs = 60;
constexpr int kNeuralQuitWaitMs = 300;
constexpr int kNeuralBeginDefaultRate = 22050;

constexpr char kNeuralModelMissingText[] =
    "voice model not found (run scripts/dorizar/fetch-squawk-model.ps1 or set squawk/model_dir)";

} // namespace

bool isModelDirValid(const QString& dir)
{
    // Without the empty check, an unset folder would be looked up as "/tokens.txt" at the root of
    // the file system.
    return !dir.isEmpty() && QFileInfo(dir + QStringLiteral("/tokens.txt")).isFile();
}

QString squawkHelperPath()
{
    return helperExePath(QStringLiteral("veltrane-squawk-helper"));
}

QString neuralVoiceModelDir()
{
    // A configured folder that holds no model is passed over, and the search goes on with the
    // environment and then the standard places, where the first valid folder wins.
    const QString configured = settingValue(QLatin1String(NeuralTtsVoice::kModelDirKey)).toString();
    if (isModelDirValid(configured))
        return configured;
    // A model folder named in the environment is the only one looked at.
    const QString fromEnv = qEnvironmentVariable("VELTRANE_SQUAWK_MODEL_DIR");
    if (!fromEnv.isEmpty())
        return isModelDirValid(fromEnv) ? fromEnv : QString();
    const QString folder = QString::fromLatin1(kNeuralModelFolder);
    const QString candidates[] = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/models/squawk/") + folder,
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/squawk-voices/") + folder,
        VoiceModelSync::hostedModelDir(),
    };
    for (const QString& dir : candidates) {
        if (isModelDirValid(dir))
            return dir;
    }
    return QString();
}

bool neuralHelperCheck(QString* reason)
{
    const QString helper = squawkHelperPath();
    if (!QFileInfo::exists(helper)) {
        if (reason)
            *reason = translate(QStringLiteral("speech helper not found at %1")).arg(helper);
        return false;
    }
    if (neuralVoiceModelDir().isEmpty()) {
        if (reason)
            *reason = translateUtf8(kNeuralModelMissingText);
        return false;
    }
    return true;
}

// Maps a rate of -10 to 10 onto a doubling scale: 0 gives 1.0, 10 gives 2.0, -10 gives 0.5 and 5
// about 1.41. A rate outside the range is clamped, so 25 also gives 2.0.
float neuralSpeedFactor(int rate)
{
    return float(std::pow(2.0, double(std::clamp(rate, -10, 10)) / 10.0));
}

namespace sqwk {
// Builds a 16-byte little-endian header of magic, type, id and payload length, followed by the
// payload: 5 payload bytes make a frame of 21. parseFrames() reads the same layout, so the two
// must change together.
QByteArray frame(int32_t type, int32_t id, const QByteArray& payload)
{
    QByteArray out(16, Qt::Uninitialized);
    qToLittleEndian<uint32_t>(kMagic, out.data());
    qToLittleEndian<int32_t>(type, out.data() + 4);
    qToLittleEndian<int32_t>(id, out.data() + 8);
    qToLittleEndian<uint32_t>(uint32_t(payload.size()), out.data() + 12);
    return out + payload;
}
} // namespace sqwk

NeuralTtsVoice::NeuralTtsVoice(QObject* parent) : TtsVoice(parent), drainTimer(new QTimer(this))
{
    drainTimer->setInterval(kNeuralDrainMs);
    connect(drainTimer, &QTimer::timeout, this, &NeuralTtsVoice::drainCheck);
    sinceLastFrame.start();
}

NeuralTtsVoice::~NeuralTtsVoice()
{
    // Set first, because the process may still report its exit during the teardown and
    // onHelperExited() must then do nothing.
    destroying = true;
    resetPlayback();
    if (process && process->state() == QProcess::Running) {
        sendFrame(sqwk::kQuit, 0, {});
        process->closeWriteChannel();
    }
    // Ended and reaped behind: a switch of voice never waits on it.
    retireHelperProcess(process, kNeuralQuitWaitMs);
    process = nullptr;
}

bool NeuralTtsVoice::isAvailable(QString* reason)
{
    if (isHeadlessAudioRun()) {
        if (reason)
            *reason = QString::fromUtf8(kHeadlessReason);
        return false;
    }
    // A remembered failure is never cleared in this code, so this object goes on refusing with the
    // same reason.
    if (failed) {
        if (reason)
            *reason = failReason;
        return false;
    }
    return neuralHelperCheck(reason);
}

// Restarts both time sources, so that silenceMs() counts from now whether or not a replacement
// clock is set.
void NeuralTtsVoice::restartSilence()
{
    sinceLastFrame.restart();
    if (silenceClock_)
        silenceOrigin_ = silenceClock_();
}

qint64 NeuralTtsVoice::silenceMs() const
{
    if (silenceClock_)
        return silenceClock_() - silenceOrigin_;
    return sinceLastFrame.isValid() ? sinceLastFrame.elapsed() : 0;
}

bool NeuralTtsVoice::underWine() const
{
    // A negative override leaves the answer to detection; 1 forces Wine and any other value from 0
    // up forces not Wine.
    return wineOverride_ >= 0 ? wineOverride_ == 1 : isRunningUnderWine();
}

// Returns true as soon as a helper is starting, long before it has reported ready. Requests are
// written at once and wait in the pipe while the model loads.
bool NeuralTtsVoice::ensureHelper(QString* reason)
{
    if (process && process->state() != QProcess::NotRunning)
        return true;
    if (!isAvailable(reason))
        return false;
    if (process)
        process->deleteLater();
    const QString modelDir = neuralVoiceModelDir();
    process = new QProcess(this);
    process->setProgram(squawkHelperPath());
    process->setArguments({QStringLiteral("--model-dir"), modelDir, QStringLiteral("--threads"), QStringLiteral("2")});
    // Each handler keeps the process it was made for and compares it with the current one, so late
    // signals of a replaced helper cannot touch the state of its successor.
    QProcess* helper = process;
    connect(helper, &QProcess::readyReadStandardOutput, this, [this, helper] {
        if (helper == process)
            onHelperOutput();
    });
    connect(helper, &QProcess::readyReadStandardError, this, [helper] {
        for (const QByteArray& line : helper->readAllStandardError().split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (!trimmed.isEmpty())
                logFormat(LogLevel::Info, "squawk-helper: {}", trimmed.toStdString());
        }
    });
    connect(helper, &QProcess::finished, this, [this, helper] {
        if (helper == process)
            onHelperExited();
    });
    // A process that fails to start never emits finished(), so this case needs its own way to the
    // exit handling.
    connect(helper, &QProcess::errorOccurred, this, [this, helper](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && helper == process)
            onHelperExited();
    });
    ready = false;
    // Half a frame left by the previous helper would put the new one's first header out of step.
    rxBuffer.clear();
    process->start(QIODevice::ReadWrite);
    restartSilence();
    logFormat(LogLevel::Info, "SquawkEngine: spawning speech helper ({})", modelDir.toStdString());
    return true;
}

void NeuralTtsVoice::sendFrame(int32_t type, int32_t id, const QByteArray& payload)
{
    if (process && process->state() != QProcess::NotRunning)
        process->write(sqwk::frame(type, id, payload));
}

// Queues one request, or for tier 0 first drops whatever is pending or playing. True means that
// the request was handed over, not that sound came out; the end is told by speechFinished().
bool NeuralTtsVoice::speak(const QString& text, int tier)
{
    QString why;
    if (!ensureHelper(&why)) {
        logFormat(LogLevel::Warn, "SquawkEngine: neural voice refused — {}", why.toStdString());
        return false;
    }
    if (tier == 0) {
        sendFrame(sqwk::kCancel, 0, {});
        // With 7 as the last id, frames up to 7 are ignored from here on and the new request gets
        // 8. The mark must be taken before the id is raised, or the new request would be cancelled
        // too.
        cancelledThrough = lastRequestId;
        inFlight = 0;
        requestTiers.clear();
        resetPlayback();
    }
    const int id = ++lastRequestId;
    requestTiers.insert(id, tier);
    const int32_t speaker = settingValue(QLatin1String(kSpeakerKey), 0).toInt();
    const float speed = neuralSpeedFactor(rate);
    // The speak payload is speaker, speed and tier at 4 bytes each, then the text in UTF-8.
    QByteArray payload(12, Qt::Uninitialized);
    qToLittleEndian<int32_t>(speaker, payload.data());
    qToLittleEndian<float>(speed, payload.data() + 4);
    qToLittleEndian<int32_t>(tier, payload.data() + 8);
    payload += text.toUtf8();
    sendFrame(sqwk::kSpeak, id, payload);
    ++inFlight;
    // The helper may have been idle for long; without a restart, poll() would count that idle time
    // against this request.
    restartSilence();
    return true;
}

// Cancels everything asked so far but keeps the helper running, so the next request needs no new
// model load. speechFinished() is not emitted here.
void NeuralTtsVoice::stop()
{
    sendFrame(sqwk::kCancel, 0, {});
    cancelledThrough = lastRequestId;
    inFlight = 0;
    requestTiers.clear();
    resetPlayback();
}

// Drops the sound at once, without letting it play out. Counters and tiers are left alone, so
// callers that abandon requests clear those themselves.
void NeuralTtsVoice::resetPlayback()
{
    if (streamOpen)
        SoundEngine::instance().closeSpeechStream();
    streamOpen = false;
    currentId = 0;
    effect.reset();
    drainTimer->stop();
}

void NeuralTtsVoice::onHelperOutput()
{
    if (!process)
        return;
    feedHelperOutput(process->readAllStandardOutput());
}

void NeuralTtsVoice::feedHelperOutput(const QByteArray& bytes)
{
    rxBuffer.append(bytes);
    // Any bytes count as a sign of life, even an incomplete frame.
    restartSilence();
    parseFrames();
}

// Handles every complete frame in the buffer and keeps the rest for the next read. With 40 bytes
// buffered and a first length of 12, one frame of 28 is consumed; the 12 bytes left are less than
// a header and stay.
void NeuralTtsVoice::parseFrames()
{
    qsizetype at = 0;
    while (rxBuffer.size() - at >= 16) {
        const char* header = rxBuffer.constData() + at;
        const uint32_t magic = qFromLittleEndian<uint32_t>(header);
        const int32_t type = qFromLittleEndian<int32_t>(header + 4);
        const int32_t id = qFromLittleEndian<int32_t>(header + 8);
        const uint32_t length = qFromLittleEndian<uint32_t>(header + 12);
        if (magic != sqwk::kMagic) {
            logMessage(LogLevel::Warn, "SquawkEngine: helper protocol desync — dropping the stream");
            // With a wrong magic the length cannot be believed either, so there is no next frame
            // boundary to skip to.
            rxBuffer.clear();
            return;
        }
        // Checked before waiting for the payload, or a garbage length would keep the buffer
        // growing for a frame that never completes.
        if (length > sqwk::kMaxPayload) {
            logMessage(LogLevel::Warn, "SquawkEngine: oversized helper frame — protocol desync, dropping the stream");
            rxBuffer.clear();
            return;
        }
        if (rxBuffer.size() - at - 16 < qsizetype(length))
            break;
        const QByteArray payload = rxBuffer.mid(at + 16, qsizetype(length));
        at += 16 + qsizetype(length);
        handleFrame(type, id, payload);
        if (destroying)
            return;
    }
    rxBuffer.remove(0, at);
}

void NeuralTtsVoice::handleFrame(int32_t type, int32_t id, const QByteArray& payload)
{
    switch (type) {
    case sqwk::kReady:
        ready = true;
        if (payload.size() >= 8)
            logFormat(LogLevel::Info, "SquawkEngine: neural voice ready ({} Hz, {} speakers)",
                      qFromLittleEndian<int32_t>(payload.constData()),
                      qFromLittleEndian<int32_t>(payload.constData() + 4));
        return;
    case sqwk::kBegin: {
        // The helper may have sent this before it read the cancel.
        if (id <= cancelledThrough)
            return;
        const int sampleRate = payload.size() >= 4 ? qFromLittleEndian<int32_t>(payload.constData())
                                                   : kNeuralBeginDefaultRate;
        // A request whose tier is no longer known is treated as tier 1.
        const int tier = requestTiers.value(id, 1);
        currentId = id;
        effect = std::make_unique<NeuralVoiceFx>(sampleRate, tier);
        lastBeginRate_ = sampleRate;
        lastBeginTier_ = tier;
        // When the stream cannot be opened, the samples are still processed but not pushed, and
        // the end frame then reports the finish without a drain.
        streamOpen = SoundEngine::instance().openSpeechStream(sampleRate, float(std::clamp(volume, 0, 100)) / 100.0f);
        return;
    }
    case sqwk::kPcm: {
        if (id != currentId || id <= cancelledThrough || !effect)
            return;
        // Four bytes make one sample and a remainder is dropped: 10 bytes give 2 samples. The
        // bytes are copied because a byte array promises no alignment for floats.
        const int count = int(payload.size() / 4);
        std::vector<float> samples(static_cast<std::size_t>(count));
        std::memcpy(samples.data(), payload.constData(), std::size_t(count) * 4);
        effect->process(samples.data(), count);
        if (collectPushed_)
            pushed_.append(QList<float>(samples.begin(), samples.end()));
        if (streamOpen)
            SoundEngine::instance().pushSpeechPcm(samples.data(), count);
        return;
    }
    case sqwk::kEnd:
        requestTiers.remove(id);
        if (id <= cancelledThrough)
            return;
        // Cancelling sets the count to 0, and the check keeps it from going negative.
        if (inFlight > 0)
            --inFlight;
        if (id == currentId) {
            currentId = 0;
            effect.reset();
            if (streamOpen) {
                // The last samples may still be waiting to be played, so the finish is reported by
                // drainCheck() once they are out.
                SoundEngine::instance().finishSpeechStream();
                drainTimer->start();
                return;
            }
            if (inFlight == 0)
                emit speechFinished();
            return;
        }
        // An end for a request that is not the current one, such as one that never began, must
        // still release the listener when nothing else is pending.
        if (inFlight == 0 && !streamOpen)
            emit speechFinished();
        return;
    case sqwk::kError:
        // Kept as the reason shown if the helper then exits with code 1 or 2; the error frame
        // alone ends no request.
        lastHelperError = QString::fromUtf8(payload);
        logFormat(LogLevel::Warn, "SquawkEngine: helper error — {}", lastHelperError.toStdString());
        return;
    default:
        return;
    }
}

// Closes the stream once its sound has played out and then reports the finish, unless more
// requests are pending. It runs from the timer and from poll(), and finding the stream already
// closed is harmless.
void NeuralTtsVoice::drainCheck()
{
    // Another request has begun, so its stream must not be closed between two of its chunks.
    if (currentId != 0) {
        if (!streamOpen)
            drainTimer->stop();
        return;
    }
    if (!streamOpen) {
        drainTimer->stop();
        return;
    }
    if (!SoundEngine::instance().closeSpeechStreamWhenPlayedOut())
        return;
    streamOpen = false;
    drainTimer->stop();
    if (inFlight == 0)
        emit speechFinished();
}

bool NeuralTtsVoice::isSpeaking() const
{
    if (inFlight > 0 || streamOpen)
        return true;
    return SoundEngine::instance().isSpeechActive();
}

void NeuralTtsVoice::poll()
{
    // The helper is gone while requests are still counted; they will get no end frame, so they are
    // given up here.
    if (inFlight > 0 && (!process || process->state() == QProcess::NotRunning)) {
        onHelperExited();
        drainCheck();
        return;
    }
    if (inFlight > 0 && process) {
        const qint64 silence = silenceMs();
        const bool wine = underWine();
        // Loading the model and synthesizing have separate limits, and loading under Wine has its
        // own. Silence is only judged while a request is in flight, so an idle helper is never
        // killed.
        const qint64 deadline = ready ? kReadyDeadlineMs : wine ? kWineLoadDeadlineMs : kLoadDeadlineMs;
        if (silence > deadline) {
            logFormat(LogLevel::Warn, "SquawkEngine: speech helper wedged ({} ms without a frame, {}) — killing it",
                      silence, ready ? "mid-synthesis" : "model never reported READY");
            // Gives the killed process a full new deadline to exit, instead of a kill at each
            // poll.
            restartSilence();
            process->kill();
        } else if (!ready && wine && silence > kLoadDeadlineMs) {
            static bool extensionLogged = false;
            if (!extensionLogged) {
                extensionLogged = true;
                logFormat(LogLevel::Info,
                          "SquawkEngine: speech helper still loading under Wine/CrossOver ({} ms silent) — READY "
                          "deadline extended to {} ms for Rosetta translation",
                          silence, kWineLoadDeadlineMs);
            }
        }
    }
    drainCheck();
}

void NeuralTtsVoice::onHelperExited()
{
    if (destroying)
        return;
    // Read before the process is let go below.
    const int code = process ? process->exitCode() : -1;
    resetPlayback();
    inFlight = 0;
    requestTiers.clear();
    ready = false;
    if (process) {
        // Deleted later because this can run inside one of the process's own signals.
        process->deleteLater();
        process = nullptr;
    }
    // Codes 1 and 2 count as a model that will not load, so no second try is made. After another
    // code the next speak() may start a helper once more; a second such exit disables the voice.
    if (code == 1 || code == 2) {
        failed = true;
        failReason = lastHelperError.isEmpty() ? QStringLiteral("speech helper could not load the voice model")
                                               : lastHelperError;
    } else if (crashCount == 0) {
        crashCount = 1;
    } else {
        failed = true;
        failReason = QStringLiteral("speech helper crashed twice — neural voice disabled for this session");
    }
    logFormat(LogLevel::Warn, "SquawkEngine: speech helper exited (code {}){}", code,
              failed ? " — remembered failure" : " — one respawn budgeted");
    // The dropped requests are reported as finished, so that a listener does not wait for them.
    emit speechFinished();
}

} // namespace veltrane
