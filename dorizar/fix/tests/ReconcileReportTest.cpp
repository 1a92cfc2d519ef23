#include "fix/FixSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using Report = FixSession::ReconcileReport;

Report cleanReport()
{
    Report report;
    report.ordersAvail = true;
    report.posAvail = true;
    report.ordersCompared = true;
    report.posCompared = true;
    return report;
}

TEST(ReconcileReportTest, DefaultReportIsNotClean)
{
    EXPECT_FALSE(Report{}.isVerifiedClean());
}

TEST(ReconcileReportTest, BothLegsComparedWithoutDifferencesIsClean)
{
    EXPECT_TRUE(cleanReport().isVerifiedClean());
}

TEST(ReconcileReportTest, AnyMissingLegOrDifferenceSpoilsAnOtherwiseCleanReport)
{
    struct Case {
        std::string name;
        std::function<void(Report&)> spoil;
    };
    const std::vector<Case> cases = {
        {"orders not available", [](Report& r) { r.ordersAvail = false; }},
        {"positions not available", [](Report& r) { r.posAvail = false; }},
        {"orders not compared", [](Report& r) { r.ordersCompared = false; }},
        {"positions not compared", [](Report& r) { r.posCompared = false; }},
        {"order only at the broker",
         [](Report& r) {
             FixSession::BrokerWorkingOrder order;
             order.clOrdId = "THEIRS-9";
             r.brokerOnly.append(order);
         }},
        {"order only in the terminal",
         [](Report& r) {
             FixSession::LocalWorkingOrder order;
             order.clOrdId = "MINE-1";
             r.localOnly.append(order);
         }},
        {"position mismatch",
         [](Report& r) {
             FixSession::BrokerPosition position;
             position.symbol = QStringLiteral("ES");
             position.netQty = 1.0;
             r.posMismatch.append(position);
         }},
        {"unacked order unknown to the broker", [](Report& r) { r.unackedUnknown.append("veltrane-000042"); }},
    };
    for (const Case& c : cases) {
        Report report = cleanReport();
        c.spoil(report);
        EXPECT_FALSE(report.isVerifiedClean()) << c.name;
    }
}

} // namespace
} // namespace veltrane
