// The Price Dossier: what the chart knows about trade at one price, each number marked
// measured or modelled, from the inputs the chart hands it when it opens.
#include "charts/ChartReadouts.h"

#include "charts/ChartReadoutDialog.h"
#include "charts/SessionTemplates.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// The drawing kinds the dossier grades.
constexpr int32_t kDossierLevelKind = 0;
constexpr int32_t kDossierZoneKind = 1;
// Half-width of the match band as a share of the price, used when there is no tick: a price of 50
// 000 gives a band of 5 each way.
constexpr double kDossierBandFraction = 0.0001;
// Bin count asked for when there is no tick; dossierBinCount still holds it between its two
// limits.
constexpr int kDossierBinsWithoutTick = 256;
// A stored bar time above this is read as milliseconds, anything else as seconds, so the two
// helpers below accept either unit.
constexpr int64_t kDossierSecondsLimit = 1'000'000'000'000;
constexpr int64_t kDossierDaySec = 86'400;

// Fills a table column that has nothing to show, such as VOLUME in a level's row.
const QString kDossierDash = QStringLiteral("—");

// Milliseconds from a bar time in either unit: 1 700 000 000 becomes 1 700 000 000 000, and that
// larger value comes back unchanged.
int64_t dossierBarMs(int64_t stored)
{
    if (stored > kDossierSecondsLimit)
        return stored;
    // Multiplying a very negative time by 1000 would overflow, which is undefined for signed
    // integers, so such a time saturates at the minimum. The upper side needs no guard, since at
    // most 1e12 reaches the multiplication.
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min() / 1000;
    return stored > lowest ? stored * 1000 : std::numeric_limits<int64_t>::min();
}

// Seconds from a bar time in either unit. The divided values are positive, so the truncation just
// drops the millisecond part.
int64_t dossierBarSec(int64_t stored)
{
    return stored > kDossierSecondsLimit ? stored / 1000 : stored;
}

