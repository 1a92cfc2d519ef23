#include "localfeed/LocalFeedSelfTest.h"

#include "alerts/AlertEntry.h"
#include "localfeed/AlertWebhook.h"
#include "localfeed/FillProvenance.h"
#include "localfeed/LocalDataServer.h"
#include "localfeed/LocalFeedDocuments.h"
#include "localfeed/LocalFeedRequest.h"
#include "localfeed/OrderFlowTracker.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace veltrane {

namespace {

constexpr int kSelfTestMaxDepth = 32;
constexpr quint16 kSelfTestBoundPort = 45777;
constexpr int kSelfTestQueueCap = 3;
constexpr double kSelfTestEpsilon = 1e-9;

int& localfeedFailures()
{
    static int failures = 0;
    return failures;
}

bool selfTestNear(double a, double b)
{
    return std::fabs(a - b) < kSelfTestEpsilon;
}

bool selfTestHasAnyKey(const QJsonValue& value, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        if (jsonHasKey(value, QLatin1String(key)))
            return true;
    }
    return false;
}

void checkRequestRules()
{
    localfeedCheck("GET is read-only", isReadOnlyMethod(QStringLiteral("GET")));
    localfeedCheck("HEAD is read-only", isReadOnlyMethod(QStringLiteral("HEAD")));
    bool refused = true;
    for (const char* verb : {"POST", "PUT", "PATCH", "DELETE", "OPTIONS", "TRACE", "CONNECT", "PROPFIND", ""})
        refused = refused && !isReadOnlyMethod(QLatin1String(verb));
    localfeedCheck("every non-GET/HEAD verb is refused", refused);

    const RequestLine get = parseRequestLine(QStringLiteral("GET /positions?since=5 HTTP/1.1"));
    localfeedCheck("parses a well-formed GET", get.ok && get.method == QLatin1String("GET")
                                                   && get.path == QLatin1String("/positions")
                                                   && get.query == QLatin1String("since=5"));
    localfeedCheck("refuses garbage", !parseRequestLine(QStringLiteral("hello")).ok);
    localfeedCheck("refuses absolute-form (proxy) targets",
                   !parseRequestLine(QStringLiteral("GET http://attacker.example.com/quotes HTTP/1.1")).ok);
    localfeedCheck("refuses traversal shapes", !parseRequestLine(QStringLiteral("GET /../../secrets HTTP/1.1")).ok);
    localfeedCheck("refuses a non-HTTP version token", !parseRequestLine(QStringLiteral("GET /quotes GOPHER/1.0")).ok);
}

void checkHostRules()
{
    const auto allowed = [](const char* host) { return hostAllowed(QLatin1String(host), kSelfTestBoundPort); };
    localfeedCheck("accepts 127.0.0.1 with the bound port", allowed("127.0.0.1:45777"));
    localfeedCheck("accepts localhost with the bound port", allowed("localhost:45777"));
    localfeedCheck("accepts bracketed ::1 with the bound port", allowed("[::1]:45777"));
    localfeedCheck("refuses an attacker-controlled hostname", !allowed("attacker.example.com:45777"));
    localfeedCheck("refuses a public address", !allowed("10.0.0.5:45777"));
    localfeedCheck("refuses a Host with no port", !allowed("127.0.0.1"));
    localfeedCheck("refuses the wrong port", !allowed("127.0.0.1:45778"));
    localfeedCheck("refuses an empty Host", !allowed(""));
}

void checkRedaction()
{
    const QJsonObject fixture{
        {QStringLiteral("rows"), QJsonArray{QJsonObject{{QStringLiteral("access_token"), QStringLiteral("tok-123")},
                                                        {QStringLiteral("symbol"), QStringLiteral("ES")}}}},
        {QStringLiteral("Authorization"), QStringLiteral("Bearer abc.def")},
        {QStringLiteral("apiKey"), QStringLiteral("k")},
        {QStringLiteral("count"), 1},
    };
    int removed = 0;
    const QJsonValue redacted = redactJson(fixture, &removed);
    localfeedCheck("redaction strips nested + top-level secrets", removed == 3);
    localfeedCheck("redaction leaves real data alone",
                   jsonHasKey(redacted, QStringLiteral("symbol")) && jsonHasKey(redacted, QStringLiteral("count")));
    localfeedCheck("no credential key survives", !selfTestHasAnyKey(redacted, {"access_token", "Authorization", "apiKey"}));
    localfeedCheck("'author' is not mistaken for 'auth'", !isCredentialShapedKey(QStringLiteral("author")));
    localfeedCheck("an email key is caught wherever it hides",
                   isCredentialShapedKey(QStringLiteral("userEmail"))
                       && isCredentialShapedKey(QStringLiteral("customer_email")));
}

