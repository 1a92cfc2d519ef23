// The market narrator: it watches the prints and books of the focus symbol and the lines
// the shell hands it, and turns what it sees into paced spoken lines.
#pragma once

#include "marketdata/DepthBook.h"
#include "marketdata/TradeTick.h"
#include "voice/CrossMarketModel.h"
#include "voice/TapeCallGate.h"
#include "voice/TapeLane.h"
#include "voice/VoiceAssistant.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace veltrane {

class TtsVoice;

// The narration switches: the Tools menu writes them, the narration reads them on reload.
inline constexpr char kNarrationEnabledKey[] = "squawk/shipwatch_enabled";
inline constexpr char kNarrationSonarModeKey[] = "squawk/sonar_mode";
inline constexpr char kNarrationDomCalloutsKey[] = "squawk/shipwatch_dom_enabled";
inline constexpr char kNarrationLevelCalloutsKey[] = "squawk/shipwatch_level_enabled";
inline constexpr char kNarrationAbsorptionCalloutsKey[] = "squawk/shipwatch_absorption_enabled";
inline constexpr char kNarrationExtremeCalloutsKey[] = "squawk/shipwatch_extreme_enabled";
inline constexpr char kNarrationFlowCalloutsKey[] = "squawk/shipwatch_flow_enabled";
inline constexpr char kNarrationTapeCalloutsKey[] = "squawk/shipwatch_tape_enabled";
inline constexpr char kNarrationNewsCalloutsKey[] = "squawk/shipwatch_news_enabled";
inline constexpr char kNarrationEconCalloutsKey[] = "squawk/shipwatch_econ_enabled";
inline constexpr char kNarrationCorvaneCalloutsKey[] = "squawk/shipwatch_corvane_enabled";
inline constexpr char kNarrationMoveCalloutsKey[] = "squawk/shipwatch_move_enabled";
inline constexpr char kNarrationSessionCalloutsKey[] = "squawk/shipwatch_session_enabled";
inline constexpr char kNarrationDivergenceCalloutsKey[] = "squawk/shipwatch_divergence_enabled";
inline constexpr char kNarrationLeadershipCalloutsKey[] = "squawk/shipwatch_leadership_enabled";
inline constexpr char kNarrationImbalanceCalloutsKey[] = "squawk/shipwatch_imbalance_enabled";
inline constexpr char kNarrationDragCalloutsKey[] = "squawk/shipwatch_drag_enabled";
inline constexpr char kNarrationCrossCalloutsKey[] = "squawk/shipwatch_cross_enabled";
// The comms path sounds its squelch cue a moment ahead of the spoken line.
inline constexpr char kNarrationCommsSquelchKey[] = "squawk/comms_squelch";
inline constexpr int kNarrationSonarModeCount = 3;
// Switches are re-read at most this often; a focus change forces the next read.
inline constexpr qint64 kNarrationReloadHoldMs = 750;
inline constexpr int kNarrationFlushMs = 600;
inline constexpr qint64 kNarrationStaleMs = 8000;
inline constexpr qint64 kNarrationGovernorWindowMs = 3600000;

// The statements lane hands the language model at most this much of a statement.
inline constexpr int kStatementPromptMaxChars = 4000;
inline constexpr int kStatementSpokenMaxChars = 240;
inline constexpr int kStatementModelMinChars = 200;
inline constexpr int kStatementAnswerWaitMs = 8000;

// The text with white space simplified, cut after a sentence end in the second half of the
// first `maxLength` characters, else at a blank; whole when it fits.
QString trimForSpeech(const QString& text, int maxLength);
// Letters and digits lower-cased, every run of anything else one blank.
QString normalizeForMatch(const QString& text);

// One megacap as the cross-market lanes read it: its spoken name and, for divergence and
// drag, its day change in percent; for leadership its order flow, (buy - sell) / (buy + sell).
struct NarrationLeg {
    QString name;
    double value = 0.0;
};

// One named price level the level-crossing lane watches ("the call wall", "yesterday's high").
struct ShipWatchLevel {
    double price = 0.0;
    QString name;
};

// The switches the narration works from between two reloads.
struct ShipWatchSettings {
    int32_t sonarMode = 0;  // 0 narration only, 1 also cues, 2 cue lanes spoken with the master off
    bool enabled = false;
    bool dom = true;
    bool level = true;
    bool absorption = true;
    bool extreme = true;
    bool flow = false;
    bool tape = true;

    bool operator==(const ShipWatchSettings&) const = default;
};

