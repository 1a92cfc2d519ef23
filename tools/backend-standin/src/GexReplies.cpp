/*
 * Builds the public gamma picture of a symbol from a formula rather than from an options chain.
 * gexPublicReply checks the symbol, advances the market and turns the last print into a list of
 * strikes with two bell curves, calls peaking above the money and puts below. Walls, flip, priors,
 * projection and positioning are read from that one list, so they agree with each other. Random
 * draws enter just in the by-expiry rows. The gamma history reuses this answer, so a changed
 * strike field shows up there too.
 */
#include "GexReplies.h"

#include "ExchangeDays.h"
#include "Market.h"
#include "TapeRandom.h"

#include "ui/Fnv1a64.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane::standin {
namespace {

constexpr int kGexStrikesEachSide = 12;
// About two hundred strikes would span the whole price.
constexpr double kGexStrikeSpan = 200.0;
// The peak strike's gamma moves the dealers' delta by this many units of the underlying per
// point: some 250 E-minis a point at the money, the size of a real index book. Gamma in
// dollars grows with the square of the price, so every symbol gets the same contract counts.
constexpr double kGexUnitsPerPoint = 12'500.0;
constexpr double kGexPutWeight = 0.9;
// Divides the squared distance in strikes, so a curve has fallen to about 37 % at 4.2 strikes from
// its peak; the centres below count strikes from the money.
constexpr double kGexWidth = 18.0;
constexpr double kGexCallCentre = 4.0;
constexpr double kGexPutCentre = -5.0;
constexpr double kGexExpectedMove = 0.008;
constexpr double kGexZeroDtePct = 0.35;
constexpr int kGexTopLevels = 3;
constexpr qint64 kMinuteMs = 60'000;
// The wall trail: one point per quarter hour over the last hour, oldest first.
constexpr int kGexTrailPoints = 5;
constexpr int kGexTrailStepMin = 15;
constexpr int kGexPositioningDelayMin = 15;
constexpr double kGexPositioningScale = 1.0e-6;
// The projection's horizons and how much of the gamma each keeps.
struct GexHorizonSpec {
    int minutes;
    double keep;
    double expiredShare;
};
constexpr GexHorizonSpec kGexHorizons[] = {{0, 1.0, 0.0}, {30, 0.8, 0.1}, {60, 0.6, 0.2}};
constexpr int kGexModelContracts = 120;
// Expiries in the by-expiry rows: the next weekdays' dailies, the front one carrying most.
constexpr int kGexExpiryRows = 6;
constexpr qint64 kGexExpiryCloseMs = 72'000'000;  // 20:00 UTC

struct GexPriorSpec {
    int windowMin;
    double weight;
};
// The gamma of each earlier window as a fraction of the present one; gexPublicReply scales the
// prior strikes with it and gexMaxChanges reports the remainder, so both must read this table.
constexpr GexPriorSpec kGexPriorWindows[] = {{15, 0.8}, {60, 0.6}};

struct GexStrikeRow {
    double strike = 0.0;
    double callGex = 0.0;
    // Held as a negative number, so net() is a plain sum and the put wall is the minimum.
    double putGex = 0.0;
    double net() const { return callGex + putGex; }
};

// 1, 2.5 or 5 times a power of ten, the largest not above `x`.
double gexNiceStep(double x)
{
    // For 29 the power is 10; 5 * 10 is too large and 2.5 * 10 fits, giving 25. The input must be
    // above zero for the logarithm.
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    for (const double mantissa : {5.0, 2.5, 1.0})
        if (mantissa * power <= x)
            return mantissa * power;
    return power;
}

double gexScale(double spot)
{
    return kGexUnitsPerPoint * spot * spot;
}

// Works in price rows, not prices, so each strike lies on the instrument's tick grid. A price of
// 5800 asks for a step of 29 and gets 25, which at a tick of 0.25 is 100 rows; a last row of 23248
// would then centre on row 23200.
std::vector<GexStrikeRow> gexProfile(const Instrument& instrument, int64_t lastRow, int shift)
{
    const double spot = instrument.priceOfRow(lastRow);
    const double scale = gexScale(spot);
    // At least one row, as a coarse tick would round the step to zero, which would put the strikes
    // at one price and divide by zero below.
    const int64_t stepRows =
        std::max<int64_t>(1, std::llround(gexNiceStep(spot / kGexStrikeSpan) / instrument.tick));
    const int64_t atmRow = std::llround(double(lastRow) / double(stepRows)) * stepRows;
    std::vector<GexStrikeRow> rows;
    for (int i = -kGexStrikesEachSide; i <= kGexStrikesEachSide; ++i) {
        const int64_t row = atmRow + i * stepRows;
        // Leaves out strikes below the first row, so a low-priced instrument can have fewer than
        // 25, and the middle entry need not be the one at the money.
        if (row < 1)
            continue;
        // With a shift of 0 the call curve reaches full height four strikes above the money. At
        // the money it has 41 % of the scale and the puts 22 %, and the net turns positive roughly
        // 0.6 of a strike below the money.
        const double call = i - (kGexCallCentre + shift);
        const double put = i - (kGexPutCentre + shift);
        rows.push_back({instrument.priceOfRow(row), scale * std::exp(-call * call / kGexWidth),
                        -kGexPutWeight * scale * std::exp(-put * put / kGexWidth)});
    }
    return rows;
}

double gexSnap(const Instrument& instrument, double price)
{
    return instrument.priceOfRow(instrument.rowOfPrice(price));
}

// Where the net gamma turns from negative to positive, between two strikes; the middle strike
// when it never does.
double gexFlipOf(const std::vector<GexStrikeRow>& rows)
{
    // Takes the lowest crossing: a net of -12 at 395 and 18 at 400 gives 395 + 5 * 12 / 30 = 397.
    // The list must not be empty, because the fallback reads its middle entry.
    for (size_t i = 1; i < rows.size(); ++i) {
        const double below = rows[i - 1].net();
        const double above = rows[i].net();
        if (below < 0 && above >= 0)
            return rows[i - 1].strike + (rows[i].strike - rows[i - 1].strike) * (-below / (above - below));
    }
    return rows[rows.size() / 2].strike;
}

QJsonObject gexStrikeObject(const GexStrikeRow& row)
{
    // The volume, zero-day and delta fields are fixed fractions of the gamma. Call and put add up
    // to net within each group as long as its three factors stay equal.
    const double net = row.net();
    return {{QStringLiteral("strike"), row.strike},
            {QStringLiteral("net_gex"), net},
            {QStringLiteral("call_gex"), row.callGex},
            {QStringLiteral("put_gex"), row.putGex},
            {QStringLiteral("call_gex_vol"), 0.5 * row.callGex},
            {QStringLiteral("put_gex_vol"), 0.5 * row.putGex},
            {QStringLiteral("net_gex_vol"), 0.5 * net},
            {QStringLiteral("zero_dte_gex"), kGexZeroDtePct * net},
            {QStringLiteral("call_dex"), 0.1 * row.callGex},
            {QStringLiteral("put_dex"), 0.1 * row.putGex},
            {QStringLiteral("net_dex"), 0.1 * net},
            {QStringLiteral("call_dex_vol"), 0.05 * row.callGex},
            {QStringLiteral("put_dex_vol"), 0.05 * row.putGex},
            {QStringLiteral("net_dex_vol"), 0.05 * net}};
}

// The largest change of net gamma per prior window, at the strike where it is largest.
QJsonArray gexMaxChanges(const std::vector<GexStrikeRow>& rows)
{
    QJsonArray changes;
    for (const GexPriorSpec& window : kGexPriorWindows) {
        // A window's weight applies equally to each strike, so the change is largest where net
        // gamma is largest in size, at the same strike for both windows. A net of 50 has changed
        // by 10 over 15 minutes and by 20 over 60. An empty list would leave nothing to
        // dereference.
        const auto largest = std::max_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return std::abs(a.net()) < std::abs(b.net());
        });
        changes.append(QJsonObject{{QStringLiteral("windowMin"), window.windowMin},
                                   {QStringLiteral("strike"), largest->strike},
                                   {QStringLiteral("delta"), (1.0 - window.weight) * largest->net()},
                                   {QStringLiteral("basis"), QStringLiteral("net_gex")}});
    }
    return changes;
}

