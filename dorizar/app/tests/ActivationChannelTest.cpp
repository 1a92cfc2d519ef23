/*
 * Drives the activation channel over real local sockets. Clients connect and write,
 * handleActivationConnection takes what is pending on the server, and the window state and the
 * open docks show what came of it. Handling goes on in the event loop after that call returns, so
 * the tests turn the loop before they look. The last tests need no fixture: they check the message
 * built from launch arguments and the answer when nobody listens.
 */
#include "app/ActivationChannel.h"

#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"

#include "AppTestSupport.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>
#include <QTimer>

#include <DockWidget.h>

#include <sys/stat.h>

#include <vector>

namespace veltrane {
namespace {

class ActivationChannelTest : public testing_support::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(server_.listen(name_));
        // Starting minimized makes both outcomes visible: a raise clears the state, an ignored
        // message leaves it.
        window_.showMinimized();
    }

    // One client connection per message, all pending on the server before the handler runs;
    // each hangs up after writing, as a launch does.
    void connectClients(std::initializer_list<QByteArray> messages)
    {
        for (const QByteArray& message : messages) {
            QLocalSocket* client = connectClient();
            // An empty message connects and hangs up without sending a byte.
            if (!message.isEmpty()) {
                client->write(message);
                // A failed ASSERT leaves only this helper; the test body runs on.
                ASSERT_TRUE(client->waitForBytesWritten(1000));
            }
            client->disconnectFromServer();
        }
    }

    // Uses EXPECT because a fatal ASSERT cannot sit in a function that returns a value. The socket
    // belongs to window_, so callers don't delete it.
    QLocalSocket* connectClient()
    {
        auto* client = new QLocalSocket(&window_);
        client->connectToServer(name_);
        EXPECT_TRUE(client->waitForConnected(1000));
        // Accepts the connection without an event loop, so it is already pending when the handler
        // is called.
        EXPECT_TRUE(server_.waitForNewConnection(1000));
        return client;
    }

    // Until the handler has read and let go of every connection it took.
    bool connectionsHandled()
    {
        // Accepted sockets are children of the server until deleted, so an empty list means none
        // is still held. qWaitFor turns the loop, which deferred deletes need.
        return QTest::qWaitFor([&] { return server_.findChildren<QLocalSocket*>().isEmpty(); }, 2000);
    }

    // The panels the shell shows, by dock key, sorted.
    QStringList openPanels() const
    {
        QStringList keys;
        for (auto it = window_.panelState->singletonDocks.cbegin(); it != window_.panelState->singletonDocks.cend(); ++it) {
            // A closed dock can still have its entry in the map, so presence alone doesn't count
            // as open.
            if (it.value() && !it.value()->isClosed())
                keys.append(it.key());
        }
        // Sorted so that a comparison doesn't depend on the map's order.
        keys.sort();
        return keys;
    }

