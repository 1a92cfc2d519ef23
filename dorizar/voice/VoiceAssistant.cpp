/*
 * Turns one request into up to two language model calls: the first picks a tool, the second
 * phrases the tool's result as an answer. beginTurn sends the first, onLlmFinal matches outputs by
 * id, and dispatchToolCall runs the tool, then either delivers a ready line or hands the fact on
 * to phraseAnswer and finishAnswer. The ids, the request and the fact are shared turn state that
 * resetTurn clears, so whatever is still needed must be used before it. A watchdog ends a turn
 * whose output stops coming.
 */
#include "voice/VoiceAssistant.h"
#include "services/SettingsBehind.h"

#include "services/Logger.h"
#include "voice/AssistantToolCatalog.h"
#include "voice/HonestyRail.h"
#include "voice/KnowledgeDatabank.h"
#include "voice/SpokenRequestRules.h"
#include "voice/SquawkEngine.h"

#include <QJsonDocument>
#include <QJsonObject>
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
// This text holds a dash outside Latin-1, so it must be decoded with fromUtf8; the two messages
// above are plain ASCII and go through fromLatin1.
constexpr char kAssistantTurnStalled[] = "The ship's mind stalled on that one — say it again.";

constexpr char kAssistantAnswerInstruction[] =
    "You are the spoken voice of a trading terminal. Answer using ONLY the values in the CONTEXT block, in one or two "
    "short, natural sentences suitable for text-to-speech. For a read on an instrument you may state its level and "
    "change, where it sits in the day's range (the regime field), and the order-flow lean (the tape field) - a "
    "present-tense description of what the tape is doing right now. Describe what the data shows, never what to do "
    "about it: NEVER predict where it will go, give advice, or name a price target. For a single specific metric, "
    "answer in ONE short sentence. If the context says data is unavailable, say you don't have that yet. Never invent "
    "or guess a number. If the context says market_status is closed (a weekend, after-hours, or a holiday), the "
    "numbers are the LAST session's, so describe them in the PAST tense - what it DID into the close, not what it "
    "'is' doing right now. If the context carries data_age_minutes greater than about five, the values are that many "
    "minutes old - say so ('as of about N minutes ago'), never present them as this second's. No markdown, no "
    "preamble - just the answer.";

constexpr char kToolOpenPanels[] = "open_panels";
constexpr char kToolOpenNamedPanel[] = "open_named_panel";
constexpr char kToolExplainFeature[] = "explain_feature";
constexpr char kToolSetAlert[] = "set_alert";
constexpr char kToolAnalyzeSymbol[] = "analyze_symbol";
constexpr char kBookSymbol[] = "BOOK";

constexpr char kDirectSpeakEmpty[] = "I don't have that yet.";
constexpr char kPanelOpenedEmpty[] = "I've opened that panel.";
constexpr char kClarifyQuestion[] = "Which instrument? Say a ticker - for example ES, NQ, or XLK.";
constexpr char kAlertFallback[] = "I've opened the alert dialog — set your level and confirm to arm it.";
constexpr char kAnalyzeFallback[] = "I've laid out the analysis board — read the structure yourself.";
constexpr char kNoCleanRead[] = "I don't have a clean read on that right now.";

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
    // The two-argument form of arg fills both places in one pass, so a "%2" inside a ship name is
    // not expanded again.
    return QStringLiteral("You are %1 - %2. ").arg(who, how);
}

