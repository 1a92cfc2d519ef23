#include "services/CredentialStore.h"

#include "services/GuiThreadWork.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

namespace veltrane {
namespace {

std::atomic<int> keychainTimeoutMs{kDefaultKeychainTimeoutMs};
std::optional<bool> wineOverride;

constexpr char kSelfTestName[] = "__authfallback_selftest";
constexpr char kSelfTestProbe[] = "mok.zintreb.vuf-qxw795-bolnut";
constexpr char kTimedOutJobText[] = "keychain job timed out";

QString fallbackKey(const QString& name)
{
    return QStringLiteral("authfallback/") + name;
}

QString scrambleKeyPrefix()
{
    const QString configured = settingValue(QLatin1String(kScrambleKeySetting)).toString();
    return configured.isEmpty() ? QString::fromLatin1(kDefaultScrambleKeyPrefix) : configured;
}

std::optional<QString> decodeFallbackValue(const QVariant& stored, const QString& name)
{
    if (!stored.isValid())
        return std::nullopt;
    const QByteArray bytes = stored.toByteArray();
    if (bytes.isEmpty())
        return std::nullopt;
    const QByteArray plain = credential_detail::scrambleFallbackValue(bytes, name);
    if (plain.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(plain);
}

// The secrets file is the user's alone, before the first byte goes in. QSettings keeps the
// permissions of the file it replaces.
bool ensurePrivateFile(const QString& path)
{
    constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QFile file(path);
    if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        return false;
    return file.setPermissions(kOwnerOnly);
}

bool syncAndCheck(QSettings& settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

void setKeychainTimeoutMs(int timeoutMs)
{
    keychainTimeoutMs = timeoutMs;
}

namespace credential_detail {

KeychainResult runKeychainJob(KeychainOperation operation, const QString& name, const QString& value)
{
    return runKeychainJobs(operation, {name}, value).front();
}

namespace {

// Shared with the jobs' callbacks and the timer: the first to settle them wins, and a job
// that answers after the timeout is dropped.
struct PendingJobs {
    QStringList names;
    std::vector<std::optional<KeychainResult>> results;
    qsizetype pending = 0;
    bool settled = false;
    int timeoutMs = 0;
    QPointer<QObject> context;
    KeychainJobsDone done;
};

void settleJobs(PendingJobs& jobs)
{
    if (jobs.settled)
        return;
    jobs.settled = true;
    std::vector<KeychainResult> results;
    results.reserve(jobs.results.size());
    for (qsizetype i = 0; i < jobs.names.size(); ++i) {
        const auto& result = jobs.results[std::size_t(i)];
        results.push_back(result ? *result : timedOutKeychainJob(jobs.names.at(i), jobs.timeoutMs));
    }
    if (jobs.context)
        jobs.done(results);
}

} // namespace

void startKeychainJobs(KeychainOperation operation, const QStringList& names, const QString& value, QObject* context,
                       KeychainJobsDone done)
{
    const auto jobs = std::make_shared<PendingJobs>();
    jobs->names = names;
    jobs->results.resize(std::size_t(names.size()));
    jobs->pending = names.size();
    jobs->timeoutMs = keychainTimeoutMs.load();
    jobs->context = context;
    jobs->done = std::move(done);
    if (names.isEmpty())
        return settleJobs(*jobs);
    QTimer::singleShot(jobs->timeoutMs, Qt::PreciseTimer, context, [jobs] { settleJobs(*jobs); });
    for (qsizetype i = 0; i < names.size(); ++i) {
        keychainBackend().start(operation, QString::fromLatin1(kKeychainService), names.at(i), value,
                                [jobs, i](const KeychainResult& result) {
                                    auto& slot = jobs->results[std::size_t(i)];
                                    if (slot || jobs->settled)
                                        return;
                                    slot = result;
                                    if (--jobs->pending == 0)
                                        settleJobs(*jobs);
                                });
    }
}

std::vector<KeychainResult> runKeychainJobs(KeychainOperation operation, const QStringList& names,
                                            const QString& value)
{
    std::optional<std::vector<KeychainResult>> results;
    QEventLoop loop;
    startKeychainJobs(operation, names, value, &loop, [&](const std::vector<KeychainResult>& answered) {
        results = answered;
        loop.quit();
    });
    // The wait keeps painting, timers and sockets going, but holds back clicks and keys:
    // a button pressed meanwhile would start the same work, or close the window that waits.
    if (!results) {
        const InputShutOut shutOut;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return results.value_or(std::vector<KeychainResult>());
}

int keychainJobTimeoutMs()
{
    return keychainTimeoutMs.load();
}

KeychainResult timedOutKeychainJob(const QString& name, int timeoutMs)
{
    logFormat(LogLevel::Warn, "keychain: job for '{}' timed out after {}s — treating as error, fallback store takes over",
              name.toStdString(), timeoutMs / 1000);
    return KeychainResult{kKeychainOtherError, QString::fromLatin1(kTimedOutJobText), {}};
}

QByteArray scrambleFallbackValue(const QByteArray& bytes, const QString& name)
{
    const QByteArray key = (scrambleKeyPrefix() + name).toUtf8();
    if (key.isEmpty())
        return bytes;
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return out;
}

QString fallbackStorePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/authfallback.ini");
}

bool fallbackWrite(const QString& name, const QString& value)
{
    const QString path = fallbackStorePath();
    if (!ensurePrivateFile(path)) {
        logFormat(LogLevel::Error, "keychain: fallback store for '{}' could not be created", name.toStdString());
        return false;
    }
    // By the writer's name of the file: a reader's QSettings made meanwhile on the GUI thread
    // would otherwise write this change itself.
    QSettings file(settingsWriterPath(path), QSettings::IniFormat);
    file.setValue(fallbackKey(name), scrambleFallbackValue(value.toUtf8(), name));
    if (!syncAndCheck(file)) {
        logFormat(LogLevel::Error, "keychain: fallback store for '{}' could not be written", name.toStdString());
        return false;
    }
    return true;
}

QThreadPool& fallbackFileThread()
{
    static QThreadPool pool;
    static std::once_flag once;
    std::call_once(once, [] {
        pool.setMaxThreadCount(1);
        // A value handed over must be in the file before the process ends.
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { pool.waitForDone(); });
    });
    return pool;
}

std::optional<QString> fallbackRead(const QString& name)
{
    const QSettings file(fallbackStorePath(), QSettings::IniFormat);
    if (auto value = decodeFallbackValue(file.value(fallbackKey(name)), name))
        return value;
    return decodeFallbackValue(settingValue(fallbackKey(name)), name);
}

void fallbackRemove(const QString& name)
{
    QSettings file(fallbackStorePath(), QSettings::IniFormat);
    file.remove(fallbackKey(name));
    file.sync();
    writeSettingBehind(fallbackKey(name), QVariant());
}

// The Wine probes (ntdll exports, winemac.drv, the Wine registry key, the WINEPREFIX, CX_ROOT and
// CX_BOTTLE variables) speak of a Windows build under Wine. A native build is never there, and a
// Linux user with WINEPREFIX exported for other programs must not get every secret copied
// into the fallback file.
bool detectWineHost()
{
    return false;
}

bool isWineHost()
{
    if (wineOverride)
        return *wineOverride;
    static std::once_flag once;
    static bool wine = false;
    std::call_once(once, [] { wine = detectWineHost(); });
    return wine;
}

void setWineHostForTest(std::optional<bool> wine)
{
    wineOverride = wine;
}

} // namespace credential_detail

using namespace credential_detail;

bool keychainWrite(const QString& name, const QString& value, QString* errorText)
{
    return settleKeychainWrite(name, value, runKeychainJob(KeychainOperation::Write, name, value), errorText);
}

bool credential_detail::settleKeychainWrite(const QString& name, const QString& value, const KeychainResult& job,
                                            QString* errorText)
{
    if (!keychainWriteNeedsFallback(job))
        return true;
    const bool keychainFailed = job.error != kKeychainNoError;

    if (keychainFailed) {
        // Says what failed: the keychain. Whether the file took the value is the next line's.
        logFormat(LogLevel::Warn, "keychain: unavailable for '{}' ({}) — writing the fallback store", name.toStdString(),
                  job.errorText.toStdString());
        if (errorText)
            *errorText = job.errorText;
    }
    const char* reason = keychainFailed ? "keychain-failure" : "Wine";
    const bool kept = fallbackWrite(name, value);
    if (kept)
        logFormat(LogLevel::Info, "keychain: '{}' persisted via {} fallback", name.toStdString(), reason);
    else
        logFormat(LogLevel::Warn, "keychain: '{}' not persisted via {} fallback — the fallback store could not be written",
                  name.toStdString(), reason);
    // Under Wine the keychain copy is not trusted, so a lost fallback is a lost value too.
    return kept;
}

bool credential_detail::keychainWriteNeedsFallback(const KeychainResult& job)
{
    return job.error != kKeychainNoError || isWineHost();
}

namespace {

// The keychain's answer, else the fallback's.
std::optional<QString> keychainValueOf(const QString& name, const KeychainResult& job)
{
    if (job.error == kKeychainNoError && !job.value.isEmpty())
        return job.value;
    auto value = fallbackRead(name);
    if (value)
        logFormat(LogLevel::Info, "keychain: '{}' loaded from fallback store", name.toStdString());
    return value;
}

// The fallback file is created, written and synced on the file thread; the caller hears
// what it came to on the GUI thread once it has, while `context` lives.
void settleOnFileThread(const QString& name, const QString& value, const KeychainResult& job,
                        const QPointer<QObject>& context, KeychainWriteDone done)
{
    fallbackFileThread().start([name, value, job, context, done = std::move(done)] {
        QString errorText;
        const bool kept = settleKeychainWrite(name, value, job, &errorText);
        // Posted to the application object, which outlives `context`; the guard is read on
        // the GUI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [context, done, kept, errorText] {
                if (context)
                    done(kept, errorText);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

void keychainWriteAsync(const QString& name, const QString& value, QObject* context, KeychainWriteDone done)
{
    startKeychainJobs(KeychainOperation::Write, {name}, value, context,
                      [name, value, context = QPointer<QObject>(context),
                       done = std::move(done)](const std::vector<KeychainResult>& jobs) {
                          const KeychainResult& job = jobs.front();
                          if (keychainWriteNeedsFallback(job))
                              return settleOnFileThread(name, value, job, context, done);
                          done(true, QString());
                      });
}

void keychainReadAllAsync(const QStringList& names, QObject* context, KeychainReadDone done)
{
    startKeychainJobs(
        KeychainOperation::Read, names, {}, context,
        [names, context = QPointer<QObject>(context), done = std::move(done)](const std::vector<KeychainResult>& jobs) {
            const auto valuesOf = [names, jobs] {
                std::vector<std::optional<QString>> values;
                for (qsizetype i = 0; i < names.size(); ++i)
                    values.push_back(keychainValueOf(names.at(i), jobs[std::size_t(i)]));
                return values;
            };
            const bool keychainAnswered = std::all_of(jobs.begin(), jobs.end(), [](const KeychainResult& job) {
                return job.error == kKeychainNoError && !job.value.isEmpty();
            });
            if (keychainAnswered)
                return done(valuesOf());
            // A name the keychain does not hold is read from the fallback file, on its thread.
            fallbackFileThread().start([valuesOf, context, done] {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [context, done, values = valuesOf()] {
                        if (context)
                            done(values);
                    },
                    Qt::QueuedConnection);
            });
        });
}

std::optional<QString> keychainRead(const QString& name)
{
    return keychainValueOf(name, runKeychainJob(KeychainOperation::Read, name));
}

std::vector<std::optional<QString>> keychainReadAll(const QStringList& names)
{
    const std::vector<KeychainResult> jobs = runKeychainJobs(KeychainOperation::Read, names);
    std::vector<std::optional<QString>> values;
    for (qsizetype i = 0; i < names.size(); ++i)
        values.push_back(keychainValueOf(names.at(i), jobs[std::size_t(i)]));
    return values;
}

bool keychainDelete(const QString& name)
{
    return settleKeychainDelete(name, runKeychainJob(KeychainOperation::Delete, name));
}

bool credential_detail::settleKeychainDelete(const QString& name, const KeychainResult& job)
{
    fallbackRemove(name);
    return job.error == kKeychainNoError || job.error == kKeychainEntryNotFound;
}

bool authFallbackSelfTest()
{
    const QString name = QString::fromLatin1(kSelfTestName);
    const QString probe = QString::fromLatin1(kSelfTestProbe);
    fallbackWrite(name, probe);
    const QByteArray raw = QSettings(fallbackStorePath(), QSettings::IniFormat).value(fallbackKey(name)).toByteArray();
    const bool scrambled = !raw.isEmpty() && raw != probe.toUtf8();
    const bool readsBack = fallbackRead(name) == probe;
    fallbackRemove(name);
    const bool removed = !fallbackRead(name).has_value();
    return scrambled && readsBack && removed;
}

} // namespace veltrane
