// The chart's chrome as its last paint laid it out: the header line's texts and extents
// and the toolbar band's chips and buttons, for the press handler and the status line,
// with the cached image the chrome is blitted from while its key holds.
#pragma once

#include "charts/ChartChromeCache.h"
#include "charts/ChartHeaderLine.h"
#include "charts/ChartToolbarBand.h"

#include <QImage>

#include <cstdint>

namespace veltrane {

struct ChartChromeState {
    ChartChromeCache cache;

    ChartHeaderLine header;

    ChartToolbarBand band;
};

} // namespace veltrane
