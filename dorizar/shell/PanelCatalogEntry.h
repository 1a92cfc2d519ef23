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
    // Builds the panel for the dock that will hold it (null when built without one).
    using Factory = std::function<QWidget*(EngineHandle*, ads::CDockWidget*)>;

    QString id;        // lowerCamelCase, unique
    QString title;     // English dock title, never translated
    QString menuText;  // English, with "&" mnemonics and "&&" for an ampersand
    QString group;     // Add Panel submenu; empty: no menu action and no command
    Factory factory;
};

} // namespace veltrane
