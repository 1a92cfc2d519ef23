// The duza object: construction from its settings, arming, the restart reconciliation with
// the paper book, the clock, the order flow on a real paper engine, the session levels,
// its state file and its record export.
#include "paper/AutoDuza.h"

#include "marketdata/DepthBook.h"
#include "marketdata/TradeTick.h"
#include "paper/PaperZorevavEngine.h"
#include "services/FileWriteBehind.h"
#include "services/SettingsBehind.h"
#include "services/WriteLeftovers.h"
#include "ui/Translate.h"

#include "AutoDuzaTestSupport.h"
#include "GuiThreadWorkRecorder.h"
#include "IsolatedHomeFixture.h"
#include "PaperTestSupport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QMutex>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veltrane {

// Drives a duza against a real paper engine in an isolated home folder, with the clock, published
// levels and range answers set by hand. The fixture wires the duza's callbacks and signals to its
// own fields, so a step is judged by the lines, spoken words and closed trades it left. Prices
// enter by two doors: print() tells the duza, which may rest orders, and trade() tells the engine,
// which may fill them. Fills, closes and files land late, through queued events and writers, so
// checks on them follow settle() or a flush. The peer opens the private members some checks need.
struct AutoDuzaTestPeer {
    // Hands out the live model, not a copy: a test can put trades or rules in place directly, with
    // no signal, log line or save going with the change.
    static AutoDuzaModel& model(AutoDuza& duza) { return duza.model; }
    static void setExportPath(AutoDuza& duza, const QString& path) { duza.exportPath = path; }
    static StateFileWriter* stateWriter(AutoDuza& duza) { return duza.stateWriter.get(); }
    // What the export's writer holds lands, and its outcomes are told.
    static void landExport(AutoDuza& duza)
    {
        // Null is allowed and means there is nothing to land.
        if (duza.exportWriter)
            duza.exportWriter->flush();
    }
};

namespace {

using testing_support::paperApp;

const QString kDay = QStringLiteral("2026-09-08");  // a Tuesday

// Eastern daylight time in September: UTC minus four hours.
int64_t edtMs(int day, int hour, int minute, int second = 0)
{
    // The wall time is first read as if it were UTC, then moved four hours later. For example
    // 09:41 on the 8th becomes 13:41 UTC, which is the updatedAt the export test expects. The
    // offset is fixed, so the helper holds only for September days.
    return QDateTime(QDate(2026, 9, day), QTime(hour, minute, second), QTimeZone::utc()).toMSecsSinceEpoch()
           + 4 * 3600 * 1000LL;
}

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, the same as an empty file, so a check
    // that needs the file to exist has to ask for that separately.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A fatal assertion in a helper leaves only the helper: the calling test is marked failed but
    // runs on, with the old file contents or none.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every trade made here enters at 6500 and a point is worth 50 dollars: pts of -13 gives an exit
// at 6487 and -650 dollars. The result reads "target" even for a loss, so win and loss counts
// taken from these trades must come from the points. The entry and exit times stay on the 8th
// whatever the date argument says; only a trade with exitAt set back to 0 counts as open.
DuzaTrade closedTrade(const QString& date, double pts, const QString& session = QStringLiteral("cash"))
{
    DuzaTrade t;
    t.date = date;
    t.session = session;
    t.entryPx = 6500;
    t.exitPx = 6500 + pts;
    t.entryAt = edtMs(8, 10, 0);
    t.exitAt = edtMs(8, 10, 5);
    t.pts = pts;
    t.usd = pts * 50;
    t.result = QStringLiteral("target");
    return t;
}

QJsonObject stateFileWith(const QList<DuzaTrade>& trades, const QJsonArray& sessions = {})
{
    QJsonArray list;
    for (const DuzaTrade& t : trades)
        list.append(t.toJson());
    // Version 2 keeps a list of sessions, each with its own levels and level states, beside one
    // ledger of trades for all of them. A level state points into that ledger by index, so the
    // order of the trades matters.
    return {{QStringLiteral("v"), 2}, {QStringLiteral("sessions"), sessions}, {QStringLiteral("trades"), list}};
}

// The last field of a level is its side: true buys at it, as at this put wall, and false sells, as
// at a call wall. With no level states given, the day comes back with its level but no saved
// counters.
QJsonObject cashDayWithPutWall(const QJsonArray& levelStates = {}, const QString& date = kDay)
{
    return {{QStringLiteral("id"), QStringLiteral("cash")},
            {QStringLiteral("date"), date},
            {QStringLiteral("regime"), QStringLiteral("positive")},
            {QStringLiteral("closed"), false},
            {QStringLiteral("levels"),
             QJsonArray{DuzaLevel{QStringLiteral("put_wall"), QStringLiteral("the put wall"), 6500, true}.toJson()}},
            {QStringLiteral("levelStates"), levelStates}};
}

// Owns one book and one duza at a time and records what the duza says. The clock starts at 09:41
// Eastern on kDay, inside the cash session; a test of another hour moves it before it builds the
// duza.
class AutoDuzaTest : public testing_support::IsolatedHomeFixture {
protected:
    AutoDuzaTest() { paperApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        setDepthClockMs(edtMs(8, 9, 41));
    }

    void TearDown() override
    {
        // The duza goes before the engine it is attached to, and both go before the home folder is
        // taken down, because their last saves still need a place to land.
        duza.reset();
        engine.reset();
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }

    // The shell's paper book at a first start: restored from its state file, so a fill is
    // told only once the book holding it is on disk. Without one it tells a fill at once.
    void freshBook()
    {
        engine.reset();  // its last write lands first
        QFile::remove(PaperZorevavEngine::paperStatePath(QStringLiteral("paper")));
        engine = std::make_unique<PaperZorevavEngine>();
        if (bookOnDisk)
            engine->restoreState(QStringLiteral("paper"));
    }

    // A duza with the published put wall (and whatever else the test adds), attached to a
    // paper book with its state file, its lines recorded.
    AutoDuza& make(bool attach = true)
    {
        // The assignment builds the new duza before it destroys the old one. The new one therefore
        // reads the state file as it stands at that moment, and a reference from an earlier make()
        // is dead afterwards. The old duza is gone before freshBook() replaces the engine it was
        // attached to.
        duza = std::make_unique<AutoDuza>();
        // The source reads published anew at each call, so a test may change the levels or the
        // regime after make() and the next read sees it. The date is blanked on the way out, which
        // leaves the duza to put its own trade date on the day.
        duza->levelsSource = [this](const QString& symbol) {
            ++sourceCalls;
            DaySnapshot s = published;
            s.date.clear();
            EXPECT_EQ(symbol, QStringLiteral("ES"));
            return s;
        };
        duza->rangeRequest = [this](const QString& symbol, const QString& date) { rangeAsks.append(symbol + u' ' + date); };
        // The shell's gates with nothing to refuse; a test of the gates sets its own.
        duza->entryGate = [](const QString&, bool, int) { return true; };
        // These connections come after construction, so lines said by the constructor are not in
        // lines. They come before the attach, so what the restart reconciliation says is.
        QObject::connect(duza.get(), &AutoDuza::logLine, [this](const QString& line) { lines.append(line); });
        QObject::connect(duza.get(), &AutoDuza::speak, [this](const QString& line) { spoken.append(line); });
        QObject::connect(duza.get(), &AutoDuza::tradeClosed, [this](const DuzaTrade& t) { closed.append(t); });
        if (attach) {
            freshBook();
            duza->attachPaperEngine(engine.get());
        }
        return *duza;
    }

    // Armed at 09:41 with the put wall: the cash session opens on the first tick.
    AutoDuza& armedWithPutWall()
    {
        // Both fields are replaced, so levels a test published earlier do not survive this call.
        // The clock must already stand in the cash session, or the tick opens no cash day.
        published.regime = QStringLiteral("positive");
        published.levels = {{QStringLiteral("put_wall"), QStringLiteral("the put wall"), 6500, true}};
        make();
        duza->setArmed(true);
        duza->onClockTick();
        return *duza;
    }

    // Short one ES from the call wall, at 15:55 with a fresh last price so that the session
    // end's flatten fills at once; the flatten waits for the next clock tick.
    void shortFromTheCallWallAtTheSessionEnd()
    {
        published.regime = QStringLiteral("positive");
        published.levels = {{QStringLiteral("call_wall"), QStringLiteral("the call wall"), 6540, false}};
        make();
        duza->setArmed(true);
        duza->onClockTick();
        // At 6520 the price is away from the wall, so the sell rests one point in front of it:
        // 6540 gives 6539. The trade at 6539 then fills it.
        print("ES", 6520);
        trade(6539);
        // This stops only the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE; without the
        // wrapper they would run on with no open short.
        ASSERT_EQ(duza->tradingModel().openTradeIndex(), 0) << "short from the call wall";
        setDepthClockMs(edtMs(8, 15, 55));
        // 15:55 is the minute the cash session ends. The price of 6535 touches neither the stop
        // nor the target, so the short is still open when the flatten comes.
        trade(6535);
    }

    void print(const char* symbol, double price)
    {
        // Reaches the duza only. The engine learns no last price from it, so a print can cause an
        // order to be placed but cannot fill one.
        duza->onPrint(TradeTick{QString::fromLatin1(symbol), price, 1, true, 0}, price);
    }

    // What the event loop does after a change: the duza's queued steps run, the book's saves
    // land and the fills they hold are told, then the duza's own saves land and the closes
    // they hold are told.
    void settle()
    {
        QCoreApplication::processEvents();
        engine->flushState();
        QCoreApplication::processEvents();
        if (duza)
            duza->flushState();
    }

    void trade(double price)
    {
        // Reaches the engine only: it sets the last price and fills what the price crosses. The
        // duza hears of a fill through the settling that follows, not from the price itself. A
        // test that must look between the fill and the save calls onLiveTrade itself.
        engine->onLiveTrade(QStringLiteral("ES"), price);
        settle();
    }

