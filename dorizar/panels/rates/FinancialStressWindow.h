// The OFR financial-stress index: the latest composite z-score with its regime, its recent
// history, and the five subindices as signed bars.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QColor>

#include <vector>

namespace veltrane {

class EngineHandle;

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

class FinancialStressWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 21600000;

    explicit FinancialStressWindow(EngineHandle* engine, QWidget* parent = nullptr);

    double value() const { return value_; }
    bool hasValue() const { return hasValue_; }
    const std::vector<double>& history() const { return history_; }
    const std::vector<StressSubIndex>& subIndices() const { return subIndices_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void paintHistory(QPainter& painter, const QRect& rect) const;

    double value_ = 0;
    bool hasValue_ = false;
    std::vector<double> history_;
    std::vector<StressSubIndex> subIndices_;
    QString date_;
};

} // namespace veltrane
