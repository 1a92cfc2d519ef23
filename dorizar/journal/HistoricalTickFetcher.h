// Fetches one window of a symbol's recorded ticks from the backend. Answers arrive as
// signals on the owner's thread; a reply in flight can be aborted.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

namespace veltrane {

struct HistoricalTick {
    int64_t timeMs = 0;
    double price = 0;
    double size = 0;
    bool isBuy = false;
};

class HistoricalTickFetcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HistoricalTickFetcher() override = default;

    virtual void fetchWindow(const QString& symbol, qint64 fromMs, qint64 toMs) = 0;
    // Drops the reply in flight; no signal follows for it.
    virtual void abort() = 0;

signals:
    void windowReady(const QString& symbol, qint64 fromMs, qint64 toMs, const QList<veltrane::HistoricalTick>& ticks,
                     bool truncated, bool clamped);
    void windowFailed(const QString& symbol, qint64 fromMs, qint64 toMs, int httpStatus, const QString& reason);
};

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::HistoricalTick)
