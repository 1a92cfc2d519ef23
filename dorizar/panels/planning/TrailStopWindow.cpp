/*
 * Shows a trailing stop computed from recent bars and, once armed, asks for the position's one
 * protective stop to be moved to it. Symbol, control and timer events run recompute, which
 * rebuilds the trail and ends in reevaluate; order, position and switch reports go to reevaluate
 * directly. That method checks for an overdue answer, reads the working orders, rounds the level,
 * asks the gate and emits modifyOrderRequested when no reason stands against it. The answer has to
 * come back through noteModifyResult, because the in-flight order id holds back further moves.
 * Refusals, silence and a replaced stop disarm the trail through setTrailArmed.
 */
#include "panels/planning/TrailStopWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/BarCache.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "panels/planning/TrailStopRules.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// Covers the longest lookback the spin box allows: 100 needs 105 bars.
constexpr int kTrailBarCount = 200;
constexpr int kTrailTickMs = 5000;
constexpr int64_t kTrailWatchdogMs = 10000;
constexpr char kTrailNoReason[] = "the modify was refused (no reason given)";
constexpr char kTrailLate[] = "the modify landed late - re-arm to continue";

QString trailNormalised(const QString& text)
{
    return text.trimmed().toUpper();
}

// Accepts bar times in seconds or milliseconds: anything above 10^12 is taken as milliseconds, so
// 1,700,000,000,000 becomes 1,700,000,000, while 1,700,000,000 is returned unchanged.
int64_t trailBarSeconds(int64_t t)
{
    return t > 1'000'000'000'000LL ? t / 1000 : t;
}

QString trailMoney(double v)
{
    return dense::moneyText(v, {2, false, false, false});
}

} // namespace

TrailStopWindow::TrailStopWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : PerfPanel(parent), engine_(engine)
{
    setMinimumSize(640, 560);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, uiPalette().appBackground);
    setPalette(pal);
    buildUi();
    if (bus) {
        connect(bus, &SymbolBus::symbolChanged, this, [this](const QString& s) {
            if (!s.isEmpty())
                switchSymbol(s);
        });
        // It opens on the symbol its bus (its link group) already shows.
        if (!bus->symbol().isEmpty())
            switchSymbol(bus->symbol());
    }
    setTick(kTrailTickMs, [this] { onTick(); });
    recompute();
}

TrailStopWindow::~TrailStopWindow() = default;

// An empty clock falls back to the system time. A replacement must count milliseconds since the
// epoch, because the gate subtracts bar times and the position's mark time from it.
void TrailStopWindow::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

int64_t TrailStopWindow::nowMs() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

