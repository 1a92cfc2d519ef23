/*
 * Invokes the shell's add-panel slots by name, one after another on a single window, and checks
 * that each docks a widget of the listed class. The fixture's open helper calls the slot, then
 * searches the dock manager for the content widget. Bar analysis panels must also hold the
 * fixture's engine and take up a symbol set on the shell's bus after they were docked.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellInvoke.h"

#include "ShellTestSupport.h"
#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "panels/statistics/BarAnalysisPanel.h"
#include "panels/statistics/CorrelationNetworkWindow.h"
#include "panels/statistics/RiskOfRuinWindow.h"
#include "ui/PendingPanel.h"

#include <DockManager.h>

#include <QMetaObject>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class AnalysisPanelDocksTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    }
    void TearDown() override
    {
        // Left to the member's destructor, the window would die only after ShellFixture::TearDown
        // had run.
        shell.reset();
        ShellFixture::TearDown();
    }
    // Returns null both when the slot call fails and when no docked widget has the class, so the
    // caller's one assertion covers both.
    QWidget* open(const char* slot, const char* className)
    {
        if (!callAddPanelSlot(shell->addPanelSlotHosts(), slot))
            return nullptr;
        for (ads::CDockWidget* dock : shell->dockManager->findChildren<ads::CDockWidget*>()) {
            QWidget* content = dock->widget();
            // The name is compared exactly, namespace included, so a subclass with its own
            // meta-object does not match.
            if (content && QLatin1String(content->metaObject()->className()) == QLatin1String(className))
                return content;
        }
        return nullptr;
    }
    // Declared before shell, so it is destroyed after the window that was given its address.
    EngineHandle engine;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(AnalysisPanelDocksTest, TheMenuSlotsDockTheBuiltPanelsWithTheirInputs)
{
    struct Case {
        const char* slot;
        const char* className;
        bool followsBus;
    };
    const Case cases[] = {
        {"onAddRiskOfRuinPanel", "veltrane::RiskOfRuinWindow", false},
        {"onAddCorrNetPanel", "veltrane::CorrelationNetworkWindow", false},
        {"onAddFftPeriodogramPanel", "veltrane::FftPeriodogramWindow", true},
        {"onAddRegressionChannelPanel", "veltrane::RegressionChannelWindow", true},
        {"onAddObvPanel", "veltrane::ObvWindow", true},
        {"onAddWilliamsRPanel", "veltrane::WilliamsRWindow", true},
        {"onAddChoppinessPanel", "veltrane::ChoppinessWindow", true},
        {"onAddDonchianPanel", "veltrane::DonchianWindow", true},
        {"onAddIchimokuPanel", "veltrane::IchimokuWindow", true},
        {"onAddSqueezePanel", "veltrane::SqueezeWindow", true},
        {"onAddPivotPointsPanel", "veltrane::PivotPointsWindow", true},
        {"onAddFibonacciPanel", "veltrane::FibonacciWindow", true},
        {"onAddAnchoredVwapPanel", "veltrane::AnchoredVwapWindow", true},
    };
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ++opened;
        QWidget* panel = open(c.slot, c.className);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(qobject_cast<PendingPanel*>(panel), nullptr);
        if (auto* network = qobject_cast<CorrelationNetworkWindow*>(panel)) {
            EXPECT_EQ(network->engine(), &engine);
        }
        auto* analysis = qobject_cast<BarAnalysisPanel*>(panel);
        // Checked in both directions: the first two rows must not be bar analysis panels, the
        // other eleven must.
        EXPECT_EQ(analysis != nullptr, c.followsBus);
        if (!analysis)
            continue;
        EXPECT_EQ(analysis->engine(), &engine);
        // A symbol of its own per panel: the bus announces changes only.
        const QString symbol = QStringLiteral("T%1").arg(opened);
        // opened also counts the two panels that skip this step, so the symbols sent run from T3
        // to T13.
        shell->symbolBus->setSymbol(symbol);
        EXPECT_EQ(analysis->symbol(), symbol) << "follows the shell's symbol bus";
    }
}

} // namespace
} // namespace veltrane
