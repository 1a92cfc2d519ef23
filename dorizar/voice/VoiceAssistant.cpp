#include "voice/VoiceAssistant.h"

#include "services/Logger.h"
#include "voice/AssistantToolCatalog.h"
#include "voice/HonestyRail.h"
#include "voice/SquawkEngine.h"

#include <QSettings>
#include <QTimer>

#include <utility>

namespace veltrane {
namespace {

constexpr char kAssistantDefaultShipName[] = "Tavrin";
constexpr char kPersonaFallbackName[] = "the Veltrane ship's computer";
constexpr char kPersonaFallbackTemperament[] =
    "a calm, competent ship's computer who reads the conditions and calls what you see - never the trade; terse, "
    "grounded, never hyped";
constexpr char kAssistantRouterIntro[] =
    "You route spoken requests in a trading terminal to exactly ONE tool call. Output ONLY a single JSON object, no "
    "prose. Tools:\n";
constexpr const char* kAssistantRouterRules[] = {
    "Use the ticker the user named (for example XLK, ES, NQ, GC). For VIX or general volatility questions use the "
    "symbol VIX. Always include a symbol field.",
    "A SHIP STATE line may precede the request with the terminal's CURRENT SYMBOL and session status. When the user "
    "names no instrument or says 'this' / 'here' / 'the one I'm on', use that CURRENT SYMBOL.",
    "A question about DEALER GAMMA - the call wall, put wall, gamma flip, zero gamma, max pain, vol trigger, or the "
    "gamma regime - routes to gamma_read. A question about the user's OWN positions, holdings, trades, or P and L "
    "routes to my_book with symbol BOOK. A question about the ECONOMIC CALENDAR - what data or news comes out today "
    "and when (CPI, payrolls, the Fed) - routes to calendar_read with symbol BOOK.",
    "A request for a FORECAST, outlook, prediction, analysis, 'set me up', or 'where is it going / what's next' "
    "routes to analyze_symbol: the ship lays out the analysis BOARD linked to the instrument and reads the present "
    "structure. It reads the tell, not the trade, and NEVER calls a future move. (A plain quick read or single "
    "number - 'how's ES', 'price of NQ' - stays symbol_status / get_metric.)",
    "You may be given RECENT TURNS for context. If the new request is elliptical - 'the same', 'it', 'that', "
    "'again', 'what about X', or only a new symbol or timeframe - carry the most recent tool forward and reuse the "
    "previous symbol unless a new one is named. Otherwise treat it as a fresh request.",
};

constexpr char kAssistantNotUnderstood[] = "could not understand that";
constexpr char kAssistantUnavailable[] = "voice assistant unavailable";
constexpr char kAssistantTurnStalled[] = "The ship's mind stalled on that one — say it again.";

std::string assistantLogText(const QString& text)
{
    return text.toStdString();
}

} // namespace

QString personaIntro(const QString& name, const QString& temperament)
{
    const QString who = name.trimmed().isEmpty() ? QString::fromUtf8(kPersonaFallbackName) : name.trimmed();
    const QString how =
        temperament.trimmed().isEmpty() ? QString::fromUtf8(kPersonaFallbackTemperament) : temperament.trimmed();
    return QStringLiteral("You are %1 - %2. ").arg(who, how);
}

QString personaSettings()
{
    const QSettings settings;
    return personaIntro(settings.value(QLatin1String(kShipNameKey), QString::fromLatin1(kAssistantDefaultShipName)).toString(),
                        settings.value(QLatin1String(kShipTemperamentKey)).toString());
}

QString routerSystemPrompt()
{
    QStringList rules;
    for (const char* rule : kAssistantRouterRules)
        rules << QString::fromUtf8(rule);
    return personaSettings() + QString::fromUtf8(kAssistantRouterIntro) + routerToolList() + rules.join(QLatin1Char('\n'));
}

QString routerUserPrompt(const QList<AssistantTurn>& turns, const QString& request)
{
    if (turns.isEmpty())
        return request;
    QString prompt = QStringLiteral("RECENT TURNS (oldest first):\n");
    for (const AssistantTurn& turn : turns) {
        prompt += QStringLiteral("- \"") + turn.request + QStringLiteral("\" -> ") + turn.tool;
        if (!turn.symbol.isEmpty())
            prompt += QLatin1Char(' ') + turn.symbol;
        if (!turn.argument.isEmpty())
            prompt += QStringLiteral(" (%1)").arg(turn.argument);
        prompt += QLatin1Char('\n');
    }
    return prompt + QStringLiteral("NEW REQUEST: ") + request;
}

VoiceAssistant::VoiceAssistant(QObject* parent) : QObject(parent), engine_(new LlmEngine(this))
{
    connect(engine_, &LlmEngine::partial, this, &VoiceAssistant::onLlmPartial);
    connect(engine_, &LlmEngine::finalText, this, &VoiceAssistant::onLlmFinal);
    connect(engine_, &LlmEngine::failed, this, &VoiceAssistant::onLlmFailed);
    connect(engine_, &LlmEngine::ready, this, [this] {
        if (routingId_ != 0 || answerId_ != 0)
            armWatchdog();
    });
    watchdog_ = new QTimer(this);
    watchdog_->setObjectName(QStringLiteral("assistant-turn-watchdog"));
    watchdog_->setSingleShot(true);
    connect(watchdog_, &QTimer::timeout, this, &VoiceAssistant::onTurnWatchdog);
}

VoiceAssistant::~VoiceAssistant()
{
    engine_->shutdown();
}

void VoiceAssistant::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state);
}