    // The terminal's book tells a fill once the book holding it is on disk; a book without
    // a state file tells it inside the call that filled it. A road runs on each, from a
    // first start of both.
    void onEachBook(const std::function<void()>& road)
    {
        for (const bool onDisk : {true, false}) {
            SCOPED_TRACE(onDisk ? "a book with its state file" : "a book that tells at once");
            duza.reset();  // its last state lands before the file goes
            QFile::remove(AutoDuza::statePath());
            bookOnDisk = onDisk;
            // Both passes share these recorders. Lines left from the first pass would satisfy
            // said() in the second even if the second said nothing. They are emptied after the old
            // duza is gone, so its parting words are dropped too.
            lines.clear();
            spoken.clear();
            closed.clear();
            setDepthClockMs(edtMs(8, 9, 41));
            road();
        }
    }

    // Needs the whole line, figures and punctuation included; loggedStart() is for lines whose
    // tail depends on a path or a result.
    bool said(const QString& line) const { return lines.contains(line); }
    bool loggedStart(const QString& start) const
    {
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.startsWith(start); });
    }

    bool bookOnDisk = true;
    // Declared before the duza, so it is destroyed after it should a test end without TearDown's
    // explicit resets.
    std::unique_ptr<PaperZorevavEngine> engine;
    std::unique_ptr<AutoDuza> duza;
    DaySnapshot published;
    int sourceCalls = 0;
    QStringList rangeAsks;
    QStringList lines;
    QStringList spoken;
    QList<DuzaTrade> closed;
};

// -- construction and arming --

TEST(AutoDuzaLeashTest, NarrowsTheRulesToTheNamedSessionsAndLegs)
{
    // The expected armUntil values are minutes after Eastern midnight: 955 is 15:55. A session the
    // text leaves out gets its own start as its cut-off, so it can open no entry: asia 1080
    // (18:00), london 180 (03:00), cash 570 (09:30). Its legs are left as they were. Blank text
    // restricts nothing.
    const AutoDuzaRules rules;
    const struct {
        const char* text;
        int asiaArmUntil;
        int londonLegs;
        int londonArmUntil;
        int cashArmUntil;
    } cases[] = {{"  ", 1440, 2, 475, 955},
                 {"cash", 1080, 2, 180, 955},
                 {"cash, london.asia_range", 1080, 1, 475, 955},
                 {"LONDON.no_such_leg", 1080, 2, 180, 570}};
    for (const auto& c : cases) {
        const AutoDuzaRules leashed = applySessionLeash(rules, QString::fromLatin1(c.text));
        EXPECT_EQ(leashed.sessions.at(0).armUntil, c.asiaArmUntil) << c.text;
        EXPECT_EQ(leashed.sessions.at(0).legs.size(), 2) << c.text;
        EXPECT_EQ(leashed.sessions.at(1).legs.size(), c.londonLegs) << c.text;
        EXPECT_EQ(leashed.sessions.at(1).armUntil, c.londonArmUntil) << c.text;
        EXPECT_EQ(leashed.sessions.at(2).armUntil, c.cashArmUntil) << c.text;
        EXPECT_EQ(leashed.sessions.at(2).legs.size(), 5) << c.text;
    }
}

TEST_F(AutoDuzaTest, ConstructionReadsTheRulesTheLeashTheExportPathAndTheArmedFlag)
{
    testing_support::TestSettings settings;
    // A tick of 99 is out of range and falls back to 0.25 alone; the valid quantity and cost in
    // the same text still count. Text that is not JSON at all loses every field, as the end of the
    // test shows.
    settings.setValue(QStringLiteral("autodesk/rules"), QStringLiteral(R"({"qty":3,"costPts":0.5,"tick":99})"));
    settings.setValue(QStringLiteral("autodesk/export_path"), QStringLiteral("  /tmp/x.json "));
    // Nothing waits for this queued write, so the constructor must see the armed flag even if it
    // has not reached the settings store yet.
    writeSettingBehind(QStringLiteral("autodesk/armed"), true);
    const testing_support::ScopedEnv leash("VELTRANE_AUTODESK_SESSIONS", "cash");
    AutoDuza& d = make(false);
    EXPECT_EQ(d.rules().qty, 3);
    EXPECT_EQ(d.rules().costPts, 0.5);
    EXPECT_EQ(d.rules().sessions.at(1).armUntil, 180) << "london leashed";
    EXPECT_EQ(d.tradingModel().days.size(), 3);
    EXPECT_EQ(d.exportFile(), QStringLiteral("/tmp/x.json"));
    EXPECT_TRUE(d.isArmed());
    EXPECT_EQ(d.storedTradeCount(), 0) << "no state file";
    EXPECT_FALSE(QFileInfo::exists(AutoDuza::statePath())) << "construction writes nothing";
    // Said before anyone listens, so the log keeps them.
    EXPECT_TRUE(logged("autodesk: autodesk/rules had a field out of range; the researched defaults stand for that field."));
    EXPECT_TRUE(logged("autodesk: VELTRANE_AUTODESK_SESSIONS=cash — trading only: cash (wall, overnight, flip, ib, yd)."));
    EXPECT_EQ(d.rules().tick, 0.25);

    // From here on d refers to a duza that make() has replaced, so the check reads the returned
    // one instead.
    settings.setValue(QStringLiteral("autodesk/rules"), QStringLiteral("not json"));
    EXPECT_EQ(make(false).rules().qty, 1) << "unreadable rules give the researched defaults";
}

TEST_F(AutoDuzaTest, ConstructionRemovesWhatKilledWritesLeftBesideTheState)
{
    holdTerminalFiles();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(AutoDuza::statePath()).absolutePath()));
    // The six-letter ending has the form Qt gives the temporary of an unfinished save; it must go.
    // The .bak has another form and must stay, so the clean-up may not take everything that starts
    // with the state file's name.
    for (const char* name : {".QxZrWk", ".bak"}) {
        QFile file(AutoDuza::statePath() + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    make(false);
    EXPECT_FALSE(QFileInfo::exists(AutoDuza::statePath() + QStringLiteral(".QxZrWk")));
    EXPECT_TRUE(QFileInfo::exists(AutoDuza::statePath() + QStringLiteral(".bak")));
}

TEST_F(AutoDuzaTest, ArmingTwiceSpeaksOnceAndDisarmingCancelsTheRestingEntries)
{
    AutoDuza& d = make();
    d.setArmed(true);
    d.setArmed(true);
    // The list is compared whole: a second line from the second setArmed(true) would fail here.
    // Asia's end is written as 26:59, counting past midnight from the evening it began.
    EXPECT_EQ(lines, QStringList{QStringLiteral(
                         "Duza armed — paper, 1 contract: asia 18:00–26:59, london 03:00–09:25, cash 09:30–15:55.")});
    EXPECT_EQ(spoken, QStringList{QStringLiteral("I've got your levels. I'll call the crosses.")});
    // The armed flag goes to the settings through a queue, so the store is read only after the
    // queue has drained.
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("autodesk/armed")).toBool());
    d.flushState();
    EXPECT_TRUE(QFileInfo::exists(AutoDuza::statePath()));

    // The duza was armed with no levels published. The levels source is asked again on the tick,
    // so the wall added now opens the session.
    published.levels = {{QStringLiteral("put_wall"), QStringLiteral("the put wall"), 6500, true}};
    d.onClockTick();
    print("ES", 6520);
    ASSERT_EQ(engine->ordersFor(QStringLiteral("ES")).size(), 1);
    d.setArmed(false);
    EXPECT_TRUE(engine->ordersFor(QStringLiteral("ES")).isEmpty());
    EXPECT_TRUE(said(QStringLiteral("Duza disarmed — resting orders cancelled; an open trade keeps its bracket.")));
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("autodesk/armed")).toBool());
    EXPECT_EQ(d.statusLine(), QStringLiteral("SIM · disarmed"));
}

TEST_F(AutoDuzaTest, DisarmingWithoutAnEngineStillClearsEveryRestingFlag)
{
    AutoDuza& d = armedWithPutWall();
    print("ES", 6520);
    d.attachPaperEngine(nullptr);
    d.setArmed(false);
    // Sessions are indexed in the order asia 0, london 1, cash 2, here and in the other tests. The
    // flags are cleared although no engine is there to cancel with; a flag left set would claim an
    // order the duza no longer follows.
    for (const DuzaLevelState& s : d.tradingModel().days.at(2).levelStates)
        EXPECT_FALSE(s.resting);
    EXPECT_EQ(engine->ordersFor(QStringLiteral("ES")).size(), 1) << "nothing to cancel it with";
}

// The self-test counts a session's level states through the probe; an index outside the
// days is no record.
TEST_F(AutoDuzaTest, TheSessionStateProbeGivesThatDaysRecordAndNoneOutsideTheDays)
{
    AutoDuza& d = armedWithPutWall();
    const QList<AutoDuzaDay>& days = d.tradingModel().days;
    ASSERT_GT(days.size(), 2);
    // Addresses are compared, not contents: the probe must give the model's own record, and null
    // one step outside either end.
    for (int i = 0; i < days.size(); ++i)
        EXPECT_EQ(d.sessionState(i), &days.at(i)) << i;
    EXPECT_FALSE(d.sessionState(2)->levelStates.isEmpty());
    EXPECT_EQ(d.sessionState(-1), nullptr);
    EXPECT_EQ(d.sessionState(int(days.size())), nullptr);
}

