/*
 * Turns backend chart replies into stored history, a throttled disk copy and a per-key memory of
 * older bars. preScreen stops a body on cheap byte checks or hands it to ingest, which trims it,
 * puts remembered bars in front, stores the result and then writes the trimmed form to disk.
 * ingestPage is what first creates a key's older bars; from then on ingest adds the bars it trims
 * off. seedFromCache fills a still empty store from the disk copy. The slots share plain unlocked
 * containers, so they must all run on one thread.
 */
#include "marketdata/ChartIngestWorker.h"

#include "marketdata/ChartHistoryReply.h"
#include "marketdata/SnapshotStore.h"
#include "services/Logger.h"
#include "services/SaveFileCommit.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <map>
#include <optional>

namespace veltrane {

namespace {

const QLatin1StringView kVolumeTimeframe("tpo");

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

using BarsByTime = std::map<int64_t, QJsonObject>;

// The map is ordered by time, so its first entry is the oldest bar.
void dropOldestBeyond(BarsByTime& bars, size_t limit)
{
    while (bars.size() > limit)
        bars.erase(bars.begin());
}

QJsonArray toArray(const BarsByTime& bars)
{
    QJsonArray array;
    for (const auto& [time, bar] : bars)
        array.append(bar);
    return array;
}

// Sorts the bars by time and leaves one per time, the later entry winning. Bars without a readable
// time all land on key 0.
BarsByTime byTime(const QJsonArray& bars)
{
    BarsByTime map;
    for (const QJsonValue& value : bars) {
        const QJsonObject bar = value.toObject();
        map.insert_or_assign(chartBarTime(bar), bar);
    }
    return map;
}

std::string threadName()
{
    return QThread::currentThread()->objectName().toStdString();
}

} // namespace

QString chartCacheFolder()
{
    static const QString folder = [] {
        const QString path =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1StringView("/chart_cache");
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

QString chartHistoryKey(const QString& symbol, const QString& tf)
{
    return symbol.toUpper() + u'|' + tf;
}

QString chartCacheFileName(const QString& symbol, const QString& tf)
{
    QString stem = symbol.toUpper() + u'_' + tf;
    // Replacing other characters also keeps a "/" in a symbol from naming a subfolder: "es=f" with
    // "1m" gives "ES_F_1m.json".
    for (QChar& c : stem) {
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'_' || c == u'-';
        if (!kept)
            c = u'_';
    }
    return chartCacheFolder() + u'/' + stem + QLatin1StringView(".json");
}

ChartIngestWorker::ChartIngestWorker(QObject* parent)
    : QObject(parent)
    , nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

void ChartIngestWorker::setClock(std::function<int64_t()> nowMs)
{
    nowMs_ = std::move(nowMs);
}

// Each path that stops here emits one outcome and leaves the store, the disk copy and lastBodies_
// as they were. The delayed check comes first, so a delayed body that also lacks the bar mode is
// reported as DelayedOnLive.
void ChartIngestWorker::preScreen(const QString& symbol, const QString& tf, const QByteArray& body,
                                  const QString& expectBarMode, bool expectLive)
{
    if (expectLive && replyMarkedDelayed(body)) {
        emit screened(symbol, tf, DelayedOnLive);
        return;
    }
    if (!expectBarMode.isEmpty() && !replyCarriesBarMode(body, expectBarMode)) {
        emit screened(symbol, tf, BarModeMissing);
        return;
    }
    if (body == SnapshotStore::instance().historyJson(symbol, tf)) {
        emit screened(symbol, tf, Unchanged);
        return;
    }
    const QString key = chartHistoryKey(symbol, tf);
    const auto last = lastBodies_.constFind(key);
    // The stored history is usually a trimmed or stitched rewrite of the reply, so comparing with
    // it misses most repeats. The raw body kept per key catches those.
    if (!body.isEmpty() && last != lastBodies_.constEnd() && last.value() == body) {
        emit screened(symbol, tf, Unchanged);
        return;
    }
    // A new key at the limit empties the whole table. The other keys then lose only a shortcut:
    // their next body is ingested in full once. The iterator `last` must not be used after this
    // point.
    if (last == lastBodies_.constEnd() && lastBodies_.size() >= kMaxLastBodies)
        lastBodies_.clear();
    // Recorded before ingest, because ingest removes the entry again when the store refuses the
    // body. In the opposite order a refused body would stay recorded and its next arrival would be
    // screened as Unchanged.
    lastBodies_.insert(key, body);
    ingest(symbol, tf, body);
}

void ChartIngestWorker::ingest(const QString& symbol, const QString& tf, const QByteArray& body)
{
    QElapsedTimer timer;
    timer.start();
    const QString key = chartHistoryKey(symbol, tf);
    // This one timeframe skips trimming and stitching; its body goes to the store and to disk byte
    // for byte.
    const Prepared prepared = tf == kVolumeTimeframe ? Prepared{body, body} : prepareBody(key, body);
    const bool ok = SnapshotStore::instance().ingestHistory(symbol, tf, prepared.toStore);
    if (ok)
        writeDiskCache(key, symbol, tf, prepared.diskCopy);
    else
        lastBodies_.remove(key);
    logFormat(LogLevel::Info, "chart ingest [{}]: {}|{} {} bytes in {}ms off-thread ({})", ok ? "ok" : "FAIL",
              symbol.toStdString(), tf.toStdString(), body.size(), timer.elapsed(), threadName());
    emit done(symbol, tf, ok);
}

ChartIngestWorker::Prepared ChartIngestWorker::prepareBody(const QString& key, const QByteArray& body)
{
    std::optional<QJsonObject> reply = parseReplyObject(body);
    // A body that does not parse is passed on untouched, which leaves the verdict to the store.
    if (!reply)
        return {body, body};
    const QJsonArray bars = reply->value(kReplyOhlc).toArray();
    // Bars come oldest first, so the surplus is cut from the front: with 1600 bars, indexes 0 to
    // 99 go to `cut` and the newest 1500 to `kept`.
    const qsizetype cutCount = bars.size() > kMaxStoredBars ? bars.size() - kMaxStoredBars : 0;
    QJsonArray cut;
    QJsonArray kept;
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const QJsonObject bar = reducedBar(bars.at(i).toObject());
        (i < cutCount ? cut : kept).append(bar);
    }
    // Cut bars are remembered only for a key that ingestPage has already given older bars;
    // otherwise they are dropped. This also keeps the keys of olderBars_ matched with olderOrder_,
    // since no new key is added here.
    if (!cut.isEmpty() && olderBars_.contains(key))
        rememberCutBars(key, cut);
    reply->insert(kReplyOhlc, kept);
    const QByteArray trimmed = compact(*reply);
    const QJsonArray withOlder = stitched(key, kept);
    // Equal sizes mean nothing was put in front, so one serialized form serves both uses.
    // Otherwise only the store gets the longer array, and the disk copy stays within
    // kMaxStoredBars.
    if (withOlder.size() == kept.size())
        return {trimmed, trimmed};
    reply->insert(kReplyOhlc, withOlder);
    return {compact(*reply), trimmed};
}

void ChartIngestWorker::rememberCutBars(const QString& key, const QJsonArray& cut)
{
    BarsByTime merged = byTime(olderBars_.value(key));
    for (const QJsonValue& value : cut) {
        const QJsonObject bar = value.toObject();
        const int64_t time = chartBarTime(bar);
        if (time > 0)
            merged.insert_or_assign(time, bar);
    }
    dropOldestBeyond(merged, kMaxOlderBars);
    olderBars_.insert(key, toArray(merged));
}

// Remembered bars older than the first bar go in front; the array itself is kept whole.
QJsonArray ChartIngestWorker::stitched(const QString& key, const QJsonArray& bars) const
{
    const QJsonArray memory = olderBars_.value(key);
    if (memory.isEmpty() || bars.isEmpty())
        return bars;
    // Strictly older, so the joint holds no duplicate: memory at 100, 160 and 220 before bars
    // starting at 220 adds just 100 and 160.
    const int64_t firstTime = chartBarTime(bars.first().toObject());
    QJsonArray result;
    for (const QJsonValue& value : memory) {
        if (chartBarTime(value.toObject()) < firstTime)
            result.append(value);
    }
    if (result.isEmpty())
        return bars;
    for (const QJsonValue& value : bars)
        result.append(value);
    return result;
}

// Timed before the write, so a failing disk is retried only once a minute. QSaveFile,
// so a short write never replaces a good cache file.
void ChartIngestWorker::writeDiskCache(const QString& key, const QString& symbol, const QString& tf,
                                       const QByteArray& bytes)
{
    const int64_t now = nowMs_();
    const auto last = lastDiskWrites_.constFind(key);
    // After a write at 0 ms, one at 59,999 ms is skipped and one at 60,000 ms goes through.
    // Skipped bytes are not queued; a later ingest writes its own.
    if (last != lastDiskWrites_.constEnd() && now - last.value() < kDiskWriteIntervalMs)
        return;
    lastDiskWrites_.insert(key, now);
    const QString path = chartCacheFileName(symbol, tf);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !commitSaveFile(file, "ChartIngestWorker::writeDiskCache"))
        logFormat(LogLevel::Error, "chart cache: could not write {}: {}", path.toStdString(),
                  file.errorString().toStdString());
}

void ChartIngestWorker::seedFromCache(const QString& symbol, const QString& tf)
{
    SnapshotStore& store = SnapshotStore::instance();
    // History already in the store may be newer than the disk copy, so it is never overwritten
    // from here.
    if (!store.historyJson(symbol, tf).isEmpty())
        return;
    QFile file(chartCacheFileName(symbol, tf));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return;
    QElapsedTimer timer;
    timer.start();
    if (!store.ingestHistory(symbol, tf, bytes))
        return;
    logFormat(LogLevel::Info, "chart instant-on: seeded {}|{} from disk cache ({} bytes, {}ms) - refresh in flight",
              symbol.toStdString(), tf.toStdString(), bytes.size(), timer.elapsed());
    emit seeded(symbol, tf);
}

void ChartIngestWorker::ingestPage(const QString& symbol, const QString& tf, const QByteArray& body,
                                   qint64 beforeSec)
{
    const QString key = chartHistoryKey(symbol, tf);
    const qsizetype sizeBefore = olderBars_.value(key).size();
    int added = 0;
    if (const std::optional<QJsonObject> page = parseReplyObject(body)) {
        BarsByTime merged;
        for (const QJsonValue& value : page->value(kReplyOhlc).toArray()) {
            const QJsonObject bar = value.toObject();
            const int64_t time = chartBarTime(bar);
            // Drops bars without a usable time and those at or after the requested boundary.
            if (time > 0 && time < beforeSec)
                merged.insert_or_assign(time, reducedBar(bar));
        }
        // Remembered bars are inserted after the page's, so they win where both have the same
        // time.
        for (auto&& [time, bar] : byTime(olderBars_.value(key)))
            merged.insert_or_assign(time, bar);
        dropOldestBeyond(merged, kMaxOlderBars);
        // An empty entry must not remain, because prepareBody takes the key's presence as a sign
        // that older bars are being kept.
        if (merged.empty()) {
            olderBars_.remove(key);
            olderOrder_.removeAll(key);
        } else {
            olderBars_.insert(key, toArray(merged));
            touchOlderKey(key);
        }
        // Counts growth after the cap, not the page's length: 4400 remembered bars plus 200 older
        // ones are cut to 4500, which gives 100.
        added = static_cast<int>(std::max<qsizetype>(0, olderBars_.value(key).size() - sizeBefore));
    }
    // The stored reply is reused so that its other members survive; only the bar array is
    // replaced. A page that adds nothing or does not parse leaves the store alone, yet pageDone
    // still goes out with 0.
    if (added > 0) {
        SnapshotStore& store = SnapshotStore::instance();
        if (std::optional<QJsonObject> stored = parseReplyObject(store.historyJson(symbol, tf))) {
            stored->insert(kReplyOhlc, stitched(key, stored->value(kReplyOhlc).toArray()));
            store.ingestHistory(symbol, tf, compact(*stored));
        }
    }
    logFormat(LogLevel::Info, "chart page: {}|{} +{} older bars (prefix now {})", symbol.toStdString(),
              tf.toStdString(), added, olderBars_.value(key).size());
    emit pageDone(symbol, tf, added);
}

// Keeps olderOrder_ from least to most recently paged. A seventh key evicts the front one together
// with its bars; plain ingests do not count as use.
void ChartIngestWorker::touchOlderKey(const QString& key)
{
    olderOrder_.removeAll(key);
    olderOrder_.append(key);
    while (olderOrder_.size() > kMaxOlderKeys)
        olderBars_.remove(olderOrder_.takeFirst());
}

} // namespace veltrane
