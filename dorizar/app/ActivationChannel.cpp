#include "app/ActivationChannel.h"

#include "services/Logger.h"
#include "services/LoginGate.h"
#include "services/RunFiles.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellInvoke.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace veltrane {

namespace {

// Messages are a few bytes; anything longer is not a launch talking.
constexpr qsizetype kMaxActivationLine = 4096;
// A connection that says nothing for this long is dropped.
constexpr int kActivationIdleMs = 5000;
constexpr char kPanelPrefix[] = "panel:";
constexpr char kPanelArgument[] = "--panel=";
// How often a panel asked for behind an open dialog looks again.
constexpr int kDialogRecheckMs = 250;
constexpr char kQuitRequestedProperty[] = "veltraneQuitRequested";

void bringForward(QWidget* window)
{
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

// One line of the channel. False once the instance is quitting: nothing after that counts.
bool actOnActivationLine(QLocalServer* server, const QByteArray& line, MainShellWindow* window)
{
    if (server->property(kQuitRequestedProperty).toBool())
        return false;
    const QByteArray message = line.trimmed();
    if (message.isEmpty())
        return true;
    if (message == "quit") {
        server->setProperty(kQuitRequestedProperty, true);
        logMessage(LogLevel::Info, "activation channel: graceful quit requested (deploy/update) — flushing "
                                   "state + closing");
        window->close();
        QCoreApplication::quit();
        return false;
    }
    // Any other text is taken as "activate": an older launcher's greeting still raises the window.
    if (message.startsWith(kPanelPrefix)) {
        const QString panel = QString::fromUtf8(message.mid(int(sizeof kPanelPrefix) - 1));
        requestPanel(*window, panel);
    }
    bringForward(window);
    return true;
}

// Reads the connection as it arrives, never waiting on the GUI thread: one message per
// line, and an unterminated last line when the sender hangs up.
void readActivationLines(QLocalServer* server, QLocalSocket* socket, MainShellWindow* window)
{
    auto buffer = std::make_shared<QByteArray>();
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->start(kActivationIdleMs);
    const auto finish = [socket, idle] {
        idle->stop();
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    };
    const auto drain = [server, socket, window, buffer, idle, finish](bool atEnd) {
        buffer->append(socket->readAll());
        qsizetype newline;
        while ((newline = buffer->indexOf('\n')) >= 0) {
            const QByteArray line = buffer->left(newline);
            buffer->remove(0, newline + 1);
            if (!actOnActivationLine(server, line, window))
                return finish();
        }
        if (buffer->size() > kMaxActivationLine)
            return finish();
        if (atEnd) {
            actOnActivationLine(server, *buffer, window);
            return finish();
        }
        idle->start(kActivationIdleMs);
    };
    QObject::connect(socket, &QLocalSocket::readyRead, window, [drain] { drain(false); });
    QObject::connect(socket, &QLocalSocket::disconnected, window, [drain] { drain(true); });
    QObject::connect(idle, &QTimer::timeout, window, finish);
    // Bytes or a hang-up that came before the connection was taken are not signalled again.
    if (socket->state() != QLocalSocket::ConnectedState)
        drain(true);
    else if (socket->bytesAvailable() > 0)
        drain(false);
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

// A second launch behind an open dialog adds its panel once the dialog is answered: nothing
// runs behind the question the trader is answering, and the panel asked for is not lost.
void addPanelOnceNoDialogIsOpen(QPointer<MainShellWindow> shell, const QByteArray& slot, const QString& panelName,
                                bool told = false)
{
    if (!shell)
        return;
    // The sign-in screen asks nothing about the desk: what is laid out behind it waits for it.
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && !qobject_cast<LoginGate*>(dialog)) {
        if (!told)
            logFormat(LogLevel::Info, "activation: panel {} waits for the open dialog {}", panelName.toStdString(),
                      dialog->metaObject()->className());
        QTimer::singleShot(kDialogRecheckMs, shell,
                           [shell, slot, panelName] { addPanelOnceNoDialogIsOpen(shell, slot, panelName, true); });
        return;
    }
    callAddPanelSlot(shell->addPanelSlotHosts(), slot);
}

void requestPanel(MainShellWindow& window, const QString& panelName)
{
    const QByteArray slot = panelRequestSlot(panelName);
    QMetaObject::invokeMethod(
        &window, [shell = QPointer<MainShellWindow>(&window), slot, panelName] {
            addPanelOnceNoDialogIsOpen(shell, slot, panelName);
        },
        Qt::QueuedConnection);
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
    while (QLocalSocket* socket = server->nextPendingConnection())
        readActivationLines(server, socket, window);
}

} // namespace veltrane