TEST_F(AutoDuzaTest, TheRecordIsNotResetWhileATradeIsOpen)
{
    AutoDuza& d = make();
    DuzaTrade open = closedTrade(kDay, 0);
    // An exit time of 0 is what makes the trade open; its points and result play no part in that.
    open.exitAt = 0;
    AutoDuzaTestPeer::model(d).trades = {closedTrade(kDay, 4), open};
    EXPECT_FALSE(d.resetRecord());
    EXPECT_EQ(d.tradingModel().trades.size(), 2);
    EXPECT_TRUE(said(QStringLiteral("The record is not reset while a trade is open.")));

    AutoDuzaTestPeer::model(d).trades.clear();
    // The reset is saved as well: on an empty ledger it clears 0 trades and still leaves a state
    // file behind.
    EXPECT_TRUE(d.resetRecord());
    EXPECT_TRUE(said(QStringLiteral("Record reset: 0 trade(s) cleared; the count starts again from here.")));
    d.flushState();
    EXPECT_TRUE(QFileInfo::exists(AutoDuza::statePath()));
}

// -- restart --

TEST_F(AutoDuzaTest, AnOpenTradeThatCameBackFlatIsRecordedAsZero)
{
    DuzaTrade open = closedTrade(kDay, 0);
    open.levelKey = QStringLiteral("put_wall");
    open.entryPx = 6501;
    open.exitAt = 0;
    open.result.clear();
    // The saved state claims to be in trade 0 while the new book holds no position. The duza
    // cannot know where the trade ended, so it closes it at its own entry, 6501, for 0 points at
    // the current clock. The level keeps its one touch but leaves the trade and waits for a fresh
    // approach before it may enter again.
    const QJsonObject state{{QStringLiteral("key"), QStringLiteral("put_wall")},
                            {QStringLiteral("touches"), 1},
                            {QStringLiteral("inTrade"), true},
                            {QStringLiteral("tradeIdx"), 0}};
    // The file is written before make() because the constructor reads it; the comparison with the
    // book follows at the attach.
    writeFile(AutoDuza::statePath(), compact(stateFileWith({open}, {cashDayWithPutWall({state})})));
    AutoDuza& d = make();
    const DuzaTrade& t = d.tradingModel().trades.first();
    EXPECT_EQ(t.result, QStringLiteral("restart"));
    EXPECT_EQ(t.pts, 0.0);
    EXPECT_EQ(t.exitPx, 6501.0);
    EXPECT_EQ(t.exitAt, edtMs(8, 9, 41));
    EXPECT_TRUE(t.note.endsWith(QStringLiteral("counted as zero.")));
    const DuzaLevelState& wall = d.tradingModel().days.at(2).levelStates.first();
    EXPECT_FALSE(wall.inTrade);
    EXPECT_TRUE(wall.awaitingFresh);
    EXPECT_EQ(wall.touches, 1);
    EXPECT_TRUE(closed.isEmpty()) << "no tradeClosed for it";
    EXPECT_TRUE(said(QStringLiteral("Restart: the open trade came back flat; recorded as zero.")));
    d.flushState();
    EXPECT_TRUE(readAll(AutoDuza::statePath()).contains("\"result\":\"restart\""));
}

TEST_F(AutoDuzaTest, OnlyAnArmedRestartCancelsItsOwnRestingEntriesByTheirIds)
{
    for (const bool armed : {false, true}) {
        SCOPED_TRACE(armed);
        freshBook();
        // Both orders are a buy of 1 at 6501, so side, price and size cannot tell them apart. Only
        // the id saved in the level state marks the first as the duza's.
        const uint64_t own = engine->placeTicketOrder(QStringLiteral("ES"), true, 1, 6501, false, false, 6507, 6488, 0.25);
        const uint64_t user = engine->placeTicketOrder(QStringLiteral("ES"), true, 1, 6501, false, false, 0, 0, 0.25);
        ASSERT_TRUE(own && user);
        const QJsonObject resting{{QStringLiteral("key"), QStringLiteral("put_wall")},
                                  {QStringLiteral("orderId"), double(own)}};
        writeFile(AutoDuza::statePath(), compact(stateFileWith({}, {cashDayWithPutWall({resting})})));
        writeSettingBehind(QStringLiteral("autodesk/armed"), armed);
        lines.clear();
        duza = std::make_unique<AutoDuza>();
        // Connected between construction and attach, because the cancelling and its line happen
        // inside the attach.
        QObject::connect(duza.get(), &AutoDuza::logLine, [this](const QString& line) { lines.append(line); });
        duza->attachPaperEngine(engine.get());
        QList<uint64_t> left;
        for (const PaperOrder& o : engine->ordersFor(QStringLiteral("ES")))
            left.append(o.id);
        EXPECT_EQ(left, armed ? (QList<uint64_t>{user}) : (QList<uint64_t>{own, user}))
            << "the user's order at the same side and price is not the duza's";
        EXPECT_EQ(said(QStringLiteral("Restart: 1 resting order(s) at the duza's entries cancelled before re-arming.")),
                  armed);
    }
}

// -- prints, orders and fills on the paper engine --

TEST_F(AutoDuzaTest, PrintsOfTheRulesSymbolAndItsContractsAreTaken)
{
    const struct {
        const char* symbol;
        bool taken;
    } cases[] = {{"es", true}, {"ESZ5", true}, {"ESH6", true}, {"ESZ25", false}, {"MES", false}, {"NQZ5", false}, {"ESXY", false}};
    for (const auto& c : cases) {
        armedWithPutWall();
        print(c.symbol, 6520);
        EXPECT_EQ(engine->ordersFor(QStringLiteral("ES")).size(), c.taken ? 1 : 0) << c.symbol;
    }
    armedWithPutWall().setArmed(false);
    print("ES", 6520);
    EXPECT_TRUE(engine->ordersFor(QStringLiteral("ES")).isEmpty()) << "disarmed";
}

TEST_F(AutoDuzaTest, AnEntryRestsWithItsBracketFillsAndClosesAtTheTarget)
{
    onEachBook([this] {
        // The plan is worked out from the wall at 6500: the buy rests one point in front at 6501,
        // the target is six points above at 6507 and the stop thirteen below at 6488. Six points
        // at 50 dollars make the 300 in the closing line.
        AutoDuza& d = armedWithPutWall();
        EXPECT_TRUE(said(QStringLiteral("cash session open for 2026-09-08 · positive gamma · the put wall 6500.00.")));
        // Created after the session has opened, so it counts only the changes caused by the print.
        QSignalSpy changes(&d, &AutoDuza::changed);
        print("ES", 6520);
        EXPECT_TRUE(said(QStringLiteral("Resting: buy 1 ES at 6501.00, in front of the put wall · target 6507.00 · stop 6488.00.")));
        EXPECT_GE(changes.size(), 1);
        const QList<PaperOrder> orders = engine->ordersFor(QStringLiteral("ES"));
        ASSERT_EQ(orders.size(), 1);
        EXPECT_EQ(orders.first().kind, QStringLiteral("LMT"));

        // The clock moves before the trade because the fill is stamped with it. 09:45 to the exit
        // at 09:57 gives the "12 min" in the note.
        setDepthClockMs(edtMs(8, 9, 45));
        trade(6501);
        EXPECT_TRUE(said(QStringLiteral("Filled: long 1 ES at 6501.00, the put wall · target 6507.00 · stop 6488.00.")));
        EXPECT_EQ(spoken.last(), QStringLiteral("Target — sixty-five oh-seven. Stop — sixty-four eighty-eight."));
        EXPECT_EQ(d.statusLine(), QStringLiteral("SIM · armed · cash · positive gamma · today +0.00 pts · 0W 0L · in a trade"));

        setDepthClockMs(edtMs(8, 9, 57));
        trade(6507);
        EXPECT_TRUE(said(QStringLiteral("Target at 6507.00: +6.00 pts ($300) · today +6.00 pts, 1W 0L.")));
        ASSERT_EQ(closed.size(), 1);
        EXPECT_EQ(closed.first().result, QStringLiteral("target"));
        EXPECT_TRUE(closed.first().note.endsWith(QStringLiteral("Target at 6507.00: +6.00 pts in 12 min.")));
        EXPECT_EQ(d.statusLine(), QStringLiteral("SIM · armed · cash · positive gamma · today +6.00 pts · 1W 0L"));
        d.flushState();
        EXPECT_TRUE(readAll(AutoDuza::statePath()).contains("\"result\":\"target\""));
    });
}

TEST_F(AutoDuzaTest, AClosedTradeIsToldOnlyOnceTheStateHoldingItIsOnDisk)
{
    AutoDuza& d = armedWithPutWall();
    print("ES", 6520);
    setDepthClockMs(edtMs(8, 9, 45));
    trade(6501);
    ASSERT_EQ(d.tradingModel().openTradeIndex(), 0);
    // The close's save is held for the writer's spacing until the test lets it land.
    StateFileWriter* writer = AutoDuzaTestPeer::stateWriter(d);
    ASSERT_NE(writer, nullptr);
    // Taken before the flush, so the frozen time is no later than the write the flush makes.
    // Measured against it, the spacing never runs out, and the next save stays held until a flush
    // forces it.
    const int64_t frozen = QDeadlineTimer::current(Qt::PreciseTimer).deadline();
    d.flushState();
    writer->setClock([frozen] { return frozen; });
    QByteArray onDiskWhenTold;
    // Reads the file inside the signal itself. Reading it after the test's own flush would not
    // show whether the file was complete at the moment the close was told.
    QObject::connect(&d, &AutoDuza::tradeClosed, [&onDiskWhenTold] { onDiskWhenTold = readAll(AutoDuza::statePath()); });

    setDepthClockMs(edtMs(8, 9, 57));
    // trade() would not do here: its settle() ends by flushing the duza's state, which would land
    // the very save this test holds back. Only the book's side is flushed, so the duza knows of
    // the fill but may not tell it yet.
    engine->onLiveTrade(QStringLiteral("ES"), 6507);
    QCoreApplication::processEvents();
    engine->flushState();
    QCoreApplication::processEvents();
    ASSERT_EQ(d.tradingModel().openTradeIndex(), -1) << "the target filled";
    EXPECT_TRUE(closed.isEmpty()) << "the close was told before its state was on disk";
    EXPECT_FALSE(loggedStart(QStringLiteral("Target at ")));

    d.flushState();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_TRUE(said(QStringLiteral("Target at 6507.00: +6.00 pts ($300) · today +6.00 pts, 1W 0L.")));
    EXPECT_TRUE(onDiskWhenTold.contains("\"result\":\"target\"")) << "told while the file lacked the close";
}

