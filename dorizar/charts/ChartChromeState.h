// The chart's chrome as its last paint laid it out: the header line's texts and extents
// and the toolbar band's chips and buttons, for the press handler and the status line,
// with the cached image the chrome is blitted from while its key holds.
#pragma once

#include "charts/ChartChromeCache.h"
#include "charts/ChartToolbarBand.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

namespace veltrane {

struct ChartChromeState {
    ChartChromeCache cache;

    QString headerSymbol;
    QByteArray headerSymbolText;
    QString headerTimeframe;
    QByteArray headerTimeframeText;
    float headerTextEnd = 0;
    float headerRightLimit = 0;

    ChartToolbarBand band;
};

} // namespace veltrane