QJsonObject gexPositioning(const Instrument& instrument, const std::vector<GexStrikeRow>& rows, qint64 updatedMs)
{
    QJsonArray strikes;
    for (const GexStrikeRow& row : rows) {
        const double call = kGexPositioningScale * row.callGex;
        const double put = kGexPositioningScale * row.putGex;
        // "vol" is gross where "netSigned" offsets: a call of 5 and a put of -3 give 2 net and 8
        // in volume.
        strikes.append(QJsonObject{{QStringLiteral("strike"), row.strike},
                                   {QStringLiteral("callSigned"), call},
                                   {QStringLiteral("putSigned"), put},
                                   {QStringLiteral("netSigned"), call + put},
                                   {QStringLiteral("vol"), std::abs(call) + std::abs(put)}});
    }
    return {{QStringLiteral("asOfMs"), double(updatedMs - kGexPositioningDelayMin * kMinuteMs)},
            {QStringLiteral("delayedMin"), kGexPositioningDelayMin},
            {QStringLiteral("source"), instrument.key},
            {QStringLiteral("scaleRatio"), 1.0},
            {QStringLiteral("strikes"), strikes}};
}

QJsonArray gexWallTrail(double callWall, double putWall, double flip, qint64 updatedMs)
{
    QJsonArray trail;
    // Counts down from an hour ago to now; the levels are the same at each point, so the trail is
    // flat.
    for (int i = kGexTrailPoints - 1; i >= 0; --i)
        trail.append(QJsonObject{{QStringLiteral("t"), double(updatedMs - i * kGexTrailStepMin * kMinuteMs)},
                                 {QStringLiteral("callWall"), callWall},
                                 {QStringLiteral("putWall"), putWall},
                                 {QStringLiteral("zeroGamma"), flip},
                                 {QStringLiteral("callWallVol"), callWall},
                                 {QStringLiteral("putWallVol"), putWall}});
    return trail;
}

