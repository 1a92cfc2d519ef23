/*
 * Compares the broker's working orders and positions with the local ones, in a pass made of two
 * independent legs. startReconciliation sends both requests, the message handlers collect
 * snapshots and settle each leg as complete or unavailable, and finishReconciliation compares the
 * books, raises alarms and emits the report. It runs once both legs are settled, or earlier when
 * the deadline passes or the link drops. A leg counts as complete only when a count, an end marker
 * or an explicit result says so. Counters and snapshots build up during a pass, so they are reset
 * before and after it.
 */
#include "fix/FixReconcile.h"
#include "fix/FixSession.h"

#include "services/Logger.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int kTagText = 58;
constexpr int kTagOrdStatus = 39;
constexpr int kTagTotNumReports = 911;
constexpr int kTagLastRptRequested = 912;
constexpr int kTagPosReqId = 710;
constexpr int kTagPosReqResult = 728;
constexpr int kTagTotalNumPosReports = 727;
constexpr int kTagClearingBusinessDate = 715;

// The reasons are clauses without a full stop so that they can be set inside a longer sentence.
constexpr auto kNoAccount = "no broker account number is configured, so I cannot ask for your positions";
constexpr auto kAccountUnsendable =
    "the broker account number in your broker settings holds a character I can't send, so I cannot ask for your "
    "positions";
constexpr auto kNoClearingDate = "I don't know which clearing session your broker would answer for, so I won't ask "
                                 "a question whose answer I can't scope";
constexpr auto kUnusableClearingDate = "the clearing session date in your broker settings (%1) isn't one I can use "
                                       "today, so I won't ask for positions under it";
constexpr auto kOrdersContinued = "your broker sent more order records after telling me the list was finished, so "
                                  "I can't tell where the list ends";
constexpr auto kTooManyOrders = "your broker sent more open orders than I can check in one pass";
constexpr auto kOrderCountShort = "your broker said there would be %1 order records and finished after %2, so I "
                                  "can't tell if I have the whole list";
constexpr auto kPositionsDeclined = "your broker declined the position request";
constexpr auto kOtherClearingDate = "your broker answered for a different clearing session (%1) than the one I "
                                    "asked about (%2), so those numbers aren't comparable to what's on screen";
constexpr auto kPositionWithoutSymbol = "your broker sent a position I can't tell the instrument for, so I can't "
                                        "line the list up against yours";
constexpr auto kPositionWithoutQty = "your broker sent a position in %1 with no quantity I can read, so I can't "
                                     "line the list up against yours";
constexpr auto kTooManyPositions = "your broker sent more positions than I can check in one pass";
constexpr auto kOrdersUnfinished = "your broker sent part of the list and never marked it finished, so I can't "
                                   "tell if I have all of it";
constexpr auto kPositionsUnfinished = "your broker sent some positions and never said how many to expect, so I "
                                      "can't tell if I have all of them";
constexpr auto kNeverAnswered = "your broker never answered";
constexpr auto kDroppedMidCheck = "the connection dropped mid-check";

TraderText reasonText(const char* utf8, std::vector<TraderText> values = {})
{
    return TraderText::phrased(utf8, std::move(values));
}

TraderText shownAsIs(QByteArrayView bytes)
{
    return TraderText::shownAsIs(QString::fromUtf8(bytes));
}

const char* yesNo(bool value) { return value ? "true" : "false"; }

// A message answering another request than the running one is not ours to count;
// one without PosReqID is taken as ours.
bool answersOtherRequest(const FixFields& message, const QByteArray& posReqId)
{
    // With an empty posReqId no message counts as foreign. That is the state between passes, so
    // the callers test reconcileActive first.
    return !posReqId.isEmpty() && message.contains(kTagPosReqId) && message.view(kTagPosReqId) != posReqId;
}

} // namespace

// Starts a fresh pass. Both done flags are cleared before anything is sent, because
// sendRequestForPositions can close its leg straight away when a setting is missing.
void FixSession::startReconciliation()
{
    resetReconcilePass();
    reconcileActive = true;
    ++reconcilePassNo;
    ordersLegDone = false;
    posLegDone = false;

    const QByteArray pass = QByteArray::number(reconcilePassNo);
    const QByteArray nowMs = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    // The pass number separates passes within one run, and the clock value keeps ids apart when
    // the pass number starts over. Pass 3 gives "ms-3-" followed by the time in milliseconds.
    massStatusReqId = "ms-" + pass + '-' + nowMs;
    posReqId = "ps-" + pass + '-' + nowMs;
    logFormat(LogLevel::Info, "fix_session: reconciliation pass {} starting (massStatusReqId={} posReqId={})",
              reconcilePassNo, massStatusReqId.toStdString(), posReqId.toStdString());

    sendOrderMassStatusRequest();
    sendRequestForPositions();
    // A configured timeout below the floor is raised to it. The timer also ends a pass whose
    // requests could not be written, since the senders below do not report a failed write.
    if (reconcileDeadlineTimer)
        reconcileDeadlineTimer->start(std::max(config().reconcileTimeoutSecs, kReconcileMinDeadlineSecs) * 1000);
}

