/*
 * Builds an option strategy from a preset and a few inputs, prices its legs, draws the payoff at
 * expiry and sends the legs out as orders. Input changes, a one-second timer, chain arrivals and
 * symbol changes all lead to rebuildLegs followed by recomputePayoff, which needs the premiums the
 * first has just set. The chain_ member holds the pricing state and decides what the banner and
 * the Submit button show. Fetched chains go to the shared SnapshotStore, and its signal brings
 * them back through onChainIngested, so a chain fetched elsewhere takes the same path.
 */
#include "panels/options/StrategyBuilderWindow.h"
#include "ui/dense/DenseFormats.h"

#include "charts/SessionTemplates.h"
#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentPriceBox.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "panels/framework/FeedStatus.h"
#include "panels/gamma/OptionsChainSnapshot.h"
#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "panels/options/PnlCurveWidget.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kStrategyMostCentre = 1e7;

// Set by the first window of the process that seeds its centre strike from a spot.
bool gStrategyCentreSeeded = false;

// The position in this list is the combo box index that rebuildLegs switches on, so entries and
// cases have to change together.
constexpr const char* kStrategyPresets[] = {"Bull Call Spread", "Bear Put Spread", "Iron Condor", "Long Straddle",
                                            "Long Strangle"};

// The "#" rules match the object names given in buildUi. The two coloured value rules are repeated
// in setMoneyStat, which styles its labels directly.
constexpr const char* kStrategyStyleSheet =
    "QWidget { background:#0E1014; color:#D8DCE2; }"
    "QLabel#title { color:#E8ECF2; font-size:13pt; font-weight:700; }"
    "QLabel#section { color:#A0A8B2; font-size:9.5pt; font-weight:700; }"
    "QLabel#statKey { color:#80868F; font-size:9.5pt; }"
    "QLabel#statVal { color:#E8ECF2; font-size:12pt; font-weight:600; }"
    "QLabel#statValPos { color:#3B82F6; font-size:12pt; font-weight:600; }"
    "QLabel#statValNeg { color:#EF4444; font-size:12pt; font-weight:600; }"
    "QFrame#sep { background:#26262e; max-height:1px; }"
    "QComboBox, QSpinBox, QDoubleSpinBox { background:#1A1E25; border:1px solid #2A2F36; padding:3px 6px; "
    "color:#D8DCE2; }"
    "QPushButton { background:#1e1e25; border:none; padding:6px 14px; color:#E8ECF2; font-weight:600; }"
    "QPushButton:hover { background:#2a2a33; }"
    "QTableWidget { background:#1A1E25; border:1px solid #2A2F36; gridline-color:#2A2F36; color:#D8DCE2; }"
    "QHeaderView::section { background:#1F242C; color:#A0A8B2; border:0; padding:4px 8px; font-weight:600; }";

QLabel* strategyCaption(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QStringLiteral("statKey"));
    return label;
}

} // namespace

// The flag belongs to the process, not to a window. After this call, the next tick in any of these
// windows that finds a positive spot seeds that window's centre again.
void StrategyBuilderWindow::clearCentreSeeded()
{
    gStrategyCentreSeeded = false;
}

// The widgets have to exist before onTick and ingestChain, which read the inputs and write the
// labels. ingestChain runs even when onTick found no engine or no bars, so the legs and the payoff
// are filled in from the start. The network request comes last.
StrategyBuilderWindow::StrategyBuilderWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : PolledPanel(engine,
                  Poll{.refreshIntervalMs = kChainIntervalMs,
                       .wording = FailureWording::ErrorOnly,
                       .timeoutMs = kChainTimeoutMs},
                  parent),
      symbolBus_(symbolBus)
{
    buildUi();
    if (symbolBus_ != nullptr) {
        symbol_ = symbolBus_->symbol();
        connect(symbolBus_, &SymbolBus::symbolChanged, this, &StrategyBuilderWindow::onSymbolChanged);
    }
    if (symbol_.isEmpty())
        symbol_ = QStringLiteral("ES");
    // Bars are looked up by this hash, so it has to be recomputed whenever symbol_ changes;
    // otherwise onTick would read the previous symbol's price.
    seriesId_ = fnv1a64(symbol_);

    connect(&SnapshotStore::instance(), &SnapshotStore::optionsChainIngested, this,
            &StrategyBuilderWindow::onChainIngested);

    tickTimer_ = new QTimer(this);
    tickTimer_->setInterval(kTickIntervalMs);
    connect(tickTimer_, &QTimer::timeout, this, &StrategyBuilderWindow::onTick);
    tickTimer_->start();

    onTick();
    ingestChain();
    refresh();
}

