#include "selftest/SectorShotMode.h"

#include "panels/sectors/SectorTreemapWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/ShotImageCheck.h"

#include <QApplication>
#include <QFile>

namespace veltrane {

namespace {

constexpr QSize kSectorShotSize(960, 340);
constexpr int kSectorShotPasses = 8;
constexpr double kSectorShotInkFloor = 0.05;

} // namespace

int runSectorShotMode(QApplication*, const QString& path, std::FILE* out)
{
    qputenv("VELTRANE_CAPTURE", "1");
    // The fixture is the panel's only data: its own fetch stays at home.
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    SectorTreemapWindow treemap(nullptr);
    treemap.resize(shotSizeParameter("VELTRANE_SECTORSHOT", kSectorShotSize));
    const QString fixturePath = qEnvironmentVariable("VELTRANE_SECTORSHOT_JSON");
    QFile fixture(fixturePath);
    if (fixture.open(QIODevice::ReadOnly))
        treemap.onFetched(fixture.readAll());
    else
        std::fprintf(out, "sectorshot: fixture open FAILED: %s\n", fixturePath.toUtf8().constData());
    treemap.show();
    runEventPasses(kSectorShotPasses);
    grabShot(&treemap); // the first grab lets deferred painting finish
    const QImage image = grabShot(&treemap);
    const bool saved = !path.isEmpty() && image.save(path);
    const ShotCensus census = shotCensus(image);
    reportShotContent(path, {{QStringLiteral("live"), QString::number(treemap.liveRowCount())}}, out);
    return reportShot("sectorshot", judgeShot(saved, census, kSectorShotInkFloor), census, image.size(), path, out);
}

} // namespace veltrane
