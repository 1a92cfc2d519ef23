// The OFR financial-stress index: the latest composite z-score with its regime, its recent
// history, and the five subindices as signed bars.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/rates/PanelFrame.h"

#include <QColor>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

inline constexpr char kFinancialStressPath[] = "/api/panels/ofr-fsi";
inline constexpr char kFinancialStressNoEntries[] = "no entries";

struct StressSubIndex {
    QString label;
    double value = 0;
};

// Above 0.5 stress (negative tone), below -0.5 calm (positive tone), else the text colour.
QColor stressValueColor(double value);
// "HIGH STRESS", "ELEVATED", "CALM" or "NORMAL".
QString stressRegimeWord(double composite);

class FinancialStressWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 21600000;

    explicit FinancialStressWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    double value() const { return value_; }
    bool hasValue() const { return hasValue_; }
    const std::vector<double>& history() const { return history_; }
    const std::vector<StressSubIndex>& subIndices() const { return subIndices_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

private:
    void paintHistory(QPainter& painter, const QRect& rect) const;

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    double value_ = 0;
    bool hasValue_ = false;
    std::vector<double> history_;
    std::vector<StressSubIndex> subIndices_;
    QString date_;
    PanelFrameStatus frame_{PanelGeneration::First};
};

} // namespace veltrane
