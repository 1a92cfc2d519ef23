#include "ui/RetranslateWidget.h"

#include "ui/Translate.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace veltrane {

namespace {

// The text in the language in force; the same object when nothing changes, so that an
// unchanged text is not set again (a set text relayouts and repaints).
QString retranslated(const QString& shown)
{
    if (shown.isEmpty())
        return shown;
    const QString english = englishFor(shown);
    return translate(english.isEmpty() ? shown : english);
}

template <typename Get, typename Set>
void retranslateText(Get get, Set set)
{
    const QString shown = get();
    const QString next = retranslated(shown);
    if (next != shown)
        set(next);
}

} // namespace

void retranslateWidget(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        retranslateText([label] { return label->text(); }, [label](const QString& t) { label->setText(t); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        retranslateText([button] { return button->text(); }, [button](const QString& t) { button->setText(t); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        retranslateText([edit] { return edit->placeholderText(); },
                        [edit](const QString& t) { edit->setPlaceholderText(t); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            retranslateText([tabs, i] { return tabs->tabText(i); }, [tabs, i](const QString& t) { tabs->setTabText(i, t); });
            retranslateText([tabs, i] { return tabs->tabToolTip(i); },
                            [tabs, i](const QString& t) { tabs->setTabToolTip(i, t); });
        }
    }
    retranslateText([widget] { return widget->toolTip(); }, [widget](const QString& t) { widget->setToolTip(t); });
}

} // namespace veltrane
