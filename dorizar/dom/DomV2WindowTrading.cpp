// Arming, the order bar, the focused ladder's trading commands and the trading state
// the shell pushes back. The ladder never sends an order: it asks through its signals.
#include "dom/DomV2Window.h"

#include "audio/SoundEngine.h"
#include "marketdata/DepthBook.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QPushButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kMaxOrderMoves = 16;
constexpr int kMaxRowFlashes = 16;
constexpr int64_t kEdgeHintMaxAgeMs = 59999;
constexpr double kOrderMoveEpsilon = 1e-9;

const QString kArmClip = QStringLiteral("sfx/veltrane-arm.wav");
const QString kDisarmClip = QStringLiteral("sfx/veltrane-disarm.wav");

constexpr std::array<int, 5> kQtyPresets{1, 2, 3, 5, 10};

struct BracketPresetRow {
    const char* label;
    const char* chipText;
    int tpTicks;
    int slTicks;
    int mode;
    int contracts; // 0: the preset leaves the quantity alone
};

constexpr std::array<BracketPresetRow, 10> kBracketPresets{{
    {"No bracket (raw order)", "BRKT \u2014", 0, 0, 0, 0},
    {"Simple bracket \u00b7 TP 8t / SL 8t", "SIMPLE", 8, 8, 0, 1},
    {"1 contract \u00b7 TP 25t / SL 15t", "1C 25/15", 25, 15, 0, 1},
    {"Scalp 2t (stop 15t)", "SCLP 2t", 2, 15, 0, 0},
    {"Scalp 4t (stop 15t)", "SCLP 4t", 4, 15, 0, 0},
    {"Scalp 8t (stop 15t)", "SCLP 8t", 8, 15, 0, 0},
    {"Scalp 12t (stop 15t)", "SCLP 12t", 12, 15, 0, 0},
    {"2 contracts \u00b7 T1 25t / T2 50t \u00b7 SL 15t", "2C 25/50", 25, 15, 2, 2},
    {"2 targets \u00b7 break-even stop", "2TGT BE", 5, 5, 1, 2},
    {"2 targets \u00b7 common stop", "2TGT CMN", 5, 15, 2, 2},
}};

const QString kBuyStyle = QStringLiteral(
    "QPushButton { background:#0c1320; color:#9ec1ff; border:1px solid #2a5cb0; padding:1px 8px; border-radius:0; "
    "font-size:9px; } QPushButton:hover { background:#13203a; }");
const QString kSellStyle = QStringLiteral(
    "QPushButton { background:#200c0c; color:#ff9e9e; border:1px solid #a83232; padding:1px 8px; border-radius:0; "
    "font-size:9px; } QPushButton:hover { background:#341414; }");
const QString kGreyStyle = QStringLiteral(
    "QPushButton { background:transparent; color:#8a8a92; border:1px solid #26262e; padding:1px 8px; "
    "border-radius:0; font-size:9px; } QPushButton:hover { background:#1a1a22; }");

const char* const kOrderModelTip =
    "Ladder clicks place LIMIT orders at the clicked price; BUY/SELL send market. TP/SL header chips attach a "
    "bracket to every entry.";
const char* const kCancelTip =
    "Cancel every working order on this symbol. Click an order chip on the ladder to cancel just that one.";
const char* const kHedgeTip =
    "Hedging OFF (default): fills NET like a real futures account \u2014 a closing fill arms no new bracket, and "
    "the position's TP/SL shrink and cancel as it closes. Prop-firm evals expect this.\nHedging ON: every click is "
    "its own bracketed entry, so opposing working orders can re-fill you both ways around a flat position.\n"
    "Account-wide switch \u2014 it applies to every ladder and ticket.";
const char* const kHedgeOn = "Hedge: ON";
const char* const kHedgeOff = "Hedge: Off";

QPushButton* makeOrderBarButton(QWidget* parent, const QString& text, const QString& style)
{
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(style);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

template <typename T>
void pushBounded(std::deque<T>& queue, const T& item, std::size_t limit)
{
    queue.push_back(item);
    while (queue.size() > limit)
        queue.pop_front();
}

} // namespace

QString DomV2Window::bracketPresetLabel(int index)
{
    if (index < 0 || index >= int(kBracketPresets.size()))
        return {};
    return QString::fromUtf8(kBracketPresets[size_t(index)].label);
}

