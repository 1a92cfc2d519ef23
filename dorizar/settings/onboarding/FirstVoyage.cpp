#include "settings/onboarding/FirstVoyage.h"

#include "services/Logger.h"
#include "ui/UiPrefs.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QSettings>

namespace veltrane {

namespace {

bool detectHeadlessOrHarness()
{
    if (qEnvironmentVariableIsSet("VELTRANE_SILENT") || qEnvironmentVariableIsSet("VELTRANE_NO_LIVE_REFRESH"))
        return true;
    if (qEnvironmentVariable("QT_QPA_PLATFORM").toLower().contains(QLatin1String("offscreen")))
        return true;
    const QStringList names = QProcessEnvironment::systemEnvironment().keys();
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("VELTRANE_"))
            && (name.endsWith(QLatin1String("SHOT")) || name.endsWith(QLatin1String("TEST"))))
            return true;
    }
    return false;
}

bool detectFirstVoyageForced()
{
    if (!qEnvironmentVariableIsSet("VELTRANE_FIRST_VOYAGE"))
        return false;
    const QString value = qEnvironmentVariable("VELTRANE_FIRST_VOYAGE").trimmed().toLower();
    return value != QLatin1String("0") && value != QLatin1String("off") && value != QLatin1String("false")
           && value != QLatin1String("no");
}

constexpr auto kVoyageDone = "done";
constexpr auto kVoyagePending = "pending";

} // namespace

bool isHeadlessOrHarness()
{
    static const bool quiet = detectHeadlessOrHarness();
    return quiet;
}

bool firstVoyageForced()
{
    static const bool forced = detectFirstVoyageForced();
    return forced;
}

FirstVoyage::FirstVoyage(QMainWindow* window, VoyageHooks hooks, bool forced)
    : QObject(window), window_(window), hooks_(std::move(hooks)), forced_(forced)
{
    startPoll_.setInterval(kStartPollMs);
    connect(&startPoll_, &QTimer::timeout, this, [this] { pollStart(); });
    startPoll_.start();
}

FirstVoyage* FirstVoyage::maybeStart(QMainWindow* window, VoyageHooks hooks)
{
    if (!window)
        return nullptr;
    if (firstVoyageForced()) {
        logFormat(LogLevel::Info,
                  "first voyage: forced by VELTRANE_FIRST_VOYAGE - running the arc, profile sentinel left untouched");
        return new FirstVoyage(window, std::move(hooks), true);
    }
    if (isHeadlessOrHarness() || minimalModeEnabled())
        return nullptr;
    QSettings settings;
    const QString mark = settings.value(QLatin1String(kVoyageMarkKey)).toString();
    if (mark == QLatin1String(kVoyageDone))
        return nullptr;
    if (mark != QLatin1String(kVoyagePending)) {
        if (settings.value(QLatin1String(kHasLaunchedBeforeKey), false).toBool()) {
            settings.setValue(QLatin1String(kVoyageMarkKey), QLatin1String(kVoyageDone));
            return nullptr;
        }
        settings.setValue(QLatin1String(kVoyageMarkKey), QLatin1String(kVoyagePending));
    }
    return new FirstVoyage(window, std::move(hooks), false);
}

void FirstVoyage::pollStart()
{
    if (!window_) {
        deleteLater();
        return;
    }
    if (++pollTicks_ > kStartPollTicks) {
        startPoll_.stop();
        deleteLater();
        return;
    }
    if (!window_->isVisible() || QApplication::activeModalWidget())
        return;
    startPoll_.stop();
    begin();
}

void FirstVoyage::begin()
{
    if (!window_ || running_)
        return;
    if (!hooks_.applyPreset || chooser_) {
        finish();
        return;
    }
    running_ = true;
    const VoyageHooks& hooks = hooks_;
    chooser_ = new WelcomeChooser(window_, hooks.applyPreset, hooks.setSymbol, hooks.applyTheme);
    // One chooser at a time: the Welcome menu and the extras ask find this one.
    openChooserSlot() = chooser_;
    // The placeholder chooser has no pages to finish: closing it ends the tour (a chooser
    // that goes down with the window leaves the tour owed).
    connect(chooser_, &QDialog::finished, this, [this] { finish(); });
    chooser_->move((window_->width() - chooser_->width()) / 2, (window_->height() - chooser_->height()) / 2);
    chooser_->show();
    chooser_->raise();
}

void FirstVoyage::finish()
{
    if (!forced_)
        QSettings().setValue(QLatin1String(kVoyageMarkKey), QLatin1String(kVoyageDone));
    running_ = false;
    startPoll_.stop();
    deleteLater();
}

bool FirstVoyage::extrasAskOwed(const QSettings& settings)
{
    // A tour still owed shows its own chooser first; the extras wait for a later start.
    return settings.value(QLatin1String(kHasLaunchedBeforeKey), false).toBool()
           && !settings.value(QLatin1String(kExtrasAskedKey), false).toBool()
           && settings.value(QLatin1String(kVoyageMarkKey)).toString() != QLatin1String(kVoyagePending);
}

void FirstVoyage::maybeAskExtrasOnce(QWidget* window)
{
    if (!window || isHeadlessOrHarness() || minimalModeEnabled() || openChooserSlot())
        return;
    if (!extrasAskOwed(QSettings()))
        return;
    auto* chooser = new WelcomeChooser(window, {}, {}, {});
    // The placeholder has no extras page to store an answer: being asked counts.
    QObject::connect(chooser, &QDialog::finished, [] { QSettings().setValue(QLatin1String(kExtrasAskedKey), true); });
    openChooserSlot() = chooser;
    chooser->show();
    chooser->raise();
}

namespace {

QList<WelcomeDesk>& welcomeDeskStore()
{
    static QList<WelcomeDesk> desks;
    return desks;
}

} // namespace

void setWelcomeDesks(QList<WelcomeDesk> desks)
{
    welcomeDeskStore() = std::move(desks);
}

const QList<WelcomeDesk>& welcomeDesks()
{
    return welcomeDeskStore();
}

} // namespace veltrane
