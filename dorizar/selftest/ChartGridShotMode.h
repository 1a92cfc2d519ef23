#pragma once

#include <QString>

class QApplication;

namespace veltrane {

// A chart grid over four seeded symbols, saved to `path` and judged by the top-colour
// test: 0 when saved and not blank, else 1. `gridTemplate` "6x3" selects the large grid.
int runChartGridShotMode(QApplication* app, const QString& path, const QString& gridTemplate);

// The grid's layout code and size for a template: "6x3" the eighteen-cell grid at
// 2000x1100, anything else the four-cell one at 1100x740.
struct ChartGridShotLayout {
    int layoutCode = 0;
    int width = 0;
    int height = 0;
};
ChartGridShotLayout chartGridShotLayout(const QString& gridTemplate);

} // namespace veltrane
