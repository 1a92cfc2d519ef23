/*
 * Runs a language model in a separate helper process and exchanges framed messages with it over
 * its standard input and output. A request makes sure a helper is alive, starting one if needed,
 * and writes a frame under a fresh id; the replies are cut out of the byte stream and leave as
 * signals, with partial and final text carrying that id. The model file's path is shared by all
 * engines behind a mutex and refreshed on a worker thread. A helper that reports its model as
 * unloadable is not started again until restart clears that state.
 */
#include "voice/LlmEngine.h"

#include "services/SettingsBehind.h"
#include "audio/SoundEngine.h"
#include "services/HelperProcessReaper.h"
#include "services/Logger.h"
#include "voice/LlmModelSync.h"
#include "voice/TtsVoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QThreadPool>
#include <QtEndian>

#include <string>

namespace veltrane {
namespace {

constexpr char kLlmHeadlessReason[] = "headless/harness run — LLM helper not spawned";
constexpr char kLlmHelperMissingReason[] = "LLM helper not found at %1";
constexpr char kLlmModelMissingReason[] =
    "LLM model (.gguf) not found under <exe>/models/llm — provision it (scripts/dorizar/fetch-llm-model.ps1) or set "
    "voice/llm_model_path";
constexpr char kLlmModelFailedReason[] = "LLM model failed to load";
constexpr char kLlmFailedToStartReason[] = "LLM helper failed to start";
constexpr char kLlmExitedReason[] = "LLM helper exited (code %1)";
// The exit code by which the helper says the model cannot be loaded; onHelperFinished and
// ensureHelper turn it into a lasting refusal.
constexpr int kLlmModelFailedExitCode = 2;
constexpr int kLlmHelperWaitMs = 500;

std::string llmLogText(const QString& text)
{
    return text.toStdString();
}

// The first model file of a folder: "*.gguf" by name, temporary ".tmp-" names skipped.
QString firstGgufInFolder(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    const QString name = firstGgufIn(
        dir.entryList({QStringLiteral("*.gguf")}, QDir::Files | QDir::Hidden, QDir::Name));
    return name.isEmpty() ? QString() : dir.absoluteFilePath(name);
}

// The model file found by the last look, shared by every engine of the run: the folders are
// listed on a worker, never on the GUI thread at a request.
struct KnownModel {
    QMutex mutex;
    QString path;
    // Tells "looked and found nothing" from "never looked", since the path is empty in both cases.
    bool known = false;
    // Numbers the background looks in the order they were asked for.
    quint64 looksStarted = 0;
    // The number of the look whose answer is stored; 0 until a background look has landed.
    quint64 lookKept = 0;
};

KnownModel& knownModel()
{
    static KnownModel model;
    return model;
}

// The model named by the environment, then by the setting, then the bundled folder's, then the hosted one's.
QString findModel(const QString& fromEnv, const QString& fromSetting)
{
    // A path from the environment is final: if its file is missing, no model is found and the
    // other places are not tried. A setting whose file is missing is passed over instead.
    if (!fromEnv.isEmpty())
        return QFileInfo::exists(fromEnv) ? fromEnv : QString();
    if (!fromSetting.isEmpty() && QFileInfo::exists(fromSetting))
        return fromSetting;
    const QString bundled = firstGgufInFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/models/llm"));
    if (!bundled.isEmpty())
        return bundled;
    return firstGgufInFolder(LlmModelSync::hostedDir());
}

// Writes the text's UTF-8 byte count as four little-endian bytes, then the bytes: "hé" has a count
// of 3, not 2. Empty text still writes its zero count, so the blobs that follow keep their places.
void appendSllmBlob(QByteArray& payload, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    char count[4];
    qToLittleEndian<qint32>(qint32(bytes.size()), count);
    payload.append(count, 4);
    payload.append(bytes);
}

// Four 32-bit little-endian fields: magic at 0, type at 4, id at 8 and payload length at 12. The
// length leaves out the header itself, and takeHelperBytes reads the same layout back.
QByteArray sllmHeader(int type, uint id, qsizetype length)
{
    QByteArray header(kSllmHeaderBytes, Qt::Uninitialized);
    qToLittleEndian<quint32>(kSllmMagic, header.data());
    qToLittleEndian<qint32>(qint32(type), header.data() + 4);
    qToLittleEndian<quint32>(quint32(id), header.data() + 8);
    qToLittleEndian<quint32>(quint32(length), header.data() + 12);
    return header;
}

} // namespace

QString llmHelperPath()
{
    return helperExePath(QLatin1String(kLlmHelperName));
}

// Takes the names in the order given and skips any that begins with a dot: ".tmp-a.gguf" followed
// by "b.gguf" gives "b.gguf".
QString firstGgufIn(const QStringList& names)
{
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1Char('.')))
            return name;
    }
    return {};
}

