// The broker orders of the registry on disk: what one run stored, the next run's
// registry holds again; a file that does not read is set aside, never an empty book;
// the broker's list after logon confirms or ends what was read.

#include "shell/OrderRegistryStore.h"

#include "shell/OrderRegistry.h"

#include "ShellTestApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veltrane {
namespace {

OrderRow limitRow(const char* id, const char* symbol, uint8_t side, double qty, double limit)
{
    OrderRow row;
    row.orderId = QString::fromLatin1(id);
    row.symbol = QString::fromLatin1(symbol);
    row.side = side;
    row.status = OrdersModel::PendingNew;
    row.orderType = 1;
    row.timeInForce = 1;
    row.quantity = qty;
    row.limitPrice = limit;
    row.placedMs = 1'790'000'000'123;
    return row;
}

class OrderRegistryStoreTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        path = temp_.filePath(QStringLiteral("data/order_registry.json"));
    }

    // A run: a registry and its store on the one file, restored.
    struct Run {
        std::unique_ptr<OrderRegistry> registry = std::make_unique<OrderRegistry>();
        std::unique_ptr<OrderRegistryStore> store;
        OrderRegistryStore::Restore restored = OrderRegistryStore::Restore::Fresh;
    };
    Run start() const
    {
        Run run;
        run.store = std::make_unique<OrderRegistryStore>(*run.registry, path);
        run.restored = run.store->restore();
        return run;
    }

    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QString path;
};

TEST_F(OrderRegistryStoreTest, TheNextRunHoldsTheWorkingOrdersAsTheirLastReportLeftThem)
{
    {
        Run first = start();
        EXPECT_EQ(first.restored, OrderRegistryStore::Restore::Fresh);
        first.registry->append(limitRow("veltrane-000001", "ESZ5", 0, 3, 5000.25));
        first.registry->append(limitRow("veltrane-000002", "NQZ5", 1, 1, 21000));
        first.registry->append(limitRow("veltrane-000003", "ES", 2, 1, 5010));
        first.registry->updateOrder(QStringLiteral("veltrane-000001"), OrdersModel::Partial, 1, 5000.25);
        first.registry->applyExecution(QStringLiteral("veltrane-000002"), 2, 20990.5, -1);
        first.registry->rekey(QStringLiteral("veltrane-000002"), QStringLiteral("rep-veltrane-000002-4"));
        first.registry->updateOrder(QStringLiteral("veltrane-000003"), OrdersModel::Filled, 1, 5010);
        // No flush: the store's end writes what it holds, as the window's end does.
    }
    Run second = start();
    EXPECT_EQ(second.restored, OrderRegistryStore::Restore::Restored);
    ASSERT_EQ(second.registry->count(), 2) << "a filled order is over and stays over";
    const OrderRow* partial = second.registry->find(QStringLiteral("veltrane-000001"));
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->symbol, QStringLiteral("ESZ5"));
    EXPECT_EQ(partial->side, 0);
    EXPECT_EQ(partial->status, OrdersModel::Partial);
    EXPECT_EQ(partial->orderType, 1);
    EXPECT_EQ(partial->timeInForce, 1);
    EXPECT_DOUBLE_EQ(partial->quantity, 3);
    EXPECT_DOUBLE_EQ(partial->filled, 1);
    EXPECT_DOUBLE_EQ(partial->limitPrice, 5000.25);
    EXPECT_DOUBLE_EQ(partial->averageFillPrice, 5000.25);
    EXPECT_EQ(partial->placedMs, 1'790'000'000'123);
    const OrderRow* replaced = second.registry->find(QStringLiteral("rep-veltrane-000002-4"));
    ASSERT_NE(replaced, nullptr) << "a replaced order is known by the id the broker holds";
    EXPECT_DOUBLE_EQ(replaced->quantity, 2);
    EXPECT_DOUBLE_EQ(replaced->limitPrice, 20990.5);
    EXPECT_EQ(second.store->unconfirmed(),
              (QSet<QString>{QStringLiteral("veltrane-000001"), QStringLiteral("rep-veltrane-000002-4")}));

    // The third run sees what the second changed.
    second.registry->updateOrder(QStringLiteral("veltrane-000001"), OrdersModel::Cancelled, -1, 0);
    second.store.reset();
    second.registry.reset();
    Run third = start();
    ASSERT_EQ(third.registry->count(), 1);
    EXPECT_NE(third.registry->find(QStringLiteral("rep-veltrane-000002-4")), nullptr);
}

