// Closed round trips on their way to journal.db: the write of a close, the closes held
// while the database refuses them, their retry, and the recovery file that carries held
// closes across a restart.
#include "journal/TradeStore.h"

#include "journal/JournalDb.h"
#include "services/DiskSync.h"
#include "services/GuiThreadWork.h"
#include "services/Logger.h"
#include "services/SaveFileCommit.h"
#include "services/WriteLeftovers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace veltrane {
namespace {

constexpr auto kHeldClosesFileName = "journal-held-closes.json";
constexpr auto kHeldClosesFormat = "veltrane.journal.heldCloses";
// JSON Lines: a header line, then one close a line, appended as each close is held.
constexpr int kHeldClosesVersion = 2;
// One JSON document with a "trades" array, as earlier builds wrote it; still read.
constexpr int kHeldClosesWholeVersion = 1;

// JSON has no NaN: a missing price travels as null.
QJsonValue numberOrNull(double value)
{
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QJsonObject fillToJson(const JournalFill& fill)
{
    return QJsonObject{
        {QStringLiteral("unixMs"), qint64(fill.unixMs)},
        {QStringLiteral("price"), numberOrNull(fill.price)},
        {QStringLiteral("qty"), fill.qty},
        {QStringLiteral("fee"), numberOrNull(fill.fee)},
        {QStringLiteral("orderId"), fill.orderId},
        {QStringLiteral("intentPrice"), numberOrNull(fill.intentPrice)},
        {QStringLiteral("source"), fill.source},
        {QStringLiteral("importKey"), fill.importKey},
        {QStringLiteral("feeSource"), fill.feeSource},
    };
}

JournalFill fillFromJson(const QJsonObject& object)
{
    JournalFill fill;
    fill.unixMs = object.value(QStringLiteral("unixMs")).toInteger();
    fill.price = journalNumberOrNaN(object.value(QStringLiteral("price")));
    fill.qty = int32_t(object.value(QStringLiteral("qty")).toInteger());
    fill.fee = journalNumberOrNaN(object.value(QStringLiteral("fee")));
    fill.orderId = object.value(QStringLiteral("orderId")).toString();
    fill.intentPrice = journalNumberOrNaN(object.value(QStringLiteral("intentPrice")));
    fill.source = object.value(QStringLiteral("source")).toString();
    fill.importKey = object.value(QStringLiteral("importKey")).toString();
    fill.feeSource = int32_t(object.value(QStringLiteral("feeSource")).toInteger());
    return fill;
}

QJsonArray fillsToJson(const QList<JournalFill>& fills)
{
    QJsonArray array;
    for (const JournalFill& fill : fills)
        array.append(fillToJson(fill));
    return array;
}

bool fillsFromJson(const QJsonValue& value, QList<JournalFill>& fills)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isObject())
            return false;
        fills.append(fillFromJson(item.toObject()));
    }
    return true;
}

QJsonObject tradeToJson(const JournalTrade& trade)
{
    QJsonArray tagIds;
    for (const int32_t id : trade.tagIds)
        tagIds.append(id);
    return QJsonObject{
        {QStringLiteral("id"), qint64(trade.id)},
        {QStringLiteral("account"), trade.account},
        {QStringLiteral("symbol"), trade.symbol},
        {QStringLiteral("direction"), trade.direction},
        {QStringLiteral("entryFills"), fillsToJson(trade.entryFills)},
        {QStringLiteral("exitFills"), fillsToJson(trade.exitFills)},
        {QStringLiteral("qtyMax"), numberOrNull(trade.qtyMax)},
        {QStringLiteral("multiplier"), numberOrNull(trade.multiplier)},
        {QStringLiteral("grossPnl"), numberOrNull(trade.grossPnl)},
        {QStringLiteral("fees"), numberOrNull(trade.fees)},
        {QStringLiteral("netPnl"), numberOrNull(trade.netPnl)},
        {QStringLiteral("openMs"), qint64(trade.openMs)},
        {QStringLiteral("closeMs"), qint64(trade.closeMs)},
        {QStringLiteral("plannedStop"), numberOrNull(trade.plannedStop)},
        {QStringLiteral("plannedTarget"), numberOrNull(trade.plannedTarget)},
        {QStringLiteral("initialRisk"), numberOrNull(trade.initialRisk)},
        {QStringLiteral("rMultiple"), numberOrNull(trade.rMultiple)},
        {QStringLiteral("mfe"), numberOrNull(trade.mfe)},
        {QStringLiteral("mae"), numberOrNull(trade.mae)},
        {QStringLiteral("timeToMfeMs"), qint64(trade.timeToMfeMs)},
        {QStringLiteral("timeToMaeMs"), qint64(trade.timeToMaeMs)},
        {QStringLiteral("tagIds"), tagIds},
        {QStringLiteral("rating"), trade.rating},
        {QStringLiteral("note"), trade.note},
        {QStringLiteral("screenshots"), QJsonArray::fromStringList(trade.screenshots)},
        {QStringLiteral("contextJson"), trade.contextJson},
        {QStringLiteral("playbookSnapshotId"), qint64(trade.playbookSnapshotId)},
        {QStringLiteral("playbookNodeId"), trade.playbookNodeId},
        {QStringLiteral("playbookLabel"), trade.playbookLabel},
        {QStringLiteral("playbookColorIndex"), trade.playbookColorIndex},
        {QStringLiteral("gammaSign"), trade.gammaSign},
        {QStringLiteral("gammaZeroDtePct"), numberOrNull(trade.gammaZeroDtePct)},
        {QStringLiteral("gammaWallDistPts"), numberOrNull(trade.gammaWallDistPts)},
    };
}