// Division rounding towards minus infinity, for a positive divisor. Plain C++ division rounds
// towards zero, which would put the seconds on both sides of 1970 in the same day 0: here -1 / 86
// 400 gives -1 instead.
int64_t dossierFloorDiv(int64_t value, int64_t divisor)
{
    const int64_t quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

// The plain low and high where the bar has them, else its Heikin-Ashi extent.
double dossierBarLow(const ChartV2Bar& bar)
{
    // Zero or less counts as missing. The minimum is taken because nothing here relies on which of
    // the two fields is the lower.
    return bar.low > 0 ? bar.low : std::min(bar.ha_high, bar.ha_low);
}

// Falls back by itself, whatever dossierBarLow chose for the other end.
double dossierBarHigh(const ChartV2Bar& bar)
{
    return bar.high > 0 ? bar.high : std::max(bar.ha_high, bar.ha_low);
}

// Both ends are inclusive after widening by the band: with a bar from 100 to 101 and a band of
// 0.5, 101.5 touches and 101.75 does not.
bool dossierBarTouches(const ChartV2Bar& bar, double price, double band)
{
    return dossierBarLow(bar) - band <= price && price <= dossierBarHigh(bar) + band;
}

// A bar is in regular hours on a weekday between the template's open and close minute.
bool dossierRegularHours(const SessionTemplate& session, int64_t localSec)
{
    // Returns before the weekday test, so weekend bars count as regular hours under such a
    // template.
    if (session.aroundTheClock)
        return true;
    // localSec is already shifted to the session's local time, so the day changes at local
    // midnight rather than at UTC midnight.
    const int64_t day = dossierFloorDiv(localSec, kDossierDaySec);
    // Day 0, 1 January 1970, was a Thursday; 0 is Sunday here.
    const int64_t weekday = ((day % 7) + 7 + 4) % 7;
    // 1 to 5 is Monday to Friday. Day 2 gives (2 + 7 + 4) % 7 = 6, a Saturday, and is refused.
    if (weekday < 1 || weekday > 5)
        return false;
    // The remainder is taken twice to keep the minute within 0 to 1439 for times before 1970: -60
    // becomes 86 340 seconds, minute 1439.
    const int64_t minute = (((localSec % kDossierDaySec) + kDossierDaySec) % kDossierDaySec) / 60;
    // The open minute belongs to the session and the close minute does not. A template whose open
    // is not below its close admits no minute at all.
    return minute >= session.regularOpen && minute < session.regularClose;
}

// Index of the bin holding a price, clamped to 0 to bins - 1. With low 100 and width 0.25, the
// price 100.6 gives floor(2.4) = 2.
int dossierBinOf(double price, double low, double width, int bins)
{
    const double bin = std::floor((price - low) / width);
    // Written as a negation so that NaN lands in bin 0 too. Both limits are tested on the double,
    // because converting an out-of-range double to int is undefined.
    if (!(bin > 0))
        return 0;
    // The range's own high divides out to exactly `bins`, one past the end, and belongs in the
    // last bin: from 100 to 101 in 5 bins, 101 gives 5 and is stored in 4.
    return bin > bins - 1 ? bins - 1 : int(bin);
}

// Bond futures in 32nds, everything else with the symbol's tick decimals.
QString dossierNotation(double price, const QString& symbol)
{
    const double tick = tickSizeForSymbol(symbol);
    if (priceFormatForSymbol(symbol) == 1)
        return formatPrice32nds(price, tick);
    return QString::number(price, 'f', decimalsForTick(tick));
}

// The tail of a level's READ text. The rate is taken over held plus broke alone and truncated, so
// 7 held and 2 broke give 700 / 9 = 77% once enough tests are decided.
QString dossierRateText(int held, int broke)
{
    const int decided = held + broke;
    if (decided >= kDossierMinDecidedTests)
        return QStringLiteral(" · %1% held").arg(held * 100 / decided);
    // Too few decided tests: the count is shown in place of a percentage.
    if (decided > 0)
        return QStringLiteral(" · —% held (%1 decided; I do not quote a rate under %2)")
            .arg(QString::number(decided), QString::number(kDossierMinDecidedTests));
    // With nothing decided the text stays empty, which also keeps the division above from meeting
    // a zero.
    return QString();
}

// One unbroken stretch of regular-hours bars, as indices into the bars with both ends included. It
// holds at least one bar, since regularRuns opens it with first equal to last.
struct DossierRun {
    size_t first = 0;
    size_t last = 0;
};

// Fills the dialog section by section from one set of inputs. It keeps references to the inputs
// and the dialog, so both must outlive it. What counts as "at this price" is decided throughout by
// x_ and band_.
class PriceDossierBuilder {
public:
    // A tick that is not positive becomes 0, which stands for "no tick" from here on. A tick of
    // 0.25 gives a band of 0.5; without one, a price of 20 000 gives a band of 2.
    PriceDossierBuilder(const PriceDossierInputs& in, double price, ChartReadoutDialog& dialog)
        : in_(in), x_(price), d_(dialog), tick_(in.tickSize > 0 ? in.tickSize : 0),
          decimals_(decimalsForTick(tick_)), band_(tick_ > 0 ? 2 * tick_ : price * kDossierBandFraction)
    {
    }

    // The calls run in the order the reader sees the sections. The steps share no results, so each
    // decides by itself whether it has anything to show.
    void build()
    {
        addPrice();
        addLevels();
        addReferenceLevels();
        addSessions();
        addHeaviestCluster();
        addLargestPrint();
        // The text spells out the 70% area and the minimum of five decided tests, so it has to
        // change together with modelDossierSession and kDossierMinDecidedTests.
        d_.setFootnote(QStringLiteral(
            "BASIS · Sessions are this instrument's regular-hours runs — the same segmentation the chart's session "
            "overlays use — over the bars this chart has loaded, and nothing older. Trade outside those hours is "
            "counted separately in the OUTSIDE RTH row rather than dropped.\nMEASURED vs MODELLED, because the "
            "difference matters when you quote one of these numbers: VOLUME is measured — the real volume of the "
            "whole BARS that traded through this price, not volume-at-price, because this series carries no "
            "per-price ladder. The POC and value area are MODELLED off that same missing ladder: each bar's volume "
            "spread evenly across its own true high-low on a tick grid, then the 70% area, exactly as the chart "
            "draws its session overlays. Where volume sat, not a count of it.\nHeld-vs-broke comes from the tape's "
            "own touch engine, which only grades levels you drew, and a rate under five decided tests is withheld "
            "rather than printed. Anything with no real source here is left out rather than guessed."));
    }

private:
    QString priceText(double price) const { return formatPriceForSymbol(price, in_.symbol); }
    QString fixed(double value, int decimals) const { return QString::number(value, 'f', decimals); }
    // Inclusive at the band's edge, and false for a NaN price. With a band of 0.5 around 100,
    // 100.5 matches and 100.75 does not.
    bool near(double price) const { return std::abs(price - x_) <= band_; }

    void addPrice()
    {
        d_.addSection(QStringLiteral("PRICE"));
        d_.addField(QStringLiteral("PRICE"), priceText(x_), ReadoutTone::Accent);
        // Left out without a tick, when the band is a share of the price and cannot be told in
        // ticks.
        if (tick_ > 0)
            d_.addField(QStringLiteral("MATCH BAND"), QStringLiteral("±2 ticks  (±%1)").arg(fixed(2 * tick_, decimals_)),
                        ReadoutTone::Plain);
        const double last = in_.lastPrice;
        // A last price of zero or less means that nothing has printed yet.
        if (last > 0) {
            const double distance = std::abs(x_ - last);
            // A price equal to the last counts as above, and so reads "0 ticks above".
            const bool above = x_ >= last;
            // For 101 against a last of 100 with a 0.25 tick, the distance is 1 and the text says
            // 4 ticks above. Without a tick only the distance is given, as there is nothing to
            // divide by.
            const QString text = tick_ > 0 ? QStringLiteral("%1  (%2 ticks %3 last %4)")
                                                 .arg(fixed(distance, decimals_), fixed(distance / tick_, 0),
                                                      above ? QStringLiteral("above") : QStringLiteral("below"),
                                                      priceText(last))
                                           : fixed(distance, decimals_);
            d_.addField(QStringLiteral("VS LAST"), text, above ? ReadoutTone::Up : ReadoutTone::Down);
        } else {
            d_.addField(QStringLiteral("VS LAST"), QStringLiteral("no live print on this chart yet"),
                        ReadoutTone::Muted);
        }
        const QString loadedFormat = QStringLiteral("dd MMM HH:mm");
        // front() and back() need at least one bar, which makePriceDossier checks before it
        // builds.
        d_.addField(QStringLiteral("LOADED"),
                    QStringLiteral("%1 bars · %2 → %3")
                        .arg(QString::number(in_.bars.size()),
                             displayTimeText(dossierBarMs(in_.bars.front().time), loadedFormat),
                             displayTimeText(dossierBarMs(in_.bars.back().time), loadedFormat)),
                    ReadoutTone::Plain);
    }

    void addLevels()
    {
        // Delays the heading until the first match, and at the end tells whether the "none"
        // section is needed instead.
        bool any = false;
        for (const LevelObject& level : in_.levels) {
            const bool zone = level.kind == kDossierZoneKind;
            // A zone's two prices may come in either order, so they are sorted before the test and
            // for the label.
            const double low = std::min(level.price1, level.price2);
            const double high = std::max(level.price1, level.price2);
            // A level is matched on price1 alone, a zone over its whole height widened by the
            // band, and other kinds not at all. A zone from 100 to 102 with a band of 0.5 takes
            // prices from 99.5 to 102.5.
            const bool match = level.kind == kDossierLevelKind ? near(level.price1)
                               : zone                          ? low - band_ <= x_ && x_ <= high + band_
                                                               : false;
            if (!match)
                continue;
            if (!any)
                d_.addSection(QStringLiteral("LEVELS HERE"));
            any = true;
            // A level with no entry has not been scored, which reads differently from an entry
            // with zero touches. The iterator may be dereferenced only when `scored` holds.
            const auto found = in_.touchSummaries.constFind(level.id);
            const bool scored = found != in_.touchSummaries.constEnd();
            QString when = kDossierDash;
            QString read = QStringLiteral("not scored yet");
            if (scored) {
                const LevelTouchSummary& s = *found;
                // Without a last touch time the column keeps its dash.
                if (s.lastTouchMs > 0)
                    when = displayTimeText(s.lastTouchMs, QStringLiteral("dd MMM HH:mm"));
                // All four values go in through one arg call, which replaces the markers in a
                // single pass, so the percent sign in the rate text cannot be taken for a marker.
                read = s.touchCount != 0 ? QStringLiteral("%1 tests · %2 held · %3 broke%4")
                                               .arg(QString::number(s.touchCount), QString::number(s.respectedCount),
                                                    QString::number(s.brokenCount),
                                                    dossierRateText(s.respectedCount, s.brokenCount))
                                         : QStringLiteral("no resolved tests yet");
            }
            const QString item = zone ? QStringLiteral("ZONE %1-%2").arg(priceText(low), priceText(high))
                                      : QStringLiteral("LEVEL %1").arg(priceText(level.price1));
            d_.addRow({item, when, kDossierDash, read}, scored ? ReadoutTone::Plain : ReadoutTone::Muted);
            if (scored && found->backfilledFromMs > 0)
                d_.addNote(QStringLiteral("Scored since %1 — I never claim history before the window the backfill "
                                          "actually fetched.")
                               .arg(displayTimeText(found->backfilledFromMs, QStringLiteral("dd MMM yyyy HH:mm"))));
        }
        if (any)
            return;
        // Reached only when no drawing matched: it explains why there is no rate to read.
        d_.addSection(QStringLiteral("LEVELS HERE  ·  none"));
        d_.addNote(QStringLiteral("Respected-vs-blown is graded against a level you drew, so with no level within the "
                                  "match band there is no hit rate to show. Drop a level here and the tape starts "
                                  "scoring it."));
    }

    void addReferenceLevels()
    {
        bool any = false;
        // Both loops below share this helper and its flag, so the heading appears once, before the
        // first match from either list.
        const auto add = [&](const QString& label, double price, const QString& read) {
            if (!any)
                d_.addSection(QStringLiteral("REFERENCE LEVELS HERE"));
            any = true;
            d_.addRow({label, priceText(price), kDossierDash, read}, ReadoutTone::Accent);
        };
        for (const ChartPeriodLevel& level : in_.periodLevels)
            if (near(level.price))
                add(QString::fromLatin1(level.label), level.price, QStringLiteral("server profile over the tick tape"));
        for (const DorizarGexLevel& level : in_.gexLevels)
            if (near(level.price))
                add(level.label, level.price, QStringLiteral("options positioning"));
    }

    // Cuts the bars into regular-hours runs, oldest first, and in the same pass adds up the bars
    // outside those hours that touched the price. The two totals are only added to, so the caller
    // starts them at zero.
    std::vector<DossierRun> regularRuns(int& outsideBars, double& outsideVolume) const
    {
        // The template handed in with the chart wins over the symbol's default.
        const SessionTemplate& session = *(in_.sessionTemplate ? in_.sessionTemplate : sessionTemplateFor(in_.symbol));
        SessionClock clock;
        clock.tmpl = &session;
        std::vector<DossierRun> runs;
        bool inRun = false;
        int64_t runDay = 0;
        for (size_t i = 0; i < in_.bars.size(); ++i) {
            const ChartV2Bar& bar = in_.bars[i];
            const int64_t t = dossierBarSec(bar.time);
            // The offset is asked for at each bar's own time, because it can differ within the
            // loaded history, for instance across a clock change.
            const int64_t local = t + clock.utcOffsetSeconds(t);
            if (!dossierRegularHours(session, local)) {
                // Closing the run here means a later regular bar opens a new one, even on the same
                // day.
                inRun = false;
                if (dossierBarTouches(bar, x_, band_)) {
                    ++outsideBars;
                    outsideVolume += bar.volume;
                }
                continue;
            }
            const int64_t day = dossierFloorDiv(local, kDossierDaySec);
            // The day is compared as well, since two sessions may follow each other with no
            // outside bar between them. An around-the-clock template would otherwise yield one run
            // for the whole history.
            if (inRun && day == runDay) {
                runs.back().last = i;
                continue;
            }
            runs.push_back({i, i});
            inRun = true;
            runDay = day;
        }
        return runs;
    }

    // Places the price against the modelled session. The order of the tests matters: the POC lies
    // inside the value area, so it has to be tried before the area's edges.
    QString sessionRead(const DossierValueArea& model) const
    {
        // A session without modelled volume has no POC or edges to compare with.
        if (!model.hasValueArea)
            return QStringLiteral("traded here");
        // The tolerance is the larger of one bin and the match band, as the POC is known no more
        // finely than its bin.
        if (std::abs(x_ - model.poc) <= std::max(model.binWidth, band_))
            return QStringLiteral("AT MODELLED POC %1").arg(priceText(model.poc));
        if (x_ > model.vah)
            return QStringLiteral("above modelled VAH %1").arg(priceText(model.vah));
        // Prices above the VAH have already returned, so this alone means inside the area.
        if (x_ >= model.val)
            return QStringLiteral("in modelled value  %1-%2").arg(priceText(model.val), priceText(model.vah));
        return QStringLiteral("below modelled VAL %1").arg(priceText(model.val));
    }

    void addSessions()
    {
        int outsideBars = 0;
        double outsideVolume = 0;
        const std::vector<DossierRun> runs = regularRuns(outsideBars, outsideVolume);
        // Passed to each model call, so the histogram's storage is reused from one session to the
        // next.
        std::vector<double> scratch;
        QList<QStringList> rows;
        int sessions = 0;
        // Runs come oldest first, so walking them backwards puts the newest session at the top.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            int touching = 0;
            double volume = 0;
            // Starting from the infinities lets the first bar set both ends.
            double low = std::numeric_limits<double>::infinity();
            double high = -std::numeric_limits<double>::infinity();
            for (size_t i = run->first; i <= run->last; ++i) {
                const ChartV2Bar& bar = in_.bars[i];
                // The extent covers the run's every bar, not just those touching the price,
                // because the model spreads the whole session's volume over it.
                low = std::min(low, dossierBarLow(bar));
                high = std::max(high, dossierBarHigh(bar));
                if (dossierBarTouches(bar, x_, band_)) {
                    ++touching;
                    volume += bar.volume;
                }
            }
            // A session with no height is left out as well: its bins would have zero width.
            if (touching == 0 || !(high > low))
                continue;
            ++sessions;
            // Sessions past the row limit are still counted for the heading and the note below,
            // but the model is not run for them.
            if (rows.size() >= kDossierMaxSessionRows)
                continue;
            const DossierValueArea model = modelDossierSession(in_.bars, run->first, run->last, low, high, tick_, scratch);
            rows.append({displayTimeText(dossierBarMs(in_.bars[run->first].time), QStringLiteral("ddd dd MMM")),
                         dossierNotation(low, in_.symbol) + QLatin1Char('-') + dossierNotation(high, in_.symbol),
                         formatQuantity(volume), sessionRead(model)});
        }
        if (sessions == 0) {
            d_.addSection(QStringLiteral("RTH SESSIONS THAT TRADED HERE  ·  none in the loaded range"));
        } else {
            d_.addSection(QStringLiteral("RTH SESSIONS THAT TRADED HERE  ·  %1").arg(sessions));
            d_.addNote(QStringLiteral(
                "The POC and value area in the READ column are MODELLED, not measured: with no per-price volume "
                "ladder on this series I spread each bar's volume evenly across its own true high-low on a tick grid "
                "and read the 70% area off that — the identical calculation the chart's session overlays draw, so "
                "this and the lines on your screen always agree. It is a model of where volume sat, not a count of "
                "it. The VOLUME column is not modelled: it is the real volume of the whole bars that traded through "
                "this price."));
            for (const QStringList& row : std::as_const(rows))
                d_.addRow(row, ReadoutTone::Plain);
            if (sessions > rows.size())
                d_.addNote(QStringLiteral("Showing the %1 most recent of %2 — scroll further back to load more history.")
                               .arg(QString::number(rows.size()), QString::number(sessions)));
        }
        // Comes after the heading, which both branches above open, so this row has a section to
        // stand in even when no session matched.
        if (outsideBars > 0)
            d_.addRow({QStringLiteral("OUTSIDE RTH"), QStringLiteral("%1 bars").arg(outsideBars),
                       formatQuantity(outsideVolume), QStringLiteral("overnight trade at this price")},
                      ReadoutTone::Muted);
    }

    // Ranks clusters by their larger side, not by their sum: 300 bought and 50 sold beats 200 and
    // 200, although the row then shows 350, less than the other's 400.
    void addHeaviestCluster()
    {
        const ChartV2SwingLevel* best = nullptr;
        double bestSize = 0;
        for (const ChartV2SwingLevel& cluster : in_.clusters) {
            const double size = std::max(cluster.buy_volume, cluster.sell_volume);
            // An infinite size would beat any real one, and a NaN taken first could not be
            // displaced, since comparisons with it are false.
            if (!std::isfinite(size) || !near(cluster.price))
                continue;
            // The strict comparison keeps the earliest cluster on a tie.
            if (!best || size > bestSize) {
                best = &cluster;
                bestSize = size;
            }
        }
        if (!best)
            return;
        // An index past the loaded bars is read as the last bar. The subtraction relies on there
        // being at least one bar.
        const size_t index = std::min<size_t>(best->bar_index, in_.bars.size() - 1);
        const bool sell = best->sell_dominant != 0;
        d_.addSection(QStringLiteral("HEAVIEST CLUSTER HERE"));
        d_.addRow({sell ? QStringLiteral("SELL-DOMINANT") : QStringLiteral("BUY-DOMINANT"),
                   displayTimeText(dossierBarMs(in_.bars[index].time), QStringLiteral("dd MMM HH:mm")),
                   formatQuantity(best->buy_volume + best->sell_volume),
                   QStringLiteral("buy %1 · sell %2").arg(formatQuantity(best->buy_volume), formatQuantity(best->sell_volume))},
                  sell ? ReadoutTone::Down : ReadoutTone::Up);
    }

    // Picks the biggest print within the band, and the first one among equals. Its own price goes
    // in the READ column, as it can lie anywhere in the band.
    void addLargestPrint()
    {
        const ChartPrint* best = nullptr;
        for (const ChartPrint& print : in_.prints) {
            if (!near(print.price))
                continue;
            if (!best || print.size > best->size)
                best = &print;
        }
        if (!best)
            return;
        d_.addSection(QStringLiteral("LARGEST PRINT HELD HERE"));
        d_.addRow({best->buy ? QStringLiteral("BUY") : QStringLiteral("SELL"),
                   displayTimeText(best->timeMs, QStringLiteral("dd MMM HH:mm:ss.zzz")), formatQuantity(best->size),
                   dossierNotation(best->price, in_.symbol)},
                  best->buy ? ReadoutTone::Up : ReadoutTone::Down);
    }

    const PriceDossierInputs& in_;
    const double x_;
    ChartReadoutDialog& d_;
    // Members are initialised in the order declared here, whatever the constructor's list says.
    // decimals_ and band_ are computed from tick_, so it has to stay above them.
    const double tick_;
    const int decimals_;
    const double band_;
};

} // namespace

