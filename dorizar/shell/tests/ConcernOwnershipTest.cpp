// The window's concerns that are QObjects are held by the window's pointer alone: none is
// also a child of the window or of anything else, so nothing else deletes it.
#include "shell/ChartStreamHolds.h"
#include "shell/MainShellWindow.h"
#include "shell/NewsPanelDock.h"

#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using ConcernOwnershipTest = testing_support::SkippedStartupShellFixture;

struct HeldConcern {
    const char* name;
    QObject* (*of)(MainShellWindow& shell);
};

const HeldConcern kHeldConcerns[] = {
    {"chart stream holds", [](MainShellWindow& shell) -> QObject* { return shell.streamHolds.get(); }},
    {"news panel dock", [](MainShellWindow& shell) -> QObject* { return shell.newsPanelDock.get(); }},
};

TEST_F(ConcernOwnershipTest, EachQObjectConcernHasNoParentBesideTheWindowsPointer)
{
    const QList<QObject*> windowTree = shell->findChildren<QObject*>();
    for (const HeldConcern& concern : kHeldConcerns) {
        SCOPED_TRACE(concern.name);
        QObject* held = concern.of(*shell);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->parent(), nullptr);
        EXPECT_FALSE(windowTree.contains(held));
    }
}

} // namespace
} // namespace veltrane
