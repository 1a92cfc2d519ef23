/*
 * Pins down how a broker snapshot is reconciled with the terminal's own book, from raw FIX fields
 * to the text a trader reads. Broker rows and local rows go into a ReconcileBooks,
 * compareReconcileBooks turns that and a report of which legs answered into a full report, and the
 * verdict and both texts are derived from the report. The tests share no state: small helpers
 * build reports and rows, and most tests walk a table of named cases so that a failure prints the
 * case it came from.
 */
#include "fix/FixReconcile.h"
#include "fix/FixSession.h"

#include "FixTestApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using Report = FixSession::ReconcileReport;
using fix_test::fields;

// Baseline for the verdict and text tests: both legs answered and compared, all difference lists
// empty. A test changes one thing on it, so whatever then changes in the result comes from that
// one thing.
Report cleanReport()
{
    Report report;
    report.ordersAvail = true;
    report.posAvail = true;
    report.ordersCompared = true;
    report.posCompared = true;
    return report;
}

// A report nobody filled in must not pass as a successful check, so the default state has to fall
// on the unverified side.
TEST(ReconcileReportTest, DefaultReportIsNotClean)
{
    EXPECT_FALSE(Report{}.isVerifiedClean());
}

TEST(ReconcileReportTest, BothLegsComparedWithoutDifferencesIsClean)
{
    EXPECT_TRUE(cleanReport().isVerifiedClean());
}

// Guards the conjunction behind isVerifiedClean: four flags must be true and four lists empty. A
// new kind of difference needs its own row here, or a report carrying it could still count as
// clean unnoticed.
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
        // Built anew for each case, so that one spoiled field cannot hide that the next one is
        // ignored.
        Report report = cleanReport();
        c.spoil(report);
        EXPECT_FALSE(report.isVerifiedClean()) << c.name;
    }
}

// Fixes the precedence of the verdicts: a difference outranks an unverified leg, and an unverified
// leg outranks clean. The log word is checked with each verdict so that the two cannot drift
// apart.
TEST(ReconcileReportTest, VerdictFollowsTheFirstRuleThatHolds)
{
    struct Case {
        std::string name;
        std::function<void(Report&)> shape;
        FixSession::ReconcileVerdict verdict;
        std::string logWord;
    };
    const std::vector<Case> cases = {
        {"default report", [](Report& r) { r = Report{}; }, FixSession::NotVerified, "NOT-VERIFIED"},
        {"both legs compared, nothing differs", [](Report&) {}, FixSession::VerifiedClean, "verified-clean"},
        {"positions not compared", [](Report& r) { r.posCompared = false; }, FixSession::NotVerified,
         "NOT-VERIFIED"},
        {"difference while one leg is unverified",
         [](Report& r) {
             // Only the orders leg is verified here, yet the unknown carried order must still give
             // Differences. If the missing leg were tested first, a real discrepancy would be
             // reported as merely not verified.
             r.posAvail = r.posCompared = false;
             r.unackedUnknown.append("veltrane-000042");
         },
         FixSession::Differences, "differences"},
        {"carried order seen by the broker is no difference", [](Report& r) { r.unackedSeen.append("A-1"); },
         FixSession::VerifiedClean, "verified-clean"},
    };
    for (const Case& c : cases) {
        Report report = cleanReport();
        c.shape(report);
        EXPECT_EQ(report.verdict(), c.verdict) << c.name;
        EXPECT_EQ(FixSession::verdictLogWord(report.verdict()), c.logWord) << c.name;
    }
}

FixSession::BrokerWorkingOrder brokerOrder(const char* clOrdId, const char* origClOrdId = "")
{
    FixSession::BrokerWorkingOrder order;
    order.clOrdId = clOrdId;
    order.origClOrdId = origClOrdId;
    return order;
}

FixSession::BrokerPosition brokerPosition(const char* symbol, double netQty)
{
    FixSession::BrokerPosition position;
    position.symbol = QString::fromUtf8(symbol);
    position.netQty = netQty;
    return position;
}

// Unlike cleanReport, this leaves both compared flags false. compareReconcileBooks has to set them
// itself, so the expectations on ordersCompared and posCompared prove that a comparison took
// place.
Report answeredLegs()
{
    Report report;
    report.ordersAvail = true;
    report.posAvail = true;
    return report;
}

// Reduces rows to their ids in list order, so that one equality check covers content, count and
// order, and a failure prints readable ids.
QList<QByteArray> ids(const QList<FixSession::BrokerWorkingOrder>& rows)
{
    QList<QByteArray> out;
    for (const auto& row : rows)
        out << row.clOrdId;
    return out;
}

