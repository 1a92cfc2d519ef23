// The account summary: a snapshot stored before the window exists, the money, signed
// money and percent texts with their sign colours, the fixed-size id field, and a
// snapshot the engine refuses.
#include "zorevav/AccountWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"

#include "IsolatedHomeFixture.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstring>

namespace veltrane {
namespace {

constexpr int64_t kAccountFirstMs = 1'790'000'000'000;  // 2026-09-21 14:13:20 UTC, 10:13:20 in New York

QApplication& accountTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "dorizar_zorevav_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class AccountWindowTest : public testing_support::IsolatedHomeFixture {
protected:
    AccountWindowTest() { accountTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        SnapshotStore::instance().clear();
        setDepthClockMs(kAccountFirstMs);
    }

    void TearDown() override
    {
        SnapshotStore::instance().clear();
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }

    static QString text(const AccountWindow& window, const char* row)
    {
        return window.valueLabel(QString::fromLatin1(row))->text();
    }
};

TEST_F(AccountWindowTest, ASnapshotStoredBeforeTheWindowShowsAtOnce)
{
    ASSERT_TRUE(SnapshotStore::instance().ingestAccount(
        R"({"account":{"id":"DU42","type":"margin","cash_balance":-1234.5,"buying_power":20000,"equity":0,)"
        R"("day_pnl_dollars":250,"day_pnl_pct":0.0123,"open_positions":3}})"));
    AccountWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Account"));
    EXPECT_EQ(window.minimumSize(), QSize(380, 360));
    EXPECT_EQ(text(window, "Account ID"), QStringLiteral("DU42"));
    EXPECT_EQ(text(window, "Account Type"), QStringLiteral("margin"));
    EXPECT_EQ(text(window, "Cash Balance"), QStringLiteral("-$1,234.50"));
    EXPECT_EQ(text(window, "Buying Power"), QStringLiteral("$20,000.00"));
    EXPECT_EQ(text(window, "Equity"), QStringLiteral("$0.00"));
    EXPECT_EQ(text(window, "Day P&L ($)"), QStringLiteral("+$250.00"));
    EXPECT_EQ(text(window, "Day P&L (%)"), QStringLiteral("+1.230%"));
    EXPECT_EQ(text(window, "Open Positions"), QStringLiteral("3"));
    EXPECT_EQ(text(window, "Open Orders"), QStringLiteral("—")) << "nothing writes it";
    EXPECT_EQ(window.footerLabel()->text(), QStringLiteral("as of 10:13:20")) << "exchange time by default";
}

TEST_F(AccountWindowTest, WithoutAStoredAccountItSaysNoBrokerAccountIsConnected)
{
    AccountWindow window;
    EXPECT_EQ(window.footerLabel()->text(), QStringLiteral("no broker account connected"));
    EXPECT_EQ(text(window, "Equity"), QStringLiteral("—"));

    ASSERT_TRUE(SnapshotStore::instance().ingestAccount(R"({"account":{"id":"PA1","equity":5000}})"));
    EXPECT_EQ(window.footerLabel()->text(), QStringLiteral("as of 10:13:20"));
    EXPECT_EQ(text(window, "Equity"), QStringLiteral("$5,000.00"));
}

TEST_F(AccountWindowTest, SignedValuesTakeTheColourOfTheirSign)
{
    struct Case {
        const char* name;
        double dollars;
        double fraction;
        const char* dollarText;
        const char* percentText;
        const char* colour;
    };
    const Case cases[] = {
        {"up", 250, 0.0123, "+$250.00", "+1.230%", "color: #3b82f6"},
        {"down", -250, -0.005, "-$250.00", "-0.500%", "color: #ef4444"},
        {"flat", 0, 0, "$0.00", "0.000%", "color: #a0a5aa"},
    };
    AccountWindow window;
    QLabel* dollars = window.valueLabel(QStringLiteral("Day P&L ($)"));
    QLabel* percent = window.valueLabel(QStringLiteral("Day P&L (%)"));
    for (const Case& c : cases) {
        AccountWindow::setSignedMoneyLabel(dollars, c.dollars);
        AccountWindow::setSignedPercentLabel(percent, c.fraction);
        EXPECT_EQ(dollars->text(), QString::fromLatin1(c.dollarText)) << c.name;
        EXPECT_EQ(percent->text(), QString::fromLatin1(c.percentText)) << c.name;
        EXPECT_TRUE(dollars->styleSheet().contains(QLatin1String(c.colour))) << c.name;
        EXPECT_TRUE(percent->styleSheet().contains(QLatin1String(c.colour))) << c.name;
        EXPECT_TRUE(dollars->styleSheet().contains(QLatin1String("font-weight: 700"))) << c.name;
    }
}

TEST_F(AccountWindowTest, AnIdFillingItsWholeFieldIsReadToTheFieldsEndOnly)
{
    AccountWindow window;
    AccountV2Result record{};
    std::memset(record.id, 'A', sizeof record.id);
    std::memcpy(record.type, "cash", 4);
    record.currency[0] = 'Z';  // the byte after the id field
    window.applySnapshot(record);
    EXPECT_EQ(text(window, "Account ID"), QString(32, QLatin1Char('A')));
    EXPECT_EQ(text(window, "Account Type"), QStringLiteral("cash"));
}

TEST_F(AccountWindowTest, ASnapshotTheEngineRefusesKeepsTheValuesAndTheirTime)
{
    AccountWindow window;
    EXPECT_EQ(text(window, "Equity"), QStringLiteral("—")) << "nothing stored yet";
    ASSERT_TRUE(SnapshotStore::instance().ingestAccount(R"({"account":{"id":"DU42","equity":5000}})"));
    EXPECT_EQ(text(window, "Equity"), QStringLiteral("$5,000.00"));
    const QString shownAt = window.footerLabel()->text();

    setDepthClockMs(kAccountFirstMs + 60'000);
    ASSERT_TRUE(SnapshotStore::instance().ingestAccount(R"({"account":{"id":"","equity":1}})"));
    EXPECT_EQ(text(window, "Equity"), QStringLiteral("$5,000.00"));
    EXPECT_EQ(window.footerLabel()->text(), shownAt);
}

} // namespace
} // namespace veltrane
