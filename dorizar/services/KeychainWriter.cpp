#include "services/KeychainWriter.h"

#include "services/CredentialStore.h"
#include "services/GuiThreadWork.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <utility>

namespace veltrane {
namespace {

void settleWriterJob(const QString& name, KeychainOperation kind, const QString& value, const KeychainResult& job)
{
    if (kind == KeychainOperation::Delete)
        credential_detail::settleKeychainDelete(name, job);
    else
        credential_detail::settleKeychainWrite(name, value, job);
}

KeychainResult unansweredAtShutdown(const QString& name)
{
    logFormat(LogLevel::Warn, "keychain: job for '{}' unanswered at shutdown — treating as error, fallback store takes over",
              name.toStdString());
    return KeychainResult{kKeychainOtherError, QStringLiteral("keychain job unanswered at shutdown"), {}};
}

} // namespace

KeychainWriter::KeychainWriter(QObject* parent) : QObject(parent)
{
    // The window is going away: a short wait with input held back is better than a lost token.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { finish(credential_detail::keychainJobTimeoutMs()); });
}

KeychainWriter::~KeychainWriter()
{
    settleUnanswered();
}

void KeychainWriter::write(const QString& name, const QString& value)
{
    enqueue(name, Operation{KeychainOperation::Write, value});
}

void KeychainWriter::remove(const QString& name)
{
    enqueue(name, Operation{KeychainOperation::Delete, {}});
}

void KeychainWriter::enqueue(const QString& name, Operation operation)
{
    Entry& entry = entries_[name];
    entry.waiting = std::move(operation);
    if (!entry.running)
        startNext(name);
}

void KeychainWriter::startNext(const QString& name)
{
    Entry& entry = entries_.at(name);
    entry.running = std::exchange(entry.waiting, std::nullopt);
    entry.job = ++lastJob_;
    const uint64_t job = entry.job;
    const Operation operation = *entry.running;

    const int timeoutMs = credential_detail::keychainJobTimeoutMs();
    QTimer::singleShot(timeoutMs, Qt::PreciseTimer, this, [this, name, job, timeoutMs] {
        if (isRunning(name, job))
            onAnswered(name, job, credential_detail::timedOutKeychainJob(name, timeoutMs));
    });
    // A backend may answer before start returns, which can end `entry`: nothing of it is
    // used after this call.
    keychainBackend().start(operation.kind, QString::fromLatin1(kKeychainService), name, operation.value,
                            [self = QPointer<KeychainWriter>(this), name, job](const KeychainResult& result) {
                                if (self)
                                    self->onAnswered(name, job, result);
                            });
}

bool KeychainWriter::isRunning(const QString& name, uint64_t job) const
{
    const auto found = entries_.find(name);
    return found != entries_.end() && found->second.running && found->second.job == job;
}

void KeychainWriter::onAnswered(const QString& name, uint64_t job, const KeychainResult& result)
{
    // A job that timed out may still answer; its operation has been settled already.
    if (!isRunning(name, job))
        return;
    Entry& entry = entries_.at(name);
    const Operation operation = *std::exchange(entry.running, std::nullopt);
    settle(name, operation, result);
    if (entry.waiting) {
        startNext(name);
        return;
    }
    entries_.erase(name);
    emitDrainedWhenIdle();
}

// The fallback file is written and synced when the keychain failed, and cleaned on every
// delete: that is disk work, done by the file thread. A kept write needs no file.
void KeychainWriter::settle(const QString& name, const Operation& operation, const KeychainResult& result)
{
    if (operation.kind == KeychainOperation::Write && !credential_detail::keychainWriteNeedsFallback(result)) {
        settleWriterJob(name, operation.kind, operation.value, result);
        return;
    }
    ++fileWorkPending_;
    credential_detail::fallbackFileThread().start([this, name, operation, result] {
        settleWriterJob(name, operation.kind, operation.value, result);
        if (--fileWorkPending_ == 0)
            QMetaObject::invokeMethod(this, &KeychainWriter::emitDrainedWhenIdle, Qt::QueuedConnection);
    });
}

void KeychainWriter::emitDrainedWhenIdle()
{
    if (isIdle())
        emit drained();
}

void KeychainWriter::finish(int timeoutMs)
{
    if (isIdle())
        return;
    QEventLoop loop;
    connect(this, &KeychainWriter::drained, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // Only the keychain's answers are awaited: a click now would act on a closing window.
    const InputShutOut shutOut;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    settleUnanswered();
}

// Only the newest operation of a name matters now: an older one behind it was superseded.
// What the file thread holds lands first, so the newest stays.
void KeychainWriter::settleUnanswered()
{
    credential_detail::fallbackFileThread().waitForDone();
    for (const auto& [name, entry] : std::exchange(entries_, {})) {
        const Operation& last = entry.waiting ? *entry.waiting : *entry.running;
        settleWriterJob(name, last.kind, last.value, unansweredAtShutdown(name));
    }
}

} // namespace veltrane