void TrailStopWindow::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    // The widgets start 43 pixels down, below the strip for the painted header; the stretching
    // spacer further down reserves the area that paintContent fills from y 133.
    layout->setContentsMargins(10, 43, 10, 10);
    layout->setSpacing(6);

    auto caption = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setStyleSheet(QStringLiteral("color:#888;"));
        return label;
    };
    auto* row1 = new QHBoxLayout;
    row1->addWidget(caption(QStringLiteral("Symbol")));
    symbolEdit_ = new QLineEdit(symbol_, this);
    symbolEdit_->setMaxLength(8);
    symbolEdit_->setFixedWidth(70);
    row1->addWidget(symbolEdit_);
    row1->addWidget(caption(translate(QStringLiteral("Method"))));
    methodCombo_ = new QComboBox(this);
    // Row numbers are the method numbers of computeTrailSeries and trailMethodLabel and the index
    // into the method colours in paintContent, so a new order here means a change in all three.
    methodCombo_->addItems({QStringLiteral("ATR × K"), QStringLiteral("Chandelier"), QStringLiteral("Parabolic SAR"),
                            QStringLiteral("Swing-low (N)"), QStringLiteral("% retrace")});
    methodCombo_->setFixedWidth(140);
    row1->addWidget(methodCombo_);
    row1->addWidget(caption(QStringLiteral("K / r / N")));
    kSpin_ = new QDoubleSpinBox(this);
    kSpin_->setRange(0.1, 20.0);
    kSpin_->setDecimals(2);
    kSpin_->setValue(3.0);
    kSpin_->setFixedWidth(70);
    row1->addWidget(kSpin_);
    row1->addWidget(caption(QStringLiteral("Lookback")));
    lookbackSpin_ = new QSpinBox(this);
    lookbackSpin_->setRange(2, 100);
    lookbackSpin_->setValue(14);
    lookbackSpin_->setFixedWidth(60);
    row1->addWidget(lookbackSpin_);
    row1->addStretch();
    layout->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    row2->addWidget(caption(translate(QStringLiteral("Side"))));
    longRadio_ = new QRadioButton(QStringLiteral("Long"), this);
    longRadio_->setStyleSheet(QStringLiteral("color:#3B82F6;"));
    longRadio_->setChecked(true);
    shortRadio_ = new QRadioButton(QStringLiteral("Short"), this);
    shortRadio_->setStyleSheet(QStringLiteral("color:#EF4444;"));
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(longRadio_);
    group->addButton(shortRadio_);
    row2->addWidget(longRadio_);
    row2->addWidget(shortRadio_);
    row2->addSpacing(10);
    trailCheck_ = new QCheckBox(QStringLiteral("Trail working stop"), this);
    trailCheck_->setToolTip(translate(QStringLiteral(
        "Let this panel move the position's protective stop to the computed level. It only ever tightens — never "
        "loosens — and it stops on the first refusal.")));
    row2->addWidget(trailCheck_);
    row2->addStretch();
    distanceLabel_ = new QLabel(QStringLiteral("Distance: —"), this);
    distanceLabel_->setStyleSheet(QStringLiteral("color:#C8CCD2;"));
    row2->addWidget(distanceLabel_);
    layout->addLayout(row2);

    auto* spacer = new QWidget(this);
    spacer->setMinimumHeight(260);
    layout->addWidget(spacer, 1);

    // Connected last: filling the combo box and setting the spin values emits signals, and
    // onParamsChanged reads all these controls, which must exist by then. The button group is
    // exclusive, so the long button's toggle reports both directions.
    connect(symbolEdit_, &QLineEdit::editingFinished, this, &TrailStopWindow::onParamsChanged);
    connect(methodCombo_, &QComboBox::currentIndexChanged, this, &TrailStopWindow::onParamsChanged);
    connect(kSpin_, &QDoubleSpinBox::valueChanged, this, &TrailStopWindow::onParamsChanged);
    connect(lookbackSpin_, &QSpinBox::valueChanged, this, &TrailStopWindow::onParamsChanged);
    connect(longRadio_, &QRadioButton::toggled, this, &TrailStopWindow::onParamsChanged);
    connect(trailCheck_, &QCheckBox::toggled, this, &TrailStopWindow::onTrailArmToggled);
}

bool TrailStopWindow::matchesSymbol(const QString& text) const
{
    return trailSymbolsMatch(symbol_, text);
}

QString TrailStopWindow::distanceText() const
{
    return distanceLabel_->text();
}

void TrailStopWindow::repaintNow()
{
    dirty = true;
    update();
}

// Replaces the whole list. An empty list still makes the book known, which turns the gate's answer
// from waiting for the book into having no protective stop.
void TrailStopWindow::setWorkingOrders(const QString& symbol, const QList<PaperOrder>& orders)
{
    if (!matchesSymbol(symbol))
        return;
    orders_ = orders;
    bookKnown_ = true;
    reevaluate();
    refreshIfChanged();
}

void TrailStopWindow::setPosition(const QString& symbol, const PaperPosition& pos)
{
    if (!matchesSymbol(symbol))
        return;
    // The old quantity is read before it is overwritten, because the flip test compares the two
    // signs. Disarming comes before reevaluate so that this reason is recorded; scanWorkingBook
    // could otherwise blame the missing stop, and setTrailArmed keeps the first reason.
    const int previous = hasPosition_ ? position_.qty : 0;
    position_ = pos;
    hasPosition_ = true;
    if (armed_) {
        if (pos.qty == 0)
            setTrailArmed(false, QStringLiteral("position closed"));
        else if (previous != 0 && (pos.qty > 0) != (previous > 0))
            setTrailArmed(false, QStringLiteral("position flipped side"));
    }
    reevaluate();
    refreshIfChanged();
}

void TrailStopWindow::setZorevavArmed(bool armed)
{
    if (armed == zorevavArmed_)
        return;
    zorevavArmed_ = armed;
    // The lockout makes every ladder SAFE; an armed trail goes on tightening meanwhile.
    if (!armed && armed_ && !riskLockout_)
        setTrailArmed(false, QStringLiteral("zorevav disarmed"));
    reevaluate();
    refreshIfChanged();
}

