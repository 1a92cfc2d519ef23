// Open trips across restarts: a checkpoint row per open trip after every change, read
// back when the store is built, and the entry context the trade capture attaches.
#include "journal/TradeStore.h"

#include "journal/JournalDb.h"
#include "services/Logger.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <memory>

namespace veltrane {

namespace {

const QString kCheckpointSimAccount = QStringLiteral("SIM");
constexpr char kJournalToastTitle[] = "Journal";
constexpr char kUnsavedTripText[] = "An open trade could not be saved to the journal; a restart before its next save loses it";

// parseCheckpointFills reads these same keys back. With a key renamed, rows already saved would
// lose that field to its default, and a lost "px" or "qty" makes the parser refuse the whole row.
// The "exit" flag is needed because entries and exits share one array.
QJsonObject checkpointFillJson(const JournalFill& fill, bool exit)
{
    return QJsonObject{{QStringLiteral("ms"), qint64(fill.unixMs)},
                       {QStringLiteral("px"), fill.price},
                       {QStringLiteral("qty"), fill.qty},
                       {QStringLiteral("fee"), fill.fee},
                       {QStringLiteral("oid"), fill.orderId},
                       {QStringLiteral("intent"), fill.intentPrice},
                       {QStringLiteral("src"), fill.source},
                       {QStringLiteral("ikey"), fill.importKey},
                       {QStringLiteral("fsrc"), fill.feeSource},
                       {QStringLiteral("exit"), exit ? 1 : 0}};
}

// The time passes through a double, which holds a present-day millisecond count (around 1.7e12)
// exactly. A missing or non-numeric value reads as 0, and a fraction is cut off.
int64_t checkpointMs(const QJsonValue& value)
{
    const double ms = value.toDouble(0.0);
    if (!std::isfinite(ms))
        return 0;
    // Saturates rather than overflow on a value no clock gives.
    if (ms >= 9.2e18)
        return INT64_MAX;
    // The bound of 9.2e18 lies just inside the int64_t limit of about 9.223e18, so whatever gets
    // past both tests converts without overflow.
    if (ms <= -9.2e18)
        return INT64_MIN;
    return int64_t(ms);
}

} // namespace

// Entries go in before exits, each list in its own order, so each list comes back in the order it
// had. How entries and exits interleaved is told only by their times.
QString checkpointFillsJson(const JournalTrade& trade)
{
    QJsonArray fills;
    for (const JournalFill& fill : trade.entryFills)
        fills.append(checkpointFillJson(fill, false));
    for (const JournalFill& fill : trade.exitFills)
        fills.append(checkpointFillJson(fill, true));
    return QString::fromUtf8(QJsonDocument(fills).toJson(QJsonDocument::Compact));
}

// Fills are appended and neither list is cleared first. On false, the fills read before the bad
// one are already in the lists, so the caller has to discard both, as restoreOpenTrips does by
// skipping the trip.
bool parseCheckpointFills(const QString& text, QList<JournalFill>& entries, QList<JournalFill>& exits)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray())
        return false;
    for (const QJsonValue& item : document.array()) {
        if (!item.isObject())
            return false;
        const QJsonObject object = item.toObject();
        JournalFill fill;
        fill.unixMs = checkpointMs(object.value(QLatin1String("ms")));
        fill.price = object.value(QLatin1String("px")).toDouble(0.0);
        fill.qty = object.value(QLatin1String("qty")).toInt(0);
        fill.fee = object.value(QLatin1String("fee")).toDouble(0.0);
        fill.orderId = object.value(QLatin1String("oid")).toString();
        fill.intentPrice = object.value(QLatin1String("intent")).toDouble(0.0);
        fill.source = object.value(QLatin1String("src")).toString();
        fill.importKey = object.value(QLatin1String("ikey")).toString();
        fill.feeSource = object.value(QLatin1String("fsrc")).toInt(0);
        // A missing "px" or "qty" reads as 0 and ends up here too. The negated comparison also
        // catches NaN, which a plain price <= 0.0 would let through. One unusable fill refuses
        // them all, since the rest would no longer account for the trip's position.
        if (fill.qty == 0 || !(fill.price > 0.0) || !std::isfinite(fill.price))
            return false;
        (object.value(QLatin1String("exit")).toInt(0) != 0 ? exits : entries).append(fill);
    }
    return true;
}

bool TradeStore::isCheckpointedAccount(const QString& account)
{
    // The simulator's book starts flat at every start; the paper book is saved with its
    // trips, so a restored paper position closes the trip it opened.
    return account != kCheckpointSimAccount;
}