// One bin per tick with both ends counted: from 100 to 101 at 0.25 wants 4 + 1 = 5, before the
// limits apply.
int dossierBinCount(double low, double high, double tickSize)
{
    const double wanted = tickSize > 0 ? std::floor((high - low) / tickSize) + 1 : double(kDossierBinsWithoutTick);
    // The negation sends NaN to the minimum too, and the upper limit is tested before the
    // conversion to int.
    if (!(wanted > kDossierMinBins))
        return kDossierMinBins;
    return wanted > kDossierMaxBins ? kDossierMaxBins : int(wanted);
}

// Models where a session's volume sat, as a histogram between low and high. The caller passes the
// extent of bars first to last, both included, with high above low. The contents of scratch are
// overwritten.
DossierValueArea modelDossierSession(std::span<const ChartV2Bar> bars, size_t first, size_t last, double low,
                                     double high, double tickSize, std::vector<double>& scratch)
{
    DossierValueArea model;
    model.bins = dossierBinCount(low, high, tickSize);
    // The extent is divided evenly, so a bin is not exactly a tick: from 100 to 101 in 5 bins,
    // each is 0.2 wide for a tick of 0.25.
    model.binWidth = (high - low) / model.bins;
    const int n = model.bins;
    const double w = model.binWidth;
    scratch.assign(size_t(n), 0.0);
    double total = 0;
    double largest = 0;
    int poc = 0;
    for (size_t i = first; i <= last && i < bars.size(); ++i) {
        const ChartV2Bar& bar = bars[i];
        // Counted before the skip below, so a bar that reaches no bin still raises the 70% target.
        total += bar.volume;
        const int lowBin = dossierBinOf(dossierBarLow(bar), low, w, n);
        const int highBin = dossierBinOf(dossierBarHigh(bar), low, w, n);
        if (highBin < lowBin)
            continue;
        // An even share for each bin the bar covers: a volume of 900 over bins 3 to 5 puts 300 in
        // each.
        const double share = bar.volume / double(highBin - lowBin + 1);
        for (int b = lowBin; b <= highBin; ++b) {
            scratch[size_t(b)] += share;
            // The bin that first raised the maximum keeps it on a tie.
            if (scratch[size_t(b)] > largest) {
                largest = scratch[size_t(b)];
                poc = b;
            }
        }
    }
    // Without volume there is no peak to grow from. The model goes back with hasValueArea unset,
    // which sessionRead tests first.
    if (!(largest > 0))
        return model;
    int areaLow = poc;
    int areaHigh = poc;
    double area = scratch[size_t(poc)];
    // Grows the area from the POC towards the heavier neighbour, upwards on a tie. With bins 10,
    // 20, 40, 20, 10 the target is about 70: 40 takes the upper 20 for 60, then the lower 20 for
    // 80, and stops at bins 1 to 3.
    while (area < 0.7f * total) {
        const bool hasUp = areaHigh + 1 < n;
        const bool hasDown = areaLow - 1 >= 0;
        // Both ends are reached, so there is nothing left to add even if the target is not met.
        if (!hasUp && !hasDown)
            break;
        // -1 marks a side that has run out, so that it loses even to an empty bin on the other
        // side.
        const double up = hasUp ? scratch[size_t(areaHigh + 1)] : -1.0;
        const double down = hasDown ? scratch[size_t(areaLow - 1)] : -1.0;
        if (up >= down)
            area += scratch[size_t(++areaHigh)];
        else
            area += scratch[size_t(--areaLow)];
    }
    model.hasValueArea = true;
    // VAL is the bottom edge of the lowest bin, VAH the top edge of the highest and the POC the
    // middle of its bin. For bins 1 to 3 around bin 2, with low 100 and width 0.2, that gives
    // 100.2, 100.8 and 100.5.
    model.val = low + areaLow * w;
    model.vah = low + (areaHigh + 1) * w;
    model.poc = low + (poc + 0.5) * w;
    return model;
}

