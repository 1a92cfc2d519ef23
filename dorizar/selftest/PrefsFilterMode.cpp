/*
 * Checks the settings dialog's search filter and its reset of a single tab, then the guards on
 * order price and size, the desk slots and the money mask. The run enters its sandboxes before it
 * builds the first dialog, because later steps write settings through the same store the dialogs
 * read. The guard, desk and mask checks lie outside the anonymous namespace and take the reporter
 * as an argument, so they can also run apart from this mode.
 */
#include "selftest/PrefsFilterMode.h"

#include "panels/duzatools/PnlStripWindow.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessMeasures.h"
#include "selftest/HarnessSandbox.h"
#include "settings/SettingsDialog.h"
#include "shell/DuzaDesks.h"
#include "ui/UiPrefs.h"
#include "zorevav/OrderEntryWindow.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace veltrane {

namespace {

constexpr QSize kDialogSize(900, 700);
constexpr QSize kStripSize(980, 120);
constexpr char kDailyLossLimitKey[] = "risk/daily_loss_limit";
// Must differ from kDefaultLossLimit, or the check could not tell a reset from a seed that was
// never loaded. The 500 below has to follow the dialog's own default.
constexpr double kSeededLossLimit = 4242.0;
constexpr double kDefaultLossLimit = 500.0;
constexpr double kFatFingerPercent = 5.0;
constexpr double kFatClipMultiple = 5.0;
constexpr int kDeskCount = 9;

void pump(int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        QCoreApplication::processEvents();
}

std::unique_ptr<SettingsDialog> openDialog()
{
    auto dialog = std::make_unique<SettingsDialog>();
    dialog->resize(kDialogSize);
    dialog->show();
    pump(10);
    return dialog;
}

int enabledTabs(const QTabWidget& tabs)
{
    int enabled = 0;
    for (int tab = 0; tab < tabs.count(); ++tab)
        enabled += tabs.isTabEnabled(tab) ? 1 : 0;
    return enabled;
}

void setFilter(QLineEdit& filter, const QString& text)
{
    filter.setText(text);
    pump(6);
}

void runFilterChecks(CheckReporter& prefsfilterCheck, QLineEdit& filter, QTabWidget& tabs)
{
    prefsfilterCheck.check(tabs.count() >= 5, QStringLiteral("all-tabs-present"));
    // Counted before a filter is set and compared again after the filter is cleared, so a row that
    // stays hidden is noticed. The limits 5 and 11 are lower bounds, so added tabs and rows do not
    // break them.
    const int baseline = visibleFormRows(&tabs);
    prefsfilterCheck.check(baseline >= 11, QStringLiteral("baseline-has-rows"));

    setFilter(filter, QStringLiteral("Text size"));
    const int matching = visibleFormRows(&tabs);
    prefsfilterCheck.check(matching >= 1, QStringLiteral("match-still-visible"));
    prefsfilterCheck.check(matching < baseline, QStringLiteral("non-matching-rows-hidden"));
    prefsfilterCheck.check(enabledTabs(tabs) >= 1, QStringLiteral("owning-tab-stays-enabled"));
    prefsfilterCheck.check(enabledTabs(tabs) < tabs.count(), QStringLiteral("empty-tabs-disabled"));
    // The filter may disable the tab that was in front, in which case the dialog has to move to
    // one that is still enabled.
    prefsfilterCheck.check(tabs.isTabEnabled(tabs.currentIndex()), QStringLiteral("lands-on-a-live-tab"));

    setFilter(filter, QStringLiteral("zzzz-no-such-setting"));
    prefsfilterCheck.check(visibleFormRows(&tabs) == 0, QStringLiteral("no-match-empties-everything"));

    setFilter(filter, QString());
    prefsfilterCheck.check(visibleFormRows(&tabs) == baseline, QStringLiteral("clear-restores-all-rows"));
    prefsfilterCheck.check(enabledTabs(tabs) == tabs.count(), QStringLiteral("clear-restores-all-tabs"));
}

void runTabResetChecks(CheckReporter& prefsfilterCheck)
{
    {
        // The inner scope ends the batch, with the value written out, before the dialog is built.
        // The dialog opened earlier cannot serve here, since it was built before the seed existed.
        SettingsBatch settings;
        settings.setValue(QLatin1String(kDailyLossLimitKey), kSeededLossLimit);
        settings.sync();
    }
    const std::unique_ptr<SettingsDialog> dialog = openDialog();
    QTabWidget* tabs = dialog->tabs();
    prefsfilterCheck.check(tabs != nullptr, QStringLiteral("reset-dialog-tabs"));
    if (tabs && tabs->count() >= 3) {
        // findChild returns one match, so the loss limit has to stay the double spin box it finds
        // on the risk tab, and the slider the one it finds on the audio tab.
        auto* lossBox = tabs->widget(SettingsDialog::RiskTab)->findChild<QDoubleSpinBox*>();
        auto* slider = tabs->widget(SettingsDialog::AudioTab)->findChild<QSlider*>();
        prefsfilterCheck.check(lossBox != nullptr, QStringLiteral("found-risk-loss-box"));
        prefsfilterCheck.check(slider != nullptr, QStringLiteral("found-audio-slider"));
        if (lossBox && slider) {
            prefsfilterCheck.check(std::abs(lossBox->value() - kSeededLossLimit) < 0.001,
                                   QStringLiteral("seeded-non-default-was-loaded"));
            // Picks a value the slider does not hold yet: 5, or 6 when it is already at 5. That
            // makes it a real unsaved edit, which the reset of the risk tab must leave alone.
            const int staged = slider->value() == 5 ? 6 : 5;
            slider->setValue(staged);
            dialog->restoreTabDefaults(SettingsDialog::RiskTab);
            pump(6);
            prefsfilterCheck.check(std::abs(lossBox->value() - kDefaultLossLimit) < 0.001,
                                   QStringLiteral("risk-tab-reset-to-default"));
            prefsfilterCheck.check(slider->value() == staged, QStringLiteral("other-tab-staged-edit-SURVIVES"));
        }
    }
    writeSettingBehind(QLatin1String(kDailyLossLimitKey), QVariant());
}

void clearDesks(SettingsBatch& settings)
{
    for (int desk = 1; desk <= kDeskCount; ++desk)
        settings.remove(QStringLiteral("desks/%1").arg(desk));
    settings.sync();
}

} // namespace

