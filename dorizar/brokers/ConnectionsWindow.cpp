/*
 * Builds the modal dialog in which a broker is picked, its settings are edited and its connection
 * is watched. The row number of the broker combo ties the parts together: the same index picks the
 * form page, the information page, the badge, the footer buttons and the settings to save.
 * Construction creates the widgets, fills them from the stored settings, and then hooks up the
 * sessions. The IBKR state is polled by a timer, while FIX and Rithmic changes arrive as signals.
 * Ordinary settings are read and written through one key format; the bridge token comes from the
 * keychain in an asynchronous read.
 */
#include "brokers/ConnectionsWindow.h"
#include "brokers/EngineEventSupport.h"

#include "services/SettingsBehind.h"

#include "services/CredentialStore.h"
#include "ui/ApplicationStyle.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace veltrane {

namespace cs = connection_settings;

namespace {

// Used without a selector, so Qt applies it to the child widgets of a page as well as to the page
// itself.
constexpr auto kPanelStyle = "background:#0a0a0c;border:1px solid #1a1a1e;";
constexpr auto kNoteStyle = "color:#a0a5aa;font-size:10px;";
constexpr auto kStatusLineStyle =
    "color:#a0a5aa;font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:10px;"
    "letter-spacing:0.05em;";
// The doubled ampersand is Qt's escape: a button shows "Save & Reconnect", where a single one
// would be taken as a shortcut mark.
constexpr auto kSaveAndReconnect = "Save && Reconnect";
constexpr auto kConnect = "Connect";

// One row of the broker combo. The text is the untranslated UTF-8 source, passed through
// translate() when the combo is filled; the badge goes on top of the broker's form page.
struct BrokerEntry {
    const char* itemText;
    ConnectionsWindow::BadgeKind badge;
};

// The position in this table is the broker's index everywhere: combo row, information page, form
// page and the case in saveBrokerSettings. A new broker therefore needs its row at the same place
// here, in kInfoPages and in formBuilders, besides its index constant.
constexpr std::array<BrokerEntry, ConnectionsWindow::BrokerCount> kBrokers{{
    {"IBKR (Equity / Futures)", ConnectionsWindow::MarketData},
    {"Ironbeam (Futures)", ConnectionsWindow::MarketData},
    {"Crypto (Market Data)", ConnectionsWindow::MarketData},
    {"Crypto (Account Zorevav)", ConnectionsWindow::ExecutionComingSoon},
    {"MetaTrader (MT4/5)", ConnectionsWindow::ExecutionComingSoon},
    {"OANDA (Forex)", ConnectionsWindow::ExecutionComingSoon},
    {"Alpaca (Stocks / Options)", ConnectionsWindow::ExecutionComingSoon},
    {"FIX (Advanced)", ConnectionsWindow::ExecutionComingSoon},
    {"Rithmic (Advanced / ISV-pending)", ConnectionsWindow::ExecutionComingSoon},
    {"Tastytrade (Options)", ConnectionsWindow::MarketData},
}};

// Title and note of the generic information page; no title for the pages with live state.
struct InfoEntry {
    const char* title;
    const char* note;
};

// Same order as kBrokers. The empty rows are IBKR, FIX and Rithmic, for which buildLayout calls a
// builder of their own and leaves the row unread.
constexpr std::array<InfoEntry, ConnectionsWindow::BrokerCount> kInfoPages{{
    {nullptr, nullptr},
    {"Ironbeam",
     "Free CME/GLOBEX Level-2 depth from your own Ironbeam account (futures). Credentials authenticate only — "
     "never stored."},
    {"Crypto Market Data",
     "Free public Level-2 depth — no account or API key required (this is market DATA, not your account). Pick a "
     "venue + symbols; it streams 24/7 into the DOM. For account trading use 'Crypto (Account Zorevav)' below."},
    {"Crypto Account Zorevav",
     "Connect your OWN exchange account (Bybit / OKX / Binance / Kraken / Deribit) to monitor balance + positions "
     "in Veltrane. Live order execution is coming — for now a READ-scope API key is enough; NEVER enable Withdraw. "
     "The secret is stored in your OS keychain, signed on-device, and never touches Veltrane servers."},
    {"MetaTrader",
     "Stream quotes + L2 DOM + trade from your OWN MetaTrader 5 terminal (BYOD). Install the VeltraneBridge EA, "
     "allowlist 127.0.0.1, paste the token below. Your broker login stays in MetaTrader — nothing reaches Veltrane. "
     "(MT4: quotes + trade only — no DOM.)"},
    {"OANDA",
     "Trade your OWN OANDA forex account with a Personal Access Token (READ + TRADE — OANDA has no withdraw "
     "endpoint). The token is stored in your OS keychain + only ever sent to OANDA. The practice account is the "
     "default (api-fxpractice.oanda.com)."},
    {"Alpaca",
     "Trade your OWN Alpaca US stocks + options account (API key + secret). The trading API has no funds-movement "
     "surface, so read+trade-never-withdraw holds by construction. Keys are stored in your OS keychain. Paper "
     "account by default."},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {"Tastytrade",
     "Live options chains — strikes, greeks + implied volatility — from your OWN Tastytrade account (BYOD). Sign in "
     "with your Tastytrade login; your password is stored in your OS keychain and only ever sent to Tastytrade. "
     "Requires an options market-data subscription on your account."},
}};

// What a status display needs: dot is the fixed word handed to applyConnectionStatusChip, so it
// stays untranslated, and state is the text shown beside the chip.
struct ChipWords {
    const char* dot;
    QString state;
};

// The three states on the way to a session share one look, so a first connect also reads as
// reconnecting. A state not listed here falls to offline.
ChipWords fixChipWords(FixSession::State state)
{
    switch (state) {
    case FixSession::Online:
        return {"Connected", QStringLiteral("LIVE")};
    case FixSession::Connecting:
    case FixSession::LoggingIn:
    case FixSession::Reconnecting:
        return {"Reconnecting", translate(QStringLiteral("RECONNECTING"))};
    default:
        return {"Disconnected", translate(QStringLiteral("OFFLINE"))};
    }
}

// Takes the session's plain number: 2 is live, 1 is connecting and the rest is offline.
// refreshIbkrStatus relies on that last case when it passes -1 for an absent session.
ChipWords ibkrChipWords(int connectionState)
{
    switch (connectionState) {
    case 2:
        return {"Connected", QStringLiteral("LIVE")};
    case 1:
        return {"Reconnecting", QStringLiteral("CONNECTING")};
    default:
        return {"Disconnected", QStringLiteral("OFFLINE")};
    }
}

QString bracketText(const char* text) { return bracketButtonText(QString::fromUtf8(text)); }

// Needs an existing edit; writeText tests the pointer before calling it.
QString trimmedText(const QLineEdit* edit) { return edit->text().trimmed(); }

// Only the widgets that exist are written.
void writeText(SettingsBatch& settings, const char* group, const char* key, const QLineEdit* edit)
{
    // A cleared field is stored as an empty string. loadLineEditSetting skips empty text, so on
    // the next load such a field keeps what its page builder put there.
    if (edit)
        ConnectionsWindow::writeConnectionSetting(settings, QLatin1String(group), QLatin1String(key),
                                                  trimmedText(edit));
}

void writeCheck(SettingsBatch& settings, const char* group, const char* key, const QCheckBox* box)
{
    if (box)
        ConnectionsWindow::writeConnectionSetting(settings, QLatin1String(group), QLatin1String(key),
                                                  box->isChecked());
}

// Stores the row number, not the venue's name. Rows already saved keep their meaning only while
// the venue list keeps its order: with 2 stored, a venue inserted at the top would make the same
// setting select what used to be row 1.
void writeIndex(SettingsBatch& settings, const char* group, const char* key, const QComboBox* combo)
{
    if (combo)
        ConnectionsWindow::writeConnectionSetting(settings, QLatin1String(group), QLatin1String(key),
                                                  combo->currentIndex());
}

void loadText(SettingsBatch& settings, QLineEdit* edit, const char* group, const char* key)
{
    ConnectionsWindow::loadLineEditSetting(settings, edit, QLatin1String(group), QLatin1String(key));
}

void loadCheck(SettingsBatch& settings, QCheckBox* box, const char* group, const char* key)
{
    ConnectionsWindow::loadCheckSetting(settings, box, QLatin1String(group), QLatin1String(key));
}

// A venue selector moves only when a value is stored.
void loadVenue(SettingsBatch& settings, QComboBox* combo, const char* group)
{
    // The key is tested first because a missing value would turn into 0 through toInt() and select
    // the first venue over the one preset by the page.
    const QString key = ConnectionsWindow::connectionKey(QLatin1String(group), QLatin1String(cs::kVenue));
    if (combo && settings.contains(key))
        combo->setCurrentIndex(settings.value(key).toInt());
}

} // namespace

