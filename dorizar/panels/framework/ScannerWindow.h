// The scanner panel: the market movers or the active watchlist in a filterable table,
// with up to six scan conditions and an alert when a symbol newly meets all of them.
// Rows reach the table only through the snapshot store and the engine's scanner
// workspace, so every scanner window shows the last scan any of them fetched.
#pragma once

#include "panels/framework/ScannerModel.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace veltrane {

class PanelDataFetcher;
class ScannerFilterProxy;
class SymbolBus;

// field: 0 last, 1 Chg%, 2 volume, 3 Gap%; op: 0 ">=", 1 "<=", 2 "|x| >=".
struct ScanCondition {
    int field = 1;
    int op = 0;
    double value = 0.0;
};

// Every condition holds for the row; an empty list is met by no row. A NaN gap fails
// any Gap% condition, an unknown op never holds, an unknown field compares 0.
bool rowMeetsScanConditions(const ScannerRow& row, const std::vector<ScanCondition>& conditions);

inline constexpr char kScannerUniverseKey[] = "scanner/universe";
inline constexpr char kScannerConditionsKey[] = "scanner/conditions";
inline constexpr char kScannerAlertOnHitKey[] = "scanner/alert_on_hit";

class ScannerWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxConditions = 6;
    static constexpr int kPollMs = 30000;
    static constexpr int kFetchTimeoutMs = 9000;
    static constexpr int64_t kRealertMs = 300000;

    explicit ScannerWindow(SymbolBus* bus = nullptr, QWidget* parent = nullptr);
    ~ScannerWindow() override;

    void fetchUniverse();
    static QStringList readActiveWatchlistSymbols();
    void publishScannerRows(const QJsonArray& rows);
    void pushFilterState();
    std::vector<ScanCondition> collectConditions() const;
    void addConditionRow(int field, int op, double value);
    void saveConditions();
    void restoreScanSettings();
    void evaluateHits(bool live);
    QString describeConditions(bool inLanguageShown = false) const;

    ScannerModel* scannerModel() const { return model; }
    int currentUniverse() const { return universe; }
    bool isPrimed() const { return primed; }
    const QSet<QString>& matchedSymbols() const { return previousMatches; }
    QString statusText() const;
    QString hitText() const;

    // Wall-clock ms since the epoch; tests pin it.
    std::function<int64_t()> clock;

signals:
    void scanHit(const QString& symbols, const QString& label);

public slots:
    void onRefresh();
    void onRowClicked(const QModelIndex& index);
    void onMinChangeChanged(double v);
    void onMinVolumeChanged(int idx);
    void onSectorChanged(const QString& sector);
    void onScannerIngested();
    void onMoversFetched(const QByteArray& body);
    void onUniverseChanged(int idx);
    void onQuotesFetched(const QByteArray& body);
    void onAddCondition();
    void onConditionsEdited();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ConditionRow {
        QPointer<QWidget> row;
        QPointer<QComboBox> field;
        QPointer<QComboBox> op;
        QPointer<QDoubleSpinBox> value;
    };

    void buildLayout();
    void connectControls();
    void startData();
    void onFetchFailed(const QString& reason);
    void onAlertToggled(bool on);
    void removeConditionRow(QWidget* row);
    void raiseHitAlert(QStringList newly, int64_t now);

    ScannerModel* model = nullptr;
    ScannerFilterProxy* proxy = nullptr;
    SymbolBus* symbolBus = nullptr;
    PanelDataFetcher* moversFetcher = nullptr;
    PanelDataFetcher* quotesFetcher = nullptr;
    QTimer* pollTimer = nullptr;

    QComboBox* universeBox = nullptr;
    QDoubleSpinBox* minChangeBox = nullptr;
    QComboBox* minVolumeBox = nullptr;
    QComboBox* sectorBox = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* addConditionButton = nullptr;
    QCheckBox* alertOnHitBox = nullptr;
    QLabel* hitLabel = nullptr;
    QVBoxLayout* conditionLayout = nullptr;
    QTableView* table = nullptr;

    std::vector<ConditionRow> conditionRows;
    QSet<QString> previousMatches;
    QHash<QString, qint64> lastAlertMs;
    bool primed = false;
    bool loading = false;
    int universe = 0;
    double minChange = 0.0;
    double minVolume = 0.0;
    QString sectorFilter;
};

} // namespace veltrane