QList<QByteArray> ids(const QList<FixSession::LocalWorkingOrder>& rows)
{
    QList<QByteArray> out;
    for (const auto& row : rows)
        out << row.clOrdId;
    return out;
}

// Renders each row as symbol and quantity, for example "ES 1" for 1.0 and "CL -2" for -2.0, which
// keeps the expected values in the tables short.
QStringList positions(const QList<FixSession::BrokerPosition>& rows)
{
    QStringList out;
    for (const auto& row : rows)
        out << QStringLiteral("%1 %2").arg(row.symbol).arg(row.netQty);
    return out;
}

// An order pairs up if the local id equals either the broker's current id or the one it replaced.
// With broker B-2 replacing B-1 and a local B-1, neither side is reported; matching on the current
// id alone would report both B-2 and B-1 as differences.
TEST(CompareReconcileBooksTest, OrdersMatchByClOrdIdOrThroughTheReplacedId)
{
    struct Case {
        std::string name;
        QList<FixSession::BrokerWorkingOrder> broker;
        QList<FixSession::LocalWorkingOrder> local;
        QList<QByteArray> brokerOnly;
        QList<QByteArray> localOnly;
    };
    // The "abc" and "ABC" row must yield a difference on both sides, since ids, unlike symbols,
    // are not case-folded. The last row uses X-2 before X-1 so that a sorted result would fail.
    const std::vector<Case> cases = {
        {"one unknown order on each side", {brokerOrder("THEIRS-9")}, {{"MINE-1", QStringLiteral("ES"), 2.0}},
         {"THEIRS-9"}, {"MINE-1"}},
        {"replaced order matches its previous id", {brokerOrder("B-2", "B-1")}, {{"B-1", QStringLiteral("ES"), 1.0}},
         {}, {}},
        {"ids are compared byte for byte", {brokerOrder("abc")}, {{"ABC", {}, 1.0}}, {"abc"}, {"ABC"}},
        {"a local order without id is neither compared nor reported", {}, {{"", QStringLiteral("ES"), 1.0}}, {}, {}},
        {"snapshot order is kept", {brokerOrder("X-2"), brokerOrder("X-1")}, {}, {"X-2", "X-1"}, {}},
    };
    for (const Case& c : cases) {
        ReconcileBooks books;
        books.brokerOrders = c.broker;
        books.localOrders = c.local;
        books.localPositions = QList<FixSession::LocalPosition>{};
        const Report report = compareReconcileBooks(answeredLegs(), books);
        EXPECT_TRUE(report.ordersCompared) << c.name;
        EXPECT_EQ(ids(report.brokerOnly), c.brokerOnly) << c.name;
        EXPECT_EQ(ids(report.localOnly), c.localOnly) << c.name;
        // The full broker list stays in the report even when its orders match, so it is counted
        // against the input and not against the differences.
        EXPECT_EQ(report.brokerOrders.size(), c.broker.size()) << c.name;
    }
}

// Both sides are keyed by the trimmed, upper-cased symbol, and a symbol missing on one side counts
// as quantity 0. A mismatch row shows the broker's quantity, not the local one: local NQ 1 with no
// broker row gives "NQ 0".
TEST(CompareReconcileBooksTest, PositionsCompareByTrimmedUpperCaseSymbolAndCarryTheBrokersFigure)
{
    struct Case {
        std::string name;
        QList<FixSession::BrokerPosition> broker;
        QList<FixSession::LocalPosition> local;
        QStringList mismatch;
    };
    // The last row tells overwriting from adding: " es" and "ES" share a key, so the later 4
    // replaces the 1 and equals the broker's 4, while a sum of 5 would be a mismatch. In the
    // tolerance row the gap is 1e-10, below the 1e-9 limit.
    const std::vector<Case> cases = {
        {"quantities differ", {brokerPosition("ES", 1)}, {{QStringLiteral("ES"), 3}}, {"ES 1"}},
        {"lower case and a trailing blank still match", {brokerPosition("ES", 2)}, {{QStringLiteral("es "), 2}}, {}},
        {"local position the broker does not report", {}, {{QStringLiteral("NQ"), 1}}, {"NQ 0"}},
        {"broker position with no local one", {brokerPosition("CL", -2)}, {}, {"CL -2"}},
        {"flat on both sides without a counterpart", {brokerPosition("GC", 0)}, {{QStringLiteral("ZB"), 0}}, {}},
        {"within 1e-9 is equal", {brokerPosition("ES", 1.0000000001)}, {{QStringLiteral("ES"), 1}}, {}},
        {"a later local position with the same key wins", {brokerPosition("ES", 4)},
         {{QStringLiteral("ES"), 1}, {QStringLiteral(" es"), 4}}, {}},
    };
    for (const Case& c : cases) {
        ReconcileBooks books;
        books.brokerPositions = c.broker;
        books.localOrders = QList<FixSession::LocalWorkingOrder>{};
        books.localPositions = c.local;
        const Report report = compareReconcileBooks(answeredLegs(), books);
        EXPECT_TRUE(report.posCompared) << c.name;
        EXPECT_EQ(positions(report.posMismatch), c.mismatch) << c.name;
    }
}