void StrategyBuilderWindow::buildUi()
{
    setStyleSheet(QString::fromLatin1(kStrategyStyleSheet));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("Strategy Builder"), this);
    title->setObjectName(QStringLiteral("title"));
    header->addWidget(title);
    header->addStretch();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("strategyStatus"));
    status_->setStyleSheet(QStringLiteral("color:#FF6B35; font-size:11pt; font-weight:600;"));
    header->addWidget(status_);
    chainStatus_ = new QLabel(this);
    chainStatus_->setObjectName(QStringLiteral("strategyChainStatus"));
    chainStatus_->setTextFormat(Qt::PlainText);
    chainStatus_->setStyleSheet(QStringLiteral("color:#A0A8B2; font-size:9pt;"));
    header->addWidget(chainStatus_);
    layout->addLayout(header);

    auto* sep = new QFrame(this);
    sep->setObjectName(QStringLiteral("sep"));
    sep->setFrameShape(QFrame::HLine);
    layout->addWidget(sep);

    auto* inputs = new QGridLayout();
    inputs->setHorizontalSpacing(14);
    inputs->setVerticalSpacing(4);
    // Captions sit in grid row 0 and inputs in row 1. The Submit button takes the seventh column,
    // which has no caption and absorbs the spare width.
    const char* captions[] = {"Strategy:", "Center K:", "Width:", "Contracts:", "DTE:", "IV % (THEO):"};
    for (int column = 0; column < 6; ++column)
        inputs->addWidget(strategyCaption(captions[column], this), 0, column);
    strategy_ = new QComboBox(this);
    for (const char* preset : kStrategyPresets)
        strategy_->addItem(QString::fromLatin1(preset));
    // The centre strike is a price of the underlying, on its tick and in its format.
    center_ = new InstrumentPriceBox(symbol_, 5825, 0, kStrategyMostCentre, this);
    width_ = new QDoubleSpinBox(this);
    width_->setRange(1, 500);
    width_->setDecimals(0);
    width_->setValue(10);
    contracts_ = new QSpinBox(this);
    contracts_->setRange(1, 1000);
    contracts_->setValue(1);
    dte_ = new QSpinBox(this);
    dte_->setRange(1, 365);
    dte_->setValue(30);
    iv_ = new QDoubleSpinBox(this);
    iv_->setRange(1, 200);
    iv_->setDecimals(1);
    iv_->setValue(20);
    iv_->setToolTip(translate(QStringLiteral("Implied volatility for the THEORETICAL (no-live-chain) premium model. "
                                             "Seeded from the chain's ATM IV when one is known.")));
    submit_ = new QPushButton(QStringLiteral("Submit Strategy"), this);
    submit_->setObjectName(QStringLiteral("strategySubmit"));
    const QList<QWidget*> row = {strategy_, center_, width_, contracts_, dte_, iv_, submit_};
    // These names pair with the widgets in row by position, so both lists need the same order and
    // length.
    const char* names[] = {"strategyPreset", "strategyCenter", "strategyWidth", "strategyContracts",
                           "strategyDte",    "strategyIv",     "strategySubmit"};
    for (int column = 0; column < row.size(); ++column) {
        row[column]->setObjectName(QLatin1String(names[column]));
        inputs->addWidget(row[column], 1, column);
    }
    inputs->setColumnStretch(6, 1);
    layout->addLayout(inputs);

    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("strategyBanner"));
    banner_->setStyleSheet(QStringLiteral("color:#FF6B35; font-size:9pt; font-weight:600;"));
    layout->addWidget(banner_);

    auto* stats = new QGridLayout();
    stats->setHorizontalSpacing(28);
    addStatCell(stats, 0, QStringLiteral("Max Profit"), maxProfitValue_);
    addStatCell(stats, 1, QStringLiteral("Max Loss"), maxLossValue_);
    addStatCell(stats, 2, QStringLiteral("Breakeven"), breakevenValue_);
    addStatCell(stats, 3, QStringLiteral("Net Debit"), netDebitValue_);
    layout->addLayout(stats);

    legsTable_ = new QTableWidget(0, 5, this);
    legsTable_->setObjectName(QStringLiteral("strategyLegs"));
    legsTable_->setHorizontalHeaderLabels({"Type", "Side", "Strike", "Qty", "Premium"});
    legsTable_->verticalHeader()->hide();
    legsTable_->setSelectionMode(QAbstractItemView::NoSelection);
    legsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    legsTable_->setMaximumHeight(124);
    legsTable_->horizontalHeader()->setStretchLastSection(true);
    legsTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(legsTable_);

    curve_ = new PnlCurveWidget(this);
    curve_->setObjectName(QStringLiteral("strategyCurve"));
    layout->addWidget(curve_, 1);

    // The connections come after all widgets and start values are in place. Adding the first combo
    // item already emits currentIndexChanged, and an earlier connection would run rebuildLegs on
    // inputs that do not exist yet.
    connect(strategy_, &QComboBox::currentIndexChanged, this, &StrategyBuilderWindow::onStrategyChanged);
    // The cast gives the braced list a single element type; without it the compiler cannot deduce
    // one from an InstrumentPriceBox pointer among QDoubleSpinBox pointers.
    for (QDoubleSpinBox* box : {static_cast<QDoubleSpinBox*>(center_), width_, iv_})
        connect(box, &QDoubleSpinBox::valueChanged, this, &StrategyBuilderWindow::onStrategyChanged);
    for (QSpinBox* box : {contracts_, dte_})
        connect(box, &QSpinBox::valueChanged, this, &StrategyBuilderWindow::onStrategyChanged);
    connect(submit_, &QPushButton::clicked, this, &StrategyBuilderWindow::onSubmitClicked);
}

