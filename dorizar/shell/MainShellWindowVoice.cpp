// The voice chain in the shell: its set-up, listening turns, command routing and the
// handlers that show what the recognizers and the assistant report.
#include "shell/MainShellWindow.h"
#include "shell/ModalGate.h"
#include "shell/ShellHelpers.h"

#include "settings/AlertPrefs.h"
#include "settings/PreferenceKeys.h"
#include "audio/SoundEngine.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "services/FileWriteBehind.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "settings/onboarding/SpotlightOverlay.h"
#include "shell/CommandRegistry.h"
#include "shell/DockPlacement.h"
#include "shell/PanelOpenKeys.h"
#include "shell/PhraseParsing.h"
#include "shell/ShellContextState.h"
#include "shell/ShellFilmNoteState.h"
#include "shell/ShellPanelState.h"
#include "shell/VoicePhraseCommands.h"
#include "shell/ShellVoiceState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/TurretStrip.h"
#include "voice/AsrEngine.h"
#include "voice/AsrModelSync.h"
#include "voice/HelperPaths.h"
#include "voice/LlmEngine.h"
#include "voice/LlmModelSync.h"
#include "voice/ShipWatch.h"
#include "voice/SquawkEngine.h"
#include "voice/TranscriptMatch.h"
#include "voice/TranscriptRouter.h"
#include "voice/VoiceAssistant.h"
#include "voice/VoiceCapture.h"
#include "voice/VoiceEngine.h"
#include "voice/VoiceHud.h"
#include "voice/VoiceWaveformWidget.h"
#include "voice/WakeWord.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace veltrane {

namespace {

// Status line "● %1 — not available" for a command or panel that could not be opened.
void showVoiceNotAvailable(MainShellWindow* win, const QString& what);
// True, with the reason on the status line, while a dialog is open.
bool refuseVoiceUnderDialog(MainShellWindow* win, const QString& heard);
// A transcript the router missed: the chart and duza intents, then a spoken panel
// name after an opening verb; true when one of them took it.
bool placeUnmatchedTranscript(MainShellWindow* win, const QString& text);
// Floats a dock onto this window's monitor at the next turn; nothing once it is gone.
void detachDockLater(MainShellWindow* win, ads::CDockWidget* dock);

} // namespace

