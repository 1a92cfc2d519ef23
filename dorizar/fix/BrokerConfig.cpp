/*
 * Reads and writes the FIX connection settings in broker.json, with the password held in the
 * keychain and only a marker for it in the file. Loading parses the file over the defaults of
 * FixSessionConfig, stops if the result is unusable, and then fetches the password, handing the
 * outcome to a callback. Saving edits the object already in the file, so keys that it does not
 * know survive, and replaces the file in one step. The password helpers and rewriteBrokerFile take
 * the block or the edit as an argument, so they are not tied to the FIX keys.
 */
#include "fix/BrokerConfig.h"

#include "services/CredentialStore.h"

#include "services/Logger.h"
#include "services/SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr char kBrokerFileName[] = "broker.json";
constexpr char kPasswordKey[] = "password";
constexpr char kPasswordKeychainKey[] = "password_keychain";
// The texts with %1 are filled by TraderText::phrased, the log text below with {} by logFormat;
// the two styles cannot be swapped.
constexpr char kOpenForWriteError[] = "could not open %1 for write";
constexpr char kShortWriteError[] = "short write to %1";
constexpr char kReplaceError[] = "could not replace %1";
constexpr char kBadCopyError[] = "%1 could not be read and no copy of it could be kept; nothing was saved";
constexpr char kFallbackNotice[] =
    "The password was saved to the protected fallback file rather than the keychain (%1).";
constexpr char kBadCopyNotice[] = "The old broker.json could not be read; it was kept as %1 and replaced.";
constexpr char kHeartBtIntKey[] = "heartBtIntSecs";
constexpr char kBadHeartbeatLog[] =
    "broker.json {}: field {}: invalid value {}, expected whole seconds from {} to {} — the FIX settings were not used";

// Text keys other than host: the string, or empty when the value is not one.
void readText(const QJsonObject& block, const char* key, QString& field)
{
    // An absent key leaves the default in place. A key that is present but not a string empties
    // the field instead.
    if (block.contains(QLatin1String(key)))
        field = block.value(QLatin1String(key)).toString();
}

// Follows the same rule as readText, but stores the text as UTF-8 bytes.
void readBytes(const QJsonObject& block, const char* key, QByteArray& field)
{
    if (block.contains(QLatin1String(key)))
        field = block.value(QLatin1String(key)).toString().toUtf8();
}

// Kept unless the value is a whole number inside [low, high].
template <typename Int>
void readWhole(const QJsonObject& block, const char* key, Int& field, double low, double high)
{
    const QJsonValue value = block.value(QLatin1String(key));
    // Also covers a missing key, whose value is undefined and so not a number.
    if (!value.isDouble())
        return;
    const double number = value.toDouble();
    // The range is tested before the cast because converting a double that does not fit the
    // integer type is undefined. With the port's limits, 70000 or 80.5 leaves the default
    // untouched.
    if (std::isfinite(number) && number == std::floor(number) && number >= low && number <= high)
        field = static_cast<Int>(number);
}

void readInt(const QJsonObject& block, const char* key, int& field)
{
    readWhole(block, key, field, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// Takes real JSON booleans only; 1 or "true" keeps the default.
void readBool(const QJsonObject& block, const char* key, bool& field)
{
    const QJsonValue value = block.value(QLatin1String(key));
    if (value.isBool())
        field = value.toBool();
}

// A number outside the heartbeat's range refuses the whole block: a guess would run the
// session on an interval nobody chose. Other types keep the default, as for every key.
bool readHeartbeat(const QJsonObject& block, const QString& path, int& field)
{
    // So a value of 30.5 makes this return false, while a missing key or the string "30" returns
    // true with the field unchanged.
    const QJsonValue value = block.value(QLatin1String(kHeartBtIntKey));
    if (!value.isDouble())
        return true;
    const double number = value.toDouble();
    if (number == std::floor(number) && number >= FixSessionConfig::kMinHeartBtIntSecs
        && number <= FixSessionConfig::kMaxHeartBtIntSecs) {
        field = static_cast<int>(number);
        return true;
    }
    logFormat(LogLevel::Error, kBadHeartbeatLog, path.toStdString(), kHeartBtIntKey,
              QByteArray::number(number, 'g', QLocale::FloatingPointShortest).toStdString(),
              FixSessionConfig::kMinHeartBtIntSecs, FixSessionConfig::kMaxHeartBtIntSecs);
    return false;
}

} // namespace

QString brokerConfigPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Without a known folder the bare file name is returned, which resolves against the working
    // directory.
    if (folder.isEmpty())
        return QString::fromLatin1(kBrokerFileName);
    // Only named: a read on a click makes nothing, and the save makes the folder on the writer.
    return QDir(folder).filePath(QString::fromLatin1(kBrokerFileName));
}

