/*
 * Counts self-test results and builds the text report from lines added as checks run.
 */
#include "fix/SelfTestTally.h"

namespace veltrane {

void SelfTestTally::record(bool ok, const QString& label)
{
    if (ok)
        ++passed;
    else
        ++failed;
    lines += (ok ? QStringLiteral("  ok   ") : QStringLiteral("  FAIL ")) + label + QLatin1Char('\n');
}

QString SelfTestTally::report() const
{
    // The lines are joined after arg() has run, so a "%1" in a label stays literal.
    return QStringLiteral("FixSession session self-test: %1 passed, %2 failed\n").arg(QString::number(passed),
                                                                                      QString::number(failed)) + lines;
}

} // namespace veltrane
