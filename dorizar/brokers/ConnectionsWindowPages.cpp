// The Broker Connections dialog's pages: the information and form page of each broker,
// the small actions wired inside them, and the reading of the FIX and Rithmic forms.
#include "brokers/ConnectionsWindow.h"

#include "services/SettingsBehind.h"

#include "brokers/AlpacaSession.h"
#include "brokers/IronbeamSession.h"
#include "brokers/OandaSession.h"

#include "ui/ApplicationStyle.h"
#include "ui/Translate.h"

#include "veltrane/orders.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <initializer_list>

namespace veltrane {

namespace cs = connection_settings;

// Builds the broker pages row by row and keeps each input widget in a member, through which the
// rest of the dialog reaches it. Starting values come from constants, the stored IBKR keys, or
// fixConfig_ and rithmicConfig_; readFixPage and readRithmicPage carry the forms back into those
// two configs, so a field added to a builder also needs its line in the reader. The readers and
// applyPlantStatus do nothing while their page is unbuilt. The table's row number is the venue
// number, row 0 being Binance and row 11 Kraken Futures, so reordering rows changes what a number
// means.
const CryptoVenueRow kCryptoVenueTable[kCryptoVenueRows] = {
    {"Binance", "BTCUSDT,ETHUSDT"},
    {"Bybit", "BTCUSDT,ETHUSDT"},
    {"OKX", "BTC-USDT-SWAP"},
    {"Kraken", "BTC/USD,ETH/USD"},
    {"Hyperliquid", "BTC,ETH"},
    {"Deribit", "BTC-PERPETUAL"},
    {"Bitget", "BTCUSDT,ETHUSDT"},
    {"Crypto.com", "BTCUSD-PERP"},
    {"Bitstamp", "btcusd,ethusd"},
    {"Gemini", "BTCUSD,ETHUSD"},
    {"Coinbase", "BTC-USD,ETH-USD"},
    {"Kraken Futures", "PF_XBTUSD,PF_ETHUSD"},
    {"dYdX", "BTC-USD,ETH-USD"},
    {"Bitfinex", "tBTCF0:USTF0"},
    {"Gate", "BTC_USDT,ETH_USDT"},
    {"MEXC", "BTC_USDT,ETH_USDT"},
    {"KuCoin", "XBTUSDTM,ETHUSDTM"},
    {"HTX", "BTC-USDT,ETH-USDT"},
    {"Backpack", "BTC_USDC_PERP,ETH_USDC_PERP"},
    {"WOO X", "PERP_BTC_USDT,PERP_ETH_USDT"},
    {"BitMEX", "XBTUSDT,ETHUSDT"},
};

// Used as the fallback when the IBKR page finds no stored gateway URL; a stored one, even empty,
// takes precedence.
QString defaultIbkrGatewayUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(5000);
    // The leading slash is required: with a host set, QUrl treats a path without it as invalid and
    // toString() would return an empty string.
    url.setPath(QStringLiteral("/v1/api"));
    return url.toString();
}

