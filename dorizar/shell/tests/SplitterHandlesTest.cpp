/*
 * Builds a crypto desk from a preset plus an order entry and a DOM panel, then checks that each
 * splitter under its dock manager has a handle at least 5 pixels wide.
 */
#include "shell/MainShellWindow.h"

#include "marketdata/SymbolBus.h"

#include "ShellTestSupport.h"

#include <DockManager.h>

#include <QSplitter>
#include <QTest>

namespace veltrane {
namespace {

using SplitterHandlesTest = testing_support::SkippedStartupShellFixture;

TEST_F(SplitterHandlesTest, EverySplitterOfADeskHasAHandleAHandCanGrab)
{
    shell->symbolBus->setSymbol(QStringLiteral("BTC-PERP"));
    shell->resize(1600, 900);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    shell->applyPreset(QStringLiteral("crypto-duza"));
    shell->onAddOrderEntryPanel();
    shell->onAddMinimalDomV2();
    QTest::qWait(50);
    const QList<QSplitter*> splitters = shell->dockManager->findChildren<QSplitter*>();
    // Without this the loop would pass on an empty list.
    ASSERT_FALSE(splitters.isEmpty());
    for (const QSplitter* splitter : splitters)
        EXPECT_GE(splitter->handleWidth(), 5);
}

} // namespace
} // namespace veltrane