// The fills travel inside row.trade; fillsJson is not set here. checkpointNow and the task in
// recheckpointOnWriter build that text themselves. A trip without a key of its own gets one
// derived from its account, symbol and book.
void TradeStore::fillCheckpointRow(OpenTripRow& row, const OpenTrip& trip)
{
    row.tripKey = trip.key.isEmpty() ? tripKey(trip.trade.account, trip.trade.symbol, trip.book) : trip.key;
    row.trade = trip.trade;
    row.posQty = trip.posQty;
    row.avgOpenPx = trip.avgOpenPx;
    row.realizedPts = trip.realizedPts;
    row.entryJson = trip.entryJson;
}

// Callers take "not due" as success: there is nothing to save, so nothing can have failed.
bool TradeStore::checkpointDue(const OpenTrip& trip) const
{
    return !importing_ && isCheckpointedAccount(trip.trade.account) && trip.book.isEmpty();
}

// With the writer in use, true means only that the save was posted, not that it is on disk.
// Without it, the row is written on this thread and the result is the database's answer. The job
// number is set only when a save was posted, so the caller must give it a starting value.
bool TradeStore::checkpoint(const OpenTrip& trip, uint64_t* job)
{
    if (!checkpointDue(trip))
        return true;
    if (writerTakesWrites()) {
        std::unique_ptr<OpenTripRow> row = writer_->spareRow();
        fillCheckpointRow(*row, trip);
        writer_->post(TradeStoreWriter::CheckpointSave{std::move(row)});
        // Read after the post, so the count includes this save.
        if (job)
            *job = writer_->postedJobs();
        return true;
    }
    return checkpointNow(trip);
}

bool TradeStore::checkpointNow(const OpenTrip& trip)
{
    if (!checkpointDue(trip))
        return true;
    OpenTripRow row;
    fillCheckpointRow(row, trip);
    row.fillsJson = checkpointFillsJson(trip.trade);
    // The database's row operations take the writer's queue first, so this lands after it.
    return JournalDb::instance().saveOpenTrip(row);
}

void TradeStore::checkpointOpenTrip(const QString& key, const OpenTrip& trip)
{
    Q_UNUSED(key);
    checkpoint(trip);
}

// The map is keyed by trip key, so finding a trade id takes a walk through it. An id that matches
// no open trip returns true, because no checkpoint is owed for it.
bool TradeStore::recheckpointOpenTrip(int64_t tradeId)
{
    for (auto it = openTrips_.cbegin(); it != openTrips_.cend(); ++it) {
        if (it->trade.id == tradeId)
            return checkpoint(*it);
    }
    return true;
}

// When the trip is gone or needs no checkpoint, the callback runs at once, inside this call, with
// true. Callers must be ready for an answer before this returns.
void TradeStore::recheckpointOnWriter(int64_t tradeId, std::function<void(bool)> landed)
{
    const auto trip = std::find_if(openTrips_.cbegin(), openTrips_.cend(),
                                   [tradeId](const OpenTrip& open) { return open.trade.id == tradeId; });
    if (trip == openTrips_.cend() || !checkpointDue(*trip))
        return landed(true);
    // The row is a copy taken now, so the task never reads openTrips_, which may change before it
    // runs. Turning the fills into JSON is left to the task.
    auto row = std::make_shared<OpenTripRow>();
    fillCheckpointRow(*row, *trip);
    runWrite({[row](JournalWriteStatements& statements, QString* failure) {
                  return statements.saveOpenTrip(*row, checkpointFillsJson(row->trade), failure);
              },
              std::move(landed)});
}

// Each trip gets its own log line, but the user sees a single toast however many trips were
// refused.
void TradeStore::reportUnsavedTrips(const QStringList& tripKeys)
{
    if (tripKeys.isEmpty())
        return;
    for (const QString& key : tripKeys) {
        logFormat(LogLevel::Error,
                  "Journal open trip NOT saved — {}: its checkpoint was refused, so the trip is in memory only and a "
                  "restart before its next save loses it",
                  key.toStdString());
    }
    ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromLatin1(kJournalToastTitle)),
                                       translate(QString::fromLatin1(kUnsavedTripText)));
}

void TradeStore::setOpenTripEntryJson(int64_t tradeId, const QString& json)
{
    // An empty context is ignored, so it can neither wipe one already attached nor clear the
    // missing mark.
    if (json.isEmpty())
        return;
    for (OpenTrip& trip : openTrips_) {
        if (trip.trade.id != tradeId)
            continue;
        trip.entryJson = json;
        trip.entryContextMissing = false;
        checkpoint(trip);
        return;
    }
}

