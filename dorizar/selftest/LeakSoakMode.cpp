#include "selftest/LeakSoakMode.h"

#include "marketdata/SnapshotStore.h"
#include "selftest/HarnessMeasures.h"
#include "selftest/HarnessTestPanels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QPixmap>

#include <algorithm>
#include <memory>

namespace veltrane {

namespace leaksoakmode {
namespace {

const char* const kResultFile = "leaksoak_result.txt";

void grab(QWidget& panel)
{
    (void)panel.grab();
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int repaintResize(QStringList& lines, int rounds, int warmup)
{
    SoakPanel panel;
    panel.resize(440, 360);
    for (int i = 0; i < warmup; ++i) {
        panel.markContentDirty();
        grab(panel);
        panel.resize(440 + i % 8, 360 + (i / 8) % 8);
    }
    const qint64 base = processAnonymousKb();
    for (int i = 0; i < rounds; ++i) {
        panel.markContentDirty();
        grab(panel);
        panel.resize(440 + i % 16, 360 + (i / 16) % 16);
    }
    int failures = 0;
    return leakSoakCheck(lines, failures, QStringLiteral("L-B repaint/resize"), base, processAnonymousKb(), false) ? 0 : 1;
}

void constructDestroyRound()
{
    auto panel = std::make_unique<SoakPanel>();
    panel->resize(320, 240);
    grab(*panel);
}

int constructDestroy(QStringList& lines, int rounds, int warmup)
{
    for (int i = 0; i < warmup; ++i)
        constructDestroyRound();
    flushDeletes();
    const qint64 base = processAnonymousKb();
    for (int i = 0; i < rounds; ++i) {
        constructDestroyRound();
        if ((i + 1) % 32 == 0)
            flushDeletes();
    }
    flushDeletes();
    int failures = 0;
    return leakSoakCheck(lines, failures, QStringLiteral("L-A construct/destroy"), base, processAnonymousKb(), false) ? 0 : 1;
}

int deliberateLeak(QStringList& lines, int rounds)
{
    const qint64 base = processAnonymousKb();
    QList<QPixmap> kept;
    for (int i = 0; i < std::min(rounds, 80); ++i) {
        QPixmap pixmap(440, 360);
        pixmap.fill(Qt::black);
        kept.append(pixmap);
    }
    int failures = 0;
    return leakSoakCheck(lines, failures, QStringLiteral("L-C deliberate-leak"), base, processAnonymousKb(), true) ? 0 : 1;
}

int snapshotEviction(QStringList& lines)
{
    SnapshotStore& store = SnapshotStore::instance();
    store.clear();
    const QByteArray history =
        R"({"ohlc":[{"time":1752624000,"open":1,"high":2,"low":0.5,"close":1.5,"volume":100}]})";
    const QString tf = QStringLiteral("1m");
    bool ingest = store.ingestHistory(QStringLiteral("KEEPME"), tf, history);
    for (int i = 0; i < 60; ++i) {
        if (i == 30)
            ingest = ingest && !store.historyJson(QStringLiteral("KEEPME"), tf).isEmpty();
        ingest = store.ingestHistory(QStringLiteral("SOAK%1").arg(i), tf, history) && ingest;
    }
    const int keys = store.historyCount();
    const bool fresh = !store.historyJson(QStringLiteral("SOAK59"), tf).isEmpty();
    const bool readKept = !store.historyJson(QStringLiteral("KEEPME"), tf).isEmpty();
    const bool coldGone = store.historyJson(QStringLiteral("SOAK0"), tf).isEmpty();
    bool delayed = false;
    int delaySeconds = 0;
    bool staleSource = false;
    const bool meta = !store.historyInfo(QStringLiteral("SOAK0"), tf, &delayed, &delaySeconds, &staleSource);
    for (int i = 0; i < 20; ++i)
        store.ingestOptionsChain(QStringLiteral("CH%1").arg(i), R"({"entries":[{"strike":100}]})");
    const bool chain = store.optionsChainJson(QStringLiteral("CH0")).isEmpty()
                       && !store.optionsChainJson(QStringLiteral("CH19")).isEmpty();
    for (int i = 0; i < 20; ++i)
        store.ingestTimeSales(QStringLiteral("TS%1").arg(i), R"({"prints":[{"ts":1,"p":1,"s":1,"side":0}]})");
    const bool tape = store.timeSalesJson(QStringLiteral("TS0")).isEmpty()
                      && !store.timeSalesJson(QStringLiteral("TS19")).isEmpty();
    store.clear();
    const bool passed = ingest && fresh && readKept && coldGone && meta && chain && tape && keys < 49;
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    lines.append(QStringLiteral("%1 L-D snapshot-store LRU: keys=%2 cap=%3 ingest=%4 fresh=%5 readkept=%6 coldgone=%7 "
                                "meta=%8 chain=%9 tape=%10")
                     .arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), QString::number(keys),
                          QString::number(SnapshotStore::kHistoryCapacity), flag(ingest), flag(fresh), flag(readKept),
                          flag(coldGone), flag(meta), flag(chain), flag(tape)));
    return passed ? 0 : 1;
}

} // namespace
} // namespace leaksoakmode

int leakSoakRounds(const QString& selectorValue)
{
    bool ok = false;
    const int n = selectorValue.trimmed().toInt(&ok);
    return ok && n >= 50 ? n : 400;
}

int runLeakSoak(const QString& selectorValue, std::FILE* out)
{
    using namespace leaksoakmode;
    const int rounds = leakSoakRounds(selectorValue);
    const int warmup = std::max(50, rounds / 8);
    // Before the warm-ups, so that what they free is given back before the first base.
    giveFreedMemoryBackAtOnce();
    QStringList lines;
    int failures = repaintResize(lines, rounds, warmup);
    failures += constructDestroy(lines, rounds, warmup);
    failures += deliberateLeak(lines, rounds);
    failures += snapshotEviction(lines);
    const QString summary = QStringLiteral("leaksoak: %1 (%2 failure(s))")
                                .arg(failures == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED"),
                                     QString::number(failures));
    lines.append(summary);
    QFile file(QString::fromLatin1(kResultFile));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
    const QByteArray text = summary.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), out);
    std::fflush(out);
    return failures;
}

} // namespace veltrane
