// The detection settings' dialog over the ladder's detector: what an accepted one asks for
// is kept and starts the detector afresh.
#include "dom/DomV2Window.h"

#include "dom/DomFlowSettings.h"
#include "ui/ParentedModal.h"

namespace veltrane {

void DomV2Window::openFlowSettingsDialog()
{
    auto* dialog = new DomFlowSettingsDialog(flowDetector_.config(), this);
    if (!execParentedDialog(dialog))
        return;
    flowDetector_.setConfig(dialog->chosen());
    flowDetector_.reset();
    flowDetectorLastMs_ = 0;
    DomFlowSettings::write(flowDetector_.config());
    requestRepaintSoon();
    update();
}

} // namespace veltrane