void TradeStore::restoreOpenTrips()
{
    JournalDb& db = JournalDb::instance();
    for (const OpenTripRow& row : db.loadOpenTrips()) {
        const QString& account = row.trade.account;
        if (!isCheckpointedAccount(account)) {
            db.deleteOpenTrip(row.tripKey);
            logFormat(LogLevel::Info, "Journal: dropped stale {} open trip on restart (paper/sim book resets flat)",
                      account.toStdString());
            continue;
        }
        OpenTrip trip;
        trip.trade = row.trade;
        const bool fillsRead = parseCheckpointFills(row.fillsJson, trip.trade.entryFills, trip.trade.exitFills);
        // A flat position, a trade without direction or a trip without entry fills cannot be
        // carried on as an open trip. Its row is deleted as well, or it would be read and refused
        // again at the next start.
        if (row.posQty == 0 || row.trade.direction == 0 || !fillsRead || trip.trade.entryFills.isEmpty()
            || row.tripKey.isEmpty()) {
            db.deleteOpenTrip(row.tripKey);
            logFormat(LogLevel::Warn, "Journal: dropped malformed open-trip checkpoint for {}",
                      row.tripKey.toStdString());
            continue;
        }
        // Provisional ids count down, so no two restored trips share one. The bulk tagging code
        // relies on the sign: below 0 is an open trip kept by its checkpoint, above 0 a trade with
        // a stored row.
        trip.trade.id = nextProvisionalId_--;
        trip.posQty = row.posQty;
        trip.avgOpenPx = row.avgOpenPx;
        trip.realizedPts = row.realizedPts;
        trip.entryJson = row.entryJson;
        trip.entryContextMissing = row.entryJson.isEmpty();
        // Imported fills of the trip, entries and exits alike, go back among the known keys, so
        // they count as already seen after the restart. A fill without an import key has nothing
        // to register.
        for (const QList<JournalFill>* fills : {&trip.trade.entryFills, &trip.trade.exitFills}) {
            for (const JournalFill& fill : *fills) {
                if (!fill.importKey.isEmpty())
                    knownImportKeys_.insert(importDedupKey(fill.source, fill.importKey));
            }
        }
        logFormat(LogLevel::Info, "Journal open trip restored — {} {} {} x{} @ {:.2f}", account.toStdString(),
                  row.trade.symbol.toStdString(), row.posQty > 0 ? "LONG" : "SHORT", std::abs(row.posQty),
                  row.avgOpenPx);
        if (trip.entryContextMissing) {
            logFormat(LogLevel::Warn,
                      "Journal: restored open trip {} has NO entry black box — it was checkpointed before the entry "
                      "capture existed; the trade will close marked entry-context-unavailable",
                      row.tripKey.toStdString());
        }
        // Remembering the key marks the trip as restored rather than opened in this run;
        // dropRestoredTripsNotHeld looks at no others.
        restoredTripKeys_.insert(row.tripKey);
        trip.key = row.tripKey;
        openTrips_.insert(row.tripKey, std::move(trip));
    }
}

// Compares restored trips with what the account's book really holds and returns how many were
// dropped. The account is trimmed and put in upper case before an exact comparison. A trip for
// which bookedByBook says no is left open.
int TradeStore::dropRestoredTripsNotHeld(const QString& account, const QHash<QString, int>& heldQty,
                                         const std::function<bool(const JournalTrade&)>& bookedByBook)
{
    const QString upperAccount = account.trimmed().toUpper();
    int dropped = 0;
    for (const QString& key : std::as_const(restoredTripKeys_)) {
        const auto it = openTrips_.find(key);
        if (it == openTrips_.end() || it->trade.account != upperAccount || !bookedByBook(it->trade))
            continue;
        // A symbol the book does not list counts as flat. Only the side matters, not the size: a
        // trip of +2 stays when the book holds 5, and goes when it holds 0 or -1.
        const int held = heldQty.value(it->trade.symbol, 0);
        // A book that holds the trip's side keeps it; one that is flat or the other way
        // round would otherwise close or grow a position nobody holds.
        if (held != 0 && (held > 0) == (it->posQty > 0))
            continue;
        logFormat(LogLevel::Warn, "Journal: dropped restored open trip {} — the book holds {} and the trip {}",
                  key.toStdString(), held, it->posQty);
        // Behind the trip's checkpoints still on their way, so none of them brings it back.
        runWrite({[key, openMs = it->trade.openMs](JournalWriteStatements& statements, QString*) {
                      statements.deleteOpenTripOpenedAt(key, openMs);
                      return true;
                  },
                  {}});
        // The iterator is dead after this, so the log line and the open time captured for the
        // delete have to come first. The loop walks restoredTripKeys_, not openTrips_, which is
        // why erasing here does not disturb it.
        openTrips_.erase(it);
        ++dropped;
    }
    // The account is now settled: its keys leave the set, kept trips included, so a later call
    // cannot drop them. Keys whose trip is no longer open go too.
    restoredTripKeys_.removeIf([&upperAccount, this](const QString& key) {
        const auto it = openTrips_.constFind(key);
        return it == openTrips_.cend() || it->trade.account == upperAccount;
    });
    if (dropped > 0)
        emit storeReset();
    return dropped;
}

} // namespace veltrane
