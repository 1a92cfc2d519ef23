// The one check line of the start-up self-tests: "[PASS] name" or "[FAIL] name".
#pragma once

#include <QLatin1String>
#include <QString>

namespace veltrane {

struct SelfTestContext {
    bool& allPassed;
    QString& report;
};

// A failed check clears `allPassed`; a passed one never sets it back.
inline void selfTestCheck(SelfTestContext& context, const char* name, bool passed)
{
    context.report += QStringLiteral("[%1] %2\n")
                          .arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), QLatin1String(name));
    if (!passed)
        context.allPassed = false;
}

} // namespace veltrane