    void handleAndSettle()
    {
        // Called directly: the fixture connects nothing to the server's newConnection signal.
        handleActivationConnection(&server_, &window_);
        EXPECT_TRUE(connectionsHandled());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // temp_ comes from the base fixture, so it is already constructed when this initializer runs.
    QString name_ = temp_.filePath(QStringLiteral("activate"));
    QLocalServer server_;
    // Declared last and so destroyed first, taking the client sockets with it while server_ still
    // exists.
    MainShellWindow window_{nullptr, nullptr, nullptr, true}; // the handler alone, no workspace
};

TEST_F(ActivationChannelTest, PanelRequestsOpenTheirPanelAndRaiseTheWindow)
{
    struct Case {
        QByteArray message;
        const char* dockKey;
    };
    // Surrounding blanks are dropped and the final newline is optional, as hanging up ends the
    // line too. Keys are case-sensitive: "Journal" matches nothing and, like an empty key, opens
    // chartCanvas.
    const Case cases[] = {{"panel:dom\n", "domV2"},
                          {"panel:journal", "journal"},
                          {"panel:", "chartCanvas"},
                          {"panel:Journal", "chartCanvas"},
                          {"  panel:dom  \n", "domV2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Resets docks and window so that no case passes on what the one before it left.
        window_.closeAllDocks();
        window_.showMinimized();
        connectClients({c.message});
        handleAndSettle();
        EXPECT_EQ(openPanels(), QStringList{QLatin1String(c.dockKey)});
        EXPECT_FALSE(window_.windowState() & Qt::WindowMinimized);
    }
}

TEST_F(ActivationChannelTest, ActivateOnlyBringsTheWindowBack)
{
    connectClients({"activate\n"});
    handleAndSettle();
    EXPECT_FALSE(window_.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window_.isVisible());
    EXPECT_TRUE(openPanels().isEmpty());
}

TEST_F(ActivationChannelTest, BlankMessagesDoNothing)
{
    connectClients({" \n\t", ""});
    handleAndSettle();
    EXPECT_TRUE(window_.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(openPanels().isEmpty());
    // Blank connections must still be taken off the queue, not left pending.
    EXPECT_FALSE(server_.hasPendingConnections());
}

TEST_F(ActivationChannelTest, UnknownMessagesRaiseTheWindowLikeActivate)
{
    // "quit-not" begins with "quit": matching by prefix would close the window here.
    for (const char* message : {"hello", "quit-not"}) {
        SCOPED_TRACE(message);
        window_.showMinimized();
        connectClients({message});
        handleAndSettle();
        EXPECT_FALSE(window_.windowState() & Qt::WindowMinimized);
        EXPECT_TRUE(openPanels().isEmpty());
        EXPECT_TRUE(window_.isVisible());
    }
}

TEST_F(ActivationChannelTest, TwoPendingConnectionsAreHandledInOrder)
{
    connectClients({"panel:journal\n", "activate\n"});
    handleAndSettle();
    // The later "activate" must leave the panel opened by the first connection alone.
    EXPECT_EQ(openPanels(), QStringList{QStringLiteral("journal")});
    EXPECT_FALSE(server_.hasPendingConnections());
}

TEST_F(ActivationChannelTest, QuitClosesTheWindowAndNothingAfterItCounts)
{
    window_.show();
    // Both connections are pending before the handler runs, so the panel request is already queued
    // when the quit is carried out, and must still be dropped.
    connectClients({"  quit\n", "panel:dom\n"});
    handleAndSettle();
    EXPECT_FALSE(window_.isVisible());
    EXPECT_TRUE(logged("activation channel: graceful quit requested (deploy/update) — flushing state + closing"));
    EXPECT_TRUE(openPanels().isEmpty());
}

TEST_F(ActivationChannelTest, EachLineOfAConnectionIsOneMessage)
{
    struct Case {
        const char* name;
        QByteArray text;
        QStringList panels;
        bool quits;
    };
    // Expected panels are in sorted order, not sending order: journal is sent first, yet domV2 is
    // listed first.
    const Case cases[] = {
        {"two panels", "panel:journal\npanel:dom\n", {QStringLiteral("domV2"), QStringLiteral("journal")}, false},
        {"blank lines between", "\n\npanel:journal\n\n", {QStringLiteral("journal")}, false},
        // Last: once quitting, the channel ignores everything.
        {"panel then quit", "panel:dom\nquit", {QStringLiteral("domV2")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_.closeAllDocks();
        window_.show();
        connectClients({c.text});
        handleAndSettle();
        // In the quit case the panel from the line before it must still count as open.
        EXPECT_EQ(openPanels(), c.panels);
        EXPECT_EQ(logged("activation channel: graceful quit requested"), c.quits);
    }
}

TEST_F(ActivationChannelTest, AMessageSplitAcrossWritesIsAssembledWithoutWaiting)
{
    QLocalSocket* client = connectClient();
    // No newline and no hang-up, so the handler must keep these bytes and return.
    client->write("pan");
    ASSERT_TRUE(client->waitForBytesWritten(1000));
    handleActivationConnection(&server_, &window_);
    QCoreApplication::processEvents();
    EXPECT_TRUE(openPanels().isEmpty());

    // Completes "pan" to "panel:dom". The handler isn't called again; the event loop alone has to
    // pick up the rest.
    client->write("el:dom\n");
    ASSERT_TRUE(client->waitForBytesWritten(1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return openPanels() == QStringList{QStringLiteral("domV2")}; }, 2000));
    client->disconnectFromServer();
    EXPECT_TRUE(connectionsHandled());
}

TEST_F(ActivationChannelTest, SilentConnectionsDoNotHoldTheGuiThread)
{
    // These clients stay connected, so no hang-up can end their connections for the server.
    std::vector<QLocalSocket*> clients;
    for (int i = 0; i < 5; ++i)
        clients.push_back(connectClient());
    handleActivationConnection(&server_, &window_);

    // Every connection is taken and left to the event loop: open, unread, its idle time running.
    EXPECT_FALSE(server_.hasPendingConnections());
    const QList<QLocalSocket*> taken = server_.findChildren<QLocalSocket*>();
    ASSERT_EQ(taken.size(), 5);
    for (QLocalSocket* socket : taken) {
        EXPECT_EQ(socket->state(), QLocalSocket::ConnectedState);
        // The idle timer is a child of its socket, which is how the test reaches it.
        const QTimer* idle = socket->findChild<QTimer*>();
        ASSERT_NE(idle, nullptr);
        EXPECT_TRUE(idle->isActive());
    }
    EXPECT_TRUE(openPanels().isEmpty());

    // A line that comes only after the handler returned still counts.
    clients.back()->write("panel:dom\n");
    ASSERT_TRUE(clients.back()->waitForBytesWritten(1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return openPanels() == QStringList{QStringLiteral("domV2")}; }, 2000));

    // The silent ones are let go when their idle time runs out, fired here by hand.
    for (QLocalSocket* socket : server_.findChildren<QLocalSocket*>()) {
        // Emits timeout at once and runs directly connected slots before returning, so the test
        // needn't sit out the real interval.
        if (QTimer* idle = socket->findChild<QTimer*>(); idle && idle->isActive())
            QMetaObject::invokeMethod(idle, "timeout", Qt::DirectConnection);
    }
    EXPECT_TRUE(connectionsHandled());
}

TEST_F(ActivationChannelTest, ServerSocketIsUserOnlyAndReachableByALaunch)
{
    // A second path, because server_ already listens on name_.
    const QString path = temp_.filePath(QStringLiteral("own"));
    QLocalServer* server = startActivationServer(path, &window_);
    ASSERT_NE(server, nullptr);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    // Masks the group and other permission bits: 0700 gives 0, while 0755 would give 055 and fail.
    EXPECT_EQ(info.st_mode & 077, 0);

    // The whole route of a launch: arguments become a message, the message crosses the socket, and
    // the started server handles it without the test calling the handler.
    EXPECT_TRUE(signalRunningInstance(path, activationMessage({QStringLiteral("--panel=dom")})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPanels() == QStringList{QStringLiteral("domV2")}; }, 2000))
        << "openPanels() never became QStringList{QStringLiteral(\"domV2\")}";
}

TEST(ActivationMessageTest, FirstPanelArgumentWins)
{
    struct Case {
        QStringList arguments;
        QByteArray message;
    };
    // The match is case-sensitive, so "--Panel=dom" counts as no panel at all. An empty value is
    // kept as "panel:", which the channel answers with chartCanvas.
    const Case cases[] = {{{}, "activate\n"},
                          {{"--minimized"}, "activate\n"},
                          {{"--panel=dom"}, "panel:dom\n"},
                          {{"--panel=journal", "--panel=dom"}, "panel:journal\n"},
                          {{"--Panel=dom"}, "activate\n"},
                          {{"--panel="}, "panel:\n"}};
    for (const Case& c : cases)
        EXPECT_EQ(activationMessage(c.arguments), c.message) << c.arguments.join(' ').toStdString();
}

TEST(ActivationMessageTest, NoRunningInstanceIsReportedNotWaitedFor)
{
    testing_support::testApp();
    QTemporaryDir dir;
    // The directory is fresh, so nothing listens under this name; the empty name below must be
    // refused as well.
    EXPECT_FALSE(signalRunningInstance(dir.filePath(QStringLiteral("nobody")), "activate\n", 100));
    EXPECT_FALSE(signalRunningInstance(QString(), "activate\n", 100));
}

} // namespace
} // namespace veltrane
