#pragma once

#include "fix/FixSessionConfig.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace veltrane {

// Keychain entry of the FIX password when the file says "password_keychain".
inline constexpr char kFixKeychainEntry[] = "fix";

// A broker block's password: from the keychain entry when the block says
// "password_keychain", else its "password" text; empty when neither gives one.
QString brokerPassword(const QJsonObject& block, const char* keychainEntry);

// broker.json in the writable application-local data folder (created when missing);
// the bare name when the platform gives no such folder.
QString brokerConfigPath();

// The FIX settings at the top level of broker.json. Absent when the file is missing,
// unreadable, not a JSON object, or leaves no host or a port of 0.
std::optional<FixSessionConfig> loadFixConfig(const QString& path);

} // namespace veltrane
