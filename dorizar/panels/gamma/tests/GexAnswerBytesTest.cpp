// The byte reader of the gamma answer against the reader of the parsed object: both must give
// the same records for every body, and the byte reader must hand over what it cannot promise.
#include "panels/gamma/GexAnswer.h"

#include "marketdata/PanelDataFetcher.h"
#include "services/BackendAddress.h"

#include "GammaStandin.h"
#include "GammaTestApp.h"
#include "LogTestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <type_traits>

namespace veltrane {
namespace {

// What the terminal read before the byte reader: QJsonDocument, then the object reader.
std::optional<GexAnswer> gexBytesObjectReading(const QByteArray& body)
{
    // fromJson gives a null document for text it cannot parse, so isObject() is false for broken
    // JSON as well as for an array or a number, and both come out as no answer. This reading is
    // the reference for the comparisons below and must not go through the QByteArray overload of
    // parseGexAnswer, which is itself under test.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? parseGexAnswer(document.object()) : std::nullopt;
}

// Records of plain doubles compare bit for bit, so a negative zero or a last-digit rounding
// difference shows.
template <typename Record>
void expectSameRecords(const QList<Record>& read, const QList<Record>& expected, const char* what)
{
    // memcmp needs records that are plain bytes. The size check also turns away a record whose
    // size is no multiple of 8, such as a lone 32-bit integer; a record holding a QString or QList
    // does not compile here because it is not trivially copyable.
    static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) % sizeof(double) == 0);
    // The sizes must match before the loop indexes both lists by the size of the first. ASSERT_EQ
    // returns from this helper only, so the caller goes on to compare its remaining sections.
    ASSERT_EQ(read.size(), expected.size()) << what;
    // With == a -0.0 equals 0.0, but their sign bits differ and memcmp reports them. The case that
    // sends "net_gex":-0 and "put_gex":-0.0 relies on this.
    for (qsizetype i = 0; i < read.size(); ++i)
        EXPECT_EQ(std::memcmp(&read[i], &expected[i], sizeof(Record)), 0) << what << " record " << i;
}

// Projections are compared member by member because they hold lists and texts, whose bytes include
// pointers. The raw member is compared too, so the readers must agree on what they keep of the
// sent section and not only on the values taken from it. A new member of GexProjection goes
// unchecked until it gets a line here.
void expectSameProjection(const GexProjection& read, const GexProjection& expected)
{
    EXPECT_EQ(read.present, expected.present);
    EXPECT_EQ(read.spotRef, expected.spotRef);
    EXPECT_EQ(read.spotAxis, expected.spotAxis);
    EXPECT_EQ(read.horizonsMin, expected.horizonsMin);
    EXPECT_EQ(read.netGex, expected.netGex);
    EXPECT_EQ(read.flip, expected.flip);
    EXPECT_EQ(read.liveContracts, expected.liveContracts);
    EXPECT_EQ(read.expiredOiShare, expected.expiredOiShare);
    EXPECT_EQ(read.contracts, expected.contracts);
    EXPECT_EQ(read.totalOi, expected.totalOi);
    EXPECT_EQ(read.hasAssumptions, expected.hasAssumptions);
    EXPECT_EQ(read.riskFree, expected.riskFree);
    EXPECT_EQ(read.dividendYield, expected.dividendYield);
    EXPECT_EQ(read.ivSource, expected.ivSource);
    EXPECT_EQ(read.oiBasis, expected.oiBasis);
    EXPECT_EQ(read.stale, expected.stale);
    EXPECT_EQ(read.refusal, expected.refusal);
    EXPECT_EQ(read.raw, expected.raw);
}

