// The Broker Connections dialog: pick one of ten broker or data connections, edit its
// settings, test and save them. It never connects anything itself: it stores the
// non-secret settings, hands secrets to the keychain and emits one request per broker
// that the shell carries out, and shows the live state of the FIX, Rithmic and IBKR
// sessions while it is open.
#pragma once

#include "brokers/IbkrSession.h"
#include "brokers/RithmicSession.h"
#include "brokers/RithmicSessionConfig.h"
#include "fix/FixSession.h"
#include "fix/FixSessionConfig.h"

#include <QNetworkReply>

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
#include "services/SettingsBehind.h"
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QTimer;
class QVBoxLayout;
class QVariant;

namespace veltrane {

class SettingsBatch;

// Stored connection settings: "brokerConnections/<group>/<key>" in the default store.
namespace connection_settings {
inline constexpr char kKeyFormat[] = "brokerConnections/%1/%2";

inline constexpr char kIbkr[] = "ibkr";
inline constexpr char kIronbeam[] = "ironbeam";
inline constexpr char kCryptoMkt[] = "cryptoMkt";
inline constexpr char kCryptoTrade[] = "cryptoTrade";
inline constexpr char kMt[] = "mt";
inline constexpr char kOanda[] = "oanda";
inline constexpr char kAlpaca[] = "alpaca";
inline constexpr char kTastytrade[] = "tastytrade";

inline constexpr char kAccountId[] = "accountId";
inline constexpr char kGatewayUrl[] = "gatewayUrl";
inline constexpr char kSymbol[] = "symbol";
inline constexpr char kConid[] = "conid";
inline constexpr char kExchange[] = "exchange";
inline constexpr char kUsername[] = "username";
inline constexpr char kDemo[] = "demo";
inline constexpr char kSymbols[] = "symbols";
inline constexpr char kVenue[] = "venue";
inline constexpr char kTestnet[] = "testnet";
inline constexpr char kPort[] = "port";
inline constexpr char kPractice[] = "practice";
inline constexpr char kPaper[] = "paper";
inline constexpr char kLogin[] = "login";

// Keychain entries of the secrets the dialog saves (the crypto ones are "<venue>[-testnet]-api-...").
inline constexpr char kBridgeTokenEntry[] = "mt-bridge-token";
inline constexpr char kOandaPracticeTokenEntry[] = "oanda-practice-token";
inline constexpr char kOandaTokenEntry[] = "oanda-token";
inline constexpr char kTastytradePasswordEntry[] = "tastytrade-password";
inline constexpr char kTastytradeLoginEntry[] = "tastytrade-login";
inline constexpr char kApiSecretSuffix[] = "-api-secret";
inline constexpr char kApiKeySuffix[] = "-api-key";
inline constexpr char kApiPassphraseSuffix[] = "-api-passphrase";
} // namespace connection_settings

// The public order-book venues of the Crypto (Market Data) page; the row is the venue number.
struct CryptoVenueRow {
    const char* name;
    const char* defaultSymbols;
};
inline constexpr int kCryptoVenueRows = 21;
extern const CryptoVenueRow kCryptoVenueTable[kCryptoVenueRows];

// The Client Portal gateway on this machine, when the IBKR page names none.
QString defaultIbkrGatewayUrl();

class ConnectionsWindow : public QDialog {
    Q_OBJECT
public:
    // Selector indexes; both stacks hold one page per index in this order.
    enum BrokerIndex : int {
        IbkrIndex = 0,
        IronbeamIndex = 1,
        CryptoMarketIndex = 2,
        CryptoTradeIndex = 3,
        MetaTraderIndex = 4,
        OandaIndex = 5,
        AlpacaIndex = 6,
        FixIndex = 7,
        RithmicIndex = 8,
        TastytradeIndex = 9,
        BrokerCount = 10,
    };

    enum BadgeKind : int { MarketData = 0, ExecutionComingSoon = 1 };

    // What the shell answered to a connect request: connected, failed, nobody answered, or
    // still connecting off the GUI thread (it then calls finishPendingConnect).
    enum ConnectReply : int { NoReply = -1, ConnectFailed = 0, ConnectSucceeded = 1, ConnectPending = 2 };

