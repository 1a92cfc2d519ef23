// The object tree of a chart's drawings as the shell reaches it. Until the tree is built
// it keeps the chart it is bound to and raises the requests its rows will raise.
#pragma once

#include "charts/ChartCanvasV3.h"
#include "journal/LevelObject.h"
#include "ui/PendingPanel.h"

#include <QPointer>

namespace veltrane {

class ObjectTreeWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit ObjectTreeWindow(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Object Tree"), parent) {}

    // The chart whose objects it lists (null allowed); a previous chart is let go.
    void bindChart(ChartCanvasV3* chart)
    {
        boundChart = chart;
        ++refreshCount;
    }

    QPointer<ChartCanvasV3> boundChart;
    int refreshCount = 0;

signals:
    void levelEditRequested(const veltrane::LevelObject& obj);
    void levelDeleteRequested(qint64 id);
    void levelMuteToggleRequested(qint64 id, bool muted);
};

} // namespace veltrane
