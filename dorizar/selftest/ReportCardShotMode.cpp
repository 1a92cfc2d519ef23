/*
 * Seeds a sandboxed journal with a small book whose statistics are known in advance, then checks
 * the texts and numbers that report cards draw for different scopes of it. Each block builds a
 * request, reads the card's visible texts and compares them with the store or with fixed counts;
 * four of the cards are also kept as images and saved at the end. The blocks share one TradeStore
 * and change the playbook links in it, so their order matters. The return value is the number of
 * failed checks, or 1 if the sandbox could not be entered.
 */
#include "selftest/ReportCardShotMode.h"

#include "journal/JournalChipPalette.h"
#include "journal/JournalDb.h"
#include "journal/PlaybookDoc.h"
#include "journal/PlaybookStore.h"
#include "journal/ReportCard.h"
#include "journal/ReportCardExport.h"
#include "journal/ReportCardRenderer.h"
#include "journal/TradeProvenance.h"
#include "journal/TradeStore.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/JournalShotFixtures.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

// The two accounts of the fixture; the scopes below use them to keep live fills and paper fills on
// separate cards.
const QString kCardLive = QStringLiteral("LIVE");
const QString kCardPaper = QStringLiteral("PAPER");


// Looks for a part inside any drawn text, whereas QStringList::contains, also used below, needs a
// whole text to be equal.
bool anyTextContains(const QStringList& texts, const QString& part, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString& t) { return t.contains(part, cs); });
}

QString cardTile(const QStringList& texts, const char* caption)
{
    return reportCardTile(texts, caption);
}

QString provenanceLine(const QStringList& texts)
{
    return reportCardProvenanceLine(texts);
}

// Fills the store with 12 live round trips (10 ES, 2 NQ) and 4 paper ones (3 CL, 1 option). The
// fixed numbers checked in runReportCardShot come from here, so a trade added or changed here
// means working those out again.
void seedReportCardBook(TradeStore& store)
{
    const QList<QDate> days = recentWeekdays(QDateTime::currentDateTimeUtc().date(), 14);
    // Results in multiples of the planned risk: seven wins and three losses that add up to 6, so
    // the average over the ten trades is 0.6.
    static constexpr std::array<double, 10> kR{2.0, 1.0, 1.0, -1.0, 1.0, -1.0, 2.0, 1.0, -1.0, 1.0};
    const QString es = QStringLiteral("ES");
    for (int i = 0; i < 10; ++i) {
        const int64_t entry = utcMs(days.at(i), 9, 31 + i);
        // Entry at 7430 with the stop at 7424 risks 6 points, which is why the exit below is 7430
        // + 6 * R: 2R sells at 7442, the target, and -1R at 7424, the stop. The plan is set before
        // each entry fill.
        store.setPlannedStopTarget(es, 7424.0, 7442.0, kCardLive, QString());
        recordFillFixture(store, es, QStringLiteral("BUY"), 1, 7430.0, kCardLive, entry);
        recordFillFixture(store, es, QStringLiteral("SELL"), 1, 7430.0 + 6.0 * kR[size_t(i)], kCardLive,
                          entry + 12 * 60000);
    }
    // These two winners get no planned stop. They count towards the win rate but have no R, and
    // they supply the "2 no-stop" figure.
    for (int j = 0; j < 2; ++j) {
        const int64_t entry = utcMs(days.at(j + 10), 10, 5 + j);
        recordFillFixture(store, QStringLiteral("NQ"), QStringLiteral("BUY"), 1, 21500.0, kCardLive, entry);
        recordFillFixture(store, QStringLiteral("NQ"), QStringLiteral("SELL"), 1, 21505.0, kCardLive, entry + 8 * 60000);
    }
    // Paper trades reuse the first three days of the ES trades, so date alone does not separate
    // them from the live book; the account does.
    for (int k = 0; k < 3; ++k) {
        const int64_t entry = utcMs(days.at(k), 11, 15 + k);
        recordFillFixture(store, QStringLiteral("CL"), QStringLiteral("BUY"), 1, 78.0, kCardPaper, entry);
        recordFillFixture(store, QStringLiteral("CL"), QStringLiteral("SELL"), 1, 78.5, kCardPaper, entry + 9 * 60000);
    }
    // One more paper round trip, marked with the fill source SIM_THEO. It is recorded through
    // recordFill directly so that the source can be passed, and it gives the excludeFillSource
    // check something to remove.
    const QString option = QStringLiteral("ES_CALL_7450");
    const QString theo = QStringLiteral("SIM_THEO");
    const int64_t entry = utcMs(days.at(1), 12, 0);
    store.recordFill(option, QStringLiteral("BUY"), 1, 12.0, 0.0, QString(), 0.0, kCardPaper, entry, theo, QString(),
                     0, QString());
    store.recordFill(option, QStringLiteral("SELL"), 1, 72.0, 0.0, QString(), 0.0, kCardPaper, entry + 7 * 60000, theo,
                     QString(), 0, QString());
}

