// The alerts panel: its table model, the reload of the saved alerts through the engine and
// the evaluation of the rules against prints and, once a second, against bars.
#pragma once

#include "alerts/AlertsModel.h"
#include "alerts/BookRuleState.h"
#include "alerts/GammaReading.h"
#include "alerts/IndicatorAlerts.h"
#include "marketdata/PanelComputeSlot.h"
#include "marketdata/SnapshotStore.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class QDialog;

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPoint;
class QPushButton;
class QTableView;
class QTimer;

namespace veltrane {

class AlertsFilterProxy;
class EngineHandle;
class PanelDataFetcher;
class SymbolBus;

// Whether a comparison code passes for `price` against `threshold`; the crossing codes
// need the previous price (`previous` null: none) strictly on the other side.
bool alertComparisonPasses(int op, double price, double threshold, const double* previous);

// One condition: V >= value for op 0, V <= value for every other op.
inline bool alertConditionHolds(const AlertCondition& condition, double operand)
{
    return condition.op == 0 ? operand >= condition.value : operand <= condition.value;
}

// The conditions read left to right without precedence, each joining the running result by
// its own comb (the first one's is ignored); every operand is asked for, in order.
template <typename OperandOf>
bool alertConditionChainHolds(const std::vector<AlertCondition>& conditions, OperandOf&& operandOf)
{
    bool result = false;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const bool holds = alertConditionHolds(conditions[i], operandOf(conditions[i]));
        if (i == 0)
            result = holds;
        else if (conditions[i].comb == AlertCondition::Or)
            result = result || holds;
        else
            result = result && holds;
    }
    return result;
}

class AlertsWindow : public QWidget {
    Q_OBJECT
public:
    explicit AlertsWindow(QWidget* parent = nullptr) : AlertsWindow(nullptr, nullptr, parent) {}
    AlertsWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~AlertsWindow() override;

    AlertsModel* model() { return model_; }
    QTableView* table() const { return table_; }
    AlertsFilterProxy* proxy() const { return proxy_; }
    QLabel* fireLogLabel() const { return fireLogLabel_; }

    // The editors of conditional and dealer-book rules live with their own owners: each
    // opens its dialog on `editing` (null for a new rule; copied at once) without a nested
    // loop and hands the rule to `accepted` once the user accepts; nothing on reject.
    // Without one, its buttons do nothing.
    using AlertAccepted = std::function<void(const AlertEntry& rule)>;
    using AlertEditor =
        std::function<void(QWidget* parent, const AlertEntry* editing, const QString& symbol, AlertAccepted accepted)>;
    void setConditionalAlertEditor(AlertEditor editor) { conditionalEditor_ = std::move(editor); }
    void setBookAlertEditor(AlertEditor editor) { bookEditor_ = std::move(editor); }

    // -- indicator alerts --
    using IndicatorVerdict = veltrane::IndicatorVerdict;
    // Requests the intraday bars of a basis when due (at most every 30 s).
    void ensureAlertBars(const QString& symbol, const QString& timeframe);
    // A basis fetcher's reply: its usable bars replace the basis series in the engine.
    void ingestAlertBars(const QString& symbol, const QString& timeframe, const QByteArray& body);
    // GUI thread, on the build's delivery: fires the verdicts whose rule is still the same.
    void applyIndicatorVerdicts(const IndicatorVerdicts& verdicts);
    bool indicatorBuildPending() const { return indicatorSlot.isPending(); }

    // -- dealer-book alerts --
    // One decoded gamma payload: a reading for every armed book symbol of its market root.
    void evaluateGammaPayload(const QJsonObject& payload, int64_t receivedMs);
    void evaluateBookAlerts(const GammaReading& reading);
    const BookRuleMemory& bookRuleStates() const { return bookStates; }

    // The last known price per symbol text: prints under their own symbol, the once-a-second
    // check under the alert's.
    QHash<QString, double> lastPrices;

public slots:
    // Tests the price rules against one print.
    void onLiveTrade(const QString& symbol, double price);
    // One pass of the once-a-second cycle.
    void evaluateAlerts();
    void onNewAlert();
    void onNewConditionalAlert();
    void onNewBookAlert();
    void onEditSelected();
    void onDeleteSelected();
    void onResetSelected();
    void onDuplicateSelected();
    void onSnoozeSelected();
    void onClearFired();
    void refreshFireLogLabel();
    void onClearAll();
    // Rebuilds the model from the store's alerts snapshot through the engine's workspace.
    void onAlertsIngested();

signals:
    // The model was filled again from the saved entries.
    void modelReloaded();

private:
    QList<int> selectedSourceRows() const;
    void showContextMenu(const QPoint& position);
    QString defaultSymbol() const;
    void buildPanel();
    // New (no entry) or edit of a one-threshold price alert; stored once accepted.
    void openPriceAlertDialog(const AlertEntry* editing, const QString& symbol, double threshold);

    // The fire sequence every evaluator ends in; its caller has logged its own line.
    void fireAlert(int row, double price, const QString& detail);
    void sweepCooldowns(int64_t nowMs);
    bool symbolMatchesCached(const QString& reference, const QString& candidate);
    bool printArrivedFor(const QString& alertSymbol);
    // Which rows watch a print's symbol, worked out again only after the rows changed.
    const std::vector<char>& rowsMatching(const QString& printSymbol);

    // The dealer-book and indicator evaluators' steps of the cycle.
    void refreshBookStatus();
    // An edited book rule starts afresh.
    void forgetBookRule(const QString& id);
    void prepareIndicatorBars(int64_t nowMs);
    void addIndicatorJob(int row);
    void submitIndicatorJobs();
    void onIndicatorBuilt(qulonglong token, std::shared_ptr<void> result);

    QLabel* fireLogLabel_ = nullptr;
    AlertsModel* model_ = nullptr;
    AlertsFilterProxy* proxy_ = nullptr;
    QTableView* table_ = nullptr;
    QLineEdit* filterBox_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* conditionalButton_ = nullptr;
    QPushButton* bookButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QPushButton* clearFiredButton_ = nullptr;
    QPushButton* clearAllButton_ = nullptr;
    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
    QTimer* evaluateTimer_ = nullptr;
    AlertEditor conditionalEditor_;
    AlertEditor bookEditor_;
    // symbolsMatch is pure; prints ask it for the same pairs over and over.
    QHash<QString, QHash<QString, bool>> symbolMatches_;
    struct PrintRows {
        uint64_t generation = 0;
        std::vector<char> rows;
    };
    QHash<QString, PrintRows> printRows_;
    uint64_t rowsGeneration_ = 1;  // moves on every change of the rows or their symbols
    // Symbol texts a print has written to lastPrices.
    QSet<QString> printSymbols_;

    // Indicator rules: the one build in flight, the basis fetches, and this pass's bars
    // and jobs between the cycle's steps.
    PanelComputeSlot<IndicatorVerdicts> indicatorSlot;
    QHash<QString, int64_t> barFetchTimes;
    QHash<QString, PanelDataFetcher*> barFetchers;  // children of the window
    QHash<QString, std::vector<EngineBar>> passBasisBars_;
    std::vector<IndicatorJob> passJobs_;
    // Dealer-book rules: the evaluator memory by rule id and the last as-of per symbol text.
    BookRuleMemory bookStates;
    QHash<QString, int64_t> lastGammaAsOf;
};

// Shows `dialog` window-modal and deletes it once closed; on accept `accepted` gets the rule
// `read` takes from it while it still exists.
void openAlertEditor(QDialog* dialog, std::function<AlertEntry()> read, AlertsWindow::AlertAccepted accepted);

} // namespace veltrane