bool tradeFromJson(const QJsonObject& object, JournalTrade& trade)
{
    const auto integer = [&](const char* key, int64_t fallback) {
        return object.value(QLatin1String(key)).toInteger(fallback);
    };
    const auto number = [&](const char* key) { return journalNumberOrNaN(object.value(QLatin1String(key))); };
    const auto text = [&](const char* key) { return object.value(QLatin1String(key)).toString(); };

    trade.id = integer("id", 0);
    trade.account = text("account");
    trade.symbol = text("symbol");
    trade.direction = int32_t(integer("direction", 0));
    if (!fillsFromJson(object.value(QStringLiteral("entryFills")), trade.entryFills)
        || !fillsFromJson(object.value(QStringLiteral("exitFills")), trade.exitFills))
        return false;
    trade.qtyMax = number("qtyMax");
    trade.multiplier = number("multiplier");
    trade.grossPnl = number("grossPnl");
    trade.fees = number("fees");
    trade.netPnl = number("netPnl");
    trade.openMs = integer("openMs", 0);
    trade.closeMs = integer("closeMs", 0);
    trade.plannedStop = number("plannedStop");
    trade.plannedTarget = number("plannedTarget");
    trade.initialRisk = number("initialRisk");
    trade.rMultiple = number("rMultiple");
    trade.mfe = number("mfe");
    trade.mae = number("mae");
    trade.timeToMfeMs = integer("timeToMfeMs", 0);
    trade.timeToMaeMs = integer("timeToMaeMs", 0);
    for (const QJsonValue& id : object.value(QStringLiteral("tagIds")).toArray())
        trade.tagIds.append(int32_t(id.toInteger()));
    trade.rating = int32_t(integer("rating", 0));
    trade.note = text("note");
    for (const QJsonValue& path : object.value(QStringLiteral("screenshots")).toArray())
        trade.screenshots.append(path.toString());
    trade.contextJson = text("contextJson");
    trade.playbookSnapshotId = integer("playbookSnapshotId", -1);
    trade.playbookNodeId = int32_t(integer("playbookNodeId", 0));
    trade.playbookLabel = text("playbookLabel");
    trade.playbookColorIndex = int32_t(integer("playbookColorIndex", -1));
    trade.gammaSign = int32_t(integer("gammaSign", 0));
    trade.gammaZeroDtePct = number("gammaZeroDtePct");
    trade.gammaWallDistPts = number("gammaWallDistPts");
    refreshFeeFlags(trade);
    // A close without a symbol, a side or a close time is not one this store wrote.
    return !trade.symbol.isEmpty() && trade.direction != 0 && trade.closeMs > 0;
}

enum class HeldFile { Missing, Read, Damaged };

QByteArray heldHeaderLine()
{
    const QJsonObject header{
        {QStringLiteral("format"), QLatin1String(kHeldClosesFormat)},
        {QStringLiteral("version"), kHeldClosesVersion},
    };
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject heldCloseJson(const JournalTrade& trade, const TradeStore::HeldCloseTag& tag)
{
    QJsonObject object = tradeToJson(trade);
    object.insert(QStringLiteral("closeKey"), tag.closeKey);
    object.insert(QStringLiteral("tripKey"), tag.tripKey);
    return object;
}

TradeStore::HeldCloseTag heldCloseTagFromJson(const QJsonObject& object)
{
    return {object.value(QStringLiteral("closeKey")).toString(), object.value(QStringLiteral("tripKey")).toString()};
}

QByteArray heldCloseLine(const JournalTrade& trade, const TradeStore::HeldCloseTag& tag)
{
    // Compact JSON escapes line feeds inside texts, so a close is exactly one line.
    return QJsonDocument(heldCloseJson(trade, tag)).toJson(QJsonDocument::Compact) + '\n';
}

bool isHeldHeader(const QByteArray& line, int version)
{
    const QJsonObject header = QJsonDocument::fromJson(line).object();
    return header.value(QStringLiteral("format")).toString() == QLatin1String(kHeldClosesFormat)
        && header.value(QStringLiteral("version")).toInt() == version;
}

HeldFile readWholeHeldFile(const QByteArray& bytes, QList<JournalTrade>& trades,
                           QList<TradeStore::HeldCloseTag>& tags, QString& why)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        why = error.errorString();
        return HeldFile::Damaged;
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kHeldClosesFormat)
        || root.value(QStringLiteral("version")).toInt() != kHeldClosesWholeVersion
        || !root.value(QStringLiteral("trades")).isArray()) {
        why = QStringLiteral("not a held-closes file of version %1 or %2")
                  .arg(QString::number(kHeldClosesWholeVersion), QString::number(kHeldClosesVersion));
        return HeldFile::Damaged;
    }
    for (const QJsonValue& item : root.value(QStringLiteral("trades")).toArray()) {
        JournalTrade trade;
        if (!item.isObject() || !tradeFromJson(item.toObject(), trade)) {
            why = QStringLiteral("an unreadable trade");
            trades.clear();
            tags.clear();
            return HeldFile::Damaged;
        }
        trades.append(trade);
        tags.append(heldCloseTagFromJson(item.toObject()));
    }
    return HeldFile::Read;
}

void warnTornLine(const QString& path)
{
    logFormat(LogLevel::Warn, "Journal held closes file {}: skipped a torn last line (a close cut short by a crash)",
              QDir::toNativeSeparators(path).toStdString());
}

// The lines of a recovery file that hold no close this build can read.
struct UnreadableHeldLines {
    QStringList numbers; // the header is line 1
    QByteArray bytes;    // the lines as they were, each ending in a line feed
};

HeldFile readHeldFile(const QString& path, QList<JournalTrade>& trades, QList<TradeStore::HeldCloseTag>& tags,
                      QString& why, UnreadableHeldLines& unreadable)
{
    QFile file(path);
    if (!file.exists())
        return HeldFile::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return HeldFile::Damaged;
    }
    const QByteArray bytes = file.readAll();
    const qsizetype headerEnd = bytes.indexOf('\n');
    if (headerEnd < 0 && heldHeaderLine().startsWith(bytes)) {
        // Killed while the header was written: nothing was held yet.
        if (!bytes.isEmpty())
            warnTornLine(path);
        return HeldFile::Read;
    }
    if (headerEnd < 0 || !isHeldHeader(bytes.left(headerEnd), kHeldClosesVersion))
        return readWholeHeldFile(bytes, trades, tags, why);

    int lineNumber = 1;
    for (qsizetype at = headerEnd + 1; at < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', at);
        const QByteArray line = end < 0 ? bytes.mid(at) : bytes.mid(at, end - at);
        at = end < 0 ? bytes.size() : end + 1;
        ++lineNumber;
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        JournalTrade trade;
        if (document.isObject() && tradeFromJson(document.object(), trade)) {
            trades.append(trade);
            tags.append(heldCloseTagFromJson(document.object()));
            continue;
        }
        // Only the last line can be cut short by a crash; appends never leave one inside.
        if (end < 0) {
            warnTornLine(path);
            break;
        }
        // One damaged close must not keep the others from the journal.
        unreadable.numbers.append(QString::number(lineNumber));
        unreadable.bytes += line + '\n';
    }
    return HeldFile::Read;
}

