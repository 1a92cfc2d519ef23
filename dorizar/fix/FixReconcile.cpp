/*
 * Turns the broker's order and position reports into rows, compares them with the terminal's own
 * books and words the outcome for the user. compareReconcileBooks is the centre: it takes a report
 * whose availability flags are already set, adds the broker's rows, compares a leg when both sides
 * have a book for it, and sorts the carried orders. The compared flags and reasons then feed
 * uncomparedLegPhrases, and the difference lists feed reconcileMismatchText. Nothing is kept
 * between calls.
 */
#include "fix/FixReconcile.h"

#include <QHash>

#include <charconv>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kQtyEpsilon = 1e-9;

constexpr int kTagOrderId = 37;
constexpr int kTagSide = 54;
constexpr int kTagOrderQty = 38;
constexpr int kTagLeavesQty = 151;
constexpr int kTagPrice = 44;
constexpr int kTagSettlPrice = 730;

// The tolerance is absolute, so 0.1 + 0.2 equals 0.3 here although the doubles differ. A NaN on
// either side compares unequal and so surfaces as a mismatch.
bool sameQuantity(double a, double b) { return std::fabs(a - b) <= kQtyEpsilon; }
bool isFlat(double qty) { return std::fabs(qty) <= kQtyEpsilon; }

void compareOrders(FixSession::ReconcileReport& report, const QList<FixSession::LocalWorkingOrder>& localOrders)
{
    // Set even when both lists turn out empty: it records that the comparison took place, which
    // keeps uncomparedLegPhrases quiet about this leg.
    report.ordersCompared = true;
    QSet<QByteArray> local;
    for (const auto& order : localOrders) {
        if (!order.clOrdId.isEmpty())
            local.insert(order.clOrdId);
    }
    // Both ids of a row count as known to the broker. With ClOrdID B and OrigClOrdID A in one row,
    // a local order still filed under A is not listed as missing at the broker.
    QSet<QByteArray> broker;
    for (const auto& row : report.brokerOrders) {
        if (!row.clOrdId.isEmpty())
            broker.insert(row.clOrdId);
        if (!row.origClOrdId.isEmpty())
            broker.insert(row.origClOrdId);
    }
    // A replaced order still matches through the id it had before.
    for (const auto& row : report.brokerOrders) {
        const bool matched = (!row.clOrdId.isEmpty() && local.contains(row.clOrdId))
                             || (!row.origClOrdId.isEmpty() && local.contains(row.origClOrdId));
        // A row that carries neither id cannot match and therefore lands here.
        if (!matched)
            report.brokerOnly.append(row);
    }
    for (const auto& order : localOrders) {
        // A local order without an id is left out of both directions, since there is nothing to
        // look it up by.
        if (!order.clOrdId.isEmpty() && !broker.contains(order.clOrdId))
            report.localOnly.append(order);
    }
}

void comparePositions(FixSession::ReconcileReport& report, const QList<FixSession::LocalPosition>& localPositions)
{
    report.posCompared = true;
    QHash<QString, double> local;
    for (const auto& position : localPositions)
        local.insert(reconcilePositionKey(position.symbol), position.quantity);
    QSet<QString> reported;
    for (const auto& row : report.brokerPositions) {
        const QString key = reconcilePositionKey(row.symbol);
        reported.insert(key);
        // A symbol absent from the local book counts as 0: a broker row of 0 then agrees, while a
        // row of 100 is a mismatch.
        if (!sameQuantity(row.netQty, local.value(key, 0.0)))
            report.posMismatch.append(row);
    }
    // A position the broker does not report stands at 0 on their side.
    for (auto it = local.cbegin(); it != local.cend(); ++it) {
        // A flat local position needs no broker row, and a reported symbol was already judged in
        // the loop above; adding it again would count it twice.
        if (isFlat(it.value()) || reported.contains(it.key()))
            continue;
        FixSession::BrokerPosition missing;
        // This is the normalised key, as the map no longer holds the symbol's local spelling.
        missing.symbol = it.key();
        report.posMismatch.append(missing);
    }
}

} // namespace