// Net gamma over the strikes as spot columns, fading with the horizon; the flip holds.
QJsonObject gexProjection(const std::vector<GexStrikeRow>& rows, double spot, double flip)
{
    QJsonArray spotAxis;
    for (const GexStrikeRow& row : rows)
        spotAxis.append(row.strike);
    QJsonArray horizons, netGex, flips, live, expired;
    // The arrays gain one entry per horizon and are matched by position, so they must stay the
    // same length. Scaling the strikes alike leaves the zero crossing in place, hence the repeated
    // flip. The contract counts come to 120, 96 and 72.
    for (const GexHorizonSpec& horizon : kGexHorizons) {
        QJsonArray grid;
        for (const GexStrikeRow& row : rows)
            grid.append(horizon.keep * row.net());
        horizons.append(horizon.minutes);
        netGex.append(grid);
        flips.append(flip);
        live.append(int(std::lround(kGexModelContracts * horizon.keep)));
        expired.append(horizon.expiredShare);
    }
    return {{QStringLiteral("kind"), QStringLiteral("model_projection")},
            {QStringLiteral("iv_source"), QStringLiteral("chain_iv_held_constant")},
            {QStringLiteral("oi_basis"), QStringLiteral("frozen_at_cycle")},
            {QStringLiteral("greeks_assumptions"), QJsonObject{{QStringLiteral("risk_free"), 0.045},
                                                               {QStringLiteral("dividend_yield"), 0.013},
                                                               {QStringLiteral("stale"), false}}},
            {QStringLiteral("contracts"), kGexModelContracts},
            {QStringLiteral("total_oi"), 50000.0},
            {QStringLiteral("spot_ref"), spot},
            {QStringLiteral("spot_axis"), spotAxis},
            {QStringLiteral("horizons_min"), horizons},
            {QStringLiteral("net_gex"), netGex},
            {QStringLiteral("flip"), flips},
            {QStringLiteral("live_contracts"), live},
            {QStringLiteral("expired_oi_share"), expired}};
}