// The value label is passed as a reference to the pointer, so the call fills in the window's own
// member for later updates.
void StrategyBuilderWindow::addStatCell(QGridLayout* grid, int column, const QString& caption, QLabel*& value)
{
    auto* cell = new QVBoxLayout();
    cell->setContentsMargins(0, 0, 0, 0);
    cell->setSpacing(2);
    auto* key = new QLabel(caption, this);
    key->setObjectName(QStringLiteral("statKey"));
    value = new QLabel(QStringLiteral("\u2014"), this);
    value->setObjectName(QStringLiteral("statVal"));
    cell->addWidget(key);
    cell->addWidget(value);
    grid->addLayout(cell, 0, column);
}

// Shared slot for all the inputs. The new value is not passed along, because rebuildLegs reads
// every input again.
void StrategyBuilderWindow::onStrategyChanged()
{
    rebuildLegs();
    recomputePayoff();
}

// The parameters come as side, then type, while the struct is filled as type, then side; swapping
// them would compile, since both are strings. Each leg gets the same number of contracts.
void StrategyBuilderWindow::addLeg(const QString& side, const QString& type, double strike)
{
    legs_.push_back(StrategyLeg{type, side, strike, 0.0, contracts_->value(), 0.0});
}

// Throws the old legs away and derives new ones from the centre and the width, so premiums never
// survive a rebuild and have to be set again before the table and banner are refreshed. With a
// centre of 5825 and a width of 10, the Iron Condor buys the 5805 put, sells the 5815 put and the
// 5835 call, and buys the 5845 call.
void StrategyBuilderWindow::rebuildLegs()
{
    legs_.clear();
    const double c = center_->value();
    const double w = width_->value();
    const QString longSide = QStringLiteral("Long");
    const QString shortSide = QStringLiteral("Short");
    const QString call = QStringLiteral("Call");
    const QString put = QStringLiteral("Put");
    switch (strategy_->currentIndex()) {
    case 0:
        addLeg(longSide, call, c);
        addLeg(shortSide, call, c + w);
        break;
    case 1:
        addLeg(longSide, put, c);
        addLeg(shortSide, put, c - w);
        break;
    case 2:
        addLeg(longSide, put, c - 2 * w);
        addLeg(shortSide, put, c - w);
        addLeg(shortSide, call, c + w);
        addLeg(longSide, call, c + 2 * w);
        break;
    case 3:
        addLeg(longSide, call, c);
        addLeg(longSide, put, c);
        break;
    case 4:
        addLeg(longSide, call, c + w);
        addLeg(longSide, put, c - w);
        break;
    // An index outside the presets, such as -1 for no selection, leaves the list empty, and
    // recomputePayoff then clears the curve.
    default: break;
    }
    // The spot, days to expiry and volatility go in for the theoretical model, which needs them
    // when the chain does not price the legs.
    chain_.priceLegs(legs_, spot_, dte_->value(), iv_->value());
    fillLegsTable();
    refreshPricingBanner();
}