TEST_F(AutoDuzaTest, ARefusedEntryIsALineAndTheNextReadyPrintPlacesItAgain)
{
    AutoDuza& d = armedWithPutWall();
    AutoDuzaTestPeer::model(d).rules.qty = 0;  // the engine refuses a quantity below one
    print("ES", 6520);
    EXPECT_TRUE(said(QStringLiteral("The paper engine refused a buy at 6501.00.")));
    EXPECT_TRUE(engine->ordersFor(QStringLiteral("ES")).isEmpty());
    // The clock has not moved and the price is the same, yet the order is placed. An engine's
    // refusal leaves the level ready, unlike a refusal by the risk gates, which waits for a fresh
    // approach.
    AutoDuzaTestPeer::model(d).rules.qty = 1;
    print("ES", 6520);
    EXPECT_EQ(engine->ordersFor(QStringLiteral("ES")).size(), 1);
}

TEST_F(AutoDuzaTest, TheSessionEndFlattensTheOpenTradeAndClosesItAtItsOwnFill)
{
    onEachBook([this] {
        ASSERT_NO_FATAL_FAILURE(shortFromTheCallWallAtTheSessionEnd());
        // The trade at 15:55 only refreshes the last price; it is the clock tick that ends the
        // session and sends the flatten.
        duza->onClockTick();
        settle();
        EXPECT_TRUE(said(QStringLiteral("15:55 — the cash session is done: resting orders cancelled, the open trade flattened.")));
        EXPECT_EQ(engine->positionFor(QStringLiteral("ES")).qty, 0);
        ASSERT_EQ(closed.size(), 1);
        EXPECT_EQ(closed.first().result, QStringLiteral("flat"));
        // The closing buy pays half a 0.25 tick over the last price: 6535 plus 0.125. The log line
        // rounds this to 6535.13. A closing sell gets half a tick less, as in the test with the
        // user's own contracts.
        EXPECT_EQ(closed.first().exitPx, 6535.125) << "the flatten's own fill price";
        EXPECT_EQ(duza->tradingModel().openTradeIndex(), -1);
        EXPECT_TRUE(loggedStart(QStringLiteral("Flat at 6535.13: ")));
        duza->flushState();
        EXPECT_TRUE(readAll(AutoDuza::statePath()).contains("\"result\":\"flat\""));
    });
}

// What a kill restores is the last document the book landed: every document the session
// end's flatten lands holds the short with its stop and target, or no short at all.
TEST_F(AutoDuzaTest, EveryDocumentTheFlattenLandsKeepsThePositionProtected)
{
    ASSERT_NO_FATAL_FAILURE(shortFromTheCallWallAtTheSessionEnd());
    ASSERT_EQ(engine->ordersFor(QStringLiteral("ES")).size(), 2) << "its stop and target rest";

    // Every document the flatten hands the writer, as it lands.
    QMutex landedLock;
    QList<QByteArray> landed;
    // Lands whatever is still pending from opening the short, so that the list collects only
    // documents written from the flatten on.
    engine->flushState();
    // Replaces the engine's commit step but still ends in the real write, so the save succeeds as
    // usual and the flatten can go on to its next stage. The lock is there because the commit may
    // run off this thread; its scope closes before the disk write.
    engine->setStateCommit([&](const QString& path, const QByteArray& document, StateFileWriter::Stage* stage) {
        {
            const QMutexLocker hold(&landedLock);
            landed.append(document);
        }
        return StateFileWriter::writeNow("paper", path, document, stage);
    });
    duza->onClockTick();
    settle();
    EXPECT_EQ(engine->positionFor(QStringLiteral("ES")).qty, 0);
    const QMutexLocker hold(&landedLock);
    ASSERT_FALSE(landed.isEmpty());
    for (const QByteArray& document : std::as_const(landed)) {
        // Each document is loaded into a new engine, which is what a restart after a kill at that
        // moment would hold.
        PaperZorevavEngine saved;
        QString reason;
        ASSERT_TRUE(saved.stateFromJson(document, reason)) << reason.toStdString();
        // A short has a negative quantity, so -held is the number of contracts to protect. Holding
        // -1 needs at least one contract of buy stops and one of buy targets; sells add 0, since
        // they cannot close a short.
        const int held = saved.positionFor(QStringLiteral("ES")).qty;
        int stops = 0;
        int targets = 0;
        for (const PaperOrder& order : saved.ordersFor(QStringLiteral("ES")))
            (order.kind == kPaperStopKind ? stops : targets) += order.buy ? order.qty : 0;
        if (held != 0) {
            EXPECT_GE(stops, -held) << "a document holds the short without its stop";
            EXPECT_GE(targets, -held) << "a document holds the short without its target";
        }
    }
}

TEST_F(AutoDuzaTest, TheRiskGatesAreAskedBeforeEveryEntryAndARefusalPlacesNothing)
{
    make();
    QStringList asked;
    bool allow = false;
    // Replaces the permissive gate from make() with one that notes each question and answers by
    // allow, so the test can change the answer later without setting the gate again.
    duza->entryGate = [&](const QString& symbol, bool buy, int qty) {
        asked.append(QStringLiteral("%1 %2 %3").arg(symbol, buy ? QStringLiteral("buy") : QStringLiteral("sell")).arg(qty));
        return allow;
    };
    published.levels = {{QStringLiteral("put_wall"), QStringLiteral("the put wall"), 6500, true}};
    duza->setArmed(true);
    duza->onClockTick();
    print("ES", 6520);
    EXPECT_EQ(asked, QStringList{QStringLiteral("ES buy 1")});
    EXPECT_TRUE(engine->ordersFor(QStringLiteral("ES")).isEmpty());
    EXPECT_TRUE(said(QStringLiteral("The risk gates refused a buy at 6501.00.")));
    print("ES", 6520);
    EXPECT_EQ(asked.size(), 1) << "a refusal is not asked again on every print";

    // A whole minute away from the level is a fresh approach: the gates are asked again.
    allow = true;
    // The print at 09:42 and the one at 09:43 both stand at 6520, away from the wall, with the
    // whole minute between them. The second therefore counts as a new approach and brings the
    // second question.
    setDepthClockMs(edtMs(8, 9, 42));
    print("ES", 6520);
    setDepthClockMs(edtMs(8, 9, 43));
    print("ES", 6520);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(engine->ordersFor(QStringLiteral("ES")).size(), 1) << "the gates let it through";
}

TEST_F(AutoDuzaTest, WithoutARiskGateNoEntryIsPlaced)
{
    make();
    // A missing gate counts as a refusal, with the same line as a real one, so a shell that forgot
    // to set it gets no entries instead of unchecked ones.
    duza->entryGate = nullptr;
    published.levels = {{QStringLiteral("put_wall"), QStringLiteral("the put wall"), 6500, true}};
    duza->setArmed(true);
    duza->onClockTick();
    print("ES", 6520);
    EXPECT_TRUE(engine->ordersFor(QStringLiteral("ES")).isEmpty());
    EXPECT_TRUE(said(QStringLiteral("The risk gates refused a buy at 6501.00.")));
}

// The lockout cancels the duza's resting entry and, in the same turn, a user's buy that
// closes a short fills: the fill is the user's, and no trade of the duza's opens.
TEST_F(AutoDuzaTest, AUsersFillInTheTurnTheDuzasEntryWasCancelledOpensNoTrade)
{
    armedWithPutWall();
    ASSERT_NE(engine->placeOrder(QStringLiteral("ES"), false, 1, 0.0, true, 0, 0, 0.25, 0), 0u)
        << "no last yet: it rests";
    // The first price fills the user's waiting sell and makes the position -1. This happens before
    // the duza's print, so the one order found afterwards can only be the duza's.
    trade(6520);
    ASSERT_EQ(engine->positionFor(QStringLiteral("ES")).qty, -1);
    print("ES", 6520);
    const QList<PaperOrder> resting = engine->ordersFor(QStringLiteral("ES"));
    ASSERT_EQ(resting.size(), 1) << "the duza's entry at the put wall";
    const uint64_t userExit = engine->placeTicketOrder(QStringLiteral("ES"), true, 1, 6510, false, false, 0, 0, 0.25);
    ASSERT_NE(userExit, 0u);

    // Events are deliberately not processed between the cancel and the trade. The duza still has
    // the cancel waiting in the queue when the user's buy at 6510 fills, so it must tell the fill
    // apart by its order and not by side and size.
    ASSERT_TRUE(engine->cancelOrder(resting.first().id));
    trade(6510);

    ASSERT_EQ(engine->positionFor(QStringLiteral("ES")).qty, 0) << "the user's buy filled";
    EXPECT_EQ(duza->tradingModel().openTradeIndex(), -1);
    EXPECT_TRUE(duza->tradingModel().trades.isEmpty());
    EXPECT_FALSE(loggedStart(QStringLiteral("Filled:")));
}

