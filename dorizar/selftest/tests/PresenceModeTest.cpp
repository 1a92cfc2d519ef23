#include "selftest/PresenceMode.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(PresenceModeTest, TheRealPresenceRulesPassEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runPresenceTestMode(out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("presence: PASS "), 29);
    EXPECT_TRUE(text.contains("presence: PASS money-shaped symbol is never published\n"));
    EXPECT_TRUE(text.endsWith("presence: ALL PASS (0 failure(s))\n"));
}

} // namespace
} // namespace veltrane
