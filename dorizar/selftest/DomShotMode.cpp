/*
 * Draws a ladder window from made-up market data and saves it as a picture, with environment
 * variables choosing what is shown. Fixed seeds and a pinned depth clock let the same settings
 * feed the same data on each run. domShotMode fills one Market and hands it to the helpers, which
 * add book, prints, orders, statistics and levels priced in ticks around its bid. The window is
 * shown once most of this is in place, and the optional glide, fraction, depth check and brick
 * steps act on the visible window before the final grab. The depth check ends the run with its own
 * code and no picture.
 */
#include "selftest/DomShotMode.h"

#include "dom/DomV2Window.h"
#include "journal/JournalRecords.h"
#include "journal/TradeStats.h"
#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/Mag7Tracker.h"
#include "marketdata/Symbols.h"
#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessFixtures.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/LadderSurfaceWait.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"
#include "ui/ChartTheme.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace veltrane {

// Turns pairs of uniform numbers into pairs of normal ones by the polar method: one is returned,
// the other kept for the next call, which then takes nothing from the twister. With s = t = 0.5, r
// is 0.5 and the scale about 1.665, so this call and the next both return about 0.833. The kept
// value belongs to the sequence, so use a new object with each newly seeded twister.
double PolarNormal::next(std::mt19937& twister)
{
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    for (;;) {
        const double s = 2 * uniform53(twister) - 1;
        const double t = 2 * uniform53(twister) - 1;
        const double r = s * s + t * t;
        // Points outside the unit circle are drawn again, about one in five. Refusing zeros also
        // keeps r above 0, where the logarithm and the division are defined. Each retry takes two
        // more numbers, so the count of draws varies between calls but repeats for a given seed.
        if (r >= 1 || s == 0 || t == 0)
            continue;
        const double scale = std::sqrt(-2 * std::log(r) / r);
        spare_ = t * scale;
        hasSpare_ = true;
        return s * scale;
    }
}

// Checks that the running sums never fall on the way out from the market, upwards from one anchor
// and downwards from the other. Returns 0 if they hold, 31 for no values, 32 when neither anchor
// is known, 33 for a fall on the way up and 34 on the way down. For {9, 5, 2, 3, 4} with the
// upward anchor at 1 and the downward at 2 the answer is 0; with 1 as the last value it is 34. A
// single negative anchor leaves just its own side unchecked.
int cumulativeDepthVerdict(const std::vector<double>& values, int downwardAnchor, int upwardAnchor)
{
    if (values.empty())
        return 31;
    if (downwardAnchor < 0 && upwardAnchor < 0)
        return 32;
    const int rows = int(values.size());
    if (upwardAnchor >= 0) {
        // An anchor past the end is pulled back to the last row, which keeps i + 1 inside the
        // vector.
        for (int i = std::min(upwardAnchor, rows - 1) - 1; i >= 0; --i) {
            // The 1e-9 lets rounding noise in the sums pass as equal.
            if (values[size_t(i)] + 1e-9 < values[size_t(i + 1)])
                return 33;
        }
    }
    if (downwardAnchor >= 0) {
        for (int i = downwardAnchor + 1; i < rows; ++i) {
            if (values[size_t(i)] + 1e-9 < values[size_t(i - 1)])
                return 34;
        }
    }
    return 0;
}

