/*
 * Rules out the screen for offscreen passes, shared painters and pixmap redirections; a null
 * redirection still counts as on-screen.
 */
#include "charts/ChartPaintPass.h"

#include <QPaintDevice>

namespace veltrane {

bool ChartPaintPass::paintsOnScreen(bool sharedPainter, const QPaintDevice* redirected) const
{
    if (offscreenDraw || sharedPainter)
        return false;
    return redirected == nullptr || redirected->devType() != QInternal::Pixmap;
}

} // namespace veltrane
