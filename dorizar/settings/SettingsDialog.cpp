/*
 * Builds the tabbed Preferences window, fills its controls from the settings store and writes them
 * back on OK. The constructor builds the pages, loads them and then marks the tabs whose stored
 * values differ from their defaults; that order matters because loading is what records those
 * defaults. OK validates the display zone and webhook url first, then gathers the values in one
 * SettingsBatch and tells listeners by signal. Cancel rolls back what was tried while the window
 * was open, for which takeSnapshot and writeSnapshotBack handle whole key groups. Restore Defaults
 * removes one tab's keys at once and reloads that tab, while the filter hides rows and disables
 * tabs without a match.
 */
#include "settings/SettingsDialog.h"

#include "audio/SoundSettingsKeys.h"
#include "services/CrashUploader.h"
#include "services/DiscordPresence.h"
#include "services/SettingsBehind.h"
#include "settings/AlertPrefs.h"
#include "settings/DisplayZone.h"
#include "settings/PreferenceKeys.h"
#include "settings/Preferences.h"
#include "settings/SettingsDialogKit.h"
#include "settings/SettingsServices.h"
#include "ui/Prompt.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"
#include "ui/UiPrefs.h"
#include "ui/UiPalette.h"
#include "voice/LlmModelSync.h"
#include "voice/NeuralTtsVoice.h"
#include "voice/SquawkEngine.h"
#include "voice/WakeWord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

