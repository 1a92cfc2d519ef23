#include "services/DiscordPresence.h"

#include "services/LogRing.h"
#include "services/Logger.h"

#include "AuthTestSupport.h"
#include "LogTestSupport.h"
#include "ScopedSettingsStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using auth_test::waitUntil;
using testing_support::ScopedEnv;

constexpr char kPresenceTestAppId[] = "123456789012345678";

TEST(DiscordPresencePanelKindTest, TitleIsClassifiedByItsNameBeforeTheSymbol)
{
    struct Case {
        const char* name;
        QString title;
        int kind;
    };
    const std::vector<Case> cases = {
        {"chart", QStringLiteral("Chart"), 1},
        {"case ignored", QStringLiteral("dom"), 2},
        {"symbol after a middle dot", QStringLiteral("DOM · ESZ5"), 2},
        {"lower case with a symbol", QStringLiteral("dom · ES"), 2},
        {"stray Latin-1 lead before the dot", QStringLiteral("Time & Sales \u00C2\u00B7 NQ"), 3},
        {"surrounding blanks", QStringLiteral("  TPO  "), 4},
        {"options", QStringLiteral("Options Chain"), 5},
        {"research, last row", QStringLiteral("Symbol Profile"), 6},
        {"leading dot is not a separator", QStringLiteral("\u00B7 Chart"), 0},
        {"order panels are silent", QStringLiteral("Order Entry"), 0},
        {"empty", QString(), 0},
        {"only a dot and blanks", QStringLiteral(" \u00C2 "), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiscordPresence::panelKind(c.title), c.kind);
    }
}

TEST(DiscordPresencePanelKindTest, UpdateIsAskedForOnlyWhenTheKindChanges)
{
    DiscordPresence presence;
    const int before = presence.activityUpdateRequests();

    for (const char* title : {"Chart", "Chart Grid", "chartGrid", "DOM · ES", "DOM", "Order Entry", ""})
        presence.setActivePanel(QString::fromUtf8(title));

    EXPECT_EQ(presence.activityUpdateRequests() - before, 3) << "chart, book, silent";
    EXPECT_EQ(presence.kind(), 0);
    EXPECT_FALSE(presence.isConnected()) << "nothing is sent while not connected";
}

TEST(DiscordPresenceTextTest, ActivityWordsAndSymbols)
{
    EXPECT_EQ(DiscordPresence::activityText(2), QStringLiteral("Reading the book"));
    EXPECT_EQ(DiscordPresence::activityText(6), QStringLiteral("Market research"));
    EXPECT_TRUE(DiscordPresence::activityText(0).isEmpty());
    EXPECT_TRUE(DiscordPresence::activityText(7).isEmpty());
    EXPECT_TRUE(DiscordPresence::activityText(-1).isEmpty());

    struct Case {
        const char* name;
        QString in;
        QString out;
    };
    const std::vector<Case> cases = {
        {"lower case", QStringLiteral(" es "), QStringLiteral("ES")},
        {"share class", QStringLiteral("BRK.B"), QStringLiteral("BRK.B")},
        {"perpetual", QStringLiteral("btc-perp"), QStringLiteral("BTC-PERP")},
        {"sixteen characters", QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("ABCDEFGHIJKLMNOP")},
        {"only digits", QStringLiteral("1234"), QString()},
        {"seventeen characters", QStringLiteral("ABCDEFGHIJKLMNOPQ"), QString()},
        {"leading slash", QStringLiteral("/ES"), QString()},
        {"inner blank", QStringLiteral("ES Z5"), QString()},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiscordPresence::sanitizeSymbol(c.in), c.out);
    }
}

TEST(DiscordPresenceTextTest, ApplicationIdMustBeSeventeenToTwentyDigits)
{
    struct Case {
        const char* name;
        std::optional<std::string> value;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"unset", std::nullopt, false},
        {"seventeen", "12345678901234567", true},
        {"twenty, with blanks", "  12345678901234567890 ", true},
        {"sixteen", "1234567890123456", false},
        {"twenty-one", "123456789012345678901", false},
        {"holds a letter", "1234567890123456a", false},
        {"Arabic-Indic digits count", "\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669\u0660\u0661\u0662\u0663"
                                      "\u0664\u0665\u0666\u0667",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv id(DiscordPresence::kAppIdEnv, c.value);
        EXPECT_EQ(DiscordPresence::hasValidAppId(), c.valid);
    }
}

