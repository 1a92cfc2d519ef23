// The film room: one recorded window of one symbol replayed under a clock the user plays,
// pauses, speeds up and scrubs, with the window's chart on the left and the recorded book
// on a ladder on the right. Game Film reviews; Vir Ado drills with simulated orders.
#pragma once

#include "journal/JournalRecords.h"
#include "replay/EvalRun.h"
#include "replay/ReplayFeed.h"
#include "replay/VoiceNoteMark.h"
#include "charts/FilmMark.h"

#include <QByteArray>
#include <QHash>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QGridLayout;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QUrlQuery;
class QVBoxLayout;

namespace veltrane {

class ChartCanvasV3;
class ClipFilming;
class DomV2Window;
struct DrillScenario;
class EngineHandle;
class PaperZorevavEngine;

// A playbook setup a drill trip is attributed to; snapshot -1 or node 0 = none.
struct DrillSetup {
    qint64 snapshotId = -1;
    int nodeId = 0;
    QString label;
    int colorIndex = -1;

    bool isSet() const { return snapshotId >= 0 && nodeId >= 1; }
};

// One graded line of a drill attempt: PASS 1, MISS -1, not evaluable 0.
struct ComplianceRule {
    QString rule;
    QString detail;
    int verdict = 0;
    bool ownCondition = false;
};

// The grade of one drill attempt.
struct DrillCompliance {
    QList<ComplianceRule> rules;
    int passed = 0;
    int missed = 0;
    int notEvaluable = 0;
    int trips = 0;

    void addRule(const ComplianceRule& line)
    {
        rules.append(line);
        (line.verdict > 0 ? passed : line.verdict < 0 ? missed : notEvaluable) += 1;
    }
    // The lines that got a verdict.
    int gradedCount() const { return passed + missed; }
};
// The self-tests' name for an attempt's grade.
using ComplianceSheet = DrillCompliance;

// "-$12.50", "$1234.50": two decimals, no separators; -0 is "$0.00".
QString formatScorecardMoney(double value);
// A drill card's rule counted over the attempt's trips: those that met it, of all.
enum class DrillTripsRule { SetupNamed, StopPlanned, WroteUp };
QString drillTripsRuleText(DrillTripsRule rule, int part, int whole);
// A drill's TEMPER line: the summed score of the scored tags over the marks they made.
QString temperScoreText(int score, int marks);

struct FillMark {
    qint64 tMs = 0;
    double price = 0.0;
    int qty = 1;
    bool isBuy = true;
};

// A film button: text colour on a background, orange when checked.
QPushButton* makeFilmButton(const QString& text, QWidget* parent, const char* color, const char* background);
QString badgeStyle(const char* background);
// "m:ss" of a duration; below a second reads 0:00.
QString formatClock(qint64 ms);
QString playbookNodeKindLabel(int kind);
// Resting-liquidity episodes built from a book document, for the chart's heatmap.
QJsonArray buildBookEpisodes(const QByteArray& bookDocument);
// The typical spacing of book snapshots from measured gaps, 0 while none is regular.
qint64 bookStepEstimate(const QList<qint64>& gaps);
bool promptDrillName(QWidget* parent, const QString& title, QString& name, QString& note);

struct FilmClipOptions {
    int seconds = 30;
    double speed = 2.0;
    bool voiceNotes = true;
    int fps = 30;
    QString path;
};
// The self-tests' name for a film request.
using ClipRequest = FilmClipOptions;

// The product's mark in the frame's bottom-right corner.
void stampClipWatermark(QImage& frame);
// A symbol as a piece of a file name: letters, digits, ".", "-" and "_" kept, anything
// else "_", "tape" when nothing is left.
QString clipSymbolPart(const QString& symbol);
// The path itself when nothing is there, else the first free "-2", "-3", ... before the
// extension: a stretch filmed twice keeps both clips.
QString freeClipPath(const QString& path);
// "<Movies>/Veltrane".
QString clipFolder();
// A clip length under a minute in the clip dialog's choice.
QString clipSecondsText(int seconds);

// The user's recorded moves of a film window and the voice notes among them.
struct FilmMoves {
    QList<FilmMark> marks;
    QList<VoiceNoteMark> voiceNotes;
};

class GameFilmWindow : public QWidget {
    Q_OBJECT
public:
    explicit GameFilmWindow(QWidget* parent = nullptr) : GameFilmWindow(nullptr, false, parent) {}
    GameFilmWindow(EngineHandle* engine, bool drill, QWidget* parent = nullptr);
    ~GameFilmWindow() override;

