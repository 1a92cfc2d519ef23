/*
 * Checks the JSON order-flow block built for a fired alert, and the one-word provenance given to a
 * fill. The fixture feeds books and prints into the process-wide tracker, then `attach` asks for
 * the block at a chosen clock value and the tests compare its `book` and `tape` parts. Times are
 * small hand-picked milliseconds, so ages and windows can be worked out by subtraction. Expected
 * reasons are compared as whole sentences, so a change of wording in the attachment code has to be
 * matched here. The provenance test at the end uses neither fixture nor tracker.
 */
#include "localfeed/FillProvenance.h"
#include "localfeed/OrderFlowAttachment.h"
#include "localfeed/OrderFlowTracker.h"

#include "LocalFeedTestSupport.h"

#include <QJsonDocument>

namespace veltrane {
namespace {

// Needs the application object from the constructor and a tracker with nothing recorded. The
// tracker is a singleton, so whatever one test records would otherwise be visible to the next.
class OrderFlowAttachmentTest : public testing_support::IsolatedHomeFixture {
protected:
    OrderFlowAttachmentTest() { testing_support::localFeedTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // Closing the gate drops what the tracker holds, and opening it again starts an empty
        // session. Calling `setCollecting(true)` alone would not clear anything left by an earlier
        // test.
        tracker.setCollecting(false);
        tracker.setCollecting(true);
    }
    void TearDown() override
    {
        // The gate is closed before the base fixture takes down its part, leaving the shared
        // tracker empty and not recording between tests.
        tracker.setCollecting(false);
        IsolatedHomeFixture::TearDown();
    }

    // The example session: the 10-level ES book at 900, a buy of 4 at 5000.25 and a sell
    // of 1 at 5000.
    void recordEsSession()
    {
        tracker.noteBook(QStringLiteral("ES"), testing_support::esTenLevelDepthBook(), 900);
        tracker.notePrint(QStringLiteral("ES"), 5000.25, 4, true, 920);
        tracker.notePrint(QStringLiteral("ES"), 5000, 1, false, 950);
    }

    // Sets just the id, symbol and threshold. `book_metric` and `conditions` keep their defaults,
    // which the tests treat as a plain price alert. A threshold of 0 stands for "no threshold".
    static AlertEntry esAlert(double threshold)
    {
        AlertEntry alert;
        alert.id = QStringLiteral("a1");
        alert.symbol = QStringLiteral("ES");
        alert.threshold = threshold;
        return alert;
    }

    // Derives the dealer-book flag from the alert itself, so a test turns an alert into a
    // dealer-book one by setting `book_metric` to a non-zero value. The default `now` of 1000 lies
    // just after the example session, whose last event is at 950.
    QJsonObject attach(const AlertEntry& alert, double fired, int64_t now = 1000)
    {
        return orderFlowAttachment(alert, alert.book_metric != 0, fired, now, &tracker);
    }

