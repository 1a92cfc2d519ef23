// Active prediction-market contracts, polled every minute while shown: grouped by category,
// ordered by 24-hour volume, with the implied "yes" probability and a volume bar per row.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QString>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct PredictionContract {
    QString venue;
    QString title;
    QString category;
    double yesMid = 0;
    double volume24hUsd = 0;
    double liquidityUsd = 0;
};

class PredictionMarketsWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 60000;
    static constexpr int kMinimumWidth = 820;
    static constexpr int kMinimumHeight = 380;

    explicit PredictionMarketsWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~PredictionMarketsWindow() override;

    EngineHandle* engine() const { return engine_; }
    const std::vector<PredictionContract>& contracts() const { return contracts_; }
    const QString& statusText() const { return statusText_; }
    std::int64_t lastSuccessMs() const { return lastSuccessMs_; }
    const QString& lastError() const { return lastError_; }
    QTimer* refetchTimer() const { return refetchTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refetchTimer_ = nullptr;
    std::vector<PredictionContract> contracts_;
    QString statusText_;
    std::int64_t lastSuccessMs_ = 0;
    QString lastError_;
};

} // namespace veltrane
