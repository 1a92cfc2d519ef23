/*
 * Streams speech to a helper process as framed messages and turns its replies into transcript
 * signals. beginUtterance starts the helper if needed and takes a new id, pushPcm sends audio
 * under that id, and endUtterance closes it. Replies come back through readFrames, which drops
 * transcripts whose id is no longer current. An ERROR frame makes ensureHelper refuse from then
 * on, while a plain exit lets the next request start a new process. Hot words are passed only as
 * start arguments, so a new list has no effect on a helper already running.
 */
#include "voice/AsrEngine.h"

#include "services/SettingsBehind.h"
#include "audio/SoundEngine.h"
#include "services/HelperProcessReaper.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "ui/Translate.h"
#include "voice/AsrModelSync.h"
#include "voice/HelperPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <cstring>

namespace veltrane {

namespace {

constexpr char kAsrHotwordsFileName[] = "/asr-hotwords.txt";
constexpr char kAsrHotwordsScore[] = "2.0";
constexpr int kAsrQuitWaitMs = 300;

bool asrUsableModelDir(const QString& dir)
{
    return AsrModelSync::isValidModelDir(dir);
}

} // namespace

QString asrHelperPath()
{
    return helperExePath(QString::fromLatin1(kAsrHelperName));
}

int asrHelperThreads(int logicalProcessors)
{
    // Half the logical processors, kept between 2 and 6: 4 gives 2, 8 gives 4 and 16 gives 6. A
    // count of 1 halves to 0 and still gives 2.
    const int half = std::min(logicalProcessors / 2, 6);
    return half < 3 ? 2 : half;
}

AsrEngine::AsrEngine(QObject* parent) : QObject(parent) {}

AsrEngine::~AsrEngine()
{
    if (!process)
        return;
    // The engine is going: the helper's end is no news to anyone.
    process->disconnect(this);
    if (process->state() == QProcess::Running) {
        sendFrame(SasrFrameType::Quit, 0, {});
        // The channel closes only after the pending bytes are written, so the Quit frame still
        // goes out.
        process->closeWriteChannel();
    }
    // Ended and reaped behind: a switch of voice never waits on it.
    retireHelperProcess(process, kAsrQuitWaitMs);
    process = nullptr;
}

QString AsrEngine::modelDir()
{
    // The environment variable wins outright: when it names an unusable folder the answer is
    // empty, with no fall back to the places below. Without it the order is the chosen setting,
    // the folder beside the program, then the synced model.
    const QString forced = qEnvironmentVariable("VELTRANE_ASR_MODEL_DIR");
    if (!forced.isEmpty())
        return asrUsableModelDir(forced) ? forced : QString();
    const QString chosen = settingValue(QLatin1String(kAsrModelDirKey)).toString();
    if (asrUsableModelDir(chosen))
        return chosen;
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1String("/models/asr/")
                           + QLatin1String(kAsrDefaultModelDirName);
    if (asrUsableModelDir(beside))
        return beside;
    const QString hosted = AsrModelSync::hostedModelPath();
    if (asrUsableModelDir(hosted))
        return hosted;
    return {};
}

// Gives the first obstacle found, with the headless check ahead of any file lookup. The reason may
// be null and is left untouched when the answer is true.
bool AsrEngine::isAvailable(QString* reason)
{
    QString why;
    if (isHeadlessAudioRun())
        why = translate(QStringLiteral("headless/harness run — ASR helper never spawned"));
    else if (!QFileInfo(asrHelperPath()).isFile())
        why = translate(QStringLiteral("ASR helper not found at %1")).arg(asrHelperPath());
    else if (modelDir().isEmpty())
        why = translate(QStringLiteral("ASR model not found (it syncs at startup; run scripts/dorizar/fetch-asr-model.ps1 or "
                                       "set voice/asr_model_dir)"));
    if (why.isEmpty())
        return true;
    if (reason)
        *reason = why;
    return false;
}

bool AsrEngine::ensureHelper(QString* reason)
{
    // Counted before any check, so refused requests count too.
    ++helperRequests;
    // A helper that reported ERROR is refused even while it still runs.
    if (failed_) {
        if (reason)
            *reason = failReason;
        return false;
    }
    if (process && process->state() != QProcess::NotRunning && ready)
        return true;
    QString why;
    if (!isAvailable(&why)) {
        if (reason)
            *reason = why;
        return false;
    }
    if (!process || process->state() == QProcess::NotRunning) {
        // The ended process is disconnected so that nothing late from it reaches the new one. It
        // is deleted later, not here, because a handler of failed may call back into this method
        // while that process is still emitting finished.
        if (process) {
            process->disconnect(this);
            process->deleteLater();
        }
        process = new QProcess(this);
        const QString model = modelDir();
        // An argument list: the folder and file paths never pass through a shell.
        QStringList arguments{QStringLiteral("--model-dir"), model, QStringLiteral("--threads"),
                              QString::number(asrHelperThreads(QThread::idealThreadCount()))};
        if (!hotwordsFile_.isEmpty())
            arguments << QStringLiteral("--hotwords-file") << hotwordsFile_ << QStringLiteral("--hotwords-score")
                      << QString::fromLatin1(kAsrHotwordsScore);
        else if (!hotwords_.isEmpty())
            logMessage(LogLevel::Info, "AsrEngine: the hot words are not written yet; the helper starts without them");
        connect(process, &QProcess::readyReadStandardOutput, this, &AsrEngine::readFrames);
        connect(process, &QProcess::readyReadStandardError, this, &AsrEngine::logHelperStderr);
        connect(process, &QProcess::finished, this, [this] { onHelperEnded(false); });
        // Other errors are followed by finished.
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                onHelperEnded(true);
        });
        // Readiness and any half frame belong to the former helper; bytes left over from it would
        // shift the framing of the new stream.
        ready = false;
        readBuffer.clear();
        process->start(asrHelperPath(), arguments, QIODevice::ReadWrite);
        logFormat(LogLevel::Info, "AsrEngine: spawning ASR helper ({})", model.toStdString());
    }
    // True means that a helper is running or starting, not that it has sent Ready. A failure to
    // start is reported later, through onHelperEnded.
    return true;
}

