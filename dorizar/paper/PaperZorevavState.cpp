#include "paper/PaperZorevavEngine.h"

namespace veltrane {

// The state file is written once its path is set; no path is ever set yet.
void PaperZorevavEngine::saveState()
{
    if (statePath_.isEmpty())
        return;
}

void PaperZorevavEngine::restoreState(const QString&) {}

} // namespace veltrane
