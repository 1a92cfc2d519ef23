// Institutional ownership as the shell docks it: follows its link group's symbol and
// reports the latest quarter's net change of holdings as a span for the chart. Its
// holders come with the ownership panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class InstitutionalOwnershipWindow : public PendingLinkedEnginePanel {
    Q_OBJECT
public:
    explicit InstitutionalOwnershipWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingLinkedEnginePanel(QStringLiteral("Ownership"), engine, parent)
    {
    }

signals:
    void ownershipMarkReady(const QString& symbol, qint64 startMs, qint64 endMs, double netShares);
};

} // namespace veltrane
