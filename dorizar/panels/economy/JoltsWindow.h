// Labour turnover: the Beveridge vacancies-to-unemployed ratio with its monthly change, the
// openings, hires, quits and layoffs table, and the ratio's recent history under the pointer.
#pragma once

#include "panels/economy/EconomyCards.h"

#include <vector>

namespace veltrane {

struct JoltsSeries {
    double value = 0;
    double mom = 0;
    bool hasValue = false;
    bool hasMom = false;
};

class JoltsWindow : public EconomyCardWindow {
    Q_OBJECT
public:
    explicit JoltsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const JoltsSeries& vuRatio() const { return vuRatio_; }
    const JoltsSeries& openings() const { return openings_; }
    const JoltsSeries& layoffs() const { return layoffs_; }
    const std::vector<double>& vuSpark() const { return vuSpark_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    bool readCard(const QJsonObject& answer) override;
    std::size_t hoverPoints() const override { return vuSpark_.size(); }

private:
    JoltsSeries vuRatio_;
    JoltsSeries openings_;
    JoltsSeries hires_;
    JoltsSeries quits_;
    JoltsSeries layoffs_;
    std::vector<double> vuSpark_;
};

} // namespace veltrane