// Runs the cases against the application's own price guard; the overload below takes the guard as
// an argument, so the same cases can judge another one.
void runOrderGuardChecks(CheckReporter& prefsfilterCheck)
{
    runOrderGuardChecks(prefsfilterCheck, isFatFingerPrice);
}

// The parameter hides the free function of the same name, so the price checks go to the guard
// passed in. The clip checks call medianClipSize and isFatFingerQuantity directly.
void runOrderGuardChecks(CheckReporter& prefsfilterCheck, const FatFingerPriceGuard& isFatFingerPrice)
{
    // The distance is a percentage of the reference, not of the price: 4800 against 5000 is 200 /
    // 5000 = 4%, and 1.2 against 1.08 is about 11%.
    const auto far = [&](double price, double reference) { return isFatFingerPrice(price, reference, kFatFingerPercent); };
    prefsfilterCheck.check(!far(5000, 5000), QStringLiteral("ff: at the market is fine"));
    prefsfilterCheck.check(!far(4800, 5000), QStringLiteral("ff: 4% away is fine"));
    prefsfilterCheck.check(!far(5200, 5000), QStringLiteral("ff: 4% above is fine"));
    prefsfilterCheck.check(far(500, 5000), QStringLiteral("ff: 500 for 5000 trips"));
    prefsfilterCheck.check(far(50000, 5000), QStringLiteral("ff: 50000 for 5000 trips"));
    prefsfilterCheck.check(far(4500, 5000) && far(5500, 5000), QStringLiteral("ff: symmetric above and below"));
    prefsfilterCheck.check(far(1.2, 1.08), QStringLiteral("ff: works on a 1.08 handle"));
    prefsfilterCheck.check(!far(1.085, 1.08), QStringLiteral("ff: a real 6E tick is fine"));
    prefsfilterCheck.check(!far(4200, 0), QStringLiteral("ff: no market reference = no verdict"));
    prefsfilterCheck.check(!far(0, 5000), QStringLiteral("ff: unset price box = no verdict"));
    prefsfilterCheck.check(!far(-1, 5000), QStringLiteral("ff: negative price = no verdict"));
    // The price limit is exclusive: 250 / 5000 is exactly 5% and passes. The quantity limit
    // further down is inclusive: 10 / 2 is exactly 5 and trips.
    prefsfilterCheck.check(!far(5250, 5000), QStringLiteral("ff: exactly 5% is not 'far'"));

    prefsfilterCheck.check(medianClipSize({}) == 0.0, QStringLiteral("clip: empty journal = no verdict"));
    // Five samples are the least that give a median. Sorted, the next list is 2, 2, 2, 3, 50 with
    // median 2, where the mean would be 11.8; with six values the middle pair 3 and 4 gives 3.5.
    // Both results are exact in binary, so == holds.
    prefsfilterCheck.check(medianClipSize({2, 2, 3, 2}) == 0.0, QStringLiteral("clip: 4 samples is too thin to judge"));
    prefsfilterCheck.check(medianClipSize({2, 2, 3, 2, 50}) == 2.0,
                           QStringLiteral("clip: one fat outlier cannot drag the median"));
    prefsfilterCheck.check(medianClipSize({1, 2, 3, 4, 5, 6}) == 3.5, QStringLiteral("clip: even count averages the middles"));

    const auto fat = [](int quantity, double median) { return isFatFingerQuantity(quantity, median, kFatClipMultiple); };
    // 0 is what medianClipSize returns for too few samples, so it must not trip the guard.
    prefsfilterCheck.check(!fat(10, 0), QStringLiteral("clip: no median = no verdict"));
    prefsfilterCheck.check(!fat(9, 2), QStringLiteral("clip: 4.5x the clip is fine"));
    prefsfilterCheck.check(fat(10, 2), QStringLiteral("clip: 5x the clip trips"));
    prefsfilterCheck.check(!fat(0, 2), QStringLiteral("clip: empty qty = no verdict"));
}

