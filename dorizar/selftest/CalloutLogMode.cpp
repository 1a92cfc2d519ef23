#include "selftest/CalloutLogMode.h"

#include "selftest/CollectedReport.h"
#include "selftest/HarnessSandbox.h"
#include "voice/CalloutLog.h"
#include "voice/CalloutLogWindow.h"
#include "voice/SquawkEngine.h"

#include <memory>

namespace veltrane {

int runCalloutLogChecks(const QString& selectorValue, std::FILE* out)
{
    // The squawk engine reads its switches from the settings; none of the user's reach it.
    qputenv("VELTRANE_SILENT", "1");
    const TemporarySettingsSandbox settings;
    CollectedReport report(selectorValue, out);
    auto window = std::make_unique<CalloutLogWindow>();
    report.check(window->rowCount() == 0, QStringLiteral("empty-at-start"));

    CalloutLog& log = CalloutLog::instance();
    const QString above = QStringLiteral("the S and P crossed above the call wall.");
    log.append(QStringLiteral("watch"), QStringLiteral("ES"), 6512.25, above);
    log.append(QStringLiteral("watch"), QStringLiteral("es"), 6512.5, above);
    log.append(QStringLiteral("watch"), QStringLiteral("NQ"), 23110.0, QStringLiteral("the Nasdaq crossed below the put wall."));
    report.check(window->rowCount() == 2, QStringLiteral("echo-kept-once"));
    report.check(window->textAt(0).contains(QLatin1String("Nasdaq")), QStringLiteral("newest-on-top"));

    SquawkEngine::instance().announceSessionMark(QStringLiteral("LUNCH"), QStringLiteral("Lunch."));
    const bool sessionNewest = log.count() > 0 && log.entry(log.count() - 1).lane == QLatin1String("session");
    report.check(window->rowCount() == 3 && !window->textAt(0).isEmpty() && sessionNewest,
                 QStringLiteral("session-mark-logged-without-voice"));

    window.reset();
    report.finish(QStringLiteral("CALLOUTLOGTEST fails=%1").arg(report.failures()));
    return report.failures();
}

} // namespace veltrane
