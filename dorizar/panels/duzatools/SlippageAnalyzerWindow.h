// Execution slippage per symbol from the journal: every fill that carries the price its
// order was submitted at is measured against its fill price, in basis points and dollars.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QTimer;

namespace veltrane {

struct JournalTrade;

struct SlippageRow {
    QString symbol;
    int fills = 0;
    int noIntentFills = 0;
    int withIntentFills = 0;
    double avgBps = 0;
    double worstBps = 0;
    double avgDollars = 0;
    double totalDollars = 0;
};

struct SlippageTable {
    QList<SlippageRow> rows; // largest total dollars first
    double totalDollars = 0;
    int samples = 0;
};

// Positive slippage is worse than submitted.
SlippageTable slippageOf(const QList<JournalTrade>& trades);

class SlippageAnalyzerWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit SlippageAnalyzerWindow(QWidget* parent = nullptr);

    const SlippageTable& table() const { return table_; }
    // Tests fix the clock of the flashes and the status age.
    void setClock(std::function<std::int64_t()> nowMs) { nowMs_ = std::move(nowMs); }
    // The flash deadline of a symbol's row, 0 when it never flashed.
    std::int64_t flashDeadline(const QString& symbol) const { return flashes_.value(symbol).deadlineMs; }
    int flashDirection(const QString& symbol) const { return flashes_.value(symbol).direction; }
    // Rows the last paint drew.
    int paintedRows() const { return paintedRows_; }

public slots:
    void recompute();

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    struct Flash {
        double previousTotal = 0;
        std::int64_t deadlineMs = 0;
        int direction = 0;
    };
    void onFlashFrame();

    SlippageTable table_;
    QHash<QString, Flash> flashes_;
    QTimer* flashTimer_ = nullptr;
    std::int64_t lastRecomputeMs_ = 0;
    int paintedRows_ = 0;
    std::function<std::int64_t()> nowMs_;
};

} // namespace veltrane
