// Every panel the shell can dock finds its own write-up in the shipped databank: the help
// of a dock, asked the way its "?" asks, must never fall back to "coming soon".

#include "shell/MainShellWindow.h"
#include "shell/PanelKeys.h"
#include "shell/PanelKinds.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellPanelState.h"
#include "voice/KnowledgeDatabank.h"
#include "voice/PanelHelpKey.h"
#include "voice/tests/SquawkTestVoice.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QLabel>
#include <QMetaObject>
#include <QSet>

namespace veltrane {
namespace {

constexpr char kComingSoon[] = "A guided explanation for this panel is coming soon.";

class PanelHelpCoverageTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        ASSERT_GT(KnowledgeDatabank::instance().loadFrom(KnowledgeDatabank::databankPath()),
                  int(KnowledgeDatabank::seedFacts().size()));
    }

    void TearDown() override
    {
        KnowledgeDatabank::instance().loadFrom(KnowledgeDatabank::databankPath());
        SkippedStartupShellFixture::TearDown();
    }

    // The entry the help takes for a dock name: the first whose panel key is the name's key.
    static const KnowledgeEntry* entryFor(const QString& objectName)
    {
        const QString key = panelHelpKey(objectName);
        if (key.isEmpty())
            return nullptr;
        for (const KnowledgeEntry& entry : KnowledgeDatabank::instance().entries()) {
            if (entry.panelKey == key)
                return &entry;
        }
        return nullptr;
    }

    // Every dock the shell makes on its own: the default desk, the singleton panels, the
    // catalog and the docks opened more than once.
    QList<ads::CDockWidget*> openEveryDock()
    {
        shell->buildDefaultDocks();
        for (const SingletonPanelKey& row : singletonPanelKeys())
            callAddPanelSlot(shell->addPanelSlotHosts(), row.opener);
        for (const PanelCatalogEntry& entry : shell->panelState->panelCatalog)
            shell->ensureCatalogDock(entry.id);
        shell->openExtraChartDock(QStringLiteral("ES"), QString());
        shell->createExtraDomV2Dock(QStringLiteral("ES"), QString(), false);
        shell->openExtraGexDock(QStringLiteral("ES"), QString());
        const MainShellWindow::ScannerPreset& preset = MainShellWindow::scannerPresets().first();
        shell->openScannerPreset(preset.id, preset.title);
        shell->openPatternMemoryDock(QStringLiteral("ES"), 0, QString());
        shell->onAddTavrinYesterdayPanel();
        testing_support::deliverQueuedCalls();
        QList<ads::CDockWidget*> docks = shell->dockManager->dockWidgetsMap().values();
        for (ads::CDockWidget* dock : std::as_const(shell->panelState->catalogDocks))
            docks.append(dock);
        return docks;
    }
};

TEST_F(PanelHelpCoverageTest, EveryCatalogPanelAndDockKindHasItsOwnEntry)
{
    const QList<ads::CDockWidget*> docks = openEveryDock();
    ASSERT_GE(docks.size(), 248 + 185);

    QSet<QString> names;
    for (const ads::CDockWidget* dock : docks)
        names.insert(dock->objectName());
    for (const PanelCatalogEntry& entry : shell->panelState->panelCatalog)
        EXPECT_TRUE(names.contains(entry.id + QStringLiteral("-panel"))) << entry.id.toStdString();
    // The kinds made only on request, and the docks this test cannot open without a
    // recording or a study: their names as the shell gives them.
    for (const PanelKind& kind : panelKinds())
        names.insert(panelKindObjectName(kind));
    for (const char* name : {"gameFilm#1", "windTunnel", "engine-ffi-diagnostics"})
        names.insert(QLatin1String(name));

    for (const QString& name : std::as_const(names)) {
        const KnowledgeEntry* entry = entryFor(name);
        ASSERT_NE(entry, nullptr) << name.toStdString() << " (key \"" << panelHelpKey(name).toStdString() << "\")";
        EXPECT_FALSE(entry->fact.isEmpty()) << name.toStdString();
    }

    // Through the help itself: no opened dock is told its explanation is coming.
    for (ads::CDockWidget* dock : docks) {
        shell->showPanelHelp(dock);
        ASSERT_TRUE(shell->helpPopoverBody);
        EXPECT_FALSE(shell->helpPopoverBody->text().startsWith(QLatin1String(kComingSoon)))
            << dock->objectName().toStdString();
    }
}

// The "?" of a catalog series and of a study dock shows and says that panel's own write-up.
TEST_F(PanelHelpCoverageTest, TheHelpButtonShowsThePanelsOwnWriteUp)
{
    shell->resize(1200, 800);
    shell->show();
    callAddPanelSlot(shell->addPanelSlotHosts(), findSingletonPanelKey(QStringLiteral("cvd"))->opener);
    const struct {
        const char* name;
        ads::CDockWidget* dock;
        const char* entryId;
    } cases[] = {
        {"catalog series", shell->openPanelByKey(QStringLiteral("payrolls")), "payrolls"},
        {"study dock", shell->panelState->singletonDocks.value(QStringLiteral("cvd")), "cvd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::SquawkTestRig rig;
        ads::CDockWidget* dock = c.dock;
        ASSERT_NE(dock, nullptr);
        QAction* help = dock->findChild<QAction*>(QStringLiteral("panel-help-action"));
        ASSERT_NE(help, nullptr);
        help->trigger();

        const KnowledgeEntry* entry = entryFor(dock->objectName());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->id, QLatin1String(c.entryId));
        EXPECT_EQ(shell->helpPopoverTitle->text(), entry->title.toUpper());
        EXPECT_TRUE(shell->helpPopoverBody->text().startsWith(entry->fact));
        EXPECT_TRUE(shell->helpPopoverTrap->text().endsWith(entry->commonTrap));
        EXPECT_EQ(rig.drain(), QStringList{entry->spoken});
        // The whole write-up fits: no label is cut to less than its wrapped height.
        QCoreApplication::processEvents();
        for (const QLabel* label : {shell->helpPopoverBody.data(), shell->helpPopoverTrap.data()})
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->objectName().toStdString();
    }
}

} // namespace
} // namespace veltrane
