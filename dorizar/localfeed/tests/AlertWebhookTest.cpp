#include "localfeed/AlertWebhook.h"

#include "alerts/AlertVocabulary.h"
#include "localfeed/OrderFlowTracker.h"
#include "services/ReplyBodyCap.h"

#include "LocalFeedTestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>

#include <memory>

namespace veltrane {
namespace {

// The user's receiver: answers each POST with `status`, or holds it unanswered.
class HookReceiver {
public:
    HookReceiver()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/hook").arg(server.serverPort()); }

    void answer(QTcpSocket* socket, int code)
    {
        if (!bodyPiece.isEmpty()) {
            // Announces twice the piece it sends, then keeps the line open.
            socket->write("HTTP/1.1 " + QByteArray::number(code) + " X\r\nContent-Length: "
                          + QByteArray::number(2 * bodyPiece.size()) + "\r\n\r\n" + bodyPiece);
            held.append(socket);
            return;
        }
        socket->write("HTTP/1.1 " + QByteArray::number(code) + " X\r\nLocation: http://127.0.0.1:1/\r\n"
                      "Content-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    }

    int status = 204;
    bool hold = false;
    QByteArray bodyPiece; // when set, an answer whose body never ends
    QList<QTcpSocket*> held;
    QList<QByteArray> heads;
    QList<QByteArray> bodies;

private:
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < end + 4 + length)
            return;
        heads.append(head);
        bodies.append(buffer.mid(end + 4, length));
        buffers_.remove(socket);
        if (hold)
            held.append(socket);
        else
            answer(socket, status);
    }

    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

class AlertWebhookTest : public testing_support::IsolatedHomeFixture {
protected:
    AlertWebhookTest() { testing_support::localFeedTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        webhook.abortAll();
        OrderFlowTracker::instance().setCollecting(false);
    }
    void TearDown() override
    {
        webhook.abortAll();
        testing_support::TestSettings().clear();
        webhook.reloadSettings();
        IsolatedHomeFixture::TearDown();
    }

    void switchOn(const QString& url)
    {
        testing_support::TestSettings settings;
        settings.setValue(QLatin1String(kWebhookEnabledKey), true);
        settings.setValue(QLatin1String(kWebhookUrlKey), url);
        webhook.reloadSettings();
    }

    static AlertEntry priceAlert(double threshold)
    {
        AlertEntry alert;
        alert.id = QStringLiteral("alert-1");
        alert.symbol = QStringLiteral("ES");
        alert.threshold = threshold;
        return alert;
    }