namespace domshotmode {
namespace {

constexpr int64_t kClockMs = 1719705600000;
constexpr double kPerpetualMasterTick = 0.5;

// ladderSymbol goes to the window title symbol and the journal trades, feedSymbol to the book,
// prints and orders; the two can differ after canonicalSymbol. The remaining defaults are
// overwritten in domShotMode before a helper reads them.
struct Market {
    QString ladderSymbol;
    QString feedSymbol;
    bool crypto = false;
    double tick = 0.25;
    double bid = 4511.5;
    double ask = 4511.75;
    int64_t minuteBase = 0;
};

// A variable set to nothing or to 0 still counts as set, so switches tested this way go off only
// when the variable is removed.
bool isSet(const char* name)
{
    return qEnvironmentVariableIsSet(name);
}

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// An unparsable value reads as 0.
int envInt(const char* name)
{
    return env(name).trimmed().toInt();
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t nearest(double x)
{
    return std::llround(x);
}

void ingestSnapshot(DomV2Window& dom, const Market& m, bool variant)
{
    dom.ingestDepthSnapshot(m.feedSymbol, seededDepthBookFixture(m.bid, m.tick, m.ask, m.feedSymbol, variant), false);
}

// Prints `minutes` blocks of 160 to 379 trades, oldest first, the last one ending at minuteBase.
// Each block has its own drift of at most 22 ticks and its own share of buyers, between 0.38 and
// 0.64. u and the normal source draw from one twister, so adding, dropping or reordering a draw
// changes all the prints after it.
void printHistory(DomV2Window& dom, const Market& m, int minutes)
{
    std::mt19937 twister(5150);
    PolarNormal normal;
    const auto u = [&twister] { return uniform53(twister); };
    double drift = 0;
    for (int b = minutes - 1; b >= 0; --b) {
        drift = std::clamp(drift + (u() - 0.5) * 6, -22.0, 22.0);
        const double buyShare = 0.38 + 0.26 * u();
        const int n = int(std::floor(220 * u())) + 160;
        for (int k = 0; k < n; ++k) {
            int64_t offset = nearest(normal.next(twister) * 3.2 + drift);
            // About one print in twenty is thrown a further 3 to 8 ticks up or down.
            if (u() < 0.05) {
                const int jump = int(std::floor(6 * u())) + 3;
                offset += (u() < 0.5 ? -1 : 1) * jump;
            }
            const double price = m.bid + double(offset) * m.tick;
            const double u1 = u();
            const double u2 = u();
            // The product of two uniform numbers leans towards small sizes between 1 and 11: 0.5
            // and 0.5 give floor(2.75) + 1 = 3. The rare addition below is 18 to 73 and not
            // rounded, so such sizes carry a fraction.
            double size = std::floor(u1 * u2 * 11) + 1;
            if (u() < 0.03)
                size += 18 + 55 * u();
            // The step is an integer division, so times rise evenly within the block. With n = 160
            // it is 375 ms, from 60000 ms before the block's end to 375 ms before it.
            const int64_t time = m.minuteBase - b * 60000 - (60000 / std::max(1, n)) * (n - k);
            const bool buy = u() < buyShare;
            dom.ingestTradeAtTime(m.feedSymbol, price, size, buy, time, false);
        }
    }
    // One sale at the bid and one purchase at the ask, both stamped minuteBase, later than the
    // generated history.
    dom.ingestTradeAtTime(m.feedSymbol, m.bid, 7, false, m.minuteBase, false);
    dom.ingestTradeAtTime(m.feedSymbol, m.ask, 4, true, m.minuteBase, false);
}

// Adds 240 prints 250 ms apart, from minuteBase - 60000 to minuteBase - 250, so they fall within
// the last minute that printHistory has filled.
void tapePrints(DomV2Window& dom, const Market& m)
{
    std::mt19937 twister(9001);
    PolarNormal normal;
    const auto u = [&twister] { return uniform53(twister); };
    for (int k = 0; k < 240; ++k) {
        const int64_t w = nearest(5 * normal.next(twister));
        const double price = m.bid + double(w) * m.tick;
        const double u1 = u();
        const double u2 = u();
        double size = std::floor(u1 * u2 * 9) + 1;
        // Three fixed offsets get 40 to 70 extra on each print, so their rows stand out in size.
        if (w == 2 || w == -3 || w == 6)
            size += 40 + 30 * u();
        if (u() < 0.03)
            size += 20 + 50 * u();
        const int64_t time = m.minuteBase - 60000 + 250 * k;
        const bool buy = u() < 0.5;
        dom.ingestTradeAtTime(m.feedSymbol, price, size, buy, time, false);
    }
}

PaperOrder order(uint64_t id, const Market& m, bool buy, int qty, double price, const char* kind, bool child,
                 uint64_t group)
{
    PaperOrder o;
    o.id = id;
    o.symbol = m.feedSymbol;
    o.buy = buy;
    o.qty = qty;
    o.price = price;
    o.kind = QString::fromLatin1(kind);
    o.child = child;
    o.groupId = group;
    o.tick = m.tick;
    return o;
}

// Orders and position are placed in ticks from the quotes, so they fit the tick of the chosen
// instrument. The position is long 1 from two ticks under the bid; sessionStats works out its open
// profit from the same numbers, so change both together.
void workingOrdersAndPosition(DomV2Window& dom, const Market& m)
{
    QList<PaperOrder> orders = {order(1, m, true, 2, m.bid - 4 * m.tick, "LMT", false, 0),
                                order(2, m, false, 1, m.ask + 8 * m.tick, "LMT", true, 7),
                                order(3, m, false, 1, m.bid - 8 * m.tick, "STP", true, 7)};
    // Three labels on one row: the stop and two limits at its price.
    if (env("VELTRANE_DOMSHOT_COLLIDE") == QLatin1String("1")) {
        orders.append(order(11, m, false, 3, m.bid - 8 * m.tick, "LMT", false, 7));
        orders.append(order(12, m, false, 5, m.bid - 8 * m.tick, "LMT", true, 7));
    }
    dom.setWorkingOrders(orders);
    PaperPosition position;
    position.qty = 1;
    position.avg = m.bid - 2 * m.tick;
    position.last = m.bid;
    dom.setPaperPosition(position);
}

// Makes 129 closed trades within the six hours before the pinned clock. They open 150 s apart and
// last 60 s, so the last one closes 39 minutes before the clock and none overlap.
void sessionStats(DomV2Window& dom, const Market& m)
{
    std::mt19937 twister(4242);
    const auto u = [&twister] { return uniform53(twister); };
    const int64_t sessionStart = kClockMs - 21600000;
    QList<JournalTrade> trades;
    for (int i = 0; i < 129; ++i) {
        JournalTrade trade;
        trade.account = QStringLiteral("paper");
        trade.symbol = m.ladderSymbol;
        trade.direction = u() < 0.5 ? 1 : -1;
        const int q = int(std::floor(3 * u())) + 1;
        trade.qtyMax = q;
        trade.multiplier = 50;
        trade.fees = 5.0 * q;
        const bool winner = u() < 0.61;
        // Net results are drawn first, 250 to 590 for a winner and -180 to -540 for a loser, and
        // gross is net plus fees, so that gross minus fees gives net again.
        trade.netPnl = winner ? 250 + 340 * u() : -(180 + 360 * u());
        trade.grossPnl = trade.netPnl + trade.fees;
        trade.feesEstimated = true;
        trade.openMs = sessionStart + 150000LL * i;
        trade.closeMs = trade.openMs + 60000;
        trades.append(trade);
    }
    SymbolSessionQuery query;
    query.symbol = m.ladderSymbol;
    query.sinceMs = sessionStart;
    query.positionOpen = true;
    query.unrealizedKnown = true;
    // Two ticks for one contract at the multiplier of 50 used above: with a tick of 0.25 that is
    // 25.
    query.unrealizedPnl = (m.bid - (m.bid - 2 * m.tick)) * 1 * 50;
    query.positionQty = 1;
    dom.setSessionStats(computeTradeStats(query, trades));
}

void basketStrip(DomV2Window& dom)
{
    struct Leg {
        const char* symbol;
        int code;
        double flow;
        double weight;
    };
    const Leg table[] = {{"AAPL", 65, 1840, 7.6}, {"MSFT", 77, 2510, 8.0}, {"NVDA", 78, -3120, 6.3},
                         {"AMZN", 65, 640, 5.2},  {"META", 77, -1180, 4.8}, {"GOOGL", 71, 430, 2.4},
                         {"TSLA", 84, 2270, 2.2}};
    QList<Mag7Leg> legs;
    // Ends as the largest absolute flow, 3120 with this table; starting from 1 keeps it above zero
    // even if the flows were all 0.
    double norm = 1;
    for (const Leg& leg : table) {
        Mag7Leg l;
        l.text = QString::fromLatin1(leg.symbol);
        l.letter = QString(QChar(leg.code));
        l.value = leg.flow;
        l.weight = leg.weight;
        legs.append(l);
        norm = std::max(norm, std::abs(leg.flow));
    }
    std::mt19937 twister(9001);
    const auto u = [&twister] { return uniform53(twister); };
    constexpr int64_t kBasePriceKey = 3025;
    QList<Mag7Candle> candles;
    double c = 0;
    for (int candle = 0; candle < 8; ++candle) {
        c = std::clamp(c + (u() - 0.5) * 10, -30.0, 30.0);
        const int n = int(std::floor(12 * u())) + 8;
        // The candle's n + 1 levels are centred on the walk c: c = 4 with n = 8 covers offsets 0
        // to 8.
        const int64_t low = nearest(c) - n / 2;
        const double bias = 0.32 + 0.4 * u();
        Mag7Candle made;
        for (int j = 0; j <= n; ++j) {
            // The weight peaks at 60 in the middle and loses 5 per level: with n = 8 the two ends
            // weigh 40.
            const double w = std::max(0.0, 60 - 5 * std::abs(j - 0.5 * n));
            if (w < 2 && u() < 0.4)
                continue;
            const double volume = (u() + 0.4) * w;
            const double f = std::clamp((u() - 0.5) * 0.3 + bias, 0.05, 0.95);
            // f and 1 - f split the volume, so the two parts add up to it.
            made.levels.insert(kBasePriceKey + low + j, BuySellVolume{f * volume, (1 - f) * volume});
        }
        candles.append(made);
    }
    dom.setMag7State(legs, norm, candles, 0.1);
}

// Places the levels by tick distance from the bid: at 4511.5 with a tick of 0.25, 11 ticks give
// 4514.25 and -12 give 4508.5. Two labels appear a second time 90 ticks away, so a label alone
// does not identify a level.
void gammaLevels(DomV2Window& dom, const Market& m)
{
    struct Level {
        const char* label;
        int32_t type;
        int ticks;
    };
    const Level table[] = {{"Call Wall", 0, 11}, {"Vol Trigger", 4, 6},  {"Gamma Flip", 2, 1}, {"Max Pain", 3, -7},
                           {"Put Wall", 1, -12}, {"Call Wall", 0, 90}, {"Put Wall", 1, -90}};
    QList<DorizarGexLevel> levels;
    for (const Level& level : table)
        levels.append(DorizarGexLevel{m.bid + level.ticks * m.tick, QString::fromLatin1(level.label), level.type});
    dom.setGexLevels(levels);
}

// Scrolls step by step and reports how many paints and rebuilds the steps caused, as growth over
// the counts from before, since the window has already painted by then. The figures go to `out`
// and to a file named after the picture with ".counts" added. An unparsable step count gives no
// steps.
void glide(DomV2Window& dom, const QString& path, std::FILE* out)
{
    const int steps = envInt("VELTRANE_DOMSHOT_GLIDE");
    const uint64_t paints = dom.parts().frames.paints;
    const uint64_t regens = dom.parts().pacing.rebuilds;
    for (int i = 1; i <= steps; ++i) {
        dom.domshotApplyScroll(i);
        // Qt's repaint paints at once, where update could merge several steps into one paint. It
        // needs a visible window, so the glide has to come after show().
        dom.repaint();
    }
    const unsigned long long paintGrowth = dom.parts().frames.paints - paints;
    const unsigned long long regenGrowth = dom.parts().pacing.rebuilds - regens;
    std::fprintf(out, "domshot-glide: steps=%d paints=%llu regens=%llu\n", steps, paintGrowth, regenGrowth);
    std::fflush(out);
    QFile counts(path + QStringLiteral(".counts"));
    if (counts.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        counts.write(QStringLiteral("steps=%1 paints=%2 regens=%3\n").arg(QString::number(steps),
                                                                          QString::number(paintGrowth),
                                                                          QString::number(regenGrowth)).toUtf8());
}

// Lets pending events run and grabs the window before reading the row values, so that they come
// from a ladder drawn with the column on. Sums are checked downwards from the best bid row and
// upwards from the best ask row, and the verdict becomes the result of the whole mode.
int cumulativeDepthCheck(DomV2Window& dom, std::FILE* out)
{
    dom.setCumDepthEnabled(true);
    runEventPasses(10);
    dom.grab();
    runEventPasses(6);
    const int code
        = cumulativeDepthVerdict(dom.parts().rowCells.cumulativeDepth().values, dom.bestBidRow(), dom.bestAskRow());
    std::fprintf(out, "cumdepth: exit %d\n", code);
    std::fflush(out);
    return code;
}

void renkoBricks(DomV2Window& dom)
{
    QFile file(env("VELTRANE_DOMSHOT_RENKO"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray body = file.readAll();
    // A missing or non-numeric "bar_brick", or a body that is not a JSON object, reads as 0 and
    // falls back to a brick of 1 below.
    const double brick = QJsonDocument::fromJson(body).object().value(QLatin1String("bar_brick")).toDouble();
    dom.setFootprintBrick(brick > 0 ? brick : 1);
    dom.setRenkoPayload(body);
    runEventPasses(5);
}

} // namespace
} // namespace domshotmode

// Returns 0 once the grab is reached, even if the picture was not saved; the "domshot:" line then
// says FAILED. Only the depth check can return another code.
int domShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    using namespace domshotmode;
    // These stay set for the rest of the process, while the depth clock is released at both exits.
    qputenv("VELTRANE_CAPTURE", "1");
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    applyApplicationStyle(app);
    // Pinned before the window exists, at the same time the prints and trades are counted back
    // from.
    setDepthClockMs(kClockMs);
    const TemporarySettingsSandbox settings;

    Market m;
    const QString chosen = env("VELTRANE_DOMSHOT_SYM").trimmed().toUpper();
    m.ladderSymbol = chosen.isEmpty() ? QStringLiteral("ES") : chosen;
    m.feedSymbol = canonicalSymbol(m.ladderSymbol);
    m.crypto = isCryptoSymbol(m.ladderSymbol);
    // No network here: the mode answers as the instrument master does for a perpetual the
    // symbol table does not list, and the book is modelled on the tick the ladder is given.
    if (m.crypto)
        InstrumentCatalogue::instance().noteMasterRecord(m.feedSymbol, kPerpetualMasterTick);
    // Read after the master record is noted, so that the lookup can take it into account.
    m.tick = InstrumentCatalogue::instance().tickFor(m.feedSymbol);
    m.bid = m.crypto ? 67000.0 : 4511.5;
    m.ask = m.bid + m.tick;
    // Rounds down to the whole minute, so the print blocks start and end on minute borders.
    m.minuteBase = kClockMs / 60000 * 60000;

    DomV2Window dom;
    dom.setScreenshotMode(true);
    // An id without a theme leaves the window's own theme in place.
    if (const std::optional<ChartTheme> theme = chartThemeForId(env("VELTRANE_DOMSHOT_THEME")))
        dom.setTheme(*theme);
    dom.setFootprintEnabled(true);
    if (env("VELTRANE_DOMSHOT_MINIMAL") == QLatin1String("1"))
        dom.setClusterBubblesEnabled(true);
    dom.setMag7Enabled(env("VELTRANE_DOMSHOT_MAG7") != QLatin1String("0"));
    const bool cumDepth = env("VELTRANE_DOMSHOT_CUMDEPTH") == QLatin1String("1");
    // The bucket switch is read only when the depth column is on.
    if (cumDepth) {
        dom.setCumDepthEnabled(true);
        if (isSet("VELTRANE_DOMSHOT_BUCKETS"))
            dom.setVolumeBucketsEnabled(true);
    }
    dom.resize(shotSizeParameter("VELTRANE_DOMSHOT", QSize(660, 920)));
    dom.setSymbol(m.ladderSymbol);
    if (isSet("VELTRANE_DOMSHOT_GROUP"))
        dom.setTickGroup(envInt("VELTRANE_DOMSHOT_GROUP"));
    const bool footprintTimeframe = isSet("VELTRANE_DOMSHOT_FPTF");
    if (footprintTimeframe)
        dom.setFootprintMinutes(envInt("VELTRANE_DOMSHOT_FPTF"));
    const bool reconTape = isSet("VELTRANE_DOMSHOT_RTAPE");
    if (reconTape) {
        const QString style = env("VELTRANE_DOMSHOT_RTAPE").trimmed().toLower();
        // The first letter decides, after trimming and lower-casing: "Blocks" and "b" give
        // BlocksReference, "c" gives CometStreaks, and anything else, an empty value included,
        // gives PhosphorEtch.
        dom.setReconTapeStyle(style.startsWith(u'b')   ? DomV2Window::BlocksReference
                              : style.startsWith(u'c') ? DomV2Window::CometStreaks
                                                       : DomV2Window::PhosphorEtch);
        dom.setReconTapeEnabled(true);
    }

    // The empty book and history leave the ladder without the quotes and prints its picture
    // must show.
    const bool book = !qEnvironmentVariableIsSet("VELTRANE_SHOT_EMPTY_BOOK");
    const bool prints = !shotHistoryLeftEmpty();
    if (book)
        ingestSnapshot(dom, m, false);
    if (prints)
        printHistory(dom, m, footprintTimeframe ? 34 : 16);
    if (reconTape && prints)
        tapePrints(dom, m);
    // The second book, the other variant of the fixture, arrives after the prints, so the ladder
    // has a change of depth to show on top of its trades.
    if (book)
        ingestSnapshot(dom, m, true);
    workingOrdersAndPosition(dom, m);
    if (env("VELTRANE_DOMSHOT_STATS") != QLatin1String("0"))
        sessionStats(dom, m);
    basketStrip(dom);
    if (isSet("VELTRANE_DOMSHOT_GEX"))
        gammaLevels(dom, m);
    if (isSet("VELTRANE_DOMSHOT_SCROLL"))
        dom.domshotApplyScroll(envInt("VELTRANE_DOMSHOT_SCROLL"));
    dom.show();
    // The passes alone may end before the surface's images come from their pool.
    waitForLadderSurface(dom);
    runEventPasses(30);
    if (currentLanguage() != QLatin1String("en")) {
        retranslateWidgetTree(&dom);
        runEventPasses(10);
    }
    if (isSet("VELTRANE_DOMSHOT_GLIDE"))
        glide(dom, path, out);
    if (isSet("VELTRANE_DOMSHOT_FRAC")) {
        dom.domshotApplyFrac(env("VELTRANE_DOMSHOT_FRAC").trimmed().toDouble());
        dom.repaint();
    }
    if (env("VELTRANE_DOMSHOT_CUMDEPTH_CHECK") == QLatin1String("1")) {
        // Leaves before the grab, so no picture or content report is made.
        const int code = cumulativeDepthCheck(dom, out);
        setDepthClockMs(0);
        return code;
    }
    if (isSet("VELTRANE_DOMSHOT_RENKO"))
        renkoBricks(dom);

    const QImage image = dom.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // An empty path skips saving and is reported as FAILED.
    const bool saved = !path.isEmpty() && image.save(path);
    std::fprintf(out, "domshot: %s -> %s [ladder=%s feed=%s crypto=%s]\n", saved ? "saved" : "FAILED",
                 path.toUtf8().constData(), m.ladderSymbol.toUtf8().constData(), m.feedSymbol.toUtf8().constData(),
                 m.crypto ? "yes" : "no");
    // Counts the rows with a size on either side, so the report can tell a drawn book from an
    // empty ladder.
    const auto quoted = std::count_if(dom.parts().grid.rows().cbegin(), dom.parts().grid.rows().cend(),
                                      [](const DomRow& row) { return row.bidSize > 0 || row.askSize > 0; });
    reportShotContent(
        path,
        {{QStringLiteral("book"), dom.parts().quote.hasBook ? QStringLiteral("yes") : QStringLiteral("no")},
         {QStringLiteral("quoted"), QString::number(quoted)},
         {QStringLiteral("prints"), QString::number(dom.parts().prints.tape().size())}},
        out);
    // Releases the pinned clock, as on the depth check's exit.
    setDepthClockMs(0);
    return 0;
}

} // namespace veltrane