namespace {

constexpr auto kPagesNoteStyle = "color:#a0a5aa;font-size:10px;";
constexpr auto kPagesSmallFont = "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;";
// Starts with a slash because applicationDirPath(), to which copyBridgeEaPath appends it, ends
// without one.
constexpr auto kBridgeEaFile = "/VeltraneBridge.mq5";
// Works in both directions, as does the poll default below: it is shown when the config holds no
// value, and the same number on the spin box is read back as no value. Changing it therefore also
// changes which setting counts as unset.
constexpr int kRithmicDefaultCap = 10;
constexpr int kRithmicDefaultPoll = 60;
// End of day as an exclusive bound, 24:00. A QTime stops at 23:59, which is why the last showable
// minute has its own constant and the two are converted where the schedule is shown and read.
constexpr int kMinutesPerDay = 1440;
constexpr int kLastMinuteOfDay = 1439;

// Decodes as UTF-8 so that a label with a dash or an accent stays whole; QLatin1String would turn
// each byte of such a character into a character of its own.
QString pagesUtf8(const char* text) { return QString::fromUtf8(text); }

// Wrapping lets a long note grow downwards instead of forcing the column as wide as its text.
// Callers pass their own style to replace the grey default entirely, so it has to name the font
// size again.
QLabel* addPagesNote(QVBoxLayout* layout, const QString& text, const QString& style = QLatin1String(kPagesNoteStyle))
{
    auto* note = new QLabel(text);
    note->setWordWrap(true);
    note->setStyleSheet(style);
    layout->addWidget(note);
    return note;
}

// The text goes in through the constructor, before a caller can connect to the field, so filling a
// page triggers no textChanged handler. A caller that needs its handler run for the first value
// must call it itself, as buildIbkrFormPage does.
QLineEdit* addLineRow(QVBoxLayout* layout, const char* label, const QString& text = {},
                      const QString& placeholder = {})
{
    auto* edit = new QLineEdit(text);
    if (!placeholder.isEmpty())
        edit->setPlaceholderText(placeholder);
    layout->addWidget(makeFormRow(pagesUtf8(label), edit));
    return edit;
}

// The field starts masked and empty. Pages that hold a stored password, FIX and Rithmic, set it
// afterwards on the returned field, and wireShowToggle can switch the mask later.
QLineEdit* addSecretRow(QVBoxLayout* layout, const char* label, const QString& placeholder = {})
{
    QLineEdit* edit = addLineRow(layout, label, {}, placeholder);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QSpinBox* addSpinRow(QVBoxLayout* layout, const char* label, int low, int high, int value, const char* suffixWord)
{
    auto* spin = new QSpinBox;
    // The range has to come before the value: a new QSpinBox accepts 0 to 99, so a port of 9070
    // set first would be cut to 99 and stay there.
    spin->setRange(low, high);
    spin->setValue(value);  // clamps a stored value outside the range
    // A null suffixWord gives a bare number, as for the FIX port. The suffix is display only and
    // value() returns the number without it.
    if (suffixWord)
        spin->setSuffix(QLatin1Char(' ') + translate(pagesUtf8(suffixWord)));
    layout->addWidget(makeFormRow(pagesUtf8(label), spin));
    return spin;
}

// Expects 0 to 1439 minutes; 1020 becomes 17:00. A value of 1440 would make QTime(24, 0), which is
// invalid, so stored times go through showTimeEditMinutes instead.
QTimeEdit* addTimeRow(QVBoxLayout* layout, const char* label, int minutes)
{
    auto* edit = new QTimeEdit(QTime(minutes / 60, minutes % 60));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    layout->addWidget(makeFormRow(pagesUtf8(label), edit));
    return edit;
}

// The items are suggestions, not a closed list. A stored name that is not among them is still
// shown, and currentText() later returns whatever was typed.
QComboBox* addEditableComboRow(QVBoxLayout* layout, const char* label, std::initializer_list<const char*> items,
                               const QString& current)
{
    auto* combo = new QComboBox;
    // Must precede setCurrentText: on a combo box that is not editable, a text missing from the
    // list would be ignored and the first item would stay selected.
    combo->setEditable(true);
    for (const char* item : items)
        combo->addItem(pagesUtf8(item));
    // Comes after the items, because adding the first one to an empty box selects it. Setting the
    // text last lets the stored value win, also when it is empty.
    combo->setCurrentText(current);
    layout->addWidget(makeFormRow(pagesUtf8(label), combo));
    return combo;
}

QCheckBox* addPageCheck(QVBoxLayout* layout, const QString& text, bool checked)
{
    auto* box = new QCheckBox(text);
    box->setChecked(checked);
    layout->addWidget(box);
    return box;
}

// A show toggle unmasks its fields while checked.
void wireShowToggle(QCheckBox* toggle, std::initializer_list<QLineEdit*> fields)
{
    // Copies the pointers into a list the lambda can own. The array behind an initializer_list
    // ends with the call, so capturing the parameter itself would leave the lambda reading dead
    // memory on the first click.
    const QList<QLineEdit*> targets(fields);
    // Runs on changes only, not once at wiring. That fits because the toggles here start unchecked
    // and addSecretRow has already masked the fields. The toggle is also the context object, so
    // the connection ends with it.
    QObject::connect(toggle, &QCheckBox::toggled, toggle, [targets](bool shown) {
        for (QLineEdit* field : targets) {
            if (field)
                field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        }
    });
}

// Minutes since midnight, the unit of SessionWindow: 16:30 gives 16 * 60 + 30 = 990. The result
// lies between 0 and 1439, so the end of the day cannot be expressed and readRithmicPage maps
// 23:59 to it for Sunday.
int timeEditMinutes(const QTimeEdit* edit)
{
    const QTime time = edit->time();
    return time.hour() * 60 + time.minute();
}

void showTimeEditMinutes(QTimeEdit* edit, int minutes)
{
    // Clamping keeps QTime valid for any stored number: 1440 becomes 1439 and shows as 23:59, and
    // a negative one shows as 00:00.
    const int shown = qBound(0, minutes, kLastMinuteOfDay);
    edit->setTime(QTime(shown / 60, shown % 60));
}

} // namespace

// Skipping empty parts is not enough, since a piece of blanks survives the split; hence the second
// check after trimming. "ES, ,NQ," splits into "ES", " " and "NQ" and returns ES and NQ.
// Duplicates are kept, and a text with no symbols gives an empty list.
QStringList ConnectionsWindow::splitCommaList(const QString& text)
{
    QStringList pieces;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces << trimmed;
    }
    return pieces;
}

// Uses the operating system's generator rather than QRandomGenerator::global(), whose output comes
// from a seeded algorithm. The formatting is split off so that it can be checked with fixed
// numbers.
QString ConnectionsWindow::generateBridgeToken()
{
    return formatBridgeToken(QRandomGenerator::system()->generate64());
}

