// Edits of one trade and of the day pages: notes, captures and their context, tags,
// playbook links. A stored trade's row is written through, an open trip's checkpoint
// rewritten; a closed trade still waiting for its write changes in memory only.
#include "journal/TradeStore.h"

#include "journal/JournalDb.h"
#include "journal/TradeBlackBox.h"
#include "journal/TradeStoreWriter.h"
#include "services/FileWriteBehind.h"
#include "services/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <memory>

namespace veltrane {

namespace {

// Highest number copyCaptureIntoBlackBox tries in a trade's attach names; once 1 to 999 are all
// taken, the copy is refused with an empty path.
constexpr int kMaxCaptureNames = 999;

// Builds the one string updateContext takes for the captures: one path per line in list order, and
// an empty string for an empty list.
QString joinedCaptures(const QStringList& paths)
{
    return paths.join(QLatin1Char('\n'));
}

// Decides whether editDayNote has to write at all. The date is left out because both notes belong
// to the same day. A field added to DayNote has to be compared here too, or an edit that changes
// only that field counts as unchanged and is dropped.
bool sameDayNote(const DayNote& a, const DayNote& b)
{
    return a.note == b.note && a.rating == b.rating && a.dayTagIds == b.dayTagIds && a.planBias == b.planBias
           && a.planLevels == b.planLevels && a.planRisk == b.planRisk && a.planSetups == b.planSetups
           && a.reviewMistake == b.reviewMistake && a.reviewStrength == b.reviewStrength
           && a.reviewLesson == b.reviewLesson && a.matchedPlan == b.matchedPlan;
}

} // namespace

// Callers change the trade in memory first, then come here to have it stored. The id picks the
// route: a positive one runs `update` on the trade's row, while a held close and an open trip are
// saved whole from memory and ignore `update`, which is why it may be empty for them.
void TradeStore::writeThrough(int64_t tradeId, RowUpdate update, std::function<void(bool)> done)
{
    // A refused write (a lock, a full disk) is logged where it was refused; the edit stays
    // in memory and nobody is told of it.
    auto landed = [this, tradeId, done = std::move(done)](bool written) {
        if (written)
            emit tradeUpdated(tradeId);
        // Runs after the signal and on failure too, so a caller with a callback hears of a refused
        // write even though tradeUpdated stays silent.
        if (done)
            done(written);
    };
    if (tradeId > 0) {
        runWrite({std::move(update), std::move(landed)});
    } else if (holdsClose(tradeId)) {
        // The recovery file takes the edit; told once that and what was posted before landed.
        saveHeldCloses();
        whenBooked([landed = std::move(landed)] { landed(true); });
    } else {
        recheckpointOnWriter(tradeId, std::move(landed));
    }
}

// `done` gets false for an unknown trade and true at once for an unchanged note, which causes
// neither a write nor a tradeUpdated; otherwise it gets the outcome of the write.
void TradeStore::setTradeNote(int64_t tradeId, const QString& note, QObject* receiver, std::function<void(bool)> done)
{
    auto answer = whileAlive(receiver, std::move(done));
    JournalTrade* trade = findTrade(tradeId);
    if (!trade)
        return answer(false);
    if (trade->note == note)
        return answer(true);
    trade->note = note;
    // The statement stores rating and note together, so the current rating goes along with the new
    // note. Both are captured as values because the write may run after the trade has changed or
    // moved in its list.
    writeThrough(tradeId,
                 [tradeId, rating = trade->rating, note](JournalWriteStatements& statements, QString* failure) {
                     return statements.updateRatingNote(tradeId, rating, note, failure);
                 },
                 std::move(answer));
}

void TradeStore::setRating(int64_t tradeId, int32_t rating)
{
    // Clamped before the comparison: a 7 becomes 3, so on a trade already rated 3 it writes
    // nothing, and a -1 becomes 0.
    rating = std::clamp(rating, 0, 3);
    JournalTrade* trade = findTrade(tradeId);
    if (!trade || trade->rating == rating)
        return;
    trade->rating = rating;
    writeThrough(tradeId, [tradeId, rating, note = trade->note](JournalWriteStatements& statements, QString* failure) {
        return statements.updateRatingNote(tradeId, rating, note, failure);
    });
}

// Returns a pointer into the book, or null for an unknown trade. It is good only until the book
// next changes, so callers should not keep it.
JournalTrade* TradeStore::setCaptureContext(int64_t tradeId, const QStringList& paths, const QString& contextJson)
{
    JournalTrade* trade = findTrade(tradeId);
    if (!trade)
        return nullptr;
    // The given paths replace the whole list, unlike fileCapture, which appends one.
    trade->screenshots = paths;
    trade->contextJson = contextJson;
    // Malformed JSON or a missing "entry" does not stop the chain: each step then yields an empty
    // object, and that is what readEntryGamma receives.
    const QJsonObject entry =
        QJsonDocument::fromJson(contextJson.toUtf8()).object().value(QStringLiteral("entry")).toObject();
    const EntryGamma gamma = readEntryGamma(entry);
    // A context without gamma keeps what an earlier capture found.
    const bool gammaCaptured = gamma.sign != 0 || !std::isnan(gamma.zeroDtePct) || !std::isnan(gamma.wallDistPts);
    if (gammaCaptured) {
        trade->gammaSign = gamma.sign;
        trade->gammaZeroDtePct = gamma.zeroDtePct;
        trade->gammaWallDistPts = gamma.wallDistPts;
    }
    if (tradeId > 0) {
        // On the writer when one takes writes: this connection would first wait for what it
        // holds, then commit again on its own.
        writeThrough(tradeId, [tradeId, screenshots = joinedCaptures(paths), contextJson,
                               gamma = gammaCaptured ? std::optional(gamma) : std::nullopt](
                                  JournalWriteStatements& statements, QString* failure) {
            return statements.updateContext(tradeId, screenshots, contextJson, gamma, failure);
        });
    } else {
        // A held close's recovery file or an open trip's checkpoint carries it.
        writeThrough(tradeId, {});
    }
    // A receiver may have changed the book; the pointer is looked up again.
    return findTrade(tradeId);
}

QString TradeStore::blackboxDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/blackbox");
}

