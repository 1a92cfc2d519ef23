#pragma once

// The automated duza, its dock and its window, each null until made. Held by the main
// window; read by its automated duza source and the market context.

#include <QList>
#include <QPointer>
#include <QString>

#include <utility>

namespace ads {
class CDockWidget;
} // namespace ads

namespace veltrane {

class AutoDuza;
class AutoDuzaWindow;

struct ShellAutoDuzaState {
    QPointer<AutoDuza> autoDuza;
    QPointer<ads::CDockWidget> autoDuzaDock;
    QPointer<AutoDuzaWindow> autoDuzaWindow;
    // Notes of closed duza trades whose journal trade is not told yet, by the paper fill key
    // of the exit that closed them, oldest first.
    QList<std::pair<QString, QString>> notesAwaitingJournal;
};

} // namespace veltrane
