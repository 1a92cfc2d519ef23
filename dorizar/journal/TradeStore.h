// The trade journal's store as the shell reaches it: its trade signals, planned
// stop/target hand-over and the one-time import of old entries. Until the store is
// built it keeps what it was told, so callers can be checked.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace veltrane {

class TradeStore : public QObject {
    Q_OBJECT
public:
    struct PlannedStopTarget {
        QString symbol;
        double stop = 0.0;
        double target = 0.0;
        QString account;
        QString book;
    };

    // One journal per process; every window's handlers listen to the same store.
    static TradeStore& instance()
    {
        static TradeStore* store = new TradeStore;
        return *store;
    }

    // Planned stop and target of the symbol's open trip, or of its next one.
    void setPlannedStopTarget(const QString& symbol, double stop, double target, const QString& account,
                              const QString& book)
    {
        planned_.append(PlannedStopTarget{symbol, stop, target, account, book});
    }
    const QList<PlannedStopTarget>& plannedStopTargets() const { return planned_; }

    // Moves the old journal entries over once; later calls find nothing to do.
    void importLegacyEntries()
    {
        ++importCalls_;
        legacyImported_ = true;
    }
    bool legacyEntriesImported() const { return legacyImported_; }
    int legacyImportCalls() const { return importCalls_; }

signals:
    void tradeClosed(qint64 tradeId);
    void tradeOpened(qint64 tradeId);
    void tradeUpdated(qint64 tradeId);
    void tradeIdChanged(qint64 oldId, qint64 newId);

private:
    TradeStore() = default;

    QList<PlannedStopTarget> planned_;
    bool legacyImported_ = false;
    int importCalls_ = 0;
};

} // namespace veltrane
