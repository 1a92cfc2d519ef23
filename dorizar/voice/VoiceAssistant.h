// The voice assistant: one spoken or typed request becomes one turn on the language
// model. The routing request is bound by the tool grammar to one JSON tool call; its
// outputs, the streamed answer under the honesty rail, failures and the turn watchdog
// are sorted here.
#pragma once

#include "voice/LlmEngine.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QTimer;

namespace veltrane {

inline constexpr char kShipNameKey[] = "voice/ship_name";
inline constexpr char kShipTemperamentKey[] = "voice/ship_temperament";
inline constexpr int kTurnWatchdogMs = 60000;
// Results the shell's tool runner hands back in place of a fact.
inline constexpr char kDirectSpeakMarker[] = "__VELTRANE_DIRECT_SPEAK__";
inline constexpr char kClarifySymbolMarker[] = "__VELTRANE_CLARIFY_SYMBOL__";
inline constexpr char kPanelOpenedNoFactMarker[] = "__VELTRANE_PANEL_OPENED_NO_FACT__";
inline constexpr char kOpenedPanelLine[] = "Opened that panel.";
// While the model still loads no answer can come; a helper stuck there must not keep the
// turn thinking for good.
inline constexpr int kModelLoadCeilingMs = 300000;

// One remembered turn: what was asked and the tool call it became.
struct AssistantTurn {
    QString request;
    QString tool;
    QString symbol;
    QString argument;
};

// "You are <name> - <temperament>. " with the defaults for blank parts.
QString personaIntro(const QString& name, const QString& temperament);
// The persona of the settings (ship name "Tavrin" by default).
QString personaSettings();
QString routerSystemPrompt();
// The persona, then the rules the phrased answer is held to.
QString answerSystemPrompt();
// The request alone, or the recent turns (oldest first) and then "NEW REQUEST: ...".
QString routerUserPrompt(const QList<AssistantTurn>& turns, const QString& request);

class VoiceAssistant : public QObject {
    Q_OBJECT
public:
    enum State : int { Idle = 0, Thinking = 1, Speaking = 2 };
    Q_ENUM(State)
    static constexpr int kMaxRememberedTurns = 4;

    explicit VoiceAssistant(QObject* parent = nullptr);
    ~VoiceAssistant() override;

    LlmEngine* engine() const { return engine_; }
    // A request a caller sent on the engine itself; its final output comes back through
    // `backgroundReady`, never as a turn.
    void addBackgroundId(uint id) { backgroundIds_.insert(id); }

    State state() const { return state_; }
    const QString& currentRequest() const { return request_; }
    uint routingId() const { return routingId_; }
    uint answerId() const { return answerId_; }
    const QList<AssistantTurn>& recentTurns() const { return turns_; }
    bool turnInFlight() const { return routingId_ != 0 || answerId_ != 0 || state_ != Idle; }

    // The shell's hooks; each may be absent.
    std::function<QString(const QString& tool, const QString& symbol, const QString& arg)> toolRunner;
    std::function<QString(const QString& heard)> symbolResolver;
    std::function<QString()> shipStateProvider;

    void setState(State state);
    void resetTurn();
    void armWatchdog();
    // Answers the turn with a line: Speaking, the line shown (and spoken), then Idle.
    void deliverLine(const QString& line, bool remember);
    void rememberTurn(const QString& request, const QString& tool, const QString& symbol, const QString& argument);
    // The shell's cancel (the user talks over the assistant): late outputs no longer match.
    void cancelTurn() { resetTurn(); }

public slots:
    void beginTurn(const QString& heard, bool speak = true);
    void onLlmPartial(uint id, const QString& text);
    void onLlmFinal(uint id, const QString& text);
    void onLlmFailed(const QString& why);
    void onTurnWatchdog();

signals:
    void stateChanged(veltrane::VoiceAssistant::State state);
    void answerReady(const QString& text);
    void answerStreaming(uint id, const QString& text);
    void unavailable(const QString& why);
    void backgroundReady(uint id, const QString& text);

private:
    void dispatchToolCall(const QString& output);
    void phraseAnswer(const QString& fact);
    void finishAnswer(const QString& output);

    LlmEngine* engine_ = nullptr;
    QTimer* watchdog_ = nullptr;
    State state_ = Idle;
    uint routingId_ = 0;
    uint answerId_ = 0;
    QSet<uint> backgroundIds_;
    QString request_;
    bool speak_ = true;
    QString streamed_;
    bool streamingBlocked_ = false;
    QString fact_;
    bool clarifyPending_ = false;
    QString clarifyRequest_;
    QString lastTool_;
    QString lastSymbol_;
    QString lastArgument_;
    QList<AssistantTurn> turns_;
};

} // namespace veltrane
