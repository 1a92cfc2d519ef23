// The broker's answers about orders: execution reports, session and business
// rejects, and cancel rejects, turned into the signals the terminal listens to.

#include "fix/FixSession.h"

#include "services/Logger.h"

#include <string_view>

namespace veltrane {

namespace {

// One printable character, as FIX codes are.
bool isCode(QByteArrayView value)
{
    // The size test comes first because front() needs a non-empty view. Bytes from 0x80 up fail
    // whichever way the platform signs char: negative values miss the lower bound, positive ones
    // the upper.
    return value.size() == 1 && value.front() > ' ' && value.front() < 0x7f;
}

// An absent or unreadable field gives the same 0 as a real zero; where the difference matters, as
// with commission, the caller uses fixFieldDouble directly.
double numberOrZero(const FixFields& message, int tag)
{
    double value = 0.0;
    return fixFieldDouble(message, tag, &value) ? value : 0.0;
}

// A fill moves a position: ExecType "1" or "2", or "F" with a quantity.
bool isFill(char execType, double lastQty)
{
    return execType == '1' || execType == '2' || (execType == 'F' && lastQty > 0);
}

FixExecutionFacts factsOf(const FixFields& message, const QByteArray& execId)
{
    FixExecutionFacts facts;
    facts.execId = execId;
    facts.symbol = QString::fromUtf8(message.view(55));
    const QByteArrayView side = message.view(54);
    // Without a single-character side the default of facts.side stands.
    if (isCode(side))
        facts.side = side.front();
    return facts;
}

// AF is the order mass status request and AN the request for positions, the two queries of a
// reconciliation pass.
bool isReconcileRequest(QByteArrayView refMsgType)
{
    return refMsgType == "AF" || refMsgType == "AN";
}

} // namespace

// The checks run in a fixed order: status answers, malformed reports, repeats, rejects, and only
// then fills and other state changes.
void FixSession::handleExecutionReport(const FixFields& message)
{
    const QByteArray clOrdId = message.value(11);
    const QByteArrayView execType = message.view(150);
    const QByteArrayView ordStatus = message.view(39);

    // A report without tag 584 yields an empty view, which would equal an empty massStatusReqId;
    // the isEmpty test keeps ordinary reports out of this branch.
    const bool ofRunningPass = reconcileActive && !massStatusReqId.isEmpty() && message.view(584) == massStatusReqId;
    if (execType == "I" || ofRunningPass) {
        handleOrderStatusReport(message);
        return;
    }
    // Past this point both codes hold exactly one character, so the front() calls below are valid.
    if (clOrdId.isEmpty() || !isCode(execType) || !isCode(ordStatus)) {
        logFormat(LogLevel::Warn, "fix_session: malformed ExecutionReport, dropping");
        return;
    }
    const QByteArray origClOrdId = message.value(41);
    // This runs before the duplicate check, so even a repeated report counts as the broker's
    // answer to the order.
    clearUnackedOrder(clOrdId, origClOrdId);

    const QByteArray execId = message.value(17);
    // A report without an ExecID can't be recognised as a repeat and is let through.
    if (!execId.isEmpty() && !rememberExecId(execId)) {
        logFormat(LogLevel::Info, "fix_session: dropping duplicate ExecID={}", stdView(execId));
        return;
    }

    if (execType == "8") {
        emit brokerRejected(clOrdId, QString::fromUtf8(message.view(58)));
        return;
    }
    double commission = 0.0;
    // hasCommission tells a reported commission of 0 from none reported.
    const bool hasCommission = fixFieldDouble(message, 12, &commission);
    const double lastQty = numberOrZero(message, 32);
    // A kill while the fill is booked asks for it again; the booking knows it by its ExecID.
    const bool fill = isFill(execType.front(), lastQty);
    if (fill)
        markBeforeFill(message);
    emit executionReport(clOrdId, origClOrdId, execType.front(), ordStatus.front(), numberOrZero(message, 14),
                         numberOrZero(message, 6), numberOrZero(message, 31), lastQty, hasCommission,
                         hasCommission ? commission : 0.0, factsOf(message, execId));
    if (fill)
        markAfterFill();
}

void FixSession::alarmFillNotBooked(const TraderText& customerText, const QString& detail)
{
    raiseAlarm(FillNotBooked, customerText, detail);
}

// False when the ExecID is already in the window. The window forgets in arrival order.
bool FixSession::rememberExecId(const QByteArray& execId)
{
    // The set answers the lookup and the queue keeps the arrival order; both hold the same IDs.
    // With a window of 3, A B C D pushes out A, and a later A would count as new.
    if (seenExecIds.contains(execId))
        return false;
    seenExecIds.insert(execId);
    execIdOrder.push_back(execId);
    while (static_cast<qsizetype>(execIdOrder.size()) > kExecIdWindow) {
        seenExecIds.remove(execIdOrder.front());
        execIdOrder.pop_front();
    }
    return true;
}

void FixSession::handleSessionReject(const FixFields& message)
{
    const QByteArrayView refMsgType = message.view(372);
    // A refused reconciliation query ends its own leg and returns, so it never surfaces as a
    // rejected order.
    if (reconcileActive && isReconcileRequest(refMsgType)) {
        const QByteArrayView reasonText = message.view(58);
        const TraderText reason = reasonText.isEmpty() ? TraderText::phrased("your broker rejected the request")
                                                         : TraderText::shownAsIs(QString::fromUtf8(reasonText));
        markReconcileLegUnavailable(refMsgType == "AF", reason, false);
        // The pass finishes here only if it is still running after the call above and the other
        // leg is done too.
        if (reconcileActive && ordersLegDone && posLegDone)
            finishReconciliation(false);
        return;
    }

    // A session reject is matched to its order by the sequence number of the refused message; 0
    // matches nothing.
    const uint64_t refSeqNum = fixFieldUInt64(message, 45);
    QByteArray clOrdId;
    if (refSeqNum != 0) {
        // Newest to oldest, so the earliest match is the one left in clOrdId.
        for (qsizetype i = unackedOrders.size() - 1; i >= 0; --i) {
            if (unackedOrders.at(i).msgSeqNum != refSeqNum)
                continue;
            clOrdId = unackedOrders.at(i).clOrdId;
            // Walking downwards, a removal shifts only entries already visited, so none is
            // skipped.
            unackedOrders.removeAt(i);
        }
    }
    // With no match the signal still goes out, with an empty clOrdId.
    emit brokerRejected(clOrdId, QString::fromUtf8(message.view(58)));
}

void FixSession::handleBusinessReject(const FixFields& message)
{
    const QByteArrayView refMsgType = message.view(372);
    const QByteArrayView reasonText = message.view(58);
    if (reconcileActive && isReconcileRequest(refMsgType)) {
        const TraderText reason = reasonText.isEmpty()
                                        ? TraderText::phrased("your broker does not answer this request")
                                        : TraderText::shownAsIs(QString::fromUtf8(reasonText));
        markReconcileLegUnavailable(refMsgType == "AF", reason, false);
        if (reconcileActive && ordersLegDone && posLegDone)
            finishReconciliation(false);
        return;
    }
    // A reject of AF or AN that arrives when no pass is running ends up here too.
    logFormat(LogLevel::Warn, "fix_session: business reject for MsgType={} reason={} text={}", stdView(refMsgType),
              stdView(message.view(380)), stdView(reasonText));
    emit brokerRejected(message.value(11), QString::fromUtf8(reasonText));
}

// The broker refused a cancel or a change: the order still stands as it was, so its
// row goes back to working with the broker's reason.
void FixSession::handleOrderCancelReject(const FixFields& message)
{
    // Tag 11 names the cancel or change request itself, tag 41 the order it was aimed at.
    const QByteArray clOrdId = message.value(11);
    const QByteArray origClOrdId = message.value(41);
    const QByteArrayView reasonText = message.view(58);
    logFormat(LogLevel::Warn, "fix_session: cancel reject for clOrdId={} origClOrdId={} responseTo={} text={}",
              stdView(clOrdId), stdView(origClOrdId), stdView(message.view(434)), stdView(reasonText));
    clearUnackedOrder(clOrdId, origClOrdId);

    QString reason = QString::fromUtf8(reasonText);
    // Only "2" in tag 434 reads as a refused change; any other value, or none, reads as a refused
    // cancel.
    if (reason.isEmpty())
        reason = message.view(434) == "2" ? QStringLiteral("the broker refused the change")
                                          : QStringLiteral("the broker refused the cancel");
    emit cancelRejected(clOrdId, origClOrdId, reason);
}

} // namespace veltrane
