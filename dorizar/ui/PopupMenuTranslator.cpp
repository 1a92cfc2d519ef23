/*
 * Retranslates a menu or dialog while its Show event is being delivered, before the object handles
 * that event itself; the property set at installation keeps a second call from adding another
 * filter.
 */
#include "ui/PopupMenuTranslator.h"

#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QVariant>

namespace veltrane {

bool PopupMenuTranslator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show)
        return false;
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
        retranslateMenuActions(menu);
    } else if (auto* dialog = qobject_cast<QDialog*>(watched);
               dialog && currentLanguage() != QLatin1String("en")) {
        retranslateWidget(dialog);
        // The list holds nested widgets at any depth but not the dialog itself, hence the separate
        // call above.
        const QList<QWidget*> descendants = dialog->findChildren<QWidget*>();
        for (QWidget* child : descendants)
            retranslateWidget(child);
    }
    return false;
}

void installPopupMenuTranslator(QObject* target)
{
    if (!target || target->property(kPopupTranslatorProperty).toBool())
        return;
    target->setProperty(kPopupTranslatorProperty, true);
    target->installEventFilter(new PopupMenuTranslator(target));
}

} // namespace veltrane