QString ConnectionsWindow::formatBridgeToken(quint64 value)
{
    // The arguments are width 16, base 16 and the fill character. A 64-bit value has at most 16
    // hexadecimal digits, so the length is constant: 255 gives fourteen zeros followed by "ff".
    return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

void ConnectionsWindow::buildIbkrInfoPage(QVBoxLayout* layout)
{
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(makeCapsLabel(QStringLiteral("Session Status")));
    // makeStatusRow hands its chip and label back through the two addresses. Until this page is
    // built both members are null, so a status update that uses them has to come later or check
    // for that.
    layout->addWidget(makeStatusRow(QStringLiteral("IBKR"), &ibkrChip, &ibkrStateLabel));
    ibkrDetailLabel = new QLabel;
    ibkrDetailLabel->setWordWrap(true);
    ibkrDetailLabel->setStyleSheet(QStringLiteral("color:#a0a5aa;%1font-size:9px;").arg(QLatin1String(kPagesSmallFont)));
    layout->addWidget(ibkrDetailLabel);
    layout->addSpacing(10);
    layout->addWidget(makeCapsLabel(QStringLiteral("Notes")));
    addPagesNote(layout, QStringLiteral("Your OWN account via the local Client Portal gateway (BYOD). Start the gateway "
                                        "+ log in first; deep L2 needs a Level-2 data subscription. Credentials stay "
                                        "on your machine — nothing is sent to Veltrane."));
}

void ConnectionsWindow::buildIbkrFormPage(QVBoxLayout* layout)
{
    // Read with their defaults: a stored empty value shows empty.
    SettingsBatch settings;
    // Reads one IBKR key as text. The fallback applies when the key is absent, so it acts as the
    // first-run value and does not overwrite a field the user has deliberately cleared.
    const auto stored = [&settings](const char* key, const QString& fallback) {
        return settings.value(connectionKey(QLatin1String(cs::kIbkr), QLatin1String(key)), fallback).toString();
    };

    layout->addWidget(makeCapsLabel(QStringLiteral("Account")));
    ibkrAccountEdit = addLineRow(layout, "Account ID", stored(cs::kAccountId, {}),
                                 translate(QStringLiteral("U1234567 (live) / DU123456 (paper)")));
    // Created before updateAccountBadge is connected and called at the end of this method, so that
    // the badge exists by the time it is updated.
    accountBadge = new QLabel;
    accountBadge->setStyleSheet(
        QStringLiteral("color:#a0a5aa;%1font-size:9px;letter-spacing:0.08em;").arg(QLatin1String(kPagesSmallFont)));
    layout->addWidget(makeFormRow(QString(), accountBadge));
    ibkrGatewayEdit = addLineRow(layout, "Gateway URL", stored(cs::kGatewayUrl, defaultIbkrGatewayUrl()));

    layout->addWidget(makeCapsLabel(QStringLiteral("Contract")));
    ibkrSymbolEdit = addLineRow(layout, "Symbol", stored(cs::kSymbol, QStringLiteral("AAPL")));
    ibkrConidEdit = addLineRow(layout, "Conid", stored(cs::kConid, {}),
                               QStringLiteral("optional — blank auto-resolves a listed stock"));
    // Here an empty stored value matters: a futures user clears the exchange, and falling back to
    // NASDAQ on every empty text would put the venue back each time the dialog is built.
    ibkrExchangeEdit = addLineRow(layout, "Exchange", stored(cs::kExchange, QStringLiteral("NASDAQ")),
                                  QStringLiteral("NASDAQ for deep equity book — leave blank for futures"));
    ibkrExchangeEdit->setToolTip(QStringLiteral(
        "Equities need a real venue (e.g. NASDAQ for the deep book). Futures: leave BLANK for aggregated depth — a "
        "venue here is the most common first-run misconfig."));

    layout->addWidget(makeCapsLabel(QStringLiteral("Notes")));
    addPagesNote(layout, QStringLiteral("Run the Client Portal gateway locally and log in first — the gateway holds "
                                        "your credentials, nothing is entered or stored here. Deep L2 needs a Level-2 "
                                        "data subscription (e.g. NASDAQ TotalView). Press Connect to stream this "
                                        "contract into the DOM."));

    connect(ibkrAccountEdit, &QLineEdit::textChanged, this, &ConnectionsWindow::updateAccountBadge);
    // The account text was set before the connection above, so no signal came for it. This call
    // gives the badge its first state for the stored account.
    updateAccountBadge();
}

void ConnectionsWindow::buildIronbeamFormPage(QVBoxLayout* layout)
{
    layout->addWidget(makeCapsLabel(QStringLiteral("Credentials")));
    ironbeamUserEdit = addLineRow(layout, "Username", {}, QStringLiteral("Ironbeam username"));
    ironbeamPasswordEdit = addSecretRow(layout, "Password");
    ironbeamApiKeyEdit = addSecretRow(layout, "API Key");
    layout->addWidget(makeCapsLabel(QStringLiteral("Connection")));
    // Starts checked, so an account with no stored choice begins on the demo host. The testnet,
    // practice and paper boxes of the other pages follow the same rule, and live use needs a
    // deliberate uncheck.
    ironbeamDemoCheck =
        addPageCheck(layout, translate(QStringLiteral("Demo account (%1)")).arg(QLatin1String(kIronbeamDemoHost)), true);
    layout->addWidget(makeCapsLabel(QStringLiteral("Subscriptions")));
    ironbeamSymbolsEdit = addLineRow(layout, "Symbols", QStringLiteral("XCME:ES.Z25"),
                                     translate(QStringLiteral("e.g. XCME:ES.Z25,XCME:NQ.Z25 (max 10)")));
}

void ConnectionsWindow::buildCryptoDataFormPage(QVBoxLayout* layout)
{
    layout->addWidget(makeCapsLabel(QStringLiteral("Exchange")));
    cryptoVenueCombo = new QComboBox;
    // Adds the names in table order, which makes the combo index the venue number. Sorting the box
    // or inserting a heading would break the lookup in the handler below.
    for (const CryptoVenueRow& venue : kCryptoVenueTable)
        cryptoVenueCombo->addItem(pagesUtf8(venue.name));
    layout->addWidget(makeFormRow(QStringLiteral("Venue"), cryptoVenueCombo));
    layout->addWidget(makeCapsLabel(QStringLiteral("Subscriptions")));
    cryptoSymbolsEdit = addLineRow(layout, "Symbols", QLatin1String(kCryptoVenueTable[0].defaultSymbols));
    addPagesNote(layout, QStringLiteral("Free public Level-2 depth — no account or API key required. This is market "
                                        "DATA streamed into the DOM, not your account. For account trading, use "
                                        "'Crypto (Account Zorevav)'. Streams 24/7."));
    // Connected after the items are added and the symbols field exists: adding the first item
    // changes the index, and an earlier connection would have used a null field. Each later change
    // of venue replaces the symbols, including typed ones, so code that restores both must set the
    // venue first and the symbols second.
    connect(cryptoVenueCombo, &QComboBox::currentIndexChanged, this, [this](int venue) {
        // A combo box reports -1 when nothing is selected, and without this check that would read
        // before the start of the table. The symbols are then left as they are.
        if (venue >= 0 && venue < kCryptoVenueRows)
            cryptoSymbolsEdit->setText(QLatin1String(kCryptoVenueTable[venue].defaultSymbols));
    });
}

void ConnectionsWindow::buildCryptoTradeFormPage(QVBoxLayout* layout)
{
    layout->addWidget(makeCapsLabel(QStringLiteral("Exchange")));
    cryptoTradeVenueCombo = new QComboBox;
    // These rows are not venue numbers of kCryptoVenueTable: Bybit is 0 here and 1 there. The
    // venue of this page travels by name, as the QString in cryptoTradeConnectRequested shows, so
    // the index must not be mixed with the other page's.
    for (const char* venue : {"Bybit", "OKX", "Binance", "Kraken", "Deribit"})
        cryptoTradeVenueCombo->addItem(QLatin1String(venue));
    layout->addWidget(makeFormRow(QStringLiteral("Venue"), cryptoTradeVenueCombo));
    layout->addWidget(makeCapsLabel(QStringLiteral("API Credentials")));
    cryptoTradeApiKeyEdit = addLineRow(layout, "API Key", {}, QStringLiteral("API key"));
    cryptoTradeSecretEdit = addSecretRow(layout, "API Secret", QStringLiteral("API secret (stored in your OS keychain)"));
    cryptoTradePassphraseEdit =
        addSecretRow(layout, "Passphrase", QStringLiteral("OKX only — leave blank for others"));
    cryptoTradeShowSecretCheck = addPageCheck(layout, QStringLiteral("Show secret"), false);
    // One box unmasks both fields, since the passphrase is as secret as the API secret. The API
    // key above is shown in clear from the start and needs no toggle.
    wireShowToggle(cryptoTradeShowSecretCheck, {cryptoTradeSecretEdit, cryptoTradePassphraseEdit});
    layout->addWidget(makeCapsLabel(QStringLiteral("Zorevav")));
    cryptoTradeTestnetCheck = addPageCheck(layout, QStringLiteral("Testnet / demo (where the venue offers one)"), true);
    cryptoTradeSymbolsEdit = addLineRow(layout, "Symbols", QStringLiteral("BTCUSDT"));
    addPagesNote(layout,
                 QStringLiteral("Today this monitors balance + positions — live order execution is coming. A "
                                "READ-scope key is enough for now; NEVER enable Withdraw. Your secret (and OKX "
                                "passphrase) are signed on-device and stored in the OS keychain; they never touch "
                                "Veltrane servers."),
                 QStringLiteral("color:#f59e0b;font-size:10px;"));
}

void ConnectionsWindow::buildMetaTraderFormPage(QVBoxLayout* layout)
{
    layout->addWidget(makeCapsLabel(QStringLiteral("Bridge")));
    // A plain text field, unlike the FIX port's spin box, so it accepts any text. The number has
    // to be parsed and checked against the quint16 of mtConnectRequested by the code that reads
    // it.
    mtPortEdit = addLineRow(layout, "Listen Port", QStringLiteral("9070"));
    mtTokenEdit = addLineRow(layout, "Token", {}, QStringLiteral("click Generate, then paste into the EA"));
    auto* buttons = new QHBoxLayout;
    mtGenerateButton = new QPushButton(QStringLiteral("Generate"));
    mtCopyButton = new QPushButton(QStringLiteral("Copy"));
    buttons->addWidget(mtGenerateButton);
    buttons->addWidget(mtCopyButton);
    // Takes up the spare width so the two buttons keep their natural size at the left.
    buttons->addStretch();
    layout->addLayout(buttons);
    mtSymbolsEdit = addLineRow(layout, "Symbols", QStringLiteral("EURUSD"));
    layout->addWidget(makeCapsLabel(QStringLiteral("Install the EA")));
    addPagesNote(layout,
                 QStringLiteral("1. Copy VeltraneBridge.mq5 into your terminal's MQL5/Experts folder and compile (or "
                                "use the bundled .ex5).\n"
                                "2. Tools → Options → Expert Advisors: allow algorithmic trading + add 127.0.0.1 to "
                                "the allowed-URL list. Leave 'Allow DLL imports' UNCHECKED.\n"
                                "3. Generate a token, press Save & Reconnect (the desktop starts listening), then "
                                "drag the EA onto a chart and paste the same token + port."));
    mtCopyEaPathButton = new QPushButton(QStringLiteral("Copy bundled EA path"));
    layout->addWidget(mtCopyEaPathButton);

    // Generating only replaces the text of the field. The EA must be given the same token, so a
    // new one means pasting it there again as well as saving here.
    connect(mtGenerateButton, &QPushButton::clicked, this, [this] { mtTokenEdit->setText(generateBridgeToken()); });
    // Copies what the field shows at the moment of the click, whether or not it has been saved.
    connect(mtCopyButton, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(mtTokenEdit->text()); });
    connect(mtCopyEaPathButton, &QPushButton::clicked, this, &ConnectionsWindow::copyBridgeEaPath);
}

