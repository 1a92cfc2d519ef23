// The heavy half of chart history loading, on the fetcher's "chart-ingest" thread:
// screens reply bodies, trims them to the newest 1500 bars, stitches remembered
// older bars in front, stores them in SnapshotStore and keeps a disk copy per key
// so the next start shows a chart at once.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace veltrane {

// <app data>/chart_cache, fixed for the process once computed; created on first use.
QString chartCacheFolder();
// Symbol upper-cased, "_", timeframe; characters outside [A-Za-z0-9_-] become "_".
QString chartCacheFileName(const QString& symbol, const QString& tf);
// Symbol upper-cased, "|", timeframe: the key of a chart's kept bars and of its request.
QString chartHistoryKey(const QString& symbol, const QString& tf);

class ChartIngestWorker : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxStoredBars = 1500;
    static constexpr int kMaxOlderBars = 4500;
    static constexpr int kMaxOlderKeys = 6;
    static constexpr int kMaxLastBodies = 12;
    static constexpr int64_t kDiskWriteIntervalMs = 60000;

    enum ScreenOutcome : int { Unchanged = 0, DelayedOnLive = 1, BarModeMissing = 2 };

    explicit ChartIngestWorker(QObject* parent = nullptr);

    // The disk-write throttle reads this clock (ms since the epoch).
    void setClock(std::function<int64_t()> nowMs);

public slots:
    void ingest(const QString& symbol, const QString& tf, const QByteArray& body);
    void preScreen(const QString& symbol, const QString& tf, const QByteArray& body, const QString& expectBarMode,
                   bool expectLive);
    void seedFromCache(const QString& symbol, const QString& tf);
    void ingestPage(const QString& symbol, const QString& tf, const QByteArray& body, qint64 beforeSec);

signals:
    void done(const QString& symbol, const QString& tf, bool ok);
    void pageDone(const QString& symbol, const QString& tf, int added);
    void seeded(const QString& symbol, const QString& tf);
    void screened(const QString& symbol, const QString& tf, int outcome);

private:
    struct Prepared {
        QByteArray toStore;
        QByteArray diskCopy;
    };

    Prepared prepareBody(const QString& key, const QByteArray& body);
    void rememberCutBars(const QString& key, const QJsonArray& cut);
    QJsonArray stitched(const QString& key, const QJsonArray& bars) const;
    void writeDiskCache(const QString& key, const QString& symbol, const QString& tf, const QByteArray& bytes);
    void touchOlderKey(const QString& key);

    std::function<int64_t()> nowMs_;
    QHash<QString, QByteArray> lastBodies_;
    QHash<QString, int64_t> lastDiskWrites_;
    QHash<QString, QJsonArray> olderBars_;
    QStringList olderOrder_;
};

} // namespace veltrane
