/*
 * Builds the form for creating or editing a price alert and turns its fields back into a rule. The
 * constructor takes either an existing entry or a starting symbol and threshold, and copies what
 * the form does not show into the carried members. Edits to the symbol refit the threshold box as
 * the user types. After the dialog is accepted, toEntry joins the widgets' current contents with
 * the carried members.
 */
#include "alerts/AddAlertDialog.h"

#include "marketdata/InstrumentPriceBox.h"
#include "ui/Translate.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUuid>
#include <QVBoxLayout>


namespace veltrane {
namespace {

constexpr int kAddAlertMinWidth = 360;
constexpr int kAddAlertSymbolMax = 16;
constexpr int kAddAlertNoteMax = 120;
constexpr double kAddAlertThresholdMax = 1e9;
// One day in seconds: 24 * 60 * 60.
constexpr int kAddAlertRearmMaxSecs = 86400;

const char kAddAlertBasisText[] = "last price — checked on every trade";
const char kAddAlertBasisTip[] =
    "Evaluated on every live print, and once a second against the last known price when no print has arrived. "
    "Indicator alerts (which DO read bars) are built with \"+ Conditional…\" and choose a timeframe there.";
const char kAddAlertRearmTip[] =
    "0 = one-shot: stays FIRED until you reset it.\nN = re-arm automatically N seconds after firing.";

} // namespace

// Reads `editing` only while constructing and keeps no pointer to it, so the entry need not
// outlive this call.
AddAlertDialog::AddAlertDialog(QWidget* parent, const AlertEntry* editing, const QString& symbol, double threshold)
    : QDialog(parent)
{
    setWindowTitle(translate(editing ? QStringLiteral("Edit Alert") : QStringLiteral("New Alert")));
    setMinimumWidth(kAddAlertMinWidth);

    auto* form = new QFormLayout;
    symbolEdit = new QLineEdit(editing ? editing->symbol : symbol, this);
    symbolEdit->setObjectName(QStringLiteral("alertSymbol"));
    // Also cuts a longer symbol that is already in the field, so an edited entry shows at most 16
    // characters.
    symbolEdit->setMaxLength(kAddAlertSymbolMax);
    symbolEdit->setPlaceholderText(translate(QStringLiteral("ES, NQ, AAPL, ...")));
    form->addRow(QStringLiteral("Symbol:"), symbolEdit);

    conditionBox = new QComboBox(this);
    conditionBox->setObjectName(QStringLiteral("alertCondition"));
    // Each op code is stored as item data for toEntry, and adding them in order from 0 makes the
    // row index equal the code.
    for (int op = 0; op < 4; ++op)
        conditionBox->addItem(alertOpSymbol(op), op);
    // An op outside 0..3 leaves the first item, op 0, selected.
    if (editing && editing->op >= 0 && editing->op < conditionBox->count())
        conditionBox->setCurrentIndex(editing->op);
    form->addRow(QStringLiteral("Condition:"), conditionBox);

    thresholdBox = new InstrumentPriceBox(this);
    thresholdBox->setObjectName(QStringLiteral("alertThreshold"));
    thresholdBox->setRange(0.0, kAddAlertThresholdMax);
    // Called by hand because the symbol was set before textChanged is connected. It must come
    // before the price is set, so that the price meets the right instrument.
    fitThresholdToSymbol();
    // An edited rule is never rounded while its threshold stays as it was; a typed one is snapped.
    if (editing)
        thresholdBox->keepPrice(editing->threshold);
    else
        thresholdBox->setValue(threshold);
    form->addRow(QStringLiteral("Threshold:"), thresholdBox);
    connect(symbolEdit, &QLineEdit::textChanged, this, &AddAlertDialog::fitThresholdToSymbol);

    auto* basis = new QLabel(QString::fromUtf8(kAddAlertBasisText), this);
    basis->setToolTip(translate(QString::fromUtf8(kAddAlertBasisTip)));
    form->addRow(QStringLiteral("Basis:"), basis);

    rearmBox = new QSpinBox(this);
    rearmBox->setObjectName(QStringLiteral("alertRearm"));
    // The range must precede setValue, which clamps to it: a saved delay of 100000 s would show as
    // 86400. The minimum, 0, is the value displayed as the special text.
    rearmBox->setRange(0, kAddAlertRearmMaxSecs);
    rearmBox->setSuffix(QStringLiteral(" s"));
    rearmBox->setSpecialValueText(translate(QStringLiteral("off — fire once")));
    rearmBox->setToolTip(QString::fromUtf8(kAddAlertRearmTip));
    rearmBox->setValue(editing ? editing->cooldown_secs : 0);
    form->addRow(QStringLiteral("Re-arm after:"), rearmBox);

    noteEdit = new QLineEdit(editing ? editing->note : QString(), this);
    noteEdit->setObjectName(QStringLiteral("alertNote"));
    noteEdit->setMaxLength(kAddAlertNoteMax);
    noteEdit->setPlaceholderText(translate(QStringLiteral("Optional — context for your future self")));
    form->addRow(QStringLiteral("Note:"), noteEdit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Ok)->setText(editing ? QStringLiteral("Save") : QStringLiteral("Create"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // For a new alert the members keep their header defaults: armed, not fired, no id and no
    // creation time.
    if (editing) {
        carriedId = editing->id;
        carriedArmed = editing->armed;
        carriedFired = editing->fired;
        carriedCreated = editing->created;
        carriedNextEligibleMs = editing->next_eligible_ms;
        carriedTimeframe = editing->timeframe.isEmpty() ? QStringLiteral("1D") : editing->timeframe;
    }

    // With the text selected, the first key typed replaces the whole threshold.
    thresholdBox->setFocus();
    thresholdBox->selectAll();
}

// Normalises the symbol exactly as toEntry does, so " es " is priced as the ES that will be
// stored.
void AddAlertDialog::fitThresholdToSymbol()
{
    thresholdBox->setInstrument(symbolEdit->text().trimmed().toUpper());
}

// Stores nothing back, so a caller that needs one stable id for a new alert should call this once
// and keep the result.
AlertEntry AddAlertDialog::toEntry() const
{
    AlertEntry entry;
    entry.id = carriedId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : carriedId;
    entry.symbol = symbolEdit->text().trimmed().toUpper();
    entry.op = conditionBox->currentData().toInt();
    entry.threshold = thresholdBox->price();
    entry.armed = carriedArmed;
    entry.fired = carriedFired;
    // Without a valid carried time, the creation time is the moment of this call, not the moment
    // the dialog opened.
    entry.created = carriedCreated.isValid() ? carriedCreated : QDateTime::currentDateTimeUtc();
    entry.note = noteEdit->text().trimmed();
    entry.cooldown_secs = rearmBox->value();
    entry.next_eligible_ms = carriedNextEligibleMs;
    entry.timeframe = carriedTimeframe;
    return entry;
}

} // namespace veltrane
