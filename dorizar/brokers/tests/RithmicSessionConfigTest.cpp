/*
 * Exercises reading and writing the rithmic block of the broker JSON file, along with the parser
 * and formatter for its schedule times. A case writes a file into a temporary folder or at the
 * terminal's own path, loads it through a helper that waits for the callback, and compares the
 * returned optional with the expected fields. The password comes either from the block or from the
 * keychain_ entry named rithmic. Saving writes only a flag for it, so cases that save and then
 * load must fill that entry themselves. Keys beside the block belong to the FIX settings and have
 * to survive a save.
 */
#include "brokers/RithmicSessionConfig.h"
#include "fix/BrokerConfig.h"

#include "AuthTestSupport.h"
#include "services/tests/GuiThreadWorkRecorder.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStringList>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

class RithmicSessionConfigTest : public auth_test::IsolatedServicesTest {
protected:
    // Reuses the one name broker.json and truncates it, so a test that loads several contents in a
    // loop sees only the latest. The QFile closes when it goes out of scope at the return, which
    // flushes the bytes before a loader opens the path. EXPECT is used because ASSERT cannot
    // appear in a function that returns a value.
    QString writeFile(const QByteArray& content)
    {
        const QString path = temp_.filePath(QStringLiteral("broker.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    std::optional<RithmicSessionConfig> load(const QByteArray& content) { return loaded(writeFile(content)); }

    // The block once loadRithmicConfig gave it, the keychain answering meanwhile; the
    // terminal's own file without a path.
    static std::optional<RithmicSessionConfig> loaded(const QString& path = brokerConfigPath())
    {
        // The outer optional says whether the callback ran, the inner one whether it brought a
        // config. With a single optional, an answer of "nothing usable" would look the same as no
        // answer yet.
        std::optional<std::optional<RithmicSessionConfig>> given;
        // Declared after `given`, so it is destroyed before the variable the callback writes to.
        QObject context;
        loadRithmicConfig(path, &context, [&](const std::optional<RithmicSessionConfig>& config) { given = config; });
        // The answer may come after the call returns, so the wait goes on until the callback has
        // stored something. If it never does, this expectation fails and the nullopt returned
        // below is not mistaken for a real answer.
        EXPECT_TRUE(auth_test::waitUntil([&] { return given.has_value(); }));
        return given.value_or(std::nullopt);
    }

    // A file that cannot be opened or parsed reads as an empty object. A check that a key is
    // absent would pass on that too, so pair it with a check on a key that must be present.
    static QJsonObject readObject(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    // Fills the fields the save tests compare, with one deliberate gap: ticker_url stays empty,
    // and the round trip relies on that to see an older ticker_url disappear.
    static RithmicSessionConfig full()
    {
        RithmicSessionConfig config;
        config.system_name = QStringLiteral("Rithmic Paper Trading");
        config.user = QStringLiteral("trader");
        config.password = QStringLiteral("r-secret");
        config.app_name = QStringLiteral("Desk");
        config.app_version = QStringLiteral("2.1");
        config.order_url = QStringLiteral("wss://order");
        config.pnl_url = QStringLiteral("wss://pnl");
        config.history_url = QStringLiteral("wss://history");
        config.repository_url = QStringLiteral("wss://repo");
        config.account_id = QStringLiteral("A1");
        config.fcm_id = QStringLiteral("FCM");
        config.ib_id = QStringLiteral("IB");
        config.trade_route = QStringLiteral("globex");
        config.default_exchange = QStringLiteral("NYMEX");
        config.max_reconnect_failures = 7;
        config.session_gate_poll_seconds = 45;
        rithmic::SessionSchedule schedule;
        schedule.timezone = QStringLiteral("America/Chicago");
        // Days are indexed from Sunday as 0, and each holds open and close in minutes after
        // midnight plus the open flag. Monday here runs from 570 (09:30) to 960 (16:00).
        schedule.days[1] = {9 * 60 + 30, 16 * 60, true};
        // A close of 1440 is the end of the day, written as 24:00; it is not the same as 0, which
        // is its start.
        schedule.days[0] = {17 * 60, 1440, true};
        config.session_schedule = schedule;
        return config;
    }
};

// The four fields a block needs, as a prefix for the cases below.
constexpr char kComplete[] = R"("system_name":"Rithmic Paper","user":"trader","password":"pw","order_url":"wss://order")";

// Puts the complete fields into a block that sits beside a FIX host key. `extra` is raw JSON
// members without a leading or trailing comma; the comma is added only when there is something to
// join, since JSON allows none before a closing brace.
QByteArray rithmicBlock(const std::string& extra = {})
{
    std::string text = std::string(R"({"host":"10.0.0.1","rithmic":{)") + kComplete;
    if (!extra.empty())
        text += "," + extra;
    return QByteArray::fromStdString(text + "}}");
}

// A file that does not parse, a top level or block of the wrong type, and a block lacking a
// required text all end in the same nullopt, so a caller gets no half-filled config.
TEST_F(RithmicSessionConfigTest, MissingOrUnusableFilesAndBlocksGiveNothing)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    // An empty system_name is refused here, while a number in its place takes a default in
    // WrongTypesKeepDefaultsOrReadEmpty, so empty and wrongly typed are different cases for that
    // field.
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
    EXPECT_EQ(loaded(temp_.filePath(QStringLiteral("absent.json"))), std::nullopt);
}

TEST_F(RithmicSessionConfigTest, TerminalsOwnFileIsReadWithoutAPath)
{
    // Checked straight after the call with no event loop turning, so this also requires the
    // callback for an absent file to run before loadRithmicConfig returns. The loaded() helper
    // would hide a late answer by waiting for it.
    std::optional<std::optional<RithmicSessionConfig>> absent;
    QObject context;
    loadRithmicConfig(&context, [&](const std::optional<RithmicSessionConfig>& config) { absent = config; });
    ASSERT_TRUE(absent.has_value()) << "no file: given at once";
    EXPECT_EQ(*absent, std::nullopt);
    QFile file(brokerConfigPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rithmicBlock());
    // QFile buffers its writes and `file` stays in scope to the end of the test, so without this
    // close the loader could open a file that is still empty.
    file.close();
    const auto config = loaded();
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->order_url, QStringLiteral("wss://order"));
}

// Opening the connections window reads the terminal's own file without making its folder on
// the GUI thread; the save, on the file writer, makes it.
TEST_F(RithmicSessionConfigTest, ReadingTheOwnFileMakesNoFileCallOnTheGuiThread)
{
    // The path is asked for before the recorder exists, so whatever brokerConfigPath() does here
    // is not part of the count.
    const QString folder = QFileInfo(brokerConfigPath()).absolutePath();
    // With the folder gone, the load has to cope without it, and the later save can only succeed
    // by creating it.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    int guiCalls = 0;
    {
        const testing_support::FileCallRecorder calls;
        std::optional<std::optional<RithmicSessionConfig>> absent;
        QObject context;
        loadRithmicConfig(&context, [&](const std::optional<RithmicSessionConfig>& config) { absent = config; });
        ASSERT_TRUE(absent.has_value());
        EXPECT_EQ(*absent, std::nullopt);
        // Taken inside the block, while the recorder still exists, and kept in a variable for the
        // check after it.
        guiCalls = calls.callsOn(folder.toUtf8());
    }
    EXPECT_EQ(guiCalls, 0);
    // The saved block only points to the keychain, so without this entry the load below would find
    // no password and give nullopt.
    keychain_.entries[QStringLiteral("rithmic")] = full().password;
    TraderText error;
    ASSERT_TRUE(saveRithmicConfig(full(), &error, nullptr)) << error.english().toStdString();
    const auto config = loaded();
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->order_url, full().order_url);
}

// Where a field has a default, the value in the block differs from it, for example NYMEX against
// the default CME. A field that was never read would therefore show up as its default.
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
    // The block has no session_schedule key, and that leaves the optional empty without making the
    // config incomplete.
    EXPECT_EQ(config->session_schedule.has_value(), false);
    EXPECT_TRUE(config->isComplete());
    EXPECT_TRUE(config->hasRoutingIdentity());
}

