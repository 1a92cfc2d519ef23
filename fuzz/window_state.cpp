// The main window's own state from outside (a workspace file, the settings store) on the
// shell's road: the shell's reader, and Qt's restore only for a state the reader let
// through, into a window of the terminal's shape (its tool bar) with a docked window.

#include "FuzzQt.h"

#include "shell/MainWindowState.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QToolBar>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace veltrane;
    fuzz::ensureWidgetApplication();
    const QByteArray state = fuzz::bytesOf(data, size);
    if (!mainWindowStateRefusal(state).isEmpty())
        return 0;
    {
        QMainWindow window;
        window.setCentralWidget(new QLabel(QStringLiteral("centre")));
        auto* bar = new QToolBar(&window);
        bar->setObjectName(QStringLiteral("index-marquee-toolbar"));
        window.addToolBar(Qt::TopToolBarArea, bar);
        auto* dock = new QDockWidget(&window);
        dock->setObjectName(QStringLiteral("dock-0"));
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        window.restoreState(state, kMainWindowStateVersion);
        window.saveState(kMainWindowStateVersion);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
