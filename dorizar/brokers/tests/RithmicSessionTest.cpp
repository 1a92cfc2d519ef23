/*
 * Drives a RithmicSession that has no engine handle, passing event types and JSON payloads to
 * onUnknownEvent and watching the signals through QSignalSpy. An event with the rithmic. prefix is
 * sent on by its kind, most often as the whole object, while plant state and market depth have
 * fields taken out as arguments. Other cases call commands or reportFfiError and read the result
 * from lastError() and the log. GoogleTest builds a new fixture for each test, so the session's
 * error text and order plant status start fresh every time.
 */
#include "brokers/RithmicSession.h"

#include "AuthTestSupport.h"

#include "veltrane/orders.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

class RithmicSessionTest : public auth_test::IsolatedServicesTest {
protected:
    // Runs while the fixture is still being constructed, as the initializer of `session`, so it
    // must not use that member.
    RithmicSessionConfig config()
    {
        RithmicSessionConfig c;
        c.account_id = QStringLiteral("A1");
        c.fcm_id = QStringLiteral("FCM");
        c.ib_id = QStringLiteral("IB");
        return c;
    }

    // The whole log line holding `needle`; empty when none does.
    static std::string logLine(const std::string& needle)
    {
        // Widens the match to the newlines around it. In "a\nWARN x\nb" the needle "x" is at 7,
        // the newline before it at 1, so the line begins at 2 and runs 6 characters to the newline
        // at 8. On a last line without a newline, find gives npos, and substr cuts the huge length
        // off at the end of the text.
        const std::string text = logText();
        const std::size_t at = text.find(needle);
        if (at == std::string::npos)
            return {};
        const std::size_t start = text.rfind('\n', at);
        const std::size_t begin = start == std::string::npos ? 0 : start + 1;
        return text.substr(begin, text.find('\n', at) - begin);
    }

    RithmicSession session{config()};
};

QByteArray json(const char* text) { return QByteArray(text); }

// A session that was only constructed still answers for its config and its last error; neither
// needs the engine.
TEST_F(RithmicSessionTest, ShellWithoutHandleIsNeverReady)
{
    EXPECT_EQ(session.handle(), nullptr);
    EXPECT_FALSE(session.orderPlantReady());
    EXPECT_TRUE(session.lastError().isEmpty());
    EXPECT_EQ(session.config().account_id, QStringLiteral("A1"));
    session.setLastError(QString::fromLatin1(RithmicSession::kOfflineText));
    EXPECT_EQ(session.lastError(), QStringLiteral("Broker session offline"));
}

using ObjectSignal = void (RithmicSession::*)(const QJsonObject&);

struct ObjectEventCase {
    const char* kind;
    ObjectSignal signal;
};

// Each kind reaches its own signal with the whole object, and no other signal fires.
TEST_F(RithmicSessionTest, EachEventKindReachesItsOwnSignal)
{
    // plant_state and market_depth are not in the table because their signals have other
    // parameters and do not fit ObjectSignal. They get their own spies below, which must stay
    // silent.
    const std::vector<ObjectEventCase> cases = {
        {"order_ack", &RithmicSession::orderAckReceived},
        {"modify_ack", &RithmicSession::modifyAckReceived},
        {"cancel_ack", &RithmicSession::cancelAckReceived},
        {"notification", &RithmicSession::rithmicNotificationReceived},
        {"exchange_notification", &RithmicSession::exchangeNotificationReceived},
        {"pnl_account", &RithmicSession::pnlAccountReceived},
        {"pnl_position", &RithmicSession::pnlPositionReceived},
        {"pnl_rms", &RithmicSession::pnlRmsReceived},
        {"bracket_ack", &RithmicSession::bracketAckReceived},
        {"oco_ack", &RithmicSession::ocoAckReceived},
        {"bracket_update", &RithmicSession::bracketUpdateReceived},
        {"market_trade", &RithmicSession::marketTradeReceived},
        {"market_quote", &RithmicSession::marketQuoteReceived},
        {"history_bar", &RithmicSession::historyBarReceived},
        {"history_tick", &RithmicSession::historyTickReceived},
        {"history_complete", &RithmicSession::historyCompleteReceived},
        {"history_error", &RithmicSession::historyErrorReceived},
        {"driver_error", &RithmicSession::driverError},
    };
    // QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const ObjectEventCase& c : cases)
        spies.push_back(std::make_unique<QSignalSpy>(&session, c.signal));
    QSignalSpy depth(&session, &RithmicSession::marketDepthReceived);
    QSignalSpy plant(&session, &RithmicSession::plantStateChanged);

    const QByteArray payload = json(R"({"basket_id":"B-7","n":3})");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].kind);
        session.onUnknownEvent(QStringLiteral("rithmic.") + QLatin1String(cases[i].kind), payload);
        // The spies are not cleared between events, so the counts build up: after the event at
        // index 2, the first three spies hold 1 and the rest 0. A kind sent to the wrong signal
        // shows either as a 2 or as a 1 that comes too early.
        for (std::size_t j = 0; j < cases.size(); ++j)
            EXPECT_EQ(spies[j]->count(), j <= i ? 1 : 0) << cases[j].kind;
        ASSERT_EQ(spies[i]->count(), 1);
        EXPECT_EQ(spies[i]->at(0).at(0).toJsonObject(), QJsonDocument::fromJson(payload).object());
    }
    EXPECT_EQ(depth.count(), 0);
    EXPECT_EQ(plant.count(), 0);
    EXPECT_FALSE(logged("Unrecognized rithmic event type"));
}