// Two missing answers count as the same, which is how bodies without a usable symbol pass. The
// ASSERT stops before either optional is dereferenced when just one of them holds an answer.
void expectSameAnswer(const std::optional<GexAnswer>& read, const std::optional<GexAnswer>& expected)
{
    ASSERT_EQ(read.has_value(), expected.has_value());
    if (!read)
        return;
    EXPECT_EQ(read->root, expected->root);
    EXPECT_EQ(read->levels, expected->levels);
    expectSameRecords(read->strikes, expected->strikes, "strikes");
    // A prior owns a list of strikes, so it cannot go through expectSameRecords whole: its minutes
    // and time are compared by value, and its strikes, being plain points, by their bytes.
    ASSERT_EQ(read->priors.size(), expected->priors.size());
    for (qsizetype i = 0; i < read->priors.size(); ++i) {
        EXPECT_EQ(read->priors[i].minutes, expected->priors[i].minutes) << "prior " << i;
        EXPECT_EQ(read->priors[i].t, expected->priors[i].t) << "prior " << i;
        expectSameRecords(read->priors[i].strikes, expected->priors[i].strikes, "prior strikes");
    }
    // maxChanges carries a text per record (its basis), so it is compared with the record's own
    // operator== instead of by bytes.
    EXPECT_EQ(read->maxChanges, expected->maxChanges);
    EXPECT_EQ(read->positioning.asOfMs, expected->positioning.asOfMs);
    EXPECT_EQ(read->positioning.delayedMin, expected->positioning.delayedMin);
    EXPECT_EQ(read->positioning.source, expected->positioning.source);
    EXPECT_EQ(read->positioning.scaleRatio, expected->positioning.scaleRatio);
    expectSameRecords(read->positioning.strikes, expected->positioning.strikes, "positioning strikes");
    expectSameRecords(read->wallTrail, expected->wallTrail, "wall trail");
    EXPECT_EQ(read->summary, expected->summary);
    expectSameRecords(read->topStrikes, expected->topStrikes, "top strikes");
    expectSameProjection(read->projection, expected->projection);
}

// Every section, written by hand: keys in no particular order, white space between tokens.
constexpr char kGexBytesFullAnswer[] = R"({
  "symbol": "ES", "callWall": 7100, "putWall": 6900.0, "gexFlip": 6950.5, "maxPain": 7000,
  "volTrigger": 6925, "emHigh": 7080, "emLow": 6920, "vannaLevel": 7050, "charmLevel": 6975,
  "updatedAt": "2026-03-02T14:59:00.000Z", "regime": "positive", "zeroDtePct": 41.5, "spot": 7001.25,
  "totalGex": 2.5e12,
  "strikes": [
    {"net_gex": 1e12, "strike": 7000, "call_gex": 2E12, "put_gex": -1e+12, "call_gex_vol": 1, "put_gex_vol": 2,
     "net_gex_vol": 3, "zero_dte_gex": 4, "call_dex": 5, "put_dex": 6, "net_dex": 7, "call_dex_vol": 8,
     "put_dex_vol": 9, "net_dex_vol": 10, "call_oi": 99},
    {"strike": 0, "net_gex": 5},
    {"strike": 6900, "net_gex": -2e11, "call_gex": "many"}
  ],
  "strikesPrior": [
    {"windowMin": 15, "t": 1772463000, "strikes": [{"strike": 7000, "net_gex": 8e11}, {"strike": -1, "net_gex": 1}]},
    {"windowMin": 0, "strikes": [{"strike": 7000, "net_gex": 1}]},
    {"windowMin": 60.9, "strikes": [{"strike": 0}, {"strike": 7005, "net_gex": 0.5}]}
  ],
  "maxChange": [{"windowMin": 15, "strike": 7000, "delta": 2e11, "basis": "net_gex"},
                {"windowMin": 0, "strike": 7000, "delta": 1}, {"windowMin": 5, "strike": 0}],
  "positioning": {"asOfMs": 1772462700000, "delayedMin": 20, "source": "SPX", "scaleRatio": 0.1,
                  "strikes": [{"strike": 7000, "callSigned": 1, "putSigned": -2, "netSigned": -1, "vol": 3},
                              {"strike": 0, "vol": 9}]},
  "wallTrail": [{"t": 1772460000000, "callWall": 7100, "putWall": 6900, "zeroGamma": 6950},
                {"t": 1772460900000, "callWall": "x"}],
  "topLevels": [{"price": 7000, "gamma": 1e12}, {"price": 0, "gamma": 5}],
  "expiries": [{"expiry": "2026-03-02", "weights": [[0.5, [true, false, null]], {}]}],
  "note": null
}
)";

// The full answer with one more member at its end, which outweighs any earlier one of its key.
QByteArray gexBytesWith(const char* member)
{
    // The last brace in the text closes the outer object, so the member lands at top level, after
    // "note". With "symbol": "MESZ5" the body then holds two symbols, "ES" first and "MESZ5" last,
    // and the later one is read. This needs a non-empty object to insert into, since a comma goes
    // in front of the member.
    QByteArray body(kGexBytesFullAnswer);
    return body.insert(body.lastIndexOf('}'), QByteArray(",") + member);
}

