/*
 * Tests alert rows against prices from two sources and fires those that pass. Each live print runs
 * the rows whose symbol matches it, while a repeating timer ends cooldowns, falls back to the
 * engine's series closes for symbols with no matching print yet, and queues rows with non-price
 * conditions as indicator jobs. Both paths share lastPrices, the earlier price that crossing tests
 * need, and write it only after their row loop. Fires go through fireAlert, which updates the
 * model before it signals. Rows come from the snapshot store, through the engine or, when that
 * fails, straight from the JSON.
 */
#include "alerts/AlertsWindow.h"

#include "engine/AlertsV2Workspace.h"
#include "engine/EngineError.h"
#include "marketdata/DepthBook.h"
#include "marketdata/WorkspaceBuildService.h"
#include "marketdata/Symbols.h"
#include "services/Logger.h"
#include "ui/Fnv1a64.h"

#include <veltrane/bars.h>
#include <veltrane/fix.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>

#include <cmath>

namespace veltrane {

namespace {

constexpr int kAlertsEvaluateIntervalMs = 1000;
// The pair cache holds at most this many print symbols before it starts again.
constexpr int kAlertsSymbolMatchCacheSymbols = 256;

// The "alerts" array of a snapshot as its own JSON text; empty when there is none.
QByteArray alertsWindowSnapshotArray(const QByteArray& snapshot)
{
    const QJsonDocument document = QJsonDocument::fromJson(snapshot);
    const QJsonValue alerts = document.object().value(QLatin1StringView("alerts"));
    if (!alerts.isArray())
        return {};
    // A present but empty array gives "[]", which is not an empty byte array, so the caller can
    // tell a list with no alerts from a snapshot without a list or one that does not parse.
    return QJsonDocument(alerts.toArray()).toJson(QJsonDocument::Compact);
}

// The close of the newest bar of an engine series; false when the series has none or the
// engine refuses the read.
bool alertsLastCloseOfSeries(uint64_t seriesId, double* close)
{
    EngineBar* bars = nullptr;
    size_t count = 0;
    const int32_t code = veltrane_get_recent_bars(1, seriesId, &bars, &count);
    try {
        throwIfEngineError(code, "getRecentBars");
    } catch (const EngineError&) {
        // The refusal ends here, so one symbol without a readable series does not stop a pass over
        // the others.
        return false;
    }
    const bool found = bars != nullptr && count == 1;
    if (found)
        *close = bars[0].close;
    // The close is copied out first, because the bars cannot be read once the buffer is released.
    // A buffer with an unexpected count is released too.
    if (bars != nullptr)
        fix_free_buffer(bars, count);
    return found;
}

std::string alertsWindowLogText(const QString& text)
{
    return text.toStdString();
}

} // namespace

// The new price counts when it equals the threshold, but the previous one must lie strictly on the
// other side. With CrossesUp at 100, 99.5 then 100 passes, while 100 then 101 does not, so a price
// resting on the level crosses once. A null previous fails both crossings, and an unknown op never
// passes.
bool alertComparisonPasses(int op, double price, double threshold, const double* previous)
{
    switch (op) {
    case AlertEntry::Above:
        return price >= threshold;
    case AlertEntry::Below:
        return price <= threshold;
    case AlertEntry::CrossesUp:
        return previous != nullptr && *previous < threshold && price >= threshold;
    case AlertEntry::CrossesDown:
        return previous != nullptr && *previous > threshold && price <= threshold;
    default:
        return false;
    }
}

AlertsWindow::AlertsWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : QWidget(parent), engine_(engine), symbolBus_(symbolBus)
{
    setWindowTitle(QStringLiteral("Alerts"));
    model_ = new AlertsModel(this);
    const auto rowsMoved = [this] { ++rowsGeneration_; };
    connect(model_, &QAbstractItemModel::rowsInserted, this, rowsMoved);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, rowsMoved);
    connect(model_, &QAbstractItemModel::modelReset, this, rowsMoved);
    connect(model_, &QAbstractItemModel::layoutChanged, this, rowsMoved);
    connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
        // Cached row matches depend on the rows' symbols, so only a change range starting at
        // column 0 outdates them. A redraw confined to later columns keeps the cache. A symbol
        // edited in place must be signalled from column 0, or its old matches stay in use.
        if (topLeft.column() == 0)
            ++rowsGeneration_;
    });
    buildPanel();
    evaluateTimer_ = new QTimer(this);
    evaluateTimer_->setInterval(kAlertsEvaluateIntervalMs);
    connect(evaluateTimer_, &QTimer::timeout, this, &AlertsWindow::evaluateAlerts);
    evaluateTimer_->start();
    connect(&SnapshotStore::instance(), &SnapshotStore::alertsIngested, this, &AlertsWindow::onAlertsIngested);
    connect(&WorkspaceBuildService::instance(), &WorkspaceBuildService::built, this, &AlertsWindow::onIndicatorBuilt);
    // Picks up a snapshot that was stored before the connection above existed. It fills the model,
    // so it runs after the model and panel are built.
    onAlertsIngested();
}

