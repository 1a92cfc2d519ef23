// One list of the penny scanner in a dock of its own, bound to a preset id and its title:
// a picked row's ticker goes to the dock's link group. Its rows come with the market boards.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class ScannerPanelWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    ScannerPanelWindow(EngineHandle* engine, const QString& presetId, const QString& title, QWidget* parent = nullptr)
        : PendingEnginePanel(title, engine, parent), presetId_(presetId)
    {
    }

    const QString& presetId() const { return presetId_; }
    const QString& title() const { return englishTitle(); }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);

private:
    QString presetId_;
};

} // namespace veltrane
