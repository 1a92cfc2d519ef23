#pragma once

#include <QFont>
#include <QStringList>

namespace veltrane {

// "Tahoma", "Verdana", "Segoe UI", "Arial": the faces every panel asks for, in order.
const QStringList& uiFontFamilies();

// The terminal's UI face list at a fractional point size; weight 700 bold, else 400.
QFont uiFont(double pointSize, bool bold);

// The desk's own face, the application's font: B612 Mono (IBM Plex Mono where it is missing)
// at the text scale, unshaped but in Arabic, which needs shaping.
QFont deskFont(bool b612MonoAvailable);

} // namespace veltrane
