// The chart's chrome as its last paint laid it out: the header line's texts and extents
// and the toolbar band's chips and buttons, for the press handler and the status line,
// with the cached image the chrome is blitted from while its key holds.
#pragma once

#include "charts/ChartLayerCache.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

namespace veltrane {

// One chip or button of the toolbar band: its x range, -1, -1 while not shown.
struct ChartBandRange {
    float x0 = -1;
    float x1 = -1;
};

struct ChartChromeState {
    static constexpr int kChartTypeChips = 4;
    static constexpr int kTimeframeChips = 6;
    static constexpr int kToolChips = 14;

    SparseLayerImage image;
    // The chrome image let go at a key change, painted over at the next rasterisation.
    QImage spare;
    uint64_t keySeen = 0;

    QString headerSymbol;
    QByteArray headerSymbolText;
    QString headerTimeframe;
    QByteArray headerTimeframeText;
    float headerTextEnd = 0;
    float headerRightLimit = 0;

    float bandTop = -1;
    float bandBottom = -1;
    float bandCursor = 0;
    std::array<ChartBandRange, kChartTypeChips> chartTypeChips{};
    std::array<ChartBandRange, kTimeframeChips> timeframeChips{};
    ChartBandRange studiesButton;
    ChartBandRange toolOverflowButton;
    int firstOverflowTool = kToolChips;
    std::array<ChartBandRange, kToolChips> toolChips{};
};

} // namespace veltrane