void checkFillProvenance()
{
    const auto word = [](const char* account, const char* source) {
        return fillProvenanceWord(QLatin1String(account), QLatin1String(source));
    };
    const auto simulated = [](const char* account, const char* source) {
        return isSimulatedFill(QLatin1String(account), QLatin1String(source));
    };
    const QLatin1String simulatedWord("simulated");
    localfeedCheck("a synthetic option leg is SIMULATED, never imported", word("PAPER", "SIM_THEO") == simulatedWord);
    localfeedCheck("a synthetic leg stays simulated on any account", word("LIVE", "SIM_THEO") == simulatedWord);
    localfeedCheck("a Game-Film drill fill is SIMULATED", word("SIM", "") == QLatin1String("simulated"));
    localfeedCheck("a real import preset id is IMPORTED", word("PAPER", "broker-csv") == QLatin1String("imported"));
    localfeedCheck("only a native LIVE-account fill earns 'live'", word("LIVE", "") == QLatin1String("live"));
    localfeedCheck("the default account is PAPER, and PAPER is not live", word("PAPER", "") == QLatin1String("paper"));
    localfeedCheck("an unknown account is not promoted to live",
                   word("", "") == QLatin1String("paper") && word("DEMO", "") == QLatin1String("paper"));
    localfeedCheck("simulated covers paper AND drills AND synthetics",
                   simulated("PAPER", "") && simulated("SIM", "") && simulated("PAPER", "SIM_THEO"));
    localfeedCheck("live and imported are NOT simulated", !simulated("LIVE", "") && !simulated("LIVE", "broker-csv"));
}

void checkWebhookAddresses()
{
    const auto valid = [](const char* url) { return validateWebhookUrl(QLatin1String(url)); };
    localfeedCheck("accepts loopback http with a port", valid("http://127.0.0.1:9000/veltrane"));
    localfeedCheck("accepts ::1", valid("http://[::1]:9000/x"));
    localfeedCheck("refuses a hostname, even localhost", !valid("http://localhost:9000/x"));
    localfeedCheck("refuses https", !valid("https://127.0.0.1:9000/x"));
    localfeedCheck("refuses a remote host", !valid("http://198.51.100.7:9000/x"));
    localfeedCheck("refuses a url with embedded credentials", !valid("http://user:secret@127.0.0.1:9000/x"));
    localfeedCheck("refuses a missing port", !valid("http://127.0.0.1/x"));
    localfeedCheck("refuses an empty url", !valid(""));
    QString reason;
    const bool accepted = validateWebhookUrl(QStringLiteral("http://hooks.example.com:1/x"), &reason);
    localfeedCheck("a refusal always explains itself", !accepted && !reason.isEmpty());
}

void checkBoundedQueue()
{
    QList<QByteArray> queue;
    int dropped = 0;
    for (int i = 0; i <= 4; ++i)
        dropped += appendCapped(queue, QByteArray::number(i), kSelfTestQueueCap);
    localfeedCheck("queue honours its cap", queue.size() == kSelfTestQueueCap);
    localfeedCheck("queue drops the oldest", !queue.isEmpty() && queue.front() == "2");
    localfeedCheck("every drop is counted", dropped == 2);
}

// Forgets every held symbol; the gate ends as it was.
void dropHeldSymbols(OrderFlowTracker& tracker)
{
    const bool open = tracker.isCollecting();
    tracker.setCollecting(false);
    tracker.setCollecting(open);
}

QJsonObject orderFlowOf(const QJsonObject& payload)
{
    return payload.value(QStringLiteral("orderFlow")).toObject();
}

AlertEntry selfTestPriceAlert()
{
    AlertEntry alert;
    alert.id = QStringLiteral("test-1");
    alert.symbol = QStringLiteral("ES");
    alert.threshold = 4999.75;
    alert.book_metric = 0;
    return alert;
}

