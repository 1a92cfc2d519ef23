#include "selftest/PacketShotMode.h"

#include "alerts/AlertsModel.h"
#include "engine/EngineHandle.h"
#include "journal/JournalDb.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "panels/briefings/MorningPacketWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessFixtures.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"
#include "ui/Fnv1a64.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace veltrane {

QString suffixedShotPath(const QString& path, const QString& suffix)
{
    if (path.endsWith(QLatin1String(".png")))
        return path.left(path.size() - 4) + suffix + QLatin1String(".png");
    return path + suffix;
}

QString shotReportPath(const QString& path)
{
    const QString stem = path.endsWith(QLatin1String(".png")) ? path.left(path.size() - 4) : path;
    return stem + QLatin1String(".txt");
}

namespace {

constexpr QSize kPacketSize(1280, 760);
constexpr int kPacketSettlePasses = 12;
constexpr int kStalePasses = 6;
// The fetcher tries a refused connection three more times, about 4 s in all, before it
// reports the failure; the fixture's answer must come after that report, never before it.
constexpr int kHeaderWaitMs = 8000;
constexpr double kFee = 1.1;
constexpr int64_t kDaySeconds = 86'400;

void pump(int passes)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
}

bool saveGrab(QWidget& widget, const QString& path)
{
    return !path.isEmpty() && widget.grab().toImage().convertToFormat(QImage::Format_ARGB32).save(path);
}

const PacketOvernightRow* recapRow(const MorningPacketWindow& window, const char* symbol)
{
    for (const PacketOvernightRow& row : window.overnight) {
        if (row.symbol == QLatin1String(symbol))
            return &row;
    }
    return nullptr;
}

// The three weekdays before today, newest first.
QList<QDate> lastWeekdays(const QDate& today)
{
    QList<QDate> days;
    for (QDate day = today.addDays(-1); days.size() < 3; day = day.addDays(-1)) {
        if (day.dayOfWeek() <= 5)
            days.append(day);
    }
    return days;
}

