// Business and consumer confidence by country as a two-column heat map around the long-run
// trend of 100, under the plain average of business confidence.
#pragma once

#include "panels/economy/EconomyCards.h"

#include <QString>

#include <optional>
#include <vector>

namespace veltrane {

struct ConfidenceRow {
    QString country;
    double bci = 0;
    double cci = 0;
    double bciChg = 0;
    double cciChg = 0;
    bool hasBci = false;
    bool hasCci = false;
    bool hasBciChg = false;
    bool hasCciChg = false;
};

class ConfidenceHeatmapWindow : public EconomyCardWindow {
    Q_OBJECT
public:
    explicit ConfidenceHeatmapWindow(EngineHandle* engine, QWidget* parent = nullptr);

    // The mean business confidence of the countries that report one; none when no row does.
    static std::optional<double> businessAverage(const std::vector<ConfidenceRow>& rows);
    // One index of one row in its cell: the heat fill and the value with its direction.
    static void drawConfidenceCell(QPainter& painter, const QRect& cell, double value, bool hasValue, double change,
                                   bool hasChange);

    bool live() const { return frame_.hasData; }
    const std::vector<ConfidenceRow>& rows() const { return rows_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    bool readCard(const QJsonObject& answer) override;

private:
    std::vector<ConfidenceRow> rows_;
};

} // namespace veltrane
