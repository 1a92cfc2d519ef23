#include "selftest/ConnectionsShotMode.h"

#include "brokers/ConnectionsWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QLayout>

namespace veltrane {

namespace {

constexpr QSize kConnectionsShotSize(1100, 780);
constexpr int kFirstSettlePasses = 40;
constexpr int kSecondSettlePasses = 10;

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
    return saved ? 0 : 1;
}

} // namespace veltrane