TEST_F(AutoDuzaTest, TheUsersBracketFillAtTheSameSideIsNeverTheDuzasExit)
{
    armedWithPutWall();
    // The user's own long with a target at 6530, in the book before the duza's orders.
    ASSERT_NE(engine->placeTicketOrder(QStringLiteral("ES"), true, 1, 6520, false, false, 6530, 6480, 0.25), 0u);
    trade(6520);
    ASSERT_EQ(engine->positionFor(QStringLiteral("ES")).qty, 1);
    // The duza's entry goes into the book after the user's bracket, so the user's target comes
    // first when one price takes both.
    print("ES", 6520);
    setDepthClockMs(edtMs(8, 9, 45));
    trade(6501);
    ASSERT_EQ(duza->tradingModel().openTradeIndex(), 0);

    // One print takes both targets: the user's is first in the book.
    setDepthClockMs(edtMs(8, 9, 57));
    // 6530 passes both targets, 6507 and 6530. Both closes are sells of one contract, so an exit
    // matched by side and size would take the user's and book 29 points instead of 6.
    trade(6530);
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.first().result, QStringLiteral("target"));
    EXPECT_EQ(closed.first().exitPx, 6507.0) << "its own target's price, not the user's 6530";
    EXPECT_EQ(engine->positionFor(QStringLiteral("ES")).qty, 0);
}

TEST_F(AutoDuzaTest, TheSessionEndClosesOnlyTheDuzasOwnContracts)
{
    armedWithPutWall();
    // The user's long of 2 and a resting buy of theirs.
    ASSERT_NE(engine->placeOrder(QStringLiteral("ES"), true, 2, 0.0, true, 0, 0, 0.25, 0), 0u) << "no last yet: it rests";
    trade(6520);
    const uint64_t userBuy = engine->placeTicketOrder(QStringLiteral("ES"), true, 1, 6400, false, false, 0, 0, 0.25);
    ASSERT_NE(userBuy, 0u);
    print("ES", 6520);
    trade(6501);
    ASSERT_EQ(duza->tradingModel().openTradeIndex(), 0);
    // Two contracts of the user's and one of the duza's are one position in the book. Flattening
    // the symbol would sell all 3; the duza may sell 1.
    ASSERT_EQ(engine->positionFor(QStringLiteral("ES")).qty, 3);

    setDepthClockMs(edtMs(8, 15, 55));
    // 6503 lies between the stop at 6488 and the target at 6507, so the bracket stays untouched
    // until the session end.
    trade(6503);  // a fresh last price, so the close fills at once
    duza->onClockTick();
    settle();

    EXPECT_EQ(engine->positionFor(QStringLiteral("ES")).qty, 2) << "the user's long stays";
    const QList<PaperOrder> left = engine->ordersFor(QStringLiteral("ES"));
    ASSERT_EQ(left.size(), 1) << "the duza's bracket is gone, the user's buy stays";
    EXPECT_EQ(left.first().id, userBuy);
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.first().result, QStringLiteral("flat"));
    // The last price of 6503 less half a 0.25 tick for a sell.
    EXPECT_EQ(closed.first().exitPx, 6502.875);
}

TEST_F(AutoDuzaTest, AnEntryTheUserCancelledIsForgottenSoNoOtherFillOpensATrade)
{
    armedWithPutWall();
    print("ES", 6520);
    const QList<PaperOrder> resting = engine->ordersFor(QStringLiteral("ES"));
    ASSERT_EQ(resting.size(), 1);
    ASSERT_TRUE(engine->cancelOrder(resting.first().id));
    // Here the duza does get its turn after the cancel, so it has dropped the order before the
    // user's buy comes. That buy matches the old entry in side, size and price, and must still
    // open no trade.
    QCoreApplication::processEvents();
    // The user's own buy at the same price fills later.
    ASSERT_NE(engine->placeTicketOrder(QStringLiteral("ES"), true, 1, 6501, false, false, 0, 0, 0.25), 0u);
    trade(6501);
    EXPECT_EQ(duza->tradingModel().openTradeIndex(), -1);
    EXPECT_TRUE(duza->tradingModel().trades.isEmpty());
}

TEST_F(AutoDuzaTest, TheCutOffLineCountsThePulledEntries)
{
    // Set before make(), since the rules are read at construction. The cut-off of 600 minutes is
    // 10:00, well before the session's end at 955, so the pulled entries cannot be mistaken for
    // the clearing at the end of the session.
    testing_support::TestSettings().setValue(QStringLiteral("autodesk/rules"),
                         QStringLiteral(R"({"sessions":[{"id":"cash","from":570,"to":955,"armUntil":600,"legs":[
                             {"id":"wall","levels":["put_wall","call_wall"],"fromMinute":570}]}]})"));
    published.levels = {{QStringLiteral("put_wall"), QStringLiteral("the put wall"), 6500, true},
                        {QStringLiteral("call_wall"), QStringLiteral("the call wall"), 6540, false}};
    make();
    duza->setArmed(true);
    duza->onClockTick();
    print("ES", 6520);
    // 6520 lies between the walls, so one print rests both a buy at 6501 and a sell at 6539; that
    // is the 2 in the cut-off line.
    ASSERT_EQ(engine->ordersFor(QStringLiteral("ES")).size(), 2);
    setDepthClockMs(edtMs(8, 10, 0));
    duza->onClockTick();
    EXPECT_TRUE(said(QStringLiteral("10:00 — cash cutoff: 2 resting entries pulled, no new entries today.")));
    EXPECT_TRUE(engine->ordersFor(QStringLiteral("ES")).isEmpty());
}

TEST_F(AutoDuzaTest, TheStatusNamesTheNextSessionToOpen)
{
    // 08:00 falls inside london's hours, but no clock tick has set up its day, so the status looks
    // ahead to cash.
    setDepthClockMs(edtMs(8, 8, 0));
    AutoDuza& d = make();
    d.setArmed(true);
    EXPECT_EQ(d.statusLine(), QStringLiteral("SIM · armed · cash opens at 09:30 ET")) << "london's day is not set up";
    AutoDuzaTestPeer::model(d).rules.sessions.clear();
    // With no session left, the name falls back to "the duza" and the time stays blank, hence the
    // two spaces before ET.
    EXPECT_EQ(d.statusLine(), QStringLiteral("SIM · armed · the duza opens at  ET"));
}

