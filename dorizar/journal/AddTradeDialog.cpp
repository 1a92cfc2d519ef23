/*
 * Takes one trade typed by hand, shows what it would come to, and books it as one or two fills in
 * TradeStore. Changes to the symbol, side, quantity, prices, fees, account and still-open box all
 * end in updatePreview, which reads the widgets afresh and keeps no state of its own. Submitting
 * reads the same widgets again, validates them, asks the store whether it would take the fills,
 * and only then writes the plan, the entry and the exit, in that order. A refusal at any check
 * leaves the dialog open with its fields as typed.
 */
#include "journal/AddTradeDialog.h"

#include "journal/DaySummary.h"
#include "journal/TradeStore.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>

namespace veltrane {

namespace {

constexpr double kManualMaxPrice = 1e8;
constexpr double kManualMaxFees = 1'000'000;
constexpr int kManualMaxQty = 1'000'000;
// Smallest entry-to-stop distance that still counts as a risk. The preview divides by that risk to
// get R, so a stop sitting on the entry must not reach the division.
constexpr double kManualMinRiskDistance = 1e-9;
constexpr auto kManualTimeFormat = "yyyy-MM-dd HH:mm:ss";
constexpr auto kManualSpanJoin = " &nbsp;·&nbsp; ";
constexpr auto kManualJournalRefused = "The journal refused this trade — nothing was saved";
// Put before a UUID to form the fill keys of typed trades.
constexpr auto kManualFillKeyPrefix = "manual-";

// A typed fill's own key: a trade typed under the paper account is never taken for one the
// paper book booked, whose fills carry the book's keys (or none, from before it keyed them).
QString manualFillKey()
{
    // Each call draws a new UUID, so the entry and the exit of one trade get different keys, and
    // typing the same trade a second time gives new keys again.
    return QLatin1String(kManualFillKeyPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

InstrumentPriceBox* manualPriceBox(QWidget* parent)
{
    auto* box = new InstrumentPriceBox(parent);
    box->setRange(0.0, kManualMaxPrice);
    // With keyboard tracking on, valueChanged fires at every keystroke, which lets the preview
    // follow a price while it is still being typed.
    box->setKeyboardTracking(true);
    return box;
}

QDateTimeEdit* manualTimeEdit(QWidget* parent)
{
    auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QString::fromLatin1(kManualTimeFormat));
    return edit;
}

// The text goes into the markup as it is, so a caller must escape whatever the user typed before
// passing it here.
QString manualSpan(const QColor& colour, const QString& text)
{
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour.name(), text);
}

} // namespace

// Asks the catalogue at each call and keeps no copy, so a changed tick shows up at the next call.
double manualPriceStep(const QString& symbol)
{
    return InstrumentCatalogue::instance().tickFor(symbol);
}

int manualPriceDecimals(double step)
{
    return decimalsForTick(step);
}

AddTradeDialog::AddTradeDialog(QWidget* parent)
    : QDialog(parent)
{
    const QString title = translate(QStringLiteral("Add Trade"));
    setWindowTitle(title);
    setMinimumWidth(420);

    symbolEdit = new QLineEdit(this);
    symbolEdit->setPlaceholderText(translate(QStringLiteral("ES / NQZ5 / AAPL")));
    symbolEdit->setMaxLength(12);
    sideCombo = new QComboBox(this);
    sideCombo->addItems({QStringLiteral("LONG"), QStringLiteral("SHORT")});
    qtySpin = new QSpinBox(this);
    // The lower bound of 1 means submit needs no quantity check of its own; the direction comes
    // from the side box, not from a negative quantity.
    qtySpin->setRange(1, kManualMaxQty);
    qtySpin->setValue(1);
    entryPriceSpin = manualPriceBox(this);
    entryTimeEdit = manualTimeEdit(this);
    stillOpenCheck = new QCheckBox(QString::fromUtf8("still open — no exit yet"), this);
    exitPriceSpin = manualPriceBox(this);
    exitTimeEdit = manualTimeEdit(this);
    feesSpin = new QDoubleSpinBox(this);
    feesSpin->setRange(0.0, kManualMaxFees);
    feesSpin->setDecimals(2);
    feesSpin->setPrefix(QStringLiteral("$ "));
    stopSpin = manualPriceBox(this);
    // Qt shows the special text while the box is at its minimum, here 0. Zero therefore reads as
    // "none", and the code below treats a stop or target of 0 as not given.
    stopSpin->setSpecialValueText(QStringLiteral("none"));
    targetSpin = manualPriceBox(this);
    targetSpin->setSpecialValueText(QStringLiteral("none"));
    accountEdit = new QLineEdit(QString::fromLatin1(kDefaultAccount), this);
    accountEdit->setMaxLength(16);
    previewLabel = new QLabel(this);
    // Rich text because the preview is built from coloured spans; typed parts are escaped before
    // they get here.
    previewLabel->setTextFormat(Qt::RichText);
    previewLabel->setWordWrap(true);
    errorLabel = new QLabel(this);
    errorLabel->setWordWrap(true);
    // Typed texts only; never read as markup.
    errorLabel->setTextFormat(Qt::PlainText);
    errorLabel->setStyleSheet(QStringLiteral("color:%1").arg(uiPalette().negative.name()));
    errorLabel->hide();

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("SYMBOL"), symbolEdit);
    auto* sideRow = new QHBoxLayout;
    sideRow->addWidget(sideCombo, 1);
    sideRow->addWidget(new QLabel(QStringLiteral("QTY"), this));
    sideRow->addWidget(qtySpin, 1);
    form->addRow(QStringLiteral("SIDE"), sideRow);
    form->addRow(QStringLiteral("ENTRY PRICE"), entryPriceSpin);
    form->addRow(QStringLiteral("ENTRY TIME"), entryTimeEdit);
    form->addRow(QString(), stillOpenCheck);
    form->addRow(QStringLiteral("EXIT PRICE"), exitPriceSpin);
    form->addRow(QStringLiteral("EXIT TIME"), exitTimeEdit);
    form->addRow(QStringLiteral("FEES (TOTAL)"), feesSpin);
    form->addRow(QString::fromUtf8("STOP (→ R)"), stopSpin);
    form->addRow(QStringLiteral("TARGET"), targetSpin);
    form->addRow(QStringLiteral("ACCOUNT"), accountEdit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(title);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(previewLabel);
    layout->addWidget(errorLabel);
    layout->addWidget(buttons);

    // Connected after the widgets have their starting values, so building the form does not run
    // the slots. The two time fields are left out, as no figure in the preview depends on them.
    connect(symbolEdit, &QLineEdit::textChanged, this, &AddTradeDialog::onSymbolChanged);
    connect(stillOpenCheck, &QCheckBox::toggled, this, &AddTradeDialog::onStillOpenToggled);
    connect(sideCombo, &QComboBox::currentIndexChanged, this, &AddTradeDialog::updatePreview);
    connect(qtySpin, &QSpinBox::valueChanged, this, &AddTradeDialog::updatePreview);
    connect(accountEdit, &QLineEdit::textChanged, this, &AddTradeDialog::updatePreview);
    for (QDoubleSpinBox* box : std::initializer_list<QDoubleSpinBox*>{entryPriceSpin, exitPriceSpin, feesSpin, stopSpin, targetSpin})
        connect(box, &QDoubleSpinBox::valueChanged, this, &AddTradeDialog::updatePreview);
    connect(buttons, &QDialogButtonBox::accepted, this, &AddTradeDialog::onSubmit);
    connect(buttons, &QDialogButtonBox::rejected, this, &AddTradeDialog::reject);

    // No signal has fired yet, so this call puts the first hint into the empty preview label.
    updatePreview();
}

AddTradeDialog::~AddTradeDialog() = default;

QString AddTradeDialog::normalizedSymbol() const
{
    // Trimmed and in upper case, so " es " and "ES" are one symbol for the preview, the open-trade
    // lookup and the booking.
    return symbolEdit->text().trimmed().toUpper();
}

// A blank account becomes MANUAL, so a fill is not booked without a label. Upper case also means
// that "import" typed in small letters meets the reserved-name check in onSubmit.
QString AddTradeDialog::normalizedAccount() const
{
    const QString account = accountEdit->text().trimmed().toUpper();
    return account.isEmpty() ? QString::fromLatin1(kDefaultAccount) : account;
}

void AddTradeDialog::onSymbolChanged()
{
    // The four price boxes follow the symbol together, so entry, exit, stop and target are typed
    // in the same instrument's terms. Fees are money and stay out of it.
    for (InstrumentPriceBox* box : {entryPriceSpin, exitPriceSpin, stopSpin, targetSpin})
        box->setInstrument(symbolEdit->text().trimmed());
    updatePreview();
}

// The exit fields are disabled but keep their values, so unticking the box brings back what was
// typed. Preview and submit must therefore test the checkbox, not whether an exit price is
// present.
void AddTradeDialog::onStillOpenToggled(bool stillOpen)
{
    exitPriceSpin->setEnabled(!stillOpen);
    exitTimeEdit->setEnabled(!stillOpen);
    updatePreview();
}

void AddTradeDialog::updatePreview()
{
    // A refusal describes the values at the time of the submit, so it is taken down as soon as one
    // of the connected fields changes.
    errorLabel->hide();
    const UiPalette& palette = uiPalette();
    const QString symbol = normalizedSymbol();
    const double entry = entryPriceSpin->value();
    if (symbol.isEmpty() || entry <= 0.0) {
        previewLabel->setText(
            translate(QString::fromUtf8("<span style=\"color:%1\">enter a symbol and entry price…</span>"))
                .arg(palette.textDim.name()));
        return;
    }
    const double pointValue = pointValueFor(symbol);
    // Index 0 is LONG, by the order in which the constructor adds the items. The sign turns a
    // price fall into a gain for a short: entry 100, exit 97 gives -3 × -1 = 3 points.
    const int sign = sideCombo->currentIndex() == 0 ? 1 : -1;
    const int qty = qtySpin->value();
    const double stop = stopSpin->value();
    // Typed texts go into markup: escaped.
    const QString shownSymbol = symbol.toHtmlEscaped();

    QStringList spans;
    spans << manualSpan(palette.textMuted,
                        translate(QString::fromUtf8("%1 ×$%2/pt")).arg(shownSymbol, QString::number(pointValue, 'g', 10)));
    const double exit = exitPriceSpin->value();
    if (!stillOpenCheck->isChecked() && exit > 0.0) {
        // Points times quantity times point value, less the total fees. Long 2 from 100 to 103 at
        // $50 a point with $10 fees: 3 × 1 × 2 × 50 - 10 = 290.
        const double net = (exit - entry) * sign * qty * pointValue - feesSpin->value();
        const QColor netColour = net > 0.0 ? palette.positive : net < 0.0 ? palette.negative : palette.textPrimary;
        // The money net, not a net greek: its own keyed row.
        spans << translateKeyed(QStringLiteral("net %1"), QStringLiteral("net %1 (money)"))
                     .arg(manualSpan(netColour, formatSignedDollars(net)));
        // R is the net after fees over the money lost at the stop, before fees. With the 290 above
        // and a stop at 99, risk is 1 × 2 × 50 = 100 and the preview shows 2.90R.
        if (stop > 0.0 && std::abs(entry - stop) > kManualMinRiskDistance) {
            const double risk = std::abs(entry - stop) * qty * pointValue;
            spans << manualSpan(palette.textMuted, translate(QString::fromUtf8("risk $%1 · %2R"))
                                                       .arg(QString::number(risk, 'f', 2),
                                                            QString::number(net / risk, 'f', 2)));
        }
    } else if (stop > 0.0) {
        const double risk = std::abs(entry - stop) * qty * pointValue;
        spans << manualSpan(palette.textMuted,
                            translate(QStringLiteral("risk $%1 (R tracks live)")).arg(QString::number(risk, 'f', 2)));
    }

    // Looks up the same symbol and account that submit would book to, open trades included, so the
    // notice names the trade these fills would join.
    TradeFilter filter;
    filter.symbol = symbol;
    filter.account = normalizedAccount();
    filter.includeOpen = true;
    const QList<JournalTrade> matching = TradeStore::instance().trades(filter);
    // A closeMs below 1 marks a trade with no close. Just the first match is read, so the notice
    // depends on the order in which the store lists trades.
    if (!matching.isEmpty() && matching.first().closeMs < 1) {
        spans << manualSpan(palette.accent,
                            translate(QString::fromUtf8("⚠ an OPEN %1 trade exists on %2 — these fills merge into it"))
                                .arg(shownSymbol, filter.account.toHtmlEscaped()));
    }
    previewLabel->setText(spans.join(QString::fromUtf8(kManualSpanJoin)));
}

// The refusal comes after the dialog's texts were translated on show: translated here.
void AddTradeDialog::refuse(const QString& message)
{
    // Translated from the whole message, so callers pass the untranslated sentence and must not
    // translate it first.
    errorLabel->setText(translate(message));
    errorLabel->show();
}

// Checks run from the cheapest to the store's own, and each one returns before anything is
// written. The first problem found is the one shown, so a form with several faults reports them
// one submit at a time.
void AddTradeDialog::onSubmit()
{
    const QString symbol = normalizedSymbol();
    const QString account = normalizedAccount();
    const bool stillOpen = stillOpenCheck->isChecked();
    if (symbol.isEmpty())
        return refuse(QStringLiteral("symbol is required"));
    if (entryPriceSpin->value() <= 0.0)
        return refuse(QStringLiteral("entry price must be > 0"));
    // Exit fields count for nothing while the trade is still open, whatever they hold.
    if (!stillOpen) {
        if (exitPriceSpin->value() <= 0.0)
            return refuse(QStringLiteral("exit price must be > 0 (or tick \"still open\")"));
        // Equal times pass, so a round trip within the same second can be entered.
        if (exitTimeEdit->dateTime() < entryTimeEdit->dateTime())
            return refuse(QStringLiteral("exit time is before entry time"));
    }
    if (account == QLatin1String(kReservedAccount))
        return refuse(QString::fromUtf8(
            "account IMPORT is reserved for the CSV importer — pick another label (e.g. MANUAL)"));

    TradeStore& store = TradeStore::instance();
    const bool isLong = sideCombo->currentIndex() == 0;
    const QString entrySide = isLong ? QStringLiteral("BUY") : QStringLiteral("SELL");
    const QString exitSide = isLong ? QStringLiteral("SELL") : QStringLiteral("BUY");
    const int qty = qtySpin->value();
    // Made before the store is asked, so that acceptsFill judges the same keys that recordFill
    // later books.
    const QString entryKey = manualFillKey();
    const QString exitKey = manualFillKey();
    // Side, price, fee and key differ between the two fills; symbol and quantity are shared, so
    // the exit closes exactly what the entry opened.
    const auto accepts = [&](const QString& side, double price, double fee, const QString& key) {
        return store.acceptsFill(symbol, side, qty, price, fee, 0.0, QString(), key);
    };
    // Asked before the plan or a fill is written, with the checks the bookings make: a
    // refused trade leaves no plan waiting for the next fill of the key, and no entry
    // without its exit.
    if (!accepts(entrySide, entryPriceSpin->value(), feesSpin->value(), entryKey)
        || (!stillOpen && !accepts(exitSide, exitPriceSpin->value(), 0.0, exitKey)))
        return refuse(QString::fromUtf8(kManualJournalRefused));

    const double stop = stopSpin->value();
    const double target = targetSpin->value();
    // Written before the entry because a plan waits for the next fill of its key. Either value
    // alone is enough; the other goes along as 0, the form's "none".
    if (stop > 0.0 || target > 0.0)
        store.setPlannedStopTarget(symbol, stop, target, account, QString());
    // The whole fee goes on the entry and the exit is booked with 0, so the total typed in the
    // form is counted once.
    store.recordFill(symbol, entrySide, qty, entryPriceSpin->value(), feesSpin->value(), QString(), 0.0, account,
                     entryTimeEdit->dateTime().toMSecsSinceEpoch(), QString(), entryKey, 0, QString());
    // The exit follows the entry: booked the other way round, the closing side would reach the
    // store with no entry of this trade before it.
    if (!stillOpen) {
        store.recordFill(symbol, exitSide, qty, exitPriceSpin->value(), 0.0, QString(), 0.0, account,
                         exitTimeEdit->dateTime().toMSecsSinceEpoch(), QString(), exitKey, 0, QString());
    }
    accept();
}

} // namespace veltrane
