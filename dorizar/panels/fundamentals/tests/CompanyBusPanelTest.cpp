// The frame's bus-following half against the backend stand-in: a panel built on it follows
// the symbol bus, asks only while shown, asks again on its timer and turns answers and
// failures into its pill.
#include "panels/fundamentals/CompanyPanelFrame.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"

#include "CompanyPanelTestSupport.h"

#include <QSignalSpy>
#include <QTimer>

namespace veltrane {
namespace {

using testing_support::jsonBody;

constexpr char kBusPanelPath[] = "/api/panels/financials-sheet";
const CompanyPanelSpec kBusPanelSpec{kBusPanelPath, 5000, "", "", " \u2014 ", 21'600'000, "NVDA"};

// The least a bus-following panel adds to the frame: the company name of its answer.
class BusFollowingPanel : public CompanyPanelFrame {
public:
    explicit BusFollowingPanel(SymbolBus* symbolBus) : CompanyPanelFrame(kBusPanelSpec, nullptr, symbolBus, nullptr)
    {
        resize(400, 300);
    }

    using CompanyPanelFrame::busStatusPill;

    QString company;
    int drops = 0;

    void paintContent(QPainter&, const QRect&) override {}

protected:
    bool takeAnswer(const QJsonObject& answer) override
    {
        company = companyText(answer, "name");
        return true;
    }
    void dropBusData() override
    {
        company.clear();
        ++drops;
    }
};

class CompanyBusPanelTest : public testing_support::CompanyPanelFixture {
protected:
    void answerWith(const QByteArray& body) { backend->queueReply(QLatin1String(kBusPanelPath), jsonBody(body)); }
    QStringList askedSymbols() const
    {
        QStringList symbols;
        for (const standin::HttpRequest& request : requestsTo(kBusPanelPath))
            symbols << request.queryItem(QStringLiteral("symbol"));
        return symbols;
    }
    // Waits for the panel's next answer or failure.
    static bool settled(BusFollowingPanel& panel, const std::function<void()>& act)
    {
        return settledBy(panel.fetcher(), act);
    }

    // The timer's tick, without waiting six hours for it.
    static void fireRefresh(BusFollowingPanel& panel)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(panel.refreshTimer(), "timeout", Qt::DirectConnection));
    }

    SymbolBus symbolBus;
};

TEST_F(CompanyBusPanelTest, AHiddenPanelAsksAtItsFirstShowForTheBusSymbolsShareClassRoot)
{
    symbolBus.setSymbol(QStringLiteral("BRK.B"));
    BusFollowingPanel panel(&symbolBus);
    EXPECT_EQ(panel.symbol, QStringLiteral("BRK.B"));
    QTest::qWait(50);
    EXPECT_TRUE(askedSymbols().isEmpty()) << "nothing while hidden";

    answerWith(R"({"name":"Berkshire Hathaway"})");
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_EQ(askedSymbols(), QStringList{QStringLiteral("BRK")});
    EXPECT_EQ(panel.company, QStringLiteral("Berkshire Hathaway"));
    EXPECT_GT(panel.frame().lastOkMs, 0);
    EXPECT_TRUE(panel.busStatusPill(panel.frame().lastOkMs).text.startsWith(QStringLiteral("LIVE")));
}

TEST_F(CompanyBusPanelTest, AnEmptyBusGivesTheDefaultSymbol)
{
    BusFollowingPanel panel(&symbolBus);
    answerWith(R"({"name":"NVIDIA"})");
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_EQ(askedSymbols(), QStringList{QStringLiteral("NVDA")});
}

TEST_F(CompanyBusPanelTest, ABusChangeDropsTheOldCompanyAndAsksOnceWhileShown)
{
    BusFollowingPanel panel(&symbolBus);
    answerWith(R"({"name":"NVIDIA"})");
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));

    answerWith(R"({"name":"Apple"})");
    ASSERT_TRUE(settled(panel, [&] {
        symbolBus.setSymbol(QStringLiteral("AAPL"));
        EXPECT_TRUE(panel.company.isEmpty()) << "nothing of the old company while the new one loads";
    }));
    EXPECT_EQ(panel.company, QStringLiteral("Apple"));
    EXPECT_EQ(panel.drops, 1);

    panel.onSymbolChanged(QStringLiteral("AAPL"));
    QTest::qWait(50);
    EXPECT_EQ(askedSymbols(), (QStringList{QStringLiteral("NVDA"), QStringLiteral("AAPL")}));
}