// Asks for the status of all orders, with no account or symbol to narrow the request. The replies
// come back through handleOrderStatusReport.
void FixSession::sendOrderMassStatusRequest()
{
    const uint64_t seqNum = takeOutboundSeqNum();
    const QByteArray frame = buildFixFrame("AF", {{49, config().senderCompId},
                                                  {56, config().targetCompId},
                                                  {34, QByteArray::number(seqNum)},
                                                  {52, fixSendingTime()},
                                                  {584, massStatusReqId},
                                                  {585, "7"}});
    if (!frame.isEmpty())
        writeFrame(frame);
}

// Asks for one snapshot of positions for the configured account and clearing date. A setting that
// fails its check closes this leg with setupReason true and sends nothing, while the orders leg
// carries on alone.
void FixSession::sendRequestForPositions()
{
    const QString account = config().brokerAccount.trimmed();
    if (account.isEmpty()) {
        markReconcileLegUnavailable(false, reasonText(kNoAccount), true);
        return;
    }
    const QByteArray accountBytes = account.toUtf8();
    // Refused before a MsgSeqNum is taken, so a bad setting leaves no hole in the stream.
    if (holdsFixControlByte(accountBytes)) {
        markReconcileLegUnavailable(false, reasonText(kAccountUnsendable), true);
        return;
    }
    const QByteArray date = config().positionsClearingDate.trimmed().toUtf8();
    if (date.isEmpty()) {
        markReconcileLegUnavailable(false, reasonText(kNoClearingDate), true);
        return;
    }
    // reconcileTodayUtc supplies the day when it is set. The fallback is the UTC day, which can
    // differ from the local one around midnight.
    const QDate today = reconcileTodayUtc ? reconcileTodayUtc() : QDateTime::currentDateTimeUtc().date();
    if (!isUsableClearingDate(date, today)) {
        markReconcileLegUnavailable(false, reasonText(kUnusableClearingDate, {shownAsIs(date)}), true);
        return;
    }
    // Kept so that handlePositionReport can reject answers for another session. It stays empty
    // when no request was made, and the date check is then skipped.
    clearingDateInUse = date;
    const uint64_t seqNum = takeOutboundSeqNum();
    const QByteArray frame = buildFixFrame("AN", {{49, config().senderCompId},
                                                  {56, config().targetCompId},
                                                  {34, QByteArray::number(seqNum)},
                                                  {52, fixSendingTime()},
                                                  {710, posReqId},
                                                  {724, "0"},
                                                  {263, "0"},
                                                  {1, accountBytes},
                                                  {581, "1"},
                                                  {715, date},
                                                  {60, fixSendingTime()}});
    if (!frame.isEmpty())
        writeFrame(frame);
}