TEST(DiscordPresenceTextTest, ActivityShowsContextOnlyWhenShared)
{
    struct Case {
        const char* name;
        int kind;
        QString symbol;
        bool share;
        std::optional<std::string> art;
        QByteArray json;
    };
    const std::vector<Case> cases = {
        {"sharing off hides words and symbol", 2, QStringLiteral("ES"), false, std::nullopt,
         R"({"details":"Terminal open","timestamps":{"start":1700000000}})"},
        {"sharing on shows the book and symbol", 2, QStringLiteral("es"), true, std::nullopt,
         R"({"details":"Reading the book","state":"ES","timestamps":{"start":1700000000}})"},
        {"unknown panel", 0, QStringLiteral("NQ"), true, std::nullopt,
         R"({"details":"Terminal open","state":"NQ","timestamps":{"start":1700000000}})"},
        {"unreadable symbol is left out", 1, QStringLiteral("/ES"), true, std::nullopt,
         R"({"details":"Charting","timestamps":{"start":1700000000}})"},
        {"art key, sharing off", 3, QStringLiteral("ES"), false, " logo ",
         R"({"assets":{"large_image":"logo","large_text":"Veltrane Terminal"},"details":"Terminal open","timestamps":{"start":1700000000}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv art(DiscordPresence::kArtEnv, c.art);
        const QJsonObject activity = DiscordPresence::buildActivity(c.kind, c.symbol, c.share, 1700000000);
        EXPECT_EQ(QJsonDocument(activity).toJson(QJsonDocument::Compact), c.json);
    }
}

// One received or sent frame of the IPC.
struct IpcFrame {
    quint32 opcode = 0;
    QByteArray payload;
    QJsonObject json() const { return QJsonDocument::fromJson(payload).object(); }
};

QByteArray ipcFrame(quint32 opcode, const QByteArray& payload, std::optional<quint32> length = std::nullopt)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(opcode, bytes.data());
    qToLittleEndian<quint32>(length.value_or(quint32(payload.size())), bytes.data() + 4);
    return bytes + payload;
}

// Plays the Discord client on "discord-ipc-N" in a private folder.
class FakeDiscordClient {
public:
    explicit FakeDiscordClient(const QString& folder) : folder_(folder) {}

    bool listen(int index)
    {
        server_ = std::make_unique<QLocalServer>();
        const QString path = folder_ + QStringLiteral("/discord-ipc-%1").arg(index);
        QLocalServer::removeServer(path);
        QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
            while (QLocalSocket* next = server_->nextPendingConnection()) {
                peer_ = next;
                ++connections;
                QObject::connect(next, &QLocalSocket::readyRead, next, [this, next] { read(next); });
            }
        });
        return server_->listen(path);
    }
    void close()
    {
        if (peer_)
            peer_->abort();
        server_.reset();
    }

    void send(quint32 opcode, const QByteArray& payload, std::optional<quint32> length = std::nullopt)
    {
        ASSERT_TRUE(peer_);
        peer_->write(ipcFrame(opcode, payload, length));
        peer_->flush();
    }
    void sendReady() { send(DiscordPresence::Frame, R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1}})"); }

    // SET_ACTIVITY frames received, their activity in compact JSON ("null" for a clear).
    std::vector<QByteArray> activities() const
    {
        std::vector<QByteArray> out;
        for (const IpcFrame& f : frames) {
            if (f.opcode != DiscordPresence::Frame)
                continue;
            const QJsonValue activity = f.json().value(QStringLiteral("args")).toObject().value(QStringLiteral("activity"));
            out.push_back(activity.isNull() ? QByteArray("null")
                                            : QJsonDocument(activity.toObject()).toJson(QJsonDocument::Compact));
        }
        return out;
    }
    bool peerGone() const { return !peer_ || peer_->state() != QLocalSocket::ConnectedState; }

    std::vector<IpcFrame> frames;
    int connections = 0;