// The panel's status reads in the language shown; the line the export writes stays English.
TEST_F(AutoDuzaTest, TheShownStatusReadsInTheLanguageShown)
{
    // The language is shared by the whole process; without the guard a failed assertion would
    // leave later tests reading the last language set here.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    setDepthClockMs(edtMs(8, 8, 0));
    AutoDuza& d = make();
    const struct {
        const char* language;
        const char* disarmed;
        const char* opens;
    } cases[] = {
        {"de", "SIM · nicht scharf", "SIM · scharf · cash öffnet um 09:30 ET"},
        {"ja", "SIM · 無効", "SIM · 有効 · cash は 09:30 ET に開始"},
        {"ar", "SIM · غير مفعّل", "SIM · مفعّل · cash تبدأ الساعة 09:30 ET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // The first pass starts disarmed and each later one starts with the duza armed by the pass
        // before, so the switch is set explicitly before the disarmed text is read.
        d.setArmed(false);
        EXPECT_EQ(d.shownStatusLine(), QString::fromUtf8(c.disarmed));
        EXPECT_EQ(d.statusLine(), QStringLiteral("SIM · disarmed"));
        d.setArmed(true);
        EXPECT_EQ(d.shownStatusLine(), QString::fromUtf8(c.opens));
        EXPECT_EQ(d.statusLine(), QStringLiteral("SIM · armed · cash opens at 09:30 ET"));
    }
}

// -- session levels --

TEST_F(AutoDuzaTest, AFridayEveningSessionBelongsToSaturdayAndIsSkipped)
{
    // The 11th is a Friday. Asia's session starts at 18:00 and counts for the next day, which is a
    // Saturday, so no day is set up and no ranges are asked for.
    setDepthClockMs(edtMs(11, 18, 5));
    make().setArmed(true);
    duza->onClockTick();
    EXPECT_TRUE(rangeAsks.isEmpty());
    EXPECT_EQ(lines.size(), 1) << "only the armed line";
    EXPECT_TRUE(duza->tradingModel().days.at(0).date.isEmpty());
}

TEST_F(AutoDuzaTest, WithoutWallsTheSessionWaitsNinetyMinutesThenOpensWithWhatItHas)
{
    setDepthClockMs(edtMs(8, 9, 30));
    make().setArmed(true);
    // The clock stands still at 09:30 during all 121 ticks, so the repeats of the waiting line are
    // spaced by ticks, one in 60, and not by time.
    for (int tick = 0; tick < 121; ++tick)
        duza->onClockTick();
    const auto waiting = [this] { return lines.count(QStringLiteral("Waiting for the morning walls (ES)…")); };
    EXPECT_EQ(waiting(), 3) << "ticks 1, 61 and 121";
    EXPECT_EQ(rangeAsks, QStringList{QStringLiteral("ES 2026-09-08")}) << "one request per session and date";
    // Ninety minutes after the session's start at 09:30. The session opens although it has neither
    // walls nor ranges, so that levels arriving later have a day to join.
    setDepthClockMs(edtMs(8, 11, 0));
    duza->onClockTick();
    EXPECT_TRUE(said(QStringLiteral("No walls by 11:00; the cash session trades its other levels only.")));
    EXPECT_TRUE(said(QStringLiteral("cash session open for 2026-09-08 · unknown gamma · no levels yet.")));
    EXPECT_TRUE(duza->tradingModel().hasDay(2, kDay));
}

TEST_F(AutoDuzaTest, WallsOpenTheSessionAndLaterRangesAndRegimeJoinIt)
{
    setDepthClockMs(edtMs(8, 9, 40));
    published.levels = {{QStringLiteral("put_wall"), QStringLiteral("the put wall"), 6500, true}};
    make().setArmed(true);
    duza->onClockTick();
    ASSERT_TRUE(duza->tradingModel().hasDay(2, kDay)) << "walls present: no wait for the ranges";
    // The key is the date and the session together, so the same date can be asked for again by
    // another session.
    EXPECT_EQ(duza->rangeAskedFor, QStringLiteral("2026-09-08:cash"));

    // Sets by hand what an answer to the range request would leave: the prices, and the flag that
    // says they are in.
    duza->rangesIn = true;
    // Zero means no price, not a level at 0: the line that follows names only yesterday's high and
    // low, and the day's rangeHigh stays 0.
    duza->overnightHigh = 0;  // the overnight prices answered as 0
    duza->overnightLow = 0;
    duza->yesterdayHigh = 6550;
    duza->yesterdayLow = 6470;
    duza->yesterdayClose = 6510;
    duza->onClockTick();
    EXPECT_TRUE(said(QStringLiteral("cash levels in: yesterday's high 6550.00 · yesterday's low 6470.00.")));
    EXPECT_EQ(duza->tradingModel().days.at(2).rangeHigh, 0.0);

    published.regime = QStringLiteral("negative");
    setDepthClockMs(edtMs(8, 9, 41));
    duza->onClockTick();
    EXPECT_TRUE(said(QStringLiteral("cash regime in: negative gamma.")));
    // The clock has moved and the source is read as before, but nothing in it is new. Only a
    // difference may speak, or the log would repeat itself all session.
    const qsizetype before = lines.size();
    setDepthClockMs(edtMs(8, 9, 42));
    duza->onClockTick();
    EXPECT_EQ(lines.size(), before) << "a second identical read says nothing";
}

TEST_F(AutoDuzaTest, ASessionWithoutWallsWaitsTwentyMinutesForTheRanges)
{
    setDepthClockMs(edtMs(8, 3, 0));
    make().setArmed(true);
    duza->onClockTick();
    EXPECT_TRUE(said(QStringLiteral("Waiting for the london levels (the tape's ranges)…")));
    // Unlike a session with walls published, this one has nothing to trade at yet, so its day is
    // not opened until the ranges answer.
    EXPECT_FALSE(duza->tradingModel().hasDay(1, kDay));
    duza->rangesIn = true;
    duza->asiaHigh = 6520;
    duza->asiaLow = 6480;
    duza->onClockTick();
    EXPECT_TRUE(said(QStringLiteral(
        "london session open for 2026-09-08 · unknown gamma · the Asia high 6520.00 · the Asia low 6480.00.")));

    setDepthClockMs(edtMs(8, 9, 30));
    duza->onClockTick();
    // The request carries only the symbol and the date, so the two entries read the same. What
    // tells them apart is the session in rangeAskedFor.
    EXPECT_EQ(rangeAsks, (QStringList{QStringLiteral("ES 2026-09-08"), QStringLiteral("ES 2026-09-08")}))
        << "each session asks once";
    EXPECT_EQ(duza->rangeAskedFor, QStringLiteral("2026-09-08:cash"));
}

// -- the state file --

TEST_F(AutoDuzaTest, AnEmptyLedgerNeverReplacesTradesOnDiskUnlessTheRecordIsReset)
{
    QList<DuzaTrade> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(closedTrade(kDay, 1));
    writeFile(AutoDuza::statePath(), compact(stateFileWith(twelve)));
    AutoDuza& d = make();
    EXPECT_EQ(d.storedTradeCount(), 12);
    // An empty ledger in memory while the disk holds 12 trades looks like a lost ledger, so the
    // save is refused. The stored count, taken when the file was loaded, is what the guard
    // compares with.
    AutoDuzaTestPeer::model(d).trades.clear();
    d.saveState();
    EXPECT_TRUE(said(QStringLiteral("Refusing to write an empty record over 12 trade(s) on disk — the ledger is not in "
                                      "memory. The state file is untouched; the journal holds every trade regardless.")));
    EXPECT_EQ(QJsonDocument::fromJson(readAll(AutoDuza::statePath())).object().value("trades").toArray().size(), 12);

    AutoDuzaTestPeer::model(d).trades = twelve;
    // The reset is the one way to say that the empty ledger is meant. Once it has landed the
    // stored count is 0 and ordinary empty saves pass.
    ASSERT_TRUE(d.resetRecord());
    d.flushState();
    EXPECT_TRUE(QJsonDocument::fromJson(readAll(AutoDuza::statePath())).object().value("trades").toArray().isEmpty());
    EXPECT_EQ(d.storedTradeCount(), 0);
    lines.clear();
    d.saveState();
    EXPECT_TRUE(lines.isEmpty()) << "not refused once the disk holds none";
}

TEST_F(AutoDuzaTest, ABurstOfSavesIsWrittenOnceAfterTheSpacingAndTheFileHoldsTheLast)
{
    AutoDuza& d = make(false);
    // Taken before the first write for the same reason as in the held close: seen from this time,
    // the spacing after that write never ends.
    const int64_t frozen = QDeadlineTimer::current(Qt::PreciseTimer).deadline();
    d.saveState();
    d.flushState();
    StateFileWriter* writer = AutoDuzaTestPeer::stateWriter(d);
    ASSERT_NE(writer, nullptr);
    writer->setClock([frozen] { return frozen; });  // the burst stays inside the spacing
    int writes = 0;
    writer->setCommit([&writes](const QString& path, const QByteArray& document, StateFileWriter::Stage* stage) {
        ++writes;
        return StateFileWriter::writeNow("autodesk", path, document, stage);
    });
    // Each save carries a different text, so the file shows which one was kept: burst29 is the
    // thirtieth and last.
    for (int i = 0; i < 30; ++i) {
        d.rangeAskedFor = QStringLiteral("2026-09-08:burst%1").arg(i);
        d.saveState();
    }
    // Waits for what was handed to the writer thread: nothing of the burst yet.
    writer->flush(QStringLiteral("/no/such/state"));
    EXPECT_EQ(writes, 0);
    d.flushState();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(QJsonDocument::fromJson(readAll(AutoDuza::statePath())).object().value("rangeAskedFor").toString(),
              QStringLiteral("2026-09-08:burst29"));
}

// The stored count follows only a state that landed: a failed reset leaves the trades on
// disk guarded.
TEST_F(AutoDuzaTest, AFailedSaveLeavesTheStoredCountAtTheLastStateThatLanded)
{
    QList<DuzaTrade> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(closedTrade(kDay, 1));
    writeFile(AutoDuza::statePath(), compact(stateFileWith(twelve)));
    AutoDuza& d = make(false);
    ASSERT_EQ(d.storedTradeCount(), 12);
    const QString path = AutoDuza::statePath();
    // The count of 12 was taken at construction and does not depend on the file staying there. The
    // folder put in its place is what makes the write fail.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));  // the next write fails at the open

    ASSERT_TRUE(d.resetRecord());
    lines.clear();
    // While the reset's write is under way its permission still holds, so a second empty save is
    // accepted. Once the write has failed the permission is gone, and the same call is refused.
    d.saveState();
    EXPECT_FALSE(loggedStart(QStringLiteral("Refusing"))) << "the reset's empty state is on its way";
    d.flushState();
    EXPECT_EQ(d.storedTradeCount(), 12) << "the reset never reached the disk";
    EXPECT_TRUE(said(QStringLiteral("Could not write the duza state to %1 — the record on disk is now behind.").arg(path)));
    lines.clear();
    d.saveState();
    EXPECT_TRUE(loggedStart(QStringLiteral("Refusing to write an empty record over 12 trade(s) on disk")));

    // With the folder gone the path is writable again, but the earlier reset has lapsed, so it has
    // to be asked for anew.
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(d.resetRecord());
    d.flushState();
    EXPECT_EQ(d.storedTradeCount(), 0);
    EXPECT_TRUE(QJsonDocument::fromJson(readAll(path)).object().value("trades").toArray().isEmpty());
}

TEST_F(AutoDuzaTest, AStateFileThatCannotBeOpenedIsNeverWrittenOver)
{
    ASSERT_TRUE(QDir().mkpath(AutoDuza::statePath()));  // a folder where the file should be
    AutoDuza& d = make();
    // -1 says the file is there but its trades could not be counted, which is different from 0, a
    // record known to be empty. Arming and disarming would each save, and neither may try.
    EXPECT_EQ(d.storedTradeCount(), -1);
    EXPECT_TRUE(d.tradingModel().trades.isEmpty());
    d.setArmed(true);
    d.setArmed(false);
    EXPECT_TRUE(QFileInfo(AutoDuza::statePath()).isDir());
    EXPECT_FALSE(loggedStart(QStringLiteral("Could not write the duza state"))) << "no write was tried";
}

TEST_F(AutoDuzaTest, AnUnparseableStateFileIsCopiedAsideAndReplacedByTheFirstSave)
{
    // The first text is valid JSON but not an object, and the second is cut off in the middle.
    // Both count as unreadable.
    for (const QByteArray& bytes : {QByteArray("[]"), QByteArray(R"({"v":2,"trades":[{"seq":1)")}) {
        SCOPED_TRACE(bytes.constData());
        QDir folder = QFileInfo(AutoDuza::statePath()).dir();
        // Clears the copy from the pass before, so that exactly one is found below.
        for (const QString& old : folder.entryList({QStringLiteral("autodesk.json.unreadable-*")}))
            folder.remove(old);
        writeFile(AutoDuza::statePath(), bytes);
        int guiCopyCalls = 0;
        {
            testing_support::FileCallRecorder calls;
            AutoDuza& made = make();
            // A save before the copy is on disk waits for it, never writing over the old bytes.
            made.setArmed(true);
            made.flushState();
            EXPECT_EQ(readAll(AutoDuza::statePath()), bytes);
            waitForFilesBehind();
            // The copy is made off this thread, and word of it comes back as a posted event. Until
            // that is delivered the duza goes on holding its save, and the flush below would write
            // nothing.
            QCoreApplication::sendPostedEvents();
            guiCopyCalls = calls.callsOn("autodesk.json");
        }
        EXPECT_EQ(guiCopyCalls, 0) << "the copy is the file writer's";
        AutoDuza& d = *duza;
        EXPECT_EQ(d.storedTradeCount(), -1);
        const QStringList copies = folder.entryList({QStringLiteral("autodesk.json.unreadable-*")});
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^autodesk\\.json\\.unreadable-\\d{8}-\\d{6}$"))
                        .match(copies.first())
                        .hasMatch());
        EXPECT_EQ(readAll(folder.filePath(copies.first())), bytes);
        d.flushState();
        EXPECT_TRUE(QJsonDocument::fromJson(readAll(AutoDuza::statePath())).isObject()) << "a fresh file";
        // Arming stored the flag as true. Left there, the next pass would build an armed duza, its
        // setArmed(true) would change nothing, and no save would be waiting for the copy.
        writeSettingBehind(QStringLiteral("autodesk/armed"), QVariant());
    }
}

