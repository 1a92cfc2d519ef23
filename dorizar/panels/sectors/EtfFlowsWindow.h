// Net creations and redemptions of exchange-traded funds: 1-, 5- and 30-day flows, assets,
// price and change, split into inflows and outflows by the 5-day flow, each with a bar of its
// 5-day flow against the largest.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/sectors/RowsFeedStatus.h"

#include <QString>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class EtfFlowsWindow : public PerfPanel {
    Q_OBJECT
public:
    struct FlowRow {
        QString symbol;
        QString displayName;
        double flow1d = 0.0;
        double flow5d = 0.0;
        double flow30d = 0.0;
        double aum = 0.0;
        double lastPrice = 0.0;
        double changePct = 0.0;
    };

    // "+300M", "-1000M", "+1.25B": million USD.
    static QString flowText(double millions);

    explicit EtfFlowsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const std::vector<FlowRow>& rows() const { return rows_; }
    const QString& statusText() const { return status_.text; }
    std::int64_t lastGoodMs() const { return status_.lastGoodMs; }
    QTimer* refreshTimer() const { return refreshTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void repaintContent();

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    std::vector<FlowRow> rows_;
    RowsFeedStatus status_;
};

} // namespace veltrane