    static constexpr int kStatusRefreshMs = 1000;
    static constexpr int kGatewayProbeTimeoutMs = 4000;
    static constexpr double kLockedPageOpacity = 0.35;
    static constexpr char kRithmicLockNotice[] =
        "Rithmic connectivity is in active development — pending certification. I'm working on bringing it "
        "online; it will unlock here automatically once approved.";

    // Every session pointer is borrowed and may be null.
    ConnectionsWindow(const RithmicSessionConfig& rithmicConfig, RithmicSession* rithmicSession,
                      const FixSessionConfig& fixConfig, FixSession* fixSession, IbkrSession* ibkrSession,
                      QWidget* parent = nullptr);
    ~ConnectionsWindow() override;

    const RithmicSessionConfig& rithmicConfig() const { return rithmicConfig_; }
    RithmicSession* rithmicSession() const { return rithmicSession_; }
    const FixSessionConfig& fixConfig() const { return fixConfig_; }
    FixSession* fixSession() const { return fixSession_; }

    // The shell replaces the IBKR session while it handles a connect request.
    IbkrSession* ibkrSession() const { return ibkrSession_; }
    void setIbkrSession(IbkrSession* session) { ibkrSession_ = session; }

    // Reply slots the shell writes inside the ibkrConnectRequested emit: 1 connected,
    // 0 failed, -1 nobody answered; the error is the failure text of that connect.
    int ibkrConnectResult() const { return ibkrConnectResult_; }
    void setIbkrConnectResult(int result) { ibkrConnectResult_ = result; }
    const QString& ibkrConnectError() const { return ibkrConnectError_; }
    void setIbkrConnectError(const QString& text) { ibkrConnectError_ = text; }

    // How many times the IBKR state was refreshed (construction, timer, shell); for tests.
    int ibkrStatusRefreshes() const { return ibkrStatusRefreshes_; }

    // Connects that outlive the emit (IBKR and tastytrade today; any page may): the shell marks
    // the request pending inside the emit, the dialog waits, and the shell reports the end here.
    void markConnectPending(int brokerIndex);
    int pendingConnect() const { return pendingConnect_; }
    // A save is waiting for the keychain to take its secrets.
    bool secretsPending() const { return secretsPending_; }
    void finishPendingConnect(int brokerIndex, bool connected, const QString& error);

    // Tests shorten the probe's wait for a gateway that never answers.
    void setGatewayProbeTimeoutMs(int timeoutMs) { gatewayProbeTimeoutMs_ = timeoutMs; }

    // What the last broker.json save wants the user to know (keychain fallback, bad copy kept).
    const QString& saveNotice() const { return saveNotice_; }

    // Comma-separated symbols: trimmed pieces, empty ones dropped, order and case kept.
    static QStringList splitCommaList(const QString& text);
    // A fresh bridge token from the system's secure generator, as formatBridgeToken writes it.
    static QString generateBridgeToken();
    // 16 lower-case hexadecimal digits, left-padded with "0".
    static QString formatBridgeToken(quint64 value);

    // Stored-settings helpers; each opens nothing and keeps nothing open.
    static QString connectionKey(const QString& group, const QString& key);
    static void loadLineEditSetting(SettingsBatch& settings, QLineEdit* edit, const QString& group, const QString& key);
    static void loadCheckSetting(SettingsBatch& settings, QCheckBox* box, const QString& group, const QString& key);
    static void writeConnectionSetting(SettingsBatch& settings, const QString& group, const QString& key,
                                       const QVariant& value);

    // The settings the constructor loads over the pages' initial values, the bridge
    // token from the keychain included. The IBKR page reads its own keys while built.
    void loadStoredSettings();
    // Writes the stored keys of the broker at `index` (nothing for FIX, Rithmic or others).
    void saveBrokerSettings(int index);
    // Colours statusLine in the palette's negative tone after an error was put on it.
    void paintStatusError();
    void updateAccountBadge();
    // Copies the FIX and Rithmic forms into fixConfig and rithmicConfig.
    void readFixPage();
    void readRithmicPage();
    void copyBridgeEaPath();
    void showTestResult(const QString& text, bool good);

