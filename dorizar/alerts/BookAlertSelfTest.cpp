#include "alerts/BookAlertSelfTest.h"

#include "alerts/AlertEntry.h"
#include "alerts/AlertVocabulary.h"
#include "alerts/BookRuleState.h"

namespace veltrane {
namespace {

constexpr int64_t kBookTestT0 = 1754500000000;
constexpr double kBookTestWall = 6350.0;
constexpr double kBookTestShare = 20.0;
constexpr int kBookTestRegimeMetric = 1;
constexpr int kBookTestWallMetric = 2;
constexpr int kBookTestShareMetric = 5;

class BookTestChecks {
public:
    BookTestChecks(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

    void check(bool passed, const char* text)
    {
        if (passed) {
            std::fprintf(out_, "BOOKALERTTEST ok:   %s\n", text);
        } else {
            std::fprintf(err_, "BOOKALERTTEST FAIL: %s\n", text);
            ++failures_;
        }
    }

    int finish()
    {
        std::fprintf(out_, "BOOKALERTTEST: %d failure(s)\n", failures_);
        std::fflush(out_);
        std::fflush(err_);
        return failures_;
    }

private:
    std::FILE* out_;
    std::FILE* err_;
    int failures_ = 0;
};

GammaReading wallAt(int seconds, double wall)
{
    return makeBookTestReading(kBookTestT0 + 1000 * int64_t(seconds), wall, kBookTestShare,
                               QStringLiteral("positive"));
}

GammaReading regimeAt(int seconds, const QString& regime)
{
    return makeBookTestReading(kBookTestT0 + 1000 * int64_t(seconds), kBookTestWall, kBookTestShare, regime);
}

GammaReading shareAt(int seconds, double share)
{
    return makeBookTestReading(kBookTestT0 + 1000 * int64_t(seconds), kBookTestWall, share,
                               QStringLiteral("positive"));
}

AlertEntry bookTestRule(const char* id, int metric, double threshold)
{
    AlertEntry rule;
    rule.id = QString::fromLatin1(id);
    rule.symbol = QStringLiteral("ES");
    rule.book_metric = metric;
    rule.op = 0;
    rule.threshold = threshold;
    return rule;
}

bool detailHas(const BookRuleResult& result, const char* text)
{
    return result.fired && result.firedDetail.contains(QString::fromUtf8(text));
}

bool banked(const BookRuleMemory& memory, const AlertEntry& rule, int count)
{
    const auto found = memory.constFind(rule.id);
    return found != memory.constEnd() && found->confirmingCount == count;
}

bool bankedNothing(const BookRuleMemory& memory, const AlertEntry& rule)
{
    return bookRuleConfirmCount(memory, rule) == 0;
}

void checkWallRule(BookTestChecks& c, const AlertEntry& wall)
{
    {
        BookRuleMemory memory;
        const BookRuleResult first = evaluateBookRule(memory, wall, wallAt(0, 6350));
        c.check(!first.fired, "first payload never fires (no before to report)");
        c.check(first.status.contains(QLatin1String("baseline")), "first payload says it took a baseline");
    }
    {
        BookRuleMemory memory;
        evaluateBookRule(memory, wall, wallAt(0, 6350));
        const BookRuleResult moved = evaluateBookRule(memory, wall, wallAt(60, 6375));
        c.check(!moved.fired, "a 25-pt move does NOT fire on its first cycle");
        c.check(moved.confirmingCount == 1, "the pending change is reported as 1 of 2");
        const BookRuleResult held = evaluateBookRule(memory, wall, wallAt(120, 6377));
        c.check(held.fired, "it fires once the move has held a second cycle");
        c.check(detailHas(held, "6350.00"), "the fired detail states the before value");
        c.check(detailHas(held, "6377.00"), "the fired detail states the after value");
        c.check(detailHas(held, "+27.00"), "the fired detail states the measured displacement");
        c.check(!evaluateBookRule(memory, wall, wallAt(180, 6377)).fired,
                "a settled wall does not re-fire from the new baseline");
    }
    {
        BookRuleMemory memory;
        evaluateBookRule(memory, wall, wallAt(0, 6350));
        evaluateBookRule(memory, wall, wallAt(60, 6375));
        GammaReading again = wallAt(60, 6375);
        again.receivedMs = kBookTestT0 + 90000;
        const BookRuleResult repeated = evaluateBookRule(memory, wall, again);
        c.check(!repeated.fired, "re-delivering one payload does not confirm it");
        c.check(repeated.status.contains(QLatin1String("same gamma cycle")), "the re-delivery is named as the same cycle");
        c.check(banked(memory, wall, 1), "the banked count did not advance on the re-delivery");
    }
    {
        BookRuleMemory memory;
        evaluateBookRule(memory, wall, wallAt(0, 6350));
        evaluateBookRule(memory, wall, wallAt(60, 6375));
        c.check(!evaluateBookRule(memory, wall, wallAt(120, 6352)).fired,
                "a wall that walks back inside the threshold does not fire");
        c.check(bankedNothing(memory, wall), "the pending count is dropped on the reversal");
    }
    {
        BookRuleMemory memory;
        evaluateBookRule(memory, wall, wallAt(0, 6350));
        GammaReading stale = wallAt(60, 6375);
        stale.receivedMs = stale.asOfMs + 301000;
        const BookRuleResult held = evaluateBookRule(memory, wall, stale);
        c.check(!held.fired, "a stale payload never fires");
        c.check(held.status.contains(QLatin1String("old")), "the stale hold states the measured age");
        c.check(bankedNothing(memory, wall), "a stale payload banks no confirming cycle");
        GammaReading unstamped = makeBookTestReading(0, 6375, kBookTestShare, QStringLiteral("positive"));
        unstamped.receivedMs = kBookTestT0 + 121000;
        c.check(!evaluateBookRule(memory, wall, unstamped).fired, "an unstamped payload never fires");
        GammaReading ahead = wallAt(180, 6375);
        ahead.receivedMs = ahead.asOfMs - 5000;
        c.check(!evaluateBookRule(memory, wall, ahead).fired, "a future-stamped payload never fires");
        evaluateBookRule(memory, wall, wallAt(240, 6375));
        c.check(evaluateBookRule(memory, wall, wallAt(300, 6376)).fired, "fresh payloads still confirm after a stale run");
    }
    {
        BookRuleMemory memory;
        evaluateBookRule(memory, wall, wallAt(0, 6350));
        const BookRuleResult omitted = evaluateBookRule(memory, wall, wallAt(60, 0));
        c.check(!omitted.fired && omitted.confirmingCount == 0, "a payload without the wall does not read as a move to 0");
        evaluateBookRule(memory, wall, wallAt(120, 6380));
        c.check(detailHas(evaluateBookRule(memory, wall, wallAt(180, 6381)), "6350.00"),
                "the baseline survived the omitted cycle");
    }
}

void checkRegimeRule(BookTestChecks& c)
{
    const AlertEntry regime = bookTestRule("regime-1", kBookTestRegimeMetric, 0);
    BookRuleMemory memory;
    c.check(!evaluateBookRule(memory, regime, regimeAt(0, QString())).fired,
            "an unclassified regime takes no baseline and fires nothing");
    evaluateBookRule(memory, regime, regimeAt(60, QStringLiteral("positive")));
    c.check(!evaluateBookRule(memory, regime, regimeAt(120, QStringLiteral("negative"))).fired,
            "a regime flip does not fire on its first cycle");
    const BookRuleResult flipped = evaluateBookRule(memory, regime, regimeAt(180, QStringLiteral("negative")));
    c.check(flipped.fired, "a regime flip fires once it has held");
    c.check(detailHas(flipped, "POSITIVE") && detailHas(flipped, "NEGATIVE"), "the regime fire states both sides");
}

void checkZeroDteRules(BookTestChecks& c, const AlertEntry& upward)
{
    {
        BookRuleMemory memory;
        evaluateBookRule(memory, upward, shareAt(0, 28.4));
        c.check(!evaluateBookRule(memory, upward, shareAt(60, 36.1)).fired, "a 0DTE cross does not fire on its first cycle");
        const BookRuleResult crossed = evaluateBookRule(memory, upward, shareAt(120, 37.0));
        c.check(crossed.fired, "a 0DTE cross fires once it has held");
        c.check(detailHas(crossed, "28.4"), "the 0DTE fire states the real before share");
        c.check(detailHas(crossed, "37.0"), "the 0DTE fire states the real after share");
    }
    AlertEntry second = upward;
    second.id = QStringLiteral("dte-2");
    BookRuleMemory memory;
    evaluateBookRule(memory, second, shareAt(0, 40.0));
    evaluateBookRule(memory, second, shareAt(60, 20.0));
    c.check(!evaluateBookRule(memory, second, shareAt(120, 19.0)).fired,
            "an upward-cross alert ignores the downward crossing");
}

void checkWording(BookTestChecks& c, const AlertEntry& wall)
{
    const QString explained = bookRuleExplanation(wall);
    c.check(explained.contains(QLatin1String("held across 2 consecutive")),
            "the description states the two-cycle confirmation");
    c.check(explained.contains(QLatin1String("more than 5 minutes old")), "the description states the staleness hold");
    const AlertEntry shareText = bookTestRule("", kBookTestShareMetric, 35.0);
    c.check(bookRuleExplanation(shareText).contains(QLatin1String("crosses 35.0% upward")),
            "the 0DTE description carries the percent unit");
    c.check(describeAlert(wall).contains(QLatin1String("call wall moves")), "a book row's summary names what it watches");
    AlertEntry price = bookTestRule("", 0, 5046.25);
    c.check(describeAlert(price) == QLatin1String("ES >= 5046.25"), "a price row's summary is unchanged");
}

} // namespace

GammaReading makeBookTestReading(int64_t asOfMs, double callWall, double zeroDteShare, const QString& regime)
{
    GammaReading reading;
    reading.symbol = QStringLiteral("ES");
    reading.asOfMs = asOfMs;
    reading.receivedMs = asOfMs + 1000;
    reading.regime = regime;
    reading.netGamma = 0.0;
    reading.hasNetGamma = false;
    reading.callWall = callWall;
    reading.putWall = 0.0;
    reading.zeroGamma = 0.0;
    reading.zeroDteShare = zeroDteShare;
    return reading;
}

int runBookAlertSelfTest(std::FILE* out, std::FILE* err)
{
    BookTestChecks checks(out, err);
    const AlertEntry wall = bookTestRule("wall-1", kBookTestWallMetric, 10.0);
    checkWallRule(checks, wall);
    checkRegimeRule(checks);
    checkZeroDteRules(checks, bookTestRule("dte-1", kBookTestShareMetric, 35.0));
    checkWording(checks, wall);
    return checks.finish();
}

int runBookAlertSelfTest()
{
    return runBookAlertSelfTest(stdout, stderr);
}

} // namespace veltrane