void StrategyBuilderWindow::fillLegsTable()
{
    const UiPalette& palette = uiPalette();
    const bool live = chain_.livePricing();
    // Items are reused: this runs every second and on every input.
    if (legsTable_->rowCount() != int(legs_.size()))
        legsTable_->setRowCount(int(legs_.size()));
    // Returns the item of a cell, creating it on first use. The table owns the item after setItem,
    // and the alignment is set just once, at creation.
    const auto cell = [this](int row, int column, bool rightAligned) {
        QTableWidgetItem* item = legsTable_->item(row, column);
        if (item == nullptr) {
            item = new QTableWidgetItem();
            if (rightAligned)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            legsTable_->setItem(row, column, item);
        }
        return item;
    };
    for (int row = 0; row < int(legs_.size()); ++row) {
        const StrategyLeg& leg = legs_[std::size_t(row)];
        cell(row, 0, false)->setText(leg.type);
        QTableWidgetItem* side = cell(row, 1, false);
        side->setText(leg.side);
        side->setForeground(leg.side == QLatin1String("Long") ? palette.positive : palette.negative);
        // Strikes show one decimal with live pricing and none with theoretical: 5825.0 against
        // 5825.
        cell(row, 2, true)->setText(QString::number(leg.strike, 'f', live ? 1 : 0));
        cell(row, 3, true)->setText(QString::number(leg.qty));
        cell(row, 4, true)->setText(QString::number(leg.premium, 'f', 2));
    }
    const QString header = translate(live ? QStringLiteral("Premium (MID)") : QStringLiteral("Premium (THEO)"));
    // The header item is replaced when its text differs, not on every tick. The table takes
    // ownership of the new item and deletes the old one.
    if (QTableWidgetItem* item = legsTable_->horizontalHeaderItem(4); item == nullptr || item->text() != header)
        legsTable_->setHorizontalHeaderItem(4, new QTableWidgetItem(header));
}

void StrategyBuilderWindow::setMoneyStat(QLabel* label, double value)
{
    // The sign is taken from the value in whole cents, not from the raw one, so that the colour
    // goes with the amount displayed. A negative zero does not count as negative.
    const bool negative = dense::wholeCents(value) < 0.0;
    label->setText(dense::moneyText(value));
    const QString name = negative ? QStringLiteral("statValNeg") : QStringLiteral("statValPos");
    // The object name doubles as the memory of the last sign. Labels start as "statVal", which
    // matches neither name, so the first call always sets a style.
    if (label->objectName() == name)
        return;  // the style follows the sign only
    label->setObjectName(name);
    label->setStyleSheet(negative ? QStringLiteral("color:#EF4444;font-size:12pt;font-weight:600;")
                                  : QStringLiteral("color:#3B82F6;font-size:12pt;font-weight:600;"));
}

