#pragma once

#include <QString>

namespace veltrane::studies {

// The user's studies folder: VELTRANE_STUDIES_DIR when set, else "studies" in the
// application data folder; the absolute path. Only named: a build started on a click makes
// nothing on the GUI thread, its source write makes the folder.
QString studyPluginsDir();

// The same, created when missing: for the start's worker and the modes.
QString madeStudyPluginsDir();

// The folder of plug-ins installed with the program.
QString programStudyPluginsDir();

// Puts each finished pending build ("<name>.so.pending") in place of its plug-in
// "<name>.so"; returns how many were promoted.
int promotePendingStudyBuilds(const QString& folder);

// Deletes "_session" in `folder` with everything in it. Symbolic links are removed as
// links and never followed, so nothing outside the folder is touched. An empty or
// relative `folder` is refused. True when no "_session" is left.
bool removeStudySessionFolder(const QString& folder);

} // namespace veltrane::studies