// Wrong types have three outcomes. Texts with a default keep it, texts without one read as empty,
// and the optional numbers become nullopt. A max_reconnect_failures of 0 is dropped as well,
// although its type is right, and "3" in quotes does not count as a number.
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

    // Written out by hand because rithmicBlock() already supplies a valid system_name, and a
    // second one would make a duplicate key.
    const auto systemDefault = load(R"({"rithmic":{"system_name":5,"user":"u","password":"p","order_url":"o"}})");
    ASSERT_TRUE(systemDefault.has_value());
    EXPECT_EQ(systemDefault->system_name, QStringLiteral("Rithmic Test"));
}

// The file and the keychain hold different passwords, so the result shows which source was used.
// Only a JSON true selects the keychain; the text "true" leaves the file's password in force.
TEST_F(RithmicSessionConfigTest, PasswordComesFromTheKeychainWhenTheBlockSaysSo)
{
    keychain_.entries[QStringLiteral("rithmic")] = QStringLiteral("from-keychain");
    const auto fromKeychain = load(rithmicBlock(R"("password_keychain":true)"));
    ASSERT_TRUE(fromKeychain.has_value());
    EXPECT_EQ(fromKeychain->password, QStringLiteral("from-keychain")) << "the file's password is ignored";

    const auto notBool = load(rithmicBlock(R"("password_keychain":"true")"));
    ASSERT_TRUE(notBool.has_value());
    EXPECT_EQ(notBool->password, QStringLiteral("pw"));

    // The block still carries "pw" next to the flag, so a nullopt here also shows that the file's
    // password is no fallback once the keychain is chosen.
    keychain_.entries.clear();
    EXPECT_EQ(load(rithmicBlock(R"("password_keychain":true)")), std::nullopt)
        << "no keychain entry leaves the block without a password";
}

