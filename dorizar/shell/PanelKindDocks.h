#pragma once

// The docks of the panel kinds (the table in PanelKinds.cpp): each kind's dock titled,
// named and holding its window with the inputs it takes, and the data panels whose
// creators wire them further. Held by the main window; the kinds' creators and add-panel
// slots come here.

class QString;

namespace ads {
class CDockWidget;
} // namespace ads

namespace veltrane {

class EngineHandle;
class MainShellWindow;

class PanelKindDocks {
public:
    // Without an engine the kinds' windows get none.
    PanelKindDocks(MainShellWindow& shell, EngineHandle* engine);

    // The kind's dock: titled, named, holding its window with the inputs it takes, joined
    // to the link groups when it follows them; kept when closed, unplaced. Null for an
    // unknown stem or without a dock manager.
    ads::CDockWidget* createPanelKindDock(const QString& stem);
    // The data panels whose creators wire them to the chart, the bar feed, the bus or
    // their link group; null for a stem built some other way.
    ads::CDockWidget* createWiredKindDock(const QString& stem);

private:
    MainShellWindow& shell_;
    EngineHandle* engine_;
};

} // namespace veltrane
