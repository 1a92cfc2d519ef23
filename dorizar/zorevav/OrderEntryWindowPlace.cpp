// Placing an order: check it, number it, ask when it looks wrong, emit it, log it.
#include "zorevav/OrderEntryWindow.h"

#include "journal/TradeStore.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "settings/DisplayZone.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <veltrane/boundary.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace veltrane {

namespace {

// Turns the ticket into an order through a chain of steps, each of which can stop it. onPlaceOrder
// refuses a missing symbol or price, then hands a snapshot of the fields and their JSON text to
// the far-price check, the clip check and finally submitOrder. A check either passes straight on
// or asks a question, with the next step waiting in a callback. submitOrder emits the signal and
// writes the log, while noteOrderSent holds back lines that arrive during the emit so they land
// below their order.
constexpr double kFarPricePercent = 5.0;
constexpr double kOutsizedClipMultiple = 5.0;
constexpr int kMinClipsForVerdict = 5;

// The drill account of the practice tools and the synthetic option-leg fills say
// nothing about the trader's own size.
const char* const kDrillAccount = "SIM";
const char* const kSyntheticFillSource = "SIM_THEO";

const char* const kSymbolRequired = "[ERR] Symbol is required";
const char* const kUnpricedOrder = "[ERR] %1 order needs a price above 0 — nothing was sent.";
const char* const kFarPriceTitle = "Price is far from the market";
const char* const kFarPriceText = "%1 %2 at %3 is %4% away from the last trade (%5).\n\nSend it anyway?";
const char* const kFarPriceHeld = "[HELD] %1 %2 — %3 is %4% from the market; not sent.";
const char* const kClipTitle = "Size is far from your normal clip";
const char* const kClipText = "%1 %2 for %3 is %4x your median entry clip on this symbol (%5).\n\nSend it anyway?";
const char* const kClipHeld = "[HELD] %1 %2 — qty %3 is %4x the median clip (%5); not sent.";
// The time in the desk's display zone, and which zone that is.
const char* const kSentLine = "[%1 %2] #%3 SENT TO ROUTING: %4";
const char* const kFixLine = "    FIX 4.4 (%1 bytes): %2";

enum OrderTypeIndex : int { Market = 0, Limit = 1, Stop = 2, StopLimit = 3 };

// The snapshot, the JSON text and the unpriced check all ask this and usesStop, so they agree on
// which prices count. Market uses neither; StopLimit uses both.
bool usesLimit(int typeIndex)
{
    return typeIndex == Limit || typeIndex == StopLimit;
}

bool usesStop(int typeIndex)
{
    return typeIndex == Stop || typeIndex == StopLimit;
}

// The wire text of a ticket combo's choice ("STOP_LIMIT"), from the item data.
QString wireText(const QComboBox* box, int index)
{
    return box->itemData(index).toString();
}

QString fixedPriceText(double price, int decimals)
{
    return QString::number(price, 'f', decimals);
}

QString percentAway(double price, double reference)
{
    // Unsigned and relative to the reference: 94 and 106 against 100 both give "6.0". The
    // reference is the divisor, so it must not be 0.
    return QString::number(std::abs(price - reference) / reference * 100.0, 'f', 1);
}

// Each SOH field separator shown as "|"; the fields are UTF-8, as the route encodes them.
QString fixMessageText(const QByteArray& message)
{
    QByteArray shown = message;
    // Swapped in a copy before decoding. The byte 0x01 cannot be part of a multi-byte UTF-8
    // character, so no text is damaged.
    shown.replace('\x01', '|');
    return QString::fromUtf8(shown);
}

} // namespace

OrderEntryWindow::OrderFields OrderEntryWindow::readOrderFields() const
{
    OrderFields order;
    order.symbol = currentSymbol().toUpper();
    order.buy = buyButton_->isChecked();
    order.typeIndex = orderTypeBox_->currentIndex();
    order.quantity = quantityBox_->value();
    // A disabled price box keeps its old value, so a price the type does not use is taken as 0
    // here and not from the box.
    order.limitPrice = usesLimit(order.typeIndex) ? limitBox_->value() : 0;
    order.stopPrice = usesStop(order.typeIndex) ? stopBox_->value() : 0;
    order.tif = wireText(tifBox_, tifBox_->currentIndex());
    order.takeProfit = takeProfitBox_->value();
    order.stopLoss = stopLossBox_->value();
    return order;
}

