// The sector tags the scanner knows, each with the symbol that stands for its sector.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace veltrane {

// Read-only, iterated in tag order; built once on first use from any thread.
const QMap<QString, QString>& sectorProxySymbols();

// The same symbols in the order the heatmap's dock asks the bar feed for them.
const QStringList& sectorHeatmapSeeds();

} // namespace veltrane
