// The tag taxonomy and the tagging of many trades at once.
#include "journal/TradeStore.h"

#include "journal/JournalChipPalette.h"
#include "journal/JournalDb.h"
#include "services/Logger.h"

#include <algorithm>

namespace veltrane {

namespace {

// Any kind outside the three named ones falls into "Context". createTag finds a group by exactly
// this name, so a changed spelling here would make it add a second group.
QString tagGroupNameOf(int32_t kind)
{
    switch (kind) {
    case int32_t(TagKind::Setup):
        return QStringLiteral("Setup");
    case int32_t(TagKind::Mistake):
        return QStringLiteral("Mistake");
    case int32_t(TagKind::Emotion):
        return QStringLiteral("Emotion");
    default:
        return QStringLiteral("Context");
    }
}

// A tag to store, its group still to be found.
JournalTag draftTag(const QString& trimmedName, int32_t kind, int32_t colorIndex, int32_t score)
{
    JournalTag tag;
    tag.name = trimmedName;
    // A colour index outside the palette is pulled to the nearest end, so -1 becomes 0.
    tag.colorIndex = std::clamp(colorIndex, 0, kJournalChipCount - 1);
    tag.score = score;
    tag.kind = kind;
    tag.level = 0;
    return tag;
}

// The taxonomy's order, as it is read: by kind, then id.
bool tagComesBefore(const JournalTag& a, const JournalTag& b)
{
    return std::pair(a.kind, a.id) < std::pair(b.kind, b.id);
}

// Each id once, in the order given.
QList<int32_t> distinctIds(const QList<int32_t>& ids)
{
    QList<int32_t> out;
    for (const int32_t id : ids) {
        if (!out.contains(id))
            out.append(id);
    }
    return out;
}

} // namespace

void TradeStore::reloadTags()
{
    tags_ = JournalDb::instance().loadTags();
}

// Removes come first, so an id in both lists is taken out and then added again. The list is passed
// by value: the result is a proposal, and the trade it came from is not changed.
QList<int32_t> TradeStore::taggedAsAsked(QList<int32_t> tagIds, const BulkTagChanges& changes) const
{
    for (const int32_t remove : changes.removes)
        tagIds.removeAll(remove);
    for (const int32_t add : changes.adds)
        applyExclusiveGroup(tagIds, add);
    return tagIds;
}

// The pointers lead into openTrips_ and closedList_ and hold only while neither container changes.
// Callers therefore build the map afresh and drop it when they return. Where both hold an id, the
// open trip wins.
QHash<int64_t, JournalTrade*> TradeStore::tradesById()
{
    QHash<int64_t, JournalTrade*> byId;
    for (OpenTrip& trip : openTrips_)
        byId.insert(trip.trade.id, &trip.trade);
    for (JournalTrade& trade : closedList_) {
        if (!byId.contains(trade.id))
            byId.insert(trade.id, &trade);
    }
    return byId;
}

// Works out the new tag lists without touching a trade. Ids to add must exist in the taxonomy. Ids
// to remove are not checked, so one that the taxonomy no longer holds can still be taken off.
TradeStore::BulkTagChanges TradeStore::bulkTagChanges(const QList<int64_t>& tradeIds, const QList<int32_t>& addIds,
                                                     const QList<int32_t>& removeIds)
{
    BulkTagChanges changes;
    if (tradeIds.isEmpty())
        return changes;
    for (const int32_t id : distinctIds(addIds)) {
        if (std::any_of(tags_.cbegin(), tags_.cend(), [id](const JournalTag& tag) { return tag.id == id; }))
            changes.adds.append(id);
    }
    changes.removes = distinctIds(removeIds);
    if (changes.adds.isEmpty() && changes.removes.isEmpty())
        return changes;
    const QHash<int64_t, JournalTrade*> byId = tradesById();
    QSet<int64_t> seen;
    for (const int64_t id : tradeIds) {
        if (id == 0 || seen.contains(id))
            continue;
        seen.insert(id);
        const JournalTrade* trade = byId.value(id);
        if (!trade)
            continue;
        QList<int32_t> next = taggedAsAsked(trade->tagIds, changes);
        // Trades already tagged as asked are left out, so an empty tradeTags means there is
        // nothing to write.
        if (next != trade->tagIds)
            changes.tradeTags.emplace_back(id, std::move(next));
    }
    return changes;
}

// This is the memory half of a bulk tag; the stored trades' tags have been written or posted by
// the time it runs. Open trips have no stored row, so theirs are saved through a new checkpoint.
int32_t TradeStore::applyBulkTagChanges(const BulkTagChanges& changes)
{
    const QHash<int64_t, JournalTrade*> byId = tradesById();
    for (const auto& [id, tagIds] : changes.tradeTags) {
        JournalTrade* trade = byId.value(id);
        if (!trade)
            continue;
        trade->tagIds = tagIds;
        if (id < 0)
            recheckpointOpenTrip(id);
    }
    logFormat(LogLevel::Info, "Journal bulk tag — {} trades, +{} / -{} tags", changes.tradeTags.size(),
              changes.adds.size(), changes.removes.size());
    emit storeReset();
    return int32_t(changes.tradeTags.size());
}

// Trades in memory change only after the loop has got through every stored trade, so a refusal
// returns -1 with their tags as they were. Ids of 0 or below are passed over, having no stored
// row.
int32_t TradeStore::writeBulkTagHere(const BulkTagChanges& changes)
{
    JournalDb& db = JournalDb::instance();
    const bool began = db.open() && db.beginTransaction();
    for (const auto& [id, tagIds] : changes.tradeTags) {
        if (id <= 0 || db.setTradeTags(id, tagIds))
            continue;
        if (began)
            db.endTransaction(false);
        logFormat(LogLevel::Warn, "Journal bulk tag REFUSED at trade {} — {} trades left untouched", id,
                  changes.tradeTags.size());
        return -1;
    }
    if (began)
        db.endTransaction(true);
    return applyBulkTagChanges(changes);
}

// The callback gets the number of trades changed, 0 when there was nothing to do, or -1 on
// refusal. In the first two branches it runs before this returns; with the writer it waits for
// applyTagsWriteAllResult.
void TradeStore::bulkTag(const QList<int64_t>& tradeIds, const QList<int32_t>& addIds, const QList<int32_t>& removeIds,
                         QObject* receiver, std::function<void(int32_t)> done)
{
    BulkTagChanges changes = bulkTagChanges(tradeIds, addIds, removeIds);
    if (changes.tradeTags.empty()) {
        done(0);
        return;
    }
    if (!writerTakesWrites()) {
        done(writeBulkTagHere(changes));
        return;
    }
    // Open trips' tags go with their checkpoints, once the stored trades' are on disk.
    TradeStoreWriter::TagsWriteAll write{nextTagsWriteRequest_++, {}};
    for (const auto& change : changes.tradeTags) {
        if (change.first > 0)
            write.tradeTags.push_back(change);
    }
    // The request is on the pending list before the post, so its result can be matched. The
    // request number is also read here, before the write is moved away.
    pendingBulkTags_.push_back({write.request, std::move(changes), receiver, std::move(done)});
    writer_->post(std::move(write));
}

void TradeStore::applyTagsWriteAllResult(const TradeStoreWriter::TagsWriteAllResult& result)
{
    const auto pending = std::find_if(pendingBulkTags_.begin(), pendingBulkTags_.end(),
                                      [&](const PendingBulkTag& p) { return p.request == result.request; });
    if (pending == pendingBulkTags_.end())
        return;
    // Taken off the list before the callback runs, because that callback may start another bulk
    // tag, and growing pendingBulkTags_ would invalidate a reference into it.
    PendingBulkTag landed = std::move(*pending);
    pendingBulkTags_.erase(pending);
    int32_t changed = -1;
    if (!result.failure.isEmpty()) {
        logFormat(LogLevel::Warn, "Journal bulk tag REFUSED — {} trades left untouched: {}",
                  landed.changes.tradeTags.size(), result.failure.toStdString());
    } else {
        reconcileBulkTagChanges(landed.changes);
        changed = applyBulkTagChanges(landed.changes);
    }
    // Only the answer depends on the receiver. The tags have been applied by now, even when nobody
    // is left to hear of it.
    if (landed.receiver)
        landed.done(changed);
}

void TradeStore::reconcileBulkTagChanges(BulkTagChanges& changes)
{
    // A trade's tags edited since the write was posted: the write's tags are put on its
    // tags as they are now, and that written after it.
    const QHash<int64_t, JournalTrade*> byId = tradesById();
    for (auto& [id, tagIds] : changes.tradeTags) {
        const JournalTrade* trade = byId.value(id);
        if (!trade)
            continue;
        // Say 7 is to be added to a trade tagged 1, and the user adds 3 while the write is on its
        // way. The posted list was 1 and 7; the one worked out here also keeps the 3.
        QList<int32_t> next = taggedAsAsked(trade->tagIds, changes);
        if (next == tagIds)
            continue;
        // Copied before the list is moved into the write below, since applyBulkTagChanges still
        // needs it.
        tagIds = next;
        if (id > 0 && writer_)
            writer_->post(TradeStoreWriter::TagsWrite{id, std::move(next)});
    }
}

// Runs on this thread and returns the new id, or -1 for a blank name. The taxonomy is reloaded
// only after a successful insert.
int32_t TradeStore::createTag(const QString& name, int32_t kind, int32_t colorIndex, int32_t score)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return -1;
    JournalDb& db = JournalDb::instance();
    const QString groupName = tagGroupNameOf(kind);
    auto group = std::find_if(tagGroups_.cbegin(), tagGroups_.cend(),
                              [&](const JournalTagGroup& g) { return g.name == groupName; });
    if (group == tagGroups_.cend()) {
        db.insertTagGroup(groupName, false);
        tagGroups_ = db.loadTagGroups();
        // Assigning the reloaded list invalidates the earlier iterator, so the search has to be
        // made again. If the group is still not there, the tag goes in with group 0.
        group = std::find_if(tagGroups_.cbegin(), tagGroups_.cend(),
                             [&](const JournalTagGroup& g) { return g.name == groupName; });
    }
    JournalTag tag = draftTag(trimmed, kind, colorIndex, score);
    tag.groupId = group != tagGroups_.cend() ? group->id : 0;
    const int32_t id = db.insertTag(tag);
    if (id > 0) {
        reloadTags();
        emit tagsChanged();
    }
    return id;
}