void recordJournalFixture(TradeStore& store, int64_t nowMs)
{
    const QString es = QStringLiteral("ES");
    const QString paper = QStringLiteral("PAPER");
    const auto fill = [&store, &paper](const QString& symbol, bool buy, int32_t qty, double price, int64_t atMs) {
        store.recordFill(symbol, buy ? QStringLiteral("BUY") : QStringLiteral("SELL"), qty, price, kFee, QString(),
                         0.0, paper, atMs, QString(), QString(), 0, QString());
        // A closed trip is in the journal's book once it is stored.
        store.flushWrites();
    };
    const double rMultiples[] = {1.0, -1.0, 0.5, -0.8, 2.0, -1.2, -0.6, 1.4, 0.9};
    const QList<QDate> days = lastWeekdays(QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date());
    for (int i = 0; i < 9; ++i) {
        const double entry = 5980.0 + 3.0 * i;
        const double direction = i % 2 == 0 ? 1.0 : -1.0;
        const double r = rMultiples[i];
        const int64_t entryMs =
            QDateTime(days[i / 3], QTime(10 + 2 * (i % 3), 15), Qt::UTC).toMSecsSinceEpoch();
        store.setPlannedStopTarget(es, entry - direction * 6.0, entry + direction * 12.0, paper, QString());
        fill(es, direction > 0, 1, entry, entryMs);
        store.markPrice(es, entry + direction * std::max(r, 0.3) * 6.0, paper);
        fill(es, direction < 0, 1, entry + direction * r * 6.0, entryMs + 45 * 60'000);
    }
    store.setPlannedStopTarget(es, 5998.0, 6022.0, paper, QString());
    fill(es, true, 2, 6004.0, nowMs);
    store.markPrice(es, 6010.0, paper);
    const QString gc = QStringLiteral("GC");
    store.setPlannedStopTarget(gc, 3290.0, 3320.0, paper, QString());
    fill(gc, true, 1, 3301.0, nowMs);
    store.markPrice(gc, 3305.5, paper);
}

void ingestBarFixture(const EngineHandle& engine, int64_t nowMs)
{
    const int64_t d0 = nowMs / 1000 / kDaySeconds * kDaySeconds;
    const struct {
        const char* symbol;
        double bases[3];
        double steps[3];
    } series[] = {
        {"ES", {5968.0, 5990.0, 6002.0}, {0.6, 0.5, 0.35}},
        {"NQ", {21880.0, 21950.0, 22010.0}, {1.8, 1.4, 0.9}},
    };
    for (const auto& s : series) {
        std::vector<EngineBar> bars;
        barSeriesFixture(bars, d0 - 2 * kDaySeconds, 40, s.bases[0], s.steps[0]);
        barSeriesFixture(bars, d0 - kDaySeconds, 40, s.bases[1], s.steps[1]);
        barSeriesFixture(bars, d0, 25, s.bases[2], s.steps[2]);
        engine.ingestBars(fnv1a64(QString::fromLatin1(s.symbol)), bars);
    }
    // A flat previous close and one live bar: a quote's baseline, not a session.
    const int64_t nowSeconds = nowMs / 1000;
    const std::vector<EngineBar> rty{
        EngineBar{nowSeconds - kDaySeconds, 2145.0, 2145.0, 2145.0, 2145.0, 0.0, 0.0, 0.0},
        EngineBar{nowSeconds, 2147.0, 2151.0, 2143.5, 2149.25, 350000.0, 0.0, 0.0},
    };
    engine.ingestBars(fnv1a64(QStringLiteral("RTY")), rty);
}

void placeRestingOrders(PaperZorevavEngine& paper)
{
    paper.placeOrder(QStringLiteral("ES"), true, 1, 5985.0, false, 0, 0, 0.25, 0);
    paper.placeOrder(QStringLiteral("ES"), false, 1, 6045.0, false, 0, 0, 0.25, 0);
    paper.placeOrder(QStringLiteral("GC"), true, 1, 3280.0, false, 0, 0, 0.1, 0);
}

void addAlertFixture(AlertsModel& alerts)
{
    const struct {
        const char* id;
        const char* symbol;
        int op;
        double price;
        bool fired;
    } entries[] = {
        {"fix-1", "ES", AlertEntry::Above, 6050.0, false},
        {"fix-2", "NQ", AlertEntry::Below, 21800.0, false},
        {"fix-3", "ES", AlertEntry::Above, 7000.0, true},
    };
    for (const auto& e : entries) {
        AlertEntry entry;
        entry.id = QString::fromLatin1(e.id);
        entry.symbol = QString::fromLatin1(e.symbol);
        entry.op = e.op;
        entry.threshold = e.price;
        entry.armed = true;
        entry.fired = e.fired;
        entry.created = QDateTime::currentDateTimeUtc();
        alerts.addAlert(entry);
    }
}

QByteArray calendarFixture(int64_t nowMs)
{
    const QDate today = QDate::currentDate();
    const QJsonArray events{
        econEventsFixture(today, "Consumer Price Index (CPI)", "high"),
        econEventsFixture(today, "ISM Manufacturing PMI", "med"),
        econEventsFixture(today.addDays(1), "Producer Price Index (PPI)", "high"),
        econEventsFixture(today.addDays(6), "Retail Sales", "high"),
        econEventsFixture(today.addDays(8), "FOMC Statement", "high"),
    };
    return QJsonDocument(QJsonObject{{QStringLiteral("events"), events}, {QStringLiteral("as_of_ms"), double(nowMs)}})
        .toJson(QJsonDocument::Compact);
}

void storeLevelFixture(int64_t nowMs)
{
    LevelsStore& store = LevelsStore::instance();
    const struct {
        int64_t id;
        double price;
    } levels[] = {{90001, 6000.0}, {90002, 5950.0}, {90003, 6100.0}};
    for (const auto& l : levels) {
        LevelObject level;
        level.id = l.id;
        level.symbol = QStringLiteral("ES");
        level.price1 = l.price;
        level.created_ms = nowMs - 48 * 3'600'000LL;
        store.upsert(level);
    }
    const int64_t overnightMs = nowMs / 86'400'000 * 86'400'000 + 3 * 3'600'000LL;
    LevelTouchRow held;
    held.tsMs = overnightMs;
    held.kind = int32_t(LevelTouchKind::Respected);
    held.price = 6001.0;
    held.reactionTicks = 14.0;
    store.recordTouch(90001, QStringLiteral("ES"), held);
    LevelTouchRow broke;
    broke.tsMs = overnightMs;
    broke.kind = int32_t(LevelTouchKind::Broken);
    broke.price = 5949.0;
    store.recordTouch(90002, QStringLiteral("ES"), broke);
}

int finish(CheckReporter& report, const QStringList& lines, const QString& path, std::FILE* out)
{
    std::fprintf(out, "packetshot: %d failure(s)\n", report.failures());
    std::fflush(out);
    QStringList all = lines;
    all.append(QStringLiteral("packetshot: %1 failure(s)").arg(report.failures()));
    QFile file(shotReportPath(path));
    if (!path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write(all.join(QLatin1Char('\n')).toUtf8() + '\n');
    return report.failures();
}

// The recap rows with bars, the calendar's rows and whether the header calls them live or stale.
void reportPacketContent(const MorningPacketWindow& window, const QString& path, std::FILE* out)
{
    const auto recap = std::count_if(window.overnight.begin(), window.overnight.end(),
                                     [](const PacketOvernightRow& row) { return row.hasBars; });
    reportShotContent(path, {{QStringLiteral("state"), window.headerNote().isEmpty() ? QStringLiteral("live") : QStringLiteral("stale")},
                             {QStringLiteral("recap"), QString::number(recap)},
                             {QStringLiteral("calendar"), QString::number(window.calendar.size())}}, out);
}

} // namespace

int runPacketShot(QApplication* app, const QString& path, std::FILE* out)
{
    // Every fetch of the panel fails at once.
    qputenv("VELTRANE_BACKEND_URL", "http://127.0.0.1:9");
    qputenv("VELTRANE_CAPTURE", "1");
    const TemporarySettingsSandbox settings;
    if (!settings.isActive()) {
        std::fprintf(out, "packetshot: no scratch dir\n");
        std::fflush(out);
        return 1;
    }
    QStringList lines;
    CheckReporter report(QStringLiteral("packetshot"), out);
    report.keepLinesIn(&lines);
    const QString dataDir = enterHarnessSandbox(app, QStringLiteral("packetshot"));
    const QString journal = journalDbPath();
    if (dataDir.isEmpty() || !isInsideHarnessSandbox(journal)) {
        report.check(false, QStringLiteral("journal not sandboxed (%1)").arg(journal));
        return finish(report, lines, path, out);
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(journal + QLatin1String(suffix));
    applyApplicationStyle(app);

    {
        MorningPacketWindow empty(nullptr, nullptr, nullptr);
        empty.resize(kPacketSize);
        empty.show();
        pump(kPacketSettlePasses);
        report.check(!empty.calendarLoaded, QStringLiteral("empty: no calendar payload"));
        report.check(std::none_of(empty.overnight.begin(), empty.overnight.end(),
                                  [](const PacketOvernightRow& r) { return r.hasBars; }),
                     QStringLiteral("empty: no recap bars"));
        report.check(std::isnan(empty.ydayNet), QStringLiteral("empty: yday P&L NaN-honest"));
        report.check(saveGrab(empty, suffixedShotPath(path, QStringLiteral("_empty"))),
                     QStringLiteral("empty: render saved"));
        empty.hide();
    }

    const int64_t nowMs = QDateTime::currentMSecsSinceEpoch();
    EngineHandle engine;
    recordJournalFixture(TradeStore::instance(), nowMs);
    // The empty history leaves the recap without bars and the calendar without events.
    const bool history = !shotHistoryLeftEmpty();
    if (history)
        ingestBarFixture(engine, nowMs);
    PaperZorevavEngine paper;
    placeRestingOrders(paper);
    AlertsModel alerts;
    addAlertFixture(alerts);
    const QByteArray calendar = history ? calendarFixture(nowMs) : QByteArrayLiteral("{\"events\":[]}");
    storeLevelFixture(nowMs);

    MorningPacketWindow window(&engine, &paper, &alerts);
    window.resize(kPacketSize);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (window.headerNote() == QLatin1String(MorningPacketWindow::kNotFetchedNote) && waited.elapsed() < kHeaderWaitMs) {
        pump(1);
        QThread::msleep(20);
    }
    QMetaObject::invokeMethod(&window, "onCalendarFetched", Q_ARG(QByteArray, calendar));
    QMetaObject::invokeMethod(&window, "onTick");
    pump(kPacketSettlePasses);

    report.check(window.overnight.size() == 6, QStringLiteral("full: 6 followed symbols in the recap"));
    const PacketOvernightRow* es = recapRow(window, "ES");
    report.check(es && es->hasBars && es->priorHigh > es->priorLow && !std::isnan(es->priorClose)
                     && es->onHigh >= es->onLow && !std::isnan(es->onVolumeRatio),
                 QStringLiteral("full: ES recap row complete (PDH/PDL/PDC + O/N + Vx)"));
    report.check(es && nearlyEqual(es->onVolumeRatio, 1.0),
                 QStringLiteral("full: O/N Vx elapsed-matched (symmetric fixture == 1.0x)"));
    const PacketOvernightRow* vix = recapRow(window, "VIX");
    report.check(vix && !vix->hasBars && std::isnan(vix->last), QStringLiteral("full: VIX un-ingested row stays NaN-honest"));
    const PacketOvernightRow* rty = recapRow(window, "RTY");
    report.check(rty && rty->hasBars && nearlyEqual(rty->last, 2149.25) && nearlyEqual(rty->priorClose, 2145.0)
                     && std::isnan(rty->priorHigh) && std::isnan(rty->priorLow),
                 QStringLiteral("full: flat batch-quote baseline never publishes PDH/PDL"));
    report.check(window.calendarLoaded && window.calendarTodayCount == 2 && window.calendarTodayHighCount == 1,
                 QStringLiteral("full: calendar fused (2 today, 1 high)"));
    report.check(window.calendar.size() == 5, QStringLiteral("full: today + upcoming rows present"));
    report.check(window.ydayTrades == 3 && window.ydayNet > 0.0, QStringLiteral("full: yesterday report (3 trades, net positive)"));
    // The journal lists closed trades by close time: yesterday's last trade won and the one
    // before it lost, whatever order the fixture booked them in.
    report.check(window.streak == 1, QStringLiteral("full: current streak = 1W from closed trades (newest close first)"));
    const auto position = [&window](const char* symbol) -> const PacketPositionRow* {
        for (const PacketPositionRow& row : window.positions) {
            if (row.symbol == QLatin1String(symbol))
                return &row;
        }
        return nullptr;
    };
    const PacketPositionRow* esTrip = position("ES");
    const PacketPositionRow* gcTrip = position("GC");
    report.check(window.openCount == 2 && window.positions.size() == 2 && esTrip && esTrip->quantity == 2
                     && esTrip->net > 0.0 && gcTrip && gcTrip->quantity == 1 && gcTrip->net > 0.0,
                 QStringLiteral("full: open ES + GC positions with live unrealized"));
    report.check(window.workingOrderCount == 3 && window.orders.size() == 3
                     && std::count_if(window.orders.begin(), window.orders.end(),
                                      [](const PacketOrderRow& o) { return o.symbol == QLatin1String("GC"); })
                            == 1,
                 QStringLiteral("full: resting book = marquee + open-position (GC) symbols"));
    report.check(window.armedAlertCount == 2 && window.alerts.size() == 2,
                 QStringLiteral("full: fired alert excluded, two armed remain"));
    report.check(window.scoredLevelCount == 3, QStringLiteral("full: 3 scored levels counted (MP-2)"));
    const auto graded = [&window](int32_t outcome) {
        return std::count_if(window.levelRows.begin(), window.levelRows.end(),
                             [outcome](const PacketLevelRow& r) { return r.outcome == outcome; });
    };
    report.check(window.levelRows.size() == 2 && graded(1) == 1 && graded(2) == 1,
                 QStringLiteral("full: overnight levels graded 1 HELD + 1 BROKE (MP-2)"));
    report.check(window.alerts.size() == 2 && !std::isnan(window.alerts[0].distance)
                     && !std::isnan(window.alerts[1].distance) && window.alerts[0].distance <= window.alerts[1].distance,
                 QStringLiteral("full: alerts sorted nearest-to-price first"));
    report.check(window.lastGoodFetchMs() > 0 && window.headerNote().isEmpty() && !window.calendar.empty(),
                 QStringLiteral("full: header freshness LIVE after fixture fetch"));
    report.check(saveGrab(window, path), QStringLiteral("full: render saved"));
    reportPacketContent(window, path, out);

    QMetaObject::invokeMethod(&window, "onCalendarFailed", Q_ARG(QString, QStringLiteral("fixture: feed down")));
    pump(kStalePasses);
    report.check(!window.headerNote().isEmpty() && window.lastGoodFetchMs() > 0 && !window.calendar.empty(),
                 QStringLiteral("stale: failure after success -> STALE (kept last good rows)"));
    report.check(window.calendarLoaded && window.calendarTodayCount == 2,
                 QStringLiteral("stale: last good calendar rows kept"));
    report.check(saveGrab(window, suffixedShotPath(path, QStringLiteral("_stale"))),
                 QStringLiteral("stale: render saved"));
    reportPacketContent(window, suffixedShotPath(path, QStringLiteral("_stale")), out);

    const bool weekday = QDate::currentDate().dayOfWeek() <= 5;
    report.check(MorningPacketWindow::shouldShowToday() == weekday,
                 QStringLiteral("auto-open: pre-mark equals the weekday gate"));
    MorningPacketWindow::markShownToday();
    report.check(!MorningPacketWindow::shouldShowToday(), QStringLiteral("auto-open: dismissed till tomorrow"));
    window.hide();
    return finish(report, lines, path, out);
}

} // namespace veltrane
