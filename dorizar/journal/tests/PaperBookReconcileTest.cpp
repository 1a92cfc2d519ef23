// The paper book and the journal's paper trips at start: fills the book holds on disk that
// the journal lacks are recorded, then the journal's fills decide every position.
#include "journal/PaperBookReconcile.h"

#include "journal/AddTradeDialog.h"
#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"
#include "marketdata/DepthBook.h"
#include "paper/PaperZorevavEngine.h"

#include "JournalStoreFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace veltrane {
namespace {

constexpr int64_t kReconcileClockMs = 1'790'000'200'000;
const QString kAccount = QStringLiteral("PAPER");
const QString kTrip = QStringLiteral("PAPER|ES");

class PaperBookReconcileTest : public testing_support::JournalStoreFixture {
protected:
    void SetUp() override
    {
        JournalStoreFixture::SetUp();
        setDepthClockMs(kReconcileClockMs);
    }
    void TearDown() override
    {
        setDepthClockMs(0);
        JournalStoreFixture::TearDown();
    }

    // The book of the last run as its file holds it, after a restart.
    std::unique_ptr<PaperZorevavEngine> restartedBook()
    {
        auto book = std::make_unique<PaperZorevavEngine>();
        book->restoreState(QStringLiteral("paper"));
        return book;
    }
    PaperReconcileCounts reconcile(PaperZorevavEngine& book)
    {
        return reconcilePaperBooks(*store, {JournaledPaperBook{&book, QString(), {}}}, kAccount);
    }
    void journalFill(const PaperFill& fill)
    {
        ASSERT_TRUE(store->recordFill(fill.symbol, fill.buy ? QStringLiteral("BUY") : QStringLiteral("SELL"), fill.qty,
                                      fill.price, 0.0, QString(), fill.price, kAccount, fill.ms, QString(), fill.key,
                                      0, QString()));
    }
    // Trades on a book saved under the test's home; nothing reaches the journal.
    static QList<PaperFill> tradeUnjournaled(const std::function<void(PaperZorevavEngine&)>& trade)
    {
        PaperZorevavEngine book;
        book.restoreState(QStringLiteral("paper"));
        book.cancelOrder(book.placeOrder(QStringLiteral("ES"), true, 1, 2500.0, false, 0, 0, 0.25, 0));
        book.onLiveTrade(QStringLiteral("ES"), 5000.0);
        trade(book);
        book.flushState();
        return book.recentFills();
    }
    int journalQty() const
    {
        const TradeStore::OpenTrip* trip = store->openTrip(kTrip);
        return trip ? trip->posQty : 0;
    }
    static int protectionOf(const PaperZorevavEngine& book)
    {
        int held = 0;
        for (const PaperOrder& order : book.ordersFor(QStringLiteral("ES")))
            held += order.child ? order.qty : 0;
        return held;
    }
};

TEST_F(PaperBookReconcileTest, AFillTheBookSavedButTheJournalNeverGotIsRecordedOnce)
{
    tradeUnjournaled([](PaperZorevavEngine& book) {
        book.placeOrder(QStringLiteral("ES"), true, 2, 0.0, true, 8, 4, 0.25, 0);
    });
    ASSERT_EQ(store->openTrip(kTrip), nullptr);

    const auto book = restartedBook();
    const PaperReconcileCounts counts = reconcile(*book);
    EXPECT_EQ(counts.fillsRecorded, 1);
    EXPECT_EQ(counts.positionsCorrected, 0);
    EXPECT_EQ(journalQty(), 2);
    ASSERT_NE(store->openTrip(kTrip), nullptr);
    EXPECT_DOUBLE_EQ(store->openTrip(kTrip)->avgOpenPx, book->positionFor(QStringLiteral("ES")).avg);
    EXPECT_EQ(protectionOf(*book), 4) << "the position keeps its stop and target";
    // Logged once the fill is on disk.
    store->flushWrites();
    EXPECT_TRUE(logged("WARN  paper: the journal lacked fill paper-")) << logText();

    const PaperReconcileCounts again = reconcile(*book);
    EXPECT_EQ(again.fillsRecorded, 0) << "a fill the journal holds is never recorded twice";
    EXPECT_EQ(journalQty(), 2);

    // The next close closes the journal's trip instead of opening a short one.
    QObject::connect(book.get(), &PaperZorevavEngine::filled, store,
                     [this](const QString& symbol, bool buy, int qty, double price, const QString&, bool,
                            const QString& key) {
                         journalFill(PaperFill{key, symbol, buy, qty, price, depthClockMs(), QString(), false});
                     });
    book->flatten(QStringLiteral("ES"), 0.25);
    book->onLiveTrade(QStringLiteral("ES"), 5001.0);
    book->flushState();
    EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, 0);
    EXPECT_EQ(store->openTrip(kTrip), nullptr) << "a phantom trip was opened";
}

