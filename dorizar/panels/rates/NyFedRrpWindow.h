// The Fed's overnight reverse repo: the amount accepted in the latest operation, its stop-out
// rate and counterparties, and the amounts over recent operations.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <vector>

namespace veltrane {

class EngineHandle;

inline constexpr char kNyFedRrpPath[] = "/api/panels/nyfed-rrp";
inline constexpr char kNyFedRrpNoOperations[] = "no operations";

struct RrpOperation {
    double acceptedB = 0;
    double stopOutRatePct = 0;
    int counterparties = 0;
    QString date;
};

class NyFedRrpWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 1800000;

    explicit NyFedRrpWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<double>& history() const { return history_; }
    const RrpOperation& latest() const { return latest_; }
    bool hasData() const { return hasData_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void paintHistory(QPainter& painter, const QRect& rect, const QColor& trend) const;

    std::vector<double> history_;
    RrpOperation latest_;
    bool hasData_ = false;
};

} // namespace veltrane
