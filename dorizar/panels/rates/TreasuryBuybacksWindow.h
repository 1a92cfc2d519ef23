// The Treasury's buyback operations: par redeemed, demand (offered over redeemed) and the
// recent operations with their demand ratio.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QColor>

#include <vector>

namespace veltrane {

class EngineHandle;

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

class TreasuryBuybacksWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 21600000;

    explicit TreasuryBuybacksWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<BuybackOp>& operations() const { return operations_; }
    bool live() const { return live_; }
    // Offered over redeemed, 0 without redemptions.
    double demandRatio() const;

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    std::vector<BuybackOp> operations_;
    QString latestDate_;
    double totalOfferedB_ = 0;
    double totalRedeemedB_ = 0;
    bool live_ = false;
};

} // namespace veltrane