// The sessions are borrowed pointers and each may be null, which is why they are tested before
// use. The order of the steps matters: loadStoredSettings writes into widgets made by buildLayout,
// and the status calls need the chips and buttons from there too.
ConnectionsWindow::ConnectionsWindow(const RithmicSessionConfig& rithmicConfig, RithmicSession* rithmicSession,
                                     const FixSessionConfig& fixConfig, FixSession* fixSession,
                                     IbkrSession* ibkrSession, QWidget* parent)
    : QDialog(parent),
      rithmicConfig_(rithmicConfig),
      rithmicSession_(rithmicSession),
      fixConfig_(fixConfig),
      fixSession_(fixSession),
      ibkrSession_(ibkrSession)
{
    setWindowTitle(QStringLiteral("BROKER CONNECTIONS"));
    setMinimumSize(820, 580);
    setModal(true);
    setStyleSheet(dialogStyleSheet());

    buildLayout();
    loadStoredSettings();

    statusTimer = new QTimer(this);
    statusTimer->setInterval(kStatusRefreshMs);
    connect(statusTimer, &QTimer::timeout, this, &ConnectionsWindow::refreshIbkrStatus);
    statusTimer->start();
    // Shows the present state at once; otherwise the page would wait a whole timer interval for
    // its first reading.
    refreshIbkrStatus();

    if (rithmicSession_)
        connect(rithmicSession_, &RithmicSession::plantStateChanged, this, &ConnectionsWindow::applyPlantStatus);
    // applyFixStatus hands fixChip on without a test, so the signal is connected only when the
    // chip exists. The current state is applied by hand first, since the signal reports later
    // changes and says nothing about a session that is already online.
    if (fixSession_ && fixChip) {
        applyFixStatus(fixSession_->state());
        connect(fixSession_, &FixSession::stateChanged, this, &ConnectionsWindow::applyFixStatus);
    }
}