QString DomV2Window::bracketPresetChipText(int index)
{
    if (index < 0 || index >= int(kBracketPresets.size()))
        return QStringLiteral("CUSTOM");
    return QString::fromUtf8(kBracketPresets[size_t(index)].chipText);
}

int DomV2Window::bracketPresetContracts(int index)
{
    if (index < 0 || index >= int(kBracketPresets.size()))
        return 0;
    return kBracketPresets[size_t(index)].contracts;
}

void DomV2Window::buildOrderBar()
{
    const QString orderModelTip = translate(QString::fromUtf8(kOrderModelTip));
    orderBar_.buy = makeOrderBarButton(this, QStringLiteral("BUY"), kBuyStyle);
    orderBar_.sell = makeOrderBarButton(this, QStringLiteral("SELL"), kSellStyle);
    // The buttons say what a click does; the plain words name a print's side.
    setSenseText(orderBar_.buy, QStringLiteral("BUY"), QStringLiteral("BUY (order button)"));
    setSenseText(orderBar_.sell, QStringLiteral("SELL"), QStringLiteral("SELL (order button)"));
    orderBar_.mkt = makeOrderBarButton(this, QStringLiteral("Mkt"), kGreyStyle);
    orderBar_.mkt->setToolTip(orderModelTip);
    orderBar_.lmt = makeOrderBarButton(this, QStringLiteral("Lmt"), kGreyStyle);
    orderBar_.lmt->setToolTip(orderModelTip);
    orderBar_.cancel = makeOrderBarButton(this, QStringLiteral("Cancel"), kGreyStyle);
    setSenseText(orderBar_.cancel, QStringLiteral("Cancel"), QStringLiteral("Cancel (cancel orders)"));
    orderBar_.cancel->setToolTip(translate(QString::fromUtf8(kCancelTip)));
    orderBar_.flatten = makeOrderBarButton(this, QStringLiteral("Flatten"), kGreyStyle);
    orderBar_.reverse = makeOrderBarButton(this, QStringLiteral("Reverse"), kGreyStyle);
    orderBar_.hedge = makeOrderBarButton(this, translate(QString::fromUtf8(ticket_.hedgingAllowed ? kHedgeOn : kHedgeOff)),
                                      kGreyStyle);
    orderBar_.hedge->setToolTip(translate(QString::fromUtf8(kHedgeTip)));

    connect(orderBar_.buy, &QPushButton::clicked, this, &DomV2Window::onBuyClicked);
    connect(orderBar_.sell, &QPushButton::clicked, this, &DomV2Window::onSellClicked);
    connect(orderBar_.cancel, &QPushButton::clicked, this, &DomV2Window::onCancelClicked);
    connect(orderBar_.flatten, &QPushButton::clicked, this, &DomV2Window::onFlattenClicked);
    connect(orderBar_.reverse, &QPushButton::clicked, this, &DomV2Window::onReverseClicked);
    connect(orderBar_.hedge, &QPushButton::clicked, this, &DomV2Window::onHedgeClicked);
}

QList<QPushButton*> DomV2Window::orderBarButtons() const
{
    return {orderBar_.buy,    orderBar_.sell,    orderBar_.mkt,     orderBar_.lmt,
            orderBar_.cancel, orderBar_.flatten, orderBar_.reverse, orderBar_.hedge};
}

void DomV2Window::refuseNotArmed()
{
    refuseClick(ClickRefusal::NotArmed);
}

void DomV2Window::refuseClick(ClickRefusal reason)
{
    clickRefusal_ = reason;
    orders_.notArmedFlashMs = depthClockMs();
    frames_.repaintSoon = true;
    update();
}

bool DomV2Window::hotkeyArmedCheck()
{
    if (!ticket_.zorevavEnabled)
        return false;
    if (ticket_.armed && !ticket_.riskLockout)
        return true;
    refuseNotArmed();
    return false;
}

// Cancels and flattens stay open under a lockout: the user must be able to get out.
bool DomV2Window::exitActionAllowed()
{
    return ticket_.zorevavEnabled && (ticket_.riskLockout || hotkeyArmedCheck());
}

void DomV2Window::recordClickFlash(bool buy, int qty, double price)
{
    orders_.clickFlashPrice = price;
    orders_.clickFlashBuy = buy;
    orders_.clickFlashQty = qty;
    orders_.clickFlashMs = depthClockMs();
    frames_.repaintSoon = true;
}

double DomV2Window::marketFlashPrice() const
{
    return prints_.lastTradePrice() > 0 ? prints_.lastTradePrice() : quote_.reference;
}