void VoiceAssistant::resetTurn()
{
    routingId_ = 0;
    answerId_ = 0;
    streamed_.clear();
    streamingBlocked_ = false;
    fact_.clear();
    request_.clear();
    watchdog_->stop();
    setState(Idle);
}

void VoiceAssistant::armWatchdog()
{
    watchdog_->start(engine_->isReady() ? kTurnWatchdogMs : kModelLoadCeilingMs);
}

void VoiceAssistant::deliverLine(const QString& line, bool remember)
{
    setState(Speaking);
    emit answerReady(line);
    if (speak_)
        SquawkEngine::instance().readBack(line);
    if (remember)
        rememberTurn(request_, lastTool_, lastSymbol_, lastArgument_);
    resetTurn();
}

void VoiceAssistant::rememberTurn(const QString& request, const QString& tool, const QString& symbol,
                                  const QString& argument)
{
    turns_.append({request, tool, symbol, argument});
    while (turns_.size() > kMaxRememberedTurns)
        turns_.removeFirst();
}

void VoiceAssistant::beginTurn(const QString& heard, bool speak)
{
    QString request = heard.trimmed();
    if (request.isEmpty())
        return;
    QString reason;
    if (!LlmEngine::isAvailable(&reason)) {
        emit unavailable(reason);
        return;
    }
    if (clarifyPending_) {
        // The reply to "which instrument?" completes the question that asked for it.
        clarifyPending_ = false;
        const QString ticker = symbolResolver ? symbolResolver(request) : QString();
        const QString waiting = std::exchange(clarifyRequest_, QString());
        if (!ticker.isEmpty() && !waiting.isEmpty())
            request = waiting + QLatin1Char(' ') + ticker;
    }
    request_ = request;
    speak_ = speak;
    setState(Thinking);

    QString user = routerUserPrompt(turns_, request);
    const QString state = shipStateProvider ? shipStateProvider() : QString();
    if (!state.isEmpty())
        user = state + QLatin1Char('\n') + user;
    const uint id = engine_->generate(routerSystemPrompt(), user, assistantToolGrammar());
    if (id == 0) {
        resetTurn();
        emit unavailable(QString::fromLatin1(kAssistantUnavailable));
        return;
    }
    routingId_ = id;
    answerId_ = 0;
    armWatchdog();
}

void VoiceAssistant::onLlmPartial(uint id, const QString& text)
{
    if (answerId_ == 0 || id != answerId_ || streamingBlocked_)
        return;
    armWatchdog();
    streamed_ += text;
    bool blocked = false;
    honestyRail(streamed_, &blocked);
    if (blocked) {
        streamingBlocked_ = true;
        return;
    }
    emit answerStreaming(id, streamed_);
}

void VoiceAssistant::onLlmFinal(uint id, const QString& text)
{
    if (backgroundIds_.remove(id)) {
        emit backgroundReady(id, text);
        return;
    }
    if (routingId_ != 0 && id == routingId_)
        dispatchToolCall(text);
    // The phrased answer comes with the tool dispatch; until then no answer id is set.
}

void VoiceAssistant::dispatchToolCall(const QString& output)
{
    routingId_ = 0;
    const QString trimmed = output.trimmed();
    // Tool calls are not carried out yet: whatever the router chose, and whether or not a
    // tool runner is installed, the turn ends as one the assistant could not use.
    logFormat(LogLevel::Warn, "VoiceAssistant: unusable ACT reply: {}", assistantLogText(trimmed));
    resetTurn();
    emit unavailable(QString::fromLatin1(kAssistantNotUnderstood));
}

void VoiceAssistant::onLlmFailed(const QString& why)
{
    logFormat(LogLevel::Warn, "VoiceAssistant: LLM failed - {}", assistantLogText(why));
    const bool pending = routingId_ != 0 || answerId_ != 0;
    resetTurn();
    backgroundIds_.clear();
    if (pending)
        emit unavailable(why);
}

void VoiceAssistant::onTurnWatchdog()
{
    if (routingId_ == 0 && answerId_ == 0)
        return;
    logFormat(LogLevel::Warn,
              "VoiceAssistant: turn watchdog fired — LLM turn wedged; cancelling + respawning the helper");
    resetTurn();
    engine_->restart();
    emit unavailable(QString::fromUtf8(kAssistantTurnStalled));
}

} // namespace veltrane
