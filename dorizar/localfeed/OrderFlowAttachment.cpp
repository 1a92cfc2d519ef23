#include "localfeed/OrderFlowAttachment.h"

#include "localfeed/OrderFlowTracker.h"

namespace veltrane {

namespace {

constexpr int64_t kAttachmentBookStaleAfterMs = 5000;
constexpr int kAttachmentTopLevels = 10;
constexpr char kAttachmentTapeBasis[] =
    "Cumulative buy minus sell volume over the prints this terminal received in the window above. It is my own "
    "tape, not an exchange-published delta.";

QJsonObject attachmentUnavailable(const QString& reason)
{
    return QJsonObject{{QStringLiteral("available"), false}, {QStringLiteral("reason"), reason}};
}

QJsonObject attachmentAtLevel(const AlertEntry& alert, bool dealerBook, double firedPrice,
                              const OrderFlowTracker& tracker)
{
    if (dealerBook) {
        return attachmentUnavailable(QStringLiteral(
            "This alert watches the dealer book, not a price level, so there is no level to read the ladder at."));
    }
    if (!alert.conditions.empty()) {
        return attachmentUnavailable(QStringLiteral(
            "This is a multi-condition rule \u2014 it names no single price level to read the ladder at."));
    }
    const double level = alert.threshold > 0 ? alert.threshold : firedPrice;
    if (!(level > 0))
        return attachmentUnavailable(QStringLiteral("This alert has no single price level to read the ladder at."));
    double bidSize = 0;
    double askSize = 0;
    int64_t bookMs = 0;
    QString reason;
    if (!tracker.sizesAtLevel(alert.symbol, level, &bidSize, &askSize, &bookMs, &reason))
        return attachmentUnavailable(reason);
    return QJsonObject{{QStringLiteral("available"), true},
                       {QStringLiteral("price"), level},
                       {QStringLiteral("bidSize"), bidSize},
                       {QStringLiteral("askSize"), askSize},
                       {QStringLiteral("asOfMs"), qint64(bookMs)}};
}

QJsonObject attachmentBook(const AlertEntry& alert, bool dealerBook, double firedPrice, int64_t nowMs,
                           const OrderFlowTracker& tracker, const OrderFlowTracker::Snapshot& snap)
{
    if (!snap.hasBook) {
        return attachmentUnavailable(
            QStringLiteral("No depth book for %1 has reached the terminal this session.").arg(alert.symbol));
    }
    const int64_t age = nowMs - snap.bookMs;
    QJsonObject book{{QStringLiteral("available"), true},
                     {QStringLiteral("asOfMs"), qint64(snap.bookMs)},
                     {QStringLiteral("ageMs"), qint64(age)},
                     {QStringLiteral("staleAfterMs"), qint64(kAttachmentBookStaleAfterMs)},
                     {QStringLiteral("stale"), age < 0 || age > kAttachmentBookStaleAfterMs}};
    if (age < 0)
        book.insert(QStringLiteral("clockDisagreement"), true);
    if (snap.bestBid > 0) {
        book.insert(QStringLiteral("bestBid"), snap.bestBid);
        book.insert(QStringLiteral("bestBidSize"), snap.bestBidSize);
    }
    if (snap.bestAsk > 0) {
        book.insert(QStringLiteral("bestAsk"), snap.bestAsk);
        book.insert(QStringLiteral("bestAskSize"), snap.bestAskSize);
    }
    if (snap.crossed)
        book.insert(QStringLiteral("crossedFrame"), true);
    book.insert(QStringLiteral("atLevel"), attachmentAtLevel(alert, dealerBook, firedPrice, tracker));
    double bidTotal = 0;
    double askTotal = 0;
    int levels = 0;
    if (tracker.depthTotals(alert.symbol, kAttachmentTopLevels, &bidTotal, &askTotal, &levels, nullptr)) {
        book.insert(QStringLiteral("topOfBook"), QJsonObject{{QStringLiteral("levelsPerSide"), levels},
                                                             {QStringLiteral("bidSize"), bidTotal},
                                                             {QStringLiteral("askSize"), askTotal}});
    }
    return book;
}

QJsonObject attachmentTape(const AlertEntry& alert, int64_t nowMs, bool hasTape,
                           const OrderFlowTracker::TapeWindow& tape, const OrderFlowTracker::Snapshot& snap)
{
    if (!hasTape || tape.prints < 1) {
        return attachmentUnavailable(
            QStringLiteral("No prints for %1 have reached the terminal this session.").arg(alert.symbol));
    }
    QJsonObject out{{QStringLiteral("available"), true},
                    {QStringLiteral("delta"), tape.buyVolume - tape.sellVolume},
                    {QStringLiteral("buyVolume"), tape.buyVolume},
                    {QStringLiteral("sellVolume"), tape.sellVolume},
                    {QStringLiteral("prints"), qint64(tape.prints)},
                    {QStringLiteral("sinceMs"), qint64(tape.sinceMs)},
                    {QStringLiteral("windowMs"), qint64(nowMs - tape.sinceMs)},
                    {QStringLiteral("lastPrintMs"), qint64(tape.lastPrintMs)},
                    {QStringLiteral("lastPrintAgeMs"), qint64(nowMs - tape.lastPrintMs)},
                    {QStringLiteral("basis"), QLatin1String(kAttachmentTapeBasis)}};
    if (snap.hasPrint) {
        out.insert(QStringLiteral("last"), snap.lastPrice);
        out.insert(QStringLiteral("lastSize"), snap.lastSize);
        out.insert(QStringLiteral("lastAtMs"), qint64(snap.lastPrintMs));
    }
    return out;
}

} // namespace

QJsonObject orderFlowAttachment(const AlertEntry& alert, bool dealerBook, double firedPrice, int64_t nowMs,
                                const OrderFlowTracker* tracker)
{
    QJsonObject flow{{QStringLiteral("symbol"), alert.symbol}};
    if (!tracker) {
        flow.insert(QStringLiteral("available"), false);
        flow.insert(QStringLiteral("reason"), QStringLiteral("No market data was available to read when this fired."));
        return flow;
    }
    OrderFlowTracker::Snapshot snap;
    OrderFlowTracker::TapeWindow tape;
    const bool held = tracker->snapshot(alert.symbol, &snap);
    const bool hasTape = tracker->tapeWindow(alert.symbol, &tape);
    if (!held) {
        flow.insert(QStringLiteral("available"), false);
        flow.insert(QStringLiteral("reason"),
                    QStringLiteral("I have no tape and no depth book for %1 this session, so there is no order flow "
                                   "to attach.")
                        .arg(alert.symbol));
        return flow;
    }
    flow.insert(QStringLiteral("available"), true);
    flow.insert(QStringLiteral("book"), attachmentBook(alert, dealerBook, firedPrice, nowMs, *tracker, snap));
    flow.insert(QStringLiteral("tape"), attachmentTape(alert, nowMs, hasTape, tape, snap));
    return flow;
}

} // namespace veltrane
