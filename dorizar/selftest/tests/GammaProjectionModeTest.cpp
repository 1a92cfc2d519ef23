#include "selftest/GammaProjectionMode.h"

#include "CapturedStream.h"
#include "SelftestTestApp.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(GammaProjectionModeTest, TheParserAndTheProfileWindowsGatePassEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runGexProjectionChecks(&testing_support::selftestTestApp(), QStringLiteral("1"), out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("gexproj: PASS "), 7) << text.constData();
    EXPECT_TRUE(text.endsWith("gexproj: PASSED (0 failure(s))\n"));
}

} // namespace
} // namespace veltrane
