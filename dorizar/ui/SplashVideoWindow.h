// The splash child: a borderless always-on-top window in its own process that keeps
// animating while the main process is busy, and fades out once the main window is
// ready, the main process has gone, or the time-out passes.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace veltrane {

inline constexpr auto kSplashShotVariable = "VELTRANE_SPLASH_SHOT";

struct SplashChildOptions {
    QString framesFolder; // empty: "splash_frames" beside the executable
    int closeAfterMs = 30000;
    int watchIntervalMs = 60;
    int frameIntervalMs = 83;
};

class SplashVideoWindow : public QWidget {
    Q_OBJECT
public:
    // A parent id of 0 or less means there is no parent to watch.
    SplashVideoWindow(const QString& version, const QString& readyFile, qint64 parentPid,
                      const SplashChildOptions& options = {});
    ~SplashVideoWindow() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onFrameTick();
    void onWatchTick();
    bool shouldClose() const;

    QList<QPixmap> frames_;
    QString version_;
    QString readyFile_;
    qint64 parentPid_;
    int closeAfterMs_;
    QImage logo_;
    QElapsedTimer elapsed_;
    QTimer frameTimer_;
    QTimer watchTimer_;
    int frameIndex_ = 0;
    bool closing_ = false;
    double opacity_ = 1.0;
};

// Every "f*.jpg" of the folder in name order; files that do not load are skipped.
QList<QPixmap> loadSplashFrames(const QString& folder);

// True for an id of 0 or less, and for a process that still exists (even one we may
// not signal); false once it has gone.
bool parentProcessAlive(qint64 pid);

// The splash child's whole run; returns the process exit code. With VELTRANE_SPLASH_SHOT
// set it writes the window's image there instead of showing it (0, or 1 when the image
// cannot be written).
int runSplashChild(const QString& version, const QString& readyFilePath, qint64 parentPid);
int runSplashChild(const QString& version, const QString& readyFilePath, qint64 parentPid,
                   const SplashChildOptions& options);

} // namespace veltrane