void ConnectionsWindow::buildOandaFormPage(QVBoxLayout* layout)
{
    layout->addWidget(makeCapsLabel(QStringLiteral("Account")));
    oandaTokenEdit =
        addSecretRow(layout, "Token", QStringLiteral("Personal Access Token (stored in your OS keychain)"));
    // Blank is a valid entry here, as the placeholder tells the user, so an empty account ID is
    // not by itself an input error.
    oandaAccountEdit = addLineRow(layout, "Account ID", {},
                                  translate(QStringLiteral("e.g. 001-001-1234567-001 — blank auto-resolves")));
    layout->addWidget(makeCapsLabel(QStringLiteral("Zorevav")));
    oandaPracticeCheck = addPageCheck(layout, translate(QStringLiteral("Practice (%1)")).arg(QLatin1String(kOandaPracticeHost)), true);
    oandaSymbolsEdit = addLineRow(layout, "Instruments", QStringLiteral("EUR_USD"));
    addPagesNote(layout, QStringLiteral("Generate a Personal Access Token in your OANDA account (Manage API Access). "
                                        "Read + trade only — OANDA's v20 API has no withdrawal endpoint. Your token "
                                        "is stored in the OS keychain and only ever sent to OANDA."));
}

void ConnectionsWindow::buildAlpacaFormPage(QVBoxLayout* layout)
{
    layout->addWidget(makeCapsLabel(QStringLiteral("API Credentials")));
    alpacaKeyEdit = addLineRow(layout, "API Key", {}, QStringLiteral("API Key ID"));
    alpacaSecretEdit = addSecretRow(layout, "API Secret", QStringLiteral("API Secret (stored in your OS keychain)"));
    alpacaShowSecretCheck = addPageCheck(layout, QStringLiteral("Show secret"), false);
    wireShowToggle(alpacaShowSecretCheck, {alpacaSecretEdit});
    layout->addWidget(makeCapsLabel(QStringLiteral("Zorevav")));
    alpacaPaperCheck = addPageCheck(layout, translate(QStringLiteral("Paper (%1)")).arg(QLatin1String(kAlpacaPaperHost)), true);
    alpacaSymbolsEdit = addLineRow(layout, "Symbols", QStringLiteral("AAPL,MSFT"));
    addPagesNote(layout, QStringLiteral("Generate API keys in your Alpaca dashboard (paper or live). The trading API "
                                        "has no withdrawal/transfer surface. Your secret is stored in the OS keychain "
                                        "and only ever sent to Alpaca."));
}

