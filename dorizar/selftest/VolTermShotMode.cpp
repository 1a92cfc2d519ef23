#include "selftest/AnimatedPanelShots.h"

#include "engine/EngineHandle.h"
#include "panels/publicfeeds/VolTermWindow.h"
#include "selftest/ChartShotSupport.h"
#include "ui/ApplicationStyle.h"

#include "selftest/ShotImageCheck.h"

#include <QApplication>
#include <QElapsedTimer>

namespace veltrane {

namespace {

constexpr int kCurveWaitMs = 30000;
constexpr int kCurveWaitSliceMs = 50;
constexpr int kFramePasses = 5;
constexpr int kVolTermFrames[] = {15, 40, 70, 100};

} // namespace

QString animationFramePath(const QString& selectorValue, const QString& infix, int hundredths)
{
    const QString base = selectorValue.endsWith(QLatin1String(".png")) ? selectorValue.chopped(4) : selectorValue;
    return QStringLiteral("%1%2_t%3.png").arg(base, infix, QString::number(hundredths));
}

int runVolTermShotMode(QApplication* app, const QString& selectorValue, std::FILE* out)
{
    applyApplicationStyle(app);
    EngineHandle engine;
    VolTermWindow panel(&engine);
    panel.resize(640, 420);
    panel.show();
    QElapsedTimer clock;
    clock.start();
    while (panel.curvePointCount() < 2 && clock.elapsed() < kCurveWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, kCurveWaitSliceMs);
    if (panel.curvePointCount() < 2) {
        std::fprintf(out, "voltermshot: FAIL no CBOE curve within 30 s\n");
        std::fflush(out);
        return 1;
    }
    bool allSaved = true;
    for (const int hundredths : kVolTermFrames) {
        panel.setAnimT(hundredths / 100.0);
        runEventPasses(kFramePasses);
        const QString path = animationFramePath(selectorValue, QString(), hundredths);
        if (!panel.grab().save(path)) {
            allSaved = false;
            std::fprintf(out, "voltermshot: FAIL frame not saved: %s\n", path.toUtf8().constData());
            continue;
        }
        reportShotContent(path, {{QStringLiteral("points"), QString::number(panel.curvePointCount())}}, out);
    }
    if (allSaved)
        std::fprintf(out, "voltermshot: PASS %d points\n", panel.curvePointCount());
    std::fflush(out);
    return allSaved ? 0 : 1;
}

} // namespace veltrane
