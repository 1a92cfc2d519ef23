/*
 * Runs the figures and labels that the ladder, footprint, profile and tape show through small
 * hand-computed cases and reports every mismatch. The public test opens a throw-away settings
 * store, then passes one report through the groups in turn; the report's failure count is the
 * result. Some groups call plain functions, others build windows in process and feed them prints.
 * Those prints run on a shared depth clock that is set before each one and returned to 0 after the
 * last group. Symbol rules come in as a parameter, so the tick and matching cases can run against
 * another pair of functions.
 */
#include "selftest/DomHonestySelfTest.h"

#include "dom/DomFlowDetector.h"
#include "dom/DomV2Window.h"
#include "marketdata/CompactNumber.h"
#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "profiles/FootprintPaint.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TimeSalesModel.h"
#include "profiles/TimeSalesWindow.h"
#include "profiles/TpoV2Window.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace veltrane {

// Floors a price to the start of its row, counted in quarter ticks from zero: with 4 ticks the
// step is 1.0 and 28041.75 gives 28041.0. One tick or fewer returns the price untouched, even one
// that is off the quarter grid.
double rowSnapQuarterTick(double price, int ticksPerRow)
{
    if (ticksPerRow <= 1)
        return price;
    const double step = ticksPerRow * 0.25;
    // The small addend keeps a quotient that lands a hair under a whole number from falling into
    // the row below.
    return std::floor(price / step + 1e-9) * step;
}

namespace domhonestymode {
namespace {

const QString kEs = QStringLiteral("ES");
constexpr int64_t kDeltaClockMs = 1719705600000;
// Divisible by both 3 and 5, so a 3-minute and a 5-minute bucket start exactly here. The bar
// counts and time keys expected further down depend on that.
constexpr int64_t kBaseMinute = 28661760;
constexpr int64_t kTapeClockMs = 1000000000000;

class HonestyReport {
public:
    explicit HonestyReport(std::FILE* out) : checks_(QStringLiteral("domhonesty"), out), out_(out) {}

    bool domhonestyCheck(bool passed, const QString& label) { return checks_.check(passed, label); }