struct LanePolicy {
    qint64 minGapMs = 0;
    qint64 keyCooldownMs = 0;
    int32_t hourlyCap = 0;
};

// A line waiting for the next narration flush.
struct NarrationItem {
    QString lane;
    QString symbol;  // upper-case
    QString text;
    int32_t priority = 0;
    qint64 queuedAtMs = 0;
};

// " They agree." or " These disagree. This is a pass." when lines of more than one lane about
// the main symbol read one way each; empty otherwise.
QString narrationAgreementTail(const QList<NarrationItem>& kept, const QString& mainSymbol);

class ShipWatch : public QObject {
    Q_OBJECT
public:
    explicit ShipWatch(QObject* parent = nullptr);

    // The switches and the focus symbol's tape thresholds, re-read at most every 750 ms (at
    // once after a focus change or when the clock went back). A sonar mode outside 0..2 reads
    // as 0.
    const ShipWatchSettings& reloadSettings();
    // Re-reads now: the Tools menu's switches take effect at once.
    const ShipWatchSettings& reloadSettingsNow()
    {
        lastReloadMs_ = 0;
        marketLanesReadMs_ = 0;
        return reloadSettings();
    }
    const ShipWatchSettings& settings() const { return settings_; }
    bool narrationEnabled() const { return settings_.enabled; }
    int sonarMode() const { return settings_.sonarMode; }
    bool tapeCalloutsEnabled() const { return settings_.tape; }
    bool flowCalloutsEnabled() const { return settings_.flow; }
    bool levelCalloutsEnabled() const { return settings_.level; }

    // The symbol the trade and depth lanes follow, trimmed and upper-cased.
    void setFocusSymbol(const QString& symbol);
    QString focusSymbol() const { return focusSymbol_; }
    // The last price of every symbol seen, spelled as the caller spelled it; 0 when none.
    double lastPrice(const QString& symbol) const { return lastPrices_.value(symbol, 0.0); }

    // The assistant whose language model the statements lane asks; not owned.
    void setAssistant(VoiceAssistant* assistant) { assistant_ = assistant; }
    VoiceAssistant* assistant() const { return assistant_; }

    // The tape lane of the focus symbol: its thresholds as resolved, whether it listens, the
    // gate that decides what is said.
    const TapeLane& tapeLane() const { return tapeLane_; }
    const TapeThresholds& tapeThresholds() const { return tapeThresholds_; }
    bool tapeLaneActive() const { return tapeActive_; }
    const TapeSpeaker& tapeSpeaker() const { return tapeSpeaker_; }
    const QList<TapeEvent>& tapeEvents() const { return tapeEvents_; }
    // The wall clock in epoch ms; tests pin it, an empty function unpins it.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

public slots:
    void onTrade(const QString& symbol, double price, double size, bool isBuy)
    {
        onTradeEx(symbol, price, size, isBuy, 0);
    }
    // `tsUs`: the print's exchange time in microseconds; 0 when the feed gave none.
    void onTradeEx(const QString& symbol, double price, double size, bool isBuy, qint64 tsUs);
    void onDepthBook(const QString& symbol, std::shared_ptr<const veltrane::DepthBook> book);
    // The language model's answer to one of the statements lane's requests; others are ignored.
    void onEnrichmentReady(int reqId, const QString& text);

public:
    // A batch of the trade bus: each print goes to onTradeEx, then the tape gate runs once.
    void onTrades(const QList<veltrane::TradeTick>& batch);
    // Every 250 ms: the lane's clock runs on between prints.
    void onTapeTimer();
    // -- the lanes of the feed poll: economic countdowns, headlines, statements --
    void onEconEvent(const QString& id, const QString& name, int secondsUntil);
    // "<name> in sixty seconds." or "Heads up. <name> in 5 minutes.", each stage once per event.
    QString econCountdownLine(const QString& id, const QString& name, int secondsUntil);
    // A headline of the news poll: a new macro headline is spoken through the comms path.
    void onHeadline(const QString& id, const QString& title);
    // A statement of the feed poll: its most market-relevant sentence, picked word for word
    // by the language model when the statement is long and the model can run.
    void onStatement(const QString& id, const QString& text, const QString& marker, qint64 postedMs);
    // The line said without the language model; empty for a seen id, another marker than
    // "SPEAK", or a statement posted outside the last 15 minutes.
    QString statementMarker(const QString& id, const QString& text, const QString& marker, qint64 postedMs,
                            qint64 nowMs);
    static QString statementTopicLine(const QString& text, int maxLength);
    static QString statementLine(const QString& sentence);
    // The answer when it occurs word for word in the statement, else empty.
    static QString verbatimSentence(const QString& statement, const QString& answer);
    void speakStatement(const QString& line);
    int pendingStatementCount() const { return int(pendingStatements_.size()); }