void AsrEngine::sendFrame(SasrFrameType type, int id, const QByteArray& payload)
{
    // Without a live process the frame is dropped silently, so audio pushed after the helper has
    // ended is lost.
    if (!process || process->state() == QProcess::NotRunning)
        return;
    // The header is the magic at offset 0, then type at 4, id at 8 and payload length at 12, all
    // little-endian whatever the host. A payload of 640 bytes for utterance 3 has 3 at offset 8
    // and 640 at offset 12.
    QByteArray header(kSasrHeaderBytes, '\0');
    std::memcpy(header.data(), kSasrMagic, 4);
    qToLittleEndian<qint32>(qint32(type), header.data() + 4);
    qToLittleEndian<qint32>(qint32(id), header.data() + 8);
    qToLittleEndian<quint32>(quint32(payload.size()), header.data() + 12);
    process->write(header);
    if (!payload.isEmpty())
        process->write(payload);
}

bool AsrEngine::beginUtterance()
{
    QString reason;
    if (!ensureHelper(&reason)) {
        logFormat(LogLevel::Warn, "AsrEngine: local STT refused — {}", reason.toStdString());
        return false;
    }
    // Makes replies to the former utterance stale: if 5 still awaits its final text, 6 becomes
    // current and the final of 5 is dropped.
    ++utteranceId;
    utteranceOpen = true;
    return true;
}

void AsrEngine::pushPcm(const QByteArray& floatPcm)
{
    if (!utteranceOpen || floatPcm.isEmpty())
        return;
    sendFrame(SasrFrameType::Pcm, utteranceId, floatPcm);
}

void AsrEngine::endUtterance()
{
    if (!utteranceOpen)
        return;
    // A second call then sends nothing. The id stays as it is, so the final text that follows End
    // still matches.
    utteranceOpen = false;
    sendFrame(SasrFrameType::End, utteranceId, {});
}