void DomV2Window::requestMarketOrder(bool buy)
{
    recordClickFlash(buy, ticket_.qty, marketFlashPrice());
    emit marketOrderRequested(identity_.symbol, buy, ticket_.qty, ticket_.tpTicks, ticket_.slTicks, tickInUse(),
                              ticket_.bracketMode);
}

bool DomV2Window::hotkeyLimitAtBest(bool buy)
{
    if (!hotkeyArmedCheck() || !quote_.hasBook)
        return false;
    const double price = buy ? quote_.bid : quote_.ask;
    if (!(price > 0))
        return false;
    if (bookTooOldToTrade(depthClockMs()))
        return false;
    recordClickFlash(buy, ticket_.qty, price);
    emit orderClickRequested(identity_.symbol, buy, ticket_.qty, price, ticket_.tpTicks, ticket_.slTicks, tickInUse(),
                             ticket_.bracketMode);
    update();
    return true;
}

bool DomV2Window::hotkeyBuyBid()
{
    return hotkeyLimitAtBest(true);
}

bool DomV2Window::hotkeySellAsk()
{
    return hotkeyLimitAtBest(false);
}

bool DomV2Window::hotkeyMarket(bool buy)
{
    if (!hotkeyArmedCheck())
        return false;
    requestMarketOrder(buy);
    return true;
}

bool DomV2Window::hotkeyQtyPreset(int index)
{
    if (!ticket_.zorevavEnabled || index < 1 || index > int(kQtyPresets.size()))
        return false;
    const int qty = std::min(std::max(1, kQtyPresets[size_t(index - 1)]), maxOrderQty());
    if (qty != ticket_.qty) {
        ticket_.qty = qty;
        emit tradeQtyChanged(qty);
    }
    update();
    return true;
}

bool DomV2Window::hotkeyCancelLast()
{
    if (!exitActionAllowed())
        return false;
    const PaperOrder* newest = nullptr;
    for (const PaperOrder& order : orders_.workingOrders) {
        if (!order.child && (!newest || order.id > newest->id))
            newest = &order;
    }
    if (!newest)
        return false;
    emit cancelOrderRequested(newest->id);
    return true;
}

bool DomV2Window::hotkeyCancelAll()
{
    if (!exitActionAllowed() || orders_.workingOrders.isEmpty())
        return false;
    cancelEveryWorkingOrder();
    return true;
}

void DomV2Window::cancelEveryWorkingOrder()
{
    // The shell may push a new list while handling a cancel: walk a copy.
    const QList<PaperOrder> orders = orders_.workingOrders;
    for (const PaperOrder& order : orders)
        emit cancelOrderRequested(order.id);
}

bool DomV2Window::cycleBracketPreset()
{
    if (!ticket_.zorevavEnabled)
        return false;
    applyBracketPreset(ticket_.bracketPresetIndex < 0 ? 0
                                                      : (ticket_.bracketPresetIndex + 1) % int(kBracketPresets.size()));
    update();
    return true;
}

// Takes a preset's ticks and bracket kind; the quantity is the caller's choice.
void DomV2Window::applyBracketPreset(int index)
{
    if (index < 0 || index >= int(kBracketPresets.size()))
        return;
    const BracketPresetRow& row = kBracketPresets[size_t(index)];
    ticket_.bracketPresetIndex = index;
    ticket_.tpTicks = row.tpTicks;
    ticket_.slTicks = row.slTicks;
    ticket_.bracketMode = row.mode;
}

bool DomV2Window::hotkeyFlatten()
{
    if (!exitActionAllowed())
        return false;
    emit flattenRequested(identity_.symbol);
    return true;
}

void DomV2Window::toggleArmedFromChip()
{
    if (ticket_.riskLockout) {
        refuseNotArmed();
        return;
    }
    ticket_.armed = !ticket_.armed;
    SoundEngine::instance().playClip(ticket_.armed ? kArmClip : kDisarmClip, 1);
    emit armedChanged(ticket_.armed);
    update();
}

void DomV2Window::addRowFlash(double price, bool buy, bool strong)
{
    const int64_t now = depthClockMs();
    pushBounded(orders_.rowFlashes, DomRowFlash{price, buy, strong, now}, kMaxRowFlashes);
    orders_.clickFlashMs = now;
    frames_.repaintSoon = true;
    update();
}

void DomV2Window::onBuyClicked()
{
    if (!ticket_.armed) {
        refuseNotArmed();
        return;
    }
    requestMarketOrder(true);
}

