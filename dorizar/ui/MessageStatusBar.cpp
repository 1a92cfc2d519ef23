#include "ui/MessageStatusBar.h"

namespace veltrane {

MessageStatusBar::MessageStatusBar(QWidget* parent) : QStatusBar(parent)
{
    // As the bar a main window makes for itself: its widgets never hold the window wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void MessageStatusBar::showEvent(QShowEvent* event)
{
    QStatusBar::showEvent(event);
    // The children are on screen by now: a waiting message takes their place.
    if (!currentMessage().isEmpty())
        hideOrShow();
}

} // namespace veltrane
