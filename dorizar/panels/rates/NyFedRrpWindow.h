// The Fed's overnight reverse repo: the amount accepted in the latest operation, its stop-out
// rate and counterparties, and the amounts over recent operations.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/rates/PanelFrame.h"

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

inline constexpr char kNyFedRrpPath[] = "/api/panels/nyfed-rrp";
inline constexpr char kNyFedRrpNoOperations[] = "no operations";

struct RrpOperation {
    double acceptedB = 0;
    double stopOutRatePct = 0;
    int counterparties = 0;
    QString date;
};

class NyFedRrpWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 1800000;

    explicit NyFedRrpWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    const std::vector<double>& history() const { return history_; }
    const RrpOperation& latest() const { return latest_; }
    bool hasData() const { return hasData_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

private:
    void paintHistory(QPainter& painter, const QRect& rect, const QColor& trend) const;

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    std::vector<double> history_;
    RrpOperation latest_;
    bool hasData_ = false;
    PanelFrameStatus frame_{PanelGeneration::First};
};

} // namespace veltrane