ConnectionsWindow::~ConnectionsWindow() = default;

// The one place where a settings key is formed, so loading and saving cannot drift apart. Both
// parts are filled in by a single arg() call, which keeps a percent sign inside the group from
// being read as a place marker.
QString ConnectionsWindow::connectionKey(const QString& group, const QString& key)
{
    return QLatin1String(cs::kKeyFormat).arg(group, key);
}

// Missing and empty values are treated alike: the edit keeps its present text, such as a default
// from the page builder. A null edit is accepted and skipped.
void ConnectionsWindow::loadLineEditSetting(SettingsBatch& settings, QLineEdit* edit, const QString& group,
                                            const QString& key)
{
    if (!edit)
        return;
    const QString text = settings.value(connectionKey(group, key)).toString();
    if (!text.isEmpty())
        edit->setText(text);
}

// Asks whether the key exists instead of looking at the value, because a stored false is a real
// choice. With practice saved as false the box is unticked; with nothing saved it stays as the
// page builder left it.
void ConnectionsWindow::loadCheckSetting(SettingsBatch& settings, QCheckBox* box, const QString& group,
                                         const QString& key)
{
    const QString fullKey = connectionKey(group, key);
    if (box && settings.contains(fullKey))
        box->setChecked(settings.value(fullKey).toBool());
}

void ConnectionsWindow::writeConnectionSetting(SettingsBatch& settings, const QString& group, const QString& key,
                                               const QVariant& value)
{
    settings.setValue(connectionKey(group, key), value);
}

