/*
 * Drives film windows through scripted replay scenes on made-up sessions, saves pictures of them
 * and collects every broken expectation into one PASS or FAIL line. runGameFilmShot sets up a
 * sandboxed journal and a fixed clock, fills a GameFilmShot with ticks, bars, t0 and now, then
 * hands it to the scenes in turn. Most scenes load a session, show the window, let runFeedUntil
 * carry the tape to a chosen moment, and then check state or call render. A failed check is added
 * to the shot and the run goes on, so one run reports all its failures. The sandbox, lock and
 * journal steps must come before the scenes, which write trades and drills.
 */
#include "selftest/GameFilmShotMode.h"

#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/JournalDb.h"
#include "journal/PlaybookDoc.h"
#include "journal/PlaybookStore.h"
#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/DrillScenario.h"
#include "replay/GameFilmWindow.h"
#include "replay/ReplayFeed.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/GameFilmShotSupport.h"
#include "selftest/HarnessFixtures.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLockFile>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cmath>
#include <memory>

namespace veltrane {

namespace {

// The run's clock is pinned to this value so that fixture timestamps, and the times checked
// against them, are the same in each run.
constexpr qint64 kFilmClockMs = 1719705600000;
// Default window size; the skip-dead and blind scenes pass 1200 by 800 instead.
constexpr int kFilmWidth = 1560;
constexpr int kFilmHeight = 940;
// Within this much tape of the target the rest is stepped at once: the hold lands on it.
constexpr qint64 kFilmHoldStepMs = 250;

// Puts the line on the stream first, then in the report file, so the verdict is still printed if
// the file cannot be opened. Truncate leaves the latest line alone in the file. The early exits of
// runGameFilmShot use it too.
void filmWriteReport(const QString& line, const QString& basePath, std::FILE* out)
{
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    std::fflush(out);
    QFile file(gameFilmShotReportPath(basePath));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

// The window has no parent, so the returned pointer is its sole owner and it is destroyed when the
// scene lets go of it. With sim true it is opened for the order-taking scenes.
std::unique_ptr<GameFilmWindow> filmWindow(bool sim, int width = kFilmWidth, int height = kFilmHeight)
{
    auto window = std::make_unique<GameFilmWindow>(nullptr, sim);
    window->resize(width, height);
    return window;
}

// Case-sensitive substring search over all labels below the window. With visibleOnly false a
// hidden label counts as well, which suits checks that a text exists at all or appears nowhere.
bool filmLabelContains(const QWidget& window, const QString& text, bool visibleOnly)
{
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if ((!visibleOnly || label->isVisible()) && label->text().contains(text))
            return true;
    }
    return false;
}

void filmPlay(GameFilmWindow& window, double speed)
{
    window.replayFeed()->setSpeed(speed);
    window.replayFeed()->play();
}

// Takes one picture before the clock moves and one held at t0 + 7000. At 4x those seven seconds
// need under two seconds of wall time, well inside the 15 second limit.
void filmReviewRenders(GameFilmShot& shot)
{
    auto window = filmWindow(false);
    window->loadSessionJson(QStringLiteral("ES"), shot.ticks, shot.bars, {});
    window->show();
    pumpGameFilm(20);
    shot.render(window.get(), QStringLiteral("_ready"));
    filmPlay(*window, 4);
    runFeedUntil(*window, shot.t0 + 7000, 15000);
    shot.render(window.get(), QString());
}

// Replays the same tape with a depth track, first forward and then with a jump back, to check that
// the book follows the clock in both directions.
void filmBookReplay(GameFilmShot& shot)
{
    auto window = filmWindow(false);
    const QByteArray depth = depthReplayFixture(shot.t0, 12, shot.t0 - 50, shot.t0 + 12050);
    window->loadSessionJson(QStringLiteral("ES"), shot.ticks, shot.bars, depth);
    window->show();
    pumpGameFilm(20);
    // A failed check does not end the scene: the later checks still run and add their own
    // messages.
    if (!window->depthActive())
        shot.fail(QStringLiteral("depth fixture loaded but depthActive() is false"));
    filmPlay(*window, 4);
    runFeedUntil(*window, shot.t0 + 7000, 15000);
    if (window->bookIngestCount() < 5)
        shot.fail(QStringLiteral("replayed book barely ingested: %1 snapshots (< 5)").arg(window->bookIngestCount()));
    if (!filmLabelContains(*window, QStringLiteral("HISTORICAL BOOK"), false))
        shot.fail(QStringLiteral("HISTORICAL BOOK banner missing with a loaded depth track"));
    shot.render(window.get(), QStringLiteral("_depth"));
    // The feed is paused before the count is read; otherwise playback could ingest a snapshot
    // between the count and the scrub and upset the exact comparison below.
    window->replayFeed()->pause();
    const int before = window->bookIngestCount();
    window->scrubTo(shot.t0 + 2500);
    // A jump back must seed the book with exactly one snapshot: with 7 ingests before, 8 are
    // wanted after. More would mean the track was replayed up to the new time, none that the later
    // book was left standing.
    if (window->bookIngestCount() != before + 1)
        shot.fail(QStringLiteral("backward-scrub book re-seed: %1 ingests, want %2").arg(QString::number(window->bookIngestCount()),
                                                                                         QString::number(before + 1)));
    // The book must carry the last snapshot at or before the clock. For a scrub to t0 + 2500 that
    // is the one stamped t0 + 2000; a later stamp would show depth from the future.
    if (window->bookStampMs() != shot.t0 + 2000)
        shot.fail(QStringLiteral("backward-scrub nearest-≤-t: got %1, want %2").arg(QString::number(window->bookStampMs()),
                                                                                    QString::number(shot.t0 + 2000)));
    shot.render(window.get(), QStringLiteral("_depth_scrub"));
}

// The id of the first setup node of the first example playbook, saved as a snapshot.
std::pair<qint64, int> filmHarnessPlaybook()
{
    const PlaybookDoc doc = examplePlaybook();
    int node = 0;
    // Takes the first Decision node in document order. Without one, node stays 0, which the caller
    // rejects with its node < 1 test.
    for (const PlaybookNode& candidate : doc.nodes) {
        if (candidate.kind == int32_t(PlaybookNodeKind::Decision)) {
            node = candidate.id;
            break;
        }
    }
    const qint64 snapshot = savePlaybookSnapshot(0, QStringLiteral("Harness playbook"), playbookToJsonText(doc));
    return {snapshot, node};
}

// Reads the journal afresh on each call. The default empty tag list is used to get the SIM trades
// of both attempts, and a single tag to narrow them to one.
QList<JournalTrade> filmSimTrades(const QList<int32_t>& tagIds = {})
{
    TradeFilter filter;
    filter.account = QStringLiteral("SIM");
    filter.tagIds = tagIds;
    return TradeStore::instance().trades(filter);
}

// Returns the verdict of the first rule with exactly this name, or -99 if the sheet has none. The
// callers treat 1 as a pass and 0 as not evaluable, so a missing rule cannot be mistaken for
// either.
int filmRuleVerdict(const ComplianceSheet& sheet, const char* rule)
{
    for (const ComplianceRule& line : sheet.rules) {
        if (line.rule == QLatin1String(rule))
            return line.verdict;
    }
    return -99;
}

// Needs both attempts closed and the journal flushed, since the grades are read from closed trips.
void filmCheckGrades(GameFilmShot& shot, GameFilmWindow& window)
{
    for (int n : {1, 2}) {
        const ComplianceSheet grade = window.gradeAttempt(n);
        // An attempt is one entry and one flatten, so it must be graded on one trip. Two would
        // mean that the attempts were mixed, zero that the closed trade was not found.
        if (grade.trips != 1)
            shot.fail(QStringLiteral("e9e82d: attempt %1 graded %2 trips, want 1").arg(QString::number(n),
                                                                                       QString::number(grade.trips)));
        // The setup is declared once, before the first entry, yet both attempts must pass here:
        // the declaration has to outlive the restart.
        const int named = filmRuleVerdict(grade, "SETUP NAMED");
        if (named != 1)
            shot.fail(QStringLiteral("e9e82d: attempt %1 SETUP NAMED verdict=%2, want PASS (the declared setup did not reach the trip)")
                          .arg(QString::number(n), QString::number(named)));
        // A drill holds no data for these two rules, so the honest verdict is 0. A pass, a miss
        // and the -99 of an absent rule all fail the check.
        const int wrote = filmRuleVerdict(grade, "WROTE IT UP");
        const int temper = filmRuleVerdict(grade, "TEMPER");
        if (wrote != 0 || temper != 0)
            shot.fail(QStringLiteral("e9e82d: attempt %1 assumed a pass on a rule a drill records nothing for (wrote-up=%2, temper=%3)")
                          .arg(QString::number(n), QString::number(wrote), QString::number(temper)));
        // Pass and miss are both accepted here; what matters is that the rule was found and
        // decided.
        const int stop = filmRuleVerdict(grade, "STOP PLANNED");
        if (stop == 0 || stop == -99)
            shot.fail(QStringLiteral("e9e82d: attempt %1 could not read STOP PLANNED, which is always readable from a closed trip").arg(n));
        // The two undecidable rules above already make notEvaluable at least 2. Passed and missed
        // rules are parts of the list, so their sum may not exceed its size: 4 passed and 3 missed
        // need at least 7 rules.
        if (grade.notEvaluable < 2 || grade.rules.size() < grade.passed + grade.missed)
            shot.fail(QStringLiteral("e9e82d: attempt %1 grade shape wrong (pass=%2 fail=%3 n/e=%4 over %5 rules)")
                          .arg(QString::number(n), QString::number(grade.passed), QString::number(grade.missed),
                               QString::number(grade.notEvaluable), QString::number(grade.rules.size())));
    }
    // One rule flagged as the playbook's own is enough, and the first attempt stands for both.
    const ComplianceSheet first = window.gradeAttempt(1);
    const bool own = std::any_of(first.rules.cbegin(), first.rules.cend(), [](const ComplianceRule& r) { return r.ownCondition; });
    if (!own)
        shot.fail(QStringLiteral("e9e82d: the setup's own playbook conditions never reached the compliance sheet"));
}

// Checks what the two attempts left in the journal: their account, their tags, their bracket and
// their price excursions. It relies on the journal having been deleted at the start of the run, as
// the counts are absolute.
void filmCheckJournal(GameFilmShot& shot, GameFilmWindow& window)
{
    const int simCount = int(filmSimTrades().size());
    // Leaving out SIM must leave nothing: a trade counted here was journaled under another
    // account, where practice results would mix with the rest.
    TradeFilter noSim;
    noSim.excludeAccount = QStringLiteral("SIM");
    const int noSimCount = int(TradeStore::instance().trades(noSim).size());
    const bool scoped = simCount >= 2 && noSimCount == 0;
    std::fprintf(shot.out, "gamefilmshot: SIM trades journaled=%d (account=SIM), default-view (NO SIM) count=%d -> %s\n",
                 simCount, noSimCount, scoped ? "OK" : "FAIL");
    if (!scoped)
        shot.fail(QStringLiteral("SIM journal scope: simCount=%1 (want >=2), noSimCount=%2 (want 0)").arg(QString::number(simCount),
                                                                                                          QString::number(noSimCount)));

    const QList<int>& tags = window.attemptTagIds();
    // The size is tested first, so the two index reads in this condition and those in the else
    // branch stay in range.
    if (tags.size() != 2 || tags[0] < 1 || tags[1] < 1) {
        shot.fail(QStringLiteral("attempt tags not registered (got %1 ids)").arg(tags.size()));
    } else {
        // Each attempt's tag must select its own trade and no other. If both trades carried both
        // tags, each query would give 2 instead of 1.
        const QList<JournalTrade> first = filmSimTrades({tags[0]});
        const QList<JournalTrade> second = filmSimTrades({tags[1]});
        std::fprintf(shot.out, "gamefilmshot: attempt-tag isolation #1=%d #2=%d (want 1/1)\n", int(first.size()),
                     int(second.size()));
        if (first.size() != 1)
            shot.fail(QStringLiteral("attempt #1 tag isolates %1 trades, want exactly 1").arg(first.size()));
        if (second.size() != 1)
            shot.fail(QStringLiteral("attempt #2 tag isolates %1 trades, want exactly 1").arg(second.size()));
        // NaN stands for no planned stop and no R multiple. The bracket of 6950 and 7100 was set
        // after attempt 1 had closed, so attempt 2 must not pick it up. The test uses isnan
        // because NaN compares unequal even to itself.
        if (second.size() == 1 && (!std::isnan(second[0].plannedStop) || !std::isnan(second[0].rMultiple)))
            shot.fail(QStringLiteral("stale parked bracket leaked into attempt 2 (plannedStop=%1, R=%2)")
                          .arg(QString::number(second[0].plannedStop, 'g'), QString::number(second[0].rMultiple, 'g')));
    }
    const QList<JournalTrade> sims = filmSimTrades();
    if (!sims.isEmpty()) {
        const JournalTrade& trade = sims.first();
        // One side is enough: a price that only rose after the entry leaves mae at 0, and one that
        // only fell leaves mfe at 0. Both at 0 means the trade was never marked.
        const bool marked = trade.mfe > 0.0 || trade.mae < 0.0;
        // A closed trade should carry at least two tags, one for the session and one for the
        // attempt.
        const bool tagged = trade.tagIds.size() >= 2;
        std::fprintf(shot.out, "gamefilmshot: SIM trade mfe=%.2f mae=%.2f tags=%d -> %s\n", trade.mfe, trade.mae,
                     int(trade.tagIds.size()), marked && tagged ? "OK" : "FAIL");
        if (!marked)
            shot.fail(QStringLiteral("SIM MFE/MAE never marked from the replay tape (mfe=%1, mae=%2)").arg(QString::number(trade.mfe),
                                                                                                           QString::number(trade.mae)));
        if (!tagged)
            shot.fail(QStringLiteral("closed SIM trade missing session+attempt tags (have %1)").arg(trade.tagIds.size()));
    }
    std::fflush(shot.out);
}

// Plays the same stretch of tape twice with a trade in each pass, and checks that the restart
// keeps the first pass as ghosts and clears everything else. The order matters: the declaration
// comes before the first entry, and grading comes after the second exit.
void filmSimAttempts(GameFilmShot& shot)
{
    auto window = filmWindow(true);
    window->loadSessionJson(QStringLiteral("ES"), shot.ticks, shot.bars, {});
    window->show();
    pumpGameFilm(20);

    QString error;
    const QString drillId = window->saveDrillFromWindow(QStringLiteral("Opening drive — chrome save"),
                                                        QStringLiteral("saved from inside the film window"), &error);
    DrillScenario saved;
    // The load is skipped if saving gave no id, and either step can fill error for the message
    // below.
    if (drillId.isEmpty() || !loadDrillScenario(drillId, &saved, &error)) {
        shot.fail(QStringLiteral("SG-3 SAVE DRILL seam failed: %1").arg(error));
    } else {
        ReplayFeed* feed = window->replayFeed();
        // The drill is read back from the store, so this compares what was really saved with the
        // range the feed is playing.
        if (saved.symbol != QLatin1String("ES") || saved.fromMs != feed->fromMs() || saved.toMs != feed->toMs())
            shot.fail(QStringLiteral("SG-3 SAVE DRILL captured the wrong window (%1..%2, feed %3..%4)")
                          .arg(QString::number(saved.fromMs), QString::number(saved.toMs),
                               QString::number(feed->fromMs()), QString::number(feed->toMs())));
    }

    filmPlay(*window, 4);
    runFeedUntil(*window, shot.t0 + 3500, 15000);
    const auto [snapshot, node] = filmHarnessPlaybook();
    // The declaration is the last operand, so it is not attempted with an invalid snapshot or node
    // id.
    if (snapshot < 1 || node < 1 || !window->declarePlaybookSetup(snapshot, node))
        shot.fail(QStringLiteral("e9e82d: could not declare a playbook setup (snapshot=%1, node=%2)").arg(QString::number(snapshot),
                                                                                                          QString::number(node)));

    window->simMarketOrder(true);
    runFeedUntil(*window, shot.t0 + 8000, 15000);
    shot.render(window.get(), QStringLiteral("_sim"));
    // Closing the position ends the first trip. Entry and exit together give the two or more fills
    // expected of the recorder below.
    window->simFlatten();
    // Set while no position is open, so the bracket is left parked. The restart has to drop it, or
    // the second entry would take it over; filmCheckJournal tests for that.
    TradeStore::instance().setPlannedStopTarget(QStringLiteral("ES"), 6950, 7100, QStringLiteral("SIM"), QString());

    // Read before the restart, because runItAgain is expected to turn the recorded fills into
    // ghosts and start again at zero: 2 recorded before means 2 ghosts and 0 recorded after.
    const int recorded = window->recordedFillCount();
    window->runItAgain();
    if (window->attempt() != 2)
        shot.fail(QStringLiteral("RUN IT AGAIN: attempt()=%1, want 2").arg(window->attempt()));
    if (recorded < 2)
        shot.fail(QStringLiteral("ghost recorder: attempt 1 recorded %1 fills, want >=2").arg(recorded));
    if (window->ghostCount() != recorded || window->recordedFillCount() != 0)
        shot.fail(QStringLiteral("ghost rotation: ghosts=%1 (want %2), recorded=%3 (want 0)")
                      .arg(QString::number(window->ghostCount()), QString::number(recorded),
                           QString::number(window->recordedFillCount())));
    // Without a chart the value is -1, which can never equal a fill count, so a missing chart
    // fails the check as well.
    const int chartGhosts = window->filmChart() ? window->filmChart()->ghostFillCount() : -1;
    if (chartGhosts != recorded)
        shot.fail(QStringLiteral("ghost track not on the film chart (chart=%1, want %2)").arg(QString::number(chartGhosts),
                                                                                              QString::number(recorded)));
    PaperZorevavEngine* paper = window->paperEngine();
    // The second attempt must start flat and with no working orders, or its trade would be mixed
    // with leftovers of the first.
    if (!paper || paper->positionFor(QStringLiteral("ES")).qty != 0 || !paper->ordersFor(QStringLiteral("ES")).isEmpty())
        shot.fail(QStringLiteral("RUN IT AGAIN left a dirty SIM book"));
    const qint64 position = window->replayFeed()->positionMs();
    // Up to 500 ms past the start is tolerated, so the clock need not stand exactly on the first
    // moment.
    if (position > window->replayFeed()->fromMs() + 500)
        shot.fail(QStringLiteral("RUN IT AGAIN did not rewind (pos %1, from %2)").arg(QString::number(position),
                                                                                      QString::number(window->replayFeed()->fromMs())));

    // The second attempt trades at the same tape times as the first, t0 + 3500 and t0 + 8000, but
    // without a bracket.
    filmPlay(*window, 4);
    runFeedUntil(*window, shot.t0 + 3500, 15000);
    window->simMarketOrder(true);
    runFeedUntil(*window, shot.t0 + 8000, 15000);
    window->simFlatten();
    window->setScorecardVisible(true);
    // The grade reads the attempt's closed trips: on a loaded machine the journal's writer may
    // not have landed the second one after a few turns, so it is waited for, then told.
    TradeStore::instance().flushWrites();
    pumpGameFilm(10);

    filmCheckGrades(shot, *window);
    shot.render(window.get(), QStringLiteral("_scorecard"));
    runFeedUntil(*window, shot.t0 + 12500, 15000);
    filmCheckJournal(shot, *window);
}

// Two windows, one after the other: the inner block destroys the first before the second is
// opened.
void filmBadgesAndNoTape(GameFilmShot& shot)
{
    {
        auto window = filmWindow(false);
        window->loadSessionJson(QStringLiteral("ES"), tickReplayFixture(shot.t0, 200, true, true), shot.bars, {});
        window->show();
        pumpGameFilm(20);
        filmPlay(*window, 4);
        runFeedUntil(*window, shot.t0 + 2000, 10000);
        shot.render(window.get(), QStringLiteral("_badges"));
    }
    auto window = filmWindow(false);
    // No ticks at all, but bars are supplied, so the picture shows how the window presents a
    // session without a tape.
    window->loadSessionJson(QStringLiteral("ES"), tickReplayFixture(shot.t0, 0, false, false), shot.bars, {});
    window->show();
    pumpGameFilm(20);
    shot.render(window.get(), QStringLiteral("_notape"));
    // The backend's error text is shown as it is, never as markup.
    window->onFeedError(QStringLiteral("<b>x</b>"));
    // A QLabel left on its automatic format would take the tags for rich text and show a bold x.
    // Both labels must be set to plain text, and the overlay must still hold the tags letter for
    // letter.
    const bool plain = window->stateLabel->textFormat() == Qt::PlainText && window->noTapeOverlay->textFormat() == Qt::PlainText
                       && window->noTapeOverlay->text().contains(QLatin1String("<b>x</b>"));
    if (!plain)
        shot.fail(QStringLiteral("a feed error's markup is rendered, not shown as text"));
}

// Loads a ten-minute window with an empty tick list, where the bars themselves must be played by
// the clock. Moving the clock forward must reveal bars and moving it back must hide them again.
void filmBarReplay(GameFilmShot& shot)
{
    const QJsonObject tapeless{{QStringLiteral("symbol"), QStringLiteral("ES")},
                               {QStringLiteral("from"), double(shot.now - 600000)},
                               {QStringLiteral("to"), double(shot.now)},
                               {QStringLiteral("ticks"), QJsonArray()},
                               {QStringLiteral("count"), 0}};
    auto window = filmWindow(false);
    window->loadSessionJson(QStringLiteral("ES"), QJsonDocument(tapeless).toJson(QJsonDocument::Compact), shot.bars, {});
    window->show();
    pumpGameFilm(20);
    if (!window->barReplayActive() || window->barCount() < 5)
        shot.fail(QStringLiteral("947757: bar replay did not arm on a tapeless window (active=%1, bars=%2)")
                      .arg(QString::number(window->barReplayActive() ? 1 : 0), QString::number(window->barCount())));
    // Bars shown before the clock has moved would give away the session's outcome.
    if (window->revealedBarCount() != 0)
        shot.fail(QStringLiteral("947757: %1 bars revealed before the clock moved").arg(window->revealedBarCount()));
    // Five minutes into the window at least one bar must be out. The next scrub goes back to one
    // minute in, where strictly fewer may show; an equal count would mean that revealed bars stay
    // on screen.
    window->scrubTo(shot.now - 300000);
    pumpGameFilm(5);
    const int mid = window->revealedBarCount();
    window->scrubTo(shot.now - 540000);
    pumpGameFilm(5);
    const int after = window->revealedBarCount();
    if (mid < 1 || after >= mid)
        shot.fail(QStringLiteral("947757: bar clock did not clip both ways (mid=%1, after rewind=%2)").arg(QString::number(mid),
                                                                                                           QString::number(after)));
    // Goes back to the middle, so the label checks and the picture see a partly revealed session.
    window->scrubTo(shot.now - 300000);
    pumpGameFilm(5);
    // Looks at visible labels alone: what counts is the wording on screen, not text waiting in a
    // hidden label.
    const bool says = filmLabelContains(*window, QStringLiteral("BAR REPLAY"), true);
    const bool calls = filmLabelContains(*window, QStringLiteral("TAPE REPLAY"), true);
    if (!says || calls)
        shot.fail(QStringLiteral("947757: chrome honesty (says BAR REPLAY=%1, calls it TAPE REPLAY=%2)").arg(QString::number(says ? 1 : 0),
                                                                                                             QString::number(calls ? 1 : 0)));
    shot.render(window.get(), QStringLiteral("_barreplay"));
}

// Makes sure the chart ends at the replay clock even though the loaded bars may reach beyond it.
void filmClockClip(GameFilmShot& shot)
{
    auto window = filmWindow(false);
    window->loadSessionJson(QStringLiteral("ES"), shot.ticks, shot.bars, {});
    window->show();
    pumpGameFilm(30);
    filmPlay(*window, 4);
    runFeedUntil(*window, shot.t0 + 6000, 15000);
    pumpGameFilm(10);
    // Integer division drops the part of the minute already played, and the factor 60 turns
    // minutes into seconds. A position of 1719705598000 ms gives minute 28661759 and so 1719705540
    // s; a bar at 1719705600 would be from the future.
    const qint64 clockMinute = window->replayFeed()->positionMs() / 60000 * 60;
    const ChartCanvasV3* chart = window->filmChart();
    // Without a chart this is 0 and the comparison passes; the next check reports the missing
    // chart.
    const qint64 lastBar = chart ? chart->lastBarTimeSec() : 0;
    if (lastBar > clockMinute)
        shot.fail(QStringLiteral("W14 clock-clip: chart shows a FUTURE candle (lastBar=%1 > clockMinute=%2)").arg(QString::number(lastBar),
                                                                                                                  QString::number(clockMinute)));
    if (!chart || !chart->replayMode())
        shot.fail(QStringLiteral("W14 clock-clip: film chart is not in replay mode"));
    shot.render(window.get(), QStringLiteral("_clockclip"));
}

// Tests the paper engine directly, without a window. A queue-aware replay engine and a default one
// get the same limit order, and they must differ in when they fill it.
void filmHonestFills(GameFilmShot& shot)
{
    const QString prefix = QStringLiteral("W14 honest-fill: ");
    PaperZorevavEngine replay;
    replay.setQueueAwareFills(true);
    int fills = 0;
    int lastQty = 0;
    double lastPrice = 0.0;
    // The slot runs inside the engine call that fills, as both sit in one thread, so the counters
    // are up to date when each call returns.
    QObject::connect(&replay, &PaperZorevavEngine::filled, &replay,
                     [&](const QString&, bool, int qty, double price, const QString&, bool) {
                         ++fills;
                         lastQty = qty;
                         lastPrice = price;
                     });
    replay.placeOrder(QStringLiteral("ES"), true, 5, 7000.0, false, 0, 0, 0.25, 0);
    // One contract trades at the limit of an order for 5. A touch alone must neither fill it nor
    // open a position.
    replay.onReplayTrade(QStringLiteral("ES"), 7000.0, 1, false);
    if (fills != 0)
        shot.fail(prefix + QStringLiteral("a grazed limit FILLED (%1 fills) — the free fill this closes").arg(fills));
    if (replay.positionFor(QStringLiteral("ES")).qty != 0)
        shot.fail(prefix + QStringLiteral("grazed limit opened a position"));
    // At-price volume is now 1 + 2 = 3, still short of the 5 ordered, so nothing may fill yet.
    replay.onReplayTrade(QStringLiteral("ES"), 7000.0, 2, false);
    if (fills != 0)
        shot.fail(prefix + QStringLiteral("limit filled before at-price volume cleared its size"));
    // A print one 0.25 step below the limit proves that the price went through it. The whole order
    // of 5 must then fill in one go, although this print is for a single contract.
    replay.onReplayTrade(QStringLiteral("ES"), 6999.75, 1, false);
    if (fills != 1 || lastQty != 5)
        shot.fail(prefix + QStringLiteral("a through-trade did not fully fill the limit (fills=%1 qty=%2)").arg(QString::number(fills),
                                                                                                                QString::number(lastQty)));
    // The fill is due at the limit of 7000, not at the 6999.75 that set it off. The small
    // tolerance allows for floating-point rounding.
    if (fills == 1 && std::abs(lastPrice - 7000.0) > 1e-6)
        shot.fail(prefix + QStringLiteral("limit filled AWAY from its price (%1)").arg(lastPrice));

    PaperZorevavEngine live;
    int liveFills = 0;
    QObject::connect(&live, &PaperZorevavEngine::filled, &live, [&](const QString&, bool, int, double, const QString&, bool) {
        ++liveFills;
    });
    live.placeOrder(QStringLiteral("ES"), true, 5, 7000.0, false, 0, 0, 0.25, 0);
    // Without queue awareness the first touch is enough: one print at 7000 fills the same order
    // once.
    live.onLiveTrade(QStringLiteral("ES"), 7000.0);
    if (liveFills != 1)
        shot.fail(prefix + QStringLiteral("live engine changed first-touch semantics (fills=%1)").arg(liveFills));
    std::fprintf(shot.out, "gamefilmshot: W14 honest-fill checks done\n");
    std::fflush(shot.out);
}

// Builds two bursts of 20 ticks, 50 ms apart: the first runs from t0 to t0 + 950, the second from
// t0 + 30000 to t0 + 30950. The silence between them is what the feed must jump over.
void filmSkipDead(GameFilmShot& shot)
{
    QJsonArray ticks;
    for (int block = 0; block < 2; ++block) {
        for (int i = 0; i < 20; ++i)
            appendTickFixture(ticks, shot.t0 + block * 30000 + 50 * i, block ? 7001.0 : 7000.0);
    }
    const QJsonObject tape{{QStringLiteral("symbol"), QStringLiteral("ES")},
                           {QStringLiteral("from"), double(shot.t0 - 50)},
                           {QStringLiteral("to"), double(shot.t0 + 31050)},
                           {QStringLiteral("ticks"), ticks}};
    auto window = filmWindow(false, 1200, 800);
    window->loadSessionJson(QStringLiteral("ES"), QJsonDocument(tape).toJson(QJsonDocument::Compact), {}, {});
    ReplayFeed* feed = window->replayFeed();
    feed->setSkipSilence(true);
    filmPlay(*window, 1);
    QElapsedTimer wall;
    wall.start();
    // This loop merely pumps events and watches the clock. runFeedUntil would step the last
    // stretch itself, while here the feed has to get there alone.
    while (feed->state() != ReplayFeed::State::Finished && wall.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // At 1x, four seconds of wall time cover about four seconds of tape, so a clock at t0 + 30000
    // or later can only have jumped the gap.
    if (feed->positionMs() < shot.t0 + 30000)
        shot.fail(QStringLiteral("W14 skip-dead: clock did not jump the 30s dead gap (pos=%1ms behind gap end) at 1x in 4s wall")
                      .arg(feed->positionMs() - shot.t0));
}

void filmBlindDrill(GameFilmShot& shot)
{
    auto window = filmWindow(true, 1200, 800);
    // Switched on before loading, so the header is written with the date already withheld.
    window->setBlindMode(true);
    if (!window->blindMode())
        shot.fail(QStringLiteral("W14 blind: setBlindMode(true) did not stick in Sim mode"));
    window->loadSessionJson(QStringLiteral("ES"), shot.ticks, shot.bars, {});
    window->show();
    pumpGameFilm(20);
    // The date is formatted in local time. The search below includes hidden labels, so the date
    // may not sit in the header even unseen.
    const QString day = QDateTime::fromMSecsSinceEpoch(shot.t0).toString(QStringLiteral("yyyy-MM-dd"));
    if (filmLabelContains(*window, day, false))
        shot.fail(QStringLiteral("W14 blind: the session date leaked into the header"));
    filmPlay(*window, 4);
    runFeedUntil(*window, shot.t0 + 2000, 8000);
    ReplayFeed* feed = window->replayFeed();
    // Paused first, so that any later movement of the clock comes from the scrub and not from
    // playback.
    feed->pause();
    const qint64 held = feed->positionMs();
    window->scrubTo(feed->toMs());
    pumpGameFilm(10);
    // The scrub asked for the end of the tape, but a blind session may not look ahead. Up to 100
    // ms of drift is accepted.
    if (feed->positionMs() > held + 100)
        shot.fail(QStringLiteral("W14 blind: forward scrub PEEKED ahead (%1 → %2)").arg(QString::number(held),
                                                                                        QString::number(feed->positionMs())));
    shot.render(window.get(), QStringLiteral("_blind"));
}

} // namespace

// Each turn handles the events that are pending and does not wait for new ones, so layout and
// paint requests get done before a check or a picture.
void pumpGameFilm(int times)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

// Plays the tape to tMs and leaves the feed held there. If the clock is already past tMs, the feed
// is just paused. If the wall limit runs out, it is paused short of the target without an error,
// and the caller's own checks have to show it.
void runFeedUntil(GameFilmWindow& window, qint64 tMs, int limitMs)
{
    ReplayFeed* feed = window.replayFeed();
    QElapsedTimer wall;
    wall.start();
    while (feed->positionMs() < tMs && wall.elapsed() < limitMs) {
        const ReplayFeed::State state = feed->state();
        // A finished or failed feed will not move any further, so waiting out the limit would be
        // pointless.
        if (state == ReplayFeed::State::Finished || state == ReplayFeed::State::Error)
            return;
        if (tMs - feed->positionMs() <= kFilmHoldStepMs) {
            // Pausing before the step keeps the playback timer from carrying the clock past the
            // target. For t0 + 7000 this happens from t0 + 6750 on, and the clock is then put on
            // exactly t0 + 7000.
            feed->pause();
            feed->advanceTo(tMs);
            QCoreApplication::processEvents();
            return;
        }
        // An earlier call leaves the feed paused, so playback is resumed here. That lets
        // filmSimAttempts hold at t0 + 3500, place an order and go on to t0 + 8000 without calling
        // filmPlay again.
        if (state != ReplayFeed::State::Playing)
            feed->play();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    feed->pause();
}

namespace {

// What a film picture shows: the chart's bars and the book of a film window, the rows of
// the drill picker's library.
QList<QPair<QString, QString>> filmContent(const QWidget* widget)
{
    if (const auto* film = qobject_cast<const GameFilmWindow*>(widget)) {
        // A film window without a ladder is reported as having no book.
        const bool book = film->ladder() && film->ladder()->parts().quote.hasBook;
        return {{QStringLiteral("bars"),
                 QString::number(film->chart() ? film->chart()->parts().workspaceBuild.loadedBars() : 0)},
                {QStringLiteral("book"), book ? QStringLiteral("yes") : QStringLiteral("no")}};
    }
    int rows = 0;
    for (const QTreeWidget* tree : widget->findChildren<QTreeWidget*>()) {
        // The iterator takes a non-const tree, hence the cast; the items are only counted. It
        // walks nested items too, so children count as rows.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
            ++rows;
    }
    return {{QStringLiteral("rows"), QString::number(rows)}};
}

} // namespace

// Grabs the widget as it is now, so the caller must have pumped events first. The content line is
// written even if saving fails, and a failed save is recorded without stopping the run.
void GameFilmShot::render(QWidget* widget, const QString& suffix)
{
    const QString path = gameFilmShotPath(basePath, suffix);
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const bool saved = image.save(path);
    std::fprintf(out, "gamefilmshot: %s -> %s\n", saved ? "saved" : "FAILED", path.toUtf8().constData());
    reportShotContent(path, filmContent(widget), out);
    if (!saved)
        fail(QStringLiteral("save failed: %1").arg(path));
}

// Puts the suffix before the extension: film.png with _sim gives film_sim.png, and film without an
// extension gives the same. The match is case-sensitive, so film.PNG becomes film.PNG_sim.png.
QString gameFilmShotPath(const QString& base, const QString& suffix)
{
    if (base.endsWith(QLatin1String(".png")))
        return base.left(base.size() - 4) + suffix + QStringLiteral(".png");
    return base + suffix + QStringLiteral(".png");
}

// The report sits beside the pictures: both film.png and film give film.txt.
QString gameFilmShotReportPath(const QString& base)
{
    return (base.endsWith(QLatin1String(".png")) ? base.left(base.size() - 4) : base) + QStringLiteral(".txt");
}

// Returns 0 if no check failed and 1 otherwise, including when the lock or the sandbox is refused
// before any scene has run.
int runGameFilmShot(QApplication* app, const QString& basePath, std::FILE* out)
{
    // Held as a local for the whole run, so it lasts until this function returns.
    const TemporarySettingsSandbox settings;
    const QString dataDir = enterHarnessSandbox(app, QString::fromLatin1(kGameFilmShotSelector));
    QDir().mkpath(dataDir);
    QLockFile lock(dataDir + QStringLiteral("/gamefilmshot.lock"));
    // With 0 a lock is not taken for abandoned because of its age, so a slow run keeps its
    // directory. tryLock(0) then gives up at once instead of waiting.
    lock.setStaleLockTime(0);
    if (dataDir.isEmpty() || !lock.tryLock(0)) {
        filmWriteReport(QString::fromUtf8(kGameFilmShotLockLine), basePath, out);
        return 1;
    }
    // A journal opened before the sandbox is the user's own: the film's trades never go there.
    const QString journal = liveJournalDbPath();
    if (!isInsideHarnessSandbox(journal)) {
        filmWriteReport(QStringLiteral("gamefilmshot: FAIL journal is not sandboxed"), basePath, out);
        return 1;
    }
    // Removed only after the sandbox test above. Starting from no journal is what makes the exact
    // trade counts in filmCheckJournal hold.
    QFile::remove(journal);
    const QString drills = drillScenariosDir();
    // The same test guards the recursive delete: a drill directory outside the sandbox is left as
    // it is.
    if (isInsideHarnessSandbox(drills))
        QDir(drills).removeRecursively();
    applyApplicationStyle(app);
    // Must come before depthClockMs is read below, as now, t0 and the fixtures are all derived
    // from it.
    setDepthClockMs(kFilmClockMs);

    GameFilmShot shot;
    shot.basePath = basePath;
    shot.out = out;
    shot.now = depthClockMs();
    // The tape starts eight seconds before the clock, so t0 + 8000, where the simulated trades are
    // closed, is the clock time itself.
    shot.t0 = shot.now - 8000;
    // The empty history is a session with no prints and no bars: the film shows nothing of it.
    const bool history = !shotHistoryLeftEmpty();
    shot.ticks = tickReplayFixture(shot.t0, history ? 600 : 0, false, false);
    shot.bars = history ? ohlcFixtureJson(shot.now) : QByteArrayLiteral("{\"ohlc\":[]}");

    // The scenes share the shot's fixtures and its failure list, while those in this file open
    // windows or engines of their own.
    runGameFilmStoreChecks(shot);
    filmReviewRenders(shot);
    filmBookReplay(shot);
    filmSimAttempts(shot);
    filmBadgesAndNoTape(shot);
    filmBarReplay(shot);
    runGameFilmPickerChecks(shot);
    filmClockClip(shot);
    filmHonestFills(shot);
    filmSkipDead(shot);
    filmBlindDrill(shot);

    // An empty failure list is the one condition for PASS. Otherwise all messages are joined into
    // a single line, so the report keeps its one-line form.
    const QString line = shot.failures.isEmpty()
                             ? QStringLiteral("gamefilmshot: PASS (11 renders + SIM journal-scope/MFE-MAE/tag + GF-3 depth "
                                              "replay/scrub-reseed + SG-2 attempt-isolation/bracket-clear + SG-3 scenario "
                                              "store/picker + W14 clock-clip/honest-fill/skip-dead/blind assertions)")
                             : QStringLiteral("gamefilmshot: FAIL %1").arg(shot.failures.join(QStringLiteral("; ")));
    filmWriteReport(line, basePath, out);
    return shot.failures.isEmpty() ? 0 : 1;
}

} // namespace veltrane
