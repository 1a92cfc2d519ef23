#pragma once

// VELTRANE_PANELSHOT: one panel of the terminal, built from the catalogue, opened through
// an add-panel slot, or the whole shell or welcome chooser, taken out of the docking shell,
// left to settle while its own fetches land, and saved as a PNG (or a numbered series).
// The run ends through hardExit: a half-built shell's teardown must never hang it.
// Exit codes: 0 saved with ink; 1 no panel, unreadable fixture, blank or unsaved picture;
// 2 a fixture no slot took; 3 a null grab; 4 the watchdog ended a loop that did not quit.

#include <QByteArray>
#include <QImage>
#include <QString>

class QApplication;
class QObject;
class QWidget;

namespace veltrane {

inline constexpr char kPanelShotSelector[] = "VELTRANE_PANELSHOT";

// Calls the object's onSymbolChanged(QString) slot, else its setSymbol(QString); false
// when it has neither.
bool invokeSetSymbol(const QString& symbol, QObject* object);

// Calls the object's onFetched(QByteArray) slot; false when it has none.
bool invokeOnFetched(const QByteArray& body, QObject* object);

// True while a network request of any object in the panel's tree is running: the outside
// feeds' fetchers and a panel's own network manager keep their replies there.
bool panelShotRequestsOut(const QObject* panel);

// One stage line "<ms since the epoch> <stage>" appended to `tracePath`; nothing when empty.
void panelshotTrace(const QString& tracePath, const QString& stage);

// The VELTRANE_PANELSHOT_CHART_* hooks, handed to the panel's chart (the panel itself or
// its first ChartCanvasV3 descendant).
void panelshotSetupChart(QWidget* panel, const QString& tracePath);

// The mouse replay of VELTRANE_PANELSHOT_MOUSE, then the panel's own surface picture
// (shotSurfaceImage) when it or a "…Window" descendant offers one, else the widget grab.
QImage panelshotGrab(QWidget* panel, const QString& tracePath);

// "shot.png" -> "shot-0007.png" for frame 7.
QString panelshotFramePath(const QString& outputPath, int frameNumber);

// The mode's body; `outputPath` is the selector's value.
int runPanelShotMode(QApplication* app, const QString& outputPath);

} // namespace veltrane