// First half of an attach: it only puts a copy in the black box folder and returns its path, or an
// empty string on any refusal. The trade itself is not touched; fileCapture links the copy to it.
// The id must be positive because it becomes part of the file name.
QString TradeStore::copyCaptureIntoBlackBox(int64_t tradeId, const QString& imagePath)
{
    const QFileInfo source(imagePath);
    // Larger files are never shown by the black box, so they are not filed either.
    if (tradeId <= 0 || !source.isFile() || !source.isReadable() || source.size() > kBlackBoxCaptureMaxBytes)
        return QString();
    QImageReader reader(source.absoluteFilePath());
    reader.setAutoDetectImageFormat(true);
    // A quick test that the format is supported and the data looks valid. It does not decode the
    // whole picture, so a truncated image can still pass.
    if (!reader.canRead())
        return QString();
    const QString folder = blackboxDir();
    if (!QDir().mkpath(folder))
        return QString();
    // Only the part after the last dot counts: for trade 42, "chart.v2.PNG" becomes
    // attach_42_1.png. A file without a suffix is named png whatever its real format.
    const QString suffix = source.suffix().toLower();
    const QString extension = suffix.isEmpty() ? QStringLiteral("png") : suffix;
    for (int n = 1; n <= kMaxCaptureNames; ++n) {
        const QString name = QStringLiteral("%1/attach_%2_%3.%4")
                                 .arg(folder, QString::number(tradeId), QString::number(n), extension);
        // Takes the lowest free number, so with 1 and 3 present the copy becomes 2.
        if (QFileInfo::exists(name))
            continue;
        // QFile::copy never overwrites an existing file.
        return QFile::copy(source.absoluteFilePath(), name) ? name : QString();
    }
    return QString();
}

