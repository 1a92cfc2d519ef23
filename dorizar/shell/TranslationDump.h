#pragma once

// The audit dumps of the translated interface: the menu texts as shown now against their
// English, and the texts of every top-level window's widgets.

#include <QString>
#include <QStringList>

class QMenuBar;

namespace veltrane {

// True when the text holds a Hangul or CJK character (U+1100–U+11FF, U+3000–U+9FFF,
// U+AC00–U+D7AF, U+F900–U+FAFF): English text that holds one is not English.
bool containsCjkText(const QString& text);

// The menu dump's lines: the three heading lines, one line per action of the bar and then
// per action below it (depth first) plus one per stored tooltip, and the closing count.
QStringList menuTranslationDumpLines(const QMenuBar& bar);

// Writes the widget dump to `path`: each distinct text of a label, button, placeholder, tab
// title or tooltip of every top-level window, with whether it shows translated, and the
// closing counts; false when the file cannot be written.
bool dumpWidgetStrings(const QString& path);

} // namespace veltrane