void TrailStopWindow::setRiskLockout(bool on)
{
    if (on == riskLockout_)
        return;
    // An armed trail keeps trailing: it only ever tightens the protective stop, which
    // the lockout leaves open (the shell checks every move again). At the release the
    // ladders are SAFE, and so the trail goes off unless one was armed again.
    riskLockout_ = on;
    if (!on && armed_ && !zorevavArmed_)
        setTrailArmed(false, QStringLiteral("zorevav disarmed"));
    reevaluate();
    refreshIfChanged();
}

void TrailStopWindow::setKillSwitch(bool on)
{
    if (on == killSwitch_)
        return;
    killSwitch_ = on;
    if (on && armed_)
        setTrailArmed(false, QStringLiteral("kill switch engaged"));
    reevaluate();
    refreshIfChanged();
}

// Sorts an answer by order id: it belongs to the modify in flight, to the order the trail stopped
// on, or to neither, in which case it is stored and otherwise ignored. An answer still finds its
// modify after a disarm, since setTrailArmed leaves the in-flight fields alone.
void TrailStopWindow::noteModifyResult(quint64 orderId, bool ok, const QString& reason)
{
    lastModifyResult_ = ModifyResult{orderId, ok, reason};
    ++modifyResults_;
    bool late = false;
    if (inFlightOrderId_ != 0 && inFlightOrderId_ == orderId)
        inFlightOrderId_ = 0;
    else if (stoppedOnOrderId_ != 0 && stoppedOnOrderId_ == orderId)
        late = true;
    else
        return;
    const int64_t now = nowMs();
    if (ok && !late) {
        lastMovePrice_ = inFlightPrice_;
        lastMoveMs_ = now;
        ++movesSent_;
    } else if (ok) {
        // After a refusal lateWatch_ is false, and a later success for that order is dropped here.
        // After the watchdog gave up it is true, and the success swaps the unanswered notice for
        // the request to re-arm; the trail stays off.
        if (!lateWatch_)
            return;
        stoppedOnOrderId_ = 0;
        refusalDetail_.clear();
        lateWatch_ = false;
        offReason_ = QString::fromLatin1(kTrailLate);
    } else {
        stoppedOnOrderId_ = orderId;
        const QString trimmed = reason.trimmed();
        refusalDetail_ = trimmed.isEmpty() ? QString::fromLatin1(kTrailNoReason) : trimmed;
        lateWatch_ = false;
        setTrailArmed(false, QStringLiteral("stop move refused"));
    }
    gateReason_ = gateReasonAt(now);
    refreshIfChanged();
}

// Takes symbols from the bus and from the edit field; the same symbol again only recomputes. For a
// new one the order and position state is dropped, the in-flight id too, so a reply to the old
// order finds no match. The kill switch and the risk lockout are kept, as they are not reported
// per symbol.
void TrailStopWindow::switchSymbol(const QString& text)
{
    const QString next = trailNormalised(text);
    if (next.isEmpty())
        return;
    {
        const QSignalBlocker block(symbolEdit_);
        symbolEdit_->setText(next);
    }
    if (next != symbol_) {
        setTrailArmed(false, QStringLiteral("symbol changed"));
        symbol_ = next;
        zorevavArmed_ = false;
        bookKnown_ = false;
        hasPosition_ = false;
        orders_.clear();
        position_ = PaperPosition{};
        stopOrderId_ = 0;
        stopPrice_ = 0.0;
        protectiveStops_ = 0;
        unclassifiedStops_ = 0;
        inFlightOrderId_ = 0;
        inFlightPrice_ = 0.0;
        inFlightSentMs_ = 0;
        stoppedOnOrderId_ = 0;
        refusalDetail_.clear();
        lateWatch_ = false;
        movesSent_ = 0;
        lastMovePrice_ = 0.0;
        lastMoveMs_ = 0;
        // symbol_ has to be the new one by now, since matchesSymbol tests the arriving orders and
        // position against it.
        emit bookRefreshRequested(symbol_);
    }
    recompute();
}

void TrailStopWindow::onTick()
{
    recompute();
    // An armed trail without a book or a position cannot pass the gate, so it asks again on each
    // tick until both have arrived.
    if (armed_ && !(bookKnown_ && hasPosition_))
        emit bookRefreshRequested(symbol_);
}

