/*
 * Runs the splash as a process of its own: a frameless window that loops pictures behind the logo,
 * title and loading bar until the parent is ready, gone or too slow. One timer steps the picture
 * and repaints; the other polls the closing conditions, then fades the window and ends the event
 * loop. A single clock, started in the constructor, gives both the time limit and the bar's
 * position. runSplashChild needs an existing QApplication and blocks until the window has closed,
 * unless it is asked for a screenshot.
 */
#include "ui/SplashVideoWindow.h"

#include "ui/PaintedText.h"
#include "ui/SplashPixmap.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include <cerrno>
#include <limits>
#include <signal.h>
#include <sys/types.h>

namespace veltrane {
namespace {

constexpr int kWindowWidth = 720;
constexpr int kWindowHeight = 405;
constexpr int kLogoSize = 66;
// Taken off once per watch tick, so the watch interval also sets the fade's speed. From full
// opacity it takes nine ticks, as eight remove only 0.96.
constexpr double kFadeStep = 0.12;
constexpr int kTrackWidth = 280;
constexpr int kHighlightWidth = 72;
// 208 pixels, which keeps the highlight's right end inside the track.
constexpr int kHighlightTravel = kTrackWidth - kHighlightWidth;
constexpr qint64 kHighlightCycleMs = 1500;

QString defaultFramesFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/splash_frames");
}

QFont displayFont(int pointSize, bool bold, double spacing)
{
    QFont font(QStringLiteral("Cinzel"));
    font.setPointSize(pointSize);
    font.setBold(bold);
    // The spacing is in pixels here, not a percentage of the character width.
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

void drawTextLine(QPainter& p, const QRect& rect, int flags, const QString& text, const QFont& font,
                  const QColor& colour)
{
    p.setFont(font);
    p.setPen(colour);
    drawText(p, rect, flags, text);
}

// Without a frame a plain dark colour takes its place. The shade goes over either one and is
// strongest at the bottom, behind the small text.
void drawBackdrop(QPainter& p, const QRect& area, const QPixmap* frame)
{
    if (frame)
        p.drawPixmap(QRectF(area), *frame, coverSourceRect(frame->size(), area.size()));
    else
        p.fillRect(area, QColor(8, 9, 12));
    QLinearGradient shade(0, 0, 0, area.height());
    shade.setColorAt(0.0, QColor(6, 8, 12, 120));
    shade.setColorAt(0.5, QColor(6, 8, 12, 95));
    shade.setColorAt(1.0, QColor(4, 6, 10, 225));
    p.fillRect(area, shade);
}

void drawLoadingBar(QPainter& p, int w, int h, qint64 elapsedMs)
{
    const double trackX = (w - kTrackWidth) / 2.0;
    p.fillRect(QRectF(trackX, h - 32, kTrackWidth, 2), QColor(255, 255, 255, 28));
    // Runs from 0 up to just under 1, then the highlight jumps back to the left. At 2250 ms the
    // remainder is 750, the phase 0.5, and in a 720 wide window the highlight starts at 220 + 104
    // = 324.
    const double phase = static_cast<double>(elapsedMs % kHighlightCycleMs) / kHighlightCycleMs;
    p.fillRect(QRectF(trackX + phase * kHighlightTravel, h - 32, kHighlightWidth, 2), QColor(255, 170, 0, 225));
}

int saveSplashShot(SplashVideoWindow& window, const QString& path)
{
    // grab renders the widget without it being shown. The return value serves as the exit code of
    // the process.
    if (window.grab().toImage().save(path))
        return 0;
    // The child has no log of its own; the harness reads standard error.
    qWarning("splash shot could not be written to %s", qPrintable(path));
    return 1;
}

} // namespace

QList<QPixmap> loadSplashFrames(const QString& folder)
{
    QList<QPixmap> frames;
    const QDir dir(folder);
    // The frames play in name order, so their numbers need leading zeros: f10.jpg sorts before
    // f2.jpg. A missing folder gives an empty list, and files that don't load are left out.
    const QStringList names = dir.entryList({QStringLiteral("f*.jpg")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QPixmap frame;
        if (frame.load(dir.filePath(name)))
            frames.append(frame);
    }
    return frames;
}

bool parentProcessAlive(qint64 pid)
{
    // No id means there is no parent to watch, which must not close the splash.
    if (pid <= 0)
        return true;
    // An id that does not fit would wrap and could name a process group.
    if (pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 delivers nothing and just checks that the process exists. EPERM means it exists but
    // may not be signalled, so it counts as alive.
    if (::kill(static_cast<pid_t>(pid), 0) == 0)
        return true;
    return errno == EPERM;
}

SplashVideoWindow::SplashVideoWindow(const QString& version, const QString& readyFile, qint64 parentPid,
                                     const SplashChildOptions& options)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , frames_(loadSplashFrames(options.framesFolder.isEmpty() ? defaultFramesFolder() : options.framesFolder))
    , version_(version)
    , readyFile_(readyFile)
    , parentPid_(parentPid)
    , closeAfterMs_(options.closeAfterMs)
{
    // The frames were already loaded in the initialiser list, so their loading time doesn't count
    // towards the limit.
    elapsed_.start();
    setFixedSize(kWindowWidth, kWindowHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QPoint centre = screen->geometry().center();
        // 202 is half of the window's height of 405, rounded down.
        move(centre.x() - kWindowWidth / 2, centre.y() - 202);
    }
    // Scaled once here, so that paintEvent doesn't repeat the work for each frame.
    const QImage& logo = splashResourceImages().logo;
    if (!logo.isNull())
        logo_ = logo.scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    connect(&frameTimer_, &QTimer::timeout, this, &SplashVideoWindow::onFrameTick);
    connect(&watchTimer_, &QTimer::timeout, this, &SplashVideoWindow::onWatchTick);
    frameTimer_.start(options.frameIntervalMs);
    watchTimer_.start(options.watchIntervalMs);
}

SplashVideoWindow::~SplashVideoWindow() = default;

void SplashVideoWindow::onFrameTick()
{
    // The check avoids a remainder by zero. The repaint is still needed without frames, because
    // the loading bar moves on its own.
    if (!frames_.isEmpty())
        frameIndex_ = (frameIndex_ + 1) % static_cast<int>(frames_.size());
    update();
}

// Any one of three reasons is enough: the ready file exists, the parent is gone, or the time limit
// has passed. An empty path leaves the other two.
bool SplashVideoWindow::shouldClose() const
{
    const bool ready = !readyFile_.isEmpty() && QFileInfo::exists(readyFile_);
    return ready || !parentProcessAlive(parentPid_) || elapsed_.elapsed() > closeAfterMs_;
}

void SplashVideoWindow::onWatchTick()
{
    // Once set, closing_ stays set and the conditions are not asked again, so a started fade runs
    // to its end even if the ready file disappears.
    if (!closing_) {
        closing_ = shouldClose();
        if (!closing_)
            return;
    }
    opacity_ -= kFadeStep;
    // The last step usually lands below zero, hence the clamp.
    setWindowOpacity(std::max(opacity_, 0.0));
    if (opacity_ > 0.0)
        return;
    // Both timers stop first, so no further tick can start the closing again. quit then makes exec
    // return in runSplashChild.
    watchTimer_.stop();
    frameTimer_.stop();
    close();
    QCoreApplication::quit();
}

void SplashVideoWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    // The index is kept below the list's size by onFrameTick, and the pointer refers to the pixmap
    // stored in the list, not to a copy.
    drawBackdrop(p, rect(), frames_.isEmpty() ? nullptr : &frames_.at(frameIndex_));
    if (!logo_.isNull())
        p.drawImage(QPointF((w - kLogoSize) / 2.0, h / 2.0 - 92), logo_);
    drawTextLine(p, QRect(0, h / 2 - 12, w, 48), Qt::AlignCenter, QStringLiteral("VELTRANE"), displayFont(30, true, 10),
             QColor(238, 240, 245));
    drawTextLine(p, QRect(0, h / 2 + 36, w, 24), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("D E S K T O P"),
             displayFont(13, false, 12), QColor(255, 170, 0));
    // The lower lines are placed from the bottom edge. At height 405 the version takes 349 to 367,
    // the bar 373 to 375 and the caption 383 to 399, so moving one means checking its neighbours.
    drawTextLine(p, QRect(0, h - 56, w, 18), Qt::AlignCenter, splashVersionLine(version_), splashFont(8),
             QColor(150, 158, 170));
    drawLoadingBar(p, w, h, elapsed_.elapsed());
    QFont caption = splashFont(7);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    drawTextLine(p, QRect(0, h - 22, w, 16), Qt::AlignCenter, QStringLiteral("LOADING WORKSPACE"), caption,
             QColor(120, 128, 142));
}

int runSplashChild(const QString& version, const QString& readyFilePath, qint64 parentPid)
{
    return runSplashChild(version, readyFilePath, parentPid, SplashChildOptions{});
}

int runSplashChild(const QString& version, const QString& readyFilePath, qint64 parentPid,
                   const SplashChildOptions& options)
{
    SplashVideoWindow window(version, readyFilePath, parentPid, options);
    // In this mode the event loop never starts, so neither timer fires and the picture shows the
    // state right after construction.
    if (qEnvironmentVariableIsSet(kSplashShotVariable))
        return saveSplashShot(window, qEnvironmentVariable(kSplashShotVariable));
    window.show();
    // The window lives on this stack frame and is destroyed after the loop ends.
    return QApplication::exec();
}

} // namespace veltrane