namespace {

// Indexed by tab id, so the order must agree with the tab enum and with the pages array in the
// constructor. A title moved here alone would label the wrong page.
constexpr const char* kTabTitles[SettingsDialog::TabCount] = {"General", "Risk", "Audio", "Voice",
                                                              "Appearance", "Hotkeys", "Hardware"};
constexpr int kMinimumWidth = 560;
constexpr int kMinimumHeight = 540;

constexpr char kWindowTitle[] = "Preferences";
// A text with characters outside ASCII, like the ellipsis here, has to go through translateUtf8 or
// another UTF-8 reader. QLatin1String would turn each such character into several wrong ones.
constexpr char kFilterPlaceholder[] = "Filter settings…  (name, shortcut, sound)";
// Tab title while a filter is active: %1 is the title and %2 the number of matching rows, as in
// "Risk (3)".
constexpr char kFilteredTabTitle[] = "%1 (%2)";
constexpr char kRestoreDefaultsText[] = "Restore Defaults";
constexpr char kRestoreDefaultsTip[] = "Reset only this tab to its factory values. Other tabs keep your changes.";
constexpr char kRestoreConfirmText[] = "Reset every setting on the %1 tab to its factory value? Other tabs are untouched.";
constexpr char kRestoreConfirmOk[] = "RESTORE";
// Side of the marker pixmap in pixels. changedTabMarker draws a 6-pixel dot at offset 2, which
// leaves a 2-pixel margin all round (2 + 6 + 2 = 10), so a change here needs a matching change
// there.
constexpr int kMarkerSize = 10;

// General tab.
constexpr char kAlertAudioText[] = "Play sound on alert fire";
constexpr char kAlertPopFrontText[] = "Bring Alerts panel to front on fire";
constexpr char kAutoOpenChartText[] = "Open chart-family panels on launch";
constexpr char kOpeningLayoutLabel[] = "Opening layout:";
constexpr char kRestoreLastLayoutText[] = "Restore my last layout";
constexpr char kOpeningLayoutTip[] =
    "Which duza the terminal opens on. A fixed layout means every launch starts from the same arrangement — panels "
    "you move during a session stay moved until you close, they just don't carry into the next launch. Pick "
    "\"Restore my last layout\" to land on exactly what you had open, the way it worked before. Your saved layout "
    "is never deleted either way; Window ▸ Restore Previous Workspace brings back the arrangement a fixed duza "
    "replaced.";
constexpr char kNewsRefreshLabel[] = "News refresh interval:";
constexpr char kSecondsWord[] = "sec";
// The spin box clamps to this range on load as well as on typing. A stored interval of 5 is shown
// as 15, and the next OK stores 15.
constexpr int kNewsRefreshMin = 15;
constexpr int kNewsRefreshMax = 600;
constexpr int kNewsRefreshStep = 15;
constexpr char kMarqueeLabel[] = "Marquee symbols:";
constexpr char kMarqueeTip[] = "Comma-separated symbols for the index marquee strip - up to ~8 fit comfortably. "
                               "Changes take effect immediately.";
constexpr char kDisplayZoneLabel[] = "Display timezone:";
constexpr char kDisplayZoneTip[] =
    "Which clock every timestamp in the terminal displays - the chart time axis, crosshair, tapes and window "
    "clocks. Display only: session opens, closes and resets always follow the exchange.";
constexpr char kDisplayZoneExchangeText[] = "Exchange (New York)";
constexpr char kDisplayZoneLocalText[] = "My computer (local)";
constexpr char kDisplayZoneCustomText[] = "Custom IANA zone…";
constexpr char kDisplayZonePlaceholder[] = "IANA name, e.g. Europe/Brussels";
constexpr char kInvalidZoneText[] = "Invalid timezone \"%1\" - use an IANA name like Europe/Brussels";
constexpr char kZoneMessageStyle[] = "color:#ef4444;";
constexpr char kCrashUploadText[] = "Send crash reports without asking";
constexpr char kCrashUploadTip[] =
    "Off by default — and off means I ask you after a crash and show you the exact text before anything is sent. "
    "On means send it without asking: the error line, up to 14 stack frames, the app version and the OS version. "
    "Never your log file, your positions or a memory dump.";
constexpr char kPresenceEnabledText[] = "Show Veltrane on my Discord profile";
constexpr char kPresenceUnavailableSuffix[] = " (not available in this build)";
constexpr char kPresenceEnabledTip[] =
    "Off by default. On, your Discord friends see that the terminal is open and how long it has been running. That "
    "is the whole payload - never your P&L, your positions, your size, your account or your orders. If Discord is "
    "not running, nothing happens at all.";
constexpr char kPresenceContextText[] = "Also show which surface and symbol I'm on";
constexpr char kPresenceContextTip[] =
    "Adds two lines: the kind of panel I have focused - charting, the book, the tape, volume profile, options flow, "
    "market research - and the symbol on it. So: \"Reading the book\" and \"ES\". Money, risk, order and journal "
    "panels are never named, and a panel I do not recognise shows nothing.";
constexpr char kLocalFeedText[] = "Let my own scripts and spreadsheets read this terminal";
constexpr char kLocalFeedTip[] =
    "Off by default. On, I serve read-only JSON on 127.0.0.1 — your quotes, your open positions and your fills — so "
    "Excel or a Python script can pull them straight out. It binds to this machine only, never to your network, and "
    "it answers GET and HEAD and nothing else: there is no way to place an order or change a setting through it, "
    "and no payload ever carries a token or a password. While it is on, anything running as you on this PC can read "
    "it.";
constexpr char kLocalFeedPortLabel[] = "Local feed port:";
constexpr char kLocalFeedPortTip[] =
    "The port I listen on. Change it if something else already has this one — I'll tell you below if I can't open "
    "it.";
// Ports below 1024 cannot be entered. A stored port outside the range is clamped when loaded, so
// 80 would be shown as 1024 and stored so on the next OK.
constexpr int kLocalFeedPortMin = 1024;
constexpr int kLocalFeedPortMax = 65535;
constexpr char kWebhookText[] = "Send my fired alerts to a program on this machine";
constexpr char kWebhookTip[] =
    "Off by default. On, every alert that fires is POSTed as JSON to a url you run on this machine, carrying what "
    "the order flow was doing at that instant: the tape delta with the window it was measured over, and the size "
    "resting on each side at your level. It never names your account, your size, your balance or your P&L, and it "
    "never sends a token. If your receiver is down I drop the post and count it — I never retry, and an alert never "
    "waits on it.";
constexpr char kWebhookUrlLabel[] = "Alert webhook url:";
constexpr char kWebhookUrlPlaceholder[] = "http://127.0.0.1:9000/veltrane";
constexpr char kWebhookUrlTip[] = "Must be plain http to 127.0.0.1 or ::1 with a port. Not a hostname — a name can be "
                                  "re-pointed off this machine later and your alerts would follow it.";

// Risk tab.
constexpr char kDailyLossLimitLabel[] = "Daily loss limit:";
// Upper end of the spin box; a larger stored limit is shown, and on the next OK stored, as this
// value. The lower end is 0, which means no limit.
constexpr double kDailyLossLimitMax = 1000000.0;
constexpr double kDailyLossLimitStep = 50.0;
constexpr char kDollarPrefix[] = "$ ";
constexpr char kDailyLossLimitTip[] = "Daily loss limit in account currency (realized since 18:00 ET plus open P&L). "
                                      "0 disables the limit entirely.";
constexpr char kLockoutText[] = "LOCK the terminal when the limit is hit (entries refused until the next session)";
constexpr char kAutoFlattenText[] = "Auto-flatten everything on breach";
constexpr char kVitalsText[] = "State my pace and size when they leave my own baseline";
constexpr char kVitalsTip[] =
    "Fitted from your own closed trades before today; nothing is stated until there are 5 sessions and 30 trades. A "
    "run of entries far faster than your median gap, a size right after a loss well above your size after past "
    "losses, or more order moves on one trade than 9 in 10 of yours is shown on the status bar, and what is stated "
    "at an entry is kept on that trade. Nothing is blocked.";
constexpr char kMaxOrderLabel[] = "Max order size:";
constexpr char kMaxOrderTip[] = "Largest single order the shell will route (paper today). 0 = off.";
constexpr char kMaxPositionLabel[] = "Max position size:";
constexpr char kMaxPositionTip[] = "Largest absolute position per symbol; risk-INCREASING orders past it are refused, "
                                   "reducing/flattening always passes. 0 = off.";
// Shared upper end of the order size and position size boxes. Their lower end, 0, is the off state
// and not a cap of zero contracts.
constexpr int kRiskCapMax = 10000;
constexpr char kCapOffText[] = "off";
constexpr char kCommissionLabel[] = "Commission schedule:";
constexpr char kCommissionPlaceholder[] = "ES = 2.50\nNQ = 2.50\nCL = 2.75";
constexpr int kCommissionMaxHeight = 110;
constexpr char kCommissionTip[] =
    "One SYMBOL = RATE per line. Rate is your all-in cost per contract PER SIDE (a round turn costs twice this), in "
    "account currency. Dated codes resolve to their root, so ES covers ESZ5.\n\nUsed only when your broker does not "
    "report the commission on the fill itself. A symbol with neither is journaled at 0 and marked UNKNOWN — the "
    "Report Card says so instead of calling it free.";
constexpr char kCommissionNote[] = "Cost per contract, per side. Broker-reported commissions always win; anything "
                                   "unlisted is journaled as unknown, never as free.";

// Appearance tab; its rows are built in SettingsDialogAppearanceTab.cpp.
constexpr char kThemePrefKey[] = "prefs/theme";

// The stored keys of one group ("audio/", case-sensitive prefix).
QStringList storedKeysWithPrefix(const SettingsBatch& settings, const char* prefix)
{
    // The keys come back whole, prefix included, so callers can hand them straight to settingValue
    // or to the settings writer.
    QStringList keys;
    for (const QString& key : settings.allKeys()) {
        if (key.startsWith(QLatin1String(prefix)))
            keys.append(key);
    }
    return keys;
}

// The icon is painted on the first call, with the accent colour of that moment, and reused from
// then on. It needs a running GUI application, since a QPixmap cannot be made without one.
const QIcon& changedTabMarker()
{
    static const QIcon marker = [] {
        QPixmap pixmap(kMarkerSize, kMarkerSize);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(uiPalette().accent);
        painter.drawEllipse(QRectF(2, 2, 6, 6));
        // Painting must be finished before the pixmap is copied into the icon: the painter would
        // otherwise still be active on it.
        painter.end();
        return QIcon(pixmap);
    }();
    return marker;
}

// As last set: a change on its way to the file counts.
bool tabDiffersFromDefaults(int tab)
{
    // Relies on the defaults recorded when preferences were read through prefValue, so the tabs
    // must be loaded before this is asked. A tab without listed keys never differs.
    const QHash<QString, QVariant>& defaults = prefDefaultsRegistry();
    for (const QString& key : settingsKeysOfTab(tab)) {
        // A key with no recorded default has nothing to be compared with and is passed over, so it
        // cannot mark its tab.
        const auto found = defaults.constFind(key);
        if (found == defaults.constEnd())
            continue;
        // Compared as text because a settings file may hand a bool or number back as a string: a
        // stored "true" equals a default of true, and "0" equals 0. A key that is not stored gives
        // an invalid value and counts as unchanged, since its reader would use the default anyway.
        if (const QVariant value = settingValue(key); value.isValid() && value.toString() != found->toString())
            return true;
    }
    return false;
}

QStringList keysUnder(const char* prefix)
{
    // Opens a fresh batch for each call, so the list reflects the keys present now and not those
    // of an earlier snapshot.
    return storedKeysWithPrefix(SettingsBatch(), prefix);
}

} // namespace

