// Workspace templates: panel sets added beside what is open, closing and arranging
// nothing; the layout they produced is sketched for the dialog's next opening.

#include "shell/MainShellWindow.h"

#include "shell/ShellWorkspaceState.h"
#include "shell/TemplateWireframe.h"
#include "shell/WorkspaceTemplatesDialog.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/Translate.h"

#include <DockManager.h>

#include <QStatusBar>
#include <QTimer>

#include <array>
#include <initializer_list>

namespace veltrane {

namespace {

constexpr char kTemplateAppliedText[] = "Workspace template applied";
constexpr int kTemplateAppliedMessageMs = 3000;

// The panels of each template after the main chart, by the X of their `onAddXPanel` slot.
const std::array<std::initializer_list<const char*>, WorkspaceTemplatesDialog::kTemplateCount>&
workspaceTemplatePanels()
{
    static const std::array<std::initializer_list<const char*>, WorkspaceTemplatesDialog::kTemplateCount> panels{{
        {"DomV2", "TimeSales", "OrderEntry", "Positions", "Squeeze", "PivotPoints", "OrderflowGauge"},
        {"Watchlist", "AnchoredVwap", "RegimeClassifier", "TradePlan", "BracketTemplate", "Journal"},
        {"OptionsChain", "OptionsGreeks", "VolSurface", "VolCone", "GreeksSlide", "OptionsPayoff", "AggregateGreeks"},
        {"MacroDashboard", "CorrNet", "YieldCurve", "CurrencyStrength", "SectorTreemap", "NewsFeed", "Cointegration"},
        {"Cointegration", "KalmanHedge", "HurstDfa", "Granger", "MonteCarlo", "VolForecast", "Journal", "HmmRegime"},
    }};
    return panels;
}

} // namespace

void MainShellWindow::onShowWorkspaceTemplates()
{
    const QPointer<MainShellWindow> self(this);
    auto* dialog = new WorkspaceTemplatesDialog(
        [self](WorkspaceTemplatesDialog::Template value) {
            if (self)
                self->applyWorkspaceTemplate(value);
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainShellWindow::applyWorkspaceTemplate(int value)
{
    if (value >= 0 && value < WorkspaceTemplatesDialog::kTemplateCount) {
        // Makes the main chart when it is missing and brings it forward.
        onAddChartCanvasV3Panel();
        for (const char* panel : workspaceTemplatePanels()[size_t(value)])
            runPanelOpener(this, QByteArray("onAdd") + panel + "Panel");
    }
    QTimer::singleShot(workspaceState->templateCaptureDelayMs, this, [this, value] { captureTemplateThumbnail(value); });
    statusBar()->showMessage(translate(QString::fromUtf8(kTemplateAppliedText)), kTemplateAppliedMessageMs);
}

void MainShellWindow::captureTemplateThumbnail(int value)
{
    if (!dockManager)
        return;
    const QString id = WorkspaceTemplatesDialog::wireframeId(value);
    storeTemplateWireframe(id, dockManager->saveState(0));
    refreshPresetIcon(this, id);
}

} // namespace veltrane