    EngineHandle* engine() const { return engine_; }
    int mode() const { return mode_; }
    bool isDrill() const { return mode_ == 1; }
    ReplayFeed* feed() const { return feed_; }
    ChartCanvasV3* chart() const { return chart_; }
    DomV2Window* ladder() const { return ladder_; }
    PaperZorevavEngine* paper() const { return paper_; }
    const QString& simBook() const { return simBook_; }
    const QString& symbol() const { return symbol_; }
    qint64 fromMs() const { return fromMs_; }
    qint64 toMs() const { return toMs_; }
    const QString& contextLine() const { return contextLine_; }
    // The film instrument's tick, as the catalogue answers it now.
    double tickSize() const;
    int attempt() const { return attempt_; }
    const QList<int>& attemptTagIds() const { return attemptTagIds_; }

    void loadWindow(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine);
    void resetForWindow(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine);
    void refreshHeader();
    // Blind exists only for drills; set before loading.
    void setBlindMode(bool on) { blind_ = mode_ == 1 && on; }
    bool blindMode() const { return blind_; }
    // The user's own moves recorded in this window.
    int recordedCount() const { return int(moveMarks_.size()); }
    // Fills on the ghost track: MY TAPE's journaled fills, or the last attempt's after RUN IT AGAIN.
    int ghostCount() const { return int(tapeFills_.size()); }
    // The recorded book is shown (depth snapshots landed).
    bool depthActive() const { return bookLoaded_; }
    // Where the last backward scrub put the clock (nearest at or before its target); 0 before one.
    qint64 lastScrubTime() const { return lastScrubTimeMs_; }
    // The shell's names for the blind switch.
    void setBlind(bool on) { setBlindMode(on); }
    bool isBlind() const { return blind_; }
    void refreshBookLabel();

    void setMyTape(bool on);
    void setMyMoves(bool on);
    QString chartSymbolKey() const { return symbol_ + QStringLiteral(".GF"); }
    int revealedMarkCount() const;

    // The user's own journaled fills and recorded moves of the window, shown as the clock
    // reaches them.
    int loadMyTape();
    void addTradeFills(const QList<JournalFill>& fills);
    void refreshTapeMarks();
    // The session logs are read on a worker (`myMovesPending` until they arrive); a click on
    // MY MOVES also says so when the window holds none.
    void loadMyMovesInBackground(bool tellWhenNone = false);
    void applyMyMoves(const FilmMoves& moves);
    bool myMovesPending() const { return myMovesPending_; }
    void refreshMoveMarks();
    const QList<FillMark>& tapeFills() const { return tapeFills_; }
    const QList<FilmMark>& moveMarks() const { return moveMarks_; }
    const QList<VoiceNoteMark>& voiceNotes() const { return voiceNotes_; }
    int nextVoiceNote() const { return nextVoiceNote_; }

    // Bar replay: a window without tape replays its one-minute chart bars.
    void fetchBars(qint64 fromMs, qint64 toMs);
    void revealBarsTo(qint64 tMs);
    qint64 clockMs() const;
    int revealedBarCount() const;
    void startBarReplay();
    void restartBarTimer();
    void setBarsPlaying(bool play);
    void seekBarClock(qint64 tMs);
    // The seek of both modes; a blind drill never jumps past its clock.
    void seekTo(qint64 tMs);
    void showPlaceholderBook(double price, bool force);
    bool loadFromJson(const QString& symbol, const QByteArray& ticksPayload, const QByteArray& barsPayload,
                      const QByteArray& depthPayload);
    bool barMode() const { return barMode_; }
    bool barFallbackPending() const { return barFallbackPending_; }
    qint64 barClockMs() const { return barClockMs_; }
    const QList<qint64>& barMarks() const { return barMarks_; }
    int barCount() const { return int(bars_.size()); }
    QTimer* barTimer() const { return barTimer_; }
    double syntheticBookCenter() const { return syntheticBookCenter_; }
    int placeholderBookBuilds() const { return placeholderBookBuilds_; }