// One list with three uses: restoreTabDefaults removes these keys, tabDiffersFromDefaults compares
// them, and addRestoreDefaultsRows gives a button to a tab that has some. A setting left out of
// its tab's list is neither reset nor able to mark the tab, so a new control usually needs an
// entry here too.
QStringList settingsKeysOfTab(int tab)
{
    switch (tab) {
    case SettingsDialog::GeneralTab:
        return {QLatin1String(kAlertAudioKey),       QLatin1String(kAlertPopFrontKey),
                QLatin1String(kAutoOpenChartKey),    QLatin1String(kOpeningPresetKey),
                QLatin1String(kNewsRefreshSecsKey),  QLatin1String(kMarqueeSymbolsKey),
                QLatin1String(kDisplayTzModeKey),    QLatin1String(kDisplayTzIanaKey),
                QLatin1String(kLocalFeedEnabledKey), QLatin1String(kLocalFeedPortKey),
                QLatin1String(kWebhookEnabledKey),   QLatin1String(kWebhookUrlKey)};
    case SettingsDialog::RiskTab:
        return {QLatin1String(kRiskDailyLossLimitKey), QLatin1String(kRiskLockoutEnabledKey),
                QLatin1String(kRiskLockoutAutoflattenKey), QLatin1String(kRiskVitalsEnabledKey),
                QLatin1String(kRiskMaxOrderQtyKey), QLatin1String(kRiskMaxPositionQtyKey),
                QLatin1String(kRiskCommissionScheduleKey)};
    case SettingsDialog::AudioTab:
        return {QLatin1String(kAudioEnabledKey), QLatin1String(kAudioMasterVolumeKey), QLatin1String(kAudioFolderKey),
                QLatin1String(kAudioEngineRoomPersistKey)};
    case SettingsDialog::VoiceTab:
        return {QLatin1String(kVoiceEnabledKey),
                QLatin1String(kVoiceConfirmSpokenKey),
                QLatin1String(kWakeWordEnabledKey),
                QLatin1String(kVoiceEngineKey),
                QLatin1String(kVoicePushToTalkKey),
                QLatin1String(kVoiceTradeVerbsKey),
                QLatin1String(kVoiceConfidenceKey),
                QLatin1String(kAssistantEnabledKey),
                QLatin1String(SquawkEngine::kEnabledKey),
                QLatin1String(SquawkEngine::kP0EnabledKey),
                QLatin1String(SquawkEngine::kP1EnabledKey),
                QLatin1String(SquawkEngine::kP2EnabledKey),
                QLatin1String(SquawkEngine::kRateCapKey),
                QLatin1String(NeuralTtsVoice::kModelDirKey),
                QLatin1String(SquawkEngine::kVoiceKey),
                QLatin1String(SquawkEngine::kVoiceRateKey),
                QLatin1String(SquawkEngine::kVoiceVolumeKey)};
    case SettingsDialog::AppearanceTab:
        return {QLatin1String(kThemePrefKey), QLatin1String(kTextScaleKey), QLatin1String(kHideTradeModeLabelsKey)};
    // The Hotkeys and Hardware tabs land here. Their empty lists mean no Restore Defaults button
    // and no change marker.
    default:
        return {};
    }
}

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(translateUtf8(kWindowTitle));
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    // The build methods use tabs_ as the parent of their pages, so it must exist before the array
    // below is filled.
    tabs_ = new QTabWidget(this);
    // Position in this array is the tab id. showGeneralMessage selects a tab by that id and
    // restoreTabDefaults chooses its loader by it, so the pages must follow the order of the enum.
    QWidget* pages[TabCount] = {buildGeneralTab(), buildRiskTab(),       buildAudioTab(),  buildVoiceTab(),
                                buildAppearanceTab(), buildHotkeysTab(), buildHardwareTab()};
    for (int tab = 0; tab < TabCount; ++tab)
        tabs_->addTab(pages[tab], translateUtf8(kTabTitles[tab]));

    // QDialog emits finished after both accept and reject, so a MIDI learn still running is
    // stopped whichever way the dialog is closed.
    connect(this, &QDialog::finished, this, [] {
        if (const SettingsServices* services = settingsServices())
            services->stopMidiLearning();
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::onAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Escape and the window's close button end in reject as well, so they undo the same things as
    // Cancel. OK goes through accept and does not reach this handler.
    connect(this, &QDialog::rejected, this, [this] {
        revertAudioSettings();
        revertSquawkSettings();
        revertChartThemePreview();
    });

    // Must be filled before addRestoreDefaultsRows, which takes each button's title from it.
    // applyFilter later uses it to build the tab texts, because the visible text may carry a match
    // count.
    for (int tab = 0; tab < TabCount; ++tab)
        tabTitles_.append(QString::fromLatin1(kTabTitles[tab]));
    addRestoreDefaultsRows();

    filterField_ = new QLineEdit(this);
    filterField_->setPlaceholderText(translateUtf8(kFilterPlaceholder));
    filterField_->setClearButtonEnabled(true);
    connect(filterField_, &QLineEdit::textChanged, this, &SettingsDialog::applyFilter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filterField_, 0);
    layout->addWidget(tabs_, 1);
    layout->addWidget(buttons, 0);

    // Loading comes after all pages are built, since the loaders write into their controls, and
    // before the markers, since reading through prefValue records the defaults the markers compare
    // against.
    loadAll();
    updateTabMarkers();
    // The texts Qt gives its own buttons, and any set in English, in the language in force.
    retranslateWidgetTree(this);
}

void SettingsDialog::addRestoreDefaultsRows()
{
    // Runs after the pages are built, so the button ends up below the tab's own controls. Pages
    // without keys or without a layout get none.
    for (int tab = 0; tab < TabCount; ++tab) {
        QLayout* pageLayout = tabs_->widget(tab)->layout();
        if (settingsKeysOfTab(tab).isEmpty() || !pageLayout)
            continue;
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* button = new QPushButton(translateUtf8(kRestoreDefaultsText));
        button->setToolTip(translateUtf8(kRestoreDefaultsTip));
        row->addWidget(button);
        const QString title = tabTitles_.at(tab);
        // The tab id and title are captured by value because the button outlives this loop.
        connect(button, &QPushButton::clicked, this, [this, tab, title] { confirmRestoreTabDefaults(tab, title); });
        // The page's outer layout decides how the row is attached: a form takes it as a spanning
        // row, a box layout as a last item without stretch.
        if (auto* form = qobject_cast<QFormLayout*>(pageLayout))
            form->addRow(row);
        else if (auto* box = qobject_cast<QBoxLayout*>(pageLayout))
            box->addLayout(row, 0);
        else
            delete row;
    }
}

// -- General --

QWidget* SettingsDialog::buildGeneralTab()
{
    auto* page = new QWidget(tabs_);
    QFormLayout* form = settingsFormOf(page);
    alertAudio_ = settingsSpanningCheck(form, page, kAlertAudioText);
    alertPopFront_ = settingsSpanningCheck(form, page, kAlertPopFrontText);
    autoOpenChart_ = settingsSpanningCheck(form, page, kAutoOpenChartText);

    openingLayout_ = new QComboBox(page);
    // The first row carries a null id and is added even without services, so the box is never
    // empty. loadGeneralTab falls back to index 0, so this row must stay first.
    openingLayout_->addItem(translateUtf8(kRestoreLastLayoutText), QString());
    if (const SettingsServices* services = settingsServices()) {
        for (const OpeningLayoutChoice& choice : services->openingLayouts()) {
            openingLayout_->addItem(choice.title, choice.id);
            // count() - 1 is the row just added. Each choice keeps its own description as a
            // tooltip, apart from the general one on the box.
            openingLayout_->setItemData(openingLayout_->count() - 1, choice.description, Qt::ToolTipRole);
        }
    }
    openingLayout_->setToolTip(translateUtf8(kOpeningLayoutTip));
    form->addRow(translateUtf8(kOpeningLayoutLabel), openingLayout_);

    newsRefresh_ = new QSpinBox(page);
    newsRefresh_->setRange(kNewsRefreshMin, kNewsRefreshMax);
    newsRefresh_->setSingleStep(kNewsRefreshStep);
    newsRefresh_->setSuffix(QLatin1Char(' ') + translateUtf8(kSecondsWord));
    form->addRow(translateUtf8(kNewsRefreshLabel), newsRefresh_);

    marqueeSymbols_ = new QLineEdit(page);
    marqueeSymbols_->setPlaceholderText(QLatin1String(kDefaultMarqueeSymbols));
    marqueeSymbols_->setToolTip(translateUtf8(kMarqueeTip));
    form->addRow(translateUtf8(kMarqueeLabel), marqueeSymbols_);

    zoneMode_ = new QComboBox(page);
    // The stored mode is the item's data, not its text or position. Translating or reordering the
    // rows therefore leaves saved settings valid.
    zoneMode_->addItem(translateUtf8(kDisplayZoneExchangeText), QString::fromLatin1(kDisplayTzModeExchange));
    zoneMode_->addItem(translateUtf8(kDisplayZoneLocalText), QString::fromLatin1(kDisplayTzModeLocal));
    zoneMode_->addItem(translateUtf8(kDisplayZoneCustomText), QString::fromLatin1(kDisplayTzModeCustom));
    zoneMode_->setToolTip(translateUtf8(kDisplayZoneTip));
    zoneIana_ = new QLineEdit(page);
    zoneIana_->setPlaceholderText(translateUtf8(kDisplayZonePlaceholder));
    zoneMessage_ = new QLabel(page);
    zoneMessage_->setTextFormat(Qt::PlainText);
    zoneMessage_->setStyleSheet(QLatin1String(kZoneMessageStyle));
    zoneMessage_->hide();
    form->addRow(translateUtf8(kDisplayZoneLabel), zoneMode_);
    form->addRow(QString(), zoneIana_);
    form->addRow(QString(), zoneMessage_);
    // The zone name can be edited only in custom mode. An earlier error is hidden on a mode change
    // because it spoke of the previous choice.
    connect(zoneMode_, &QComboBox::currentIndexChanged, this, [this] {
        zoneIana_->setEnabled(zoneMode_->currentData().toString() == QLatin1String(kDisplayTzModeCustom));
        zoneMessage_->hide();
    });

    crashUpload_ = settingsSpanningCheck(form, page, kCrashUploadText, kCrashUploadTip);
    presenceEnabled_ = settingsSpanningCheck(form, page, kPresenceEnabledText, kPresenceEnabledTip);
    presenceContext_ = settingsSpanningCheck(form, page, kPresenceContextText, kPresenceContextTip);
    // toggled fires only on a change, and the box above starts unchecked, so the dependent state
    // has to be set by hand once.
    presenceContext_->setEnabled(false);
    connect(presenceEnabled_, &QCheckBox::toggled, presenceContext_, &QWidget::setEnabled);
    // Without an application id presence can never connect: say so instead of offering it.
    if (!DiscordPresence::hasValidAppId()) {
        presenceEnabled_->setChecked(false);
        presenceEnabled_->setEnabled(false);
        presenceEnabled_->setText(translateUtf8(kPresenceEnabledText) + translateUtf8(kPresenceUnavailableSuffix));
        // The text is joined from two separately translated pieces, so no single source text
        // corresponds to it; the mark records that for the retranslation.
        markComposedText(presenceEnabled_);
    }

    localFeed_ = settingsSpanningCheck(form, page, kLocalFeedText, kLocalFeedTip);
    localFeedPort_ = new QSpinBox(page);
    localFeedPort_->setRange(kLocalFeedPortMin, kLocalFeedPortMax);
    localFeedPort_->setToolTip(translateUtf8(kLocalFeedPortTip));
    form->addRow(translateUtf8(kLocalFeedPortLabel), localFeedPort_);
    localFeedStatus_ = settingsWrappedLabel(page);
    markComposedText(localFeedStatus_);
    form->addRow(QString(), localFeedStatus_);
    connect(localFeed_, &QCheckBox::toggled, localFeedPort_, &QWidget::setEnabled);
    if (const SettingsServices* services = settingsServices()) {
        localFeedStatus_->setText(services->localFeedStatusText());
        // The callback asks for the services again instead of keeping the pointer from the build,
        // and leaves the label as it is when there are none by then. The text set just above
        // covers the time before the first change.
        services->onLocalFeedStatusChanged(localFeedStatus_, [label = localFeedStatus_] {
            if (const SettingsServices* current = settingsServices())
                label->setText(current->localFeedStatusText());
        });
    }

    webhook_ = settingsSpanningCheck(form, page, kWebhookText, kWebhookTip);
    webhookUrl_ = new QLineEdit(page);
    webhookUrl_->setPlaceholderText(QLatin1String(kWebhookUrlPlaceholder));
    webhookUrl_->setToolTip(translateUtf8(kWebhookUrlTip));
    form->addRow(translateUtf8(kWebhookUrlLabel), webhookUrl_);
    webhookMessage_ = settingsWrappedLabel(page);
    webhookMessage_->setStyleSheet(QLatin1String(kZoneMessageStyle));
    webhookMessage_->hide();
    form->addRow(QString(), webhookMessage_);
    // Like the port box above, the url field follows its check box. The loader sets the state once
    // more, because a load that leaves the box as it was sends no signal.
    connect(webhook_, &QCheckBox::toggled, webhookUrl_, &QWidget::setEnabled);
    return page;
}

void SettingsDialog::loadGeneralTab()
{
    // Also run by restoreTabDefaults after the keys are removed, so each read must supply its own
    // default. It overwrites unsaved edits on this tab.
    SettingsBatch settings;
    alertAudio_->setChecked(alertAudioEnabled());
    alertPopFront_->setChecked(alertPopFront());
    autoOpenChart_->setChecked(autoOpenChart());

    const QString opening =
        prefValue(settings, QLatin1String(kOpeningPresetKey), QLatin1String(kDefaultOpeningPreset)).toString();
    // A stored id that the box does not offer gives -1. The layout the services report as
    // effective is tried next; if that is missing too, the index is still -1 and max(0, -1)
    // selects row 0, "Restore my last layout".
    int openingIndex = openingLayout_->findData(opening);
    if (openingIndex < 0) {
        const SettingsServices* services = settingsServices();
        openingIndex = services ? openingLayout_->findData(services->effectiveOpeningLayout()) : -1;
    }
    openingLayout_->setCurrentIndex(std::max(0, openingIndex));

    crashUpload_->setChecked(crashUploadEnabled());

    localFeed_->setChecked(settingValue(QLatin1String(kLocalFeedEnabledKey), false).toBool());
    localFeedPort_->setValue(settingValue(QLatin1String(kLocalFeedPortKey), kLocalFeedDefaultPort).toInt());
    // Set directly, not left to the toggled connection. With a new, unchecked box and a stored
    // false, setChecked changes nothing, no signal is sent, and the port box would stay enabled.
    localFeedPort_->setEnabled(localFeed_->isChecked());
    if (const SettingsServices* services = settingsServices())
        localFeedStatus_->setText(services->localFeedStatusText());

    webhook_->setChecked(settingValue(QLatin1String(kWebhookEnabledKey), false).toBool());
    webhookUrl_->setText(settingValue(QLatin1String(kWebhookUrlKey)).toString());
    webhookUrl_->setEnabled(webhook_->isChecked());
    webhookMessage_->hide();

    // Without a valid application id the box shows unchecked whatever is stored. saveGeneralTail
    // then leaves the stored choice alone, so it is not lost by pressing OK.
    presenceEnabled_->setChecked(DiscordPresence::isEnabled() && DiscordPresence::hasValidAppId());
    presenceContext_->setChecked(DiscordPresence::shareContext());
    presenceContext_->setEnabled(presenceEnabled_->isChecked());

    newsRefresh_->setValue(
        prefValue(settings, QLatin1String(kNewsRefreshSecsKey), kDefaultNewsRefreshSecs).toInt());

    selectComboData(zoneMode_, displayTzMode());
    zoneIana_->setText(displayTzIana());
    // The mode must be selected before this line, which reads it back from the box. It also covers
    // a load that leaves the index unchanged and so sends no signal.
    zoneIana_->setEnabled(zoneMode_->currentData().toString() == QLatin1String(kDisplayTzModeCustom));

    marqueeSymbols_->setText(
        prefValue(settings, QLatin1String(kMarqueeSymbolsKey), QLatin1String(kDefaultMarqueeSymbols)).toString());
}

void SettingsDialog::showGeneralMessage(QLabel* line, const QString& text)
{
    // The check that failed may have been started by OK on another tab, so the General tab is
    // brought forward to make the message visible.
    line->setText(text);
    line->show();
    tabs_->setCurrentIndex(GeneralTab);
}

bool SettingsDialog::checkDisplayZone()
{
    // Trimmed just as saveGeneralHead trims it, so the name that is checked is the name that is
    // stored. In the other modes the field is not checked: its text is not saved then and may be
    // left half typed.
    const QString zone = zoneIana_->text().trimmed();
    if (zoneMode_->currentData().toString() != QLatin1String(kDisplayTzModeCustom) || isListedTimeZoneId(zone))
        return true;
    showGeneralMessage(zoneMessage_, translateUtf8(kInvalidZoneText).arg(zone));
    return false;
}

bool SettingsDialog::checkWebhook()
{
    // Clears the message of an earlier attempt first, so a corrected url does not keep its old
    // error. A webhook that is switched off is not checked and cannot block OK.
    webhookMessage_->hide();
    const SettingsServices* services = settingsServices();
    if (!webhook_->isChecked() || !services)
        return true;
    QString message;
    // The services supply the reason through message, and it is shown as given. Without services
    // there is no validator, and the check above has already passed.
    if (services->validateWebhookUrl(webhookUrl_->text(), &message))
        return true;
    showGeneralMessage(webhookMessage_, message);
    return false;
}

void SettingsDialog::saveGeneralHead(SettingsBatch& settings) const
{
    // Adds to the batch owned by onAccept. A display zone in custom mode has already passed
    // checkDisplayZone by then.
    const QString mode = zoneMode_->currentData().toString();
    settings.setValue(QLatin1String(kDisplayTzModeKey), mode);
    // Another mode leaves the stored custom zone for the next time it is chosen.
    if (mode == QLatin1String(kDisplayTzModeCustom))
        settings.setValue(QLatin1String(kDisplayTzIanaKey), zoneIana_->text().trimmed());
    settings.setValue(QLatin1String(kAlertAudioKey), alertAudio_->isChecked());
    settings.setValue(QLatin1String(kAlertPopFrontKey), alertPopFront_->isChecked());
    settings.setValue(QLatin1String(kAutoOpenChartKey), autoOpenChart_->isChecked());
    const QString opening = openingLayout_->currentData().toString();
    // When services exist, the opening layout goes through them and is not put in this batch. The
    // direct write is the fallback, and it uses the key that loadGeneralTab reads.
    if (const SettingsServices* services = settingsServices())
        services->setOpeningLayout(opening);
    else
        settings.setValue(QLatin1String(kOpeningPresetKey), opening);
    settings.setValue(QLatin1String(kNewsRefreshSecsKey), newsRefresh_->value());
}

void SettingsDialog::saveGeneralTail(SettingsBatch& settings) const
{
    // This choice has its own setter and does not travel in the batch, unlike the keys below.
    setCrashUploadEnabled(crashUpload_->isChecked());
    settings.setValue(QLatin1String(kLocalFeedEnabledKey), localFeed_->isChecked());
    settings.setValue(QLatin1String(kLocalFeedPortKey), localFeedPort_->value());
    settings.setValue(QLatin1String(kWebhookEnabledKey), webhook_->isChecked());
    settings.setValue(QLatin1String(kWebhookUrlKey), webhookUrl_->text().trimmed());
    // Without an application id buildGeneralTab has forced the presence box off. Saving that would
    // overwrite the user's stored choice with a state they did not pick.
    if (DiscordPresence::hasValidAppId()) {
        settings.setValue(QLatin1String(DiscordPresence::kEnabledKey), presenceEnabled_->isChecked());
        settings.setValue(QLatin1String(DiscordPresence::kContextKey), presenceContext_->isChecked());
    }
    // Stored in tidied form, not as typed: " cl,,gc " becomes the list CL, GC and is saved as
    // "CL,GC". The field shows the tidied text the next time it is loaded.
    settings.setValue(QLatin1String(kMarqueeSymbolsKey), parseSymbolList(marqueeSymbols_->text()).join(QLatin1Char(',')));
}

// -- Risk --

QWidget* SettingsDialog::buildRiskTab()
{
    auto* page = new QWidget(tabs_);
    QFormLayout* form = settingsFormOf(page);
    dailyLossLimit_ = new QDoubleSpinBox(page);
    // Zero must stay inside the range, since it is how the user turns the limit off. Values are
    // kept to two decimals.
    dailyLossLimit_->setRange(0.0, kDailyLossLimitMax);
    dailyLossLimit_->setDecimals(2);
    dailyLossLimit_->setSingleStep(kDailyLossLimitStep);
    dailyLossLimit_->setPrefix(QLatin1String(kDollarPrefix));
    dailyLossLimit_->setToolTip(translateUtf8(kDailyLossLimitTip));
    form->addRow(translateUtf8(kDailyLossLimitLabel), dailyLossLimit_);
    lockout_ = settingsSpanningCheck(form, page, kLockoutText);
    autoFlatten_ = settingsSpanningCheck(form, page, kAutoFlattenText);
    vitals_ = settingsSpanningCheck(form, page, kVitalsText, kVitalsTip);
    // Builds one cap row; both caps share the range and the meaning of 0. Qt shows the special
    // text when a spin box is at its minimum, so the minimum has to remain 0 for "off" to stand
    // for no cap.
    const auto capBox = [&](const char* label, const char* tip) {
        auto* box = new QSpinBox(page);
        box->setRange(0, kRiskCapMax);
        box->setSpecialValueText(QLatin1String(kCapOffText));
        box->setToolTip(translateUtf8(tip));
        form->addRow(translateUtf8(label), box);
        return box;
    };
    maxOrderQty_ = capBox(kMaxOrderLabel, kMaxOrderTip);
    maxPositionQty_ = capBox(kMaxPositionLabel, kMaxPositionTip);
    commissionSchedule_ = new QPlainTextEdit(page);
    commissionSchedule_->setMaximumHeight(kCommissionMaxHeight);
    commissionSchedule_->setPlaceholderText(translateUtf8(kCommissionPlaceholder));
    commissionSchedule_->setToolTip(translateUtf8(kCommissionTip));
    form->addRow(translateUtf8(kCommissionLabel), commissionSchedule_);
    QLabel* note = settingsWrappedLabel(page);
    note->setText(translateUtf8(kCommissionNote));
    form->addRow(QString(), note);
    return page;
}

void SettingsDialog::loadRiskTab()
{
    const SettingsBatch settings;
    // The defaults passed here are shown after Restore Defaults and are recorded for the tab
    // marker. With nothing stored, the lockout and the vitals are on, auto-flatten is off and both
    // size caps are 0, that is off.
    dailyLossLimit_->setValue(
        prefValue(settings, QLatin1String(kRiskDailyLossLimitKey), kRiskDefaultDailyLossLimit).toDouble());
    lockout_->setChecked(prefValue(settings, QLatin1String(kRiskLockoutEnabledKey), true).toBool());
    autoFlatten_->setChecked(prefValue(settings, QLatin1String(kRiskLockoutAutoflattenKey), false).toBool());
    vitals_->setChecked(prefValue(settings, QLatin1String(kRiskVitalsEnabledKey), true).toBool());
    maxOrderQty_->setValue(prefValue(settings, QLatin1String(kRiskMaxOrderQtyKey), 0).toInt());
    maxPositionQty_->setValue(prefValue(settings, QLatin1String(kRiskMaxPositionQtyKey), 0).toInt());
    commissionSchedule_->setPlainText(
        prefValue(settings, QLatin1String(kRiskCommissionScheduleKey), QString()).toString());
}

void SettingsDialog::saveRisk(SettingsBatch& settings) const
{
    // Each OK writes all seven keys, changed or not, so values equal to the defaults end up stored
    // as well. The marker is not misled, because it compares values and not the presence of a key.
    settings.setValue(QLatin1String(kRiskDailyLossLimitKey), dailyLossLimit_->value());
    settings.setValue(QLatin1String(kRiskLockoutEnabledKey), lockout_->isChecked());
    settings.setValue(QLatin1String(kRiskLockoutAutoflattenKey), autoFlatten_->isChecked());
    settings.setValue(QLatin1String(kRiskVitalsEnabledKey), vitals_->isChecked());
    settings.setValue(QLatin1String(kRiskMaxOrderQtyKey), maxOrderQty_->value());
    settings.setValue(QLatin1String(kRiskMaxPositionQtyKey), maxPositionQty_->value());
    // Kept exactly as typed: its readers drop what does not parse.
    settings.setValue(QLatin1String(kRiskCommissionScheduleKey), commissionSchedule_->toPlainText());
}

// -- the frame --

void SettingsDialog::takeSnapshot(SettingsSnapshot& snapshot, const char* prefix)
{
    // The first call wins. If the volume is 80 at the first call and is tried at 50 and then 30,
    // the later calls return here and the snapshot still holds 80, the value to go back to.
    if (snapshot.taken)
        return;
    snapshot.taken = true;
    snapshot.values.clear();
    // settingValue includes changes still on their way to the file, so the snapshot holds what was
    // in force and not an older state on disk.
    for (const QString& key : keysUnder(prefix))
        snapshot.values.insert(key, settingValue(key));
}

bool SettingsDialog::writeSnapshotBack(SettingsSnapshot& snapshot, const char* prefix)
{
    // Returns whether there was anything to put back. Clearing taken makes a second call do
    // nothing and lets a later takeSnapshot start afresh.
    if (!snapshot.taken)
        return false;
    snapshot.taken = false;
    QList<SettingChange> changes;
    // The prefix must be the one the snapshot was taken with. A wider one would find keys the
    // snapshot never recorded and remove them as if they were new.
    for (const QString& key : keysUnder(prefix)) {
        // An invalid value means removal. With a snapshot of a=1, b=2 and a store now holding a=5,
        // c=3, the changes are: remove c, then set a=1 and b=2. Without this step c would survive
        // the cancel.
        if (!snapshot.values.contains(key))
            changes.append({key, QVariant()});
    }
    for (auto it = snapshot.values.cbegin(); it != snapshot.values.cend(); ++it)
        changes.append({it.key(), it.value()});
    writeSettingsBehind(std::move(changes));
    snapshot.values.clear();
    return true;
}

void SettingsDialog::loadAll()
{
    // The Hotkeys and Hardware tabs have no load step here; their pages are only built.
    loadGeneralTab();
    loadRiskTab();
    loadAudioTab();
    loadVoiceTab();
    loadAppearanceTab();
}

void SettingsDialog::updateTabMarkers()
{
    // Looks at stored values, not at the controls, so an unsaved edit does not mark a tab. It has
    // to be called again after each write, as restoreTabDefaults and onAccept do. The null icon
    // takes an old marker away.
    for (int tab = 0; tab < TabCount; ++tab)
        tabs_->setTabIcon(tab, tabDiffersFromDefaults(tab) ? changedTabMarker() : QIcon());
}

void SettingsDialog::confirmRestoreTabDefaults(int tab, const QString& title)
{
    if (prompt::confirm(this, QString::fromLatin1(kRestoreDefaultsText), QString::fromLatin1(kRestoreConfirmText).arg(title),
                        QString::fromLatin1(kRestoreConfirmOk)))
        restoreTabDefaults(tab);
}

void SettingsDialog::restoreTabDefaults(int tab)
{
    // Takes effect on confirmation, without waiting for OK. Only this tab's loader runs
    // afterwards, so unsaved edits on the other tabs stay in their controls.
    const QStringList keys = settingsKeysOfTab(tab);
    if (keys.isEmpty())
        return;
    {
        // An invalid value removes the key instead of storing a default, so later reads fall back
        // to whatever default their reader passes.
        QList<SettingChange> removals;
        for (const QString& key : keys)
            removals.append({key, QVariant()});
        writeSettingsBehind(std::move(removals));
    }
    // The reload must follow the removals, since the loaders read the store. A tab that gains keys
    // in settingsKeysOfTab needs a case here, or its controls would go on showing the old values.
    switch (tab) {
    case GeneralTab:
        loadGeneralTab();
        break;
    case RiskTab:
        loadRiskTab();
        break;
    case AudioTab:
        loadAudioTab();
        break;
    case VoiceTab:
        loadVoiceTab();
        // The running voice services take their factory values now, not at the next OK.
        emit preferencesApplied();
        break;
    case AppearanceTab:
        loadAppearanceTab();
        break;
    default:
        break;
    }
    updateTabMarkers();
}

namespace {

// Shows the rows of every form in the page that match; returns how many were shown.
int filterForms(QWidget* page, const QString& query)
{
    // Counts matches only for a non-empty query; an empty one shows each row and returns 0.
    // findChildren searches the whole page, so forms nested in group boxes are filtered too.
    int matches = 0;
    for (QFormLayout* form : page->findChildren<QFormLayout*>()) {
        const auto* group = qobject_cast<QGroupBox*>(form->parentWidget());
        // A group's title counts as part of each row of its own form, so a query matching the
        // title keeps the whole group visible. The layout comparison keeps the title away from
        // forms that merely sit somewhere inside the group.
        const QString prefix = group && group->layout() == form ? group->title() : QString();
        for (int row = 0; row < form->rowCount(); ++row) {
            QString searched = prefix;
            if (QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole)) {
                if (auto* text = qobject_cast<QLabel*>(label->widget()))
                    searched += QLatin1Char(' ') + text->text();
            }
            if (QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole); field && field->widget()) {
                searched += QLatin1Char(' ') + field->widget()->toolTip();
                // A group box placed as a field matches by its title. If a box with three rows
                // matches that way, the count is 4: its own row in the outer form plus the three
                // inside.
                if (auto* box = qobject_cast<QGroupBox*>(field->widget()))
                    searched += QLatin1Char(' ') + box->title();
            }
            // Case is ignored: "LOSS" finds the row labelled "Daily loss limit:". The pieces are
            // joined with spaces so that words of neighbouring texts do not run together.
            const bool shown = query.isEmpty() || searched.contains(query, Qt::CaseInsensitive);
            form->setRowVisible(row, shown);
            if (shown && !query.isEmpty())
                ++matches;
        }
    }
    return matches;
}