// Adds one order record to the snapshot and closes the orders leg when the broker's end marker or
// declared count is reached.
void FixSession::handleOrderStatusReport(const FixFields& message)
{
    if (!reconcileActive || ordersLegDone) {
        logFormat(LogLevel::Warn,
                  "fix_session: order-status snapshot arrived outside a reconciliation pass, ignoring (too late to use)");
        // One more record after completion shows that the list was not whole, so the result is
        // withdrawn while the positions leg still keeps the pass open. A leg already unavailable
        // keeps its first reason.
        if (reconcileActive && ordersLegDone && pendingReport.ordersAvail) {
            pendingReport.ordersAvail = false;
            pendingReport.ordersSetupReason = false;
            pendingReport.ordersReason = reasonText(kOrdersContinued);
            logFormat(LogLevel::Warn,
                      "fix_session: order snapshot continued past its own completion marker — orders leg withdrawn");
        }
        return;
    }

    // Counts every record, including orders that are no longer working, because the total declared
    // by the broker is compared with all records received.
    ++orderReportsReceived;
    const QByteArray clOrdId = message.value(kTagClOrdId);
    const QByteArray origClOrdId = message.value(kTagOrigClOrdId);
    // Ids are kept whatever the order's status, and so are the original ids of replaced orders.
    // The comparison can then tell an order the broker knows but is not working from one it did
    // not mention.
    if (!clOrdId.isEmpty())
        snapshotKnownIds.insert(clOrdId);
    if (!origClOrdId.isEmpty())
        snapshotKnownIds.insert(origClOrdId);
    if (isWorkingOrdStatus(message.view(kTagOrdStatus)))
        snapshotOrders.append(brokerWorkingOrderFrom(message));

    // Two limits are needed because finished orders raise the report count without adding a row.
    // Exactly kReconcileMaxRows working orders are still accepted.
    if (snapshotOrders.size() > kReconcileMaxRows || orderReportsReceived > kReconcileMaxOrderReports) {
        markReconcileLegUnavailable(true, reasonText(kTooManyOrders), false);
        finishReconciliationIfBothLegsDone();
        return;
    }

    const bool last = message.view(kTagLastRptRequested) == "Y";
    // A missing or negative count leaves the earlier value alone, so a total given on one record
    // holds for those that follow. The starting value of -1 means none was given.
    if (const auto declared = fixFieldCount(message, kTagTotNumReports); declared && *declared >= 0)
        declaredOrderReports = *declared;

    if (last) {
        // An end marker is believed unless it contradicts the count. With 5 declared, a marker on
        // the third record makes the leg unavailable, and one on the fifth completes it. With no
        // count declared, the marker alone is enough.
        if (declaredOrderReports == -1 || orderReportsReceived >= declaredOrderReports)
            completeOrdersLeg();
        else
            markReconcileLegUnavailable(
                true,
                TraderText::counted(kOrderCountShort, kOrderCountShort, declaredOrderReports,
                                    {TraderText::number(orderReportsReceived)}),
                false);
        finishReconciliationIfBothLegsDone();
        return;
    }
    // Reaching the declared count completes the leg even if the end marker never comes.
    if (declaredOrderReports >= 0 && orderReportsReceived >= declaredOrderReports) {
        completeOrdersLeg();
        finishReconciliationIfBothLegsDone();
    }
}

// Reads the broker's first answer to the position request: no positions, a refusal, or the number
// of reports to expect.
void FixSession::handleRequestForPositionsAck(const FixFields& message)
{
    if (!reconcileActive || posLegDone || answersOtherRequest(message, posReqId))
        return;

    const QByteArrayView result = message.view(kTagPosReqResult);
    // Result 2 means that no positions matched. That is a valid answer, so the leg completes,
    // normally with an empty list, instead of being marked unavailable.
    if (result == "2") {
        completePositionsLeg();
        finishReconciliationIfBothLegsDone();
        return;
    }
    // Any other result except 0 is a refusal, while a missing result field is not. The broker's
    // own text is used as the reason when it sent one.
    if (message.contains(kTagPosReqResult) && result != "0") {
        const QByteArrayView reason = message.view(kTagText);
        markReconcileLegUnavailable(false, reason.isEmpty() ? reasonText(kPositionsDeclined) : shownAsIs(reason),
                                    false);
        finishReconciliationIfBothLegsDone();
        return;
    }
    // A negative count would close the leg before any report arrived: read it as absent.
    const auto declared = fixFieldCount(message, kTagTotalNumPosReports);
    if (!declared || *declared < 0)
        return;
    declaredPositionReports = *declared;
    // Reports may arrive before this acknowledgement, so the count is checked at once. Declaring 3
    // with 3 already received closes the leg here, and declaring 0 closes it with no reports at
    // all.
    if (positionReportsReceived >= declaredPositionReports) {
        completePositionsLeg();
        finishReconciliationIfBothLegsDone();
    }
}

