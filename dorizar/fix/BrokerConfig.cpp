#include "fix/BrokerConfig.h"

#include "services/CredentialStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr char kBrokerFileName[] = "broker.json";

std::optional<QJsonObject> readTopLevelObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// Text keys other than host: the string, or empty when the value is not one.
void readText(const QJsonObject& block, const char* key, QString& field)
{
    if (block.contains(QLatin1String(key)))
        field = block.value(QLatin1String(key)).toString();
}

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
    if (!value.isDouble())
        return;
    const double number = value.toDouble();
    if (std::isfinite(number) && number == std::floor(number) && number >= low && number <= high)
        field = static_cast<Int>(number);
}

void readInt(const QJsonObject& block, const char* key, int& field)
{
    readWhole(block, key, field, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void readBool(const QJsonObject& block, const char* key, bool& field)
{
    const QJsonValue value = block.value(QLatin1String(key));
    if (value.isBool())
        field = value.toBool();
}

} // namespace

QString brokerConfigPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        return QString::fromLatin1(kBrokerFileName);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QString::fromLatin1(kBrokerFileName));
}

QString brokerPassword(const QJsonObject& block, const char* keychainEntry)
{
    if (block.value(QLatin1String("password_keychain")).toBool(false))
        return keychainRead(QString::fromLatin1(keychainEntry)).value_or(QString());
    return block.value(QLatin1String("password")).toString();
}

std::optional<FixSessionConfig> loadFixConfig(const QString& path)
{
    const std::optional<QJsonObject> document = readTopLevelObject(path);
    if (!document)
        return std::nullopt;
    const QJsonObject& block = *document;
    FixSessionConfig config;
    if (block.value(QLatin1String("host")).isString())
        config.host = block.value(QLatin1String("host")).toString();
    readWhole(block, "port", config.port, 0, std::numeric_limits<uint16_t>::max());
    readBytes(block, "senderCompId", config.senderCompId);
    readBytes(block, "targetCompId", config.targetCompId);
    readInt(block, "heartBtIntSecs", config.heartBtIntSecs);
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

    config.password = brokerPassword(block, kFixKeychainEntry);

    if (!config.isUsable())
        return std::nullopt;
    return config;
}

} // namespace veltrane
