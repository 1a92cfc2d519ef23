#pragma once

// VELTRANE_LINKSHOT=<png>: the whole terminal after one scene a user plays, with its checks.
// VELTRANE_LINKSHOT_SCENE picks the scene:
//   ladder (the default): the chart grid and another ladder both in link group 3 (Red); CL
//     typed into the grid's active cell moves the ladder, the active symbol stays ES.
//   grid: the chart grid with "Session Volume Profile" and "Developing POC/VAH/VAL" switched
//     on from the studies menu; every cell shows them. VELTRANE_LINKSHOT_BEFORE=<png> also
//     keeps the picture from before the switches.
// Exit code: the failure count, or 1 when the picture could not be saved.

#include <QString>

class QApplication;

namespace veltrane {

inline constexpr char kLinkShotSelector[] = "VELTRANE_LINKSHOT";

int runLinkedDocksShotMode(QApplication* app, const QString& outputPath);

} // namespace veltrane
