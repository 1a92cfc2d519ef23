/*
 * Saves pictures of the journal's setup view and of the playbook editor, the first after a series
 * of checks on stored links. That run seeds closed trades, links them to the nodes of a saved
 * playbook, then renames and deletes the playbook and rereads the trades from the database after
 * each step. Each check builds on the state the step before it left, so their order is fixed; the
 * statistics and the picture come after the delete. The editor run has no checks: it lays the
 * window out, fits the canvas and saves.
 */
#include "selftest/PlaybookShotModes.h"

#include "journal/JournalAnalyticsView.h"
#include "journal/JournalDb.h"
#include "journal/JournalWindow.h"
#include "journal/PlaybookDoc.h"
#include "journal/PlaybookStore.h"
#include "journal/PlaybookTreeWindow.h"
#include "journal/TradeStore.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/JournalShotFixtures.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

// "playbookedgeshot ok: <label>" or "playbookedgeshot ASSERT FAIL: <label>".
class PlaybookEdgeReporter {
public:
    explicit PlaybookEdgeReporter(std::FILE* out) : out_(out) {}
    bool check(bool passed, const char* label)
    {
        // The label is an argument and not part of the format, so a percent sign in it is printed
        // as it stands. The flush keeps the lines written so far if a later step crashes.
        std::fprintf(out_, passed ? "playbookedgeshot ok: %s\n" : "playbookedgeshot ASSERT FAIL: %s\n", label);
        std::fflush(out_);
        if (!passed)
            ++failures_;
        return passed;
    }
    int failures() const { return failures_; }

private:
    std::FILE* out_;
    int failures_ = 0;
};

// label, kind and color become a playbook node, and nodeId is 0 until addNode supplies it.
// seedCount does not hand out trades: it has to equal the number of positions for which
// playbookEdgeSetupOf returns this entry's index.
struct EdgeSetup {
    const char* label;
    int32_t kind;
    int32_t color;
    int seedCount;
    int32_t nodeId = 0;
};

// A link counts when snapshot, node and cached label all match exactly. The colour is compared
// too, unless it is left at -2, which means any colour.
int countLinks(const QList<JournalTrade>& trades, int64_t snapshotId, int32_t nodeId, const QString& label,
               int32_t color = -2)
{
    return int(std::count_if(trades.cbegin(), trades.cend(), [&](const JournalTrade& t) {
        return t.playbookSnapshotId == snapshotId && t.playbookNodeId == nodeId && t.playbookLabel == label &&
               (color == -2 || t.playbookColorIndex == color);
    }));
}

// The pointer leads into the caller's list, so it holds only while that list lives unchanged; it
// is null when no row has the label.
const JournalStatsRow* rowLabelled(const QList<JournalStatsRow>& rows, const QString& label)
{
    const auto it = std::find_if(rows.cbegin(), rows.cend(), [&](const JournalStatsRow& r) { return r.label == label; });
    return it == rows.cend() ? nullptr : &*it;
}

void seedPlaybookEdgeTrades(TradeStore& store)
{
    // The days are taken from today's UTC date, so the dates move with the day of the run while
    // the number of trades stays the same.
    const QList<QDate> days =
        recentWeekdays(QDateTime::currentDateTimeUtc().date(), kPlaybookEdgeDays);
    const QString account = QStringLiteral("PAPER");
    for (int i = 0; i < kPlaybookEdgeTrades; ++i) {
        const JournalShotTrade t = playbookEdgeTrade(i, days);
        store.setPlannedStopTarget(t.symbol, t.stop, t.target, account, QString());
        recordFillFixture(store, t.symbol, t.direction > 0 ? QStringLiteral("BUY") : QStringLiteral("SELL"), t.qty,
                          t.entry, account, t.entryMs, t.fee);
        // The closing fill takes the opposite side at the same quantity, so each trade ends flat:
        // direction 1 gives BUY then SELL, -1 gives SELL then BUY.
        recordFillFixture(store, t.symbol, t.direction > 0 ? QStringLiteral("SELL") : QStringLiteral("BUY"), t.qty,
                          t.exit, account, t.exitMs, t.fee);
    }
}

} // namespace

