// A main window's status bar whose message hides the widgets beside it even when the message
// came before the bar was first shown. A plain bar hides only the widgets already on screen,
// so a message of the start-up would be painted over the widgets the first show brings up.
#pragma once

#include <QStatusBar>

namespace veltrane {

class MessageStatusBar : public QStatusBar {
public:
    explicit MessageStatusBar(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace veltrane
