/*
 * Turns nine numeric inputs and a mode into a share count, with its dollar risk, R multiples,
 * notional and at most one warning. Boxes are built from one table, restored from settings, and
 * only then connected, so loading triggers no calculation. Each edit runs recompute, and a mode
 * change reaches it through onModeChanged. Recompute keeps the count in shares_ for the send
 * button and restarts the save timer. The symbol bus affects only the instrument of the entry and
 * stop boxes.
 */
#include "panels/duzatools/PositionSizingWindow.h"

#include "services/SettingsBehind.h"
#include "panels/duzatools/PositionCalcWindow.h"
#include "marketdata/InstrumentPriceBox.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr char kSizingGroup[] = "position_sizing";
constexpr char kSizingModeKey[] = "mode";
constexpr double kSizingFlatRisk = 0.001;  // risk per share at or below this: stop equals entry
constexpr double kSizingNotionalCap = 4.0; // times the account
constexpr int kSizingSavePauseMs = 250;

constexpr char kStopEqualsEntry[] = "Stop equals entry — undefined risk.";
constexpr char kNegativeEdge[] = "Negative edge — Kelly says skip this trade.";
constexpr char kNotionalWarning[] = "Notional > 4× account — exceeds Reg-T margin headroom.";
constexpr char kZeroShares[] = "Inputs resolve to 0 shares.";

// The two price rows use only the label, key, range and fallback; sizingBox does not read their
// decimals, suffix or step.
struct SizingInput {
    const char* label;
    const char* key;
    double min, max;
    int decimals;
    const char* suffix;
    double step;
    double fallback;
};

// Order: account, entry, stop, risk, win rate, avg win, avg loss, ATR, target vol.
constexpr SizingInput kSizingInputs[] = {
    {"Account size", "acct", 100, 1e9, 2, " USD", 1000, 100000},
    // Prices: their decimals and step are the instrument's (InstrumentPriceBox).
    {"Entry", "entry", 0, 1e6, 2, "", 1, 100},
    {"Stop", "stop", 0, 1e6, 2, "", 1, 98},
    {"Risk per trade", "risk_pct", 0.05, 5, 2, " %", 1, 0.5},
    {"Win rate", "win_rate", 1, 99, 2, " %", 1, 55},
    {"Avg win (R)", "avg_win_r", 0.1, 20, 2, "", 1, 2},
    {"Avg loss (R)", "avg_loss_r", 0.1, 20, 2, "", 1, 1},
    {"ATR %", "atr_pct", 0.05, 20, 2, " %", 1, 1.5},
    {"Target daily vol $", "target_vol", 1, 1e6, 2, " USD", 50, 500},
};
// Sizes the box array and bounds the loops, but the index numbers in the constructor and the box
// lists in restoreInputs and saveInputs are written by hand and must follow the table's order.
constexpr int kSizingInputCount = int(std::size(kSizingInputs));

// Joins group and key, so "acct" is stored as "position_sizing/acct".
QString sizingKey(const char* key)
{
    return QStringLiteral("%1/%2").arg(QLatin1String(kSizingGroup), QLatin1String(key));
}

// The entry and the stop are prices of the instrument its bus shows, on that one's tick.
QDoubleSpinBox* sizingBox(const SizingInput& in, bool price, const QString& symbol, QWidget* parent)
{
    if (price) {
        auto* box = new InstrumentPriceBox(symbol, in.fallback, in.min, in.max, parent);
        box->setObjectName(QString::fromLatin1(in.key));
        return box;
    }
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(in.key));
    box->setRange(in.min, in.max);
    box->setDecimals(in.decimals);
    box->setSuffix(QString::fromLatin1(in.suffix));
    box->setSingleStep(in.step);
    box->setValue(in.fallback);
    return box;
}

} // namespace