// Gathers what the dossier reads at the moment it opens. The bars and clusters are spans over the
// workspace's arrays, not copies, so those arrays must outlive the inputs.
PriceDossierInputs priceDossierInputs(const ChartWorkspaceBuild& build, const ChartIdentity& identity, double lastPrice,
                                      const ChartPrintRing& prints, const QList<LevelObject>& levels,
                                      const QHash<int64_t, LevelTouchSummary>& touchSummaries,
                                      const ChartMarketLevels& market)
{
    PriceDossierInputs inputs;
    const ChartV2Result* bars = chartBarsOf(build.workspace().get());
    // The inputs go back with no bars, which makePriceDossier answers with null.
    if (!bars)
        return inputs;
    inputs.symbol = identity.symbol;
    inputs.tickSize = identity.tickSize;
    inputs.lastPrice = lastPrice;
    inputs.bars = std::span<const ChartV2Bar>(bars->bars, size_t(bars->bar_count));
    if (bars->swing_levels && bars->swing_level_count > 0)
        inputs.clusters = std::span<const ChartV2SwingLevel>(bars->swing_levels, size_t(bars->swing_level_count));
    inputs.levels = levels;
    inputs.touchSummaries = touchSummaries;
    inputs.periodLevels = market.periodLevels();
    inputs.gexLevels = market.gexLevels();
    inputs.sessionTemplate = identity.sessionTemplate;
    // The widest possible time range, to ask for the prints without any time limit.
    inputs.prints = prints.printsBetween(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    return inputs;
}

// Returns null for a price that is not finite and positive, or when no bars are loaded, so the
// caller has to test the result.
std::unique_ptr<ChartReadoutDialog> makePriceDossier(const PriceDossierInputs& inputs, double price, QWidget* parent)
{
    if (!std::isfinite(price) || !(price > 0) || inputs.bars.empty())
        return nullptr;
    // These four columns are what each addRow list in the builder fills, in this order. A column
    // added here needs a value in all of them.
    auto dialog = std::make_unique<ChartReadoutDialog>(
        QStringLiteral("Price Dossier — %1 · %2").arg(inputs.symbol.toUpper(), formatPriceForSymbol(price, inputs.symbol)),
        QStringList{QStringLiteral("ITEM"), QStringLiteral("RANGE / TIME"), QStringLiteral("VOLUME"),
                    QStringLiteral("READ")},
        parent);
    PriceDossierBuilder(inputs, price, *dialog).build();
    return dialog;
}

} // namespace veltrane
