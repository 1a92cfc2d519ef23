#include "app/ActivationChannel.h"

#include "services/Logger.h"
#include "services/RunFiles.h"
#include "shell/MainShellWindow.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

namespace veltrane {

namespace {

constexpr int kReadWaitMs = 50;
constexpr char kPanelPrefix[] = "panel:";
constexpr char kPanelArgument[] = "--panel=";

QByteArray readMessage(QLocalSocket* socket)
{
    if (socket->bytesAvailable() == 0)
        socket->waitForReadyRead(kReadWaitMs);
    const QByteArray message = socket->readAll().trimmed();
    socket->disconnectFromServer();
    socket->deleteLater();
    return message;
}

void bringForward(MainShellWindow* window)
{
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

QString activationServerName()
{
    return runFilePath(QStringLiteral("veltrane-desktop-activate"));
}

const char* panelRequestSlot(const QString& panelName)
{
    if (panelName == QLatin1String("dom"))
        return "onAddDomV2Panel";
    if (panelName == QLatin1String("journal"))
        return "onAddJournalPanel";
    return "onAddChartCanvasV3Panel";
}

QByteArray activationMessage(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String(kPanelArgument)))
            return kPanelPrefix + argument.mid(int(sizeof kPanelArgument) - 1).toUtf8() + '\n';
    }
    return QByteArrayLiteral("activate\n");
}

bool signalRunningInstance(const QString& serverName, const QByteArray& message, int timeoutMs)
{
    if (serverName.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName, QIODevice::ReadWrite);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(message);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

QLocalServer* startActivationServer(const QString& serverName, MainShellWindow* window)
{
    if (serverName.isEmpty() || !window)
        return nullptr;
    auto* server = new QLocalServer(window);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(serverName);
    if (!server->listen(serverName)) {
        delete server;
        return nullptr;
    }
    QObject::connect(server, &QLocalServer::newConnection, window,
                     [server, window] { handleActivationConnection(server, window); });
    return server;
}

void handleActivationConnection(QLocalServer* server, MainShellWindow* window)
{
    if (!server || !window)
        return;
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        const QByteArray message = readMessage(socket);
        if (message.isEmpty())
            continue;
        if (message == "quit") {
            logMessage(LogLevel::Info, "activation channel: graceful quit requested (deploy/update) — flushing "
                                       "state + closing");
            window->close();
            QCoreApplication::quit();
            return;
        }
        if (message.startsWith(kPanelPrefix)) {
            const QString panel = QString::fromUtf8(message.mid(int(sizeof kPanelPrefix) - 1));
            QMetaObject::invokeMethod(window, panelRequestSlot(panel), Qt::QueuedConnection);
        } else if (message != "activate") {
            continue; // only the three forms a launch sends are honoured
        }
        bringForward(window);
    }
}

} // namespace veltrane
