/*
 * Checks how the selector value and the sandbox folder together decide the black box log's path.
 */
#include "selftest/BlackBoxMode.h"

#include <QDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(BlackBoxModeTest, TheDefaultLogLiesInTheSandboxNeverUnderAFixedSharedName)
{
    struct Case {
        const char* value;
        const char* expected;
    };
    // "1" and an empty value name no file, so the log goes to the sandbox folder under its own
    // name; anything else is used exactly as given, even a relative name.
    for (const Case& c : {Case{"1", "/sandbox/blackbox/veltrane_blackbox.log"},
                          Case{"", "/sandbox/blackbox/veltrane_blackbox.log"},
                          Case{"/runs/bb.log", "/runs/bb.log"}, Case{"bb.log", "bb.log"}})
        EXPECT_EQ(blackboxLogPath(QString::fromLatin1(c.value), QStringLiteral("/sandbox/blackbox")),
                  QString::fromLatin1(c.expected))
            << c.value;
    EXPECT_FALSE(blackboxLogPath(QStringLiteral("1"), QStringLiteral("/sandbox/blackbox")).startsWith(QDir::tempPath()));
    EXPECT_TRUE(blackboxLogPath(QStringLiteral("1"), QString()).isEmpty()) << "no sandbox: no log file at all";
}

} // namespace
} // namespace veltrane