    // -- widgets: Qt children of the dialog, null until built --
    QFrame* bannerFrame = nullptr;
    QLabel* bannerLabel = nullptr;
    QComboBox* brokerCombo = nullptr;
    QStackedWidget* formStack = nullptr;
    QStackedWidget* infoStack = nullptr;
    QPushButton* testButton = nullptr;
    QPushButton* disconnectButton = nullptr;
    QPushButton* primaryButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QLabel* statusLine = nullptr;
    QTimer* statusTimer = nullptr;

    // Status chips and the account badge of the FIX and IBKR pages.
    QFrame* fixChip = nullptr;
    QLabel* fixStateLabel = nullptr;
    QFrame* ibkrChip = nullptr;
    QLabel* ibkrStateLabel = nullptr;
    QLabel* ibkrDetailLabel = nullptr;
    QLabel* accountBadge = nullptr;

    // Rithmic plant rows: Order, Account (Pnl), Market (Ticker), History.
    QFrame* rithmicOrderDot = nullptr;
    QLabel* rithmicOrderLabel = nullptr;
    QFrame* rithmicAccountDot = nullptr;
    QLabel* rithmicAccountLabel = nullptr;
    QFrame* rithmicMarketDot = nullptr;
    QLabel* rithmicMarketLabel = nullptr;
    QFrame* rithmicHistoryDot = nullptr;
    QLabel* rithmicHistoryLabel = nullptr;

    // FIX form.
    QLineEdit* fixHostEdit = nullptr;
    QSpinBox* fixPortSpin = nullptr;
    QLineEdit* fixSenderEdit = nullptr;
    QLineEdit* fixTargetEdit = nullptr;
    QSpinBox* fixHeartbeatSpin = nullptr;
    QLineEdit* fixUserEdit = nullptr;
    QLineEdit* fixPasswordEdit = nullptr;
    QCheckBox* fixShowPasswordCheck = nullptr;
    QSpinBox* fixInitialBackoffSpin = nullptr;
    QSpinBox* fixMaxBackoffSpin = nullptr;
    QSpinBox* fixCircuitFailuresSpin = nullptr;
    QSpinBox* fixCircuitWindowSpin = nullptr;

    // Rithmic form.
    QComboBox* rithmicSystemCombo = nullptr;
    QLineEdit* rithmicAppNameEdit = nullptr;
    QLineEdit* rithmicAppVersionEdit = nullptr;
    QLineEdit* rithmicUserEdit = nullptr;
    QLineEdit* rithmicPasswordEdit = nullptr;
    QCheckBox* rithmicShowPasswordCheck = nullptr;
    QLineEdit* rithmicOrderUrlEdit = nullptr;
    QLineEdit* rithmicPnlUrlEdit = nullptr;
    QLineEdit* rithmicTickerUrlEdit = nullptr;
    QLineEdit* rithmicHistoryUrlEdit = nullptr;
    QLineEdit* rithmicRepositoryUrlEdit = nullptr;
    QLineEdit* rithmicAccountIdEdit = nullptr;
    QLineEdit* rithmicFcmIdEdit = nullptr;
    QLineEdit* rithmicIbIdEdit = nullptr;
    QLineEdit* rithmicTradeRouteEdit = nullptr;
    QComboBox* rithmicExchangeCombo = nullptr;
    QCheckBox* rithmicGateCheck = nullptr;
    QLineEdit* rithmicTimezoneEdit = nullptr;
    QTimeEdit* rithmicSundayOpenEdit = nullptr;
    QTimeEdit* rithmicSundayCloseEdit = nullptr;
    QCheckBox* rithmicContinuousCheck = nullptr;
    QTimeEdit* rithmicFridayOpenEdit = nullptr;
    QTimeEdit* rithmicFridayCloseEdit = nullptr;
    QSpinBox* rithmicCapSpin = nullptr;
    QSpinBox* rithmicPollSpin = nullptr;

