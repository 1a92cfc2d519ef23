// Active prediction-market contracts, polled every minute while shown: grouped by category,
// ordered by 24-hour volume, with the implied "yes" probability and a volume bar per row.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QString>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;

struct PredictionContract {
    QString venue;
    QString title;
    QString category;
    double yesMid = 0;
    double volume24hUsd = 0;
    double liquidityUsd = 0;
};

class PredictionMarketsWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 60000;
    static constexpr int kMinimumWidth = 820;
    static constexpr int kMinimumHeight = 380;

    explicit PredictionMarketsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<PredictionContract>& contracts() const { return contracts_; }
    const QString& statusText() const { return frame_.status; }
    std::int64_t lastSuccessMs() const { return frame_.lastOkMs; }
    const QString& lastError() const { return frame_.errorText; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;

    std::vector<PredictionContract> contracts_;
    // The feed said it holds no current data, though contracts came.
    bool feedSaysNoData_ = false;
};

} // namespace veltrane
