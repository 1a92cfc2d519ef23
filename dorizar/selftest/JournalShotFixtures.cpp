#include "selftest/JournalShotFixtures.h"

#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "selftest/HarnessSandbox.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace veltrane {

QString enterSeededJournalSandbox(QCoreApplication* app, const QString& tag, const TemporarySettingsSandbox& settings)
{
    const QString dataDir = enterHarnessSandbox(app, tag);
    const QString dbPath = journalDbPath();
    if (dataDir.isEmpty() || !settings.isActive() || !isInsideHarnessSandbox(dbPath))
        return QString();
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(dbPath + QLatin1String(suffix));
    return dbPath;
}

bool shotBookLeftEmpty()
{
    return qEnvironmentVariableIsSet("VELTRANE_SHOT_EMPTY_BOOK");
}

QList<QDate> recentWeekdays(const QDate& from, int count)
{
    QList<QDate> days;
    for (QDate day = from; day.isValid() && days.size() < count; day = day.addDays(-1)) {
        if (day.dayOfWeek() <= 5)
            days.append(day);
    }
    return days;
}

int64_t utcMs(const QDate& day, int hour, int minute, int second)
{
    return QDateTime(day, QTime(hour, minute, second), QTimeZone::utc()).toMSecsSinceEpoch();
}

bool recordFillFixture(TradeStore& store, const QString& symbol, const QString& side, int32_t qty, double price,
                       const QString& account, int64_t timeMs, double fee)
{
    const bool booked = store.recordFill(symbol, side, qty, price, fee, QString(), 0.0, account, timeMs, QString(),
                                         QString(), 0, QString());
    // A closed trip is in the journal's book once it is stored.
    store.flushWrites();
    return booked;
}

QString pictureWithSuffix(const QString& path, const QString& suffix)
{
    if (path.endsWith(QLatin1String(".png")))
        return path.chopped(4) + suffix + QLatin1String(".png");
    return path + suffix + QLatin1String(".png");
}

JournalShotTrade journalShotTrade(int i, const QList<QDate>& days)
{
    struct Instrument {
        const char* symbol;
        double base;
        double step;
    };
    static constexpr std::array<Instrument, 3> kInstruments{{{"ES", 7428.0, 6.0}, {"NQ", 28800.0, 25.0},
                                                             {"AAPL", 231.0, 1.5}}};
    static constexpr std::array<double, 10> kR{1.8, -1.0, 0.6, 2.4, -0.5, -1.2, 1.1, 3.4, -0.8, 0.4};
    const Instrument& instrument = kInstruments[size_t(i % 3)];
    const double r = kR[size_t(i % 10)];
    JournalShotTrade trade;
    trade.symbol = QString::fromLatin1(instrument.symbol);
    trade.direction = i % 4 < 2 ? 1 : -1;
    trade.qty = i % 3 + 1;
    trade.entry = instrument.base + double((7 * i) % 11 - 5) * instrument.step * 0.2;
    trade.exit = trade.entry + r * trade.direction * instrument.step;
    trade.mark = trade.entry + trade.direction * std::max(r, 0.3) * instrument.step;
    trade.planned = i % 7 != 5;
    trade.stop = trade.entry - trade.direction * instrument.step;
    trade.target = trade.entry + 2 * trade.direction * instrument.step;
    const int minute = (13 * i) % 25 + 31;
    trade.entryMs = utcMs(days.value(i / 2), i % 2 == 0 ? 9 : 12, minute);
    trade.exitMs = trade.entryMs + int64_t((11 * i) % 38 + 6) * 60000;
    trade.fee = 1.1 * trade.qty;
    trade.feeSource = i % 3;
    return trade;
}

QList<QString> journalShotTagsFor(int n, bool loser)
{
    static constexpr std::array<const char*, 3> kSetups{"Breakout", "Pullback", "Reversal"};
    QList<QString> tags{QString::fromLatin1(kSetups[size_t((n / 6 + n) % 3)])};
    if (loser)
        tags.append(n % 2 == 0 ? QStringLiteral("Late Exit") : QStringLiteral("Chased"));
    if (n % 4 == 0)
        tags.append((n / 4) % 2 == 0 ? QStringLiteral("Trend Day") : QStringLiteral("Chop"));
    return tags;
}

} // namespace veltrane

namespace veltrane {

int playbookEdgeSetupOf(int i)
{
    return i < 8 ? 0 : (i < 14 ? 1 : 2);
}

JournalShotTrade playbookEdgeTrade(int i, const QList<QDate>& days)
{
    static constexpr std::array<double, kPlaybookEdgeTrades> kR{1.8, -1.0, 2.2, 0.6, -0.7, 1.4, 0.9, -1.1,
                                                                1.2, 0.5, -0.8, 2.0, 0.3, -0.4, -1.0, 0.5};
    const double r = kR[size_t(i)];
    JournalShotTrade trade;
    trade.symbol = QStringLiteral("ES");
    trade.direction = i % 3 == 0 ? -1 : 1;
    trade.qty = 1;
    trade.entry = 7428.0 + double((5 * i) % 9 - 4) * 6.0 * 0.2;
    trade.exit = trade.entry + trade.direction * r * 6.0;
    trade.mark = trade.entry;
    trade.stop = trade.entry - trade.direction * 6.0;
    trade.target = trade.entry + 2 * trade.direction * 6.0;
    trade.entryMs = utcMs(days.value(i % kPlaybookEdgeDays), 9, (7 * i) % 25 + 31, i);
    trade.exitMs = trade.entryMs + int64_t((11 * i) % 38 + 6) * 60000;
    trade.fee = 1.1;
    return trade;
}

} // namespace veltrane