TEST_F(RithmicSessionTest, PlantStateCarriesItsFieldsAndKeepsTheOrderPlantStatus)
{
    QSignalSpy plant(&session, &RithmicSession::plantStateChanged);
    session.onUnknownEvent(QStringLiteral("rithmic.plant_state"),
                           json(R"({"plant":"Order","status":"Reconnecting","attempt":3})"));
    // Sent after the Order event on purpose: if every plant updated the stored status, it would
    // now read Disconnected.
    session.onUnknownEvent(QStringLiteral("rithmic.plant_state"),
                           json(R"({"plant":"Ticker","status":"Disconnected","attempt":1})"));
    ASSERT_EQ(plant.count(), 2);
    EXPECT_EQ(plant.at(0), (QVariantList{QStringLiteral("Order"), QStringLiteral("Reconnecting"), 3}));
    EXPECT_EQ(plant.at(1), (QVariantList{QStringLiteral("Ticker"), QStringLiteral("Disconnected"), 1}));
    EXPECT_EQ(session.orderPlantStatus(), QStringLiteral("Reconnecting")) << "only the plant named Order is kept";
    EXPECT_FALSE(session.orderPlantReady()) << "readiness comes from the handle, not from events";
}

// The symbol goes out as the first argument and the object as the second. An event without a
// symbol is still delivered, so receivers must be ready for an empty name.
TEST_F(RithmicSessionTest, MarketDepthNamesItsSymbol)
{
    QSignalSpy depth(&session, &RithmicSession::marketDepthReceived);
    session.onUnknownEvent(QStringLiteral("rithmic.market_depth"), json(R"({"symbol":"ESZ6","bids":[]})"));
    ASSERT_EQ(depth.count(), 1);
    EXPECT_EQ(depth.at(0).at(0).toString(), QStringLiteral("ESZ6"));
    EXPECT_TRUE(depth.at(0).at(1).toJsonObject().contains(QStringLiteral("bids")));

    session.onUnknownEvent(QStringLiteral("rithmic.market_depth"), json(R"({"bids":[],"asks":[]})"));
    ASSERT_EQ(depth.count(), 2);
    EXPECT_EQ(depth.at(1).at(0).toString(), QString()) << "no symbol gives empty text";
}

// A payload that is not one JSON object still dispatches, as an empty object.
TEST_F(RithmicSessionTest, UnreadablePayloadsDispatchAsEmptyObjects)
{
    struct Case {
        const char* name;
        QByteArray payload;
    };
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"array", json("[1,2]")},
        {"garbage", json("{not json")},
        {"number", json("42")},
    };
    QSignalSpy acks(&session, &RithmicSession::orderAckReceived);
    QSignalSpy plant(&session, &RithmicSession::plantStateChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing both spies lets every payload be checked against a count of exactly 1.
        acks.clear();
        plant.clear();
        session.onUnknownEvent(QStringLiteral("rithmic.order_ack"), c.payload);
        session.onUnknownEvent(QStringLiteral("rithmic.plant_state"), c.payload);
        ASSERT_EQ(acks.count(), 1);
        EXPECT_TRUE(acks.at(0).at(0).toJsonObject().isEmpty());
        ASSERT_EQ(plant.count(), 1);
        // With no fields to read, the two texts come out empty and the attempt number is 0.
        EXPECT_EQ(plant.at(0), (QVariantList{QString(), QString(), 0}));
    }
}