void ConnectionsWindow::buildFixInfoPage(QVBoxLayout* layout)
{
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(makeCapsLabel(QStringLiteral("Session Status")));
    // Fills fixChip and fixStateLabel, the widgets that show the state of the FIX session; they
    // are null until this page has been built.
    layout->addWidget(makeStatusRow(QStringLiteral("FIX"), &fixChip, &fixStateLabel));
    layout->addSpacing(12);
    layout->addWidget(makeCapsLabel(QStringLiteral("Notes")));
    addPagesNote(layout, QStringLiteral("Single FIX 4.4 session. Sequence numbers persist across reconnects on disk. "
                                        "Credentials stored locally in broker.json."));
}

// Fills the form from fixConfig_, and readFixPage is its mirror. A number outside a spin box's
// range is clamped on display, so reading the page back stores the clamped one: a heartbeat of 0
// shows as 1 and is read as 1.
void ConnectionsWindow::buildFixFormPage(QVBoxLayout* layout)
{
    const FixSessionConfig& config = fixConfig_;
    layout->addWidget(makeCapsLabel(QStringLiteral("Connection")));
    fixHostEdit = addLineRow(layout, "Host", config.host);
    fixPortSpin = addSpinRow(layout, "Port", 1, 65535, config.port, nullptr);
    // The comp IDs are byte strings in the config, decoded here as UTF-8 and encoded the same way
    // in readFixPage, so text survives the round trip unchanged.
    fixSenderEdit = addLineRow(layout, "Sender Comp ID", QString::fromUtf8(config.senderCompId));
    fixTargetEdit = addLineRow(layout, "Target Comp ID", QString::fromUtf8(config.targetCompId));
    fixHeartbeatSpin = addSpinRow(layout, "Heartbeat", 1, 300, config.heartBtIntSecs, "seconds");
    layout->addWidget(makeCapsLabel(QStringLiteral("Credentials")));
    fixUserEdit = addLineRow(layout, "Username", config.username);
    fixPasswordEdit = addSecretRow(layout, "Password");
    fixPasswordEdit->setText(config.password);
    fixShowPasswordCheck = new QCheckBox(QStringLiteral("Show password"));
    layout->addWidget(makeFormRow(QString(), fixShowPasswordCheck));
    wireShowToggle(fixShowPasswordCheck, {fixPasswordEdit});
    layout->addWidget(makeCapsLabel(QStringLiteral("Recovery Tunables")));
    fixInitialBackoffSpin = addSpinRow(layout, "Initial Backoff", 1, 60, config.reconnectInitialBackoffSecs, "seconds");
    fixMaxBackoffSpin = addSpinRow(layout, "Max Backoff", 1, 600, config.reconnectMaxBackoffSecs, "seconds");
    fixCircuitFailuresSpin = addSpinRow(layout, "Circuit Failures", 1, 100, config.circuitFailures, "attempts");
    fixCircuitWindowSpin = addSpinRow(layout, "Circuit Window", 10, 3600, config.circuitWindowSecs, "seconds");
}

void ConnectionsWindow::readFixPage()
{
    // The host field stands for the whole page, whose fields are created together in
    // buildFixFormPage. Without them the config keeps its values instead of being overwritten with
    // blanks.
    if (!fixHostEdit)
        return;
    // Blanks around the host and comp IDs, easily picked up when pasting, are removed. Username
    // and password are taken exactly as typed, because a blank may be part of them.
    fixConfig_.host = fixHostEdit->text().trimmed();
    // The spin box allows 1 to 65535, which fits uint16_t, so the cast loses nothing. With a wider
    // range 65536 would wrap to 0.
    fixConfig_.port = static_cast<uint16_t>(fixPortSpin->value());
    fixConfig_.senderCompId = fixSenderEdit->text().trimmed().toUtf8();
    fixConfig_.targetCompId = fixTargetEdit->text().trimmed().toUtf8();
    fixConfig_.heartBtIntSecs = fixHeartbeatSpin->value();
    fixConfig_.username = fixUserEdit->text();
    fixConfig_.password = fixPasswordEdit->text();
    fixConfig_.reconnectInitialBackoffSecs = fixInitialBackoffSpin->value();
    fixConfig_.reconnectMaxBackoffSecs = fixMaxBackoffSpin->value();
    fixConfig_.circuitFailures = fixCircuitFailuresSpin->value();
    fixConfig_.circuitWindowSecs = fixCircuitWindowSpin->value();
}

