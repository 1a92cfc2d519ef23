// Every panel on the polled frame that follows a symbol, hidden while its symbol changes:
// the reply to the previous symbol's request, arriving late, never lands under the new one.
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "panels/framework/PolledPanel.h"
#include "panels/fundamentals/SymbolProfileWindow.h"
#include "panels/gamma/GexExpiriesWindow.h"
#include "panels/news/WikiBuzzWindow.h"
#include "panels/ownership/AnalystRatingsWindow.h"
#include "panels/sectors/DarkPoolWindow.h"
#include "services/BackendAddress.h"

#include "ShellTestSupport.h"
#include "TestHttpServer.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

constexpr qint64 kFirstAnswerMs = 1'790'000'000'000;
constexpr qint64 kLateAnswerMs = kFirstAnswerMs + 60'000;
// Some answer every one of the panels takes for AAPL.
constexpr char kAaplAnswer[] = R"({"symbol":"AAPL"})";

class PolledPanelLateReplyTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(server.listen());
        qputenv("VELTRANE_BACKEND_URL", server.baseUrl().toUtf8());
        setSessionTokenSource([] { return QStringLiteral("panel-test-token"); });
    }
    void TearDown() override
    {
        setSessionTokenSource({});
        qunsetenv("VELTRANE_BACKEND_URL");
        setDepthClockMs(0);
        ShellFixture::TearDown();
    }

    test::TestHttpServer server;
};

TEST_F(PolledPanelLateReplyTest, AHiddenPanelThatChangedSymbolDropsTheLateReplyToThePreviousOne)
{
    SymbolBus bus;
    struct Case {
        const char* name;
        std::function<PolledPanel*()> make;
        std::function<void(PolledPanel&, const QString&)> setSymbol;
    };
    const std::vector<Case> cases = {
        {"dark pool", [] { return new DarkPoolWindow; },
         [](PolledPanel& p, const QString& s) { static_cast<DarkPoolWindow&>(p).setSymbol(s); }},
        {"wiki buzz", [] { return new WikiBuzzWindow(nullptr); },
         [](PolledPanel& p, const QString& s) { static_cast<WikiBuzzWindow&>(p).setSymbol(s); }},
        {"gamma expiries", [] { return new GexExpiriesWindow; },
         [](PolledPanel& p, const QString& s) { static_cast<GexExpiriesWindow&>(p).setSymbol(s); }},
        {"analyst ratings", [] { return new AnalystRatingsWindow; },
         [](PolledPanel& p, const QString& s) { static_cast<AnalystRatingsWindow&>(p).setSymbol(s); }},
        {"symbol profile", [&bus] { return new SymbolProfileWindow(nullptr, &bus); },
         [&bus](PolledPanel&, const QString& s) { bus.setSymbol(s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.setSymbol(QStringLiteral("MSFT"));
        server.setFallback(test::replyWithBody(kAaplAnswer));
        setDepthClockMs(kFirstAnswerMs);
        std::unique_ptr<PolledPanel> panel(c.make());
        panel->resize(600, 400);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        c.setSymbol(*panel, QStringLiteral("AAPL"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->frame().lastOkMs == kFirstAnswerMs; }, 5000))
            << "the answer for AAPL is taken: " << panel->frame().status.toStdString() << " after "
            << (server.requests().isEmpty() ? QByteArray() : server.requests().last().target).toStdString();
        QByteArray asked;
        for (const test::HttpRequestRecord& request : server.requests()) {
            if (request.target.contains("AAPL"))
                asked = request.target;
        }
        ASSERT_FALSE(asked.isEmpty());

        // AAPL asked again, answered late; meanwhile the panel is hidden and moves to NVDA,
        // whose requests fail.
        server.script(asked, {test::replyWithBody(kAaplAnswer, 200, 300)});
        server.setFallback(test::replyWithBody("{}", 404));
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

} // namespace
} // namespace veltrane