void TradeStore::requestTag(const QString& name, int32_t kind, int32_t colorIndex, int32_t score, QObject* receiver,
                            std::function<void(int32_t)> done)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        done(-1);
        return;
    }
    const auto pending = std::find_if(pendingTags_.begin(), pendingTags_.end(), [&](const PendingTag& p) {
        return p.kind == kind && p.name.compare(trimmed, Qt::CaseInsensitive) == 0;
    });
    // Someone has already asked for this tag and the answer is due. Joining that request makes one
    // tag for both, even if the names differ in case.
    if (pending != pendingTags_.end()) {
        pending->waiting.emplace_back(receiver, std::move(done));
        return;
    }
    if (!writerTakesWrites()) {
        // No writer, or one that would wait on this thread's transaction.
        const int32_t id = createTag(trimmed, kind, colorIndex, score);
        if (id <= 0)
            logFormat(LogLevel::Warn, "Journal DB insertTag failed — tag {}", trimmed.toStdString());
        done(id);
        return;
    }
    TradeStoreWriter::TagCreate create{nextTagRequest_++, draftTag(trimmed, kind, colorIndex, score),
                                       tagGroupNameOf(kind)};
    // The reference is good only until pendingTags_ changes again, so the entry is filled in
    // completely before the post.
    PendingTag& waiting = pendingTags_.emplace_back();
    waiting.request = create.request;
    waiting.name = trimmed;
    waiting.kind = kind;
    waiting.waiting.emplace_back(receiver, std::move(done));
    writer_->post(std::move(create));
}

