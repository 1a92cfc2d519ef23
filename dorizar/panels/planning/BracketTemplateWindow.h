// The bracket-template panel as the shell reaches it: the template the user applies. Its
// template list is not built yet, so it applies nothing and its dock says so.
#pragma once

#include "ui/PendingPanel.h"

#include <QString>

namespace veltrane {

class BracketTemplateWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit BracketTemplateWindow(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Brackets"), parent) {}

signals:
    // Offset in percent of the entry; take-profit and stop-loss as multiples of the risk.
    void templateApplied(const QString& name, int qty, double entryOffsetPct, double tpR, double slR);
};

} // namespace veltrane
