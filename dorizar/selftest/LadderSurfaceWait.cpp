#include "selftest/LadderSurfaceWait.h"

#include "dom/DomV2Window.h"

#include <QEventLoop>
#include <QTimer>

namespace veltrane {

bool waitForLadderSurface(DomV2Window& ladder, int timeoutMs)
{
    if (!ladder.parts().surface.images.pending())
        return true;
    QEventLoop loop;
    QObject::connect(&ladder, &DomV2Window::surfaceImagesLanded, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !ladder.parts().surface.images.pending();
}

QPixmap grabLadderBook(DomV2Window& ladder)
{
    QPixmap shot = ladder.grab();
    if (!ladder.parts().surface.images.pending())
        return shot;
    waitForLadderSurface(ladder);
    return ladder.grab();
}

} // namespace veltrane