// Ignores case and surrounding spaces, the same match requestTag uses for pending names. Returns 0
// when no such tag exists.
int32_t TradeStore::tagIdNamed(const QString& name, int32_t kind) const
{
    const QString trimmed = name.trimmed();
    const auto tag = std::find_if(tags_.cbegin(), tags_.cend(), [&](const JournalTag& t) {
        return t.kind == kind && t.name.compare(trimmed, Qt::CaseInsensitive) == 0;
    });
    return tag == tags_.cend() ? 0 : tag->id;
}

void TradeStore::addTagNamed(int64_t tradeId, const QString& name, int32_t kind, int32_t colorIndex)
{
    // May run long after the request, so the trade is looked up again. The check for the tag
    // matters because a toggle would take off one that is already there.
    const auto putOn = [this, tradeId](int32_t tagId) {
        const JournalTrade* trade = findTrade(tradeId);
        if (tagId > 0 && trade && !trade->tagIds.contains(tagId))
            toggleTradeTag(tradeId, tagId);
    };
    if (!findTrade(tradeId))
        return;
    if (const int32_t known = tagIdNamed(name, kind); known > 0)
        return putOn(known);
    requestTag(name, kind, colorIndex, 0, this, putOn);
}

void TradeStore::applyTagResult(TradeStoreWriter::TagResult& result)
{
    const auto pending = std::find_if(pendingTags_.begin(), pendingTags_.end(),
                                      [&](const PendingTag& p) { return p.request == result.request; });
    // The waiting callers are moved out and the entry erased before any of them is called, since a
    // callback may request another tag and change pendingTags_. A result nobody waits for still
    // enters the taxonomy.
    decltype(PendingTag::waiting) waiting;
    if (pending != pendingTags_.end()) {
        waiting = std::move(pending->waiting);
        pendingTags_.erase(pending);
    }
    const JournalTag& tag = result.tag;
    if (tag.id <= 0) {
        logFormat(LogLevel::Warn, "{}", result.failure.toStdString());
    } else {
        if (result.groupMade)
            tagGroups_.append({tag.groupId, tagGroupNameOf(tag.kind), false});
        // A reload of the taxonomy since the commit may hold it already.
        if (std::none_of(tags_.cbegin(), tags_.cend(), [&](const JournalTag& t) { return t.id == tag.id; }))
            tags_.insert(std::upper_bound(tags_.begin(), tags_.end(), tag, tagComesBefore), tag);
        emit tagsChanged();
    }
    // Called last, so the new tag is in tags_ when a caller such as addTagNamed puts it on a
    // trade. After a failure they all receive an id of 0 or below.
    for (auto& [receiver, done] : waiting) {
        if (receiver)
            done(tag.id);
    }
}

// The tag leaves memory only once the delete is written. whileAlive wraps the caller's answer
// alone, so forgetTag does not depend on the receiver.
void TradeStore::deleteTag(int32_t tagId, QObject* receiver, std::function<void(bool)> done)
{
    runWrite({[tagId](JournalWriteStatements& statements, QString* failure) {
                  return statements.deleteTag(tagId, failure);
              },
              [this, tagId, answer = whileAlive(receiver, std::move(done))](bool written) {
                  if (written)
                      forgetTag(tagId);
                  answer(written);
              }});
}

// Closed trades and open trips both lose the tag before the signal goes out, so listeners find no
// trade still carrying it.
void TradeStore::forgetTag(int32_t tagId)
{
    tags_.removeIf([tagId](const JournalTag& tag) { return tag.id == tagId; });
    for (JournalTrade& trade : closedList_)
        trade.tagIds.removeAll(tagId);
    for (OpenTrip& trip : openTrips_)
        trip.trade.tagIds.removeAll(tagId);
    emit tagsChanged();
}

} // namespace veltrane
