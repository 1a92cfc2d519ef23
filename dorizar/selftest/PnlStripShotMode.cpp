#include "selftest/PanelDialogShots.h"

#include "panels/duzatools/PnlStripWindow.h"
#include "selftest/HarnessSandbox.h"

#include <QApplication>

namespace veltrane {

int runPnlStripShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    // The strip reads the journal: this run's own, empty one.
    enterHarnessSandbox(app, QStringLiteral("pnlshot"));
    const TemporarySettingsSandbox settings;
    PnlStripWindow strip;
    strip.resize(980, 120);
    const bool saved = !path.isEmpty() && renderOffscreen(&strip).save(path);
    std::fprintf(out, "pnlshot -> %s ok=%d\n", path.toUtf8().constData(), saved ? 1 : 0);
    std::fflush(out);
    return saved ? 0 : 1;
}

} // namespace veltrane
