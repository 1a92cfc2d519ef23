// The paper book's state file: what it holds, the restore, and every file it refuses.
#include "paper/PaperZorevavEngine.h"

#include "marketdata/DepthBook.h"

#include "ChildTestProcess.h"
#include "IsolatedHomeFixture.h"
#include "PaperTestSupport.h"
#include "services/WriteLeftovers.h"
#include "ui/Translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace veltrane {
namespace {

using testing_support::paperApp;

// A fresh last of ES at 5000 and nothing else in the book.
void givePaperLastForState(PaperZorevavEngine& book)
{
    // The buy at 2500 is cancelled before the print arrives, so the trade at 5000 finds no order
    // to fill. What stays in the book is a last price, with no position and no working order.
    book.cancelOrder(book.placeOrder(QStringLiteral("ES"), true, 1, 2500.0, false, 0, 0, 0.25, 0));
    book.onLiveTrade(QStringLiteral("ES"), 5000.0);
}

// The value lies below 2^53, so savedMs, a JSON number held as a double, keeps it exactly and can
// be compared for equality. Tests that need a stale price move the clock on from here.
constexpr int64_t kStateClockMs = 1772701622045;

// Base of the suites below. The state lives in a file and not in the engine, so a test plays a
// restart by destroying one book, or flushing it, and opening a second one on the same key.
class PaperStateTest : public testing_support::IsolatedHomeFixture {
protected:
    // gtest constructs the fixture before it calls SetUp, so paperApp() has run by the time a test
    // builds an engine or turns the event loop in qWaitFor.
    PaperStateTest() { paperApp(); }

    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the clock is set and reset while the
        // isolated home is in place.
        IsolatedHomeFixture::SetUp();
        setDepthClockMs(kStateClockMs);
    }
    void TearDown() override
    {
        // The clock is set through a free function and belongs to no engine or fixture. Left at
        // kStateClockMs, it would carry over into the next test of the same process.
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }

    // The key here has to match the one the tests hand to restoreState; with another key these
    // helpers would look at a different file than the engine does.
    static QString path() { return PaperZorevavEngine::paperStatePath(QStringLiteral("paper")); }
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves this helper but not
    // the calling test, which goes on with its next line. The QFile closes at the end of the
    // function, so the bytes can be read back once it returns.
    static void writeFile(const QByteArray& bytes)
    {
        // The engine has not saved anything yet when most tests call this, so the folder may still
        // be absent; mkpath also succeeds when it already exists.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A file that cannot be opened reads as an empty array, the same as an empty file. Tests that
    // care about the difference ask QFile::exists as well.
    static QByteArray readFile(const QString& at)
    {
        QFile file(at);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A missing file, broken JSON and a top level that is no object all come back as an empty
    // object, and a key looked up in it then reads as 0, false or an empty array.
    static QJsonObject savedDocument() { return QJsonDocument::fromJson(readFile(path())).object(); }
};

TEST_F(PaperStateTest, TheKeyNamesAFileUnderPaperState)
{
    EXPECT_TRUE(path().endsWith(QStringLiteral("/paper_state/paper.json"))) << path().toStdString();
    // The space and the slash both turn into underscores, so a slash in the key cannot lead into a
    // subfolder.
    EXPECT_TRUE(PaperZorevavEngine::paperStatePath(QStringLiteral("my book/1")).endsWith(QStringLiteral("/my_book_1.json")));
    // Digits, hyphen, underscore and the accented letter stay as they are: the replacement is not
    // a plain ASCII letter test.
    EXPECT_TRUE(PaperZorevavEngine::paperStatePath(QStringLiteral("Drill-2_é")).endsWith(QStringLiteral("/Drill-2_é.json")));
    EXPECT_TRUE(PaperZorevavEngine::paperStatePath(QString()).isEmpty());
}

// The terminal holds its files: the state's opening removes the temporaries of writes a
// kill cut short, and nothing else beside it.
TEST_F(PaperStateTest, TheRestoreRemovesWhatKilledWritesLeftBesideTheState)
{
    holdTerminalFiles();
    // The content plays no part here. The call makes the folder, without which the two
    // neighbouring files below could not be created.
    writeFile(QByteArray());
    // A dot and six letters after the full file name is the form Qt gives the temporaries of
    // QSaveFile and QTemporaryFile. The .bak file shares the prefix but not that form, so it shows
    // that the removal does not go by prefix alone.
    for (const char* name : {".AbCdEf", ".bak"}) {
        QFile file(path() + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    PaperZorevavEngine book;
    book.restoreState(QStringLiteral("paper"));
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".AbCdEf")));
    EXPECT_TRUE(QFileInfo::exists(path() + QStringLiteral(".bak")));
}

TEST_F(PaperStateTest, NothingIsWrittenBeforeTheStatePathIsSet)
{
    // No restoreState is called, and that call is what gives the book its path. The order is still
    // accepted and gets an id.
    PaperZorevavEngine book;
    EXPECT_GT(book.placeOrder(QStringLiteral("ES"), true, 1, 7500.0, false, 0, 0, 0.25, 0), 0u);
    EXPECT_FALSE(QFile::exists(path()));
}

// A market fill half a tick off the last and a bracket a tick off the fill are stored at
// their tick's decimals, never with the binary residue of their sums.
TEST_F(PaperStateTest, PricesAreStoredAtTheirTicksDecimals)
{
    {
        PaperZorevavEngine book;
        book.restoreState(QStringLiteral("paper"));
        const QString gold = QStringLiteral("GC");
        // Same trick as in givePaperLastForState, with gold's tick of 0.1: the order is gone
        // before the print, so the trade at 2008.35 only sets the last.
        book.cancelOrder(book.placeOrder(gold, true, 1, 1000.0, false, 0, 0, 0.1, 0));
        book.onLiveTrade(gold, 2008.35);
        // Market buy with a target and a stop one tick away. The fill is the last plus half a
        // tick, 2008.35 + 0.05 = 2008.4, which puts the target at 2008.5.
        book.placeOrder(gold, true, 1, 0.0, true, 1, 1, 0.1, 0);
        // An exact comparison on purpose: EXPECT_DOUBLE_EQ would let a result a few units in the
        // last place off 2008.4 pass, and that is the residue this test is about.
        EXPECT_EQ(book.positionFor(gold).avg, 2008.4) << "2008.35 + 0.05";
        book.flushState();
    }
    const QByteArray saved = readFile(path());
    // The search covers the whole file, not just the prices, so no other number in it may contain
    // these digit runs. The fixed clock value 1772701622045 has neither; keep that in mind when
    // changing it.
    EXPECT_FALSE(saved.contains("99999")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("00000000")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("2008.4")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("2008.5")) << "the target a tick above the fill: " << saved.toStdString();
}

TEST_F(PaperStateTest, ARestingLimitBuyRoundTripsWithItsIdAndCounter)
{
    uint64_t id = 0;
    {
        PaperZorevavEngine book;
        // False means that nothing was restored, not that the call had no effect: it also sets the
        // path that the order placed below is saved to.
        EXPECT_FALSE(book.restoreState(QStringLiteral("paper"))) << "a first start has no file";
        EXPECT_FALSE(QFile::exists(path()));
        // The lower-case symbol is deliberate; the restored book has to list the order under ES.
        // The last argument of 1 asks for the bracket with two targets, where 0 gives one target.
        id = book.placeOrder(QStringLiteral("es"), true, 2, 7500.25, false, 8, 4, 0.25, 1);
        ASSERT_GT(id, 0u);
    }
    // There was no flushState. The file is read after the first book's scope has ended, and by
    // then the order has to be in it.
    const QJsonObject saved = savedDocument();
    EXPECT_EQ(saved.value(QStringLiteral("fmt")).toString(), QStringLiteral("veltrane.paper.state"));
    EXPECT_EQ(saved.value(QStringLiteral("ver")).toInt(), 1);
    EXPECT_EQ(saved.value(QStringLiteral("savedMs")).toDouble(), double(kStateClockMs));
    EXPECT_TRUE(saved.value(QStringLiteral("positions")).toArray().isEmpty()) << "a flat position is not written";
    ASSERT_EQ(saved.value(QStringLiteral("orders")).toArray().size(), 1);
    // The bracket of an unfilled entry is stored apart from the orders, as a spec under pending.
    // It becomes orders when the entry fills.
    ASSERT_EQ(saved.value(QStringLiteral("pending")).toArray().size(), 1);
    EXPECT_FALSE(readFile(path()).contains('\n')) << "written compact";

    PaperZorevavEngine restored;
    // The spies are attached before the restore because its signals come during the call: they are
    // counted right after it, with no turn of the event loop between.
    QSignalSpy restoredSpy(&restored, &PaperZorevavEngine::stateRestored);
    QSignalSpy books(&restored, &PaperZorevavEngine::orderBookChanged);
    QSignalSpy positions(&restored, &PaperZorevavEngine::positionChanged);
    ASSERT_TRUE(restored.restoreState(QStringLiteral("paper")));
    ASSERT_EQ(restoredSpy.size(), 1);
    EXPECT_EQ(restoredSpy.at(0).at(0).toStringList(), QStringList{QStringLiteral("ES")});
    EXPECT_EQ(books.size(), 1);
    EXPECT_EQ(positions.size(), 1);
    const QList<PaperOrder> orders = restored.ordersFor(QStringLiteral("ES"));
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders.first().id, id);
    EXPECT_TRUE(orders.first().buy);
    EXPECT_EQ(orders.first().qty, 2);
    EXPECT_DOUBLE_EQ(orders.first().price, 7500.25);
    EXPECT_EQ(orders.first().kind, QStringLiteral("LMT"));
    // A sell at 7510 stays clear of the print at 7500 below, so it rests beside the restored order
    // and does not disturb the position checked there.
    EXPECT_GT(restored.placeOrder(QStringLiteral("ES"), false, 1, 7510.0, false, 0, 0, 0.25, 0), id)
        << "the next id follows the restored one";
    EXPECT_TRUE(logged("paper: restored 1 symbol(s) from "));

