// The Fed's dollar swap lines with foreign central banks: the total outstanding and its
// regime, one row per counterparty, and the weekly amounts with the peak week marked.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QColor>

#include <vector>

namespace veltrane {

class EngineHandle;

inline constexpr char kFxSwapLinesPath[] = "/api/panels/fx-swap-lines";

struct SwapLineRow {
    QString shortName;
    double outstanding = 0;
    double lastAmount = 0;
    QString lastDate;
    double rate = 0;
    bool hasRate = false;
    int termDays = 0;
    bool hasTerm = false;
    bool isOutstanding = false;
};

// "7d · 4.83%", "7d" or "4.83%", by what the row was given.
QString swapTermRateText(const SwapLineRow& row);

// The weekly chart's unit: its label and divisor for the largest amount.
struct SwapChartUnit {
    const char* label;
    double divisor;
};
SwapChartUnit swapChartUnit(double largest);

class FxSwapLinesWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3600000;

    explicit FxSwapLinesWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<SwapLineRow>& rows() const { return rows_; }
    const std::vector<double>& history() const { return history_; }
    bool hasData() const { return frame_.hasData; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    QColor regimeColor() const;
    void paintWeekly(QPainter& painter, const QRect& rect, int y) const;

    double totalOutstanding_ = 0;
    QString regime_;
    QString asOf_;
    std::vector<SwapLineRow> rows_;
    std::vector<double> history_;
};

} // namespace veltrane