// The fill the journal lacked is said recorded only once the writer has it on disk.
TEST_F(PaperBookReconcileTest, ARecordedFillIsLoggedOnlyOnceItIsOnDisk)
{
    const QList<PaperFill> fills = tradeUnjournaled([](PaperZorevavEngine& book) {
        book.placeOrder(QStringLiteral("ES"), true, 2, 0.0, true, 8, 4, 0.25, 0);
    });
    ASSERT_FALSE(fills.isEmpty());
    const std::string line = "WARN  paper: the journal lacked fill " + fills.last().key.toStdString();
    const auto book = restartedBook();
    WriterRunningForTest writer(*store);
    const std::size_t from = logText().size();
    TradeStoreTestHooks::holdWriter(*store, true);
    const PaperReconcileCounts counts = reconcile(*book);
    EXPECT_FALSE(logged(line, from)) << "logged while the writer holds the fill";
    TradeStoreTestHooks::holdWriter(*store, false);
    store->flushWrites();
    EXPECT_EQ(counts.fillsRecorded, 1);
    EXPECT_TRUE(logged(line, from)) << logText().substr(from);
    EXPECT_TRUE(logged("that the paper book holds — recorded now", from));
}

// Which of the book's three fills the journal held: only those after the newest it holds
// can be missing, since the journal writes in order.
struct HeldFillsCase {
    const char* name;
    QList<int> held;
    int recorded;
};

void PrintTo(const HeldFillsCase& c, std::ostream* out)
{
    *out << c.name;
}


class PaperBookReconcileHeldTest : public PaperBookReconcileTest,
                                   public ::testing::WithParamInterface<HeldFillsCase> {};

TEST_P(PaperBookReconcileHeldTest, OnlyTheFillsAfterTheNewestOneTheJournalHoldsAreRecorded)
{
    const HeldFillsCase& c = GetParam();
    const QList<PaperFill> fills = tradeUnjournaled([](PaperZorevavEngine& book) {
        for (int i = 0; i < 3; ++i)
            book.placeOrder(QStringLiteral("ES"), true, 1, 0.0, true, 0, 0, 0.25, 0);
    });
    ASSERT_EQ(fills.size(), 3);
    for (const int i : c.held)
        journalFill(fills.at(i));

    const auto book = restartedBook();
    EXPECT_EQ(reconcile(*book).fillsRecorded, c.recorded);
    EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, journalQty()) << "the book and the journal agree";
}