// A name beside the recovery file that no earlier set-aside file has taken.
QString unusedAsidePath(const QString& path)
{
    QString target = path + QStringLiteral(".bad");
    for (int n = 1; QFile::exists(target); ++n)
        target = path + QStringLiteral(".bad.%1").arg(n);
    return target;
}

// A recovery file this build cannot read may still hold a trader's closes: it is moved
// aside, never deleted nor replayed.
void setAsideDamaged(const QString& path, const QString& why)
{
    const QString target = unusedAsidePath(path);
    noteGuiThreadWork(BlockingWork::Rename, 0, "TradeStore setAsideDamaged");
    if (QFile::rename(path, target)) {
        logFormat(LogLevel::Error, "Journal held closes file unreadable ({}) — kept as {}", why.toStdString(),
                  QDir::toNativeSeparators(target).toStdString());
    } else {
        logFormat(LogLevel::Error, "Journal held closes file unreadable ({}) — left at {}", why.toStdString(),
                  QDir::toNativeSeparators(path).toStdString());
    }
}

void logUnsaved(const QString& path, const QString& why, qsizetype pending)
{
    logFormat(LogLevel::Error, "Journal held closes could not be saved to {} — {} ({} pending)",
              QDir::toNativeSeparators(path).toStdString(), why.toStdString(), pending);
}

// The recovery file as this build writes it whole; empty when nothing is held.
QByteArray heldFileBytes(const QList<JournalTrade>& trades, const QList<TradeStore::HeldCloseTag>& tags)
{
    if (trades.isEmpty())
        return {};
    QByteArray bytes = heldHeaderLine();
    for (qsizetype i = 0; i < trades.size(); ++i)
        bytes += heldCloseLine(trades.at(i), tags.value(i));
    return bytes;
}

// Whole-file replace, so a reader finds the old or the new list, never a torn one; no
// bytes remove the file. Empty when done, else why not.
QString replaceHeldFile(const QString& path, const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            return QStringLiteral("the file could not be removed");
        return {};
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && commitSaveFile(file, "writeHeldFile"))
        return {};
    return file.errorString();
}

void writeHeldFile(const QString& path, const QList<JournalTrade>& trades,
                   const QList<TradeStore::HeldCloseTag>& tags)
{
    const QString why = replaceHeldFile(path, heldFileBytes(trades, tags));
    if (!why.isEmpty())
        logUnsaved(path, why, trades.size());
}

// The unreadable lines go to a file of their own under the recovery file's header; the
// recovery file keeps the readable closes only, so no later read meets those lines again.
void setAsideUnreadableLines(const QString& path, const UnreadableHeldLines& unreadable,
                             const QList<JournalTrade>& trades, const QList<TradeStore::HeldCloseTag>& tags)
{
    const QString target = unusedAsidePath(path);
    const QByteArray bytes = heldHeaderLine() + unreadable.bytes;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !commitSaveFile(file, "setAsideUnreadableLines")) {
        // Without that copy the lines would go with the next rewrite: the whole file is kept instead.
        setAsideDamaged(path, QStringLiteral("unreadable closes on lines %1; their copy could not be written: %2")
                                  .arg(unreadable.numbers.join(QStringLiteral(", ")), file.errorString()));
        return;
    }
    logFormat(LogLevel::Error, "Journal held closes file {}: {} close(s) unreadable (lines {}) — kept as {}; the "
                               "readable ones go on",
              QDir::toNativeSeparators(path).toStdString(), unreadable.numbers.size(),
              unreadable.numbers.join(QStringLiteral(", ")).toStdString(),
              QDir::toNativeSeparators(target).toStdString());
    writeHeldFile(path, trades, tags);
}

// A file this build wrote whole lines to: its header, and a line feed at its end.
bool isAppendableHeldFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    const QByteArray header = file.readLine();
    if (!header.endsWith('\n') || !isHeldHeader(header.chopped(1), kHeldClosesVersion))
        return false;
    char last = 0;
    return file.seek(file.size() - 1) && file.getChar(&last) && last == '\n';
}

// One line at the end, flushed to the disk before the caller goes on. Empty when done,
// else why not.
QString appendHeldLine(const QString& path, const QByteArray& line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return file.errorString();
    if (file.write(line) != line.size() || !file.flush())
        return file.errorString();
    if (!syncDescriptorToDisk(file.handle()))
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

// A close's line appended to a file this build appends to; any other file, or none, is
// replaced by `whole`, what this run holds with that close.
QString appendOrReplaceHeldFile(const QString& path, const QByteArray& line, const QByteArray& whole)
{
    return isAppendableHeldFile(path) ? appendHeldLine(path, line) : replaceHeldFile(path, whole);
}

// A close is known by what it is, never by its id: provisional ids restart at -1 every
// run. Account, symbol, side, open and close times and every fill (time, price, quantity,
// order id, source, import key) together name one round trip.
QString closeIdentity(const JournalTrade& trade)
{
    QStringList parts{trade.account, trade.symbol, QString::number(trade.direction), QString::number(trade.openMs),
                      QString::number(trade.closeMs)};
    for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
        QStringList described;
        for (const JournalFill& fill : *fills) {
            described << QStringList{QString::number(fill.unixMs), QString::number(fill.price, 'g', 17),
                                     QString::number(fill.qty), fill.orderId, fill.source, fill.importKey}
                             .join(QChar(0x1e));
        }
        // The database returns fills of one time in no fixed order.
        described.sort();
        parts << described.join(QChar(0x1d));
    }
    return parts.join(QChar(0x1f));
}