int runPlaybookEdgeShot(QApplication* app, const QString& path, std::FILE* out)
{
    const TemporarySettingsSandbox settings;
    // An empty result means the journal is not in the sandbox. The run has to stop before it
    // touches TradeStore, or the seeded fills could land in a real journal.
    if (enterSeededJournalSandbox(app, QStringLiteral("playbookedgeshot"), settings).isEmpty()) {
        std::fprintf(out, "playbookedgeshot ASSERT FAIL: journal is not sandboxed (%s)\n", qPrintable(journalDbPath()));
        std::fflush(out);
        return 1;
    }
    applyApplicationStyle(app);
    TradeStore& store = TradeStore::instance();
    PlaybookEdgeReporter report(out);

    std::array<EdgeSetup, 3> setups{{{"Breakout-A", 1, 4, 8}, {"Pullback Long", 3, 8, 6}, {"Failed Fade", 3, 1, 2}}};
    PlaybookDoc doc;
    doc.name = QStringLiteral("Scalp Setups v1");
    for (EdgeSetup& setup : setups) {
        PlaybookNode node;
        node.label = QString::fromUtf8(setup.label);
        node.kind = setup.kind;
        node.color = setup.color;
        setup.nodeId = doc.addNode(node);
    }
    const int64_t snapshotId = savePlaybookSnapshot(0, doc.name, playbookToJsonText(doc));
    report.check(snapshotId >= 1, "playbook snapshot saved");

    if (!shotBookLeftEmpty())
        seedPlaybookEdgeTrades(store);
    TradeFilter closedOnly;
    closedOnly.includeOpen = false;
    QList<JournalTrade> closed = store.trades(closedOnly);
    report.check(closed.size() == kPlaybookEdgeTrades, "all seed trades closed");

    // Position k picks the setup, so the list is turned round before the walk; without that the
    // setups would go to trades from the other end of the list.
    std::reverse(closed.begin(), closed.end());
    for (int k = 0; k < closed.size() && k < kPlaybookEdgeTrades; ++k) {
        const EdgeSetup& setup = setups[size_t(playbookEdgeSetupOf(k))];
        store.setPlaybookLink(closed.at(k).id, snapshotId, setup.nodeId, QString::fromUtf8(setup.label), setup.color);
    }

    const EdgeSetup& breakout = setups[0];
    const QString breakoutLabel = QString::fromUtf8(breakout.label);
    // Read from the database and not from the store, so a link held only in memory would be
    // missing from the counts.
    QList<JournalTrade> stored = JournalDb::instance().loadTrades();
    report.check(std::count_if(stored.cbegin(), stored.cend(),
                               [&](const JournalTrade& t) {
                                   return t.playbookSnapshotId == snapshotId && t.playbookNodeId != 0;
                               }) == kPlaybookEdgeTrades,
                 "all links persisted + reload from SQLite columns");
    const int onBreakout = int(std::count_if(stored.cbegin(), stored.cend(), [&](const JournalTrade& t) {
        return t.playbookSnapshotId == snapshotId && t.playbookNodeId == breakout.nodeId;
    }));
    report.check(onBreakout == breakout.seedCount, "Breakout-A link count round-tripped");
    report.check(countLinks(stored, snapshotId, breakout.nodeId, breakoutLabel) == breakout.seedCount,
                 "cached label persisted verbatim");

    QString name;
    QString json;
    PlaybookDoc renamed;
    // The rename works on the document as loaded back, so node ids have to survive the JSON round
    // trip for findNode to hit. Saving under the same id changes the very snapshot the trades
    // point to.
    if (loadPlaybookSnapshot(snapshotId, &name, &json) && playbookFromJsonText(json, &renamed)) {
        if (PlaybookNode* node = renamed.findNode(breakout.nodeId))
            node->label = QStringLiteral("Breakout-A RENAMED");
        savePlaybookSnapshot(snapshotId, name, playbookToJsonText(renamed));
    }
    stored = JournalDb::instance().loadTrades();
    report.check(countLinks(stored, snapshotId, breakout.nodeId, breakoutLabel) == breakout.seedCount,
                 "node rename leaves historical cached attribution intact");

    report.check(deletePlaybookSnapshot(snapshotId), "playbook snapshot deleted");
    report.check(!loadPlaybookSnapshot(snapshotId, nullptr, nullptr), "deleted snapshot no longer loads");
    stored = JournalDb::instance().loadTrades();
    // Colour 4 is compared as well this time: with the snapshot gone, label and colour can only
    // come from the copy kept on the trade.
    report.check(countLinks(stored, snapshotId, breakout.nodeId, breakoutLabel, breakout.color) == breakout.seedCount,
                 "cached attribution survives node deletion");

    const QList<JournalStatsRow> rows = store.statsBySetup(closedOnly);
    // Exactly three rows also rules out an extra group for trades without a setup, as the loop
    // above linked the closed ones.
    report.check(rows.size() == 3, "three distinct setup groups");
    report.check(std::all_of(setups.cbegin(), setups.cend(),
                             [&](const EdgeSetup& s) { return rowLabelled(rows, QString::fromUtf8(s.label)); }),
                 "all three cached labels present as rows");
    const JournalStatsRow* breakoutRow = rowLabelled(rows, breakoutLabel);
    report.check(breakoutRow && breakoutRow->trades == breakout.seedCount, "Breakout-A grouped its full sample");
    const JournalStatsRow* fadeRow = rowLabelled(rows, QString::fromUtf8(setups[2].label));
    report.check(fadeRow && fadeRow->trades == setups[2].seedCount && fadeRow->trades < 5,
                 "Failed Fade is a small-n (<5) group \xE2\x86\x92 ratios dash");

    JournalWindow window;
    window.resize(1500, 860);
    window.periodCombo->setCurrentIndex(3);
    window.show();
    window.setViewMode(JournalViewSetups);
    runEventPasses(25);
    // An empty path skips the grab and, like a save that fails, counts as one failure.
    const bool saved = !path.isEmpty() && window.grab().save(path);
    report.check(saved, "render saved to PNG");

    std::fprintf(out, "playbookedgeshot: %s -> %s (%d assert failure(s))\n", saved ? "saved" : "FAILED",
                 qPrintable(path), report.failures());
    reportShotContent(path, {{QStringLiteral("setups"), QString::number(window.analyticsView->setupStats.size())}},
                      out);
    return report.failures();
}