TEST_F(RithmicSessionTest, ForeignEventsAreIgnoredAndUnknownKindsLogged)
{
    QSignalSpy acks(&session, &RithmicSession::orderAckReceived);
    // The prefix is matched by case too: "Rithmic." counts as foreign and is dropped without a log
    // line. "rithmic.Order_ack" further down has the right prefix but an unknown kind, and that is
    // logged.
    session.onUnknownEvent(QStringLiteral("ibkr.order_ack"), json("{}"));
    session.onUnknownEvent(QStringLiteral("Rithmic.order_ack"), json("{}"));
    EXPECT_EQ(acks.count(), 0);
    EXPECT_FALSE(logged("Unrecognized rithmic event type"));

    // Kinds match exactly; the warning names the whole event type.
    const std::vector<const char*> unknown = {"rithmic.fill_storm", "rithmic.Order_ack", "rithmic."};
    for (const char* type : unknown) {
        session.onUnknownEvent(QString::fromLatin1(type), json("{}"));
        const std::string line = logLine(std::string("Unrecognized rithmic event type: ") + type);
        EXPECT_NE(line.find("WARN"), std::string::npos) << type << "\n" << logText();
    }
    EXPECT_EQ(acks.count(), 0);
}

// Without a handle every command is refused with the offline text and the engine is not asked.
TEST_F(RithmicSessionTest, CommandsWithoutAHandleAreRefusedAsOffline)
{
    const std::vector<std::pair<const char*, std::function<bool()>>> commands = {
        {"reconnect", [this] { return session.reconnect(); }},
        {"pnlReconnect", [this] { return session.pnlReconnect(); }},
        {"tickerReconnect", [this] { return session.tickerReconnect(); }},
        {"historyReconnect", [this] { return session.historyReconnect(); }},
        {"subscribeTicker", [this] { return session.subscribeTicker(QStringLiteral("ESZ6"), QStringLiteral("CME")); }},
        {"unsubscribeTicker", [this] { return session.unsubscribeTicker(QStringLiteral("ESZ6"), QStringLiteral("CME")); }},
        {"historyRequestBars", [this] { return session.historyRequestBars(QJsonObject{{QStringLiteral("symbol"), QStringLiteral("ESZ6")}}); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        // Resets the text before each command. Otherwise the offline text left by the previous
        // command would satisfy the check even if this one set nothing.
        session.setLastError(QStringLiteral("earlier"));
        EXPECT_FALSE(command());
        EXPECT_EQ(session.lastError(), QStringLiteral("Broker session offline"));
    }
    EXPECT_FALSE(logged("Rithmic FFI failure")) << "no engine call, no failure line";
}

TEST_F(RithmicSessionTest, FfiErrorKeepsTheEnginesReasonAndLogsIt)
{
    // Any failing export leaves this thread's reason behind.
    EXPECT_EQ(veltrane_submit_order("", 0, 1.0, 1.0, 0.0, 1, 0, 1, "S", "T", "t", "t"), nullptr);
    // The name passed in is only the label put before the engine's text. It need not be the
    // function that failed, and here the reason comes from veltrane_submit_order.
    session.reportFfiError("veltrane_rithmic_submit_order");
    EXPECT_EQ(session.lastError(), QStringLiteral("veltrane_rithmic_submit_order: submit_order: symbol is empty"));
    const std::string line =
        logLine("Rithmic FFI failure — veltrane_rithmic_submit_order: submit_order: symbol is empty");
    EXPECT_NE(line.find("WARN"), std::string::npos) << logText();
}

// The engine keeps its error text per thread, and the test's own thread may still hold one from an
// earlier failure, so the report runs on a new thread. join() comes before the checks, which
// ensures lastError is fully written by the time it is read.
TEST_F(RithmicSessionTest, FfiErrorWithoutEngineTextSaysSo)
{
    // A fresh thread has no engine text stored.
    std::thread([this] { session.reportFfiError("veltrane_rithmic_cancel_order"); }).join();
    EXPECT_EQ(session.lastError(), QStringLiteral("veltrane_rithmic_cancel_order: <no error detail>"));
    EXPECT_TRUE(logged("Rithmic FFI failure — veltrane_rithmic_cancel_order: <no error detail>"));
}

} // namespace
} // namespace veltrane
