// "Study Wind Tunnel": tests one study of a chart. Until it is built it keeps what it was bound to.
#pragma once

#include "ui/PendingPanel.h"

#include <QPointer>

namespace veltrane {

class WindTunnelWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit WindTunnelWindow(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Study Wind Tunnel"), parent) {}

    void bindChart(QWidget* chart, const QString& study)
    {
        boundChart = chart;
        boundStudy = study;
        ++bindings;
    }
    QPointer<QWidget> boundChart;
    QString boundStudy;
    int bindings = 0;

signals:
    void replayRequested(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine);
};

} // namespace veltrane
