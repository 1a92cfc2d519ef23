// The narration model: it watches the tape and the books of the active market and
// calls out what it sees. Until the narration is built it counts what it was fed; the
// tape lane already detects on the followed symbol's prints.
#pragma once

#include "marketdata/DepthBook.h"
#include "marketdata/TradeTick.h"
#include "voice/TapeLane.h"
#include "voice/VoiceAssistant.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace veltrane {

// The narration switches: the Tools menu writes them, the narration reads them on reload.
inline constexpr char kNarrationEnabledKey[] = "squawk/shipwatch_enabled";
inline constexpr char kNarrationSonarModeKey[] = "squawk/sonar_mode";
inline constexpr char kNarrationTapeCalloutsKey[] = "squawk/shipwatch_tape_enabled";
inline constexpr char kNarrationFlowCalloutsKey[] = "squawk/shipwatch_flow_enabled";
inline constexpr char kNarrationLevelCalloutsKey[] = "squawk/shipwatch_level_enabled";
inline constexpr char kNarrationNewsCalloutsKey[] = "squawk/shipwatch_news_enabled";
// The comms path sounds its squelch cue a moment ahead of the spoken line.
inline constexpr char kNarrationCommsSquelchKey[] = "squawk/comms_squelch";
inline constexpr int kNarrationSonarModeCount = 3;

// One named price level the level-crossing lane watches ("the call wall", "yesterday's high").
struct ShipWatchLevel {
    double price = 0.0;
    QString name;
};

class ShipWatch : public QObject {
    Q_OBJECT
public:
    explicit ShipWatch(QObject* parent = nullptr);

    // Re-reads the narration switches and the followed symbol's tape thresholds. A sonar
    // mode outside 0..2 reads as off.
    void reloadSettings()
    {
        const QSettings settings;
        const int mode = settings.value(QLatin1String(kNarrationSonarModeKey), 0).toInt();
        sonarMode_ = mode >= 0 && mode < kNarrationSonarModeCount ? mode : 0;
        narrationEnabled_ = settings.value(QLatin1String(kNarrationEnabledKey), true).toBool();
        tapeCallouts_ = settings.value(QLatin1String(kNarrationTapeCalloutsKey), true).toBool();
        flowCallouts_ = settings.value(QLatin1String(kNarrationFlowCalloutsKey), false).toBool();
        levelCallouts_ = settings.value(QLatin1String(kNarrationLevelCalloutsKey), true).toBool();
        reloadTapeLane();
    }
    bool narrationEnabled() const { return narrationEnabled_; }
    int sonarMode() const { return sonarMode_; }
    bool tapeCalloutsEnabled() const { return tapeCallouts_; }
    bool flowCalloutsEnabled() const { return flowCallouts_; }
    bool levelCalloutsEnabled() const { return levelCallouts_; }

    int batchesSeen() const { return batches_; }
    int printsSeen() const { return prints_; }
    int booksSeen() const { return books_; }
    // The symbol whose named levels the narration holds; empty before the first hand-over.
    QString levelsSymbol() const { return levelsSymbol_; }
    int levelHandOvers() const { return levelHandOvers_; }

    // The assistant whose language model the statements lane asks; not owned.
    void setAssistant(VoiceAssistant* assistant) { assistant_ = assistant; }
    VoiceAssistant* assistant() const { return assistant_; }
    int enrichmentsSeen() const { return enrichments_; }

    // The levels' symbol is the one the narration follows.
    void setLevelsSymbol(const QString& symbol)
    {
        levelsSymbol_ = symbol;
        ++levelHandOvers_;
        reloadTapeLane();
    }

    // The tape lane of the followed symbol: its thresholds as resolved, whether it listens,
    // and the events it detected (taken by the call gate; until that exists, counted).
    const TapeLane& tapeLane() const { return tapeLane_; }
    const TapeThresholds& tapeThresholds() const { return tapeThresholds_; }
    bool tapeLaneActive() const { return tapeActive_; }
    int tapeEventsSeen() const { return tapeEventsSeen_; }
    // The wall clock in epoch ms; tests pin it, an empty function unpins it.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

public slots:
    // A batch of the trade bus: each print goes to onTradeEx.
    void onTrades(const QList<veltrane::TradeTick>& batch);
    // A single print without a time of its own.
    void onTrade(const QString& symbol, double price, double size, bool isBuy)
    {
        onTradeEx(symbol, price, size, isBuy, 0);
    }
    void onTradeEx(const QString& symbol, double price, double size, bool isBuy, qint64 timeUs);
    // Books of the followed symbol: a newly resting large order sounds the wall cue in sonar mode.
    void onDepthBook(const QString& symbol, std::shared_ptr<const veltrane::DepthBook> book);
    // A headline of the news poll: a new macro headline is spoken through the comms path.
    void onHeadline(const QString& id, const QString& title);
    // A background answer of the assistant to one of the narration's own requests.
    void onEnrichmentReady(int /*requestId*/, const QString& /*text*/) { ++enrichments_; }
    // Every 250 ms: the lane's clock runs on between prints.
    void onTapeTimer();

public:
    // The large-print line of a print of the followed symbol (its averages move on every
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
    // "Headline. <title>." for a headline id not seen before whose title names a macro
    // subject and no analyst opinion; empty otherwise. The id is marked seen either way.
    QString headlineLine(const QString& id, const QString& title);
    // Logs the line and hands it to the squawk, after the squelch cue when that is on and sounded.
    void speakComms(const QString& lane, const QString& symbol, const QString& text);
    // The lane governor: a line of the lane about the key may be said now (and is counted).
    bool laneReady(const QString& lane, const QString& key, qint64 nowMs);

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
    };
    struct LaneState {
        qint64 lastSpokenMs = 0;
        QHash<QString, qint64> lastByKey;
        int spokenInWindow = 0;
        qint64 windowStartMs = 0;
    };

    qint64 nowMs() const;
    bool tapeListening() const { return tapeActive_ && narrationEnabled_ && tapeCallouts_; }
    void reloadTapeLane();
    void runTapeGate();

    bool narrationEnabled_ = true;
    int sonarMode_ = 0;
    bool tapeCallouts_ = true;
    bool flowCallouts_ = false;
    bool levelCallouts_ = true;
    int batches_ = 0;
    int prints_ = 0;
    int books_ = 0;
    QString levelsSymbol_;
    int levelHandOvers_ = 0;
    QPointer<VoiceAssistant> assistant_;
    int enrichments_ = 0;

    TapeLane tapeLane_;
    TapeThresholds tapeThresholds_;
    bool tapeActive_ = false;
    QString tapeSymbol_; // the followed symbol the thresholds were resolved for
    QList<TapeEvent> tapeEvents_;
    qint64 lastTapePrintMs_ = 0; // wall time of the last print fed; 0 after a reset
    int tapeEventsSeen_ = 0;
    QTimer tapeTimer_;
    std::function<qint64()> clock_;

    QHash<QString, PrintStats> printStats_;
    QHash<QString, QSet<qint64>> restingLevels_;
    QHash<QString, LaneState> lanes_;
    QHash<QString, LevelState> levelStates_;
    QSet<QString> seenHeadlines_;
};

} // namespace veltrane
