#include "selftest/AnimatedPanelShots.h"

#include "engine/EngineHandle.h"
#include "panels/sectors/SectorRotationWindow.h"
#include "panels/sectors/SectorTreemapWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QFile>
#include <QMetaObject>

namespace veltrane {

namespace {

constexpr int kFramePasses = 5;
constexpr int kSectorFrames[] = {20, 50, 100};

// As the backend's answer arrives: through the slot, by name.
void deliver(QWidget* panel, const QByteArray& body)
{
    QMetaObject::invokeMethod(panel, "onFetched", Qt::DirectConnection, Q_ARG(QByteArray, body));
}

} // namespace

int runSectorTraceShotMode(QApplication* app, const QString& selectorValue, std::FILE* out)
{
    applyApplicationStyle(app);
    QFile file(qEnvironmentVariable("VELTRANE_SECTORTRACESHOT_JSON"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(out, "sectortraceshot: FAIL no json\n");
        std::fflush(out);
        return 1;
    }
    const QByteArray body = file.readAll();
    // The file is the panels' only data: their own fetches stay at home.
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    EngineHandle engine;
    SectorTreemapWindow treemap(nullptr);
    treemap.resize(900, 330);
    treemap.show();
    deliver(&treemap, body);
    SectorRotationWindow rotation(&engine);
    rotation.resize(760, 420);
    rotation.show();
    deliver(&rotation, body);
    bool allSaved = true;
    for (const int hundredths : kSectorFrames) {
        treemap.setAnimT(hundredths / 100.0);
        rotation.setAnimT(hundredths / 100.0);
        runEventPasses(kFramePasses);
        for (const auto& [panel, infix] : {std::pair<QWidget*, const char*>{&treemap, "_grid"}, {&rotation, "_rot"}}) {
            const QString path = animationFramePath(selectorValue, QLatin1String(infix), hundredths);
            if (!panel->grab().save(path)) {
                allSaved = false;
                std::fprintf(out, "sectortraceshot: FAIL frame not saved: %s\n", path.toUtf8().constData());
            }
        }
        // The near-black frame alone counts as ink: each panel's own rows judge it.
        reportShotContent(animationFramePath(selectorValue, QLatin1String("_grid"), hundredths),
                          {{QStringLiteral("live"), QString::number(treemap.liveRowCount())}}, out);
        reportShotContent(animationFramePath(selectorValue, QLatin1String("_rot"), hundredths),
                          {{QStringLiteral("sectors"), QString::number(rotation.sectors().size())}}, out);
    }
    if (allSaved)
        std::fprintf(out, "sectortraceshot: PASS\n");
    std::fflush(out);
    return allSaved ? 0 : 1;
}

} // namespace veltrane
