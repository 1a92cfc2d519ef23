#include "shell/MainShellWindow.h"

#include <DockManager.h>

namespace veltrane {

MainShellWindow::MainShellWindow(EngineHandle* engine, EventDispatcher* dispatcher, QWidget* parent, bool)
    : QMainWindow(parent), engine_(engine), dispatcher_(dispatcher)
{
    setWindowTitle(QStringLiteral("Veltrane Dorizar"));
    resize(1280, 800);
    // A main-window parent makes the manager the central widget.
    new ads::CDockManager(this);
}

MainShellWindow::~MainShellWindow() = default;

void MainShellWindow::onAddDomV2Panel()
{
    recordPanelRequest("onAddDomV2Panel");
}

void MainShellWindow::onAddJournalPanel()
{
    recordPanelRequest("onAddJournalPanel");
}

void MainShellWindow::onAddChartCanvasV3Panel()
{
    recordPanelRequest("onAddChartCanvasV3Panel");
}

void MainShellWindow::recordPanelRequest(const char* slotName)
{
    const QString name = QString::fromLatin1(slotName);
    panelRequests_.append(name);
    emit panelRequested(name);
}

} // namespace veltrane