// The arrays sit inside the object, so a depth of 60 opens 61 containers in total. "deep" is no
// section of the answer, which makes the reader walk through the nesting just to skip it.
QByteArray gexBytesNested(int depth)
{
    return QByteArray("{\"symbol\":\"ES\",\"callWall\":5000,\"deep\":") + QByteArray(depth, '[') + QByteArray(depth, ']')
           + "}";
}

// readHere tells which reader must take the body, not whether an answer comes out: "{}" is read
// here and still gives none, because it has no symbol.
struct GexBytesCase {
    const char* name;
    QByteArray body;
    bool readHere;  // false: left to QJsonDocument
};

// Each body goes three ways: through the parsed object as reference, through the byte reader
// alone, and through the public entry that takes bytes. A new rule for a section needs a body here
// that triggers it, otherwise the two readers can drift apart unnoticed.
TEST(GexAnswerBytesTest, EveryBodyReadsAsThroughTheParsedObject)
{
    // QJsonObject keeps its keys sorted, so this body has the same content as the hand-written one
    // but another member order, no white space and numbers in the form Qt prints them.
    const QByteArray compact =
        QJsonDocument::fromJson(kGexBytesFullAnswer).toJson(QJsonDocument::Compact);
    // Bodies the byte reader must finish come first, those it must hand over follow. Handing over
    // does not mean the body is bad JSON: an accented letter in UTF-8 or a hundred nested arrays
    // are valid, yet they are left to QJsonDocument. For broken bodies the same route leaves the
    // verdict to QJsonDocument too.
    const GexBytesCase cases[] = {
        {"every section, by hand", kGexBytesFullAnswer, true},
        {"every section, as Qt writes it", compact, true},
        {"a contract for its root", gexBytesWith(R"("symbol": "MESZ5")"), true},
        {"escapes in keys and texts",
         gexBytesWith(R"("sym\u0062ol": "\u0045S", "regime": "pos\/it\"ive\" \\ \n \u00e9 \ud83d\ude00 \u0000",
                         "str\u0069kes": [{"strike": 7000, "net\u005fgex": 5}])"),
         true},
        {"a repeated key: the last counts",
         R"({"symbol":"NQ","callWall":1,"strikes":[{"strike":5,"strike":"x"},{"strike":6,"net_gex":1,"net_gex":null}],
             "callWall":7,"positioning":{"asOfMs":5},"symbol":"ES","positioning":[],"projection":{"spot_axis":[1]},
             "projection":"grid","regime":"a","regime":7})",
         true},
        {"every section of the wrong kind",
         R"({"symbol":"ES","strikes":"none","strikesPrior":3,"maxChange":true,"positioning":[1],"wallTrail":"x",
             "topLevels":{},"projection":"grid","regime":5,"zeroDtePct":"41","spot":"7000","totalGex":"1e12",
             "updatedAt":1,"callWall":"6400","putWall":null,"gexFlip":{},"maxPain":true,"volTrigger":[]})",
         true},
        {"levels at or below zero",
         R"({"symbol":"ES","callWall":0,"putWall":-5,"gexFlip":-0,"maxPain":0.0,"volTrigger":-0.0,"emHigh":1e-5})", true},
        {"strikes at or below zero and rows that are not objects",
         R"({"symbol":"ES","strikes":[{"strike":0},{"strike":-1},{"strike":"7000"},{},1,null,[7000],
             {"strike":7000.25,"net_gex":-0,"put_gex":-0.0}],
             "wallTrail":[1,{},[1,2],{"t":5}],"strikesPrior":[1,{"windowMin":15,"strikes":[1,{"strike":1,"net_gex":2}]}],
             "maxChange":[null,{"windowMin":7.9,"strike":1,"basis":5}],"topLevels":[[5],{"price":-1},{"price":2}]})",
         true},
        {"an updatedAt that is no time", gexBytesWith(R"("updatedAt": "yesterday")"), true},
        {"an updatedAt that is a number", gexBytesWith(R"("updatedAt": 1772462700000)"), true},
        {"positioning numbers at their edges",
         gexBytesWith(R"("positioning": {"asOfMs": 1e30, "delayedMin": 7.5, "scaleRatio": -1, "source": 5,
                         "strikes": {"strike": 1}})"),
         true},
        {"positioning times past the 64-bit range below and a delay as text",
         gexBytesWith(R"("positioning": {"asOfMs": -1e30, "delayedMin": "5"})"), true},
        {"numbers that round",
         R"({"symbol":"ES","strikes":[{"strike":9007199254740993,"net_gex":12345678901234567890,
             "call_gex":-9223372036854775809,"put_gex":1.7976931348623157e308,"call_gex_vol":2.2250738585072014e-308,
             "put_gex_vol":0.1,"net_gex_vol":1E2,"zero_dte_gex":1e+2,"call_dex":123456789012345678901234567890,
             "put_dex":0e-400,"net_dex":-0.0e5,"call_dex_vol":9223372036854775807,"put_dex_vol":-9223372036854775808,
             "net_dex_vol":4.35}]})",
         true},
        {"an empty object in place of positioning", gexBytesWith(R"("positioning": {})"), true},
        {"a projection kept as sent",
         gexBytesWith(R"("projection": {"spot_axis": [6900, 7000], "horizons_min": [0, 30], "net_gex": [[1, 2], [3]],
                         "flip": [6950.5, null], "greeks_assumptions": {"risk_free": 0.045, "dividend_yield": 0.01,
                         "stale": true}, "kind": "model_projection", "iv_source": "chain", "contracts": 12})"),
         true},
        {"nested within the bound", gexBytesNested(60), true},
        {"white space after the object", QByteArray(kGexBytesFullAnswer) + " \t\r\n", true},
        {"no symbol", R"({"callWall":6000,"strikes":[]})", true},
        {"an empty symbol", gexBytesWith(R"("symbol": "")"), true},
        {"a symbol that is not a text", gexBytesWith(R"("symbol": 5)"), true},
        {"a symbol that names no market", gexBytesWith(R"("symbol": "ESZ2025")"), true},
        {"an empty object", "{}", true},

        {"not JSON", "<html>502</html>", false},
        {"an empty body", "", false},
        {"an array", R"([{"symbol":"ES"}])", false},
        {"a number", "42", false},
        {"cut short", QByteArray(kGexBytesFullAnswer).chopped(30), false},
        {"something after the object", QByteArray(kGexBytesFullAnswer) + "x", false},
        {"a second object", QByteArray(kGexBytesFullAnswer) + "{}", false},
        {"a trailing comma", R"({"symbol":"ES","callWall":5000,})", false},
        {"a NaN", R"({"symbol":"ES","callWall":NaN})", false},
        {"a number that overflows", gexBytesWith(R"("callWall": 1e999)"), false},
        {"a number that underflows", gexBytesWith(R"("other": [1e-400])"), false},
        {"a number below the normal range", gexBytesWith(R"("spot": 1e-320)"), false},
        {"a byte order mark", QByteArray("\xEF\xBB\xBF") + kGexBytesFullAnswer, false},
        {"text beyond ASCII", gexBytesWith("\"regime\": \"positiv\xC3\xA9\""), false},
        {"bytes that are not UTF-8", gexBytesWith("\"regime\": \"pos\xFFitive\""), false},
        {"a fraction without digits", gexBytesWith(R"("callWall": 7100.)"), false},
        {"a raw tab in a text", gexBytesWith("\"regime\": \"pos\titive\""), false},
        {"a lone surrogate", gexBytesWith(R"("regime": "\ud800")"), false},
        {"an unknown escape", gexBytesWith(R"("regime": "\x41")"), false},
        {"nested past the bound", gexBytesNested(100), false},
        {"nested past QJsonDocument's limit", gexBytesNested(1100), false},
    };
    for (const GexBytesCase& c : cases) {
        // The name is attached to failures raised inside the comparison helpers as well, which do
        // not know the case they run for.
        SCOPED_TRACE(c.name);
        const std::optional<GexAnswer> expected = gexBytesObjectReading(c.body);
        const GexAnswerBytesRead bytes = readGexAnswerBytes(c.body);
        // Checked in both directions. A byte reader that handed over too much would still lead to
        // correct answers through parseGexAnswer, so only this line would show that the quick path
        // is no longer taken.
        EXPECT_EQ(bytes.deferred, !c.readHere);
        // After a handover the answer of the byte reader carries no verdict, so it is not
        // compared.
        if (!bytes.deferred)
            expectSameAnswer(bytes.answer, expected);
        // Run for handed-over bodies too: whichever reader ends up doing the work, callers of the
        // byte overload must get what the parsed object gives.
        expectSameAnswer(parseGexAnswer(c.body), expected);
    }
}

