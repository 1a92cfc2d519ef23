// The industrial-production card: output growth with its monthly change, capacity
// utilisation, manufacturing and mining, and the recent history of output growth.
#pragma once

#include "panels/economy/EconomyCards.h"

#include <vector>

namespace veltrane {

class IndustrialProductionWindow : public EconomyCardWindow {
    Q_OBJECT
public:
    explicit IndustrialProductionWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const CardFigure& indproYoy() const { return indproYoy_; }
    const CardFigure& indproMom() const { return indproMom_; }
    const CardFigure& capUtil() const { return capUtil_; }
    const CardFigure& mfgYoy() const { return mfgYoy_; }
    const CardFigure& miningYoy() const { return miningYoy_; }
    const std::vector<double>& indproYoySpark() const { return indproYoySpark_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    bool readCard(const QJsonObject& answer) override;
    std::size_t hoverPoints() const override { return indproYoySpark_.size(); }

private:
    CardFigure indproYoy_;
    CardFigure indproMom_;
    CardFigure capUtil_;
    CardFigure mfgYoy_;
    CardFigure miningYoy_;
    std::vector<double> indproYoySpark_;
};

} // namespace veltrane