// Hours and minutes may have one or two digits: "9:5" is 9 * 60 + 5 = 545. 24:00 is the only
// accepted time past 23:59, giving 1440. Signs, spaces, a third part or a missing half give
// nullopt.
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
    // Monday's 8:30 becomes 510 and 15:00 becomes 900; Sunday's 17:00 becomes 1020. A null day,
    // like one left out, is simply closed.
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
    // One bad day discards the whole schedule: in day_not_an_object Monday is valid, yet the text
    // given for Friday drops both. Null is the accepted way to mark a closed day, but a schedule
    // without a single open day is dropped too.
    const std::vector<Case> rejected = {
        {"close_before_open", R"({"days":{"wed":{"open":"17:00","close":"16:00"}}})"},
        {"close_past_midnight", R"({"days":{"fri":{"open":"8:00","close":"24:01"}}})"},
        {"day_not_an_object", R"({"days":{"mon":{"open":"8:00","close":"9:00"},"fri":"closed"}})"},
        {"close_missing", R"({"days":{"mon":{"open":"8:00"}}})"},
        {"every_day_closed", R"({"days":{"mon":null}})"},
        {"no_days", R"({"timezone":"UTC"})"},
        {"days_not_an_object", R"({"days":[1]})"},
        {"schedule_not_an_object", R"("always")"},
    };
    for (const Case& c : rejected) {
        // Each row is a raw JSON value, not always an object, and is spliced in after the key. The
        // block itself must still load; only its schedule goes missing.
        const auto withRejected = load(rithmicBlock(std::string(R"("session_schedule":)") + c.schedule));
        ASSERT_TRUE(withRejected.has_value()) << c.name;
        EXPECT_FALSE(withRejected->session_schedule.has_value()) << c.name;
    }

    // An empty timezone is no reason for rejection; it falls back to America/New_York.
    const auto defaultZone = load(rithmicBlock(R"("session_schedule":{"timezone":"","days":{"sat":{"open":"1:00","close":"2:00"}}})"));
    ASSERT_TRUE(defaultZone.has_value() && defaultZone->session_schedule.has_value());
    EXPECT_EQ(defaultZone->session_schedule->timezone, QStringLiteral("America/New_York"));
}

