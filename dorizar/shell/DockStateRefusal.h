// Telling the user that a stored panel layout was kept from the docking library, and
// why; the arrangement on screen stays as it is.
#pragma once

#include <QString>

namespace veltrane {

// A warning toast: "<what> was not restored: <refusal>. The panels stay as they are."
// `what` names the layout ("The saved panel layout", "Layout \"Scalp\""), `refusal` is
// the reason `dockXmlForLibrary` gave.
void announceDockStateRefused(const QString& what, const QString& refusal);

} // namespace veltrane