QByteArray OrderEntryWindow::buildOrderSpec() const
{
    // Reads the boxes a second time, yet matches the snapshot in onPlaceOrder: both are taken in
    // the same call, before a question can open.
    const OrderFields order = readOrderFields();
    QJsonObject spec;
    // Read at the click. An order that waits on a question keeps this time, while its log line
    // shows when it was sent.
    spec.insert(QStringLiteral("clientTimestampMs"), qint64(veltrane_wall_clock_ms()));
    spec.insert(QStringLiteral("orderType"), wireText(orderTypeBox_, orderTypeBox_->currentIndex()));
    spec.insert(QStringLiteral("quantity"), order.quantity);
    spec.insert(QStringLiteral("side"), order.buy ? QStringLiteral("BUY") : QStringLiteral("SELL"));
    spec.insert(QStringLiteral("symbol"), order.symbol);
    spec.insert(QStringLiteral("timeInForce"), order.tif);
    // An unused price has no key at all in the JSON, whereas orderSubmitted passes it as 0.
    if (usesLimit(order.typeIndex))
        spec.insert(QStringLiteral("limitPrice"), order.limitPrice);
    if (usesStop(order.typeIndex))
        spec.insert(QStringLiteral("stopPrice"), order.stopPrice);
    // A bracket at 0 is unset and is left out the same way.
    if (takeProfitBox_->value() > 0)
        spec.insert(QStringLiteral("takeProfit"), takeProfitBox_->value());
    if (stopLossBox_->value() > 0)
        spec.insert(QStringLiteral("stopLoss"), stopLossBox_->value());
    // QJsonObject keeps its keys sorted, so the text lists them alphabetically.
    return QJsonDocument(spec).toJson(QJsonDocument::Compact);
}

QList<int> OrderEntryWindow::entryClipSizes(const QString& symbol)
{
    TradeFilter filter;
    filter.symbol = symbol;
    filter.excludeAccount = QString::fromLatin1(kDrillAccount);
    filter.excludeFillSource = QString::fromLatin1(kSyntheticFillSource);
    filter.includeOpen = true;

    QList<int> clips;
    for (const JournalTrade& trade : TradeStore::instance().trades(filter)) {
        // Partial fills of one order add up to one clip.
        QList<QString> orderIds;
        // Declared inside the trade loop, so fills are joined within one trade and an order id
        // found in two trades counts as a clip in each. Fills of 2 and 3 under one id plus a fill
        // of 1 without an id give the clips 1 and 5.
        QHash<QString, int> byOrder;
        for (const JournalFill& fill : trade.entryFills) {
            if (fill.qty == 0)
                continue;
            const int size = std::abs(fill.qty);
            if (fill.orderId.isEmpty()) {
                clips.append(size);
                continue;
            }
            if (!byOrder.contains(fill.orderId))
                orderIds.append(fill.orderId);
            byOrder[fill.orderId] += size;
        }
        // Goes through the id list because a QHash has no fixed order; this way the clips follow
        // the fills.
        for (const QString& id : orderIds)
            clips.append(byOrder.value(id));
    }
    return clips;
}

double OrderEntryWindow::medianClip(QList<int> clips)
{
    // Fewer than five clips are too few to call a size normal, and 0 is returned in place of a
    // median.
    if (clips.size() < kMinClipsForVerdict)
        return 0;
    std::sort(clips.begin(), clips.end());
    // Of the sorted clips 1, 2, 2, 3, 4, 10 the middle index is 3, so the even case averages the
    // entries at 2 and 3: (2 + 3) / 2 = 2.5. The list came by value, so sorting leaves the
    // caller's alone.
    const qsizetype middle = clips.size() / 2;
    if (clips.size() % 2 == 1)
        return clips[middle];
    return (double(clips[middle - 1]) + double(clips[middle])) / 2.0;
}

void OrderEntryWindow::onPlaceOrder()
{
    if (currentSymbol().isEmpty()) {
        appendLog(QString::fromLatin1(kSymbolRequired));
        return;
    }
    const OrderFields order = readOrderFields();
    if (refuseUnpricedOrder(order))
        return;

    // Numbered before the guards: a held order uses up its number.
    const QByteArray spec = buildOrderSpec();
    ++orderSeq_;

    placeAfterFarPriceCheck(order, spec);
}

void OrderEntryWindow::placeAfterFarPriceCheck(const OrderFields& order, const QByteArray& spec)
{
    // The callback holds its own copies of the order and the JSON. Editing the form while the
    // question is open does not change what will be sent.
    if (const std::optional<Question> question = farPriceQuestion(order))
        return askThenPlace(*question, [this, order, spec] { placeAfterClipCheck(order, spec); });
    placeAfterClipCheck(order, spec);
}

void OrderEntryWindow::placeAfterClipCheck(const OrderFields& order, const QByteArray& spec)
{
    // Reached once the price passed or was accepted, so one order can raise two questions, one
    // after the other.
    if (const std::optional<Question> question = outsizedClipQuestion(order))
        return askThenPlace(*question, [this, order, spec] { submitOrder(order, spec); });
    submitOrder(order, spec);
}

void OrderEntryWindow::askThenPlace(const Question& question, std::function<void()> place)
{
    // The dialog is this ticket's child: closed with it, it answers nothing.
    prompt::ask(this, question.title, question.text,
                [this, heldLine = question.heldLine, place = std::move(place)](bool accepted) {
                    // A declined order leaves its held line in the log and emits no signal.
                    if (accepted)
                        place();
                    else
                        appendLog(heldLine);
                });
}

