// The tag taxonomy and the tagging of many trades at once.
#include "journal/TradeStore.h"

#include "journal/JournalChipPalette.h"
#include "journal/JournalDb.h"
#include "services/Logger.h"

#include <algorithm>

namespace veltrane {

namespace {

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

int32_t TradeStore::bulkTag(const QList<int64_t>& tradeIds, const QList<int32_t>& addIds,
                            const QList<int32_t>& removeIds)
{
    if (tradeIds.isEmpty())
        return 0;
    QList<int32_t> adds;
    for (const int32_t id : distinctIds(addIds)) {
        if (std::any_of(tags_.cbegin(), tags_.cend(), [id](const JournalTag& tag) { return tag.id == id; }))
            adds.append(id);
    }
    const QList<int32_t> removes = distinctIds(removeIds);
    if (adds.isEmpty() && removes.isEmpty())
        return 0;

    QHash<int64_t, JournalTrade*> byId;
    for (OpenTrip& trip : openTrips_)
        byId.insert(trip.trade.id, &trip.trade);
    for (JournalTrade& trade : closedList_) {
        if (!byId.contains(trade.id))
            byId.insert(trade.id, &trade);
    }

    QList<std::pair<int64_t, QList<int32_t>>> changes;
    QSet<int64_t> seen;
    for (const int64_t id : tradeIds) {
        if (id == 0 || seen.contains(id))
            continue;
        seen.insert(id);
        JournalTrade* trade = byId.value(id);
        if (!trade)
            continue;
        QList<int32_t> next = trade->tagIds;
        for (const int32_t remove : removes)
            next.removeAll(remove);
        for (const int32_t add : adds)
            applyExclusiveGroup(next, add);
        if (next != trade->tagIds)
            changes.append({id, next});
    }
    if (changes.isEmpty())
        return 0;

    JournalDb& db = JournalDb::instance();
    const bool began = db.open() && db.beginTransaction();
    for (const auto& [id, tagIds] : std::as_const(changes)) {
        if (id <= 0 || db.setTradeTags(id, tagIds))
            continue;
        if (began)
            db.endTransaction(false);
        logFormat(LogLevel::Warn, "Journal bulk tag REFUSED at trade {} — {} trades left untouched", id,
                  changes.size());
        return -1;
    }
    for (const auto& [id, tagIds] : std::as_const(changes)) {
        byId.value(id)->tagIds = tagIds;
        if (id < 0)
            recheckpointOpenTrip(id);
    }
    if (began)
        db.endTransaction(true);
    logFormat(LogLevel::Info, "Journal bulk tag — {} trades, +{} / -{} tags", changes.size(), adds.size(),
              removes.size());
    emit storeReset();
    return int32_t(changes.size());
}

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
        group = std::find_if(tagGroups_.cbegin(), tagGroups_.cend(),
                             [&](const JournalTagGroup& g) { return g.name == groupName; });
    }
    JournalTag tag;
    tag.name = trimmed;
    tag.groupId = group != tagGroups_.cend() ? group->id : 0;
    tag.colorIndex = std::clamp(colorIndex, 0, kJournalChipCount - 1);
    tag.score = score;
    tag.kind = kind;
    tag.level = 0;
    const int32_t id = db.insertTag(tag);
    if (id > 0) {
        reloadTags();
        emit tagsChanged();
    }
    return id;
}

void TradeStore::deleteTag(int32_t tagId)
{
    JournalDb& db = JournalDb::instance();
    db.deleteTag(tagId);
    // A closed database would reload no taxonomy at all: the session's list loses the tag only.
    if (db.isOpen())
        reloadTags();
    else
        tags_.removeIf([tagId](const JournalTag& tag) { return tag.id == tagId; });
    for (JournalTrade& trade : closedList_)
        trade.tagIds.removeAll(tagId);
    for (OpenTrip& trip : openTrips_)
        trip.trade.tagIds.removeAll(tagId);
    emit tagsChanged();
}

} // namespace veltrane