namespace {

constexpr auto kVoiceEngineLocal = "local";
constexpr auto kVoiceAssistantEnabledKey = kAssistantEnabledKey;
constexpr auto kVoiceSeededKey = "voice/default_on_seeded_v1";

constexpr int kVoiceLatchMs = 12000;
constexpr int kVoicePulseMs = 33;
constexpr int kVoicePartialMs = 1500;
constexpr int kVoiceCommandMs = 3000;
constexpr int kVoiceCloseMissMs = 2000;
constexpr int kVoiceReadyMs = 4000;
constexpr int kVoiceSpeakingMs = 2000;
constexpr int kVoiceAnswerHudMs = 6500;
constexpr int kVoiceTranscriptHudMs = 1600;
constexpr int kVoiceTranscribingHideMs = 20000;
constexpr int kVoiceThinkingHideMs = 45000;
constexpr int kVoiceTurretCutAt = 73;
constexpr int kVoiceTurretKeep = 69;

constexpr auto kVoiceToastTitle = "Voice";
constexpr auto kHandsFreeToastTitle = "Hands-free";
constexpr auto kTalkText = "● Talk";
constexpr auto kTalkRecognizedText = "✓ Talk";
constexpr auto kTalkErrorText = "✕ Talk";
constexpr auto kVoiceOffText = "Voice off";
constexpr auto kTalkOnColour = "#ff6b35";
constexpr auto kTalkOffColour = "#5a5a62";
constexpr auto kTalkErrorColour = "#8a8a92";
constexpr auto kTalkWideStyle =
    "QPushButton { color:%1; border:none; padding:1px 8px; margin:0 4px; font-weight:bold; }"
    "QPushButton:hover { background:rgba(255,170,0,0.15); }";
constexpr auto kTalkCompactStyle =
    "QPushButton { color:%1; border:none; padding:0 7px; margin:0; font-weight:bold; }"
    "QPushButton:hover { background:rgba(255,170,0,0.15); }";
constexpr auto kTalkPulseStyle =
    "QPushButton { color:%1; border:none; padding:1px 8px; margin:0 4px; font-weight:bold; "
    "background:rgba(255,170,0,%2); }";
constexpr auto kTalkTooltip =
    "Click to talk: click once, speak a command, click again to stop. Or hold the push-to-talk key. "
    "Right-click for options.";
constexpr auto kVocabularyFailedText =
    "Voice vocabulary update failed (%1) — release and re-hold push-to-talk to retry.";
constexpr auto kHandsFreeOffText = "Hands-free listening is off — %1.";
constexpr auto kSayAgainText = "Say again?";
constexpr auto kSayAgainHeardText = "Say again? (heard “%1”)";
constexpr auto kAssistantErrorText = "I couldn't answer that just now (%1).";
constexpr auto kAssistantErrorBareText = "I couldn't answer that just now.";
constexpr auto kShipUnavailableText = "(ship unavailable)";
constexpr auto kNoMicrophoneText =
    "No microphone detected. Plug in a mic — or, if you're on a remote desktop, enable microphone redirection — "
    "then click Voice again.";
constexpr auto kVoiceInputErrorText = "Voice input error: %1";
constexpr auto kLocalSttFailedText = "Local STT failed — release and re-hold push-to-talk (now on grammar).";
constexpr auto kHandsFreeTradeText = "\"%1\" ignored — hands-free never trades. Hold the push-to-talk key and say it again.";
constexpr auto kArmFirstTradeText = "\"%1\" ignored — ARM a DOM ladder first. Voice never bypasses ARM.";
constexpr auto kCloseMissText = "● close: that panel isn't open";
constexpr auto kOpenedPanelText = kOpenedPanelLine;
constexpr auto kNotAvailableText = "● %1 — not available";

// The grammar's own symbols before the marquee's.
constexpr std::array kVoiceGrammarSymbols{"ES", "NQ", "YM", "RTY", "CL", "GC", "SI", "ZB", "ZN", "SPY", "QQQ"};

struct VoiceKeyName {
    const char* key;
    const char* name;
};
constexpr std::array kVoiceSpokenPanelNames{
    VoiceKeyName{"domV2", "the depth ladder"},    VoiceKeyName{"chartCanvas", "the chart"},
    VoiceKeyName{"footprintV2", "the footprint"}, VoiceKeyName{"timeSales", "time and sales"},
    VoiceKeyName{"watchlist", "the watchlist"},   VoiceKeyName{"optionsChain", "the options chain"},
    VoiceKeyName{"orderEntry", "order entry"},    VoiceKeyName{"orders", "orders"},
    VoiceKeyName{"positions", "positions"},       VoiceKeyName{"worldMap", "the world map"},
    VoiceKeyName{"news", "news"},                 VoiceKeyName{"newsFeed", "the news feed"},
    VoiceKeyName{"account", "the account panel"},
};
// Command panel keys to the keys that open the fixed panels; "news" closes the news dock too.
constexpr std::array kVoiceWorkspaceKeys{
    VoiceKeyName{"domV2", "dom"},
    VoiceKeyName{"chartCanvas", "chart"},
    VoiceKeyName{"footprintV2", "footprint"},
    VoiceKeyName{"timeSales", "tape"},
    VoiceKeyName{"orderEntry", "order-entry"},
    VoiceKeyName{"orders", "orders"},
    VoiceKeyName{"positions", "positions"},
    VoiceKeyName{"watchlist", "watchlist"},
    VoiceKeyName{"optionsChain", "optionsChain"},
    VoiceKeyName{"worldMap", "worldMap"},
    VoiceKeyName{"newsFeed", "news"},
    VoiceKeyName{"account", "account"},
};
constexpr std::array kVoicePanelVerbs{"open ", "show ", "pull up ", "bring up ", "display ", "go to "};

const char* voiceTableLookup(const auto& table, const QString& key)
{
    for (const VoiceKeyName& row : table) {
        if (key == QLatin1String(row.key))
            return row.name;
    }
    return nullptr;
}

QString voicePanelKeyOfCommand(const QString& commandId)
{
    const int dot = commandId.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? commandId : commandId.mid(dot + 1);
}

bool voiceSetting(const char* key, bool fallback)
{
    return settingValue(QLatin1String(key), fallback).toBool();
}

bool voiceEnabledNow()
{
    return voiceSetting(kVoiceEnabledKey, true);
}

bool voicePrefersLocal()
{
    return settingValue(QLatin1String(kVoiceEngineKey), QLatin1String(kVoiceEngineLocal)).toString()
           == QLatin1String(kVoiceEngineLocal);
}

// Voice ships on: the first start of a settings store turns it on with the local
// recognizer, whatever was stored before; later starts keep the user's choice.
void seedVoiceOnFirstStart()
{
    if (settingValue(QLatin1String(kVoiceSeededKey)).isValid())
        return;
    writeSettingsBehind({{QLatin1String(kVoiceEnabledKey), true},
                         {QLatin1String(kVoiceEngineKey), QLatin1String(kVoiceEngineLocal)},
                         {QLatin1String(kVoiceSeededKey), true}});
}

void voiceWarningToast(const char* title, const QString& text)
{
    ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromUtf8(title)), text);
}

QString talkButtonStyleFor(const char* templ, const char* colour)
{
    return QString::fromUtf8(templ).arg(QLatin1String(colour));
}

} // namespace

QList<PhraseCommand> voicePhraseCommands()
{
    QList<PhraseCommand> commands;
    const QList<Command> registered = CommandRegistry::instance()->commands();
    commands.reserve(registered.size());
    for (const Command& command : registered)
        commands.append({command.id, command.title, command.category, command.shortcut});
    return commands;
}

// -- set-up --