QString closeTimeText(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

void logPersisted(const JournalTrade& trade, int64_t oldId, int64_t newId)
{
    logFormat(LogLevel::Info, "Journal deferred close persisted — {} (id {} -> {})", trade.symbol.toStdString(),
              oldId, newId);
}

} // namespace

QString TradeStore::heldClosesPath()
{
    QString dbPath = JournalDb::instance().path();
    if (dbPath.isEmpty())
        dbPath = journalDbPath();
    return QFileInfo(dbPath).absolutePath() + QLatin1Char('/') + QLatin1String(kHeldClosesFileName);
}

void TradeStore::loadFromDatabase()
{
    JournalDb& db = JournalDb::instance();
    closedList_ = db.loadTrades();
    for (JournalTrade& trade : closedList_)
        refreshFeeFlags(trade);
    tagGroups_ = db.loadTagGroups();
    tags_ = db.loadTags();
    knownImportKeys_.clear();
    for (const auto& [source, key] : db.loadImportKeys())
        knownImportKeys_.insert(importDedupKey(source, key));
    replayHeldCloses();
}

int64_t TradeStore::writeClose(const JournalTrade& trade, const QString& tripKey, bool* importKeyClash)
{
    if (failCloseWrites_)
        return -1;
    // An import keeps its checkpoints and transactions to itself; the insert alone is atomic.
    if (importing_)
        return JournalDb::instance().insertTrade(trade, importKeyClash);
    return writeWithCheckpointDelete(trade, HeldCloseTag{QString(), tripKey}, importKeyClash);
}

TradeStore::HeldCloseTag TradeStore::heldTagOf(const JournalTrade& held) const
{
    // A close held by an earlier build carries no tag: its trip had no book.
    HeldCloseTag tag = heldCloseTags_.value(held.id);
    if (tag.tripKey.isEmpty())
        tag.tripKey = tripKey(held.account, held.symbol, QString());
    return tag;
}

int64_t TradeStore::writeWithCheckpointDelete(const JournalTrade& trade, const HeldCloseTag& tag,
                                              bool* importKeyClash)
{
    if (importKeyClash)
        *importKeyClash = false;
    if (failCloseWrites_)
        return -1;
    JournalDb& db = JournalDb::instance();
    if (!db.open())
        return -1;
    const bool began = db.beginTransaction();
    int64_t id = db.insertTrade(trade, importKeyClash);
    if (id > 0 && !tag.tripKey.isEmpty())
        db.deleteOpenTripOpenedAt(tag.tripKey, trade.openMs);
    // Without its mark a replay could write the close a second time; outside a
    // transaction the trade stands, and the close is known by what it is instead.
    if (id > 0 && !tag.closeKey.isEmpty() && !db.markHeldCloseStored(tag.closeKey, id) && began)
        id = -1;
    // A commit that fails has written nothing: the close is held like any other failure.
    if (began && !db.endTransaction(id > 0))
        id = -1;
    return id;
}

void TradeStore::insertClosed(const JournalTrade& trade)
{
    if (importing_) {
        closedList_.append(trade);
        return;
    }
    const auto at = std::upper_bound(closedList_.cbegin(), closedList_.cend(), trade.closeMs,
                                     [](int64_t closeMs, const JournalTrade& other) { return closeMs < other.closeMs; });
    closedList_.insert(at, trade);
}

void TradeStore::insertClosed(JournalTrade&& trade)
{
    qsizetype at = closedList_.size();
    // Trips close in time order nearly always: the search is for the few that do not.
    const bool last = closedList_.isEmpty() || closedList_.constLast().closeMs <= trade.closeMs;
    if (!importing_ && !last) {
        at = std::upper_bound(closedList_.cbegin(), closedList_.cend(), trade.closeMs,
                              [](int64_t closeMs, const JournalTrade& other) { return closeMs < other.closeMs; })
            - closedList_.cbegin();
    }
    // Moved by assignment: a JournalTrade moved by construction is copied.
    closedList_.emplace(at);
    closedList_[at] = std::move(trade);
}

void TradeStore::rememberImportKeys(const JournalTrade& trade)
{
    for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
        for (const JournalFill& fill : *fills) {
            if (fill.importKey.isEmpty())
                continue;
            const QString key = importDedupKey(fill.source, fill.importKey);
            knownImportKeys_.insert(key);
            sessionImportKeys_.remove(key);
        }
    }
}

uint64_t TradeStore::holdFailedClose(const JournalTrade& trade, const QString& tripKey)
{
    heldCloses_.append(trade);
    heldCloseTags_.insert(trade.id, HeldCloseTag{QUuid::createUuid().toString(QUuid::WithoutBraces), tripKey});
    // Told once on disk, and so is everything told after it: its close, queued already
    // when the writer refused it, waits as well.
    const uint64_t job = appendHeldClose(trade);
    heldOnTheirWay_.emplace_back(job, trade);
    for (Announcement& waiting : announcements_)
        waiting.afterHeldFile = std::max(waiting.afterHeldFile, job);
    return job;
}

bool TradeStore::holdsClose(int64_t id) const
{
    return std::any_of(heldCloses_.cbegin(), heldCloses_.cend(), [id](const JournalTrade& held) { return held.id == id; });
}

void TradeStore::announceHeld(const JournalTrade& trade)
{
    if (!retryTimer_.isActive())
        retryTimer_.start();
    logFormat(LogLevel::Warn,
              "Journal close write FAILED (DB locked/full) — {} {} net ${:.2f} held in memory (id {}); retrying "
              "every {}s ({} pending)",
              trade.symbol.toStdString(), directionText(trade), trade.netPnl, trade.id, kRetryIntervalMs / 1000,
              heldCloses_.size());
    emit journalPersistBacklogChanged(int(heldCloses_.size()));
}

JournalTrade TradeStore::currentCopyOfHeld(const JournalTrade& held) const
{
    // Notes, tags and ratings edited while the close waited belong to the write.
    for (const JournalTrade& trade : closedList_) {
        if (trade.id == held.id)
            return trade;
    }
    return held;
}