// Reads every control whichever one changed. While the trail is armed, a new K or method runs
// through recompute to reevaluate and may request a move at once.
void TrailStopWindow::onParamsChanged()
{
    QString text = trailNormalised(symbolEdit_->text());
    if (text.isEmpty())
        text = QStringLiteral("AAPL");
    method_ = methodCombo_->currentIndex();
    k_ = kSpin_->value();
    lookback_ = lookbackSpin_->value();
    isLong_ = longRadio_->isChecked();
    if (text == symbol_) {
        const QSignalBlocker block(symbolEdit_);
        symbolEdit_->setText(symbol_);
        recompute();
    } else {
        switchSymbol(text);
        emit symbolEdited(symbol_);
    }
}

void TrailStopWindow::onTrailArmToggled(bool on)
{
    if (on) {
        // The side follows the open position, because the gate refuses a trail on the other side
        // and the radio buttons are locked while armed. Their signals are blocked, so isLong_ is
        // set by hand and the recompute waits until the trail is armed.
        if (hasPosition_ && position_.qty != 0 && (position_.qty > 0) != isLong_) {
            isLong_ = position_.qty > 0;
            const QSignalBlocker blockLong(longRadio_);
            const QSignalBlocker blockShort(shortRadio_);
            longRadio_->setChecked(isLong_);
            shortRadio_->setChecked(!isLong_);
        }
        setTrailArmed(true, QString());
        recompute();
        emit bookRefreshRequested(symbol_);
        refreshIfChanged();
    } else {
        setTrailArmed(false, QString());
        recompute();
        refreshIfChanged();
    }
}

// The other methods change armed_ through here, which keeps the check box, the locked controls and
// the off reason in step. Blocking the box's signal prevents a return into onTrailArmToggled.
void TrailStopWindow::setTrailArmed(bool on, const QString& reason)
{
    const bool wasArmed = armed_;
    armed_ = on;
    {
        const QSignalBlocker block(trailCheck_);
        trailCheck_->setChecked(on);
    }
    longRadio_->setEnabled(!on);
    shortRadio_->setEnabled(!on);
    symbolEdit_->setEnabled(!on);
    if (on) {
        stoppedOnOrderId_ = 0;
        refusalDetail_.clear();
        lateWatch_ = false;
        offReason_.clear();
    } else if (wasArmed) {
        // Recorded only on the change from armed to off, so a second disarm in the same pass
        // cannot overwrite the first cause. An empty reason, from the user's own click, makes the
        // gate show its opt-in text.
        offReason_ = reason;
    }
}

void TrailStopWindow::recompute()
{
    // Cleared first, so the early returns below leave no bars or trail from the former symbol.
    // Each of them still runs reevaluate: the watchdog and the book have to be checked without
    // bars as well.
    closes_.clear();
    highs_.clear();
    lows_.clear();
    trail_.clear();
    hasBars_ = false;
    trailValid_ = false;
    if (!engine_) {
        reevaluate();
        repaintNow();
        return;
    }
    // The cache catches the engine's errors itself; the guard keeps a panel alive anyway.
    std::vector<EngineBar> bars;
    try {
        bars = BarCache::instance().decimatedBars(engine_, kTrailBarCount, fnv1a64(symbol_));
    } catch (...) {
        reevaluate();
        repaintNow();
        return;
    }
    const int n = int(bars.size());
    if (n < std::max(lookback_ + 5, 20)) {
        reevaluate();
        repaintNow();
        return;
    }
    closes_.reserve(std::size_t(n));
    highs_.reserve(std::size_t(n));
    lows_.reserve(std::size_t(n));
    for (const EngineBar& bar : bars) {
        closes_.push_back(bar.close);
        highs_.push_back(bar.high);
        lows_.push_back(bar.low);
    }
    std::vector<double> atr;
    trail_ = computeTrailSeries(closes_, highs_, lows_, atr, method_, k_, lookback_, isLong_);
    lastClose_ = closes_.back();
    hasBars_ = true;
    const int64_t newestSec = trailBarSeconds(bars.back().time);
    newestBarMs_ = newestSec * 1000;
    // Averages the last five bar gaps: if the newest bar is 300 s after the one five places before
    // it, the interval is 60000 ms. Times that do not advance leave 0, which switches off the
    // gate's age test for the newest bar.
    barIntervalMs_ = 0;
    if (n >= 6) {
        const int64_t span = (newestSec - trailBarSeconds(bars[std::size_t(n - 6)].time)) * 1000;
        if (span > 0)
            barIntervalMs_ = span / 5;
    }
    trailComputedMs_ = nowMs();
    const double level = trailLevelOf(trail_);
    trailValid_ = std::isfinite(level);
    if (trailValid_) {
        trailLevel_ = level;
        // Positive while the stop lies on the protective side of the close. A long with close 100
        // and level 97 gives 3.00 and 3 %; a short with the same prices gives -3.00.
        distance_ = isLong_ ? lastClose_ - level : level - lastClose_;
        distancePct_ = lastClose_ > 1e-6 ? distance_ / lastClose_ * 100.0 : 0.0;
        distanceLabel_->setText(translate(QStringLiteral("Distance: $%1 (%2%)"))
                                    .arg(trailMoney(distance_), QString::number(distancePct_, 'f', 2)));
    }
    reevaluate();
    refreshIfChanged();
    repaintNow();
}