// A leg is compared only if the broker answered it and the terminal supplied a list. Each half of
// the test takes away one of these two conditions while the broker rows stay the same.
TEST(CompareReconcileBooksTest, MissingProviderOrUnansweredLegIsNeverCompared)
{
    ReconcileBooks books;
    books.brokerOrders = {brokerOrder("THEIRS-9")};
    books.brokerPositions = {brokerPosition("ES", 1)};
    books.carriedUnacked = {"C-1"};

    // localOrders and localPositions are still unset here, which differs from an empty list. Unset
    // means there is nothing to compare with, so THEIRS-9 is kept as a broker order but not
    // reported as broker-only.
    const Report noProviders = compareReconcileBooks(answeredLegs(), books);
    EXPECT_FALSE(noProviders.ordersCompared);
    EXPECT_FALSE(noProviders.posCompared);
    EXPECT_EQ(ids(noProviders.brokerOrders), QList<QByteArray>{"THEIRS-9"});
    EXPECT_TRUE(noProviders.brokerOnly.isEmpty());
    // Carried orders are checked against the snapshot alone, so this works without a local list.
    // C-1 is not among the known ids and the orders leg did answer, hence it is unknown.
    EXPECT_EQ(noProviders.unackedUnknown, QList<QByteArray>{"C-1"}) << "the snapshot answered for the carried order";

    // Empty but set lists now mean that the terminal holds nothing, which is comparable. The
    // missing answers are thus the only reason left for not comparing.
    books.localOrders = QList<FixSession::LocalWorkingOrder>{};
    books.localPositions = QList<FixSession::LocalPosition>{};
    // A default report marks both legs as unanswered. Rows present in the books must then be left
    // out of the report, as the two isEmpty checks on the broker lists require.
    const Report unanswered = compareReconcileBooks(Report{}, books);
    EXPECT_FALSE(unanswered.ordersCompared);
    EXPECT_FALSE(unanswered.posCompared);
    EXPECT_TRUE(unanswered.brokerOrders.isEmpty());
    EXPECT_TRUE(unanswered.brokerPositions.isEmpty());
    EXPECT_TRUE(unanswered.unackedUnknown.isEmpty()) << "an unanswered leg cannot say an order is unknown";
    EXPECT_EQ(unanswered.verdict(), FixSession::NotVerified);
}

// Carried ids are split by whether the snapshot's known ids contain them, not by whether they are
// still working. No broker order is listed here, yet FILLED-1 and OLD-2 count as seen; only LOST-3
// is a difference, and it alone moves the verdict away from clean.
TEST(CompareReconcileBooksTest, CarriedOrdersAreSeenWhenTheSnapshotMentionsThemInAnyStatus)
{
    ReconcileBooks books;
    books.knownIds = {"FILLED-1", "OLD-2"};
    books.carriedUnacked = {"FILLED-1", "LOST-3", "OLD-2"};
    books.localOrders = QList<FixSession::LocalWorkingOrder>{};
    books.localPositions = QList<FixSession::LocalPosition>{};
    const Report report = compareReconcileBooks(answeredLegs(), books);
    EXPECT_EQ(report.unackedSeen, (QList<QByteArray>{"FILLED-1", "OLD-2"}));
    EXPECT_EQ(report.unackedUnknown, QList<QByteArray>{"LOST-3"});
    EXPECT_EQ(report.verdict(), FixSession::Differences);
}

