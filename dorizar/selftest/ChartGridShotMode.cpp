#include "selftest/ChartGridShotMode.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>

namespace veltrane {

namespace {

constexpr int kGridSettlePasses = 30;

struct GridSymbol {
    const char* symbol;
    double base;
    double tick;
};

constexpr GridSymbol kGridSymbols[] = {
    {"ES", 5300.0, 0.25},
    {"NQ", 18500.0, 0.25},
    {"AAPL", 192.0, 0.01},
    {"SPY", 530.0, 0.01},
};

} // namespace

ChartGridShotLayout chartGridShotLayout(const QString& gridTemplate)
{
    if (gridTemplate == QLatin1String("6x3"))
        return {6, 2000, 1100};
    return {4, 1100, 740};
}

int runChartGridShotMode(QApplication* app, const QString& path, const QString& gridTemplate)
{
    // The grid's cells save their state under the data folder: keep it off the user's.
    enterHarnessSandbox(app, QStringLiteral("chartgridshot"));
    const TemporarySettingsSandbox settings;
    setDepthClockMs(kChartShotClockMs);
    applyApplicationStyle(app);
    for (const GridSymbol& entry : kGridSymbols) {
        const QString symbol = QString::fromLatin1(entry.symbol);
        SnapshotStore::instance().ingestHistory(symbol, QStringLiteral("1m"),
                                                symbolBarWalkJson(symbol, entry.base, entry.tick));
    }

    EngineHandle engine;
    const ChartGridShotLayout layout = chartGridShotLayout(gridTemplate);
    ChartGridPanel grid(&engine);
    grid.setGridLayout(layout.layoutCode);
    grid.resize(layout.width, layout.height);
    grid.show();
    runEventPasses(kGridSettlePasses);

    const QImage image = grid.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const bool saved = !path.isEmpty() && image.save(path);
    const auto charted = std::count_if(grid.cells().cbegin(), grid.cells().cend(), [](const ChartCanvasV3* cell) {
        return cell->parts().workspaceBuild.loadedBars() > 0;
    });
    reportShotContent(path, {{QStringLiteral("cells"), QString::number(grid.cellCount())},
                             {QStringLiteral("charted"), QString::number(charted)}});
    return reportTopColourShot(stderr, "chartgridshot", image, saved, path, "panes", grid.cellCount(), true);
}

} // namespace veltrane
