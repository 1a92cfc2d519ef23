// The dealer-book side of the alerts window: gamma readings against the armed book rules
// of their symbol, and the per-symbol freshness the table shows.
#include "alerts/AlertsWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/MarketRoot.h"
#include "services/Logger.h"

#include <QSet>

namespace veltrane {

// Turns one decoded gamma payload into fires of book rules and into the freshness shown for each
// symbol. The payload is matched by its canonical market root, so one payload yields a separate
// reading for every armed symbol text that shares the root. A reading leaves its as-of time in
// lastGammaAsOf, passes through the rules on its symbol, whose memory between readings sits in
// bookStates, and ends in refreshBookStatus, which hands states and confirm counts to the model.
void AlertsWindow::evaluateGammaPayload(const QJsonObject& payload, int64_t receivedMs)
{
    const QString root = canonicalMarketSymbol(payload.value(QStringLiteral("symbol")).toString());
    if (root.isEmpty())
        return;
    for (const QString& symbol : model_->armedBookSymbols()) {
        if (canonicalMarketSymbol(symbol) == root)
            evaluateBookAlerts(gammaReadingFromPayload(payload, symbol, receivedMs));
    }
}

void AlertsWindow::forgetBookRule(const QString& id)
{
    bookStates.remove(id);
}

void AlertsWindow::evaluateBookAlerts(const GammaReading& reading)
{
    if (reading.symbol.isEmpty())
        return;
    lastGammaAsOf.insert(reading.symbol, reading.asOfMs);
    const int64_t now = depthClockMs();
    for (int row = 0; row < model_->rowCount(); ++row) {
        // A copy, so the values tested and logged stay the same whatever firing does to the
        // model's entries.
        const AlertEntry entry = model_->entries().at(size_t(row));
        // A rule in cooldown is skipped before evaluateBookRule, so this reading does not touch
        // its memory.
        if (entry.book_metric == 0 || entry.symbol.compare(reading.symbol, Qt::CaseInsensitive) != 0 || !entry.armed ||
            entry.fired || entry.next_eligible_ms > now)
            continue;
        const BookRuleResult result = evaluateBookRule(bookStates, entry, reading);
        if (!result.fired)
            continue;
        logFormat(LogLevel::Info, "Alert FIRED (book) — symbol={} rule={} detail={}", entry.symbol.toStdString(),
                  describeAlert(entry).toStdString(), result.firedDetail.toStdString());
        fireAlert(row, 0.0, result.firedDetail);
    }
    refreshBookStatus();
}

void AlertsWindow::refreshBookStatus()
{
    const int64_t now = depthClockMs();
    QSet<QString> liveIds;
    QHash<QString, int> counts;
    QStringList symbols;
    for (const AlertEntry& entry : model_->entries()) {
        if (entry.book_metric == 0)
            continue;
        // Disarmed and fired rules are listed too: pruning goes by whether a rule exists, not by
        // whether it is watching.
        liveIds.insert(entry.id);
        if (const int count = bookRuleConfirmCount(bookStates, entry); count > 0)
            counts.insert(entry.id, count);
        if (!entry.symbol.isEmpty() && !symbols.contains(entry.symbol))
            symbols.append(entry.symbol);
    }
    QHash<QString, AlertBookStatus> statuses;
    for (const QString& symbol : std::as_const(symbols)) {
        AlertBookStatus status;
        const auto found = lastGammaAsOf.constFind(symbol);
        if (found != lastGammaAsOf.constEnd()) {
            const int64_t asOf = *found;
            if (asOf > 0) {
                const int64_t age = now - asOf;
                // An as-of ahead of the local clock gives a negative age and counts as state 2,
                // like one that is too old; an age of exactly kBookRuleStaleMs still gives 1.
                status.state = age >= 0 && age <= kBookRuleStaleMs ? 1 : 2;
                status.asOfMs = asOf;
            } else {
                status.state = 2;
            }
        }
        statuses.insert(symbol, status);
    }
    pruneBookRuleStates(bookStates, liveIds);
    model_->setBookStatus(statuses, counts);
}

} // namespace veltrane
