#pragma once

// Reach into the receiving half of a session that is never connected: feed parsed
// messages to the gate and the handlers, and read the sequence state back.

#include "fix/FixSession.h"
#include "fix/FixWire.h"

#include <QByteArray>
#include <QTimer>

#include <cstdint>

namespace veltrane {

struct FixSessionInboundProbe {
    static bool admit(FixSession& s, const FixFields& m) { return s.admitInboundSequence(m); }
    static void handleFrame(FixSession& s, const QByteArray& frame) { s.handleInboundFrame(frame); }
    static void sequenceReset(FixSession& s, const FixFields& m) { s.handleSequenceReset(m); }
    static void executionReport(FixSession& s, const FixFields& m) { s.handleExecutionReport(m); }
    static void sessionReject(FixSession& s, const FixFields& m) { s.handleSessionReject(m); }
    static void businessReject(FixSession& s, const FixFields& m) { s.handleBusinessReject(m); }
    static void cancelReject(FixSession& s, const FixFields& m) { s.handleOrderCancelReject(m); }
    static void resendDeadline(FixSession& s) { s.onResendDeadline(); }
    static void persistInbound(FixSession& s) { s.persistInboundExpectation(); }
    static QString inboundFile(const FixSession& s) { return s.inboundSequenceFile(); }
    static constexpr uint64_t markEvery() { return FixSession::kInboundMarkEvery; }

    static void setState(FixSession& s, FixSession::State state) { s.state_ = state; }
    static uint64_t expected(const FixSession& s) { return s.inboundExpectedSeqNum; }
    static void setExpected(FixSession& s, uint64_t e) { s.inboundExpectedSeqNum = e; }
    static void setResumeMark(FixSession& s, uint64_t r) { s.resumeMark = r; }
    static uint64_t resumeMark(const FixSession& s) { return s.resumeMark; }
    static bool gapOpen(const FixSession& s) { return s.gapOpen; }
    static uint64_t resendFrom(const FixSession& s) { return s.resendFrom; }
    static uint64_t highWater(const FixSession& s) { return s.gapHighWater; }
    static int attempts(const FixSession& s) { return s.resendAttempts; }
    static bool deadlineRunning(const FixSession& s) { return s.resendDeadlineTimer->isActive(); }
    static qsizetype buffered(const FixSession& s) { return s.inboundBuffer.size(); }
    static void setOutstandingTestReqId(FixSession& s, const QByteArray& id) { s.outstandingTestReqId = id; }
    static QByteArray outstandingTestReqId(const FixSession& s) { return s.outstandingTestReqId; }
    static bool watchdogRunning(const FixSession& s) { return s.heartbeatWatchdogTimer->isActive(); }
    static int watchdogIntervalMs(const FixSession& s) { return s.heartbeatWatchdogTimer->interval(); }
    static uint64_t nextOutbound(const FixSession& s) { return s.nextOutboundSeqNum; }
    static uint64_t takeOutbound(FixSession& s) { return s.takeOutboundSeqNum(); }
    // Reads both stores again, as a connect attempt over a broken store does.
    static void restoreStores(FixSession& s)
    {
        s.restoreSequence();
        s.restoreInboundExpectation();
    }

    static void recordUnacked(FixSession& s, const QByteArray& clOrdId, uint64_t seq)
    {
        s.recordUnackedOrder(clOrdId, seq);
    }
    static void markAllCarried(FixSession& s)
    {
        for (auto& order : s.unackedOrders)
            order.carriedAcrossDisconnect = true;
    }
    static QList<QByteArray> unacked(const FixSession& s)
    {
        QList<QByteArray> ids;
        for (const auto& order : s.unackedOrders)
            ids.append(order.clOrdId);
        return ids;
    }
};

} // namespace veltrane