// Samples the profit and loss at expiry over a price grid around the centre strike, then takes the
// extremes and the zero crossings from those samples. Max Profit and Max Loss are therefore the
// limits within the grid: for a Long Straddle, whose gain keeps growing with the price, the profit
// shown is the one reached at an edge.
void StrategyBuilderWindow::recomputePayoff()
{
    payoffPrices_.clear();
    payoffValues_.clear();
    breakevens_.clear();
    if (legs_.empty()) {
        curve_->setCurve({}, {}, spot_, {});
        return;
    }
    const auto sign = [](const StrategyLeg& leg) { return leg.side == QLatin1String("Long") ? 1.0 : -1.0; };
    // Premiums paid count as positive and premiums received as negative. Buying at 50 and selling
    // at 45 with one contract gives 5; a strategy that takes in more than it pays comes out below
    // zero.
    netDebit_ = 0.0;
    for (const StrategyLeg& leg : legs_)
        netDebit_ += sign(leg) * leg.premium * leg.qty;
    const double c = center_->value();
    // The grid spans 15% either side of the centre: 4951.25 to 6698.75 for 5825, in steps of about
    // 14.7.
    const double lo = 0.85 * c;
    const double hi = 1.15 * c;
    maxProfit_ = -1e18;
    maxLoss_ = 1e18;
    for (int g = 0; g < kPayoffPoints; ++g) {
        // Dividing by the number of points minus one puts the last sample exactly on the upper
        // end, apart from rounding.
        const double p = lo + g * (hi - lo) / (kPayoffPoints - 1);
        double v = 0.0;
        for (const StrategyLeg& leg : legs_) {
            const double intrinsic =
                leg.type == QLatin1String("Call") ? std::max(p - leg.strike, 0.0) : std::max(leg.strike - p, 0.0);
            // Take a long 5825 call at 50 and a short 5835 call at 45, one contract each. At 5850
            // the legs give (25 - 50) and -(15 - 45), so -25 + 30 = 5, which is the width of 10
            // less the debit of 5. Below 5825 both expire worthless and the sum is -50 + 45 = -5.
            v += (intrinsic - leg.premium) * sign(leg) * leg.qty;
        }
        payoffPrices_.append(p);
        payoffValues_.append(v);
        maxProfit_ = std::max(maxProfit_, v);
        maxLoss_ = std::min(maxLoss_, v);
    }
    for (int g = 1; g < kPayoffPoints; ++g) {
        const double v0 = payoffValues_[g - 1];
        const double v1 = payoffValues_[g];
        // The left sample must be non-zero, so a sample landing exactly on zero is counted once,
        // as the end of its interval, and the divisor v0 - v1 cannot be zero. The crossing is
        // interpolated linearly: from -2 at 5820 to 3 at 5830 the fraction is -2 / -5 = 0.4,
        // giving 5824.
        if ((v0 < 0 && v1 >= 0) || (v0 > 0 && v1 <= 0))
            breakevens_.append(payoffPrices_[g - 1] + v0 / (v0 - v1) * (payoffPrices_[g] - payoffPrices_[g - 1]));
    }
    setMoneyStat(maxProfitValue_, maxProfit_);
    setMoneyStat(maxLossValue_, maxLoss_);
    // The label has room for the lowest and the highest crossing. With more than two, the ones
    // between are still passed to the curve.
    if (breakevens_.isEmpty())
        breakevenValue_->setText(QStringLiteral("\u2014"));
    else if (breakevens_.size() == 1)
        breakevenValue_->setText(QString::number(breakevens_.first(), 'f', 2));
    else
        breakevenValue_->setText(QStringLiteral("%1 / %2").arg(QString::number(breakevens_.first(), 'f', 2),
                                                               QString::number(breakevens_.last(), 'f', 2)));
    setMoneyStat(netDebitValue_, netDebit_);
    curve_->setCurve(payoffPrices_, payoffValues_, spot_, breakevens_);
}

void StrategyBuilderWindow::refreshPricingBanner()
{
    // buildUi creates iv_ before these two, so this check covers it as well.
    if (banner_ == nullptr || submit_ == nullptr)
        return;
    const PricingBanner state = chain_.banner(symbol_, legs_, depthClockMs());
    banner_->setText(state.text);
    // Styles and tooltips are compared before being set, because this runs on every rebuild,
    // including the one each second, and setting a style sheet makes Qt restyle the label.
    if (banner_->styleSheet() != state.style)
        banner_->setStyleSheet(state.style);
    submit_->setEnabled(state.submitEnabled);
    if (submit_->toolTip() != state.tooltip)
        submit_->setToolTip(state.tooltip);
    iv_->setEnabled(state.ivEnabled);
}

bool StrategyBuilderWindow::isChainStale() const
{
    return chain_.isChainStale(depthClockMs());
}

// Takes the spot from the last bar's close and reprices. Without an engine, bars or a finite close
// it leaves the last spot and the legs as they are and waits for the next tick.
void StrategyBuilderWindow::onTick()
{
    if (engine() == nullptr)
        return;
    std::vector<EngineBar> bars;
    try {
        // A failed read ends this tick quietly; the timer tries again a second later.
        bars = engine()->getDecimatedBars(4, seriesId_);
    } catch (const EngineError&) {
        return;
    }
    if (bars.empty())
        return;
    const double close = bars.back().close;
    // A NaN here would spread through the pricing and into every payoff value.
    if (!std::isfinite(close))
        return;
    spot_ = close;
    status_->setText(QStringLiteral("%1   S=%2").arg(symbol_, QString::number(spot_, 'f', 2)));
    // Seeds the centre with the spot rounded to the nearest 5: 5823.4 / 5 = 1164.68, which rounds
    // to 1165 and gives 5825. The signal is blocked because the legs are rebuilt further down
    // anyway. Once the flag is set, later ticks leave the centre to the user.
    if (!gStrategyCentreSeeded && spot_ > 0.0) {
        const QSignalBlocker block(center_);
        center_->setValue(std::round(spot_ / 5.0) * 5.0);
        gStrategyCentreSeeded = true;
    }
    // The chain is waiting to be built again with a usable spot. ingestChain ends with its own
    // rebuild and payoff, so returning here avoids doing both twice.
    if (chain_.rescalePending() && spot_ > 0.0) {
        ingestChain();
        return;
    }
    // Rebuilding on every tick also passes the current time to the banner, so a chain that grows
    // too old is noticed without any new data or input.
    rebuildLegs();
    recomputePayoff();
}

