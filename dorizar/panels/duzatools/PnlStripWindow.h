// The Session P&L strip: today's realised result of every journal account on one row each,
// from the round trips closed since local midnight. Reads only the journal; the simulator
// account is left out.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QTimer;

namespace veltrane {

struct PnlStripRow {
    QString account;
    QString symbols;
    double netPnl = 0.0;
    int trades = 0;
    double avgWin = 0.0;
    double avgLoss = 0.0;
    int wins = 0;
    int losses = 0;
    double drawdown = 0.0;
    double runup = 0.0;
};

class PnlStripWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 30000;

    explicit PnlStripWindow(QWidget* parent = nullptr);

    // Wall clock in ms since the epoch; tests pin it.
    void setClock(std::function<int64_t()> nowMs) { nowMs_ = std::move(nowMs); }

    void reload();
    void paintContent(QPainter& painter, const QRect& rect) override;

    const QList<PnlStripRow>& rows() const { return rows_; }
    bool hasRows() const { return hasRows_; }
    QTimer* refreshTimer() const { return timer_; }

private:
    void refresh();

    QList<PnlStripRow> rows_;
    bool hasRows_ = false;
    QTimer* timer_ = nullptr;
    std::function<int64_t()> nowMs_;
};

} // namespace veltrane
