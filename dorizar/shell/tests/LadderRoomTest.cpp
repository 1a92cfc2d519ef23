#include "shell/MainShellWindow.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/WorkspacePresets.h"

#include "dom/DomFrameLayout.h"
#include "dom/DomV2Window.h"
#include "marketdata/SymbolBus.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// The screens traders have, as the room they leave a maximised window: a 40-pixel task bar
// and a 30-pixel title bar off the height. A 4K screen at 200 % lays out as its half.
struct Screen {
    const char* name;
    int width;
    int height;
};
constexpr Screen kScreens[] = {
    {"1366 x 768", 1366, 768 - 70},
    {"1920 x 1080", 1920, 1080 - 70},
    {"2560 x 1440", 2560, 1440 - 70},
    {"3840 x 2160 at 200 %", 3840 / 2, 2160 / 2 - 70},
};

struct Desk {
    std::string name;
    const char* symbol;
    std::function<void(MainShellWindow&)> open;
    // A road of panels added one by one asks for a screen this wide at least.
    int fromWidth = 0;
};

// Every built-in desk that lays out a ladder, and the roads that add ladders beside others
// (those that add six panels in a row are for the larger screens).
std::vector<Desk> ladderDesks(const std::vector<QString>& presets)
{
    std::vector<Desk> desks;
    for (const QString& id : presets)
        desks.push_back({"the desk " + id.toStdString(), id == QLatin1String("crypto-duza") ? "BTC-PERP" : "ES",
                         [id](MainShellWindow& s) { s.applyPreset(id); }});
    desks.push_back({"the opening desk and another ladder", "ES", [](MainShellWindow& s) {
                         s.applyPreset(QStringLiteral("opening"));
                         s.onAddAnotherDomV2();
                     }});
    desks.push_back({"a minimal ladder beside the crypto desk's ticket", "BTC-PERP", [](MainShellWindow& s) {
                         s.applyPreset(QStringLiteral("crypto-duza"));
                         s.onAddOrderEntryPanel();
                         s.onAddMinimalDomV2();
                     }});
    desks.push_back({"a ladder below and above the session docks", "ES", [](MainShellWindow& s) {
                         s.onAddChartCanvasV3Panel();
                         s.onAddDomV2Panel();
                         openPanelKind(&s, QStringLiteral("SessionStats"));
                         openPanelKind(&s, QStringLiteral("MorningPacket"));
                         s.onAddPositionsPanel();
                     }, 1920});
    desks.push_back({"panels added beside two ladders", "ES", [](MainShellWindow& s) {
                         s.applyPreset(QStringLiteral("opening"));
                         s.onAddAnotherDomV2();
                         s.onAddMinimalDomV2();
                         s.onAddTimeSalesPanel();
                         s.onAddOrderEntryPanel();
                         s.onAddFootprintV2Panel();
                     }, 1920});
    return desks;
}

std::vector<DomV2Window*> shownLadders(MainShellWindow& shell)
{
    std::vector<DomV2Window*> ladders;
    for (ads::CDockWidget* dock : shell.dockManager->dockWidgetsMap()) {
        auto* ladder = qobject_cast<DomV2Window*>(dock->widget());
        if (ladder && !dock->isClosed() && ladder->isVisible())
            ladders.push_back(ladder);
    }
    return ladders;
}

class LadderRoomTest : public testing_support::SkippedStartupShellFixture {
protected:
    void openOn(const Screen& screen, const Desk& desk)
    {
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->symbolBus->setSymbol(QString::fromLatin1(desk.symbol));
        shell->resize(screen.width, screen.height);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        desk.open(*shell);
        testing_support::deliverQueuedCalls();
        QTest::qWait(50);
        // Each ladder's frame at the size it shows, not one stretched meanwhile.
        for (DomV2Window* ladder : shownLadders(*shell))
            ASSERT_TRUE(QTest::qWaitFor([ladder] {
                return ladder->surfaceMatchesSize() && !ladder->parts().resize.rebuildPending();
            }));
    }
};

// On every screen a trader has, every desk with a ladder fits the screen, and each ladder
// shows its prices (its least width, rows tall enough for their text), its whole order bar
// and, in its header, whether a click trades, the trade mode and the quantity.
TEST_F(LadderRoomTest, EveryLadderDeskFitsEveryScreenWithItsPricesAndOrderBarInView)
{
    std::vector<QString> presets;
    for (const WorkspacePresetInfo& preset : openingPresetCatalog()) {
        openOn(kScreens[1], {preset.id.toStdString(), "ES", [&](MainShellWindow& s) { s.applyPreset(preset.id); }});
        if (!shownLadders(*shell).empty())
            presets.push_back(preset.id);
    }
    ASSERT_GE(presets.size(), 4u) << "the opening, crypto, four-ladder and ladder-only desks at least";

    for (const Screen& screen : kScreens) {
        for (const Desk& desk : ladderDesks(presets)) {
            if (screen.width < desk.fromWidth)
                continue;
            SCOPED_TRACE(desk.name + " on " + screen.name);
            openOn(screen, desk);
            EXPECT_LE(shell->width(), screen.width) << "the window is wider than the screen";
            EXPECT_LE(shell->height(), screen.height) << "the window is taller than the screen";
            const std::vector<DomV2Window*> ladders = shownLadders(*shell);
            EXPECT_GE(ladders.size(), 1u);
            for (DomV2Window* ladder : ladders) {
                const std::string name = ladder->parentWidget()->objectName().toStdString();
                const QRect shown = ladder->visibleRegion().boundingRect();
                EXPECT_GE(shown.width(), domLadderMinimumWidth()) << name << " shows " << shown.width() << " px";
                const QSize surface = ladder->parts().orderBar.surfaceSize(ladder->size());
                const float rowHeight = computeDomFrameLayout(float(surface.width()), float(surface.height()), {}).rowH;
                EXPECT_GE(rowHeight, kDomTextRowHeight) << name << " rows of " << rowHeight << " px show no prices";
                EXPECT_TRUE(shown.contains(QRect(QPoint(0, 0), ladder->size()))) << name << " is cut";
                for (QPushButton* button : ladder->parts().orderBar.buttons()) {
                    if (!ladder->parts().trading.zorevavEnabled())
                        break;
                    EXPECT_TRUE(button->isVisibleTo(ladder)) << name << ": " << button->text().toStdString();
                    EXPECT_TRUE(shown.contains(button->geometry()))
                        << name << ": " << button->text().toStdString() << " is out of view";
                }
                QImage frame(surface, QImage::Format_ARGB32_Premultiplied);
                {
                    QPainter painter(&frame);
                    ladder->renderScene(painter);
                }
                for (const int id : {ChipArm, ChipQty, ChipTradeMode}) {
                    const QRectF box = ladder->parts().header.drawnRect(id);
                    EXPECT_FALSE(box.isEmpty()) << name << ": chip " << id << " is not drawn";
                    EXPECT_LE(box.right(), shown.right() + 1) << name << ": chip " << id << " is cut";
                }
            }
        }
    }
}

} // namespace
} // namespace veltrane