    // The waiting bracket came back too: the entry's fill arms it.
    restored.onLiveTrade(QStringLiteral("ESZ6"), 7500.0);
    EXPECT_EQ(restored.positionFor(QStringLiteral("ES")).qty, 2);
    // Counts by the child flag and not by list size, since the sell placed above is still working
    // and is no part of the bracket.
    int children = 0;
    for (const PaperOrder& order : restored.ordersFor(QStringLiteral("ES")))
        children += order.child ? 1 : 0;
    EXPECT_EQ(children, 3) << "two targets and a stop";
}

TEST_F(PaperStateTest, APositionWithItsBracketGroupSurvivesARestart)
{
    {
        PaperZorevavEngine book;
        book.restoreState(QStringLiteral("paper"));
        // No price is known yet, so this market sell rests until the next line's print and fills
        // at that print, 21000.0, without the half tick that a market order filled from the last
        // pays.
        book.placeOrder(QStringLiteral("NQ"), false, 1, 0.0, true, 0, 0, 0.25, 0);
        book.onLiveTrade(QStringLiteral("NQ"), 21000.0);
        // Now the last is fresh and the sell fills at once, half a tick below it: 21000 - 0.125 =
        // 20999.875. Its target is 20990 and its stop 21010, given as prices and not as tick
        // distances.
        book.placeTicketOrder(QStringLiteral("NQ"), false, 1, 0.0, true, false, 20990.0, 21010.0, 0.25);
        ASSERT_EQ(book.positionFor(QStringLiteral("NQ")).qty, -2);
    }
    PaperZorevavEngine restored;
    ASSERT_TRUE(restored.restoreState(QStringLiteral("paper")));
    const PaperPosition position = restored.positionFor(QStringLiteral("NQ"));
    EXPECT_EQ(position.qty, -2);
    // Average of two fills of one contract each: (21000.0 + 20999.875) / 2 = 20999.9375.
    EXPECT_DOUBLE_EQ(position.avg, (21000.0 + 20999.875) / 2.0);
    EXPECT_EQ(position.last, 0.0) << "last prices are not saved";
    EXPECT_EQ(position.realized, 0.0);
    EXPECT_EQ(restored.restoredSymbols(), QStringList{QStringLiteral("NQ")});
    ASSERT_EQ(restored.ordersFor(QStringLiteral("NQ")).size(), 2);
    // One-cancels-other still works across the restart: the stop takes its target along.
    restored.onLiveTrade(QStringLiteral("NQ"), 21010.0);
    EXPECT_EQ(restored.positionFor(QStringLiteral("NQ")).qty, -1);
    EXPECT_TRUE(restored.ordersFor(QStringLiteral("NQ")).isEmpty());
    EXPECT_TRUE(restored.restoredSymbols().isEmpty()) << "a symbol leaves the list at its next fill";
}