// One batch serves all the reads. Each helper skips a widget that does not exist, so a page built
// without some field needs no change here.
void ConnectionsWindow::loadStoredSettings()
{
    SettingsBatch settings;
    loadText(settings, ironbeamUserEdit, cs::kIronbeam, cs::kUsername);
    loadCheck(settings, ironbeamDemoCheck, cs::kIronbeam, cs::kDemo);
    loadText(settings, ironbeamSymbolsEdit, cs::kIronbeam, cs::kSymbols);
    // The venue first: choosing one fills the symbols with its defaults, which stored symbols then replace.
    loadVenue(settings, cryptoVenueCombo, cs::kCryptoMkt);
    loadText(settings, cryptoSymbolsEdit, cs::kCryptoMkt, cs::kSymbols);
    loadVenue(settings, cryptoTradeVenueCombo, cs::kCryptoTrade);
    loadCheck(settings, cryptoTradeTestnetCheck, cs::kCryptoTrade, cs::kTestnet);
    loadText(settings, cryptoTradeSymbolsEdit, cs::kCryptoTrade, cs::kSymbols);
    loadText(settings, mtPortEdit, cs::kMt, cs::kPort);
    loadText(settings, mtSymbolsEdit, cs::kMt, cs::kSymbols);
    loadBridgeToken(settings);
    loadText(settings, oandaAccountEdit, cs::kOanda, cs::kAccountId);
    loadCheck(settings, oandaPracticeCheck, cs::kOanda, cs::kPractice);
    loadText(settings, oandaSymbolsEdit, cs::kOanda, cs::kSymbols);
    loadCheck(settings, alpacaPaperCheck, cs::kAlpaca, cs::kPaper);
    loadText(settings, alpacaSymbolsEdit, cs::kAlpaca, cs::kSymbols);
    loadText(settings, tastytradeLoginEdit, cs::kTastytrade, cs::kLogin);
}

// The token is only looked for once a port was saved, i.e. the bridge was set up before.
void ConnectionsWindow::loadBridgeToken(SettingsBatch& settings)
{
    // A token already in the field wins over the stored one, and no read is started for it.
    if (!mtTokenEdit || !mtTokenEdit->text().isEmpty())
        return;
    const QString port =
        settings.value(connectionKey(QLatin1String(cs::kMt), QLatin1String(cs::kPort))).toString();
    if (port.isEmpty())
        return;
    // The token field and Generate wait for the keychain: a token typed or made meanwhile
    // would be replaced by the stored one.
    ++bridgeTokenReads_;
    // The Generate button is used without a test of its own, so it has to exist whenever the token
    // field does.
    mtTokenEdit->setEnabled(false);
    mtGenerateButton->setEnabled(false);
    keychainReadAllAsync({QLatin1String(cs::kBridgeTokenEntry)}, this,
                         [this](const std::vector<std::optional<QString>>& values) {
                             // Counts the reads still open, so that overlapping ones keep the
                             // controls locked until the last answer. With two started the counter
                             // is 2: the first answer brings it to 1 and leaves them disabled, the
                             // second brings it to 0 and enables them.
                             const bool last = --bridgeTokenReads_ == 0;
                             mtTokenEdit->setEnabled(last);
                             mtGenerateButton->setEnabled(last);
                             // Tested again on arrival, so an earlier answer that filled the field
                             // is not overwritten. front() relies on one value coming back for the
                             // one entry asked for; an entry that was not found gives an empty
                             // text.
                             if (mtTokenEdit->text().isEmpty())
                                 mtTokenEdit->setText(values.front().value_or(QString()));
                         });
}

