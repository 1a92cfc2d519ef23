// Every panel on the polled frame that follows a symbol, hidden while its symbol changes:
// the reply to the previous symbol's request, arriving late, never lands under the new one.
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "panels/framework/PolledPanel.h"
#include "panels/fundamentals/SymbolProfileWindow.h"
#include "panels/gamma/GexExpiriesWindow.h"
#include "panels/gamma/OptionsChainWindow.h"
#include "panels/gamma/OptionsGreeksWindow.h"
#include "panels/news/WikiBuzzWindow.h"
#include "panels/options/StrategyBuilderWindow.h"
#include "panels/options/VolSurfaceWindow.h"
#include "panels/ownership/AnalystRatingsWindow.h"
#include "panels/sectors/DarkPoolWindow.h"
#include "services/BackendAddress.h"

#include "ShellTestSupport.h"
#include "services/tests/LogTestSupport.h"
#include "TestHttpServer.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

constexpr qint64 kFirstAnswerMs = 1'790'000'000'000;
constexpr qint64 kLateAnswerMs = kFirstAnswerMs + 60'000;
constexpr int kLateReplyDelayMs = 300;
// Some answer every one of the panels takes for AAPL.
constexpr char kAaplAnswer[] = R"({"symbol":"AAPL"})";

struct LateReplyCase {
    const char* name;
    std::function<PolledPanel*()> make;
    std::function<void(PolledPanel&, const QString&)> setSymbol;
    // False: a name with a control byte is ignored and the panel stays where it was.
    bool movesOntoUnsendableSymbols = true;
};

// Every panel of the frame whose route follows a symbol, by its own setter or the shared
// bus; one row stands for each family that shares a route rule (the company sheets, the
// equity panels, the flat and 3-D vol surfaces).
std::vector<LateReplyCase> symbolFollowingPanels(SymbolBus& bus)
{
    return {
        {"dark pool", [] { return new DarkPoolWindow; },
         [](PolledPanel& p, const QString& s) { static_cast<DarkPoolWindow&>(p).setSymbol(s); }},
        {"wiki buzz", [] { return new WikiBuzzWindow(nullptr); },
         [](PolledPanel& p, const QString& s) { static_cast<WikiBuzzWindow&>(p).setSymbol(s); }},
        {"gamma expiries", [] { return new GexExpiriesWindow; },
         [](PolledPanel& p, const QString& s) { static_cast<GexExpiriesWindow&>(p).setSymbol(s); }, false},
        {"analyst ratings", [] { return new AnalystRatingsWindow; },
         [](PolledPanel& p, const QString& s) { static_cast<AnalystRatingsWindow&>(p).setSymbol(s); }},
        {"symbol profile", [&bus] { return new SymbolProfileWindow(nullptr, &bus); },
         [&bus](PolledPanel&, const QString& s) { bus.setSymbol(s); }},
        {"vol surface", [&bus] { return new VolSurfaceWindow(nullptr, &bus); },
         [&bus](PolledPanel&, const QString& s) { bus.setSymbol(s); }},
        {"options chain", [] { return new OptionsChainWindow; },
         [](PolledPanel& p, const QString& s) { static_cast<OptionsChainWindow&>(p).setSymbol(s); }},
        {"options greeks", [&bus] { return new OptionsGreeksWindow(nullptr, &bus); },
         [&bus](PolledPanel&, const QString& s) { bus.setSymbol(s); }},
        {"strategy builder", [&bus] { return new StrategyBuilderWindow(nullptr, &bus); },
         [&bus](PolledPanel&, const QString& s) { bus.setSymbol(s); }},
    };
}

class PolledPanelLateReplyTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(server.listen());
        address.emplace("VELTRANE_BACKEND_URL", server.baseUrl().toStdString());
        setSessionTokenSource([] { return QStringLiteral("panel-test-token"); });
    }
    void TearDown() override
    {
        setSessionTokenSource({});
        address.reset();
        setDepthClockMs(0);
        ShellFixture::TearDown();
    }

    // Shows the panel on AAPL and waits for its first answer; `asked` is AAPL's route.
    void openOnAapl(const LateReplyCase& c, std::unique_ptr<PolledPanel>& panel, QByteArray& asked)
    {
        symbols.setSymbol(QStringLiteral("MSFT"));
        server.setFallback(test::replyWithBody(kAaplAnswer));
        setDepthClockMs(kFirstAnswerMs);
        panel.reset(c.make());
        panel->resize(600, 400);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        c.setSymbol(*panel, QStringLiteral("AAPL"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->frame().lastOkMs == kFirstAnswerMs; }, 5000))
            << "the answer for AAPL is taken: " << panel->frame().status.toStdString() << " after "
            << (server.requests().isEmpty() ? QByteArray() : server.requests().last().target).toStdString();
        for (const test::HttpRequestRecord& request : server.requests()) {
            if (request.target.contains("AAPL"))
                asked = request.target;
        }
        ASSERT_FALSE(asked.isEmpty());
    }

    SymbolBus symbols;
    test::TestHttpServer server;
    std::optional<testing_support::ScopedEnv> address;
};

TEST_F(PolledPanelLateReplyTest, AHiddenPanelThatChangedSymbolDropsTheLateReplyToThePreviousOne)
{
    const std::vector<LateReplyCase> cases = symbolFollowingPanels(symbols);
    for (const LateReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PolledPanel> panel;
        QByteArray asked;
        openOnAapl(c, panel, asked);
        if (HasFatalFailure())
            return;

        // AAPL asked again, answered late; meanwhile the panel is hidden and moves to NVDA,
        // whose requests fail later still: a panel that asks for NVDA at once, hidden as it
        // is, hears of that failure only once AAPL's reply has come, so the check below
        // runs after the reply it guards against.
        server.script(asked, {test::replyWithBody(kAaplAnswer, 200, kLateReplyDelayMs)});
        server.setFallback(test::replyWithBody("{}", 404, 2 * kLateReplyDelayMs));
        setDepthClockMs(kLateAnswerMs);
        auto* fetcher = panel->findChild<PanelDataFetcher*>();
        ASSERT_NE(fetcher, nullptr);
        QSignalSpy answered(fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failed(fetcher, &PanelDataFetcher::failed);
        const qsizetype before = server.requests().size();
        panel->refresh();
        ASSERT_TRUE(server.waitForRequests(before + 1));
        panel->hide();
        c.setSymbol(*panel, QStringLiteral("NVDA"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answered.isEmpty() || !failed.isEmpty(); }, 5000));
        QCoreApplication::sendPostedEvents();
        EXPECT_NE(panel->frame().lastOkMs, kLateAnswerMs) << "AAPL's reply landed under NVDA";
        server.script(asked, {});
    }
}

// A move onto a symbol the panel refuses to send asks nothing, so the fetcher still holds
// the previous symbol's request: its reply, shown or hidden, is not the refused one's.
TEST_F(PolledPanelLateReplyTest, APanelMovedOntoARefusedSymbolDropsTheReplyToThePreviousOne)
{
    const std::vector<LateReplyCase> cases = symbolFollowingPanels(symbols);
    for (const bool hidden : {false, true}) {
        for (const LateReplyCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (hidden ? " hidden" : " shown"));
            std::unique_ptr<PolledPanel> panel;
            QByteArray asked;
            openOnAapl(c, panel, asked);
            if (HasFatalFailure())
                return;

            server.script(asked, {test::replyWithBody(kAaplAnswer, 200, kLateReplyDelayMs)});
            setDepthClockMs(kLateAnswerMs);
            auto* fetcher = panel->findChild<PanelDataFetcher*>();
            ASSERT_NE(fetcher, nullptr);
            QSignalSpy answered(fetcher, &PanelDataFetcher::fetched);
            const qsizetype before = server.requests().size();
            panel->refresh();
            ASSERT_TRUE(server.waitForRequests(before + 1));
            if (hidden)
                panel->hide();
            c.setSymbol(*panel, QString::fromLatin1("NV\x01" "DA"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !answered.isEmpty(); }, 5000)) << "AAPL's reply comes";
            QCoreApplication::sendPostedEvents();
            if (c.movesOntoUnsendableSymbols)
                EXPECT_NE(panel->frame().lastOkMs, kLateAnswerMs) << "AAPL's reply landed under the refused symbol";
            else
                EXPECT_EQ(panel->frame().lastOkMs, kLateAnswerMs) << "still on AAPL, whose reply is its own";
            server.script(asked, {});
        }
    }
}

} // namespace
} // namespace veltrane