QString personaSettings()
{
    const SettingsBatch settings;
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

QString answerSystemPrompt()
{
    return personaSettings() + QString::fromLatin1(kAssistantAnswerInstruction);
}

// A turn remembered as "price of NQ", get_metric, NQ, last becomes the line - "price of NQ" ->
// get_metric NQ (last); an empty symbol or argument is left out together with its space or
// brackets.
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
    // Once the model has loaded, a waiting turn swaps the long loading limit for the normal one;
    // without this a stalled turn could keep thinking for up to five minutes.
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

// Ends the turn without touching the remembered turns, the pending clarification or the background
// ids. With both ids at 0, outputs still on their way match nothing and are dropped. The
// clarification has to survive, because deliverLine resets the turn right after the question is
// asked.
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

// Starting a running QTimer restarts it, so every call gives the turn a full new period: 60
// seconds when the engine is ready, 300 while it loads.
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
    // Must come before resetTurn, which empties request_.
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

// Starts a turn with the routing call. Blank text is ignored, and an unavailable engine is
// reported before any state changes. A call made during a running turn replaces that turn: the new
// ids no longer match its outputs.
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
        // The pending question gets one reply. If the reply resolves to a ticker, "where is the
        // flip" and "NQ" become "where is the flip NQ"; otherwise the waiting text is dropped and
        // the reply is routed as a request of its own.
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

// Shows the answer as it grows. Each accepted piece restarts the watchdog, so the limit runs from
// the last piece and not from the start of the answer.
void VoiceAssistant::onLlmPartial(uint id, const QString& text)
{
    if (answerId_ == 0 || id != answerId_ || streamingBlocked_)
        return;
    armWatchdog();
    streamed_ += text;
    bool blocked = false;
    // The rail checks the whole text so far, since a phrase it blocks may be split across pieces.
    // Once blocked, nothing more is streamed for this answer; finishAnswer checks the final text
    // by itself.
    honestyRail(streamed_, &blocked);
    if (blocked) {
        streamingBlocked_ = true;
        return;
    }
    emit answerStreaming(id, streamed_);
}

// Background ids are looked up first and removed, so such a request reports once and leaves the
// turn alone. An id that fits neither the routing nor the answer call, such as one from a
// cancelled turn, is ignored.
void VoiceAssistant::onLlmFinal(uint id, const QString& text)
{
    if (backgroundIds_.remove(id)) {
        emit backgroundReady(id, text);
        return;
    }
    if (routingId_ != 0 && id == routingId_)
        dispatchToolCall(text);
    else if (answerId_ != 0 && id == answerId_)
        finishAnswer(text);
}

void VoiceAssistant::dispatchToolCall(const QString& output)
{
    // Cleared before the tool runs: should the watchdog fire during the tool call, it finds both
    // ids at 0 and does nothing.
    routingId_ = 0;
    const QString trimmed = output.trimmed();
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8());
    if (!document.isObject() || !toolRunner) {
        logFormat(LogLevel::Warn, "VoiceAssistant: unusable ACT reply: {}", assistantLogText(trimmed));
        resetTurn();
        emit unavailable(QString::fromLatin1(kAssistantNotUnderstood));
        return;
    }
    const QJsonObject call = document.object();
    const QString tool = call.value(QStringLiteral("tool")).toString();
    // Upper case makes "es" and "ES" one symbol. For explain_feature this field names the topic,
    // which finishAnswer looks up in the databank.
    const QString symbol = call.value(QStringLiteral("symbol")).toString().toUpper();
    const QString metric = call.value(QStringLiteral("metric")).toString();
    if (tool.isEmpty()) {
        resetTurn();
        emit unavailable(QString::fromLatin1(kAssistantNotUnderstood));
        return;
    }
    QString argument = metric;
    // The level comes from the user's own words, not from the model's metric field. A level of
    // 4500.5 is passed as "4500.5000"; zero or less gives an empty argument.
    if (tool == QLatin1String(kToolSetAlert)) {
        const double level = parseAlertRequest(request_);
        argument = level > 0 ? QString::number(level, 'f', 4) : QString();
    }
    lastTool_ = tool;
    lastSymbol_ = symbol;
    lastArgument_ = argument;

    const QString result = toolRunner(tool, symbol, argument);
    const QString directSpeak = QString::fromLatin1(kDirectSpeakMarker);
    const QString panelOpened = QString::fromLatin1(kPanelOpenedNoFactMarker);
    const bool explain = tool == QLatin1String(kToolExplainFeature);
    const auto lineOr = [](const QString& text, const char* fallback) {
        const QString line = text.trimmed();
        return line.isEmpty() ? QString::fromUtf8(fallback) : line;
    };
    // The markers are tested before the tool names; otherwise set_alert or analyze_symbol would
    // speak a marker aloud as its result.
    if (result.startsWith(directSpeak)) {
        // BOOK is a placeholder and no instrument. Leaving it in the remembered turn would let a
        // follow-up such as "the same" carry it forward as the symbol.
        if (lastSymbol_ == QLatin1String(kBookSymbol))
            lastSymbol_.clear();
        deliverLine(lineOr(result.mid(directSpeak.size()), kDirectSpeakEmpty), true);
        return;
    }
    if (explain && result.startsWith(panelOpened)) {
        deliverLine(lineOr(result.mid(panelOpened.size()), kPanelOpenedEmpty), true);
        return;
    }
    if (result == QLatin1String(kClarifySymbolMarker)) {
        // Saves the question for beginTurn to complete with the ticker. The exchange is not
        // remembered as a turn, since no tool result was given.
        clarifyRequest_ = request_;
        clarifyPending_ = true;
        deliverLine(QString::fromLatin1(kClarifyQuestion), false);
        return;
    }
    if (tool == QLatin1String(kToolOpenPanels) || tool == QLatin1String(kToolOpenNamedPanel)) {
        bool blocked = false;
        const QString railed = honestyRail(result, &blocked).trimmed();
        deliverLine(blocked || railed.isEmpty() ? QString::fromLatin1(kOpenedPanelLine) : railed, true);
        return;
    }
    if (tool == QLatin1String(kToolSetAlert)) {
        deliverLine(result.trimmed().isEmpty() ? QString::fromUtf8(kAlertFallback) : result, true);
        return;
    }
    if (tool == QLatin1String(kToolAnalyzeSymbol)) {
        deliverLine(result.trimmed().isEmpty() ? QString::fromUtf8(kAnalyzeFallback) : result, true);
        return;
    }
    // Without a fact the model would have nothing to answer from, so an empty explanation gets the
    // databank's fixed line.
    if (explain && result.trimmed().isEmpty()) {
        deliverLine(KnowledgeDatabank::noInfoLine(), true);
        return;
    }
    phraseAnswer(result);
}