PositionSizingWindow::PositionSizingWindow(SymbolBus* symbolBus, QWidget* parent) : QWidget(parent)
{
    // Without a bus the price boxes start with an empty symbol, and nothing later changes their
    // instrument.
    const QString symbol = symbolBus ? symbolBus->symbol() : QString();
    QDoubleSpinBox* boxes[kSizingInputCount];
    for (int i = 0; i < kSizingInputCount; ++i)
        boxes[i] = sizingBox(kSizingInputs[i], i == 1 || i == 2, symbol, this);
    account_ = boxes[0];
    // These casts hold only because the loop above asks for a price box at exactly indexes 1 and
    // 2; moving the price rows means changing that test too.
    entry_ = static_cast<InstrumentPriceBox*>(boxes[1]);
    stop_ = static_cast<InstrumentPriceBox*>(boxes[2]);
    riskPct_ = boxes[3];
    winRate_ = boxes[4];
    avgWinR_ = boxes[5];
    avgLossR_ = boxes[6];
    atrPct_ = boxes[7];
    targetVol_ = boxes[8];

    // A short dock scrolls the stack instead of crushing the result and its button.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sizing_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    auto* title = new QLabel(QStringLiteral("Position Sizing"), content);
    title->setStyleSheet(QStringLiteral("color:#FF6B35; font-weight:bold; font-size:12pt;"));
    layout->addWidget(title);

    mode_ = new QComboBox(content);
    mode_->setObjectName(QStringLiteral("mode"));
    mode_->addItems({translate(QStringLiteral("Fixed-Risk %")), translate(QStringLiteral("Kelly Fraction (½ Kelly)")),
                     translate(QStringLiteral("Vol-Targeted (ATR%)"))});
    layout->addWidget(mode_);

    // The boxes were created as children of the window. Moving each into its group box makes it
    // follow the group's enabled state, which is how onModeChanged greys out the inputs of the
    // other modes.
    auto group = [&](const QString& caption, const char* name, std::initializer_list<int> inputs) {
        auto* box = new QGroupBox(caption, content);
        if (name)
            box->setObjectName(QString::fromLatin1(name));
        auto* form = new QFormLayout(box);
        for (int i : inputs) {
            boxes[i]->setParent(box);
            form->addRow(QString::fromLatin1(kSizingInputs[i].label), boxes[i]);
        }
        layout->addWidget(box);
        return box;
    };
    group(QStringLiteral("Account"), nullptr, {0, 1, 2});
    fixedBox_ = group(QStringLiteral("Fixed-Risk"), "box_fixed", {3});
    kellyBox_ = group(QStringLiteral("Kelly"), "box_kelly", {4, 5, 6});
    volBox_ = group(QStringLiteral("Vol-Targeted"), "box_vol", {7, 8});

    auto* result = new QGroupBox(QStringLiteral("Sized Position"), content);
    result->setObjectName(QStringLiteral("result"));
    result->setStyleSheet(QStringLiteral("QGroupBox { color:#FF6B35; font-weight:bold; }"));
    auto* resultLayout = new QVBoxLayout(result);
    auto line = [&](const char* name, const QString& text) {
        auto* label = new QLabel(text, result);
        label->setObjectName(QString::fromLatin1(name));
        resultLayout->addWidget(label);
        return label;
    };
    sharesLine_ = line("shares", QStringLiteral("Shares: —"));
    sharesLine_->setStyleSheet(QStringLiteral("color:#C8CCD2; font-size:18pt; font-weight:bold;"));
    riskLine_ = line("risk", QStringLiteral("$ risk: —"));
    rLine_ = line("rmultiples", QStringLiteral("R-multiples: —"));
    notionalLine_ = line("notional", QStringLiteral("Notional: —"));
    warningLine_ = line("warning", QString());
    warningLine_->setStyleSheet(QStringLiteral("color:#ff8a4d; font-weight:bold;"));
    warningLine_->setWordWrap(true);
    auto* send = new QPushButton(QStringLiteral("Use in Order Entry →"), result);
    send->setObjectName(QStringLiteral("send"));
    send->setStyleSheet(QStringLiteral("QPushButton { background:#1e1e25; color:#ff6b35; padding:6px 12px; border:1px "
                                       "solid #2a2a33; }QPushButton:hover { background:#2a2a33; }"));
    resultLayout->addWidget(send);
    layout->addWidget(result);
    layout->addStretch(1);
    scroll->setWidget(content);

    // Must exist before the first recompute, which ends by starting it. Starting a running timer
    // begins the pause again, so a burst of edits ends in one save.
    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(kSizingSavePauseMs);
    connect(saveTimer_, &QTimer::timeout, this, &PositionSizingWindow::saveInputs);

    // Runs before the boxes are connected, so the restored values set off neither a recompute nor
    // a save one by one.
    restoreInputs();
    if (symbolBus) {
        // An empty symbol is ignored, and both price boxes keep the instrument they had.
        connect(symbolBus, &SymbolBus::symbolChanged, this, [this](const QString& s) {
            if (s.isEmpty())
                return;
            entry_->setInstrument(s);
            stop_->setInstrument(s);
        });
    }
    for (QDoubleSpinBox* box : boxes)
        connect(box, &QDoubleSpinBox::valueChanged, this, &PositionSizingWindow::recompute);
    connect(mode_, &QComboBox::currentIndexChanged, this, &PositionSizingWindow::onModeChanged);
    connect(send, &QPushButton::clicked, this, &PositionSizingWindow::onSendToOrderEntry);
    // Called directly because the mode was restored before its signal was connected; this sets the
    // enabled groups and gives the first result.
    onModeChanged(mode_->currentIndex());
}