// The order of steps matters: the watchdog runs before the gate so that an overdue modify shows as
// the off reason, and the scan supplies the stop id and price the gate compares. This method may
// emit a move, so callers store their new data first.
void TrailStopWindow::reevaluate()
{
    const int64_t now = nowMs();
    if (inFlightOrderId_ != 0 && now - inFlightSentMs_ > kTrailWatchdogMs) {
        stoppedOnOrderId_ = inFlightOrderId_;
        inFlightOrderId_ = 0;
        refusalDetail_ = QStringLiteral("no answer to the modify after %1s").arg((now - inFlightSentMs_) / 1000);
        lateWatch_ = true;
        setTrailArmed(false, QStringLiteral("modify went unanswered"));
    }
    scanWorkingBook();
    hasTarget_ = false;
    target_ = 0.0;
    const int q = position_.qty;
    if (trailValid_ && hasPosition_ && q != 0 && (q > 0) == isLong_) {
        const double t = roundStopToTick(trailLevel_, tickSizeForSymbol(symbol_), q > 0);
        // A wide K on a low price can push the level below zero: close 5, K 20 and ATR 0.3 give
        // -1, which is no price for an order.
        if (std::isfinite(t) && t > 0.0) {
            target_ = t;
            hasTarget_ = true;
        }
    }
    gateReason_ = gateReasonAt(now);
    // An empty reason already implies one classified stop and a target; both are tested again
    // before the id is used. No member is written after the emission, so what an answer inside it
    // sets will stand.
    if (gateReason_.isEmpty() && stopOrderId_ != 0 && hasTarget_) {
        // Recorded before the emission: the answer may arrive inside it.
        inFlightOrderId_ = stopOrderId_;
        inFlightPrice_ = target_;
        inFlightSentMs_ = now;
        emit modifyOrderRequested(stopOrderId_, target_);
    }
}

// Looks for exactly one stop that would close the position: a sell for a long, a buy for a short.
// Two or more, or one with neither a group nor the child mark, which might be an entry order,
// leave stopOrderId_ at 0.
void TrailStopWindow::scanWorkingBook()
{
    const quint64 previous = stopOrderId_;
    stopOrderId_ = 0;
    stopPrice_ = 0.0;
    protectiveStops_ = 0;
    unclassifiedStops_ = 0;
    const int q = position_.qty;
    if (hasPosition_ && q != 0 && bookKnown_) {
        bool found = false;
        for (const PaperOrder& order : orders_) {
            if (order.kind != kPaperStopKind || order.buy != (q < 0))
                continue;
            ++protectiveStops_;
            if (order.groupId == 0 && !order.child) {
                ++unclassifiedStops_;
            } else if (!found) {
                found = true;
                stopOrderId_ = order.id;
                stopPrice_ = order.price;
            }
        }
    }
    if (protectiveStops_ != 1 || unclassifiedStops_ != 0) {
        stopOrderId_ = 0;
        stopPrice_ = 0.0;
    }
    // An armed trail is bound to one stop, so another id, or none, ends it rather than carrying
    // the move over to a different order. The first stop found while armed, with previous at 0, is
    // accepted.
    if (armed_ && previous != 0 && previous != stopOrderId_) {
        if (stopOrderId_ != 0)
            setTrailArmed(false, QStringLiteral("the protective stop was replaced"));
        else if (protectiveStops_ > 1 || unclassifiedStops_ > 0)
            setTrailArmed(false, QStringLiteral("the protective stop is no longer the only one"));
        else
            setTrailArmed(false, QStringLiteral("the protective stop is no longer working"));
    }
}