AlertsWindow::~AlertsWindow() = default;

bool AlertsWindow::symbolMatchesCached(const QString& reference, const QString& candidate)
{
    auto byCandidate = symbolMatches_.find(candidate);
    if (byCandidate == symbolMatches_.end()) {
        // The whole cache is dropped rather than one entry: with 256 candidates held, the next new
        // one empties it and starts at one. Lost answers are simply worked out again.
        if (symbolMatches_.size() >= kAlertsSymbolMatchCacheSymbols)
            symbolMatches_.clear();
        byCandidate = symbolMatches_.insert(candidate, {});
    }
    auto known = byCandidate->constFind(reference);
    if (known != byCandidate->constEnd())
        return *known;
    const bool match = symbolsMatch(reference, candidate);
    byCandidate->insert(reference, match);
    return match;
}

const std::vector<char>& AlertsWindow::rowsMatching(const QString& printSymbol)
{
    auto found = printRows_.find(printSymbol);
    if (found == printRows_.end()) {
        if (printRows_.size() >= kAlertsSymbolMatchCacheSymbols)
            printRows_.clear();
        found = printRows_.insert(printSymbol, {});
    }
    PrintRows& rows = *found;
    // The flags are indexed by row, so any insert, removal or reset makes them wrong. They are
    // rebuilt on the next print of this symbol, not at the moment of the change.
    if (rows.generation != rowsGeneration_) {
        const std::vector<AlertEntry>& entries = model_->entries();
        rows.rows.assign(entries.size(), 0);
        for (std::size_t row = 0; row < entries.size(); ++row)
            rows.rows[row] = symbolMatchesCached(entries[row].symbol, printSymbol) ? 1 : 0;
        rows.generation = rowsGeneration_;
    }
    return rows.rows;
}

void AlertsWindow::onLiveTrade(const QString& symbol, double price)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // prices.
    if (symbol.isEmpty() || !(price > 0) || !std::isfinite(price))
        return;
    if (model_->rowCount() == 0)
        return;
    const int64_t now = depthClockMs();
    const auto previousAt = lastPrices.constFind(symbol);
    // Without an earlier price the crossing ops cannot pass, so a first print only sets the base.
    // That base may also be a series close stored by evaluateAlerts under the same symbol.
    const bool hasPrevious = previousAt != lastPrices.constEnd();
    const double previous = hasPrevious ? *previousAt : 0.0;

    // A fire's receivers may change the list, so the row count is read at every step.
    const std::vector<char>* matching = &rowsMatching(symbol);
    uint64_t matchedGeneration = rowsGeneration_;
    for (int row = 0; row < model_->rowCount(); ++row) {
        // A fire can move or rename rows, after which the flags no longer line up with the row
        // numbers.
        if (matchedGeneration != rowsGeneration_) {
            matching = &rowsMatching(symbol);
            matchedGeneration = rowsGeneration_;
        }
        if (std::size_t(row) >= matching->size() || !(*matching)[std::size_t(row)])
            continue;
        const AlertEntry& entry = model_->entries()[std::size_t(row)];
        if (!entry.armed || entry.fired || entry.next_eligible_ms > now || entry.book_metric != 0)
            continue;
        bool passes = false;
        if (entry.conditions.empty()) {
            passes = alertComparisonPasses(entry.op, price, entry.threshold, hasPrevious ? &previous : nullptr);
        } else {
            // These rows need more than a print and are left to evaluateAlerts, which queues them
            // as indicator jobs.
            if (entry.hasNonPriceCondition())
                continue;
            passes = alertConditionChainHolds(entry.conditions, [price](const AlertCondition&) { return price; });
        }
        if (!passes)
            continue;
        logFormat(LogLevel::Info, "Alert FIRED (tick) — symbol={} op={} threshold={} price={}",
                  alertsWindowLogText(entry.symbol), alertsWindowLogText(alertOpSymbol(entry.op)), entry.threshold, price);
        fireAlert(row, price, {});
    }
    // Stored after the loop so that every row was compared with the same previous print. Stored
    // earlier, previous and current would be equal and no crossing could pass on the next lookup.
    lastPrices.insert(symbol, price);
    if (!printSymbols_.contains(symbol))
        printSymbols_.insert(symbol);
}

void AlertsWindow::fireAlert(int row, double price, const QString& detail)
{
    const AlertEntry* current = model_->entryAt(row);
    if (!current)
        return;
    // A copy, because markFired changes the row and receivers may remove it. They get the entry as
    // it stood before the fire, plus the new detail.
    AlertEntry before = *current;
    if (!detail.isEmpty())
        before.firedDetail = detail;
    model_->markFired(row, price, detail);
    refreshFireLogLabel();
    emit model_->alertFired(before, price);
}

void AlertsWindow::sweepCooldowns(int64_t nowMs)
{
    for (int row = 0; row < model_->rowCount(); ++row) {
        AlertEntry* entry = model_->entryAt(row);
        if (entry->next_eligible_ms == 0)
            continue;
        if (entry->next_eligible_ms <= nowMs)
            entry->next_eligible_ms = 0;
        // Runs for rows still cooling down as well, so their countdown moves on each pass.
        model_->refreshStatus(row);
    }
}

