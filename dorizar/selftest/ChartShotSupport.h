#pragma once

// The synthetic bar walks the chart screenshot modes and the chart fleet feed to the
// snapshot store: seeded, so the same build draws the same pictures on every machine.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace veltrane::studies {
struct Bar;
}

namespace veltrane {

class ChartCanvasV3;

inline constexpr int kChartShotTapeBars = 140;
inline constexpr int64_t kChartShotTapeStartMs = 1700000000000;
inline constexpr int64_t kChartShotTapeStepMs = 60000;
// The depth clock every chart shot runs at (2024-06-30 00:00 UTC).
inline constexpr int64_t kChartShotClockMs = 1719705600000;

// The nearest multiple of `tick`, halves away from zero.
double roundToTick(double value, double tick);

// The seed of a symbol's walk: the low 32 bits of its FNV-1a hash plus 20240817.
uint32_t symbolWalkSeed(const QString& symbol);

// VELTRANE_SHOT_EMPTY_HISTORY set: the bar walks below hold no bars, so that the content a
// chart picture must hold is seen missing.
bool shotHistoryLeftEmpty();

// VELTRANE_SHOT_ONE_TIME_HISTORY set: every bar of the walks below is stamped at the walk's
// first time, so that a chart of such a history is seen failing on what it draws.
bool shotHistoryAtOneTime();

// VELTRANE_SHOT_EMPTY_FIXTURE set: the mode leaves out what it fills its dialog, strip or
// card with (the marks, the form's fields, the rows it seeds, the chat's lines, the card's
// symbol, the sound files, the charts' walls, the databank file), so that the content its
// picture must hold is seen missing.
bool shotFixtureLeftEmpty();

// 140 one-minute bars of `symbol` walking around `base`, as {"ohlc": [...]} compact JSON.
QByteArray symbolBarWalkJson(const QString& symbol, double base, double tick);

// The fixed ES walk around 5300 (tick 0.25); with `withBuyVolume` each bar also carries
// "buyVolume", drawn after the bar's other values.
QByteArray esBarWalkJson(bool withBuyVolume);

// The studies' random walk: `count` bars `step` apart from `startTime` (in the caller's
// unit), the price from `startPrice` and never below 5, the volatility from 1.2. Volumes
// only; buy and sell volumes stay 0. None with the history left empty.
std::vector<studies::Bar> randomWalkBars(int count, double startPrice, int64_t startTime, int64_t step);

// Bars as {"ohlc": [...]} compact JSON, times as they are.
QByteArray ohlcBarsJson(const std::vector<studies::Bar>& bars);

// What the chart's frame drew, for its picture's content line, read through the chart's own
// mapping rather than counted from its data: "placed", the distinct bar times along the
// plot's pixel columns (a history stamped at one time places one), and "priced", "yes" when
// every bar in view lies at or above zero and inside the plot, where the price scale reads
// its close back within a pixel, else "no".
QList<QPair<QString, QString>> chartDrawnContent(const ChartCanvasV3& chart);

// Processes pending events `passes` times.
void runEventPasses(int passes);

// The top-colour verdict of a saved grab, its line
// "<tag>: PASS|FAIL topcolorfrac=%.4f distinctcolors=%d (WxH) <countName>=<count> -> <path>"
// and, as they apply, "<tag>: PNG save FAILED" (when `reportSaveFailure`) and
// "<tag>: image is BLANK (one color > 92%)". Returns the exit code: 0 saved and not blank.
int reportTopColourShot(std::FILE* out, const char* tag, const QImage& image, bool saved, const QString& path,
                        const char* countName, int count, bool reportSaveFailure);

} // namespace veltrane
