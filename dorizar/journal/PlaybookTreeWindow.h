// The playbook tree as the shell docks it: made with its parent only, nothing to show yet.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class PlaybookTreeWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit PlaybookTreeWindow(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Playbook Tree"), parent) {}
};

} // namespace veltrane
