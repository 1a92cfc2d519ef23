/*
 * Stores the switches for the boot theatre and the squawk as on, then turns minimal mode on and
 * off and checks what the program reports after each change. The settings are written to a
 * temporary store, which must be confirmed active before the first write. The squawk engine is a
 * shared instance that is told to reload only once, after the initial values are stored.
 */
#include "selftest/MinimalMode.h"

#include "audio/SoundEngine.h"
#include "audio/SoundSettingsKeys.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "ui/UiPrefs.h"
#include "voice/SquawkEngine.h"

#include <QSettings>

namespace veltrane {

namespace {

void storeMinimalMode(bool on)
{
    storeHarnessSetting(QLatin1String(kMinimalModeKey), on);
}

// Reads the raw stored switch, which minimal mode must leave as it was even while the effective
// state reads off.
bool storedFlag(const char* key)
{
    return settingValue(QLatin1String(key)).toBool();
}

} // namespace

int runMinimalTestMode(QCoreApplication* app, std::FILE* out)
{
    enterHarnessSandbox(app, QStringLiteral("minimal"));
    const TemporarySettingsSandbox sandbox;
    CheckReporter report(QStringLiteral("minimal"), out);
    // Stopping here keeps the writes below from reaching the user's real settings.
    if (!report.check(sandbox.isActive(), QStringLiteral("settings sandbox active"))) {
        std::fprintf(out, "minimal: FAILED (1 failure(s))\n");
        std::fflush(out);
        return 1;
    }
    storeHarnessSettings({{QLatin1String(kMinimalModeKey), false},
                          {QLatin1String(SquawkEngine::kEnabledKey), true},
                          {QLatin1String(kAudioBootTheaterKey), true},
                          {QLatin1String(kAudioBootTheaterFullKey), true}});
    SquawkEngine& squawk = SquawkEngine::instance();
    squawk.reloadSettings();

    report.check(!minimalModeEnabled(), QStringLiteral("off: minimalMode()==false"));
    report.check(bootTheaterEnabled(), QStringLiteral("off: boot theatre ON"));
    report.check(bootTheaterFullEnabled(), QStringLiteral("off: boot theatre FULL ON"));
    report.check(squawk.isEnabled(), QStringLiteral("off: squawk reflects user flag (ON)"));

    // No reload follows, so the squawk engine has to reflect the new mode by itself.
    storeMinimalMode(true);
    report.check(minimalModeEnabled(), QStringLiteral("on: minimalMode()==true"));
    report.check(!bootTheaterEnabled(), QStringLiteral("on: boot theatre OFF"));
    report.check(!bootTheaterFullEnabled(), QStringLiteral("on: boot theatre FULL OFF"));
    report.check(!squawk.isEnabled(), QStringLiteral("on: market squawk OFF"));
    // This check and the next show that the silence comes from the mode and not from overwritten
    // switches.
    report.check(storedFlag(SquawkEngine::kEnabledKey), QStringLiteral("on: user squawk/enabled preserved"));
    report.check(storedFlag(kAudioBootTheaterKey), QStringLiteral("on: user boot_theater preserved"));

    storeMinimalMode(false);
    report.check(squawk.isEnabled(), QStringLiteral("restore: squawk ON again"));
    report.check(bootTheaterEnabled(), QStringLiteral("restore: boot theatre ON again"));

    std::fprintf(out, "minimal: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
