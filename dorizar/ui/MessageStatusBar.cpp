#include "ui/MessageStatusBar.h"

namespace veltrane {

void MessageStatusBar::showEvent(QShowEvent* event)
{
    QStatusBar::showEvent(event);
    // The children are on screen by now: a waiting message takes their place.
    if (!currentMessage().isEmpty())
        hideOrShow();
}

} // namespace veltrane