std::optional<int32_t> fixFieldCount(const FixFields& fields, int tag)
{
    const QByteArrayView value = fields.view(tag);
    if (value.isEmpty())
        return std::nullopt;
    int32_t out = 0;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, out);
    // Both checks are needed: "12x" parses as 12 but stops before the end, and "3000000000" is all
    // digits but does not fit 32 bits. A negative number does pass, so the caller has to judge the
    // range.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return out;
}

bool isWorkingOrdStatus(QByteArrayView ordStatus)
{
    return ordStatus == "0" || ordStatus == "1" || ordStatus == "6" || ordStatus == "A" || ordStatus == "E";
}

FixSession::BrokerWorkingOrder brokerWorkingOrderFrom(const FixFields& report)
{
    FixSession::BrokerWorkingOrder row;
    row.clOrdId = report.value(kTagClOrdId);
    row.origClOrdId = report.value(kTagOrigClOrdId);
    row.orderId = report.value(kTagOrderId);
    row.symbol = QString::fromUtf8(report.view(kTagSymbol));
    const QByteArrayView side = report.view(kTagSide);
    // The code is one character; an absent or longer field gives 0 instead of a misleading first
    // letter.
    row.side = side.size() == 1 ? side.front() : 0;
    row.hasOrderQty = fixFieldDouble(report, kTagOrderQty, &row.orderQty);
    row.hasLeavesQty = fixFieldDouble(report, kTagLeavesQty, &row.leavesQty);
    row.hasPrice = fixFieldDouble(report, kTagPrice, &row.price);
    // The flag tells an absent quantity from a reported 0. The value is set to 0 whatever the
    // failed read left in it, and the same holds for the two fields below.
    if (!row.hasOrderQty)
        row.orderQty = 0.0;
    if (!row.hasLeavesQty)
        row.leavesQty = 0.0;
    if (!row.hasPrice)
        row.price = 0.0;
    return row;
}

FixSession::BrokerPosition brokerPositionFrom(const FixFields& report)
{
    FixSession::BrokerPosition row;
    row.symbol = QString::fromUtf8(report.view(kTagSymbol));
    double longQty = 0.0;
    double shortQty = 0.0;
    if (!fixFieldDouble(report, kTagLongQty, &longQty))
        longQty = 0.0;
    if (!fixFieldDouble(report, kTagShortQty, &shortQty))
        shortQty = 0.0;
    // Short holdings count negative: long 300 and short 100 give 200, and a report with just short
    // 50 gives -50.
    row.netQty = longQty - shortQty;
    row.hasSettlPrice = fixFieldDouble(report, kTagSettlPrice, &row.settlPrice);
    if (!row.hasSettlPrice)
        row.settlPrice = 0.0;
    return row;
}

bool isUsableClearingDate(const QByteArray& date, QDate todayUtc)
{
    const QDate parsed = QDate::fromString(QString::fromUtf8(date), QStringLiteral("yyyyMMdd"));
    // A broker's local calendar can run a day ahead of UTC or behind it, so a distance of 1 is
    // accepted both ways. Validity is tested first because an invalid date has no meaningful
    // distance.
    return parsed.isValid() && std::abs(parsed.daysTo(todayUtc)) <= 1;
}

QString reconcilePositionKey(const QString& symbol)
{
    // Local and broker symbols must both pass through here before they meet, so that " eurusd" and
    // "EURUSD" fall under one key.
    return symbol.trimmed().toUpper();
}

FixSession::ReconcileReport compareReconcileBooks(FixSession::ReconcileReport report, const ReconcileBooks& books)
{
    // Rows gathered for a leg that did not become available stay out of the report.
    if (report.ordersAvail)
        report.brokerOrders = books.brokerOrders;
    if (report.posAvail)
        report.brokerPositions = books.brokerPositions;
    if (report.ordersAvail && books.localOrders)
        compareOrders(report, *books.localOrders);
    // Only a snapshot that answered completely can say an order never arrived.
    if (report.ordersAvail) {
        // This needs no local order book, just the ids the broker's answer contained. Ledger order
        // is kept in both result lists.
        for (const QByteArray& clOrdId : books.carriedUnacked) {
            if (books.knownIds.contains(clOrdId))
                report.unackedSeen.append(clOrdId);
            else
                report.unackedUnknown.append(clOrdId);
        }
    }
    if (report.posAvail && books.localPositions)
        comparePositions(report, *books.localPositions);
    return report;
}

