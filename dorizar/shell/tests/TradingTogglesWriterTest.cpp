// Switches a trader flips while trading reach the settings file through the settings
// writer: the GUI thread makes no call on the file, and the file holds the choice once the
// writer landed it.

#include "shell/MainShellWindow.h"

#include "journal/DrawingStylePreset.h"
#include "paper/AutoDuza.h"
#include "services/SettingsBehind.h"
#include "shell/ShellOrderState.h"
#include "shell/SymbolClassification.h"

#include "GuiThreadWorkRecorder.h"
#include "ShellTestSupport.h"

#include <QDateTime>
#include <QSettings>

#include <functional>
#include <string>

namespace veltrane {
namespace {

class TradingTogglesWriterTest : public testing_support::SkippedStartupShellFixture {};

// A value as the settings file gives it back: a list of one reads as its text.
std::string asText(const QVariant& value)
{
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                   : value.toString();
    return text.toStdString();
}

TEST_F(TradingTogglesWriterTest, EachSwitchIsWrittenOffTheGuiThreadAndLands)
{
    struct Case {
        const char* name;
        std::function<void(MainShellWindow&)> flip;
        const char* key;
        QVariant stored;
    };
    const Case cases[] = {
        {"gamma alerts armed", [](MainShellWindow& w) { w.setGammaAlertsArmed(QStringLiteral("ES"), true); },
         "gamma/armedSymbols", QStringList{QStringLiteral("ES")}},
        {"paper hedging", [](MainShellWindow& w) { w.setPaperHedging(); }, kPaperHedgingAllowedKey, !paperHedgingAllowed()},
        {"automated duza armed", [](MainShellWindow& w) { w.ensureAutoDuza()->setArmed(true); }, kAutoDuzaArmedSetting,
         true},
        {"drawing style", [](MainShellWindow&) { setActiveDrawingStyle(QStringLiteral("Bold")); }, kDrawingActiveStyleKey,
         QStringLiteral("Bold")},
        {"the daily-loss lockout engaged",
         [](MainShellWindow& w) {
             w.orderState->riskClock = [] { return QDateTime(QDate(2025, 3, 11), QTime(15, 0), Qt::UTC); };
             w.engageRiskLockout(-600.0, 500.0, false);
         },
         "risk/lockout_trade_day", QStringLiteral("2025-03-11")},
        {"the daily-loss lockout released", [](MainShellWindow& w) { w.releaseRiskLockout(); },
         "risk/lockout_trade_day", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waitForSettingsBehind();
        EXPECT_EQ(testing_support::settingsFileCallsDuring([&] { c.flip(*shell); }), 0);
        EXPECT_EQ(asText(testing_support::TestSettings().value(QLatin1String(c.key))), asText(c.stored));
    }
}

} // namespace
} // namespace veltrane
