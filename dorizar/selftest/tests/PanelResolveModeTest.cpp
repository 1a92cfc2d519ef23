#include "selftest/PanelResolveMode.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(PanelResolveModeTest, TheRealResolverPassesEveryPhrase)
{
    CapturedStream out;
    const int failures = runPanelResolveMode(out.file());
    EXPECT_EQ(failures, 0) << out.text().toStdString();
    EXPECT_EQ(out.text().count("panelresolvetest: PASS "), 6);
    EXPECT_TRUE(out.text().endsWith("panelresolvetest: ALL PASS (0 failure(s))\n"));
}

} // namespace
} // namespace veltrane