    // Call it after the last check: the summary line and the return value take the count as it
    // stands at that moment.
    int finish()
    {
        const int failures = checks_.failures();
        std::fprintf(out_, "domhonesty: %s (%d failure(s))\n", failures == 0 ? "ALL PASS" : "FAILED", failures);
        std::fflush(out_);
        return failures;
    }

private:
    CheckReporter checks_;
    std::FILE* out_;
};

// A new ladder for each case, so prints and resets of one group cannot show up in the totals of
// the next. It has no parent and is never shown.
std::unique_ptr<DomV2Window> honestyLadder()
{
    auto dom = std::make_unique<DomV2Window>();
    dom->resize(660, 920);
    dom->setSymbol(kEs);
    return dom;
}

// The comparison is exact, so a rule has to return the very double the literal gives, not one a
// rounding step away. YMZ5 must resolve to the same tick as its root YM, and AAPL stands for
// symbols that get the 0.01 default.
void tickSizes(HonestyReport& r, const SymbolRules& rules)
{
    struct Case {
        const char* symbol;
        double tick;
        const char* label;
    };
    const Case cases[] = {
        {"ES", 0.25, "tick ES=0.25"},
        {"MNQ", 0.25, "tick MNQ=0.25"},
        {"YM", 1.0, "tick YM=1.0"},
        {"RTY", 0.1, "tick RTY=0.10"},
        {"GC", 0.1, "tick GC=0.10"},
        {"6E", 0.00005, "tick 6E=0.00005"},
        {"NG", 0.001, "tick NG=0.001"},
        {"YMZ5", 1.0, "tick dated YMZ5=1.0"},
        {"AAPL", 0.01, "tick AAPL=0.01 (honest default)"},
    };
    for (const Case& c : cases)
        r.domhonestyCheck(rules.tickSize(QString::fromLatin1(c.symbol)) == c.tick, QString::fromLatin1(c.label));
}

// A shared prefix is not enough for a match: ESM6 belongs to ES, ESTC does not. The shorter name
// is refused in either position, as CL against C and C against CL show, so a one-letter symbol
// cannot take another's data.
void symbolMatching(HonestyReport& r, const SymbolRules& rules)
{
    struct Case {
        const char* reference;
        const char* candidate;
        bool match;
        const char* label;
    };
    const Case cases[] = {
        {"ES", "ES", true, "match exact ES/ES"},         {"ES", "ESM6", true, "match echo ES/ESM6"},
        {"ES", "E", false, "reject swallow ES/E"},      {"ES", "ESTC", false, "reject unrelated ES/ESTC"},
        {"CL", "C", false, "reject swallow CL/C"},      {"C", "CL", false, "reject longer C/CL"},
    };
    for (const Case& c : cases) {
        r.domhonestyCheck(rules.symbolsMatch(QString::fromLatin1(c.reference), QString::fromLatin1(c.candidate)) == c.match,
                          QString::fromLatin1(c.label));
    }
}

// The day number counts whole days since the epoch, so times 86400 it is a UTC midnight.
// Formatting that instant in a zone west of UTC would name the day before. The fixed English
// locale keeps the expected text independent of the machine's language.
void sessionDate(HonestyReport& r)
{
    constexpr int64_t kDay = 20467;
    const QDateTime midnight = QDateTime::fromSecsSinceEpoch(kDay * 86400, Qt::UTC);
    const QString expected = QLocale(QLocale::English, QLocale::UnitedStates).toString(midnight, QStringLiteral("MMM d"));
    r.domhonestyCheck(tpoSessionDateLabel(kDay) == expected, QStringLiteral("tpo session date formats in UTC"));
}

// The first argument is the present time in both functions, but the second differs. For a gap it
// is the previous snapshot: 5000 back is a gap, 1000 back is not. For a relay it is the end of the
// duplicate window: 12000 is still ahead of 10000, so the print is a duplicate, while 9000 has
// passed and the print is kept. Zero means there was none, and must not be read as a very old
// time.
void gapsAndRelay(HonestyReport& r)
{
    r.domhonestyCheck(isDepthGap(10000, 5000), QStringLiteral("post-reconnect gap detected"));
    r.domhonestyCheck(!isDepthGap(10000, 9000), QStringLiteral("normal cadence not a gap"));
    r.domhonestyCheck(!isDepthGap(10000, 0), QStringLiteral("first-ever snapshot not a gap"));
    r.domhonestyCheck(isRelayDuplicate(10000, 12000), QStringLiteral("relay dup while broker tape live"));
    r.domhonestyCheck(!isRelayDuplicate(10000, 9000), QStringLiteral("relay kept after window expires"));
    r.domhonestyCheck(!isRelayDuplicate(10000, 0), QStringLiteral("relay kept when no broker tape"));
}

void rowGrid(HonestyReport& r)
{
    const auto snap = rowSnapQuarterTick;
    r.domhonestyCheck(snap(28041.75, 1) == 28041.75, QStringLiteral("rowgrid: 1T is identity"));
    // The row that starts at 28041.0 owns 28041.00, .25, .50 and .75; 28042.0 is the first price
    // of the next one.
    const double row = snap(28041.0, 4);
    r.domhonestyCheck(snap(28041.25, 4) == row && snap(28041.5, 4) == row && snap(28041.75, 4) == row,
                      QStringLiteral("rowgrid: 4T keeps a row's four natives together"));
    r.domhonestyCheck(snap(28042.0, 4) != row, QStringLiteral("rowgrid: 4T starts a new row on the boundary"));
    // Climbs 400 quarter ticks from 28000 to 28100 for each row height. Each snapped value must be
    // a multiple of the step, and from one tick to the next it may only stay or move by exactly
    // one step, so a skipped or partial row fails.
    for (const int n : {2, 4, 8}) {
        const double step = 0.25 * n;
        bool phase = true;
        bool advance = true;
        double previous = snap(28000.0, n);
        for (int k = 1; k <= 400; ++k) {
            const double v = snap(28000.0 + 0.25 * k, n);
            if (std::abs(std::fmod(v / step, 1.0)) > 1e-6)
                phase = false;
            const double moved = v - previous;
            if (std::abs(moved) > 1e-9 && std::abs(moved - step) > 1e-6)
                advance = false;
            previous = v;
        }
        r.domhonestyCheck(phase, QStringLiteral("rowgrid: %1T phase constant").arg(n));
        r.domhonestyCheck(advance, QStringLiteral("rowgrid: %1T advances whole rows").arg(n));
    }
    r.domhonestyCheck(snap(snap(28041.75, 4), 4) == snap(28041.75, 4), QStringLiteral("rowgrid: snap is idempotent"));
    // Four ticks of 0.1 make rows of 0.4, which has no exact binary form. The remainder of a value
    // on the grid can therefore come out near 0 or just under 1, and both are accepted. As an
    // example, 2411.2 is 6028 rows of 0.4.
    const double tenthTick = snapToRowGrid(2411.37, 0.1, 4);
    r.domhonestyCheck(std::abs(std::fmod(tenthTick / 0.4, 1.0)) < 1e-6 || std::abs(std::fmod(tenthTick / 0.4, 1.0) - 1.0) < 1e-6,
                      QStringLiteral("rowgrid: 0.10-tick instrument stays on grid"));
}

// Compares keys only: order, visibility and extra columns do not matter, and an empty `ids` gives
// true.
bool containsEveryId(const QList<DomColumn>& columns, const QList<DomColumn>& ids)
{
    return std::all_of(ids.cbegin(), ids.cend(), [&columns](const DomColumn& id) {
        return std::any_of(columns.cbegin(), columns.cend(), [&id](const DomColumn& c) { return c.key == id.key; });
    });
}

// Works in two stages: first the text form alone, through the static serialize and load functions,
// then a real save and a second window. The second stage is skipped, without counting a failure,
// when the settings store is not the throw-away one.
void ladderColumns(HonestyReport& r, bool settingsSandboxed)
{
    const QList<DomColumn> defaults = DomV2Window::defaultColumns();
    const auto roundTrip = [](const QList<DomColumn>& columns) {
        return DomV2Window::loadColumns(DomV2Window::serializeColumns(columns));
    };
    r.domhonestyCheck(defaults.size() == 6, QStringLiteral("domcol: 6 default columns"));
    r.domhonestyCheck(roundTrip(defaults) == defaults, QStringLiteral("domcol: default round-trips exactly"));

    QList<DomColumn> mutated = defaults;
    // The guard keeps the swap and the index in range if the default set ever changes size; the
    // size check above has then already failed. The swap moves tapeStrip from place 3 to place 2,
    // and the first column is switched off, so order and visibility are both tested.
    if (mutated.size() == 6) {
        mutated.swapItemsAt(2, 3);
        mutated[0].on = false;
    }
    const QList<DomColumn> loaded = roundTrip(mutated);
    r.domhonestyCheck(loaded == mutated, QStringLiteral("domcol: mutated (reorder+hide) round-trips exactly"));
    // The size is tested before the element is read, so a short list counts as a failed check and
    // does not index past the end.
    r.domhonestyCheck(loaded.size() > 2 && loaded[2].key == QLatin1String("tapeStrip"),
                      QStringLiteral("domcol: reorder persisted (tape moved up)"));
    r.domhonestyCheck(!loaded.isEmpty() && !loaded[0].on, QStringLiteral("domcol: hidden flag persisted"));
    r.domhonestyCheck(DomV2Window::loadColumns(QString()) == defaults, QStringLiteral("domcol: empty config → defaults"));
    // None of the pieces names a known column: one has no separator, one has an empty name, one
    // has an unknown name and the last is blank. With nothing usable left, the result must be the
    // full default set, not an empty ladder.
    r.domhonestyCheck(DomV2Window::loadColumns(QStringLiteral("garbage|::|x:9|")) == defaults,
                      QStringLiteral("domcol: garbage config → defaults"));
    // The unknown entry is dropped and tapeStrip keeps first place. The five columns the text does
    // not mention must be added back, which makes six again.
    const QList<DomColumn> repaired = DomV2Window::loadColumns(QStringLiteral("bogusCol:1|tapeStrip:1"));
    r.domhonestyCheck(repaired.size() == 6, QStringLiteral("domcol: repaired config has the full id set"));
    r.domhonestyCheck(containsEveryId(repaired, defaults), QStringLiteral("domcol: repair re-adds every missing column"));
    r.domhonestyCheck(!repaired.isEmpty() && repaired[0].key == QLatin1String("tapeStrip") && repaired[0].on,
                      QStringLiteral("domcol: the one valid saved entry keeps its place + state"));

    // The relaunch round trip writes the ladder's columns key: only into the throw-away store.
    if (!settingsSandboxed)
        return;
    {
        DomV2Window first;
        first.setColumns(mutated, false);
        first.saveColumns();
        first.applyColumns();
        first.repaint();
    }
    // The first window was destroyed at the end of the block above and this one is never given
    // columns, so what it holds can only have come from the settings store.
    DomV2Window second;
    r.domhonestyCheck(second.columns() == mutated,
                      QStringLiteral("domcol: config SURVIVES a save→relaunch round-trip (QSettings)"));
    r.domhonestyCheck(!second.isColumnVisible(QStringLiteral("depthProfile")),
                      QStringLiteral("domcol: restored config applied (depth profile hidden)"));
}

void tpoProfiles(HonestyReport& r)
{
    // Price 102 occurs twice, as two sessions would give it, and must be merged to 50 + 10 = 60.
    // That makes it the heaviest row, ahead of 101 and 103 with 25 each, and the total is 125.
    const std::vector<TpoKeyedVolume> rows = {{100, 10}, {101, 20}, {102, 50}, {103, 25},
                                              {104, 5},  {102, 10}, {101, 5}};
    const TpoCompositeProfile composite = mergeCompositeProfile(rows, 1.0, 0.7);
    r.domhonestyCheck(composite.total == 125, QStringLiteral("tpocomposite: merged total = Σ all sessions"));
    r.domhonestyCheck(composite.poc == 102, QStringLiteral("tpocomposite: POC = highest-volume tick (merged)"));
    // Only the order of the three prices and the outer range are fixed here; the exact edges of
    // the value area are left open.
    r.domhonestyCheck(composite.val <= composite.poc && composite.poc <= composite.vah,
                      QStringLiteral("tpocomposite: VAL <= POC <= VAH"));
    r.domhonestyCheck(composite.val >= 100 && composite.vah <= 104, QStringLiteral("tpocomposite: value area within range"));
    // Starts out as nines so that the zeros checked next must come from the merge of an empty
    // list.
    TpoCompositeProfile empty{9, 9, 9, 9};
    empty = mergeCompositeProfile({}, 1.0, 0.7);
    r.domhonestyCheck(empty.total == 0 && empty.poc == 0, QStringLiteral("tpocomposite: empty input → no fabricated POC"));

    // The split at 101.5 falls between two rows: 60 + 20 + 10 = 90 lie above it and 30 + 40 = 70
    // below. Each side has its own heaviest row, so 101 with 40 is the lower POC although 102 is
    // heavier overall.
    const TpoSplitProfile split =
        splitProfileAt({{100.0, 30}, {101.0, 40}, {102.0, 60}, {103.0, 20}, {104.0, 10}}, 101.5);
    r.domhonestyCheck(split.volumeAbove == 90, QStringLiteral("tposplit: volume ABOVE swing summed (102+103+104)"));
    r.domhonestyCheck(split.volumeBelow == 70, QStringLiteral("tposplit: volume at/BELOW swing summed (100+101)"));
    r.domhonestyCheck(split.pocAbove == 102.0, QStringLiteral("tposplit: POC above = heaviest upper row"));
    r.domhonestyCheck(split.pocBelow == 101.0, QStringLiteral("tposplit: POC below = heaviest lower row"));
}

// A cell needs both enough total volume and enough imbalance. A minimum of 0 leaves only the ratio
// test: 90 to 10 is 9 and passes at 3, 55 to 45 is about 1.2 and fails. In the last row 180 lots
// clear the minimum of 100, but 120 to 60 is only 2. A zero on one side counts as an unlimited
// ratio, while two zeros never match, even with no minimum.
void footprintCluster(HonestyReport& r)
{
    struct Case {
        double buy, sell, minTotal, ratio;
        bool passes;
        const char* label;
    };
    const Case cases[] = {
        {60, 50, 100, 1, true, "cluster: 110 total >= 100 (size only)"},
        {30, 20, 100, 1, false, "cluster: 50 total < 100 rejected"},
        {90, 10, 0, 3, true, "cluster: 9:1 passes >=3:1"},
        {55, 45, 0, 3, false, "cluster: near-balanced rejected at 3:1"},
        {80, 0, 0, 3, true, "cluster: one-sided cell = ∞ imbalance"},
        {0, 0, 0, 3, false, "cluster: empty cell never matches"},
        {120, 10, 100, 3, true, "cluster: big + imbalanced passes both"},
        {120, 60, 100, 3, false, "cluster: big but balanced fails imbalance"},
    };
    // The labels are decoded as UTF-8 because one of them holds an infinity sign, which Latin-1
    // decoding would garble.
    for (const Case& c : cases)
        r.domhonestyCheck(clusterCellPasses(c.buy, c.sell, c.minTotal, c.ratio) == c.passes, QString::fromUtf8(c.label));
}

// An invalid QVariant as the value asks for the key to be removed. ES and NQ are the two symbols
// the threshold checks switch between, so both are cleared.
void removeImbalanceKeys()
{
    QList<SettingChange> removals;
    for (const char* symbol : {"ES", "NQ"}) {
        removals.append({FootprintV2Window::imbalanceRatioKey(QString::fromLatin1(symbol)), QVariant()});
        removals.append({FootprintV2Window::imbalanceMinVolumeKey(QString::fromLatin1(symbol)), QVariant()});
    }
    storeHarnessSettings(std::move(removals));
}

// Run this only on the throw-away store: it deletes and overwrites the threshold keys of two
// symbols. Clearing them first makes the defaults of 3 and 50 visible. Clearing them again at the
// end keeps the tuned and the damaged values from reaching a later footprint window.
void imbalanceThresholds(HonestyReport& r)
{
    removeImbalanceKeys();
    {
        FootprintV2Window footprint;
        const auto holds = [&footprint](double ratio, double minVolume) {
            return footprint.imbalanceRatio() == ratio && footprint.imbalanceMinVolume() == minVolume;
        };
        footprint.setSymbol(kEs);
        r.domhonestyCheck(holds(3, 50), QStringLiteral("imb: unset symbol falls back to the documented defaults"));
        footprint.setImbalanceSettings(5, 200);
        r.domhonestyCheck(holds(5, 200), QStringLiteral("imb: thresholds take"));
        // Thresholds belong to a symbol: NQ must show 3 and 50 although ES was just set to 5 and
        // 200, and ES must find its own values again on return.
        footprint.setSymbol(QStringLiteral("NQ"));
        r.domhonestyCheck(holds(3, 50), QStringLiteral("imb: a different symbol gets its OWN thresholds"));
        footprint.setSymbol(kEs);
        r.domhonestyCheck(holds(5, 200), QStringLiteral("imb: coming back restores the tuned ones"));
        // Written straight to the store, past the window's setter, the way a damaged settings file
        // would hold them.
        storeHarnessSettings({{FootprintV2Window::imbalanceRatioKey(kEs), 0.0},
                              {FootprintV2Window::imbalanceMinVolumeKey(kEs), -5.0}});
        // Leaving ES and coming back makes the window load the two bad values. A ratio of 0 and a
        // volume of -5 must come out as at least 1 and at least 0, or practically any cell would
        // count as imbalanced.
        footprint.setSymbol(QStringLiteral("NQ"));
        footprint.setSymbol(kEs);
        r.domhonestyCheck(footprint.imbalanceRatio() >= 1 && footprint.imbalanceMinVolume() >= 0,
                          QStringLiteral("imb: a corrupt stored value clamps instead of lighting everything"));
    }
    // The block above has ended, so the window is gone before its keys are removed.
    removeImbalanceKeys();
}

// An extreme is unfinished when both sides traded there, however little: 1 and 1 counts, 120 and 0
// does not. The tier checks fix one size per tier and not the edges; a Large tier starting
// anywhere from 11 to 30 would satisfy them.
void auctionAndTiers(HonestyReport& r)
{
    r.domhonestyCheck(!isUnfinishedAuction(120, 0), QStringLiteral("auction: one-sided high is FINISHED"));
    r.domhonestyCheck(!isUnfinishedAuction(0, 120), QStringLiteral("auction: one-sided low is FINISHED"));
    r.domhonestyCheck(isUnfinishedAuction(40, 15), QStringLiteral("auction: both sides = UNFINISHED"));
    r.domhonestyCheck(isUnfinishedAuction(1, 1), QStringLiteral("auction: one lot each still counts"));
    r.domhonestyCheck(!isUnfinishedAuction(0, 0), QStringLiteral("auction: a level nobody traded is not unfinished"));
    r.domhonestyCheck(printSizeTier(1) == PrintSizeTier::Small, QStringLiteral("tstier: 1 = Small"));
    r.domhonestyCheck(printSizeTier(10) == PrintSizeTier::Medium, QStringLiteral("tstier: 10 = Medium"));
    r.domhonestyCheck(printSizeTier(30) == PrintSizeTier::Large, QStringLiteral("tstier: 30 = Large"));
    r.domhonestyCheck(printSizeTier(500) == PrintSizeTier::Huge, QStringLiteral("tstier: 500 = Huge"));
}

// One print through the window's own print path, on the pinned depth clock.
void tapePrint(TimeSalesWindow& window, int64_t clockMs, double price, double size, uint8_t rawSide)
{
    // The clock moves before the print goes in, so the stamp equals the time the window reads and
    // the print is neither old nor in the future.
    setDepthClockMs(clockMs);
    window.addPrint(price, size, aggressorFromRaw(rawSide), clockMs);
}

QString tapeCellText(const TimeSalesModel& model, int row)
{
    return model.data(model.index(row, TimeSalesModel::SideColumn), Qt::DisplayRole).toString();
}

// A model may answer the foreground role with a brush or with a plain colour, and both are
// unpacked. Anything else gives an invalid colour, which the callers test for.
QColor tapeCellColour(const TimeSalesModel& model, int row)
{
    const QVariant value = model.data(model.index(row, TimeSalesModel::SideColumn), Qt::ForegroundRole);
    if (value.typeId() == QMetaType::QBrush)
        return value.value<QBrush>().color();
    return value.value<QColor>();
}

void tape(HonestyReport& r)
{
    {
        TimeSalesWindow window;
        window.setSymbol(kEs);
        // Sizes 2, 50, 1 and 120 are chosen so that a minimum of 25 leaves exactly two rows.
        // Setting the minimum back to 0 must bring back all four, so the filter may only hide
        // prints, not drop them.
        tapePrint(window, kTapeClockMs, 5000.0, 2, 0);
        tapePrint(window, kTapeClockMs + 200, 5000.25, 50, 1);
        tapePrint(window, kTapeClockMs + 400, 5000.5, 1, 0);
        tapePrint(window, kTapeClockMs + 600, 5000.25, 120, 0);
        r.domhonestyCheck(window.visibleRowCount() == 4, QStringLiteral("tsfilter: no filter shows every print"));
        window.setMinSize(25);
        r.domhonestyCheck(window.visibleRowCount() == 2, QStringLiteral("tsfilter: min-size hides sub-25 prints"));
        r.domhonestyCheck(window.minSize() == 25, QStringLiteral("tsfilter: filter value stored"));
        window.setMinSize(0);
        r.domhonestyCheck(window.visibleRowCount() == 4, QStringLiteral("tsfilter: clearing filter restores all"));
        // The expected 1.33 is four prints over three seconds, although they span only 600 ms. The
        // rate is therefore not divided by the time between the first and the last print.
        r.domhonestyCheck(std::abs(window.printsPerSecond() - 4.0 / 3.0) <= 0.01,
                          QStringLiteral("tspps: pps computed from real print timestamps"));
    }
    r.domhonestyCheck(aggressorFromRaw(0) == TapeAggressor::Buy, QStringLiteral("tsaggr: raw 0 → Buy"));
    r.domhonestyCheck(aggressorFromRaw(1) == TapeAggressor::Sell, QStringLiteral("tsaggr: raw 1 → Sell"));
    // Only 0 and 1 name a side. Treating any other raw value as a buy would invent a direction for
    // prints that came without one.
    r.domhonestyCheck(aggressorFromRaw(2) == TapeAggressor::Unknown, QStringLiteral("tsaggr: raw 2 → Unknown (NOT Buy)"));
    r.domhonestyCheck(aggressorFromRaw(9) == TapeAggressor::Unknown, QStringLiteral("tsaggr: any untagged raw → Unknown"));
    {
        TimeSalesModel model(1000);
        for (const uint8_t raw : {uint8_t(0), uint8_t(1), uint8_t(4)})
            model.addPrint(kEs, 5000, 3, aggressorFromRaw(raw));
        // Prints wait in a queue until flushed, so the rows are counted after this call. The
        // newest print is on top: row 0 is the unknown one, row 1 the sell and row 2 the buy.
        model.flushPending();
        const bool threeRows = model.rowCount() == 3;
        r.domhonestyCheck(threeRows && tapeCellText(model, 2) == QLatin1String("Lift"),
                          QStringLiteral("tsaggr: tagged buy → \"Lift\""));
        r.domhonestyCheck(threeRows && tapeCellText(model, 1) == QLatin1String("Hit"),
                          QStringLiteral("tsaggr: tagged sell → \"Hit\""));
        r.domhonestyCheck(threeRows && tapeCellText(model, 0) == QStringLiteral("—"),
                          QStringLiteral("tsaggr: UNKNOWN aggressor → neutral \"—\" (never a fake Lift)"));
        const QColor unknown = threeRows ? tapeCellColour(model, 0) : QColor();
        // Validity has to be tested too, since an invalid colour has three equal channels and
        // would pass for gray.
        r.domhonestyCheck(unknown.isValid() && unknown.red() == unknown.green() && unknown.green() == unknown.blue(),
                          QStringLiteral("tsaggr: unknown-print color is neutral gray (not directional blue/red)"));
        const QColor buy = threeRows ? tapeCellColour(model, 2) : QColor();
        r.domhonestyCheck(buy.isValid() && buy.red() < buy.blue(),
                          QStringLiteral("tsaggr: tagged buy keeps its directional blue (real aggressor still colored)"));
    }
    // Sizes are not rounded to whole lots: a futures size shows no decimals, while a coin size
    // such as 0.00061 must not shrink to 0.
    r.domhonestyCheck(formatCompactNumber(12) == QLatin1String("12"), QStringLiteral("tssize: a futures size reads whole"));
    r.domhonestyCheck(formatCompactNumber(0.5) == QLatin1String("0.5"), QStringLiteral("tssize: 0.5 BTC reads 0.5"));
    r.domhonestyCheck(formatCompactNumber(0.00061) == QLatin1String("0.00061"),
                      QStringLiteral("tssize: 0.00061 keeps its digits"));
    r.domhonestyCheck(formatCompactNumber(79.46) == QLatin1String("79.46"), QStringLiteral("tssize: 79.46 stays 79.46"));
    {
        TimeSalesModel model(1000);
        model.addPrint(QStringLiteral("BTC-PERP"), 64000, 0.4, aggressorFromRaw(0));
        model.flushPending();
        const bool one = model.rowCount() == 1;
        const QModelIndex size = model.index(0, TimeSalesModel::SizeColumn);
        // Both the text and the number behind it are checked, because a correct label could hide a
        // size that was cut to an integer. The cell is read only once the row is known to exist.
        r.domhonestyCheck(one && model.data(size, Qt::DisplayRole).toString() == QLatin1String("0.4")
                              && nearlyEqual(model.data(size, Qt::UserRole + 3).toDouble(), 0.4),
                          QStringLiteral("tssize: a 0.4 BTC print lands as 0.4, not 0"));
    }
    {
        TimeSalesWindow window;
        window.setSymbol(QStringLiteral("BTC-PERP"));
        tapePrint(window, kTapeClockMs, 64000, 0.4, 0);
        tapePrint(window, kTapeClockMs + 100, 64001, 2.5, 1);
        window.setMinSize(1);
        // With a minimum of 1 the 0.4 print is hidden and the 2.5 print stays.
        r.domhonestyCheck(window.visibleRowCount() == 1, QStringLiteral("tssize: the min-size filter reads the raw coin size"));
    }
}

// The detector's own defaults, so these cases test the thresholds a default configuration carries
// and follow them when they change.
DomFlowConfig flowSettings()
{
    return DomFlowConfig{};
}

// Prices become whole millionths, 100.25 giving 100250000, and rounding absorbs binary noise.
// Levels and trades must go through the same conversion, or a print would not be credited to its
// level.
int64_t flowKey(double price)
{
    return std::llround(price * 1e6);
}

// One refill of the bid level at 100: 400, drawn to 20 with `traded` printed behind it, 400 again.
DomFlowDetector flowRefillCycle(double traded)
{
    DomFlowDetector flow;
    flow.setConfig(flowSettings());
    const int64_t level = flowKey(100.0);
    // A depth frame is opened, given its levels and closed by the inside market, in that order.
    const auto frame = [&flow, level](double size, int64_t nowMs) {
        flow.beginFrame();
        flow.onLevel(level, true, size, nowMs);
        flow.onBook(100.0, 100.25, 0.25, nowMs);
    };
    frame(400, 1000000);
    // The print falls between the two frames, 50 ms before the drop is seen, so its volume is
    // already known when the level shrinks. With nothing traded the call is left out altogether.
    if (traded > 0)
        flow.onTrade(level, traded, false, 1000250);
    frame(20, 1000300);
    frame(400, 1000600);
    return flow;
}

void flowMarks(HonestyReport& r)
{
    // The level loses 380. Five lots printed explain almost none of that, so the rest was pulled
    // and the refill proves nothing about hidden size.
    r.domhonestyCheck(!flowRefillCycle(5).hasMarks(),
                      QStringLiteral("domflow: 400->20->400 on 5 traded is a CANCEL, never an iceberg"));
    r.domhonestyCheck(!flowRefillCycle(0).hasMarks(),
                      QStringLiteral("domflow: a refill with zero prints behind it never badges"));
    // With 300 printed, about four fifths of the 380 that vanished was really traded. That is
    // enough for a mark, but after a single cycle only for the weaker state.
    const DomFlowDetector traded = flowRefillCycle(300);
    const bool one = traded.marks().size() == 1;
    r.domhonestyCheck(one && traded.marks()[0].state == FlowMark::Forming,
                      QStringLiteral("domflow: a genuinely traded refill shows, and only as Forming"));
    r.domhonestyCheck(one && traded.marks()[0].count == 1,
                      QStringLiteral("domflow: the dim IB is one cycle — exactly what the legend claims"));
    // Compared with the configured multiple and not with a literal, so the check stays valid when
    // the default changes.
    r.domhonestyCheck(one && traded.marks()[0].ratio < flowSettings().ibConsumedMult,
                      QStringLiteral("domflow: a dim IB has NOT met the printed-volume multiple"));

    {
        DomFlowDetector flow;
        flow.setConfig(flowSettings());
        // A lone frame has no earlier size to compare with, so even a large level at the inside
        // must stay unmarked.
        flow.beginFrame();
        flow.onLevel(flowKey(100.0), false, 400, 2000000);
        flow.onBook(100.0, 100.25, 0.25, 2000000);
        r.domhonestyCheck(!flow.hasMarks(), QStringLiteral("domflow: nothing is ever badged off a single depth frame"));
    }
    {
        DomFlowDetector flow;
        flow.setConfig(flowSettings());
        // The bid steps down a quarter in each of four frames, which would look like levels being
        // swept, but the tick handed over is 0.000001. Walking a single quarter at that tick would
        // take 250000 steps, so the detector has to give up on such a tick and claim nothing.
        for (int f = 0; f < 4; ++f) {
            const int64_t now = 3000000 + 200 * f;
            const double bid = 100.0 - 0.25 * f;
            flow.beginFrame();
            for (int j = 0; j < 8; ++j)
                flow.onLevel(flowKey(bid - 0.25 * j), true, 50, now);
            flow.onLevel(flowKey(bid + 0.25), false, 50, now);
            flow.onBook(bid, bid + 0.25, 0.000001, now);
        }
        r.domhonestyCheck(!flow.hasMarks(),
                          QStringLiteral("domflow: a collapsed inferred tick claims no sweep (and is never walked)"));
    }
}

// The flags say which column was clicked, and the result is 1 for a buy stop, -1 for a sell stop
// and 0 for neither. The price must lie strictly beyond the inside: 4501 is above the ask of
// 4500.25 and works, 4500.25 itself does not. With no book the ask is 0 and any price would lie
// above it, so a missing book needs its own refusal.
void stopEntry(HonestyReport& r)
{
    constexpr double bid = 4500;
    constexpr double ask = 4500.25;
    r.domhonestyCheck(stopEntrySide(true, false, 4501, bid, ask) == 1,
                      QStringLiteral("stop entry: bid column above the ask is a buy stop"));
    r.domhonestyCheck(stopEntrySide(false, true, 4499, bid, ask) == -1,
                      QStringLiteral("stop entry: ask column below the bid is a sell stop"));
    r.domhonestyCheck(stopEntrySide(true, false, 4499, bid, ask) == 0,
                      QStringLiteral("stop entry: a buy stop below the market is refused (menu opens)"));
    r.domhonestyCheck(stopEntrySide(false, true, 4501, bid, ask) == 0,
                      QStringLiteral("stop entry: a sell stop above the market is refused (menu opens)"));
    r.domhonestyCheck(stopEntrySide(true, false, 4500.25, bid, ask) == 0,
                      QStringLiteral("stop entry: AT the inside ask is not a stop"));
    r.domhonestyCheck(stopEntrySide(true, false, 4501, 0, 0) == 0, QStringLiteral("stop entry: no book, no stop"));
}

// One ladder print `step` seconds into the run.
void deltaResetPrint(DomV2Window& dom, int step, double price, double size, bool isBuy)
{
    // Steps have to rise from call to call so that the clock and the trade times run forward
    // together.
    const int64_t at = kDeltaClockMs + step * 1000;
    setDepthClockMs(at);
    dom.ingestTradeAtTime(kEs, price, size, isBuy, at, false);
}

// A price that is missing from the view fails even when zeros are expected, so an absent level and
// an empty one stay distinct.
bool deltaHolds(const QMap<int64_t, DomBuySell>& view, double price, double buy, double sell)
{
    const auto it = view.constFind(ladderPriceKey(price));
    return it != view.cend() && nearlyEqual(it->buy, buy) && nearlyEqual(it->sell, sell);
}

// A reset changes what the view shows and must not discard the session behind it. Three prints at
// three prices build the session; resets of different kinds are then applied to the same ladder,
// so each check depends on the steps before it.
void deltaReset(HonestyReport& r)
{
    const auto dom = honestyLadder();
    deltaResetPrint(*dom, 1, 4500.0, 10, true);
    deltaResetPrint(*dom, 2, 4500.25, 20, false);
    deltaResetPrint(*dom, 3, 4500.5, 30, true);
    r.domhonestyCheck(dom->deltaView().size() == 3, QStringLiteral("delta reset: the session view holds all three prices"));
    dom->resetDelta(0, 0);
    r.domhonestyCheck(dom->deltaResetActive() && dom->deltaView().isEmpty(),
                      QStringLiteral("delta reset: right after a reset nothing old is painted"));
    // This price already had 20 sold before the reset. The view must show 5 bought and 0 sold, not
    // the session's 5 and 20.
    deltaResetPrint(*dom, 4, 4500.25, 5, true);
    QMap<int64_t, DomBuySell> view = dom->deltaView();
    r.domhonestyCheck(view.size() == 1 && deltaHolds(view, 4500.25, 5, 0),
                      QStringLiteral("delta reset: the view holds only what traded since the reset"));
    // The first argument picks the kind of reset: 0 starts afresh, 3 returns to the whole session
    // and 1 clears only what lies above the given price. Back on the whole session, 4500.25 shows
    // the buy made after the reset together with the sell made before it.
    dom->resetDelta(3, 0);
    view = dom->deltaView();
    r.domhonestyCheck(!dom->deltaResetActive() && view.size() == 3 && deltaHolds(view, 4500.25, 5, 20)
                          && deltaHolds(view, 4500.0, 10, 0) && deltaHolds(view, 4500.5, 30, 0),
                      QStringLiteral("delta reset: whole session brings every print back, nothing was lost"));
    // Only 4500.5 lies above the split and disappears. The split price itself stays, with its 20
    // sold.
    dom->resetDelta(1, 4500.25);
    view = dom->deltaView();
    r.domhonestyCheck(view.size() == 2 && !view.contains(ladderPriceKey(4500.5)) && deltaHolds(view, 4500.0, 10, 0)
                          && view.contains(ladderPriceKey(4500.25))
                          && nearlyEqual(view.value(ladderPriceKey(4500.25)).sell, 20),
                      QStringLiteral("delta reset: a reset above the last price leaves the rest of the session"));
    // The 30 bought here earlier stay hidden behind the reset; the new print of 7 makes the price
    // appear again.
    deltaResetPrint(*dom, 5, 4500.5, 7, false);
    view = dom->deltaView();
    r.domhonestyCheck(view.contains(ladderPriceKey(4500.5)) && nearlyEqual(view.value(ladderPriceKey(4500.5)).sell, 7),
                      QStringLiteral("delta reset: new flow above the split shows from zero"));
}

// One ladder print 15 s into minute `kBaseMinute + minute`.
void footprintMinutePrint(DomV2Window& dom, int64_t minute, double price, double size, bool isBuy)
{
    // Fifteen seconds into the minute keeps each print clear of the bar boundaries.
    const int64_t at = (kBaseMinute + minute) * 60000 + 15000;
    setDepthClockMs(at);
    dom.ingestTradeAtTime(kEs, price, size, isBuy, at, false);
}

// Five prints, one a minute, are read back as 1-, 3- and 5-minute bars. The longer bars must come
// from merging the levels of their minutes, so the expected sums can be followed from the prints
// below.
void footprintTimeframes(HonestyReport& r)
{
    const auto dom = honestyLadder();
    footprintMinutePrint(*dom, 0, 4500.0, 10, true);
    footprintMinutePrint(*dom, 1, 4500.25, 20, false);
    footprintMinutePrint(*dom, 2, 4500.0, 15, true);
    footprintMinutePrint(*dom, 3, 4500.5, 40, true);
    footprintMinutePrint(*dom, 4, 4500.5, 50, false);

    const auto one = summarizeFootprintBars(dom->parts().prints.footprintBarsOf(1), false);
    r.domhonestyCheck(one.size() == 5, QStringLiteral("fp tf: 1m keeps five 1-minute bars"));
    // The level key is the price in ticks: 4500.25 / 0.25 = 18001.
    r.domhonestyCheck(one.size() == 5 && one[1].pocKey == 18001 && nearlyEqual(one[1].maxLevelVolume, 20),
                      QStringLiteral("fp tf: a 1m bar's POC is its own busiest level"));
    const auto three = summarizeFootprintBars(dom->parts().prints.footprintBarsOf(3), false);
    const bool two = three.size() == 2;
    r.domhonestyCheck(two, QStringLiteral("fp tf: 3m buckets five minutes into two bars"));
    // Minutes 0 to 2 form the first bar and minutes 3 and 4 the second, which is still open. The
    // start is a multiple of three minutes and not simply the time of the first print.
    r.domhonestyCheck(two && three[0].timeKey == kBaseMinute && three[1].timeKey == kBaseMinute + 3,
                      QStringLiteral("fp tf: 3m buckets start on wall-clock boundaries"));
    r.domhonestyCheck(two && nearlyEqual(three[0].buy, 25) && nearlyEqual(three[0].sell, 20) && three[0].levels == 2,
                      QStringLiteral("fp tf: a 3m bar sums its minutes' levels"));
    // No single minute has more than 20 on a level within this bar, and that is at 4500.25.
    // Merged, 4500.00 holds 10 + 15 = 25 and takes over as POC, so picking the busiest minute's
    // level would give the wrong answer.
    r.domhonestyCheck(two && three[0].pocKey == 18000 && nearlyEqual(three[0].maxLevelVolume, 25),
                      QStringLiteral("fp tf: the merged POC is the merged map's busiest level, not a minute's"));
    r.domhonestyCheck(two && nearlyEqual(three[0].high, 4500.25) && nearlyEqual(three[0].low, 4500.0),
                      QStringLiteral("fp tf: a 3m bar's hi/lo span its minutes"));
    r.domhonestyCheck(two && nearlyEqual(three[1].buy, 40) && nearlyEqual(three[1].sell, 50),
                      QStringLiteral("fp tf: the forming 3m bar holds only its own minutes"));
    // Buys are 10 + 15 + 40 = 65 and sells 20 + 50 = 70, spread over three prices.
    const auto five = summarizeFootprintBars(dom->parts().prints.footprintBarsOf(5), false);
    r.domhonestyCheck(five.size() == 1 && nearlyEqual(five[0].buy, 65) && nearlyEqual(five[0].sell, 70)
                          && five[0].levels == 3,
                      QStringLiteral("fp tf: 5m folds all five minutes into one bar"));

    // Nothing traded in minutes 5 to 8, so the bucket starting at minute 6 has no bar. The new
    // print must still land in the bucket of minute 9 as the third bar.
    footprintMinutePrint(*dom, 9, 4501.0, 5, true);
    const auto gap = summarizeFootprintBars(dom->parts().prints.footprintBarsOf(3), false);
    r.domhonestyCheck(gap.size() == 3 && gap[2].timeKey == kBaseMinute + 9 && nearlyEqual(gap[2].buy, 5),
                      QStringLiteral("fp tf: a quiet gap does not shift the buckets"));
    // Sixty more minutes push the early ones out. The 45 that remain are minutes 25 to 69, which
    // start on a five-minute boundary and so fill exactly nine 5-minute bars.
    for (int minute = 10; minute <= 69; ++minute)
        footprintMinutePrint(*dom, minute, 4500.0, 1, true);
    r.domhonestyCheck(dom->retainedMinuteCount() == 45, QStringLiteral("fp tf: retention is 45 one-minute candles"));
    r.domhonestyCheck(summarizeFootprintBars(dom->parts().prints.footprintBarsOf(5), false).size() == 9,
                      QStringLiteral("fp tf: 45 minutes give nine 5m bars"));

    // An unsupported timeframe falls back to 1 and not to its nearest neighbour: 2 gives 1.
    r.domhonestyCheck(clampFootprintTimeframe(3) == 3 && clampFootprintTimeframe(5) == 5
                          && clampFootprintTimeframe(2) == 1 && clampFootprintTimeframe(0) == 1,
                      QStringLiteral("fp tf: only 1, 3 and 5 are timeframes"));
    // The fallback is a fixed 90 here, so 75 becomes 90 although 80 is closer.
    r.domhonestyCheck(clampSizePercentile(80) == 80 && clampSizePercentile(95) == 95 && clampSizePercentile(75) == 90
                          && clampSizePercentile(0) == 90,
                      QStringLiteral("size pct: only 80/85/90/95, anything else is p90"));
    const int pct = dom->sizePercentile();
    r.domhonestyCheck(pct == 80 || pct == 85 || pct == 90 || pct == 95, QStringLiteral("size pct: the ladder holds a menu value"));
}

// Two bricks one point high, 5000 to 5001 and 5001 to 5002, with start times in seconds, 30 apart.
// The delayed variant differs in that one flag alone, so a different outcome can only be due to
// it.
QByteArray brickPayload(bool delayed)
{
    QString text = QStringLiteral(
                       "{\"bar_brick\":1,\"delayed\":false,\"ohlc\":[{\"time\":%1,\"open\":5000,\"close\":5001,"
                       "\"levels\":[{\"p\":5000.25,\"bv\":10,\"sv\":5},{\"p\":5000.75,\"bv\":20,\"sv\":0}]},"
                       "{\"time\":%2,\"open\":5001,\"close\":5002,\"levels\":[{\"p\":5001.5,\"bv\":7,\"sv\":3}]}]}")
                       .arg(QString::number(1790000000), QString::number(1790000030));
    if (delayed)
        text.replace(QStringLiteral("\"delayed\":false"), QStringLiteral("\"delayed\":true"));
    return text.toUtf8();
}

// One ladder print at an explicit time.
void renkoPrint(DomV2Window& dom, int64_t atMs, double price, double size, bool isBuy)
{
    // Times here are milliseconds, while the bricks in the payload carry seconds.
    setDepthClockMs(atMs);
    dom.ingestTradeAtTime(kEs, price, size, isBuy, atMs, false);
}

void renkoBricks(HonestyReport& r)
{
    {
        const auto dom = honestyLadder();
        dom->setRenkoPayload(brickPayload(false));
        auto bricks = summarizeFootprintBars(dom->renkoBricks(), true);
        // The first brick adds up its levels: 10 + 20 = 30 bought and 5 sold at two prices. The
        // flag marks a brick that is still forming, so the server's bricks have it off.
        r.domhonestyCheck(bricks.size() == 2 && nearlyEqual(bricks[0].buy, 30) && nearlyEqual(bricks[0].sell, 5)
                              && bricks[0].levels == 2 && nearlyEqual(bricks[1].buy, 7) && !bricks[1].flag,
                          QStringLiteral("renko: the server's bricks, levels summed per brick"));
        // Falls within the same second as the last brick's time, so it may already be part of that
        // brick. Counting it again would make the forming brick's buys 103 where 4 is expected.
        renkoPrint(*dom, 1790000030400, 5001.75, 99, true);
        renkoPrint(*dom, 1790000045000, 5002.25, 4, true);
        renkoPrint(*dom, 1790000046000, 5002.75, 6, false);
        bricks = summarizeFootprintBars(dom->renkoBricks(), true);
        r.domhonestyCheck(bricks.size() == 3 && bricks[2].flag && nearlyEqual(bricks[2].buy, 4)
                              && nearlyEqual(bricks[2].sell, 6),
                          QStringLiteral("renko: prints since the last brick are the forming brick (the closing "
                                         "second left out)"));
        // 5003 is one full brick above the last close of 5002, so the forming brick closes with
        // this print included: 4 + 1 = 5 bought, 6 sold. Its low is the previous close, 5002,
        // although the lowest print was 5002.25.
        renkoPrint(*dom, 1790000050000, 5003, 1, true);
        bricks = summarizeFootprintBars(dom->renkoBricks(), true);
        r.domhonestyCheck(bricks.size() == 3 && !bricks[2].flag && nearlyEqual(bricks[2].buy, 5)
                              && nearlyEqual(bricks[2].sell, 6) && nearlyEqual(bricks[2].low, 5002)
                              && nearlyEqual(bricks[2].high, 5003),
                          QStringLiteral("renko: a print a brick away closes it with everything since the last one"));
        // From 5003 to 5006 is three bricks on a single print. Its 2 lots go to the first of them
        // only, since copying them to all three would triple the volume. The price ends exactly on
        // a brick edge, so no forming brick is left.
        renkoPrint(*dom, 1790000055000, 5006, 2, false);
        bricks = summarizeFootprintBars(dom->renkoBricks(), true);
        r.domhonestyCheck(bricks.size() == 6 && nearlyEqual(bricks[3].sell, 2) && bricks[4].levels == 0
                              && bricks[5].levels == 0 && nearlyEqual(bricks[5].high, 5006) && !bricks[5].flag,
                          QStringLiteral("renko: a three-brick jump gives the first brick the volume, the others none"));
    }
    {
        const auto dom = honestyLadder();
        dom->setRenkoPayload(brickPayload(true));
        // The same print opens a third brick when the payload is live. Delayed bricks end well
        // before the present, and joining live prints to them would hide the hole in between.
        renkoPrint(*dom, 1790000045000, 5002.25, 4, true);
        r.domhonestyCheck(summarizeFootprintBars(dom->renkoBricks(), true).size() == 2,
                          QStringLiteral("renko: a delayed payload is not continued from live prints"));
    }
    {
        const auto dom = honestyLadder();
        dom->setRenkoPayload(QByteArrayLiteral("{\"bar_brick\":1,\"delayed\":false,\"ohlc\":[]}"));
        // An empty brick list must come with a status text, so the user can tell waiting from a
        // market without volume.
        r.domhonestyCheck(summarizeFootprintBars(dom->renkoBricks(), true).empty() && !dom->renkoStatusText().isEmpty(),
                          QStringLiteral("renko: no bricks yet is said, not drawn as zero"));
    }
}

} // namespace
} // namespace domhonestymode