// The byte reader is the one that runs on a real answer, and it reads every section.
TEST(GexAnswerBytesTest, TheHandWrittenAnswerIsReadHereWithEverySection)
{
    const GexAnswerBytesRead bytes = readGexAnswerBytes(QByteArray(kGexBytesFullAnswer));
    // Without this a reader that handed everything over could not be told from one that works. The
    // next ASSERT guards the dereference after it.
    ASSERT_FALSE(bytes.deferred);
    ASSERT_TRUE(bytes.answer.has_value());
    const GexAnswer& answer = *bytes.answer;
    EXPECT_EQ(answer.root, QStringLiteral("ES"));
    EXPECT_EQ(answer.levels.size(), 9);
    // Three rows are sent and the one with strike 0 is dropped.
    EXPECT_EQ(answer.strikes.size(), 2);
    EXPECT_EQ(answer.strikes[0].putGex, -1e12);
    EXPECT_EQ(answer.strikes[0].netDexVol, 10.0);
    EXPECT_EQ(answer.strikes[1].callGex, 0.0) << "a text reads 0";
    // The prior with windowMin 0 is dropped. The third has windowMin 60.9, which reads as 60, and
    // loses its strike 0 row, so only the point at 7005 with 0.5 remains in it.
    ASSERT_EQ(answer.priors.size(), 2);
    EXPECT_EQ(answer.priors[1].minutes, 60) << "minutes are truncated";
    EXPECT_EQ(answer.priors[1].strikes, (QList<QPointF>{{7005, 0.5}}));
    // Of three entries one has windowMin 0 and one has strike 0; either is enough to drop the
    // entry.
    EXPECT_EQ(answer.maxChanges.size(), 1);
    EXPECT_EQ(answer.positioning.strikes.size(), 1);
    EXPECT_EQ(answer.positioning.delayedMin, 20);
    // Trail points have no such threshold: the second stays although its callWall is a text.
    EXPECT_EQ(answer.wallTrail.size(), 2);
    EXPECT_EQ(answer.topStrikes, (QList<QPointF>{{7000, 1e12}}));
    EXPECT_EQ(answer.summary, (GexSummary{QStringLiteral("positive"), 41.5, 7001.25,
                                          QStringLiteral("2026-03-02T14:59:00.000Z"), 2.5e12, true}));
    EXPECT_FALSE(answer.projection.present);
}