    // Makes a closed journal trade the RE-TRADE reference; drills only. A refused call
    // leaves the window a plain drill.
    bool setRetradeTrade(qint64 tradeId);
    // The shell's earlier name for setRetradeTrade.
    bool loadRetradeTrade(qint64 tradeId) { return setRetradeTrade(tradeId); }
    bool retradeActive() const { return retradeActive_; }
    const JournalTrade& retradeTrade() const { return retradeTrade_; }
    qint64 retradeTradeId() const { return retradeActive_ ? retradeTrade_.id : 0; }
    qint64 referenceTradeId() const { return retradeTradeId(); }
    // The self-tests' names for the re-trade reference, the tape load and the scorecard.
    bool setReferenceTrade(qint64 tradeId) { return setRetradeTrade(tradeId); }
    bool loadTapeJson(const QString& symbol, const QByteArray& tape, const QByteArray& book = {},
                      const QByteArray& bars = {})
    {
        return loadFromJson(symbol, tape, bars, book);
    }
    void setScorecardVisible(bool on) { showScorecard(on); }
    QString scorecardCell(int row, int column) const { return scorecardCellText(row, column); }
    // Plays the run over the schedule, one recorded session after another; drills only.
    void beginEvaluation(const QString& symbol, std::shared_ptr<EvalRun> run, const QList<SessionWindow>& sessions,
                         const QStringList& labels);
    // The session that NEXT SESSION starts.
    int nextEvalSessionIndex() const { return evalRetrySame_ ? evalSessionIndex_ : evalSessionIndex_ + 1; }
    // The current session index, plus 1 unless a retry of it is pending.
    int evalIndexProbe() const { return evalSessionIndex_ + (evalRetrySame_ ? 0 : 1); }
    QString evalReportText() const;
    // The PNG's path: "eval-<symbol>-<local time>.png" in "<Pictures>/Veltrane".
    QString evalReportPath(const QDateTime& localTime) const;
    QTimer* evalBannerTimer() const { return evalBannerTimer_; }
    // The tool tip of the last SAVE REPORT.
    const QString& lastEvalReportMessage() const { return lastEvalReportMessage_; }

    // Filming: the window from the clock forward into an MP4 file.
    bool canFilmClip() const { return clipButton && clipButton->isEnabled(); }
    // The self-tests' names for the CLIP button's state and the window's feed.
    bool clipEnabled() const { return canFilmClip(); }
    // The game-film shot's names for the window's parts and actions.
    ChartCanvasV3* filmChart() const { return chart_; }
    PaperZorevavEngine* paperEngine() const { return paper_; }
    bool barReplayActive() const { return barMode_; }
    void scrubTo(qint64 tMs) { seekTo(tMs); }
    void simMarketOrder(bool buy) { placeSimMarketOrder(buy); }
    void simFlatten() { flattenSim(); }
    QString saveDrillFromWindow(const QString& name, const QString& note, QString* error)
    {
        return saveWindowAsDrill(name, note, error);
    }
    bool declarePlaybookSetup(qint64 snapshotId, int nodeId) { return setDeclaredSetup(snapshotId, nodeId); }
    ReplayFeed* replayFeed() const { return feed_; }
    // The written file's path, or empty with the reason in `error`. The callback gets
    // (done, total) frames and returns false to stop. Waits for the clip: for the modes
    // and tests, which drive the window themselves.
    QString filmClip(const FilmClipOptions& options, QString* error,
                     const std::function<bool(int, int)>& progress = {});
    // Starts filming a frame per turn of the event loop, the encoding on a worker, and
    // returns at once: null after a refusal, which `done` was told already. `done` gets the
    // written path, or an empty path and the reason, once.
    ClipFilming* startFilmClip(const FilmClipOptions& options, std::function<bool(int, int)> progress,
                               std::function<void(const QString& path, const QString& error)> done);
    // Reads the recorder's logs on the calling thread: for the modes and tests. The window
    // runs voiceNotesLookup's work on a worker.
    QList<VoiceNoteMark> voiceNotesInSpan(qint64 fromMs, qint64 toMs) const;
    // The lookup of a span's notes, to run on any thread (it holds no pointer to the window).
    std::function<QList<VoiceNoteMark>()> voiceNotesLookup(qint64 fromMs, qint64 toMs) const;
    // True while the clip dialog's count of the span's notes is on its way from the worker.
    static bool voiceNotesCounting(const QCheckBox* notes);
    // "film-<symbol>-<clock in the display zone>.mp4" in the clip folder.
    QString defaultClipPath() const;
    bool filming = false;

