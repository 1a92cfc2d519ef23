// The business pulse card: expected sales growth from the monthly survey with its change,
// expected employment, the uncertainty of both, and the recent history of the sales expectation.
#pragma once

#include "panels/economy/EconomyCards.h"

#include <vector>

namespace veltrane {

class BusinessPulseWindow : public EconomyCardWindow {
    Q_OBJECT
public:
    explicit BusinessPulseWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const CardFigure& salesExp() const { return salesExp_; }
    const CardFigure& salesExpMom() const { return salesExpMom_; }
    const CardFigure& empExp() const { return empExp_; }
    const CardFigure& salesUnc() const { return salesUnc_; }
    const CardFigure& empUnc() const { return empUnc_; }
    const std::vector<double>& salesExpSpark() const { return salesExpSpark_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    bool readCard(const QJsonObject& answer) override;
    std::size_t hoverPoints() const override { return salesExpSpark_.size(); }

private:
    CardFigure salesExp_;
    CardFigure salesExpMom_;
    CardFigure empExp_;
    CardFigure salesUnc_;
    CardFigure empUnc_;
    std::vector<double> salesExpSpark_;
};

} // namespace veltrane
