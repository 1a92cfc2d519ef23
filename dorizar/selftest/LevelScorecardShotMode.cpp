#include "selftest/LevelScorecardShotMode.h"

#include "selftest/LevelStoreKit.h"

#include "journal/JournalAnalyticsView.h"
#include "journal/JournalDb.h"
#include "journal/JournalWindow.h"
#include "journal/LevelsStore.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/JournalShotFixtures.h"
#include "selftest/ShotImageCheck.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace veltrane {

namespace {

constexpr qint64 kHourMs = 3600000;
constexpr qint64 kDayMs = 86400000;
constexpr int kLevelScorecardSettlePasses = 20;
constexpr qint64 kLevelsReadWaitMs = 5000;

// Stores the level, then moves its creation time back (the store stamps a new level now);
// -1 when either step failed.
int64_t storeBackdatedLevel(const QString& symbol, int32_t kind, double price, int64_t createdMs)
{
    LevelObject level;
    level.symbol = symbol;
    level.kind = kind;
    level.price1 = price;
    const int64_t id = LevelsStore::instance().upsert(level);
    return id > 0 ? backdateLevel(id, createdMs) : -1;
}

void touch(int64_t level, const QString& symbol, int32_t kind, double reaction, int64_t atMs)
{
    LevelTouchRow row;
    row.tsMs = atMs;
    row.kind = kind;
    row.price = 5000.0;
    row.reactionTicks = reaction;
    row.source = int32_t(LevelTouchSource::Backfill);
    LevelsStore::instance().recordTouch(level, symbol, row);
}

// Four levels on two symbols, touched over six weeks: every tile and table has rows.
void seedLevelScorecard()
{
    const QString es = QStringLiteral("ES");
    const QString nq = QStringLiteral("NQ");
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const int64_t a = storeBackdatedLevel(es, 0, 5300, now - 10 * kDayMs);
    const int64_t bCreated = now - 40 * kDayMs;
    const int64_t b = storeBackdatedLevel(es, 1, 5280, bCreated);
    const int64_t c = storeBackdatedLevel(es, 2, 5250, now - 2 * kDayMs);
    const int64_t d = storeBackdatedLevel(nq, 0, 18600, now - 5 * kDayMs);

    touch(a, es, 1, 0.5, now - 239 * kHourMs);
    touch(a, es, 1, 1.5, now - 8 * kDayMs);
    touch(a, es, 1, 3.0, now - 5 * kDayMs);
    touch(a, es, 1, 6.0, now - kDayMs);
    touch(a, es, 1, 20.0, now - kHourMs);
    touch(a, es, 2, 0.0, now - 30 * 60000);
    touch(a, es, 0, 0.0, now - 20 * 60000);
    touch(a, es, 3, 2.0, now - 10 * 60000);
    for (int day = 1; day <= 3; ++day)
        touch(b, es, 1, 1.0 + day, bCreated + day * kDayMs);
    for (int day = 5; day <= 7; ++day)
        touch(b, es, 2, 0.0, bCreated + day * kDayMs);
    touch(c, es, 1, 4.0, now - 47 * kHourMs);
    touch(d, nq, 1, 3.0, now - 4 * kDayMs);
    touch(d, nq, 1, 5.0, now - 3 * kDayMs);
    touch(d, nq, 2, 0.0, now - 2 * kDayMs);
    touch(d, nq, 2, 0.0, now - kDayMs);
}

} // namespace

int runLevelScorecardShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    const TemporarySettingsSandbox settings;
    const QString dataDir = enterHarnessSandbox(app, QStringLiteral("VELTRANE_LEVELSCORECARDSHOT"));
    const QString dbPath = journalDbPath();
    // Only a journal inside the sandbox may be deleted and seeded.
    if (dataDir.isEmpty() || !isInsideHarnessSandbox(dbPath)) {
        std::fprintf(out, "levelscorecardshot: FAIL journal is not sandboxed (%s)\n", dbPath.toUtf8().constData());
        std::fflush(out);
        return 1;
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(dbPath + QLatin1String(suffix));

    if (!shotBookLeftEmpty())
        seedLevelScorecard();

    JournalWindow journal;
    journal.resize(1180, 760);
    journal.show();
    runEventPasses(kLevelScorecardSettlePasses);
    journal.setViewMode(JournalViewLevels);
    runEventPasses(kLevelScorecardSettlePasses);
    // The board reads the levels on the pool; the picture waits for their figures.
    const JournalAnalyticsView& board = *journal.analyticsView;
    QElapsedTimer waited;
    waited.start();
    while (board.levelsPending && waited.elapsed() < kLevelsReadWaitMs) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    runEventPasses(kLevelScorecardSettlePasses);
    const bool saved = !path.isEmpty() && grabShot(&journal).save(path);
    reportShotContent(path, {{QStringLiteral("kinds"), QString::number(board.levelKindRows.size())},
                             {QStringLiteral("symbols"), QString::number(board.levelSymbolRows.size())},
                             {QStringLiteral("pending"), board.levelsPending ? QStringLiteral("yes") : QStringLiteral("no")}},
                      out);
    std::fprintf(out, "levelscorecardshot: %s -> %s (archetype tiles + by-type/by-symbol + reaction + decay)\n",
                 saved ? "saved" : "FAILED", path.toUtf8().constData());
    std::fflush(out);
    return saved ? 0 : 1;
}

} // namespace veltrane