// Writes the fields of the one broker at this index and leaves the settings of the others alone.
// Passwords, API secrets and the bridge token are not among the values written here. FIX and
// Rithmic have no case, so for them the call changes nothing.
void ConnectionsWindow::saveBrokerSettings(int index)
{
    SettingsBatch settings;
    switch (index) {
    case IbkrIndex:
        writeText(settings, cs::kIbkr, cs::kAccountId, ibkrAccountEdit);
        writeText(settings, cs::kIbkr, cs::kGatewayUrl, ibkrGatewayEdit);
        writeText(settings, cs::kIbkr, cs::kSymbol, ibkrSymbolEdit);
        writeText(settings, cs::kIbkr, cs::kConid, ibkrConidEdit);
        writeText(settings, cs::kIbkr, cs::kExchange, ibkrExchangeEdit);
        break;
    case IronbeamIndex:
        writeText(settings, cs::kIronbeam, cs::kUsername, ironbeamUserEdit);
        writeCheck(settings, cs::kIronbeam, cs::kDemo, ironbeamDemoCheck);
        writeText(settings, cs::kIronbeam, cs::kSymbols, ironbeamSymbolsEdit);
        break;
    case CryptoMarketIndex:
        writeIndex(settings, cs::kCryptoMkt, cs::kVenue, cryptoVenueCombo);
        writeText(settings, cs::kCryptoMkt, cs::kSymbols, cryptoSymbolsEdit);
        break;
    case CryptoTradeIndex:
        writeIndex(settings, cs::kCryptoTrade, cs::kVenue, cryptoTradeVenueCombo);
        writeCheck(settings, cs::kCryptoTrade, cs::kTestnet, cryptoTradeTestnetCheck);
        writeText(settings, cs::kCryptoTrade, cs::kSymbols, cryptoTradeSymbolsEdit);
        break;
    case MetaTraderIndex:
        writeText(settings, cs::kMt, cs::kPort, mtPortEdit);
        writeText(settings, cs::kMt, cs::kSymbols, mtSymbolsEdit);
        break;
    case OandaIndex:
        writeText(settings, cs::kOanda, cs::kAccountId, oandaAccountEdit);
        writeCheck(settings, cs::kOanda, cs::kPractice, oandaPracticeCheck);
        writeText(settings, cs::kOanda, cs::kSymbols, oandaSymbolsEdit);
        break;
    case AlpacaIndex:
        writeCheck(settings, cs::kAlpaca, cs::kPaper, alpacaPaperCheck);
        writeText(settings, cs::kAlpaca, cs::kSymbols, alpacaSymbolsEdit);
        break;
    case TastytradeIndex:
        writeText(settings, cs::kTastytrade, cs::kLogin, tastytradeLoginEdit);
        break;
    default:
        break;
    }
}

// Changes the look of the status line and leaves its text alone. The colour is taken from the
// palette at the time of the call.
void ConnectionsWindow::paintStatusError()
{
    if (statusLine)
        statusLine->setStyleSheet(QStringLiteral("color:%1;").arg(uiPalette().negative.name()));
}

// Judges the account by its prefix after trimming and upper-casing, so " du123 " is read as
// "DU123" and shown as paper, while "u123" becomes "U123" and is shown as live. A lone "U", an
// empty field or another prefix clears the badge, so no claim is made about an account that is
// half typed.
void ConnectionsWindow::updateAccountBadge()
{
    if (!accountBadge || !ibkrAccountEdit)
        return;
    const QString account = ibkrAccountEdit->text().trimmed().toUpper();
    // %1 is the colour and %2 an optional extra rule, left empty for a paper account and set to
    // bold for a live one.
    constexpr auto badgeFormat = "color:%1;font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;"
                                 "font-size:9px;letter-spacing:0.08em;%2";
    if (account.startsWith(QLatin1String("DU"))) {
        accountBadge->setText(translate(QStringLiteral("PAPER ACCOUNT")));
        accountBadge->setStyleSheet(QLatin1String(badgeFormat).arg(QLatin1String("#8a8a92"), QString()));
    } else if (account.startsWith(QLatin1Char('U')) && account.size() > 1) {
        accountBadge->setText(translate(QStringLiteral("LIVE ACCOUNT")));
        accountBadge->setStyleSheet(
            QLatin1String(badgeFormat).arg(QLatin1String("#ff6b35"), QLatin1String("font-weight:bold;")));
    } else {
        accountBadge->clear();
    }
}

