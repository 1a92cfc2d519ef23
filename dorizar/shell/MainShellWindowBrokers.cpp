// The shell's side of the broker and venue sessions: the Broker Connections dialog, the
// connect requests it raises, the sessions' status chips and lines, their books on the
// main ladder, and the new-alert dialog.

#include "shell/MainShellWindow.h"

#include "alerts/AddAlertDialog.h"
#include "alerts/AlertsWindow.h"
#include "brokers/AlpacaSession.h"
#include "brokers/BrokerAccountFeed.h"
#include "brokers/ConnectionsWindow.h"
#include "brokers/CryptoDepthAggregator.h"
#include "brokers/CryptoDepthSession.h"
#include "brokers/CryptoTradeSession.h"
#include "brokers/EngineEventSupport.h"
#include "brokers/IbkrSession.h"
#include "brokers/IronbeamSession.h"
#include "brokers/MtBridgeSession.h"
#include "brokers/OandaSession.h"
#include "brokers/RithmicSession.h"
#include "brokers/SecretWipe.h"
#include "brokers/TastytradeSession.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "fix/FixSession.h"
#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "panels/gamma/OptionsChainWindow.h"
#include "services/CredentialStore.h"
#include "shell/DefaultFixConfig.h"
#include "shell/ShellBrokerState.h"
#include "shell/ShellChartState.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellFeedHelpers.h"
#include "ui/ConnectionStatusBar.h"
#include "ui/Translate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStatusBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