    AlertWebhook& webhook = AlertWebhook::instance();
};

TEST(AlertWebhookUrl, OnlyPlainHttpToALoopbackLiteralWithAPortPasses)
{
    struct Case {
        const char* url;
        const char* refusal;  // empty: passes
    };
    const Case cases[] = {
        {"http://127.0.0.1:9000/veltrane", ""},
        {"http://[::1]:9000/x", ""},
        {"  HTTP://127.0.0.2:9000/x  ", ""},
        {"", "Give me a url first, e.g. http://127.0.0.1:9000/veltrane."},
        {"   ", "Give me a url first, e.g. http://127.0.0.1:9000/veltrane."},
        {"http://127.0.0.1:9000/a b", "That isn't a url I can parse."},
        {"https://127.0.0.1:9000/x",
         "Plain http only. A receiver on your own machine has no certificate I could verify, so https here would be "
         "theatre."},
        {"http://me:secret@127.0.0.1:9000/x",
         "Take the username and password out of the url — I never send credentials anywhere, including to you."},
        {"http:/x", "The url has no host. Point it at 127.0.0.1."},
        {"http://localhost:9000/x",
         "Use the literal address 127.0.0.1 (or ::1) rather than a hostname — a name can be re-pointed off this "
         "machine later, and your alerts would follow it."},
        {"http://10.0.0.5:9000/x", "10.0.0.5 isn't on this machine. Alert webhooks go to loopback only."},
        {"http://[2001:db8::1]:9000/x", "2001:db8::1 isn't on this machine. Alert webhooks go to loopback only."},
        {"http://127.0.0.1/x", "Add the port your receiver listens on, e.g. http://127.0.0.1:9000/veltrane."},
    };
    for (const Case& c : cases) {
        QString reason;
        const bool passes = validateWebhookUrl(QString::fromUtf8(c.url), &reason);
        EXPECT_EQ(passes, *c.refusal == '\0') << c.url;
        if (!passes) {
            EXPECT_EQ(reason, QString::fromUtf8(c.refusal)) << c.url;
        }
    }
    QString reason;
    EXPECT_FALSE(validateWebhookUrl(QStringLiteral("http://example.com:9000/x"), &reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST(AlertWebhookQueue, AFullQueuePushesTheOldestOut)
{
    QList<QByteArray> queue;
    int dropped = 0;
    for (const char* body : {"1", "2", "3", "4", "5"})
        dropped += appendCapped(queue, body, 3);
    EXPECT_EQ(queue, (QList<QByteArray>{"3", "4", "5"}));
    EXPECT_EQ(dropped, 2);
}

TEST_F(AlertWebhookTest, ThePayloadDescribesTheAlertItsTriggerAndTheOrderFlow)
{
    AlertEntry book;
    book.id = QStringLiteral("b1");
    book.symbol = QStringLiteral("ES");
    book.book_metric = 2;
    book.threshold = 10;
    book.firedDetail = QStringLiteral("CALL WALL 6350.00 -> 6375.00 (+25.00 pts)");
    AlertEntry bookBare = book;
    bookBare.firedDetail.clear();
    AlertEntry noted = priceAlert(5000);
    noted.note = QStringLiteral("level:abc");
    AlertEntry rule = priceAlert(5000);
    rule.conditions.push_back(AlertCondition{});
    const QJsonValue null(QJsonValue::Null);
    struct Case {
        const char* name;
        AlertEntry alert;
        double price;
        const char* kind;
        QJsonObject trigger;
    };
    const Case cases[] = {
        {"dealer book with detail", book, 0, "book",
         {{QStringLiteral("price"), null}, {QStringLiteral("detail"), book.firedDetail}}},
        {"dealer book without detail", bookBare, 0, "book",
         {{QStringLiteral("price"), null},
          {QStringLiteral("detail"), null},
          {QStringLiteral("reason"), QStringLiteral("This book alert reached me without its before/after values.")}}},
        {"price alert without a price", priceAlert(0), 0, "price",
         {{QStringLiteral("price"), null},
          {QStringLiteral("reason"), QStringLiteral("The evaluator didn't hand me the price that tripped this one.")}}},
        {"price alert", noted, 5001.25, "price",
         {{QStringLiteral("price"), 5001.25}, {QStringLiteral("threshold"), 5000}}},
        {"multi-condition rule", rule, 5001.25, "price", {{QStringLiteral("price"), 5001.25}}},
    };
    OrderFlowTracker& tracker = OrderFlowTracker::instance();
    tracker.setCollecting(true);
    tracker.noteBook(QStringLiteral("ES"), testing_support::esTenLevelDepthBook(), 900);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject event = buildAlertFiredPayload(c.alert, c.price, 1000, &tracker);
        EXPECT_EQ(event.value(QStringLiteral("event")).toString(), QStringLiteral("alert.fired"));
        EXPECT_EQ(event.value(QStringLiteral("schema")).toInt(), 1);
        EXPECT_EQ(event.value(QStringLiteral("source")).toString(), QStringLiteral("veltrane-desktop"));
        EXPECT_EQ(event.value(QStringLiteral("firedAtMs")).toInteger(), 1000);
        const QJsonObject alert = event.value(QStringLiteral("alert")).toObject();
        EXPECT_EQ(alert.value(QStringLiteral("kind")).toString(), QLatin1String(c.kind));
        EXPECT_EQ(alert.value(QStringLiteral("id")).toString(), c.alert.id);
        EXPECT_EQ(alert.value(QStringLiteral("rule")).toString(), describeAlert(c.alert));
        EXPECT_EQ(alert.value(QStringLiteral("basis")).toString(), alertBasisLabel(c.alert));
        EXPECT_EQ(alert.contains(QStringLiteral("note")), !c.alert.note.isEmpty());
        EXPECT_EQ(event.value(QStringLiteral("trigger")).toObject(), c.trigger);
        const QJsonObject flow = event.value(QStringLiteral("orderFlow")).toObject();
        EXPECT_EQ(flow.value(QStringLiteral("book")).toObject().value(QStringLiteral("asOfMs")).toInt(), 900);
        const QByteArray text = QJsonDocument(event).toJson(QJsonDocument::Compact);
        for (const char* key : {"\"account\"", "\"token\"", "\"pnl\"", "\"balance\""})
            EXPECT_FALSE(text.contains(key)) << key;
    }
    const QJsonObject dealerFlow = buildAlertFiredPayload(book, 0, 1000, &tracker).value(QStringLiteral("orderFlow")).toObject();
    EXPECT_FALSE(dealerFlow.value(QStringLiteral("book"))
                     .toObject()
                     .value(QStringLiteral("atLevel"))
                     .toObject()
                     .value(QStringLiteral("available"))
                     .toBool(true));
}

TEST_F(AlertWebhookTest, SwitchedOffOrRefusedNothingIsQueued)
{
    const int64_t counted = webhook.sent() + webhook.failed() + webhook.dropped();
    webhook.notifyAlertFired(priceAlert(5000), 5001);
    EXPECT_TRUE(webhook.queue().isEmpty());
    EXPECT_EQ(webhook.sent() + webhook.failed() + webhook.dropped(), counted);

    QSignalSpy changed(&webhook, &AlertWebhook::statusChanged);
    switchOn(QStringLiteral("http://localhost:9000/x"));
    EXPECT_TRUE(webhook.lastError().startsWith(QStringLiteral("Use the literal address 127.0.0.1")));
    EXPECT_EQ(changed.count(), 1);
    webhook.notifyAlertFired(priceAlert(5000), 5001);
    webhook.notifyAlertFired(priceAlert(5000), 5001);
    EXPECT_TRUE(webhook.queue().isEmpty());
    EXPECT_EQ(changed.count(), 1) << "the same refusal is not told again";
    testing_support::TestSettings().setValue(QLatin1String(kWebhookUrlKey), QStringLiteral("https://127.0.0.1:9000/x"));
    webhook.notifyAlertFired(priceAlert(5000), 5001);
    EXPECT_EQ(changed.count(), 2) << "a new refusal is";
    EXPECT_EQ(webhook.sent() + webhook.failed() + webhook.dropped(), counted) << "a refusal at firing counts nothing";
}

TEST_F(AlertWebhookTest, TurningOffWhileBodiesWaitEmptiesTheQueue)
{
    HookReceiver receiver;
    switchOn(receiver.url());
    const int64_t dropped = webhook.dropped();
    for (int i = 0; i < AlertWebhook::kMaxQueued + 3; ++i)
        webhook.notifyAlertFired(priceAlert(5000), 5001);
    EXPECT_EQ(webhook.queue().size(), AlertWebhook::kMaxQueued) << "nothing is sent within the alert's own call";
    EXPECT_EQ(webhook.dropped(), dropped + 3);

    QSignalSpy changed(&webhook, &AlertWebhook::statusChanged);
    testing_support::TestSettings().setValue(QLatin1String(kWebhookEnabledKey), false);
    webhook.reloadSettings();
    EXPECT_TRUE(webhook.queue().isEmpty());
    EXPECT_EQ(changed.count(), 1);
    webhook.reloadSettings();
    EXPECT_EQ(changed.count(), 1) << "nothing waited this time";
}

TEST_F(AlertWebhookTest, EachAnswerIsCountedWithItsReason)
{
    struct Case {
        const char* name;
        int status;
        bool sent;
        const char* lastError;
    };
    const Case cases[] = {
        {"204", 204, true, ""},
        {"500", 500, false, "Your receiver answered 500."},
        {"302 is not followed", 302, false, "Your receiver answered 302."},
        {"200 clears the last error", 200, true, ""},
    };
    HookReceiver receiver;
    switchOn(receiver.url());
    int64_t sent = webhook.sent();
    int64_t failed = webhook.failed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receiver.status = c.status;
        webhook.notifyAlertFired(priceAlert(5000), 5001.25);
        ASSERT_TRUE(testing_support::spinUntil([&] { return webhook.sent() + webhook.failed() == sent + failed + 1; }));
        (c.sent ? sent : failed) += 1;
        EXPECT_EQ(webhook.sent(), sent);
        EXPECT_EQ(webhook.failed(), failed);
        EXPECT_EQ(webhook.lastError(), QString::fromUtf8(c.lastError));
    }
    ASSERT_EQ(receiver.bodies.size(), 4);
    const QByteArray& head = receiver.heads.first();
    EXPECT_TRUE(head.startsWith("POST /hook HTTP/1.1"));
    EXPECT_TRUE(head.toLower().contains("content-type: application/json"));
    EXPECT_TRUE(testing_support::jsonMembersAscending(receiver.bodies.first()));
    const QJsonObject event = QJsonDocument::fromJson(receiver.bodies.first()).object();
    EXPECT_EQ(event.value(QStringLiteral("event")).toString(), QStringLiteral("alert.fired"));
    EXPECT_EQ(event.value(QStringLiteral("trigger")).toObject().value(QStringLiteral("price")).toDouble(), 5001.25);
}

TEST_F(AlertWebhookTest, AnAnswerPastItsCapIsNotDownloadedAndStillCountsAsSent)
{
    HookReceiver receiver;
    receiver.status = 200;
    receiver.bodyPiece = QByteArray(kAnswerReplyCap + 1, 'x');
    switchOn(receiver.url());
    const int64_t sent = webhook.sent();
    const int64_t failed = webhook.failed();
    QElapsedTimer clock;
    clock.start();

    webhook.notifyAlertFired(priceAlert(5000), 5001);

    ASSERT_TRUE(testing_support::spinUntil([&] { return webhook.sent() + webhook.failed() > sent + failed; }));
    EXPECT_LT(clock.elapsed(), AlertWebhook::kPostTimeoutMs) << "cut at the cap, not waited out";
    EXPECT_EQ(webhook.sent(), sent + 1);
    EXPECT_EQ(webhook.failed(), failed);
    EXPECT_EQ(webhook.inFlight(), 0);
}

TEST_F(AlertWebhookTest, ASilentReceiverIsAbandonedAfterTwoSecondsAsFailed)
{
    HookReceiver receiver;
    receiver.hold = true;
    switchOn(receiver.url());
    const int64_t failed = webhook.failed();
    webhook.notifyAlertFired(priceAlert(5000), 5001);
    ASSERT_TRUE(testing_support::spinUntil([&] { return webhook.failed() == failed + 1; }));
    EXPECT_EQ(receiver.bodies.size(), 1);
    EXPECT_TRUE(webhook.lastError().startsWith(QStringLiteral("Couldn't reach your receiver — ")));
    EXPECT_EQ(webhook.inFlight(), 0);

    // Nothing listening: no HTTP answer at all.
    switchOn(QStringLiteral("http://127.0.0.1:%1/hook").arg(testing_support::freeLoopbackPort()));
    webhook.notifyAlertFired(priceAlert(5000), 5001);
    ASSERT_TRUE(testing_support::spinUntil([&] { return webhook.failed() == failed + 2; }));
    EXPECT_TRUE(webhook.lastError().startsWith(QStringLiteral("Couldn't reach your receiver — ")));
}

TEST_F(AlertWebhookTest, ThreeAlertsOpenTwoPostsAndTheThirdFollowsACompletion)
{
    HookReceiver receiver;
    receiver.hold = true;
    switchOn(receiver.url());
    const int64_t sent = webhook.sent();
    const int64_t failed = webhook.failed();
    for (int i = 0; i < 3; ++i)
        webhook.notifyAlertFired(priceAlert(5000 + i), 5001);
    ASSERT_TRUE(testing_support::spinUntil([&] { return receiver.held.size() == 2; }));
    EXPECT_EQ(webhook.inFlight(), 2);
    EXPECT_EQ(webhook.queue().size(), 1);

    receiver.answer(receiver.held.takeFirst(), 204);
    ASSERT_TRUE(testing_support::spinUntil([&] { return receiver.held.size() == 2; }));
    EXPECT_EQ(webhook.sent(), sent + 1);
    EXPECT_TRUE(webhook.queue().isEmpty());
    for (QTcpSocket* socket : receiver.held)
        receiver.answer(socket, 204);
    ASSERT_TRUE(testing_support::spinUntil([&] { return webhook.sent() == sent + 3; }));
    EXPECT_EQ(webhook.failed(), failed);
}

} // namespace
} // namespace veltrane
