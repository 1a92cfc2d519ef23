#include "selftest/VolTermShotMode.h"

#include "panels/publicfeeds/VolTermWindow.h"
#include "selftest/SectorTraceShotMode.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QElapsedTimer>

namespace veltrane {

int runVolTermShotMode(QApplication* app, const QString& selectorValue, int waitMs, std::FILE* out)
{
    applyApplicationStyle(app);
    const QString base = frameBasePath(selectorValue);
    VolTermWindow panel(nullptr);
    panel.resize(640, 420);
    panel.show();
    QElapsedTimer waited;
    waited.start();
    while (panel.curvePointCount() < 2 && waited.elapsed() < waitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (panel.curvePointCount() < 2) {
        std::fprintf(out, "voltermshot: FAIL no CBOE curve within 30 s\n");
        std::fflush(out);
        return 1;
    }
    for (const double t : {0.15, 0.4, 0.7, 1.0}) {
        panel.setAnimT(t);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        panel.grab().save(framePath(base, QString(), t));
    }
    std::fprintf(out, "voltermshot: PASS %d points\n", panel.curvePointCount());
    std::fflush(out);
    return 0;
}

} // namespace veltrane
