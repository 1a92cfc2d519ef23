// Stocks ranked by reported short interest as a share of their float, with days to cover,
// shares short, price and the day's change: the squeeze table.
#pragma once

#include "panels/sectors/RankedRowsPanel.h"

#include <QString>

#include <vector>

namespace veltrane {

class EngineHandle;

struct ShortInterestRow {
    QString symbol;
    double shortPctFloat = 0.0;
    double daysToCover = 0.0;
    double sharesShort = 0.0;
    double lastPrice = 0.0;
    double change = 0.0;  // a fraction
};

class ShortInterestWindow : public RankedRowsPanelOf<ShortInterestRow> {
    Q_OBJECT
public:
    using Row = ShortInterestRow;

    explicit ShortInterestWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<Row>& rows() const { return rows_; }
    const QString& topFloatShortText() const { return topFloatShort_; }
    const QString& topDaysToCoverText() const { return topDaysToCover_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void takeAnswerFields(const QJsonObject& root) override;

    QString topFloatShort_;
    QString topDaysToCover_;
};

} // namespace veltrane
