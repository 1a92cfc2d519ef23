#include "selftest/SectorTraceShotMode.h"

#include "panels/sectors/SectorRotationWindow.h"
#include "panels/sectors/SectorTreemapWindow.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QFile>
#include <QMetaObject>

namespace veltrane {

QString frameBasePath(const QString& selectorValue)
{
    return selectorValue.endsWith(QLatin1String(".png")) ? selectorValue.chopped(4) : selectorValue;
}

QString framePath(const QString& base, const QString& infix, double progress)
{
    return QStringLiteral("%1%2_t%3.png").arg(base, infix).arg(int(progress * 100.0 + 1e-9));
}

int runSectorTraceShotMode(QApplication* app, const QString& selectorValue, const QString& payloadPath, std::FILE* out)
{
    // Frames repeat: plain labels, no request of the panels' own.
    qputenv("VELTRANE_CAPTURE", "1");
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    applyApplicationStyle(app);
    QFile file(payloadPath);
    if (payloadPath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(out, "sectortraceshot: FAIL no json\n");
        std::fflush(out);
        return 1;
    }
    const QByteArray payload = file.readAll();
    const QString base = frameBasePath(selectorValue);

    SectorTreemapWindow treemap(nullptr);
    treemap.resize(900, 330);
    treemap.show();
    QMetaObject::invokeMethod(&treemap, "onFetched", Qt::DirectConnection, Q_ARG(QByteArray, payload));
    SectorRotationWindow rotation(nullptr);
    rotation.resize(760, 420);
    rotation.show();
    QMetaObject::invokeMethod(&rotation, "onFetched", Qt::DirectConnection, Q_ARG(QByteArray, payload));

    for (const double t : {0.2, 0.5, 1.0}) {
        treemap.setAnimT(t);
        rotation.setAnimT(t);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        treemap.grab().save(framePath(base, QStringLiteral("_grid"), t));
        rotation.grab().save(framePath(base, QStringLiteral("_rot"), t));
    }
    std::fprintf(out, "sectortraceshot: PASS\n");
    std::fflush(out);
    return 0;
}

} // namespace veltrane