namespace veltrane {

namespace {

// The end of a client start or sign-in that ran off the GUI thread: subscriptions, chip, dialog.
void onIbkrConnectEnded(MainShellWindow* win, class IbkrSession* session, bool connected, const QString& symbol, qint64 conid, const QString& exchange);
// Declared ahead because the connect handlers use these before their bodies, which stand in later
// blocks of the same unnamed namespace.
void onTastytradeConnectEnded(MainShellWindow* win, class TastytradeSession* session, bool connected, const QString& symbol);
void connectTastytrade(MainShellWindow* win, const QString& login, const QString& password, const QString& symbol);

constexpr int kSessionStatusMs = 4000;
constexpr int kSessionErrorMs = 6000;
constexpr int kAccountLineMs = 5000;
constexpr int kMissingSecretMs = 6000;
constexpr int kConnectFailedMs = 8000;
constexpr int kDisconnectedMs = 4000;
constexpr int kMtListeningMs = 6000;
constexpr int kMtBindFailedMs = 8000;
constexpr int kAlertArmedMs = 3000;

// The chip words are UTF-8, so they go through utf8(); the ellipsis here would not survive a
// Latin-1 reading.
constexpr char kConnecting[] = "Connecting…";
constexpr char kListening[] = "Listening";
constexpr char kOfflineChip[] = "Offline";
constexpr char kConnectedChip[] = "Connected";
// More than a label: onMtBridgeStatus compares the bridge's reported state with it. If it no
// longer matched the session's word, each bridge status would take the account off the panels.
constexpr char kLiveChip[] = "Live";
constexpr char kAlertArmed[] = "Alert armed.";
constexpr char kAlertsUnavailable[] = "Alerts unavailable right now.";

// The chip and the status and error lines of one session kind.
struct SessionFace {
    // Names the session in three places at once: the chip, the feed report and the broker account
    // book. Accounts and positions are stored and dropped under this key, so it has to be the same
    // in all of them.
    const char* key;
    const char* label;
    // This and errorLine are looked up for translation as they stand and filled afterwards, so the
    // %1 has to survive in the translated text.
    const char* statusLine;
    const char* errorLine;
};

// With this face the state "Connected" gives the line "Futures data: Connected" where no
// translation applies.
constexpr SessionFace kIronbeamFace{"ironbeam", "IRONBEAM", "Futures data: %1", "Futures data error — %1"};
constexpr SessionFace kIbkrFace{"ibkr", "IBKR", "Market depth: %1", "Market depth error — %1"};
constexpr SessionFace kTastytradeFace{"tastytrade", "TASTY", "Options data: %1", "Options data error — %1"};
constexpr SessionFace kCryptoDepthFace{"crypto-data", "CRYPTO", "Crypto data: %1", "Crypto data error — %1"};
constexpr SessionFace kCryptoTradeFace{"crypto-trade", "CRYPTO TR", "Crypto account: %1", "Crypto account error — %1"};
constexpr SessionFace kMtBridgeFace{"mt", "MT", "MetaTrader: %1", "MetaTrader bridge error — %1"};
constexpr SessionFace kOandaFace{"oanda", "OANDA", "OANDA: %1", "OANDA error — %1"};
constexpr SessionFace kAlpacaFace{"alpaca", "ALPACA", "Alpaca: %1", "Alpaca error — %1"};

constexpr int kSaveNoticeMs = 8000;

// Every chip change is also a feed report for the spoken call-outs.
void setChip(MainShellWindow& shell, const SessionFace& face, const QString& state)
{
    // The chip bar may not be there; the feed report below goes out all the same.
    if (shell.connectionPills)
        shell.connectionPills->setStatus(utf8(face.key), utf8(face.label), state);
    shell.announceFeedStatus(utf8(face.key), utf8(face.label), state);
}

// The chip keeps the word as received; the line shows its translation when there is one.
void showSessionStatus(MainShellWindow& shell, const SessionFace& face, const QString& state)
{
    setChip(shell, face, state);
    // An empty answer means there is no translation. The line then uses the word as received
    // instead of ending after its colon.
    const QString word = translateOrEmpty(state);
    showStatus(shell, translate(utf8(face.statusLine)).arg(word.isEmpty() ? state : word), kSessionStatusMs);
}

// The engine's word for a gateway or sign-in client that went away.
constexpr char kClientDisconnected[] = "disconnected";

// A session that went away takes its account and positions off the panels.
void forgetAccountWhen(MainShellWindow& shell, const SessionFace& face, bool gone)
{
    // Callers pass the finished test because sessions differ in what counts as gone:
    // "disconnected" for IBKR and Tastytrade, anything other than "Live" for MetaTrader.
    if (gone)
        shell.brokerState->brokerAccounts.brokerDisconnected(utf8(face.key));
}

// The chip turns to Offline unless the caller says otherwise, as the IBKR and crypto account
// handlers do, whose sessions can outlive a failed request. The reason is shown as received.
void showSessionError(MainShellWindow& shell, const SessionFace& face, const QString& reason,
                      const QString& chip = utf8(kOfflineChip))
{
    setChip(shell, face, chip);
    showStatus(shell, translate(utf8(face.errorLine)).arg(reason), kSessionErrorMs);
}

// The pattern needs %1 for the value and %2 for the currency. An empty value shows nothing, which
// callers rely on when a broker's answer has no readable figure.
void showAccountLine(MainShellWindow& shell, const char* pattern, const QString& value, const QString& currency)
{
    if (value.isEmpty())
        return;
    // The two-argument arg() fills both places in one pass, so a percent sign and digit inside the
    // value is not taken for a marker.
    showStatus(shell, translate(utf8(pattern)).arg(value, currency), kAccountLineMs);
}

// Balance and positions arrive one after the other: one line shows both.
void showCryptoAccountLine(MainShellWindow& shell)
{
    // Positions that arrive before a balance are only stored. If 2 positions come first, nothing
    // is shown; when the balance "150.5 USDT" follows, the line reads "Crypto balance: 150.5 USDT
    // · open positions: 2".
    if (shell.brokerState->cryptoTradeBalanceText.isEmpty())
        return;
    QString line = translate(QStringLiteral("Crypto balance: %1")).arg(shell.brokerState->cryptoTradeBalanceText);
    // -1 stands for a count that is not known, and is left out. 0 is a real answer, an account
    // without open positions, and is shown.
    if (shell.brokerState->cryptoTradeOpenPositions >= 0)
        line += translate(QStringLiteral(" · open positions: %1")).arg(shell.brokerState->cryptoTradeOpenPositions);
    showStatus(shell, line, kAccountLineMs);
}

// A session report from one that was replaced must not move the new one's chip.
template <typename Session>
void dropSession(QPointer<Session>& member, QObject* shell)
{
    // Cuts each connection from the session to the shell, lambdas included, since they were made
    // with the shell as context.
    member->disconnect(shell);
    // Deletion waits for the event loop, so a session that is still on the call stack is not
    // destroyed under its own code.
    member->deleteLater();
    // The pointer would turn null by itself only once the object is really deleted. Clearing it
    // now lets the caller create the replacement in the same call.
    member.clear();
}

// The values of `names` (empty where none is stored), handed to `then` once the keychain
// answered; the window does not wait for it.
void withSecrets(MainShellWindow* win, const QStringList& names, std::function<void(QStringList&)> then)
{
    // `win` goes along as context for the answer, and `then` is moved into the callback because
    // this function has returned long before the keychain replies.
    keychainReadAllAsync(names, win, [then = std::move(then)](const std::vector<std::optional<QString>>& values) {
        QStringList texts;
        // A name without a stored value still adds an empty text, so positions in the list keep
        // matching the order of the names. Callers index by that order.
        for (const std::optional<QString>& value : values)
            texts << value.value_or(QString());
        // The texts are lent for the length of this call: the loop after it wipes them. A callback
        // must therefore hand them on before it returns and keep no reference to the list.
        then(texts);
        for (QString& text : texts)
            wipeSecretText(text);
    });
}

// Exact names only: another spelling is the default venue, as the account session expects.
CryptoExchange cryptoTradeVenueCode(const QString& venue)
{
    // Bybit has no row because it is also what the loop falls through to.
    static const std::array<std::pair<const char*, CryptoExchange>, 4> codes = {
        {{"okx", CryptoExchange::Okx},
         {"binance", CryptoExchange::Binance},
         {"kraken", CryptoExchange::Kraken},
         {"deribit", CryptoExchange::Deribit}}};
    // The comparison is case-sensitive: "okx" gives Okx, while "OKX", "bybit" and an empty venue
    // all end at Bybit.
    for (const auto& [name, code] : codes) {
        if (venue == QLatin1String(name))
            return code;
    }
    return CryptoExchange::Bybit;
}

// The amount and its currency in one exchange's balance answer; empty when it has none.
QString cryptoWalletText(const std::optional<CryptoWallet>& wallet)
{
    // An amount of "150.5" in USDT gives "150.5 USDT". The empty text for no wallet is what keeps
    // showCryptoAccountLine silent.
    return wallet ? wallet->amountText + QLatin1Char(' ') + wallet->currency : QString();
}

// Takes the size as a JSON number or as text. Text that is not a number reads as 0 and counts as
// closed; a negative size, a short, counts as open.
bool isOpenCryptoPositionSize(const QJsonValue& size)
{
    const double value = size.isDouble() ? size.toDouble() : size.toString().toDouble();
    // The finite test is needed besides the zero test, because NaN compares unequal to 0 and would
    // count as an open position.
    return value != 0 && std::isfinite(value);
}

// How many positions one exchange's positions answer holds open; -1 when it cannot tell.
int cryptoOpenPositions(CryptoExchange exchange, const QJsonObject& answer)
{
    // Keeps two cases apart: an answer without the expected list gives -1, not known, and an empty
    // list gives 0, nothing open.
    const auto countOpen = [](const QJsonValue& list, const char16_t* sizeKey) {
        if (!list.isArray())
            return -1;
        int open = 0;
        // Rows with a zero size are not counted, so sizes "0", "0.5" and "-1" give 2.
        for (const QJsonValue row : list.toArray())
            open += isOpenCryptoPositionSize(row[QStringView(sizeKey)]) ? 1 : 0;
        return open;
    };
    // Each exchange puts its list under another path and names the size differently, so an answer
    // has to be read with the exchange it came from.
    switch (exchange) {
    case CryptoExchange::Bybit:
        // A lookup on an absent key gives an undefined value, and so does a lookup on that. A
        // reply without "result" therefore reaches countOpen as something that is no array and
        // gives -1.
        return countOpen(answer[u"result"][u"list"], u"size");
    case CryptoExchange::Okx:
        return countOpen(answer[u"data"], u"pos");
    case CryptoExchange::Binance:
        return countOpen(answer[u"data"], u"positionAmt");
    case CryptoExchange::Kraken:
        // Here the result is an object with one member per position, so its size is the count and
        // no row is examined. An empty object gives 0.
        return answer[u"result"].isObject() ? int(answer[u"result"].toObject().size()) : -1;
    case CryptoExchange::Deribit:
        return countOpen(answer[u"result"], u"size");
    }
    // Reached only by a value that none of the cases names.
    return -1;
}

} // namespace

// Getting the settings and opening the dialog are separate steps. The `open` lambda builds, wires
// and shows the dialog; it runs at once with a live Rithmic session's settings, or later from the
// callback of loadRithmicConfig.
void MainShellWindow::showConnectionsDialog()
{
    const auto open = [this](const RithmicSessionConfig& rithmicConfig) {
        // The dialog edits a running FIX session's own settings; without one it starts from the
        // defaults.
        const FixSessionConfig fixConfig = fixSession ? fixSession->config() : makeDefaultFixConfig();
        auto* dialog = new ConnectionsWindow(rithmicConfig, rithmicSession, fixConfig, fixSession, ibkrSession, this);
        // Remembered so that the connect handlers can report into the dialog. Their results may
        // come after it has closed, so they test this pointer before each use.
        brokerState->connectionsWindow = dialog;
        connect(dialog, &ConnectionsWindow::configSaved, this, &MainShellWindow::onRithmicConfigSaved);
        connect(dialog, &ConnectionsWindow::ironbeamConnectRequested, this,
                &MainShellWindow::onIronbeamConnectRequested);
        connect(dialog, &ConnectionsWindow::cryptoConnectRequested, this, &MainShellWindow::onCryptoConnectRequested);
        connect(dialog, &ConnectionsWindow::ibkrConnectRequested, this, &MainShellWindow::onIbkrConnectRequested);
        connect(dialog, &ConnectionsWindow::ibkrDisconnectRequested, this, &MainShellWindow::onIbkrDisconnectRequested);
        connect(dialog, &ConnectionsWindow::cryptoTradeConnectRequested, this,
                &MainShellWindow::onCryptoTradeConnectRequested);
        connect(dialog, &ConnectionsWindow::mtConnectRequested, this, &MainShellWindow::onMtConnectRequested);
        connect(dialog, &ConnectionsWindow::oandaConnectRequested, this, &MainShellWindow::onOandaConnectRequested);
        connect(dialog, &ConnectionsWindow::alpacaConnectRequested, this, &MainShellWindow::onAlpacaConnectRequested);
        connect(dialog, &ConnectionsWindow::tastytradeConnectRequested, this,
                &MainShellWindow::onTastytradeConnectRequested);
        connect(dialog, &ConnectionsWindow::fixConfigSaved, this, &MainShellWindow::onFixConfigSaved);
        // Shared by both ways of showing the dialog. The notice is read before deleteLater(), and
        // the dialog is captured by value because the lambda may run after this function has
        // returned.
        const auto closed = [this, dialog] {
            // A save that went to the keychain's fallback file, or replaced an unreadable broker.json, says so.
            if (!dialog->saveNotice().isEmpty())
                showStatus(*this, dialog->saveNotice(), kSaveNoticeMs);
            dialog->deleteLater();
        };
        if (brokerState->runConnectionsDialog) {
            // With this hook the dialog is treated as closed as soon as the call returns, so the
            // hook has to run it to its end.
            brokerState->runConnectionsDialog(dialog);
            closed();
            return;
        }
        // Modal to the shell without a loop of its own; the notice once it closes.
        connect(dialog, &QDialog::finished, this, closed);
        dialog->open();
    };
    // The running sessions' settings first; without them, what broker.json or the defaults say.
    if (rithmicSession)
        return open(rithmicSession->config());
    // A keychain-held password comes later: the dialog opens once it is read, and only once.
    if (brokerState->connectionsDialogLoading)
        return;
    // Set before the load starts, so a second request made while the keychain is being read
    // returns early instead of opening a second dialog.
    brokerState->connectionsDialogLoading = true;
    // `open` is copied into the callback, since the local one is gone when the callback runs.
    loadRithmicConfig(this, [this, open](const std::optional<RithmicSessionConfig>& config) {
        // Reset before the dialog opens; if it stayed set, the early return above would block
        // later requests for as long as there is no Rithmic session.
        brokerState->connectionsDialogLoading = false;
        // No stored configuration is not an error: the dialog opens with a default one.
        open(config.value_or(RithmicSessionConfig{}));
    });
}

// The same session serves repeated requests: ensureIronbeamSession creates it the first time, and
// later calls only give it new symbols and sign-in data.
IronbeamSession* MainShellWindow::onIronbeamConnectRequested(const QString& user, const QString& pass,
                                                             const QString& apiKey, bool demo,
                                                             const QStringList& symbols)
{
    IronbeamSession* session = ensureIronbeamSession();
    // Has to come before the subscription, because subscribeDepth() takes no list and works from
    // what the session holds.
    session->symbols = symbols;
    // An open stream takes the new list at once; a closed one subscribes when it opens.
    if (session->isWebSocketConnected())
        session->subscribeDepth();
    session->connectToBroker(user, pass, apiKey, demo);
    return session;
}

// One session covers all the venues, so choosing another exchange calls connectToVenue on the
// existing object instead of creating a second. The exchange number is passed through unchecked
// here.
CryptoDepthSession* MainShellWindow::onCryptoConnectRequested(int exchange, const QStringList& symbols)
{
    CryptoDepthSession* session = ensureCryptoDepthSession();
    session->connectToVenue(exchange, symbols);
    return session;
}

// Gets the session, shows it to the dialog, starts the client and then waits for one result.
// Whichever way the start goes, the work after it is done by onIbkrConnectEnded, either directly
// or through connectFinished.
void MainShellWindow::onIbkrConnectRequested(const QString& account, const QString& gatewayUrl, const QString& symbol,
                                             qint64 conid, const QString& exchange)
{
    // Each subscription carries the page's exchange, and a blank one asks for the
    // aggregated book: the session keeps no venue of its own to fall back on.
    IbkrSession* session =
        ensureIbkrSession(gatewayUrl.isEmpty() ? defaultIbkrGatewayUrl() : gatewayUrl, account, QString());
    // The dialog was built with the session of that moment, which may have been null or may just
    // have been replaced for another account. It needs the current one before its status is
    // refreshed.
    if (brokerState->connectionsWindow) {
        brokerState->connectionsWindow->setIbkrSession(session);
        brokerState->connectionsWindow->refreshIbkrStatus();
    }
    // Symbol, contract and exchange are captured by value because the lambda may run long after
    // the arguments are gone.
    const auto ended = [this, session, symbol, conid, exchange](bool connected) {
        onIbkrConnectEnded(this, session, connected, symbol, conid, exchange);
    };
    // False: refused at once; true without a start under way: connected already.
    const bool accepted = session->connectToBroker();
    // Three outcomes meet here. Refused: accepted is false and ended(false) runs now. Connected
    // already: accepted is true, nothing is under way, and ended(true) runs now. Under way: both
    // tests fail and the result comes by signal.
    if (!accepted || !session->isConnecting()) {
        ended(accepted);
        return;
    }
    // The client starts off the GUI thread; the dialog waits for its end.
    if (brokerState->connectionsWindow)
        brokerState->connectionsWindow->markConnectPending(ConnectionsWindow::IbkrIndex);
    // Single shot, so the end of a later attempt does not run again with the symbol of this one.
    connect(session, &IbkrSession::connectFinished, this, ended, Qt::SingleShotConnection);
}

namespace {

void onIbkrConnectEnded(MainShellWindow* win, IbkrSession* session, bool connected, const QString& symbol, qint64 conid,
                                         const QString& exchange)
{
    // A start that ended at once did not mark the dialog as pending, so the dialog is released
    // only if it really holds an IBKR wait. It is read up front, before the results below are
    // written to the dialog.
    const bool waited = win->brokerState->connectionsWindow && win->brokerState->connectionsWindow->pendingConnect() == ConnectionsWindow::IbkrIndex;
    if (connected) {
        if (win->brokerState->connectionsWindow) {
            win->brokerState->connectionsWindow->setIbkrConnectResult(ConnectionsWindow::ConnectSucceeded);
            // Clears the text an earlier failed attempt may have left in the dialog.
            win->brokerState->connectionsWindow->setIbkrConnectError({});
        }
        session->subscribeDepth(symbol, conid, exchange);
        // The account book hears of the broker before the subscription is made, so the
        // announcement is already in place when the first account data arrives.
        win->brokerState->brokerAccounts.brokerConnecting(utf8(kIbkrFace.key));
        session->subscribeAccount();
        // An open options chain panel decides the symbol, so connecting does not pull it away from
        // what it shows. Without a panel the symbol from the dialog is used.
        win->subscribeIbkrOptionsFor(win->marketDockState->optionsChainWindow ? win->marketDockState->optionsChainWindow->symbol() : symbol);
    } else {
        // ensureIbkrSession left the chip at "Connecting…" when it created the session, so a
        // failed start has to take it back.
        setChip(*win, kIbkrFace, utf8(kOfflineChip));
        if (win->brokerState->connectionsWindow) {
            win->brokerState->connectionsWindow->setIbkrConnectResult(ConnectionsWindow::ConnectFailed);
            win->brokerState->connectionsWindow->setIbkrConnectError(session->lastError());
        }
        showStatus(*win, translate(QStringLiteral("Market depth connect failed — %1")).arg(shownSessionReason(session->lastError())),
                   kConnectFailedMs);
    }
    // Comes last so that the result and its error text are already in the dialog when the wait
    // ends.
    if (waited)
        win->brokerState->connectionsWindow->finishPendingConnect(ConnectionsWindow::IbkrIndex, connected, session->lastError());
}

} // namespace

// The session object is kept, so a later connect for the same account uses it again with its
// signals already wired.
void MainShellWindow::onIbkrDisconnectRequested()
{
    if (!ibkrSession)
        return;
    // Each step reports its own failure and the next still runs.
    ibkrSession->unsubscribeOptions();
    ibkrSession->unsubscribeDepth();
    // The last of the three, so that both unsubscribe calls still find a client that has not been
    // told to stop.
    ibkrSession->disconnectFromBroker();
    setChip(*this, kIbkrFace, utf8(kOfflineChip));
    showStatus(*this, translate(QStringLiteral("Market depth disconnected")), kDisconnectedMs);
}

// The secrets are fetched first and the rest runs in the callback, so the arguments are captured
// by value. If there is no secret, no session is created and the account shown so far stays.
void MainShellWindow::onCryptoTradeConnectRequested(const QString& venue, const QString& apiKey, bool testnet,
                                                    const QStringList& symbols)
{
    // The names keep test and live secrets apart: venue "okx" on the test network reads
    // "okx-testnet-api-secret" and "okx-testnet-api-passphrase", and "okx-api-secret" and
    // "okx-api-passphrase" otherwise.
    const QString entry = venue + (testnet ? QStringLiteral("-testnet") : QString());
    withSecrets(this, {entry + QStringLiteral("-api-secret"), entry + QStringLiteral("-api-passphrase")},
                [this, venue, apiKey, testnet, symbols](QStringList& texts) {
                    QByteArray secret = texts[0].toUtf8();
                    // Only the secret is required. An empty passphrase is passed on as it is.
                    if (secret.isEmpty()) {
                        showStatus(*this, translate(QStringLiteral("%1: no secret found in keychain")).arg(venue),
                                   kMissingSecretMs);
                        return;
                    }
                    // The new account's line starts empty; the session sends asynchronously, so
                    // nothing here waits on the exchange.
                    brokerState->cryptoTradeBalanceText.clear();
                    // -1 and not 0: the line leaves the count out until a positions answer brings
                    // one, where 0 would state that nothing is open.
                    brokerState->cryptoTradeOpenPositions = -1;
                    brokerState->brokerAccounts.brokerConnecting(utf8(kCryptoTradeFace.key));
                    ensureCryptoTradeSession()->connectToBroker(cryptoTradeVenueCode(venue), apiKey, secret, texts[1],
                                                                testnet, symbols);
                    // toUtf8() made a separate buffer that the wipe in withSecrets does not reach,
                    // so it is wiped here once the session has been given it. The early return
                    // above leaves only an empty buffer.
                    wipeSecretBytes(secret);
                });
}

// Here the shell is the listening side and the terminal connects to it. Success means that the
// port is bound, not that a terminal is there.
void MainShellWindow::onMtConnectRequested(quint16 port, const QString& token, const QStringList& symbols)
{
    if (ensureMtBridgeSession()->listen(port, token, symbols)) {
        // Announced only after the port is bound, so a failed bind does not start a broker entry
        // in the account book.
        brokerState->brokerAccounts.brokerConnecting(utf8(kMtBridgeFace.key));
        showStatus(*this,
                   translate(QStringLiteral("MetaTrader bridge listening on 127.0.0.1:%1 — start the EA in your terminal"))
                       .arg(port),
                   kMtListeningMs);
        return;
    }
    showStatus(*this, translate(QStringLiteral("MetaTrader bridge: couldn't bind 127.0.0.1:%1 (port in use?)")).arg(port),
               kMtBindFailedMs);
}

// Practice and live accounts have tokens under different names, so the flag that picks the server
// also picks the token: practice reads "oanda-practice-token", otherwise "oanda-token".
void MainShellWindow::onOandaConnectRequested(const QString& accountId, bool practice, const QStringList& instruments)
{
    withSecrets(this, {practice ? QStringLiteral("oanda-practice-token") : QStringLiteral("oanda-token")},
                [this, accountId, practice, instruments](QStringList& texts) {
                    // Checked before ensureOandaSession, which creates the session and sets its
                    // chip. Without a token the user gets the message and no chip is left at
                    // "Connecting…".
                    if (texts[0].isEmpty()) {
                        showStatus(*this, translate(QStringLiteral("OANDA: no token found in keychain")),
                                   kMissingSecretMs);
                        return;
                    }
                    brokerState->brokerAccounts.brokerConnecting(utf8(kOandaFace.key));
                    ensureOandaSession()->connectAccount(texts[0], accountId, practice, instruments);
                });
}

void MainShellWindow::onAlpacaConnectRequested(bool paper, const QStringList& symbols)
{
    // With paper set the names become "alpaca-paper-api-key" and "alpaca-paper-api-secret";
    // without it they are "alpaca-api-key" and "alpaca-api-secret".
    const QString entry = QStringLiteral("alpaca") + (paper ? QStringLiteral("-paper") : QString());
    withSecrets(this, {entry + QStringLiteral("-api-key"), entry + QStringLiteral("-api-secret")},
                [this, paper, symbols](QStringList& texts) {
                    QByteArray secret = texts[1].toUtf8();
                    // texts follows the order of the names above: the key is at 0 and the secret
                    // at 1. Both are needed, and lacking either gives the same message.
                    if (texts[0].isEmpty() || secret.isEmpty()) {
                        showStatus(*this, translate(QStringLiteral("Alpaca: no keys found in keychain")),
                                   kMissingSecretMs);
                        return;
                    }
                    brokerState->brokerAccounts.brokerConnecting(utf8(kAlpacaFace.key));
                    // The session keeps a copy of its own; this one goes when the request is made.
                    ensureAlpacaSession()->connectToBroker(texts[0], secret, paper, symbols);
                    wipeSecretBytes(secret);
                });
}

void MainShellWindow::onTastytradeConnectRequested(const QString& login, const QString& symbol)
{
    // The dialog waits for the keychain's answer and then for the sign-in.
    if (brokerState->connectionsWindow)
        brokerState->connectionsWindow->markConnectPending(ConnectionsWindow::TastytradeIndex);
    // The wait marked above is ended in connectTastytrade when there is nothing to sign in with,
    // and otherwise in onTastytradeConnectEnded. A new early return on this path has to end it
    // too, or the dialog stays pending.
    withSecrets(this, {QStringLiteral("tastytrade-password")},
                [this, login, symbol](QStringList& texts) { connectTastytrade(this, login, texts[0], symbol); });
}

namespace {

void connectTastytrade(MainShellWindow* win, const QString& login, const QString& password, const QString& symbol)
{
    // Read now and not when the request was made: the dialog may have been closed while the
    // keychain was being read.
    ConnectionsWindow* dialog = win->brokerState->connectionsWindow;
    if (login.isEmpty() || password.isEmpty()) {
        const QString missing = translate(QStringLiteral("Tastytrade: no password found in keychain"));
        showStatus(*win, missing, kMissingSecretMs);
        if (dialog)
            dialog->finishPendingConnect(ConnectionsWindow::TastytradeIndex, false, missing);
        return;
    }
    TastytradeSession* session = win->ensureTastytradeSession(login, password);
    // The password is left out of the capture on purpose of lifetime: it is only lent for this
    // call, while this lambda may run after the sign-in.
    const auto ended = [win, session, symbol](bool connected) { onTastytradeConnectEnded(win, session, connected, symbol); };
    const bool accepted = session->connectToBroker();
    // The same three outcomes as for IBKR: refused and already connected are finished here, and a
    // sign-in under way is finished by the signal.
    if (!accepted || !session->isConnecting()) {
        ended(accepted);
        return;
    }
    // The sign-in runs off the GUI thread; the dialog waits for its end.
    QObject::connect(session, &TastytradeSession::connectFinished, win, ended, Qt::SingleShotConnection);
}

// Ends both the immediate and the signalled case. Success subscribes account and options, failure
// shows the reason, and either way a dialog that still waits for Tastytrade is released.
void onTastytradeConnectEnded(MainShellWindow* win, TastytradeSession* session, bool connected, const QString& symbol)
{
    if (connected) {
        win->brokerState->brokerAccounts.brokerConnecting(utf8(kTastytradeFace.key));
        session->subscribeAccount();
        const QString trimmed = symbol.trimmed();
        // The reverse of the IBKR choice: a symbol typed in the dialog wins, and the options chain
        // panel's symbol is used only when that is blank. If both are blank,
        // subscribeTastytradeOptionsFor drops the request.
        win->subscribeTastytradeOptionsFor(trimmed.isEmpty() && win->marketDockState->optionsChainWindow ? win->marketDockState->optionsChainWindow->symbol()
                                                                              : trimmed);
    } else {
        showStatus(*win, translate(QStringLiteral("Options sign-in failed — %1")).arg(shownSessionReason(session->lastError())),
                   kConnectFailedMs);
    }
    if (win->brokerState->connectionsWindow && win->brokerState->connectionsWindow->pendingConnect() == ConnectionsWindow::TastytradeIndex)
        win->brokerState->connectionsWindow->finishPendingConnect(ConnectionsWindow::TastytradeIndex, connected, session->lastError());
}

} // namespace

// The option drivers take requests only from a client the engine reports connected.
void MainShellWindow::subscribeIbkrOptionsFor(const QString& symbol)
{
    // Trimming serves the test alone; the session gets the symbol as it was given. A blank symbol
    // or a client that is not connected makes this a quiet no-op, so callers need no check of
    // their own.
    if (ibkrSession && ibkrSession->isConnected() && !symbol.trimmed().isEmpty())
        ibkrSession->subscribeOptions(symbol);
}

void MainShellWindow::subscribeTastytradeOptionsFor(const QString& symbol)
{
    if (tastytradeSession && tastytradeSession->isConnected() && !symbol.trimmed().isEmpty())
        tastytradeSession->subscribeOptions(symbol);
}

// Creates the session on first use and wires it exactly once. The early return matters: connecting
// the signals again on each call would run each handler several times per report.
IronbeamSession* MainShellWindow::ensureIronbeamSession()
{
    if (ironbeamSession)
        return ironbeamSession;
    auto* session = new IronbeamSession(this);
    // Stored before the chip and the signals, so that whatever runs from here on already finds the
    // session on the shell.
    ironbeamSession = session;
    setChip(*this, kIronbeamFace, utf8(kConnecting));
    // onBrokerDepth is a free function that needs the shell, hence the lambda. `this` as context
    // ends the connection when the shell goes.
    connect(session, &IronbeamSession::marketDepthReceived, this,
            [this](const QString& symbol, const QJsonObject& depth) { onBrokerDepth(this, symbol, depth); });
    connect(session, &IronbeamSession::statusChanged, this, &MainShellWindow::onIronbeamStatus);
    connect(session, &IronbeamSession::errorOccurred, this, &MainShellWindow::onIronbeamError);
    return session;
}

namespace {

void onMtBridgePositions(MainShellWindow* win, const QJsonArray& items)
{
    win->brokerState->brokerAccounts.setPositions(utf8(kMtBridgeFace.key), mtBridgePositionRows(items));
}

void onIbkrAccount(MainShellWindow* win, const QJsonObject& summary, const QJsonArray& positions)
{
    // The account number comes from the session, not from the summary, and is empty when there is
    // no session any more.
    win->brokerState->brokerAccounts.setAccount(utf8(kIbkrFace.key),
                                                ibkrAccountRecord(summary, win->ibkrSession ? win->ibkrSession->accountId() : QString()));
    // Summary and positions arrive in one report and are stored under one key, which is also the
    // key forgetAccountWhen uses to remove them.
    win->brokerState->brokerAccounts.setPositions(utf8(kIbkrFace.key), ibkrPositionRows(positions));
}

void onTastytradeAccount(MainShellWindow* win, const QString& accountNumber, const QJsonObject& balances,
                         const QJsonArray& positions)
{
    win->brokerState->brokerAccounts.setAccount(utf8(kTastytradeFace.key), tastytradeAccountRecord(balances, accountNumber));
    win->brokerState->brokerAccounts.setPositions(utf8(kTastytradeFace.key), tastytradePositionRows(positions));
}

// The crypto account's balance and open positions, on one status line.
void onCryptoTradeWallet(MainShellWindow* win, const QJsonObject& wallet)
{
    if (!win->cryptoTradeSession)
        return;
    // The reply does not say whose format it is in, so the session is asked for its exchange. This
    // is why a report without a session is ignored.
    const CryptoExchange exchange = win->cryptoTradeSession->currentExchange();
    const std::optional<CryptoWallet> read = readCryptoWallet(exchange, wallet);
    // A reply that cannot be read empties the text, which silences the status line, while the
    // account record stored earlier stays as it was.
    win->brokerState->cryptoTradeBalanceText = cryptoWalletText(read);
    if (read)
        win->brokerState->brokerAccounts.setAccount(utf8(kCryptoTradeFace.key),
                                                    cryptoAccountRecord(exchange, *read, win->cryptoTradeSession->usesTestnet()));
    showCryptoAccountLine(*win);
}

void onCryptoTradePositions(MainShellWindow* win, const QJsonObject& positions)
{
    if (!win->cryptoTradeSession)
        return;
    const CryptoExchange exchange = win->cryptoTradeSession->currentExchange();
    // May be -1 for an unexpected reply. The line then leaves the count out, so an unreadable
    // reply does not look like an account without positions.
    win->brokerState->cryptoTradeOpenPositions = cryptoOpenPositions(exchange, positions);
    win->brokerState->brokerAccounts.setPositions(utf8(kCryptoTradeFace.key), cryptoPositionRows(exchange, positions));
    showCryptoAccountLine(*win);
}

// The brokers' positions lists, for the positions snapshot.
void onOandaPositions(MainShellWindow* win, const QJsonObject& positions)
{
    win->brokerState->brokerAccounts.setPositions(utf8(kOandaFace.key), oandaPositionRows(positions));
}

void onAlpacaPositions(MainShellWindow* win, const QJsonObject& positions)
{
    win->brokerState->brokerAccounts.setPositions(utf8(kAlpacaFace.key), alpacaPositionRows(positions));
}

// A venue's book of a view's own market lands under the view's symbol, on charts and
// ladders alike: the same pair in any spelling, or the venue's own spelling of the coin on
// a view of its perpetual.
void onCryptoDepth(MainShellWindow* win, const QString& symbol, const QJsonObject& depth)
{
    if (!win->cryptoDepthSession)
        return;
    // The venue is needed to compare spellings, since the same market is written differently from
    // one venue to another.
    const CryptoDepthVenue venue = win->cryptoDepthSession->currentVenue();
    // Worked out per view, because two views can show the same market under different symbols and
    // each has to get the book under its own.
    const auto underViewSymbol = [venue, &symbol](const QString& viewSymbol) {
        return CryptoDepthAggregator::viewSymbolForBook(venue, viewSymbol, symbol);
    };
    for (const QPointer<ChartCanvasV3>& chart : std::as_const(win->chartState->fedCharts)) {
        // The list can still hold entries for charts that were destroyed; their QPointer is null
        // by then.
        if (chart)
            chart->ingestDepthSnapshot(underViewSymbol(chart->symbol()), depth);
    }
    // The ladders share one parsed book that none of them can change, so the JSON is parsed once
    // however many are open. Charts take the JSON itself.
    const auto book = std::make_shared<const DepthBook>(parseDepthBook(depth));
    forEachLadder(win, [&](DomV2Window& ladder) { ladder.ingestDepthBook(underViewSymbol(ladder.symbol()), book, true); });
}

} // namespace

// Follows the same create-once pattern as the Ironbeam session; the venue is chosen later, by
// connectToVenue.
CryptoDepthSession* MainShellWindow::ensureCryptoDepthSession()
{
    if (cryptoDepthSession)
        return cryptoDepthSession;
    auto* session = new CryptoDepthSession(this);
    cryptoDepthSession = session;
    setChip(*this, kCryptoDepthFace, utf8(kConnecting));
    // Goes to onCryptoDepth and not to onBrokerDepth, because the symbol comes in the venue's
    // spelling and has to be matched to each view first.
    connect(session, &CryptoDepthSession::marketDepthReceived, this,
            [this](const QString& symbol, const QJsonObject& depth) { onCryptoDepth(this, symbol, depth); });
    connect(session, &CryptoDepthSession::statusChanged, this, &MainShellWindow::onCryptoDepthStatus);
    connect(session, &CryptoDepthSession::errorOccurred, this, &MainShellWindow::onCryptoDepthError);
    return session;
}

IbkrSession* MainShellWindow::ensureIbkrSession(const QString& gatewayUrl, const QString& accountId,
                                                const QString& exchange)
{
    // Another account needs its own session; a new gateway or exchange alone does not.
    if (ibkrSession && ibkrSession->accountId() != accountId)
        dropSession(ibkrSession, this);
    // dropSession has cleared the pointer if the account changed, so a changed account goes on to
    // creation. For the same account the running session is returned, and the gateway address and
    // exchange given here are not used.
    if (ibkrSession)
        return ibkrSession;
    auto* session = new IbkrSession(IbkrSessionConfig{gatewayUrl, accountId, exchange}, dispatcher_, this);
    ibkrSession = session;
    setChip(*this, kIbkrFace, utf8(kConnecting));
    connect(session, &IbkrSession::marketDepthReceived, this,
            [this](const QString& symbol, const QJsonObject& depth) { onBrokerDepth(this, symbol, depth); });
    // The Tastytrade session reports to the same handler, so option chains from both brokers take
    // one path.
    connect(session, &IbkrSession::optionChainReceived, this, &onOptionChainReceived);
    connect(session, &IbkrSession::accountReceived, this,
            [this](const QJsonObject& summary, const QJsonArray& positions) { onIbkrAccount(this, summary, positions); });
    connect(session, &IbkrSession::statusChanged, this, &MainShellWindow::onIbkrStatus);
    connect(session, &IbkrSession::errorOccurred, this, &MainShellWindow::onIbkrError);
    return session;
}

CryptoTradeSession* MainShellWindow::ensureCryptoTradeSession()
{
    if (cryptoTradeSession)
        return cryptoTradeSession;
    auto* session = new CryptoTradeSession(this);
    cryptoTradeSession = session;
    setChip(*this, kCryptoTradeFace, utf8(kConnecting));
    connect(session, &CryptoTradeSession::statusChanged, this, &MainShellWindow::onCryptoTradeStatus);
    connect(session, &CryptoTradeSession::errorOccurred, this, &MainShellWindow::onCryptoTradeError);
    // Balance and positions come as separate signals and in no fixed order; each handler stores
    // its half and then asks for the shared status line.
    connect(session, &CryptoTradeSession::walletUpdate, this,
            [this](const QJsonObject& wallet) { onCryptoTradeWallet(this, wallet); });
    connect(session, &CryptoTradeSession::positionUpdate, this,
            [this](const QJsonObject& positions) { onCryptoTradePositions(this, positions); });
    return session;
}

// Creating the session opens no port; onMtConnectRequested does that through listen().
MtBridgeSession* MainShellWindow::ensureMtBridgeSession()
{
    if (mtBridgeSession)
        return mtBridgeSession;
    auto* session = new MtBridgeSession(this);
    mtBridgeSession = session;
    // Starts at "Listening" where the other sessions start at "Connecting…", since this one waits
    // for a terminal to come to it.
    setChip(*this, kMtBridgeFace, utf8(kListening));
    connect(session, &MtBridgeSession::marketDepthReceived, this,
            [this](const QString& symbol, const QJsonObject& depth) { onBrokerDepth(this, symbol, depth); });
    connect(session, &MtBridgeSession::statusChanged, this, &MainShellWindow::onMtBridgeStatus);
    connect(session, &MtBridgeSession::errorOccurred, this, &MainShellWindow::onMtBridgeError);
    connect(session, &MtBridgeSession::accountUpdate, this, &MainShellWindow::onMtBridgeAccount);
    connect(session, &MtBridgeSession::positionsReceived, this,
            [this](const QJsonArray& items) { onMtBridgePositions(this, items); });
    return session;
}

// Creates and wires the session without signing in; the token is given afterwards, through
// connectAccount.
OandaSession* MainShellWindow::ensureOandaSession()
{
    if (oandaSession)
        return oandaSession;
    auto* session = new OandaSession(this);
    oandaSession = session;
    setChip(*this, kOandaFace, utf8(kConnecting));
    connect(session, &OandaSession::statusChanged, this, &MainShellWindow::onOandaStatus);
    connect(session, &OandaSession::errorOccurred, this, &MainShellWindow::onOandaError);
    connect(session, &OandaSession::accountUpdate, this, &MainShellWindow::onOandaAccount);
    connect(session, &OandaSession::positionUpdate, this,
            [this](const QJsonObject& positions) { onOandaPositions(this, positions); });
    return session;
}

// The keys are not part of creation. They go in with each connectToBroker call, so one session can
// move between paper and live.
AlpacaSession* MainShellWindow::ensureAlpacaSession()
{
    if (alpacaSession)
        return alpacaSession;
    auto* session = new AlpacaSession(this);
    alpacaSession = session;
    setChip(*this, kAlpacaFace, utf8(kConnecting));
    connect(session, &AlpacaSession::statusChanged, this, &MainShellWindow::onAlpacaStatus);
    connect(session, &AlpacaSession::errorOccurred, this, &MainShellWindow::onAlpacaError);
    connect(session, &AlpacaSession::accountUpdate, this, &MainShellWindow::onAlpacaAccount);
    connect(session, &AlpacaSession::positionUpdate, this,
            [this](const QJsonObject& positions) { onAlpacaPositions(this, positions); });
    return session;
}

TastytradeSession* MainShellWindow::ensureTastytradeSession(const QString& login, const QString& password)
{
    // The comparison below needs the trimmed form: "bob " typed after "bob" would otherwise count
    // as another login and drop a running session.
    const QString trimmedLogin = login.trimmed();
    // Another login needs its own session; a new password alone does not.
    if (tastytradeSession && tastytradeSession->login() != trimmedLogin)
        dropSession(tastytradeSession, this);
    // A password fixed after a failed sign-in reaches the next one.
    if (tastytradeSession) {
        // A session that has a client keeps the password that client was made with; the new one is
        // taken only while there is no client.
        if (!tastytradeSession->hasClient())
            tastytradeSession->setPassword(password);
        return tastytradeSession;
    }
    // Created with the trimmed login, so that the comparison above matches on the next call.
    auto* session = new TastytradeSession(trimmedLogin, password, brokerState->tastytradeBaseUrl, dispatcher_, this);
    tastytradeSession = session;
    setChip(*this, kTastytradeFace, utf8(kConnecting));
    connect(session, &TastytradeSession::optionChainReceived, this, &onOptionChainReceived);
    connect(session, &TastytradeSession::accountReceived, this,
            [this](const QString& accountNumber, const QJsonObject& balances, const QJsonArray& positions) {
                onTastytradeAccount(this, accountNumber, balances, positions);
            });
    connect(session, &TastytradeSession::statusChanged, this, &MainShellWindow::onTastytradeStatus);
    connect(session, &TastytradeSession::errorOccurred, this, &MainShellWindow::onTastytradeError);
    return session;
}

void MainShellWindow::onIronbeamStatus(const QString& state) { showSessionStatus(*this, kIronbeamFace, state); }
void MainShellWindow::onIronbeamError(const QString& reason) { showSessionError(*this, kIronbeamFace, reason); }
void MainShellWindow::onIbkrStatus(const QString& state)
{
    showSessionStatus(*this, kIbkrFace, state);
    // Only the exact word "disconnected" removes the account. Other states, such as a reconnect
    // under way, leave the last known figures on the panels.
    forgetAccountWhen(*this, kIbkrFace, state == QLatin1String(kClientDisconnected));
}
void MainShellWindow::onIbkrError(const QString& reason)
{
    // The gateway client may report a failed request while it stays up: its chip follows the
    // engine's own view of the client, not the error.
    const int state = ibkrSession ? ibkrSession->connectionState() : 0;
    // 2 is connected and 1 is connecting. Anything else shows Offline, including the 0 used when
    // there is no session.
    const QString chip = state == 2   ? utf8(kConnectedChip)
                         : state == 1 ? utf8(kConnecting)
                                      : utf8(kOfflineChip);
    showSessionError(*this, kIbkrFace, reason, chip);
}
void MainShellWindow::onTastytradeStatus(const QString& state)
{
    showSessionStatus(*this, kTastytradeFace, state);
    // The same rule as for IBKR, and it runs after the status line, so the chip already shows the
    // new state when the account goes.
    forgetAccountWhen(*this, kTastytradeFace, state == QLatin1String(kClientDisconnected));
}
void MainShellWindow::onTastytradeError(const QString& reason) { showSessionError(*this, kTastytradeFace, reason); }
void MainShellWindow::onCryptoDepthStatus(const QString& state) { showSessionStatus(*this, kCryptoDepthFace, state); }
void MainShellWindow::onCryptoDepthError(const QString& reason) { showSessionError(*this, kCryptoDepthFace, reason); }
void MainShellWindow::onCryptoTradeStatus(const QString& state) { showSessionStatus(*this, kCryptoTradeFace, state); }
void MainShellWindow::onCryptoTradeError(const QString& reason)
{
    // A live account keeps polling through a failed request: its chip stays live.
    const bool live = cryptoTradeSession && cryptoTradeSession->isLive();
    // Without a session `live` is false, so a late error turns the chip to Offline.
    showSessionError(*this, kCryptoTradeFace, reason, live ? utf8(kLiveChip) : utf8(kOfflineChip));
}
void MainShellWindow::onMtBridgeStatus(const QString& state)
{
    showSessionStatus(*this, kMtBridgeFace, state);
    // Listening again, or closed: the advisor that reported the account is gone.
    forgetAccountWhen(*this, kMtBridgeFace, state != QLatin1String(kLiveChip));
}
void MainShellWindow::onMtBridgeError(const QString& reason) { showSessionError(*this, kMtBridgeFace, reason); }
void MainShellWindow::onOandaStatus(const QString& state) { showSessionStatus(*this, kOandaFace, state); }
void MainShellWindow::onOandaError(const QString& reason) { showSessionError(*this, kOandaFace, reason); }
void MainShellWindow::onAlpacaStatus(const QString& state) { showSessionStatus(*this, kAlpacaFace, state); }
void MainShellWindow::onAlpacaError(const QString& reason) { showSessionError(*this, kAlpacaFace, reason); }

void MainShellWindow::onMtBridgeAccount(const QJsonObject& account)
{
    // Stored before the equity test below, so the account panel is updated even when no status
    // line is shown.
    brokerState->brokerAccounts.setAccount(utf8(kMtBridgeFace.key), mtBridgeAccountRecord(account));
    const double equity = account.value(QLatin1String("equity")).toDouble();
    // Also refuses NaN: no line for an equity that cannot be read.
    if (!(equity > 0))
        return;
    // An equity of 10250.5 in USD gives "MetaTrader equity: 10250.50 USD". An absent or
    // non-numeric equity reads as 0 and has already returned above.
    showAccountLine(*this, "MetaTrader equity: %1 %2", QString::number(equity, 'f', 2),
                    account.value(QLatin1String("currency")).toString());
}

void MainShellWindow::onOandaAccount(const QJsonObject& summary)
{
    // Without a session the account is recorded as a practice one, not as live.
    brokerState->brokerAccounts.setAccount(utf8(kOandaFace.key),
                               oandaAccountRecord(summary, !oandaSession || oandaSession->isPractice()));
    const QJsonValue nav = summary.value(QLatin1String("NAV"));
    // NAV is used when it is present as text, otherwise the balance. If neither is text the value
    // is empty and showAccountLine shows nothing.
    const QString value = nav.isString() ? nav.toString() : summary.value(QLatin1String("balance")).toString();
    showAccountLine(*this, "OANDA NAV: %1 %2", value, summary.value(QLatin1String("currency")).toString());
}

void MainShellWindow::onAlpacaAccount(const QJsonObject& account)
{
    // As with OANDA, an account without a session is recorded as the paper kind.
    brokerState->brokerAccounts.setAccount(utf8(kAlpacaFace.key),
                               alpacaAccountRecord(account, !alpacaSession || alpacaSession->isPaper()));
    const QJsonValue currency = account.value(QLatin1String("currency"));
    // toString() gives an empty text for anything but a JSON string, and showAccountLine then
    // stays silent. A currency that is not text falls back to USD.
    showAccountLine(*this, "Alpaca equity: %1 %2", account.value(QLatin1String("equity")).toString(),
                    currency.isString() ? currency.toString() : QStringLiteral("USD"));
}

// The shared path for depth from Ironbeam, IBKR and the MetaTrader bridge. The symbol goes to
// charts and ladders as received, without the matching per view that onCryptoDepth does.
void onBrokerDepth(MainShellWindow* win, const QString& symbol, const QJsonObject& depth)
{
    onDepthSnapshotForCharts(win, symbol, depth);
    const auto book = std::make_shared<const DepthBook>(parseDepthBook(depth));
    // The lambda hands each ladder the same read-only book, so a ladder may hold on to it without
    // a copy.
    forEachLadder(win, [&](DomV2Window& ladder) { ladder.ingestDepthBook(symbol, book, true); });
}

void MainShellWindow::openNewAlertDialog(const QString& symbol, double price)
{
    // The alerts live in the model of the alerts window, so the panel is opened first when there
    // is none.
    if (!marketDockState->alertsWindow)
        onAddAlertsPanel();
    // Tested again because opening the panel need not have produced a window with a model.
    // Stopping here spares the user filling in an alert that could not be stored.
    if (!marketDockState->alertsWindow || !marketDockState->alertsWindow->model()) {
        showStatus(*this, translate(utf8(kAlertsUnavailable)), kAlertArmedMs);
        return;
    }
    // A zero or negative price and NaN all fail the comparison and become 0.0.
    auto* dialog = new AddAlertDialog(this, nullptr, symbol, price > 0 ? price : 0.0);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The shell is held through a QPointer because the context of this connection is the dialog,
    // so the connection itself does not end with the shell.
    connect(dialog, &QDialog::accepted, dialog, [shell = QPointer<MainShellWindow>(this), dialog] {
        if (shell)
            shell->onNewAlertDialogAccepted(dialog);
    });
    // show() returns at once and the dialog blocks nothing, so the user can go on working, or
    // close the alerts window, while it is open.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainShellWindow::onNewAlertDialogAccepted(AddAlertDialog* dialog)
{
    // Repeats the checks made on opening, since the alerts window may have gone in the meantime;
    // the alert is then dropped without a message.
    if (!dialog || !marketDockState->alertsWindow || !marketDockState->alertsWindow->model())
        return;
    // The entry is read while the accepted signal is being handled. The dialog deletes itself on
    // closing, so it cannot be asked later.
    marketDockState->alertsWindow->model()->addAlert(dialog->toEntry());
    showStatus(*this, translate(utf8(kAlertArmed)), kAlertArmedMs);
}

} // namespace veltrane
