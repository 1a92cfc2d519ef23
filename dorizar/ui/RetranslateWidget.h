// Brings texts already on screen into the language in force. Two ways: a tree walk that keeps
// each widget's English in a dynamic property and translates from it, and a one-widget pass
// that maps whatever text is shown back to its English through the reverse table.
// GUI thread only.
#pragma once

#include <QString>

class QMenu;
class QObject;
class QWidget;

namespace veltrane {

// Dynamic properties that carry the English source of shown texts.
namespace i18nprop {
inline constexpr char kEnglish[] = "i18nEnglish";
inline constexpr char kPlaceholder[] = "i18nPlaceholder";
inline constexpr char kTip[] = "i18nTip";
inline constexpr char kTabFormat[] = "i18nTab%1"; // %1 = tab index
inline constexpr char kSenseEnglish[] = "i18nSenseEnglish";
inline constexpr char kSense[] = "i18nSense";
// True on actions whose text the code builds at run time; menu passes leave them alone.
inline constexpr char kDynamic[] = "i18nDynamic";
// True on widgets whose text (or tooltip) the code composes from translated parts; the walk
// leaves it as shown, since the whole is no phrase of any table.
inline constexpr char kComposedText[] = "i18nComposedText";
inline constexpr char kComposedTip[] = "i18nComposedTip";
} // namespace i18nprop

// Marks the widget's shown text, or its tooltip, as composed in the language in force.
void markComposedText(QWidget* widget);
void markComposedTip(QWidget* widget);

// The root and every descendant widget, translated from the English stored on the first walk:
// label and button texts, group box titles, placeholders, tab titles and tooltips.
void retranslateWidgetTree(QWidget* root);

// One widget from the texts it shows: a label's or button's text, a group box's title, a line
// edit's placeholder, a tab widget's tab texts and tab tooltips, and the widget's own tooltip.
// Text no phrase table knows is left as it is. Null does nothing.
void retranslateWidget(QObject* object);

// Stores the English text and its sense key, and shows the keyed text on a label or button.
void setSenseText(QObject* widget, const QString& english, const QString& sense);
// The keyed text in the language in force; empty when the widget has no sense key.
QString senseText(const QObject* widget);

// `text` in the language in force, or empty when nothing should change. A "[ LABEL ]" is
// translated inside its brackets; the plain form takes the text whole.
QString retranslateText(const QString& text);
QString retranslatePlainText(const QString& text);

// Each action the menu bar does not own: the label part before a tab, accelerators stripped,
// goes to the language in force; the shortcut part stays.
void retranslateMenuActions(QMenu* menu);

} // namespace veltrane