void OrderEntryWindow::submitOrder(const OrderFields& order, const QByteArray& spec)
{
    // The route may say what it sent while it handles the signal: that line follows this order's.
    placing_ = true;
    // The type's wire text is looked up by the stored index, so a combo changed in the meantime
    // has no effect.
    emit orderSubmitted(order.symbol, order.buy ? QStringLiteral("BUY") : QStringLiteral("SELL"), order.quantity,
                        order.limitPrice, order.stopPrice, wireText(orderTypeBox_, order.typeIndex),
                        order.tif, order.takeProfit, order.stopLoss);
    placing_ = false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One instant supplies both the clock text and the zone label, so they agree. All places are
    // filled in one pass, so a percent sign in the JSON is not taken for a placeholder.
    appendLog(QString::fromLatin1(kSentLine)
                  .arg(toDisplayTime(now).toString(QStringLiteral("HH:mm:ss.zzz")),
                       displayZoneLabel(now.toSecsSinceEpoch()), QString::number(orderSeq_), QString::fromUtf8(spec)));
    // The exchange empties the buffer while handing over its lines, so they cannot appear again
    // under the next order.
    for (const QString& line : std::exchange(sentWhilePlacing_, {}))
        appendLog(line);

    // Brings the new lines into view even if the log was scrolled up.
    log_->moveCursor(QTextCursor::End);
    restartEdgeTimer();
}

// A used limit or stop price of 0 would reach a paper book as a market order.
bool OrderEntryWindow::refuseUnpricedOrder(const OrderFields& order)
{
    // Written as "not above 0" so that a NaN is refused too. A Stop Limit needs both prices: limit
    // 5000 with stop 0 is refused.
    const bool unpriced = (usesLimit(order.typeIndex) && !(order.limitPrice > 0))
                          || (usesStop(order.typeIndex) && !(order.stopPrice > 0));
    // Past this point the type is Limit, Stop or Stop Limit, so typeIndex is a valid index into
    // orderTypeChoices below.
    if (!unpriced)
        return false;
    // The log is English: the choice's English name, not the shown one.
    appendLog(QString::fromUtf8(kUnpricedOrder).arg(QLatin1String(orderTypeChoices()[order.typeIndex].choiceText)));
    return true;
}

std::optional<OrderEntryWindow::Question> OrderEntryWindow::farPriceQuestion(const OrderFields& order) const
{
    const double reference = lastTradePrice_;
    const bool limitFar = isFatFingerPrice(order.limitPrice, reference, kFarPricePercent);
    const bool stopFar = isFatFingerPrice(order.stopPrice, reference, kFarPricePercent);
    if (!limitFar && !stopFar)
        return std::nullopt;
    // If both prices of a Stop Limit are far off, the question quotes the limit alone.
    const double price = limitFar ? order.limitPrice : order.stopPrice;
    const int decimals = decimalsForTick(tickSizeForSymbol(order.symbol));
    const QString side = order.buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
    const QString shownPrice = fixedPriceText(price, decimals);
    const QString percent = percentAway(price, reference);
    const QString text = translate(QString::fromUtf8(kFarPriceText))
                             .arg(side, order.symbol, shownPrice, percent, fixedPriceText(reference, decimals));
    // Title and text are translated for the dialog; the held line goes to the log and stays
    // English.
    return Question{translate(QString::fromUtf8(kFarPriceTitle)), text,
                    QString::fromUtf8(kFarPriceHeld).arg(side, order.symbol, shownPrice, percent)};
}

std::optional<OrderEntryWindow::Question> OrderEntryWindow::outsizedClipQuestion(const OrderFields& order) const
{
    const double median = medianClip(entryClipSizes(order.symbol));
    if (!isOutsizedClip(order.quantity, median, kOutsizedClipMultiple))
        return std::nullopt;
    const QString side = order.buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
    // The median of whole numbers is whole or ends in .5, so one decimal is exact: 3 shows as "3"
    // and 2.5 as "2.5". An order of 20 against 2.5 is then "8.0" times the median.
    const QString medianText = QString::number(median, 'f', median == std::floor(median) ? 0 : 1);
    const QString ratio = QString::number(order.quantity / median, 'f', 1);
    const QString quantity = QString::number(order.quantity);
    const QString text =
        translate(QString::fromUtf8(kClipText)).arg(side, order.symbol, quantity, ratio, medianText);
    return Question{translate(QString::fromUtf8(kClipTitle)), text,
                    QString::fromUtf8(kClipHeld).arg(side, order.symbol, quantity, ratio, medianText)};
}

void OrderEntryWindow::noteOrderSent(const QByteArray& fixMessage)
{
    // The size is that of the raw message in bytes, separators included, and can exceed the number
    // of characters shown.
    const QString line = QString::fromLatin1(kFixLine).arg(QString::number(fixMessage.size()), fixMessageText(fixMessage));
    // True only during the emit in submitOrder, whose own line is not logged yet. A message
    // reported later goes straight to the log.
    if (placing_) {
        sentWhilePlacing_.append(line);
        return;
    }
    appendLog(line);
    log_->moveCursor(QTextCursor::End);
}

} // namespace veltrane
