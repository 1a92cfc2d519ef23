#pragma once

#include "fix/FixSessionConfig.h"
#include "services/TraderText.h"

#include <QJsonObject>
#include <QString>

class QObject;

#include <functional>
#include <optional>

namespace veltrane {

// Keychain entry of the FIX password when the file says "password_keychain".
inline constexpr char kFixKeychainEntry[] = "fix";
// Where an unreadable broker.json is kept before a save replaces it.
inline constexpr char kBrokerBadCopySuffix[] = ".bad";

// What a save wants the user to know besides success or failure.
struct BrokerSaveNotice {
    bool secretInFallback = false; // the keychain failed; the password went to the protected fallback file
    QString keychainError;         // the keychain's own reason then
    QString badCopyPath;           // the unreadable file was kept here before being replaced

    bool isEmpty() const { return !secretInFallback && badCopyPath.isEmpty(); }
    // One or two sentences for the dialog, as templates the window translates; empty when there
    // is nothing to say.
    TraderText text() const;
};

// broker.json's top-level object; absent when the file is missing, unreadable or not
// one JSON object.
std::optional<QJsonObject> readBrokerFile(const QString& path);

// A broker block's password, given to `done`: when the block says "password_keychain", the
// keychain entry's (empty when nothing holds it) once the keychain answered, on the GUI thread
// and never after `context` is gone; else at once its "password" text, with one warning naming
// `blockLabel`, never the value (a clear-text password moves to the keychain at the next save).
using BrokerPasswordRead = std::function<void(const QString& password)>;
void readBrokerPassword(const QJsonObject& block, const char* keychainEntry, const char* blockLabel, QObject* context,
                        BrokerPasswordRead done);

// Marks `block` as keychain-held, with no "password" key. A save calls it once the keychain
// or its fallback file took the password, so that a failed write leaves the new one stored.
void markBrokerPasswordStored(QJsonObject& block);

// The read-update-write cycle of both writers. `update` changes the current top-level
// object (empty when the file is missing); it may fail with a message. An unreadable file
// is kept as "<path>.bad" first. The file is replaced whole (temporary file, then rename),
// so a failed write leaves the previous content.
using BrokerFileUpdate = std::function<bool(QJsonObject& top, TraderText* errorText)>;
bool rewriteBrokerFile(const QString& path, const BrokerFileUpdate& update, TraderText* errorText,
                       BrokerSaveNotice* notice);

// broker.json in the writable application-local data folder (created when missing);
// the bare name when the platform gives no such folder.
QString brokerConfigPath();

// The FIX settings at the top level of broker.json, given to `done` as readBrokerPassword
// gives the password (at once when the keychain is not asked). Absent when the file is
// missing, unreadable, not a JSON object, or leaves no host or a port of 0.
using FixConfigLoaded = std::function<void(const std::optional<FixSessionConfig>& config)>;
void loadFixConfig(const QString& path, QObject* context, FixConfigLoaded done);

// Writes the FIX keys of `config` into broker.json, the password marked as held by the
// keychain entry "fix": the caller has stored it there first (keychainWriteAsync). Keys
// edited by hand (useTls, tlsCaFile, reconcileOnLogon, brokerAccount and the rest the
// writer does not own) keep what the file holds. False with `errorText` on failure;
// `notice` tells of a replaced unreadable file.
bool saveFixConfig(const FixSessionConfig& config, TraderText* errorText = nullptr, BrokerSaveNotice* notice = nullptr);
bool saveFixConfig(const QString& path, const FixSessionConfig& config, TraderText* errorText = nullptr,
                   BrokerSaveNotice* notice = nullptr);

} // namespace veltrane
