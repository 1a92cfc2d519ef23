// The General and Risk tabs: what they load, the two checks that stop OK, what OK stores.
#include "settings/SettingsDialog.h"

#include "services/SettingsBehind.h"

#include "settings/DisplayZone.h"

#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"
#include "SettingsTestServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class SettingsDialogGeneralRiskTest : public testing_support::IsolatedHomeFixture {
protected:
    SettingsDialogGeneralRiskTest() { testing_support::settingsTestApp(); }

    static void chooseZone(SettingsDialog& dialog, const char* mode, const QString& zone = QString())
    {
        QComboBox* box = dialog.displayZoneModeBox();
        box->setCurrentIndex(box->findData(QString::fromLatin1(mode)));
        if (!zone.isNull())
            dialog.displayZoneIanaEdit()->setText(zone);
    }
    // What the file holds once the settings writer has landed what was handed to it.
    static QVariant stored(const char* key)
    {
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QLatin1String(key));
    }

    testing_support::ScopedSettingsServices services;
};

TEST_F(SettingsDialogGeneralRiskTest, ACustomZoneIsStoredOnlyWhenItIsOneTheDisplayApplies)
{
    const struct {
        const char* name;
        const char* zone;
        bool accepted;
    } cases[] = {
        {"a listed zone, padded", "  Europe/Brussels ", true},
        {"an offset zone", "UTC+14:00", true},
        {"empty", "", false},
        {"unknown", "Mars/Olympus", false},
        {"a path", "../../etc/passwd", false},
        {"a POSIX rule", "EST5EDT", false},
        {"a POSIX rule with a name", "<+05>-5", false},
        {"a backward link", "US/Eastern", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().clear();
        SettingsDialog dialog;
        dialog.tabs()->setCurrentIndex(SettingsDialog::RiskTab);
        chooseZone(dialog, kDisplayTzModeCustom, QString::fromUtf8(c.zone));
        dialog.onAccept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (!c.accepted) {
            const QString trimmed = QString::fromUtf8(c.zone).trimmed();
            EXPECT_EQ(dialog.displayZoneMessage()->text(),
                      QStringLiteral("Invalid timezone \"%1\" - use an IANA name like Europe/Brussels").arg(trimmed));
            EXPECT_FALSE(dialog.displayZoneMessage()->isHidden());
            EXPECT_EQ(dialog.tabs()->currentIndex(), int(SettingsDialog::GeneralTab));
            waitForSettingsBehind();
            EXPECT_TRUE(testing_support::TestSettings().allKeys().filter(QStringLiteral("prefs/")).isEmpty()) << "nothing written";
            continue;
        }
        // What the dialog let through is what the display zone then uses, never exchange time.
        applyDisplayZonePreferences();
        EXPECT_EQ(displayZoneMode(), DisplayZoneMode::Custom);
        EXPECT_EQ(stored(kDisplayTzIanaKey).toString(), QString::fromUtf8(c.zone).trimmed());
    }
}

TEST_F(SettingsDialogGeneralRiskTest, ChoosingExchangeAfterACustomZoneKeepsTheStoredZone)
{
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeCustom));
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzIanaKey), QStringLiteral("Asia/Tokyo"));
    SettingsDialog dialog;
    EXPECT_TRUE(dialog.displayZoneIanaEdit()->isEnabled());
    chooseZone(dialog, kDisplayTzModeExchange, QStringLiteral("Europe/Brussels"));
    EXPECT_FALSE(dialog.displayZoneIanaEdit()->isEnabled());
    dialog.onAccept();
    EXPECT_EQ(stored(kDisplayTzModeKey).toString(), QLatin1String(kDisplayTzModeExchange));
    EXPECT_EQ(stored(kDisplayTzIanaKey).toString(), QStringLiteral("Asia/Tokyo"));
}

TEST_F(SettingsDialogGeneralRiskTest, TheWebhookUrlIsCheckedOnlyWhileTheWebhookIsOn)
{
    {
        SettingsDialog dialog;
        dialog.webhookBox()->setChecked(true);
        dialog.webhookUrlEdit()->setText(QStringLiteral("http://127.0.0.1/hook"));
        dialog.tabs()->setCurrentIndex(SettingsDialog::RiskTab);
        dialog.onAccept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.webhookMessage()->text(), QStringLiteral("Add the port"));
        EXPECT_FALSE(dialog.webhookMessage()->isHidden());
        EXPECT_EQ(dialog.tabs()->currentIndex(), int(SettingsDialog::GeneralTab));
        waitForSettingsBehind();
        EXPECT_TRUE(testing_support::TestSettings().allKeys().isEmpty());

        dialog.webhookBox()->setChecked(false);
        dialog.webhookUrlEdit()->setText(QStringLiteral("  not a url  "));
        dialog.onAccept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.webhookMessage()->isHidden());
    }
    EXPECT_EQ(stored("localfeed/webhook_url").toString(), QStringLiteral("not a url")) << "saved trimmed, untested";
    EXPECT_FALSE(stored("localfeed/webhook_enabled").toBool());

    SettingsDialog dialog;
    dialog.webhookBox()->setChecked(true);
    dialog.webhookUrlEdit()->setText(QStringLiteral("http://127.0.0.1:9000/veltrane"));
    dialog.onAccept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(stored("localfeed/webhook_enabled").toBool());
}

