/*
 * Checks that network managers handed to deleteNetworkOffThread are destroyed on another thread
 * and that finishNetworkDeletions blocks until this has happened. Watched records the destruction
 * from inside the manager's destroyed signal, and the tests read it after the wait.
 */
#include "marketdata/NetworkReaper.h"

#include "CoreApp.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>

#include <atomic>
#include <memory>

namespace veltrane {
namespace {

// A manager whose HTTP thread runs: it has sent a request, answered or not.
std::unique_ptr<QNetworkAccessManager> usedNetwork(QTcpServer& server)
{
    auto network = std::make_unique<QNetworkAccessManager>();
    // Qt starts a manager's HTTP thread with its first request, so a manager that has sent none
    // would not have the thread whose end takes time.
    QNetworkReply* reply = network->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))));
    QSignalSpy connected(&server, &QTcpServer::newConnection);
    // The connection at the server shows that the HTTP thread is running before the manager is
    // passed on.
    EXPECT_TRUE(connected.wait(5000));
    reply->abort();
    delete reply;
    return network;
}

struct Watched {
    // Atomic because the deleting thread writes these and the test thread reads them.
    std::atomic<QThread*> deletedOn{nullptr};
    std::atomic<bool> deleted{false};
    void watch(QNetworkAccessManager* network)
    {
        // The direct connection runs the lambda on the thread that destroys the manager, which is
        // the thread to be recorded. The Watched object must outlive the manager.
        QObject::connect(network, &QObject::destroyed, network, [this] {
            deletedOn = QThread::currentThread();
            deleted = true;
        }, Qt::DirectConnection);
    }
};

TEST(NetworkReaperTest, AManagerLetGoIsDeletedOnAnotherThread)
{
    test::coreApp();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    Watched watched;
    // release() gives up ownership, since the hand-over below takes care of the deletion.
    QNetworkAccessManager* network = usedNetwork(server).release();
    watched.watch(network);

    deleteNetworkOffThread(network);
    finishNetworkDeletions();

    EXPECT_TRUE(watched.deleted.load());
    // Needed beside the next check, because a null thread would also differ from the current one.
    EXPECT_NE(watched.deletedOn.load(), nullptr);
    EXPECT_NE(watched.deletedOn.load(), QThread::currentThread());
}

TEST(NetworkReaperTest, TheEndWaitsForEveryManagerHandedOver)
{
    test::coreApp();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    Watched first;
    Watched second;
    QNetworkAccessManager* a = usedNetwork(server).release();
    QNetworkAccessManager* b = usedNetwork(server).release();
    first.watch(a);
    second.watch(b);
    deleteNetworkOffThread(a);
    deleteNetworkOffThread(b);

    finishNetworkDeletions();
    EXPECT_TRUE(first.deleted.load());
    EXPECT_TRUE(second.deleted.load());
    // A later hand-over starts the thread again.
    Watched third;
    QNetworkAccessManager* c = new QNetworkAccessManager;
    third.watch(c);
    deleteNetworkOffThread(c);
    finishNetworkDeletions();
    EXPECT_TRUE(third.deleted.load());
}

} // namespace
} // namespace veltrane
