// The shell-fed company cards as one family against the backend stand-in: what each asks
// for the symbol its link group hands it, its size and words, and how it takes an answer
// and a failure.
#include "panels/fundamentals/CapitalReturnsWindow.h"
#include "panels/fundamentals/FundamentalsWindow.h"
#include "panels/fundamentals/SecurityMasterWindow.h"

#include "CompanyPanelTestSupport.h"

#include <functional>
#include <memory>

namespace veltrane {
namespace {

using testing_support::jsonBody;

// Puts three symbol-fed cards through one table of cases, so what differs between them stands in
// the table while the steps stay shared. A case builds its panel, checks the texts before a symbol
// is set, then hands over a symbol and waits for the fetcher to answer or fail. The same panel
// then gets a second symbol whose reply carries an error. Replies are queued before the symbol is
// handed over, because `setSymbol` is what leads to the request.
class CompanyCardsTest : public testing_support::CompanyPanelFixture {};

TEST_F(CompanyCardsTest, EachCardAsksItsRouteForTheHandedSymbolAndSaysItsOwnWords)
{
    struct Case {
        const char* name;
        // A factory and not a finished panel, so a panel is built inside its own loop pass and
        // destroyed at the end of it.
        std::function<std::unique_ptr<CompanyCardPanel>()> make;
        const char* route;
        QSize minimumSize;
        const char* initialStatus;
        const char* loading;  // for " aapl "
        QByteArray answer;    // one that holds data
        const char* failure;  // for an answer whose error is "no such company"
    };
    const Case cases[] = {
        {"fundamentals", [] { return std::make_unique<FundamentalsWindow>(nullptr); }, "/api/panels/fundamentals",
         {800, 470}, "No symbol", "Loading AAPL\u2026", R"({"overview":{"name":"Apple Inc.","market_cap":3.0e12}})",
         "OFFLINE \u2014 no such company"},
        {"security master", [] { return std::make_unique<SecurityMasterWindow>(nullptr); },
         "/api/panels/security-master", {360, 320}, "Select a symbol", "Loading AAPL...", R"({"name":"Apple Inc."})",
         "OFFLINE - no such company"},
        {"capital returns", [] { return std::make_unique<CapitalReturnsWindow>(nullptr); },
         "/api/panels/capital-returns", {340, 240}, "Select a symbol", "Loading AAPL\u2026",
         R"({"dividends":[{"period":"2024Q4","val":0.25}]})", "OFFLINE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CompanyCardPanel> panel = c.make();
        EXPECT_EQ(panel->minimumSize(), c.minimumSize);
        EXPECT_EQ(panel->frame().status, QString::fromUtf8(c.initialStatus));

        backend->queueReply(QLatin1String(c.route), jsonBody(c.answer));
        // The loading text is checked inside the action, before the wait runs the event loop and
        // the reply can replace it with "LIVE".
        ASSERT_TRUE(settledBy(panel->fetcher(), [&] {
            panel->setSymbol(QStringLiteral(" aapl "));
            EXPECT_EQ(panel->frame().status, QString::fromUtf8(c.loading));
        }));
        const auto sent = requestsTo(c.route);
        ASSERT_EQ(sent.size(), 1);
        // The blanks around " aapl " are trimmed and the letters raised before the path is built,
        // so the target ends in `?symbol=AAPL`.
        EXPECT_EQ(QString::fromUtf8(sent.front().target), QStringLiteral("%1?symbol=AAPL").arg(QLatin1String(c.route)));
        EXPECT_TRUE(panel->frame().hasData);
        EXPECT_EQ(panel->frame().status, QStringLiteral("LIVE"));

        // This reply has status 200; the `error` key in its body makes it a failure. Two cards add
        // the reason to their status, while capital returns says only "OFFLINE".
        backend->queueReply(QLatin1String(c.route), jsonBody(R"({"error":"no such company"})"));
        ASSERT_TRUE(settledBy(panel->fetcher(), [&] { panel->setSymbol(QStringLiteral("MSFT")); }));
        EXPECT_EQ(panel->frame().status, QString::fromUtf8(c.failure));
    }
}

} // namespace
} // namespace veltrane
