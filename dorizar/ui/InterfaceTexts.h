#pragma once

// The texts of the interface a window shows, for the language census: what it paints less
// what came with the data (a company's name, a headline, a file name stays as the feed gives
// it in every language), over every view a trader can switch it to (each tab of a tab widget
// or a tab bar, each page of a stacked view), each view shown and read in turn and the window
// left on the view it showed.

#include <QStringList>
#include <Qt>

class QWidget;

namespace veltrane {

// A widget so marked paints data: its texts and its children's are not the interface's.
inline constexpr char kShownAsDataProperty[] = "veltraneShownAsData";

// A model cell whose data for this role is true shows data; a header section whose header
// data for it is true makes its whole column (or row) data.
inline constexpr int kShownAsDataRole = Qt::UserRole + 0x5da7;

void markShownAsData(QWidget& widget);

// True when the widget or one of its parents is marked as data.
bool isShownAsData(const QWidget& widget);

// The texts the widget paints in the view it shows now, in painting order, data left out.
QStringList interfaceTextsOfView(QWidget& widget);

// The texts of every view of the widget, simplified, each once, in the order first read.
QStringList interfaceTexts(QWidget& widget);

} // namespace veltrane