void TradeStore::logUnstorableClose(const JournalTrade& trade)
{
    logFormat(LogLevel::Error,
              "Journal close NOT written — {} {} {} net ${:.2f} (id {}, opened {}, closed {}): a fill's import key "
              "is already in the journal, so the trade would count those fills twice; it stays in this session's "
              "book only and is not retried",
              trade.account.toStdString(), trade.symbol.toStdString(), directionText(trade), trade.netPnl, trade.id,
              closeTimeText(trade.openMs).toStdString(), closeTimeText(trade.closeMs).toStdString());
}

uint64_t TradeStore::appendHeldClose(const JournalTrade& trade)
{
    // A file no longer appendable (none yet, an earlier build's, one ending in a torn line)
    // is written whole from what this run holds, which includes what it read of an earlier
    // run's file.
    return postHeldFile([path = heldClosesPath(), line = heldCloseLine(trade, heldTagOf(trade)),
                         whole = heldClosesSnapshot()] { return appendOrReplaceHeldFile(path, line, whole); });
}

uint64_t TradeStore::postHeldFile(HeldClosesWriter::Write write)
{
    if (!heldFile_) {
        heldFile_ = std::make_unique<HeldClosesWriter>([this] {
            QMetaObject::invokeMethod(this, &TradeStore::deliverHeldFileResults, Qt::QueuedConnection);
        });
    }
    return heldFile_->post(std::move(write));
}

void TradeStore::deliverHeldFileResults()
{
    if (!heldFile_)
        return;
    const std::vector<HeldClosesWriter::Landed> landed = heldFile_->takeLanded();
    if (landed.empty())
        return;
    for (const HeldClosesWriter::Landed& write : landed) {
        if (!write.failure.isEmpty())
            logUnsaved(heldClosesPath(), write.failure, heldCloses_.size());
        heldFileSettled_ = std::max(heldFileSettled_, write.job);
    }
    while (!heldJoiningBook_.empty() && heldJoiningBook_.front().first <= heldFileSettled_) {
        insertClosed(std::move(heldJoiningBook_.front().second));
        heldJoiningBook_.pop_front();
    }
    while (!heldOnTheirWay_.empty() && heldOnTheirWay_.front().first <= heldFileSettled_) {
        const JournalTrade trade = std::move(heldOnTheirWay_.front().second);
        heldOnTheirWay_.pop_front();
        announceHeld(trade);
    }
    announceSettled();
}

void TradeStore::flushHeldFile()
{
    if (!heldFile_)
        return;
    heldFile_->flush();
    deliverHeldFileResults();
}

bool TradeStore::readRecoveryFile(QList<JournalTrade>& trades, QList<HeldCloseTag>& tags)
{
    // Read as the writes posted so far left it.
    if (heldFile_)
        heldFile_->flush();
    const QString path = heldClosesPath();
    sweepWriteLeftoversOnce(path);
    QString why;
    UnreadableHeldLines unreadable;
    switch (readHeldFile(path, trades, tags, why, unreadable)) {
    case HeldFile::Missing:
        return false;
    case HeldFile::Damaged:
        // On the file's writer, before any write of it posted after.
        postHeldFile([path, why] {
            setAsideDamaged(path, why);
            return QString();
        });
        return false;
    case HeldFile::Read:
        break;
    }
    if (unreadable.numbers.isEmpty())
        return true;
    // Told once the copy is on disk, and queued: the first read runs while the store is
    // made, before anyone could listen.
    postHeldFile([this, path, unreadable, trades, tags, count = int(unreadable.numbers.size())] {
        setAsideUnreadableLines(path, unreadable, trades, tags);
        QMetaObject::invokeMethod(this, [this, count] { emit heldClosesUnreadable(count); }, Qt::QueuedConnection);
        return QString();
    });
    return true;
}

void TradeStore::retryPendingCloses()
{
    if (heldCloses_.isEmpty()) {
        retryTimer_.stop();
        return;
    }
    JournalDb& db = JournalDb::instance();
    if (!db.isOpen()) {
        // The open is tried again on a worker; its result comes back to takeLateOpen.
        startLateOpen(wallClock_ ? wallClock_() : QDateTime::currentMSecsSinceEpoch());
        return;
    }
    // The writer's transactions would keep this thread's connection waiting.
    if (writerTakesWrites() && !failCloseWrites_) {
        retryHeldClosesOnWriter();
        return;
    }

    int changed = 0;
    for (qsizetype i = heldCloses_.size() - 1; i >= 0; --i) {
        const int64_t oldId = heldCloses_.at(i).id;
        const JournalTrade trade = currentCopyOfHeld(heldCloses_.at(i));
        bool importKeyClash = false;
        const int64_t newId = writeWithCheckpointDelete(trade, heldTagOf(trade), &importKeyClash);
        if (settleRetriedClose(oldId, trade, newId, importKeyClash))
            ++changed;
        // A receiver may have changed the held list.
        i = std::min(i, heldCloses_.size());
    }
    finishRetryPass(changed);
}

void TradeStore::retryHeldClosesOnWriter()
{
    if (retryOnWriter_)
        return;
    retryOnWriter_ = true;
    struct Landing {
        bool stored = false;
        bool importKeyClash = false;
    };
    auto changed = std::make_shared<int>(0);
    for (qsizetype i = heldCloses_.size() - 1; i >= 0; --i) {
        const int64_t oldId = heldCloses_.at(i).id;
        const JournalTrade trade = currentCopyOfHeld(heldCloses_.at(i));
        const HeldCloseTag tag = heldTagOf(trade);
        JournalTrade row = trade;
        row.id = takeRowId();
        auto landing = std::make_shared<Landing>();
        runWrite({[row, tag, landing](JournalWriteStatements& statements, QString*) {
                      QString refusal;
                      landing->stored = statements.insertHeldClose(row, tag.tripKey, tag.closeKey,
                                                                   &landing->importKeyClash, &refusal);
                      // A refused close stays held for the next pass, without a line every tick.
                      return true;
                  },
                  [this, oldId, trade, newId = row.id, landing, changed, last = i == 0](bool written) {
                      // A commit that failed took the close with it.
                      const bool stored = written && landing->stored;
                      if (settleRetriedClose(oldId, trade, stored ? newId : -1,
                                             written && !stored && landing->importKeyClash))
                          ++*changed;
                      if (!last)
                          return;
                      retryOnWriter_ = false;
                      finishRetryPass(*changed);
                  }});
    }
}

