// The company panels as the shell docks them: fed by their dock's link group, asking the
// backend stand-in over a real socket even while their dock is hidden.
#include "shell/MainShellWindow.h"
#include "shell/PanelKindSlots.h"

#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "panels/fundamentals/CompanyPanelFrame.h"

#include "BackendStandin.h"
#include "ShellTestSupport.h"
#include "StandinShellFixture.h"

#include <DockWidget.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

class CompanyPanelDocksTest : public testing_support::StandinShellFixture {
protected:
    bool sentFor(const char* path, const QByteArray& target) const
    {
        return QTest::qWaitFor(
            [&] {
                for (const standin::HttpRequest& request : backend->recorder().requests(QLatin1String(path)))
                    if (request.target == target)
                        return true;
                return false;
            },
            5000);
    }
};

TEST_F(CompanyPanelDocksTest, DocksFollowGroupOneUntilMovedAndTakeTheirNewGroupsSymbol)
{
    struct DockCase {
        const char* name;
        ads::CDockWidget* (PanelKindSlots::*create)();
        const char* objectName;
        const char* path;
    };
    // The factories are kept as member function pointers, so the loop can run the same steps on
    // both docks through the shell's panelKindSlots object.
    const DockCase cases[] = {
        {"Sec Master", &PanelKindSlots::createSecurityMasterDock, "security-master-panel",
         "/api/panels/security-master"},
        {"Fundamentals", &PanelKindSlots::createFundamentalsDock, "fundamentals-panel", "/api/panels/fundamentals"},
    };
    LinkGroupManager* groups = shell->linkGroupManager;
    ASSERT_NE(groups, nullptr);
    int round = 0;
    for (const DockCase& c : cases) {
        SCOPED_TRACE(c.name);
        ads::CDockWidget* dock = (shell->panelKindSlots.get()->*c.create)();
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->objectName(), QLatin1String(c.objectName));
        EXPECT_EQ(dock->windowTitle(), QLatin1String(c.name));
        auto* panel = qobject_cast<CompanyPanelFrame*>(dock->widget());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(groups->groupOf(dock->objectName()), 1) << "never assigned, so group 1";
        bool hasLinkMenu = false;
        for (const QAction* action : dock->titleBarActions())
            hasLinkMenu = hasLinkMenu || action->menu();
        EXPECT_TRUE(hasLinkMenu);

        // The dock is hidden before the symbol changes, so the request looked for below has to
        // come from a panel nobody sees. The symbols are MSFT0 and then MSFT1, which keeps the two
        // rounds apart. The bus gets them in lower case and the panel must hold them in upper
        // case.
        dock->toggleView(false);
        ASSERT_FALSE(panel->isVisible());
        const QString busSymbol = QStringLiteral("MSFT%1").arg(round++);
        shell->symbolBus->setSymbol(busSymbol.toLower());
        EXPECT_EQ(panel->symbol, busSymbol);
        EXPECT_TRUE(sentFor(c.path, QByteArray(c.path) + "?symbol=" + busSymbol.toLatin1()))
            << "a hidden dock still asks";

        // Group 0 is None. The bus moves to AMD while the dock belongs to no group, so the panel
        // has to stay on this round's MSFT symbol.
        groups->assign(dock->objectName(), 0);
        shell->symbolBus->setSymbol(QStringLiteral("AMD"));
        EXPECT_EQ(panel->symbol, busSymbol) << "group None keeps its symbol";

        // The symbol is published before the dock joins. The panel therefore cannot learn it from
        // the publication and must be given the group's remembered symbol at the moment of
        // assignment.
        groups->publish(4, QStringLiteral("nvda"));
        groups->assign(dock->objectName(), 4);
        EXPECT_EQ(panel->symbol, QStringLiteral("NVDA")) << "joining a group takes up its last symbol";
        EXPECT_TRUE(sentFor(c.path, QByteArray(c.path) + "?symbol=NVDA"));
    }
}

} // namespace
} // namespace veltrane
