#include "IbkrPortfolioRoutes.h"

namespace veltrane::testing {

void routeIbkrPortfolio(GatewayStandin& server, const std::string& apiBase, const std::string& account,
                        const std::string& summaryJson, const std::vector<std::string>& positionRows) {
    const std::string portfolio = apiBase + "/portfolio/";
    server.route("GET", portfolio + "accounts",
                 GatewayStandin::Reply::with(200, R"([{"id":")" + account + R"(","accountId":")" + account + R"("}])"));
    server.route("GET", portfolio + account + "/summary", GatewayStandin::Reply::with(200, summaryJson));
    // Adding one leaves a last page with fewer than 30 rows: 65 rows give pages of 30, 30 and 5,
    // 30 rows give a full page and "[]", no rows give just "[]".
    const std::size_t pages = positionRows.size() / kIbkrPositionsPageRows + 1;
    for (std::size_t page = 0; page < pages; ++page) {
        std::string body = "[";
        for (std::size_t i = page * kIbkrPositionsPageRows;
             i < positionRows.size() && i < (page + 1) * kIbkrPositionsPageRows; ++i) {
            if (body.size() > 1) body += ',';
            body += positionRows[i];
        }
        body += ']';
        server.route("GET", portfolio + account + "/positions/" + std::to_string(page),
                     GatewayStandin::Reply::with(200, std::move(body)));
    }
}

}  // namespace veltrane::testing
