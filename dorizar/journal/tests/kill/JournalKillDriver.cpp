// A journal run for the crash tests: it holds closes, replays the recovery file or seeds
// the tags while its parent kills it at a random moment, then reports what the store holds.
// The parent points HOME at a folder of its own; the data land under its test-mode paths.
//
//   hold <n>   closes <n> trips with every write refused; "held <i>" as the store tells of close i
//   burst <n>  closes <n> trips and opens one more on BURST, as the writer takes them;
//              "recorded <n>" once every fill is booked, "flushed <n>" once they are committed
//   loop       books trips on LOOP until it is killed, a few fills a turn of the event loop:
//              trip i buys 1 at 5,000,000 + 10 i ms, buys 1 more 3 ms on, sells 2 at 5 ms;
//              "opened <i>", "updated <i>", "closed <i>" as the store tells of them
//   replay     starts the store, which replays the recovery file
//   seed       opens journal.db, which seeds the default tags
//   delete     closes one trip, deletes it (its undo still armed) and quits as a user does
//   check      starts the store, then "trade <symbol> <close ms>" per stored trade,
//              "open <symbol> <open ms> <signed qty>" per open trip it restored, "tags <n>", "groups <n>", "mark <0|1>", "pending <n>", "file <0|1>"
//   left       what a kill left, read straight from the files without starting the store:
//              "schema <user_version>", "trades <n>", "tags <n>", "mark <0|1>", "file <0|1>"
//   book <n> <images>  stores n closed trades, the first <images> with a capture image each
//   export <path> <n>  exports the book to <path> n times; "exported <i>" after each
//   archive <path>     "archive <1|0>" whether <path> verifies, "closed <n>" its trade count
//   stage <path>       plans and stages a restore of the archive at <path>; "staged <1|0>"
//   apply              opens journal.db, which applies a staged restore
// "ready" marks where the part under test begins, so the parent's kills land inside it.
#include "journal/JournalArchiveExport.h"
#include "journal/JournalDb.h"
#include "journal/JournalRestore.h"
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"
#include "services/Logger.h"

#include "KillDriverProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <QHash>

#include <cstdio>
#include <string>

namespace {

using veltrane::JournalDb;
using veltrane::TradeStore;
using veltrane::TradeStoreTestHooks;

using veltrane::testing_support::say;

void hold(int count)
{
    TradeStore& store = TradeStore::instance();
    TradeStoreTestHooks::setFailCloseWrites(store, true);
    // Said as the store tells of the close: once the recovery file holds it.
    int told = 0;
    QObject::connect(&store, &TradeStore::tradeClosed, [&told] { say("held " + std::to_string(told++)); });
    say("ready");
    for (int i = 0; i < count; ++i) {
        const int64_t openMs = 1'000'000 + int64_t(i) * 10;
        const QString n = QString::number(i);
        store.recordFill(QStringLiteral("KILL"), QStringLiteral("BUY"), 1, 100.0, 0.5, QStringLiteral("in-") + n, 0.0,
                         QStringLiteral("PAPER"), openMs, QString(), QString(), 1, QString());
        store.recordFill(QStringLiteral("KILL"), QStringLiteral("SELL"), 1, 101.0 + i, 0.5, QStringLiteral("out-") + n,
                         0.0, QStringLiteral("PAPER"), openMs + 5, QString(), QString(), 1, QString());
        store.flushWrites();
    }
}

void burst(int count)
{
    TradeStore& store = TradeStore::instance();
    say("ready");
    const auto fill = [&store](const char* side, int64_t ms, double price) {
        store.recordFill(QStringLiteral("BURST"), QString::fromLatin1(side), 1, price, 0.5, QString::number(ms), 0.0,
                         QStringLiteral("PAPER"), ms, QString(), QString(), 1, QString());
    };
    for (int i = 0; i < count; ++i) {
        const int64_t openMs = 3'000'000 + int64_t(i) * 10;
        fill("BUY", openMs, 100.0);
        fill("SELL", openMs + 5, 101.0 + i % 7);
    }
    fill("BUY", 3'000'000 + int64_t(count) * 10, 100.0);
    say("recorded " + std::to_string(count));
    store.flushWrites();
    say("flushed " + std::to_string(count));
}

constexpr int64_t kLoopOpenMs = 5'000'000;
constexpr int kLoopStepsPerTurn = 5;

int recordingLoop(QCoreApplication& app)
{
    TradeStore& store = TradeStore::instance();
    // An open trip is told of under its provisional id, which it may have left by then.
    QHash<qint64, int> tripOfId;
    const auto tell = [&](const char* what, qint64 id) {
        veltrane::JournalTrade trade;
        const int trip = store.tradeById(id, trade) ? int((trade.openMs - kLoopOpenMs) / 10) : tripOfId.value(id, -1);
        say(std::string(what) + ' ' + std::to_string(trip));
    };
    QObject::connect(&store, &TradeStore::tradeOpened, &app, [&](qint64 id) { tell("opened", id); });
    QObject::connect(&store, &TradeStore::tradeUpdated, &app, [&](qint64 id) { tell("updated", id); });
    QObject::connect(&store, &TradeStore::tradeClosed, &app, [&](qint64 id) { tell("closed", id); });
    const auto fill = [&store](const char* side, int qty, int64_t ms) {
        store.recordFill(QStringLiteral("LOOP"), QString::fromLatin1(side), qty, 100.0 + double(ms % 7), 0.5,
                         QString::number(ms), 0.0, QStringLiteral("PAPER"), ms, QString(), QString(), 1, QString());
    };
    int step = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, &app, [&] {
        for (int n = 0; n < kLoopStepsPerTurn; ++n, ++step) {
            const int trip = step / 3;
            const int64_t openMs = kLoopOpenMs + int64_t(trip) * 10;
            if (step % 3 == 0) {
                fill("BUY", 1, openMs);
                tripOfId.insert(store.openTrip(QStringLiteral("PAPER|LOOP"))->trade.id, trip);
            } else if (step % 3 == 1) {
                fill("BUY", 1, openMs + 3);
            } else {
                fill("SELL", 2, openMs + 5);
            }
        }
    });
    say("ready");
    turn.start();
    return QCoreApplication::exec();
}

