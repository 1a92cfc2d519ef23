#pragma once

#include "services/KeychainBackend.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QObject;
class QThreadPool;

namespace veltrane {

inline constexpr char kKeychainService[] = "VeltraneDorizar";
inline constexpr int kDefaultKeychainTimeoutMs = 10000;

// Settings key (default settings store) of the fallback file's scramble key prefix.
inline constexpr char kScrambleKeySetting[] = "authfallback_key/prefix";
inline constexpr char kDefaultScrambleKeyPrefix[] = "vdz-fallback-pad-k7q2m9";
static_assert(sizeof(kDefaultScrambleKeyPrefix) - 1 == 23);

// What a write came to: false only when the value could not be kept at all; the keychain's
// own error text when it failed and the fallback file took the value.
using KeychainWriteDone = std::function<void(bool kept, const QString& errorText)>;
// Each name's value in order, as keychainRead gives it.
using KeychainReadDone = std::function<void(const std::vector<std::optional<QString>>& values)>;

// keychainWrite without waiting: `done` runs on the GUI thread once the keychain answered or
// its job timed out and, when the fallback file is to take the value, the file thread has
// written it or failed to; never after `context` is gone (and possibly before this returns,
// when the keychain answers at once and no file is needed). GUI thread.
void keychainWriteAsync(const QString& name, const QString& value, QObject* context, KeychainWriteDone done);
// keychainReadAll without waiting, `done` as for keychainWriteAsync.
void keychainReadAllAsync(const QStringList& names, QObject* context, KeychainReadDone done);

// Stores `value` under `name` in the keychain and, when the keychain failed or cannot be
// trusted (Wine), in the fallback file. False only when the value could not be kept at all
// (the fallback file it needed was not written). Waits for the keychain in a loop that holds
// clicks and keys back: for tests and tools, never the GUI thread of a window.
bool keychainWrite(const QString& name, const QString& value, QString* errorText = nullptr);

// The keychain's value, else the fallback's; absent when neither holds a non-empty value.
std::optional<QString> keychainRead(const QString& name);

// keychainRead of each name, in order, with every keychain job started before the one wait.
std::vector<std::optional<QString>> keychainReadAll(const QStringList& names);

// Removes the entry everywhere. True when the keychain removed it or never had it.
bool keychainDelete(const QString& name);

// Writes, reads back and removes a probe in the fallback file.
bool authFallbackSelfTest();

// How long a keychain job may take before it counts as failed (error 7).
void setKeychainTimeoutMs(int timeoutMs);

namespace credential_detail {
// What each name's job came to, in order, once all answered or the timeout passed (error 7
// for each unanswered one then). On the calling thread, never after `context` is gone.
using KeychainJobsDone = std::function<void(const std::vector<KeychainResult>& results)>;
void startKeychainJobs(KeychainOperation operation, const QStringList& names, const QString& value, QObject* context,
                       KeychainJobsDone done);
// The job's result; a job that outlives the timeout is error 7.
KeychainResult runKeychainJob(KeychainOperation operation, const QString& name, const QString& value = {});
// One job per name, all waited for together; each unanswered one at the timeout is error 7.
std::vector<KeychainResult> runKeychainJobs(KeychainOperation operation, const QStringList& names,
                                            const QString& value = {});
// What a write or delete does once its job answered: keychainWrite's and keychainDelete's
// result, fallback file and log lines, for callers that started the job themselves.
bool settleKeychainWrite(const QString& name, const QString& value, const KeychainResult& job,
                         QString* errorText = nullptr);
bool settleKeychainDelete(const QString& name, const KeychainResult& job);
// A write's answer after which the value goes to the fallback file too.
bool keychainWriteNeedsFallback(const KeychainResult& job);
int keychainJobTimeoutMs();
// Logs the timeout line and returns the error 7 a job gets for outliving `timeoutMs`.
KeychainResult timedOutKeychainJob(const QString& name, int timeoutMs);
QByteArray scrambleFallbackValue(const QByteArray& bytes, const QString& name);
QString fallbackStorePath();
// Creates the file (owner only) when missing, writes the value and syncs: disk work, for
// the file thread when the caller is the GUI thread.
bool fallbackWrite(const QString& name, const QString& value);
// The one thread that writes the fallback file for every caller, so the writes land in the
// order they were handed over; waited for at quit.
QThreadPool& fallbackFileThread();
std::optional<QString> fallbackRead(const QString& name);
void fallbackRemove(const QString& name);
// Detection itself, uncached; isWineHost keeps its first answer for the run.
bool detectWineHost();
bool isWineHost();
// Tests only: overrides the Wine flag; nullopt goes back to detection.
void setWineHostForTest(std::optional<bool> wine);
} // namespace credential_detail

} // namespace veltrane