int runPlaybookShot(QApplication* app, const QString& path, std::FILE* out)
{
    const TemporarySettingsSandbox settings;
    const bool sandboxed = !enterHarnessSandbox(app, QStringLiteral("playbookshot")).isEmpty();
    // The empty book stores a playbook with no setups, the document the window opens first.
    if (sandboxed && shotBookLeftEmpty() && createPlaybookSchema().isValid()) {
        // Reached only inside the sandbox and after the schema is valid, because the save needs
        // its tables. The window is built later, so it finds this document when it opens.
        PlaybookDoc empty;
        empty.name = QStringLiteral("Empty");
        savePlaybookSnapshot(-1, empty.name, playbookToJsonText(empty));
    }
    applyApplicationStyle(app);
    PlaybookTreeWindow window;
    window.resize(1280, 800);
    window.show();
    // The fit depends on the size of the canvas, so the window is laid out first; the second round
    // of passes lets the new zoom be painted before the grab.
    runEventPasses(12);
    window.zoomToFit();
    runEventPasses(12);
    const bool saved = !path.isEmpty() && window.grab().save(path);
    std::fprintf(out, "playbookshot: %s -> %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    const PlaybookDoc& shown = window.canvas()->document();
    reportShotContent(path, {{QStringLiteral("nodes"), QString::number(shown.nodes.size())},
                             {QStringLiteral("edges"), QString::number(shown.edges.size())}}, out);
    return 0;
}

} // namespace veltrane
