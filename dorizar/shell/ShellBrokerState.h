#pragma once

// What the shell keeps for its broker sessions beside the sessions themselves: the
// connections dialog and its seam, where tastytrade signs in, the crypto account's status
// line and what the sessions report of their accounts. Held by the main window; read by
// its broker sources.

#include "brokers/BrokerAccountFeed.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace veltrane {

class ConnectionsWindow;

struct ShellBrokerState {
    // Where a new tastytrade session signs in; empty: tastytrade's own API. Tests point it at a stand-in.
    QString tastytradeBaseUrl;
    // The Broker Connections dialog while it runs.
    QPointer<ConnectionsWindow> connectionsWindow;
    // Runs the connections dialog (exec when unset); tests drive it instead.
    std::function<void(ConnectionsWindow* dialog)> runConnectionsDialog;
    // The dialog waits for the keychain's Rithmic password before it opens.
    bool connectionsDialogLoading = false;
    // The crypto account's balance and open positions, for its status line.
    QString cryptoTradeBalanceText;
    int cryptoTradeOpenPositions = -1;  // -1 until the first positions answer
    // What the sessions report of their accounts and positions, for the Account and Positions panels.
    BrokerAccountFeed brokerAccounts;
};

} // namespace veltrane
