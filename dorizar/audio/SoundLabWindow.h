// The sound lab as the shell docks it: made with its parent only, nothing to try yet.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

// No signals or slots of its own yet; the sound area builds no library, so this header
// carries no meta-object and stays header-only.
class SoundLabWindow : public PendingPanel {
public:
    explicit SoundLabWindow(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Sound Lab"), parent) {}
};

} // namespace veltrane