// Each road to a fill: the fill is told only once the file holds it with its bracket, and
// under the key the file keeps it by for the journal.
struct ToldFillCase {
    // Ends up in the test's name, so it has to be unique in its suite and made of letters, digits
    // or underscores.
    const char* name;
    // Run against a book that has a last of 5000 and nothing else. It must place exactly one
    // order, and that order must fill, because the test predicts its id beforehand.
    std::function<void(PaperZorevavEngine&)> fill;
    int qty;       // the position after the fill
    int children;  // its protection orders
};

// gtest finds this by argument-dependent lookup and prints the case by name; without it a failure
// would show the struct as raw bytes.
void PrintTo(const ToldFillCase& c, std::ostream* out)
{
    *out << c.name;
}


// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in next to the one inherited through the fixture.
class PaperToldFillTest : public PaperStateTest, public ::testing::WithParamInterface<ToldFillCase> {};

TEST_P(PaperToldFillTest, AFillIsToldOnlyOnceTheBookHoldingItIsOnDisk)
{
    const ToldFillCase& c = GetParam();
    PaperZorevavEngine book;
    book.restoreState(QStringLiteral("paper"));
    givePaperLastForState(book);
    // Writes out what the priming order and print left to save, so that the save awaited further
    // down is the one the fill causes.
    book.flushState();
    int told = 0;
    QJsonObject onDisk;
    QString key;
    uint64_t toldId = 0;
    uint64_t armedBy = 0;
    // The slot reads the file itself. What counts is the content of the disk at the moment of the
    // signal; a look after the wait could find a later save.
    QObject::connect(&book, &PaperZorevavEngine::filled, &book,
                     [&](const QString&, bool, int, double, const QString&, bool, const QString& fillKey) {
                         // fillingOrderId is read inside the slot because it is tied to the signal
                         // being delivered, while the journal key comes as an argument.
                         ++told;
                         onDisk = savedDocument();
                         key = fillKey;
                         toldId = book.fillingOrderId();
                     });
    // Unlike filled, this signal arrives during the call that fills the order: armedBy is checked
    // below before the event loop has turned.
    QObject::connect(&book, &PaperZorevavEngine::bracketArmed, &book,
                     [&] { armedBy = book.armingOrderId(); });
    // Each road places one order, which fills; its id is known before it is placed.
    const uint64_t orderId = book.nextOrderId();
    c.fill(book);
    ASSERT_EQ(book.positionFor(QStringLiteral("ES")).qty, c.qty);
    // The book itself has already changed, as the line above shows; the news of it is what waits
    // for the file. Until then hasUntoldFill answers true for the order.
    EXPECT_EQ(told, 0) << "told before its document was written";
    EXPECT_TRUE(book.hasUntoldFill(orderId));
    EXPECT_EQ(armedBy, orderId) << "the bracket names the entry that armed it";
    // Turns the event loop until the delayed save has run and the fill is told, for at most five
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told > 0; }, 5000));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(toldId, orderId) << "the fill names the order that filled";
    EXPECT_FALSE(book.hasUntoldFill(orderId));
    // The id is there for the listeners of bracketArmed and is back at 0 once the signal is over.
    EXPECT_EQ(book.armingOrderId(), 0u);
    const QJsonArray positions = onDisk.value(QStringLiteral("positions")).toArray();
    ASSERT_EQ(positions.size(), 1) << "the file held no position when the fill was told";
    EXPECT_EQ(positions.at(0).toObject().value(QStringLiteral("qty")).toInt(), c.qty);
    int children = 0;
    for (const QJsonValue& order : onDisk.value(QStringLiteral("orders")).toArray())
        children += order.toObject().value(QStringLiteral("child")).toBool() ? 1 : 0;
    EXPECT_EQ(children, c.children) << "the fill was told before its bracket was saved";
    const QJsonArray fills = onDisk.value(QStringLiteral("fills")).toArray();
    // ASSERT and not EXPECT, because last() on an empty array must not be reached.
    ASSERT_FALSE(fills.isEmpty());
    EXPECT_FALSE(key.isEmpty());
    // Fills are appended, so the newest one is last in the file.
    EXPECT_EQ(fills.last().toObject().value(QStringLiteral("key")).toString(), key);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, PaperToldFillTest,
    ::testing::Values(
        ToldFillCase{"RestingLimitFilledByAPrint",
                     [](PaperZorevavEngine& book) {
                         // A limit at the last price rests when placed; the print at 5000 then
                         // fills it. The result is 2 long with a target and a stop, hence 2
                         // children.
                         book.placeOrder(QStringLiteral("ES"), true, 2, 5000.0, false, 8, 4, 0.25, 0);
                         book.onLiveTrade(QStringLiteral("ES"), 5000.0);
                     },
                     2, 2},
        ToldFillCase{"MarketOrderFilledAtOnce",
                     [](PaperZorevavEngine& book) {
                         // With a fresh last, the market sell fills inside the call. The position
                         // is -3, protected by the target at 4990 and the stop at 5010.
                         book.placeTicketOrder(QStringLiteral("ES"), false, 3, 0.0, true, false, 4990.0, 5010.0, 0.25);
                     },
                     -3, 2},
        ToldFillCase{"StopFilledByAPrint",
                     [](PaperZorevavEngine& book) {
                         // A buy stop above the last of 5000, tripped by the print at 5002.25. A
                         // target of 0.0 means no target, so the stop at 4995 is the single child.
                         book.placeTicketOrder(QStringLiteral("ES"), true, 1, 5002.0, false, true, 0.0, 4995.0, 0.25);
                         book.onLiveTrade(QStringLiteral("ES"), 5002.25);
                     },
                     1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Each road by which the book tells its views of a change it took: a placed, moved or
// cancelled order, a cancel-all, a correction and the orders a fill changed
// (orderBookChanged), a fill's position, a correction and a mark moved after it
// (positionChanged). The views hear of it only once the file holds the change.
struct ToldViewCase {
    const char* name;
    // May be left empty with {}; the test checks for that, since calling an empty std::function
    // throws.
    std::function<void(PaperZorevavEngine&)> before; // done and saved before the views listen
    std::function<void(PaperZorevavEngine&)> change;
    bool position; // positionChanged; else orderBookChanged
    int qty;       // the ES position the file holds when told
    int orders;    // the ES orders the file holds when told
};

void PrintTo(const ToldViewCase& c, std::ostream* out)
{
    *out << c.name;
}

// A flat position is not written to the file, so 0 for a symbol that is not found is its true
// quantity and not an error value.
int savedQtyOf(const QJsonObject& document, const QString& symbol)
{
    for (const QJsonValue& position : document.value(QStringLiteral("positions")).toArray()) {
        if (position.toObject().value(QStringLiteral("sym")).toString() == symbol)
            return position.toObject().value(QStringLiteral("qty")).toInt();
    }
    return 0;
}

class PaperToldViewTest : public PaperStateTest, public ::testing::WithParamInterface<ToldViewCase> {};

TEST_P(PaperToldViewTest, TheViewsHearOfAChangeOnlyOnceTheFileHoldsIt)
{
    const ToldViewCase& c = GetParam();
    PaperZorevavEngine book;
    book.restoreState(QStringLiteral("paper"));
    givePaperLastForState(book);
    if (c.before)
        c.before(book);
    // Has to come before the connections below. A change from the preparation that was still
    // unsaved would be told to the new listener too, and its document would be judged in place of
    // the one under test.
    book.flushState();
    QList<QJsonObject> onDiskWhenTold;
    // Keeps the file's content at each notice for ES. Notices for other symbols are passed over.
    const auto told = [&](const QString& symbol) {
        if (symbol == QLatin1String("ES"))
            onDiskWhenTold.append(savedDocument());
    };
    if (c.position)
        QObject::connect(&book, &PaperZorevavEngine::positionChanged, &book, told);
    else
        QObject::connect(&book, &PaperZorevavEngine::orderBookChanged, &book, told);

    c.change(book);
    EXPECT_TRUE(onDiskWhenTold.isEmpty()) << "told before its document was written";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !onDiskWhenTold.isEmpty(); }, 5000));
    // The first notice is the one that counts: if it came before the save, later ones with a
    // correct file would hide the mistake.
    const QJsonObject& first = onDiskWhenTold.first();
    EXPECT_EQ(savedQtyOf(first, QStringLiteral("ES")), c.qty) << "the file's position when told";
    // Counts the orders of all symbols in the file, which works because the cases trade ES alone.
    EXPECT_EQ(first.value(QStringLiteral("orders")).toArray().size(), c.orders) << "the file's orders when told";
}