void DomV2Window::onSellClicked()
{
    if (!ticket_.armed) {
        refuseNotArmed();
        return;
    }
    requestMarketOrder(false);
}

void DomV2Window::onReverseClicked()
{
    if (!ticket_.armed) {
        refuseNotArmed();
        return;
    }
    emit reverseRequested(identity_.symbol);
}

void DomV2Window::onFlattenClicked()
{
    if (exitActionAllowed())
        emit flattenRequested(identity_.symbol);
}

void DomV2Window::onCancelClicked()
{
    if (exitActionAllowed())
        cancelEveryWorkingOrder();
}

void DomV2Window::onHedgeClicked()
{
    emit hedgingToggleRequested();
}

void DomV2Window::setRiskLockout(bool locked)
{
    if (locked == ticket_.riskLockout)
        return;
    ticket_.riskLockout = locked;
    if (locked && ticket_.armed) {
        ticket_.armed = false;
        SoundEngine::instance().playClip(kDisarmClip, 1);
        emit armedChanged(false);
    }
    frames_.repaintSoon = true;
    update();
}

void DomV2Window::setZorevavEnabled(bool enabled)
{
    if (enabled == ticket_.zorevavEnabled)
        return;
    ticket_.zorevavEnabled = enabled;
    if (!enabled && ticket_.armed) {
        ticket_.armed = false;
        emit armedChanged(false);
    }
    for (QPushButton* button : orderBarButtons()) {
        if (button)
            button->setVisible(enabled);
    }
    // The order bar's rows come off (or back onto) the frame.
    applyLeastHeight();
    rebuildSurface();
    layoutOrderBar();
    surface_.painted = false;
    staticLayerValid_ = false;
    if (gl_.canvas())
        resizeGlCanvas();
    update();
}

void DomV2Window::setHedgingAllowed(bool allowed)
{
    ticket_.hedgingAllowed = allowed;
    if (orderBar_.hedge)
        orderBar_.hedge->setText(translate(QString::fromUtf8(allowed ? kHedgeOn : kHedgeOff)));
}

void DomV2Window::setTradeModeLabel(const QString& label)
{
    if (label.isEmpty() || label == ticket_.modeLabel)
        return;
    ticket_.modeLabel = label;
    update();
}

void DomV2Window::setWorkingOrders(const QList<PaperOrder>& orders)
{
    const int64_t now = depthClockMs();
    for (const PaperOrder& incoming : orders) {
        for (const PaperOrder& current : orders_.workingOrders) {
            if (current.id != incoming.id)
                continue;
            if (std::abs(current.price - incoming.price) > kOrderMoveEpsilon) {
                pushBounded(orders_.orderMoves, DomOrderMove{current.price, incoming.price, incoming.buy, now},
                            kMaxOrderMoves);
                // Keeps the frame pacing fast while the move animates.
                orders_.clickFlashMs = now;
            }
            break;
        }
    }
    orders_.workingOrders = orders;
    frames_.repaintSoon = true;
    update();
}

void DomV2Window::setPaperPosition(const PaperPosition& pos)
{
    orders_.position = pos;
    frames_.repaintSoon = true;
}

void DomV2Window::setSessionStats(const SymbolSessionStats& stats)
{
    const bool changed = !(stats == stats_.sessionStats);
    stats_.sessionStats = stats;
    refreshEdgeHint();
    if (changed)
        frames_.repaintSoon = true;
}

void DomV2Window::refreshEdgeHint()
{
    if (!ticket_.zorevavEnabled || settings_.statsBoxPlacement == 0 || !isVisible() || identity_.symbol.isEmpty())
        return;
    const int64_t now = depthClockMs();
    const bool sameSymbol = stats_.edge.symbol.compare(identity_.symbol, Qt::CaseInsensitive) == 0;
    const bool sameTrades = !stats_.sessionStats.valid || stats_.sessionStats.trades == stats_.edgeTrades;
    if (stats_.edgeMs != 0 && sameSymbol && sameTrades && now - stats_.edgeMs <= kEdgeHintMaxAgeMs)
        return;
    stats_.edge = edgeHintFor(EdgeHintQuery{identity_.symbol, 0, 0});
    stats_.edgeMs = now;
    stats_.edgeTrades = stats_.sessionStats.valid ? stats_.sessionStats.trades : -1;
    frames_.repaintSoon = true;
}

} // namespace veltrane
