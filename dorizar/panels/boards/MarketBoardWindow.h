// The quote board as the shell reaches it. Until the board itself is built it keeps
// the board preset it was asked to show.
#pragma once

#include <QString>
#include <QWidget>

namespace veltrane {

class MarketBoardWindow : public QWidget {
public:
    explicit MarketBoardWindow(QWidget* parent = nullptr) : QWidget(parent) {}

    // A board preset id such as "cn-main", "eu-ams" or "us-live".
    void selectPreset(const QString& presetId) { presetId_ = presetId; }
    const QString& selectedPreset() const { return presetId_; }

private:
    QString presetId_;
};

} // namespace veltrane