private:
    void read(QLocalSocket* socket)
    {
        buffer_ += socket->readAll();
        while (buffer_.size() >= 8) {
            const auto* header = reinterpret_cast<const uchar*>(buffer_.constData());
            const quint32 length = qFromLittleEndian<quint32>(header + 4);
            if (buffer_.size() < qsizetype(length) + 8)
                return;
            frames.push_back({qFromLittleEndian<quint32>(header), buffer_.mid(8, length)});
            buffer_.remove(0, qsizetype(length) + 8);
        }
    }

    QString folder_;
    std::unique_ptr<QLocalServer> server_;
    QPointer<QLocalSocket> peer_;
    QByteArray buffer_;
};

class DiscordPresenceIpcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        settings_.emplace(home_.path());
        testing_support::TestSettings().clear();
        testing_support::TestSettings().setValue(QLatin1String(DiscordPresence::kEnabledKey), true);
        testing_support::TestSettings().setValue(QLatin1String(DiscordPresence::kContextKey), true);
        initLogging();
        testing_support::clearLogRing();

        presence.setSocketFolders({home_.path()});
        DiscordPresence::Timing timing;
        timing.minIntervalMs = 400;
        timing.backoffMs = {60, 90, 120, 150, 180, 200};
        presence.setTiming(timing);
    }
    void TearDown() override
    {
        presence.stop();
        shutdownLogging();
        testing_support::TestSettings().clear();
    }

    std::string ringText() const { return renderLogRing().text; }

    // Connects to pipe 0 and answers READY.
    void becomeReady()
    {
        ASSERT_TRUE(discord.listen(0));
        presence.applySettings();
        ASSERT_TRUE(waitUntil([&] { return !discord.frames.empty(); }));
        discord.sendReady();
        ASSERT_TRUE(waitUntil([&] { return presence.isReady() && discord.activities().size() == 1; }));
    }

    QCoreApplication& app_ = auth_test::coreApp();
    QTemporaryDir home_;
    std::optional<testing_support::ScopedSettingsStore> settings_; // ends before the folder goes
    const ScopedEnv home{"HOME", home_.path().toStdString()};
    const ScopedEnv appId{DiscordPresence::kAppIdEnv, std::string(kPresenceTestAppId)};
    const ScopedEnv art{DiscordPresence::kArtEnv, std::nullopt};
    const ScopedEnv platform{"QT_QPA_PLATFORM", std::string("xcb")};
    const ScopedEnv noLive{"VELTRANE_NO_LIVE_REFRESH", std::nullopt};
    const ScopedEnv level{"VELTRANE_LOG_LEVEL", std::nullopt};
    FakeDiscordClient discord{home_.path()};
    DiscordPresence presence;
};

TEST_F(DiscordPresenceIpcTest, HandshakeThenReadyThenActivity)
{
    presence.setActiveSymbol(QStringLiteral("es"));
    presence.setActivePanel(QStringLiteral("DOM · ES"));
    becomeReady();

    const IpcFrame& hello = discord.frames.at(0);
    EXPECT_EQ(hello.opcode, quint32(DiscordPresence::Handshake));
    EXPECT_EQ(hello.payload, QByteArray(R"({"client_id":"123456789012345678","v":1})"));

    const QJsonObject command = discord.frames.at(1).json();
    EXPECT_EQ(command.value(QStringLiteral("cmd")).toString(), QStringLiteral("SET_ACTIVITY"));
    const QJsonObject args = command.value(QStringLiteral("args")).toObject();
    EXPECT_EQ(args.value(QStringLiteral("pid")).toInteger(), QCoreApplication::applicationPid());
    const QString nonce = command.value(QStringLiteral("nonce")).toString();
    EXPECT_FALSE(QUuid::fromString(nonce).isNull());
    EXPECT_FALSE(nonce.startsWith(QLatin1Char('{')));
    const QByteArray expected = QByteArray(R"({"details":"Reading the book","state":"ES","timestamps":{"start":)") +
                                QByteArray::number(presence.startSecs()) + "}}";
    EXPECT_EQ(discord.activities().at(0), expected);
    EXPECT_NE(ringText().find("presence: discord ready"), std::string::npos);
}

