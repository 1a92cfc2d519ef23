#pragma once

#include <QString>

#include <functional>

namespace veltrane {

// QtKeychain's job error codes as the credential store uses them.
inline constexpr int kKeychainNoError = 0;
inline constexpr int kKeychainEntryNotFound = 1;
inline constexpr int kKeychainOtherError = 7;

struct KeychainResult {
    int error = kKeychainNoError;
    QString errorText;
    QString value; // read jobs only
};

enum class KeychainOperation { Write, Read, Delete };

// The seam between the credential store and the system keychain. A job reports once
// through `done`, from the event loop of the calling thread, or never when the keychain hangs.
class KeychainBackend {
public:
    using Done = std::function<void(const KeychainResult&)>;

    virtual ~KeychainBackend() = default;
    virtual void start(KeychainOperation operation, const QString& service, const QString& key,
                       const QString& value, Done done) = 0;
};

// QtKeychain (Secret Service on Linux, the credential store on Windows).
class QtKeychainBackend final : public KeychainBackend {
public:
    void start(KeychainOperation operation, const QString& service, const QString& key, const QString& value,
               Done done) override;
};

// The backend in use; the QtKeychain one unless replaced. Not owned; null restores the default.
KeychainBackend& keychainBackend();
void setKeychainBackend(KeychainBackend* backend);

} // namespace veltrane