    // The large-print line of a print of the focus symbol (its averages move on every
    // call); empty when the print is not heavy or one was said under 15 s ago.
    QString largePrintLine(const QString& symbol, double price, double size, bool isBuy, qint64 nowMs);
    // The line of the largest level newly resting in the book; empty when none is new.
    QString restingSizeLine(const QString& symbol, const DepthBook& book);
    // Replaces the symbol's named levels; a level kept by name keeps the side it was last seen on.
    void setLevels(const QString& symbol, const QList<ShipWatchLevel>& levels);
    QList<ShipWatchLevel> levels(const QString& symbol) const { return levelStates_.value(symbol.toUpper()).levels; }
    // The line of the first named level the price crossed; empty on a level's first sight,
    // for a symbol without levels and within 90 s of that level's last crossing.
    QString levelCrossLine(const QString& symbol, double price, qint64 nowMs);
    // "<Ordinal> push into <level> and it has not gone through." when the price left a
    // level's 0.03 % band on the side it came from, from the second such push on.
    QString pushFailedLine(const QString& symbol, double price);
    // "Took out the Asia high." and the like, or the cash session's first new high or low of
    // the day; `minuteOfDay` and `dateYmd` are New York time.
    QString sessionExtremeLine(const QString& symbol, double price, int minuteOfDay, int dateYmd);
    // "Buyers are taking over." once a new side of the decayed net flow has held a minute.
    QString flowShiftLine(const QString& symbol, double size, bool isBuy, qint64 tsMs);
    void flowLane(const QString& symbol, double size, bool isBuy, qint64 tsMs);
    // "<Name> up 1.6 percent on the day." when the move enters a new half-percent band past 1.5 %.
    QString dayMoveLine(const QString& symbol, const QString& spokenName, double percent);
    void onDayMove(const QString& symbol, const QString& spokenName, double percent);
    // The fixed moment of the trading day due at that New York minute, once per date.
    QString sessionMarkLine(int minuteOfDay, int weekday, int dateYmd, bool isHoliday);

    // -- the lanes about the market around the focus symbol --
    void onDivergence(const QString& indexRoot, const QString& indexName, double indexChange,
                      const QList<NarrationLeg>& legs);
    void onLeadership(const QList<NarrationLeg>& legs);
    void onDrag(const QString& indexRoot, const QString& indexName, double indexChange, const QList<NarrationLeg>& legs);
    void onCrossMarket(const QString& symbol, const CrossMarketSnapshot& snapshot);
    void imbalanceLane(const QString& symbol, const DepthBook& book);
    // The index moving against the megacaps that usually carry it.
    QString divergenceLine(const QString& indexRoot, const QString& indexName, double indexChange,
                           const QList<NarrationLeg>& legs);
    // One megacap clearly leading the others by order flow.
    QString megacapLeaderLine(const QList<NarrationLeg>& legs);
    // One megacap carrying the index move up or holding it down.
    QString leadDragLine(const QString& indexRoot, const QString& indexName, double indexChange,
                         const QList<NarrationLeg>& legs);
    // The focus following another market, or come loose from its usual partner.
    QString leadershipLine(const QString& symbol, const CrossMarketSnapshot& snapshot, qint64 nowMs);
    // One side of the first six levels outweighing the other three to one or more.
    QString imbalanceLine(const QString& symbol, const DepthBook& book);

    // "Headline. <title>." for a headline id not seen before whose title names a macro
    // subject and no analyst opinion; empty otherwise. The id is marked seen either way.
    QString headlineLine(const QString& id, const QString& title);

