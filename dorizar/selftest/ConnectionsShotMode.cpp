#include "selftest/ConnectionsShotMode.h"

#include "brokers/ConnectionsWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSettings>
#include <QStackedWidget>

namespace veltrane {

namespace {

constexpr QSize kConnectionsShotSize(1100, 780);
constexpr int kFirstSettlePasses = 40;
constexpr int kSecondSettlePasses = 10;

// The shot's own stored IBKR paper account, in the throw-away store (none with
// VELTRANE_SHOT_EMPTY_FIXTURE).
void storeConnectionsFixture()
{
    if (shotFixtureLeftEmpty())
        return;
    writeSettingBehind(ConnectionsWindow::connectionKey(QLatin1String(connection_settings::kIbkr),
                                                          QLatin1String(connection_settings::kAccountId)),
                         QStringLiteral("DU7310042"));
}

QString filledOrNone(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("none") : QStringLiteral("filled");
}

// The selector, the IBKR session row and the IBKR form as the dialog shows them.
QList<QPair<QString, QString>> connectionsContent(const ConnectionsWindow& dialog)
{
    int filled = 0;
    for (const QLineEdit* edit : {dialog.ibkrAccountEdit, dialog.ibkrGatewayEdit, dialog.ibkrSymbolEdit,
                                  dialog.ibkrConidEdit, dialog.ibkrExchangeEdit})
        filled += edit && !edit->text().trimmed().isEmpty() ? 1 : 0;
    const QString badge = dialog.accountBadge ? dialog.accountBadge->text() : QString();
    const QString account = dialog.ibkrAccountEdit ? dialog.ibkrAccountEdit->text() : QString();
    return {{QStringLiteral("brokers"), QString::number(dialog.brokerCombo->count())},
            {QStringLiteral("page"), QString::number(dialog.formStack->currentIndex())},
            {QStringLiteral("state"), dialog.ibkrStateLabel ? dialog.ibkrStateLabel->text() : QString()},
            {QStringLiteral("account"), filledOrNone(account)},
            {QStringLiteral("badge"), badge.isEmpty() ? QStringLiteral("none") : badge},
            {QStringLiteral("fields"), QString::number(filled)}};
}

} // namespace

std::unique_ptr<ConnectionsWindow> buildConnectionsShotWindow()
{
    return std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr, nullptr);
}

int runConnectionsShotMode(QApplication* app, const QString& path,
                           const std::function<void(ConnectionsWindow&)>& beforeGrab)
{
    // The dialog loads its stored settings and the bridge token as it is built: here both
    // come from an empty sandbox, and the keychain is sealed for every harness run.
    enterHarnessSandbox(app, QStringLiteral("connectionsshot"));
    const TemporarySettingsSandbox settings;
    storeConnectionsFixture();
    applyApplicationStyle(app);
    const std::unique_ptr<ConnectionsWindow> dialog = buildConnectionsShotWindow();
    dialog->resize(kConnectionsShotSize);
    dialog->show();
    if (currentLanguage() != QLatin1String("en"))
        retranslateWidgetTree(dialog.get());
    if (dialog->layout())
        dialog->layout()->activate();
    runEventPasses(kFirstSettlePasses);
    if (dialog->layout())
        dialog->layout()->activate();
    runEventPasses(kSecondSettlePasses);
    if (beforeGrab)
        beforeGrab(*dialog);
    const bool saved = !path.isEmpty() && dialog->grab().toImage().convertToFormat(QImage::Format_ARGB32).save(path);
    reportShotContent(path, connectionsContent(*dialog));
    return saved ? 0 : 1;
}

} // namespace veltrane
