#pragma once

// The single-instance activation channel: a second launch writes one short line to the
// running instance ("activate", "panel:<name>" or "quit") and exits. The server is a
// user-only socket in the per-user run folder, so no other local account can drive it.

#include <QString>
#include <QStringList>

class QLocalServer;

namespace veltrane {

class MainShellWindow;

// `window` below is the main window: raised, closed, and asked for a panel through the slot
// panelRequestSlot names.

// The socket's full path in the run folder; empty when there is no safe run folder.
QString activationServerName();

// The add-panel slot that opens the named panel.
const char* panelRequestSlot(const QString& panelName);

// Opens the named panel once the current event is done, through the window's slot hosts.
void requestPanel(MainShellWindow& window, const QString& panelName);

// "panel:<name>\n" for the first "--panel=" argument, else "activate\n".
QByteArray activationMessage(const QStringList& arguments);

// Writes `message` to the running instance; false when it could not be reached in time.
bool signalRunningInstance(const QString& serverName, const QByteArray& message, int timeoutMs = 300);

// Listens on `serverName` (a stale socket is removed first) with user-only access and
// connects new connections to handleActivationConnection. Null when listening fails.
QLocalServer* startActivationServer(const QString& serverName, MainShellWindow* window);

// Takes every pending connection and acts on each line it sends as it arrives (an
// unterminated last line counts when the sender hangs up); never waits for data.
void handleActivationConnection(QLocalServer* server, MainShellWindow* window);

} // namespace veltrane