INSTANTIATE_TEST_SUITE_P(Cases, PaperBookReconcileHeldTest,
                         ::testing::Values(HeldFillsCase{"None", {}, 3}, HeldFillsCase{"TheFirst", {0}, 2},
                                           HeldFillsCase{"TheFirstTwo", {0, 1}, 1},
                                           HeldFillsCase{"AllThree", {0, 1, 2}, 0},
                                           HeldFillsCase{"OnlyTheLast", {2}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaperBookReconcileTest, TheRestOfATurningFillWhoseCloseAloneWasWrittenIsRecorded)
{
    const QList<PaperFill> fills = tradeUnjournaled([](PaperZorevavEngine& book) {
        book.placeOrder(QStringLiteral("ES"), true, 1, 0.0, true, 0, 0, 0.25, 0);
        book.placeOrder(QStringLiteral("ES"), false, 3, 0.0, true, 0, 0, 0.25, 0);
    });
    ASSERT_EQ(fills.size(), 2);
    journalFill(fills.at(0));
    // The journal wrote the close the turn made, not the trip its rest opened.
    PaperFill closePart = fills.at(1);
    closePart.qty = 1;
    journalFill(closePart);
    store->flushWrites();
    ASSERT_EQ(store->openTrip(kTrip), nullptr);

    const auto book = restartedBook();
    ASSERT_EQ(book->positionFor(QStringLiteral("ES")).qty, -2);
    EXPECT_EQ(reconcile(*book).fillsRecorded, 1);
    EXPECT_EQ(journalQty(), -2) << "the rest of the turning fill reached the journal";
    EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, -2);
    EXPECT_TRUE(store->holdsFillKey(QString(), TradeStore::reversalRestKey(fills.at(1).key)));
}

TEST_F(PaperBookReconcileTest, APositionWhoseCloseTheJournalHoldsIsClosedInTheBook)
{
    const QList<PaperFill> fills = tradeUnjournaled([](PaperZorevavEngine& book) {
        book.placeOrder(QStringLiteral("ES"), true, 2, 0.0, true, 8, 4, 0.25, 0);
    });
    journalFill(fills.last());
    // The close reached the journal; the book's file is from before it.
    PaperFill close = fills.last();
    close.key = QStringLiteral("paper-close");
    close.buy = false;
    close.price = 5001.0;
    journalFill(close);
    store->flushWrites();
    ASSERT_EQ(store->openTrip(kTrip), nullptr);

    const auto book = restartedBook();
    ASSERT_EQ(book->positionFor(QStringLiteral("ES")).qty, 2);
    const PaperReconcileCounts counts = reconcile(*book);
    EXPECT_EQ(counts.fillsRecorded, 0);
    EXPECT_EQ(counts.positionsCorrected, 1);
    EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, 0);
    EXPECT_EQ(protectionOf(*book), 0) << "no protection stays for a position the journal closed";
    EXPECT_TRUE(logged("WARN  paper: ES corrected from 2 @ ")) << logText();

    // The next print at the old target opens no trip the journal never had.
    book->onLiveTrade(QStringLiteral("ES"), 5002.5);
    EXPECT_EQ(store->openTrip(kTrip), nullptr);
}

TEST_F(PaperBookReconcileTest, APositionWhoseEntryTheJournalLacksAndTheBookNeverListedGoes)
{
    // A book saved before it kept its fills: a position and its stop, no fill of it.
    const QString path = PaperZorevavEngine::paperStatePath(QStringLiteral("paper"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"fmt":"veltrane.paper.state","ver":1,"nextId":5,"nextGroupId":2,)"
               R"("positions":[{"sym":"ES","qty":-1,"avg":5000.0}],)"
               R"("orders":[{"id":4,"sym":"ES","buy":true,"qty":1,"px":5004.0,"kind":"STP","gid":1,"child":true,"tick":0.25}],)"
               R"("pending":[],"groups":[{"gid":1,"sym":"ES","entry":5000.0,"be":false,"moved":false}]})");
    file.close();

    const auto book = restartedBook();
    ASSERT_EQ(book->positionFor(QStringLiteral("ES")).qty, -1);
    EXPECT_EQ(reconcile(*book).positionsCorrected, 1);
    EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, 0);
    EXPECT_TRUE(book->ordersFor(QStringLiteral("ES")).isEmpty());
    book->flushState();
    const auto reread = restartedBook();
    EXPECT_TRUE(reread->activeSymbols().isEmpty()) << "the correction is saved";
}

TEST_F(PaperBookReconcileTest, AJournalPositionNoBookKnowsGoesToTheFirstBook)
{
    PaperZorevavEngine options;
    PaperZorevavEngine futures;
    journalFill(PaperFill{QStringLiteral("paper-nq"), QStringLiteral("NQ"), false, 3, 21000.0, kReconcileClockMs,
                          kPaperMarketKind, false});
    const PaperReconcileCounts counts = reconcilePaperBooks(
        *store, {JournaledPaperBook{&futures, QString(), {}}, JournaledPaperBook{&options, QString(), {}}}, kAccount);
    EXPECT_EQ(counts.positionsCorrected, 1);
    EXPECT_EQ(futures.positionFor(QStringLiteral("NQ")).qty, -3);
    EXPECT_DOUBLE_EQ(futures.positionFor(QStringLiteral("NQ")).avg, 21000.0);
    EXPECT_EQ(options.positionFor(QStringLiteral("NQ")).qty, 0);
}