    // The header line as shown (its times follow the display zone).
    QString headerText() const;
    bool scorecardVisible() const;
    void refreshScorecard();
    // Grades attempt n (from 1) on its closed SIM trips: the four process rules, then the
    // declared setup's own conditions, ungraded.
    DrillCompliance gradeAttempt(int n);
    // The CONDITION labels reachable from a setup node, cached per load.
    QStringList setupConditions(qint64 snapshotId, int nodeId);
    // The text of the grid cell; empty when there is none.
    QString scorecardCellText(int row, int column) const;
    // Top right of the window, under the Sim banner when it shows; never left of the window.
    void placeScorecard();
    int headerRefreshes = 0;
    int bookSnapshotCount() const { return bookSnapshotCount_; }
    // The self-tests' names: book snapshots taken in since the load, the time of the one
    // shown, and the fills the current attempt has recorded.
    int bookIngestCount() const { return bookSnapshotCount_; }
    qint64 bookStampMs() const { return lastBookStampMs_; }
    int recordedFillCount() const { return int(simFills_.size()); }
    bool bookLoaded() const { return bookLoaded_; }
    qint64 bookStepMs() const { return bookStepMs_; }
    int bookEpisodeCount() const { return bookEpisodeCount_; }

    // Every simulated order of the window goes through here, past the evaluation gate.
    void placeSimOrder(const QString& symbol, bool buy, int qty, double limitPrice, bool market, int tpTicks,
                       int slTicks, double tick, int bracketMode);
    void placeSimMarketOrderQty(bool buy, int qty);
    // The window as a library drill: the new drill's id, or empty with the reason in `error`.
    QString saveWindowAsDrill(const QString& name, const QString& note, QString* error);
    DrillScenario drillOfWindow(const QString& name, const QString& note) const;
    // Ask the journal for the load's tags once; their ids arrive from its writer.
    void ensureDrillTag();
    void ensureAttemptTag();
    // Entry attempt - 1 of the attempts' tags becomes `id` (0: its tag is on its way).
    void noteAttemptTagId(int attempt, int32_t id);
    int drillTagId() const { return drillTagId_; }
    int attemptTagId() const { return attemptTagId_; }
    // Arms a run without starting a session: the next tape that loads begins the first one.
    void attachEvaluation(std::shared_ptr<EvalRun> run, const QStringList& labels);
    // The self-tests' names: an evaluation armed over the days, and a tape already fetched.
    void beginEvaluationWithRun(std::shared_ptr<EvalRun> run, const QStringList& days)
    {
        attachEvaluation(std::move(run), days);
    }
    bool loadSessionJson(const QString& symbol, const QByteArray& tape, const QByteArray& bars = {},
                         const QByteArray& depth = {})
    {
        return loadFromJson(symbol, tape, bars, depth);
    }
    void refreshEvalBanner();
    const QString& evalRefusal() const { return evalRefusal_; }
    // The self-tests' names: the refusal of the last simulated order, and a market order.
    const QString& lastOrderMessage() const { return evalRefusal_; }
    void placeTestOrder(bool buy, int qty) { placeSimMarketOrderQty(buy, qty); }
    int evalSessionIndex() const { return evalSessionIndex_; }
    bool evalActive() const { return evalActive_; }
    bool nextSessionButtonVisible() const { return nextSessionButton && !nextSessionButton->isHidden(); }
    QString nextSessionButtonText() const;
    QString evalBannerText() const;
    bool evalReportVisible() const;
    int simPosition() const { return simPosition_; }
    const QList<FillMark>& simFills() const { return simFills_; }
    DrillSetup declaredSetup;
    // Declares the setup node of a saved playbook; a snapshot below 0 or a node below 1
    // clears the declaration. False (nothing changed) outside Vir Ado or for an unknown node.
    bool setDeclaredSetup(qint64 snapshotId, int nodeId);
    void refreshSetupButton();

    QString evalSymbol;
    std::shared_ptr<EvalRun> evalRun;
    QList<SessionWindow> evalSessions;
    QStringList evalLabels;

