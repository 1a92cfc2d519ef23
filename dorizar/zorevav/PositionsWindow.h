// The dockable "Positions" panel: the positions table with a frozen symbol column, an
// empty-state notice, close 25 %, 50 %, 100 % and reverse on the selected row, and a
// footer with the portfolio's open P&L and the tick count. It routes nothing itself:
// scale requests leave as a signal for the shell.
#pragma once

#include "zorevav/PositionsModel.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QTableView;

namespace veltrane {

class EngineHandle;

class PositionsWindow : public QWidget {
    Q_OBJECT
public:
    explicit PositionsWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    PositionsModel* model() { return &model_; }
    QTableView* table() const { return table_; }
    QLabel* portfolioPnlLabel() const { return pnlLabel_; }
    QLabel* tickLabel() const { return tickLabel_; }
    QLabel* emptyStateLabel() const { return emptyStateLabel_; }

    // Reloads the table from the cached positions snapshot.
    void rebuildWorkspace();
    // The footer: portfolio open P&L and the last tick; the shell calls it after each mark.
    void updateSummary();

    int32_t tickCount = 0; // marks applied to rows; the shell counts them

signals:
    // `pct` of the position closes; with `reverse` at 100 it is turned around.
    void scaleRequested(const QString& symbol, int pct, bool reverse);

public slots:
    void onPositionsIngested();
    void onClose25();
    void onClose50();
    void onClose100();
    void onReverse();

private:
    void buildTable();
    QPushButton* makeActionButton(const QString& text, const QString& tooltip, const QColor& background,
                                  const QColor& textColour);
    void requestScale(int pct, bool reverse);
    void refreshEmptyState();

    EngineHandle* engine_ = nullptr;
    PositionsModel model_;
    QTableView* table_ = nullptr;
    QLabel* pnlLabel_ = nullptr;
    // The colour last given to the PnL label: a new palette at every tick of a backlog was
    // half of the footer's cost.
    std::optional<QRgb> pnlColour_;
    QLabel* tickLabel_ = nullptr;
    QLabel* emptyStateLabel_ = nullptr;
    QStackedLayout* stack_ = nullptr;
};

} // namespace veltrane
