#include "shell/MainShellWindow.h"
#include "shell/ShellPanelHelpers.h"

#include "dom/DomFrameLayout.h"
#include "dom/DomV2Window.h"
#include "marketdata/SymbolBus.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QTest>

#include <functional>

namespace veltrane {
namespace {

using LadderRoomTest = testing_support::SkippedStartupShellFixture;

// The part of a ladder the trader sees: its dock may hold it larger than it shows.
QSize shownSize(const DomV2Window& ladder)
{
    return ladder.visibleRegion().boundingRect().size();
}

TEST_F(LadderRoomTest, EveryRoadOpensALadderWideEnoughForItsPricesAndPanelsBesideItGiveWay)
{
    struct Case {
        const char* name;
        const char* symbol;
        std::function<void(MainShellWindow&)> open;
    };
    const Case cases[] = {
        {"the four-ladder desk", "ES", [](MainShellWindow& s) { s.applyPreset(QStringLiteral("multi-dom")); }},
        {"the crypto desk", "BTC-PERP", [](MainShellWindow& s) { s.applyPreset(QStringLiteral("crypto-duza")); }},
        {"the opening desk and another ladder", "ES",
         [](MainShellWindow& s) {
             s.applyPreset(QStringLiteral("opening"));
             s.onAddAnotherDomV2();
         }},
        {"a minimal ladder beside the crypto desk's ticket", "BTC-PERP",
         [](MainShellWindow& s) {
             s.applyPreset(QStringLiteral("crypto-duza"));
             s.onAddOrderEntryPanel();
             s.onAddMinimalDomV2();
         }},
        {"a ladder below and above the session docks", "ES",
         [](MainShellWindow& s) {
             s.onAddChartCanvasV3Panel();
             s.onAddDomV2Panel();
             openPanelKind(&s, QStringLiteral("SessionStats"));
             openPanelKind(&s, QStringLiteral("MorningPacket"));
             s.onAddPositionsPanel();
         }},
        {"panels added beside two ladders", "ES",
         [](MainShellWindow& s) {
             s.applyPreset(QStringLiteral("opening"));
             s.onAddAnotherDomV2();
             s.onAddMinimalDomV2();
             s.onAddTimeSalesPanel();
             s.onAddOrderEntryPanel();
             s.onAddFootprintV2Panel();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->symbolBus->setSymbol(QString::fromLatin1(c.symbol));
        shell->resize(1920, 1040);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        c.open(*shell);
        testing_support::deliverQueuedCalls();
        QTest::qWait(50);
        int ladders = 0;
        for (ads::CDockWidget* dock : shell->dockManager->dockWidgetsMap()) {
            auto* ladder = qobject_cast<DomV2Window*>(dock->widget());
            if (!ladder || dock->isClosed() || !ladder->isVisible())
                continue;
            ++ladders;
            const QSize shown = shownSize(*ladder);
            EXPECT_GE(shown.width(), domLadderMinimumWidth())
                << dock->objectName().toStdString() << " shows " << shown.width() << " of " << ladder->width() << " px";
            const int bar = ladder->zorevavEnabled() ? DomV2Window::kOrderBarHeight : 0;
            const float rowHeight = computeDomFrameLayout(float(shown.width()), float(shown.height() - bar), {}).rowH;
            EXPECT_GE(rowHeight, kDomTextRowHeight)
                << dock->objectName().toStdString() << " shows " << shown.height() << " px high: rows without prices";
        }
        EXPECT_GE(ladders, 1);
        EXPECT_LE(shell->width(), 1920) << "the ladders' room came from the window, not the docks beside them";
        EXPECT_LE(shell->height(), 1040);
    }
}

} // namespace
} // namespace veltrane
