/*
 * Sizes a futures trade from six input boxes whose values persist between windows. The constructor
 * loads the boxes from settings through one table, and the destructor writes them back in the same
 * order. A change in a box runs recompute, which reads all six, fills the output labels and keeps
 * the count in contracts_. A new tick size also runs onTickTyped, which reshapes the entry and
 * stop boxes. The send button emits the kept count with the two prices and does no sizing of its
 * own.
 */
#include "panels/duzatools/PositionCalcWindow.h"

#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include "marketdata/PriceFormat.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <climits>
#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

struct PosCalcInput {
    const char* label;
    double min, max, step;
    int decimals;
    const char* suffix;
    double fallback;
    const char* key;
};

// Ceiling for the price boxes; eight places are what a tick of 1e-8 needs to show as something
// other than zero.
constexpr int kPosCalcMostDecimals = 8;

// Row order is a contract: the constructor and the destructor pair rows with their own box arrays
// by index, so a new or moved row means changing both arrays and both loop bounds.
constexpr PosCalcInput kPosCalcInputs[] = {
    {"Account size:", 0, 1000000000, 100, 2, " $", 25000, "poscalc/account"},
    {"Risk per trade:", 0.01, 100, 0.05, 2, " %", 1, "poscalc/risk_pct"},
    // The prices show and step on the tick typed below (onTickTyped); read in full first.
    {"Entry price:", 0, 1000000000, 0.25, kPosCalcMostDecimals, "", 5827.25, "poscalc/entry"},
    {"Stop price:", 0, 1000000000, 0.25, kPosCalcMostDecimals, "", 5820, "poscalc/stop"},
    // Down to the finest listed tick (the yen's half of a ten-millionth).
    {"Tick size:", 1e-8, 100, 0.01, kPosCalcMostDecimals, "", 0.25, "poscalc/tick_size"},
    {"Tick value:", 0.0001, 10000, 0.5, 4, " $", 12.5, "poscalc/tick_value"},
};

constexpr char kPosCalcOutputStyle[] =
    "QLabel { color: #d0d0d6; font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif; }";

QString posCalcFixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

PositionCalcWindow::PositionCalcWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(translate(QStringLiteral("Position Size")));
    setMinimumSize(320, 420);
    auto* layout = new QVBoxLayout(this);

    auto* inputs = new QGroupBox(QStringLiteral("Inputs"), this);
    auto* inputForm = new QFormLayout(inputs);
    QDoubleSpinBox** boxes[] = {&account_, &riskPct_, &entry_, &stop_, &tickSize_, &tickValue_};
    for (int i = 0; i < 6; ++i) {
        const PosCalcInput& in = kPosCalcInputs[i];
        auto* box = new QDoubleSpinBox(inputs);
        box->setMinimumWidth(120);
        box->setRange(in.min, in.max);
        box->setSingleStep(in.step);
        // Set before the value, because the box rounds what it is given to its decimals: at Qt's
        // default of two, a stored tick of 0.00001 would be lost.
        box->setDecimals(in.decimals);
        box->setSuffix(QString::fromLatin1(in.suffix));
        // A stored text that is no number reads 0, which the box clamps into its range.
        box->setValue(settingValue(QString::fromLatin1(in.key), in.fallback).toDouble());
        inputForm->addRow(QString::fromLatin1(in.label), box);
        *boxes[i] = box;
    }
    layout->addWidget(inputs);
    // Called by hand because no signal is connected yet; it brings the prices, loaded at eight
    // decimals, to the restored tick.
    onTickTyped();
    // Connected ahead of recompute. Qt runs slots in connection order, so the prices are already
    // reshaped when the recompute for a new tick reads them.
    connect(tickSize_, &QDoubleSpinBox::valueChanged, this, &PositionCalcWindow::onTickTyped);
    // A typed price lands on the tick.
    for (QDoubleSpinBox* box : {entry_, stop_}) {
        connect(box, &QDoubleSpinBox::editingFinished, this, [this, box] {
            box->setValue(snapToTick(box->value(), tickSize_->value()));
        });
    }

    auto* outputs = new QGroupBox(QStringLiteral("Output"), this);
    auto* outputForm = new QFormLayout(outputs);
    sizeLabel_ = new QLabel(outputs);
    sizeLabel_->setStyleSheet(QStringLiteral("QLabel { color: #F0F0F0; font-size: 12pt; font-weight: bold; }"));
    outputForm->addRow(QStringLiteral("Position size:"), sizeLabel_);
    auto output = [&](const QString& caption) {
        auto* label = new QLabel(outputs);
        label->setStyleSheet(QString::fromLatin1(kPosCalcOutputStyle));
        outputForm->addRow(caption, label);
        return label;
    };
    riskLabel_ = output(QStringLiteral("$ Risk:"));
    distanceLabel_ = output(QStringLiteral("Stop distance:"));
    targets_[0] = output(QStringLiteral("1R target:"));
    targets_[1] = output(QStringLiteral("2R target:"));
    targets_[2] = output(QStringLiteral("3R target:"));
    layout->addWidget(outputs);

    sendButton_ = new QPushButton(QStringLiteral("Use in Order Entry →"), this);
    sendButton_->setToolTip(translate(QStringLiteral("Lands this size in the order ticket quantity — nothing submits.")));
    layout->addWidget(sendButton_);
    layout->addStretch(1);

    // Connected only now because recompute writes to every label and to the button, which must
    // exist first.
    for (QDoubleSpinBox* box : {account_, riskPct_, entry_, stop_, tickSize_, tickValue_})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PositionCalcWindow::recompute);
    connect(sendButton_, &QPushButton::clicked, this, &PositionCalcWindow::onSendToOrderEntry);
    recompute();
}

