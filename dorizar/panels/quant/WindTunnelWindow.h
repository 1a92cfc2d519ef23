// "Study Wind Tunnel": tests one study of a chart. Until it is built it keeps what it was bound to.
#pragma once

#include "charts/ChartCanvasV3.h"
#include "ui/PendingPanel.h"

#include <QPointer>

namespace veltrane {

class WindTunnelWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit WindTunnelWindow(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Study Wind Tunnel"), parent) {}

    // Takes the chart's studies and what computing them elsewhere needs.
    void bindChart(QWidget* chart, const QString& study)
    {
        boundChart = chart;
        boundStudy = study;
        ++bindings;
        boundStudies.clear();
        boundContext = {};
        if (const auto* canvas = qobject_cast<const ChartCanvasV3*>(chart)) {
            boundStudies = canvas->activeStudies();
            boundContext = canvas->studyContext();
        }
    }
    QPointer<QWidget> boundChart;
    QString boundStudy;
    int bindings = 0;
    QList<ChartCanvasV3::ActiveStudy> boundStudies;
    ChartCanvasV3::StudyContext boundContext;

signals:
    void replayRequested(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine);
};

} // namespace veltrane