// Assembles the combo on top, the narrow information column at the left, and the banner, form and
// footer at the right. Nothing is read from the settings here.
void ConnectionsWindow::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    root->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(makeHintLabel(QStringLiteral("Broker")));
    brokerCombo = new QComboBox;
    brokerCombo->setObjectName(QStringLiteral("brokerCombo"));
    brokerCombo->setMaximumWidth(260);
    // The first item added moves the combo from no selection to row 0. The change signal is
    // connected at the end of this method, so onBrokerChanged does not run while the stacks and
    // the footer are still missing.
    for (const BrokerEntry& broker : kBrokers)
        brokerCombo->addItem(translate(QString::fromUtf8(broker.itemText)));
    top->addWidget(brokerCombo);
    top->addStretch();
    root->addLayout(top);

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    infoStack = new QStackedWidget;
    infoStack->setMinimumWidth(200);
    infoStack->setMaximumWidth(220);
    // Pages are appended in index order, because onBrokerChanged uses the combo row directly as
    // the page number.
    for (int index = 0; index < BrokerCount; ++index) {
        const InfoEntry& info = kInfoPages[index];
        switch (index) {
        case IbkrIndex:
            addInfoPage([this](QVBoxLayout* layout) { buildIbkrInfoPage(layout); });
            break;
        case FixIndex:
            addInfoPage([this](QVBoxLayout* layout) { buildFixInfoPage(layout); });
            break;
        case RithmicIndex:
            addInfoPage([this](QVBoxLayout* layout) { buildRithmicInfoPage(layout); });
            break;
        default:
            addInfoPage([this, info](QVBoxLayout* layout) {
                buildBrokerInfoPage(layout, QString::fromUtf8(info.title), QString::fromUtf8(info.note));
            });
            break;
        }
    }
    body->addWidget(infoStack);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    bannerFrame = new QFrame;
    bannerFrame->setStyleSheet(QStringLiteral("background:#1a1206;border:1px solid #ff6b35;"));
    auto* bannerLayout = new QHBoxLayout(bannerFrame);
    bannerLayout->setContentsMargins(10, 7, 10, 7);
    bannerLayout->setSpacing(10);
    bannerLabel = new QLabel;
    bannerLabel->setWordWrap(true);
    // The frame's style has no selector and so reaches its children; without border:none the label
    // would draw a second box inside the banner.
    bannerLabel->setStyleSheet(QStringLiteral("color:#ff6b35;border:none;"));
    bannerLayout->addWidget(bannerLabel, 1);
    bannerFrame->hide();
    column->addWidget(bannerFrame);

    formStack = new QStackedWidget;
    // Listed in the order of kBrokers, since the loop below pairs the badge and the builder by
    // position. Swapping two entries would show one broker's form under another's name.
    const std::array<PageBuilder, BrokerCount> formBuilders{{
        [this](QVBoxLayout* layout) { buildIbkrFormPage(layout); },
        [this](QVBoxLayout* layout) { buildIronbeamFormPage(layout); },
        [this](QVBoxLayout* layout) { buildCryptoDataFormPage(layout); },
        [this](QVBoxLayout* layout) { buildCryptoTradeFormPage(layout); },
        [this](QVBoxLayout* layout) { buildMetaTraderFormPage(layout); },
        [this](QVBoxLayout* layout) { buildOandaFormPage(layout); },
        [this](QVBoxLayout* layout) { buildAlpacaFormPage(layout); },
        [this](QVBoxLayout* layout) { buildFixFormPage(layout); },
        [this](QVBoxLayout* layout) {
            buildRithmicIdentitySection(layout);
            buildRithmicCredentialsSection(layout);
            buildRithmicPlantUrlsSection(layout);
            buildRithmicRoutingSection(layout);
            buildRithmicScheduleSection(layout);
            buildRithmicRecoverySection(layout);
        },
        [this](QVBoxLayout* layout) { buildTastytradeFormPage(layout); },
    }};
    for (int index = 0; index < BrokerCount; ++index)
        addFormPage(kBrokers[index].badge, formBuilders[index]);
    // The form takes the spare height, which keeps the footer at the bottom edge whether or not
    // the banner is shown.
    column->addWidget(formStack, 1);
    buildFooter(column);
    body->addLayout(column, 1);
    root->addLayout(body, 1);

    connect(brokerCombo, &QComboBox::currentIndexChanged, this, &ConnectionsWindow::onBrokerChanged);
    // Stands in for the change signal that the initial row did not send. Both calls touch the
    // footer buttons, so buildFooter has to come before them.
    applyPageLock(brokerCombo->currentIndex());
    updateFooterForBroker(brokerCombo->currentIndex());
}