bool TradeStore::settleRetriedClose(int64_t oldId, const JournalTrade& trade, int64_t newId, bool importKeyClash)
{
    if (newId <= 0 && !importKeyClash)
        return false;
    const auto held = std::find_if(heldCloses_.cbegin(), heldCloses_.cend(),
                                   [oldId](const JournalTrade& other) { return other.id == oldId; });
    if (held == heldCloses_.cend())
        return false;
    heldCloses_.erase(held);
    heldCloseTags_.remove(oldId);
    if (newId <= 0) {
        // Retrying forever would never store it.
        logUnstorableClose(trade);
        return true;
    }
    // Stored before its append landed: the book takes it under its row id, not once more later.
    const auto joining = std::find_if(heldJoiningBook_.cbegin(), heldJoiningBook_.cend(),
                                      [oldId](const auto& waiting) { return waiting.second.id == oldId; });
    if (joining != heldJoiningBook_.cend())
        heldJoiningBook_.erase(joining);
    const auto inBook = std::find_if(closedList_.begin(), closedList_.end(),
                                     [oldId](const JournalTrade& other) { return other.id == oldId; });
    if (inBook != closedList_.end()) {
        inBook->id = newId;
    } else {
        // Written from the held copy: the book shows what the database now holds.
        JournalTrade stored = trade;
        stored.id = newId;
        insertClosed(stored);
    }
    rememberImportKeys(trade);
    if (lastClosedId_ == oldId)
        lastClosedId_ = newId;
    logPersisted(trade, oldId, newId);
    emit tradeIdChanged(oldId, newId);
    emit tradeUpdated(newId);
    return true;
}

void TradeStore::finishRetryPass(int changed)
{
    if (changed > 0) {
        emit journalPersistBacklogChanged(int(heldCloses_.size()));
        // The recovery file shrinks to what is still held.
        saveHeldCloses();
    }
    if (heldCloses_.isEmpty())
        retryTimer_.stop();
}

struct TradeStore::LateOpen {
    int64_t nowMs = 0;
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<JournalDb::RetriedOpen> result;
};

void TradeStore::startLateOpen(int64_t nowMs)
{
    JournalDb& db = JournalDb::instance();
    if (lateOpen_ || !db.retryDue(nowMs))
        return;
    QStringList closeKeys;
    earlierHeldCloses();
    for (const HeldCloseTag& tag : std::as_const(earlierHeldTags_)) {
        if (!tag.closeKey.isEmpty())
            closeKeys.append(tag.closeKey);
    }
    auto job = std::make_shared<LateOpen>();
    job->nowMs = nowMs;
    lateOpen_ = job;
    QThreadPool::globalInstance()->start(
        [this, job, path = db.path(), closeKeys, lastFailure = db.lastFailure()] {
            JournalDb::RetriedOpen retried = JournalDb::openForRetry(path, closeKeys, lastFailure);
            {
                const std::lock_guard lock(job->mutex);
                job->result = std::move(retried);
            }
            job->ready.notify_all();
            QMetaObject::invokeMethod(this, [this, job] { takeLateOpen(job); }, Qt::QueuedConnection);
        });
}

void TradeStore::takeLateOpen(const std::shared_ptr<LateOpen>& job)
{
    if (lateOpen_ != job)
        return;
    lateOpen_.reset();
    JournalDb::RetriedOpen retried;
    {
        const std::lock_guard lock(job->mutex);
        retried = std::move(*job->result);
    }
    const QSet<QString> storedCloseKeys = retried.storedCloseKeys;
    if (!JournalDb::instance().adoptRetried(std::move(retried), job->nowMs))
        return;
    adoptLateOpen(storedCloseKeys);
    retryPendingCloses();
}

void TradeStore::settleLateOpen()
{
    const std::shared_ptr<LateOpen> job = lateOpen_;
    if (!job)
        return;
    {
        std::unique_lock lock(job->mutex);
        job->ready.wait(lock, [&job] { return job->result.has_value(); });
    }
    takeLateOpen(job);
}

void TradeStore::adoptLateOpen(const QSet<QString>& storedCloseKeys)
{
    JournalDb& db = JournalDb::instance();
    const qsizetype before = closedList_.size();
    QSet<int64_t> inBook;
    for (const JournalTrade& trade : std::as_const(closedList_))
        inBook.insert(trade.id);
    QList<JournalTrade> merged = db.loadTrades();
    merged.removeIf([&inBook](const JournalTrade& trade) { return inBook.contains(trade.id); });
    for (JournalTrade& trade : merged)
        refreshFeeFlags(trade);
    merged.append(closedList_);
    std::stable_sort(merged.begin(), merged.end(),
                     [](const JournalTrade& a, const JournalTrade& b) { return a.closeMs < b.closeMs; });
    closedList_ = std::move(merged);

    QList<JournalTag> storedTags = db.loadTags();
    if (!storedTags.isEmpty()) {
        tags_ = std::move(storedTags);
        tagGroups_ = db.loadTagGroups();
        emit tagsChanged();
    }
    for (const auto& [source, key] : db.loadImportKeys())
        knownImportKeys_.insert(importDedupKey(source, key));

    // The writer first: what the recovery file holds waits for its retry pass.
    startWriter();
    replayHeldCloses(&storedCloseKeys);
    if (closedList_.size() != before)
        emit storeReset();
}

const QList<JournalTrade>& TradeStore::earlierHeldCloses()
{
    if (!earlierHeldRead_) {
        earlierHeldRead_ = true;
        readRecoveryFile(earlierHeld_, earlierHeldTags_);
    }
    return earlierHeld_;
}