int filterTables(QWidget* page, const QString& query)
{
    // Counterpart of filterForms for tables, with the same rule that an empty query shows all rows
    // and counts none.
    int matches = 0;
    for (QTableWidget* table : page->findChildren<QTableWidget*>()) {
        for (int row = 0; row < table->rowCount(); ++row) {
            bool shown = query.isEmpty();
            // One matching cell is enough, so the loop ends at the first. A cell without an item
            // is null and is treated as no match.
            for (int column = 0; !shown && column < table->columnCount(); ++column) {
                const QTableWidgetItem* cell = table->item(row, column);
                shown = cell && cell->text().contains(query, Qt::CaseInsensitive);
            }
            table->setRowHidden(row, !shown);
            if (shown && !query.isEmpty())
                ++matches;
        }
    }
    return matches;
}

} // namespace

void SettingsDialog::applyFilter(const QString& text)
{
    // Trimmed so that a field holding only spaces counts as no filter and does not hide
    // everything.
    const QString query = text.trimmed();
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        QWidget* page = tabs_->widget(tab);
        // Both filters must run on each page, because they also show and hide the rows. The sum
        // decides whether the tab stays enabled and what number its title gets.
        const int matches = filterForms(page, query) + filterTables(page, query);
        tabs_->setTabEnabled(tab, query.isEmpty() || matches > 0);
        // Three matches on the Risk tab give "Risk (3)". With no query or no match the plain title
        // returns, which also removes an older count.
        tabs_->setTabText(tab, !query.isEmpty() && matches > 0
                                   ? QString::fromLatin1(kFilteredTabTitle).arg(tabTitles_.at(tab), QString::number(matches))
                                   : tabTitles_.at(tab));
    }
    // A current tab that still has matches is kept, even if an earlier tab matches as well.
    // Otherwise the first tab with a match is chosen, and if there is none the loop selects
    // nothing.
    if (query.isEmpty() || tabs_->isTabEnabled(tabs_->currentIndex()))
        return;
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        if (tabs_->isTabEnabled(tab)) {
            tabs_->setCurrentIndex(tab);
            return;
        }
    }
}

