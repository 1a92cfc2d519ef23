#include "charts/ChartFrameYields.h"

#include <utility>

namespace veltrane {

bool ChartFrameYields::spentPass(const ChartYieldView& view)
{
    if (std::exchange(yielded_, false) || !view.presented || view.recentInteraction || !view.onScreen
        || !view.passSpent())
        return false;
    yielded_ = true;
    return true;
}

bool ChartFrameYields::ungrantedWholeRender(const ChartYieldView& view, bool granted, bool tickUnpaced) const
{
    // A desk's charts take their first bars, their study results and their layer images in
    // the same few turns: such a render waits for the frame the pacer grants it.
    if (granted || tickUnpaced || !view.pacesWholeRenders || !view.hasBars || view.recentInteraction || view.inMotion
        || !view.onScreen || !view.visible)
        return false;
    return view.wholeRender();
}

bool ChartFrameYields::unpresentedSurface(const ChartYieldView& view, bool granted)
{
    // Charts shown or resized together render whole, each in the same pass: a chart with
    // no frame on its new surface yet whose pass is spent shows the frame it had and renders
    // at its next turn; a paint the layout asked for may always wait for one.
    if (view.presented || !view.onScreen)
        return false;
    // Until the pool has touched the new surface's images: their pages would fault in here.
    // What the trader does paints at once all the same.
    if (!view.sparesComing || view.recentInteraction) {
        if (granted && std::exchange(yielded_, false))
            return false;
        if (!view.passSpent())
            return false;
    }
    yielded_ = true;
    return true;
}

} // namespace veltrane
