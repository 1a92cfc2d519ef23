/*
 * Produces two plain-text listings for checking translations. The menu listing walks the actions
 * of a menu bar and compares each shown text with the English kept in the action's properties; the
 * widget listing walks the windows and looks up each text on screen in the translations. Both
 * report the texts as they are at that moment, so the interface must be built and in the wanted
 * language before either runs.
 */
#include "shell/TranslationDump.h"

#include "ui/Translate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTabWidget>
#include <QTextStream>

namespace veltrane {

namespace {

constexpr char kMenuBarMenu[] = "(menubar)";

bool inRange(char32_t c, char32_t low, char32_t high)
{
    return c >= low && c <= high;
}

// An action can sit in several places; the first menu bar or menu among its owners decides. The
// menu's stored English title is preferred, so the column reads the same in different languages.
// An action without such an owner gives an empty name.
QString menuOf(const QAction* action)
{
    for (QObject* owner : action->associatedObjects()) {
        if (qobject_cast<QMenuBar*>(owner))
            return QString::fromLatin1(kMenuBarMenu);
        if (auto* menu = qobject_cast<QMenu*>(owner)) {
            const QVariant english = menu->menuAction()->property("i18nEnglish");
            return english.isValid() ? english.toString() : menu->title();
        }
    }
    return {};
}

struct DumpCounts {
    int translated = 0;
    int english = 0;
};

QString dumpLine(const QString& english, const QString& shown, const QString& status, const QString& menu)
{
    return english + u'\t' + shown + u'\t' + status + u'\t' + menu;
}

// Skips separators and actions without stored English, as there is nothing to compare their text
// with. The tooltip gets a row of its own and counts separately, so one action can add two to the
// totals.
void appendActionLines(const QAction* action, QStringList& lines, DumpCounts& counts)
{
    const QVariant englishValue = action->property("i18nEnglish");
    if (action->isSeparator() || !englishValue.isValid())
        return;
    const QString english = englishValue.toString();
    const QString shown = action->text();
    const bool same = shown == english;
    (same ? counts.english : counts.translated) += 1;
    // A CJK character in the English column wins over the other two results, while the counts
    // still go by whether the texts are equal.
    const char* status = containsCjkText(english) ? "POISONED-KEY" : (same ? "UNTRANSLATED" : "ok");
    const QString menu = menuOf(action);
    lines << dumpLine(english, shown, QLatin1String(status), menu);

    const QVariant tipValue = action->property("i18nToolTip");
    if (!tipValue.isValid())
        return;
    const QString tip = tipValue.toString();
    const bool tipSame = action->toolTip() == tip;
    (tipSame ? counts.english : counts.translated) += 1;
    lines << dumpLine(tip, action->toolTip(), QLatin1String(tipSame ? "UNTRANSLATED" : "ok"),
                      menu + QStringLiteral(" [tooltip]"));
}

// Puts a submenu's rows straight after the row of the action that opens it. The children are
// visited even when that action itself has no row.
void appendDepthFirst(const QAction* action, QStringList& lines, DumpCounts& counts)
{
    appendActionLines(action, lines, counts);
    if (const QMenu* menu = action->menu()) {
        for (const QAction* child : menu->actions())
            appendDepthFirst(child, lines, counts);
    }
}

constexpr int kWidgetDumpMaxTextLength = 240;

struct WidgetDumpState {
    QSet<QString> seen;
    int translated = 0;
    int notInCatalogue = 0;
};

// "ok": a known translation; "STRANDED": English on screen although this language has
// its translation; "NOT-IN-CATALOGUE": nothing knows the text.
const char* widgetTextStatus(const QString& text, bool* translated)
{
    *translated = !englishFor(text).isEmpty();
    if (*translated)
        return "ok";
    return translateOrEmpty(text).isEmpty() ? "NOT-IN-CATALOGUE" : "STRANDED";
}

// Texts are compared trimmed and listed once for the whole dump, so the kind shown is that of the
// first place found. Empty texts and those over 240 characters are passed over; one of exactly 240
// is kept.
void appendWidgetText(QTextStream& out, WidgetDumpState& state, const QString& shown, const char* kind)
{
    const QString text = shown.trimmed();
    if (text.isEmpty() || text.size() > kWidgetDumpMaxTextLength || state.seen.contains(text))
        return;
    state.seen.insert(text);
    bool translated = false;
    const char* status = widgetTextStatus(text, &translated);
    (translated ? state.translated : state.notInCatalogue) += 1;
    // A multi-line text (a wrapped tooltip) stays on its own row of the file.
    QString row = text;
    row.replace(u'\n', QStringLiteral("\\n"));
    out << row << '\t' << kind << '\t' << status << '\n';
}

// The first matching type decides the main text; a tab widget offers one text per tab. The tooltip
// is looked at whatever the widget's type.
void appendWidgetTexts(QTextStream& out, WidgetDumpState& state, const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        appendWidgetText(out, state, label->text(), "label");
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        appendWidgetText(out, state, button->text(), "button");
    else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        appendWidgetText(out, state, edit->placeholderText(), "placeholder");
    else if (const auto* tabs = qobject_cast<const QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            appendWidgetText(out, state, tabs->tabText(i), "tab");
    }
    appendWidgetText(out, state, widget->toolTip(), "tooltip");
}

} // namespace

bool containsCjkText(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        if (inRange(c, 0x1100, 0x11FF) || inRange(c, 0x3000, 0x9FFF) || inRange(c, 0xAC00, 0xD7AF) ||
            inRange(c, 0xF900, 0xFAFF))
            return true;
    }
    return false;
}

QStringList menuTranslationDumpLines(const QMenuBar& bar)
{
    QStringList lines{
        QStringLiteral("# Veltrane desktop — strings shown in locale: ") + currentLanguage(),
        QStringLiteral("# english\tshown\tstatus"),
        QStringLiteral("# POISONED-KEY = the english column is not english"),
    };
    DumpCounts counts;
    const QList<QAction*> topLevel = bar.actions();
    for (const QAction* action : topLevel)
        appendActionLines(action, lines, counts);
    for (const QAction* action : topLevel)
        appendDepthFirst(action, lines, counts);
    lines << QStringLiteral("# menu strings translated: %1  still english: %2").arg(QString::number(counts.translated),
                                                                                    QString::number(counts.english));
    return lines;
}

bool dumpWidgetStrings(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << "# Veltrane desktop — widget chrome in locale: " << currentLanguage() << '\n';
    out << "# shown\tkind\tstatus\n";
    WidgetDumpState state;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        appendWidgetTexts(out, state, top);
        // findChildren does not return the window itself, hence the separate call above. A dialog
        // with a parent can be met both as a window and as a child; the seen set keeps its texts
        // from repeating.
        for (const QWidget* child : top->findChildren<QWidget*>())
            appendWidgetTexts(out, state, child);
    }
    out << "# widget strings translated: " << state.translated << "  not in catalogue: " << state.notInCatalogue
        << '\n';
    // The stream buffers, so it has to be flushed before its status can report a failed write.
    out.flush();
    return out.status() == QTextStream::Ok;
}

} // namespace veltrane
