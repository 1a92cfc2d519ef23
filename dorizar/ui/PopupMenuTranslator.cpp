#include "ui/PopupMenuTranslator.h"

#include "ui/PhraseTables.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QVariant>

namespace veltrane {

namespace {

// The shown text with its translation in place of the label; the tab part is kept.
QString translatedMenuText(const QString& text)
{
    const qsizetype tab = text.indexOf(u'\t');
    const QString label = stripMnemonic(tab < 0 ? text : text.left(tab));
    const QString translated = translate(label);
    if (translated == label)
        return text;
    return tab < 0 ? translated : translated + text.mid(tab);
}

void translateLateEntries(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->property("i18nEnglish").isValid() ||
            action->property("i18nDynamic").toBool())
            continue;
        if (!action->text().isEmpty())
            action->setText(translatedMenuText(action->text()));
        if (!action->toolTip().isEmpty())
            action->setToolTip(translatedMenuText(action->toolTip()));
    }
}

} // namespace

bool PopupMenuTranslator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            translateLateEntries(menu);
        } else if (auto* dialog = qobject_cast<QDialog*>(watched);
                   dialog && currentLanguage() != QLatin1String("en")) {
            retranslateWidget(dialog);
            for (QWidget* child : dialog->findChildren<QWidget*>())
                retranslateWidget(child);
        }
    }
    return QObject::eventFilter(watched, event);
}

void installPopupMenuTranslator(QObject* target)
{
    if (!target || target->property(kPopupTranslatorProperty).toBool())
        return;
    target->installEventFilter(new PopupMenuTranslator(target));
    target->setProperty(kPopupTranslatorProperty, true);
}

} // namespace veltrane