TEST_F(AutoDuzaTest, TheLoadRestoresTodaysDaysAndOnlyLinksTradesStillOpen)
{
    DuzaTrade open = closedTrade(kDay, 0);
    open.exitAt = 0;
    QList<DuzaTrade> trades;
    for (int i = 0; i < 5; ++i)
        trades.append(closedTrade(kDay, 1));
    const auto stateOf = [](int tradeIdx, bool inTrade, int touches) {
        return QJsonObject{{QStringLiteral("key"), QStringLiteral("put_wall")}, {QStringLiteral("touches"), touches},
                           {QStringLiteral("inTrade"), inTrade},   {QStringLiteral("tradeIdx"), tradeIdx},
                           {QStringLiteral("needAway"), true},     {QStringLiteral("done"), false}};
    };
    const struct {
        const char* name;
        int tradeIdx;
        bool linked;
    } cases[] = {{"past_the_ledger", 5, false}, {"a_closed_trade", 4, false}, {"negative", -1, false}};
    for (const auto& c : cases) {
        writeFile(AutoDuza::statePath(), compact(stateFileWith(trades, {cashDayWithPutWall({stateOf(c.tradeIdx, true, 2)})})));
        AutoDuza& d = make(false);
        const DuzaLevelState& s = d.tradingModel().days.at(2).levelStates.first();
        EXPECT_EQ(s.inTrade, c.linked) << c.name;
        EXPECT_EQ(s.tradeIndex, -1) << c.name;
        EXPECT_EQ(s.touches, 2) << c.name;
        EXPECT_TRUE(s.awaitingFresh) << c.name;
        EXPECT_FALSE(s.resting) << c.name;
    }

    // Yesterday's day does not come back; the ledger does, whole.
    writeFile(AutoDuza::statePath(),
              compact(stateFileWith(trades, {cashDayWithPutWall({}, QStringLiteral("2026-09-07"))})));
    EXPECT_TRUE(make(false).tradingModel().days.at(2).date.isEmpty());
    EXPECT_EQ(duza->tradingModel().trades.size(), 5);
    EXPECT_TRUE(duza->rangeAskedFor.isEmpty());
}

TEST_F(AutoDuzaTest, TheOlderSingleDayLayoutIsReadAsTheCashDay)
{
    QJsonObject day = cashDayWithPutWall();
    day.remove(QStringLiteral("id"));
    day.remove(QStringLiteral("levelStates"));
    QJsonArray levels = day.value(QStringLiteral("levels")).toArray();
    levels.append(7);  // not an object: an empty sell level
    day.insert(QStringLiteral("levels"), levels);
    // In this layout the one day stands at the top level without an id, and its level states lie
    // beside it instead of inside it.
    const QJsonObject root{{QStringLiteral("day"), day},
                           {QStringLiteral("levelStates"),
                            QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("put_wall")},
                                                   {QStringLiteral("touches"), 1}}}},
                           {QStringLiteral("rangeAskedFor"), QStringLiteral("2026-09-08:cash")}};
    writeFile(AutoDuza::statePath(), compact(root));
    AutoDuza& d = make(false);
    const AutoDuzaDay& cash = d.tradingModel().days.at(2);
    EXPECT_EQ(cash.date, kDay);
    EXPECT_EQ(cash.regime, QStringLiteral("positive"));
    ASSERT_EQ(cash.levels.size(), 2);
    // The entry that is no object still takes up its place in the list, as a level with no key, a
    // price of 0 and the selling side.
    EXPECT_EQ(cash.levels.at(1), (DuzaLevel{QString(), QString(), 0.0, false}));
    EXPECT_EQ(cash.levelStates.first().touches, 1);
    EXPECT_TRUE(d.rangeAskedFor.isEmpty()) << "the file's request text is not read";
}

TEST_F(AutoDuzaTest, TwoStatesOfOneLevelTakeTheLaterSavedCounters)
{
    setDepthClockMs(edtMs(8, 19, 0));  // the Asia session of Wednesday's trade date
    // The session began on the evening of the 8th but carries the date of the 9th; with the 8th it
    // would be dropped as an old day.
    const QJsonObject day{{QStringLiteral("id"), QStringLiteral("asia")},
                          {QStringLiteral("date"), QStringLiteral("2026-09-09")},
                          {QStringLiteral("levels"),
                           QJsonArray{DuzaLevel{QStringLiteral("ib_high"), QStringLiteral("the Globex-open high"), 6530, false}
                                          .toJson()}},
                          {QStringLiteral("levelStates"),
                           QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("ib_high")}, {QStringLiteral("touches"), 1}},
                                      QJsonObject{{QStringLiteral("key"), QStringLiteral("ib_high")},
                                                  {QStringLiteral("touches"), 2},
                                                  {QStringLiteral("done"), true}}}}};
    writeFile(AutoDuza::statePath(), compact(stateFileWith({}, {day})));
    const AutoDuzaDay& asia = make(false).tradingModel().days.at(0);
    // One level at the opening high serves two legs, so it has two states in memory. The file
    // holds two states under the same key with no leg named. Both legs take the later one, with 2
    // touches and done, so neither can trade a level that was used up.
    ASSERT_EQ(asia.levelStates.size(), 2) << "go_pos and go_neg";
    for (const DuzaLevelState& s : asia.levelStates) {
        EXPECT_EQ(s.touches, 2);
        EXPECT_TRUE(s.done);
    }
}

TEST_F(AutoDuzaTest, TheStateFileRoundTripsTheLedgerAndTheLevelCounters)
{
    AutoDuza& d = armedWithPutWall();
    print("ES", 6520);
    trade(6501);
    trade(6507);
    ASSERT_EQ(closed.size(), 1);
    d.flushState();
    const QByteArray saved = readAll(AutoDuza::statePath());
    EXPECT_FALSE(saved.contains(' ') && saved.contains('\n'));
    const QJsonObject root = QJsonDocument::fromJson(saved).object();
    EXPECT_EQ(root.value("v").toInt(), 2);
    EXPECT_EQ(root.value("rangeAskedFor").toString(), QStringLiteral("2026-09-08:cash"));

    // A copy, because the model it comes from is destroyed on the next line.
    const DuzaTrade before = d.tradingModel().trades.first();
    // Dropped first so that the next duza reads the file only after the old one is gone; make()
    // alone would build the new one before that.
    duza.reset();
    AutoDuza& again = make(false);
    ASSERT_EQ(again.tradingModel().trades.size(), 1);
    EXPECT_EQ(again.tradingModel().trades.first().toJson(), before.toJson());
    const DuzaLevelState& wall = again.tradingModel().days.at(2).levelStates.first();
    EXPECT_EQ(wall.touches, 1);
    EXPECT_TRUE(wall.awaitingFresh);
    EXPECT_EQ(again.storedTradeCount(), 1);
}

// -- the record export --

QJsonObject exportRecord(AutoDuza& d, const QList<DuzaTrade>& trades)
{
    // Replaces the whole ledger, so each set of trades is measured alone and nothing carries over
    // from an earlier call.
    AutoDuzaTestPeer::model(d).trades = trades;
    return d.exportJson().value(QStringLiteral("record")).toObject();
}

TEST_F(AutoDuzaTest, TheExportOfAnEmptyLedger)
{
    AutoDuza& d = make();
    const QJsonObject e = d.exportJson();
    const QJsonObject record = e.value("record").toObject();
    // The default of -1 makes a missing key fail. With the usual default of 0, a record that left
    // the key out would pass as empty.
    for (const char* key : {"days", "greenDays", "trades", "wins", "losses"})
        EXPECT_EQ(record.value(QLatin1String(key)).toInt(-1), 0) << key;
    for (const char* key : {"winRate", "maxDrawdownPts", "bestDayPts", "worstDayPts", "pts", "usd"})
        EXPECT_EQ(record.value(QLatin1String(key)).toDouble(-1), 0.0) << key;
    EXPECT_TRUE(record.value("byDay").toArray().isEmpty());
    EXPECT_TRUE(record.value("bySession").toObject().isEmpty());
    EXPECT_TRUE(e.value("recent").toArray().isEmpty());
    EXPECT_TRUE(e.value("today").toObject().value("trades").toArray().isEmpty());
    EXPECT_TRUE(e.value("open").isNull());
    EXPECT_EQ(e.value("book").toString(), QStringLiteral("SIM"));
    EXPECT_EQ(e.value("costs").toString(), QStringLiteral("none"));
    EXPECT_EQ(e.value("updatedAt").toString(), QStringLiteral("2026-09-08T13:41:00Z"));
    EXPECT_EQ(e.value("today").toObject().value("session").toString(), QStringLiteral("cash"));
    EXPECT_EQ(e.value("config").toObject(), d.rules().toJson());
}

