// Re-applies the language in force to a widget that was built with text of another (or of
// English): the shown text is mapped back to its English phrase and translated again.
// GUI thread only.
#pragma once

class QObject;

namespace veltrane {

// A label's or button's text, a line edit's placeholder, a tab widget's tab texts and
// tooltips, and the widget's own tooltip. Text no phrase table knows is left as it is.
void retranslateWidget(QObject* object);

} // namespace veltrane
