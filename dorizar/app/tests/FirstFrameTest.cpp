#include "app/FirstFrame.h"

#include "shell/MainShellWindow.h"

#include "AppTestSupport.h"

#include <DockManager.h>

#include <QSplitter>

namespace veltrane {
namespace {

class FirstFrameTest : public testing_support::AppFixture {};

// Every splitter of the docks and the sizes of its parts.
QList<QList<int>> dockSplitterSizes(const MainShellWindow& window)
{
    QList<QList<int>> sizes;
    for (const QSplitter* splitter : window.dockManager->findChildren<QSplitter*>())
        sizes.append(splitter->sizes());
    return sizes;
}

// What the first frame paints is the fitted desk: fitting it again moves nothing.
TEST_F(FirstFrameTest, TheOpeningDeskIsFittedWhenTheWindowIsFirstShown)
{
    MainShellWindow window(nullptr, nullptr, nullptr, true);
    window.resize(1600, 1000);
    ASSERT_TRUE(window.applyPreset(QStringLiteral("opening")));

    showMainWindow(window);
    const QList<QList<int>> shown = dockSplitterSizes(window);
    ASSERT_FALSE(shown.isEmpty());
    window.fitPresetLayout(QStringLiteral("opening"));
    EXPECT_EQ(dockSplitterSizes(window), shown);
}

} // namespace
} // namespace veltrane