int deleteThenQuit(QCoreApplication& app)
{
    TradeStore& store = TradeStore::instance();
    store.recordFill(QStringLiteral("GONE"), QStringLiteral("BUY"), 1, 100.0, 0.5, QStringLiteral("gone-in"), 0.0,
                     QStringLiteral("PAPER"), 2'000'000, QString(), QString(), 1, QString());
    store.recordFill(QStringLiteral("GONE"), QStringLiteral("SELL"), 1, 101.0, 0.5, QStringLiteral("gone-out"), 0.0,
                     QStringLiteral("PAPER"), 2'000'005, QString(), QString(), 1, QString());
    // In the book, and so to be deleted, once it is stored.
    store.flushWrites();
    if (store.closedTrades().size() != 1 || !store.deleteTrade(store.closedTrades().first().id))
        return 3;
    say("ready");
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}

void replay()
{
    JournalDb::instance().open();
    say("ready");
    TradeStore::instance();
}

void check()
{
    say("ready");
    TradeStore& store = TradeStore::instance();
    // The replay's shrink of the recovery file landed.
    store.flushWrites();
    JournalDb& db = JournalDb::instance();
    for (const veltrane::JournalTrade& trade : db.loadTrades())
        say("trade " + trade.symbol.toStdString() + ' ' + std::to_string(trade.closeMs));
    for (const TradeStore::OpenTrip& trip : store.openTrips())
        say("open " + trip.trade.symbol.toStdString() + ' ' + std::to_string(trip.trade.openMs) + ' '
            + std::to_string(trip.posQty));
    say("tags " + std::to_string(db.loadTags().size()));
    say("groups " + std::to_string(db.loadTagGroups().size()));
    QSqlQuery mark(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false));
    const bool marked = mark.exec(QStringLiteral("SELECT value FROM journal_meta WHERE key = 'default_tags_seeded'"))
        && mark.next() && mark.value(0).toString() == QLatin1String("1");
    say(std::string("mark ") + (marked ? "1" : "0"));
    say("pending " + std::to_string(store.pendingCloseCount()));
    say(std::string("file ") + (QFile::exists(TradeStore::heldClosesPath()) ? "1" : "0"));
}

