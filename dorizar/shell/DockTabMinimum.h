#pragma once

// A dock asks its splitter for a small size of its own, whatever its panel's least size,
// so a panel with a least width wider than the dock was cut at its far side: the last
// columns, and the title where it is written right to left. A docked panel given here
// keeps its least width while its tab is current (its height still gives way, as every
// dock's does, so desks fit short screens); floating alone, its window keeps the size it
// was given.

namespace ads {
class CDockWidget;
} // namespace ads

namespace veltrane {

void keepPanelsLeastWidth(ads::CDockWidget* dock);

} // namespace veltrane