void ConnectionsWindow::buildFooter(QVBoxLayout* column)
{
    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);

    testButton = makeBracketButton(QStringLiteral("Test"));
    testButton->setToolTip(QStringLiteral("Validate credentials. Does not save changes to broker.json."));
    connect(testButton, &QPushButton::clicked, this, &ConnectionsWindow::onTestConnection);
    footer->addWidget(testButton);

    disconnectButton = makeBracketButton(QStringLiteral("Disconnect"));
    disconnectButton->setToolTip(QStringLiteral("Stop the live data session for this connection."));
    connect(disconnectButton, &QPushButton::clicked, this, &ConnectionsWindow::onDisconnectClicked);
    // Starts hidden; updateFooterForBroker shows it for IBKR alone.
    disconnectButton->hide();
    footer->addWidget(disconnectButton);

    statusLine = new QLabel;
    statusLine->setStyleSheet(QLatin1String(kStatusLineStyle));
    footer->addWidget(statusLine, 1);

    cancelButton = makeBracketButton(QStringLiteral("Cancel"));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A save still waiting for the keychain then sends nothing.
    connect(this, &QDialog::rejected, this, [this] { ++saveGeneration_; });
    footer->addWidget(cancelButton);

    primaryButton = makeBracketButton(QString::fromLatin1(kSaveAndReconnect), true);
    primaryButton->setDefault(true);
    connect(primaryButton, &QPushButton::clicked, this, &ConnectionsWindow::onSave);
    footer->addWidget(primaryButton);

    column->addLayout(footer);
}

// The builder runs at once, on a layout that has no widget yet; setLayout then gives the page
// ownership of what was added. The stretch after it keeps short pages packed at the top.
void ConnectionsWindow::addInfoPage(const PageBuilder& builder)
{
    auto* layout = new QVBoxLayout;
    layout->setSpacing(6);
    builder(layout);
    layout->addStretch();
    auto* page = new QWidget;
    page->setLayout(layout);
    page->setStyleSheet(QLatin1String(kPanelStyle));
    infoStack->addWidget(page);
}

// The stack receives the scroll area, not the inner page, so formStack->widget(index) returns the
// scroll area. The page is filled before setWidget, as QScrollArea expects its widget to have its
// layout by then.
void ConnectionsWindow::addFormPage(BadgeKind kind, const PageBuilder& builder)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(4);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(makeCapabilityBadge(kind));
    builder(layout);
    layout->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QLatin1String(kPanelStyle));
    scroll->setWidget(page);
    formStack->addWidget(scroll);
}

void ConnectionsWindow::buildBrokerInfoPage(QVBoxLayout* layout, const QString& title, const QString& note)
{
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(makeCapsLabel(QStringLiteral("Session Status")));
    layout->addWidget(makeHintLabel(title));
    layout->addSpacing(10);
    layout->addWidget(makeCapsLabel(QStringLiteral("Notes")));
    auto* noteLabel = new QLabel(note);
    // The information column is at most 220 pixels wide, so a note has to wrap to be readable.
    noteLabel->setWordWrap(true);
    noteLabel->setStyleSheet(QLatin1String(kNoteStyle));
    layout->addWidget(noteLabel);
}

QWidget* ConnectionsWindow::makeCapabilityBadge(BadgeKind kind)
{
    const bool marketData = kind == MarketData;
    auto* badge = new QLabel(marketData ? QStringLiteral("MARKET DATA") : QStringLiteral("EXECUTION — COMING SOON"));
    // %1 stands in the style twice, and arg() replaces both, so the text and its border share one
    // colour.
    badge->setStyleSheet(
        QStringLiteral("color:%1;border:1px solid %1;background:%2;font-family:'Tahoma','Verdana','Segoe UI','Arial',"
                       "sans-serif;font-size:9px;font-weight:bold;letter-spacing:0.12em;padding:2px 8px;")
            .arg(marketData ? QStringLiteral("#a0a5aa") : QStringLiteral("#f59e0b"), QStringLiteral("#14141a")));
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(badge);
    // The stretch takes the rest of the row, so the badge stays as wide as its text instead of
    // filling the form.
    layout->addStretch();
    return row;
}

// Moves both stacks together and drops the status text, which spoke about the broker shown before.
// The lock and the footer are then worked out anew for the new row.
void ConnectionsWindow::onBrokerChanged(int index)
{
    formStack->setCurrentIndex(index);
    infoStack->setCurrentIndex(index);
    statusLine->clear();
    applyPageLock(index);
    updateFooterForBroker(index);
}