// Closed "ES" trades of the live book, oldest first.
QList<JournalTrade> closedEsOldestFirst(const TradeStore& store)
{
    // Callers pick trades by index, so the order matters: 0 to 3 go to Breakout-A, the last two to
    // ThinSetup and 0 to 4 to the pair of conflation playbooks.
    TradeFilter filter;
    filter.account = kCardLive;
    filter.symbol = QStringLiteral("ES");
    filter.includeOpen = false;
    return store.closedTrades(filter);
}

// A small sample shows a dash in each ratio tile: "<card> DASHES the <tile> tile".
void checkDashedRatios(CheckReporter& report, const QStringList& texts, const QString& card)
{
    for (const char* tile : {"WIN %", "EXPECTANCY", "PROFIT FACTOR"})
        report.check(cardTile(texts, tile) == kReportCardDash,
                     QStringLiteral("%1 DASHES the %2 tile").arg(card, QString::fromLatin1(tile)));
}

// A card drawn at one moment and written to disk later. The suffix and label are bare pointers, so
// they must point to strings that outlive the card, as the literals passed below do.
struct SavedCard {
    QImage image;
    const char* suffix;
    const char* label;
    QString tradesTile; // the TRADES tile as the card draws it
};

// Draws the image and reads the TRADES tile from the same request in one step, so both describe
// the store as it is at the time of the call. Later changes to links do not reach a card already
// taken.
SavedCard savedCard(const ReportCardRequest& request, const TradeStore& store, const char* suffix, const char* label)
{
    return {ReportCardRenderer::render(request, &store), suffix, label,
            reportCardTile(ReportCardRenderer::visibleText(request, &store), "TRADES")};
}

// Saves a new one-node playbook and returns its snapshot id, for which callers take 1 or more as
// success. The node id comes back through nodeId and is not unique on its own, since two fresh
// documents can give their nodes the same number.
int64_t savePlaybookWithNode(const QString& name, const QString& label, int32_t color, int32_t* nodeId)
{
    PlaybookDoc doc;
    doc.name = name;
    PlaybookNode node;
    node.label = label;
    node.kind = 1;
    node.color = color;
    *nodeId = doc.addNode(node);
    // The text is made after addNode, so the stored snapshot contains the node.
    return savePlaybookSnapshot(0, doc.name, playbookToJsonText(doc));
}

// A setup is identified by snapshot id and node id together, so both go into the request. The
// color argument is a palette index that journalChipColor turns into the color drawn.
ReportCardRequest setupCard(const TradeFilter& book, int64_t snapshotId, int32_t nodeId, const QString& label,
                            int32_t color)
{
    ReportCardRequest request;
    request.scope = book;
    request.title = QStringLiteral("ALL TIME");
    request.scopeKind = ReportCardSetup;
    request.scopeId = nodeId;
    request.snapshotId = snapshotId;
    request.scopeLabel = label;
    request.scopeColor = journalChipColor(color);
    return request;
}

// Clears the playbook link of the trades in the half-open range from..to. An upper end past the
// list is cut off, but `from` must not be negative, which is why one caller clamps it with
// std::max.
void unlink(TradeStore& store, const QList<JournalTrade>& trades, int from, int to)
{
    for (int k = from; k < to && k < trades.size(); ++k)
        store.setPlaybookLink(trades.at(k).id, -1, 0, QString(), -1);
}

} // namespace

