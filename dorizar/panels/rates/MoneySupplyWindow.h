// The US money stock card: M2 with its yearly growth, M1, velocity and the three-month pace,
// and M2's yearly growth by month.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/rates/RatesCards.h"

#include <vector>

namespace veltrane {

class EngineHandle;

inline constexpr char kMoneySupplyPath[] = "/api/panels/money-supply";

// A number of the answer with whether it was one.
struct MoneyFigure {
    double value = 0;
    bool has = false;
};

class MoneySupplyWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3600000;

    explicit MoneySupplyWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const MoneyFigure& m2() const { return m2_; }
    const MoneyFigure& velocity() const { return velocity_; }
    const std::vector<double>& spark() const { return spark_; }
    bool live() const { return live_; }
    QRect chartRect() const { return hover_.chartRect; }
    int hoverIndex() const { return hover_.hoverIndex; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    MoneyFigure m2_;
    MoneyFigure m2Yoy_;
    MoneyFigure m2Ann3m_;
    MoneyFigure m1_;
    MoneyFigure velocity_;
    MoneyFigure velocityQoq_;
    std::vector<double> spark_;
    QString asOf_;
    bool live_ = false;
    ChartHover hover_;
};

} // namespace veltrane