// An open trip of the paper account, long 2 at 5000, and whether the books follow it. Each
// case has a symbol of its own: checkpoint rows of the shared journal.db outlive a case.
struct TripOriginCase {
    const char* name;
    std::function<void(TradeStore&, const QString& symbol)> open;
    bool followed;
};

void PrintTo(const TripOriginCase& c, std::ostream* out)
{
    *out << c.name;
}

void journalBuy(TradeStore& store, const QString& symbol, const QString& source, const QString& key)
{
    ASSERT_TRUE(store.recordFill(symbol, QStringLiteral("BUY"), 2, 5000.0, 0.0, QString(), 5000.0, kAccount,
                                 kReconcileClockMs, source, key, 0, QString()));
}

// Typed in Add Trade as the trader does: still open, under the paper account.
void typeStillOpenTrade(TradeStore&, const QString& symbol)
{
    AddTradeDialog dialog;
    dialog.symbolEdit->setText(symbol);
    dialog.sideCombo->setCurrentIndex(0);
    dialog.qtySpin->setValue(2);
    dialog.entryPriceSpin->setValue(5000.0);
    dialog.entryTimeEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(kReconcileClockMs));
    dialog.stillOpenCheck->setChecked(true);
    dialog.accountEdit->setText(QStringLiteral("paper"));
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
}

class PaperBookReconcileOriginTest : public PaperBookReconcileTest,
                                     public ::testing::WithParamInterface<TripOriginCase> {};

TEST_P(PaperBookReconcileOriginTest, OnlyATripThePaperBookBookedIsItsPosition)
{
    const TripOriginCase& c = GetParam();
    const QString symbol = QStringLiteral("T") + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    const QString key = TradeStore::tripKey(kAccount, symbol, QString());
    c.open(*store, symbol);
    store->flushWrites();
    const auto checkpointed = [&key] {
        const QList<OpenTripRow> rows = JournalDb::instance().loadOpenTrips();
        return std::any_of(rows.cbegin(), rows.cend(), [&key](const OpenTripRow& row) { return row.tripKey == key; });
    };
    ASSERT_TRUE(checkpointed()) << "the trip is in journal.db";

    // The book of the last run came back flat.
    const auto book = restartedBook();
    const PaperReconcileCounts counts = reconcile(*book);
    EXPECT_EQ(counts.positionsCorrected, c.followed ? 1 : 0);
    EXPECT_EQ(book->positionFor(symbol).qty, c.followed ? 2 : 0);
    const TradeStore::OpenTrip* trip = store->openTrip(key);
    ASSERT_NE(trip, nullptr) << "the journal's trip stays";
    EXPECT_EQ(trip->posQty, 2);
    store->flushWrites();
    EXPECT_TRUE(checkpointed());
}

INSTANTIATE_TEST_SUITE_P(
    Origins, PaperBookReconcileOriginTest,
    ::testing::Values(TripOriginCase{"TypedInAddTrade", typeStillOpenTrade, false},
                      TripOriginCase{"BookedByThePaperBook",
                                     [](TradeStore& store, const QString& symbol) {
                                         journalBuy(store, symbol, QString(), QStringLiteral("paper-1"));
                                     },
                                     true},
                      TripOriginCase{"BookedByTheOptionsBook",
                                     [](TradeStore& store, const QString& symbol) {
                                         journalBuy(store, symbol, QStringLiteral("SIM_THEO"), QStringLiteral("paper-2"));
                                     },
                                     true},
                      TripOriginCase{"BookedBeforeTheBookKeyedItsFills",
                                     [](TradeStore& store, const QString& symbol) {
                                         journalBuy(store, symbol, QString(), QString());
                                     },
                                     true},
                      TripOriginCase{"ImportedUnderThePaperAccount",
                                     [](TradeStore& store, const QString& symbol) {
                                         journalBuy(store, symbol, QStringLiteral("csv"), QStringLiteral("exec-7"));
                                     },
                                     false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace veltrane