TEST_F(DiscordPresenceIpcTest, PingIsAnsweredWithTheSamePayload)
{
    becomeReady();
    discord.send(DiscordPresence::Ping, R"({"nonce":"p-1"})");
    ASSERT_TRUE(waitUntil([&] { return discord.frames.back().opcode == DiscordPresence::Pong; }));
    EXPECT_EQ(discord.frames.back().payload, QByteArray(R"({"nonce":"p-1"})"));
}

TEST_F(DiscordPresenceIpcTest, ChangesWithinTheIntervalSendOneFrameFromTheLatestState)
{
    becomeReady();
    presence.setActivePanel(QStringLiteral("Chart"));
    presence.setActiveSymbol(QStringLiteral("NQ"));
    EXPECT_TRUE(presence.throttlePending());
    EXPECT_EQ(discord.activities().size(), 1u) << "held back by the interval";

    ASSERT_TRUE(waitUntil([&] { return discord.activities().size() == 2; }));
    EXPECT_NE(discord.activities().at(1).indexOf(R"("details":"Charting","state":"NQ")"), -1);

    // Back and forth to what was last sent: nothing new to show.
    presence.setActivePanel(QStringLiteral("DOM"));
    presence.setActivePanel(QStringLiteral("Chart"));
    ASSERT_TRUE(waitUntil([&] { return !presence.throttlePending(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(discord.activities().size(), 2u);
}

TEST_F(DiscordPresenceIpcTest, FrameLengthLimit)
{
    becomeReady();
    // Exactly the limit is read whole (an ignored event).
    QByteArray big = R"({"evt":"NOTHING","pad":")";
    big += QByteArray(int(DiscordPresence::kMaxFrameBytes) - big.size() - 2, 'x');
    big += "\"}";
    ASSERT_EQ(big.size(), qsizetype(DiscordPresence::kMaxFrameBytes));
    discord.send(DiscordPresence::Frame, big);
    discord.send(DiscordPresence::Ping, "{}");
    ASSERT_TRUE(waitUntil([&] { return discord.frames.back().opcode == DiscordPresence::Pong; }));
    EXPECT_TRUE(presence.isReady());

    // One byte more ends the connection, which then counts as a lost ready link.
    discord.send(DiscordPresence::Frame, {}, DiscordPresence::kMaxFrameBytes + 1);
    ASSERT_TRUE(waitUntil([&] { return !presence.isReady() && presence.reconnectPending(); }));
    EXPECT_NE(ringText().find("presence: oversized frame (65537 bytes) — dropping the connection"), std::string::npos);
    EXPECT_NE(ringText().find("presence: discord connection dropped"), std::string::npos);
}

TEST_F(DiscordPresenceIpcTest, CloseBeforeReadyRefusesUntilSettingsAreApplied)
{
    ASSERT_TRUE(discord.listen(0));
    presence.applySettings();
    ASSERT_TRUE(waitUntil([&] { return !discord.frames.empty(); }));
    discord.send(DiscordPresence::Close, R"({"code":4000,"message":"Invalid client ID"})");
    ASSERT_TRUE(waitUntil([&] { return presence.isRefused(); }));
    EXPECT_FALSE(presence.reconnectPending());
    EXPECT_NE(ringText().find("presence: discord closed the channel (code 4000)"), std::string::npos);
    EXPECT_NE(ringText().find("presence: handshake refused — not retrying this session"), std::string::npos);
    QCoreApplication::processEvents();
    EXPECT_EQ(discord.connections, 1);

    testing_support::TestSettings().setValue(QLatin1String(DiscordPresence::kContextKey), false);
    presence.applySettings();
    ASSERT_TRUE(waitUntil([&] { return discord.connections == 2; }));
    EXPECT_FALSE(presence.isRefused());
}

TEST_F(DiscordPresenceIpcTest, CloseAfterReadyReconnectsFromPipeZeroAfterTheBackoff)
{
    becomeReady();
    discord.send(DiscordPresence::Close, R"({"code":1000})");
    ASSERT_TRUE(waitUntil([&] { return presence.reconnectPending(); }));
    EXPECT_FALSE(presence.isRefused());
    EXPECT_EQ(presence.pipeIndex(), 0);
    EXPECT_EQ(presence.backoffStep(), 1);
    EXPECT_NE(ringText().find("presence: discord connection dropped"), std::string::npos);

    // The client answers again: READY resets the back-off and the activity is sent afresh.
    ASSERT_TRUE(waitUntil([&] { return discord.connections == 2 && discord.frames.back().opcode == 0; }));
    discord.sendReady();
    ASSERT_TRUE(waitUntil([&] { return presence.isReady(); }));
    EXPECT_EQ(presence.backoffStep(), 0);
    ASSERT_TRUE(waitUntil([&] { return discord.activities().size() == 2; }));
}

TEST_F(DiscordPresenceIpcTest, ClientFoundOnALaterPipeAndServerGoneRetries)
{
    ASSERT_TRUE(discord.listen(3));
    presence.applySettings();
    ASSERT_TRUE(waitUntil([&] { return !discord.frames.empty(); }));
    EXPECT_EQ(presence.pipeIndex(), 4) << "pipes 0 to 2 failed and were skipped";
    discord.sendReady();
    ASSERT_TRUE(waitUntil([&] { return presence.isReady(); }));

    discord.close();
    ASSERT_TRUE(waitUntil([&] { return presence.reconnectPending(); }));
    EXPECT_FALSE(presence.isReady());
    // With no client at all, every pipe fails and the back-off grows.
    ASSERT_TRUE(waitUntil([&] { return presence.backoffStep() >= 3; }));
    EXPECT_FALSE(presence.isReady());
}

TEST_F(DiscordPresenceIpcTest, StopClearsThePresenceOnlyWhenReady)
{
    becomeReady();
    presence.stop();
    ASSERT_TRUE(waitUntil([&] { return discord.activities().size() == 2 && discord.peerGone(); }));
    EXPECT_EQ(discord.activities().back(), QByteArray("null"));
    EXPECT_TRUE(presence.isStopped());
    QCoreApplication::processEvents();
    EXPECT_FALSE(presence.reconnectPending());

    // Handshaking, not ready: only closed.
    const size_t before = discord.frames.size();
    presence.applySettings();
    ASSERT_TRUE(waitUntil([&] { return discord.connections == 2 && discord.frames.size() == before + 1; }));
    presence.stop();
    ASSERT_TRUE(waitUntil([&] { return discord.peerGone(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(discord.frames.size(), before + 1) << "the handshake only";
}

TEST_F(DiscordPresenceIpcTest, StaysOffWithoutConsentIdOrALiveDesktop)
{
    ASSERT_TRUE(discord.listen(0));
    struct Case {
        const char* name;
        bool enabled;
        std::optional<std::string> id;
        std::string platform;
        std::optional<std::string> noLive;
    };
    const std::vector<Case> cases = {
        {"setting off", false, kPresenceTestAppId, "xcb", std::nullopt},
        {"id of sixteen digits", true, "1234567890123456", "xcb", std::nullopt},
        {"id holding a letter", true, "12345678901234567a", "xcb", std::nullopt},
        {"offscreen platform", true, kPresenceTestAppId, "OffScreen", std::nullopt},
        {"no live refresh", true, kPresenceTestAppId, "xcb", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().setValue(QLatin1String(DiscordPresence::kEnabledKey), c.enabled);
        const ScopedEnv id(DiscordPresence::kAppIdEnv, c.id);
        const ScopedEnv qpa("QT_QPA_PLATFORM", c.platform);
        const ScopedEnv live("VELTRANE_NO_LIVE_REFRESH", c.noLive);
        presence.applySettings();
        EXPECT_TRUE(presence.isStopped());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(discord.connections, 0);
    }
}

} // namespace
} // namespace veltrane
