/*
 * Feeds ladders from a factory with a steadily rising market and checks how many rows the price
 * sits from the centre in each scroll mode. The public test opens a throw-away settings store,
 * runs three book-driven scenarios and one print-driven one, and hands each measurement to a
 * single report that counts the failures. Each scenario builds its own ladder, so no scroll
 * position carries over. The depth clock is shared by them all: it has to be set before each
 * ingest and is put back to 0 at the end.
 */
#include "selftest/DomFollowSelfTest.h"

#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"
#include "selftest/HarnessSandbox.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>

namespace veltrane {

namespace domfollowmode {
namespace {

constexpr int64_t kStartMs = 1719705600000;
constexpr double kTick = 0.25;
const QString kEs = QStringLiteral("ES");

// Best bid `bid`, twenty levels a side one tick apart, sizes 100 + k.
std::shared_ptr<const DepthBook> syntheticBook(double bid, int64_t stampMs)
{
    // With bid 5000 the bids run from 5000.00 down to 4995.25 and the asks from 5000.25 up to
    // 5005.00, sizes 100 to 119 outward on both sides.
    auto book = std::make_shared<DepthBook>();
    book->tickSize = kTick;
    book->bestBid = bid;
    book->bestAsk = bid + kTick;
    book->mid = bid + kTick / 2;
    book->stampKind = DepthStampKind::Timestamp;
    book->stamp = stampMs;
    for (int k = 0; k < 20; ++k) {
        book->bids.push_back({bid - k * kTick, 100 + k});
        book->asks.push_back({bid + kTick + k * kTick, 100 + k});
    }
    return book;
}

class FollowReport {
public:
    explicit FollowReport(std::FILE* out) : out_(out) {}

    // One report line, in the list and on `out`; a false condition counts a failure.
    void domfollowCheck(bool passed, const QString& label, double value)
    {
        if (!passed)
            ++failures_;
        const char* verdict = passed ? "PASS" : "FAIL";
        lines_.append(QStringLiteral("%1 %2 offset=%3 rows")
                          .arg(QLatin1String(verdict), label.leftJustified(36, QLatin1Char(' ')),
                               QString::number(value, 'f', 2)));
        std::fprintf(out_, "domfollow: %s %-36s offset=%.2f rows\n", verdict, label.toUtf8().constData(), value);
        std::fflush(out_);
    }

    int finish(const QString& reportPath)
    {
        lines_.append(QStringLiteral("%1 failure(s)").arg(failures_));
        std::fprintf(out_, "domfollow: %d failure(s)\n", failures_);
        std::fflush(out_);
        // A path shorter than two characters means no file; the returned count is the same whether
        // or not the file was written.
        if (reportPath.size() >= 2) {
            QFile file(reportPath);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
                file.write((lines_.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        }
        return failures_;
    }

private:
    std::FILE* out_;
    QStringList lines_;
    int failures_ = 0;
};

// 900 books a tick apart, 100 ms apart; the largest row offset from book 11 on.
double domfollowScenario(const FollowLadderFactory& ladder, bool autoFollow, bool keepCentered)
{
    const auto dom = ladder(autoFollow, keepCentered);
    double bid = 5000.0;
    double largest = 0.0;
    for (int i = 0; i < 900; ++i) {
        const int64_t now = kStartMs + 100 * i;
        setDepthClockMs(now);
        bid += kTick;
        dom->ingestDepthBook(kEs, syntheticBook(bid, now), false);
        // The first eleven passes are left out so the ladder can settle before it is measured; the
        // maximum covers the remaining 889 samples, while the bid climbs 900 rows in all.
        if (i >= 11)
            largest = std::max(largest, std::abs(dom->centreOffsetRows()));
    }
    return largest;
}

// Five books hold the bid at 5000, then 600 prints lift the price a tick at a time to 5150. No
// book follows, so only the prints can tell the ladder that the price has moved.
void stalledDepth(FollowReport& report, const FollowLadderFactory& ladder)
{
    const auto dom = ladder(true, false);
    int64_t now = kStartMs;
    for (int i = 0; i < 5; ++i, now += 100) {
        setDepthClockMs(now);
        dom->ingestDepthBook(kEs, syntheticBook(5000.0, now), false);
    }
    double price = 5000.0;
    for (int i = 0; i < 600; ++i) {
        price += kTick;
        now += 100;
        setDepthClockMs(now);
        dom->ingestTrade(kEs, price, 1.0, true, false);
        dom->enforcePriceOnLadder();
    }
    const double offset = dom->centreOffsetRows();
    report.domfollowCheck(std::abs(offset) <= 30.0, QStringLiteral("depth stalls, tape prints: price stays on ladder"),
                          offset);
    // The offset alone could pass without the re-anchoring ever having run, so its counter must
    // have moved as well.
    const auto fired = static_cast<double>(dom->recentreCount());
    report.domfollowCheck(fired > 0, QStringLiteral("invariant actually fired"), fired);
}

} // namespace
} // namespace domfollowmode

std::unique_ptr<DomV2Window> followLadder(bool autoFollow, bool keepCentered)
{
    auto dom = std::make_unique<DomV2Window>();
    dom->resize(700, 900);
    dom->setSymbol(domfollowmode::kEs);
    dom->setScrollMode(autoFollow, keepCentered);
    return dom;
}

int domFollowSelfTest(const QString& reportPath, std::FILE* out)
{
    // followLadder converts to the factory type and not to QString, so this call picks the other
    // overload and does not recurse.
    return domFollowSelfTest(followLadder, reportPath, out);
}

int domFollowSelfTest(const FollowLadderFactory& ladder, const QString& reportPath, std::FILE* out)
{
    using namespace domfollowmode;
    // The ladder reads and writes its column and chip settings.
    const TemporarySettingsSandbox settings;
    FollowReport report(out);
    const double centre = domfollowScenario(ladder, true, true);
    report.domfollowCheck(centre <= 1.5, QStringLiteral("CENTER pins price to centre"), centre);
    const double follow = domfollowScenario(ladder, true, false);
    report.domfollowCheck(follow <= 20.0, QStringLiteral("FOLLOW stays bounded by its band"), follow);
    // Here a large offset is the pass: with both flags off the ladder must stay put while the
    // price runs away from it.
    const double lock = domfollowScenario(ladder, false, false);
    report.domfollowCheck(lock > 50.0, QStringLiteral("LOCK freezes (price must leave)"), lock);
    stalledDepth(report, ladder);
    setDepthClockMs(0);
    return report.finish(reportPath);
}

} // namespace veltrane