namespace {

// A refused attach's copy goes on the file writer; the refusal is told once it is gone.
void dropCopyBehind(QObject* receiver, const QString& copyPath, const std::function<void(const QString&)>& answer)
{
    // The removal captures only the path, so it needs nothing from the store. `answer` gets the
    // empty path whether or not the file could be removed.
    fileWorkBehind(
        receiver, [copyPath] { return QFile::remove(copyPath) ? QString() : QStringLiteral("not removed"); },
        [answer](const QString&) { answer(QString()); });
}

} // namespace

// Second half of an attach, given the path of a copy already made. `done` receives that path once
// the row is written and an empty string otherwise. When the trade is unknown or the write is
// refused, the copy is removed so that no file stays behind without a trade.
void TradeStore::fileCapture(int64_t tradeId, const QString& copyPath, QObject* receiver,
                             std::function<void(const QString&)> done)
{
    const auto answer = whileAlive(receiver, std::move(done));
    JournalTrade* trade = tradeId > 0 && !copyPath.isEmpty() ? findTrade(tradeId) : nullptr;
    if (!trade) {
        if (copyPath.isEmpty())
            return answer(QString());
        return dropCopyBehind(this, copyPath, answer);
    }
    // Held in memory at once, so a second attach writes both; told only once on disk.
    trade->screenshots.append(copyPath);
    // The write carries the full capture list and the existing context, not just the new path. No
    // gamma is passed, since an attach brings none.
    runWrite({[tradeId, screenshots = joinedCaptures(trade->screenshots), context = trade->contextJson](
                  JournalWriteStatements& statements, QString* failure) {
                  return statements.updateContext(tradeId, screenshots, context, std::nullopt, failure);
              },
              [this, tradeId, copyPath, answer](bool written) {
                  if (!written) {
                      logFormat(LogLevel::Warn, "Journal capture write FAILED — trade {} keeps its captures",
                                tradeId);
                      // Looked up again because the book may have changed while the write was
                      // under way; the earlier pointer could dangle.
                      if (JournalTrade* refused = findTrade(tradeId))
                          refused->screenshots.removeAll(copyPath);
                      return dropCopyBehind(this, copyPath, answer);
                  }
                  emit tradeUpdated(tradeId);
                  answer(copyPath);
              }});
}

// Taking a tag off is a plain removal; putting one on goes through applyExclusiveGroup, which may
// take others off. The resulting list is then written whole. An id missing from the known tags is
// ignored in both directions.
void TradeStore::toggleTradeTag(int64_t tradeId, int32_t tagId)
{
    JournalTrade* trade = findTrade(tradeId);
    const bool knownTag =
        std::any_of(tags_.cbegin(), tags_.cend(), [tagId](const JournalTag& tag) { return tag.id == tagId; });
    if (!trade || !knownTag)
        return;
    if (trade->tagIds.contains(tagId))
        trade->tagIds.removeAll(tagId);
    else
        applyExclusiveGroup(trade->tagIds, tagId);
    writeThrough(tradeId, [tradeId, tagIds = trade->tagIds](JournalWriteStatements& statements, QString* failure) {
        return statements.setTradeTags(tradeId, tagIds, failure);
    });
}

