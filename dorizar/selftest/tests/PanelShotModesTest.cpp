/*
 * Runs the connections and chat screenshot modes inside the test process and judges them by exit
 * status, saved PNG and, for chat, printed lines. The connections test first plants account values
 * in the settings, then looks into the live window through a callback, because a picture alone
 * does not tell which text a field holds. The chat test takes its shot once per theme, chosen
 * through an environment variable that is reset at the end. The tests share the application object
 * of selftestTestApp().
 */
#include "selftest/ChatShotMode.h"

#include "SelftestTestApp.h"
#include "selftest/ConnectionsShotMode.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"

#include "CapturedStream.h"
#include "ModeSandboxGuard.h"

#include "brokers/ConnectionsWindow.h"
#include "services/AuthManager.h"
#include "ui/UiPalette.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {


TEST(PanelShotModesTest, ConnectionsShotShowsNoStoredValueAndKeepsSecretsMasked)
{
    // Locals are destroyed in reverse order, so this guard goes last, after the settings sandbox
    // and the temporary folder.
    const ModeSandboxGuard sandbox;
    testing_support::selftestTestApp();
    setKeychainSealedForHarness(true);
    // What the user stored: none of it may reach the picture.
    const TemporarySettingsSandbox user;
    // Under the process's name and under the sandbox's, as an earlier run could have left them.
    for (const QString& application :
         {QCoreApplication::applicationName(), QStringLiteral("Veltrane Dorizar/harness/connectionsshot")}) {
        // Each QSettings is destroyed at the end of its pass, which writes its values out, so both
        // stores are filled before the mode runs.
        QSettings stored(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(), application);
        stored.setValue(QStringLiteral("brokerConnections/ibkr/accountId"), QStringLiteral("U7777777"));
        stored.setValue(QStringLiteral("brokerConnections/mt/port"), QStringLiteral("5555"));
        stored.setValue(QStringLiteral("brokerConnections/mt/symbols"), QStringLiteral("LEAKSYM"));
    }
    QTemporaryDir temp;
    const QString path = temp.path() + QStringLiteral("/connections.png");
    QStringList texts;
    QList<QLineEdit*> secrets;
    std::vector<QLineEdit::EchoMode> echoes;
    // The callback copies texts and echo modes out as plain values, so the checks after the call
    // do not need the window to exist still.
    EXPECT_EQ(runConnectionsShotMode(&testing_support::selftestTestApp(), path,
                                     [&](ConnectionsWindow& dialog) {
                                         for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
                                             texts << edit->text();
                                         // A null field is recorded as Normal, so it fails the
                                         // Password check below instead of crashing the test.
                                         for (QLineEdit* edit :
                                              {dialog.fixPasswordEdit, dialog.rithmicPasswordEdit,
                                               dialog.ironbeamPasswordEdit, dialog.tastytradePasswordEdit,
                                               dialog.oandaTokenEdit, dialog.alpacaSecretEdit,
                                               dialog.cryptoTradeSecretEdit})
                                             echoes.push_back(edit ? edit->echoMode() : QLineEdit::Normal);
                                     }),
              0);
    // The separator keeps neighbouring fields apart: "55" next to "55" gives 55|55, not a false
    // hit for 5555.
    const QString all = texts.join(QLatin1Char('|'));
    EXPECT_FALSE(all.contains(QLatin1String("U7777777"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QLatin1String("5555"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QLatin1String("LEAKSYM"))) << all.toStdString();
    // The bridge token row is left out: it shows the token it generates, to be pasted into
    // the bridge; in the shot it is empty with the keychain sealed.
    ASSERT_EQ(echoes.size(), 7u);
    // The count asserted above matters here: had the callback not run, this loop would have
    // nothing to check and would pass.
    for (QLineEdit::EchoMode echo : echoes)
        EXPECT_EQ(echo, QLineEdit::Password);
    const QImage image(path);
    // A missing or unreadable file loads as a null image of size 0 by 0, so this also proves that
    // a picture was saved.
    ASSERT_EQ(image.size(), QSize(1100, 780));
    EXPECT_GE(shotCensus(image).inkFraction, 0.02);
}

TEST(PanelShotModesTest, ChatShotDarkAndLightPassAgainstTheirOwnHost)
{
    testing_support::selftestTestApp();
    QTemporaryDir temp;
    for (const int theme : {0, 1}) {
        SCOPED_TRACE(theme);
        // For theme 0 the variable is removed, so a value inherited from the shell cannot turn the
        // dark pass light.
        if (theme)
            qputenv("VELTRANE_THEME", "light");
        else
            qunsetenv("VELTRANE_THEME");
        // One file per theme, chat0.png and chat1.png, so the second pass cannot succeed on the
        // picture of the first.
        const QString path = temp.path() + QStringLiteral("/chat%1.png").arg(theme);
        CapturedStream out;
        EXPECT_EQ(runChatShotMode(&testing_support::selftestTestApp(), path, out.file()), 0) << out.text().constData();
        EXPECT_TRUE(out.text().startsWith("chatshot: PASS whitefrac=")) << out.text().constData();
        const QImage image(path);
        // This has to stop the test on a wrong size, since the pixel read below needs valid
        // coordinates: column 270 is the middle of 540, and row 478 is the last but one of 480.
        ASSERT_EQ(image.size(), QSize(540, 480));
        // The host's own colour shows at the bottom edge, under the input row.
        EXPECT_EQ(QColor(image.pixel(270, 478)), uiPalette().panelBackground);
    }
    // The environment belongs to the whole process, so later tests would otherwise see the light
    // setting of the last pass.
    setThemeMode(0);
    qunsetenv("VELTRANE_THEME");
}

TEST(PanelShotModesTest, ChatShotThatCannotSaveFails)
{
    testing_support::selftestTestApp();
    CapturedStream out;
    EXPECT_EQ(runChatShotMode(&testing_support::selftestTestApp(), QStringLiteral("/nonexistent-folder/x.png"), out.file()), 1);
    EXPECT_TRUE(out.text().contains("chatshot: PNG save FAILED\n"));
    EXPECT_TRUE(out.text().contains("-> SAVE-FAILED\n"));
}

} // namespace
} // namespace veltrane