// The stand-in's answers over a real socket, through the fetcher every panel uses.
TEST(GexAnswerBytesStandinTest, TheBackendsAnswersReadHereAsThroughTheParsedObject)
{
    // Made before the first fetcher and kept for the whole test, because its constructor starts
    // the backend and signs the session in.
    const testing_support::GammaStandin standin;
    ASSERT_TRUE(standin.started());
    for (const char* root : {"ES", "NQ", "SPY"}) {
        SCOPED_TRACE(root);
        // A new fetcher and new spies for each root, so that fetched.first() is the answer for
        // this root and not an earlier one.
        PanelDataFetcher fetcher;
        QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);
        fetcher.fetch(QStringLiteral("/api/gex/public?symbol=") + QLatin1String(root), 45000);
        // wait() runs the event loop the reply needs. A failed fetch does not end it early; it
        // runs out its 20 seconds and then prints the recorded reason. value(0) gives an empty
        // default when no failure was recorded, where first() would be invalid.
        ASSERT_TRUE(fetched.wait(20000)) << failed.value(0).value(0).toString().toStdString();
        const QByteArray body = fetched.first().first().toByteArray();
        const GexAnswerBytesRead bytes = readGexAnswerBytes(body);
        ASSERT_FALSE(bytes.deferred);
        ASSERT_TRUE(bytes.answer.has_value());
        // Two readings that both found nothing would compare equal, so the sections must be shown
        // to be filled before the comparison means anything.
        EXPECT_FALSE(bytes.answer->strikes.isEmpty());
        EXPECT_TRUE(bytes.answer->projection.present);
        expectSameAnswer(bytes.answer, gexBytesObjectReading(body));
    }
}

} // namespace
} // namespace veltrane