// One row per expiry: its share of the chain's gamma falls off with time to expiry, and
// its walls and flip sit near the whole chain's, further off for the later ones.
QJsonArray gexExpiries(uint32_t seed, const Instrument& instrument, double callWall, double putWall, double flip,
                       double step, qint64 updatedMs)
{
    TapeRandom random(tapeSeed(seed, QStringLiteral("gex-expiries/") + instrument.key, uint64_t(updatedMs / kMinuteMs)));
    QDate day = QDateTime::fromMSecsSinceEpoch(updatedMs, Qt::UTC).date();
    // From 20:00 UTC on, the day's own expiry is over and the list starts with the next day.
    if (updatedMs % 86'400'000 >= kGexExpiryCloseMs)
        day = day.addDays(1);
    std::vector<double> weights;
    std::vector<QDate> days;
    double total = 0.0;
    // The day moves on in the loop header, so continue skips a closed day, while i counts open
    // days and the decay runs per expiry. Weights fall roughly as 1, 0.64, 0.41, each varied by up
    // to a fifth; their total must be complete before shares are taken.
    for (int i = 0; int(days.size()) < kGexExpiryRows; day = day.addDays(1)) {
        if (isExchangeClosed(day))
            continue;
        days.push_back(day);
        weights.push_back(std::exp(-0.45 * i) * (0.8 + 0.4 * random.uniform()));
        total += weights.back();
        ++i;
    }
    QJsonArray rows;
    for (size_t i = 0; i < days.size(); ++i) {
        // Zero for the front expiry, so its walls and flip are the chain's own; for the fifth it
        // is two strike steps. Walls move by whole multiples of it, the flip by fractions too.
        const double spread = step * double(i) * 0.5;
        const double net = (random.uniform() < 0.75 ? 1.0 : -1.0) * weights[i] / total * gexScale(flip);
        rows.append(QJsonObject{
            {QStringLiteral("exp_ms"), double(QDateTime(days[i], QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() +
                                              kGexExpiryCloseMs)},
            {QStringLiteral("net_gex"), net},
            {QStringLiteral("share_pct"), std::round(weights[i] / total * 1000.0) / 10.0},
            {QStringLiteral("call_wall"), gexSnap(instrument, callWall + spread * std::round(random.normal()))},
            {QStringLiteral("put_wall"), gexSnap(instrument, putWall + spread * std::round(random.normal()))},
            {QStringLiteral("flip"), gexSnap(instrument, flip + spread * random.normal())}});
    }
    return rows;
}

// Whether options on the instrument are listed, so dealers hold gamma in it: a stock's, a
// fund's, an index's and a future's are; a coin's perpetual, a spot currency, a yield and a
// spot metal have none.
bool hasListedOptions(const Instrument& instrument)
{
    switch (instrument.kind) {
    case InstrumentClass::Future:
    case InstrumentClass::Equity:
    case InstrumentClass::Fund:
    case InstrumentClass::Index: return true;
    default: return false;
    }
}

}  // namespace

