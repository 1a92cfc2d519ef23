/*
 * Builds and edits one alert rule as a stack of condition rows. While an existing entry loads, its
 * identity and firing state go into the carried fields and its visible parts into the widgets. A
 * change to the symbol, the timeframe, a row's field or the number of rows runs
 * refreshTimeframeAvailability(), which sets the timeframe box and hint and then lets
 * refreshValidity() switch OK on or off. accept() reads the widgets back into `working`, which
 * entry() hands out. The catalogue is read once per dialog, so its rows offer the same studies in
 * the same order.
 */
#include "panels/duzatools/ConditionalAlertDialog.h"

#include "alerts/IndicatorAlerts.h"
#include "marketdata/InstrumentPriceBox.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QUuid>
#include <QVBoxLayout>

namespace veltrane {
namespace {

constexpr int kConditionalSymbolMax = 8;
constexpr int kConditionalRearmMaxSecs = 86400;
constexpr double kConditionalValueLimit = 1e9;
constexpr char kDailyTimeframe[] = "1D";
// Item data of a field that names a study no longer registered: never saved as anything else.
constexpr char kUnavailableStudy[] = "unavailable";

constexpr char kIntroText[] =
    "Compose a multi-condition alert. The rule fires when all evaluated conditions reach the goal state.";
constexpr char kConditionalRearmTip[] =
    "0 = one-shot: stays FIRED until you reset it.\nN = re-arm automatically N seconds after firing.";
constexpr char kConditionalTimeframeTip[] =
    "Which bar series the indicator conditions are computed over. An alert is never evaluated against a different "
    "timeframe's bars than the one named here.";
constexpr char kConditionalFieldTip[] =
    "Field to test: Price, or any indicator study's output — read live from the same study the chart computes.";
constexpr char kNotePlaceholder[] = "Optional: free-text note (e.g. 'VAH break short')";
constexpr char kPriceOnlyHint[] =
    "Price-only rule: compared against the last trade price on every print. No bar timeframe applies.";
constexpr char kIndicatorHint[] =
    "Indicator conditions are computed on %1 bars. The alert does not evaluate at all until that series has loaded.";
// Holds an em dash, so it has to be read with fromUtf8; fromLatin1 would turn the dash into three
// stray characters.
constexpr char kDailyOnlyHint[] = "%1 has no per-symbol intraday series — its bare ticker resolves to a different "
                                  "instrument on the chart route, so only %2 can be evaluated honestly.";
constexpr char kSymbolRequired[] = "Symbol required";
constexpr char kStudyNotAvailable[] = "study not available";

// Both %1 marks take the muted text colour from a single arg() call. A new percent sign followed
// by a digit would be read as another placeholder.
constexpr char kDialogStyle[] =
    "QDialog { background:#0E1014; color:#D8DCE2; }"
    "QLabel { color:#D8DCE2; }"
    "QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox { background:#1A1E25; color:#D8DCE2; border:1px solid #2A2F36; "
    "padding:3px 6px; }"
    "QPushButton { background:#1e1e25; color:#E8ECF2; border:none; padding:5px 12px; }"
    "QPushButton:hover { background:#2a2a33; }"
    "QPushButton#danger { background:#4A2A2A; }"
    "QPushButton#danger:hover { background:#a83232; }"
    "QFrame#sep { background:#26262e; max-height:1px; }"
    "QLabel#hint { color:%1; font-size:9.5pt; }"
    "QLabel#sectionhead { color:%1; font-size:9.5pt; font-weight:bold; }";

// The study type a fixed-indicator kind loads as.
const char* fixedIndicatorStudy(int kind)
{
    // A null result is how loadCondition() tells that a condition's field is not one of these
    // fixed kinds. A kind added here needs its name in fixedIndicatorName() too, or an unavailable
    // one is listed just as "study".
    switch (kind) {
    case AlertCondition::Rsi14:
        return "rsi";
    case AlertCondition::Vwap5:
        return "vwap";
    case AlertCondition::Volume:
        return "volume";
    default:
        return nullptr;
    }
}

const char* fixedIndicatorName(int kind)
{
    switch (kind) {
    case AlertCondition::Rsi14:
        return "RSI(14)";
    case AlertCondition::Vwap5:
        return "VWAP(5)";
    case AlertCondition::Volume:
        return "Volume";
    default:
        return "study";
    }
}

// Greys out one entry without removing it, so the indexes stay the same. The flag only stops the
// user from picking the entry; setCurrentIndex() can still select it. A box whose model is not a
// QStandardItemModel is left as it is.
void setTimeframeItemEnabled(QComboBox* box, int index, bool enabled)
{
    if (auto* model = qobject_cast<QStandardItemModel*>(box->model()))
        model->item(index)->setEnabled(enabled);
}

bool onUnavailableStudy(const QComboBox* field)
{
    // Price has no item data and a catalogue entry holds a two-part list, so both give an empty
    // string here and do not match the marker.
    return field->currentData().toString() == QLatin1String(kUnavailableStudy);
}

} // namespace

// `editing` is read only while the constructor runs; what has to survive is copied. The catalogue
// is filled in the initialiser list because addRow() below already needs it to build the first
// field box.
ConditionalAlertDialog::ConditionalAlertDialog(QWidget* parent, const AlertEntry* editing)
    : QDialog(parent), catalogue(alertableStudyOutputs())
{
    setWindowTitle(translate(editing ? QStringLiteral("Edit Conditional Alert") : QStringLiteral("New Conditional Alert")));
    setMinimumWidth(560);
    setStyleSheet(QString::fromLatin1(kDialogStyle).arg(uiPalette().textMuted.name()));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(14, 12, 14, 12);

    auto* intro = new QLabel(QString::fromLatin1(kIntroText), this);
    intro->setObjectName(QStringLiteral("hint"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* sep = new QFrame(this);
    sep->setObjectName(QStringLiteral("sep"));
    sep->setFrameShape(QFrame::HLine);
    layout->addWidget(sep);

    auto* form = new QFormLayout;
    symbolEdit = new QLineEdit(QStringLiteral("ES"), this);
    symbolEdit->setObjectName(QStringLiteral("conditionalSymbol"));
    symbolEdit->setMaxLength(kConditionalSymbolMax);
    form->addRow(QStringLiteral("Symbol"), symbolEdit);
    timeframeBox = new QComboBox(this);
    timeframeBox->setObjectName(QStringLiteral("conditionalTimeframe"));
    timeframeBox->addItems(alertTimeframes());
    timeframeBox->setToolTip(translate(QString::fromUtf8(kConditionalTimeframeTip)));
    timeframeBox->setCurrentText(QLatin1String(kDailyTimeframe));
    form->addRow(QStringLiteral("Timeframe"), timeframeBox);
    hintLabel = new QLabel(this);
    hintLabel->setObjectName(QStringLiteral("hint"));
    hintLabel->setWordWrap(true);
    form->addRow(QString(), hintLabel);
    noteEdit = new QLineEdit(this);
    noteEdit->setObjectName(QStringLiteral("conditionalNote"));
    noteEdit->setPlaceholderText(translate(QString::fromLatin1(kNotePlaceholder)));
    form->addRow(QStringLiteral("Note"), noteEdit);
    rearmBox = new QSpinBox(this);
    rearmBox->setObjectName(QStringLiteral("conditionalRearm"));
    rearmBox->setRange(0, kConditionalRearmMaxSecs);
    rearmBox->setSuffix(QStringLiteral(" s"));
    // Shown in place of "0 s", since 0 is the minimum of the range; 30 shows as "30 s".
    rearmBox->setSpecialValueText(QStringLiteral("off — fire once"));
    rearmBox->setToolTip(translate(QString::fromUtf8(kConditionalRearmTip)));
    form->addRow(QStringLiteral("Re-arm after"), rearmBox);
    layout->addLayout(form);

    auto* section = new QLabel(QStringLiteral("CONDITIONS"), this);
    section->setObjectName(QStringLiteral("sectionhead"));
    layout->addWidget(section);
    rowsLayout = new QVBoxLayout;
    rowsLayout->setSpacing(6);
    layout->addLayout(rowsLayout);

    auto* rowButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("+ Add condition"), this);
    add->setObjectName(QStringLiteral("addCondition"));
    auto* remove = new QPushButton(QStringLiteral("− Remove last"), this);
    remove->setObjectName(QStringLiteral("danger"));
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch(1);
    layout->addLayout(rowButtons);

    validationLabel = new QLabel(this);
    validationLabel->setObjectName(QStringLiteral("validation"));
    validationLabel->setStyleSheet(QStringLiteral("color:#EF4444;"));
    validationLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(validationLabel);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    if (editing)
        okButton->setText(translate(QStringLiteral("Save")));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &ConditionalAlertDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &ConditionalAlertDialog::addRow);
    connect(remove, &QPushButton::clicked, this, &ConditionalAlertDialog::removeLastRow);
    connect(symbolEdit, &QLineEdit::textChanged, this, &ConditionalAlertDialog::refreshTimeframeAvailability);
    connect(timeframeBox, &QComboBox::currentIndexChanged, this,
            &ConditionalAlertDialog::refreshTimeframeAvailability);

    // Comes after all the widgets are made, because addRow() reads the symbol and refreshes the
    // hint, the validation label and the OK button. It also gives the dialog the one row that
    // removeLastRow() will not take away.
    addRow();
    if (editing) {
        // These five values have no widget. accept() writes them back unchanged, so an edit keeps
        // the rule's id, its armed and fired state, its creation time and its next eligible time.
        carriedId = editing->id;
        carriedArmed = editing->armed;
        carriedFired = editing->fired;
        carriedCreated = editing->created;
        carriedNextEligibleMs = editing->next_eligible_ms;
        symbolEdit->setText(editing->symbol);
        noteEdit->setText(editing->note);
        rearmBox->setValue(editing->cooldown_secs);
        // Row 0 already exists, so three saved conditions call addRow() twice. addRow() does
        // nothing once kMaxRows is reached, and the second size check then ends the loop before
        // rows[i] could run past the end.
        for (size_t i = 0; i < editing->conditions.size(); ++i) {
            if (i >= rows.size())
                addRow();
            if (i >= rows.size())
                break;
            loadCondition(rows[i], editing->conditions[i]);
        }
        // A timeframe that is not in the list falls back to "1D" explicitly; setCurrentText() on a
        // box that is not editable ignores unknown text and would leave the earlier choice
        // standing.
        const bool known = alertTimeframes().contains(editing->timeframe);
        timeframeBox->setCurrentText(known ? editing->timeframe : QString::fromLatin1(kDailyTimeframe));
    }
    // Needed even after the calls above, since setting a box to the value it already has sends no
    // signal.
    refreshTimeframeAvailability();
}

// Makes the widgets for one row but does not store them: addRow() puts the result into `rows` and
// the layout. The children belong to row.widget, so deleting that one widget removes the whole
// row.
ConditionalAlertDialog::ConditionRow ConditionalAlertDialog::buildRow(int position)
{
    ConditionRow row;
    row.widget = new QWidget(this);
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    row.joiner = new QComboBox(row.widget);
    row.joiner->setObjectName(QStringLiteral("conditionalJoiner"));
    row.joiner->addItems({QStringLiteral("AND"), QStringLiteral("OR")});
    row.joiner->setFixedWidth(72);
    // The first condition has nothing before it to join, so its joiner is hidden. The box still
    // exists, and accept() reads it like the others.
    if (position == 0) {
        row.joiner->setEnabled(false);
        row.joiner->hide();
    }
    row.field = new QComboBox(row.widget);
    row.field->setObjectName(QStringLiteral("conditionalField"));
    row.field->setMaxVisibleItems(24);
    row.field->setToolTip(translate(QString::fromUtf8(kConditionalFieldTip)));
    // Price must stay at index 0 and without item data: isPriceRow() knows it by the missing data,
    // and the searches in loadCondition() start at index 1. Catalogue entry 0 therefore sits at
    // index 1.
    row.field->addItem(QStringLiteral("Price"));
    for (const AlertableStudyOutput& output : catalogue)
        row.field->addItem(output.label, QVariantList{output.typeId, output.outputIndex});
    row.op = new QComboBox(row.widget);
    row.op->setObjectName(QStringLiteral("conditionalOp"));
    row.op->addItems({QStringLiteral(">="), QStringLiteral("<=")});
    // Both editors are made for each row and showValueKind() shows one of them, so changing the
    // field back and forth keeps what was typed in each.
    row.value = new QDoubleSpinBox(row.widget);
    row.value->setObjectName(QStringLiteral("conditionalValue"));
    row.value->setRange(-kConditionalValueLimit, kConditionalValueLimit);
    row.value->setDecimals(4);
    row.value->setValue(0);
    // A price is compared with prints, so it is entered on the symbol's tick.
    row.price = new InstrumentPriceBox(symbolEdit->text().trimmed().toUpper(), 0.0, -kConditionalValueLimit, kConditionalValueLimit,
                                       row.widget);
    row.price->setObjectName(QStringLiteral("conditionalPrice"));
    line->addWidget(row.joiner);
    line->addWidget(row.field, 1);
    line->addWidget(row.op);
    line->addWidget(row.value);
    line->addWidget(row.price);
    showValueKind(row);
    // The row is captured by value. It holds only pointers, so the copy stays good when `rows`
    // grows and moves its elements; a reference to the local `row` would dangle after the return.
    connect(row.field, &QComboBox::currentIndexChanged, this, [this, row] { showValueKind(row); });
    connect(row.field, &QComboBox::currentIndexChanged, this, &ConditionalAlertDialog::refreshTimeframeAvailability);
    // The price box is the context object, so Qt drops this connection when the row is deleted.
    // Without it the symbol field, which outlives the row, would go on calling a destroyed box.
    connect(symbolEdit, &QLineEdit::textChanged, row.price,
            [price = row.price](const QString& symbol) { price->setInstrument(symbol.trimmed().toUpper()); });
    return row;
}

// A study that has left the catalogue carries marker data, so it counts as a study row here and
// shows the plain number box.
bool ConditionalAlertDialog::isPriceRow(const ConditionRow& row)
{
    return !row.field->currentData().isValid();
}

void ConditionalAlertDialog::showValueKind(const ConditionRow& row)
{
    const bool price = isPriceRow(row);
    row.price->setVisible(price);
    row.value->setVisible(!price);
}

// The new row goes into `rows` before the refresh, because the refresh decides from that list. At
// kMaxRows the call has no effect.
void ConditionalAlertDialog::addRow()
{
    if (rows.size() >= size_t(kMaxRows))
        return;
    const ConditionRow row = buildRow(int(rows.size()));
    rows.push_back(row);
    rowsLayout->addWidget(row.widget);
    refreshTimeframeAvailability();
}

void ConditionalAlertDialog::removeLastRow()
{
    if (rows.size() <= 1)
        return;
    // The widget is destroyed later by the event loop, while the row leaves the list at once, so
    // the refresh no longer counts it. Removing the only row with an unavailable study enables OK
    // again, provided a symbol is given.
    rows.back().widget->deleteLater();
    rows.pop_back();
    refreshTimeframeAvailability();
}

// Expects a row fresh from buildRow(). It fills the operator, joiner and number first and then
// looks for the field, ending in one of three ways: a catalogue entry, Price, or an added entry
// that blocks OK.
void ConditionalAlertDialog::loadCondition(const ConditionRow& row, const AlertCondition& condition)
{
    row.joiner->setCurrentIndex(condition.comb == AlertCondition::Or ? 1 : 0);
    row.op->setCurrentIndex(condition.op == AlertEntry::Below ? 1 : 0);
    // The number goes into both editors, so it is there whichever one the field choice below makes
    // visible.
    row.value->setValue(condition.value);
    // A saved price is never rounded while the trader leaves it as it was.
    row.price->keepPrice(condition.value);
    int found = -1;
    bool studyKind = false;
    // A study matches only when both its type and its output index agree; a different output of
    // the same study is not accepted in its place.
    if (condition.field == AlertCondition::Study) {
        studyKind = true;
        for (int i = 1; i < row.field->count() && found < 0; ++i) {
            const QVariantList data = row.field->itemData(i).toList();
            if (data.size() == 2 && data[0].toString() == condition.studyTypeId
                && data[1].toInt() == condition.studyOutput)
                found = i;
        }
    } else if (const char* typeId = fixedIndicatorStudy(condition.field)) {
        // A fixed kind stores no output index, so the first catalogue entry of its type is taken.
        // Once accepted, the condition is saved as a Study with that type and output, no longer as
        // the fixed kind.
        studyKind = true;
        for (int i = 1; i < row.field->count() && found < 0; ++i) {
            const QVariantList data = row.field->itemData(i).toList();
            if (data.size() == 2 && data[0].toString() == QLatin1String(typeId))
                found = i;
        }
    }
    if (found >= 0) {
        row.field->setCurrentIndex(found);
        return;
    }
    if (!studyKind) {
        row.field->setCurrentIndex(0);
        return;
    }
    // A study that has left the catalogue is never turned into a price test: it stays named,
    // and OK waits until the user picks a field.
    const QString name = condition.field == AlertCondition::Study && !condition.studyLabel.isEmpty()
                             ? condition.studyLabel
                             : QString::fromLatin1(fixedIndicatorName(condition.field));
    row.field->addItem(QStringLiteral("%1 — %2").arg(name, translate(QString::fromLatin1(kStudyNotAvailable))),
                       QString::fromLatin1(kUnavailableStudy));
    row.field->setCurrentIndex(row.field->count() - 1);
}

void ConditionalAlertDialog::refreshTimeframeAvailability()
{
    // Item data means a study, so a single study row is enough to make the timeframe matter. An
    // unavailable study counts as well.
    const bool indicatorRule = std::any_of(rows.begin(), rows.end(),
                                           [](const ConditionRow& row) { return row.field->currentData().isValid(); });
    const QString symbol = symbolEdit->text().trimmed().toUpper();
    // An empty symbol counts as intraday, so clearing the field to type another one does not push
    // the timeframe to "1D".
    const bool intraday = symbol.isEmpty() || isIntradaySymbol(symbol);
    // This function is itself connected to the box's index change, so without the blocker the
    // setCurrentIndex() below would call it again from inside.
    const QSignalBlocker blocker(timeframeBox);
    if (!indicatorRule) {
        // The box keeps its last choice while disabled. accept() checks the enabled state and
        // saves "1D" for a price-only rule, whatever the box shows.
        timeframeBox->setEnabled(false);
        hintLabel->setText(translate(QString::fromLatin1(kPriceOnlyHint)));
    } else if (intraday) {
        timeframeBox->setEnabled(true);
        for (int i = 0; i < timeframeBox->count(); ++i)
            setTimeframeItemEnabled(timeframeBox, i, true);
        hintLabel->setText(translate(QString::fromLatin1(kIndicatorHint)).arg(timeframeBox->currentText()));
    } else {
        timeframeBox->setEnabled(true);
        const int daily = timeframeBox->findText(QLatin1String(kDailyTimeframe));
        for (int i = 0; i < timeframeBox->count(); ++i)
            setTimeframeItemEnabled(timeframeBox, i, i == daily);
        // The earlier choice is not remembered: going back to an intraday symbol enables the other
        // entries but leaves "1D" selected.
        timeframeBox->setCurrentIndex(daily);
        hintLabel->setText(
            translate(QString::fromUtf8(kDailyOnlyHint)).arg(symbol, QString::fromLatin1(kDailyTimeframe)));
    }
    refreshValidity();
}

// Gives the first reason only, the symbol before the rows. For a row, the entry's own text is the
// message, as it already names the study and says that it is not available.
QString ConditionalAlertDialog::refusal() const
{
    if (symbolEdit->text().trimmed().isEmpty())
        return translate(QString::fromLatin1(kSymbolRequired));
    for (const ConditionRow& row : rows) {
        if (onUnavailableStudy(row.field))
            return row.field->currentText();
    }
    return {};
}

void ConditionalAlertDialog::refreshValidity()
{
    const QString why = refusal();
    validationLabel->setText(why);
    validationLabel->setVisible(!why.isEmpty());
    okButton->setEnabled(why.isEmpty());
}

void openConditionalAlertDialog(QWidget* parent, const AlertEntry* editing, const QString&,
                                AlertsWindow::AlertAccepted accepted)
{
    auto* dialog = new ConditionalAlertDialog(parent, editing);
    // entry() is passed as a function to call later, not as a value, because `working` holds no
    // rule until accept() has run.
    openAlertEditor(dialog, [dialog] { return dialog->entry(); }, std::move(accepted));
}

void ConditionalAlertDialog::accept()
{
    // The button state alone is not enough, since accept() is a public slot and can be called
    // while OK is disabled.
    if (!refusal().isEmpty())
        return;
    AlertEntry rule;
    rule.id = carriedId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : carriedId;
    rule.symbol = symbolEdit->text().trimmed().toUpper();
    rule.note = noteEdit->text().trimmed();
    rule.armed = carriedArmed;
    rule.fired = carriedFired;
    rule.created = carriedCreated.isValid() ? carriedCreated : QDateTime::currentDateTimeUtc();
    rule.cooldown_secs = rearmBox->value();
    rule.next_eligible_ms = carriedNextEligibleMs;
    const QString timeframe = timeframeBox->currentText();
    rule.timeframe = timeframeBox->isEnabled() && alertTimeframes().contains(timeframe)
                         ? timeframe
                         : QString::fromLatin1(kDailyTimeframe);
    for (const ConditionRow& row : rows) {
        AlertCondition condition;
        const QVariantList study = row.field->currentData().toList();
        // Price gives an empty list, so its condition keeps the default field. The unavailable
        // marker does not get this far, because refusal() has already stopped it.
        if (study.size() == 2) {
            condition.field = AlertCondition::Study;
            condition.studyTypeId = study[0].toString();
            condition.studyOutput = study[1].toInt();
            condition.studyLabel = row.field->currentText();
        }
        condition.op = row.op->currentIndex() == 1 ? AlertEntry::Below : AlertEntry::Above;
        condition.value = isPriceRow(row) ? row.price->price() : row.value->value();
        condition.comb = row.joiner->currentText() == QLatin1String("OR") ? AlertCondition::Or : AlertCondition::And;
        rule.conditions.push_back(condition);
    }
    // The rule's own operator and threshold repeat those of the first condition. front() is valid
    // because the constructor adds a row and removeLastRow() keeps the last one.
    rule.op = rule.conditions.front().op;
    rule.threshold = rule.conditions.front().value;
    // Stored before the base call, which sends accepted(), so a listener that calls entry() at
    // that moment gets the finished rule.
    working = rule;
    QDialog::accept();
}

} // namespace veltrane
