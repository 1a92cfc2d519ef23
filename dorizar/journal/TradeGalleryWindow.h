// The trade gallery as the shell docks it: made with its parent only, nothing to show yet.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class TradeGalleryWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit TradeGalleryWindow(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Trade Gallery"), parent) {}

    int attachRequests = 0;

public slots:
    // Attaches an image to a trade; counted until the gallery is built.
    void attachCapture() { ++attachRequests; }
};

} // namespace veltrane