// Builds one row per plant and then sets the state of the Order row from a single query. The other
// rows keep what makeStatusRow gave them until applyPlantStatus is called for their plant.
void ConnectionsWindow::buildRithmicInfoPage(QVBoxLayout* layout)
{
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(makeCapsLabel(QStringLiteral("Plant Status")));
    layout->addWidget(makeStatusRow(QStringLiteral("Order"), &rithmicOrderDot, &rithmicOrderLabel));
    layout->addWidget(makeStatusRow(QStringLiteral("Account"), &rithmicAccountDot, &rithmicAccountLabel));
    layout->addWidget(makeStatusRow(QStringLiteral("Market"), &rithmicMarketDot, &rithmicMarketLabel));
    layout->addWidget(makeStatusRow(QStringLiteral("History"), &rithmicHistoryDot, &rithmicHistoryLabel));
    layout->addSpacing(12);
    layout->addWidget(makeCapsLabel(QStringLiteral("Notes")));
    addPagesNote(layout,
                 QStringLiteral("Each plant maintains its own connection + recovery state. Use the Broker menu to "
                                "reconnect individual plants."),
                 QStringLiteral("color:#a0a5aa;%1font-size:10px;letter-spacing:0.02em;").arg(QLatin1String(kPagesSmallFont)));

    // The session is optional and held in a QPointer, which also turns null when the session is
    // destroyed. The page then stays without a queried state.
    if (!rithmicSession_)
        return;
    // Also the answer when the session has no handle yet, and for code 2, whose case simply leaves
    // this text in place.
    QString status = QStringLiteral("Disconnected");
    if (RithmicHandle* handle = rithmicSession_->handle()) {
        switch (veltrane_rithmic_get_plant_status(handle, VELTRANE_RITHMIC_PLANT_ORDER)) {
        case 0:
            status = QStringLiteral("Connected");
            break;
        case 1:
            status = QStringLiteral("Reconnecting");
            break;
        case 2:
            break;
        // An unknown code, such as an error value, says nothing about the connection, so the row
        // is left untouched rather than shown as offline.
        default:
            return;
        }
    }
    // Has to follow the makeStatusRow calls, because applyPlantStatus returns early while the dot
    // and label are null. The query gives no attempt count, so 0 is passed and a reconnecting
    // plant shows no number.
    applyPlantStatus(QStringLiteral("Order"), status, 0);
}

void ConnectionsWindow::buildRithmicIdentitySection(QVBoxLayout* layout)
{
    layout->addWidget(makeCapsLabel(QStringLiteral("Identity")));
    rithmicSystemCombo =
        addEditableComboRow(layout, "System Name", {"Rithmic Test", "Rithmic Paper Zorevav", "Rithmic 01", "Rithmic 04"},
                            rithmicConfig_.system_name);
    rithmicAppNameEdit = addLineRow(layout, "App Name", rithmicConfig_.app_name);
    rithmicAppVersionEdit = addLineRow(layout, "App Version", rithmicConfig_.app_version);
}

void ConnectionsWindow::buildRithmicCredentialsSection(QVBoxLayout* layout)
{
    layout->addWidget(makeCapsLabel(QStringLiteral("Credentials")));
    rithmicUserEdit =
        addLineRow(layout, "Username", rithmicConfig_.user, QStringLiteral("Username from broker onboarding email"));
    rithmicPasswordEdit = addSecretRow(layout, "Password", QStringLiteral("Password from broker onboarding email"));
    // Set separately because addSecretRow takes no text. The stored password is thus in the masked
    // field, and readRithmicPage returns it unchanged if the user does not edit it.
    rithmicPasswordEdit->setText(rithmicConfig_.password);
    rithmicShowPasswordCheck = new QCheckBox(QStringLiteral("Show password"));
    layout->addWidget(makeFormRow(QString(), rithmicShowPasswordCheck));
    wireShowToggle(rithmicShowPasswordCheck, {rithmicPasswordEdit});
}

void ConnectionsWindow::buildRithmicPlantUrlsSection(QVBoxLayout* layout)
{
    layout->addWidget(makeCapsLabel(QStringLiteral("Plant URLs")));
    rithmicOrderUrlEdit = addLineRow(layout, "Order", rithmicConfig_.order_url,
                                     translate(QStringLiteral("wss://gateway.example.com:443")));
    rithmicPnlUrlEdit =
        addLineRow(layout, "Account", rithmicConfig_.pnl_url, QStringLiteral("Optional — account/positions feed"));
    rithmicTickerUrlEdit =
        addLineRow(layout, "Market", rithmicConfig_.ticker_url, QStringLiteral("Optional — real-time quotes"));
    rithmicHistoryUrlEdit =
        addLineRow(layout, "History", rithmicConfig_.history_url, QStringLiteral("Optional — historical bars"));
    rithmicRepositoryUrlEdit = addLineRow(layout, "Reference", rithmicConfig_.repository_url,
                                          QStringLiteral("Optional — instrument metadata"));
}

