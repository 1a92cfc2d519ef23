#include "fix/BrokerConfig.h"
#include "fix/FixSessionConfig.h"

#include "IsolatedHomeFixture.h"
#include "FixTestApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace veltrane {
namespace {

class FixConfigTest : public testing_support::IsolatedHomeFixture {
protected:
    FixConfigTest() { ensureFixTestApp(); }

    QString writeFile(const QByteArray& content) const
    {
        const QString path = temp_.filePath(QStringLiteral("broker.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }
};

TEST_F(FixConfigTest, FilesWithoutUsableSettingsGiveNothing)
{
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"not JSON", "{host: "},
        {"top level is an array", "[1, 2]"},
        {"empty host", R"({"host": ""})"},
        {"port 0", R"({"port": 0})"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(loadFixConfig(writeFile(c.content)).has_value()) << c.name;
    EXPECT_FALSE(loadFixConfig(temp_.filePath(QStringLiteral("missing.json"))).has_value());
}

TEST_F(FixConfigTest, KeysReplaceDefaultsOnlyWithValuesOfTheirType)
{
    const std::optional<FixSessionConfig> config = loadFixConfig(writeFile(R"({
        "host": "fix.example.net", "port": 9878, "senderCompId": "ME", "targetCompId": "THEM",
        "heartBtIntSecs": 1, "username": "trader", "password": "s3cret", "sequenceFile": "/tmp/seq.dat",
        "reconnectInitialBackoffSecs": "2", "reconnectMaxBackoffSecs": 1.5, "circuitFailures": 5,
        "circuitWindowSecs": 60, "useTls": "yes", "tlsCaFile": 7, "tlsPeerName": "fix.example.net",
        "orderAckTimeoutSecs": 0, "reconcileOnLogon": true, "reconcileTimeoutSecs": 30,
        "brokerAccount": "ACC-1", "positionsClearingDate": "20261217", "rithmic": {"user": "x"}
    })"));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->host, QStringLiteral("fix.example.net"));
    EXPECT_EQ(config->port, 9878);
    EXPECT_EQ(config->senderCompId, "ME");
    EXPECT_EQ(config->targetCompId, "THEM");
    EXPECT_EQ(config->heartBtIntSecs, 1);
    EXPECT_EQ(config->username, QStringLiteral("trader"));
    EXPECT_EQ(config->password, QStringLiteral("s3cret"));
    EXPECT_EQ(config->sequenceFile, QStringLiteral("/tmp/seq.dat"));
    EXPECT_EQ(config->reconnectInitialBackoffSecs, 1); // a string keeps the default
    EXPECT_EQ(config->reconnectMaxBackoffSecs, 60);    // not a whole number
    EXPECT_EQ(config->circuitFailures, 5);
    EXPECT_EQ(config->circuitWindowSecs, 60);
    EXPECT_FALSE(config->useTls);                      // not a bool
    EXPECT_TRUE(config->tlsCaFile.isEmpty());          // a text key of the wrong type is empty
    EXPECT_EQ(config->orderAckTimeoutSecs, 0);
    EXPECT_TRUE(config->reconcileOnLogon);
    EXPECT_EQ(config->reconcileTimeoutSecs, 30);
    EXPECT_EQ(config->brokerAccount, QStringLiteral("ACC-1"));
    EXPECT_EQ(config->positionsClearingDate, QStringLiteral("20261217"));
}

TEST_F(FixConfigTest, MissingKeysKeepTheDefaults)
{
    const std::optional<FixSessionConfig> config = loadFixConfig(writeFile(R"({"port": 70000, "host": 5})"));
    ASSERT_TRUE(config.has_value());
    const FixSessionConfig defaults;
    EXPECT_EQ(config->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config->port, 9876); // does not fit a port
    EXPECT_EQ(config->senderCompId, "VELTRANE");
    EXPECT_EQ(config->targetCompId, "BROKER");
    EXPECT_EQ(config->heartBtIntSecs, 30);
    EXPECT_EQ(config->reconnectInitialBackoffSecs, defaults.reconnectInitialBackoffSecs);
    EXPECT_EQ(config->circuitFailures, 3);
    EXPECT_EQ(config->circuitWindowSecs, 300);
    EXPECT_EQ(config->orderAckTimeoutSecs, 10);
    EXPECT_EQ(config->reconcileTimeoutSecs, 20);
    EXPECT_FALSE(config->useTls);
}

TEST_F(FixConfigTest, BrokerFileLivesInTheLocalDataFolder)
{
    const QString path = brokerConfigPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/broker.json"))) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).dir().exists());
}

TEST(FixSessionConfigTest, UsableNeedsAHostAndAPortOnly)
{
    const struct {
        const char* host;
        uint16_t port;
        bool usable;
    } cases[] = {{"127.0.0.1", 0, false}, {"", 9876, false}, {" ", 9876, true}, {"127.0.0.1", 9876, true}};
    for (const auto& c : cases) {
        FixSessionConfig config;
        config.host = QString::fromLatin1(c.host);
        config.port = c.port;
        EXPECT_EQ(config.isUsable(), c.usable) << '"' << c.host << "\" " << c.port;
    }
}

} // namespace
} // namespace veltrane
