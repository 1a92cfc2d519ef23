// Deleting a closed trade with a grace period in which the delete can be undone.
#include "journal/TradeStore.h"

#include "journal/JournalDb.h"
#include "services/Logger.h"

#include <algorithm>
#include <utility>

namespace veltrane {

namespace {

template <typename Apply>
void forEachImportKey(const JournalTrade& trade, Apply apply)
{
    for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
        for (const JournalFill& fill : *fills) {
            if (!fill.importKey.isEmpty())
                apply(TradeStore::importDedupKey(fill.source, fill.importKey));
        }
    }
}

} // namespace

bool TradeStore::deleteTrade(int64_t tradeId)
{
    // A close still on its way would mark its fills' keys known after the delete forgot them.
    flushWrites();
    const auto found = std::find_if(closedList_.begin(), closedList_.end(),
                                    [tradeId](const JournalTrade& trade) { return trade.id == tradeId; });
    if (found == closedList_.end())
        return false;
    // Only the newest delete stays undoable.
    commitPendingDelete();
    const auto it = std::find_if(closedList_.begin(), closedList_.end(),
                                 [tradeId](const JournalTrade& trade) { return trade.id == tradeId; });
    if (it == closedList_.end())
        return false;
    undoSlot_ = *it;
    undoArmed_ = true;
    closedList_.erase(it);
    // The same broker fills may be imported again.
    forEachImportKey(undoSlot_, [this](const QString& key) { knownImportKeys_.remove(key); });
    if (tradeId > 0) {
        pendingDeleteId_ = tradeId;
        undoTimer_.start();
    }
    logFormat(LogLevel::Info, "Journal trade deleted — {} {} net ${:.2f} (id {}, undo armed)",
              undoSlot_.symbol.toStdString(), directionText(undoSlot_), undoSlot_.netPnl, tradeId);
    emit storeReset();
    return true;
}

void TradeStore::commitPendingDelete()
{
    undoTimer_.stop();
    const int64_t id = std::exchange(pendingDeleteId_, 0);
    if (id <= 0)
        return;
    // Behind the trade's own close, should that still be on its way.
    if (writerTakesWrites()) {
        writer_->post(TradeStoreWriter::TradeDelete{id});
        return;
    }
    if (!JournalDb::instance().deleteTrade(id))
        logFormat(LogLevel::Warn, "Journal deferred delete FAILED — trade {} kept in DB, resurrects at next launch",
                  id);
}

int64_t TradeStore::undoDelete()
{
    if (!undoArmed_)
        return 0;
    JournalTrade trade = undoSlot_;
    if (trade.id > 0) {
        if (trade.id == pendingDeleteId_) {
            // The row was never deleted: the trade comes back as it was.
            undoTimer_.stop();
            pendingDeleteId_ = 0;
        } else {
            const int64_t newId = JournalDb::instance().insertTrade(trade);
            if (newId < 1) {
                logFormat(LogLevel::Warn,
                          "Journal undo restore FAILED — insertTrade refused (trade {}), undo slot kept armed",
                          trade.id);
                return 0;
            }
            trade.id = newId;
        }
    }
    undoArmed_ = false;
    forEachImportKey(trade, [this](const QString& key) { knownImportKeys_.insert(key); });
    const auto at = std::upper_bound(closedList_.cbegin(), closedList_.cend(), trade.closeMs,
                                     [](int64_t closeMs, const JournalTrade& other) { return closeMs < other.closeMs; });
    closedList_.insert(at, trade);
    logFormat(LogLevel::Info, "Journal trade restored — {} (id {})", trade.symbol.toStdString(), trade.id);
    emit storeReset();
    return trade.id;
}

} // namespace veltrane