TEST_F(OrderRegistryStoreTest, AFileThatDoesNotReadIsSetAsideAndNeverTakenForAnEmptyBook)
{
    const QByteArray good = OrderRegistryStore::documentOf({limitRow("veltrane-000001", "ES", 0, 1, 5000)});
    struct Case {
        std::string name;
        QByteArray bytes;
    };
    QByteArray badSide = good;
    badSide.replace("\"side\":0", "\"side\":7");
    QByteArray finished = good;
    finished.replace("\"status\":5", "\"status\":2");
    QByteArray noQuantity = good;
    noQuantity.replace("\"qty\":1", "\"qty\":0");
    const std::vector<Case> cases = {
        {"cut short", good.left(good.size() / 2)},
        {"not JSON", QByteArray("\x01\x02garbage")},
        {"empty", QByteArray()},
        {"another version", QByteArray(R"({"version":2,"orders":[]})")},
        {"no list of orders", QByteArray(R"({"version":1})")},
        {"a side out of the table", badSide},
        {"a finished order", finished},
        {"a quantity of 0", noQuantity},
        {"an order twice", OrderRegistryStore::documentOf({limitRow("veltrane-000001", "ES", 0, 1, 5000),
                                                           limitRow("veltrane-000001", "ES", 1, 1, 5001)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& leftover : QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files))
            QFile::remove(QFileInfo(path).absolutePath() + QLatin1Char('/') + leftover);
        ASSERT_NO_FATAL_FAILURE(writeFile(c.bytes));
        const std::size_t logFrom = logText().size();

        Run run = start();

        EXPECT_EQ(run.restored, OrderRegistryStore::Restore::Damaged);
        EXPECT_EQ(run.registry->count(), 0);
        EXPECT_FALSE(run.store->damageReason().isEmpty());
        EXPECT_TRUE(logged("ERROR", logFrom) && logged("cannot be read", logFrom)) << logText().substr(logFrom);
        QFile aside(run.store->setAsidePath());
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "the damaged file is kept beside";
        EXPECT_EQ(aside.readAll(), c.bytes);
        // This run's orders go to a fresh file, which the next run reads.
        run.registry->append(limitRow("veltrane-000009", "ES", 1, 1, 5001));
        run.store->flush();
        EXPECT_EQ(start().registry->count(), 1);
    }
    writeFile(good);
    EXPECT_EQ(start().registry->count(), 1) << "the untouched document reads";
}

TEST_F(OrderRegistryStoreTest, AListThatCannotBeWrittenIsReported)
{
    // The folder the file would go in is a file.
    writeFile("not a folder");
    path += QStringLiteral("/order_registry.json");
    Run run = start();
    QSignalSpy failed(run.store.get(), &OrderRegistryStore::writeFailed);

    run.registry->append(limitRow("veltrane-000001", "ES", 0, 1, 5000));
    run.store->flush();

    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), path);
    EXPECT_FALSE(failed.first().at(1).toString().isEmpty());
}

// No file is a first start only until a list was written: an empty book is a file with no
// rows, and a file gone after that is reported once, never read as an empty book.
TEST_F(OrderRegistryStoreTest, AFileGoneAfterAListWasWrittenIsToldApartFromAFirstStartAndAnEmptyBook)
{
    struct Case {
        std::string name;
        std::function<void()> before; // what the runs before left
        OrderRegistryStore::Restore restored;
        bool warned;
    };
    const auto runWithAnOrder = [this] {
        Run run = start();
        run.registry->append(limitRow("veltrane-000001", "ES", 0, 1, 5000));
    };
    const std::vector<Case> cases = {
        {"a first start", [] {}, OrderRegistryStore::Restore::Fresh, false},
        {"an empty book",
         [&] {
             runWithAnOrder();
             Run run = start();
             run.registry->updateOrder(QStringLiteral("veltrane-000001"), OrdersModel::Cancelled, -1, 0);
         },
         OrderRegistryStore::Restore::Restored, false},
        {"gone after a run stored an order",
         [&] {
             runWithAnOrder();
             ASSERT_TRUE(QFile::remove(path));
         },
         OrderRegistryStore::Restore::Missing, true},
        {"gone, and told at the start before",
         [&] {
             runWithAnOrder();
             ASSERT_TRUE(QFile::remove(path));
             EXPECT_EQ(start().restored, OrderRegistryStore::Restore::Missing);
         },
         OrderRegistryStore::Restore::Fresh, false},
        {"set aside as damaged at the start before",
         [&] {
             runWithAnOrder();
             writeFile("garbage");
             EXPECT_EQ(start().restored, OrderRegistryStore::Restore::Damaged);
         },
         OrderRegistryStore::Restore::Fresh, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(c.before());
        const std::size_t logFrom = logText().size();

        const Run run = start();

        EXPECT_EQ(run.restored, c.restored);
        EXPECT_EQ(run.registry->count(), 0);
        EXPECT_EQ(logged("WARN", logFrom) && logged("is missing although", logFrom), c.warned)
            << logText().substr(logFrom);
    }
}

// A new order's frame waits for its row: the answer comes from the writer's completion, when
// the file holds the row, and says so when it does not.
TEST_F(OrderRegistryStoreTest, TheListAsItStandsIsReportedOnDiskOnlyOnceItLanded)
{
    struct Case {
        std::string name;
        std::function<void()> before;
        OrderRegistryStore::Landing landing;
        bool rowOnDisk;
    };
    const std::vector<Case> cases = {
        {"written", [] {}, OrderRegistryStore::Landing::Landed, true},
        {"the folder is a file",
         [&] {
             writeFile("not a folder");
             path += QStringLiteral("/order_registry.json");
         },
         OrderRegistryStore::Landing::Failed, false},
    };
    const QString folder = QFileInfo(path).absolutePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        path = folder + QStringLiteral("/order_registry.json");
        ASSERT_NO_FATAL_FAILURE(c.before());
        Run run = start();
        std::vector<OrderRegistryStore::Landing> told;
        bool rowOnDisk = false;

        run.registry->append(limitRow("veltrane-000001", "ES", 0, 1, 5000));
        run.store->whenStored([&](OrderRegistryStore::Landing landing) {
            told.push_back(landing);
            QFile file(path);
            rowOnDisk = file.open(QIODevice::ReadOnly) && file.readAll().contains("veltrane-000001");
        });
        EXPECT_TRUE(told.empty()) << "told from the writer's completion, not from the call";
        ASSERT_TRUE(testing_support::waitFor([&] { return !told.empty(); }));

        EXPECT_EQ(told, std::vector<OrderRegistryStore::Landing>{c.landing});
        EXPECT_EQ(rowOnDisk, c.rowOnDisk);
    }
}

