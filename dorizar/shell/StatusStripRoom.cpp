#include "shell/StatusStripRoom.h"

#include <QEvent>
#include <QLayout>
#include <QStatusBar>

namespace veltrane {

StatusStripRoom::StatusStripRoom(QStatusBar* bar, std::vector<QWidget*> givesWay) : QObject(bar), bar_(bar)
{
    for (QWidget* widget : givesWay)
        readings_.push_back({widget, !widget->isHidden()});
    bar_->installEventFilter(this);
}

void StatusStripRoom::setWanted(QWidget* reading, bool wanted)
{
    for (Reading& r : readings_) {
        if (r.widget == reading) {
            r.wanted = wanted;
            r.gaveWay = false;
        }
    }
    reading->setVisible(wanted);
    fit();
}

bool StatusStripRoom::gaveWay(const QWidget* reading) const
{
    for (const Reading& r : readings_)
        if (r.widget == reading)
            return r.gaveWay;
    return false;
}

namespace {

// A layout keeps its sizes until told, and the strip's row is a layout inside its own.
void invalidateAll(QLayout* layout)
{
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            invalidateAll(inner);
}

} // namespace

// The least width the strip's layout takes for the readings shown now.
int StatusStripRoom::neededWidth() const
{
    QLayout* layout = bar_->layout();
    if (!layout)
        return 0;
    invalidateAll(layout);
    return layout->minimumSize().width();
}

void StatusStripRoom::fit()
{
    if (fitting_ || !bar_->layout())
        return;
    fitting_ = true;
    const int room = bar_->width();
    int needed = neededWidth();
    for (Reading& r : readings_) {
        if (needed <= room)
            break;
        if (!r.widget || !r.wanted || r.gaveWay || r.widget->isHidden())
            continue;
        r.widget->hide();
        r.gaveWay = true;
        const int without = neededWidth();
        r.width = needed - without;
        needed = without;
    }
    // Back in the reverse order, each only where its whole width fits, so a reading that comes
    // back never pushes another out.
    for (auto it = readings_.rbegin(); it != readings_.rend(); ++it) {
        if (!it->gaveWay || !it->widget)
            continue;
        if (needed + it->width > room)
            break;
        it->widget->show();
        it->gaveWay = false;
        needed = neededWidth();
    }
    fitting_ = false;
}

bool StatusStripRoom::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == bar_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fit();
    return QObject::eventFilter(watched, event);
}

} // namespace veltrane
