// The ladder's text warm-up, asked for at each new surface.
#include "dom/DomV2Window.h"

namespace veltrane {

void DomV2Window::scheduleTextWarmup()
{
    if (surface_.width < 1 || surface_.height < 1)
        return;
    if (warmup_.want(currentFrameLayout().rowH))
        warmup_.run(this, [this] { return surface_.image; });
}

} // namespace veltrane
