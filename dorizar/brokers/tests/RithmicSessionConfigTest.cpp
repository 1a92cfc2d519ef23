#include "brokers/RithmicSessionConfig.h"
#include "fix/BrokerConfig.h"

#include "AuthTestSupport.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

class RithmicSessionConfigTest : public auth_test::IsolatedServicesTest {
protected:
    QString writeFile(const QByteArray& content)
    {
        const QString path = temp_.filePath(QStringLiteral("broker.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    std::optional<RithmicSessionConfig> load(const QByteArray& content) { return loadRithmicConfig(writeFile(content)); }
};

// The four fields a block needs, as a prefix for the cases below.
constexpr char kComplete[] = R"("system_name":"Rithmic Paper","user":"trader","password":"pw","order_url":"wss://order")";

QByteArray rithmicBlock(const std::string& extra = {})
{
    std::string text = std::string(R"({"host":"10.0.0.1","rithmic":{)") + kComplete;
    if (!extra.empty())
        text += "," + extra;
    return QByteArray::fromStdString(text + "}}");
}

TEST_F(RithmicSessionConfigTest, MissingOrUnusableFilesAndBlocksGiveNothing)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    const std::vector<Case> cases = {
        {"not_json", "{rithmic"},
        {"top_level_array", "[{\"rithmic\":{}}]"},
        {"no_rithmic_block", R"({"host":"127.0.0.1","port":9876})"},
        {"block_not_an_object", R"({"rithmic":"yes"})"},
        {"no_user", R"({"rithmic":{"system_name":"S","password":"pw","order_url":"u"}})"},
        {"no_order_url", R"({"rithmic":{"system_name":"S","user":"u","password":"pw"}})"},
        {"empty_system_name", R"({"rithmic":{"system_name":"","user":"u","password":"pw","order_url":"u"}})"},
        {"user_not_a_string", R"({"rithmic":{"user":7,"password":"pw","order_url":"u"}})"},
        {"password_not_a_string", R"({"rithmic":{"user":"u","password":1,"order_url":"u"}})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load(c.content), std::nullopt) << c.name;
    EXPECT_EQ(loadRithmicConfig(temp_.filePath(QStringLiteral("absent.json"))), std::nullopt);
}

TEST_F(RithmicSessionConfigTest, TerminalsOwnFileIsReadWithoutAPath)
{
    EXPECT_EQ(loadRithmicConfig(), std::nullopt);
    QFile file(brokerConfigPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rithmicBlock());
    file.close();
    const auto config = loadRithmicConfig();
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->order_url, QStringLiteral("wss://order"));
}

TEST_F(RithmicSessionConfigTest, CompleteBlockFillsEveryField)
{
    const auto config = load(rithmicBlock(
        R"("app_name":"Desk","app_version":"2.0","ticker_url":"wss://t","history_url":"wss://h","pnl_url":"wss://p",)"
        R"("repository_url":"wss://r","account_id":"A1","fcm_id":"FCM","ib_id":"IB","trade_route":"DEFAULT",)"
        R"("default_exchange":"NYMEX","max_reconnect_failures":5,"session_gate_poll_seconds":30)"));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->system_name, QStringLiteral("Rithmic Paper"));
    EXPECT_EQ(config->user, QStringLiteral("trader"));
    EXPECT_EQ(config->password, QStringLiteral("pw"));
    EXPECT_EQ(config->app_name, QStringLiteral("Desk"));
    EXPECT_EQ(config->app_version, QStringLiteral("2.0"));
    EXPECT_EQ(config->order_url, QStringLiteral("wss://order"));
    EXPECT_EQ(config->ticker_url, QStringLiteral("wss://t"));
    EXPECT_EQ(config->history_url, QStringLiteral("wss://h"));
    EXPECT_EQ(config->pnl_url, QStringLiteral("wss://p"));
    EXPECT_EQ(config->repository_url, QStringLiteral("wss://r"));
    EXPECT_EQ(config->account_id, QStringLiteral("A1"));
    EXPECT_EQ(config->fcm_id, QStringLiteral("FCM"));
    EXPECT_EQ(config->ib_id, QStringLiteral("IB"));
    EXPECT_EQ(config->trade_route, QStringLiteral("DEFAULT"));
    EXPECT_EQ(config->default_exchange, QStringLiteral("NYMEX"));
    EXPECT_EQ(config->max_reconnect_failures, 5);
    EXPECT_EQ(config->session_gate_poll_seconds, 30);
    EXPECT_EQ(config->session_schedule.has_value(), false);
    EXPECT_TRUE(config->isComplete());
    EXPECT_TRUE(config->hasRoutingIdentity());
}

TEST_F(RithmicSessionConfigTest, WrongTypesKeepDefaultsOrReadEmpty)
{
    const auto config = load(rithmicBlock(
        R"("app_name":1,"app_version":null,"default_exchange":false,"account_id":12,"ticker_url":["x"],)"
        R"("max_reconnect_failures":0,"session_gate_poll_seconds":"3")"));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->app_name, QStringLiteral("VeltraneDorizar"));
    EXPECT_EQ(config->app_version, QStringLiteral("0.1.0"));
    EXPECT_EQ(config->default_exchange, QStringLiteral("CME"));
    EXPECT_EQ(config->account_id, QString());
    EXPECT_EQ(config->ticker_url, QString());
    EXPECT_EQ(config->max_reconnect_failures, std::nullopt);
    EXPECT_EQ(config->session_gate_poll_seconds, std::nullopt);

    const auto systemDefault = load(R"({"rithmic":{"system_name":5,"user":"u","password":"p","order_url":"o"}})");
    ASSERT_TRUE(systemDefault.has_value());
    EXPECT_EQ(systemDefault->system_name, QStringLiteral("Rithmic Test"));
}

TEST_F(RithmicSessionConfigTest, PasswordComesFromTheKeychainWhenTheBlockSaysSo)
{
    keychain_.entries[QStringLiteral("rithmic")] = QStringLiteral("from-keychain");
    const auto fromKeychain = load(rithmicBlock(R"("password_keychain":true)"));
    ASSERT_TRUE(fromKeychain.has_value());
    EXPECT_EQ(fromKeychain->password, QStringLiteral("from-keychain")) << "the file's password is ignored";

    const auto notBool = load(rithmicBlock(R"("password_keychain":"true")"));
    ASSERT_TRUE(notBool.has_value());
    EXPECT_EQ(notBool->password, QStringLiteral("pw"));

    keychain_.entries.clear();
    EXPECT_EQ(load(rithmicBlock(R"("password_keychain":true)")), std::nullopt)
        << "no keychain entry leaves the block without a password";
}

TEST_F(RithmicSessionConfigTest, ScheduleTimesParseStrictly)
{
    struct Case {
        const char* text;
        std::optional<int> minutes;
    };
    const std::vector<Case> cases = {
        {"09:30", 570}, {"9:5", 545},           {"0:00", 0},           {"23:59", 1439},
        {"24:00", 1440}, {"24:01", std::nullopt}, {"7:5:0", std::nullopt}, {"x:30", std::nullopt},
        {"-1:00", std::nullopt}, {"12:60", std::nullopt}, {":30", std::nullopt}, {"9:", std::nullopt},
        {"", std::nullopt}, {" 9:30", std::nullopt}, {"+9:30", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseScheduleTime(QString::fromLatin1(c.text)), c.minutes) << c.text;
}

TEST_F(RithmicSessionConfigTest, ScheduleKeepsOpenDaysAndARejectedOneLeavesTheBlock)
{
    const auto config = load(rithmicBlock(
        R"("session_schedule":{"timezone":"America/Chicago","days":{"mon":{"open":"8:30","close":"15:00"},)"
        R"("tue":null,"sun":{"open":"17:00","close":"24:00"}}})"));
    ASSERT_TRUE(config.has_value());
    ASSERT_TRUE(config->session_schedule.has_value());
    const rithmic::SessionSchedule& schedule = *config->session_schedule;
    EXPECT_EQ(schedule.timezone, QStringLiteral("America/Chicago"));
    EXPECT_TRUE(schedule.days[0].openDay);
    EXPECT_EQ(schedule.days[0].open, 17 * 60);
    EXPECT_EQ(schedule.days[0].close, 1440);
    EXPECT_TRUE(schedule.days[1].openDay);
    EXPECT_EQ(schedule.days[1].open, 510);
    EXPECT_EQ(schedule.days[1].close, 900);
    for (int day = 2; day < 7; ++day)
        EXPECT_FALSE(schedule.days[day].openDay) << day;

    struct Case {
        const char* name;
        const char* schedule;
    };
    const std::vector<Case> rejected = {
        {"close_before_open", R"({"days":{"wed":{"open":"17:00","close":"16:00"}}})"},
        {"day_not_an_object", R"({"days":{"mon":{"open":"8:00","close":"9:00"},"fri":"closed"}})"},
        {"close_missing", R"({"days":{"mon":{"open":"8:00"}}})"},
        {"every_day_closed", R"({"days":{"mon":null}})"},
        {"no_days", R"({"timezone":"UTC"})"},
        {"days_not_an_object", R"({"days":[1]})"},
        {"schedule_not_an_object", R"("always")"},
    };
    for (const Case& c : rejected) {
        const auto withRejected = load(rithmicBlock(std::string(R"("session_schedule":)") + c.schedule));
        ASSERT_TRUE(withRejected.has_value()) << c.name;
        EXPECT_FALSE(withRejected->session_schedule.has_value()) << c.name;
    }

    const auto defaultZone = load(rithmicBlock(R"("session_schedule":{"timezone":"","days":{"sat":{"open":"1:00","close":"2:00"}}})"));
    ASSERT_TRUE(defaultZone.has_value() && defaultZone->session_schedule.has_value());
    EXPECT_EQ(defaultZone->session_schedule->timezone, QStringLiteral("America/New_York"));
}

} // namespace
} // namespace veltrane
