#pragma once

// One data panel of the shell's catalog: opened by its id rather than by an add-panel slot
// of its own. Its dock is named id + "-panel", and the workspace stores it under its id.

#include <QString>

#include <functional>

class QWidget;

namespace ads {
class CDockWidget;
} // namespace ads

namespace veltrane {

class EngineHandle;

struct PanelCatalogEntry {
    QString id;
    QString title;
    QString menuText;
    QString group;
    // Builds the panel for the dock that will hold it (null when built without one).
    std::function<QWidget*(EngineHandle*, ads::CDockWidget*)> factory;
};

} // namespace veltrane