void ConnectionsWindow::buildRithmicRoutingSection(QVBoxLayout* layout)
{
    layout->addWidget(makeCapsLabel(QStringLiteral("Account Routing")));
    rithmicAccountIdEdit =
        addLineRow(layout, "Account ID", rithmicConfig_.account_id, QStringLiteral("Account ID from broker onboarding"));
    rithmicFcmIdEdit = addLineRow(layout, "FCM ID", rithmicConfig_.fcm_id, QStringLiteral("Clearing firm code (FCM ID)"));
    rithmicIbIdEdit =
        addLineRow(layout, "IB ID", rithmicConfig_.ib_id, QStringLiteral("Introducing broker code (IB ID)"));
    rithmicTradeRouteEdit = addLineRow(layout, "Trade Route", rithmicConfig_.trade_route,
                                       QStringLiteral("Optional — leave blank for default route"));
    rithmicExchangeCombo = addEditableComboRow(layout, "Default Exchange", {"CME", "ICE", "NYMEX", "COMEX", "CBOT", "EUREX"},
                                               rithmicConfig_.default_exchange);
}

// The gate is on exactly when the config holds a schedule. The day index counts from Sunday as 0,
// so Monday to Thursday are 1 to 4 and Friday is 5. The fields first get preset hours, which stay
// when there is no schedule or when the day is not open.
void ConnectionsWindow::buildRithmicScheduleSection(QVBoxLayout* layout)
{
    const std::optional<rithmic::SessionSchedule>& schedule = rithmicConfig_.session_schedule;
    layout->addWidget(makeCapsLabel(QStringLiteral("Session Schedule (off-hours gate)")));
    rithmicGateCheck = addPageCheck(layout, QStringLiteral("Enable off-hours reconnect gate"), schedule.has_value());
    rithmicTimezoneEdit =
        addLineRow(layout, "Timezone", schedule ? schedule->timezone : QStringLiteral("America/New_York"));
    rithmicSundayOpenEdit = addTimeRow(layout, "Sunday Open", 17 * 60);
    // The preset 23:59 is read back as 24:00, so the default Sunday window of 17:00 to 23:59
    // becomes 1020 to 1440 and joins Monday's start without a gap.
    rithmicSundayCloseEdit = addTimeRow(layout, "Sunday Close", kLastMinuteOfDay);
    rithmicContinuousCheck = addPageCheck(layout, QStringLiteral("Monday–Thursday continuous (00:00–24:00)"), true);
    rithmicFridayOpenEdit = addTimeRow(layout, "Friday Open", 0);
    rithmicFridayCloseEdit = addTimeRow(layout, "Friday Close", 16 * 60);
    if (!schedule)
        return;
    // A stored 24:00 cannot be shown by a time field: it shows as 23:59.
    if (const rithmic::SessionWindow& sunday = schedule->days[0]; sunday.openDay) {
        // Sunday's 1440 survives a save: it is clamped to 1439 here, shown as 23:59, and turned
        // into 1440 again by readRithmicPage.
        showTimeEditMinutes(rithmicSundayOpenEdit, sunday.open);
        showTimeEditMinutes(rithmicSundayCloseEdit, sunday.close);
    }
    if (const rithmic::SessionWindow& friday = schedule->days[5]; friday.openDay) {
        showTimeEditMinutes(rithmicFridayOpenEdit, friday.open);
        showTimeEditMinutes(rithmicFridayCloseEdit, friday.close);
    }
}

void ConnectionsWindow::buildRithmicRecoverySection(QVBoxLayout* layout)
{
    layout->addWidget(makeCapsLabel(QStringLiteral("Recovery Tunables")));
    // An absent value shows as the default of 10. Reading the page turns 10 back into an absent
    // value, so opening and saving without an edit does not pin the default in the config.
    rithmicCapSpin = addSpinRow(layout, "Cap (max attempts)", 1, 1000,
                                rithmicConfig_.max_reconnect_failures.value_or(kRithmicDefaultCap), "attempts");
    rithmicPollSpin = addSpinRow(layout, "Gate poll interval", 1, 86400,
                                 rithmicConfig_.session_gate_poll_seconds.value_or(kRithmicDefaultPoll), "seconds");
}