PositionSizingWindow::~PositionSizingWindow()
{
    // An active timer means edits are still unsaved. If it has already fired, the settings hold
    // the latest values and there is nothing to write.
    if (saveTimer_->isActive())
        saveInputs();
}

void PositionSizingWindow::restoreInputs()
{
    // Every value is in its box before the first computation, so none overwrites another.
    QDoubleSpinBox* const boxes[] = {account_, entry_, stop_, riskPct_, winRate_, avgWinR_, avgLossR_, atrPct_, targetVol_};
    for (int i = 0; i < kSizingInputCount; ++i) {
        const double stored = settingValue(sizingKey(kSizingInputs[i].key), kSizingInputs[i].fallback).toDouble();
        // Text such as "nan" converts to a double that is not finite, and the fallback replaces
        // it. A finite value outside the range is left for the box to clamp.
        boxes[i]->setValue(std::isfinite(stored) ? stored : kSizingInputs[i].fallback);
    }
    const int mode = settingValue(sizingKey(kSizingModeKey), 0).toInt();
    // A stored mode outside 0 to 2 becomes FixedRisk, so the combo box always has a selection that
    // the switch in recompute handles.
    mode_->setCurrentIndex(mode >= FixedRisk && mode <= VolTargeted ? mode : FixedRisk);
}

void PositionSizingWindow::saveInputs() const
{
    SettingsBatch settings;
    const QDoubleSpinBox* const boxes[] = {account_, entry_, stop_, riskPct_, winRate_,
                                           avgWinR_, avgLossR_, atrPct_, targetVol_};
    settings.setValue(sizingKey(kSizingModeKey), mode_->currentIndex());
    for (int i = 0; i < kSizingInputCount; ++i)
        settings.setValue(sizingKey(kSizingInputs[i].key), boxes[i]->value());
}

int PositionSizingWindow::sharesFor(double numerator, double denominator)
{
    // Positive quotients only reach here, where rounding down is truncation toward zero.
    return PositionCalcWindow::contractsFor(numerator, denominator);
}

// Only the chosen mode's inputs are enabled. The other groups keep their values, which are still
// saved and return when the mode is picked again.
void PositionSizingWindow::onModeChanged(int index)
{
    fixedBox_->setEnabled(index == FixedRisk);
    kellyBox_->setEnabled(index == Kelly);
    volBox_->setEnabled(index == VolTargeted);
    recompute();
}