// Removes desks/1 to desks/9 at the start and again at the end without keeping what was there, so
// it has to run inside a settings sandbox.
void runDeskChecks(CheckReporter& prefsfilterCheck)
{
    SettingsBatch settings;
    clearDesks(settings);
    prefsfilterCheck.check(duzaLayoutName(1).isEmpty(), QStringLiteral("duza: empty slot reads empty"));
    prefsfilterCheck.check(duzaIndexForLayout(QStringLiteral("Scalp")) == 0, QStringLiteral("duza: unassigned layout has no slot"));
    prefsfilterCheck.check(duzaLayoutName(0).isEmpty() && duzaLayoutName(10).isEmpty(),
                           QStringLiteral("duza: slot 0 and 10 are not slots"));

    settings.setValue(QStringLiteral("desks/2"), QStringLiteral("Scalp"));
    settings.setValue(QStringLiteral("desks/5"), QStringLiteral("Research"));
    settings.sync();
    prefsfilterCheck.check(duzaIndexForLayout(QStringLiteral("Scalp")) == 2, QStringLiteral("duza: name->slot"));
    prefsfilterCheck.check(duzaLayoutName(5) == QLatin1String("Research"), QStringLiteral("duza: slot->name"));

    // The new name sorts before Research and Scalp. Slots counted off a sorted list would shift by
    // one; slots that store the name stay at 2 and 5.
    settings.setValue(QStringLiteral("layouts/AAA-New/probe"), 1);
    settings.sync();
    prefsfilterCheck.check(duzaIndexForLayout(QStringLiteral("Scalp")) == 2 && duzaLayoutName(5) == QLatin1String("Research"),
                           QStringLiteral("duza: a new alphabetically-first layout renumbers nothing"));
    settings.remove(QStringLiteral("layouts/AAA-New"));
    clearDesks(settings);
}