// The rules used by default, in the order tick size, then symbol matching.
SymbolRules shippedSymbolRules()
{
    return {&tickSizeForSymbol, &symbolsMatch};
}

int domHonestySelfTest(std::FILE* out)
{
    return domHonestySelfTest(shippedSymbolRules(), out);
}

int domHonestySelfTest(const SymbolRules& rules, std::FILE* out)
{
    using namespace domhonestymode;
    // The ladder, the footprint and the tape read and write their settings: never the user's.
    const TemporarySettingsSandbox settings;
    HonestyReport report(out);
    tickSizes(report, rules);
    symbolMatching(report, rules);
    sessionDate(report);
    gapsAndRelay(report);
    rowGrid(report);
    // Without an active throw-away store the group still runs its checks on the text form and
    // leaves out only the part that saves.
    ladderColumns(report, settings.isActive());
    tpoProfiles(report);
    footprintCluster(report);
    // Skipped as a whole when the store is not the throw-away one, because it writes and deletes
    // keys from its first line on. Skipped checks do not count as failures.
    if (settings.isActive())
        imbalanceThresholds(report);
    auctionAndTiers(report);
    tape(report);
    flowMarks(report);
    stopEntry(report);
    deltaReset(report);
    footprintTimeframes(report);
    renkoBricks(report);
    // Several groups leave the shared clock at their last print's time, so it is put back only
    // after the final one.
    setDepthClockMs(0);
    return report.finish();
}

} // namespace veltrane