// Refuses with 400 for a missing or unknown symbol, 404 for an instrument without options and,
// once the market has advanced, 503 when no strike remains. That last test has to come before the
// walls are dereferenced and rows is indexed.
HttpReply gexPublicReply(Market& market, const HttpRequest& request)
{
    const QString symbol = request.queryItem(QStringLiteral("symbol")).trimmed().toUpper();
    if (symbol.isEmpty())
        return HttpReply::error(400, QStringLiteral("missing \"symbol\""));
    MarketTape* tape = market.tape(symbol);
    if (!tape)
        return HttpReply::error(400, QStringLiteral("unknown symbol: %1").arg(symbol.left(32)));
    const Instrument& instrument = tape->instrument();
    if (!hasListedOptions(instrument))
        return HttpReply::error(404, QStringLiteral("no listed options for %1").arg(symbol.left(32)));
    market.advance();
    const int64_t lastRow = tape->lastPrint().row;
    const double spot = instrument.priceOfRow(lastRow);
    // Each market has walls of its own, a strike or so apart from its neighbours'.
    const int shift = int(fnv1a64(instrument.key) % 3) - 1;
    // The shift is -1, 0 or 1 and depends on the key alone, so it holds between requests: the call
    // peak lies 3 to 5 strikes above the money, the put peak 4 to 6 below.
    const std::vector<GexStrikeRow> rows = gexProfile(instrument, lastRow, shift);
    if (rows.empty())
        return HttpReply::error(503, QStringLiteral("no strikes for %1").arg(symbol.left(32)));

    const auto callWall = std::max_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.callGex < b.callGex;
    });
    const auto putWall = std::min_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.putGex < b.putGex;
    });
    const double step = rows.size() > 1 ? rows[1].strike - rows[0].strike : instrument.tick;
    const double middle = rows[rows.size() / 2].strike;
    const double flip = gexSnap(instrument, gexFlipOf(rows));

    QJsonArray strikes;
    double totalGex = 0.0;
    for (const GexStrikeRow& row : rows) {
        strikes.append(gexStrikeObject(row));
        totalGex += row.net();
    }
    const qint64 updatedMs = market.nowMs() / kMinuteMs * kMinuteMs;
    QJsonArray priors;
    for (const GexPriorSpec& window : kGexPriorWindows) {
        QJsonArray points;
        for (const GexStrikeRow& row : rows)
            points.append(QJsonObject{{QStringLiteral("strike"), row.strike},
                                      {QStringLiteral("net_gex"), window.weight * row.net()}});
        priors.append(QJsonObject{{QStringLiteral("windowMin"), window.windowMin},
                                  {QStringLiteral("t"), double(updatedMs - window.windowMin * kMinuteMs)},
                                  {QStringLiteral("strikes"), points}});
    }
    // Sorted in a copy, because the calls below still need rows in rising strike order.
    std::vector<GexStrikeRow> strongest = rows;
    std::stable_sort(strongest.begin(), strongest.end(),
                     [](const auto& a, const auto& b) { return std::abs(a.net()) > std::abs(b.net()); });
    QJsonArray topLevels;
    for (size_t i = 0; i < strongest.size() && i < size_t(kGexTopLevels); ++i)
        topLevels.append(QJsonObject{{QStringLiteral("price"), strongest[i].strike},
                                     {QStringLiteral("gamma"), strongest[i].net()}});

    // A spot exactly at the flip counts as positive. At a spot of 400 the expected move runs from
    // 396.8 to 403.2 before snapping to the tick grid.
    return HttpReply::json(
        200, {{QStringLiteral("symbol"), symbol},
              {QStringLiteral("callWall"), callWall->strike},
              {QStringLiteral("putWall"), putWall->strike},
              {QStringLiteral("gexFlip"), flip},
              {QStringLiteral("maxPain"), middle},
              {QStringLiteral("volTrigger"), gexSnap(instrument, flip - step)},
              {QStringLiteral("emHigh"), gexSnap(instrument, spot * (1.0 + kGexExpectedMove))},
              {QStringLiteral("emLow"), gexSnap(instrument, spot * (1.0 - kGexExpectedMove))},
              {QStringLiteral("vannaLevel"), gexSnap(instrument, middle + 2 * step)},
              {QStringLiteral("charmLevel"), gexSnap(instrument, middle - 2 * step)},
              {QStringLiteral("updatedAt"),
               QDateTime::fromMSecsSinceEpoch(updatedMs, Qt::UTC).toString(Qt::ISODateWithMs)},
              {QStringLiteral("regime"), spot >= flip ? QStringLiteral("positive") : QStringLiteral("negative")},
              {QStringLiteral("strikes"), strikes},
              {QStringLiteral("strikesPrior"), priors},
              {QStringLiteral("zeroDtePct"), kGexZeroDtePct},
              {QStringLiteral("spot"), spot},
              {QStringLiteral("totalGex"), totalGex},
              {QStringLiteral("topLevels"), topLevels},
              {QStringLiteral("maxChange"), gexMaxChanges(rows)},
              {QStringLiteral("positioning"), gexPositioning(instrument, rows, updatedMs)},
              {QStringLiteral("wallTrail"), gexWallTrail(callWall->strike, putWall->strike, flip, updatedMs)},
              {QStringLiteral("projection"), gexProjection(rows, spot, flip)},
              {QStringLiteral("expiries"), gexExpiries(market.seed(), instrument, callWall->strike, putWall->strike, flip,
                                                       step, updatedMs)}});
}

}  // namespace veltrane::standin