LlmEngine::LlmEngine(QObject* parent) : QObject(parent)
{
    // Starts the disk look early, so that the path is likely to be known when the first request
    // comes.
    refreshModelPath();
}

LlmEngine::~LlmEngine()
{
    if (!helper_)
        return;
    // The engine is going away: nothing may be reported to it any more.
    disconnect(helper_, nullptr, this, nullptr);
    // Quit is sent just once: after shutdown the write channel is already closed.
    if (helper_->state() == QProcess::Running && !quitSent_) {
        sendFrame(SllmQuit, 0, {});
        helper_->closeWriteChannel();
    }
    // Ended and reaped behind: a switch of voice or the assistant's stop never waits on it.
    retireHelperProcess(helper_.data(), kLlmHelperWaitMs);
}

// Checks, in order, for a headless run, the helper program and a known model, and stops at the
// first that fails. The reason pointer may be null.
bool LlmEngine::isAvailable(QString* reason)
{
    auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (isHeadlessAudioRun())
        return refuse(QString::fromUtf8(kLlmHeadlessReason));
    const QString helper = llmHelperPath();
    if (!QFileInfo::exists(helper))
        return refuse(QString::fromUtf8(kLlmHelperMissingReason).arg(helper));
    // The look started here ends later, so this call is still refused even if the file is now in
    // place.
    if (knownModelPath().isEmpty()) {
        // A model put in place since is found by the next request.
        refreshModelPath();
        return refuse(QString::fromUtf8(kLlmModelMissingReason));
    }
    return true;
}

// Looks at the disk on the calling thread and neither reads nor updates the shared answer.
QString LlmEngine::modelPath()
{
    return findModel(qEnvironmentVariable(kLlmModelEnv), settingValue(QLatin1String(kLlmModelPathKey)).toString());
}

QString LlmEngine::knownModelPath()
{
    KnownModel& model = knownModel();
    {
        QMutexLocker lock(&model.mutex);
        if (model.known)
            return model.path;
    }
    // Asked before any look has landed: this one look is made here.
    const QString found = modelPath();
    // The disk was read without the lock, so a worker may have stored its answer meanwhile; that
    // one is kept. lookKept is not touched, so a background look can still replace what is stored
    // here.
    QMutexLocker lock(&model.mutex);
    if (!model.known) {
        model.path = found;
        model.known = true;
    }
    return model.path;
}

// Looks for the model on a worker and then runs done on the application's thread, provided context
// is still alive; with a null context done is not run. The answer is stored first, so done already
// sees it.
void LlmEngine::refreshModelPath(QObject* context, std::function<void()> done)
{
    KnownModel& model = knownModel();
    quint64 look = 0;
    {
        QMutexLocker lock(&model.mutex);
        // The ticket orders the looks: if 1 and 2 are started and 2 lands first, lookKept becomes
        // 2 and the answer of 1 is dropped.
        look = ++model.looksStarted;
    }
    // The environment and the setting are read here; the worker only looks at the disk.
    const QString fromEnv = qEnvironmentVariable(kLlmModelEnv);
    const QString fromSetting = settingValue(QLatin1String(kLlmModelPathKey)).toString();
    QThreadPool::globalInstance()->start([look, fromEnv, fromSetting, context = QPointer<QObject>(context),
                                          done = std::move(done)]() mutable {
        const QString found = findModel(fromEnv, fromSetting);
        {
            KnownModel& known = knownModel();
            QMutexLocker lock(&known.mutex);
            // A look started later may have landed first: its answer stands.
            if (look > known.lookKept) {
                known.path = found;
                known.known = true;
                known.lookKept = look;
            }
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!done || !app)
            return;
        // The guard is read on the application's thread, where its object lives.
        QMetaObject::invokeMethod(app, [context, done = std::move(done)] {
            if (context)
                done();
        }, Qt::QueuedConnection);
    });
}

bool LlmEngine::helperStartingOrRunning() const
{
    return helper_ && helper_->state() != QProcess::NotRunning;
}