bool AlertsWindow::printArrivedFor(const QString& alertSymbol)
{
    for (const QString& printed : std::as_const(printSymbols_)) {
        if (symbolMatchesCached(alertSymbol, printed))
            return true;
    }
    return false;
}

void AlertsWindow::evaluateAlerts()
{
    if (model_->rowCount() > 0)
        sweepCooldowns(depthClockMs());
    // Comes before the early return, so book status is refreshed even with no engine or no rows.
    refreshBookStatus();
    if (!engine_ || model_->rowCount() == 0)
        return;

    const int64_t now = depthClockMs();
    QSet<QString> symbols;
    for (const AlertEntry& entry : model_->entries()) {
        if (entry.book_metric == 0 && entry.armed && !entry.fired && !entry.symbol.isEmpty())
            symbols.insert(entry.symbol);
    }
    prepareIndicatorBars(now);

    QHash<QString, double> lastCloses;
    for (const QString& symbol : std::as_const(symbols)) {
        double close = 0.0;
        // The series id is hashed from the alert's own symbol text, with no symbolsMatch step.
        // Symbols without a close stay out of the map, and their rows are passed over below.
        if (alertsLastCloseOfSeries(fnv1a64(symbol), &close))
            lastCloses.insert(symbol, close);
    }

    // Live prints speak for a symbol once they arrive: the series' close (a daily bar)
    // would otherwise cross the alert back and forth against them.
    QHash<QString, bool> printed;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const AlertEntry& entry = model_->entries()[std::size_t(row)];
        if (!entry.armed || entry.fired || entry.next_eligible_ms > now || entry.book_metric != 0)
            continue;
        if (entry.hasNonPriceCondition()) {
            addIndicatorJob(row);
            continue;
        }
        // Rows with only price conditions are tested in onLiveTrade alone; a series close never
        // fires them.
        if (!entry.conditions.empty())
            continue;
        const auto closeAt = lastCloses.constFind(entry.symbol);
        if (closeAt == lastCloses.constEnd())
            continue;
        auto printedAt = printed.find(entry.symbol);
        // The answer is kept for this pass, so several alerts on one symbol scan the printed
        // symbols once.
        if (printedAt == printed.end())
            printedAt = printed.insert(entry.symbol, printArrivedFor(entry.symbol));
        if (*printedAt)
            continue;
        const double close = *closeAt;
        const auto previousAt = lastPrices.constFind(entry.symbol);
        const double previous = previousAt != lastPrices.constEnd() ? *previousAt : 0.0;
        if (!alertComparisonPasses(entry.op, close, entry.threshold,
                                   previousAt != lastPrices.constEnd() ? &previous : nullptr))
            continue;
        logFormat(LogLevel::Info, "Alert FIRED — symbol={} op={} threshold={} price={} basis={}",
                  alertsWindowLogText(entry.symbol), alertsWindowLogText(alertOpSymbol(entry.op)), entry.threshold, close,
                  alertsWindowLogText(alertBasisLabel(entry)));
        fireAlert(row, close, {});
    }

    for (auto close = lastCloses.constBegin(); close != lastCloses.constEnd(); ++close) {
        // A close must not replace the last print as the base for the next crossing. With prints
        // at 101 and a close of 99, the next print at 101 would otherwise seem to cross 100
        // upward.
        if (!printSymbols_.contains(close.key()))
            lastPrices.insert(close.key(), close.value());
    }
    submitIndicatorJobs();
}

void AlertsWindow::onAlertsIngested()
{
    const QByteArray snapshot = SnapshotStore::instance().alertsJson();
    if (snapshot.isEmpty())
        return;
    try {
        const AlertsV2Workspace workspace = AlertsV2Workspace::computeFromJson(snapshot);
        model_->replaceFromWorkspace(workspace, snapshot);
        model_->setEntriesLoaded(true);
        if (const AlertsV2Result* counts = workspace.result()) {
            logFormat(LogLevel::Info, "AlertsWindow::rebuildFromWorkspace — rows={} armed={} triggered={} disabled={}",
                      counts->row_count, counts->armed_count, counts->triggered_count, counts->disabled_count);
        }
        emit modelReloaded();
        return;
    } catch (const EngineError& error) {
        // An empty model here would be saved over every alert at the next workspace save.
        logFormat(LogLevel::Warn, "AlertsWindow: engine could not rebuild the alerts ({}) — reading them directly",
                  alertsWindowLogText(error.message));
    }
    const QByteArray array = alertsWindowSnapshotArray(snapshot);
    if (array.isEmpty()) {
        // The current rows stay as they are; the flag keeps the workspace save from overwriting
        // the saved list.
        model_->setEntriesLoaded(false);
        return;
    }
    model_->alertEntriesFromJson(array);
    model_->setEntriesLoaded(true);
    emit modelReloaded();
}

} // namespace veltrane
