#include "ui/SplashScreen.h"

#include "ui/SplashPixmap.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace veltrane {

namespace {

// drawContents paints the whole design; the base pixmap only gives the window its size.
QPixmap blankSplashPixmap()
{
    QPixmap pixmap(kSplashWidth, kSplashHeight);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

SplashScreen::SplashScreen(const QString& version, int variant)
    : QSplashScreen(blankSplashPixmap())
    , version_(version)
    , variant_(variant)
{
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::setStatus(const QString& text)
{
    status_ = text;
    // The start-up keeps the event loop busy, so paint now rather than when it returns.
    repaint();
}

void SplashScreen::setProgress(double value)
{
    progress_ = value >= 0.0 ? std::min(value, 1.0) : 0.0; // NaN counts as no progress
    repaint();
}

void SplashScreen::finish(QWidget* mainWindow)
{
    if (mainWindow)
        QSplashScreen::finish(mainWindow);
    deleteLater();
}

QWidget* SplashScreen::widget()
{
    return this;
}

void SplashScreen::drawContents(QPainter* painter)
{
    painter->drawPixmap(0, 0, paintSplashPixmap(version_, variant_, status_, progress_));
}

ISplash* makeSplashScreen(const QString& version)
{
    auto* splash = new SplashScreen(version, static_cast<int>(SplashVariant::Skyline));
    splash->setFont(splashFont(8, 400));
    return splash;
}

} // namespace veltrane