void AsrEngine::readFrames()
{
    if (!process)
        return;
    // A read can bring part of a frame or several at once, so the buffer keeps the remainder
    // between calls and the loop takes out every complete frame.
    readBuffer.append(process->readAllStandardOutput());
    while (readBuffer.size() >= kSasrHeaderBytes) {
        const char* head = readBuffer.constData();
        const qint32 type = qFromLittleEndian<qint32>(head + 4);
        const qint32 id = qFromLittleEndian<qint32>(head + 8);
        const quint32 length = qFromLittleEndian<quint32>(head + 12);
        // Checked before waiting for the payload, since a corrupt length could leave the buffer
        // waiting for bytes that never come. The next frame boundary cannot be found after that,
        // so the helper is killed, and its finished signal brings onHelperEnded.
        if (std::memcmp(head, kSasrMagic, 4) != 0 || length > kSasrMaxPayload) {
            logFormat(LogLevel::Warn, "AsrEngine: bad/oversized frame from helper — resetting");
            readBuffer.clear();
            process->kill();
            return;
        }
        // The header stays in the buffer and is parsed again when more bytes arrive.
        if (readBuffer.size() < kSasrHeaderBytes + qsizetype(length))
            return;
        const QByteArray payload = readBuffer.mid(kSasrHeaderBytes, qsizetype(length));
        // Removed before the signals go out, because a handler may start a new helper, which
        // clears this buffer; the payload is a copy and outlives that.
        readBuffer.remove(0, kSasrHeaderBytes + qsizetype(length));
        switch (SasrFrameType(type)) {
        case SasrFrameType::Ready:
            ready = true;
            logFormat(LogLevel::Info, "AsrEngine: helper READY");
            break;
        case SasrFrameType::Partial:
            if (id == utteranceId)
                emit partialTranscript(QString::fromUtf8(payload));
            break;
        case SasrFrameType::Final:
            if (id == utteranceId)
                emit finalTranscript(QString::fromUtf8(payload));
            else
                logFormat(LogLevel::Info, "AsrEngine: dropping stale FINAL (id {} != current {})", id, utteranceId);
            break;
        case SasrFrameType::Error: {
            const QString text = QString::fromUtf8(payload);
            logFormat(LogLevel::Warn, "AsrEngine: helper error — {}", text.toStdString());
            // Set before the signal, so a handler that begins a new utterance at once is already
            // refused.
            failed_ = true;
            failReason = text;
            emit failed(text);
            break;
        }
        default:
            break;  // other types are consumed unread
        }
        // A handler may have ended the helper.
        if (!process)
            return;
    }
}

void AsrEngine::onHelperEnded(bool failedToStart)
{
    // A helper that never ran has no exit code to report.
    const QString reason = !process || failedToStart
                               ? QStringLiteral("ASR helper failed to start")
                               : QStringLiteral("ASR helper exited (code %1)").arg(process->exitCode());
    // Cleared before the signal, so a handler can begin again at once. failed_ is left alone: an
    // exit by itself does not block a restart.
    ready = false;
    utteranceOpen = false;
    if (!failed_)
        logFormat(LogLevel::Info, "AsrEngine: {}", reason.toStdString());
    // Goes out after an ERROR frame as well, so a listener can hear of the error first and of the
    // exit later.
    emit failed(reason);
}

void AsrEngine::logHelperStderr()
{
    if (!process)
        return;
    const QList<QByteArray> lines = process->readAllStandardError().split('\n');
    for (const QByteArray& line : lines) {
        // Trimming takes off the carriage return of Windows line ends, and the empty piece after
        // the last newline is skipped.
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            logFormat(LogLevel::Info, "asr-helper: {}", trimmed.toStdString());
    }
}

void AsrEngine::setHotwords(const QStringList& words)
{
    hotwords_ = words;
    // Emptied at once, so a helper started before the new file is written does not get the path
    // meant for the former list.
    hotwordsFile_.clear();
    // Raised before the early return, so an empty list also cancels a write still under way. If
    // list 1 is finished after list 2 was set, its serial no longer matches and its path is
    // ignored.
    const int serial = ++hotwordsSerial_;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (words.isEmpty() || dir.isEmpty())
        return;
    const QString path = dir + QLatin1String(kAsrHotwordsFileName);
    const QByteArray bytes = (words.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // The first function works on copies and touches no member, so it can run off this object's
    // thread; only the second changes the engine.
    runOnPool(
        this,
        [dir, path, bytes] {
            // Scratch, written again for every new list and passed to the helper only when
            // whole: no sync to disk.
            QDir().mkpath(dir);
            QFile file(path);
            // A failed open, a short write or a failed flush gives an empty path, and the helper
            // then starts without hot words.
            const bool whole = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                               file.write(bytes) == bytes.size() && file.flush();
            return whole ? path : QString();
        },
        [this, serial](const QString& written) {
            if (serial == hotwordsSerial_)
                hotwordsFile_ = written;
        });
}

} // namespace veltrane