// Each uncompared leg adds one phrase with its reason, orders before positions, and a compared leg
// adds none. The fault flag is expected to be true when a leg got no answer, and false when the
// terminal had no list of its own or the reason lies in the settings.
TEST(ReconcileTextsTest, UnavailableTextNamesEveryUncomparedLegOrdersFirst)
{
    struct Case {
        std::string name;
        std::function<void(Report&)> shape;
        QString phrases;
        bool brokerFault;
    };
    const std::vector<Case> cases = {
        {"deadline without an answer",
         [](Report& r) {
             r = Report{};
             r.ordersReason = r.posReason = TraderText::phrased("your broker never answered");
         },
         QStringLiteral("open orders (your broker never answered) and positions (your broker never answered)"), true},
        {"both answered, nothing of my own",
         [](Report& r) { r.ordersCompared = r.posCompared = false; },
         QStringLiteral("open orders (I got their list but had nothing of my own to check it against) and positions "
                        "(I got their numbers but had nothing of my own to check them against)"),
         false},
        {"settings reason only",
         [](Report& r) {
             r.posAvail = r.posCompared = false;
             r.posReason = TraderText::phrased("no broker account number is configured, so I cannot ask for your positions");
             r.posSetupReason = true;
         },
         QStringLiteral("positions (no broker account number is configured, so I cannot ask for your positions)"), false},
        {"empty reason reads no answer",
         [](Report& r) { r.ordersAvail = r.ordersCompared = false; }, QStringLiteral("open orders (no answer)"), true},
    };
    for (const Case& c : cases) {
        Report report = cleanReport();
        c.shape(report);
        // Starts as the opposite of the expected value, so the case fails if uncomparedLegPhrases
        // leaves the flag untouched, whether true or false is expected.
        bool brokerFault = !c.brokerFault;
        const std::vector<TraderText> phrases = uncomparedLegPhrases(report, &brokerFault);
        EXPECT_EQ(brokerFault, c.brokerFault) << c.name;
        EXPECT_EQ(reconcileUnavailableText(phrases).english(),
                  QStringLiteral("I could not check your book against the broker's: %1. What you see here is what I "
                                 "have, not what they have — if the session has just come back after a drop, verify "
                                 "against the broker's own screen before you trade.")
                      .arg(c.phrases))
            << c.name;
    }
}

// Kinds with a count of zero are left out and the others are joined by a semicolon. Two reports
// with two kinds each cover all four phrases, and the exact comparison also catches a phrase that
// should be absent.
TEST(ReconcileTextsTest, MismatchTextCountsEachKindOfDifference)
{
    Report report = cleanReport();
    report.brokerOnly << brokerOrder("THEIRS-9");
    report.localOnly << FixSession::LocalWorkingOrder{"MINE-1", QStringLiteral("ES"), 2.0};
    const QString tail = QStringLiteral(". I have not changed anything on my side — nothing was adopted and nothing "
                                        "was dropped. Look at both screens before you trade.");
    EXPECT_EQ(reconcileMismatchText(report).english(),
              QStringLiteral("Your broker's book and mine disagree: 1 working order(s) at the broker that I don't "
                             "have; 1 order(s) I show as working that the broker doesn't")
                  + tail);

    // Starts over from a clean report; otherwise the order differences from above would show up in
    // the second text as well.
    report = cleanReport();
    report.posMismatch << brokerPosition("ES", 1) << brokerPosition("NQ", 0);
    report.unackedUnknown << "U-1" << "U-2" << "U-3";
    EXPECT_EQ(reconcileMismatchText(report).english(),
              QStringLiteral("Your broker's book and mine disagree: 2 position(s) that don't match; 3 order(s) the "
                             "broker's snapshot doesn't mention (they either never reached the duza or already "
                             "closed — I can't tell which from here)")
                  + tail);
}

