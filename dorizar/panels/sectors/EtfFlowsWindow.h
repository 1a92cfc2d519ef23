// Net creations and redemptions of exchange-traded funds: 1-, 5- and 30-day flows, assets,
// price and change, split into inflows and outflows by the 5-day flow, each with a bar of its
// 5-day flow against the largest.
#pragma once

#include "panels/sectors/RankedRowsPanel.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

struct EtfFlowRow {
    QString symbol;
    double flow1d = 0.0;
    double flow5d = 0.0;
    double flow30d = 0.0;
    double aum = 0.0;
    double lastPrice = 0.0;
    double changePct = 0.0;
    QString displayName;
};

class EtfFlowsWindow : public RankedRowsPanelOf<EtfFlowRow> {
    Q_OBJECT
public:
    using FlowRow = EtfFlowRow;

    // "+300M", "-1000M", "+1.25B": million USD.
    static QString flowText(double millions);

    explicit EtfFlowsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<FlowRow>& rows() const { return rows_; }
    std::int64_t lastGoodMs() const { return frame_.lastOkMs; }

    void paintContent(QPainter& painter, const QRect& rect) override;
};

} // namespace veltrane
