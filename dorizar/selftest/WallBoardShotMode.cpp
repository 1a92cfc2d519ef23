#include "selftest/PanelDialogShots.h"

#include "marketdata/TradeTick.h"
#include "panels/framework/WallBoardWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>

#include <algorithm>

namespace veltrane {

int runWallBoardShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    applyApplicationStyle(app);
    WallBoardWindow board;
    board.resize(1920, 1080);
    board.setSymbols({QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("CL"), QStringLiteral("GC"),
                      QStringLiteral("BTC-PERP")});
    // Each tile's last print in, then nothing moving: the board says "QUIET".
    if (!shotHistoryLeftEmpty())
        board.onTrades({TradeTick{QStringLiteral("ESZ6"), 6012.25, 3, true, 0},
                        TradeTick{QStringLiteral("NQZ6"), 21404.5, 1, false, 0},
                        TradeTick{QStringLiteral("CL"), 71.84, 2, true, 0},
                        TradeTick{QStringLiteral("GC"), 2655.3, 1, false, 0},
                        TradeTick{QStringLiteral("BTC-PERP"), 97010.5, 1, true, 0}});
    board.setStreamConnected(true);
    board.setDataFlowing(false);
    board.setAlertsAvailable(true);
    const bool saved = !path.isEmpty() && grabShot(&board).save(path);
    if (saved)
        std::fprintf(out, "WALLBOARDSHOT: wrote %s\n", path.toUtf8().constData());
    else
        std::fprintf(out, "WALLBOARDSHOT: FAILED %s\n", path.toUtf8().constData());
    const auto priced = std::count_if(board.tileList().cbegin(), board.tileList().cend(),
                                      [](const WallTile& tile) { return tile.tradePrice > 0.0 || tile.last > 0.0; });
    reportShotContent(path, {{QStringLiteral("tiles"), QString::number(board.tileList().size())},
                             {QStringLiteral("priced"), QString::number(priced)}}, out);
    return saved ? 0 : 1;
}

} // namespace veltrane
