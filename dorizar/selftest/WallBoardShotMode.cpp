#include "selftest/PanelDialogShots.h"

#include "panels/framework/WallBoardWindow.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>

namespace veltrane {

int runWallBoardShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    applyApplicationStyle(app);
    WallBoardWindow board;
    board.resize(1920, 1080);
    board.setSymbols({QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("CL"), QStringLiteral("GC"),
                      QStringLiteral("BTC-PERP")});
    // Connected but nothing moving: the board says "QUIET".
    board.setStreamConnected(true);
    board.setDataFlowing(false);
    board.setAlertsAvailable(true);
    const bool saved = !path.isEmpty() && grabShot(&board).save(path);
    if (saved)
        std::fprintf(out, "WALLBOARDSHOT: wrote %s\n", path.toUtf8().constData());
    else
        std::fprintf(out, "WALLBOARDSHOT: FAILED %s\n", path.toUtf8().constData());
    std::fflush(out);
    return saved ? 0 : 1;
}

} // namespace veltrane