    OrderFlowTracker& tracker = OrderFlowTracker::instance();
};

// A missing key gives an empty object, so a block without a book fails the comparison that follows
// instead of crashing.
QJsonObject attachedBookOf(const QJsonObject& flow)
{
    return flow.value(QStringLiteral("book")).toObject();
}

QJsonObject atLevelOf(const QJsonObject& flow)
{
    return attachedBookOf(flow).value(QStringLiteral("atLevel")).toObject();
}

// With `now` at 1000, the book stamped 900 is 100 ms old. The tape window opens at the first
// print, 920, and so spans 80 ms, while the last print at 950 is 50 ms old. Delta is 4 bought
// minus 1 sold, which is 3.
TEST_F(OrderFlowAttachmentTest, TheExampleSessionReadsTheLadderAtTheAlertLevelAndTheTape)
{
    recordEsSession();
    const QJsonObject flow = attach(esAlert(4999.75), 4999.75);
    EXPECT_EQ(flow.value(QStringLiteral("symbol")).toString(), QStringLiteral("ES"));
    EXPECT_TRUE(flow.value(QStringLiteral("available")).toBool());

    const QJsonObject book = attachedBookOf(flow);
    // The whole object is compared, so an extra or missing key fails too. `atLevel` and
    // `topOfBook` are copied from the actual value to keep them out of this comparison; they get
    // their own checks below.
    EXPECT_EQ(book, (QJsonObject{{QStringLiteral("available"), true},
                                 {QStringLiteral("asOfMs"), 900},
                                 {QStringLiteral("ageMs"), 100},
                                 {QStringLiteral("staleAfterMs"), 5000},
                                 {QStringLiteral("stale"), false},
                                 {QStringLiteral("bestBid"), 4999.75},
                                 {QStringLiteral("bestBidSize"), 100},
                                 {QStringLiteral("bestAsk"), 5000.25},
                                 {QStringLiteral("bestAskSize"), 120},
                                 {QStringLiteral("atLevel"), book.value(QStringLiteral("atLevel"))},
                                 {QStringLiteral("topOfBook"), book.value(QStringLiteral("topOfBook"))}}));
    EXPECT_EQ(atLevelOf(flow), (QJsonObject{{QStringLiteral("available"), true},
                                            {QStringLiteral("price"), 4999.75},
                                            {QStringLiteral("bidSize"), 100},
                                            {QStringLiteral("askSize"), 0},
                                            {QStringLiteral("asOfMs"), 900}}))
        << "no ask rests at the best bid, and that is a measured 0";
    // Ten sizes running from 100 to 109 add up to 1045, and ten from 120 to 129 add up to 1245.
    EXPECT_EQ(book.value(QStringLiteral("topOfBook")).toObject(),
              (QJsonObject{{QStringLiteral("levelsPerSide"), 10},
                           {QStringLiteral("bidSize"), 1045},
                           {QStringLiteral("askSize"), 1245}}));

    const QJsonObject tape = flow.value(QStringLiteral("tape")).toObject();
    EXPECT_EQ(tape.value(QStringLiteral("delta")).toDouble(), 3);
    EXPECT_EQ(tape.value(QStringLiteral("buyVolume")).toDouble(), 4);
    EXPECT_EQ(tape.value(QStringLiteral("sellVolume")).toDouble(), 1);
    EXPECT_EQ(tape.value(QStringLiteral("prints")).toInt(), 2);
    EXPECT_EQ(tape.value(QStringLiteral("sinceMs")).toInt(), 920);
    EXPECT_EQ(tape.value(QStringLiteral("windowMs")).toInt(), 80);
    EXPECT_EQ(tape.value(QStringLiteral("lastPrintMs")).toInt(), 950);
    EXPECT_EQ(tape.value(QStringLiteral("lastPrintAgeMs")).toInt(), 50);
    EXPECT_EQ(tape.value(QStringLiteral("last")).toDouble(), 5000);
    EXPECT_EQ(tape.value(QStringLiteral("lastSize")).toDouble(), 1);
    EXPECT_EQ(tape.value(QStringLiteral("lastAtMs")).toInt(), 950);
    EXPECT_EQ(tape.value(QStringLiteral("basis")).toString(),
              QStringLiteral("Cumulative buy minus sell volume over the prints this terminal received in the window "
                             "above. It is my own tape, not an exchange-published delta."));
}

// Covers which rule wins when an alert could name several levels. The dealer alert has a threshold
// of 6350 and the rule has a usable fired price of 5000.25, yet both are refused because of their
// kind. In the first case the reason quotes 5400, the threshold, and not the fired 5400.25.
TEST_F(OrderFlowAttachmentTest, TheLevelReadingIsUnavailableWithItsReason)
{
    recordEsSession();
    AlertEntry dealer = esAlert(6350);
    dealer.book_metric = 2;
    AlertEntry rule = esAlert(0);
    // One default condition is enough to make the alert count as a multi-condition rule.
    rule.conditions.push_back(AlertCondition{});
    struct Case {
        const char* name;
        AlertEntry alert;
        double fired;
        const char* reason;
    };
    // The held window runs from the lowest bid, 4999.75 - 9 * 0.25 = 4997.50, to the highest ask,
    // 5000.25 + 9 * 0.25 = 5002.50. The price 5000 is inside it but 0.25 from either best level,
    // more than the half tick of 0.125.
    const Case cases[] = {
        {"outside the held window", esAlert(5400), 5400.25,
         "5400.0000 is outside the depth window I hold for ES (4997.5000 to 5002.5000)."},
        {"dealer-book alert", dealer, 0,
         "This alert watches the dealer book, not a price level, so there is no level to read the ladder at."},
        {"multi-condition rule", rule, 5000.25,
         "This is a multi-condition rule — it names no single price level to read the ladder at."},
        {"no threshold and no fired price", esAlert(0), 0,
         "This alert has no single price level to read the ladder at."},
        {"between levels", esAlert(5000.0), 5000,
         "5000.0000 isn't a level on ES's book — the nearest ones are more than half a tick away."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject level = atLevelOf(attach(c.alert, c.fired));
        EXPECT_EQ(level, (QJsonObject{{QStringLiteral("available"), false},
                                      {QStringLiteral("reason"), QString::fromUtf8(c.reason)}}));
    }
    // Without a threshold the fired price is the level.
    EXPECT_EQ(atLevelOf(attach(esAlert(0), 5000.25)).value(QStringLiteral("askSize")).toDouble(), 120);
}

// The bound is inclusive: at `now` 10000, a book stamped 5000 is exactly 5000 ms old and still
// fresh, while one stamped 4000 is stale. A stamp of 10500 gives an age of -500, which is reported
// as it is and marked stale, because a negative age can't vouch for freshness.
TEST_F(OrderFlowAttachmentTest, BookAgeGivesStaleAndClockDisagreement)
{
    struct Case {
        const char* name;
        int64_t bookMs;
        bool stale;
        bool disagreement;
    };
    const Case cases[] = {
        {"fresh", 9000, false, false},
        {"exactly the bound", 5000, false, false},
        {"6000 ms old", 4000, true, false},
        {"stamped ahead of now", 10500, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the book of the one before, even when its stamp is earlier, as with
        // 5000 after 9000.
        tracker.noteBook(QStringLiteral("ES"), testing_support::esTenLevelDepthBook(), c.bookMs);
        const QJsonObject book = attachedBookOf(attach(esAlert(4999.75), 4999.75, 10000));
        EXPECT_EQ(book.value(QStringLiteral("ageMs")).toInteger(), 10000 - c.bookMs);
        EXPECT_EQ(book.value(QStringLiteral("stale")).toBool(), c.stale);
        // Tests for the key and not its value: `clockDisagreement` is left out altogether when the
        // clocks agree.
        EXPECT_EQ(book.contains(QStringLiteral("clockDisagreement")), c.disagreement);
    }
}

// A reader must be able to tell "not measured" from a measured 0, so a missing part carries
// `available: false` and a reason, with no number fields.
TEST_F(OrderFlowAttachmentTest, MissingPartsAreMarkedUnavailableNeverZero)
{
    const QJsonObject none = attach(esAlert(4999.75), 4999.75);
    EXPECT_EQ(none, (QJsonObject{{QStringLiteral("symbol"), QStringLiteral("ES")},
                                 {QStringLiteral("available"), false},
                                 {QStringLiteral("reason"),
                                  QStringLiteral("I have no tape and no depth book for ES this session, so there is no "
                                                 "order flow to attach.")}}));
    // Searching the serialized text also catches a size or delta nested at any depth.
    const QByteArray text = QJsonDocument(none).toJson(QJsonDocument::Compact);
    EXPECT_FALSE(text.contains("bidSize") || text.contains("delta"));

    // A null tracker is accepted and has its own reason, distinct from that of a tracker holding
    // nothing.
    EXPECT_EQ(orderFlowAttachment(esAlert(1), false, 1, 1000, nullptr).value(QStringLiteral("reason")).toString(),
              QStringLiteral("No market data was available to read when this fired."));

    // One print makes the tape available while the book still reports its own absence, so the two
    // parts are judged separately.
    tracker.notePrint(QStringLiteral("ES"), 5000, 2, true, 990);
    const QJsonObject printOnly = attach(esAlert(5000), 5000);
    EXPECT_EQ(attachedBookOf(printOnly), (QJsonObject{{QStringLiteral("available"), false},
                                              {QStringLiteral("reason"),
                                               QStringLiteral("No depth book for ES has reached the terminal this "
                                                              "session.")}}));
    EXPECT_TRUE(printOnly.value(QStringLiteral("tape")).toObject().value(QStringLiteral("available")).toBool());

    // The mirror case, a book without prints. The ladder is the ES one stored under another
    // symbol, which does no harm because the tape part alone is compared.
    tracker.noteBook(QStringLiteral("NQ"), testing_support::esTenLevelDepthBook(), 990);
    AlertEntry nq = esAlert(4999.75);
    nq.symbol = QStringLiteral("NQ");
    EXPECT_EQ(attach(nq, 4999.75).value(QStringLiteral("tape")).toObject(),
              (QJsonObject{{QStringLiteral("available"), false},
                           {QStringLiteral("reason"),
                            QStringLiteral("No prints for NQ have reached the terminal this session.")}}));
}

// The source is looked at before the account. SIM_THEO in either case gives "simulated" even on
// LIVE, and "broker-csv" gives "imported" even on PAPER. With an empty source the account decides:
// SIM is "simulated", LIVE is "live", and the others tried, DEMO and the empty account among them,
// fall back to "paper". Fills worded "simulated" or "paper" count as simulated.
TEST(FillProvenance, TheAccountAndSourceGiveOneWord)
{
    struct Case {
        const char* account;
        const char* source;
        const char* word;
        bool simulated;
    };
    const Case cases[] = {
        {"PAPER", "SIM_THEO", "simulated", true}, {"LIVE", "SIM_THEO", "simulated", true},
        {"LIVE", "sim_theo", "simulated", true},  {"SIM", "", "simulated", true},
        {"sim", "", "simulated", true},           {"PAPER", "broker-csv", "imported", false},
        {"LIVE", "broker-csv", "imported", false}, {"LIVE", "", "live", false},
        {"live", "", "live", false},              {"PAPER", "", "paper", true},
        {"DEMO", "", "paper", true},              {"", "", "paper", true},
    };
    for (const Case& c : cases) {
        const QString account = QString::fromUtf8(c.account);
        const QString source = QString::fromUtf8(c.source);
        EXPECT_EQ(fillProvenanceWord(account, source), QString::fromUtf8(c.word)) << c.account << "/" << c.source;
        EXPECT_EQ(isSimulatedFill(account, source), c.simulated) << c.account << "/" << c.source;
    }
}

} // namespace
} // namespace veltrane
