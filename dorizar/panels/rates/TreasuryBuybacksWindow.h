// The Treasury's buyback operations: par redeemed, demand (offered over redeemed) and the
// recent operations with their demand ratio.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/rates/PanelFrame.h"

#include <QColor>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

inline constexpr char kTreasuryBuybacksPath[] = "/api/panels/treasury-buybacks";

struct BuybackOp {
    QString date;
    QString securityType;
    QString maturityBucket;
    double offeredB = 0;
    double redeemedB = 0;
    double ratio = 0;
    bool hasRatio = false;
};

// "Coupons", "TIPS" or "FRN" for the backend's long names; any other text unchanged.
QString buybackSecurityShortName(const QString& securityType);
// Strong demand (2 or more) positive, below 1 negative, else the text colour.
QColor buybackDemandColor(double ratio);

class TreasuryBuybacksWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 21600000;

    explicit TreasuryBuybacksWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    const std::vector<BuybackOp>& operations() const { return operations_; }
    bool live() const { return live_; }
    // Offered over redeemed, 0 without redemptions.
    double demandRatio() const;

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    std::vector<BuybackOp> operations_;
    QString latestDate_;
    double totalOfferedB_ = 0;
    double totalRedeemedB_ = 0;
    bool live_ = false;
    PanelFrameStatus frame_{PanelGeneration::Second};
};

} // namespace veltrane