void PositionSizingWindow::recompute()
{
    const double account = account_->value();
    const double entry = entry_->value();
    const double r = std::abs(entry - stop_->value());
    // Compared with a small threshold instead of zero, so a stop a hair away from the entry cannot
    // produce a huge count.
    const bool flat = r <= kSizingFlatRisk;
    QString warning;
    int shares = 0;
    switch (mode_->currentIndex()) {
    case FixedRisk:
        // With the fallbacks, 0.5 % of 100000 is 500, and a distance of 2 gives 250 shares.
        if (flat)
            warning = QString::fromUtf8(kStopEqualsEntry);
        else
            shares = sharesFor(riskPct_->value() * account / 100.0, r);
        break;
    case Kelly:
        if (avgWinR_->value() > kSizingFlatRisk && avgLossR_->value() > kSizingFlatRisk) {
            // b is the win to loss ratio and p the win probability. The fallbacks give b = 2, p =
            // 0.55 and f = (1.1 - 0.45) / 2 = 0.325. Half of that share of 100000 is 16250, and at
            // a distance of 2 this is 8125 shares.
            const double b = avgWinR_->value() / avgLossR_->value();
            const double p = winRate_->value() / 100.0;
            const double f = (b * p - (1.0 - p)) / b;
            if (f <= 0)
                warning = QString::fromUtf8(kNegativeEdge);
            // A negative f is raised to 0, so the count is 0 and the negative edge warning stands.
            if (!flat)
                shares = sharesFor(std::max(f, 0.0) * 0.5 * account, r);
        }
        break;
    case VolTargeted: {
        // The expected daily move of one share in dollars: 1.5 % of 100 is 1.50, and a target of
        // 500 gives 333 shares. The stop plays no part in this count, only in the risk figures
        // below. An entry of 0 leaves the count at 0.
        const double perShareVol = atrPct_->value() * entry / 100.0;
        if (perShareVol > kSizingFlatRisk)
            shares = sharesFor(targetVol_->value(), perShareVol);
        break;
    }
    default:
        break;
    }
    shares = std::max(shares, 0);
    const double dollarRisk = double(shares) * r;
    const double notional = double(shares) * entry;
    // The earlier warnings come with 0 shares and so a notional of 0, which means this one never
    // replaces them. It only warns; the count is not reduced.
    if (notional > kSizingNotionalCap * account)
        warning = QString::fromUtf8(kNotionalWarning);
    // Fills in only when no more specific reason was found.
    if (shares < 1 && warning.isEmpty())
        warning = QString::fromUtf8(kZeroShares);

    shares_ = shares;
    sharesLine_->setText(translate(QStringLiteral("Shares: %1")).arg(shares));
    riskLine_->setText(translate(QStringLiteral("$ risk: %1")).arg(dollarRisk, 0, 'f', 2));
    // The 1R figure is the distance per share, while the multiples are dollars for the whole
    // position: 250 shares at 2.00 show 1000, 1500 and 2500.
    rLine_->setText(translate(QStringLiteral("R-multiples (1R=$%1):  2R→$%2  3R→$%3  5R→$%4"))
                        .arg(QString::number(r, 'f', 2), QString::number(2 * dollarRisk, 'f', 0),
                             QString::number(3 * dollarRisk, 'f', 0), QString::number(5 * dollarRisk, 'f', 0)));
    notionalLine_->setText(translate(QStringLiteral("Notional: $%1 (%2% of acct)"))
                               .arg(QString::number(notional, 'f', 0),
                                    QString::number(notional / std::max(1.0, account) * 100.0, 'f', 1)));
    warningLine_->setText(warning);
    // Mode changes are saved this way too, since onModeChanged ends in this method.
    saveTimer_->start();
}

void PositionSizingWindow::onSendToOrderEntry()
{
    // The count is the one the last recompute displayed; the prices are read from the boxes now.
    emit sendToOrderEntry(QString(), shares_, entry_->value(), stop_->value());
}

} // namespace veltrane