// A plain connection of its own: the store's open would migrate, seed and replay.
void left()
{
    say(std::string("file ") + (QFile::exists(TradeStore::heldClosesPath()) ? "1" : "0"));
    const QString path = veltrane::journalDbPath();
    int schema = 0;
    int trades = 0;
    int tags = 0;
    bool marked = false;
    if (QFile::exists(path)) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("left"));
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery query(db);
                const auto count = [&query](const QString& sql) {
                    return query.exec(sql) && query.next() ? query.value(0).toInt() : 0;
                };
                schema = count(QStringLiteral("PRAGMA user_version"));
                trades = count(QStringLiteral("SELECT COUNT(*) FROM trades"));
                tags = count(QStringLiteral("SELECT COUNT(*) FROM tags"));
                marked =
                    count(QStringLiteral("SELECT COUNT(*) FROM journal_meta WHERE key = 'default_tags_seeded'")) > 0;
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("left"));
    }
    say("schema " + std::to_string(schema));
    say("trades " + std::to_string(trades));
    say("tags " + std::to_string(tags));
    say(std::string("mark ") + (marked ? "1" : "0"));
}

veltrane::JournalFill bookFill(int64_t ms, double price, int32_t qty)
{
    veltrane::JournalFill fill;
    fill.unixMs = ms;
    fill.price = price;
    fill.qty = qty;
    return fill;
}

void book(int trades, int images)
{
    JournalDb& db = JournalDb::instance();
    db.open();
    const QString folder = TradeStore::blackboxDir();
    QDir().mkpath(folder);
    for (int i = 0; i < trades; ++i) {
        veltrane::JournalTrade t;
        t.account = QStringLiteral("PAPER");
        t.symbol = QStringLiteral("BOOK");
        t.direction = 1;
        t.openMs = 2'000'000 + int64_t(i) * 10;
        t.closeMs = t.openMs + 5;
        t.entryFills = {bookFill(t.openMs, 100.0, 1)};
        t.exitFills = {bookFill(t.closeMs, 101.0, -1)};
        t.qtyMax = 1;
        if (i < images) {
            const QString image = folder + QStringLiteral("/book_%1.png").arg(i);
            QFile file(image);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(20000, char('a' + i % 26)));
            t.screenshots = {image};
        }
        db.insertTrade(t);
    }
}

void exportRepeatedly(const QString& path, int count)
{
    JournalDb::instance().open();
    TradeStore::instance();
    say("ready");
    for (int i = 0; i < count; ++i) {
        const veltrane::JournalArchiveReport report = veltrane::exportJournalArchive(path);
        say(report.ok ? "exported " + std::to_string(i) : "failed " + report.error.toStdString());
    }
}

void archive(const QString& path)
{
    const veltrane::JournalArchiveReport report = veltrane::verifyJournalArchive(path);
    say(std::string("archive ") + (report.ok ? "1" : "0"));
    say("closed " + std::to_string(report.manifest.closedTrades));
}

void stage(const QString& path)
{
    JournalDb::instance().open();
    TradeStore::instance();
    const veltrane::JournalArchiveReport report = veltrane::stageJournalRestore(veltrane::previewJournalRestore(path));
    say(std::string("staged ") + (report.ok ? "1" : "0"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    veltrane::testing_support::prepareKillDriverProcess();
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);

    if (mode == QLatin1String("hold")) {
        hold(args.value(2).toInt());
    } else if (mode == QLatin1String("burst")) {
        burst(args.value(2).toInt());
    } else if (mode == QLatin1String("loop")) {
        return recordingLoop(app);
    } else if (mode == QLatin1String("replay")) {
        replay();
    } else if (mode == QLatin1String("delete")) {
        if (const int rc = deleteThenQuit(app); rc != 0)
            return rc;
    } else if (mode == QLatin1String("seed")) {
        say("ready");
        JournalDb::instance().open();
    } else if (mode == QLatin1String("check")) {
        check();
    } else if (mode == QLatin1String("book")) {
        say("ready");
        book(args.value(2).toInt(), args.value(3).toInt());
    } else if (mode == QLatin1String("export")) {
        exportRepeatedly(args.value(2), args.value(3).toInt());
    } else if (mode == QLatin1String("archive")) {
        say("ready");
        archive(args.value(2));
    } else if (mode == QLatin1String("stage")) {
        say("ready");
        stage(args.value(2));
    } else if (mode == QLatin1String("apply")) {
        say("ready");
        JournalDb::instance().open();
    } else if (mode == QLatin1String("left")) {
        say("ready");
        left();
    } else {
        return 2;
    }
    say("done");
    veltrane::shutdownLogging();
    return 0;
}