// An empty path means there is nothing to ask for. While hidden, the panel keeps asking as long as
// submitted legs are remembered, since liveChainMid still has to answer for them.
QString StrategyBuilderWindow::requestPath() const
{
    if (symbol_.isEmpty() || (!isVisible() && chain_.legTable().isEmpty()))
        return {};
    return optionsChainPath(optionsUnderlyingFor(symbol_));
}

void StrategyBuilderWindow::afterAsking(const QString& path)
{
    if (symbol_.isEmpty())
        return;
    // Records which underlying this request is for; readRawAnswer uses it to work out the symbol
    // of the answer.
    chain_.setOptionsUnderlying(optionsUnderlyingFor(symbol_));
    // An empty path may just mean that the panel is hidden. Building the path again from the
    // underlying tells the two cases apart, and a failure is reported only if the symbol itself
    // gives no path.
    if (path.isEmpty() && optionsChainPath(chain_.optionsUnderlying()).isEmpty()) {
        logFormat(LogLevel::Warn, "StrategyBuilderWindow: chain not asked for: {}", kControlCharInSymbol);
        onFetchFailed(QString::fromLatin1(kControlCharInSymbol));
    }
}

void StrategyBuilderWindow::showEvent(QShowEvent* event)
{
    PolledPanel::showEvent(event);
    const int64_t now = depthClockMs();
    // Skips the request when the loaded chain is at most one refresh interval old. A chain from 12
    // seconds ago is kept, one from 45 seconds ago is fetched again, and so is one without a time
    // stamp.
    if (chain_.chainLoaded() && chain_.asOfMs() > 0 && now - chain_.asOfMs() <= kChainIntervalMs)
        return;
    refresh();
}

bool StrategyBuilderWindow::readRawAnswer(const QByteArray& body)
{
    const QString symbol = optionsChainAnswerSymbol(body, chain_.optionsUnderlying());
    // The store's signal brings the legs' rebuild.
    if (!body.isEmpty() && !symbol.isEmpty())
        SnapshotStore::instance().ingestOptionsChain(symbol, body);
    // This reports whether the panel has a chain, not whether this body was usable. After an empty
    // body, a chain loaded earlier still gives true.
    return chain_.chainLoaded();
}

PanelDataState StrategyBuilderWindow::dataState() const
{
    // A chain another panel's fetch brought counts as an answer.
    return panelDataStateOf(frame_.lastOkMs > 0 || frame_.hasData, frame_.hasData, !frame_.errorText.isEmpty());
}

// Without an error the text is LIVE or the frame's own status. With an error, STALE needs both a
// chain and an earlier successful fetch by this panel, since the age is counted from that fetch. A
// chain that came from elsewhere while this panel's own requests have yet to succeed therefore
// shows OFFLINE with the reason.
QString StrategyBuilderWindow::chainStatusText() const
{
    if (frame_.errorText.isEmpty())
        return frame_.hasData ? QStringLiteral("LIVE") : translate(frame_.status);
    if (!frame_.hasData || frame_.lastOkMs <= 0)
        return translate(QStringLiteral("OFFLINE — %1")).arg(frame_.errorText);
    return translate(QStringLiteral("STALE — %1")).arg(ageText(depthClockMs() - frame_.lastOkMs));
}

void StrategyBuilderWindow::showChainStatus()
{
    if (chainStatus_ != nullptr)
        chainStatus_->setText(chainStatusText());
}

void StrategyBuilderWindow::afterAnswer()
{
    showChainStatus();
}

