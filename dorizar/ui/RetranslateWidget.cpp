/*
 * Changes shown texts in two independent ways. retranslateWidgetTree stores the first text it
 * meets in a dynamic property and translates from that on later walks, while retranslateWidget and
 * retranslateMenuActions start from the text on screen and look up its English again. In both
 * widget passes a sense key takes precedence over the widget's own text. The properties in
 * i18nprop are the shared state: they hold stored English and sense keys, and they mark the texts
 * that a pass must leave alone.
 */
#include "ui/RetranslateWidget.h"

#include "ui/Translate.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QVariant>

namespace veltrane {

namespace {

constexpr int kRetranslateShortEnglishLength = 5;
const QLatin1String kRetranslateEnglishCode("en");

// Widgets that are neither labels nor buttons are passed over silently, so a sense key on them
// changes nothing on screen.
void showSenseOrLabelText(QWidget* widget, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
}

// Replaces a shown text by its retranslation; an empty answer leaves it as it is.
template <typename Get, typename Set>
void retranslateShown(Get get, Set set)
{
    const QString shown = get();
    const QString next = retranslateText(shown);
    // An empty answer means that no change is due, so it must never reach the setter, where it
    // would blank the widget.
    if (!next.isEmpty() && next != shown)
        set(next);
}

// What the tree walk shows for a stored English text.
QString shownForStoredEnglish(const QString& english)
{
    // "[ X ]" is five characters, the shortest bracket label with content. Without this test "[ ]"
    // would match both the prefix and the suffix below, and its inner length would come out as 3 -
    // 4 = -1, which mid() takes as the whole rest.
    if (english.size() < kRetranslateShortEnglishLength)
        return translate(english);
    // For "[ SELL ]", eight characters long, mid(2, 4) takes out "SELL", and the brackets are put
    // back around its translation.
    if (english.startsWith(QLatin1String("[ ")) && english.endsWith(QLatin1String(" ]")))
        return QStringLiteral("[ %1 ]").arg(translate(english.mid(2, english.size() - 4)));
    return translate(english);
}

// The stored-English rule: the first non-empty text seen becomes the English; later walks
// translate from it whatever language is shown by then.
template <typename Get, typename Set>
void applyStoredEnglish(QWidget* widget, const char* property, Get get, Set set)
{
    QVariant stored = widget->property(property);
    if (!stored.isValid()) {
        const QString current = get();
        // Nothing is stored for an empty text, so one that is filled in later can still become the
        // English on a later walk.
        if (current.isEmpty())
            return;
        widget->setProperty(property, current);
        stored = current;
    }
    // The property outlives the text it came from. Code that sets a new phrase after the first
    // walk has to update the property or mark the widget as composed, or the next walk brings the
    // old phrase back.
    const QString shown = shownForStoredEnglish(stored.toString());
    if (shown != get())
        set(shown);
}

void retranslateTabsFromStoredEnglish(QTabWidget* tabs)
{
    for (int i = 0; i < tabs->count(); ++i) {
        // The key is the tab's position, "i18nTab2" for index 2, and not its page, so the stored
        // texts rely on the tabs keeping their order between walks.
        const QByteArray property = QString::fromLatin1(i18nprop::kTabFormat).arg(i).toLatin1();
        QVariant stored = tabs->property(property.constData());
        if (!stored.isValid()) {
            if (tabs->tabText(i).isEmpty())
                continue;
            stored = tabs->tabText(i);
            tabs->setProperty(property.constData(), stored);
        }
        const QString shown = translate(stored.toString());
        if (shown != tabs->tabText(i))
            tabs->setTabText(i, shown);
    }
}

void retranslateShownTextFromStoredEnglish(QWidget* widget)
{
    const QString sense = senseText(widget);
    if (!sense.isEmpty()) {
        showSenseOrLabelText(widget, sense);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // Labels that show a pixmap or are set to Qt::RichText are skipped. One left on
        // Qt::AutoText still goes through, even when its text holds tags.
        if (label->pixmap().isNull() && label->textFormat() != Qt::RichText)
            applyStoredEnglish(label, i18nprop::kEnglish, [label] { return label->text(); },
                               [label](const QString& t) { label->setText(t); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        applyStoredEnglish(button, i18nprop::kEnglish, [button] { return button->text(); },
                           [button](const QString& t) { button->setText(t); });
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        applyStoredEnglish(group, i18nprop::kEnglish, [group] { return group->title(); },
                           [group](const QString& t) { group->setTitle(t); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        applyStoredEnglish(edit, i18nprop::kPlaceholder, [edit] { return edit->placeholderText(); },
                           [edit](const QString& t) { edit->setPlaceholderText(t); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        retranslateTabsFromStoredEnglish(tabs);
    }
}

void retranslateOneFromStoredEnglish(QWidget* widget)
{
    // Text and tooltip carry separate marks, so a widget with a composed text can still have its
    // tooltip translated.
    if (!widget->property(i18nprop::kComposedText).toBool())
        retranslateShownTextFromStoredEnglish(widget);
    if (!widget->toolTip().isEmpty() && !widget->property(i18nprop::kComposedTip).toBool())
        applyStoredEnglish(widget, i18nprop::kTip, [widget] { return widget->toolTip(); },
                           [widget](const QString& t) { widget->setToolTip(t); });
}

// "&&" is a literal ampersand; any other "&" marks an accelerator.
QString withoutAcceleratorMarks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // "&Save && E&xit" comes out as "Save & Exit"; a single "&" at the very end is dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'&') {
            out.append(text.at(i));
        } else if (i + 1 < text.size() && text.at(i + 1) == u'&') {
            out.append(u'&');
            ++i;
        }
    }
    return out;
}

void retranslateMenuAction(QAction* action)
{
    // Both properties mark actions whose text is kept up elsewhere; a change here would compete
    // with that.
    if (action->isSeparator() || action->property(i18nprop::kEnglish).isValid() ||
        action->property(i18nprop::kDynamic).toBool())
        return;
    const QString fullText = action->text();
    // Read before the text changes: a tooltip Qt derives from the text follows it by itself.
    const QString toolTip = action->toolTip();
    // "&Copy\tCtrl+C" splits into the base "&Copy" and the shortcut part "\tCtrl+C". The tab stays
    // with the shortcut, so the two can simply be joined again.
    const qsizetype tab = fullText.indexOf(u'\t');
    const QString shortcutPart = tab < 0 ? QString() : fullText.mid(tab);
    QString base = tab < 0 ? fullText : fullText.left(tab);
    if (base.contains(u'&'))
        base = withoutAcceleratorMarks(base);
    const QString translated = retranslatePlainText(base);
    if (!translated.isEmpty() && translated != base) {
        QString escaped = translated;
        // Ampersands in the translation are literal by now and have to be doubled, or the menu
        // would take them as accelerator marks: "A & B" is set as "A && B".
        escaped.replace(QLatin1String("&"), QLatin1String("&&"));
        action->setText(escaped + shortcutPart);
    }
    // A tip equal to the label is taken as derived from it. Setting that one explicitly would
    // detach it, and it would no longer follow the action's text.
    if (!toolTip.isEmpty() && toolTip != base && toolTip != fullText) {
        const QString translatedTip = retranslatePlainText(toolTip);
        if (!translatedTip.isEmpty())
            action->setToolTip(translatedTip);
    }
}

} // namespace

QString retranslatePlainText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QString();
    if (currentLanguage() == kRetranslateEnglishCode)
        return englishFor(text);
    // The screen may still show a third language, so the text is first mapped back to English. If
    // that finds nothing, the text itself is looked up as English.
    const QString english = englishOfShownText(text);
    return translateOrEmpty(english.isEmpty() ? text : english);
}

QString retranslateText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QString();
    QString inner;
    // An empty answer for the inner label is passed on as empty rather than wrapped, so the caller
    // leaves the text alone instead of showing bare brackets.
    if (unwrapBracketLabel(text, &inner)) {
        const QString translated = retranslateText(inner);
        return translated.isEmpty() ? QString() : QStringLiteral("[ %1 ]").arg(translated);
    }
    return retranslatePlainText(text);
}

QString senseText(const QObject* widget)
{
    if (!widget)
        return QString();
    const QString sense = widget->property(i18nprop::kSense).toString();
    if (sense.isEmpty())
        return QString();
    return translateKeyed(widget->property(i18nprop::kSenseEnglish).toString(), sense);
}

void setSenseText(QObject* widget, const QString& english, const QString& sense)
{
    if (!widget)
        return;
    // Both properties are stored before senseText reads them back below; later passes find them
    // there as well.
    widget->setProperty(i18nprop::kSenseEnglish, english);
    widget->setProperty(i18nprop::kSense, sense);
    // This check is what makes the static_cast valid. Other objects just keep the two properties.
    if (widget->isWidgetType())
        showSenseOrLabelText(static_cast<QWidget*>(widget), senseText(widget));
}

void retranslateWidget(QObject* object)
{
    // The cast gives null both for a null pointer and for an object that is no widget, so one test
    // covers the two.
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return;
    const QString sense = senseText(widget);
    if (!sense.isEmpty()) {
        showSenseOrLabelText(widget, sense);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        retranslateShown([label] { return label->text(); }, [label](const QString& t) { label->setText(t); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        retranslateShown([button] { return button->text(); }, [button](const QString& t) { button->setText(t); });
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        retranslateShown([group] { return group->title(); }, [group](const QString& t) { group->setTitle(t); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        retranslateShown([edit] { return edit->placeholderText(); },
                         [edit](const QString& t) { edit->setPlaceholderText(t); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            retranslateShown([tabs, i] { return tabs->tabText(i); }, [tabs, i](const QString& t) { tabs->setTabText(i, t); });
            // Tab tooltips are handled in this pass alone; the tree walk covers tab titles and the
            // tab widget's own tooltip.
            retranslateShown([tabs, i] { return tabs->tabToolTip(i); },
                             [tabs, i](const QString& t) { tabs->setTabToolTip(i, t); });
        }
    }
    // Stands outside the chain above, so it applies to every widget type and also to widgets with
    // a sense key.
    retranslateShown([widget] { return widget->toolTip(); }, [widget](const QString& t) { widget->setToolTip(t); });
}

// Read by the tree walk. Once set it stays, so later language changes leave the text to the code
// that composed it.
void markComposedText(QWidget* widget)
{
    widget->setProperty(i18nprop::kComposedText, true);
}

void markComposedTip(QWidget* widget)
{
    widget->setProperty(i18nprop::kComposedTip, true);
}

void retranslateWidgetTree(QWidget* root)
{
    if (!root)
        return;
    retranslateOneFromStoredEnglish(root);
    // findChildren leaves out the root, which is why that is handled first.
    const QList<QWidget*> descendants = root->findChildren<QWidget*>();
    for (QWidget* widget : descendants)
        retranslateOneFromStoredEnglish(widget);
}

void retranslateMenuActions(QMenu* menu)
{
    if (!menu)
        return;
    // Submenus are not entered: here just the action that opens one is translated, and its own
    // entries need a call with that submenu.
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions)
        retranslateMenuAction(action);
}

} // namespace veltrane
