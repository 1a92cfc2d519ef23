// The Notes panel as the shell docks it; what it shows comes with the duza tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class NotesWindow : public PendingSymbolPanel {
    Q_OBJECT
public:
    explicit NotesWindow(SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingSymbolPanel(QStringLiteral("Notes"), symbolBus, parent)
    {
    }
};

} // namespace veltrane
