// The ticket's form, route display and small slots; placing lives in OrderEntryWindowPlace.cpp.
#include "zorevav/OrderEntryWindow.h"
#include "ui/dense/DenseFormats.h"

#include "zorevav/EdgeHint.h"

#include "marketdata/InstrumentPriceBox.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "ui/ApplicationStyle.h"
#include "ui/InterfaceTexts.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Builds the order ticket's widgets, wires their signals and keeps what they show in step with the
// account, the route and the market. The constructor builds, then connects, then sets the first
// state by direct calls. Edits to symbol, order type or prices restart a single-shot timer whose
// timeout recomputes the edge lines; a side change recomputes them at once. setRoute and
// setLiveAccount store what they are told, return early when nothing changed, and redraw only what
// depends on it. The log widget is shared with the placing code, which writes to it through
// appendLog.
constexpr double kMaxPrice = 999999.99;
constexpr int kBuyId = 0;
constexpr int kSellId = 1;
constexpr int kButtonMinHeight = 40;
constexpr int kLogMinHeight = 120;
constexpr int kEdgeFontPoints = 9;

const char* const kTitle = "Order Entry";
const char* const kNoBracketText = "(none)";
const char* const kLiveLockText = "LIVE ROUTING UNAVAILABLE";
// Holds a dash outside Latin-1, so it is decoded with fromUtf8; fromLatin1 would show the dash as
// several wrong characters. The same goes for kSizedNotApplied.
const char* const kLiveLockTooltip = "A live account is attached — Order Entry does not route live entries.";
const char* const kLogPlaceholder = "Each placed order is logged here: its details as JSON, and the FIX message "
                                    "the broker route sent for it. Placed orders go to the attached route.";
const char* const kResetLine = "[reset] form cleared";
const char* const kSizedNotApplied = "[SIZED] %1 sent %2 — not applied";

// The position in this table is the combo index, and refreshEdgeHint, onOrderTypeChanged and
// OrderTypeIndex rely on it: 1 is Limit, 2 is Stop, 3 is Stop Limit. Reordering or inserting an
// entry means changing those as well.
constexpr TicketChoice kOrderTypes[] = {
    {"Market", "MARKET"}, {"Limit", "LIMIT"}, {"Stop", "STOP"}, {"Stop Limit", "STOP_LIMIT"}};
// The first entry is what the ticket starts with and what onCancel goes back to, so DAY is the
// default.
constexpr TicketChoice kTimesInForce[] = {{"DAY", "DAY"}, {"GTC", "GTC"}, {"IOC", "IOC"}, {"FOK", "FOK"}};

// Shown translated; the order reads the item data, never the shown text.
void addTicketChoices(QComboBox* box, std::span<const TicketChoice> choices)
{
    // Adds in table order to an empty box, so row numbers equal table positions.
    for (const TicketChoice& choice : choices)
        box->addItem(translate(QString::fromLatin1(choice.choiceText)), QString::fromLatin1(choice.wire));
}

struct SideStyle {
    const char* background;
    const char* hover;
    const char* pressed;
};
constexpr SideStyle kBuyStyle{"#3b82f6", "#9ec1ff", "#2563eb"};
constexpr SideStyle kSellStyle{"#ef4444", "#ff9e9e", "#d63636"};

QString placeButtonStyleSheet(const SideStyle& side)
{
    // The placeholders follow the SideStyle fields: %1 is the normal background, %2 the hover one,
    // %3 the pressed one.
    return QStringLiteral("QPushButton{background:%1;color:#020202;border:none;border-radius:0;padding:10px 24px;"
                          "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-weight:700;"
                          "font-size:11pt;letter-spacing:0.08em;}"
                          "QPushButton:hover{background:%2;}QPushButton:pressed{background:%3;}")
        .arg(QLatin1String(side.background), QLatin1String(side.hover), QLatin1String(side.pressed));
}

QString colorSheet(const QColor& color)
{
    return QStringLiteral("color:%1;").arg(color.name());
}

InstrumentPriceBox* makePriceBox(QWidget* parent)
{
    auto* box = new InstrumentPriceBox(parent);
    // The range starts at 0 because 0 stands for "no price": refreshEdgeHint passes over it,
    // refuseUnpricedOrder rejects it in a box the order type uses, and an unset bracket rests
    // there.
    box->setRange(0, kMaxPrice);
    box->setValue(0);
    return box;
}

