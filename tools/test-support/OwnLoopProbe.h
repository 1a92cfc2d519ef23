#pragma once

// Whether `work` ran an event loop of its own (a modal exec, a menu's exec): a zero timer
// started just before it can fire only inside such a loop, since none turns between here and
// the return. The dialog or menu holding that loop is closed, so the test fails, not hangs.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace veltrane::testing_support {

inline bool ranItsOwnLoop(const std::function<void()>& work)
{
    bool nested = false;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&nested] {
        nested = true;
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        else if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    probe.start(0);
    work();
    return nested;
}

} // namespace veltrane::testing_support