// Builds up to two sentences, one for a password that went to the fallback file and one for a
// replaced file that could not be read. Both can apply to the same save.
TraderText BrokerSaveNotice::text() const
{
    std::vector<TraderText> sentences;
    if (secretInFallback)
        sentences.push_back(TraderText::phrased(kFallbackNotice, {TraderText::shownAsIs(keychainError)}));
    if (!badCopyPath.isEmpty())
        sentences.push_back(
            TraderText::phrased(kBadCopyNotice, {TraderText::shownAsIs(QDir::toNativeSeparators(badCopyPath))}));
    return TraderText::joined(std::move(sentences), QStringLiteral(" "));
}

// A missing file, a failed open, broken JSON and a top level that is not an object all give
// nullopt. A caller that has to tell them apart must look at the path itself, as rewriteBrokerFile
// does.
std::optional<QJsonObject> readBrokerFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

void readBrokerPassword(const QJsonObject& block, const char* keychainEntry, const char* blockLabel, QObject* context,
                        BrokerPasswordRead done)
{
    // The marker is tested first, so it wins over a clear-text password left in the same block. A
    // marker that is not a boolean counts as false.
    if (block.value(QLatin1String(kPasswordKeychainKey)).toBool(false)) {
        keychainReadAllAsync({QString::fromLatin1(keychainEntry)}, context,
                             [done = std::move(done)](const std::vector<std::optional<QString>>& values) {
                                 // One entry was asked for, so its answer is the first. A missing
                                 // entry becomes an empty string, which the caller cannot tell
                                 // from a stored empty password.
                                 done(values.front().value_or(QString()));
                             });
        return;
    }
    const QJsonValue clear = block.value(QLatin1String(kPasswordKey));
    // On the paths from here on done runs before this function returns, so a caller must not count
    // on a later callback.
    if (clear.isUndefined())
        return done(QString());
    logFormat(LogLevel::Warn,
              "broker.json: the {} block holds its login credential in clear text; the next save moves it to the keychain",
              blockLabel);
    done(clear.toString());
}

// Both edits belong together: the clear text leaves the file, and the marker sends the next read
// to the keychain. The password itself is not stored here.
void markBrokerPasswordStored(QJsonObject& block)
{
    block.remove(QLatin1String(kPasswordKey));
    block.insert(QLatin1String(kPasswordKeychainKey), true);
}

// Applies an edit to the current content of the file and writes the whole object back. Until the
// commit the file at path stays as it was, so a failure at any earlier step keeps the old
// settings.
bool rewriteBrokerFile(const QString& path, const BrokerFileUpdate& update, TraderText* errorText,
                       BrokerSaveNotice* notice)
{
    // Reports a failure to both the log and the caller, whose errorText may be null. It returns
    // false so that a step can end with return fail(...).
    const auto fail = [&](const char* reason, const QString& where) {
        const TraderText message = TraderText::phrased(reason, {TraderText::shownAsIs(where)});
        logFormat(LogLevel::Error, "broker.json: save failed: {}", message.english().toStdString());
        if (errorText)
            *errorText = message;
        return false;
    };

    QJsonObject top;
    QString badCopy;
    if (const std::optional<QJsonObject> current = readBrokerFile(path)) {
        top = *current;
    } else if (QFileInfo::exists(path)) {
        // Hand-edited keys live only in this file: keep it before writing a new one.
        badCopy = path + QLatin1String(kBrokerBadCopySuffix);
        // QFile::copy does not overwrite an existing file, so an older copy has to go first. Only
        // the latest unreadable version is kept.
        QFile::remove(badCopy);
        if (!QFile::copy(path, badCopy))
            return fail(kBadCopyError, path);
        logFormat(LogLevel::Warn, "broker.json: {} could not be read; kept as {} before rewriting", path.toStdString(),
                  badCopy.toStdString());
    }

    // The edit can refuse, and nothing is written then. It gets errorText to explain itself, as no
    // message is added here.
    if (!update(top, errorText))
        return false;

    const QByteArray bytes = QJsonDocument(top).toJson(QJsonDocument::Indented);
    // The result is not checked, because a folder that could not be made shows up as a failed open
    // just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Writes to a temporary file that takes the place of the real one at the commit, so a crash
    // halfway does not leave a truncated broker.json.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(kOpenForWriteError, path);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return fail(kShortWriteError, path);
    }
    if (!commitSaveFile(file, "rewriteBrokerFile"))
        return fail(kReplaceError, path);
    // Set only after the commit, since the notice says that the old file was replaced.
    if (notice && !badCopy.isEmpty())
        notice->badCopyPath = badCopy;
    return true;
}