    // Widgets other parts and tests read.
    QLabel* titleLabel = nullptr;
    QLabel* headerLabel = nullptr;
    QLabel* stateLabel = nullptr;
    QLabel* partialBadge = nullptr;
    QLabel* noTapeBadge = nullptr;
    QLabel* simBanner = nullptr;
    QLabel* evalBanner = nullptr;
    QLabel* bookModeLabel = nullptr;
    QLabel* noTapeOverlay = nullptr;
    QLabel* clockLabel = nullptr;
    QLabel* positionLabel = nullptr;
    QPushButton* playButton = nullptr;
    std::array<QPushButton*, 5> speedButtons{};
    QPushButton* skipDeadButton = nullptr;
    QPushButton* myTapeButton = nullptr;
    QPushButton* myMovesButton = nullptr;
    QSlider* scrubSlider = nullptr;
    QSpinBox* qtySpin = nullptr;
    QPushButton* buyMktButton = nullptr;
    QPushButton* sellMktButton = nullptr;
    QPushButton* flattenButton = nullptr;
    QPushButton* runAgainButton = nullptr;
    QPushButton* nextSessionButton = nullptr;
    QPushButton* clipButton = nullptr;
    QLabel* attemptLabel = nullptr;
    QPushButton* scorecardButton = nullptr;
    QPushButton* saveDrillButton = nullptr;
    QPushButton* setupButton = nullptr;
    QFrame* scorecardFrame = nullptr;
    QFrame* evalReportFrame = nullptr;

signals:
    // SAVE REPORT finished writing (or failed to write) the picture.
    void evalReportSaved(bool saved, const QString& path);

public slots:
    // Later steps fill these; their buttons are wired already.
    void onClipRequested();
    void runItAgain();
    void startEvalSession(int index);
    void finishEvalSession();
    void showEvalReport();
    void saveEvalReport();
    void showScorecard(bool on);
    void saveDrill();
    void declareSetup();
    void placeSimMarketOrder(bool buy);
    void onEvalCheck();
    void flattenSim();
    // A tape load that failed: said on the window, and retried by an evaluation.
    void onFeedError(const QString& message);

private slots:
    void onTick(const QString& symbol, double price, double size, bool isBuy, qint64 tMs);
    void onLoaded(int tickCount, bool truncated);
    void onProgress(qint64 tMs, qint64 fromMs, qint64 toMs);
    void onFeedState(veltrane::ReplayFeed::State state);
    void onDepthSnapshot(const QString& symbol, const QJsonObject& payload, qint64 tMs);
    void onDepthLoaded(int snapCount, bool truncated);
    void onSimFill(const QString& symbol, bool buy, int qty, double price, const QString& kind, bool wasBracketChild);
    void onSimTradeClosed(qint64 tradeId);
    void onSimPositionChanged(const QString& symbol);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void buildTransport(QWidget* bar);
    void buildScorecardFrame();
    TradeFilter attemptFilter(int tagId) const;
    void fillCompliancePanel(const DrillCompliance& grade);
    void addComplianceLine(const QString& text, const char* colour, bool bold);
    QLabel* makeScorecardCell(const QString& text, const char* colour, bool bold);
    void addOrigRow();
    void addAttemptRow(int n, int row);
    void updateVoiceNoteChoice(QComboBox* length, QComboBox* speed, QCheckBox* notes, qint64 clock);
    // Whether the clip takes the span's notes: as ticked, or, while still counted, yes.
    static bool voiceNotesChosen(const QCheckBox* notes);
    // The CLIP dialog's last word: the saved path with "Show in folder", or the reason.
    static void showFilmedClip(QPointer<GameFilmWindow> self, const QString& path, const QString& error);
    // Films what the CLIP dialog chose, behind a progress dialog.
    void filmChosenClip(FilmClipOptions options);
    void connectFeed();
    void connectSim();
    void scheduleEvalCheck();
    void onPlayClicked();
    void onBarsReply(QNetworkReply* reply, qint64 fromSec, qint64 toSec, quint64 serial);
    void applyBars(QList<QJsonObject> bars);
    // A capped GET of a backend path for the window's symbol; null when nothing was sent.
    QNetworkReply* getFilmJson(const char* path, const QUrlQuery& query, int timeoutMs);
    // The body of a finished film reply; empty when it failed or was refused.
    QByteArray filmReplyBody(QNetworkReply* reply, const char* what) const;
    // Bars and episodes are parsed on a worker; their results come back here.
    void onReplyParsed(qulonglong token, const std::shared_ptr<void>& result);
    void onBarStep();
    void refreshClockLabel(qint64 t);
    void revealMarksTo(qint64 t);
    void reloadOverlayLanes();
    QString canonicalFilmSymbol(const QString& symbol) const;
    void refreshSpeedButtons();
    void setTapeBadges(bool partial, bool noTape);
    void requestBookEpisodes();
    void onBookEpisodesReply(QNetworkReply* reply, quint64 serial, qint64 from, qint64 to);
    void seedBookEpisodes(const QJsonArray& episodes);