void TradeStore::replayHeldCloses(const QSet<QString>* storedCloseKeys)
{
    QList<JournalTrade> trades;
    QList<HeldCloseTag> tags;
    if (earlierHeldRead_) {
        // Already read while the database was closed; the file may hold this run's closes too.
        trades = std::exchange(earlierHeld_, {});
        tags = std::exchange(earlierHeldTags_, {});
    } else if (!readRecoveryFile(trades, tags)) {
        return;
    }
    earlierHeldRead_ = true;

    // A crash between a close's commit and the file's rewrite, or a rewrite that failed,
    // leaves it in both. A close with its own key is skipped when its mark is stored; one
    // an earlier build held is known by what it is, once per stored copy.
    QHash<QString, int> stored;
    for (const JournalTrade& trade : std::as_const(closedList_)) {
        if (trade.id > 0)
            ++stored[closeIdentity(trade)];
    }

    JournalDb& db = JournalDb::instance();
    for (qsizetype index = 0; index < trades.size(); ++index) {
        JournalTrade trade = trades.at(index);
        HeldCloseTag tag = tags.value(index);
        const int64_t oldId = trade.id;
        const bool keyed = !tag.closeKey.isEmpty();
        bool alreadyStored =
            keyed && (storedCloseKeys ? storedCloseKeys->contains(tag.closeKey) : db.heldCloseStored(tag.closeKey));
        if (!keyed) {
            if (int& count = stored[closeIdentity(trade)]; count > 0) {
                --count;
                alreadyStored = true;
            }
        }
        if (alreadyStored) {
            logFormat(LogLevel::Info, "Journal held close already stored — {} {} closed {} (skipped)",
                      trade.symbol.toStdString(), directionText(trade), closeTimeText(trade.closeMs).toStdString());
            continue;
        }
        if (!keyed)
            tag.closeKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (tag.tripKey.isEmpty())
            tag.tripKey = tripKey(trade.account, trade.symbol, QString());
        if (storedCloseKeys) {
            holdForRetry(trade, tag);
            continue;
        }
        bool importKeyClash = false;
        const int64_t newId = writeWithCheckpointDelete(trade, tag, &importKeyClash);
        if (newId > 0) {
            trade.id = newId;
            insertClosed(trade);
            rememberImportKeys(trade);
            logPersisted(trade, oldId, newId);
            continue;
        }
        if (importKeyClash) {
            logFormat(LogLevel::Warn,
                      "Journal held close skipped — {} {} {} closed {}: its fills are already in the journal "
                      "(import key stored)",
                      trade.account.toStdString(), trade.symbol.toStdString(), directionText(trade),
                      closeTimeText(trade.closeMs).toStdString());
            continue;
        }
        // Still refused: held again under an id of this run; the file keeps it below.
        announceHeld(holdForRetry(trade, tag));
    }
    // Shrinks to what is still held; until this lands the old file replays harmlessly.
    saveHeldCloses();
}

const JournalTrade& TradeStore::holdForRetry(JournalTrade trade, const HeldCloseTag& tag)
{
    trade.id = nextProvisionalId_--;
    insertClosed(trade);
    for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
        for (const JournalFill& fill : *fills) {
            if (!fill.importKey.isEmpty())
                sessionImportKeys_.insert(importDedupKey(fill.source, fill.importKey));
        }
    }
    heldCloses_.append(trade);
    heldCloseTags_.insert(trade.id, tag);
    return heldCloses_.constLast();
}

QByteArray TradeStore::heldClosesSnapshot()
{
    QList<JournalTrade> trades;
    QList<HeldCloseTag> tags;
    if (!JournalDb::instance().isOpen()) {
        // Never replayed in this run: what an earlier run left must survive with ours.
        trades = earlierHeldCloses();
        tags = earlierHeldTags_;
        while (tags.size() < trades.size())
            tags.append(HeldCloseTag{});
    }
    for (const JournalTrade& held : std::as_const(heldCloses_)) {
        trades.append(currentCopyOfHeld(held));
        tags.append(heldTagOf(held));
    }
    return heldFileBytes(trades, tags);
}

void TradeStore::saveHeldCloses()
{
    // With the database closed an earlier run's file stays as it is until this run holds one.
    if (!JournalDb::instance().isOpen() && heldCloses_.isEmpty())
        return;
    postHeldFile([path = heldClosesPath(), whole = heldClosesSnapshot()] { return replaceHeldFile(path, whole); });
}

void TradeStore::quitFlush()
{
    // An import under way is booked whole first: its trips must not be checkpointed half way.
    finishImportsNow();
    // The undo window ends with the run: a delete left waiting would come back at the next start.
    commitPendingDelete();
    for (const OpenTrip& trip : std::as_const(openTrips_))
        checkpoint(trip);
    flushWrites();
    // A closed database is not tried again now: the recovery file keeps what is held.
    if (JournalDb::instance().isOpen())
        retryPendingCloses();
    saveHeldCloses();
    flushWrites();
    // The writer stays for what the rest of the quit books, off this thread as ever; it
    // ends as the program exits.
}

void TradeStore::stopWriter()
{
    // Whatever else ends, what the recovery file was handed reaches it.
    if (heldFile_)
        heldFile_->flush();
    if (!writer_)
        return;
    flushWrites();
    JournalDb::instance().setBeforeUse({});
    writer_.reset();
    // Its destructor committed what was left: nothing waits any more.
    announceSettled();
}

void TradeStore::endWriter()
{
    writerEnded_ = true;
    stopWriter();
}

void TradeStore::startWriter()
{
    JournalDb& db = JournalDb::instance();
    if (writer_ || writerEnded_ || !db.isOpen())
        return;
    nextRowId_ = std::max(nextRowId_, db.nextTradeId());
    writerSettled_ = 0;
    writer_ = std::make_unique<TradeStoreWriter>(db.path(), [this] {
        QMetaObject::invokeMethod(this, &TradeStore::deliverWriterResults, Qt::QueuedConnection);
    });
    db.setBeforeUse([this] { flushDatabaseWrites(); });
    // What the application object's end books (its windows closing) still goes to the
    // writer: it is flushed as the application goes and ends, committing the rest, as the
    // program exits, before Qt's connection table goes.
    static bool stopsWithTheProgram = false;
    if (!std::exchange(stopsWithTheProgram, true)) {
        qAddPostRoutine([] { TradeStore::instance().flushWrites(); });
        std::atexit([] { TradeStore::instance().endWriter(); });
    }
}