void checkColdTracker(OrderFlowTracker& tracker, const AlertEntry& priceAlert)
{
    tracker.notePrint(QStringLiteral("ES"), 5000.0, 1.0, true, 800);
    localfeedCheck("nothing is collected while the gate is closed", tracker.symbols().isEmpty());

    const QJsonObject payload = buildAlertFiredPayload(priceAlert, 4999.75, 1000, &tracker);
    const QJsonObject flow = orderFlowOf(payload);
    localfeedCheck("cold terminal reports no order flow", flow.value(QStringLiteral("available")) != QJsonValue(true));
    localfeedCheck("and says why", !flow.value(QStringLiteral("reason")).toString().isEmpty());
    localfeedCheck("cold terminal invents no sizes", !selfTestHasAnyKey(payload, {"bidSize", "delta"}));
}

void checkWarmTracker(OrderFlowTracker& tracker, const AlertEntry& priceAlert)
{
    tracker.setCollecting(true);
    tracker.noteBook(QStringLiteral("ES"), makeTestBook(5000.0, 0.25, 10), 900);
    tracker.notePrint(QStringLiteral("ES"), 5000.25, 4.0, true, 890);
    tracker.notePrint(QStringLiteral("ES"), 5000.0, 1.0, false, 895);
    const QJsonObject payload = buildAlertFiredPayload(priceAlert, 4999.75, 1000, &tracker);
    const QJsonObject flow = orderFlowOf(payload);
    const QJsonObject book = flow.value(QStringLiteral("book")).toObject();
    const QJsonObject atLevel = book.value(QStringLiteral("atLevel")).toObject();
    const QJsonObject tape = flow.value(QStringLiteral("tape")).toObject();
    localfeedCheck("order flow becomes available once data lands",
                   flow.value(QStringLiteral("available")) == QJsonValue(true));
    localfeedCheck("the book carries its own age and window", book.contains(QStringLiteral("ageMs"))
                                                                   && book.contains(QStringLiteral("staleAfterMs"))
                                                                   && book.contains(QStringLiteral("stale")));
    localfeedCheck("depth AT the level is reported", atLevel.value(QStringLiteral("available")) == QJsonValue(true)
                                                         && atLevel.contains(QStringLiteral("bidSize"))
                                                         && atLevel.contains(QStringLiteral("askSize")));
    localfeedCheck("the level's bid size is the real resting size",
                   atLevel.value(QStringLiteral("bidSize")).isDouble()
                       && selfTestNear(atLevel.value(QStringLiteral("bidSize")).toDouble(), 100.0));
    localfeedCheck("no ask rests at the best bid, and that reads as a real 0",
                   atLevel.value(QStringLiteral("askSize")).isDouble()
                       && selfTestNear(atLevel.value(QStringLiteral("askSize")).toDouble(), 0.0));
    localfeedCheck("top-of-book carries the levels it summed",
                   book.value(QStringLiteral("topOfBook")).toObject().value(QStringLiteral("levelsPerSide")).toInt(-1)
                       == 10);
    localfeedCheck("delta ships with its window and its sample", tape.value(QStringLiteral("available")) == QJsonValue(true)
                                                                     && tape.contains(QStringLiteral("prints"))
                                                                     && tape.contains(QStringLiteral("sinceMs"))
                                                                     && tape.contains(QStringLiteral("windowMs")));
    localfeedCheck("delta is buy minus sell, measured",
                   tape.value(QStringLiteral("delta")).isDouble()
                       && selfTestNear(tape.value(QStringLiteral("delta")).toDouble(), 3.0)
                       && tape.value(QStringLiteral("prints")).toInt(-1) == 2);
    localfeedCheck("the payload names no account and no token",
                   !selfTestHasAnyKey(payload, {"account", "token", "pnl", "balance"}));

    double bid = -1.0;
    double ask = -1.0;
    int64_t bookMs = 0;
    const bool read = tracker.sizesAtLevel(QStringLiteral("ES"), 5000.25, &bid, &ask, &bookMs, nullptr);
    localfeedCheck("the ask side reads its real resting size",
                   read && selfTestNear(ask, 120.0) && selfTestNear(bid, 0.0) && bookMs == 900);
}

