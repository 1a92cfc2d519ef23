/*
 * Pins down the JSON the local feed hands out, from the redaction of single keys up to documents
 * fetched over HTTP. The first tests call the redaction functions directly, without a server. The
 * next two pass hand-made results to buildFeedEnvelope, using the fixture's server only for its
 * clock and never opening a port. The last two start listening and read answers through a socket
 * or curl. The fixture's clockMs ties these together: the server's clock reads it, and a request
 * moves it on by 1000 ms before it is sent, so times can be compared exactly.
 */
#include "localfeed/AlertWebhook.h"
#include "localfeed/LocalFeedDocuments.h"

#include "LocalFeedTestSupport.h"

#include <QJsonArray>

namespace veltrane {
namespace {

using LocalFeedDocumentsTest = testing_support::LocalFeedServerFixture;

// Wraps a ready-made result as a feed whose provider returns the same answer whenever it is
// called. The lambda captures the result by value, so the entry stays usable after the parameter
// is gone.
LocalDataServer::FeedEntry entryOf(LocalFeedResult result, int32_t staleAfterMs)
{
    return LocalDataServer::FeedEntry{[result] { return result; }, staleAfterMs};
}

TEST(LocalFeedRedaction, CredentialShapedKeysAreJudgedAfterNormalising)
{
    struct Case {
        const char* key;
        bool credential;
    };
    // The pairs mark the edges of the match. "auth" counts but "author" doesn't, and "access"
    // counts but "accessLevel" doesn't, so a plain prefix test would fail here. "x-api-key",
    // "Private.Key" and "Pass word" show that separators and case can't hide a key, while "_-. "
    // consists of separators alone and is no credential.
    const Case cases[] = {
        {"author", false},       {"auth", true},          {"AUTH", true},          {"userEmail", true},
        {"customer_email", true}, {"sessionId", true},    {"x-api-key", true},     {"refresh_token", true},
        {"Private.Key", true},   {"LicenseKey", true},    {"accessLevel", false},  {"sessionCount", false},
        {"access", true},        {"Cookies", true},       {"jwt_claims", true},    {"symbol", false},
        {"", false},             {"_-. ", false},         {"Pass word", true},     {"pass_wd", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isCredentialShapedKey(QString::fromUtf8(c.key)), c.credential) << c.key;
    // Hyphen, dot, underscore and space go, and lower-casing reaches beyond ASCII: Ä becomes ä
    // instead of being dropped.
    EXPECT_EQ(normalizeKey(QStringLiteral("X-Api.Key_ ÄB")), QStringLiteral("xapikeyäb"));
}

TEST(LocalFeedRedaction, MembersAreDroppedAndDeepValuesNulledWithACount)
{
    const QJsonObject payload{
        {QStringLiteral("rows"), QJsonArray{QJsonObject{{QStringLiteral("access_token"), QStringLiteral("abc")},
                                                        {QStringLiteral("symbol"), QStringLiteral("ES")}}}},
        {QStringLiteral("Authorization"), QStringLiteral("Bearer x")},
        {QStringLiteral("apiKey"), QStringLiteral("k")},
        {QStringLiteral("count"), 2},
        {QStringLiteral("note"), QStringLiteral("token=looks-like-one")},
    };
    int removed = 0;
    const QJsonObject redacted = redactJson(payload, &removed).toObject();
    // The three are access_token inside the array's object, plus Authorization and apiKey at the
    // top, so the count spans nesting levels. The note's value looks like a token but stays, and
    // adds nothing.
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(redacted, (QJsonObject{{QStringLiteral("rows"), QJsonArray{QJsonObject{{QStringLiteral("symbol"),
                                                                                      QStringLiteral("ES")}}}},
                                     {QStringLiteral("count"), 2},
                                     {QStringLiteral("note"), QStringLiteral("token=looks-like-one")}}))
        << "only member names are judged";

    // 40 objects nested one in another come back as 33, the innermost member null.
    QJsonValue nested = QStringLiteral("bottom");
    // The string ends up under 40 objects, the last one built being the outermost, which is where
    // the walk below starts.
    for (int i = 0; i < 40; ++i)
        nested = QJsonObject{{QStringLiteral("n"), nested}};
    removed = 0;
    QJsonValue walk = redactJson(nested, &removed);
    int objects = 0;
    // Counts objects from the outside in and stops at the first value that isn't one, so
    // afterwards walk holds whatever replaced the cut-off part.
    while (walk.isObject()) {
        ++objects;
        walk = walk.toObject().value(QStringLiteral("n"));
    }
    EXPECT_EQ(objects, 33);
    // A missing member would read as undefined, for which isNull() is false. This therefore proves
    // the value was replaced by null and its key kept.
    EXPECT_TRUE(walk.isNull());
    // The cut-off part counts once as a whole, not once for each of the seven objects lost with
    // it.
    EXPECT_EQ(removed, 1);

    // Numbers, strings and a null that was there from the start pass through unchanged, and an
    // array is accepted as the root.
    const QJsonArray list{1, QStringLiteral("two"), QJsonValue(QJsonValue::Null)};
    EXPECT_EQ(redactJson(list, &removed), QJsonValue(list));
}

TEST_F(LocalFeedDocumentsTest, TheEnvelopeCarriesAgeAndStalenessOnlyWhereTheyAreKnown)
{
    // No request is sent in this test, so clockMs stands still and generatedAtMs must equal this
    // value exactly.
    const int64_t now = clockMs;
    const auto available = [](int64_t asOfMs) {
        LocalFeedResult result;
        result.available = true;
        result.asOfMs = asOfMs;
        result.data = QJsonArray{};
        return result;
    };
    struct Case {
        const char* name;
        LocalFeedResult result;
        int32_t staleAfterMs;
        QJsonObject expected;  // beyond server, schema, feed, readOnly, generatedAtMs, available, data
    };
    // An explicit null differs from an absent member when objects are compared, so the row without
    // an as-of time demands that asOfMs and ageMs be present and null.
    const QJsonValue null(QJsonValue::Null);
    // Age is now minus asOfMs: 20000 against a threshold of 15000 is stale, 1000 is not. A
    // threshold of 0 leaves out both staleAfterMs and stale, and so does an unknown time even with
    // 15000 set. A time ahead of the clock gives a negative age and clockDisagreement, and with a
    // threshold it counts as stale although -10 is far below 15000.
    const Case cases[] = {
        {"no staleness threshold", available(now - 60000), 0,
         {{QStringLiteral("asOfMs"), qint64(now - 60000)}, {QStringLiteral("ageMs"), 60000}}},
        {"no threshold, time ahead", available(now + 5), 0,
         {{QStringLiteral("asOfMs"), qint64(now + 5)},
          {QStringLiteral("ageMs"), -5},
          {QStringLiteral("clockDisagreement"), true}}},
        {"no as-of time", available(0), 15000,
         {{QStringLiteral("asOfMs"), null}, {QStringLiteral("ageMs"), null}, {QStringLiteral("ageUnknown"), true}}},
        {"fresh", available(now - 1000), 15000,
         {{QStringLiteral("asOfMs"), qint64(now - 1000)},
          {QStringLiteral("ageMs"), 1000},
          {QStringLiteral("staleAfterMs"), 15000},
          {QStringLiteral("stale"), false}}},
        {"stale", available(now - 20000), 15000,
         {{QStringLiteral("asOfMs"), qint64(now - 20000)},
          {QStringLiteral("ageMs"), 20000},
          {QStringLiteral("staleAfterMs"), 15000},
          {QStringLiteral("stale"), true}}},
        {"ahead with a threshold", available(now + 10), 15000,
         {{QStringLiteral("asOfMs"), qint64(now + 10)},
          {QStringLiteral("ageMs"), -10},
          {QStringLiteral("staleAfterMs"), 15000},
          {QStringLiteral("stale"), true},
          {QStringLiteral("clockDisagreement"), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as false so that the check for true passes only if the builder sets it.
        bool ok = false;
        QJsonObject envelope = buildFeedEnvelope(server, QStringLiteral("fills"), entryOf(c.result, c.staleAfterMs), &ok);
        EXPECT_TRUE(ok);
        QJsonObject expected = c.expected;
        expected.insert(QStringLiteral("server"), QStringLiteral("veltrane-desktop-local-feed"));
        expected.insert(QStringLiteral("schema"), 1);
        expected.insert(QStringLiteral("feed"), QStringLiteral("fills"));
        expected.insert(QStringLiteral("readOnly"), true);
        expected.insert(QStringLiteral("generatedAtMs"), qint64(now));
        expected.insert(QStringLiteral("available"), true);
        expected.insert(QStringLiteral("data"), QJsonArray{});
        // Comparing whole objects also catches members that shouldn't be there, such as a stale
        // flag without a threshold, or a count the result never gave.
        EXPECT_EQ(envelope, expected);
    }
}

TEST_F(LocalFeedDocumentsTest, AnUnavailableFeedSaysWhyAndAnAvailableOneTellsItsBasis)
{
    // Starts as true, the opposite of what is expected, so the builder has to write false itself.
    bool ok = true;
    LocalFeedResult silent;
    // Data is filled in while available keeps its default, to show that an unavailable feed
    // withholds its rows even when the provider supplied some.
    silent.data = QJsonArray{1};
    QJsonObject envelope = buildFeedEnvelope(server, QStringLiteral("x"), entryOf(silent, 0), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(envelope.value(QStringLiteral("reason")).toString(),
              QStringLiteral("This feed has nothing to show and didn't say why — treat that as a bug."));
    EXPECT_FALSE(envelope.contains(QStringLiteral("data")));
    EXPECT_FALSE(envelope.contains(QStringLiteral("asOfMs")));

    LocalFeedResult full;
    full.available = true;
    full.asOfMs = clockMs;
    // The provider's own count of rows. Stripping a member from a row leaves the row in place, so
    // it still matches the one row in data.
    full.count = 1;
    full.asOfBasis = QStringLiteral("the newest fill");
    full.excluded = {QStringLiteral("fills of closed accounts"), QStringLiteral("options legs")};
    full.data = QJsonArray{QJsonObject{{QStringLiteral("symbol"), QStringLiteral("ES")},
                                       {QStringLiteral("sessionToken"), QStringLiteral("t")}}};
    envelope = buildFeedEnvelope(server, QStringLiteral("fills"), entryOf(full, 0), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(envelope.value(QStringLiteral("count")).toInt(), 1);
    EXPECT_EQ(envelope.value(QStringLiteral("asOfBasis")).toString(), QStringLiteral("the newest fill"));
    EXPECT_EQ(envelope.value(QStringLiteral("excluded")).toArray(),
              QJsonArray::fromStringList(full.excluded));
    EXPECT_EQ(envelope.value(QStringLiteral("data")).toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("symbol"), QStringLiteral("ES")}}}));
    // Redaction inside the envelope is a last net: the answer still goes out, and the log names
    // the feed and how many keys were removed, here only sessionToken.
    EXPECT_TRUE(logged("LocalDataServer: redaction net stripped 1 credential-shaped key(s) from feed 'fills' — fix "
                       "the provider"));
}

TEST_F(LocalFeedDocumentsTest, QuotesOverHttpAreUnavailableUntilDataArrivesThenOneRowPerSymbol)
{
    startServer();
    testing_support::HttpAnswer answer = curl({url("/quotes")});
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.json().value(QStringLiteral("reason")).toString(),
              QStringLiteral("No prints or depth have reached the terminal yet. Open a chart or a DOM on the symbols "
                             "you want and they show up here."));
    EXPECT_EQ(answer.json().value(QStringLiteral("available")), QJsonValue(false));

    // Print and book both arrive as "es", yet a single row named "ES" is expected, so the two must
    // meet under the same upper-cased symbol. The 0 passed last doesn't leave the feed undated
    // either: staleAfterMs appears in the answer, and the envelope gives it only where an as-of
    // time is known.
    tracker.notePrint(QStringLiteral("es"), 5000.25, 3, true, 0);
    tracker.noteBook(QStringLiteral("es"), testing_support::esTenLevelDepthBook(), 0);
    answer = curl({url("/quotes")});
    EXPECT_EQ(answer.status, 200);
    // Member order has to be checked on the raw bytes, because a parsed QJsonObject no longer
    // tells in which order the text listed them.
    EXPECT_TRUE(testing_support::jsonMembersAscending(answer.body)) << answer.body.toStdString();
    const QJsonObject envelope = answer.json();
    EXPECT_EQ(envelope.value(QStringLiteral("count")).toInt(), 1);
    EXPECT_EQ(envelope.value(QStringLiteral("staleAfterMs")).toInt(), 15000);
    const QJsonArray rows = envelope.value(QStringLiteral("data")).toArray();
    // Must stop the test on failure, since first() below needs a non-empty array.
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject row = rows.first().toObject();
    EXPECT_EQ(row.value(QStringLiteral("symbol")).toString(), QStringLiteral("ES"));
    // Bid and ask are the first level on either side of the ten-level book, 4999.75 with 100 and
    // 5000.25 with 120, while last comes from the print.
    EXPECT_EQ(row.value(QStringLiteral("bid")).toDouble(), 4999.75);
    EXPECT_EQ(row.value(QStringLiteral("bidSize")).toDouble(), 100);
    EXPECT_EQ(row.value(QStringLiteral("ask")).toDouble(), 5000.25);
    EXPECT_EQ(row.value(QStringLiteral("askSize")).toDouble(), 120);
    EXPECT_EQ(row.value(QStringLiteral("last")).toDouble(), 5000.25);
}

TEST_F(LocalFeedDocumentsTest, TheIndexAndHealthDescribeTheServer)
{
    startServer();
    const QJsonObject index = get("/").json();
    EXPECT_EQ(index, (QJsonObject{
                         {QStringLiteral("server"), QStringLiteral("veltrane-desktop-local-feed")},
                         {QStringLiteral("schema"), 1},
                         {QStringLiteral("readOnly"), true},
                         {QStringLiteral("boundTo"), QStringLiteral("127.0.0.1")},
                         {QStringLiteral("port"), int(port)},
                         {QStringLiteral("about"),
                          QStringLiteral("Read-only snapshots of what this terminal already holds. GET and HEAD only; "
                                         "nothing here can change anything, and no payload ever carries a token.")},
                         {QStringLiteral("feeds"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("quotes")},
                                                                          {QStringLiteral("path"), QStringLiteral("/quotes")},
                                                                          {QStringLiteral("staleAfterMs"), 15000}}}},
                         {QStringLiteral("health"), QStringLiteral("/health")},
                     }));

