// The weekly dollar liquidity card: the Fed's balance sheet less the Treasury's account and
// the reverse repo, its three parts with their weekly impact, and the recent weekly totals.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/rates/RatesCards.h"

#include <array>
#include <vector>

namespace veltrane {

class EngineHandle;

inline constexpr char kNetLiquidityPath[] = "/api/panels/net-liquidity";
inline constexpr char kNetLiquidityPartial[] = "PARTIAL";

struct LiquidityComponent {
    double value = 0;
    double wow = 0;
    bool hasValue = false;
};

// "$%.0fB" below 1000 in magnitude, else "$%.2fT".
QString formatLiquidityMoney(double billions);

class NetLiquidityWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 1800000;
    enum Component { BalanceSheet = 0, Tga = 1, Rrp = 2 };

    explicit NetLiquidityWindow(EngineHandle* engine, QWidget* parent = nullptr);

    double total() const { return total_; }
    bool hasTotal() const { return hasTotal_; }
    const LiquidityComponent& component(Component which) const { return components_[which]; }
    const std::vector<double>& spark() const { return spark_; }
    bool live() const { return live_; }
    bool partial() const { return partial_; }
    QRect chartRect() const { return hover_.chartRect; }
    int hoverIndex() const { return hover_.hoverIndex; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    QString notice() const;

    double total_ = 0;
    double totalWow_ = 0;
    bool hasTotal_ = false;
    std::array<LiquidityComponent, 3> components_{};
    std::vector<double> spark_;
    QString asOf_;
    bool live_ = false;
    bool partial_ = false;
    ChartHover hover_;
};

} // namespace veltrane
