// The terminal's live fill road as a process of its own, for the restart tests that kill
// it: the real shell (built without its start-up) with its ticket, orders and positions
// panels, its FIX session to an acceptor on 127.0.0.1, the journal and the live fill book
// under the HOME its parent gives it.
//
//   live <fix folder> <port> [<side>:<limit> ...] [--die-after-fill <n>] [--kill-at <step> <n>]
//        logs on; each ticket (ES, one lot) is submitted through the ticket's own signal,
//        the first once online, each next one after a fill. With --die-after-fill the
//        process kills itself with SIGKILL right after the n-th fill was booked, before
//        the session stores its inbound mark past it. With --hold-journal-after-fill
//        <n> <ms> another connection holds the journal's write lock for <ms> from the
//        n-th fill on, as a busy or slow disk would. With --kill-at <step> <n> it prints
//        "kill <step> <n>" and kills itself with SIGKILL the n-th time this run's booking
//        passes that step: "journal" (the journal committed the fill), "book" (the live
//        fill book saved it) or "mark" (the session's inbound mark moves past it next).
//        Prints "online", "report <ClOrdID> <ExecID> <ExecType>" after the shell handled
//        each execution report (a fill's once its booking has ended, before the session's
//        inbound mark moves past it) and "position <symbol> <qty>" per positions row after a fill.
//   lockout
//        holds the settings writer, engages the daily-loss lockout as a breach does, prints
//        "locked" once it shows and kills itself with SIGKILL: the lockout's day and breach
//        time never reached the settings file.
//   report
//        starts the journal and the shell as a restart does and prints what they hold:
//        "fill <key> <signed qty>" per journal fill, "trips <closed> <open>", "journal 1"
//        when journal.db opened,
//        "live <symbol> <qty>" per live position, "position <symbol> <qty>" per positions
//        row, "order <ClOrdID> <symbol> <side> <status> <qty> <limit>" per broker order of the
//        order registry, "lockout <1|0>" once the stored lockout was restored, then "done".

#include "fix/FillBookingSteps.h"
#include "fix/FixSession.h"
#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "services/FileWriteBehind.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "services/WriteLeftovers.h"
#include "shell/MainShellWindow.h"
#include "shell/OrderRegistry.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellPromptState.h"
#include "zorevav/OrderEntryWindow.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

using namespace veltrane;

namespace {

void say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

std::unique_ptr<MainShellWindow> makeShell()
{
    auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    shell->orderState->inBackgroundProbe = [] { return false; };
    // Nothing modal may hold up the road: an alarm box is logged and closed.
    shell->promptState->runModalBox = [](QWidget* box) { box->deleteLater(); };
    shell->createOrderEntryDock();
    shell->createOrdersDock();
    shell->createPositionsDock();
    return shell;
}

void sayPositions(MainShellWindow& shell)
{
    const PositionsModel& model = *shell.tradeDockState->positionsWindow->model();
    for (int row = 0; row < model.rowCount(); ++row)
        say(QStringLiteral("position %1 %2").arg(model.row(row).symbol).arg(model.row(row).quantity));
}

int report()
{
    const std::unique_ptr<MainShellWindow> shell = makeShell();
    TradeFilter filter;
    filter.includeOpen = true;
    int open = 0;
    int closed = 0;
    for (const JournalTrade& trade : TradeStore::instance().trades(filter)) {
        ++(trade.closeMs > 0 ? closed : open);
        for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
            for (const JournalFill& fill : *fills)
                say(QStringLiteral("fill %1 %2").arg(fill.importKey).arg(fill.qty));
        }
    }
    say(QStringLiteral("trips %1 %2").arg(closed).arg(open));
    say(QStringLiteral("journal %1").arg(JournalDb::instance().isOpen() ? 1 : 0));
    for (auto it = shell->liveFillBook.cbegin(); it != shell->liveFillBook.cend(); ++it)
        say(QStringLiteral("live %1 %2").arg(it.key()).arg(it->qty));
    sayPositions(*shell);
    for (const OrderRow& row : orderRegistry(shell.get()).rows())
        say(QStringLiteral("order %1 %2 %3 %4 %5 %6")
                .arg(row.orderId, row.symbol, QString::number(row.side), QString::number(row.status),
                     QString::number(row.quantity), QString::number(row.limitPrice)));
    restoreRiskLockout(shell.get());
    say(QStringLiteral("lockout %1").arg(shell->riskLocked ? 1 : 0));
    say(QStringLiteral("done"));
    return 0;
}