// Makes the second model call, passing no grammar because the answer is prose and not a tool call.
// The fact is kept in fact_ so finishAnswer can hold the answer against it.
void VoiceAssistant::phraseAnswer(const QString& fact)
{
    const QString user = QStringLiteral("Question: %1\n\nCONTEXT:\n%2").arg(request_, fact);
    streamed_.clear();
    streamingBlocked_ = false;
    fact_ = fact;
    const uint id = engine_->generate(answerSystemPrompt(), user, QString());
    if (id == 0) {
        resetTurn();
        emit unavailable(QString::fromLatin1(kAssistantUnavailable));
        return;
    }
    answerId_ = id;
    armWatchdog();
}

void VoiceAssistant::finishAnswer(const QString& output)
{
    answerId_ = 0;
    const QString trimmed = output.trimmed();
    const QString answer = trimmed.isEmpty() ? QString::fromLatin1(kNoCleanRead) : trimmed;
    bool blocked = false;
    const bool explain = lastTool_ == QLatin1String(kToolExplainFeature);
    // An explanation goes through the rail alone; other answers are also checked with the fact
    // they were phrased from.
    const QString guarded = explain ? honestyRail(answer, &blocked) : guardAnswer(answer, fact_, &blocked);
    if (blocked) {
        logFormat(LogLevel::Warn,
                  "VoiceAssistant: honesty rail blocked an advice/target/P&L/unverified-number answer: {}",
                  assistantLogText(trimmed));
    }
    setState(Speaking);
    emit answerReady(guarded);
    if (speak_) {
        QString spoken = guarded;
        if (explain) {
            // For an explanation the databank's spoken line is read out in place of the model's
            // text; if no entry is found, the shown text is spoken.
            if (const KnowledgeEntry* entry = KnowledgeDatabank::instance().find(lastSymbol_))
                spoken = entry->spokenLine();
        }
        SquawkEngine::instance().readBack(spoken);
    }
    rememberTurn(request_, lastTool_, lastSymbol_, lastArgument_);
    resetTurn();
}

// The signal names no request, so a failure counts for everything outstanding: the turn ends and
// background ids are forgotten. A failure with no turn pending is logged but not shown.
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
    // The turn is cleared before the restart, so a failure signalled by the restart finds no
    // pending turn and the user gets one message.
    resetTurn();
    engine_->restart();
    emit unavailable(QString::fromUtf8(kAssistantTurnStalled));
}

} // namespace veltrane