QLabel* makeHiddenLine(QWidget* parent, const QMargins& margins)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setContentsMargins(margins);
    // Starts hidden, so an empty line takes no room in the layout; refreshEdgeHint or
    // updateRouteHint shows it once there is text.
    label->hide();
    return label;
}

} // namespace

const QStringList& OrderEntryWindow::symbolChoices()
{
    // Built on the first call and shared by reference afterwards. The first entry, ES, is the
    // symbol the ticket opens with and the one onCancel restores.
    static const QStringList symbols{"ES",   "NQ",   "RTY",  "YM",  "CL",  "GC",  "ZB",
                                     "AAPL", "MSFT", "NVDA", "TSLA", "SPY", "QQQ", "IWM"};
    return symbols;
}

std::span<const TicketChoice> orderTypeChoices()
{
    return kOrderTypes;
}

std::span<const TicketChoice> timeInForceChoices()
{
    return kTimesInForce;
}

// Finds a choice by its English text or its wire text, ignoring case and outer blanks. Among the
// order types, both " stop limit " and "STOP_LIMIT" give 3; a blank or unknown text gives -1,
// which callers must check before indexing.
int ticketChoiceIndex(std::span<const TicketChoice> choices, const QString& text)
{
    const QString wanted = text.trimmed();
    for (size_t i = 0; i < choices.size(); ++i) {
        if (wanted.compare(QLatin1String(choices[i].choiceText), Qt::CaseInsensitive) == 0
            || wanted.compare(QLatin1String(choices[i].wire), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

OrderEntryWindow::OrderEntryWindow(EngineHandle* engine, QWidget* parent)
    : QWidget(parent),
      engine_(engine)
{
    // buildForm has to come first, because the calls after it dereference the widgets it creates.
    // Signals raised while the boxes are filled reach no slot yet, so the price step and the
    // enabled states are set by hand: with Market selected, index 0, the limit and stop boxes
    // start disabled.
    buildForm();
    applyPriceStep(symbolBox_->currentText());
    connectForm();
    onOrderTypeChanged(orderTypeBox_->currentIndex());
    edgeTimer_->start();
    updatePlaceButton();
    edgeTimer_->start();
}

void OrderEntryWindow::buildForm()
{
    setWindowTitle(QString::fromLatin1(kTitle));
    setMinimumSize(420, 540);
    const UiPalette& palette = uiPalette();

    symbolBox_ = new QComboBox(this);
    // Editable, so the symbol can be one outside the list. That is why connectForm listens to the
    // text and not to the index.
    symbolBox_->setEditable(true);
    symbolBox_->addItems(symbolChoices());
    symbolBox_->setMinimumWidth(140);

    buyButton_ = new QRadioButton(QStringLiteral("Buy"), this);
    sellButton_ = new QRadioButton(QStringLiteral("Sell"), this);
    buyButton_->setChecked(true);
    sideGroup_ = new QButtonGroup(this);
    sideGroup_->setExclusive(true);
    sideGroup_->addButton(buyButton_, kBuyId);
    sideGroup_->addButton(sellButton_, kSellId);
    auto* sideRow = new QHBoxLayout;
    sideRow->addWidget(buyButton_);
    sideRow->addWidget(sellButton_);
    sideRow->addStretch();

    orderTypeBox_ = new QComboBox(this);
    addTicketChoices(orderTypeBox_, kOrderTypes);
    markSwitchesViews(*orderTypeBox_);

    quantityBox_ = new QSpinBox(this);
    // Starting at 1 keeps zero and negative quantities out of the form; applySizedQuantity reads
    // the upper end back as its cap.
    quantityBox_->setRange(1, kMaxQuantity);
    quantityBox_->setValue(1);
    quantityBox_->setSingleStep(1);

    limitBox_ = makePriceBox(this);
    stopBox_ = makePriceBox(this);
    takeProfitBox_ = makePriceBox(this);
    stopLossBox_ = makePriceBox(this);
    // A spin box shows its special text when the value is at the minimum, here 0, so an unset
    // bracket reads "(none)" and not as a zero price.
    takeProfitBox_->setSpecialValueText(translate(QString::fromLatin1(kNoBracketText)));
    stopLossBox_->setSpecialValueText(translate(QString::fromLatin1(kNoBracketText)));

    tifBox_ = new QComboBox(this);
    addTicketChoices(tifBox_, kTimesInForce);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(7);
    form->addRow(QStringLiteral("Symbol:"), symbolBox_);
    form->addRow(QStringLiteral("Side:"), sideRow);
    form->addRow(QStringLiteral("Order Type:"), orderTypeBox_);
    form->addRow(QStringLiteral("Quantity:"), quantityBox_);
    form->addRow(QStringLiteral("Limit Price:"), limitBox_);
    form->addRow(QStringLiteral("Stop Price:"), stopBox_);
    form->addRow(QStringLiteral("Take Profit:"), takeProfitBox_);
    form->addRow(QStringLiteral("Stop Loss:"), stopLossBox_);
    form->addRow(QStringLiteral("Time in Force:"), tifBox_);

    edgeHeadline_ = makeHiddenLine(this, QMargins(2, 6, 2, 0));
    edgeHeadline_->setFont(uiFont(kEdgeFontPoints, true));
    edgeHeadline_->setStyleSheet(colorSheet(palette.textMuted));
    edgeDetail_ = makeHiddenLine(this, QMargins(2, 0, 2, 2));
    // This line gets no style sheet, unlike the headline: refreshEdgeHint colours it through the
    // palette, and a style sheet colour would win over that.
    edgeDetail_->setFont(uiFont(kEdgeFontPoints, false));
    routeHint_ = makeHiddenLine(this, QMargins(2, 6, 2, 2));
    routeHint_->setStyleSheet(colorSheet(palette.accentPressed));

    placeButton_ = new QPushButton(QStringLiteral("Place Order"), this);
    cancelButton_ = new QPushButton(QStringLiteral("CANCEL"), this);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton* button : {placeButton_, cancelButton_}) {
        button->setMinimumHeight(kButtonMinHeight);
        button->setCursor(Qt::PointingHandCursor);
    }
    buttons->addWidget(placeButton_, 2);
    buttons->addWidget(cancelButton_, 1);

    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    // Past this count the oldest lines are dropped, so logLines returns the latest ones and not
    // the whole session.
    log_->setMaximumBlockCount(kMaxLogLines);
    log_->setMinimumHeight(kLogMinHeight);
    log_->setPlaceholderText(translate(QString::fromLatin1(kLogPlaceholder)));

    edgeTimer_ = new QTimer(this);
    // One start gives at most one refresh; an untouched form does no work until something starts
    // the timer again.
    edgeTimer_->setSingleShot(true);
    edgeTimer_->setInterval(kEdgeRefreshDelayMs);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    layout->addWidget(makeCapsLabel(QString::fromLatin1(kTitle)));
    layout->addLayout(form);
    // The buttons come before the wrapped lines, which show, hide and change their line
    // count with every refresh: a click where Place Order was must still place the order.
    layout->addLayout(buttons);
    layout->addWidget(edgeHeadline_);
    layout->addWidget(edgeDetail_);
    layout->addWidget(routeHint_);
    layout->addWidget(log_, 1);
}

void OrderEntryWindow::connectForm()
{
    // The group is exclusive, so Buy toggles whichever button is chosen and this one connection
    // covers both directions. Connecting Sell too would run onSideChanged twice per change.
    connect(buyButton_, &QRadioButton::toggled, this, &OrderEntryWindow::onSideChanged);
    connect(orderTypeBox_, &QComboBox::currentIndexChanged, this, &OrderEntryWindow::onOrderTypeChanged);
    connect(symbolBox_, &QComboBox::currentTextChanged, this, &OrderEntryWindow::applyPriceStep);
    connect(symbolBox_, &QComboBox::currentTextChanged, this, &OrderEntryWindow::restartEdgeTimer);
    // Only inputs that enter the edge hint start the timer. Quantity, time in force and the
    // brackets play no part in it.
    connect(limitBox_, &QDoubleSpinBox::valueChanged, this, &OrderEntryWindow::restartEdgeTimer);
    connect(stopBox_, &QDoubleSpinBox::valueChanged, this, &OrderEntryWindow::restartEdgeTimer);
    connect(edgeTimer_, &QTimer::timeout, this, &OrderEntryWindow::refreshEdgeHint);
    connect(placeButton_, &QPushButton::clicked, this, &OrderEntryWindow::onPlaceOrder);
    connect(cancelButton_, &QPushButton::clicked, this, &OrderEntryWindow::onCancel);
}

void OrderEntryWindow::applyPriceStep(const QString& symbol)
{
    // Runs on each change of the text, so a symbol being typed also arrives in parts, such as "N"
    // on the way to "NQ".
    for (InstrumentPriceBox* box : {limitBox_, stopBox_, takeProfitBox_, stopLossBox_})
        box->setInstrument(symbol);
}

void OrderEntryWindow::restartEdgeTimer()
{
    // Starting a running timer begins its delay again, so a burst of edits ends in one refresh,
    // after the last edit.
    if (edgeTimer_)
        edgeTimer_->start();
}

void OrderEntryWindow::requestEdgeRefresh()
{
    // Leaves a running timer alone, unlike restartEdgeTimer. Trades can arrive faster than the
    // delay, and restarting on each would keep pushing the refresh back.
    if (edgeTimer_ && !edgeTimer_->isActive())
        edgeTimer_->start();
}

void OrderEntryWindow::refreshEdgeHint()
{
    // Counts each call, including those that return early below.
    ++edgeRefreshes_;
    if (!edgeHeadline_ || !edgeDetail_)
        return;
    const QString symbol = currentSymbol();
    if (symbol.isEmpty()) {
        for (QLabel* label : {edgeHeadline_, edgeDetail_}) {
            label->clear();
            label->hide();
        }
        // Cleared along with the labels, so noteLastTrade does not go on asking for refreshes
        // while the ticket has no symbol.
        edgePrice_ = 0;
        edgeFollowsMarket_ = false;
        return;
    }

    const bool sell = sellButton_->isChecked();
    const int type = orderTypeBox_->currentIndex();
    double price = 0;
    bool followsMarket = false;
    // Picks the price to judge the edge at: the limit if the type uses one and it is set, else the
    // stop on the same terms, else the last trade. A Stop Limit with limit 0 and stop 5010 is
    // judged at 5010; a Limit with no price yet falls back to the last trade. With no last trade
    // the price stays 0 and does not count as following the market.
    if ((type == 1 || type == 3) && limitBox_->value() > 0) {
        price = limitBox_->value();
    } else if ((type == 2 || type == 3) && stopBox_->value() > 0) {
        price = stopBox_->value();
    } else {
        price = lastTradePrice_;
        followsMarket = price > 0;
    }

    const EdgeHint hint = edgeHintFor({symbol, sell ? -1 : +1, price});
    edgePrice_ = price;
    // This flag is what lets noteLastTrade ask for a refresh. With a typed price, or a hint that
    // is not at scored levels, it is false and new trades are only stored.
    edgeFollowsMarket_ = followsMarket && hint.atScoredLevels;

    // For a buy of es at scored levels this reads "EDGE · ES LONG · AT MY SCORED LEVELS", before
    // translation.
    edgeHeadline_->setText(translate(QStringLiteral("EDGE · %1 %2 · %3"))
                               .arg(symbol.toUpper(), translate(sell ? QStringLiteral("SHORT") : QStringLiteral("LONG")),
                                    translate(hint.atScoredLevels ? QStringLiteral("AT MY SCORED LEVELS")
                                                                  : QStringLiteral("ALL MY CLOSED FILLS"))));
    const SideEdge& side = sell ? hint.shortSide : hint.longSide;
    QString detail;
    QColor color = uiPalette().textDim;
    // Five trades are the least for which figures are quoted: n=5 gets them, n=1 to 4 gets the
    // "not enough trades" text, n=0 the "nothing closed" one. The 5 shown in that second text has
    // to change together with this limit.
    if (side.n > 4) {
        const QString money = dense::moneyText(side.avgNet, {2, true});
        // The templates are the phrases: translated first, then filled.
        const QString won = std::isnan(side.winRatePct)
                                ? translate(QStringLiteral("win rate —"))
                                : translate(QStringLiteral("%1% won")).arg(QString::number(side.winRatePct, 'f', 0));
        // A single arg call fills all four places in one pass, so a percent sign inside a
        // filled-in text cannot be taken for a placeholder.
        detail = translate(QStringLiteral("%1 per trade · %2 · n=%3 · %4"))
                     .arg(money, won, QString::number(side.n), hint.provenance);
        // The "gross, not net" clause hangs on the commission note: without a note it is not
        // shown, whatever noFeeData says.
        if (!hint.commissionNote.isEmpty())
            detail += QStringLiteral("\n%1%2").arg(hint.commissionNote,
                                                   side.noFeeData >= 1
                                                       ? translate(QStringLiteral(" — so the edge above is gross, not net"))
                                                       : QString());
        // A NaN average leaves this line out. A positive one gets an explicit plus, while a
        // negative one brings its own minus: 0.5 over 12 trades reads "+0.50R average over the 12
        // that carried a stop".
        if (!std::isnan(side.avgR))
            detail += QLatin1Char('\n')
                      + translate(QStringLiteral("%1%2R average over the %3 that carried a stop"))
                            .arg(side.avgR > 0 ? QStringLiteral("+") : QString(), QString::number(side.avgR, 'f', 2),
                                 QString::number(side.rCount));
        // Only a quoted average is coloured by its sign; the other two texts keep the dim colour
        // chosen above.
        color = signColor(side.avgNet);
    } else if (side.n >= 1) {
        detail = translate(QStringLiteral("not enough trades — n=%1; I don't quote an edge under %2"))
                     .arg(QString::number(side.n), QString::number(5));
    } else {
        detail = translate(QStringLiteral("nothing closed on %1 %2 yet — no edge to show"))
                     .arg(symbol.toUpper(), translate(sell ? QStringLiteral("short") : QStringLiteral("long")));
    }
    edgeDetail_->setText(detail);
    // Starts from the label's own palette, so the text colour is the only thing that changes.
    QPalette detailPalette = edgeDetail_->palette();
    detailPalette.setColor(QPalette::WindowText, color);
    edgeDetail_->setPalette(detailPalette);
    edgeHeadline_->show();
    edgeDetail_->show();
}

void OrderEntryWindow::onOrderTypeChanged(int idx)
{
    // Disabling a box leaves its value in place. A limit typed before switching to Market comes
    // back when the type does, and readOrderFields is what keeps it out of the Market order.
    limitBox_->setEnabled(idx == 1 || idx == 3);
    stopBox_->setEnabled(idx == 2 || idx == 3);
    restartEdgeTimer();
}

void OrderEntryWindow::onSideChanged()
{
    updatePlaceButton();
    // Called directly and not through the timer, because the headline names the side and would
    // contradict the button until the delay ran out.
    refreshEdgeHint();
}

void OrderEntryWindow::updatePlaceButton()
{
    if (!placeButton_)
        return;
    // The lock is decided before the side is looked at: the button is disabled, loses its side
    // colour and explains itself in the tooltip. The lower half has to undo each of these, since
    // it also runs when the account is detached.
    if (liveAccountAttached_) {
        placeButton_->setEnabled(false);
        placeButton_->setStyleSheet(QString());
        placeButton_->setText(translate(QString::fromLatin1(kLiveLockText)));
        placeButton_->setToolTip(liveAccountNote_.isEmpty() ? QString::fromUtf8(kLiveLockTooltip) : liveAccountNote_);
        return;
    }
    const bool buy = buyButton_->isChecked();
    placeButton_->setEnabled(true);
    placeButton_->setToolTip(QString());
    placeButton_->setText(buy ? QStringLiteral("PLACE BUY ORDER") : QStringLiteral("PLACE SELL ORDER"));
    placeButton_->setStyleSheet(placeButtonStyleSheet(buy ? kBuyStyle : kSellStyle));
}

void OrderEntryWindow::updateRouteHint()
{
    if (!routeHint_)
        return;
    // The live account's note comes first. If there is none, the route's note is shown, but only
    // while the route carries no brackets; with neither, the line is hidden.
    QString text = liveAccountAttached_ ? liveAccountNote_ : QString();
    if (text.isEmpty() && !routeCarriesBrackets_)
        text = routeNote_;
    routeHint_->setText(text);
    routeHint_->setVisible(!text.isEmpty());
}

void OrderEntryWindow::setRoute(bool carriesBrackets, const QString& note)
{
    // The note is compared too, because it is on screen as tooltip and hint: new wording with the
    // same flag still has to get through.
    if (carriesBrackets == routeCarriesBrackets_ && note == routeNote_)
        return;
    routeCarriesBrackets_ = carriesBrackets;
    routeNote_ = note;
    for (QDoubleSpinBox* box : {takeProfitBox_, stopLossBox_}) {
        if (!box)
            continue;
        // Zeroed as well as disabled, since the placing code reads these boxes whether they are
        // enabled or not. A leftover take profit would otherwise go out on a route that does not
        // carry it.
        if (!carriesBrackets)
            box->setValue(0);
        box->setEnabled(carriesBrackets);
        box->setToolTip(carriesBrackets ? QString() : note);
    }
    updateRouteHint();
}

void OrderEntryWindow::setLiveAccount(bool attached, const QString& note)
{
    if (attached == liveAccountAttached_ && note == liveAccountNote_)
        return;
    liveAccountAttached_ = attached;
    liveAccountNote_ = note;
    // Both show the live note, the button as its tooltip and the hint line as its text, so they
    // are redrawn together.
    updatePlaceButton();
    updateRouteHint();
}

bool OrderEntryWindow::bracketFieldsEnabled() const
{
    // isEnabled is also false while a parent widget is disabled, so this is the effective state
    // and not just what setRoute last set.
    return takeProfitBox_ && stopLossBox_ && takeProfitBox_->isEnabled() && stopLossBox_->isEnabled();
}

QString OrderEntryWindow::currentSymbol() const
{
    // Trimmed but left in the case it was typed; readOrderFields and the edge texts make it upper
    // case themselves.
    return symbolBox_ ? symbolBox_->currentText().trimmed() : QString();
}

void OrderEntryWindow::noteLastTrade(double price)
{
    // A non-finite print is unreadable, like a missing one.
    const double p = std::isfinite(price) && price > 0 ? price : 0;
    // The mapping above makes this test reliable: a NaN kept as it came would differ even from
    // itself and pass each time. The prints 5000.25, 5000.25, NaN store 5000.25, do nothing, then
    // store 0.
    if (p == lastTradePrice_)
        return;
    lastTradePrice_ = p;
    // edgePrice_ is the price of the last refresh, so a trade back at that price needs no new one.
    if (edgeFollowsMarket_ && p != edgePrice_)
        requestEdgeRefresh();
}

// Resets the form and nothing else: no order signal goes out. Boxes whose value changes emit their
// usual signals, so the price steps, enabled states, button and edge lines follow without extra
// calls here.
void OrderEntryWindow::onCancel()
{
    symbolBox_->setCurrentIndex(0);
    // A typed symbol lives only in the edit line, which the index alone does not reset.
    symbolBox_->setEditText(symbolBox_->itemText(0));
    buyButton_->setChecked(true);
    orderTypeBox_->setCurrentIndex(0);
    quantityBox_->setValue(1);
    for (QDoubleSpinBox* box : {limitBox_, stopBox_, takeProfitBox_, stopLossBox_})
        box->setValue(0);
    tifBox_->setCurrentIndex(0);
    appendLog(QString::fromLatin1(kResetLine));
}

void OrderEntryWindow::applySizedQuantity(int qty, const QString& source)
{
    if (!quantityBox_)
        return;
    if (qty <= 0) {
        // The count as the tool sent it: a negative size points at the tool, not at 0.
        appendLog(QString::fromUtf8(kSizedNotApplied).arg(source, QString::number(qty)));
        return;
    }
    // A size above the box's maximum is cut to it, and the log then gives both numbers. With a
    // maximum of 100, a size of 250 is applied as 100 and logged as "sized 250; box caps at 100".
    const int applied = std::min(qty, quantityBox_->maximum());
    quantityBox_->setValue(applied);
    quantityBox_->setFocus();
    // Selected with the focus set, so typing replaces the applied size at once.
    quantityBox_->selectAll();
    if (applied == qty)
        appendLog(QStringLiteral("[SIZED] qty -> %1 (%2)").arg(QString::number(applied), source));
    else
        appendLog(QStringLiteral("[SIZED] qty -> %1 (%2 sized %3; box caps at %4)")
                      .arg(QString::number(applied), source, QString::number(qty),
                           QString::number(quantityBox_->maximum())));
}

void OrderEntryWindow::appendLog(const QString& line)
{
    log_->appendPlainText(line);
}

QStringList OrderEntryWindow::logLines() const
{
    QStringList lines;
    // An empty document still has one empty block, which the loop would return as a blank line.
    if (!log_ || log_->document()->isEmpty())
        return lines;
    for (QTextBlock block = log_->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

} // namespace veltrane
