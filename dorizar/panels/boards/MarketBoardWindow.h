// The quote board as the shell reaches it. Until the board itself is built it keeps
// the board preset it was asked to show; a picked ticker becomes the bus symbol.
#pragma once

#include "ui/PendingPanel.h"

#include <QString>

namespace veltrane {

class MarketBoardWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit MarketBoardWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Market Board"), engine, parent)
    {
    }

    // A board preset id such as "cn-main", "eu-ams" or "us-live".
    void selectPreset(const QString& presetId) { presetId_ = presetId; }
    const QString& selectedPreset() const { return presetId_; }

signals:
    void symbolActivated(const QString& ticker);

private:
    QString presetId_;
};

} // namespace veltrane
