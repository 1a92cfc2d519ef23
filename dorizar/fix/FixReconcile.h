#pragma once

// The pure half of the broker-book check: reading the broker's answers into rows,
// comparing them with the terminal's own books, and the texts the user is shown.

#include "fix/FixSession.h"
#include "fix/FixWire.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace veltrane {

// Tags of the broker's order and position reports.
inline constexpr int kTagClOrdId = 11;
inline constexpr int kTagOrigClOrdId = 41;
inline constexpr int kTagSymbol = 55;
inline constexpr int kTagLongQty = 704;
inline constexpr int kTagShortQty = 705;

// A decimal 32-bit count field (TotNumReports, TotalNumPosReports); nothing when
// the field is absent or does not parse completely.
std::optional<int32_t> fixFieldCount(const FixFields& fields, int tag);

// New, PartiallyFilled, PendingCancel, PendingNew and PendingReplace are working.
bool isWorkingOrdStatus(QByteArrayView ordStatus);

FixSession::BrokerWorkingOrder brokerWorkingOrderFrom(const FixFields& report);
FixSession::BrokerPosition brokerPositionFrom(const FixFields& report);

// A clearing date must read "yyyyMMdd" and be yesterday, today or tomorrow.
bool isUsableClearingDate(const QByteArray& date, QDate todayUtc);

// Blanks trimmed, upper case.
QString reconcilePositionKey(const QString& symbol);

// Everything the comparison looks at besides the report's flags. A local book that
// is absent (no provider) differs from an empty one: it cannot be compared.
struct ReconcileBooks {
    QList<FixSession::BrokerWorkingOrder> brokerOrders;
    QList<FixSession::BrokerPosition> brokerPositions;
    QSet<QByteArray> knownIds;
    std::optional<QList<FixSession::LocalWorkingOrder>> localOrders;
    std::optional<QList<FixSession::LocalPosition>> localPositions;
    // ClOrdIDs of unanswered orders carried across a disconnect, in ledger order.
    QList<QByteArray> carriedUnacked;
};

// The gathered flags and reasons of a pass, completed with the broker's rows, the
// comparison of both legs and the carried orders settled against the snapshot.
FixSession::ReconcileReport compareReconcileBooks(FixSession::ReconcileReport report, const ReconcileBooks& books);

// Why a leg was not compared, one phrase per leg, orders first; brokerFault is set
// when a leg is unavailable for a reason other than the terminal's settings.
std::vector<TraderText> uncomparedLegPhrases(const FixSession::ReconcileReport& report, bool* brokerFault);

TraderText reconcileUnavailableText(const std::vector<TraderText>& phrases);
TraderText reconcileMismatchText(const FixSession::ReconcileReport& report);

// Outside text for a log line: control bytes become '?', so broker data cannot
// start a line of its own.
std::string logSafe(QByteArrayView bytes);
std::string logSafe(const QString& text);

} // namespace veltrane