    // Secret and other unstored fields of the broker pages.
    QLineEdit* ironbeamPasswordEdit = nullptr;
    QLineEdit* ironbeamApiKeyEdit = nullptr;
    QLineEdit* cryptoTradeApiKeyEdit = nullptr;
    QLineEdit* cryptoTradeSecretEdit = nullptr;
    QLineEdit* cryptoTradePassphraseEdit = nullptr;
    QCheckBox* cryptoTradeShowSecretCheck = nullptr;
    QPushButton* mtGenerateButton = nullptr;
    QPushButton* mtCopyButton = nullptr;
    QPushButton* mtCopyEaPathButton = nullptr;
    QLineEdit* oandaTokenEdit = nullptr;
    QLineEdit* alpacaKeyEdit = nullptr;
    QLineEdit* alpacaSecretEdit = nullptr;
    QCheckBox* alpacaShowSecretCheck = nullptr;
    QLineEdit* tastytradePasswordEdit = nullptr;
    QCheckBox* tastytradeShowPasswordCheck = nullptr;
    QLineEdit* tastytradeSymbolEdit = nullptr;

    // Fields of the form pages whose values are stored settings.
    QLineEdit* ibkrAccountEdit = nullptr;
    QLineEdit* ibkrGatewayEdit = nullptr;
    QLineEdit* ibkrSymbolEdit = nullptr;
    QLineEdit* ibkrConidEdit = nullptr;
    QLineEdit* ibkrExchangeEdit = nullptr;
    QLineEdit* ironbeamUserEdit = nullptr;
    QCheckBox* ironbeamDemoCheck = nullptr;
    QLineEdit* ironbeamSymbolsEdit = nullptr;
    QComboBox* cryptoVenueCombo = nullptr;
    QLineEdit* cryptoSymbolsEdit = nullptr;
    QComboBox* cryptoTradeVenueCombo = nullptr;
    QCheckBox* cryptoTradeTestnetCheck = nullptr;
    QLineEdit* cryptoTradeSymbolsEdit = nullptr;
    QLineEdit* mtPortEdit = nullptr;
    QLineEdit* mtTokenEdit = nullptr;
    QLineEdit* mtSymbolsEdit = nullptr;
    QLineEdit* oandaAccountEdit = nullptr;
    QCheckBox* oandaPracticeCheck = nullptr;
    QLineEdit* oandaSymbolsEdit = nullptr;
    QCheckBox* alpacaPaperCheck = nullptr;
    QLineEdit* alpacaSymbolsEdit = nullptr;
    QLineEdit* tastytradeLoginEdit = nullptr;

public slots:
    void onTestConnection();
    void onSave();
    void onBrokerChanged(int index);
    void onDisconnectClicked();
    // IBKR chip, state word, detail line and Disconnect button.
    void refreshIbkrStatus();
    void applyFixStatus(veltrane::FixSession::State state);
    void applyPlantStatus(const QString& plant, const QString& status, int attempt);
    void onGatewayProbeFinished(QNetworkReply* reply, const QString& symbol);

signals:
    void configSaved(const veltrane::RithmicSessionConfig& newConfig);
    void fixConfigSaved(const veltrane::FixSessionConfig& newConfig);
    void ironbeamConnectRequested(const QString& user, const QString& pass, const QString& apikey, bool demo,
                                  const QStringList& symbols);
    void cryptoConnectRequested(int exchange, const QStringList& symbols);
    void ibkrConnectRequested(const QString& account, const QString& gatewayUrl, const QString& symbol, qint64 conid,
                              const QString& exchange);
    void cryptoTradeConnectRequested(const QString& venue, const QString& apiKey, bool testnet,
                                     const QStringList& symbols);
    void mtConnectRequested(quint16 port, const QString& token, const QStringList& symbols);
    void oandaConnectRequested(const QString& accountId, bool practice, const QStringList& instruments);
    void alpacaConnectRequested(bool paper, const QStringList& symbols);
    void tastytradeConnectRequested(const QString& login, const QString& symbol);
    void ibkrDisconnectRequested();

private:
    using PageBuilder = std::function<void(QVBoxLayout* layout)>;

