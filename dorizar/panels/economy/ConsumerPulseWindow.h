// The consumer card: retail-sales growth against consumer mood, the saving rate and real
// spending, and the recent history of retail growth under the pointer.
#pragma once

#include "panels/economy/EconomyCards.h"

#include <vector>

namespace veltrane {

class ConsumerPulseWindow : public EconomyCardWindow {
    Q_OBJECT
public:
    explicit ConsumerPulseWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const CardFigure& retailYoy() const { return retailYoy_; }
    const CardFigure& retailMom() const { return retailMom_; }
    const CardFigure& sentiment() const { return sentiment_; }
    const CardFigure& savingRate() const { return savingRate_; }
    const CardFigure& realPceYoy() const { return realPceYoy_; }
    const std::vector<double>& retailYoySpark() const { return retailYoySpark_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    bool readCard(const QJsonObject& answer) override;
    std::size_t hoverPoints() const override { return retailYoySpark_.size(); }

private:
    CardFigure retailYoy_;
    CardFigure retailMom_;
    CardFigure sentiment_;
    CardFigure savingRate_;
    CardFigure realPceYoy_;
    std::vector<double> retailYoySpark_;
};

} // namespace veltrane
