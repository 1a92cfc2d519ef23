#pragma once

// The texts of the interface a window shows, for the language census: what it paints less
// what came with the data (a company's name, a headline, a file name stays as the feed gives
// it in every language), over every view a trader can switch it to (each tab of a tab widget
// or a tab bar, each page of a stacked view, each item of a choice marked as switching modes),
// each view shown and read in turn and the window left on the view it showed.

#include "ui/PaintedText.h"

#include <QStringList>
#include <Qt>

#include <utility>

class QWidget;

namespace veltrane {

// A widget so marked paints data: its texts and its children's are not the interface's.
inline constexpr char kShownAsDataProperty[] = "veltraneShownAsData";

// A choice so marked switches its window between modes (the ticket's order types): the census
// shows and reads each of its items in turn, as it does a tab widget's tabs.
inline constexpr char kSwitchesViewsProperty[] = "veltraneSwitchesViews";

void markSwitchesViews(QWidget& choice);

// A model cell whose data for this role is true shows data; a header section whose header
// data for it is true makes its whole column (or row) data.
inline constexpr int kShownAsDataRole = Qt::UserRole + 0x5da7;

void markShownAsData(QWidget& widget);

// While one lives on the painting thread, what a widget paints came with the data: a painter
// holds it around the names, headlines and descriptions of its rows.
class PaintingData {
public:
    PaintingData() { ++depth(); }
    ~PaintingData() { --depth(); }
    PaintingData(const PaintingData&) = delete;
    PaintingData& operator=(const PaintingData&) = delete;

    static bool active() { return depth() > 0; }

private:
    static int& depth()
    {
        thread_local int held = 0;
        return held;
    }
};

// True when the widget or one of its parents is marked as data.
bool isShownAsData(const QWidget& widget);

// drawText for a text that came with the data (a name, a headline, a description).
template <typename... Args>
void drawDataText(QPainter& painter, Args&&... args)
{
    const PaintingData data;
    drawText(painter, std::forward<Args>(args)...);
}

// The texts the widget paints in the view it shows now, in painting order, data left out.
QStringList interfaceTextsOfView(QWidget& widget);

// The texts of every view of the widget, simplified, each once, in the order first read.
QStringList interfaceTexts(QWidget& widget);

} // namespace veltrane
