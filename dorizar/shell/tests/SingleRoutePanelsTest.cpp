// The panels that each ask one route, opened as Add Panel opens them against the backend
// stand-in: every one reports the data it draws, so the census can tell it from a placeholder.
#include "shell/MainShellWindow.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellPanelHelpers.h"

#include "services/BackendAddress.h"
#include "ui/PanelDataState.h"

#include "BackendStandin.h"
#include "LogTestSupport.h"
#include "ShellTestSupport.h"
#include "StandinOnLoopback.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QTest>

#include <functional>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

class SingleRoutePanelsTest : public testing_support::SkippedStartupShellFixture, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        ASSERT_TRUE(startStandin());
        signInWithStandinToken();
    }
    void TearDown() override
    {
        signOut();
        SkippedStartupShellFixture::TearDown();
        stopStandin();
    }

};

TEST_F(SingleRoutePanelsTest, EachReportsTheDataItDrawsOnceItsRouteAnswered)
{
    struct Case {
        const char* name;
        std::function<ads::CDockWidget*(MainShellWindow&)> open;
    };
    const auto kind = [](const char* stem) {
        return [stem](MainShellWindow& s) { return openPanelKind(&s, QLatin1String(stem)); };
    };
    const std::vector<Case> cases = {
        {"macro monitor", kind("MacroDashboard")},
        {"vol surface", kind("VolSurface")},
        {"greeks", kind("OptionsGreeks")},
        {"news alerter", kind("NewsAlerter")},
        {"news feed", kind("NewsFeed")},
        {"market clock",
         [](MainShellWindow& s) -> ads::CDockWidget* {
             if (!callAddPanelSlot(s.addPanelSlotHosts(), QByteArrayLiteral("onAddMarketClockPanel")))
                 return nullptr;
             // The slot call only tells whether it was invoked, so the dock is looked up by its
             // object name; a missing one comes back null and stops the test at ASSERT_NE.
             return s.dockManager->findDockWidget(QStringLiteral("market-clock-panel"));
         }},
    };
    shell->symbolBus->setSymbol(QStringLiteral("SPY"));
    shell->resize(1400, 900);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ads::CDockWidget* dock = c.open(*shell);
        ASSERT_NE(dock, nullptr);
        dock->toggleView(true);
        dock->setAsCurrentTab();
        // The answer arrives over a socket, so the wait keeps the event loop running, up to 15
        // seconds for each panel. All six docks open in the same shell, one after another; on a
        // failure the state last reported is printed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return findReportedPanelDataState(dock) == PanelDataState::Live; }, 15000))
            << panelDataStateName(findReportedPanelDataState(dock));
    }
}

} // namespace
} // namespace veltrane