void checkLevelsOutsideTheBook(OrderFlowTracker& tracker, const AlertEntry& priceAlert)
{
    AlertEntry farAlert = priceAlert;
    farAlert.threshold = 5400.0;
    const QJsonObject farAtLevel = orderFlowOf(buildAlertFiredPayload(farAlert, 5400.25, 1000, &tracker))
                                       .value(QStringLiteral("book"))
                                       .toObject()
                                       .value(QStringLiteral("atLevel"))
                                       .toObject();
    localfeedCheck("a level outside the window is unavailable, not zero",
                   farAtLevel.value(QStringLiteral("available")) != QJsonValue(true)
                       && !farAtLevel.contains(QStringLiteral("bidSize")));
    localfeedCheck("and the refusal explains the window", !farAtLevel.value(QStringLiteral("reason")).toString().isEmpty());

    double bid = -1.0;
    double ask = -1.0;
    int64_t bookMs = 0;
    QString reason;
    const bool far = tracker.sizesAtLevel(QStringLiteral("ES"), 5400.0, &bid, &ask, &bookMs, &reason);
    localfeedCheck("sizesAtLevel refuses a level it never observed", !far && !reason.isEmpty());
    localfeedCheck("sizesAtLevel refuses an unknown symbol",
                   !tracker.sizesAtLevel(QStringLiteral("ZZZZ"), 100.0, &bid, &ask, &bookMs, nullptr));

    AlertEntry bookAlert;
    bookAlert.id = QStringLiteral("test-2");
    bookAlert.symbol = QStringLiteral("ES");
    bookAlert.book_metric = 2;
    bookAlert.threshold = 25.0;
    bookAlert.firedDetail = QStringLiteral("CALL WALL 6350.00 -> 6375.00 (+25.00 pts)");
    const QJsonObject payload = buildAlertFiredPayload(bookAlert, 0.0, 1000, &tracker);
    const QJsonObject trigger = payload.value(QStringLiteral("trigger")).toObject();
    localfeedCheck("a book alert carries no price", trigger.contains(QStringLiteral("price"))
                                                        && trigger.value(QStringLiteral("price")).isNull());
    localfeedCheck("a book alert carries its real before -> after",
                   trigger.value(QStringLiteral("detail")).toString().contains(QLatin1String("6375.00")));
    localfeedCheck("a book alert reads no ladder level", orderFlowOf(payload)
                                                                 .value(QStringLiteral("book"))
                                                                 .toObject()
                                                                 .value(QStringLiteral("atLevel"))
                                                                 .toObject()
                                                                 .value(QStringLiteral("available"))
                                                             != QJsonValue(true));
}

void checkBestQuotes(OrderFlowTracker& tracker)
{
    dropHeldSymbols(tracker);
    DepthBook pulled = makeTestBook(5000.0, 0.25, 4);
    pulled.bids[0].size = 0;
    pulled.bids[1].size = 0;
    tracker.noteBook(QStringLiteral("NQ"), pulled, 900);
    OrderFlowTracker::Snapshot snap;
    localfeedCheck("the best bid skips pulled levels to real resting size",
                   tracker.snapshot(QStringLiteral("NQ"), &snap) && snap.hasBook && selfTestNear(snap.bestBid, 4999.25)
                       && selfTestNear(snap.bestBidSize, 102.0));
    double bid = -1.0;
    double ask = -1.0;
    int64_t bookMs = 0;
    localfeedCheck("a pulled level still reads as a measured 0 in the ladder",
                   tracker.sizesAtLevel(QStringLiteral("NQ"), 4999.75, &bid, &ask, &bookMs, nullptr)
                       && selfTestNear(bid, 0.0));

    dropHeldSymbols(tracker);
    DepthBook empty = makeTestBook(5000.0, 0.25, 3);
    for (DepthLevel& level : empty.bids)
        level.size = 0;
    tracker.noteBook(QStringLiteral("NQ"), empty, 900);
    snap = {};
    localfeedCheck("a side with no resting size anywhere publishes no best",
                   tracker.snapshot(QStringLiteral("NQ"), &snap) && selfTestNear(snap.bestBid, 0.0)
                       && selfTestNear(snap.bestBidSize, 0.0));

    dropHeldSymbols(tracker);
    DepthBook wire;
    wire.tickSize = 0.25;
    wire.bids = {{4999.25, 30}, {4999.75, 10}, {4999.50, 20}};
    wire.asks = {{5000.75, 60}, {5000.25, 40}, {5000.50, 50}};
    tracker.noteBook(QStringLiteral("CL"), wire, 900);
    snap = {};
    const bool held = tracker.snapshot(QStringLiteral("CL"), &snap);
    localfeedCheck("an unsorted wire book still yields the true best quote",
                   held && selfTestNear(snap.bestBid, 4999.75) && selfTestNear(snap.bestBidSize, 10.0)
                       && selfTestNear(snap.bestAsk, 5000.25) && selfTestNear(snap.bestAskSize, 40.0));
    double bidTotal = 0.0;
    double askTotal = 0.0;
    int levelsUsed = 0;
    localfeedCheck("top-of-book sums the best N, not the first N listed",
                   tracker.depthTotals(QStringLiteral("CL"), 2, &bidTotal, &askTotal, &levelsUsed, &bookMs)
                       && levelsUsed == 2 && selfTestNear(bidTotal, 30.0) && selfTestNear(askTotal, 90.0));
}

