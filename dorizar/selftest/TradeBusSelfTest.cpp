/*
 * Pushes prints through real trade buses, collects what they deliver on the same thread and
 * compares the two. Each scenario builds its own bus, so counters and collected prints start
 * afresh. The push call is passed in for the normal and overflow scenarios, which lets a
 * deliberately faulty producer show that the checks notice it; injection calls the bus directly.
 * One reporter gathers the results of the three scenarios for the summary.
 */
#include "selftest/TradeBusSelfTest.h"

#include "marketdata/TradeBus.h"
#include "selftest/CheckReporter.h"

#include <QList>
#include <QString>

#include <memory>

namespace veltrane {

// Named, so the unity build keeps these helpers apart from other modes' ones.
namespace tradebusmode {
namespace {

constexpr int kRateHz = 60;

// A bus and every batch it delivered, in order.
struct Receiver {
    std::unique_ptr<TradeBus> bus;
    QList<TradeTick> trades;

    // The direct connection runs the lambda inside the emitting call, so `trades` is complete as
    // soon as drain() or inject() returns, without an event loop. The lambda keeps `this`: a
    // Receiver must not be moved or copied to another address.
    explicit Receiver(uint64_t capacity) : bus(std::make_unique<TradeBus>(kRateHz, capacity))
    {
        QObject::connect(
            bus.get(), &TradeBus::tradesReceived, bus.get(),
            [this](const QList<TradeTick>& batch) { trades.append(batch); }, Qt::DirectConnection);
    }
};

// The drain at index 0 takes one print and the later ones fifty each, so a ring of 1024 never
// comes near full and a single drop is a failure.
void normalFlow(CheckReporter& tradebusCheck, const TradePublish& publish)
{
    Receiver r(1024);
    constexpr int kCount = 500;
    for (int i = 0; i < kCount; ++i) {
        // The price carries the index, which exposes a swap or a loss. Print 9, for example, is a
        // buy of 3 at 4509.
        publish(*r.bus, QStringLiteral("ES"), 4500.0 + i, (i % 7) + 1, i % 2 == 1, 0);
        if (i % 50 == 0)
            r.bus->drain();
    }
    // Collects the 49 prints pushed after the drain at index 450.
    r.bus->drain();

    tradebusCheck.check(r.trades.size() == kCount, QStringLiteral("delivered==pushed"));
    tradebusCheck.check(r.bus->droppedCount() == 0, QStringLiteral("no-drops-normal-flow"));
    tradebusCheck.check(r.bus->pushedCount() == r.bus->deliveredCount(), QStringLiteral("push==deliver-invariant"));
    // Starting from the size comparison keeps an empty delivery from passing a loop that never
    // runs.
    bool ordered = r.trades.size() == kCount;
    bool exact = ordered;
    for (int i = 0; i < r.trades.size() && i < kCount; ++i) {
        const TradeTick& t = r.trades[i];
        ordered = ordered && nearlyEqual(t.price, 4500.0 + i);
        exact = exact && t.symbol == QLatin1String("ES") && t.isBuy == (i % 2 == 1) && nearlyEqual(t.size, (i % 7) + 1);
    }
    tradebusCheck.check(ordered, QStringLiteral("fifo-order-preserved"));
    tradebusCheck.check(exact, QStringLiteral("payload-byte-exact"));
}

// Nothing drains during the 2000 pushes, so the ring of 256 has to refuse some. The expected
// delivery is taken from publish's return values, not from an assumed usable capacity.
void overflow(CheckReporter& tradebusCheck, const TradePublish& publish)
{
    Receiver r(256);
    int accepted = 0;
    for (int i = 0; i < 2000; ++i) {
        if (publish(*r.bus, QStringLiteral("NQ"), i, 1.0, true, 0))
            ++accepted;
    }
    r.bus->drain();

    tradebusCheck.check(r.bus->droppedCount() != 0, QStringLiteral("overflow-drops-counted"));
    tradebusCheck.check(r.trades.size() == accepted, QStringLiteral("overflow-delivers-accepted-exactly"));
    // Pushed must count accepted prints alone; counting the refused ones too would break this
    // equality.
    tradebusCheck.check(r.bus->pushedCount() == r.bus->deliveredCount(), QStringLiteral("overflow-push==deliver"));
}

// There is no drain() here on purpose: a print left waiting in the ring would be missing from
// `trades`.
void inject(CheckReporter& tradebusCheck)
{
    Receiver r(1024);
    r.bus->inject(QStringLiteral("CL"), 78.25, 3.0, false);
    r.bus->inject(QStringLiteral("CL"), 78.5, 5.0, true);

    tradebusCheck.check(r.trades.size() == 2, QStringLiteral("inject-delivers-each"));
    const bool exact = r.trades.size() == 2 && nearlyEqual(r.trades[0].price, 78.25) && !r.trades[0].isBuy
                       && nearlyEqual(r.trades[1].price, 78.5) && r.trades[1].isBuy
                       && r.trades[0].symbol == QLatin1String("CL");
    tradebusCheck.check(exact, QStringLiteral("inject-payload-exact"));
    tradebusCheck.check(r.bus->droppedCount() == 0, QStringLiteral("inject-no-ring-drops"));
}

} // namespace
} // namespace tradebusmode

int tradeBusSelfTest(std::FILE* out)
{
    return tradeBusSelfTest(&TradeBus::publish, out);
}

int tradeBusSelfTest(const TradePublish& publish, std::FILE* out)
{
    using namespace tradebusmode;
    CheckReporter tradebusCheck(QStringLiteral("tradebus"), out);
    normalFlow(tradebusCheck, publish);
    overflow(tradebusCheck, publish);
    inject(tradebusCheck);
    const int failures = tradebusCheck.failures();
    std::fprintf(out, "tradebus: %s (%d failure(s))\n", failures == 0 ? "ALL PASS" : "FAILED", failures);
    std::fflush(out);
    return failures;
}

} // namespace veltrane
