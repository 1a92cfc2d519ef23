#pragma once

// What a panel says on screen and the state it is in, for the panel shot's state line.

#include "ui/PanelDataState.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace veltrane {

// The texts the widget tree paints, simplified, in painting order, each once; none for a
// null or empty widget.
QStringList shotPanelTexts(QWidget* widget);

enum class ShotPanelState { Content, Offline, NotBuilt, Pending, Blank, NoData, Impossible };

// "content", "offline", "not-built", "pending", "blank", "no-data", "impossible".
const char* shotPanelStateName(ShotPanelState state);

struct ShotStateInputs {
    bool blank = false;          // by the pixel census: no ink, or white
    int failedFetchers = 0;      // data fetchers whose last outcome was a failure
    bool fetchesPending = false; // a data fetcher had not answered when the picture was taken
    QStringList texts;           // paintedTexts of the panel
    PanelDataState reported = PanelDataState::Unreported; // the panel's own word on its data
    QStringList impossible;      // values no market shows, painted or answered (ShotValueRules.h)
};

// The first text that says the panel holds no data of its own yet ("NO DATA", "STALE",
// "Loading…", "Awaiting …", "Waiting for …"); empty when none does.
QString shotPlaceholderText(const QStringList& texts);

// Why each painted text holds a value no market shows, in painting order.
QStringList shotImpossibleTexts(const QStringList& texts, int thisYear);

// A "not built yet" text wins, then a failed fetch, an offline report or an offline,
// feed-unavailable or unreachable text (an offline panel often paints one line, too little
// ink to count), then a fetch still out (its loading screen is not the panel's data), then
// a value no market shows, then a report other than live (no report included) or a placeholder text, then a blank
// picture. Content is what is left: a panel that reports live data, paints and says
// nothing of missing data.
ShotPanelState judgePanelState(const ShotStateInputs& inputs);

} // namespace veltrane