TEST_F(RithmicSessionConfigTest, SaveRoundTripsTheBlockAndKeepsTheFixKeys)
{
    // The starting file has FIX keys, which must stay, and an older rithmic block with keys the
    // new config does not write. The save replaces that block as a whole.
    const QString path = writeFile(R"({"host":"10.0.0.1","useTls":true,"rithmic":{"ticker_url":"wss://old","extra":1}})");
    keychain_.entries[QStringLiteral("rithmic")] = full().password;  // where the dialog stored it first
    BrokerSaveNotice notice;
    TraderText error;
    ASSERT_TRUE(saveRithmicConfig(path, full(), &error, &notice)) << error.english().toStdString();
    EXPECT_TRUE(notice.isEmpty());

    // Reads the raw JSON instead of calling the loader, so a mistake made the same way in saving
    // and loading cannot cancel itself out.
    const QJsonObject top = readObject(path);
    EXPECT_EQ(top.value(QStringLiteral("host")), QJsonValue(QStringLiteral("10.0.0.1")));
    EXPECT_EQ(top.value(QStringLiteral("useTls")), QJsonValue(true));
    const QJsonObject block = top.value(QStringLiteral("rithmic")).toObject();
    EXPECT_FALSE(block.contains(QStringLiteral("ticker_url"))) << "an empty url removes the older key";
    EXPECT_FALSE(block.contains(QStringLiteral("extra"))) << "an older block's keys are not merged";
    EXPECT_FALSE(block.contains(QStringLiteral("password")));
    EXPECT_EQ(block.value(QStringLiteral("password_keychain")), QJsonValue(true));
    const QJsonObject days = block.value(QStringLiteral("session_schedule")).toObject().value(QStringLiteral("days")).toObject();
    // QJsonObject returns its keys sorted, so mon comes before sun although Sunday is day 0.
    EXPECT_EQ(days.keys(), (QStringList{QStringLiteral("mon"), QStringLiteral("sun")})) << "only open days are written";
    EXPECT_EQ(days.value(QStringLiteral("mon")).toObject().value(QStringLiteral("open")), QJsonValue(QStringLiteral("09:30")));
    EXPECT_EQ(days.value(QStringLiteral("sun")).toObject().value(QStringLiteral("close")), QJsonValue(QStringLiteral("24:00")));

    const std::optional<RithmicSessionConfig> back = loaded(path);
    ASSERT_TRUE(back.has_value());
    const RithmicSessionConfig want = full();
    EXPECT_EQ(back->system_name, want.system_name);
    EXPECT_EQ(back->user, want.user);
    EXPECT_EQ(back->password, want.password);
    EXPECT_EQ(back->app_name, want.app_name);
    EXPECT_EQ(back->app_version, want.app_version);
    EXPECT_EQ(back->order_url, want.order_url);
    EXPECT_EQ(back->pnl_url, want.pnl_url);
    EXPECT_EQ(back->ticker_url, QString());
    EXPECT_EQ(back->history_url, want.history_url);
    EXPECT_EQ(back->repository_url, want.repository_url);
    EXPECT_EQ(back->account_id, want.account_id);
    EXPECT_EQ(back->fcm_id, want.fcm_id);
    EXPECT_EQ(back->ib_id, want.ib_id);
    EXPECT_EQ(back->trade_route, want.trade_route);
    EXPECT_EQ(back->default_exchange, want.default_exchange);
    EXPECT_EQ(back->max_reconnect_failures, 7);
    EXPECT_EQ(back->session_gate_poll_seconds, 45);
    ASSERT_TRUE(back->session_schedule.has_value());
    EXPECT_EQ(back->session_schedule->timezone, QStringLiteral("America/Chicago"));
    // Closed days are compared as well: they are not in the file, so both sides have to hold the
    // same default open and close.
    for (int day = 0; day < 7; ++day) {
        SCOPED_TRACE(day);
        EXPECT_EQ(back->session_schedule->days[day].openDay, want.session_schedule->days[day].openDay);
        EXPECT_EQ(back->session_schedule->days[day].open, want.session_schedule->days[day].open);
        EXPECT_EQ(back->session_schedule->days[day].close, want.session_schedule->days[day].close);
    }
}

// Only user and password are set, so the key list shows what a default config writes: the texts
// that have defaults, the user, and the keychain flag in place of the password. Empty urls, ids
// and unset optionals leave no key at all.
TEST_F(RithmicSessionConfigTest, SaveLeavesOutAbsentOptionalsAndEmptyTexts)
{
    RithmicSessionConfig config;
    config.user = QStringLiteral("u");
    config.password = QStringLiteral("p");
    keychain_.entries[QStringLiteral("rithmic")] = config.password;
    ASSERT_TRUE(saveRithmicConfig(config));
    const QJsonObject block = readObject(brokerConfigPath()).value(QStringLiteral("rithmic")).toObject();
    EXPECT_EQ(block.keys(), (QStringList{QStringLiteral("app_name"), QStringLiteral("app_version"),
                                         QStringLiteral("default_exchange"), QStringLiteral("password_keychain"),
                                         QStringLiteral("system_name"), QStringLiteral("user")}));
    EXPECT_EQ(loaded(), std::nullopt) << "saved without an order url the block stays incomplete";
}

// The block has no password_keychain flag, so its password is read from the file and the loader
// warns. The log is searched for the value in quotes or after a colon, because the bare letters
// could also turn up in unrelated text.
TEST_F(RithmicSessionConfigTest, ClearTextPasswordWarnsWithoutTheValue)
{
    ASSERT_TRUE(load(rithmicBlock()).has_value());
    const std::string log = logText();
    EXPECT_NE(log.find("the rithmic block holds its login credential in clear text"), std::string::npos) << log;
    EXPECT_EQ(log.find("\"pw\""), std::string::npos);
    EXPECT_EQ(log.find(": pw"), std::string::npos);
}

// Parsing accepts "9:5", but writing gives "09:05" for the same 545 minutes. 1440 must come out as
// "24:00", since "00:00" would read back as 0 and put the close before the open.
TEST_F(RithmicSessionConfigTest, ScheduleTimesAreWrittenPadded)
{
    const std::vector<std::pair<int, const char*>> cases = {{0, "00:00"}, {545, "09:05"}, {1439, "23:59"}, {1440, "24:00"}};
    for (const auto& [minutes, text] : cases) {
        EXPECT_EQ(formatScheduleTime(minutes), QString::fromLatin1(text));
        EXPECT_EQ(parseScheduleTime(formatScheduleTime(minutes)), minutes);
    }
}

TEST_F(RithmicSessionConfigTest, CorruptFileIsKeptBeforeTheBlockIsSaved)
{
    // Cut off in the middle of `true`, so it does not parse and its FIX keys cannot be carried
    // over into the new file.
    const QString path = writeFile("{\"useTls\": tru");
    keychain_.entries[QStringLiteral("rithmic")] = full().password;
    BrokerSaveNotice notice;
    ASSERT_TRUE(saveRithmicConfig(path, full(), nullptr, &notice));
    // The unreadable file is kept under the same path with .bad added, byte for byte, and the
    // notice gives its location. The original path then holds a new file that loads normally.
    EXPECT_EQ(notice.badCopyPath, path + QStringLiteral(".bad"));
    QFile bad(notice.badCopyPath);
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    EXPECT_EQ(bad.readAll(), QByteArray("{\"useTls\": tru"));
    EXPECT_TRUE(loaded(path).has_value());
}

} // namespace
} // namespace veltrane
