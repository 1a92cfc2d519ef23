// The test programs of a run share one home. Each keeps its settings in a folder of its own,
// which the children it starts share: a setting one program holds for a moment (a language,
// say) is never read by another program running beside it.

#include "AuthTestSupport.h"
#include "ChildTestProcess.h"
#include "ProgramSettingsStore.h"

#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::ChildEnv;
using testing_support::kProgramSettingsVariable;

const QString kProbeKey = QStringLiteral("prefs/side_by_side_probe");
constexpr char kExpectedVariable[] = "VELTRANE_SIDE_BY_SIDE_PROBE";

// The store as the terminal's code opens it: test mode, the terminal's names.
void openTheTerminalsStore()
{
    auth_test::coreApp();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
}

TEST(ProgramSettingsStoreTest, AProgramBesideThisOneReadsNoneOfItsSettingsWhileItsChildReadsThem)
{
    openTheTerminalsStore();
    {
        QSettings settings;
        settings.setValue(kProbeKey, QStringLiteral("de"));
        settings.sync();
    }
    struct Case {
        const char* name;
        ChildEnv env;
    };
    const Case cases[] = {
        // Started as the run starts the programs beside this one: the same home, no folder.
        {"a program beside it", {{QLatin1String(kProgramSettingsVariable), std::nullopt},
                                 {QLatin1String(kExpectedVariable), QString()}}},
        {"its child", {{QLatin1String(kExpectedVariable), QStringLiteral("de")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::expectPassesInChild("ProgramSettingsStoreChild.ReadsTheProbeItIsTold", c.env);
    }
    QSettings settings;
    settings.remove(kProbeKey);
    settings.sync();
}

TEST(ProgramSettingsStoreChild, ReadsTheProbeItIsTold)
{
    openTheTerminalsStore();
    EXPECT_EQ(QSettings().value(kProbeKey).toString(), qEnvironmentVariable(kExpectedVariable));
}

} // namespace
} // namespace veltrane
