#include "selftest/SignalProbes.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace veltrane {
namespace {

class Emitter : public QObject {
    Q_OBJECT
signals:
    void ping();
    void said(const QString& text);
    void quoted(const QString& symbol, int level, qint64 at);
    void stamped(qint64 at);
    void stampedIn(qint64 at, qint64 from, qint64 to);
    void listed(const QList<int>& values);
    void filled(bool buy, int qty, double price);
    void sized(double bid, double ask);
};

TEST(SignalProbesTest, EachProbeKeepsWhatItsSignalCarried)
{
    Emitter e;
    int pings = 0;
    bool flagged = false;
    probeCount(&e, &Emitter::ping, pings);
    probeFlag(&e, &Emitter::ping, flagged);
    emit e.ping();
    emit e.ping();
    EXPECT_EQ(pings, 2);
    EXPECT_TRUE(flagged);

    int said = 0;
    QString lastSaid;
    QString captured;
    QStringList all;
    probeCountWithText(&e, &Emitter::said, said, lastSaid);
    probeText(&e, &Emitter::said, captured);
    probeAppend(&e, &Emitter::said, all);
    emit e.said(QStringLiteral("a"));
    emit e.said(QStringLiteral("b"));
    EXPECT_EQ(said, 2);
    EXPECT_EQ(lastSaid, "b");
    EXPECT_EQ(captured, "b");
    EXPECT_EQ(all, (QStringList{"a", "b"}));

    QString symbol;
    int level = 0;
    qint64 at = 0;
    probeTextAndValues(&e, &Emitter::quoted, symbol, level, at);
    emit e.quoted(QStringLiteral("ES"), 3, 1700);
    EXPECT_EQ(symbol, "ES");
    EXPECT_EQ(level, 3);
    EXPECT_EQ(at, 1700);

    qint64 stamp = 0;
    qint64 counted = 0;
    int stamps = 0;
    probeValue(&e, &Emitter::stamped, stamp);
    probeValueAndCount(&e, &Emitter::stamped, counted, stamps);
    emit e.stamped(42);
    EXPECT_EQ(stamp, 42);
    EXPECT_EQ(counted, 42);
    EXPECT_EQ(stamps, 1);

    QList<int> list;
    int lists = 0;
    probeList(&e, &Emitter::listed, list, lists);
    emit e.listed({1, 2});
    EXPECT_EQ(list, (QList<int>{1, 2}));
    EXPECT_EQ(lists, 1);

    int fills = 0;
    bool buy = false;
    int qty = 0;
    double price = 0;
    probeFill(&e, &Emitter::filled, fills, buy, qty, price);
    emit e.filled(true, 2, 7500.25);
    EXPECT_EQ(fills, 1);
    EXPECT_TRUE(buy);
    EXPECT_EQ(qty, 2);
    EXPECT_EQ(price, 7500.25);

    int sized = 0;
    probeNonZero(&e, &Emitter::sized, sized);
    emit e.sized(0.0, 0.0);
    emit e.sized(0.0, 3.0);
    EXPECT_EQ(sized, 1);
}

TEST(SignalProbesTest, TheMonotonicCheckCatchesOldAndOutOfWindowStamps)
{
    struct Case {
        const char* name;
        QList<qint64> stamps;
        bool inOrder;
    };
    const Case cases[] = {
        {"rising", {10, 20, 20, 30}, true},
        {"a step back", {10, 30, 20}, false},
        {"before the window", {5}, false},
        {"after the window", {10, 101}, false},
    };
    for (const Case& c : cases) {
        Emitter e;
        MonotonicProbe probe;
        QObject::connect(&e, &Emitter::stampedIn, &e, [&probe](qint64 s, qint64 f, qint64 t) { probe.onStamp(s, f, t); });
        for (qint64 s : c.stamps)
            emit e.stampedIn(s, 10, 100);
        EXPECT_EQ(probe.inOrder, c.inOrder) << c.name;
    }
}

TEST(SignalProbesTest, TheGapTrackerCountsFromTheSecondTick)
{
    GapTracker gaps;
    gaps.onTick();
    EXPECT_TRUE(gaps.gapsMs.isEmpty());
    gaps.onTick();
    gaps.onTick();
    EXPECT_EQ(gaps.gapsMs.size(), 2);
    EXPECT_EQ(gaps.largestMs, *std::max_element(gaps.gapsMs.begin(), gaps.gapsMs.end()));
}

} // namespace
} // namespace veltrane

#include "SignalProbesTest.moc"