// True means that a helper is alive or starting, not that its model has loaded; ready_ tells that.
// When it returns false, the reason is filled in if a pointer was given.
bool LlmEngine::ensureHelper(QString* reason)
{
    if (helperStartingOrRunning() && ready_)
        return true;
    // Without this, each request would start another helper that fails on the same model. restart
    // lifts it.
    if (modelFailed_) {
        if (reason)
            *reason = failureReason_;
        return false;
    }
    if (!isAvailable(reason))
        return false;
    if (helperStartingOrRunning())
        return true;  // starting or still loading: left alone

    // The old process has ended. It is deleted later, not at once, because this call may come from
    // a slot running inside one of its own signals.
    if (helper_) {
        disconnect(helper_, nullptr, this, nullptr);
        helper_->deleteLater();
    }
    const QString model = knownModelPath();
    auto* process = new QProcess(this);
    helper_ = process;
    process->setProgram(llmHelperPath());
    process->setArguments({QStringLiteral("--model"), model, QStringLiteral("--ctx"), QStringLiteral("4096")});
    // Connected before the start, since a failure can be reported from within start itself.
    connect(process, &QProcess::readyReadStandardOutput, this, &LlmEngine::onHelperOutput);
    connect(process, &QProcess::readyReadStandardError, this, &LlmEngine::onHelperErrorOutput);
    connect(process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        onHelperFinished(exitCode, status == QProcess::NormalExit, false);
    });
    // Qt sends no finished signal for a process that failed to start, so that case is reported
    // here. Other errors are left out, as a crash also brings finished and would be reported
    // twice.
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onHelperFinished(-1, false, true);
    });
    ready_ = false;
    quitSent_ = false;
    // Half a frame left by the previous helper would put the new one's output out of step.
    clearStream();
    process->start(QIODevice::ReadWrite);
    logFormat(LogLevel::Info, "LlmEngine: spawning LLM helper ({})", llmLogText(model));
    // A listener told of the failure may have replaced helper_ already, hence the comparison with
    // the process started here.
    if (helper_ != process || process->state() == QProcess::NotRunning) {
        // The start failed at once (and was reported): nothing will answer this request.
        if (reason)
            *reason = QString::fromUtf8(kLlmFailedToStartReason);
        return false;
    }
    return true;
}

// Starts the helper ahead of the first request and returns without waiting for the model to load.
void LlmEngine::warmUp()
{
    if (helperStartingOrRunning())
        return;
    QString reason;
    if (ensureHelper(&reason))
        logFormat(LogLevel::Info, "LlmEngine: warmUp — loading model in background");
    else
        logFormat(LogLevel::Info, "LlmEngine: warmUp skipped ({})", llmLogText(reason));
}

// Returns the id that the partial and final texts will carry, or 0 when refused. The payload is
// always three blobs in the order system, user, grammar, with an empty grammar sent as an empty
// blob.
uint LlmEngine::generate(const QString& system, const QString& user, const QString& grammar)
{
    QString reason;
    if (!ensureHelper(&reason)) {
        logFormat(LogLevel::Warn, "LlmEngine: generate refused — {}", llmLogText(reason));
        return 0;
    }
    QByteArray payload;
    appendSllmBlob(payload, system);
    appendSllmBlob(payload, user);
    appendSllmBlob(payload, grammar);
    // 0 means refused, so the counter skips it when it wraps.
    if (++lastId_ == 0)
        ++lastId_;
    sendFrame(SllmGenerate, lastId_, payload);
    return lastId_;
}

// Does nothing when no helper is alive. Header and payload are written one right after the other,
// so frames cannot interleave.
void LlmEngine::sendFrame(int type, uint id, const QByteArray& payload)
{
    if (!helperStartingOrRunning())
        return;
    helper_->write(sllmHeader(type, id, payload.size()));
    if (!payload.isEmpty())
        helper_->write(payload);
}

// Asks the helper to quit and returns at once; its end arrives later through onHelperFinished.
void LlmEngine::shutdown()
{
    if (!helper_ || helper_->state() != QProcess::Running)
        return;
    sendFrame(SllmQuit, 0, {});
    helper_->closeWriteChannel();
    quitSent_ = true;
}

// Drops the current helper and forgets a model failure, so the next request may try again. Its
// signals are cut before the kill, so no failed signal comes from it for a turn still under way.
void LlmEngine::restart()
{
    modelFailed_ = false;
    failureReason_.clear();
    ready_ = false;
    clearStream();
    if (helper_) {
        // The wedged helper is killed and reaped behind; the next request starts a new one.
        disconnect(helper_, nullptr, this, nullptr);
        helper_->kill();
        retireHelperProcess(helper_.data(), 0);
        helper_ = nullptr;
    }
    logFormat(LogLevel::Info, "LlmEngine: helper restarted after a wedged turn");
}

// Forgets buffered bytes and half-decoded text. The new generation number tells a takeHelperBytes
// loop further up the stack that its buffer and offset no longer apply.
void LlmEngine::clearStream()
{
    received_.clear();
    partialDecoders_.clear();
    ++streamGeneration_;
}

