#pragma once

// The built-in multi-monitor layouts: chosen panels spread over the connected monitors as
// floating windows, each on one cell of a grid laid over its monitor.

#include <QList>
#include <QString>

namespace veltrane {

// One panel placed on one monitor.
struct MonitorCell {
    // A key of `MainShellWindow::openPanelByKey`.
    QString panelKey;
    // Index into the connected screens, 0 first.
    int monitor = 0;
    int column = 0;
    int row = 0;
    int columns = 1;
    int rows = 1;
};

struct MultiMonitorLayout {
    QString id;
    QString title;
    QString description;
    // In opening order: a later cell on the same place ends on top.
    QList<MonitorCell> cells;
};

// The three layouts, in menu order.
const QList<MultiMonitorLayout>& multiMonitorLayouts();
const MultiMonitorLayout* findMultiMonitorLayout(const QString& id);

} // namespace veltrane
