#include "journal/JournalDebriefView.h"

namespace veltrane {

JournalDebriefView::JournalDebriefView(QWidget* parent) : QWidget(parent), day(QDate::currentDate()) {}

void JournalDebriefView::setDay(const QDate& newDay)
{
    if (!newDay.isValid() || newDay == day)
        return;
    day = newDay;
    dirty = true;
    emit dayChanged(day);
    if (isVisible())
        update();
}

} // namespace veltrane