    void buildLayout();
    void buildFooter(QVBoxLayout* column);
    void addInfoPage(const PageBuilder& builder);
    void addFormPage(BadgeKind kind, const PageBuilder& builder);
    void buildBrokerInfoPage(QVBoxLayout* layout, const QString& title, const QString& note);
    static QWidget* makeCapabilityBadge(BadgeKind kind);
    void applyPageLock(int index);
    void updateFooterForBroker(int index);
    void loadBridgeToken(SettingsBatch& settings);

    // Page builders, in selector order.
    void buildIbkrInfoPage(QVBoxLayout* layout);
    void buildIbkrFormPage(QVBoxLayout* layout);
    void buildIronbeamFormPage(QVBoxLayout* layout);
    void buildCryptoDataFormPage(QVBoxLayout* layout);
    void buildCryptoTradeFormPage(QVBoxLayout* layout);
    void buildMetaTraderFormPage(QVBoxLayout* layout);
    void buildOandaFormPage(QVBoxLayout* layout);
    void buildAlpacaFormPage(QVBoxLayout* layout);
    void buildFixInfoPage(QVBoxLayout* layout);
    void buildFixFormPage(QVBoxLayout* layout);
    void buildRithmicInfoPage(QVBoxLayout* layout);
    void buildRithmicIdentitySection(QVBoxLayout* layout);
    void buildRithmicCredentialsSection(QVBoxLayout* layout);
    void buildRithmicPlantUrlsSection(QVBoxLayout* layout);
    void buildRithmicRoutingSection(QVBoxLayout* layout);
    void buildRithmicScheduleSection(QVBoxLayout* layout);
    void buildRithmicRecoverySection(QVBoxLayout* layout);
    void buildTastytradeFormPage(QVBoxLayout* layout);

    // One branch of onSave each; a refused page leaves its reason on statusLine.
    void refuse(const QString& message);
    // The shown page's branch.
    void savePage();
    void saveIbkr();
    void saveIronbeam();
    void saveCryptoData();
    void saveCryptoTrade();
    void saveMetaTrader();
    void saveOanda();
    void saveAlpaca();
    void saveFix();
    void saveRithmic();
    void saveTastytrade();
    // The result of a test of the page at `index` without the network; the IBKR page probes.
    void testLocally(int index);
    void probeGateway();
    void setConnectWaiting(bool waiting);
    void finishIbkrConnect();
    void acceptUnlessPending(int brokerIndex);
    // Stores each (entry, value) in turn without waiting, Save and Test off meanwhile, then
    // runs `then`; a secret kept nowhere stops there with the reason on statusLine, and a
    // dialog cancelled meanwhile runs nothing more.
    void storeSecrets(std::vector<std::pair<QString, QString>> secrets, std::function<void()> then);
    BrokerSaveNotice secretsNotice() const;
    struct BrokerFileWrite;
    void writeBrokerFileBehind(std::function<void(BrokerFileWrite& write)> work,
                               std::function<void(const BrokerFileWrite& write)> done);
    bool brokerFileSaved(bool written, const TraderText& error, const BrokerSaveNotice& notice, const char* logLabel);
    void storeNextSecret(std::vector<std::pair<QString, QString>> secrets, std::function<void()> then,
                         uint64_t generation);
    void setSecretsWaiting(bool waiting);
    // Save on again once nothing it started is still out.
    void enableSaveWhenIdle();

    RithmicSessionConfig rithmicConfig_;
    QPointer<RithmicSession> rithmicSession_;
    FixSessionConfig fixConfig_;
    QPointer<FixSession> fixSession_;
    QPointer<IbkrSession> ibkrSession_;
    int ibkrConnectResult_ = -1;
    QString ibkrConnectError_;
    int ibkrStatusRefreshes_ = 0;
    int pendingConnect_ = -1;
    bool secretsPending_ = false;
    int bridgeTokenReads_ = 0;
    // Moves on when the dialog is cancelled: an answer for an older save is not acted on.
    uint64_t saveGeneration_ = 0;
    QString saveNotice_;
    // The keychain's reason when a secret of the current save went to the fallback file.
    QString secretsFallbackError_;
    QNetworkAccessManager* probeNetwork_ = nullptr;
    QPointer<QNetworkReply> probeReply_;
    int gatewayProbeTimeoutMs_ = kGatewayProbeTimeoutMs;
};

} // namespace veltrane
