// History that enters the journal in bulk: the fills of a broker export and the entries
// of the old settings-based journal, replayed oldest first through the round-trip logic
// with the store in its importing mode, at once or a slice at a time, then tagged and
// announced.
#include "journal/TradeStore.h"

#include "journal/JournalDb.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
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
// The source of the old journal's fills, under which their import keys are kept.
constexpr char kLegacySource[] = "legacy-journal";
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

int32_t TradeStore::knownImportTagId(const QString& name, Qt::CaseSensitivity cs) const
{
    for (const JournalTag& tag : std::as_const(tags_)) {
        if (tag.id >= 0 && tag.name.compare(name, cs) == 0)
            return tag.id;
    }
    return 0;
}

int32_t TradeStore::importTagId(const QString& name, Qt::CaseSensitivity cs, int32_t kind)
{
    if (const int32_t known = knownImportTagId(name, cs); known != 0)
        return known;
    startWriter();
    if (!writer_)
        return createTag(name, kind, kImportTagColour, 0);
    // Made by the writer, which this waits for: this thread's connection only reads. Only a
    // whole import (the modes') and quit wait here; the trader's imports ask in slices.
    auto made = std::make_shared<int32_t>(-1);
    requestTag(name, kind, kImportTagColour, 0, this, [made](int32_t id) { *made = id; });
    flushWrites();
    return *made;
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

std::unique_ptr<TradeStore::FillImportRun> TradeStore::beginImport(const QList<ImportedFill>& fills,
                                                                  const QString& defaultAccount,
                                                                  const QString& tagName, const QString& source,
                                                                  bool tagNow)
{
    auto run = std::make_unique<FillImportRun>();
    for (const ImportedFill& fill : fills) {
        if (isImportableFill(fill))
            run->fills.append(fill);
    }
    std::stable_sort(run->fills.begin(), run->fills.end(),
                     [](const ImportedFill& a, const ImportedFill& b) { return a.unixMs < b.unixMs; });
    run->defaultAccount = defaultAccount;
    run->source = source;
    run->tagName = tagName;
    if (run->fills.isEmpty())
        return run;
    run->tagId = knownImportTagId(tagName, Qt::CaseInsensitive);
    startWriter();
    if (run->tagId == 0 && (tagNow || !writer_))
        run->tagId = importTagId(tagName, Qt::CaseInsensitive, int32_t(TagKind::Context));
    return run;
}

void TradeStore::requestImportTag(FillImportRun& run)
{
    run.awaitingTag = true;
    // The run is found again by its address: a quit may have finished it meanwhile.
    requestTag(run.tagName, int32_t(TagKind::Context), kImportTagColour, 0, this, [this, asked = &run](int32_t id) {
        const auto found = std::find_if(imports_.cbegin(), imports_.cend(),
                                        [asked](const std::unique_ptr<FillImportRun>& r) { return r.get() == asked; });
        if (found == imports_.cend() || !(*found)->awaitingTag)
            return;
        (*found)->tagId = id;
        (*found)->awaitingTag = false;
        if (found == imports_.cbegin())
            QMetaObject::invokeMethod(this, &TradeStore::runImportSlice, Qt::QueuedConnection);
    });
}

void TradeStore::settleImportTagNow(FillImportRun& run)
{
    if (!run.awaitingTag)
        return;
    flushWrites();
    if (!run.awaitingTag)
        return;
    run.awaitingTag = false;
    run.tagId = importTagId(run.tagName, Qt::CaseInsensitive, int32_t(TagKind::Context));
}

void TradeStore::bookImportSlice(FillImportRun& run, qsizetype count)
{
    // The book's own trips; whatever else is open after the slice is the import's.
    const QList<QString> keysBefore = openTrips_.keys();
    const QSet<QString> openBefore(keysBefore.cbegin(), keysBefore.cend());
    // A live fill may have opened a trip under the same key meanwhile: it keeps it, and the
    // import's trip stays aside until it is dropped.
    for (auto it = run.aside.begin(); it != run.aside.end();) {
        if (openTrips_.contains(it.key())) {
            ++it;
            continue;
        }
        openTrips_.insert(it.key(), std::move(it.value()));
        it = run.aside.erase(it);
    }
    startWriter();
    importing_ = true;
    // Nothing of the import is written on this thread while the writer runs.
    importOnWriter_ = writer_ && JournalDb::instance().openTransactions() == 0;
    run.anyOffWriter = run.anyOffWriter || !importOnWriter_;
    importTagId_ = run.tagId;
    const qsizetype firstNew = closedList_.size();
    const qsizetype last = std::min(run.fills.size(), run.next + count);
    for (; run.next < last; ++run.next) {
        const ImportedFill& fill = run.fills.at(run.next);
        const QString account = fill.account.trimmed().isEmpty() ? run.defaultAccount : fill.account;
        const bool applied = recordFill(fill.symbol, fill.side, fill.qty, fill.price, fill.fee, fill.orderId, 0.0,
                                        account, fill.unixMs, run.source, fill.importKey, int32_t(FeeSource::None),
                                        QString());
        ++(applied ? run.summary.applied : run.summary.duplicates);
    }
    run.summary.roundTrips += int32_t(closedList_.size() - firstNew);
    const bool onWriter = std::exchange(importOnWriter_, false);
    importTagId_ = 0;
    if (onWriter)
        finishQueuedImport(firstNew);
    else
        finishImportedCloses(firstNew, run.tagId);
    // The trips the import opened and left open so far.
    for (auto it = openTrips_.begin(); it != openTrips_.end();) {
        if (openBefore.contains(it.key())) {
            ++it;
            continue;
        }
        run.aside.insert(it.key(), std::move(it.value()));
        it = openTrips_.erase(it);
    }
    importing_ = false;
}

void TradeStore::endImport(FillImportRun& run)
{
    // An export that ends inside a position leaves no trip behind: a later export that
    // holds its close brings the opening fills again.
    for (const OpenTrip& trip : std::as_const(run.aside)) {
        ++run.summary.openPositions;
        for (const QList<JournalFill>* fills : {&trip.trade.entryFills, &trip.trade.exitFills}) {
            for (const JournalFill& fill : *fills) {
                if (!fill.importKey.isEmpty())
                    sessionImportKeys_.remove(importDedupKey(fill.source, fill.importKey));
            }
        }
    }
    run.aside.clear();

    for (auto it = openTrips_.cbegin(); it != openTrips_.cend(); ++it)
        checkpoint(it.value());
    // The checkpoints of trips the import closed: the importing mode kept their rows. A
    // close the writer writes deletes its trip's checkpoint with it.
    if (run.anyOffWriter) {
        JournalDb& db = JournalDb::instance();
        for (const OpenTripRow& row : db.loadOpenTrips()) {
            if (!openTrips_.contains(row.tripKey))
                db.deleteOpenTrip(row.tripKey);
        }
    }

    // Logged and told once what the import booked is on disk.
    whenBooked([this, fills = run.fills.size(), summary = run.summary, account = run.defaultAccount] {
        logFormat(LogLevel::Info,
                  "Journal CSV import — {} fills ({} applied, {} duplicates skipped) → {} round trips ({})", fills,
                  summary.applied, summary.duplicates, summary.roundTrips, account.toStdString());
        emit storeReset();
    });
}

FillImportSummary TradeStore::importFills(const QList<ImportedFill>& fills, const QString& defaultAccount,
                                          const QString& tagName, const QString& source)
{
    finishImportsNow();
    const std::unique_ptr<FillImportRun> run = beginImport(fills, defaultAccount, tagName, source, true);
    if (run->fills.isEmpty())
        return {};
    bookImportSlice(*run, run->fills.size());
    endImport(*run);
    return run->summary;
}

void TradeStore::importFillsInSlices(const QList<ImportedFill>& fills, const QString& defaultAccount,
                                     const QString& tagName, const QString& source, QObject* receiver,
                                     std::function<void(const FillImportSummary&)> done)
{
    std::unique_ptr<FillImportRun> run = beginImport(fills, defaultAccount, tagName, source, false);
    run->receiver = receiver;
    run->done = std::move(done);
    // A new tag is made on the writer: the run books once it is known.
    const bool needsTag = run->tagId == 0 && !run->fills.isEmpty();
    imports_.push_back(std::move(run));
    if (needsTag)
        requestImportTag(*imports_.back());
    if (imports_.size() == 1)
        QMetaObject::invokeMethod(this, &TradeStore::runImportSlice, Qt::QueuedConnection);
}

void TradeStore::runImportSlice()
{
    if (imports_.empty() || imports_.front()->awaitingTag)
        return;
    FillImportRun& run = *imports_.front();
    if (run.next < run.fills.size()) {
        bookImportSlice(run, kImportSliceFills);
        // Told as the slice's closes land.
        whenBooked([this] { emit storeReset(); });
    }
    if (run.next < run.fills.size()) {
        QMetaObject::invokeMethod(this, &TradeStore::runImportSlice, Qt::QueuedConnection);
        return;
    }
    const std::unique_ptr<FillImportRun> finished = std::move(imports_.front());
    imports_.pop_front();
    if (!finished->fills.isEmpty())
        endImport(*finished);
    whenBooked([receiver = finished->receiver, done = finished->done, summary = finished->summary] {
        if (receiver && done)
            done(summary);
    });
    if (!imports_.empty())
        QMetaObject::invokeMethod(this, &TradeStore::runImportSlice, Qt::QueuedConnection);
}

void TradeStore::finishImportsNow()
{
    while (!imports_.empty()) {
        FillImportRun& run = *imports_.front();
        settleImportTagNow(run);
        bookImportSlice(run, run.fills.size() - run.next);
        runImportSlice();
    }
}

void TradeStore::importLegacyEntries()
{
    // A flag on its way counts; so does an import of this run still booking.
    if (legacyImportAsked_ || settingValue(QLatin1String(kLegacyImportedKey), false).toBool())
        return;
    const QByteArray bytes = settingValue(QLatin1String(kLegacyEntriesKey)).toByteArray();
    QList<ImportedFill> fills;
    for (const LegacyJournalEvent& event : readLegacyJournalEvents(bytes)) {
        ImportedFill fill;
        fill.unixMs = event.unixMs;
        fill.symbol = event.symbol;
        fill.side = event.side;
        fill.qty = event.qty;
        fill.price = event.price;
        // Its place in the old list: an import cut short by a kill books nothing twice when it runs again.
        fill.importKey = QStringLiteral("%1@%2").arg(QString::number(fills.size()), QString::number(event.unixMs));
        fills.append(fill);
    }
    // With the database closed the conversion runs again at the next start.
    const auto markImported = [] {
        if (JournalDb::instance().isOpen())
            writeSettingBehind(QLatin1String(kLegacyImportedKey), true);
    };
    if (fills.isEmpty()) {
        markImported();
        return;
    }
    legacyImportAsked_ = true;
    const qsizetype events = fills.size();
    // Booked a slice at a time, its closes and tag by the writer; marked done once on disk.
    importFillsInSlices(fills, QString::fromLatin1(kLegacyAccount), QString::fromLatin1(kLegacyImportTag),
                        QString::fromLatin1(kLegacySource), this,
                        [this, events, markImported](const FillImportSummary& summary) {
                            legacyImportAsked_ = false;
                            markImported();
                            logFormat(LogLevel::Info, "Journal legacy import — {} events → {} round trips", events,
                                      summary.roundTrips);
                        });
}

} // namespace veltrane