    // Set after the server started, so the health document can't be relying on a version noted at
    // start-up.
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    testing_support::TestSettings().setValue(QLatin1String(kWebhookEnabledKey), true);
    testing_support::TestSettings().setValue(QLatin1String(kWebhookUrlKey), QStringLiteral("http://localhost:1/x"));
    // The webhook is a shared instance, and the settings just written reach it through this call.
    // The URL uses the name localhost, which is turned down with the message checked below.
    AlertWebhook::instance().reloadSettings();
    const testing_support::HttpAnswer answer = get("/health");
    EXPECT_TRUE(testing_support::jsonMembersAscending(answer.body));
    const QJsonObject health = answer.json();
    EXPECT_EQ(health.value(QStringLiteral("served")).toInt(), 2) << "the asking request already counts";
    EXPECT_EQ(health.value(QStringLiteral("refused")).toInt(), 0);
    EXPECT_EQ(health.value(QStringLiteral("appVersion")).toString(), QStringLiteral("9.8.7"));
    EXPECT_EQ(health.value(QStringLiteral("startedAtMs")).toInteger(), server.startedAtMs());
    // The request moved clockMs before it was sent and nothing has moved it since, so the uptime
    // can be recomputed exactly instead of within a tolerance.
    EXPECT_EQ(health.value(QStringLiteral("uptimeMs")).toInteger(), clockMs - server.startedAtMs());
    EXPECT_EQ(health.value(QStringLiteral("feeds")).toArray(), QJsonArray{QStringLiteral("quotes")});
    const QJsonObject webhook = health.value(QStringLiteral("alertWebhook")).toObject();
    EXPECT_TRUE(webhook.value(QStringLiteral("enabled")).toBool());
    EXPECT_EQ(webhook.value(QStringLiteral("queued")).toInt(), 0);
    // Compared with the instance's own counter instead of a fixed number, because that counter
    // belongs to the whole process and not to this test.
    EXPECT_EQ(webhook.value(QStringLiteral("sent")).toInteger(), AlertWebhook::instance().sent());
    EXPECT_TRUE(webhook.value(QStringLiteral("lastError")).toString().startsWith(QStringLiteral("Use the literal")));
    // With the webhook off, lastError must disappear altogether rather than turn empty. The reload
    // also leaves the shared instance disabled for tests that run later in the process.
    testing_support::TestSettings().setValue(QLatin1String(kWebhookEnabledKey), false);
    AlertWebhook::instance().reloadSettings();
    EXPECT_FALSE(get("/health").json().value(QStringLiteral("alertWebhook")).toObject().contains(QStringLiteral("lastError")));
}

} // namespace
} // namespace veltrane
