// The card of the day before as the shell docks it: made with its parent only, nothing
// fetched yet.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class TavrinYesterdayCard : public PendingPanel {
    Q_OBJECT
public:
    explicit TavrinYesterdayCard(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Yesterday"), parent) {}
};

} // namespace veltrane