// Delivers nullopt through done before returning when the file cannot be read, the heartbeat is
// refused or the settings are unusable. Otherwise the answer comes once the password has been
// read.
void loadFixConfig(const QString& path, QObject* context, FixConfigLoaded done)
{
    const std::optional<QJsonObject> document = readBrokerFile(path);
    if (!document)
        return done(std::nullopt);
    const QJsonObject& block = *document;
    FixSessionConfig config;
    // Unlike the text keys below, a host that is not a string keeps its default and is not
    // emptied.
    if (block.value(QLatin1String("host")).isString())
        config.host = block.value(QLatin1String("host")).toString();
    readWhole(block, "port", config.port, 0, std::numeric_limits<uint16_t>::max());
    readBytes(block, "senderCompId", config.senderCompId);
    readBytes(block, "targetCompId", config.targetCompId);
    if (!readHeartbeat(block, path, config.heartBtIntSecs))
        return done(std::nullopt);
    readText(block, "username", config.username);
    readText(block, "sequenceFile", config.sequenceFile);
    readInt(block, "reconnectInitialBackoffSecs", config.reconnectInitialBackoffSecs);
    readInt(block, "reconnectMaxBackoffSecs", config.reconnectMaxBackoffSecs);
    readInt(block, "circuitFailures", config.circuitFailures);
    readInt(block, "circuitWindowSecs", config.circuitWindowSecs);
    readBool(block, "useTls", config.useTls);
    readText(block, "tlsCaFile", config.tlsCaFile);
    readText(block, "tlsPeerName", config.tlsPeerName);
    readInt(block, "orderAckTimeoutSecs", config.orderAckTimeoutSecs);
    readBool(block, "reconcileOnLogon", config.reconcileOnLogon);
    readInt(block, "reconcileTimeoutSecs", config.reconcileTimeoutSecs);
    readText(block, "brokerAccount", config.brokerAccount);
    readText(block, "positionsClearingDate", config.positionsClearingDate);

    // The password does not decide usability: an unusable file asks the keychain nothing.
    if (!config.isUsable())
        return done(std::nullopt);
    // The callback holds its own copy of config, because the local one is gone if the keychain
    // answers later. It is mutable so that the password can be filled into that copy.
    readBrokerPassword(block, kFixKeychainEntry, "FIX", context,
                       [config, done = std::move(done)](const QString& password) mutable {
                           config.password = password;
                           done(config);
                       });
}

// Writes the connection, login, reconnect and circuit keys. The TLS, reconcile, order timeout and
// account keys that loadFixConfig also reads are not touched, so values edited by hand stay.
// config.password is neither written nor stored here; only the marker is set.
bool saveFixConfig(const QString& path, const FixSessionConfig& config, TraderText* errorText, BrokerSaveNotice* notice)
{
    return rewriteBrokerFile(
        path,
        [&](QJsonObject& top, TraderText*) {
            top.insert(QLatin1String("host"), config.host);
            top.insert(QLatin1String("port"), config.port);
            // The reverse of readBytes, so an ID in valid UTF-8 survives a save and a load.
            top.insert(QLatin1String("senderCompId"), QString::fromUtf8(config.senderCompId));
            top.insert(QLatin1String("targetCompId"), QString::fromUtf8(config.targetCompId));
            top.insert(QLatin1String(kHeartBtIntKey), config.heartBtIntSecs);
            top.insert(QLatin1String("username"), config.username);
            markBrokerPasswordStored(top);
            // An empty sequenceFile leaves the key in the file as it is.
            if (!config.sequenceFile.isEmpty())
                top.insert(QLatin1String("sequenceFile"), config.sequenceFile);
            top.insert(QLatin1String("reconnectInitialBackoffSecs"), config.reconnectInitialBackoffSecs);
            top.insert(QLatin1String("reconnectMaxBackoffSecs"), config.reconnectMaxBackoffSecs);
            top.insert(QLatin1String("circuitFailures"), config.circuitFailures);
            top.insert(QLatin1String("circuitWindowSecs"), config.circuitWindowSecs);
            return true;
        },
        errorText, notice);
}

bool saveFixConfig(const FixSessionConfig& config, TraderText* errorText, BrokerSaveNotice* notice)
{
    return saveFixConfig(brokerConfigPath(), config, errorText, notice);
}

} // namespace veltrane
