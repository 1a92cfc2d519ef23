#include "app/ActivationChannel.h"

#include "shell/MainShellWindow.h"

#include "AppTestSupport.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>

#include <sys/stat.h>

namespace veltrane {
namespace {

class ActivationChannelTest : public testing_support::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(server_.listen(name_));
        window_.showMinimized();
    }

    // One client connection per message, all pending on the server before the handler runs.
    void connectClients(std::initializer_list<QByteArray> messages)
    {
        for (const QByteArray& message : messages) {
            auto* client = new QLocalSocket(&window_);
            client->connectToServer(name_);
            ASSERT_TRUE(client->waitForConnected(1000));
            if (!message.isEmpty()) {
                client->write(message);
                ASSERT_TRUE(client->waitForBytesWritten(1000));
            }
            ASSERT_TRUE(server_.waitForNewConnection(1000));
        }
    }

    void handleAndSettle()
    {
        handleActivationConnection(&server_, &window_);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QString name_ = temp_.filePath(QStringLiteral("activate"));
    QLocalServer server_;
    MainShellWindow window_{nullptr, nullptr, nullptr, true}; // the handler alone, no workspace
};

TEST_F(ActivationChannelTest, PanelRequestsOpenTheirPanelAndRaiseTheWindow)
{
    struct Case {
        QByteArray message;
        const char* slot;
    };
    const Case cases[] = {{"panel:dom\n", "onAddDomV2Panel"},
                          {"panel:journal", "onAddJournalPanel"},
                          {"panel:", "onAddChartCanvasV3Panel"},
                          {"panel:Journal", "onAddChartCanvasV3Panel"},
                          {"  panel:dom  \n", "onAddDomV2Panel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        window_.showMinimized();
        const qsizetype before = window_.panelRequests().size();
        connectClients({c.message});
        handleAndSettle();
        ASSERT_EQ(window_.panelRequests().size(), before + 1);
        EXPECT_EQ(window_.panelRequests().last(), QLatin1String(c.slot));
        EXPECT_FALSE(window_.windowState() & Qt::WindowMinimized);
    }
}

TEST_F(ActivationChannelTest, ActivateOnlyBringsTheWindowBack)
{
    connectClients({"activate\n"});
    handleAndSettle();
    EXPECT_FALSE(window_.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window_.isVisible());
    EXPECT_TRUE(window_.panelRequests().isEmpty());
}

TEST_F(ActivationChannelTest, BlankAndUnknownMessagesDoNothing)
{
    connectClients({" \n\t", "", "hello", "quit-not"});
    handleAndSettle();
    EXPECT_TRUE(window_.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window_.panelRequests().isEmpty());
    EXPECT_FALSE(server_.hasPendingConnections());
}

TEST_F(ActivationChannelTest, TwoPendingConnectionsAreHandledInOrder)
{
    connectClients({"panel:journal\n", "activate\n"});
    handleAndSettle();
    EXPECT_EQ(window_.panelRequests(), QStringList{QStringLiteral("onAddJournalPanel")});
    EXPECT_FALSE(server_.hasPendingConnections());
}

TEST_F(ActivationChannelTest, QuitClosesTheWindowAndLeavesLaterConnectionsUnread)
{
    window_.show();
    connectClients({"  quit\n", "panel:dom\n"});
    handleActivationConnection(&server_, &window_);
    EXPECT_FALSE(window_.isVisible());
    EXPECT_TRUE(server_.hasPendingConnections());
    EXPECT_TRUE(logged("activation channel: graceful quit requested (deploy/update) — flushing state + closing"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window_.panelRequests().isEmpty());
}

TEST_F(ActivationChannelTest, ServerSocketIsUserOnlyAndReachableByALaunch)
{
    const QString path = temp_.filePath(QStringLiteral("own"));
    QLocalServer* server = startActivationServer(path, &window_);
    ASSERT_NE(server, nullptr);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0);

    QSignalSpy requested(&window_, &MainShellWindow::panelRequested);
    EXPECT_TRUE(signalRunningInstance(path, activationMessage({QStringLiteral("--panel=dom")})));
    EXPECT_TRUE(requested.wait(2000));
    EXPECT_EQ(requested.first().first().toString(), QStringLiteral("onAddDomV2Panel"));
}

TEST(ActivationMessageTest, FirstPanelArgumentWins)
{
    struct Case {
        QStringList arguments;
        QByteArray message;
    };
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
    EXPECT_FALSE(signalRunningInstance(dir.filePath(QStringLiteral("nobody")), "activate\n", 100));
    EXPECT_FALSE(signalRunningInstance(QString(), "activate\n", 100));
}

} // namespace
} // namespace veltrane