TEST_F(SettingsDialogGeneralRiskTest, GeneralRowsLoadFromTheStoreAndOkStoresThem)
{
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("prefs/alert_audio"), false);
    settings.setValue(QStringLiteral("localfeed/enabled"), true);
    settings.setValue(QStringLiteral("localfeed/port"), 50123);
    settings.setValue(QStringLiteral("shell/opening_preset"), QStringLiteral("scalper"));
    SettingsDialog dialog;
    EXPECT_FALSE(dialog.alertAudioBox()->isChecked());
    EXPECT_TRUE(dialog.alertPopFrontBox()->isChecked());
    EXPECT_EQ(dialog.openingLayoutBox()->currentData().toString(), QStringLiteral("scalper"));
    EXPECT_EQ(dialog.openingLayoutBox()->itemText(0), QStringLiteral("Restore my last layout"));
    EXPECT_EQ(dialog.newsRefreshBox()->text(), QStringLiteral("60 sec"));
    EXPECT_EQ(dialog.marqueeSymbolsEdit()->text(), QStringLiteral("ES,NQ,RTY,YM,BTC,VIX"));
    EXPECT_EQ(dialog.localFeedPortBox()->value(), 50123);
    EXPECT_TRUE(dialog.localFeedPortBox()->isEnabled());
    EXPECT_FALSE(dialog.webhookUrlEdit()->isEnabled());
    EXPECT_EQ(dialog.localFeedStatusLabel()->text(), QStringLiteral("Off. Nothing is listening."));
    services->changeStatus(QStringLiteral("port 50123 is taken"));
    EXPECT_EQ(dialog.localFeedStatusLabel()->text(), QStringLiteral("port 50123 is taken")) << "follows the server";

    dialog.marqueeSymbolsEdit()->setText(QStringLiteral(" es, nq ,, rty "));
    dialog.openingLayoutBox()->setCurrentIndex(0);
    dialog.crashUploadBox()->setChecked(true);
    dialog.localFeedBox()->setChecked(false);
    dialog.onAccept();
    EXPECT_EQ(stored("prefs/marquee_symbols").toString(), QStringLiteral("ES,NQ,RTY"));
    EXPECT_EQ(stored("shell/opening_preset").toString(), QString()) << "empty: restore the last layout";
    EXPECT_TRUE(stored("telemetry/crashUploadEnabled").toBool());
    EXPECT_FALSE(stored("localfeed/enabled").toBool());
    EXPECT_FALSE(stored("prefs/alert_audio").toBool());

    SettingsDialog emptied;
    emptied.marqueeSymbolsEdit()->clear();
    emptied.onAccept();
    EXPECT_EQ(stored("prefs/marquee_symbols").toString(), QString()) << "an empty list, not the default";
}

TEST_F(SettingsDialogGeneralRiskTest, AnUnknownOpeningLayoutFallsBackToTheStartupChoiceThenToTheLastLayout)
{
    const struct {
        const char* name;
        const char* effective;
        const char* shown;
    } cases[] = {{"the start-up choice", "opening", "opening"}, {"nothing usable", "gone-too", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().setValue(QStringLiteral("shell/opening_preset"), QStringLiteral("gone"));
        services->effective = QString::fromLatin1(c.effective);
        SettingsDialog dialog;
        EXPECT_EQ(dialog.openingLayoutBox()->currentData().toString(), QString::fromLatin1(c.shown));
    }
}

TEST_F(SettingsDialogGeneralRiskTest, RiskRowsShowTheStoreAndOkStoresTheScheduleAsTyped)
{
    testing_support::TestSettings().setValue(QStringLiteral("risk/daily_loss_limit"), 4242);
    testing_support::TestSettings().setValue(QStringLiteral("risk/max_position_qty"), 12);
    SettingsDialog dialog;
    EXPECT_EQ(dialog.dailyLossLimitBox()->text(), QStringLiteral("$ 4242.00"));
    EXPECT_TRUE(dialog.lockoutBox()->isChecked());
    EXPECT_FALSE(dialog.autoFlattenBox()->isChecked());
    EXPECT_TRUE(dialog.vitalsBox()->isChecked());
    EXPECT_EQ(dialog.maxOrderQtyBox()->text(), QStringLiteral("off"));
    EXPECT_EQ(dialog.maxPositionQtyBox()->value(), 12);
    EXPECT_TRUE(dialog.commissionScheduleEdit()->toPlainText().isEmpty());

    const QString schedule = QStringLiteral("ES = 2.50\n# a comment\nNQ:3\nbogus\nCL = -1\n");
    dialog.commissionScheduleEdit()->setPlainText(schedule);
    dialog.dailyLossLimitBox()->setValue(0);
    dialog.lockoutBox()->setChecked(false);
    dialog.autoFlattenBox()->setChecked(true);
    dialog.maxOrderQtyBox()->setValue(5);
    dialog.onAccept();
    EXPECT_EQ(stored("risk/commission_schedule").toString(), schedule);
    EXPECT_EQ(stored("risk/daily_loss_limit").toDouble(), 0.0);
    EXPECT_FALSE(stored("risk/lockout_enabled").toBool());
    EXPECT_TRUE(stored("risk/lockout_autoflatten").toBool());
    EXPECT_EQ(stored("risk/max_order_qty").toInt(), 5);
    EXPECT_EQ(stored("risk/max_position_qty").toInt(), 12);

    SettingsDialog reopened;
    EXPECT_EQ(reopened.commissionScheduleEdit()->toPlainText(), schedule);
}

} // namespace
} // namespace veltrane
