// Deleting a closed trade with a grace period in which the delete can be undone.
#include "journal/TradeStore.h"

#include "journal/JournalDb.h"
#include "services/Logger.h"

#include <algorithm>
#include <memory>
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
    const auto found = std::find_if(closedList_.begin(), closedList_.end(),
                                    [tradeId](const JournalTrade& trade) { return trade.id == tradeId; });
    if (found == closedList_.end())
        return false;
    // Only the newest delete stays undoable.
    commitPendingDelete();
    // Without a writer that delete ran here, and delivered what the writer had first.
    const auto it = std::find_if(closedList_.begin(), closedList_.end(),
                                 [tradeId](const JournalTrade& trade) { return trade.id == tradeId; });
    if (it == closedList_.end())
        return false;
    undoSlot_ = *it;
    undoArmed_ = true;
    closedList_.erase(it);
    // The same broker fills may be imported again. A close still on its way keeps them
    // forgotten: its result marks only the keys of trades still in the book.
    forEachImportKey(undoSlot_, [this](const QString& key) {
        knownImportKeys_.remove(key);
        sessionImportKeys_.remove(key);
    });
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

int64_t TradeStore::putBackUndone(const JournalTrade& trade)
{
    forEachImportKey(trade, [this](const QString& key) { knownImportKeys_.insert(key); });
    const auto at = std::upper_bound(closedList_.cbegin(), closedList_.cend(), trade.closeMs,
                                     [](int64_t closeMs, const JournalTrade& other) { return closeMs < other.closeMs; });
    closedList_.insert(at, trade);
    logFormat(LogLevel::Info, "Journal trade restored — {} (id {})", trade.symbol.toStdString(), trade.id);
    emit storeReset();
    return trade.id;
}

void TradeStore::undoDelete(QObject* receiver, std::function<void(int64_t)> done)
{
    const auto answer = whileAlive(receiver, std::move(done));
    if (!undoArmed_ || undoLanding_)
        return answer(0);
    const JournalTrade& deleted = undoSlot_;
    if (deleted.id <= 0 || deleted.id == pendingDeleteId_) {
        // The row was never deleted: the trade comes back as it was.
        if (deleted.id > 0) {
            undoTimer_.stop();
            pendingDeleteId_ = 0;
        }
        undoArmed_ = false;
        return answer(putBackUndone(undoSlot_));
    }
    // Its row is gone: the trade is written again under an id of its own, and is back in
    // the book only once that is on disk.
    auto restored = std::make_shared<JournalTrade>(deleted);
    restored->id = takeRowId();
    const int64_t oldId = deleted.id;
    undoArmed_ = false;
    undoLanding_ = true;
    runWrite({[restored](JournalWriteStatements& statements, QString* failure) {
                  bool importKeyClash = false;
                  return statements.insertTrade(*restored, &importKeyClash, failure);
              },
              [this, restored, oldId, answer](bool written) {
                  undoLanding_ = false;
                  if (written)
                      return answer(putBackUndone(*restored));
                  // A later delete may have taken the slot meanwhile; else it is kept for another try.
                  if (!undoArmed_ && undoSlot_.id == oldId)
                      undoArmed_ = true;
                  logFormat(LogLevel::Warn,
                            "Journal undo restore FAILED — insertTrade refused (trade {}), undo slot kept armed",
                            oldId);
                  answer(0);
              }});
}

} // namespace veltrane