TEST_F(OrderRegistryStoreTest, TheBrokersListConfirmsEndsAndRekeysTheOrdersOfTheLastRun)
{
    {
        Run first = start();
        first.registry->append(limitRow("A", "ES", 0, 3, 5000));
        first.registry->append(limitRow("B", "ES", 1, 1, 5010));
        first.registry->append(limitRow("C", "NQ", 0, 2, 21000));
        first.registry->append(limitRow("D", "ES", 0, 1, 4990));
        first.registry->updateOrder(QStringLiteral("D"), OrdersModel::PendingCancel, -1, 0);
    }
    Run second = start();
    second.registry->append(limitRow("E", "ES", 0, 1, 4980));  // sent this run: not the check's business

    FixSession::BrokerWorkingOrder a;
    a.clOrdId = "A";
    a.symbol = QStringLiteral("ES");
    a.hasOrderQty = true;
    a.orderQty = 3;
    a.hasLeavesQty = true;
    a.leavesQty = 1;
    a.hasPrice = true;
    a.price = 5000.5;
    FixSession::BrokerWorkingOrder c;
    c.clOrdId = "rep-C-7";
    c.origClOrdId = "C";
    c.symbol = QStringLiteral("NQ");
    FixSession::BrokerWorkingOrder d;
    d.clOrdId = "D";
    const OrderRegistryStore::Confirmation result = second.store->confirmWithBroker({a, c, d});

    EXPECT_EQ(result.confirmed, (QStringList{QStringLiteral("A"), QStringLiteral("rep-C-7"), QStringLiteral("D")}));
    EXPECT_EQ(result.ended, QStringList{QStringLiteral("B")});
    EXPECT_TRUE(second.store->unconfirmed().isEmpty());
    const OrderRow* confirmed = second.registry->find(QStringLiteral("A"));
    ASSERT_NE(confirmed, nullptr);
    EXPECT_EQ(confirmed->status, OrdersModel::Partial) << "two of three filled while we were away";
    EXPECT_DOUBLE_EQ(confirmed->filled, 2);
    EXPECT_DOUBLE_EQ(confirmed->limitPrice, 5000.5);
    EXPECT_EQ(second.registry->find(QStringLiteral("B")), nullptr);
    const OrderRow* rekeyed = second.registry->find(QStringLiteral("rep-C-7"));
    ASSERT_NE(rekeyed, nullptr);
    EXPECT_EQ(rekeyed->status, OrdersModel::Working);
    EXPECT_DOUBLE_EQ(rekeyed->limitPrice, 21000) << "no price in the report: the stored one stays";
    EXPECT_EQ(second.registry->find(QStringLiteral("D"))->status, OrdersModel::PendingCancel)
        << "a cancel still out keeps its state";
    EXPECT_NE(second.registry->find(QStringLiteral("E")), nullptr);

    second.store.reset();
    second.registry.reset();
    const Run third = start();
    EXPECT_EQ(third.registry->count(), 4) << "the check's outcome is stored too";
    EXPECT_EQ(third.registry->find(QStringLiteral("B")), nullptr);
}

} // namespace
} // namespace veltrane