void checkStaleness(OrderFlowTracker& tracker)
{
    dropHeldSymbols(tracker);
    const int64_t now = depthClockMs();
    constexpr int64_t sixHoursMs = 21600000;
    tracker.notePrint(QStringLiteral("ES"), 5000.0, 1.0, true, now - 500);
    tracker.notePrint(QStringLiteral("ZZ"), 100.0, 1.0, true, now - sixHoursMs);
    OrderFlowTracker::TapeWindow tape;
    localfeedCheck("both symbols are held",
                   tracker.symbols().size() == 2 && tracker.tapeWindow(QStringLiteral("ZZ"), &tape));
    OrderFlowTracker::Snapshot es;
    OrderFlowTracker::Snapshot zz;
    const bool both = tracker.snapshot(QStringLiteral("ES"), &es) && tracker.snapshot(QStringLiteral("ZZ"), &zz);
    const int64_t staleAfter = LocalDataServer::kQuotesStaleAfterMs;
    localfeedCheck("the set's oldest row is the stale one, and it is hours old",
                   both && zz.lastPrintMs < es.lastPrintMs && now - zz.lastPrintMs > staleAfter);
    localfeedCheck("the freshest row alone would have certified the set as fresh",
                   both && now - es.lastPrintMs <= staleAfter);
}

} // namespace

void localfeedCheck(const char* name, bool ok)
{
    if (ok) {
        std::fprintf(stdout, "LOCALFEEDTEST ok:   %s\n", name);
        std::fflush(stdout);
        return;
    }
    ++localfeedFailures();
    std::fprintf(stderr, "LOCALFEEDTEST FAIL: %s\n", name);
    std::fflush(stderr);
}

bool jsonHasKey(const QJsonValue& value, const QString& key, int depth)
{
    if (depth > kSelfTestMaxDepth)
        return false;
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue& element : array) {
            if (jsonHasKey(element, key, depth + 1))
                return true;
        }
        return false;
    }
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0 || jsonHasKey(it.value(), key, depth + 1))
            return true;
    }
    return false;
}

DepthBook makeTestBook(double mid, double tick, int levels)
{
    DepthBook book;
    book.tickSize = tick;
    for (int i = 0; i < levels; ++i) {
        book.bids.push_back({mid - (i + 1) * tick, 100 + i});
        book.asks.push_back({mid + (i + 1) * tick, 120 + i});
    }
    book.bestBid = book.bids.empty() ? 0.0 : book.bids.front().price;
    book.bestAsk = book.asks.empty() ? 0.0 : book.asks.front().price;
    book.mid = mid;
    return book;
}

int runLocalFeedSelfTest()
{
    localfeedFailures() = 0;
    checkRequestRules();
    checkHostRules();
    checkRedaction();
    checkFillProvenance();
    checkWebhookAddresses();
    checkBoundedQueue();

    OrderFlowTracker& tracker = OrderFlowTracker::instance();
    tracker.setCollecting(false);
    dropHeldSymbols(tracker);
    const AlertEntry priceAlert = selfTestPriceAlert();
    checkColdTracker(tracker, priceAlert);
    checkWarmTracker(tracker, priceAlert);
    checkLevelsOutsideTheBook(tracker, priceAlert);
    checkBestQuotes(tracker);
    checkStaleness(tracker);
    localfeedCheck("privileged and out-of-range ports are refused",
                   !LocalDataServer::isBindablePort(80) && !LocalDataServer::isBindablePort(1023)
                       && !LocalDataServer::isBindablePort(65536) && LocalDataServer::isBindablePort(45777));
    tracker.setCollecting(false);
    localfeedCheck("closing the gate drops the shadow", tracker.symbols().isEmpty());
    return localfeedFailures();
}

} // namespace veltrane
