#pragma once

// The terminal's main window. For now it stands up the empty docked workspace and
// records the panel requests that reach it; the workspace build fills it in.

#include <QMainWindow>
#include <QStringList>

namespace veltrane {

class EngineHandle;
class EventDispatcher;

class MainShellWindow : public QMainWindow {
    Q_OBJECT
public:
    MainShellWindow(EngineHandle* engine, EventDispatcher* dispatcher, QWidget* parent = nullptr,
                    bool flag = false);
    ~MainShellWindow() override;

    // First-launch greeting and guided tour; nothing to greet with yet.
    void maybeGreetOnFirstLaunch() {}

    // The slot names of the panel requests received so far, oldest first.
    const QStringList& panelRequests() const { return panelRequests_; }

public slots:
    void onAddDomV2Panel();
    void onAddJournalPanel();
    void onAddChartCanvasV3Panel();

signals:
    void panelRequested(const QString& slotName);

private:
    void recordPanelRequest(const char* slotName);

    EngineHandle* engine_;
    EventDispatcher* dispatcher_;
    QStringList panelRequests_;
};

} // namespace veltrane