// Adds one position to the snapshot. A report that cannot be used makes the whole leg unavailable,
// because leaving out a row would look like a position the broker does not hold.
void FixSession::handlePositionReport(const FixFields& message)
{
    if (!reconcileActive || posLegDone || answersOtherRequest(message, posReqId))
        return;

    // A report without a clearing date is accepted. One with a different date rules out the leg,
    // since its quantities belong to another session.
    if (!clearingDateInUse.isEmpty() && message.contains(kTagClearingBusinessDate)
        && message.view(kTagClearingBusinessDate) != clearingDateInUse) {
        markReconcileLegUnavailable(false,
                                    reasonText(kOtherClearingDate, {shownAsIs(message.view(kTagClearingBusinessDate)),
                                                                    shownAsIs(clearingDateInUse)}),
                                    false);
        finishReconciliationIfBothLegsDone();
        return;
    }
    // Handled before counting, otherwise a "no positions" answer would be rejected below for
    // having no symbol.
    if (message.view(kTagPosReqResult) == "2") {
        completePositionsLeg();
        finishReconciliationIfBothLegsDone();
        return;
    }

    ++positionReportsReceived;
    const QString symbol = QString::fromUtf8(message.view(kTagSymbol));
    // This only tests that a long or a short quantity can be read, and one of the two is enough.
    // The value is dropped because brokerPositionFrom works from the message itself.
    double ignored = 0.0;
    const bool qtyReadable =
        fixFieldDouble(message, kTagLongQty, &ignored) || fixFieldDouble(message, kTagShortQty, &ignored);
    if (symbol.isEmpty() || !qtyReadable) {
        markReconcileLegUnavailable(
            false, symbol.isEmpty() ? reasonText(kPositionWithoutSymbol) : reasonText(kPositionWithoutQty, {TraderText::shownAsIs(symbol)}),
            false);
        finishReconciliationIfBothLegsDone();
        return;
    }

    snapshotPositions.append(brokerPositionFrom(message));
    if (snapshotPositions.size() > kReconcileMaxRows) {
        markReconcileLegUnavailable(false, reasonText(kTooManyPositions), false);
        finishReconciliationIfBothLegsDone();
        return;
    }
    if (const auto declared = fixFieldCount(message, kTagTotalNumPosReports))
        declaredPositionReports = *declared;
    // Without a declared count the value stays at -1 and the leg remains open until an
    // acknowledgement supplies one or the deadline passes.
    if (declaredPositionReports >= 0 && positionReportsReceived >= declaredPositionReports) {
        completePositionsLeg();
        finishReconciliationIfBothLegsDone();
    }
}

// Settles one leg as unusable, and the first outcome stands: a leg already done is left untouched.
// The deadline and disconnect handlers can therefore call this for both legs without checking
// which is open. Callers decide separately whether the pass can finish.
void FixSession::markReconcileLegUnavailable(bool ordersLeg, const TraderText& reason, bool setupReason)
{
    bool& done = ordersLeg ? ordersLegDone : posLegDone;
    if (done)
        return;
    done = true;
    if (ordersLeg) {
        pendingReport.ordersAvail = false;
        pendingReport.ordersReason = reason;
        pendingReport.ordersSetupReason = setupReason;
    } else {
        pendingReport.posAvail = false;
        pendingReport.posReason = reason;
        pendingReport.posSetupReason = setupReason;
    }
    // The reason goes through logSafe because it can quote text sent by the broker.
    logFormat(LogLevel::Warn, "fix_session: reconciliation {} leg unavailable — {}", ordersLeg ? "orders" : "positions",
              logSafe(reason.english()));
}

// Does not test ordersLegDone itself, because handleOrderStatusReport returns early once the leg
// is settled. The caller must then check whether the pass can finish.
void FixSession::completeOrdersLeg()
{
    pendingReport.ordersAvail = true;
    ordersLegDone = true;
    logFormat(LogLevel::Info, "fix_session: order snapshot complete — {} report(s) (declared {}), {} working, {} known ids",
              orderReportsReceived, declaredOrderReports, snapshotOrders.size(), snapshotKnownIds.size());
}

void FixSession::completePositionsLeg()
{
    pendingReport.posAvail = true;
    posLegDone = true;
}

// Called after a leg is settled by a message, so whichever leg ends last finishes the pass. False
// means that it was not cut short.
void FixSession::finishReconciliationIfBothLegsDone()
{
    if (reconcileActive && ordersLegDone && posLegDone)
        finishReconciliation(false);
}

void FixSession::onReconcileDeadline()
{
    if (!reconcileActive)
        return;
    // The wording depends on whether anything arrived: some records without an end give "never
    // marked it finished", none at all gives "never answered". A leg that had already settled
    // keeps its result.
    markReconcileLegUnavailable(true, reasonText(orderReportsReceived > 0 ? kOrdersUnfinished : kNeverAnswered), false);
    markReconcileLegUnavailable(false, reasonText(positionReportsReceived > 0 ? kPositionsUnfinished : kNeverAnswered),
                                false);
    finishReconciliation(true);
}

// Closes whatever is still open when the link drops, so a pass never runs on into the next
// connection. It passes true as well, so timedOut in the log also covers a dropped link.
void FixSession::abortReconciliationOnDisconnect()
{
    if (!reconcileActive)
        return;
    markReconcileLegUnavailable(true, reasonText(kDroppedMidCheck), false);
    markReconcileLegUnavailable(false, reasonText(kDroppedMidCheck), false);
    finishReconciliation(true);
}