namespace {

void onListenCueState(MainShellWindow* win, int state)
{
    if (state == VoiceEngine::Listening && win->voiceState->lastListenCueState != VoiceEngine::Listening)
        SoundEngine::instance().play(SoundEvent::voice_listen_on);
    else if (state != VoiceEngine::Listening && win->voiceState->lastListenCueState == VoiceEngine::Listening)
        SoundEngine::instance().play(SoundEvent::voice_listen_off);
    win->voiceState->lastListenCueState = state;
}

void onAssistantAnswer(MainShellWindow* win, const QString& text)
{
    if (win->voiceHud && win->voiceInputMode == MainShellWindow::VoiceInputMode::None)
        win->voiceHud->showTranscript(text, kVoiceAnswerHudMs);
    if (win->voiceStatusLabel && !text.isEmpty())
        win->voiceStatusLabel->setText(text);
    if (!text.isEmpty()) {
        if (win->replyAnchor == -1) {
            win->appendChatTranscriptLine(true, text);
        } else {
            win->updatePendingReply(text);
            win->replyAnchor = -1;
        }
    }
    if (win->chatStatusLabel)
        win->chatStatusLabel->clear();
}

void onAssistantStreaming(MainShellWindow* win, int /*requestId*/, const QString& text)
{
    if (win->replyAnchor != -1)
        win->updatePendingReply(text);
}

void onAsrPartial(MainShellWindow* win, const QString& text)
{
    // The wake word's own probe is not the user's speech.
    if (win->wakeWord && win->asrEngine && win->wakeWord->isProbing() && win->wakeWord->probeUtteranceId() == win->asrEngine->currentUtteranceId())
        return;
    if (!text.isEmpty())
        win->statusBar()->showMessage(QStringLiteral("● %1").arg(text), kVoicePartialMs);
    if (win->voiceHud)
        win->voiceHud->setPartial(text);
    if (win->voiceStatusLabel && !text.isEmpty())
        win->voiceStatusLabel->setText(text);
}

void onLlmModelReady(MainShellWindow* win, const QString& /*path*/)
{
    logFormat(LogLevel::Info, "LlmModelSync: assistant model ready");
    // The setting or the bundled folder may still name another model: the look decides.
    LlmEngine::refreshModelPath();
    win->statusBar()->showMessage(translate(QStringLiteral("Voice assistant model ready.")), kVoiceReadyMs);
}

void onLlmModelProgress(MainShellWindow* win, qint64 received, qint64 total)
{
    if (total <= 0 || received < 0)
        return;
    const qint64 done = std::min(received, total);
    // Sizes past what fits a product with 100 divide first.
    const qint64 percent = done <= std::numeric_limits<qint64>::max() / 100 ? done * 100 / total : done / (total / 100);
    if (percent == ShellVoiceState::lastLlmProgressShown || percent % 5 != 0)
        return;
    ShellVoiceState::lastLlmProgressShown = int(percent);
    win->statusBar()->showMessage(translate(QStringLiteral("Downloading voice assistant model... %1%")).arg(percent));
}

} // namespace

