// A tape of recent credit-default-swap trades from the DTCC swap data repository: time,
// reference, notional (flagged when capped) and the action.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/rates/PanelFrame.h"

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

inline constexpr char kCdsPath[] = "/api/panels/cds";

struct CdsTrade {
    QString time;
    QString reference;
    QString product;
    QString action;
    double notional = 0;
    bool capped = false;
};

class CdsWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 1800000;

    explicit CdsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    const std::vector<CdsTrade>& trades() const { return trades_; }
    const QString& date() const { return date_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QString date_;
    std::vector<CdsTrade> trades_;
    PanelFrameStatus frame_{PanelGeneration::First};
};

} // namespace veltrane
