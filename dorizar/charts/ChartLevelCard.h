// The hover card of a drawing: its title with prices, its touch statistics from the levels
// store, since when it is scored and its latest touches.
#pragma once

#include "charts/ChartViewport.h"
#include "journal/LevelObject.h"
#include "journal/LevelTouchSummary.h"
#include "ui/ChartTheme.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <vector>

class QPainter;

namespace veltrane {

// The card's texts, worded once for one level and its summary (a row's colour from the
// theme given). Guarantees: the title is
// at most 47 characters and at most four touches are listed, newest first.
class ChartLevelCard {
public:
    ChartLevelCard(const LevelObject& level, const LevelTouchSummary& summary, int decimals, const ChartTheme& theme);

    struct Row {
        QByteArray label;
        QByteArray value;
        uint32_t argb = 0;
    };
    const QByteArray& title() const { return title_; }
    const std::vector<Row>& rows() const { return rows_; }
    const QByteArray& scoring() const { return scoring_; }
    const QList<QByteArray>& recent() const { return recent_; }

    // The card beside the target (right and below, else left, above), kept inside the
    // plot; where it was drawn.
    QRectF paint(QPainter& painter, const QPointF& target, const ChartPlotGeometry& plot,
                 const ChartTheme& theme) const;

private:
    QByteArray title_;
    std::vector<Row> rows_;
    QByteArray scoring_;
    QList<QByteArray> recent_;
};

} // namespace veltrane
