#include "shell/MultiMonitorLayout.h"

namespace veltrane {

namespace {

MonitorCell multiMonitorCell(const char* key, int monitor, int column, int row, int columns, int rows)
{
    return {QLatin1String(key), monitor, column, row, columns, rows};
}

// A 2 x 2 quarter and a 1 x 2 half of a monitor.
MonitorCell multiMonitorQuarter(const char* key, int monitor, int column, int row)
{
    return multiMonitorCell(key, monitor, column, row, 2, 2);
}

MonitorCell multiMonitorHalf(const char* key, int monitor, int row)
{
    return multiMonitorCell(key, monitor, 0, row, 1, 2);
}

QList<MultiMonitorLayout> buildMultiMonitorLayouts()
{
    return {
        {QStringLiteral("command-center"),
         QStringLiteral("Command Center (Multi-Monitor)"),
         QStringLiteral("The dense cockpit spread across monitors — order flow + execution on monitor 1, world map + "
                        "macro context on monitor 2, deep analytics on monitor 3. Each panel a pre-sized detached "
                        "window (degrades to 1-2 monitors gracefully)."),
         {multiMonitorQuarter("chart", 0, 0, 0), multiMonitorQuarter("dom", 0, 1, 0), multiMonitorQuarter("tape", 0, 0, 1),
          multiMonitorQuarter("watchlist", 0, 1, 1), multiMonitorQuarter("worldMap", 1, 0, 0), multiMonitorQuarter("sectorTreemap", 1, 1, 0),
          multiMonitorQuarter("breadth", 1, 0, 1), multiMonitorQuarter("news", 1, 1, 1), multiMonitorQuarter("macro", 2, 0, 0),
          multiMonitorQuarter("internals", 2, 1, 0), multiMonitorQuarter("correlation", 2, 0, 1),
          multiMonitorQuarter("yieldCurve", 2, 1, 1)}},
        {QStringLiteral("trifecta"),
         QStringLiteral("Zorevav Trifecta"),
         QStringLiteral("Charts on monitor 1, order-flow on monitor 2, macro on monitor 3"),
         {multiMonitorHalf("chart", 0, 0), multiMonitorHalf("footprint", 0, 1), multiMonitorQuarter("dom", 1, 0, 0),
          multiMonitorQuarter("tape", 1, 1, 0), multiMonitorQuarter("order-entry", 1, 0, 1), multiMonitorQuarter("positions", 1, 1, 1),
          multiMonitorHalf("macro", 2, 0), multiMonitorHalf("correlation", 2, 1)}},
        {QStringLiteral("dual-chart-flow"),
         QStringLiteral("Dual: Chart + Flow"),
         QStringLiteral("Chart + Footprint on monitor 1, DOM + T&S + orders on monitor 2"),
         {multiMonitorHalf("chart", 0, 0), multiMonitorHalf("footprint", 0, 1), multiMonitorQuarter("dom", 1, 0, 0),
          multiMonitorQuarter("tape", 1, 1, 0), multiMonitorQuarter("orders", 1, 0, 1), multiMonitorQuarter("positions", 1, 1, 1)}},
    };
}

} // namespace

const QList<MultiMonitorLayout>& multiMonitorLayouts()
{
    static const QList<MultiMonitorLayout> layouts = buildMultiMonitorLayouts();
    return layouts;
}

const MultiMonitorLayout* findMultiMonitorLayout(const QString& id)
{
    for (const MultiMonitorLayout& layout : multiMonitorLayouts()) {
        if (layout.id == id)
            return &layout;
    }
    return nullptr;
}

} // namespace veltrane