void LlmEngine::onHelperOutput()
{
    if (helper_)
        takeHelperBytes(helper_->readAllStandardOutput());
}

// Output arrives in pieces of any size, so bytes are gathered until a frame is whole: with 10 of
// 40 payload bytes in hand the loop stops and keeps them for the next call. Several frames in one
// piece are handled in order.
void LlmEngine::takeHelperBytes(const QByteArray& bytes)
{
    received_.append(bytes);
    // A slot that spins the event loop must not parse the same bytes twice.
    if (readingOutput_)
        return;
    readingOutput_ = true;
    const quint64 generation = streamGeneration_;
    qsizetype offset = 0;
    while (received_.size() - offset >= kSllmHeaderBytes) {
        const char* header = received_.constData() + offset;
        const quint32 magic = qFromLittleEndian<quint32>(header);
        const qint32 type = qFromLittleEndian<qint32>(header + 4);
        const quint32 id = qFromLittleEndian<quint32>(header + 8);
        const quint32 length = qFromLittleEndian<quint32>(header + 12);
        // After a bad header there is no telling where the next frame begins, so the helper is
        // killed instead of searching on. Its exit is then reported by onHelperFinished.
        if (magic != kSllmMagic || length > kSllmMaxPayload) {
            logFormat(LogLevel::Warn, "LlmEngine: bad/oversized frame — resetting");
            clearStream();
            if (helper_)
                helper_->kill();
            readingOutput_ = false;
            return;
        }
        if (received_.size() - offset < kSllmHeaderBytes + qsizetype(length))
            break;
        // A copy, because a listener may cause more bytes to be appended to the buffer while this
        // frame is handled.
        const QByteArray payload = received_.mid(offset + kSllmHeaderBytes, length);
        offset += kSllmHeaderBytes + qsizetype(length);
        handleFrame(type, id, payload);
        if (generation != streamGeneration_) {
            // A listener restarted the helper: what was buffered belonged to the old one.
            readingOutput_ = false;
            return;
        }
    }
    // Handled frames are cut off in one go; what stays is the start of the next frame, or nothing.
    received_.remove(0, offset);
    readingOutput_ = false;
}

void LlmEngine::handleFrame(qint32 type, quint32 id, const QByteArray& payload)
{
    switch (type) {
    case SllmReady:
        ready_ = true;
        logFormat(LogLevel::Info, "LlmEngine: helper READY");
        emit ready();
        break;
    case SllmPartial: {
        // A character may be split between two frames, so each id keeps its own decoder: "é" sent
        // as C3 and then A9 gives nothing at first and the letter with the second frame.
        auto decoder = partialDecoders_.try_emplace(id, QStringDecoder::Utf8).first;
        const QString text = decoder->second.decode(payload);
        emit partial(id, text);
        break;
    }
    case SllmFinal:
        // The final text is decoded on its own from its whole payload, so the decoder for this id
        // is no longer needed.
        partialDecoders_.erase(id);
        emit finalText(id, QString::fromUtf8(payload));
        break;
    case SllmError: {
        const QString text = QString::fromUtf8(payload);
        logFormat(LogLevel::Warn, "LlmEngine: helper error — {}", llmLogText(text));
        emit failed(text);
        break;
    }
    // A frame of an unknown type is ignored; its length has already been skipped, so the stream
    // stays in step.
    default:
        break;
    }
}

void LlmEngine::onHelperErrorOutput()
{
    if (!helper_)
        return;
    const QList<QByteArray> lines = helper_->readAllStandardError().split('\n');
    for (const QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            logFormat(LogLevel::Info, "llm-helper: {}", trimmed.toStdString());
    }
}

// Handles both a helper that ended and one that never started; in the second case the exit code is
// a filler and stays out of the reason.
void LlmEngine::onHelperFinished(int exitCode, bool normalExit, bool failedToStart)
{
    const QString reason = failedToStart ? QString::fromUtf8(kLlmFailedToStartReason)
                                         : QString::fromUtf8(kLlmExitedReason).arg(exitCode);
    ready_ = false;
    partialDecoders_.clear();
    // A crash carries no exit code: only a normal exit with 2 says the model cannot load.
    if (normalExit && exitCode == kLlmModelFailedExitCode) {
        // With exit code 2, listeners hear "LLM helper exited (code 2)" now, and later requests
        // are refused with the model failure text.
        modelFailed_ = true;
        failureReason_ = QString::fromUtf8(kLlmModelFailedReason);
    }
    if (!modelFailed_)
        logFormat(LogLevel::Info, "LlmEngine: {}", llmLogText(reason));
    // Sent last, so a listener that makes a new request from its slot meets the updated state.
    emit failed(reason);
}

} // namespace veltrane