// Copies the panel's state into a snapshot and lets trailGateReason judge it. The time is passed
// in, so every age in one pass is measured from the same instant.
QString TrailStopWindow::gateReasonAt(int64_t now) const
{
    TrailGateInput in;
    in.armed = armed_;
    in.offReason = offReason_;
    in.killSwitch = killSwitch_;
    // The gate lets only a tighter stop through, the one move the lockout allows, and
    // under the lockout no ladder can be armed.
    in.riskLockout = false;
    in.zorevavArmed = zorevavArmed_ || riskLockout_;
    in.hasPosition = hasPosition_;
    in.positionQty = position_.qty;
    // A non-finite mark is no mark: an infinite one would pass every market test.
    in.hasMark = std::isfinite(position_.last) && position_.last > 0.0;
    in.mark = position_.last;
    in.markMs = position_.lastMs;
    in.bookKnown = bookKnown_;
    in.protectiveStops = protectiveStops_;
    in.unclassifiedStops = unclassifiedStops_;
    in.inFlightOrderId = inFlightOrderId_;
    in.isLong = isLong_;
    in.hasBars = hasBars_;
    in.trailValid = trailValid_;
    in.trailComputedMs = trailComputedMs_;
    in.newestBarMs = newestBarMs_;
    in.barIntervalMs = barIntervalMs_;
    in.hasTarget = hasTarget_;
    in.target = target_;
    in.workingStop = stopPrice_;
    in.tick = tickSizeForSymbol(symbol_);
    in.lastMoveMs = lastMoveMs_;
    in.nowMs = now;
    return trailGateReason(in);
}

void TrailStopWindow::refreshIfChanged()
{
    // Covers the order and gate state but not the bars or the chart, which is why recompute also
    // calls repaintNow itself.
    const QString sig = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                            .arg(QString::number(armed_ ? 1 : 0), QString::number(stopOrderId_),
                                 QString::number(stopPrice_, 'f', 4), QString::number(target_, 'f', 4), gateReason_,
                                 refusalDetail_, QString::number(movesSent_), QString::number(lastMovePrice_, 'f', 4),
                                 QString::number(hasPosition_ ? position_.qty : 0));
    if (sig == signature_)
        return;
    signature_ = sig;
    repaintNow();
}

QString TrailStopWindow::movesSentText() const
{
    if (movesSent_ < 1)
        return translate(QStringLiteral("none this session"));
    return translate(QStringLiteral("%1  -  last $%2 at %3"))
        .arg(QString::number(movesSent_), trailMoney(lastMovePrice_),
             QDateTime::fromMSecsSinceEpoch(lastMoveMs_).toString(QStringLiteral("HH:mm:ss")));
}

// A refusal outranks the gate text, because it names the order and the cause. It stays until the
// trail is armed again, the symbol changes or a late success arrives.
QString TrailStopWindow::stateText() const
{
    if (!refusalDetail_.isEmpty())
        return translate(QStringLiteral("stopped on #%1 - %2"))
            .arg(QString::number(stoppedOnOrderId_), translateWithNumber(refusalDetail_));
    if (gateReason_.isEmpty())
        return translate(QStringLiteral("ready - the next improvement moves it"));
    // The reason stays English for the log; the panel reads it in the language shown.
    return shownGateReason();
}

QString TrailStopWindow::shownGateReason() const
{
    // Switched off for a reason, the gate says "off - " and that reason: each part reads in the language shown.
    if (!armed_ && !offReason_.isEmpty())
        return translate(QStringLiteral("off - %1")).arg(translateWithNumber(offReason_));
    return translateWithNumber(gateReason_);
}

// The accent marks a tight stop, under 1.5 % on either side of the close: 1.2 % is accent, 2 %
// positive and -2 % negative, the last meaning that the close has passed the level.
QColor TrailStopWindow::distanceColor() const
{
    const UiPalette& p = uiPalette();
    if (!trailValid_)
        return p.textMuted;
    if (std::abs(distancePct_) < 1.5)
        return p.accent;
    return distance_ >= 0 ? p.positive : p.negative;
}

