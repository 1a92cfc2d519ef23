// History that enters the journal in bulk: the fills of a broker export and the entries
// of the old settings-based journal, replayed oldest first through the round-trip logic
// with the store in its importing mode, then tagged and announced once.
#include "journal/TradeStore.h"

#include "journal/JournalDb.h"
#include "services/Logger.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr char kLegacyEntriesKey[] = "journal/entries";
constexpr char kLegacyImportedKey[] = "journal/legacyImportedV1";
constexpr char kLegacyImportTag[] = "Legacy import";
constexpr char kLegacyAccount[] = "PAPER";
constexpr int32_t kImportTagColour = 3;

struct LegacyJournalEvent {
    int64_t unixMs = 0;
    QString symbol;
    QString side;
    int32_t qty = 0;
    double price = 0.0;
};

bool isLegacyFillStatus(const QString& status)
{
    return status == QLatin1String("FILLED") || status == QLatin1String("TARGET")
        || status == QLatin1String("STOPPED");
}

// The taken events of the old journal's JSON list; nothing when it is no array.
QList<LegacyJournalEvent> readLegacyJournalEvents(const QByteArray& bytes)
{
    QList<LegacyJournalEvent> events;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray())
        return events;
    for (const QJsonValue& item : document.array()) {
        const QJsonObject object = item.toObject();
        if (!isLegacyFillStatus(object.value(QStringLiteral("status")).toString()))
            continue;
        const QDateTime time =
            QDateTime::fromString(object.value(QStringLiteral("timestamp")).toString(), Qt::ISODateWithMs);
        // An entry without a readable time is missing a value: never booked at 1970.
        if (!time.isValid())
            continue;
        LegacyJournalEvent event;
        event.unixMs = time.toMSecsSinceEpoch();
        event.symbol = object.value(QStringLiteral("symbol")).toString();
        event.side = object.value(QStringLiteral("side")).toString();
        const qint64 qty = object.value(QStringLiteral("qty")).toInteger();
        event.qty = int32_t(std::min<qint64>(qty, std::numeric_limits<int32_t>::max()));
        event.price = object.value(QStringLiteral("price")).toDouble();
        if (event.qty > 0 && event.price > 0.0 && !event.symbol.isEmpty())
            events.append(event);
    }
    return events;
}

bool isImportableFill(const ImportedFill& fill)
{
    return fill.qty >= 1 && std::isfinite(fill.price) && fill.price > 0.0 && fill.unixMs >= 1
        && !fill.symbol.trimmed().isEmpty();
}

// The dedup keys of the trade's keyed fills go into `keys`.
void claimImportKeys(const JournalTrade& trade, QSet<QString>& keys)
{
    for (const QList<JournalFill>* list : {&trade.entryFills, &trade.exitFills}) {
        for (const JournalFill& fill : *list) {
            if (!fill.importKey.isEmpty())
                keys.insert(TradeStore::importDedupKey(fill.source, fill.importKey));
        }
    }
}

} // namespace

int32_t TradeStore::importTagId(const QString& name, Qt::CaseSensitivity cs, int32_t kind)
{
    for (const JournalTag& tag : std::as_const(tags_)) {
        if (tag.id >= 0 && tag.name.compare(name, cs) == 0)
            return tag.id;
    }
    return createTag(name, kind, kImportTagColour, 0);
}

void TradeStore::resetSessionImportKeys()
{
    sessionImportKeys_.clear();
    // Fills still in the book keep their claim: a close the journal refused waits for its
    // retry, and an open trip the import added to stays open; importing the same file again
    // must not book them twice.
    for (const JournalTrade& held : std::as_const(heldCloses_))
        claimImportKeys(held, sessionImportKeys_);
    for (const OpenTrip& trip : std::as_const(openTrips_))
        claimImportKeys(trip.trade, sessionImportKeys_);
}

void TradeStore::finishImportedCloses(qsizetype firstNew, int32_t tagId)
{
    JournalDb& db = JournalDb::instance();
    for (qsizetype i = firstNew; i < closedList_.size(); ++i) {
        JournalTrade& trade = closedList_[i];
        if (tagId > 0 && !trade.tagIds.contains(tagId))
            trade.tagIds.append(tagId);
        // A failed tag write keeps the tag in memory; a held close takes it along when written.
        if (trade.id > 0)
            db.setTradeTags(trade.id, trade.tagIds);
    }
    sortImportedTail(firstNew);
}

void TradeStore::finishQueuedImport(qsizetype firstNew)
{
    // The closes on their way to disk hold their fills' keys from now on: importing the file
    // again before the writer answers books nothing twice. A close it refuses is held for
    // its retry, or was stored already.
    for (qsizetype i = firstNew; i < closedList_.size(); ++i)
        claimImportKeys(closedList_.at(i), knownImportKeys_);
    sortImportedTail(firstNew);
}

void TradeStore::sortImportedTail(qsizetype firstNew)
{
    // The book before the import is in close order: only the appended closes are sorted,
    // then merged in, equal closes keeping the book's first.
    const auto byClose = [](const JournalTrade& a, const JournalTrade& b) { return a.closeMs < b.closeMs; };
    const auto tail = closedList_.begin() + firstNew;
    if (!std::is_sorted(tail, closedList_.end(), byClose))
        std::stable_sort(tail, closedList_.end(), byClose);
    if (tail != closedList_.begin() && tail != closedList_.end() && byClose(*tail, *(tail - 1)))
        std::inplace_merge(closedList_.begin(), tail, closedList_.end(), byClose);
}