// Copies the form into rithmicConfig_ in memory. Texts are taken as typed, without the trimming
// that readFixPage gives the host. The schedule is rebuilt from the widgets, so the earlier
// windows are not merged in.
void ConnectionsWindow::readRithmicPage()
{
    // The first widget of the identity section stands for all sections. The other Rithmic form
    // sections must therefore be built as well before this is called, since their fields are used
    // below without a check.
    if (!rithmicSystemCombo)
        return;
    RithmicSessionConfig& config = rithmicConfig_;
    config.system_name = rithmicSystemCombo->currentText();
    config.app_name = rithmicAppNameEdit->text();
    config.app_version = rithmicAppVersionEdit->text();
    config.user = rithmicUserEdit->text();
    config.password = rithmicPasswordEdit->text();
    config.order_url = rithmicOrderUrlEdit->text();
    config.pnl_url = rithmicPnlUrlEdit->text();
    config.ticker_url = rithmicTickerUrlEdit->text();
    config.history_url = rithmicHistoryUrlEdit->text();
    config.repository_url = rithmicRepositoryUrlEdit->text();
    config.account_id = rithmicAccountIdEdit->text();
    config.fcm_id = rithmicFcmIdEdit->text();
    config.ib_id = rithmicIbIdEdit->text();
    config.trade_route = rithmicTradeRouteEdit->text();
    config.default_exchange = rithmicExchangeCombo->currentText();
    // Values equal to the defaults are never written to broker.json.
    config.max_reconnect_failures =
        rithmicCapSpin->value() == kRithmicDefaultCap ? std::nullopt : std::optional<int>(rithmicCapSpin->value());
    config.session_gate_poll_seconds =
        rithmicPollSpin->value() == kRithmicDefaultPoll ? std::nullopt : std::optional<int>(rithmicPollSpin->value());

    // Switching the gate off removes the schedule altogether instead of storing an empty one,
    // since its presence is what checks the box the next time the page is built.
    if (!rithmicGateCheck->isChecked()) {
        config.session_schedule.reset();
        return;
    }
    rithmic::SessionSchedule schedule;
    schedule.timezone = rithmicTimezoneEdit->text();
    // Opens a day only if the window has a positive length. Hours that run past midnight do not
    // fit: 22:00 to 02:00 is 1320 to 120, fails the test and leaves the day at its default, as do
    // equal times.
    const auto openWindow = [&schedule](int day, int open, int close) {
        if (open < close)
            schedule.days[day] = rithmic::SessionWindow{open, close, true};
    };
    // Sunday's 23:59 means the end of the day; Friday's stays 23:59.
    const int sundayClose = timeEditMinutes(rithmicSundayCloseEdit);
    // With the preset hours this opens day 0 from 1020 to 1440. A close of 23:58 stays 1438, so
    // only the very last minute is stretched to the end of the day.
    openWindow(0, timeEditMinutes(rithmicSundayOpenEdit), sundayClose == kLastMinuteOfDay ? kMinutesPerDay : sundayClose);
    if (rithmicContinuousCheck->isChecked()) {
        // Monday to Thursday, each from 0 to 1440, so that consecutive days touch. With the box
        // unchecked these four days keep the default window of a new schedule.
        for (int day = 1; day <= 4; ++day)
            openWindow(day, 0, kMinutesPerDay);
    }
    openWindow(5, timeEditMinutes(rithmicFridayOpenEdit), timeEditMinutes(rithmicFridayCloseEdit));
    // Assigned once all windows are in place, replacing any previous schedule as a whole.
    config.session_schedule = schedule;
}

void ConnectionsWindow::buildTastytradeFormPage(QVBoxLayout* layout)
{
    layout->addWidget(makeCapsLabel(QStringLiteral("Tastytrade Sign-in")));
    tastytradeLoginEdit = addLineRow(layout, "Login", {}, QStringLiteral("Tastytrade username / email"));
    tastytradePasswordEdit = addSecretRow(layout, "Password", QStringLiteral("Password (stored in your OS keychain)"));
    tastytradeShowPasswordCheck = addPageCheck(layout, QStringLiteral("Show password"), false);
    // The password is the only field the toggle acts on; the login is shown in clear from the
    // start.
    wireShowToggle(tastytradeShowPasswordCheck, {tastytradePasswordEdit});
    layout->addWidget(makeCapsLabel(QStringLiteral("Options Chain")));
    tastytradeSymbolEdit = addLineRow(layout, "Symbol", QStringLiteral("SPY"), translate(QStringLiteral("e.g. SPY, AAPL, /ES")));
    addPagesNote(layout, QStringLiteral("Streams the ATM options chain (bid/ask, greeks, IV) into the Options Chain "
                                        "panel via Tastytrade's market-data feed. Your password is stored in the OS "
                                        "keychain and only ever sent to Tastytrade. Live data requires an options "
                                        "market-data subscription on your account."));
}

void ConnectionsWindow::copyBridgeEaPath()
{
    const QString path = QCoreApplication::applicationDirPath() + QLatin1String(kBridgeEaFile);
    QApplication::clipboard()->setText(path);
    // The status line belongs to the dialog around the pages and is null until built. The path is
    // on the clipboard by then, so the copy works without it and only the confirmation is dropped.
    if (!statusLine)
        return;
    statusLine->setText(translate(QStringLiteral("EA path copied: %1")).arg(path));
    // Sets the colour along with the text, because the line is shared with error messages and
    // would otherwise keep the colour of the last one.
    statusLine->setStyleSheet(QStringLiteral("color:#22c55e;"));
}

// Maps a plant's name to its row and its status to a short word. The names passed in differ from
// the row titles for two plants: "Pnl" updates the Account row and "Ticker" the Market row.
// Matching is exact and case-sensitive.
void ConnectionsWindow::applyPlantStatus(const QString& plant, const QString& status, int attempt)
{
    QFrame* dot = nullptr;
    QLabel* label = nullptr;
    if (plant == QLatin1String("Order")) {
        dot = rithmicOrderDot;
        label = rithmicOrderLabel;
    } else if (plant == QLatin1String("Pnl")) {
        dot = rithmicAccountDot;
        label = rithmicAccountLabel;
    } else if (plant == QLatin1String("Ticker")) {
        dot = rithmicMarketDot;
        label = rithmicMarketLabel;
    } else if (plant == QLatin1String("History")) {
        dot = rithmicHistoryDot;
        label = rithmicHistoryLabel;
    }
    // Covers two cases at once: a plant with no row of its own here, and a status that arrives
    // before the information page is built. Both are ignored.
    if (!dot || !label)
        return;
    // The dash remains for a status outside the three known words. While reconnecting, an attempt
    // below 1 means the count is unknown and shows "RECONNECTING"; attempt 3 shows "RECONNECTING
    // 3".
    QString text = QStringLiteral("—");
    if (status == QLatin1String("Connected"))
        text = QStringLiteral("LIVE");
    else if (status == QLatin1String("Reconnecting"))
        text = attempt < 1 ? QStringLiteral("RECONNECTING") : translate(QStringLiteral("RECONNECTING %1")).arg(attempt);
    else if (status == QLatin1String("Disconnected"))
        text = QStringLiteral("OFFLINE");
    label->setText(text);
    // The chip gets the raw status, not the label's text, which may be translated or carry an
    // attempt number and so could not be matched reliably.
    applyConnectionStatusChip(dot, status);
}

} // namespace veltrane
