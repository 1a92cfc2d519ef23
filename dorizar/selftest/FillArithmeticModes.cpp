/*
 * Checks three pieces of fill arithmetic on fixed inputs, with no window, network or database. The
 * first mode tests marginalFill, which turns two cumulative reports of an order into the fill
 * between them; the second tests FillClipTracker, which keeps the last report per order; the third
 * tests the tags given to a closed trade. The first and third run tables of independent cases,
 * while the second is one sequence in which each update depends on those before it. All three end
 * in finishFillMode, which prints the verdict and hands back the failure count.
 */
#include "selftest/FillArithmeticModes.h"

#include "journal/JournalRecords.h"
#include "selftest/CheckReporter.h"
#include "shell/FillClipTracker.h"
#include "shell/TradeOutcomeTags.h"

#include <QList>
#include <QString>

#include <optional>

namespace veltrane {

namespace {

int finishFillMode(const CheckReporter& report, std::FILE* out)
{
    std::fprintf(out, "%s: %s (%d failure(s))\n", qPrintable(report.tag()),
                 report.failures() == 0 ? "ALL PASS" : "FAILED", report.failures());
    std::fflush(out);
    return report.failures();
}

bool clipIs(const FillClip& clip, int quantity, double price)
{
    // Quantity must match exactly; the price gets a cent of room because it is worked back from a
    // rounded average.
    return clip.quantity == quantity && nearlyEqual(clip.price, price, 0.01);
}

} // namespace

void closedTradeFixture(double pointValue, JournalTrade& trade, double entryPrice, double plannedPrice)
{
    // Starts from a blank trade, so nothing from an earlier use of the caller's object survives.
    trade = JournalTrade();
    trade.symbol = QStringLiteral("ES");
    trade.direction = 1;
    trade.qtyMax = 1;
    trade.multiplier = pointValue;
    JournalFill entry;
    entry.price = entryPrice;
    entry.qty = 1;
    entry.intentPrice = plannedPrice;
    JournalFill exit;
    // Leaving at the entry price makes the trade flat by its fills; tests that need a profit or an
    // excursion set those fields themselves afterwards.
    exit.price = entryPrice;
    // Exit quantity is signed, so the two fills of this long sum to zero.
    exit.qty = -1;
    trade.entryFills = {entry};
    trade.exitFills = {exit};
    trade.openMs = 1;
    trade.closeMs = 1;
}

int runFillClipChecks(std::FILE* out)
{
    CheckReporter report(QStringLiteral("fillcliptest"), out);
    struct Case {
        const char* label;
        double previousQuantity;
        double previousAverage;
        double newQuantity;
        double newAverage;
        std::optional<FillClip> expected;
    };
    // The marginal price undoes the averaging: 3 x 5003.3333 - 2 x 5000 = 5010 for the one added
    // contract. The remaining rows add no quantity and must give no clip.
    const Case cases[] = {
        {"first-fill", 0, 0, 2, 5000, FillClip{2, 5000}},
        {"marginal-price", 2, 5000, 3, 5003.333333333333, FillClip{1, 5010}},
        {"duplicate-no-clip", 3, 5003, 3, 5003, std::nullopt},
        {"same-total-no-clip", 2, 5000, 2, 5000, std::nullopt},
        {"zero-no-clip", 0, 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        FillClip clip;
        const bool found = marginalFill(c.previousQuantity, c.previousAverage, c.newQuantity, c.newAverage,
                                        &clip.quantity, &clip.price);
        // With no clip expected, either a false return or a quantity of zero passes, because both
        // leave nothing to book.
        const bool passed = c.expected ? found && clipIs(clip, c.expected->quantity, c.expected->price)
                                       : !(found && clip.quantity > 0);
        report.check(passed, QString::fromLatin1(c.label));
    }
    return finishFillMode(report, out);
}

int runFillSeamChecks(std::FILE* out)
{
    CheckReporter report(QStringLiteral("fillseam"), out);
    FillClipTracker seam;
    const QString order = QStringLiteral("ORD-1");
    const FillClip first = seam.update(order, 2, 5000);
    report.check(clipIs(first, 2, 5000), QStringLiteral("first-clip 2@5000"));
    report.check(seam.update(order, 2, 5000).quantity == 0, QStringLiteral("re-polled cumulative -> no double-journal"));
    // The lower total must also not be remembered. If it were, the next report of 5 would yield 4
    // contracts in place of 3, and one would be booked twice.
    report.check(seam.update(order, 1, 5000).quantity == 0, QStringLiteral("regressed cumulative -> no clip"));
    // 5 x 5006 - 2 x 5000 = 15,030 over 3 contracts, so 5010 each.
    const FillClip second = seam.update(order, 5, 5006);
    report.check(clipIs(second, 3, 5010), QStringLiteral("second-clip 3@5010 (exact marginal price)"));
    report.check(first.quantity + second.quantity == 5, QStringLiteral("sum of clips == final filled qty (exactly once)"));
    seam.forget(order);
    report.check(seam.size() == 0, QStringLiteral("forget() drops the order"));
    report.check(seam.update(QString(), 3, 5000).quantity == 0, QStringLiteral("empty order id -> no clip"));
    // A new order starts from nothing, so its first report counts in full.
    report.check(seam.update(QStringLiteral("ORD-2"), 4, 100).quantity == 4,
                 QStringLiteral("independent order tracked separately"));
    return finishFillMode(report, out);
}

int runMechTagChecks(std::FILE* out)
{
    CheckReporter report(QStringLiteral("mechtags"), out);
    // An empty optional leaves the trade's own default in place, and an intent of 0 means no
    // planned price.
    struct Case {
        const char* label;
        double entry;
        double intent;
        std::optional<double> mfe;
        std::optional<double> net;
        QList<double> walls;
        QList<double> levels;
        const char* tag;
        bool fires;
    };
    // Each rule gets inputs on both sides of its limit. Keeping $50 of a $250 peak fires and
    // keeping $200 does not; for a long from 5000, a wall at 5001 is ahead and one at 4999 behind;
    // paying 5001.25 for a planned 5000 is five ticks of chasing.
    const Case cases[] = {
        {"gave-it-back fires", 5000, 0, 250, 50, {}, {}, kTagGaveItBack, true},
        {"kept-the-gain -> no gave-it-back", 5000, 0, 250, 200, {}, {}, kTagGaveItBack, false},
        {"no mfe -> no gave-it-back (no fabrication)", 5000, 0, 0, -100, {}, {}, kTagGaveItBack, false},
        {"at-my-level fires", 5000.25, 0, {}, {}, {}, {5000}, kTagAtMyLevel, true},
        {"far-from-level silent", 5050, 0, {}, {}, {}, {5000}, kTagAtMyLevel, false},
        {"no-levels silent", 5000.25, 0, {}, {}, {}, {}, kTagAtMyLevel, false},
        {"into-the-wall (ahead)", 5000, 0, {}, {}, {5001}, {}, kTagIntoTheWall, true},
        {"wall-behind silent", 5000, 0, {}, {}, {4999}, {}, kTagIntoTheWall, false},
        {"chased fires", 5001.25, 5000, {}, {}, {}, {}, kTagChased, true},
        {"no-slippage silent", 5000, 5000, {}, {}, {}, {}, kTagChased, false},
        {"no-intent silent (no fabrication)", 5001.25, 0, {}, {}, {}, {}, kTagChased, false},
    };
    for (const Case& c : cases) {
        JournalTrade trade;
        closedTradeFixture(50.0, trade, c.entry, c.intent);
        // Tests presence and not value, so the row with an excursion of 0 really writes that 0.
        if (c.mfe)
            trade.mfe = *c.mfe;
        if (c.net)
            trade.netPnl = *c.net;
        const QStringList tags = classifyVitalsOutcome(trade, c.walls, c.levels, 0.25);
        // Only the tag named in the row is compared; others on the same trade neither pass nor
        // fail it.
        report.check(tags.contains(QLatin1String(c.tag)) == c.fires, QString::fromLatin1(c.label));
    }
    return finishFillMode(report, out);
}

} // namespace veltrane