FillImportSummary TradeStore::importFills(const QList<ImportedFill>& fills, const QString& defaultAccount,
                                          const QString& tagName, const QString& source)
{
    FillImportSummary summary;
    QList<ImportedFill> taken;
    for (const ImportedFill& fill : fills) {
        if (isImportableFill(fill))
            taken.append(fill);
    }
    std::stable_sort(taken.begin(), taken.end(),
                     [](const ImportedFill& a, const ImportedFill& b) { return a.unixMs < b.unixMs; });
    if (taken.isEmpty())
        return summary;

    const int32_t tagId = importTagId(tagName, Qt::CaseInsensitive, int32_t(TagKind::Context));
    importing_ = true;
    // Nothing of the import is written on this thread while the writer runs.
    importOnWriter_ = writer_ && JournalDb::instance().openTransactions() == 0;
    importTagId_ = tagId;
    resetSessionImportKeys();
    const qsizetype firstNew = closedList_.size();
    const QList<QString> keysBefore = openTrips_.keys();
    const QSet<QString> openBefore(keysBefore.cbegin(), keysBefore.cend());
    QSet<QString> touchedPrefixes;
    for (const ImportedFill& fill : std::as_const(taken)) {
        const QString account = fill.account.trimmed().isEmpty() ? defaultAccount : fill.account;
        touchedPrefixes.insert(account.trimmed().toUpper() + QLatin1Char('|'));
        const bool applied = recordFill(fill.symbol, fill.side, fill.qty, fill.price, fill.fee, fill.orderId, 0.0,
                                        account, fill.unixMs, source, fill.importKey, int32_t(FeeSource::None),
                                        QString());
        ++(applied ? summary.applied : summary.duplicates);
    }

    // An export that ends inside a position leaves no trip behind: a later export that
    // holds its close brings the opening fills again.
    for (auto it = openTrips_.begin(); it != openTrips_.end();) {
        const QString& key = it.key();
        const bool touched = std::any_of(touchedPrefixes.cbegin(), touchedPrefixes.cend(),
                                         [&](const QString& prefix) { return key.startsWith(prefix); });
        if (!openBefore.contains(key) && touched) {
            ++summary.openPositions;
            it = openTrips_.erase(it);
        } else {
            ++it;
        }
    }
    resetSessionImportKeys();

    summary.roundTrips = int32_t(closedList_.size() - firstNew);
    const bool onWriter = std::exchange(importOnWriter_, false);
    importTagId_ = 0;
    if (onWriter)
        finishQueuedImport(firstNew);
    else
        finishImportedCloses(firstNew, tagId);
    importing_ = false;

    for (auto it = openTrips_.cbegin(); it != openTrips_.cend(); ++it)
        checkpoint(it.value());
    // The checkpoints of trips the import closed: the importing mode kept their rows. A
    // close the writer writes deletes its trip's checkpoint with it.
    if (!onWriter) {
        JournalDb& db = JournalDb::instance();
        for (const OpenTripRow& row : db.loadOpenTrips()) {
            if (!openTrips_.contains(row.tripKey))
                db.deleteOpenTrip(row.tripKey);
        }
    }

    logFormat(LogLevel::Info, "Journal CSV import — {} fills ({} applied, {} duplicates skipped) → {} round trips ({})",
              taken.size(), summary.applied, summary.duplicates, summary.roundTrips, defaultAccount.toStdString());
    // Told once what the import booked is on disk.
    whenBooked([this] { emit storeReset(); });
    return summary;
}

void TradeStore::importLegacyEntries()
{
    QSettings settings;
    if (settings.value(QLatin1String(kLegacyImportedKey), false).toBool())
        return;
    const QByteArray bytes = settings.value(QLatin1String(kLegacyEntriesKey)).toByteArray();
    // With the database closed the conversion runs again at the next start.
    if (JournalDb::instance().isOpen())
        settings.setValue(QLatin1String(kLegacyImportedKey), true);
    if (bytes.isEmpty())
        return;
    QList<LegacyJournalEvent> events = readLegacyJournalEvents(bytes);
    std::stable_sort(events.begin(), events.end(),
                     [](const LegacyJournalEvent& a, const LegacyJournalEvent& b) { return a.unixMs < b.unixMs; });
    if (events.isEmpty())
        return;

    const int32_t tagId =
        importTagId(QString::fromLatin1(kLegacyImportTag), Qt::CaseSensitive, int32_t(TagKind::Context));
    importing_ = true;
    const qsizetype firstNew = closedList_.size();
    const QList<QString> keysBefore = openTrips_.keys();
    const QSet<QString> openBefore(keysBefore.cbegin(), keysBefore.cend());
    for (const LegacyJournalEvent& event : std::as_const(events)) {
        recordFill(event.symbol, event.side, event.qty, event.price, 0.0, QString(), 0.0,
                   QString::fromLatin1(kLegacyAccount), event.unixMs, QString(), QString(), int32_t(FeeSource::None),
                   QString());
    }
    // Positions the old journal left open are dropped.
    openTrips_.removeIf([&](const QHash<QString, OpenTrip>::iterator it) { return !openBefore.contains(it.key()); });
    pendingPlans_.clear();

    const qsizetype added = closedList_.size() - firstNew;
    finishImportedCloses(firstNew, tagId);
    importing_ = false;
    logFormat(LogLevel::Info, "Journal legacy import — {} events → {} round trips", events.size(), added);
    emit storeReset();
}

} // namespace veltrane