// Locks the Rithmic page and opens the others. Going to Rithmic dims its page, disables Test and
// the primary button and shows the banner; going on to Alpaca enables the buttons and hides the
// banner, while the Rithmic page behind it stays dimmed.
void ConnectionsWindow::applyPageLock(int index)
{
    const bool locked = index == RithmicIndex;
    if (QWidget* page = formStack->widget(index)) {
        page->setEnabled(!locked);
        if (locked) {
            // Coming back to a locked page finds the effect from the earlier visit and reuses it;
            // with no effect set the cast gives null and a new one is made. The page owns its
            // effect, so setting another or nullptr deletes the old one.
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(page);
                page->setGraphicsEffect(effect);
            }
            effect->setOpacity(kLockedPageOpacity);
        } else {
            page->setGraphicsEffect(nullptr);
        }
    }
    // A probe in flight keeps Test disabled until its answer.
    testButton->setEnabled(!locked && !probeReply_);
    primaryButton->setEnabled(!locked);
    if (locked) {
        bannerLabel->setText(QString::fromUtf8(kRithmicLockNotice));
        bannerFrame->show();
    } else {
        bannerFrame->hide();
    }
}

// Decides the button texts and which buttons are visible, while applyPageLock decides whether the
// primary button can be pressed. Disconnect also needs a connected IBKR session, and
// refreshIbkrStatus keeps that part up to date afterwards.
void ConnectionsWindow::updateFooterForBroker(int index)
{
    const bool reconnects = index == FixIndex || index == RithmicIndex;
    primaryButton->setText(bracketText(reconnects ? kSaveAndReconnect : kConnect));
    disconnectButton->setVisible(index == IbkrIndex);
    disconnectButton->setEnabled(index == IbkrIndex && ibkrSession_ && ibkrSession_->isConnected());
}

// Runs at construction, on each timer tick and after Disconnect. The counter goes up before the
// test for the widgets, so it counts calls and not repaints.
void ConnectionsWindow::refreshIbkrStatus()
{
    ++ibkrStatusRefreshes_;
    if (!ibkrChip || !ibkrStateLabel)
        return;
    // -1 matches no listed state, so the chip reads offline when there is no session.
    ChipWords words = ibkrChipWords(-1);
    QString detail;
    if (ibkrSession_) {
        const int state = ibkrSession_->connectionState();
        words = ibkrChipWords(state);
        if (state == 2)
            detail = translate(QStringLiteral("STREAMING — %1")).arg(ibkrSession_->accountId().toUpper());
        // Tested after the streaming text and replaces it: a session in state 2 that still holds
        // an error shows the error, not the account.
        if (!ibkrSession_->lastError().isEmpty())
            detail = translate(QStringLiteral("LAST ERROR: %1")).arg(shownSessionReason(ibkrSession_->lastError()));
    }
    applyConnectionStatusChip(ibkrChip, QLatin1String(words.dot));
    ibkrStateLabel->setText(words.state);
    if (ibkrDetailLabel)
        ibkrDetailLabel->setText(detail);
    // The button is shared by all pages, so it is updated here only while IBKR is the selected
    // broker.
    if (brokerCombo && brokerCombo->currentIndex() == IbkrIndex)
        disconnectButton->setEnabled(ibkrSession_ && ibkrSession_->isConnected());
}

// Runs once from the constructor and then on each state change. fixChip must exist, which the
// constructor checks before connecting; the label is optional.
void ConnectionsWindow::applyFixStatus(FixSession::State state)
{
    const ChipWords words = fixChipWords(state);
    applyConnectionStatusChip(fixChip, QLatin1String(words.dot));
    if (fixStateLabel)
        fixStateLabel->setText(words.state);
}

void ConnectionsWindow::onDisconnectClicked()
{
    // The dialog does not end the session itself but asks whoever is connected to this signal.
    // Slots connected directly run inside the emit, so the refresh below already reads the state
    // they leave behind.
    emit ibkrDisconnectRequested();
    statusLine->setText(translate(QStringLiteral("Disconnected.")));
    statusLine->setStyleSheet(QStringLiteral("color:%1;").arg(uiPalette().positive.name()));
    refreshIbkrStatus();
}

} // namespace veltrane
