#pragma once

// What a panel says on screen and the state it is in, for the panel shot's state line.

#include <QString>
#include <QStringList>

class QWidget;

namespace veltrane {

// The texts the widget tree paints, simplified, in painting order, each once; none for a
// null or empty widget.
QStringList shotPanelTexts(QWidget* widget);

enum class ShotPanelState { Content, Offline, NotBuilt, Pending, Blank };

// "content", "offline", "not-built", "pending", "blank".
const char* shotPanelStateName(ShotPanelState state);

struct ShotStateInputs {
    bool blank = false;          // by the pixel census: no ink, or white
    int failedFetchers = 0;      // data fetchers whose last outcome was a failure
    bool fetchesPending = false; // a data fetcher had not answered when the picture was taken
    QStringList texts;           // paintedTexts of the panel
};

// A "not built yet" text wins, then a failed fetch or an offline, feed-unavailable or
// unreachable text (an offline panel often paints one line, too little ink to count),
// then a fetch still out (its loading screen is not the panel's data), then a blank picture.
ShotPanelState judgePanelState(const ShotStateInputs& inputs);

} // namespace veltrane