int lockout()
{
    const std::unique_ptr<MainShellWindow> shell = makeShell();
    waitForSettingsBehind();
    // The writer never gets to write again: the kill comes first.
    setSettingsWriteHookForTests([] {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    shell->engageRiskLockout(-600.0, 500.0, false);
    // Shown once its mark is on disk.
    waitForFilesBehind();
    QCoreApplication::sendPostedEvents();
    const bool shown = shell->riskLocked && shell->orderState->riskLockoutBadge;
    say(shown ? QStringLiteral("locked") : QStringLiteral("not locked"));
    std::raise(SIGKILL);
    return 1;
}

// Takes the journal's write lock on a connection of another thread and gives it back
// after `ms`; returns once the lock is held.
void holdJournalLock(const QString& path, int ms)
{
    std::promise<void> held;
    std::future<void> heldNow = held.get_future();
    std::thread([path, ms, held = std::move(held)]() mutable {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journal-hold"));
            db.setDatabaseName(path);
            if (db.open())
                QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
            held.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            QSqlQuery(db).exec(QStringLiteral("COMMIT"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("journal-hold"));
    }).detach();
    heldNow.wait();
}

constexpr std::pair<FillBookingStep, const char*> kStepNames[] = {
    {FillBookingStep::JournalCommitted, "journal"},
    {FillBookingStep::LiveBookSaved, "book"},
    {FillBookingStep::InboundMarkDue, "mark"},
};

// Kills this process the n-th time the booking passes the step of that name.
void killAtStep(const QString& name, int n)
{
    for (const auto& [step, stepName] : kStepNames) {
        if (name != QLatin1String(stepName))
            continue;
        setFillBookingObserver([target = step, line = QStringLiteral("kill %1 %2").arg(name).arg(n), n,
                                passed = 0](FillBookingStep reached) mutable {
            if (reached != target || ++passed != n)
                return;
            say(line);
            std::raise(SIGKILL);
        });
        return;
    }
    std::fprintf(stderr, "no booking step called %s\n", name.toUtf8().constData());
    std::exit(2);
}

int live(const QStringList& args)
{
    const QString folder = args.value(2);
    QDir().mkpath(folder);
    QStringList tickets;
    int dieAfterFill = 0;
    int holdAfterFill = 0;
    int holdMs = 0;
    for (int i = 4; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--die-after-fill")) {
            dieAfterFill = args.value(++i).toInt();
        } else if (args.at(i) == QLatin1String("--kill-at")) {
            const QString step = args.value(++i);
            killAtStep(step, args.value(++i).toInt());
        } else if (args.at(i) == QLatin1String("--hold-journal-after-fill")) {
            holdAfterFill = args.value(++i).toInt();
            holdMs = args.value(++i).toInt();
        } else {
            tickets.append(args.at(i));
        }
    }

    const std::unique_ptr<MainShellWindow> shell = makeShell();
    shell->orderState->clOrdNumberFile = folder + QStringLiteral("/clordid_seq.dat");
    const auto submitNext = [&shell, &tickets] {
        if (tickets.isEmpty())
            return;
        const QStringList ticket = tickets.takeFirst().split(QLatin1Char(':'));
        emit shell->tradeDockState->orderEntryWindow->orderSubmitted(QStringLiteral("ES"), ticket.value(0), 1,
                                                     ticket.value(1).toDouble(), 0, QStringLiteral("LIMIT"),
                                                     QStringLiteral("DAY"), 0, 0);
    };

    FixSessionConfig config;
    config.port = args.value(3).toUShort();
    config.sequenceFile = folder + QStringLiteral("/broker_seq.dat");
    shell->setupFixSession(config, false);
    FixSession* session = shell->fixSession;
    QObject::connect(session, &FixSession::stateChanged, session, [&submitNext](FixSession::State state) {
        if (state != FixSession::Online)
            return;
        say(QStringLiteral("online"));
        submitNext();
    });
    const auto sayReport = [](const QByteArray& clOrdId, const QByteArray& execId, char execType) {
        say(QStringLiteral("report %1 %2 %3").arg(QString::fromUtf8(clOrdId), QString::fromUtf8(execId)).arg(QLatin1Char(execType)));
    };
    // After the shell's own handler; a fill once its booking has ended, before the
    // session's inbound mark moves past it: what is said here has been booked.
    QHash<QByteArray, char> fillTypes;
    QObject::connect(session, &FixSession::executionReport, session,
                     [&](const QByteArray& clOrdId, const QByteArray&, char execType, char, double, double, double,
                         double lastQty, bool, double, const FixExecutionFacts& facts) {
                         if (execType == 'F' && lastQty > 0)
                             fillTypes.insert(facts.execId, execType);
                         else
                             sayReport(clOrdId, facts.execId, execType);
                     });
    int fills = 0;
    QObject::connect(session, &FixSession::fillSettled, session,
                     [&](const QByteArray& clOrdId, const QByteArray& execId) {
                         if (!fillTypes.contains(execId))
                             return;
                         sayReport(clOrdId, execId, fillTypes.take(execId));
                         sayPositions(*shell);
                         if (++fills == dieAfterFill)
                             std::raise(SIGKILL);
                         if (fills == holdAfterFill)
                             holdJournalLock(JournalDb::instance().path(), holdMs);
                         submitNext();
                     });
    session->connectToBroker();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    initLogging();
    // The terminal holds its files under its instance lock: what a killed run left is swept.
    holdTerminalFiles();
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);
    int code = 2;
    if (mode == QLatin1String("live") && args.size() >= 4)
        code = live(args);
    else if (mode == QLatin1String("report"))
        code = report();
    else if (mode == QLatin1String("lockout"))
        code = lockout();
    else
        std::fputs("usage: live <fix folder> <port> [<side>:<limit> ...] [--die-after-fill <n>] [--hold-journal-after-fill <n> <ms>] [--kill-at <step> <n>] | lockout | report\n", stderr);
    shutdownLogging();
    return code;
}