void SettingsDialog::onAccept()
{
    // Both checks come before the first write, so a refused OK leaves the dialog open with nothing
    // stored. The zone is checked first; if it fails, the webhook is not looked at, and the user
    // sees one message at a time.
    if (!checkDisplayZone() || !checkWebhook())
        return;
    {
        // One batch for the whole OK, handed to the settings writer as it goes.
        SettingsBatch settings;
        saveGeneralHead(settings);
        saveRisk(settings);
        saveGeneralTail(settings);
        saveAppearanceHead(settings);
        saveHotkeys(settings);
        saveAudioTab(settings);
        // The audio values have now been saved on purpose, so the old ones must not be put back.
        // An empty snapshot makes writeSnapshotBack return without writing.
        audioSnapshot_ = SettingsSnapshot{};
        saveVoiceKeys(settings);
        saveSquawkSettings(settings);
        // What a test stored is the choice now.
        squawkSnapshot_ = SettingsSnapshot{};
        saveChartTheme(settings);
    }
    // The chosen theme has been saved by now, so it no longer counts as a preview waiting to be
    // undone.
    themePreviewPending_ = false;
    // The signals come after the block that owns the batch, so that receivers reading the
    // preferences find the new values and not the old.
    emit chartThemeChanged(chartThemeEditor_->theme());
    emit preferencesApplied();
    // Done after the save, because the markers are worked out from stored values. It also keeps
    // them right if this same dialog object is shown again.
    updateTabMarkers();
    accept();
}

} // namespace veltrane
