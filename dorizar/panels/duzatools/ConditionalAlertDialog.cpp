#include "panels/duzatools/ConditionalAlertDialog.h"

#include "ui/Translate.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUuid>
#include <QVBoxLayout>

namespace veltrane {
namespace {

constexpr int kConditionalSymbolMax = 8;
constexpr int kConditionalRearmMaxSecs = 86400;
constexpr double kConditionalValueLimit = 1e9;
constexpr int kConditionalFieldPrice = 0;
constexpr int kConditionalFieldStudy = 4;

const char kConditionalRearmTip[] =
    "0 = one-shot: stays FIRED until you reset it.\nN = re-arm automatically N seconds after firing.";
const char kConditionalTimeframeTip[] =
    "Which bar series the indicator conditions are computed over. An alert is never evaluated against a different "
    "timeframe's bars than the one named here.";
const char kConditionalFieldTip[] =
    "Field to test: Price, or any indicator study's output — read live from the same study the chart computes.";

} // namespace

ConditionalAlertDialog::ConditionalAlertDialog(QWidget* parent, const AlertEntry* editing) : QDialog(parent)
{
    setWindowTitle(translate(editing ? QStringLiteral("Edit Conditional Alert") : QStringLiteral("New Conditional Alert")));

    auto* form = new QFormLayout;
    symbolEdit = new QLineEdit(editing ? editing->symbol : QStringLiteral("ES"), this);
    symbolEdit->setObjectName(QStringLiteral("conditionalSymbol"));
    symbolEdit->setMaxLength(kConditionalSymbolMax);
    form->addRow(QStringLiteral("Symbol"), symbolEdit);

    timeframeBox = new QComboBox(this);
    timeframeBox->setObjectName(QStringLiteral("conditionalTimeframe"));
    timeframeBox->addItems(alertTimeframes());
    timeframeBox->setToolTip(translate(QString::fromUtf8(kConditionalTimeframeTip)));
    const int timeframe = timeframeBox->findText(editing ? editing->timeframe : QStringLiteral("1D"));
    timeframeBox->setCurrentIndex(timeframe >= 0 ? timeframe : timeframeBox->findText(QStringLiteral("1D")));
    form->addRow(QStringLiteral("Timeframe"), timeframeBox);

    noteEdit = new QLineEdit(editing ? editing->note : QString(), this);
    noteEdit->setObjectName(QStringLiteral("conditionalNote"));
    form->addRow(QStringLiteral("Note"), noteEdit);

    rearmBox = new QSpinBox(this);
    rearmBox->setObjectName(QStringLiteral("conditionalRearm"));
    rearmBox->setRange(0, kConditionalRearmMaxSecs);
    rearmBox->setSuffix(QStringLiteral(" s"));
    rearmBox->setSpecialValueText(QStringLiteral("off — fire once"));
    rearmBox->setToolTip(translate(QString::fromUtf8(kConditionalRearmTip)));
    rearmBox->setValue(editing ? editing->cooldown_secs : 0);
    form->addRow(QStringLiteral("Re-arm after"), rearmBox);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    fieldBox = new QComboBox(this);
    fieldBox->setObjectName(QStringLiteral("conditionalField"));
    fieldBox->setMaxVisibleItems(24);
    fieldBox->setToolTip(translate(QString::fromUtf8(kConditionalFieldTip)));
    fieldBox->addItem(QStringLiteral("Price"));
    for (const AlertableStudyOutput& output : alertableStudyOutputs())
        fieldBox->addItem(output.label, QVariantList{output.typeId, output.outputIndex});
    opBox = new QComboBox(this);
    opBox->setObjectName(QStringLiteral("conditionalOp"));
    opBox->addItems({QStringLiteral(">="), QStringLiteral("<=")});
    valueBox = new QDoubleSpinBox(this);
    valueBox->setObjectName(QStringLiteral("conditionalValue"));
    valueBox->setRange(-kConditionalValueLimit, kConditionalValueLimit);
    valueBox->setDecimals(4);
    row->addWidget(fieldBox, 1);
    row->addWidget(opBox);
    row->addWidget(valueBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    if (editing)
        buttons->button(QDialogButtonBox::Ok)->setText(translate(QStringLiteral("Save")));
    connect(buttons, &QDialogButtonBox::accepted, this, &ConditionalAlertDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row);
    layout->addWidget(buttons);

    if (editing) {
        carriedId = editing->id;
        carriedArmed = editing->armed;
        carriedFired = editing->fired;
        carriedCreated = editing->created;
        carriedNextEligibleMs = editing->next_eligible_ms;
        if (!editing->conditions.empty())
            showCondition(editing->conditions.front());
    }
}

bool runConditionalAlertDialog(QWidget* parent, const AlertEntry* editing, const QString&, AlertEntry* out)
{
    ConditionalAlertDialog dialog(parent, editing);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *out = dialog.entry();
    return true;
}

void ConditionalAlertDialog::showCondition(const AlertCondition& condition)
{
    if (condition.field == kConditionalFieldStudy) {
        for (int i = 1; i < fieldBox->count(); ++i) {
            const QVariantList data = fieldBox->itemData(i).toList();
            if (data.size() == 2 && data[0].toString() == condition.studyTypeId && data[1].toInt() == condition.studyOutput) {
                fieldBox->setCurrentIndex(i);
                break;
            }
        }
    }
    opBox->setCurrentIndex(condition.op == 1 ? 1 : 0);
    valueBox->setValue(condition.value);
}

std::vector<AlertCondition> ConditionalAlertDialog::conditionsFromRows() const
{
    AlertCondition condition;
    const QVariantList study = fieldBox->currentData().toList();
    if (study.size() == 2) {
        condition.field = kConditionalFieldStudy;
        condition.studyTypeId = study[0].toString();
        condition.studyOutput = study[1].toInt();
        condition.studyLabel = fieldBox->currentText();
    } else {
        condition.field = kConditionalFieldPrice;
    }
    condition.op = opBox->currentIndex() == 1 ? 1 : 0;
    condition.value = valueBox->value();
    return {condition};
}

void ConditionalAlertDialog::accept()
{
    AlertEntry rule;
    rule.id = carriedId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : carriedId;
    rule.symbol = symbolEdit->text().trimmed().toUpper();
    rule.armed = carriedArmed;
    rule.fired = carriedFired;
    rule.created = carriedCreated.isValid() ? carriedCreated : QDateTime::currentDateTimeUtc();
    rule.note = noteEdit->text().trimmed();
    rule.cooldown_secs = rearmBox->value();
    rule.next_eligible_ms = carriedNextEligibleMs;
    rule.timeframe = timeframeBox->currentText();
    rule.conditions = conditionsFromRows();
    if (rule.conditions.empty()) {
        reject();
        return;
    }
    working = rule;
    QDialog::accept();
}

} // namespace veltrane
