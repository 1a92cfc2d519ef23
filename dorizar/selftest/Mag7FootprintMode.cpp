/*
 * Checks a basket tracker with two separate instances, so neither part can disturb the other. The
 * first is seeded twice from the same made-up history, with a reset between, and must give the
 * same candles and price step. The second takes single trades, and its legs are read after each
 * batch; the batches build on each other, so their order matters. Every check goes through one
 * reporter, whose failure count is the result.
 */
#include "selftest/Mag7FootprintMode.h"

#include "marketdata/Mag7Tracker.h"
#include "selftest/CheckReporter.h"

#include <QFile>

#include <cmath>

namespace veltrane {

namespace {

// Lies outside the -1 to 1 range of a leg, so a missing leg cannot pass for a flat or a full one.
constexpr double kNoLeg = -99;
constexpr int kHistoryPasses = 20;
constexpr double kHistorySize = 1000;

Mag7History basketHistory()
{
    const std::pair<const char*, double> stocks[] = {{"AAPL", 200}, {"MSFT", 400}, {"NVDA", 120}, {"AMZN", 180},
                                                     {"META", 500}, {"GOOGL", 170}, {"TSLA", 250}};
    Mag7History history;
    int64_t time = 1000;
    for (int pass = 0; pass < kHistoryPasses; ++pass) {
        // Time rises by one for each tick across all stocks: AAPL gets 1000, 1007, 1014 and so on,
        // and the last of the 140 ticks is at 1139. Prices stay fixed, and the flag is true on
        // even passes, ten of each stock's twenty.
        for (const auto& [symbol, price] : stocks)
            history[QString::fromLatin1(symbol)].append(HistoricalTick{time++, price, kHistorySize, pass % 2 == 0});
    }
    return history;
}

// The check lines, mirrored line by line to a file when the selector's value is a path.
class Mag7Report {
public:
    Mag7Report(const QString& selectorValue, std::FILE* out) : report_(QStringLiteral("mag7fptest"), out)
    {
        // A bare file name such as "out.txt" has no separator and gives no mirror.
        if (selectorValue.contains(u'/') || selectorValue.contains(u'\\'))
            mirror_ = selectorValue;
        // The reporter keeps a pointer to this member, so a copied or moved object would leave it
        // pointing at the old list.
        report_.keepLinesIn(&lines_);
    }

    void check(bool passed, const char* label)
    {
        report_.check(passed, QString::fromLatin1(label));
        if (mirror_.isEmpty())
            return;
        // Opened anew for each check, so earlier lines are already on disk if a later step
        // crashes. Append mode keeps lines from former runs, and a file that cannot be opened is
        // skipped without counting as a failure.
        QFile file(mirror_);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            file.write((lines_.constLast() + u'\n').toUtf8());
    }

    int failures() const { return report_.failures(); }

private:
    CheckReporter report_;
    QStringList lines_;
    QString mirror_;
};

} // namespace

double mag7PressureOf(const Mag7Tracker& tracker, const QString& symbol)
{
    for (const Mag7Leg& leg : tracker.legs()) {
        if (leg.text == symbol)
            return leg.value;
    }
    return kNoLeg;
}

int runMag7FootprintMode(const QString& selectorValue, std::FILE* out)
{
    Mag7Report report(selectorValue, out);

    const Mag7History history = basketHistory();
    Mag7Tracker footprint;
    footprint.seedProfile(history);
    const double tick = footprint.basketTick();
    report.check(tick > 0.079 && tick < 0.082, "basketTick-from-composite");
    const qsizetype candles = footprint.candles().size();
    report.check(candles >= 2 && candles < 6, "candle-count-sensible");
    // Without double counting, the second seeding must give the first count again: 3 candles stay
    // 3, not 6. The step is compared exactly, since the same input should give the same bits.
    footprint.resetProfile();
    footprint.seedProfile(history);
    report.check(footprint.candles().size() == candles, "idempotent-recount");
    report.check(footprint.basketTick() == tick, "basketTick-sticky");

    Mag7Tracker pressure;
    const QString aapl = QStringLiteral("AAPL");
    const QString msft = QStringLiteral("MSFT");
    const QString nvda = QStringLiteral("NVDA");
    const QString tsla = QStringLiteral("TSLA");
    // Also proves that the leg exists before any trade, since a missing one would read -99.
    report.check(mag7PressureOf(pressure, aapl) == 0, "pressure-empty-is-flat");
    for (int i = 0; i < 5; ++i) {
        pressure.ingestTrade(aapl, 200, 100, true);
        pressure.ingestTrade(msft, 400, 100, false);
    }
    report.check(std::abs(mag7PressureOf(pressure, aapl) - 1.0) < 1e-9, "pressure-all-buys-is-plus-one");
    report.check(std::abs(mag7PressureOf(pressure, msft) + 1.0) < 1e-9, "pressure-all-sells-is-minus-one");
    // Buys and sells alternate and total 250 each. The wider tolerance of 0.02 leaves room for a
    // small lean from the order of the trades.
    for (int i = 0; i < 5; ++i) {
        pressure.ingestTrade(nvda, 120, 50, true);
        pressure.ingestTrade(nvda, 120, 50, false);
    }
    report.check(std::abs(mag7PressureOf(pressure, nvda)) < 0.02, "pressure-balanced-is-flat");
    const double aaplBefore = mag7PressureOf(pressure, aapl);
    // Five million shares bought in TSLA against AAPL's 500: any scaling shared between legs would
    // move AAPL, hence the exact comparison.
    for (int i = 0; i < 500; ++i)
        pressure.ingestTrade(tsla, 250, 10000, true);
    report.check(mag7PressureOf(pressure, aapl) == aaplBefore, "pressure-legs-are-independent");
    report.check(pressure.legNorm() == 1.0, "legNorm-is-unity");
    bool bounded = true;
    for (const Mag7Leg& leg : pressure.legs())
        bounded = bounded && leg.value >= -1.0 && leg.value <= 1.0;
    report.check(bounded, "pressure-bounded");
    // TSLA is read afterwards because it carried the heaviest one-sided flow.
    pressure.reset();
    report.check(mag7PressureOf(pressure, tsla) == 0, "pressure-cleared-on-session-reset");

    // The summary goes to `out` alone; the mirror file holds just the check lines.
    std::fprintf(out, "mag7fptest: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