TEST_F(AutoDuzaTest, TheExportStatisticsOfTheRecord)
{
    AutoDuza& d = make();
    // The running total goes 4, -9, -5. The drawdown is the fall from the peak of 4 to -9, so -13,
    // not the final -5. All three trades share one day, which ends at -5: no green day, and the
    // best day stays at 0 rather than going negative.
    const QJsonObject mixed = exportRecord(d, {closedTrade(kDay, 4), closedTrade(kDay, -13), closedTrade(kDay, 4)});
    EXPECT_EQ(mixed.value("pts").toDouble(), -5.0);
    EXPECT_EQ(mixed.value("wins").toInt(), 2);
    EXPECT_EQ(mixed.value("losses").toInt(), 1);
    EXPECT_DOUBLE_EQ(mixed.value("winRate").toDouble(), 2.0 / 3.0);
    EXPECT_EQ(mixed.value("maxDrawdownPts").toDouble(), -13.0);
    ASSERT_EQ(mixed.value("byDay").toArray().size(), 1);
    EXPECT_EQ(mixed.value("byDay").toArray().first().toObject().value("pts").toDouble(), -5.0);
    EXPECT_EQ(mixed.value("byDay").toArray().first().toObject().value("usd").toDouble(), -250.0);
    EXPECT_EQ(mixed.value("greenDays").toInt(), 0);
    EXPECT_EQ(mixed.value("bestDayPts").toDouble(), 0.0);
    EXPECT_EQ(mixed.value("worstDayPts").toDouble(), -5.0);

    // The first trade loses, so the peak to fall from is the starting 0 and the drawdown is -3;
    // the 10 points of the next day do not change it.
    const QJsonObject fromZero = exportRecord(d, {closedTrade(kDay, -3), closedTrade(QStringLiteral("2026-09-09"), 10)});
    EXPECT_EQ(fromZero.value("maxDrawdownPts").toDouble(), -3.0);
    EXPECT_EQ(fromZero.value("pts").toDouble(), 7.0);
    EXPECT_EQ(fromZero.value("days").toInt(), 2);
    EXPECT_EQ(fromZero.value("bestDayPts").toDouble(), 10.0);

    // A trade of 0 points is neither a win nor a loss but still counts as a trade, so one win in
    // two gives a rate of 0.5.
    const QJsonObject scratch = exportRecord(d, {closedTrade(kDay, 0), closedTrade(kDay, 2, QString())});
    EXPECT_EQ(scratch.value("trades").toInt(), 2);
    EXPECT_EQ(scratch.value("wins").toInt(), 1);
    EXPECT_EQ(scratch.value("losses").toInt(), 0);
    EXPECT_EQ(scratch.value("winRate").toDouble(), 0.5);
    EXPECT_EQ(scratch.value("bySession").toObject().value("cash").toObject().value("trades").toInt(), 2)
        << "no session id counts as cash";

    QList<DuzaTrade> many;
    for (int i = 1; i <= 75; ++i) {
        DuzaTrade t = closedTrade(kDay, 1);
        t.seq = i;
        // Trade 70 is left open. It appears among the last 60, which run from 16 to 75, and as the
        // open trade, but the record counts only the 74 that are closed.
        if (i == 70)
            t.exitAt = 0;
        many.append(t);
    }
    AutoDuzaTestPeer::model(d).trades = many;
    const QJsonObject e = d.exportJson();
    const QJsonArray recent = e.value("recent").toArray();
    ASSERT_EQ(recent.size(), 60);
    EXPECT_EQ(recent.first().toObject().value("seq").toInt(), 16);
    EXPECT_EQ(recent.last().toObject().value("seq").toInt(), 75);
    EXPECT_EQ(e.value("open").toObject().value("seq").toInt(), 70);
    EXPECT_EQ(e.value("record").toObject().value("trades").toInt(), 74);

    AutoDuzaTestPeer::model(d).rules.costPts = 0.5;
    EXPECT_EQ(d.exportJson().value("costs").toString(), QStringLiteral("0.5 pt per round trip"));
}

TEST_F(AutoDuzaTest, TheExportsTodayFollowsTheTradeDateAndClosedSessions)
{
    setDepthClockMs(edtMs(8, 19, 0));
    AutoDuza& d = make();
    DaySnapshot set;
    set.date = QStringLiteral("2026-09-09");
    set.levels = {{QStringLiteral("ib_high"), QStringLiteral("the Globex-open high"), 6530, false}};
    // Publishes straight into the asia session, so the snapshot has to carry its date itself; no
    // clock tick has set one.
    AutoDuzaTestPeer::model(d).publishLevels(0, set);
    AutoDuzaTestPeer::model(d).days[0].closed = true;
    // At 19:00 on the 8th the trade date is already the 9th, so only the second trade is today's
    // and the points are 2, not 5.
    AutoDuzaTestPeer::model(d).trades = {closedTrade(kDay, 3), closedTrade(QStringLiteral("2026-09-09"), 2)};
    QJsonObject today = d.exportJson().value("today").toObject();
    EXPECT_EQ(today.value("date").toString(), QStringLiteral("2026-09-09"));
    EXPECT_EQ(today.value("session").toString(), QStringLiteral("asia"));
    EXPECT_EQ(today.value("trades").toArray().size(), 1);
    EXPECT_EQ(today.value("pts").toDouble(), 2.0);
    const QJsonArray levels = today.value("levels").toArray();
    // One level gives two rows, one for each leg that trades it, and closing the session overrides
    // the state of both.
    ASSERT_EQ(levels.size(), 2);
    for (const QJsonValue& row : levels)
        EXPECT_EQ(row.toObject().value("state").toString(), QStringLiteral("session closed"));
    EXPECT_EQ(levels.at(1).toObject().value("leg").toString(), QStringLiteral("go_neg"));

    // 16:40 lies between the cash session's end at 15:55 and asia's start at 18:00. The date is
    // still the 8th, and no session is named.
    setDepthClockMs(edtMs(8, 16, 40));
    today = d.exportJson().value("today").toObject();
    EXPECT_EQ(today.value("date").toString(), kDay);
    EXPECT_EQ(today.value("session").toString(), QString());
}

TEST_F(AutoDuzaTest, TheExportIsWrittenAtMostEveryTwoSecondsAndStopsAfterAFailedOpen)
{
    const QString path = temp_.filePath(QStringLiteral("record.json"));
    AutoDuza& d = make();
    AutoDuzaTestPeer::setExportPath(d, path);
    const int64_t t0 = edtMs(8, 9, 41);
    // The file is written by the export's own writer, so each tick is followed by a flush;
    // otherwise a missing file could just mean a late one.
    const auto tick = [&d] {
        d.onClockTick();
        AutoDuzaTestPeer::landExport(d);
    };
    tick();
    EXPECT_FALSE(QFileInfo::exists(path)) << "nothing changed yet";
    d.setArmed(true);
    tick();
    ASSERT_TRUE(QFileInfo::exists(path)) << "the first change";
    // Removed after each write, so that its presence later proves a new write and not the old
    // file.
    QFile::remove(path);
    // The changes at 500 and 1000 ms are held back and merged. The tick at 2000 ms, with no change
    // of its own, writes once and shows the duza armed, as the later of the two left it.
    setDepthClockMs(t0 + 500);
    d.setArmed(false);
    tick();
    setDepthClockMs(t0 + 1000);
    d.setArmed(true);
    tick();
    EXPECT_FALSE(QFileInfo::exists(path)) << "not before two seconds";
    setDepthClockMs(t0 + 2000);
    tick();
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(QJsonDocument::fromJson(readAll(path)).object().value("armed").toBool()) << "the later state";
    QFile::remove(path);
    // More than two seconds have passed since the last write, but nothing has changed, so time
    // alone does not cause one.
    setDepthClockMs(t0 + 4500);
    tick();
    EXPECT_FALSE(QFileInfo::exists(path)) << "nothing pending";

    const QString missing = temp_.filePath(QStringLiteral("no/such/folder/record.json"));
    // The folder is missing and is not created. Both writes are asked for before the first outcome
    // is known, yet the failure is told once, and the path is cleared so that later changes do not
    // try again.
    AutoDuzaTestPeer::setExportPath(d, missing);
    d.writeExport();
    d.writeExport();
    AutoDuzaTestPeer::landExport(d);
    EXPECT_FALSE(QFileInfo::exists(temp_.filePath(QStringLiteral("no")))) << "a folder made for the record";
    EXPECT_EQ(lines.count(QStringLiteral("Could not write the record to %1.").arg(missing)), 1);
    EXPECT_TRUE(d.exportFile().isEmpty());
}

// A trader's switch and the export's clock write the record on the writer's thread: the GUI
// thread makes no file call on it.
TEST_F(AutoDuzaTest, TheExportIsWrittenOffTheGuiThread)
{
    // A folder of its own: the save file's temporary is named by the folder only.
    const QString folder = temp_.filePath(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/record.json");
    AutoDuza& d = make();
    AutoDuzaTestPeer::setExportPath(d, path);
    {
        // The scope covers just the switch and the tick. The flush and the reading of the file
        // come after it, so this test's own file work is not counted.
        const testing_support::FileCallRecorder recorder;
        d.setArmed(true);
        d.onClockTick();
        EXPECT_EQ(recorder.callsOn(QFile::encodeName(folder)), 0) << "the record was written on the GUI thread";
        // The state saved on the same switch and clock, its folder included, is its writer's too.
        EXPECT_EQ(recorder.callsOn(QFile::encodeName(QFileInfo(AutoDuza::statePath()).absolutePath())), 0)
            << "the state's folder was made on the GUI thread";
    }
    AutoDuzaTestPeer::landExport(d);
    EXPECT_TRUE(QJsonDocument::fromJson(readAll(path)).object().value("armed").toBool());
}

} // namespace
} // namespace veltrane