// Changes only the list it is given; storing it is the caller's part. With tags 4, 5 and 6 in one
// exclusive group, adding 6 to {2, 5} removes 5 and gives {2, 6}. Tag 2, from another group,
// stays.
void TradeStore::applyExclusiveGroup(QList<int32_t>& tagIds, int32_t tagId) const
{
    const auto tag =
        std::find_if(tags_.cbegin(), tags_.cend(), [tagId](const JournalTag& t) { return t.id == tagId; });
    if (tag == tags_.cend())
        return;
    const int32_t groupId = tag->groupId;
    const auto group = std::find_if(tagGroups_.cbegin(), tagGroups_.cend(),
                                    [groupId](const JournalTagGroup& g) { return g.id == groupId; });
    // A tag whose group is not found, or whose group is not exclusive, is simply added beside the
    // others.
    if (group != tagGroups_.cend() && group->exclusive) {
        for (const JournalTag& member : tags_) {
            if (member.groupId == groupId)
                tagIds.removeAll(member.id);
        }
    }
    if (!tagIds.contains(tagId))
        tagIds.append(tagId);
}

void TradeStore::setPlaybookLink(int64_t tradeId, int64_t snapshotId, int32_t nodeId, const QString& label,
                                 int32_t colorIndex)
{
    JournalTrade* trade = findTrade(tradeId);
    if (!trade)
        return;
    // All four values have to match before the write is skipped, so a renamed label or a new
    // colour on the same node is still stored.
    if (trade->playbookSnapshotId == snapshotId && trade->playbookNodeId == nodeId && trade->playbookLabel == label
        && trade->playbookColorIndex == colorIndex)
        return;
    trade->playbookSnapshotId = snapshotId;
    trade->playbookNodeId = nodeId;
    trade->playbookLabel = label;
    trade->playbookColorIndex = colorIndex;
    writeThrough(tradeId, [tradeId, snapshotId, nodeId, label, colorIndex](JournalWriteStatements& statements,
                                                                           QString* failure) {
        return statements.updatePlaybookLink(tradeId, snapshotId, nodeId, label, colorIndex, failure);
    });
}

// The read goes through runWrite like the edits. The shared note carries the result from the work
// to the answer; its date is set beforehand, so the answer names its day even if nothing was read.
void TradeStore::loadDayNote(const QDate& date, QObject* receiver, std::function<void(const DayNote&)> done)
{
    auto read = std::make_shared<DayNote>();
    read->date = date;
    runWrite({[read, date](JournalWriteStatements& statements, QString*) {
                  *read = statements.loadDayNote(date);
                  return true;
              },
              [read, answer = whileAlive(receiver, std::move(done))](bool) { answer(*read); }});
}

// Loads, edits and saves the day within one piece of work, so `edit` changes the note as stored at
// that moment and fields it leaves alone keep their values. `edit` may run after the caller has
// returned, so it must own what it uses. No signal is sent; the outcome reaches the caller through
// `done` alone.
void TradeStore::editDayNote(const QDate& date, std::function<void(DayNote&)> edit, QObject* receiver,
                             std::function<void(bool)> done)
{
    auto answer = whileAlive(receiver, std::move(done));
    if (!date.isValid())
        return answer(false);
    runWrite({[date, edit = std::move(edit)](JournalWriteStatements& statements, QString* failure) {
                  const DayNote stored = statements.loadDayNote(date);
                  DayNote edited = stored;
                  edit(edited);
                  // Set after the edit, because an edit may replace the whole note, as
                  // saveDayNote's does, and the row must stay on the requested day.
                  edited.date = date;
                  // An edit that changes nothing counts as success without a save.
                  return sameDayNote(stored, edited) || statements.saveDayNote(edited, failure);
              },
              std::move(answer)});
}

void TradeStore::saveDayNoteText(const QDate& date, const QString& text, QObject* receiver,
                                 std::function<void(bool)> done)
{
    editDayNote(date, [text](DayNote& day) { day.note = text; }, receiver, std::move(done));
}

// Replaces the whole day: fields left empty in `note` clear what was stored. To change the text
// alone, saveDayNoteText keeps the plan, review and tags.
void TradeStore::saveDayNote(const DayNote& note, QObject* receiver, std::function<void(bool)> done)
{
    editDayNote(note.date, [note](DayNote& day) { day = note; }, receiver, std::move(done));
}

} // namespace veltrane
