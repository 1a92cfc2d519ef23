#include "selftest/LadderSurfaceWait.h"

#include "dom/DomV2Window.h"

#include <QEventLoop>
#include <QTimer>

namespace veltrane {

bool waitForLadderSurface(DomV2Window& ladder, int timeoutMs)
{
    if (!ladder.surfaceImagesPending())
        return true;
    QEventLoop loop;
    QObject::connect(&ladder, &DomV2Window::surfaceImagesLanded, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !ladder.surfaceImagesPending();
}

QPixmap grabLadderBook(DomV2Window& ladder)
{
    QPixmap shot = ladder.grab();
    if (!ladder.surfaceImagesPending())
        return shot;
    waitForLadderSurface(ladder);
    return ladder.grab();
}

} // namespace veltrane