    // -- the governor and the speaking paths --
    // A line of the lane about the key may be said now (and is counted when it may).
    bool laneReady(const QString& lane, const QString& key, qint64 nowMs);
    static LanePolicy lanePolicy(const QString& lane);
    static int lanePriority(const QString& lane);
    // Gathers the line for the next flush, 600 ms after the first line queued.
    void queueNarration(const QString& lane, const QString& symbol, const QString& text);
    const QList<NarrationItem>& narrationQueue() const { return narrationQueue_; }
    void flushNarration();
    // The heaviest line with one supporting clause about the same symbol and the agreement tail.
    QString composeNarration(const QList<NarrationItem>& taken, qint64 nowMs) const;
    // Logs the line and hands it to the squawk, after the squelch cue when that is on and sounded.
    void speakComms(const QString& lane, const QString& symbol, const QString& text);
    // Decides the waiting tape events and says the lines.
    void tapeTick(qint64 nowMs);
    void speakTapeItem(const TapeItem& item);
    // True when the line may be said in the voice (null: the squawk engine's); else `reason` says why.
    bool brandedVoiceRefusal(const QString& text, QString* reason = nullptr, TtsVoice* voice = nullptr) const;
    // When the lane last spoke; 0 when never.
    qint64 laneLastSpokenMs(const QString& lane) const { return lanes_.value(lane).lastSpokenMs; }

private:
    struct PrintStats {
        double averageSize = 0.0;
        int prints = 0;
        qint64 lastSpokenMs = 0;
    };
    struct LevelState {
        QList<ShipWatchLevel> levels;
        QHash<QString, int> sideByLevel;  // +1 above, -1 below
        QHash<QString, qint64> lastCrossMsByLevel;
        QHash<QString, bool> nearByLevel;
        QHash<QString, int> failedPushesByLevel;
        // The side the price was on when last outside the level's band: where a push came from.
        QHash<QString, int> outsideSideByLevel;
    };
    struct SessionRange {
        double high = 0.0;
        double low = 0.0;
        bool seen = false;
    };
    struct PendingStatement {
        QString fallbackLine;
        QString statementText;
    };
    struct CrossMemory {
        QString lastKey;
        qint64 lastMs = 0;
    };
    // The lane's switch and the master switch, re-read at most every 750 ms as the others
    // are: the book lane asks at every depth book of every symbol.
    bool marketLaneOn(const char* laneKey);
    // The governor, the honesty rail and the queue, as every market lane ends.
    void sayMarketLine(const QString& lane, const QString& key, const QString& line, qint64 nowMs);
    struct FlowState {
        double net = 0.0;  // buys positive
        double gross = 0.0;
        qint64 lastMs = 0;
        qint64 firstMs = 0;
        int32_t prints = 0;
        int32_t bias = 0;  // +1 buyers, -1 sellers, 0 none yet
        int32_t pendingBias = 0;
        qint64 pendingSinceMs = 0;
    };
    struct LaneState {
        qint64 lastSpokenMs = 0;
        QHash<QString, qint64> lastByKey;
        int32_t spokenInWindow = 0;
        qint64 windowStartMs = 0;
    };

    qint64 nowMs() const;
    void reloadTapeLane();
    // The honesty rail, then the queue.
    void railAndQueue(const QString& lane, const QString& text);

    QHash<QString, PrintStats> printStats_;
    QHash<QString, LevelState> levelStates_;
    QHash<QString, LaneState> lanes_;
    QHash<QString, bool> announcedEconStages_;
    QSet<QString> seenHeadlines_;
    QSet<QString> seenStatements_;
    QHash<int, PendingStatement> pendingStatements_;
    QPointer<VoiceAssistant> assistant_;
    QHash<QString, int32_t> dayMoveBuckets_;
    QHash<QString, int> divergenceBuckets_;
    QHash<QString, int> leaderBuckets_;
    QHash<QString, int> dragBuckets_;
    QHash<QString, int> imbalanceRatios_;
    QHash<QString, CrossMemory> crossMemory_;
    QHash<QString, QSet<qint64>> restingLevels_;
    QSet<QString> spokenSessionMarks_;
    QHash<QString, SessionRange> sessionRanges_;
    QSet<QString> spokenExtremeMarks_;
    QHash<QString, FlowState> flowStates_;
    QList<NarrationItem> narrationQueue_;
    bool flushArmed_ = false;
    QString focusSymbol_;
    QHash<QString, double> lastPrices_;
    ShipWatchSettings settings_;
    qint64 lastReloadMs_ = 0;
    // The market lanes' switches (the master folded in) as last read, keyed by the lane's key.
    std::vector<std::pair<const char*, bool>> marketLanes_;
    qint64 marketLanesReadMs_ = 0;

    TapeLane tapeLane_;
    TapeSpeaker tapeSpeaker_;
    TapeThresholds tapeThresholds_;
    bool tapeActive_ = false;
    QString tapeSymbol_;  // the focus symbol the thresholds were resolved for
    QList<TapeEvent> tapeEvents_;
    QList<TapeItem> tapeItems_;
    qint64 lastTapePrintMs_ = 0;  // wall time of the last print fed; 0 after a reset
    QTimer tapeTimer_;
    std::function<qint64()> clock_;
};

} // namespace veltrane