void runMoneyMaskChecks(CheckReporter& prefsfilterCheck)
{
    // The flag outlives this function, so its value is kept and put back at the end. A return
    // added in between would leave the mask changed for whatever runs next.
    const bool saved = hideTradeModeLabels();
    const QString money = QStringLiteral("+1240.50");
    setHideTradeModeLabels(false);
    prefsfilterCheck.check(tradeModeLabel(money) == money, QStringLiteral("mask off: money passes through untouched"));

    setHideTradeModeLabels(true);
    const QString masked = tradeModeLabel(money);
    prefsfilterCheck.check(masked != money, QStringLiteral("mask on: money changes"));
    prefsfilterCheck.check(std::none_of(masked.begin(), masked.end(), [](QChar c) { return c.isDigit(); }),
                           QStringLiteral("mask on: NO digit survives redaction"));
    prefsfilterCheck.check(!masked.contains(u'0') && !masked.contains(u'$'),
                           QStringLiteral("mask on: no invented stand-in figure"));
    // A negative, a zero and a positive amount must all give the same text, so neither the sign
    // nor the number of digits shows through.
    prefsfilterCheck.check(tradeModeLabel(QStringLiteral("-98765.43")) == masked &&
                               tradeModeLabel(QStringLiteral("+0.00")) == masked,
                           QStringLiteral("mask on: sign and magnitude both gone"));

    {
        PnlStripWindow strip;
        strip.resize(kStripSize);
        setHideTradeModeLabels(false);
        const QImage plain = renderWidgetToImage(&strip);
        setHideTradeModeLabels(true);
        // Marked dirty after the mask goes on, so that the second picture is drawn afresh. The
        // check asks for two pictures of equal size and does not compare pixels.
        strip.markContentDirty();
        const QImage hidden = renderWidgetToImage(&strip);
        prefsfilterCheck.check(!plain.isNull() && !hidden.isNull() && plain.size() == hidden.size(),
                               QStringLiteral("pnl strip renders under the mask"));
    }
    setHideTradeModeLabels(saved);
}

int runPrefsFilterMode(QApplication* app, std::FILE* out)
{
    // The P&L strip reads the journal under the data folder: the harness's own.
    enterHarnessSandbox(app, QStringLiteral("prefsfilter"));
    const TemporarySettingsSandbox settings;
    CheckReporter prefsfilterCheck(QStringLiteral("prefsfilter"), out);
    // The steps below write and remove settings, so without an active sandbox the run ends here
    // with one failure.
    if (!settings.isActive()) {
        prefsfilterCheck.check(false, QStringLiteral("settings sandbox created"));
        return prefsfilterCheck.failures();
    }

    // The first dialog stays open to the end, as a user's would.
    const std::unique_ptr<SettingsDialog> dialog = openDialog();
    QLineEdit* filter = dialog->filterField();
    QTabWidget* tabs = dialog->tabs();
    prefsfilterCheck.check(filter != nullptr, QStringLiteral("filter-box-exists"));
    prefsfilterCheck.check(tabs != nullptr, QStringLiteral("tabs-exist"));
    if (!filter || !tabs)
        return prefsfilterCheck.failures() + 1;
    runFilterChecks(prefsfilterCheck, *filter, *tabs);
    runTabResetChecks(prefsfilterCheck);
    runOrderGuardChecks(prefsfilterCheck);
    runDeskChecks(prefsfilterCheck);
    runMoneyMaskChecks(prefsfilterCheck);

    std::fprintf(out, "prefsfilter: %d failure(s)\n", prefsfilterCheck.failures());
    std::fflush(out);
    return prefsfilterCheck.failures();
}

} // namespace veltrane