void StrategyBuilderWindow::afterFailure(const QString& reason)
{
    logFormat(LogLevel::Warn, "StrategyBuilderWindow: chain fetch failed for {}: {}", symbol_.toStdString(),
              reason.toStdString());
    // The legs keep their prices after a failure, but the banner and the Submit button are judged
    // again, because the chain may have gone stale in the meantime.
    refreshPricingBanner();
    showChainStatus();
}

void StrategyBuilderWindow::onChainIngested(const QString& sym)
{
    // The store announces chains for other underlyings as well. The comparison is with the options
    // underlying, which can differ from the panel's symbol, and it ignores case.
    if (sym.compare(optionsUnderlyingFor(symbol_), Qt::CaseInsensitive) != 0)
        return;
    // New data gets a fresh set of rescale attempts, and the count has to be cleared before
    // ingestChain builds from it.
    chain_.resetRescaleAttempts();
    ingestChain();
}

// Rebuilds the mid table from the current symbol, spot and time, then carries the result through
// to the status, the legs and the payoff. hasData is set before showChainStatus because the status
// text reads it.
void StrategyBuilderWindow::ingestChain()
{
    chain_.build(symbol_, spot_, depthClockMs());
    frame_.hasData = chain_.chainLoaded();
    showChainStatus();
    // The chain's at-the-money volatility is copied into the input once, and the seeded flag then
    // protects whatever the user types. The box rounds to one decimal and keeps to its range of 1
    // to 200, so 18.26 becomes 18.3. The blocked signal would only have caused the rebuild that
    // follows below.
    if (chain_.chainLoaded() && chain_.atmIv() > 0.0 && !chain_.ivSeeded() && iv_ != nullptr) {
        const QSignalBlocker block(iv_);
        iv_->setValue(chain_.atmIv());
        chain_.setIvSeeded();
    }
    rebuildLegs();
    recomputePayoff();
    // Emitted last, so that a listener asking for liveChainMid gets the mids of the new table.
    emit chainMidsRefreshed();
}

// An empty or unchanged symbol is ignored, which keeps the loaded chain. Otherwise the symbol, its
// series hash and the chain state change first, onTick then looks for the new spot, and
// ingestChain builds with it before a new chain is requested.
void StrategyBuilderWindow::onSymbolChanged(const QString& s)
{
    if (s.isEmpty() || s == symbol_)
        return;
    symbol_ = s;
    seriesId_ = fnv1a64(symbol_);
    center_->setInstrument(symbol_);
    chain_.resetForSymbol();
    onTick();
    ingestChain();
    refresh();
}

void StrategyBuilderWindow::onSubmitClicked()
{
    const int64_t now = depthClockMs();
    // The same conditions are checked again at the click, because the button's state dates from
    // the last banner refresh and the chain can pass its age limit in between. The check covers
    // the strategy as a whole, so either all legs go out or none.
    if (!chain_.livePricing() || chain_.sameStrikeConflict() || chain_.isChainStale(now) ||
        chain_.submitWouldMixExpiries(symbol_, legs_))
        return;
    for (const StrategyLeg& leg : legs_) {
        const QString side = leg.side == QLatin1String("Long") ? QStringLiteral("BUY") : QStringLiteral("SELL");
        const QString legSymbol = strategyLegSymbol(symbol_, leg);
        // The leg is remembered before the signal goes out, so a directly connected slot can
        // already ask for its live mid. The record holds the listed strike and the expiry stamp,
        // which identify the contract in later chains.
        chain_.rememberLeg(legSymbol, SubmittedLeg{symbol_.toUpper(), leg.type == QLatin1String("Call"),
                                                   leg.listedStrike, chain_.expiryStamp()});
        // The limit price is the leg's premium. The two trailing zeros are the take-profit and
        // stop-loss prices.
        emit legSubmitted(legSymbol, side, leg.qty, leg.premium, QStringLiteral("LIMIT"), QStringLiteral("DAY"), 0.0,
                          0.0);
    }
}

double StrategyBuilderWindow::liveChainMid(const QString& legSymbol) const
{
    return chain_.liveChainMid(legSymbol, symbol_, depthClockMs());
}

// Once no leg is remembered, requestPath returns an empty path while the panel is hidden, and the
// polling for chains pauses.
void StrategyBuilderWindow::forgetLeg(const QString& legSymbol)
{
    chain_.forgetLeg(legSymbol);
}

} // namespace veltrane