// Rests at the last price until a print at 5000 fills it. The bracket is then a target 8 ticks up
// at 5002 and a stop 4 ticks down at 4999.
const auto kRestingBuyAt5000 = [](PaperZorevavEngine& book) {
    book.placeOrder(QStringLiteral("ES"), true, 2, 5000.0, false, 8, 4, 0.25, 0);
};
// Fills at once, half a tick below the last, at 5000 - 0.125 = 4999.875.
const auto kMarketSellWithBracket = [](PaperZorevavEngine& book) {
    book.placeTicketOrder(QStringLiteral("ES"), false, 3, 0.0, true, false, 4990.0, 5010.0, 0.25);
};
// value(0) gives a default-built order when the list is empty, where first() would be undefined
// behaviour.
const auto kFirstEsOrderId = [](const PaperZorevavEngine& book) {
    return book.ordersFor(QStringLiteral("ES")).value(0).id;
};
// Follows the market sell above: the average stays at its fill price of 4999.875 and only the
// quantity goes from -3 to -1.
const auto kCorrectedToShortOne = [](PaperZorevavEngine& book) {
    book.correctPosition(QStringLiteral("ES"), -1, 4999.875);
};

INSTANTIATE_TEST_SUITE_P(
    Roads, PaperToldViewTest,
    ::testing::Values(
        ToldViewCase{"ALimitPlacedFromTheLadder", {}, kRestingBuyAt5000, false, 0, 1},
        ToldViewCase{"AStopPlacedFromTheTicket", {},
                     [](PaperZorevavEngine& book) {
                         // The stop rests above the last, so the file holds the entry alone: its
                         // protective stop at 4995 is no order before the entry fills.
                         book.placeTicketOrder(QStringLiteral("ES"), true, 1, 5010.0, false, true, 0.0, 4995.0, 0.25);
                     },
                     false, 0, 1},
        ToldViewCase{"TheBracketAMarketFillArmed", {}, kMarketSellWithBracket, false, -3, 2},
        ToldViewCase{"TheLimitAPrintFilledAndItsBracket", kRestingBuyAt5000,
                     [](PaperZorevavEngine& book) { book.onLiveTrade(QStringLiteral("ES"), 5000.0); }, false, 2, 2},
        ToldViewCase{"APositionFilledAtOnce", {}, kMarketSellWithBracket, true, -3, 2},
        ToldViewCase{"APositionFilledByAPrint", kRestingBuyAt5000,
                     [](PaperZorevavEngine& book) { book.onLiveTrade(QStringLiteral("ES"), 5000.0); }, true, 2, 2},
        ToldViewCase{"ACancel", kRestingBuyAt5000,
                     [](PaperZorevavEngine& book) { book.cancelOrder(kFirstEsOrderId(book)); }, false, 0, 0},
        ToldViewCase{"AMove", kRestingBuyAt5000,
                     [](PaperZorevavEngine& book) { book.modifyOrder(kFirstEsOrderId(book), 4990.0); }, false, 0, 1},
        ToldViewCase{"ACancelAll",
                     [](PaperZorevavEngine& book) {
                         // Two orders of different kinds, a limit and a stop, both of which the
                         // cancel-all has to take.
                         kRestingBuyAt5000(book);
                         book.placeTicketOrder(QStringLiteral("ES"), true, 1, 5010.0, false, true, 0.0, 0.0, 0.25);
                     },
                     [](PaperZorevavEngine& book) { book.cancelAllFor(QStringLiteral("ES")); }, false, 0, 0},
        ToldViewCase{"TheOrdersACorrectionShrank", kMarketSellWithBracket, kCorrectedToShortOne, false, -1, 2},
        ToldViewCase{"APositionCorrected", kMarketSellWithBracket, kCorrectedToShortOne, true, -1, 2},
        ToldViewCase{"AMarketOrderRestingWithoutAFreshPrice",
                     [](PaperZorevavEngine&) { setDepthClockMs(kStateClockMs + 60'000); },
                     [](PaperZorevavEngine& book) {
                         // The clock was moved on by a minute after the last print, which makes
                         // that price too old to fill from. The order therefore rests and the
                         // position stays 0.
                         book.placeOrder(QStringLiteral("ES"), true, 1, 0.0, true, 0, 0, 0.25, 0);
                     },
                     false, 0, 1},
        ToldViewCase{"AMarkMovedAfterTheFillInOneBatch", kRestingBuyAt5000,
                     [](PaperZorevavEngine& book) {
                         // The first tick fills the entry at 5000 and the second moves the mark to
                         // 5001. That lies between the stop at 4999 and the target at 5002, so the
                         // bracket is untouched and both orders stay.
                         book.onLiveTrades({TradeTick{QStringLiteral("ES"), 5000.0, 1.0, false, 0},
                                            TradeTick{QStringLiteral("ES"), 5001.0, 1.0, true, 0}});
                     },
                     true, 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaperStateTest, TheRecentFillsComeBackWithTheBookAndACorrectionTakesItsProtection)
{
    QList<PaperFill> fills;
    {
        PaperZorevavEngine book;
        book.restoreState(QStringLiteral("paper"));
        givePaperLastForState(book);
        // Fills at once at 5000 + 0.125 = 5000.125, the average the correction below passes back
        // in, and arms a target and a stop for 2 contracts each.
        book.placeOrder(QStringLiteral("ES"), true, 2, 0.0, true, 8, 4, 0.25, 0);
        book.flushState();
        fills = book.recentFills();
        ASSERT_EQ(fills.size(), 1);
    }
    PaperZorevavEngine restored;
    ASSERT_TRUE(restored.restoreState(QStringLiteral("paper")));
    // Compares whole fills, so every field that PaperFill's comparison covers has to survive the
    // file.
    EXPECT_EQ(restored.recentFills(), fills);
    ASSERT_EQ(restored.ordersFor(QStringLiteral("ES")).size(), 2);

    restored.correctPosition(QStringLiteral("ES"), 1, 5000.125);
    EXPECT_EQ(restored.positionFor(QStringLiteral("ES")).qty, 1);
    for (const PaperOrder& order : restored.ordersFor(QStringLiteral("ES")))
        EXPECT_EQ(order.qty, 1) << "protection shrinks with the position";
    // A correction to 0 works as closing the position, so the average passed with it is 0.0 as
    // well.
    restored.correctPosition(QStringLiteral("ES"), 0, 0.0);
    EXPECT_EQ(restored.positionFor(QStringLiteral("ES")).qty, 0);
    EXPECT_TRUE(restored.ordersFor(QStringLiteral("ES")).isEmpty()) << "a flat position keeps no protection";
    restored.flushState();
    EXPECT_TRUE(savedDocument().value(QStringLiteral("positions")).toArray().isEmpty());
}

TEST_F(PaperStateTest, ARestingMarketOrderAndItsBracketAreSavedAndFillAfterARestart)
{
    uint64_t market = 0;
    {
        PaperZorevavEngine book;
        book.restoreState(QStringLiteral("paper"));
        market = book.placeOrder(QStringLiteral("CL"), true, 1, 0.0, true, 4, 4, 0.01, 0);
        ASSERT_GT(market, 0u) << "no fresh price: it rests";
        // A second order without a bracket. It explains the counts of two orders and one pending
        // spec, and shows that the list keeps its sequence over the restart.
        book.placeOrder(QStringLiteral("CL"), true, 1, 70.0, false, 0, 0, 0.01, 0);
        book.flushState();
        const QJsonObject saved = savedDocument();
        ASSERT_EQ(saved.value(QStringLiteral("orders")).toArray().size(), 2);
        ASSERT_EQ(saved.value(QStringLiteral("pending")).toArray().size(), 1);
    }
    PaperZorevavEngine restored;
    ASSERT_TRUE(restored.restoreState(QStringLiteral("paper")));
    const QList<PaperOrder> orders = restored.ordersFor(QStringLiteral("CL"));
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders.at(0).id, market);
    EXPECT_EQ(orders.at(0).kind, QStringLiteral("MKT"));
    // A resting market order has no price. The reader insists on it and refuses a MKT order with
    // any other value, as a case further down shows.
    EXPECT_EQ(orders.at(0).price, 0.0);

    // 72.0 is above the buy limit at 70, so this print fills the market order alone and the
    // position is 1, not 2.
    restored.onLiveTrade(QStringLiteral("CL"), 72.0);
    EXPECT_EQ(restored.positionFor(QStringLiteral("CL")).qty, 1) << "the next print fills it";
    // protectionOf leaves out the limit that is still working, which a plain count of the orders
    // would include.
    EXPECT_EQ(testing_support::protectionOf(restored, QStringLiteral("CL")).size(), 2u) << "with its bracket";
}

TEST_F(PaperStateTest, ABracketOutsideTheReadersFormsIsSavedAsItWillArm)
{
    {
        PaperZorevavEngine book;
        book.restoreState(QStringLiteral("paper"));
        // Neither the stop distance of -3 nor the last argument of 7 is an ordinary form. The
        // bracket arms as two targets without a stop, and the file has to carry it in a form the
        // reader accepts.
        ASSERT_GT(book.placeOrder(QStringLiteral("ES"), true, 2, 7500.0, false, 4, -3, 0.25, 7), 0u);
    }
    PaperZorevavEngine restored;
    ASSERT_TRUE(restored.restoreState(QStringLiteral("paper"))) << "the engine never saves what it refuses";
    restored.onLiveTrade(QStringLiteral("ES"), 7500.0);
    const std::vector<testing_support::Leg> legs = testing_support::protectionOf(restored, QStringLiteral("ES"));
    ASSERT_EQ(legs.size(), 2u) << "two targets, no stop";
    // Targets at one and two times the distance of 4 ticks: 7500 + 4 x 0.25 = 7501 and 7500 + 8 x
    // 0.25 = 7502.
    EXPECT_DOUBLE_EQ(legs.at(0).price, 7501.0);
    EXPECT_DOUBLE_EQ(legs.at(1).price, 7502.0);
}

TEST_F(PaperStateTest, AnEmptyValidFileRestoresNothingButTakesItsCounters)
{
    // pending and groups are left out on purpose: an absent list counts as empty and is no reason
    // to refuse the file.
    writeFile(R"({"fmt":"veltrane.paper.state","ver":1,"nextId":40,"nextGroupId":9,"positions":[],"orders":[]})");
    PaperZorevavEngine book;
    QSignalSpy restored(&book, &PaperZorevavEngine::stateRestored);
    QSignalSpy rejected(&book, &PaperZorevavEngine::stateRejected);
    // False for a file that was read without complaint: the result tells whether anything came
    // back. Neither signal is sent, so a listener hears nothing of an empty book.
    EXPECT_FALSE(book.restoreState(QStringLiteral("paper")));
    EXPECT_TRUE(restored.isEmpty());
    EXPECT_TRUE(rejected.isEmpty());
    // The id shows that nextId was taken over although nothing else was; a book without the file
    // would not start at 40.
    EXPECT_EQ(book.placeOrder(QStringLiteral("ES"), true, 1, 7500.0, false, 0, 0, 0.25, 0), 40u);
}

// The ids are doubles because JSON numbers are, which lets a case hold a fractional one. The next
// id is the larger of the saved counter and the highest order id plus one.
struct CounterCase {
    const char* name;
    double nextId;
    double orderId;
    uint64_t expected;
};

class PaperStateCounterTest : public PaperStateTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(PaperStateCounterTest, TheNextIdNeverRepeatsASavedOne)
{
    const CounterCase& c = GetParam();
    // A complete limit order that the reader accepts, so the id is the one thing the cases vary.
    // positions and pending are absent, which is allowed.
    const QJsonObject order{{"id", c.orderId}, {"sym", "ES"},  {"buy", true},   {"qty", 1},
                            {"px", 7500.0},    {"kind", "LMT"}, {"gid", 0},     {"child", false}, {"tick", 0.25}};
    const QJsonObject document{{"fmt", "veltrane.paper.state"}, {"ver", 1}, {"nextId", c.nextId},
                               {"orders", QJsonArray{order}}};
    writeFile(QJsonDocument(document).toJson());
    PaperZorevavEngine book;
    ASSERT_TRUE(book.restoreState(QStringLiteral("paper")));
    EXPECT_EQ(book.placeOrder(QStringLiteral("ES"), true, 1, 7400.0, false, 0, 0, 0.25, 0), c.expected);
}

// Counter 3 with order 10 gives 11, and counter 50 with order 10 stays 50. An id of 10.7 is cut to
// 10, not rounded to 11, so the next one is 11 and not 12.
INSTANTIATE_TEST_SUITE_P(Cases, PaperStateCounterTest,
                         ::testing::Values(CounterCase{"SavedCounterBehindTheOrders", 3, 10, 11},
                                           CounterCase{"SavedCounterAhead", 50, 10, 50},
                                           CounterCase{"FractionalIdCutOff", 0, 10.7, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

// reason is a part of the message and not the whole: the JSON cases stop at the bracket because
// the text after it is not pinned down.
struct RejectCase {
    const char* name;
    const char* document;
    const char* reason;
};

// Some reasons show how a value was read before it was refused. A missing ver reads as -1 and a
// negative id as 0, so the message names those. Symbols are put in upper case first, which is why
// "es" is reported as 'ES' and counts as a duplicate of it. A document that breaks two rules would
// depend on the order of the checks, so give each case one fault.
const RejectCase kRejectCases[] = {
    {"NotJson", "{\"fmt\":", "not readable JSON ("},
    {"NotAnObject", "[1,2]", "not readable JSON ("},
    {"FormatMissing", R"({"ver":1})", "not a paper-state file"},
    {"OtherVersion", R"({"fmt":"veltrane.paper.state","ver":2})",
     "saved by a different version (file v2, this build reads v1)"},
    {"VersionMissing", R"({"fmt":"veltrane.paper.state"})",
     "saved by a different version (file v-1, this build reads v1)"},
    {"PositionNotAnObject", R"({"fmt":"veltrane.paper.state","ver":1,"positions":[3]})", "malformed position row"},
    {"FlatPosition", R"({"fmt":"veltrane.paper.state","ver":1,"positions":[{"sym":"es","qty":0,"avg":7500}]})",
     "invalid position for 'ES'"},
    {"PositionWithoutAverage", R"({"fmt":"veltrane.paper.state","ver":1,"positions":[{"sym":"ES","qty":1}]})",
     "invalid position for 'ES'"},
    {"DuplicatePosition",
     R"({"fmt":"veltrane.paper.state","ver":1,"positions":[{"sym":"ES","qty":1,"avg":1},{"sym":"es","qty":2,"avg":1}]})",
     "duplicate position for 'ES'"},
    {"OrderNotAnObject", R"({"fmt":"veltrane.paper.state","ver":1,"orders":["x"]})", "malformed order row"},
    {"DuplicateOrderId",
     R"({"fmt":"veltrane.paper.state","ver":1,"orders":[{"id":7,"sym":"ES","qty":1,"px":1,"kind":"LMT"},{"id":7,"sym":"NQ","qty":1,"px":1,"kind":"STP"}]})",
     "duplicate order id 7"},
    {"MarketOrderWithAPrice",
     R"({"fmt":"veltrane.paper.state","ver":1,"orders":[{"id":4,"sym":"ES","qty":1,"px":7500,"kind":"MKT"}]})",
     "invalid working order (id 4)"},
    {"LimitOrderWithoutPrice",
     R"({"fmt":"veltrane.paper.state","ver":1,"orders":[{"id":4,"sym":"ES","qty":1,"px":0,"kind":"LMT"}]})",
     "invalid working order (id 4)"},
    {"NegativeTick",
     R"({"fmt":"veltrane.paper.state","ver":1,"orders":[{"id":5,"sym":"ES","qty":1,"px":1,"kind":"LMT","tick":-1}]})",
     "invalid working order (id 5)"},
    {"UnknownKind", R"({"fmt":"veltrane.paper.state","ver":1,"orders":[{"id":6,"sym":"ES","qty":1,"px":1,"kind":"X"}]})",
     "invalid working order (id 6)"},
    {"NegativeId", R"({"fmt":"veltrane.paper.state","ver":1,"orders":[{"id":-3,"sym":"ES","qty":1,"px":1,"kind":"LMT"}]})",
     "invalid working order (id 0)"},
    {"PendingWithoutMode", R"({"fmt":"veltrane.paper.state","ver":1,"pending":[{"id":3,"tp":4,"sl":4,"tick":0.25}]})",
     "invalid bracket spec (order 3)"},
    {"PendingNotAnObject", R"({"fmt":"veltrane.paper.state","ver":1,"pending":[null]})", "malformed bracket spec"},
    {"GroupWithoutEntry", R"({"fmt":"veltrane.paper.state","ver":1,"groups":[{"gid":2,"sym":"ES"}]})",
     "invalid bracket group 2"},
    {"GroupNotAnObject", R"({"fmt":"veltrane.paper.state","ver":1,"groups":[true]})", "malformed bracket group"},
};

// Takes its cases from the table above by ValuesIn, so a new row there is a new test.
class PaperStateRejectTest : public PaperStateTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(PaperStateRejectTest, ARefusedFileIsSetAsideAndTheBookStartsEmpty)
{
    const RejectCase& c = GetParam();
    const QByteArray bytes(c.document);
    writeFile(bytes);
    PaperZorevavEngine book;
    QSignalSpy rejected(&book, &PaperZorevavEngine::stateRejected);
    QSignalSpy restored(&book, &PaperZorevavEngine::stateRestored);
    EXPECT_FALSE(book.restoreState(QStringLiteral("paper")));
    ASSERT_EQ(rejected.size(), 1);
    const std::string reason = rejected.at(0).at(0).toString().toStdString();
    // rfind with position 0 can match at the start only, so this checks the prefix and does not
    // search the rest.
    EXPECT_EQ(reason.rfind("Saved paper state was not restored (", 0), 0u) << reason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_NE(reason.find("). The paper book started empty."), std::string::npos) << reason;
    EXPECT_EQ(book.lastRejectReason().toStdString(), reason);
    EXPECT_TRUE(restored.isEmpty());
    // The log carries the bare reason, without the sentence the user is shown around it.
    EXPECT_TRUE(logged(std::string("paper: REJECTED saved state — ") + c.reason));
    EXPECT_FALSE(QFile::exists(path()));
    // Byte for byte what was there: the refused file is kept for inspection and not written anew
    // from what was parsed.
    EXPECT_EQ(readFile(path() + QStringLiteral(".rejected")), bytes);
    EXPECT_TRUE(book.activeSymbols().isEmpty());

    // The next save writes a fresh file the reader takes.
    book.placeOrder(QStringLiteral("ES"), true, 1, 7500.0, false, 0, 0, 0.25, 0);
    book.flushState();
    PaperZorevavEngine again;
    EXPECT_TRUE(again.restoreState(QStringLiteral("paper")));
}

INSTANTIATE_TEST_SUITE_P(Cases, PaperStateRejectTest, ::testing::ValuesIn(kRejectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The toast that tells why the book started empty is filled at run time; it reads whole,
// the reason too, in the language shown.
TEST_F(PaperStateTest, TheRefusalReadsInTheLanguageShown)
{
    // The language is process-wide. The guard puts English back on every way out of the test, or
    // the suites that compare English reasons would fail after this one.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* otherVersion;
        const char* duplicateOrder;
    } cases[] = {
        {"de",
         "Der gespeicherte Stand des Demokontos wurde nicht wiederhergestellt (von einer anderen Version gespeichert "
         "(Datei v2, dieser Build liest v1)). Das Demokonto startet leer.",
         "Der gespeicherte Stand des Demokontos wurde nicht wiederhergestellt (doppelte Order-ID 7). Das Demokonto "
         "startet leer."},
        {"ja",
         "保存した模擬口座の状態は復元されませんでした（別のバージョンで保存されています（ファイル v2、このビルドが読むのは "
         "v1））。模擬口座は空の状態で始まりました。",
         "保存した模擬口座の状態は復元されませんでした（注文 ID 7 が重複しています）。模擬口座は空の状態で始まりました。"},
        {"ar",
         "لم تُستعد حالة الحساب التجريبي المحفوظة (محفوظ بإصدار آخر (الملف v2، وهذا الإصدار يقرأ v1)). بدأ الحساب "
         "التجريبي فارغًا.",
         "لم تُستعد حالة الحساب التجريبي المحفوظة (معرّف أمر مكرر 7). بدأ الحساب التجريبي فارغًا."},
    };
    // Writes the file anew each time, because the refusal before it moved the file away, and uses
    // a new engine so that no earlier reason can be returned.
    const auto refusal = [this](const char* document) {
        writeFile(QByteArray(document));
        PaperZorevavEngine book;
        EXPECT_FALSE(book.restoreState(QStringLiteral("paper")));
        return book.lastRejectReason();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the restore, so the reason is both put together and read in this language.
        setLanguage(QString::fromLatin1(c.language));
        // The sentence and the reason inside it are translated separately, and the version numbers
        // are filled in. A reason left in English would break the comparison.
        EXPECT_EQ(refusal(R"({"fmt":"veltrane.paper.state","ver":2})"), QString::fromUtf8(c.otherVersion));
        EXPECT_EQ(refusal(R"({"fmt":"veltrane.paper.state","ver":1,"orders":[{"id":7,"sym":"ES","qty":1,"px":1,"kind":"LMT"},{"id":7,"sym":"NQ","qty":1,"px":1,"kind":"STP"}]})"),
                  QString::fromUtf8(c.duplicateOrder));
    }
}

TEST_F(PaperStateTest, AnOlderRejectedFileIsReplacedByTheNewOne)
{
    writeFile("old damage");
    {
        // The first refusal, which leaves "old damage" in the .rejected file. The second one then
        // finds that name taken, and QFile::rename does not overwrite an existing file.
        PaperZorevavEngine book;
        book.restoreState(QStringLiteral("paper"));
    }
    writeFile("new damage");
    PaperZorevavEngine book;
    book.restoreState(QStringLiteral("paper"));
    EXPECT_EQ(readFile(path() + QStringLiteral(".rejected")), QByteArray("new damage"));
}

// Set by the parent test for its child process; without it the child's test skips itself.
constexpr char kUnreadableChildVar[] = "VELTRANE_TEST_PAPER_UNREADABLE_CHILD";

// Root reads a file without read permission: the case runs in an unprivileged child.
TEST(PaperStateUnreadable, AnUnreadableFileIsLeftInPlaceAndOverwrittenByTheNextSave)
{
    paperApp();
    // The child's test is named by a string, so renaming the suite or the test below has to be
    // repeated here; the compiler will not notice.
    testing_support::expectPassesInChild("PaperStateUnreadableChild.AnUnreadableFileIsLeftInPlace",
                                         {{QString::fromLatin1(kUnreadableChildVar), QStringLiteral("1")}},
                                         testing_support::ChildUser::Unprivileged);
}

class PaperStateUnreadableChild : public PaperStateTest {
protected:
    void SetUp() override
    {
        // Comes before the base SetUp, so a skipped run prepares nothing. gtest still calls
        // TearDown after a skip, so the inherited TearDown has to cope without a matching SetUp.
        if (!qEnvironmentVariableIsSet(kUnreadableChildVar))
            GTEST_SKIP() << "runs only as the child of PaperStateUnreadable";
        PaperStateTest::SetUp();
    }
};

TEST_F(PaperStateUnreadableChild, AnUnreadableFileIsLeftInPlace)
{
    writeFile("{}");
    // Write permission alone: the engine can neither read the file nor tell whether its content is
    // good.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::WriteOwner));
    QFile probe(path());
    // Checks the premise first. For a user who can read the file all the same, the checks below
    // would fail for a reason that has nothing to do with the engine.
    ASSERT_FALSE(probe.open(QIODevice::ReadOnly)) << "this user reads files without read permission";
    PaperZorevavEngine book;
    QSignalSpy rejected(&book, &PaperZorevavEngine::stateRejected);
    EXPECT_FALSE(book.restoreState(QStringLiteral("paper")));
    ASSERT_EQ(rejected.size(), 1);
    // Compared whole: this message stands alone, without the sentence that wraps the reason for a
    // file that was read and refused.
    EXPECT_EQ(rejected.at(0).at(0).toString(), QStringLiteral("saved paper state could not be opened"));
    EXPECT_TRUE(logged("paper: state unreadable at "));
    // A file that could not be read may still be good, so it is not moved to .rejected as a
    // damaged one is.
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".rejected")));
}

// errorLine ends where the variable part of the log line begins.
struct SaveFailureCase {
    const char* name;
    bool blockFolder; // a file where the folder should be; else a folder where the file should be
    const char* errorLine;
};

class PaperStateSaveFailureTest : public PaperStateTest, public ::testing::WithParamInterface<SaveFailureCase> {};

TEST_P(PaperStateSaveFailureTest, AFailedSaveKeepsTheBookLogsAnErrorAndSaysWhere)
{
    const SaveFailureCase& c = GetParam();
    const QString folder = QFileInfo(path()).absolutePath();
    if (c.blockFolder) {
        // Makes the level above the state folder and then puts an ordinary file where that folder
        // belongs, so creating the folder fails.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    } else {
        // mkpath is given the file's own path, which makes a folder named paper.json; opening that
        // for writing fails.
        ASSERT_TRUE(QDir().mkpath(path()));
    }
    PaperZorevavEngine book;
    QSignalSpy failed(&book, &PaperZorevavEngine::stateSaveFailed);
    // The result is not looked at. The call is here to give the book its path, without which it
    // would not try to save.
    book.restoreState(QStringLiteral("paper"));
    // The order is taken and stays in the book whatever happens to the save: a disk error does not
    // reach the caller of placeOrder.
    EXPECT_GT(book.placeOrder(QStringLiteral("ES"), true, 1, 7500.0, false, 0, 0, 0.25, 0), 0u);
    EXPECT_EQ(book.ordersFor(QStringLiteral("ES")).size(), 1);
    book.flushState();
    // One order and one flush give one report of failure, with the path first and the error text
    // second.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), path());
    EXPECT_FALSE(failed.at(0).at(1).toString().isEmpty());
    EXPECT_TRUE(logged(c.errorLine)) << logText();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaperStateSaveFailureTest,
    ::testing::Values(SaveFailureCase{"FolderCannotBeMade", true, "ERROR paper: cannot create state dir "},
                      SaveFailureCase{"FileIsAFolder", false, "ERROR paper: cannot open state file for write — "}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace veltrane
