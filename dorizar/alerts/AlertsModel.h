// The alerts table: the rules, newest first, the log of recent fires kept across restarts,
// and the status the evaluators report per row. GUI thread only.
#pragma once

#include "alerts/AlertEntry.h"
#include "alerts/AlertVocabulary.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

class AlertsV2Workspace;

struct AlertFireRecord {
    QString symbol;
    QString what;  // one line describing the alert or event
    double price = 0.0;  // 0: none
    int64_t whenMs = 0;
    QString detail;
};

struct AlertBookStatus {
    int state = 0;  // 0 no payload, 1 fresh, 2 stale
    int64_t asOfMs = 0;  // below 1: no usable stamp

    bool operator==(const AlertBookStatus&) const = default;
};

// The alerts panel's last-fire line: what fired, its price and detail, when, and the fires logged.
QString lastFireLineText(const QString& what, const QString& price, const QString& detail, const QString& clock,
                         int logged);

// "<symbol>|<timeframe>", an empty timeframe standing for "1D"; no case folding.
QString alertBarKey(const QString& symbol, const QString& timeframe);

inline constexpr char kAlertFireLogKey[] = "alerts/fireLog";

class AlertsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    static constexpr int kMaxFireLog = 200;
    // Readings a book change must hold across before it fires, and the age past which a
    // gamma payload is stale.
    static constexpr int kBookConfirmCycles = 2;
    static constexpr int kBookStaleMinutes = 5;

    explicit AlertsModel(QObject* parent = nullptr);
    ~AlertsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void addAlert(const AlertEntry& entry);
    void removeAlert(int row);
    bool updateAlert(const AlertEntry& edited);
    void setArmed(int row, bool armed);
    void markFired(int row, double price, const QString& detail);
    void setBarCounts(const QHash<QString, int>& counts);
    void setBookStatus(const QHash<QString, AlertBookStatus>& status, const QHash<QString, int>& confirmCounts);
    QSet<QString> armedBookSymbols() const;
    void loadFireLog();
    void saveFireLog() const;
    void noteExternalFire(const QString& symbol, const QString& what);
    QString lastFireSummary() const;

    // The saved form: a compact JSON array of the rows in row order.
    QByteArray alertEntriesToJson() const;
    // Replaces the rows with the entries of a JSON array; other text changes nothing.
    void alertEntriesFromJson(const QByteArray& json);
    // Rows from the engine's alerts workspace, with what the rows do not carry taken from
    // `json`, the text the workspace was computed from.
    void replaceFromWorkspace(const AlertsV2Workspace& workspace, const QByteArray& json);
    // Empties the rows in one reset.
    void clearAlerts();

    // False after saved alerts could be read neither by the engine nor as JSON: the
    // workspace save then leaves the saved list alone instead of writing the empty one.
    bool entriesLoaded() const { return entriesLoaded_; }
    void setEntriesLoaded(bool loaded) { entriesLoaded_ = loaded; }

    const std::vector<AlertEntry>& entries() const { return entries_; }
    const QList<AlertFireRecord>& fireLog() const { return fireLog_; }
    const QHash<QString, int>& barCounts() const { return barCounts_; }
    const QHash<QString, AlertBookStatus>& bookStatus() const { return bookStatus_; }
    const QHash<QString, int>& confirmCounts() const { return confirmCounts_; }

    // The row of the alert with `id`; -1 when there is none.
    int rowOfId(const QString& id) const;
    // The shell edits a few fields in place and signals the change with `rowChanged`.
    AlertEntry* entryAt(int row);
    const AlertEntry* entryAt(int row) const;
    void rowChanged(int row);
    // Redraws the Status column of a row, whose countdown moves with the clock.
    void refreshStatus(int row);
    int armedUnfiredCount() const;

signals:
    void alertFired(const veltrane::AlertEntry& entry, double price);
    void externalAlertFired(const QString& symbol, const QString& what);

private:
    bool validRow(int row) const { return row >= 0 && row < int(entries_.size()); }
    void signalRow(int row, const QList<int>& roles = {});
    void appendFireRecord(const AlertFireRecord& record);
    QString displayText(const AlertEntry& entry, int column) const;
    QVariant tooltip(const AlertEntry& entry, int column) const;
    static const AlertCondition* firstNonPriceCondition(const AlertEntry& entry);
    QString statusText(const AlertEntry& entry, int64_t nowMs) const;
    QVariant statusColor(const AlertEntry& entry, int64_t nowMs) const;
    QString basisText(const AlertEntry& entry) const;
    QVariant basisColor(const AlertEntry& entry) const;
    QString basisTooltip(const AlertEntry& entry, int64_t nowMs) const;
    int barCountFor(const AlertEntry& entry) const;

    std::vector<AlertEntry> entries_;
    QList<AlertFireRecord> fireLog_;
    QHash<QString, int> barCounts_;
    QHash<QString, AlertBookStatus> bookStatus_;
    QHash<QString, int> confirmCounts_;
    bool entriesLoaded_ = true;
};

} // namespace veltrane
