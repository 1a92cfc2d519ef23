#include "journal/JournalDebriefView.h"

namespace veltrane {

JournalDebriefView::JournalDebriefView(QWidget* parent) : QWidget(parent), shownDay(QDate::currentDate()) {}

void JournalDebriefView::setDay(const QDate& newDay)
{
    if (!newDay.isValid() || newDay == shownDay)
        return;
    shownDay = newDay;
    needsRecompute = true;
    emit dayChanged(shownDay);
}

} // namespace veltrane
