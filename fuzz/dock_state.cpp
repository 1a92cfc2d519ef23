// A dock state from outside (a workspace file, a saved layout, a desk) on the shell's road:
// the repair, then the gate every road takes, and the docking library's restore only for a
// state the gate let through, into a real dock manager with docks of its own.

#include "FuzzQt.h"

#include "shell/DockStateRepair.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace veltrane;
    fuzz::ensureWidgetApplication();
    const QByteArray state = fuzz::bytesOf(data, size);
    const QByteArray repaired = repairDockState(state);
    dockNamesInState(repaired);
    renameDockInState(repaired, QStringLiteral("chart"), QStringLiteral("chart-2"));
    const QByteArray xml = dockXmlForLibrary(repaired);
    if (xml.isEmpty())
        return 0;
    {
        QMainWindow window;
        auto* manager = new ads::CDockManager(&window);
        const ads::DockWidgetArea areas[] = {ads::CenterDockWidgetArea, ads::LeftDockWidgetArea,
                                             ads::RightDockWidgetArea, ads::BottomDockWidgetArea};
        const char* const names[] = {"chart", "dom", "tape", "orders"};
        for (int i = 0; i < 4; ++i) {
            auto* dock = new ads::CDockWidget(QString::fromLatin1(names[i]));
            dock->setWidget(new QLabel(QString::fromLatin1(names[i])));
            manager->addDockWidget(areas[i], dock);
        }
        manager->restoreState(xml);
        manager->saveState();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