std::vector<TraderText> uncomparedLegPhrases(const FixSession::ReconcileReport& report, bool* brokerFault)
{
    std::vector<TraderText> phrases;
    bool fault = false;
    const auto reasonOr = [](const TraderText& reason) {
        return reason.isEmpty() ? TraderText::phrased("no answer") : reason;
    };
    if (!report.ordersAvail) {
        phrases.push_back(TraderText::phrased("open orders (%1)", {reasonOr(report.ordersReason)}));
        // One leg is enough to set the fault, and a later leg cannot clear it. A leg that answered
        // but met no local book adds a phrase without counting as the broker's fault.
        fault = fault || !report.ordersSetupReason;
    } else if (!report.ordersCompared) {
        phrases.push_back(
            TraderText::phrased("open orders (I got their list but had nothing of my own to check it against)"));
    }
    if (!report.posAvail) {
        phrases.push_back(TraderText::phrased("positions (%1)", {reasonOr(report.posReason)}));
        fault = fault || !report.posSetupReason;
    } else if (!report.posCompared) {
        phrases.push_back(
            TraderText::phrased("positions (I got their numbers but had nothing of my own to check them against)"));
    }
    if (brokerFault)
        *brokerFault = fault;
    return phrases;
}

TraderText reconcileUnavailableText(const std::vector<TraderText>& phrases)
{
    // At most the two legs: "and" is a word of the language shown.
    const TraderText legs = phrases.size() == 2 ? TraderText::phrased("%1 and %2", {phrases[0], phrases[1]})
                              : phrases.empty()   ? TraderText::shownAsIs(QString())
                                                  : phrases[0];
    return TraderText::phrased("I could not check your book against the broker's: %1. What you see here is what I have, "
                            "not what they have — if the session has just come back after a drop, verify against the "
                            "broker's own screen before you trade.",
                            {legs});
}

TraderText reconcileMismatchText(const FixSession::ReconcileReport& report)
{
    std::vector<TraderText> parts;
    // English says "(s)" for every count; the languages take their number forms.
    const auto add = [&parts](const char* text, qsizetype count) {
        // Zero counts are dropped, so 2 orders unknown here and 1 differing position give two
        // parts joined by "; ".
        if (count > 0)
            parts.push_back(TraderText::counted(text, text, count));
    };
    add("%1 working order(s) at the broker that I don't have", report.brokerOnly.size());
    add("%1 order(s) I show as working that the broker doesn't", report.localOnly.size());
    add("%1 position(s) that don't match", report.posMismatch.size());
    add("%1 order(s) the broker's snapshot doesn't mention (they either never reached the duza or already closed — I "
        "can't tell which from here)",
        report.unackedUnknown.size());
    return TraderText::phrased("Your broker's book and mine disagree: %1. I have not changed anything on my side — "
                            "nothing was adopted and nothing was dropped. Look at both screens before you trade.",
                            {TraderText::joined(std::move(parts), QStringLiteral("; "))});
}

std::string logSafe(QByteArrayView bytes)
{
    std::string out(bytes.data(), static_cast<size_t>(bytes.size()));
    for (char& c : out) {
        // Without the cast, UTF-8 bytes above 0x7F are negative where char is signed, would test
        // below 0x20 and be replaced too.
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F')
            c = '?';
    }
    return out;
}

std::string logSafe(const QString& text)
{
    // The temporary UTF-8 array lives until the full expression ends, so the view stays valid
    // throughout the call.
    return logSafe(QByteArrayView(text.toUtf8()));
}

} // namespace veltrane