// An unreadable number leaves its has-flag false and its value 0, so callers can tell "abc" from a
// real zero. The symbol keeps its trailing blank here; trimming belongs to the position
// comparison.
TEST(ReconcileParsingTest, BrokerRowsReadOnlyWhatIsReadable)
{
    const auto order = brokerWorkingOrderFrom(fields(
        {{11, "B-2"}, {41, "B-1"}, {37, "OID-7"}, {55, "ESZ6 "}, {54, "2"}, {38, "3"}, {151, "abc"}, {44, "5000.25"}}));
    EXPECT_EQ(order.clOrdId, "B-2");
    EXPECT_EQ(order.origClOrdId, "B-1");
    EXPECT_EQ(order.orderId, "OID-7");
    EXPECT_EQ(order.symbol, QStringLiteral("ESZ6 ")) << "not trimmed";
    EXPECT_EQ(order.side, '2');
    EXPECT_TRUE(order.hasOrderQty);
    EXPECT_EQ(order.orderQty, 3.0);
    EXPECT_FALSE(order.hasLeavesQty);
    EXPECT_EQ(order.leavesQty, 0.0);
    EXPECT_TRUE(order.hasPrice);
    EXPECT_EQ(order.price, 5000.25);
    // Side is a single character, so "12" must give 0 instead of being cut to '1', which would
    // pass for a valid side.
    EXPECT_EQ(brokerWorkingOrderFrom(fields({{54, "12"}})).side, 0) << "a side of two characters";

    struct Case {
        std::string name;
        FixFields report;
        double netQty;
    };
    // Net quantity is long minus short, with an absent or unreadable part taken as 0: 5 - 2 = 3, 0
    // - 4 = -4 and 0 - 1 = -1.
    const std::vector<Case> cases = {
        {"long minus short", fields({{55, "ES"}, {704, "5"}, {705, "2"}}), 3.0},
        {"only short", fields({{55, "ES"}, {705, "4"}}), -4.0},
        {"unreadable side counts as 0", fields({{55, "ES"}, {704, "x"}, {705, "1"}}), -1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(brokerPositionFrom(c.report).netQty, c.netQty) << c.name;
    const auto settled = brokerPositionFrom(fields({{55, "ES"}, {704, "1"}, {730, "4999.5"}}));
    EXPECT_TRUE(settled.hasSettlPrice);
    EXPECT_EQ(settled.settlPrice, 4999.5);
}

// The whole value must be a number; a readable prefix such as the 5 in "5x" is not enough.
// Negative counts do parse, so a caller that needs a non-negative count has to check that itself.
TEST(ReconcileParsingTest, CountFieldsParseWholeDecimal32BitIntegersOnly)
{
    struct Case {
        std::string name;
        QByteArray value;
        std::optional<int32_t> count;
    };
    // 4294967296 is 2 to the power of 32 and would turn into 0 if it were cut to 32 bits, so the
    // overflow has to give no value rather than a plausible zero.
    const std::vector<Case> cases = {
        {"plain", "5", 5},       {"zero", "0", 0},          {"negative", "-1", -1},
        {"empty", "", {}},       {"trailing text", "5x", {}}, {"blank", "5 ", {}},
        {"overflow", "4294967296", {}}, {"fraction", "2.0", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixFieldCount(fields({{911, c.value}}), 911), c.count) << c.name;
    EXPECT_EQ(fixFieldCount(fields({}), 911), std::nullopt) << "absent";
}

// Today is passed in, so the result does not depend on the clock. With the 17th as today, the 16th
// to the 18th are accepted and the 15th and 19th refused; dashes and a month 13 are refused as
// unreadable dates.
TEST(ReconcileParsingTest, ClearingDateMustBeYesterdayTodayOrTomorrow)
{
    const QDate today(2026, 12, 17);
    struct Case {
        QByteArray date;
        bool usable;
    };
    const std::vector<Case> cases = {
        {"20261216", true}, {"20261217", true},  {"20261218", true},   {"20261215", false},
        {"20261219", false}, {"2026-12-17", false}, {"20261332", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isUsableClearingDate(c.date, today), c.usable) << c.date.toStdString();
    // Needs calendar arithmetic: as plain numbers 20270101 and 20261231 are 8870 apart, although
    // they are neighbouring days.
    EXPECT_TRUE(isUsableClearingDate("20270101", QDate(2026, 12, 31))) << "across a year end";
}

TEST(ReconcileParsingTest, WorkingStatusesAreNewPartialPendingCancelPendingNewAndPendingReplace)
{
    for (const char* status : {"0", "1", "6", "A", "E"})
        EXPECT_TRUE(isWorkingOrdStatus(status)) << status;
    // "00" shows that the whole string is compared and not just its first character, which alone
    // would be a working status.
    for (const char* status : {"2", "4", "8", "C", "", "00"})
        EXPECT_FALSE(isWorkingOrdStatus(status)) << status;
}

TEST(ReconcileParsingTest, LogSafeTurnsControlBytesIntoMarks)
{
    // Each control byte becomes one question mark, including the 0x01 that separates FIX fields
    // and 0x7f, so a value cannot break a log line. The x after \x01 is literal text, because it
    // is no hex digit and ends the escape; a digit or a letter from a to f there would be read as
    // part of it.
    EXPECT_EQ(logSafe(QByteArrayView("ACC\n1\x01x\x7f")), "ACC?1?x?");
    // The text overload replaces the tab but keeps the accented letter, so only control characters
    // are affected, not everything outside ASCII.
    EXPECT_EQ(logSafe(QStringLiteral("é\tES")), "é?ES");
}

} // namespace
} // namespace veltrane
