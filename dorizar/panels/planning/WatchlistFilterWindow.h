// "Filter": an AND-stack of predicates over six technical metrics, screened across a fixed
// universe of 20 symbols from the engine's bars; a double-clicked result goes to the bus.
#pragma once

#include <QStringList>
#include <QWidget>

#include <array>
#include <vector>

#include "veltrane/bars.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QTableWidget;

namespace veltrane {

class EngineHandle;
class SymbolBus;

struct FilterPredicate {
    int metric = 0;  // index into the six metrics
    int op = 0;      // 0 "<", 1 ">", both strict
    double value = 0;
};

struct ScreenMetrics {
    // RSI(14), %change_5, vol_z, dist_MA20 %, dist_MA50 %, ATR %.
    std::array<double, 6> values{};
    bool valid = false;
};

inline constexpr int kScreenMinBars = 55;

// The six metrics of a series, oldest bar first; invalid below 55 bars.
ScreenMetrics computeScreenMetrics(const std::vector<EngineBar>& bars);

// AAPL … QQQ, the 20 symbols every scan reads, in order.
const QStringList& watchlistFilterUniverse();

class WatchlistFilterWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScanPoints = 100;

    WatchlistFilterWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    SymbolBus* symbolBus() const { return symbolBus_; }
    const std::vector<FilterPredicate>& predicates() const { return predicates_; }

    QComboBox* metricChooser() const { return metricBox_; }
    QComboBox* operatorChooser() const { return opBox_; }
    QDoubleSpinBox* thresholdBox() const { return thresholdBox_; }
    QListWidget* predicateList() const { return predicateList_; }
    QLabel* resultsCaption() const { return resultsCaption_; }
    QTableWidget* resultsTable() const { return results_; }

public slots:
    void onAddPredicate();
    void onRemovePredicate();
    void onScan();
    void onPredicateSelected(int row);

private:
    void buildUi();
    void appendResult(const QString& symbol, const ScreenMetrics& metrics);
    void onResultActivated(int row);

    EngineHandle* engine_;
    SymbolBus* symbolBus_;
    std::vector<FilterPredicate> predicates_;
    QComboBox* metricBox_ = nullptr;
    QComboBox* opBox_ = nullptr;
    QDoubleSpinBox* thresholdBox_ = nullptr;
    QListWidget* predicateList_ = nullptr;
    QLabel* resultsCaption_ = nullptr;
    QTableWidget* results_ = nullptr;
};

} // namespace veltrane
