// Shared set-up of the chart history tests: a private application-data folder, an
// open logger (so log lines reach the ring) and /api/chart body builders.
#pragma once

#include "CoreApp.h"

#include "marketdata/ChartIngestWorker.h"
#include "marketdata/SnapshotStore.h"
#include "services/LogRing.h"
#include "services/Logger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>

namespace veltrane::test {

// The home folder is set once per process: the cache folder is fixed by its first use.
// The log is opened on every call, since a test before may have shut it.
inline void chartTestEnvironment()
{
    coreApp();
    static QTemporaryDir home;
    static const bool ready = [] {
        qputenv("HOME", home.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        return true;
    }();
    (void)ready;
    initLogging();
}

struct BarSpec {
    int count = 0;
    int64_t firstTime = 1'700'000'000;
    int64_t step = 300;
    bool withOrderFlow = false; // "buy_volume" on every bar, as volume replies carry
};

inline QJsonArray chartBars(const BarSpec& spec)
{
    QJsonArray bars;
    for (int i = 0; i < spec.count; ++i) {
        const double price = 5000.0 + i * 0.25;
        QJsonObject bar{{"time", qint64(spec.firstTime + i * spec.step)},
                        {"open", price},
                        {"high", price + 1},
                        {"low", price - 1},
                        {"close", price + 0.5},
                        {"volume", 100 + i}};
        if (spec.withOrderFlow)
            bar.insert("buy_volume", 40 + i);
        bars.append(bar);
    }
    return bars;
}

inline QByteArray chartBody(const BarSpec& spec, QJsonObject top = {})
{
    top.insert("ohlc", chartBars(spec));
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

inline QJsonArray storedBars(const QString& symbol, const QString& tf)
{
    return QJsonDocument::fromJson(SnapshotStore::instance().historyJson(symbol, tf)).object().value("ohlc").toArray();
}

inline QByteArray readCacheFile(const QString& symbol, const QString& tf)
{
    QFile file(chartCacheFileName(symbol, tf));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void removeCacheFile(const QString& symbol, const QString& tf)
{
    QFile::remove(chartCacheFileName(symbol, tf));
}

inline bool logRingContains(const std::string& text)
{
    return renderLogRing().text.find(text) != std::string::npos;
}

} // namespace veltrane::test