void FixSession::finishReconciliation(bool timedOut)
{
    if (!reconcileActive)
        return;
    // Cleared before providers, alarms and the signal run, so a nested call to finish the same
    // pass returns at once.
    reconcileActive = false;
    if (reconcileDeadlineTimer)
        reconcileDeadlineTimer->stop();

    ReconcileBooks books;
    books.brokerOrders = snapshotOrders;
    books.brokerPositions = snapshotPositions;
    books.knownIds = snapshotKnownIds;
    // The local books are read now rather than when the pass began, so they include changes made
    // while the broker was answering. Without a provider that side stays empty.
    if (workingOrdersProvider)
        books.localOrders = workingOrdersProvider();
    if (positionsProvider)
        books.localPositions = positionsProvider();
    // Only orders from an earlier link are put to the snapshot. One sent on the current link may
    // be newer than the broker's list, so its absence there would prove nothing.
    for (const auto& entry : unackedOrders) {
        if (entry.carriedAcrossDisconnect)
            books.carriedUnacked.append(entry.clOrdId);
    }
    const ReconcileReport report = compareReconcileBooks(pendingReport, books);

    // The snapshot has now answered for the carried orders, seen or not.
    if (report.ordersAvail)
        unackedOrders.removeIf([](const auto& entry) { return entry.carriedAcrossDisconnect; });

    logFormat(LogLevel::Info,
              "fix_session: reconciliation done — VERDICT={} (timedOut={} ordersAvail={} posAvail={} ordersCompared={} "
              "posCompared={} brokerOnly={} localOnly={} posMismatch={} unackedUnknown={})",
              verdictLogWord(report.verdict()), yesNo(timedOut), yesNo(report.ordersAvail), yesNo(report.posAvail),
              yesNo(report.ordersCompared), yesNo(report.posCompared), report.brokerOnly.size(),
              report.localOnly.size(), report.posMismatch.size(), report.unackedUnknown.size());

    // The two checks are independent: one leg can be missing while the other shows a difference,
    // and both alarms are then raised.
    if (!report.ordersCompared || !report.posCompared)
        reportUncomparedLegs(report, timedOut);
    if (report.hasDifferences())
        reportDifferences(report);
    else if (report.isVerifiedClean())
        logFormat(LogLevel::Info, "fix_session: broker book matches ours (both legs answered AND both were compared)");
    else
        logFormat(LogLevel::Warn, "fix_session: broker book was NOT verified — an empty diff here means nothing was "
                                  "compared, not that nothing differed");

    // Reset comes before the signal so that a receiver starting a new pass does not have its state
    // wiped afterwards. The report is a local copy and is unaffected.
    resetReconcilePass();
    emit reconciliationCompleted(report);
}

// Reports the legs that could not be compared. A broker-side cause raises an alarm on each pass,
// while causes that lie only in the settings raise one and are then just logged.
void FixSession::reportUncomparedLegs(const ReconcileReport& report, bool timedOut)
{
    bool brokerFault = false;
    const std::vector<TraderText> phrases = uncomparedLegPhrases(report, &brokerFault);
    // Settings the user has not filled in are worth one notice per session, not one per logon.
    if (!brokerFault) {
        if (setupNoticeGiven) {
            logFormat(LogLevel::Info,
                      "fix_session: reconciliation still unverified for setup reasons ({}) — notice already given "
                      "this session",
                      logSafe(TraderText::joined(phrases, QStringLiteral("; ")).english()));
            return;
        }
        // Set only on the settings path, so an earlier broker-side alarm does not use up the one
        // notice about settings.
        setupNoticeGiven = true;
    }
    raiseAlarm(ReconcileUnavailable, reconcileUnavailableText(phrases),
                QStringLiteral("reconciliation incomplete (timedOut=%1 brokerFault=%2)")
                    .arg(QString::number(timedOut ? 1 : 0), QString::number(brokerFault ? 1 : 0)));
}

void FixSession::reportDifferences(const ReconcileReport& report)
{
    raiseAlarm(ReconcileMismatch, reconcileMismatchText(report), QStringLiteral("reconciliation mismatch"));
}

// Returns the data gathered in a pass to its starting values. The active flag, the done flags and
// the pass number are left alone, so request ids keep moving forward.
void FixSession::resetReconcilePass()
{
    massStatusReqId.clear();
    posReqId.clear();
    clearingDateInUse.clear();
    snapshotOrders.clear();
    snapshotPositions.clear();
    snapshotKnownIds.clear();
    // -1 stands for "no count declared", which has to differ from 0, a valid declaration that
    // there is nothing to send.
    declaredOrderReports = -1;
    orderReportsReceived = 0;
    declaredPositionReports = -1;
    positionReportsReceived = 0;
    pendingReport = ReconcileReport{};
}

} // namespace veltrane
