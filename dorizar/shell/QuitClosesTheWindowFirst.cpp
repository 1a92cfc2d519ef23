#include "shell/QuitClosesTheWindowFirst.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

namespace veltrane {

QuitClosesTheWindowFirst::QuitClosesTheWindowFirst(QWidget* window) : QObject(window), window_(window)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool QuitClosesTheWindowFirst::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || !window_)
        return false;
    // The window's own close saves the workspace with its floating docks as they stand; each
    // floating window's close then takes its docks down and hides it, so that none is left
    // showing to hold the quit back.
    if (window_->isVisible())
        window_->close();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window_ && top->isVisible() && top->windowType() != Qt::Desktop)
            top->close();
    return false;
}

void quitOnceClosed(QWidget* window)
{
    // Queued to the window, so that a window deleted meanwhile quits nothing.
    QMetaObject::invokeMethod(
        window,
        [window] {
            if (!window->isVisible())
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

} // namespace veltrane
