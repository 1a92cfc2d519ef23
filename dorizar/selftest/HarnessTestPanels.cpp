#include "selftest/HarnessTestPanels.h"

#include "ui/PaintedText.h"

#include <QEvent>
#include <QPainter>

namespace veltrane {

void TestPanel::paintContent(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, QColor(contentValue, 0, 0, 255));
}

void GateTestPanel::arm(int intervalMs)
{
    setTick(intervalMs, [this] { ++tickCount; });
}

void SoakPanel::paintContent(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, QColor(10, 10, 12));
    int row = 0;
    for (int baseline = 14; baseline < 414; baseline += 10, ++row) {
        painter.setPen(QColor((7 * row + value) % 255, 80, 160));
        drawText(painter, 8, baseline, QStringLiteral("row %1 v %2").arg(QString::number(row), QString::number(value)));
    }
}

void PaintSpy::watch(QWidget* target)
{
    if (!target)
        return;
    target->installEventFilter(this);
    for (QWidget* child : target->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool PaintSpy::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        painted = true;
    return QObject::eventFilter(watched, event);
}

} // namespace veltrane