// A hidden panel follows the bus but asks only when shown again, for the symbol then in force.
TEST_F(CompanyBusPanelTest, AHiddenPanelCatchesUpWhenShownAgain)
{
    BusFollowingPanel panel(&symbolBus);
    answerWith(R"({"name":"NVIDIA"})");
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    panel.hide();

    symbolBus.setSymbol(QStringLiteral("MSFT"));
    symbolBus.setSymbol(QStringLiteral("AMZN"));
    QTest::qWait(50);
    EXPECT_EQ(askedSymbols().size(), 1);
    EXPECT_EQ(panel.symbol, QStringLiteral("AMZN"));

    answerWith(R"({"name":"Amazon"})");
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_EQ(askedSymbols(), (QStringList{QStringLiteral("NVDA"), QStringLiteral("AMZN")}));
    EXPECT_EQ(panel.company, QStringLiteral("Amazon"));
}

TEST_F(CompanyBusPanelTest, TheRefreshTimerAsksAgain)
{
    BusFollowingPanel panel(&symbolBus);
    ASSERT_NE(panel.refreshTimer(), nullptr);
    EXPECT_TRUE(panel.refreshTimer()->isActive());
    EXPECT_EQ(panel.refreshTimer()->interval(), 21'600'000);
    answerWith(R"({"name":"NVIDIA"})");
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));

    answerWith(R"({"name":"NVIDIA Corp"})");
    ASSERT_TRUE(settled(panel, [&] { fireRefresh(panel); }));
    EXPECT_EQ(askedSymbols().size(), 2);
    EXPECT_EQ(panel.company, QStringLiteral("NVIDIA Corp"));
}

// Failures keep what is on screen; the pill says OFFLINE before any answer, STALE after one,
// and the next good answer clears the reason.
TEST_F(CompanyBusPanelTest, FailuresGoToTheErrorTextAndThePill)
{
    BusFollowingPanel panel(&symbolBus);
    answerWith("[1]");
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_EQ(panel.frame().errorText, QStringLiteral("bad json"));
    EXPECT_EQ(panel.busStatusPill(0).text, QStringLiteral("OFFLINE"));

    answerWith(R"({"name":"NVIDIA"})");
    ASSERT_TRUE(settled(panel, [&] { fireRefresh(panel); }));
    EXPECT_TRUE(panel.frame().errorText.isEmpty());

    backend->queueReply(QLatin1String(kBusPanelPath), jsonBody("{}", 0, 404));
    ASSERT_TRUE(settled(panel, [&] { fireRefresh(panel); }));
    EXPECT_FALSE(panel.frame().errorText.isEmpty());
    EXPECT_EQ(panel.company, QStringLiteral("NVIDIA")) << "the data stays";
    EXPECT_EQ(panel.busStatusPill(panel.frame().lastOkMs).text, QStringLiteral("STALE"));
}

// A hidden panel that changed symbol sent nothing, so the previous company's reply, answer
// or failure, that lands afterwards changes nothing under the new symbol.
TEST_F(CompanyBusPanelTest, ThePreviousCompanysLateReplyChangesNothingOnAHiddenPanel)
{
    struct LateReply {
        const char* what;
        int status;
    };
    for (const LateReply& late : {LateReply{"answer", 200}, LateReply{"failure", 404}}) {
        SCOPED_TRACE(late.what);
        SymbolBus bus;
        BusFollowingPanel panel(&bus);
        answerWith(R"({"name":"NVIDIA"})");
        ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
        const qint64 answeredAt = panel.frame().lastOkMs;

        backend->queueReply(QLatin1String(kBusPanelPath), jsonBody(R"({"name":"NVIDIA Corp"})", 300, late.status));
        ASSERT_TRUE(settled(panel, [&] {
            fireRefresh(panel);
            panel.hide();
            bus.setSymbol(QStringLiteral("AMZN"));
        }));
        EXPECT_TRUE(panel.company.isEmpty());
        EXPECT_EQ(panel.frame().lastOkMs, answeredAt);
        EXPECT_TRUE(panel.frame().errorText.isEmpty());
    }
}

} // namespace
} // namespace veltrane
