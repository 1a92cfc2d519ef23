// Weekly implied petroleum demand: the total product supplied with its weekly and four-week
// changes, a bar table by product and the weekly total's trend under the pointer, in Mb/d.
#pragma once

#include "panels/economy/EconomyCards.h"

#include <QString>

#include <vector>

namespace veltrane {

struct ProductSuppliedRow {
    QString label;
    double value = 0;
    double wow = 0;
    bool hasWow = false;
};

class ProductSuppliedWindow : public EconomyCardWindow {
    Q_OBJECT
public:
    explicit ProductSuppliedWindow(EngineHandle* engine, QWidget* parent = nullptr);

    bool live() const { return frame_.hasData; }
    const CardFigure& total() const { return total_; }
    const CardFigure& totalWow() const { return totalWow_; }
    const CardFigure& totalAvg4Change() const { return totalAvg4_; }
    const std::vector<ProductSuppliedRow>& products() const { return products_; }
    const std::vector<double>& spark() const { return spark_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    bool readCard(const QJsonObject& answer) override;
    std::size_t hoverPoints() const override { return spark_.size(); }

private:
    CardFigure total_;
    CardFigure totalWow_;
    CardFigure totalAvg4_;
    std::vector<ProductSuppliedRow> products_;
    std::vector<double> spark_;
};

} // namespace veltrane