    int mode_ = 0;
    EngineHandle* engine_ = nullptr;
    ReplayFeed* feed_ = nullptr;
    ChartCanvasV3* chart_ = nullptr;
    DomV2Window* ladder_ = nullptr;
    PaperZorevavEngine* paper_ = nullptr;
    QNetworkAccessManager* net_ = nullptr;
    QString simBook_;
    QString symbol_;
    qint64 fromMs_ = 0;
    qint64 toMs_ = 0;
    QString contextLine_;
    double syntheticBookCenter_ = 0.0;
    bool scrubbing_ = false;
    qint64 lastScrubTimeMs_ = 0;
    bool blind_ = false;
    qint64 barCursor_ = -1;
    double lastPrice_ = 0.0;
    qint64 sessionStartMs_ = 0;
    QList<FillMark> simFills_;
    QList<FillMark> tapeFills_;
    bool myTapeOn_ = false;
    bool myMovesOn_ = false;
    int attempt_ = 1;
    QList<int> attemptTagIds_;
    bool bookLoaded_ = false;
    int bookSnapshotCount_ = 0;
    qint64 lastBookStampMs_ = 0;
    QList<qint64> bookIntervals_;
    bool bookFirstIngest_ = true;
    qint64 bookStepMs_ = 0;
    QString bookEpisodesKey_;
    QByteArray bookPayload_;
    quint64 loadSerial_ = 0;
    int bookEpisodeCount_ = 0;
    int revealedMarks_ = 0;
    quint64 barsRequestSerial_ = 0;
    qulonglong barsParseToken_ = 0;
    qulonglong episodesParseToken_ = 0;
    QList<QJsonObject> bars_;
    bool barMode_ = false;
    bool barFallbackPending_ = false;
    qint64 barClockMs_ = 0;
    QList<qint64> barMarks_;
    QTimer* barTimer_ = nullptr;
    int placeholderBookBuilds_ = 0;
    int drillTagId_ = 0;
    int attemptTagId_ = 0;
    // Counts the loads; a tag that lands for an earlier one is not this load's.
    quint64 tagLoad_ = 0;
    bool drillTagAsked_ = false;
    bool attemptTagAsked_ = false;
    QString evalRefusal_;
    int evalSessionIndex_ = 0;
    bool evalActive_ = false;
    bool evalRetrySame_ = false;
    int simPosition_ = 0;
    // Trips this window's own fills closed, by the id the journal held them under, with the
    // tags and setup of the moment: the journal tells of a close once it is on disk.
    struct ClosingTrip {
        int drillTagId = 0; // 0 while the load's tag is on its way
        int attemptTagId = 0;
        DrillSetup setup;
        quint64 tagLoad = 0;
    };
    QHash<qint64, ClosingTrip> closingTrips_;
    // This attempt's closed trips: the drill ladder's session box reads them.
    QList<JournalTrade> attemptTrades_;
    void pushDrillSessionStats();
    // The closing trips of that load still without the tag get `id` there.
    void tagClosingTrips(quint64 load, int ClosingTrip::*tag, int id);
    bool evalCheckPending_ = false;
    QList<FilmMark> moveMarks_;
    QList<VoiceNoteMark> voiceNotes_;
    int nextVoiceNote_ = 0;
    quint64 movesSerial_ = 0;
    bool myMovesPending_ = false;
    DrillSetup tripSetup_;
    JournalTrade retradeTrade_;
    bool retradeActive_ = false;
    QLabel* scorecardLegend_ = nullptr;
    QLabel* scorecardTitle_ = nullptr;
    QGridLayout* scorecardGrid_ = nullptr;
    QWidget* complianceBox_ = nullptr;
    QVBoxLayout* complianceLayout_ = nullptr;
    int playbookCountCache_ = -1;
    QHash<QString, QStringList> setupConditionCache_;
    QLabel* evalReportLabel_ = nullptr;
    QTimer* evalBannerTimer_ = nullptr;
    QString lastEvalReportMessage_;
    // The CLIP dialog while it is open.
    QPointer<QDialog> clipDialog_;
};

} // namespace veltrane
