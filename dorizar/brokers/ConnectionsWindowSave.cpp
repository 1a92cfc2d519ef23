// The Broker Connections dialog's Save and Test: each page is checked, its settings and
// secrets are stored and its connect request goes to the shell; Test checks a page without
// storing anything and probes the IBKR gateway.
#include "brokers/ConnectionsWindow.h"
#include "brokers/EngineEventSupport.h"

#include "fix/BrokerConfig.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/CredentialStore.h"
#include "services/FileWriteBehind.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTimeZone>
#include <QUrl>

namespace veltrane {

// How a write of broker.json went, filled on the file writer's thread.
struct ConnectionsWindow::BrokerFileWrite {
    bool saved = false;
    TraderText error;
    BrokerSaveNotice notice;
};

namespace cs = connection_settings;

namespace {

constexpr auto kSaveWaitingStyle =
    "color:#a0a5aa;font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:10px;"
    "letter-spacing:0.05em;";
constexpr int kMtLowestPort = 1024;
constexpr int kMtHighestPort = 65535;

QString saveUtf8(const char* text) { return QString::fromUtf8(text); }
QString saveTr(const char* text) { return translate(QString::fromUtf8(text)); }

// The crypto account entries: "<venue>[-testnet]" and then the suffix.
QString cryptoEntryPrefix(const QString& venue, bool testnet)
{
    return testnet ? venue + QStringLiteral("-testnet") : venue;
}

QString cryptoVenueName(const QComboBox* combo)
{
    return combo ? combo->currentText().toLower() : QStringLiteral("bybit");
}

// The Listen Port as typed (trimmed), when it is a port the bridge may take.
std::optional<quint16> bridgeListenPort(const QLineEdit* edit)
{
    bool ok = false;
    const int port = edit->text().trimmed().toInt(&ok, 10);
    if (!ok || port < kMtLowestPort || port > kMtHighestPort)
        return std::nullopt;
    return static_cast<quint16>(port);
}

bool isKnownTimeZone(const QString& zone) { return QTimeZone::isTimeZoneIdAvailable(zone.toUtf8()); }

} // namespace

void ConnectionsWindow::refuse(const QString& message)
{
    statusLine->setText(message);
    paintStatusError();
}

void ConnectionsWindow::showTestResult(const QString& text, bool good)
{
    statusLine->setText(text);
    const UiPalette& palette = uiPalette();
    statusLine->setStyleSheet(QStringLiteral("color:%1;").arg((good ? palette.positive : palette.negative).name()));
}

void ConnectionsWindow::storeSecrets(std::vector<std::pair<QString, QString>> secrets, std::function<void()> then)
{
    secretsFallbackError_.clear();
    setSecretsWaiting(true);
    storeNextSecret(std::move(secrets), std::move(then), saveGeneration_);
}

// A secret that could be kept nowhere stops the save: the shell would connect without it.
void ConnectionsWindow::storeNextSecret(std::vector<std::pair<QString, QString>> secrets, std::function<void()> then,
                                        uint64_t generation)
{
    if (generation != saveGeneration_)
        return setSecretsWaiting(false);
    if (secrets.empty()) {
        setSecretsWaiting(false);
        return then();
    }
    // Copies, not a structured binding: clang 14 cannot capture a binding in the lambda.
    const QString entry = secrets.front().first;
    const QString value = secrets.front().second;
    secrets.erase(secrets.begin());
    keychainWriteAsync(entry, value, this,
                       [this, entry, secrets = std::move(secrets), then = std::move(then), generation](
                           bool kept, const QString& fallbackError) mutable {
                           if (kept && !fallbackError.isEmpty())
                               secretsFallbackError_ = fallbackError;
                           if (kept || generation != saveGeneration_)
                               return storeNextSecret(std::move(secrets), std::move(then), generation);
                           setSecretsWaiting(false);
                           refuse(saveTr("Cannot save: %1 could not be stored in the keychain or its fallback file")
                                      .arg(entry));
                       });
}

// While the keychain takes the secrets, a second Save would send the same connect again.
void ConnectionsWindow::setSecretsWaiting(bool waiting)
{
    secretsPending_ = waiting;
    // The page too: what is stored beside the secrets is read when they have landed.
    if (QWidget* page = formStack->currentWidget())
        page->setEnabled(!waiting);
    brokerCombo->setEnabled(!waiting && pendingConnect_ < 0);
    testButton->setEnabled(!waiting && pendingConnect_ < 0 && !probeReply_);
    if (waiting)
        primaryButton->setEnabled(false);
    else
        enableSaveWhenIdle();
}

void ConnectionsWindow::enableSaveWhenIdle()
{
    // A connect that is still pending keeps Save off until it ends.
    if (pendingConnect_ < 0 && !secretsPending_)
        primaryButton->setEnabled(!brokerCombo || brokerCombo->currentIndex() != RithmicIndex);
}

void ConnectionsWindow::onSave()
{
    primaryButton->setEnabled(false);
    savePage();
    enableSaveWhenIdle();
}

void ConnectionsWindow::savePage()
{
    switch (brokerCombo ? brokerCombo->currentIndex() : IbkrIndex) {
    case IbkrIndex:
        return saveIbkr();
    case IronbeamIndex:
        return saveIronbeam();
    case CryptoMarketIndex:
        return saveCryptoData();
    case CryptoTradeIndex:
        return saveCryptoTrade();
    case MetaTraderIndex:
        return saveMetaTrader();
    case OandaIndex:
        return saveOanda();
    case AlpacaIndex:
        return saveAlpaca();
    case FixIndex:
        return saveFix();
    case TastytradeIndex:
        return saveTastytrade();
    default:
        return saveRithmic();
    }
}

void ConnectionsWindow::saveIbkr()
{
    const QString account = ibkrAccountEdit->text().trimmed();
    if (account.isEmpty())
        return refuse(saveTr("Cannot connect: account ID required"));
    const QString conidText = ibkrConidEdit->text().trimmed();
    qint64 conid = 0;
    if (!conidText.isEmpty()) {
        bool ok = false;
        conid = conidText.toLongLong(&ok, 10);
        if (!ok)
            return refuse(saveUtf8("Contract ID must be numeric — leave blank to auto-resolve a listed stock"));
    }
    saveBrokerSettings(IbkrIndex);
    ibkrConnectResult_ = NoReply;
    ibkrConnectError_.clear();
    emit ibkrConnectRequested(account, ibkrGatewayEdit->text().trimmed(), ibkrSymbolEdit->text().trimmed(), conid,
                              ibkrExchangeEdit->text().trimmed());
    if (pendingConnect_ == IbkrIndex)
        return setConnectWaiting(true);
    finishIbkrConnect();
}

void ConnectionsWindow::finishIbkrConnect()
{
    if (ibkrConnectResult_ != ConnectFailed) {
        accept();
        return;
    }
    const QString reason =
        shownSessionReason(ibkrConnectError_.isEmpty() ? QStringLiteral("gateway unreachable") : ibkrConnectError_);
    refuse(saveTr("Connect failed — %1").arg(reason));
    refreshIbkrStatus();
}

void ConnectionsWindow::saveIronbeam()
{
    if (ironbeamUserEdit->text().trimmed().isEmpty())
        return refuse(saveTr("Cannot save: username required"));
    saveBrokerSettings(IronbeamIndex);
    emit ironbeamConnectRequested(ironbeamUserEdit->text().trimmed(), ironbeamPasswordEdit->text(),
                                  ironbeamApiKeyEdit->text(), ironbeamDemoCheck->isChecked(),
                                  splitCommaList(ironbeamSymbolsEdit->text()));
    acceptUnlessPending(IronbeamIndex);
}

void ConnectionsWindow::saveCryptoData()
{
    const QStringList symbols = splitCommaList(cryptoSymbolsEdit->text());
    if (symbols.isEmpty())
        return refuse(saveUtf8("Cannot save: at least one symbol required"));
    saveBrokerSettings(CryptoMarketIndex);
    emit cryptoConnectRequested(cryptoVenueCombo->currentIndex(), symbols);
    acceptUnlessPending(CryptoMarketIndex);
}

void ConnectionsWindow::saveCryptoTrade()
{
    const QString key = cryptoTradeApiKeyEdit->text().trimmed();
    const QString secret = cryptoTradeSecretEdit->text();
    const QString passphrase = cryptoTradePassphraseEdit->text();
    if (key.isEmpty() || secret.isEmpty())
        return refuse(saveTr("Cannot save: API key + secret required"));
    const QString venue = cryptoVenueName(cryptoTradeVenueCombo);
    if (venue == QLatin1String("okx") && passphrase.isEmpty())
        return refuse(saveTr("Cannot save: OKX requires a passphrase"));
    const bool testnet = cryptoTradeTestnetCheck->isChecked();
    const QString prefix = cryptoEntryPrefix(venue, testnet);
    std::vector<std::pair<QString, QString>> secrets{{prefix + QLatin1String(cs::kApiSecretSuffix), secret},
                                                     {prefix + QLatin1String(cs::kApiKeySuffix), key}};
    if (!passphrase.isEmpty())
        secrets.emplace_back(prefix + QLatin1String(cs::kApiPassphraseSuffix), passphrase);
    const QStringList symbols = splitCommaList(cryptoTradeSymbolsEdit->text());
    storeSecrets(std::move(secrets), [this, venue, key, testnet, symbols] {
        saveBrokerSettings(CryptoTradeIndex);
        emit cryptoTradeConnectRequested(venue, key, testnet, symbols);
        acceptUnlessPending(CryptoTradeIndex);
    });
}

void ConnectionsWindow::saveMetaTrader()
{
    const std::optional<quint16> port = bridgeListenPort(mtPortEdit);
    if (!port)
        return refuse(saveTr("Cannot save: port must be 1024-65535"));
    const QString token = mtTokenEdit->text().trimmed();
    if (token.isEmpty())
        return refuse(saveTr("Cannot save: Generate a token first"));
    const QStringList symbols = splitCommaList(mtSymbolsEdit->text());
    storeSecrets({{QLatin1String(cs::kBridgeTokenEntry), token}}, [this, port = *port, token, symbols] {
        saveBrokerSettings(MetaTraderIndex);
        emit mtConnectRequested(port, token, symbols);
        acceptUnlessPending(MetaTraderIndex);
    });
}

void ConnectionsWindow::saveOanda()
{
    const QString token = oandaTokenEdit->text().trimmed();
    if (token.isEmpty())
        return refuse(saveTr("Cannot save: Personal Access Token required"));
    const bool practice = oandaPracticeCheck->isChecked();
    const QString account = oandaAccountEdit->text().trimmed();
    const QStringList symbols = splitCommaList(oandaSymbolsEdit->text());
    storeSecrets({{QLatin1String(practice ? cs::kOandaPracticeTokenEntry : cs::kOandaTokenEntry), token}},
                 [this, account, practice, symbols] {
                     saveBrokerSettings(OandaIndex);
                     emit oandaConnectRequested(account, practice, symbols);
                     acceptUnlessPending(OandaIndex);
                 });
}

void ConnectionsWindow::saveAlpaca()
{
    const QString key = alpacaKeyEdit->text().trimmed();
    const QString secret = alpacaSecretEdit->text().trimmed();
    if (key.isEmpty() || secret.isEmpty())
        return refuse(saveTr("Cannot save: API key + secret required"));
    const bool paper = alpacaPaperCheck->isChecked();
    const QString prefix = paper ? QStringLiteral("alpaca-paper") : QStringLiteral("alpaca");
    const QStringList symbols = splitCommaList(alpacaSymbolsEdit->text());
    storeSecrets({{prefix + QLatin1String(cs::kApiSecretSuffix), secret}, {prefix + QLatin1String(cs::kApiKeySuffix), key}},
                 [this, paper, symbols] {
                     saveBrokerSettings(AlpacaIndex);
                     emit alpacaConnectRequested(paper, symbols);
                     acceptUnlessPending(AlpacaIndex);
                 });
}

// The password first: broker.json then says where it is, and a failed write leaves it stored.
void ConnectionsWindow::saveFix()
{
    readFixPage();
    if (!fixConfig_.isUsable())
        return refuse(saveUtf8("Cannot save: FIX host + port are required"));
    const FixSessionConfig config = fixConfig_;
    storeSecrets({{QLatin1String(kFixKeychainEntry), config.password}}, [this, config] {
        writeBrokerFileBehind([config](BrokerFileWrite& write) { write.saved = saveFixConfig(config, &write.error, &write.notice); },
                              [this, config](const BrokerFileWrite& write) {
                                  if (!brokerFileSaved(write.saved, write.error, write.notice, "FIX "))
                                      return;
                                  emit fixConfigSaved(config);
                                  accept();
                              });
    });
}

void ConnectionsWindow::saveRithmic()
{
    readRithmicPage();
    if (!rithmicConfig_.isComplete())
        return refuse(saveUtf8("Cannot save: missing required field (system / user / password / order URL)"));
    if (rithmicConfig_.session_schedule && !isKnownTimeZone(rithmicConfig_.session_schedule->timezone))
        return refuse(saveUtf8("Cannot save: invalid timezone \"%1\" — use an IANA name like America/New_York")
                          .arg(rithmicConfig_.session_schedule->timezone));
    const RithmicSessionConfig config = rithmicConfig_;
    storeSecrets({{QLatin1String(kRithmicKeychainEntry), config.password}}, [this, config] {
        writeBrokerFileBehind(
            [config](BrokerFileWrite& write) { write.saved = saveRithmicConfig(config, &write.error, &write.notice); },
            [this, config](const BrokerFileWrite& write) {
                if (!brokerFileSaved(write.saved, write.error, write.notice, ""))
                    return;
                emit configSaved(config);
                accept();
            });
    });
}

// A broker.json that could not be written leaves the dialog open saying why; a written one
// keeps its notice for the shell.
// broker.json is read and rewritten on the file writer's thread; the window hears how it
// went, and closes, once the file is on disk or has failed.
void ConnectionsWindow::writeBrokerFileBehind(std::function<void(BrokerFileWrite& write)> work,
                                              std::function<void(const BrokerFileWrite& write)> done)
{
    auto write = std::make_shared<BrokerFileWrite>();
    write->notice = secretsNotice();
    fileWorkBehind(
        this,
        [write, work = std::move(work)] {
            work(*write);
            return QString();
        },
        [write, done = std::move(done)](const QString&) { done(*write); });
}

bool ConnectionsWindow::brokerFileSaved(bool written, const TraderText& error, const BrokerSaveNotice& notice,
                                        const char* logLabel)
{
    if (!written) {
        logFormat(LogLevel::Warn, "ConnectionsWindow {}save failed -- {}", logLabel, error.english().toStdString());
        refuse(saveTr("Save failed: %1").arg(error.filled(translate)));
        return false;
    }
    saveNotice_ = notice.text().filled(translate);
    return true;
}

// What the keychain's answers leave for the save's notice.
BrokerSaveNotice ConnectionsWindow::secretsNotice() const
{
    BrokerSaveNotice notice;
    notice.secretInFallback = !secretsFallbackError_.isEmpty();
    notice.keychainError = secretsFallbackError_;
    return notice;
}

void ConnectionsWindow::saveTastytrade()
{
    const QString login = tastytradeLoginEdit->text().trimmed();
    const QString password = tastytradePasswordEdit->text();
    if (login.isEmpty() || password.isEmpty())
        return refuse(saveTr("Cannot save: login + password required"));
    const QString symbol = tastytradeSymbolEdit->text().trimmed();
    storeSecrets({{QLatin1String(cs::kTastytradePasswordEntry), password},
                  {QLatin1String(cs::kTastytradeLoginEntry), login}},
                 [this, login, symbol] {
                     saveBrokerSettings(TastytradeIndex);
                     emit tastytradeConnectRequested(login, symbol);
                     acceptUnlessPending(TastytradeIndex);
                 });
}

// A handler that connects off the GUI thread marked the request pending: wait for its end.
void ConnectionsWindow::acceptUnlessPending(int brokerIndex)
{
    if (pendingConnect_ == brokerIndex)
        return setConnectWaiting(true);
    accept();
}

void ConnectionsWindow::markConnectPending(int brokerIndex)
{
    pendingConnect_ = brokerIndex;
    if (brokerIndex == IbkrIndex)
        ibkrConnectResult_ = ConnectPending;
}

void ConnectionsWindow::finishPendingConnect(int brokerIndex, bool connected, const QString& error)
{
    if (pendingConnect_ != brokerIndex)
        return;
    pendingConnect_ = -1;
    setConnectWaiting(false);
    if (brokerIndex == IbkrIndex) {
        ibkrConnectResult_ = connected ? ConnectSucceeded : ConnectFailed;
        ibkrConnectError_ = connected ? QString() : error;
        finishIbkrConnect();
        return;
    }
    if (connected) {
        accept();
        return;
    }
    refuse((brokerIndex == TastytradeIndex ? saveTr("Options sign-in failed — %1") : saveTr("Connect failed — %1"))
               .arg(shownSessionReason(error)));
}

// While the shell connects, the page stays as it is and only Cancel answers.
void ConnectionsWindow::setConnectWaiting(bool waiting)
{
    brokerCombo->setEnabled(!waiting);
    primaryButton->setEnabled(!waiting);
    if (waiting) {
        testButton->setEnabled(false);
        statusLine->setText(pendingConnect_ == TastytradeIndex ? saveTr("Signing in to Tastytrade…")
                            : pendingConnect_ == IbkrIndex     ? saveTr("Connecting to the IBKR gateway…")
                                                               : saveTr("Connecting…"));
        statusLine->setStyleSheet(QLatin1String(kSaveWaitingStyle));
        refreshIbkrStatus();  // the chip says connecting at once, not at the next tick
        return;
    }
    applyPageLock(brokerCombo->currentIndex());
}

void ConnectionsWindow::onTestConnection()
{
    const int index = brokerCombo ? brokerCombo->currentIndex() : IbkrIndex;
    if (index == IbkrIndex)
        return probeGateway();
    testLocally(index);
}

void ConnectionsWindow::testLocally(int index)
{
    const auto trimmedEmpty = [](const QLineEdit* edit) { return edit->text().trimmed().isEmpty(); };
    const auto result = [this](const char* text, bool good) { showTestResult(saveUtf8(text), good); };
    switch (index) {
    case IronbeamIndex:
        if (trimmedEmpty(ironbeamUserEdit))
            return result("Username required", false);
        if (trimmedEmpty(ironbeamSymbolsEdit))
            return result("At least one symbol required", false);
        return result("Ready — press Save to authenticate + stream depth.", true);
    case CryptoMarketIndex:
        if (trimmedEmpty(cryptoSymbolsEdit))
            return result("At least one symbol required", false);
        return result("Public feed — press Save to connect (no credentials).", true);
    case CryptoTradeIndex:
        if (trimmedEmpty(cryptoTradeApiKeyEdit) || trimmedEmpty(cryptoTradeSecretEdit))
            return result("API key + secret required", false);
        if (cryptoVenueName(cryptoTradeVenueCombo) == QLatin1String("okx") && trimmedEmpty(cryptoTradePassphraseEdit))
            return result("OKX requires a passphrase", false);
        return result("Ready — Save stores the secret in your OS keychain and connects (testnet/demo by default).",
                      true);
    case MetaTraderIndex:
        if (!bridgeListenPort(mtPortEdit))
            return result("Port must be 1024-65535", false);
        if (trimmedEmpty(mtTokenEdit))
            return result("Generate a token first", false);
        return result("Ready — Save starts the loopback server; then start the EA.", true);
    case OandaIndex:
        if (trimmedEmpty(oandaTokenEdit))
            return result("Personal Access Token required", false);
        return result("Ready — Save stores the token in your OS keychain and connects (practice by default).", true);
    case AlpacaIndex:
        if (trimmedEmpty(alpacaKeyEdit) || trimmedEmpty(alpacaSecretEdit))
            return result("API key + secret required", false);
        return result("Ready — Save stores the keys in your OS keychain and connects (paper by default).", true);
    case FixIndex:
        readFixPage();
        if (!fixConfig_.isUsable())
            return result("FIX config invalid — host + port are required", false);
        return result("FIX config structurally valid. Press Save to apply + reconnect.", true);
    case TastytradeIndex:
        if (trimmedEmpty(tastytradeLoginEdit) || tastytradePasswordEdit->text().isEmpty())
            return result("Login + password required", false);
        return result("Ready — Save stores your password in the OS keychain and signs in to stream the options chain.",
                      true);
    default:
        break;
    }
    readRithmicPage();
    if (!rithmicConfig_.isComplete())
        return result("Missing required field (system / user / password / order URL)", false);
    if (rithmicConfig_.session_schedule && !isKnownTimeZone(rithmicConfig_.session_schedule->timezone))
        return showTestResult(saveTr("Invalid timezone \"%1\" — use an IANA name like America/New_York")
                                  .arg(rithmicConfig_.session_schedule->timezone),
                              false);
    result("Config structurally valid. Press Save to apply + reconnect.", true);
}

void ConnectionsWindow::probeGateway()
{
    // The URL as typed with "/tickle" after it: no slash added or removed.
    const QUrl url(ibkrGatewayEdit->text().trimmed() + QStringLiteral("/tickle"), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return showTestResult(QStringLiteral("Gateway URL invalid"), false);
    if (!probeNetwork_)
        probeNetwork_ = new CappedNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(gatewayProbeTimeoutMs_);
    testButton->setEnabled(false);
    showTestResult(QStringLiteral("TESTING…"), true);
    QNetworkReply* reply = probeNetwork_->get(request);
    // Its answer is never read: past a small cap it is not even downloaded.
    capReplyBody(reply, kAnswerReplyCap);
    probeReply_ = reply;
    const QString symbol = ibkrSymbolEdit ? ibkrSymbolEdit->text().trimmed().toUpper() : QString();
    connect(reply, &QNetworkReply::finished, this, [this, reply, symbol] { onGatewayProbeFinished(reply, symbol); });
}

void ConnectionsWindow::onGatewayProbeFinished(QNetworkReply* reply, const QString& symbol)
{
    reply->deleteLater();
    probeReply_.clear();
    // A lock or a wait that began meanwhile keeps Test disabled.
    testButton->setEnabled(brokerCombo->currentIndex() != RithmicIndex && pendingConnect_ < 0);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = replyError(*reply);
    if (error == QNetworkReply::NoError && status >= 200 && status <= 299) {
        return showTestResult(saveUtf8("Gateway session live — Connect streams %1 depth into the DOM.")
                                  .arg(symbol.isEmpty() ? QStringLiteral("contract") : symbol),
                              true);
    }
    if (status == 401 || status == 403)
        return showTestResult(
            saveUtf8("Gateway is running but not signed in — finish the browser login, then retry."), false);
    if (error == QNetworkReply::ConnectionRefusedError)
        return showTestResult(saveUtf8("Gateway not running — start your local gateway, sign in, then retry."),
                              false);
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return showTestResult(saveUtf8("No response from the gateway — check the URL and port."), false);
    showTestResult(saveUtf8("Gateway probe failed — %1").arg(replyErrorText(*reply)), false);
}

} // namespace veltrane
