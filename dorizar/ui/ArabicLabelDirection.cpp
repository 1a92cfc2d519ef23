#include "ui/ArabicLabelDirection.h"

#include "ui/Translate.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>

namespace veltrane {

namespace {

// A label or a button keeps its text to itself; a container would pass its direction on to
// the widgets inside it, so only these two are turned.
bool shownText(const QWidget* widget, QString* text)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        *text = label->text();
        return true;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        *text = button->text();
        return true;
    }
    return false;
}

} // namespace

ArabicLabelDirection::ArabicLabelDirection(QObject* parent) : QObject(parent) {}

void ArabicLabelDirection::apply(QWidget* widget)
{
    QString text;
    if (widget == nullptr || !shownText(widget, &text))
        return;
    // The first strong letter decides, as the bidirectional algorithm does for a paragraph.
    const bool rightToLeft = isArabic(currentLanguage()) && text.isRightToLeft();
    const Qt::LayoutDirection wanted = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    if (widget->layoutDirection() != wanted)
        widget->setLayoutDirection(wanted);
}

bool ArabicLabelDirection::eventFilter(QObject* watched, QEvent* event)
{
    // A text can change without an event of its own; it is laid out when painted.
    if ((event->type() == QEvent::Paint || event->type() == QEvent::Polish) && watched->isWidgetType())
        apply(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace veltrane