void MainShellWindow::setupVoiceEngine()
{
    if (transcriptRouter)
        return;
    auto* engine = new VoiceEngine(this);
    voiceEngine = engine;
    seedVoiceOnFirstStart();
    loadVoicePreferences();

    QStringList symbols;
    for (const char* symbol : kVoiceGrammarSymbols)
        symbols << QString::fromLatin1(symbol);
    symbols << marqueeSymbols();
    engine->setSymbols(symbols);
    // The phrase table follows the registry: every registration marks it for a rebuild.
    engine->setCommandSource(voicePhraseCommands);
    connect(CommandRegistry::instance(), &CommandRegistry::commandsChanged, engine, &VoiceEngine::rebuildGrammarLive);

    if (talkButton) {
        talkButton->setCursor(Qt::PointingHandCursor);
        talkButton->setToolTip(QString::fromUtf8(kTalkTooltip));
        talkButton->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    connect(engine, &VoiceEngine::stateChanged, this, &MainShellWindow::refreshTalkButton);
    connect(engine, &VoiceEngine::stateChanged, this, [this](int state) { onListenCueState(this, state); });

    clickToTalkTimer = new QTimer(this);
    clickToTalkTimer->setSingleShot(true);
    clickToTalkTimer->setInterval(kVoiceLatchMs);
    connect(clickToTalkTimer, &QTimer::timeout, this, [this] { onTalkLatchTimeout(this); });
    if (talkButton) {
        connect(talkButton, &QPushButton::clicked, this, &MainShellWindow::onTalkButtonClicked);
        connect(talkButton, &QWidget::customContextMenuRequested, this, &MainShellWindow::setVoiceEnabled);
    }
    refreshTalkButton(engine->state());

    connect(engine, &VoiceEngine::partialHeard, this, [this](const QString& text) {
        statusBar()->showMessage(QStringLiteral("● %1").arg(text), kVoicePartialMs);
    });
    voiceCommandHandler = [this](const QString& commandId, const QVariantMap& slotMap) {
        routeVoiceCommand(commandId, slotMap);
    };
    connect(engine, &VoiceEngine::commandRecognized, this, &MainShellWindow::routeVoiceCommand);
    connect(engine, &VoiceEngine::lowConfidence, this, &MainShellWindow::sayAgain);
    connect(engine, &VoiceEngine::grammarRebuildFailed, this, [](const QString& reason) {
        voiceWarningToast(kVoiceToastTitle, translate(QString::fromUtf8(kVocabularyFailedText)).arg(reason));
    });

    transcriptRouter = new TranscriptRouter(engine, this);
    connect(transcriptRouter, &TranscriptRouter::commandRecognized, this, &MainShellWindow::routeVoiceCommand);
    connect(transcriptRouter, &TranscriptRouter::lowConfidence, this, &MainShellWindow::sayAgain);

    if (!voiceAssistant)
        voiceAssistant = new VoiceAssistant(this);
    voiceAssistant->toolRunner = [this](const QString& tool, const QString& symbol, const QString& metric) {
        return runAssistantTool(tool, symbol, metric);
    };
    voiceAssistant->symbolResolver = [this](const QString& heard) { return resolveClarifySymbol(heard); };
    voiceAssistant->shipStateProvider = [this] { return shipStateLine(); };
    // An unavailable assistant is reported once, by the error handler: its reason is no
    // heard text, so no "say again" is shown for it.
    linkAssistantToNarration(this);
    connect(voiceAssistant, &VoiceAssistant::unavailable, this, &MainShellWindow::onAssistantError);
    connect(voiceAssistant, &VoiceAssistant::stateChanged, this, &MainShellWindow::onAssistantState);
    if (turretStrip)
        connect(voiceAssistant, &VoiceAssistant::answerReady, turretStrip.data(),
                [this](const QString& text) { showAnswerOnTurret(text); });
    connect(voiceAssistant, &VoiceAssistant::answerReady, this,
            [this](const QString& text) { onAssistantAnswer(this, text); });
    connect(voiceAssistant, &VoiceAssistant::answerStreaming, this,
            [this](int requestId, const QString& text) { onAssistantStreaming(this, requestId, text); });
    connect(transcriptRouter, &TranscriptRouter::escalateToLlm, this, &MainShellWindow::escalateToAssistant);

    if (!asrEngine)
        asrEngine = new AsrEngine(this);
    voiceCapture = new VoiceCapture(this);
    if (!wakeWord)
        wakeWord = new WakeWord(asrEngine, this);
    wakeWord->setAsrEngine(asrEngine);
    wakeWord->setAnchorWindow(this);
    loadVoicePreferences();

    connect(wakeWord, &WakeWord::wakeDetected, this, [this] {
        if (talkButton && !pushToTalkHeld && !clickToTalkActive)
            talkButton->click();
    });
    connect(wakeWord, &WakeWord::unavailable, this, [](const QString& reason) {
        voiceWarningToast(kHandsFreeToastTitle, translate(QString::fromUtf8(kHandsFreeOffText)).arg(reason));
    });

    voiceHud = new VoiceHud(this);
    connect(voiceCapture, &VoiceCapture::level, voiceHud.data(), &VoiceHud::pushLevel);
    if (voiceLevelBars)
        connect(voiceCapture, &VoiceCapture::level, voiceLevelBars.data(), &VoiceWaveformWidget::pushLevel);
    connect(voiceCapture, &VoiceCapture::pcmChunk, asrEngine, &AsrEngine::pushPcm);
    // A film note being held takes the same chunks into its file.
    connect(voiceCapture, &VoiceCapture::pcmChunk, this, [this](const QByteArray& samples) {
        if (filmNoteState->recording)
            fileWorkBehind([writer = filmNoteState->writer, samples] {
                if (writer->isOpen())
                    writer->appendSamples(samples);
            });
    });
    connect(voiceCapture, &VoiceCapture::level, this, [this](float level) {
        talkLevel = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
    });

    talkPulseTimer = new QTimer(this);
    talkPulseTimer->setInterval(kVoicePulseMs);
    connect(talkPulseTimer, &QTimer::timeout, this, &MainShellWindow::pulseTalkButton);

    connect(voiceCapture, &VoiceCapture::error, this, &MainShellWindow::onVoiceCaptureError);
    connect(asrEngine, &AsrEngine::partialTranscript, this, [this](const QString& text) { onAsrPartial(this, text); });
    connect(asrEngine, &AsrEngine::finalTranscript, this, &MainShellWindow::onVoiceTranscript);
    connect(asrEngine, &AsrEngine::failed, this, &MainShellWindow::onAsrFailed);

    // Their checks and downloads are a start-up kick: the opening desk's data comes first.
    asrModelSync = new AsrModelSync(this);
    connect(asrModelSync, &AsrModelSync::modelReady, this, &MainShellWindow::onAsrModelReady);
    llmModelSync = new LlmModelSync(this);
    connect(llmModelSync, &LlmModelSync::modelReady, this,
            [this](const QString& path) { onLlmModelReady(this, path); });
    connect(llmModelSync, &LlmModelSync::progress, this,
            [this](qint64 received, qint64 total) { onLlmModelProgress(this, received, total); });
}

void linkAssistantToNarration(MainShellWindow* win)
{
    if (!win->contextState->shipWatch || !win->voiceAssistant || win->contextState->shipWatch->assistant() == win->voiceAssistant)
        return;
    win->contextState->shipWatch->setAssistant(win->voiceAssistant);
    QObject::connect(win->voiceAssistant, &VoiceAssistant::backgroundReady, win->contextState->shipWatch.data(), &ShipWatch::onEnrichmentReady);
}

void applyVoiceEnginePreferences(MainShellWindow* win)
{
    if (!win->voiceEngine)
        return;
    if (!voiceEnabledNow()) {
        win->pushToTalkHeld = false;
        win->pushToTalkUp();
    }
    win->voiceEngine->setTradeVerbsEnabled(voiceSetting(kVoiceTradeVerbsKey, false));
    bool ok = false;
    double confidence = settingValue(QLatin1String(kVoiceConfidenceKey), 0.35).toDouble(&ok);
    if (!ok || !std::isfinite(confidence))
        confidence = 0.35;
    const double clamped = std::clamp(confidence, 0.0, 1.0);
    win->voiceEngine->setConfidenceThreshold(clamped);
    if (win->transcriptRouter)
        win->transcriptRouter->setConfidenceThreshold(std::clamp(75.0 + 20.0 * clamped, 75.0, 95.0));
    if (win->wakeWord)
        win->wakeWord->applyPreferences();
    if (win->llmModelSync && voiceSetting(kVoiceAssistantEnabledKey, false))
        win->llmModelSync->checkForUpdates();
}

// -- the talk button --

void MainShellWindow::refreshTalkButton(int state)
{
    if (!talkButton)
        return;
    const char* text = kTalkText;
    const char* colour = kTalkOnColour;
    if (!voiceEnabledNow()) {
        text = kVoiceOffText;
        colour = kTalkOffColour;
    } else if (state == VoiceEngine::Recognized) {
        text = kTalkRecognizedText;
    } else if (state == VoiceEngine::Error && !(AsrEngine::isAvailable(nullptr) && asrEngine
                                                && !asrEngine->modelDir().isEmpty())) {
        text = kTalkErrorText;
        colour = kTalkErrorColour;
    }
    talkButton->setText(QString::fromUtf8(text));
    talkButton->setStyleSheet(talkButtonStyleFor(kTalkWideStyle, colour));
}

void MainShellWindow::onTalkButtonClicked()
{
    if (clickToTalkActive) {
        clickToTalkActive = false;
        if (clickToTalkTimer)
            clickToTalkTimer->stop();
        pushToTalkUp();
        return;
    }
    if (pushToTalkHeld)
        return;
    if (!voiceEnabledNow())
        writeSettingBehind(QLatin1String(kVoiceEnabledKey), true);
    if (voicePrefersLocal() && pushToTalkDown()) {
        voiceInputMode = VoiceInputMode::Local;
    } else if (voiceEngine) {
        voiceInputMode = VoiceInputMode::Grammar;
        voiceEngine->beginListening();
    } else {
        return;
    }
    clickToTalkActive = true;
    if (clickToTalkTimer)
        clickToTalkTimer->start(kVoiceLatchMs);
}

void onTalkLatchTimeout(MainShellWindow* win)
{
    if (!win->clickToTalkActive)
        return;
    win->clickToTalkActive = false;
    if (win->clickToTalkTimer)
        win->clickToTalkTimer->stop();
    win->pushToTalkUp();
}

void MainShellWindow::setVoiceEnabled(const QPoint& pos)
{
    const bool wasOn = voiceEnabledNow();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* toggle = menu->addAction(translate(wasOn ? QStringLiteral("Turn voice off") : QStringLiteral("Turn voice on")));
    connect(toggle, &QAction::triggered, this, [this, wasOn] { toggleVoiceFromMenu(this, wasOn); });
    menu->popup(talkButton ? talkButton->mapToGlobal(pos) : mapToGlobal(pos));
}

void toggleVoiceFromMenu(MainShellWindow* win, bool wasOn)
{
    writeSettingBehind(QLatin1String(kVoiceEnabledKey), !wasOn);
    if (wasOn) {
        if (win->clickToTalkActive) {
            win->clickToTalkActive = false;
            if (win->clickToTalkTimer)
                win->clickToTalkTimer->stop();
            win->pushToTalkUp();
        }
        win->pushToTalkHeld = false;
        win->pushToTalkUp();
    }
    win->refreshTalkButton(win->voiceEngine ? win->voiceEngine->state() : 0);
}

void MainShellWindow::pulseTalkButton()
{
    if (!talkButton)
        return;
    constexpr float kTwoPi = 6.2831855f;
    talkPulsePhase += 0.19f;
    if (talkPulsePhase > kTwoPi)
        talkPulsePhase -= kTwoPi;
    const float s = std::sin(talkPulsePhase) * 0.5f + 0.5f;
    talkLevelSmoothed += (talkLevel - talkLevelSmoothed) * 0.4f;
    talkLevel *= 0.84f;
    const float m = std::min(talkLevelSmoothed, 1.0f);
    const float f = std::min(0.85f * m + 0.45f * s, 1.0f);
    const float a = std::min(0.12f + 0.34f * s + 0.5f * m, 0.92f);
    const QString colour = QStringLiteral("rgb(255,%1,%2)").arg(QString::number(170 + int(85 * f)),
                                                                QString::number(int(190 * f)));
    talkButton->setText(translate(QString::fromUtf8(kTalkText)));
    talkButton->setStyleSheet(QString::fromUtf8(kTalkPulseStyle).arg(colour, QString::number(double(a), 'f', 3)));
}

// -- listening turns --

bool MainShellWindow::pushToTalkDown()
{
    // The user's voice cuts the assistant off.
    if (voiceAssistant) {
        if (voiceAssistant->turnInFlight())
            voiceAssistant->cancelTurn();
        if (voiceAssistant->engine())
            voiceAssistant->engine()->warmUp();
    }
    if (wakeWord && !wakeWord->isSuspended())
        wakeWord->setSuspended(true);
    if (!asrEngine || !voiceCapture)
        return false;
    QString reason;
    if (!AsrEngine::isAvailable(&reason)) {
        logFormat(LogLevel::Info, "Voice: local STT unavailable ({}) — using SAPI", reason.toStdString());
        return false;
    }
    if (!asrEngine->beginUtterance())
        return false;
    if (!voiceCapture->start()) {
        asrEngine->endUtterance();
        return false;
    }
    if (talkButton) {
        talkButton->setText(translate(QString::fromUtf8(kTalkText)));
        talkButton->setStyleSheet(talkButtonStyleFor(kTalkCompactStyle, kTalkOnColour));
    }
    SoundEngine::instance().play(SoundEvent::voice_listen_on);
    talkLevelSmoothed = 0.0f;
    talkPulsePhase = 4.712389f;
    if (talkPulseTimer)
        talkPulseTimer->start();
    if (voiceHud)
        voiceHud->startListening(this);
    if (voiceLevelBars)
        voiceLevelBars->setActive(true);
    return true;
}

void MainShellWindow::pushToTalkUp()
{
    if (voiceInputMode == VoiceInputMode::Local) {
        if (voiceCapture)
            voiceCapture->stop();
        if (asrEngine)
            QMetaObject::invokeMethod(asrEngine, "endUtterance", Qt::QueuedConnection);
        if (talkButton) {
            if (talkPulseTimer)
                talkPulseTimer->stop();
            talkLevelSmoothed = 0.0f;
            const bool on = voiceEnabledNow();
            talkButton->setText(translate(QString::fromUtf8(on ? kTalkText : kVoiceOffText)));
            talkButton->setStyleSheet(talkButtonStyleFor(kTalkCompactStyle, on ? kTalkOnColour : kTalkOffColour));
        }
        if (voiceHud && voiceHud->isVisible())
            voiceHud->showStatus(translate(QStringLiteral("Transcribing...")), kVoiceTranscribingHideMs);
        if (voiceLevelBars)
            voiceLevelBars->setActive(false);
        SoundEngine::instance().play(SoundEvent::voice_listen_off);
    } else if (voiceInputMode == VoiceInputMode::Grammar && voiceEngine) {
        voiceEngine->endListening();
    }
    if (wakeWord) {
        if (wakeWord->isSuspended())
            wakeWord->setSuspended(false);
        wakeWord->resumeAfterHandoff();
    }
    voiceInputMode = VoiceInputMode::None;
}

// -- commands --

void MainShellWindow::routeVoiceCommand(const QString& commandId, const QVariantMap& slotMap)
{
    if (!voiceEnabledNow() || refuseVoiceUnderDialog(this, commandId))
        return;
    if (commandId.startsWith(QLatin1String("trade."))) {
        if (wakeWord && wakeWord->isHandsFreeTurn()) {
            voiceWarningToast(kVoiceToastTitle, translate(QString::fromUtf8(kHandsFreeTradeText)).arg(commandId));
            return;
        }
        // An armed ladder outside the replay films, as the deck's trade keys need.
        if (!deckTradeGate(this, nullptr)) {
            voiceWarningToast(kVoiceToastTitle, translate(QString::fromUtf8(kArmFirstTradeText)).arg(commandId));
            return;
        }
    }
    const QString action = slotMap.value(QStringLiteral("action")).toString();
    statusBar()->showMessage(QStringLiteral("● %1").arg(commandId), kVoiceCommandMs);
    if (slotMap.contains(QStringLiteral("symbol")) && symbolBus)
        symbolBus->setSymbol(slotMap.value(QStringLiteral("symbol")).toString());
    if (slotMap.contains(QStringLiteral("timeframe")) && timeframeBus)
        timeframeBus->setTimeframe(slotMap.value(QStringLiteral("timeframe")).toString());

    if (action == QLatin1String("close")) {
        ads::CDockWidget* dock = findDockForCommand(commandId);
        if (!dock || dock->isClosed()) {
            statusBar()->showMessage(translate(QString::fromUtf8(kCloseMissText)), kVoiceCloseMissMs);
            return;
        }
        dock->toggleView(false);
    } else {
        ads::CDockWidget* detached = nullptr;
        if (slotMap.value(QStringLiteral("detached")).toBool())
            detached = openDockForCommand(commandId);
        if (detached) {
            detachDockLater(this, detached);
        } else if (!CommandRegistry::instance()->execute(commandId)) {
            // Only what ran is confirmed aloud.
            showVoiceNotAvailable(this, commandId);
            return;
        }
    }
    confirmVoiceCommand(slotMap, commandId, action);
}

namespace {

bool refuseVoiceUnderDialog(MainShellWindow* win, const QString& heard)
{
    if (!modalDialogOpen())
        return false;
    logFormat(LogLevel::Info, "Voice: '{}' refused — a dialog is open", heard.toStdString());
    showStatus(*win, translate(QString::fromUtf8(kModalOpenReason)), kVoiceCommandMs);
    return true;
}

void showVoiceNotAvailable(MainShellWindow* win, const QString& what)
{
    win->statusBar()->showMessage(translateUtf8(kNotAvailableText).arg(what), kVoiceCommandMs);
}

void detachDockLater(MainShellWindow* win, ads::CDockWidget* dock)
{
    const QPointer<ads::CDockWidget> guarded(dock);
    QTimer::singleShot(0, win, [win, guarded] {
        if (guarded)
            win->popDockToMonitor(guarded, screenIndexOf(win));
    });
}

} // namespace

void MainShellWindow::confirmVoiceCommand(const QVariantMap& slotMap, const QString& commandId, const QString& action)
{
    if (commandId.startsWith(QLatin1String("trade.")) || !voiceSetting(kVoiceConfirmSpokenKey, true))
        return;
    QString verb = QStringLiteral("Opening");
    if (action == QLatin1String("close"))
        verb = QStringLiteral("Closing");
    else if (action == QLatin1String("focus"))
        verb = QStringLiteral("Focusing");
    const QString key = voicePanelKeyOfCommand(commandId);
    const char* spoken = voiceTableLookup(kVoiceSpokenPanelNames, key);
    QString line = verb + QLatin1Char(' ') + (spoken ? QString::fromLatin1(spoken) : key);
    const QString symbol = slotMap.value(QStringLiteral("symbol")).toString();
    if (!symbol.isEmpty() && action != QLatin1String("close"))
        line += QStringLiteral(" on ") + symbol;
    SquawkEngine::instance().readBack(line);
}

ads::CDockWidget* MainShellWindow::openDockForCommand(const QString& commandId)
{
    const QString key = voicePanelKeyOfCommand(commandId);
    if (findCatalogEntry(key)) {
        const bool made = panelState->catalogDocks.value(key);
        ads::CDockWidget* dock = ensureCatalogDock(key);
        if (!dock)
            return nullptr;
        if (!made)
            presentDock(dock);
        dock->toggleView(true);
        dock->raise();
        dock->setAsCurrentTab();
        return dock;
    }
    const char* workspaceKey = voiceTableLookup(kVoiceWorkspaceKeys, key);
    return workspaceKey ? openPanelByKey(QString::fromLatin1(workspaceKey)) : nullptr;
}

ads::CDockWidget* MainShellWindow::findDockForCommand(const QString& commandId)
{
    const QString key = voicePanelKeyOfCommand(commandId);
    if (findCatalogEntry(key))
        return panelState->catalogDocks.value(key);
    const char* workspaceKey =
        key == QLatin1String("news") ? "news" : voiceTableLookup(kVoiceWorkspaceKeys, key);
    if (!workspaceKey)
        return nullptr;
    const PanelOpenKey* open = findPanelOpenKey(QString::fromLatin1(workspaceKey));
    return open ? panelState->singletonDocks.value(open->dockKey).data() : nullptr;
}

QString MainShellWindow::panelKeyForPhrase(const QString& phrase) const
{
    const QString prefix = QStringLiteral("view.panel.");
    QList<QPair<QString, QString>> panels;
    for (const Command& command : CommandRegistry::instance()->commands()) {
        if (command.id.startsWith(prefix))
            panels.append({command.id.mid(prefix.size()), command.title});
    }
    return resolvePanelPhrase(panels, phrase);
}

void MainShellWindow::sayAgain(const QString& heard)
{
    voiceWarningToast(kVoiceToastTitle, heard.isEmpty() ? translate(QString::fromUtf8(kSayAgainText))
                                                        : translate(QString::fromUtf8(kSayAgainHeardText)).arg(heard));
}

void MainShellWindow::escalateToAssistant(const QString& heard)
{
    const bool canAnswer = voiceSetting(kVoiceAssistantEnabledKey, false) && voiceAssistant && !isHeadlessAudioRun()
                           && QFileInfo(helperExePath(QLatin1String(kLlmHelperName))).isFile()
                           && !LlmEngine::knownModelPath().isEmpty();
    if (!canAnswer) {
        sayAgain(heard);
        return;
    }
    chatTurnPending = false;
    voiceAssistant->beginTurn(heard, true);
}

// -- what the recognizers and the assistant report --

void MainShellWindow::onAssistantState(int state)
{
    restylePersonaButton(this, state);
    if (state == VoiceAssistant::Thinking) {
        statusBar()->showMessage(translate(QStringLiteral("Voice: thinking...")));
        if (voiceHud)
            voiceHud->showStatus(translate(QStringLiteral("Thinking...")), kVoiceThinkingHideMs);
        if (chatStatusLabel)
            chatStatusLabel->setText(translate(QStringLiteral("WORKING")));
    } else if (state == VoiceAssistant::Speaking) {
        statusBar()->showMessage(translate(QStringLiteral("Voice: speaking...")), kVoiceSpeakingMs);
    } else {
        statusBar()->clearMessage();
    }
}

void MainShellWindow::onAssistantError(const QString& why)
{
    if (voiceHud && voiceInputMode == VoiceInputMode::None) {
        voiceHud->stopTimers();
        voiceHud->hide();
    }
    const QString reason = why.trimmed();
    const QString message = reason.isEmpty() ? translate(QString::fromUtf8(kAssistantErrorBareText))
                                             : translate(QString::fromUtf8(kAssistantErrorText)).arg(reason);
    if (!chatTurnPending) {
        voiceWarningToast(kVoiceToastTitle, message);
        return;
    }
    chatTurnPending = false;
    if (chatStatusLabel)
        chatStatusLabel->setText(translateUtf8(kShipUnavailableText));
    if (replyAnchor != -1) {
        updatePendingReply(message);
        replyAnchor = -1;
    } else {
        appendChatTranscriptLine(true, message);
    }
}

void MainShellWindow::showAnswerOnTurret(const QString& text)
{
    if (!turretStrip || text.isEmpty())
        return;
    const QString shown =
        text.size() >= kVoiceTurretCutAt ? text.left(kVoiceTurretKeep) + QStringLiteral("...") : text;
    turretStrip->setChannel(TurretStrip::Ship, shown, 1.0);
}

void MainShellWindow::onVoiceCaptureError(const QString& reason)
{
    logFormat(LogLevel::Warn, "VoiceCapture: {}", reason.toStdString());
    pushToTalkUp();
    const QString lower = reason.toLower();
    const bool noDevice = lower.contains(QLatin1String("microphone")) || lower.contains(QLatin1String("default"))
                          || lower.contains(QLatin1String("device"));
    voiceWarningToast(kVoiceToastTitle, noDevice ? translateUtf8(kNoMicrophoneText)
                                                 : translateUtf8(kVoiceInputErrorText).arg(reason));
}

void MainShellWindow::onVoiceTranscript(const QString& text)
{
    if (wakeWord && wakeWord->onProbeTranscript(text))
        return;
    if (voiceHud)
        voiceHud->showTranscript(text, kVoiceTranscriptHudMs);
    if (voiceStatusLabel && !text.isEmpty())
        voiceStatusLabel->setText(text);
    appendVoiceLogLine(text, false);
    if (handleJournalDictation(text, true))
        return;
    if (!transcriptRouter || refuseVoiceUnderDialog(this, text))
        return;
    const TranscriptMatch match = transcriptRouter->parse(text);
    logFormat(LogLevel::Info, "Voice route: heard='{}' norm='{}' matched={} id='{}' sym='{}' score={:.0f}",
              text.toStdString(), match.normalized.toStdString(), match.matched, match.commandId.toStdString(),
              match.slotMap.value(QStringLiteral("symbol")).toString().toStdString(), match.score);
    if (!match.matched && placeUnmatchedTranscript(this, text))
        return;
    transcriptRouter->routeTranscript(text);
}

namespace {

bool placeUnmatchedTranscript(MainShellWindow* win, const QString& text)
{
    QString reply;
    if (win->openChartFromPhrase(text, &reply) || win->runDuzaOrForecastIntent(text, &reply)) {
        SquawkEngine::instance().readBack(reply);
        return true;
    }
    const QString lowered = text.trimmed().toLower();
    const bool panelVerb = std::any_of(kVoicePanelVerbs.cbegin(), kVoicePanelVerbs.cend(),
                                       [&lowered](const char* verb) { return lowered.startsWith(QLatin1String(verb)); });
    if (!panelVerb)
        return false;
    const QString key = win->panelKeyForPhrase(text);
    if (key.isEmpty())
        return false;
    if (!win->openPanelByKey(key)) {
        // A command key that names no workspace panel: the router may still place it.
        showVoiceNotAvailable(win, key);
        return false;
    }
    SquawkEngine::instance().readBack(QString::fromUtf8(kOpenedPanelText));
    return true;
}

} // namespace

void MainShellWindow::onAsrFailed(const QString& reason)
{
    logFormat(LogLevel::Info, "AsrEngine failed: {}", reason.toStdString());
    if (voiceInputMode != VoiceInputMode::Local)
        return;
    pushToTalkHeld = false;
    pushToTalkUp();
    if (voiceHud) {
        voiceHud->stopTimers();
        voiceHud->hide();
    }
    voiceWarningToast(kVoiceToastTitle, translateUtf8(kLocalSttFailedText));
}

void MainShellWindow::onAsrModelReady()
{
    asrModelReady = true;
    logFormat(LogLevel::Info, "AsrModelSync: local STT model ready");
    if (talkButton && voiceEnabledNow() && !clickToTalkActive && !pushToTalkHeld) {
        talkButton->setText(translate(QString::fromUtf8(kTalkText)));
        talkButton->setStyleSheet(talkButtonStyleFor(kTalkCompactStyle, kTalkOnColour));
    }
    statusBar()->showMessage(translate(QStringLiteral("Voice ready - click Talk and speak.")), kVoiceReadyMs);
}

// -- panel help and the spotlight --

void MainShellWindow::spotlightPanel(QWidget* dock)
{
    if (!dock)
        return;
    if (!spotlightOverlay)
        spotlightOverlay = new SpotlightOverlay(this);
    const QPointer<QWidget> guarded(dock);
    QTimer::singleShot(0, this, [this, guarded] {
        if (!guarded || !guarded->isVisible() || !spotlightOverlay)
            return;
        QWidget* target = guarded;
        if (auto* adsDock = qobject_cast<ads::CDockWidget*>(guarded.data()); adsDock && adsDock->widget())
            target = adsDock->widget();
        // A floating dock lives in a window of its own, out of the overlay's reach.
        if (target->window() != window())
            return;
        const QPoint topLeft = mapFromGlobal(target->mapToGlobal(QPoint(0, 0)));
        spotlightOverlay->spotlight(QRect(topLeft, target->size()), SpotlightOverlay::kDefaultMs);
    });
}

} // namespace veltrane