// Relies on the card listing a tile's value directly after its caption. The caption must match a
// whole text, and the first match counts; a missing caption or value gives an empty string, so
// comparisons with an expected count fail.
QString reportCardTile(const QStringList& texts, const char* caption)
{
    const qsizetype at = texts.indexOf(QString::fromLatin1(caption));
    return at >= 0 && at + 1 < texts.size() ? texts.at(at + 1) : QString();
}

// Searches from the end, so if several texts start with "Computed from" the last one is returned;
// an empty string means there is none.
QString reportCardProvenanceLine(const QStringList& texts)
{
    for (qsizetype i = texts.size() - 1; i >= 0; --i) {
        if (texts.at(i).startsWith(QLatin1String("Computed from")))
            return texts.at(i);
    }
    return QString();
}

int runReportCardShot(QApplication* app, const QString& path, std::FILE* out)
{
    // Declared first so that the temporary settings stay in force until the function returns.
    const TemporarySettingsSandbox settings;
    // Nothing is written to the journal before this check has passed, because the seeding and
    // relinking below must not land in a user's real journal.
    if (enterSeededJournalSandbox(app, QStringLiteral("reportcardshot"), settings).isEmpty()) {
        std::fprintf(out, "reportcardshot: FAIL journal is not sandboxed (%s)\n", qPrintable(journalDbPath()));
        std::fflush(out);
        return 1;
    }
    applyApplicationStyle(app);
    TradeStore& store = TradeStore::instance();
    QStringList lines;
    CheckReporter report(QStringLiteral("reportcardshot"), out);
    // Keeps the check lines as well, for the text file written at the end.
    report.keepLinesIn(&lines);
    std::vector<SavedCard> cards;

    int32_t breakoutNode = 0;
    const int64_t edgeSnapshot =
        savePlaybookWithNode(QStringLiteral("Edge Setups v1"), QStringLiteral("Breakout-A"), 4, &breakoutNode);
    report.check(edgeSnapshot >= 1, QStringLiteral("playbook snapshot saved"));
    // When the book is to stay empty, only the seeding is left out; the checks below still run and
    // compare with the seeded numbers.
    if (!shotBookLeftEmpty())
        seedReportCardBook(store);
    QList<JournalTrade> esTrades = closedEsOldestFirst(store);
    // The four oldest ES trades form the Breakout-A setup. At two fills each, they account for the
    // 4 trades and 8 fills expected of the setup card.
    for (int k = 0; k < 4 && k < esTrades.size(); ++k)
        store.setPlaybookLink(esTrades.at(k).id, edgeSnapshot, breakoutNode, QStringLiteral("Breakout-A"), 4);

    TradeFilter book;
    book.account = kCardLive;
    book.includeOpen = false;
    const QDate today = QDate::currentDate();
    const QString dollar = QStringLiteral("$");

    // The month card.
    ReportCardRequest month;
    month.scope = book;
    // The month starts at local midnight on the 1st and has no upper bound, so the number of
    // seeded trades in it depends on the day the test runs.
    month.scope.from = QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0));
    month.title = QDate(today.year(), today.month(), 1).toString(QStringLiteral("MMMM yyyy")).toUpper();
    month.scopeLabel = QStringLiteral("ALL TRADES");
    {
        const QStringList texts = ReportCardRenderer::visibleText(month, &store);
        report.check(!anyTextContains(texts, dollar), QStringLiteral("default no-$ card draws zero '$' glyphs"));
        // The label is computed for the same scope as the card and must then appear as a text of
        // its own, so the card and the function cannot disagree unnoticed.
        const QString mix = fillProvenanceLabelFor(month.scope, &store);
        report.check(texts.contains(mix), QStringLiteral("source-mix label is drawn on the card"));
        report.check(mix == QLatin1String("live fills"),
                     QStringLiteral("source-mix is 'live fills' for a real-broker (LIVE) fixture"));
        const QString provenance = provenanceLine(texts);
        report.check(!provenance.isEmpty(), QStringLiteral("provenance line is drawn"));
        report.check(provenance.contains(QLatin1String("Verified by your Veltrane journal")),
                     QStringLiteral("provenance wording = 'Verified by your Veltrane journal'"));
        report.check(!provenance.contains(QLatin1String("returns"), Qt::CaseInsensitive),
                     QStringLiteral("provenance line has NO 'returns'"));
        report.check(!provenance.contains(QLatin1String("guarantee"), Qt::CaseInsensitive),
                     QStringLiteral("provenance line has NO 'guarantee'"));
        const PerformanceStats stats = store.performanceStats(month.scope);
        // The seeded trades cover recent weekdays, so early in a month few of them fall inside it.
        // With five or more decided trades the tiles must show numbers, with one to four the win
        // rate must be a dash, and with none neither branch applies.
        const int decided = stats.summary.winners + stats.summary.losers;
        if (decided >= 5) {
            // The expected texts use the card's own formats, for example "75%", "+0.60R" and a
            // factor with two decimals, so a change of format on the card fails here too.
            report.check(texts.contains(QString::asprintf("%.0f%%", stats.summary.winRate())),
                         QStringLiteral("WIN % tile string matches analyticsStats"));
            report.check(texts.contains(QString::asprintf("%+.2fR", stats.summary.avgR())),
                         QStringLiteral("EXPECTANCY tile string matches analyticsStats avgR"));
            report.check(texts.contains(QString::asprintf("%.2f", stats.summary.profitFactor().first)),
                         QStringLiteral("PROFIT FACTOR tile string matches analyticsStats"));
        } else if (decided > 0) {
            report.check(cardTile(texts, "WIN %") == kReportCardDash,
                         QStringLiteral("P2-2: small-sample ALL-scope month card DASHES WIN %"));
            report.check(anyTextContains(texts, QStringLiteral("SMALL SAMPLE")),
                         QStringLiteral("P2-2: small-sample ALL-scope month card stamps SMALL SAMPLE"));
        }
        cards.push_back(savedCard(month, store, "_month_all", "month/ALL/no-$ saved"));
    }

    // The whole book's own statistics.
    const PerformanceStats whole = store.performanceStats(book);
    // 7 ES wins and 2 NQ wins out of 12 decided trades make 75%.
    report.check(std::abs(whole.summary.winRate() - 75.0) < 0.01,
                 QStringLiteral("fixture win% computes to the expected 75%"));
    // The two NQ trades without a stop are left out of the average: 6R / 10 is 0.60, while
    // dividing by all 12 would give 0.50.
    report.check(std::abs(whole.summary.avgR() - 0.6) < 0.001, QStringLiteral("fixture expectancy computes to +0.60R"));

    ReportCardRequest allTime;
    allTime.scope = book;
    allTime.title = QStringLiteral("ALL TIME");
    allTime.scopeLabel = QStringLiteral("ALL TRADES");
    {
        const QStringList texts = ReportCardRenderer::visibleText(allTime, &store);
        report.check(texts.contains(QStringLiteral("75%")), QStringLiteral("ALL-TIME card WIN % tile draws 75%"));
        report.check(texts.contains(QStringLiteral("+0.60R")),
                     QStringLiteral("ALL-TIME card EXPECTANCY tile draws +0.60R"));
        report.check(store.rMultipleHistogram(book).noStop == 2,
                     QStringLiteral("rHistogram counts the 2 no-stop trades as noR"));
        report.check(anyTextContains(texts, QStringLiteral("2 no-stop")),
                     QStringLiteral("no-stop count is drawn on the card (honesty rail)"));
    }

    // The same request narrowed to one symbol, so the sample is small even though no setup is
    // chosen; this shows that the dashes depend on the count and not on the kind of scope.
    ReportCardRequest nq = allTime;
    nq.scope.symbol = QStringLiteral("NQ");
    {
        const PerformanceStats stats = store.performanceStats(nq.scope);
        report.check(stats.summary.winners + stats.summary.losers == 2,
                     QStringLiteral("P2-2 fixture: NQ whole-book has 2 decided trades (<5)"));
        const QStringList texts = ReportCardRenderer::visibleText(nq, &store);
        checkDashedRatios(report, texts, QStringLiteral("P2-2: small whole-book ALL card"));
        report.check(anyTextContains(texts, QStringLiteral("SMALL SAMPLE")),
                     QStringLiteral("P2-2: small whole-book ALL card stamps a SMALL SAMPLE caveat"));
        report.check(cardTile(texts, "TRADES") == QLatin1String("2"),
                     QStringLiteral("P2-2: small whole-book ALL card still shows the honest count (2)"));
    }

    ReportCardRequest week;
    week.scope = book;
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday: on a Wednesday this goes back 2 days, on
    // a Sunday 6.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    week.scope.from = QDateTime(monday, QTime(0, 0));
    week.title = QStringLiteral("WEEK OF %1").arg(monday.toString(QStringLiteral("MMM d, yyyy")));
    week.scopeLabel = QStringLiteral("ALL TRADES");
    // Of the requests here, this one alone turns dollars on; it is the counterpart to the checks
    // that the default card draws no '$'.
    week.showDollars = true;
    report.check(anyTextContains(ReportCardRenderer::visibleText(week, &store), dollar),
                 QStringLiteral("with-$ card draws a '$' (opt-in honored)"));
    cards.push_back(savedCard(week, store, "_week_all_dollars", "week/ALL/with-$ saved"));

    // The setup card, on the ids parsed back from its scope key.
    {
        // The snapshot starts at -1, a value no successful save gives, so the comparison below
        // shows that the parser really filled it in.
        int64_t parsedSnapshot = -1;
        int parsedNode = 0;
        const bool parsed = parsePlaybookScopeKey(playbookScopeKey(edgeSnapshot, breakoutNode), parsedSnapshot, parsedNode);
        report.check(parsed, QStringLiteral("per-setup scope token round-trips through encode/parse"));
        report.check(parsedSnapshot == edgeSnapshot && parsedNode == breakoutNode,
                     QStringLiteral("encode/parse preserves BOTH snapshotId and nodeId"));
        // Built from the parsed ids rather than the originals, so a fault in the key would also
        // show up as wrong counts on the card.
        const ReportCardRequest setup = setupCard(book, parsedSnapshot, parsedNode, QStringLiteral("Breakout-A"), 4);
        const QStringList texts = ReportCardRenderer::visibleText(setup, &store);
        report.check(!anyTextContains(texts, dollar), QStringLiteral("per-setup no-$ card draws zero '$' glyphs"));
        report.check(cardTile(texts, "TRADES") == QLatin1String("4"),
                     QStringLiteral("per-setup card TRADES tile == the scoped count (4), positively"));
        const QString provenance = provenanceLine(texts);
        report.check(!provenance.isEmpty(), QStringLiteral("per-setup provenance line is drawn"));
        report.check(provenance.contains(QStringLiteral("Computed from %1 journaled fills").arg(8)),
                     QStringLiteral("per-setup provenance counts ONLY the scoped fills (8), not the whole book"));
        // 24 is the whole live book: 12 round trips of two fills each.
        report.check(!provenance.contains(QLatin1String("Computed from 24")),
                     QStringLiteral("per-setup provenance is NOT the whole-book fill count (24)"));
        report.check(anyTextContains(texts, QStringLiteral("BREAKOUT-A")), QStringLiteral("per-setup card titles the setup"));
        // Tied to position: the source label must be the fourth text drawn. value() gives an empty
        // string when the list is shorter, so a short card fails the check instead of reading past
        // the end.
        report.check(texts.value(3) == QLatin1String("live fills"),
                     QStringLiteral("per-setup source-mix scopes to the setup's LIVE fills only"));
        // No account is set here, so the row is found among the setups of the whole journal by its
        // node and snapshot ids.
        TradeFilter closedOnly;
        closedOnly.includeOpen = false;
        const QList<JournalStatsRow> rows = store.statsBySetup(closedOnly);
        report.check(std::any_of(rows.cbegin(), rows.cend(),
                                 [&](const JournalStatsRow& r) {
                                     return r.id == breakoutNode && r.snapshotId == edgeSnapshot && r.trades == 4;
                                 }),
                     QStringLiteral("edgeRowsByPlaybook scopes the setup to 4 trades"));
        cards.push_back(savedCard(setup, store, "_setup", "per-setup card saved"));
    }

    // A setup of two trades: honest counts, dashed ratios.
    {
        int32_t thinNode = 0;
        const int64_t thinSnapshot =
            savePlaybookWithNode(QStringLiteral("Edge Setups v1"), QStringLiteral("ThinSetup"), 6, &thinNode);
        esTrades = closedEsOldestFirst(store);
        const int newest = int(esTrades.size());
        // With ten ES trades these are indexes 8 and 9, clear of the four linked to Breakout-A;
        // the clamp covers a list of fewer than two.
        for (int k = std::max(0, newest - 2); k < newest; ++k)
            store.setPlaybookLink(esTrades.at(k).id, thinSnapshot, thinNode, QStringLiteral("ThinSetup"), 6);
        const ReportCardRequest thin = setupCard(book, thinSnapshot, thinNode, QStringLiteral("ThinSetup"), 6);
        const QStringList texts = ReportCardRenderer::visibleText(thin, &store);
        report.check(cardTile(texts, "TRADES") == QLatin1String("2"),
                     QStringLiteral("small-sample card still shows the honest TRADES count (2)"));
        checkDashedRatios(report, texts, QStringLiteral("small-sample card"));
        report.check(anyTextContains(texts, QStringLiteral("SMALL SAMPLE")),
                     QStringLiteral("small-sample card stamps a SMALL SAMPLE caveat"));
        report.check(provenanceLine(texts).contains(QLatin1String("Computed from 4 journaled fills")),
                     QStringLiteral("small-sample card still shows the honest scoped provenance (4)"));
        // This card is only checked for rendering; it is not added to the cards that are saved.
        report.check(!ReportCardRenderer::render(thin, &store).isNull(), QStringLiteral("small-sample card renders"));
        // Takes the links off again, so that the blocks after this one do not find the two trades
        // in a setup.
        unlink(store, esTrades, std::max(0, newest - 2), newest);
    }

    // Two fresh playbooks number their first node alike; their cards must not pool.
    {
        int32_t nodeA = 0;
        int32_t nodeB = 0;
        const int64_t snapshotA = savePlaybookWithNode(QStringLiteral("Conflate A"), QStringLiteral("SetupA"), 4, &nodeA);
        const int64_t snapshotB = savePlaybookWithNode(QStringLiteral("Conflate B"), QStringLiteral("SetupB"), 6, &nodeB);
        // The test needs equal node ids: only then would a card that scopes by node alone mix the
        // two playbooks.
        report.check(nodeA == nodeB, QStringLiteral("two fresh playbooks reuse the same nodeId (conflation setup)"));
        report.check(snapshotA >= 1 && snapshotB >= 1 && snapshotA != snapshotB,
                     QStringLiteral("two distinct playbook snapshots saved"));
        esTrades = closedEsOldestFirst(store);
        report.check(esTrades.size() >= 5, QStringLiteral("fixture has enough ES trades for the conflation test"));
        // Trades 0 to 2 go to A, 3 and 4 to B. This overwrites the Breakout-A links of trades 0 to
        // 3, so the Breakout-A card has to be taken before this block.
        for (int k = 0; k < 5 && k < esTrades.size(); ++k) {
            if (k < 3)
                store.setPlaybookLink(esTrades.at(k).id, snapshotA, nodeA, QStringLiteral("SetupA"), 4);
            else
                store.setPlaybookLink(esTrades.at(k).id, snapshotB, nodeB, QStringLiteral("SetupB"), 6);
        }
        const QString tradesA =
            cardTile(ReportCardRenderer::visibleText(setupCard(book, snapshotA, nodeA, QStringLiteral("SetupA"), 4), &store),
                     "TRADES");
        const QString tradesB =
            cardTile(ReportCardRenderer::visibleText(setupCard(book, snapshotB, nodeB, QStringLiteral("SetupB"), 6), &store),
                     "TRADES");
        report.check(tradesA == QLatin1String("3"),
                     QStringLiteral("P1-1: snapshot-A card sees ONLY its 3 trades (not the union)"));
        report.check(tradesB == QLatin1String("2"),
                     QStringLiteral("P1-1: snapshot-B card sees ONLY its 2 trades (not the union)"));
        // 5 is the sum of both setups, the count a card would show if it ignored the snapshot id.
        report.check(tradesA != QLatin1String("5") && tradesB != QLatin1String("5"),
                     QStringLiteral("P1-1: neither per-snapshot card reads the conflated union (5)"));
        // The links are cleared before the snapshots are deleted, so no trade is left pointing at
        // a deleted playbook. The Breakout-A links are not put back.
        unlink(store, esTrades, 0, 5);
        deletePlaybookSnapshot(snapshotA);
        deletePlaybookSnapshot(snapshotB);
    }

    ReportCardRequest paper;
    paper.scope.account = kCardPaper;
    // The symbol keeps the option trade out, which leaves the three CL round trips.
    paper.scope.symbol = QStringLiteral("CL");
    paper.scope.includeOpen = false;
    paper.title = QStringLiteral("ALL TIME");
    paper.scopeLabel = QStringLiteral("ALL TRADES");
    {
        const QString mix = fillProvenanceLabelFor(paper.scope, &store);
        const QStringList texts = ReportCardRenderer::visibleText(paper, &store);
        report.check(mix == QLatin1String("paper only"),
                     QStringLiteral("PAPER-only card source-mix reads 'paper only' (simulated)"));
        report.check(mix != QLatin1String("live fills") && !mix.contains(QLatin1String("live"), Qt::CaseInsensitive),
                     QStringLiteral("PAPER-only card is NEVER labeled 'live' (no laundering)"));
        report.check(texts.contains(mix), QStringLiteral("PAPER card draws its simulated source-mix label"));
        report.check(store.performanceStats(paper.scope).summary.trades == 3,
                     QStringLiteral("PAPER (CL) card trade count is 3"));
        report.check(cardTile(texts, "TRADES") == QLatin1String("3"), QStringLiteral("PAPER card TRADES tile draws 3"));
        cards.push_back(savedCard(paper, store, "_paper", "paper-only (simulated) card saved"));
    }

    {
        TradeFilter paperBook;
        paperBook.account = kCardPaper;
        paperBook.includeOpen = false;
        TradeFilter withoutTheo = paperBook;
        // The two filters differ in this one field, so the drop from 4 to 3 can only come from the
        // source exclusion.
        withoutTheo.excludeFillSource = QStringLiteral("SIM_THEO");
        report.check(store.trades(paperBook).size() == 4,
                     QStringLiteral("fixture sanity: PAPER set holds 4 round trips incl. the SIM_THEO leg"));
        report.check(store.trades(withoutTheo).size() == 3,
                     QStringLiteral("excludeSource drops the SIM_THEO round trip (4 → 3)"));
        // Checked on the statistics as well as on the trade list, since both must honor the
        // exclusion.
        report.check(store.performanceStats(paperBook).summary.trades == 4 &&
                         store.performanceStats(withoutTheo).summary.trades == 3,
                     QStringLiteral("SIM_THEO inflates the RAW count but NOT the card's"));
        const QString mix = fillProvenanceLabelFor(paperBook, &store);
        report.check(!mix.contains(QLatin1String("imported"), Qt::CaseInsensitive),
                     QStringLiteral("SIM_THEO is NEVER labeled 'imported history'"));
        // Either word is accepted, as the scope mixes CL paper fills with the SIM_THEO ones.
        report.check(mix.contains(QLatin1String("simulated"), Qt::CaseInsensitive) ||
                         mix.contains(QLatin1String("paper"), Qt::CaseInsensitive),
                     QStringLiteral("SIM_THEO is classified as simulated/paper"));
    }

    // Each card was drawn while its links stood; the files are written now.
    const QString base = path.endsWith(QLatin1String(".png")) ? path.chopped(4) : path;
    for (const SavedCard& card : cards) {
        // The suffix goes before the extension: "shots/card.png" yields
        // "shots/card_month_all.png", "shots/card_setup.png" and so on.
        const QString file = base + QString::fromLatin1(card.suffix) + QStringLiteral(".png");
        // With an empty path the condition stops before save(), so no file is attempted and the
        // check counts as failed.
        report.check(!card.image.isNull() && !path.isEmpty() && card.image.save(file, "PNG"),
                     QString::fromUtf8(card.label));
        // Comes after the save because it is given the file's path, along with the TRADES text
        // read when the card was drawn.
        reportShotContent(file, {{QStringLiteral("trades"), card.tradesTile}}, out);
    }

    // Written last, so that it also holds the results of the image saves. If it cannot be opened
    // it is skipped without counting as a failure.
    QFile text(base + QStringLiteral(".txt"));
    if (!path.isEmpty() && text.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        text.write((lines.join(u'\n') + u'\n' +
                    QStringLiteral("reportcardshot: %1 assert failure(s)\n").arg(report.failures()))
                       .toUtf8());
    std::fprintf(out, "reportcardshot: %d assert failure(s)\n", report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
