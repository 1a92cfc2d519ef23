// Process-wide cache of the latest JSON documents shared by several windows: chart
// history per symbol and timeframe, options chains and tapes per symbol, and one
// latest body each for alerts, scanner rows, positions, orders and the account.
// Bodies are kept as received; each ingest parses only to validate. Any thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <cstdint>

namespace veltrane {

struct HistoryKey {
    QString symbol;    // upper case
    QString timeframe; // as passed, case-sensitive

    friend bool operator==(const HistoryKey&, const HistoryKey&) = default;
};

size_t qHash(const HistoryKey& key, size_t seed = 0) noexcept;

// History bodies carry bar times in seconds or milliseconds: 1 to 999,999,999,999 are
// seconds and come back multiplied by 1000; anything else is returned as it is.
int64_t normalizedBarTimeMs(int64_t time);

struct HistoryMeta {
    QString symbol;
    QString timeframe;
    int32_t barCount = 0;
    int64_t lastTimeMs = 0;
    double lastOpen = 0;
    double lastHigh = 0;
    double lastLow = 0;
    double lastClose = 0;
    double lastVolume = 0;
    bool delayed = false;
    int32_t delaySeconds = 0;
    bool staleSource = false;
};

class SnapshotStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kHistoryCapacity = 48;
    static constexpr int kChainCapacity = 16;
    static constexpr int kTapeCapacity = 16;

    // What the chart reads of a stored history: the feed's delayed flag seen the other
    // way round, the newest bar time and the source's stale flag.
    struct HistoryStatus {
        bool live = false;
        int32_t lastUpdateSec = 0;
        bool stale = false;
    };

    static SnapshotStore& instance();

    bool ingestHistory(const QString& symbol, const QString& timeframe, const QByteArray& body);
    QByteArray historyJson(const QString& symbol, const QString& timeframe);
    bool historyInfo(const QString& symbol, const QString& timeframe, bool* delayed, int* delaySeconds,
                     bool* staleSource) const;
    // False, with `out` untouched, when the pair is not stored.
    bool historyStatus(const QString& symbol, const QString& timeframe, HistoryStatus& out) const;

    bool ingestOptionsChain(const QString& symbol, const QByteArray& body);
    QByteArray optionsChainJson(const QString& symbol);
    bool ingestTimeSales(const QString& symbol, const QByteArray& body);
    QByteArray timeSalesJson(const QString& symbol);

    bool ingestAlerts(const QByteArray& body);
    bool ingestScanner(const QByteArray& body);
    // Replaces the working-orders body (an object with an "orders" array).
    bool ingestOrders(const QByteArray& body);
    // Replaces the positions body (an object with a "positions" array).
    bool ingestPositions(const QByteArray& body);
    QByteArray positionsJson() const;
    QByteArray ordersJson() const;
    QByteArray accountJson() const;
    QByteArray alertsJson() const;
    QByteArray scannerJson() const;

    // Replaces the account body (an object with an "account" object).
    bool ingestAccount(const QByteArray& body);
    // No account is held any more; the panels hear it when there was one.
    void clearAccount();

    void clear();
    int historyCount() const;

signals:
    void historyIngested(const QString& symbol, const QString& timeframe);
    void optionsChainIngested(const QString& symbol);
    void timeSalesIngested(const QString& symbol);
    void positionsIngested();
    void ordersIngested();
    void accountIngested();
    void alertsIngested();
    void scannerIngested();

private:
    SnapshotStore() = default;

    // Bodies of one symbol-keyed kind with their recency stamps.
    struct SymbolBodies {
        QHash<QString, QByteArray> bodies;
        QHash<QString, uint64_t> stamps;
    };

    bool ingestBySymbol(SymbolBodies& kind, int capacity, const QString& symbol, const QByteArray& body,
                        QLatin1StringView arrayKey);
    QByteArray readBySymbol(SymbolBodies& kind, const QString& symbol);
    bool ingestSingle(QByteArray& slot, const QByteArray& body, QLatin1StringView arrayKey);
    QByteArray readSingle(const QByteArray& slot) const;
    void evictHistory(const HistoryKey& justWritten);

    mutable QMutex mutex_;
    QHash<HistoryKey, HistoryMeta> historyMeta_;
    QHash<HistoryKey, QByteArray> historyBodies_;
    QHash<HistoryKey, uint64_t> historyStamps_;
    SymbolBodies chains_;
    SymbolBodies tapes_;
    QByteArray positions_;
    QByteArray orders_;
    QByteArray account_;
    QByteArray alerts_;
    QByteArray scanner_;
    uint64_t stampCounter_ = 0;
};

} // namespace veltrane
