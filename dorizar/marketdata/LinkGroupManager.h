// Per-link-group context: docks of one group (1 to 7) follow one symbol, one crosshair
// time and, when they opted in, one interval. Group 1 is the global group, mirrored
// from the symbol bus; 0 means a dock is not linked. GUI thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <limits>

namespace veltrane {

class SymbolBus;

class LinkGroupManager : public QObject {
    Q_OBJECT

public:
    static constexpr int kGlobalGroup = 1;
    static constexpr int kMaxGroup = 7;
    // The crosshair time of a group without a crosshair, and what a cleared one publishes.
    static constexpr qint64 kNoCrosshair = std::numeric_limits<qint64>::min();

    // `symbolBus` may be null and is not owned.
    LinkGroupManager(SymbolBus* symbolBus, QObject* parent = nullptr);

    // The dock's group; 1 for a dock that was never assigned.
    int groupOf(const QString& objectName) const;
    bool syncTf(const QString& objectName) const;
    // The last symbol stored for the group; empty when none. For group 1 callers read the
    // bus first, which may hold a symbol set before this manager existed.
    QString groupSymbol(int group) const;
    SymbolBus* symbolBus() const { return symbolBus_; }
    qint64 groupCrosshair(int group) const;
    QString groupInterval(int group) const;

public slots:
    void publish(int group, const QString& symbol);
    void publishCrosshair(int group, qint64 ms);
    void clearCrosshair(int group);
    void publishInterval(int group, const QString& interval);
    void setSyncTf(const QString& objectName, bool on);
    void assign(const QString& objectName, int group);

signals:
    void groupSymbolChanged(int group, const QString& symbol);
    void crosshairChanged(int group, qint64 ms);
    void dockGroupChanged(const QString& objectName, int group);
    void intervalChanged(int group, const QString& interval);
    void dockSyncTfChanged(const QString& objectName, bool on);

private:
    void onBusSymbolChanged(const QString& symbol);

    SymbolBus* symbolBus_ = nullptr;
    QHash<int, QString> groupSymbols_;
    QHash<int, qint64> groupCrosshairs_;
    QHash<QString, int> dockGroups_;
    QHash<int, QString> groupIntervals_;
    QHash<QString, bool> dockSyncTf_;
};

} // namespace veltrane