// The boxes are child widgets, which QWidget's destructor deletes after this body, so their values
// can still be read here.
PositionCalcWindow::~PositionCalcWindow()
{
    SettingsBatch settings;
    const QDoubleSpinBox* boxes[] = {account_, riskPct_, entry_, stop_, tickSize_, tickValue_};
    for (int i = 0; i < 6; ++i)
        settings.setValue(QString::fromLatin1(kPosCalcInputs[i].key), boxes[i]->value());
}

// Lowering the decimals also rounds the price held in the box, and that can itself set off a
// recompute.
void PositionCalcWindow::onTickTyped()
{
    const double tick = tickSize_->value();
    const int decimals = std::clamp(decimalsForTick(tick), 0, kPosCalcMostDecimals);
    for (QDoubleSpinBox* box : {entry_, stop_}) {
        box->setSingleStep(tick);
        box->setDecimals(decimals);
    }
}

int PositionCalcWindow::contractsFor(double budget, double riskPerContract)
{
    // Written as a negated test so that NaN gives 0 along with zero and negative risk, as when the
    // stop equals the entry.
    if (!(riskPerContract > 0.0))
        return 0;
    // Cast only what fits: an out-of-range double-to-int conversion is undefined.
    const double quotient = std::floor(budget / riskPerContract);
    if (!std::isfinite(quotient) || quotient >= double(INT_MAX))
        return INT_MAX;
    if (!(quotient > 0.0))
        return 0;
    return int(quotient);
}

// With the table's fallbacks, the budget is 25000 * 1 / 100 = 250, the distance 7.25 is 29 ticks,
// and one contract risks 29 * 12.5 = 362.50. That is 0 contracts, so the button is disabled. An
// account of 100000 gives 1000 / 362.50, rounded down to 2.
void PositionCalcWindow::recompute()
{
    const double a = account_->value();
    const double r = riskPct_->value();
    const double e = entry_->value();
    const double s = stop_->value();
    const double t = tickSize_->value();
    const double v = tickValue_->value();
    const double budget = a * r / 100.0;
    const double d = std::abs(e - s);
    const double ticks = t > 0.0 ? d / t : 0.0;
    const double perContract = v * ticks;
    const int n = contractsFor(budget, perContract);
    // Direction comes from the stop's side alone. Equal prices count as long, but the distance is
    // then 0 and all three targets sit on the entry.
    const bool isLong = e >= s;
    sizeLabel_->setText(translate(QStringLiteral("%1 ctr")).arg(n));
    riskLabel_->setText(translate(QStringLiteral("$%1 (%2 ticks × $%3)"))
                            .arg(posCalcFixed(n * perContract, 2), posCalcFixed(ticks, 1), posCalcFixed(v, 2)));
    distanceLabel_->setText(
        translate(QStringLiteral("%1 pts (%2 ticks)")).arg(posCalcFixed(d, 2), posCalcFixed(ticks, 1)));
    for (int k = 1; k <= 3; ++k) {
        const double target = isLong ? e + k * d : e - k * d;
        // The count turns into a double before multiplying, since a count held at INT_MAX times 3
        // would overflow an int.
        targets_[k - 1]->setText(translate(QStringLiteral("%1  ($%2 profit)"))
                                     .arg(posCalcFixed(target, 2), posCalcFixed(double(n) * k * perContract, 2)));
    }
    contracts_ = n;
    sendButton_->setEnabled(n > 0);
}

void PositionCalcWindow::onSendToOrderEntry()
{
    // Repeats the button's condition because this is a public slot and can be called without the
    // button.
    if (contracts_ <= 0)
        return;
    emit sendToOrderEntry(contracts_, entry_->value(), stop_->value());
}

} // namespace veltrane