// Draws from top to bottom, with y carrying the position from one section to the next, so a
// section cannot grow or move without shifting what follows. It reads the state left by reevaluate
// and does not ask the gate again.
void TrailStopWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& p = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, p.appBackground);
    const int w = rect.width() - 20;
    if (w < 80)
        return;
    const QColor sideColor = isLong_ ? p.positive : p.negative;
    const int64_t now = nowMs();
    std::vector<dense::StatItem> stats;
    QString status;
    QColor statusColor;
    if (hasBars_) {
        const dense::ColoredText pill = dense::panelStatusPill(newestBarMs_, true, QString(), now);
        status = pill.text;
        statusColor = pill.color;
        stats.push_back({translate(QStringLiteral("CURRENT TRAIL")),
                         trailValid_ ? QStringLiteral("$%1").arg(trailMoney(trailLevel_)) : QString(), QColor()});
        stats.push_back({translate(QStringLiteral("LAST CLOSE")), QStringLiteral("$%1").arg(trailMoney(lastClose_)),
                         QColor()});
    } else {
        status = translate(QStringLiteral("NO DATA"));
        statusColor = p.textMuted;
    }
    dense::drawPanelHeaderWithStats(painter, rect.width(), QStringLiteral("TRAIL-STOP MANAGER"), symbol_, stats, status,
                                    statusColor);
    if (!hasBars_) {
        dense::drawTranslatedEmptyState(painter, QRect(10, 133, w, rect.height() - 150),
                                        translate(QStringLiteral("Awaiting bars for %1...")).arg(symbol_));
        const QString gate = gateReason_.isEmpty() ? translate(QStringLiteral("ready")) : shownGateReason();
        dense::drawLegendFooter(painter, rect, translate(QStringLiteral("no bars - trail: %1")).arg(gate),
                                {{translate(QStringLiteral("up/long")), p.positive},
                                 {translate(QStringLiteral("down/short")), p.negative}},
                                true);
        return;
    }
    int y = 133;
    y = dense::drawSectionHeader(painter, 10, y, w, QStringLiteral("TRAIL STATE"), 15);
    const QColor methodColors[] = {p.accent, p.magenta, p.series5, p.accentPressed, p.textSecondary};
    // A combo box without a selection gives -1, which must not index the array.
    const QColor methodColor = method_ >= 0 && method_ < 5 ? methodColors[method_] : p.textMuted;
    // Each call moves y down by 16. The label is translated here and the value is not, so callers
    // pass values in the form to be shown.
    auto row = [&](int index, const QString& label, const QString& value, const QColor& color) {
        const QRect r(10, y, w, 16);
        dense::paintRowBackground(painter, r, index, 0.0, 0);
        dense::drawLabelValueRow(painter, r, translate(label), value, color);
        y += 16;
    };
    row(0, QStringLiteral("Method"), trailMethodLabel(method_), methodColor);
    row(1, QStringLiteral("Side"), isLong_ ? QStringLiteral("LONG") : QStringLiteral("SHORT"), sideColor);
    row(2, QStringLiteral("Distance to stop"),
        trailValid_ ? QStringLiteral("$%1  (%2%)").arg(trailMoney(distance_), trailMoney(distancePct_)) : QStringLiteral("-"),
        distanceColor());
    row(3, QStringLiteral("Bars analysed"), dense::formatCount(double(closes_.size())), p.textMuted);

    y += 4;
    y = dense::drawSectionHeader(painter, 10, y, w, QStringLiteral("LIVE TRAIL"), 15);
    row(0, QStringLiteral("Trailing"), armed_ ? translate(QStringLiteral("ARMED")) : QStringLiteral("OFF"),
        armed_ ? p.accent : p.textMuted);
    const bool knownLong = hasPosition_ && position_.qty > 0;
    row(1, QStringLiteral("Working stop"),
        stopOrderId_ != 0 ? QStringLiteral("#%1  $%2  %3")
                                .arg(QString::number(stopOrderId_), trailMoney(stopPrice_),
                                     knownLong ? translate(QStringLiteral("(sell stop)"))
                                               : translate(QStringLiteral("(buy stop)")))
                          : QStringLiteral("-"),
        stopOrderId_ != 0 ? p.textPrimary : p.textMuted);
    // The same direction test as the gate's, without the tick and market limits. target_ is 0 when
    // there is no target, which would look like an improvement for a short, so the colour below
    // tests hasTarget_ first.
    const bool improves = stopOrderId_ != 0 && hasPosition_ && position_.qty != 0 &&
                          (position_.qty > 0 ? target_ > stopPrice_ : target_ < stopPrice_);
    row(2, QStringLiteral("Trail target"), hasTarget_ ? QStringLiteral("$%1").arg(trailMoney(target_)) : QStringLiteral("-"),
        !hasTarget_ ? p.textMuted : (improves ? p.accent : p.textSecondary));
    row(3, QStringLiteral("Moves sent"), movesSentText(), movesSent_ > 0 ? p.textPrimary : p.textMuted);
    row(4, QStringLiteral("State"), stateText(),
        !refusalDetail_.isEmpty() ? p.negative : (gateReason_.isEmpty() ? p.textPrimary : p.textMuted));

    y += 4;
    if (trailValid_) {
        y = dense::drawSectionHeader(painter, 10, y, w, QStringLiteral("CLOSE VS TRAIL"), 15);
        QFont font = painter.font();
        font.setPointSizeF(8);
        font.setBold(false);
        painter.setFont(font);
        const double lower = std::min(trailLevel_, lastClose_);
        const double higher = std::max(trailLevel_, lastClose_);
        const QRect band(12, y + 2, w - 4, 14);
        painter.setPen(p.negative);
        drawText(painter, band, Qt::AlignLeft | Qt::AlignVCenter, QString::asprintf("%.2f", lower));
        painter.setPen(p.positive);
        drawText(painter, band, Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%.2f", higher));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(p.textPrimary);
        drawText(painter, band, Qt::AlignHCenter | Qt::AlignVCenter, QString::asprintf("%.2f", lastClose_));
        if (lower < higher)
            dense::drawRangeBar(painter, QRect(12, y + 16, w - 4, 10), lower, higher, lastClose_, 0.0, distanceColor());
        y += 30;
    }

    // Takes the height that is left and keeps 19 pixels at the bottom for the footer; a small
    // panel drops the chart.
    const QRect box(10, y + 2, w, rect.height() - y - 21);
    if (box.width() > 59 && box.height() > 49 && closes_.size() >= 2) {
        const int top = dense::drawSectionHeader(painter, 10, y + 2, w, QStringLiteral("TRAIL-WALK"), 15);
        const QRect plot(box.left(), top, box.width(), box.bottom() - top);
        if (plot.height() > 39) {
            painter.fillRect(plot, p.insetBackground);
            painter.setPen(QPen(p.hairline, 1));
            painter.drawRect(plot.adjusted(0, 0, -1, -1));
        }
        double lo = *std::min_element(closes_.begin(), closes_.end());
        double hi = *std::max_element(closes_.begin(), closes_.end());
        // The trail joins the scale so that its line stays inside the plot; the NaN entries of the
        // first bars are passed over.
        for (double v : trail_)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        // Flat prices would otherwise divide by zero in `point`.
        if (hi - lo < 1e-6)
            hi = lo + 1.0;
        const int n = int(closes_.size());
        // Bar 0 lies on the left edge and bar n - 1 on the right, hence the test for at least two
        // closes. Screen y grows downwards, so the scaled price is subtracted from the bottom.
        auto point = [&](int k, double v) {
            return QPointF(plot.left() + int(plot.width() * double(k) / (n - 1)),
                           plot.bottom() - int(plot.height() * (v - lo) / (hi - lo)));
        };
        QPainterPath closePath;
        closePath.moveTo(point(0, closes_[0]));
        for (int k = 1; k < n; ++k)
            closePath.lineTo(point(k, closes_[std::size_t(k)]));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(p.accent, 1.5));
        painter.drawPath(closePath);
        painter.setPen(QPen(sideColor, 1.5, Qt::DashLine));
        // A segment needs a value at both ends, so the line begins where the trail does: with
        // lookback 14, between bars 16 and 17.
        for (int k = 1; k < n && std::size_t(k) < trail_.size(); ++k)
            if (std::isfinite(trail_[std::size_t(k - 1)]) && std::isfinite(trail_[std::size_t(k)]))
                painter.drawLine(point(k - 1, trail_[std::size_t(k - 1)]), point(k, trail_[std::size_t(k)]));
    }
    // The stop id goes in only while armed; with 0 the caption says that no order is moved.
    const QString caption = trailWalkCaption(method_, armed_ ? stopOrderId_ : 0);
    dense::drawLegendFooter(painter, rect, caption,
                            {{translate(QStringLiteral("close")), p.accent}, {translate(QStringLiteral("stop")), sideColor},
                             {translate(QStringLiteral("tight")), p.accent}},
                            true);
}

} // namespace veltrane