void TradeStore::runWrite(TradeStoreWriter::Task&& task)
{
    if (writerTakesWrites()) {
        writer_->post(std::move(task));
        return;
    }
    QString failure;
    const bool written = JournalDb::instance().runWrite(task.write, &failure);
    if (!written)
        logFormat(LogLevel::Warn, "{}", failure.toStdString());
    if (task.landed)
        task.landed(written);
}

bool TradeStore::writerTakesWrites()
{
    // A stopped writer's place is taken by a fresh one: this thread's connection only reads.
    startWriter();
    return writer_ && !importing_ && JournalDb::instance().openTransactions() == 0;
}

int64_t TradeStore::takeRowId()
{
    // A trade stored here meanwhile (an import, a retry, an undo) took its id from the table.
    nextRowId_ = std::max(nextRowId_, JournalDb::instance().highestInsertedTradeId() + 1);
    return nextRowId_++;
}

void TradeStore::flushWrites()
{
    flushDatabaseWrites();
    // The closes the writer refused are held in the recovery file; their appends land last.
    flushHeldFile();
}

void TradeStore::flushDatabaseWrites()
{
    if (!writer_)
        return;
    writer_->flush();
    deliverWriterResults();
}

void TradeStore::deliverWriterResults()
{
    // A receiver of what is delivered may ask for a flush; the loop below delivers its results.
    // An import keeps the book's closes to itself until its slice is booked; the delivery
    // each burst queued comes after it.
    if (!writer_ || deliveringResults_ || importing_)
        return;
    deliveringResults_ = true;
    for (TradeStoreWriter::Results results = writer_->takeResults(); !results.empty();
         results = writer_ ? writer_->takeResults() : TradeStoreWriter::Results{}) {
        for (const QString& failure : std::as_const(results.failures))
            logFormat(LogLevel::Warn, "{}", failure.toStdString());
        for (TradeStoreWriter::CloseResult& close : results.closes)
            applyCloseResult(close);
        markUnsavedCheckpoints(results.refusedCheckpoints);
        for (TradeStoreWriter::TagResult& tag : results.tags)
            applyTagResult(tag);
        for (const TradeStoreWriter::TagsWriteAllResult& tags : results.tagsWrites)
            applyTagsWriteAllResult(tags);
        for (TradeStoreWriter::TaskResult& task : results.tasks) {
            if (!task.written)
                logFormat(LogLevel::Warn, "{}", task.failure.toStdString());
            if (task.landed)
                task.landed(task.written);
        }
        writerSettled_ = std::max(writerSettled_, results.settledJobs);
        announceSettled();
    }
    deliveringResults_ = false;
}

JournalTrade* TradeStore::closedTradeAt(int64_t id, int64_t closeMs)
{
    auto it = std::lower_bound(closedList_.begin(), closedList_.end(), closeMs,
                               [](const JournalTrade& trade, int64_t ms) { return trade.closeMs < ms; });
    for (; it != closedList_.end() && it->closeMs == closeMs; ++it) {
        if (it->id == id)
            return &*it;
    }
    return nullptr;
}

void TradeStore::applyCloseResult(TradeStoreWriter::CloseResult& result)
{
    const auto landing = std::find_if(landing_.begin(), landing_.end(),
                                      [id = result.id](const JournalTrade& trade) { return trade.id == id; });
    if (landing != landing_.end()) {
        landCloseInBook(*landing, result);
        landing_.erase(landing);
        return;
    }
    // An import's close, in the book since it was booked.
    if (result.stored) {
        // A trade deleted while its close was on its way keeps its fills' keys forgotten.
        if (result.trade && closedTradeAt(result.trade->id, result.trade->closeMs))
            rememberImportKeys(*result.trade);
        return;
    }
    const JournalTrade& written = *result.trade;
    logFormat(LogLevel::Warn, "{}", result.failure.toStdString());
    // Refused: the close is what a refused write on this thread makes it, under a
    // provisional id; edits made meanwhile go with it.
    const int64_t rowId = written.id;
    const int64_t provisionalId = nextProvisionalId_--;
    JournalTrade held = written;
    if (JournalTrade* inBook = closedTradeAt(rowId, written.closeMs)) {
        inBook->id = provisionalId;
        held = *inBook;
    }
    held.id = provisionalId;
    if (lastClosedId_ == rowId)
        lastClosedId_ = provisionalId;
    // Deleted while its close was on its way: no row to delete, and an undo brings back the held close.
    if (undoArmed_ && undoSlot_.id == rowId) {
        undoSlot_.id = provisionalId;
        if (pendingDeleteId_ == rowId) {
            pendingDeleteId_ = 0;
            undoTimer_.stop();
        }
    }
    // Its close is told after this, under the id it is held under.
    refusedRowIds_.insert(rowId, provisionalId);
    holdFailedClose(held, result.tripKey);
}

void TradeStore::landCloseInBook(JournalTrade& trade, const TradeStoreWriter::CloseResult& result)
{
    if (!result.stored) {
        logFormat(LogLevel::Warn, "{}", result.failure.toStdString());
        // Held under a provisional id, as a refused write on this thread holds it; its close
        // is told after this under that id. One whose fills the journal holds already is
        // held too: its retry tells whether they still are.
        const int64_t provisionalId = nextProvisionalId_--;
        refusedRowIds_.insert(trade.id, provisionalId);
        trade.id = provisionalId;
        // In the book once the recovery file holds it, as it is told.
        const uint64_t job = holdFailedClose(trade, result.tripKey);
        heldJoiningBook_.emplace_back(job, JournalTrade());
        heldJoiningBook_.back().second = std::move(trade);
        return;
    }
    rememberImportKeys(trade);
    // Moved by assignment, which takes the lists and texts without copying them.
    JournalTrade landed;
    landed = std::move(trade);
    insertClosed(std::move(landed));
}

} // namespace veltrane
