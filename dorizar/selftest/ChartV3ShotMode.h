#pragma once

// The price chart rendered from fixture files and saved to the selector's path, or, with
// one of its sub-switches, driven through an interaction gate: the zoom cycle, the click
// storm, the alert menu, clear-all, the gesture and drawing gates and the export check.

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <optional>

class QApplication;

namespace veltrane {

class ChartCanvasV3;
struct DorizarGexLevel;
struct GexPriorWindow;
struct GexStrike;

inline constexpr QSize kChartV3ShotSize(1440, 860);

// Exit codes of the gates that end the mode.
inline constexpr int kZoomCycleFailed = 1;
inline constexpr int kClickStormFailed = 1;
inline constexpr int kGestureGateFailed = 9;
inline constexpr int kDrawingGateFailed = 10;
inline constexpr int kClearAllFailed = 11;

int runChartV3ShotMode(QApplication* app, const QString& path);

// "<width>x<height>" with exactly two parts, both above 0; otherwise nothing.
std::optional<QSize> chartShotSize(const QString& text);
// The payoff study's "structure": 0 below 2, else n − 1.
int payoffStructure(int n);

// The overlays' fixture arrays; entries that break their rule are dropped, and an
// unreadable file or one of the wrong shape gives an empty list.
QList<DorizarGexLevel> chartShotGexLevels(const QByteArray& json);
QList<GexStrike> chartShotGexStrikes(const QByteArray& json);
QList<QPointF> chartShotGexTops(const QByteArray& json);
QList<GexPriorWindow> chartShotGexPriors(const QByteArray& json);

// The study plug-ins of `folder`, each through the loader's trust check (against the
// folder's "trusted.json") and run from its private copy; an untrusted one is named on
// `out` and not loaded. The number registered.
int loadChartShotPlugins(const QString& folder, std::FILE* out);

// A click-storm phase keeps at least 30 percent of the lit pixels.
inline bool clickStormPhasePasses(int64_t after, int64_t before)
{
    return after * 10 >= before * 3;
}
// Zoom engaged: out more than twice before, in below half of out (integer halving).
inline bool zoomCycleEngaged(int64_t before, int64_t out, int64_t in)
{
    return out > 2 * before && in < out / 2;
}

// The file beside the picture: the path followed by `suffix`.
QString chartGateReportPath(const QString& picturePath, const char* suffix);

// The gates, run on the built chart (ChartV3ShotGates.cpp). The zoom cycle and clear-all
// return nothing when they passed and the mode goes on.
std::optional<int> runZoomCycleGate(ChartCanvasV3& chart, const QString& path);
int runClickStormGate(ChartCanvasV3& chart, const QString& path, bool printAlertMenu);
void printAlertMenu(const ChartCanvasV3& chart);
std::optional<int> runClearAllGate(ChartCanvasV3& chart);
int runGestureGate(ChartCanvasV3& chart, const QString& path);
int runDrawingGate(ChartCanvasV3& chart, const QString& path);
int runExportCheck(ChartCanvasV3& chart);

} // namespace veltrane
