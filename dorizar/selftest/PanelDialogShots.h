#pragma once

// The panel and dialog screenshot modes: each builds one panel or dialog with fixed
// inputs, lets it settle, saves the picture to the selector's path and prints one line.
// Each returns 0 when its picture was saved (the dialog shot: saved and judged), else 1.

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdio>

class QApplication;
class QWidget;

namespace veltrane {

// VELTRANE_WALLBOARDSHOT: "WALLBOARDSHOT: wrote <path>".
int runWallBoardShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);
// VELTRANE_MARQUEESHOT: 132 pixels per symbol by 32, "MARQUEESHOT: wrote <path> (WxH)".
int runMarqueeShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);
// VELTRANE_SPOTLIGHTSHOT: the spotlight over the middle of three test panels.
int runSpotlightShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);
// VELTRANE_RISKLOCKSHOT: the risk lockout card after a breach, "risklockshot -> <path> ok=1".
int runRiskLockShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);
// VELTRANE_PNLSHOT: the session P&L strip, "pnlshot -> <path> ok=1".
int runPnlStripShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);
// VELTRANE_DIALOGSHOT: the dialog VELTRANE_DIALOGSHOT_NAME names, looked up in a fixed
// table; an unknown name is a failure and shows nothing.
int runDialogShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);
// The names that table holds, in its order.
QStringList dialogShotNames();

// The offscreen render of the risk and P&L shots: the widget's children painted over
// RGB (10, 10, 12) at its own size, without its window background.
QImage renderOffscreen(QWidget* widget);

} // namespace veltrane
