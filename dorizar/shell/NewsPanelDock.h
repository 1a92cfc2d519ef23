#pragma once

// The news panel's dock ("news-panel", workspace key "headlines"): made once, tabbed
// beside the news feed or the calendar, and asking for headlines as it opens; the
// window's feed poll keeps it fresh. Held by the main window, whose add-panel calls
// (the Add Panel menu, the workspace restore, the self-test) find its slot here.

#include <QObject>

namespace veltrane {

class MainShellWindow;

class NewsPanelDock : public QObject {
    Q_OBJECT
public:
    explicit NewsPanelDock(MainShellWindow& shell);

    // Opens the dock, or brings it forward.
    Q_INVOKABLE void onAddHeadlinesPanel();

private:
    MainShellWindow& shell_;
};

} // namespace veltrane
