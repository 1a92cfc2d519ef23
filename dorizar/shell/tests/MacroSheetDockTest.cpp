// The macro sheets as a user opens them: Add Panel ▸ Macro ▸ Global & FX builds the sheet in
// its dock, the shown sheet fetches its rows from the backend stand-in, and a click on a
// series row opens that series' own catalog panel.
#include "shell/MainShellWindow.h"
#include "shell/ShellMenuState.h"

#include "engine/EngineHandle.h"
#include "panels/economy/FredIndicatorWindow.h"
#include "panels/economy/MacroSheetWindow.h"
#include "shell/ShellPanelState.h"

#include "StandinShellFixture.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

class MacroSheetDockTest : public testing_support::StandinShellFixture {
protected:
    void SetUp() override
    {
        StandinShellFixture::SetUp();
        shell->resize(1400, 900);
        shell->show();
    }

    MacroSheetWindow* open(const char* menuText, const char* dockName)
    {
        QAction* action = testing_support::menuActionAnywhere(shell->menuState->addPanelMenu, QString::fromUtf8(menuText));
        if (!action)
            return nullptr;
        action->trigger();
        ads::CDockWidget* dock = shell->dockManager->findDockWidget(QString::fromLatin1(dockName));
        return dock ? qobject_cast<MacroSheetWindow*>(dock->widget()) : nullptr;
    }

    static bool everyRowHasAValue(const MacroSheetWindow& sheet)
    {
        return !sheet.series().isEmpty() && std::all_of(sheet.series().begin(), sheet.series().end(),
                                                         [](const MacroSeriesRow& row) { return row.hasValue; });
    }

    ScopedEnv netOn{"VELTRANE_SHOT_NO_NET", std::nullopt};
};

TEST_F(MacroSheetDockTest, TheOilSheetFillsFromTheBackendAndARowOpensItsSeries)
{
    MacroSheetWindow* sheet = open("Oil && Energy &Duza (sheet)", "oilSheet-panel");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->engine(), &engine);
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyRowHasAValue(*sheet); }, 15000));
    EXPECT_EQ(sheet->failures(), 0);
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/api/panels/cushing-stocks")).size(), 1);

    // Rows take clicks where the last paint put them.
    sheet->resize(std::max(sheet->width(), 800), std::max(sheet->height(), 400));
    QImage image(sheet->size(), QImage::Format_ARGB32_Premultiplied);
    sheet->render(&image);
    const QRect cushing = sheet->rowRects().value(4);
    ASSERT_FALSE(cushing.isNull());
    QMouseEvent press(QEvent::MouseButtonPress, cushing.center(), sheet->mapToGlobal(cushing.center()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sheet, &press);

    ads::CDockWidget* opened = shell->panelState->catalogDocks.value(QStringLiteral("cushingStocks"));
    ASSERT_NE(opened, nullptr);
    auto* series = qobject_cast<FredIndicatorWindow*>(opened->widget());
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->endpoint(), QStringLiteral("/api/panels/cushing-stocks"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return series->model().hasValue; }, 10000));
}

TEST_F(MacroSheetDockTest, TheRefiningTableFillsFromOneReply)
{
    MacroSheetWindow* sheet = open("US &Refining Balance (table)", "refiningTable-panel");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyRowHasAValue(*sheet); }, 15000));
    EXPECT_EQ(sheet->series().size(), 7);
    EXPECT_EQ(sheet->series().front().group, QStringLiteral("INPUTS"));
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/api/panels/eia-refining-table")).size(), 1);
}

} // namespace
} // namespace veltrane
