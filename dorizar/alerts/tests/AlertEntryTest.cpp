// The saved form of an alert: what is written, the tolerant reader, the list operations of
// the model and the rebuild from the engine's alerts workspace.
#include "AlertsTestSupport.h"

#include "alerts/AlertsModel.h"
#include "engine/AlertsV2Workspace.h"
#include "engine/EngineError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <limits>

namespace veltrane {
namespace {

using namespace alerts_test;

QJsonObject alertEntryObjectOf(const QByteArray& json)
{
    // Text that does not parse, or whose top level is not an object, gives an empty object, which
    // the readers then treat as one with every key missing.
    return QJsonDocument::fromJson(json).object();
}

AlertEntry alertEntryRead(const char* json)
{
    return alertEntryFromJson(alertEntryObjectOf(QByteArray(json)));
}

AlertCondition alertConditionRead(const char* json)
{
    return alertConditionFromJson(alertEntryObjectOf(QByteArray(json)));
}

// A model filled by the engine's workspace computed from `snapshot`.
void rebuildThroughEngine(AlertsModel& model, const QByteArray& snapshot)
{
    const AlertsV2Workspace workspace = AlertsV2Workspace::computeFromJson(snapshot);
    // The same bytes go in twice: the workspace supplies the rows, and the JSON supplies the
    // fields that the model reads back from each alert's own object.
    model.replaceFromWorkspace(workspace, snapshot);
}

class AlertEntryTest : public AlertsFixture {};

TEST_F(AlertEntryTest, DefaultEntryWritesExactlyTheNineAlwaysKeys)
{
    AlertEntry entry = alertOn("ES", AlertEntry::Above, 5012.25);
    entry.id = QStringLiteral("a1");
    entry.created = QDateTime::fromMSecsSinceEpoch(kAlertsTenAm, Qt::UTC);
    const QJsonObject object = alertEntryToJson(entry);
    QStringList keys = object.keys();
    // Both lists are sorted, so the test pins which keys are written and not their order. Optional
    // fields such as the cooldown stay out of the file while they hold their defaults.
    keys.sort();
    QStringList expected{"id", "symbol", "op", "threshold", "armed", "fired", "created_ms", "note", "timeframe"};
    expected.sort();
    EXPECT_EQ(keys, expected);
    // The operator is stored as a word, not as its code.
    EXPECT_EQ(object.value("op").toString(), QStringLiteral("above"));
    EXPECT_EQ(object.value("created_ms").toInteger(), kAlertsTenAm);
    EXPECT_EQ(object.value("timeframe").toString(), QStringLiteral("1D"));
}

TEST_F(AlertEntryTest, EveryFieldSurvivesAWriteAndARead)
{
    // The values differ from what the reader falls back to, so a key that is lost on either side
    // cannot pass unnoticed. A new field in AlertEntry needs a line here in both halves.
    AlertEntry entry = alertOn("NQ", AlertEntry::CrossesDown, 21000.5);
    entry.id = QStringLiteral("b2");
    entry.armed = false;
    entry.fired = true;
    entry.firedAtMs = kAlertsTenAm - 5000;
    entry.firedPrice = 20999.75;
    // The extra 123 ms show that the creation time is not cut to whole seconds.
    entry.created = QDateTime::fromMSecsSinceEpoch(kAlertsTenAm + 123, Qt::UTC);
    entry.note = QStringLiteral("VAH");
    entry.book_metric = 3;
    entry.firedDetail = QStringLiteral("PUT WALL moved");
    entry.cooldown_secs = 90;
    entry.next_eligible_ms = kAlertsTenAm + 90000;
    entry.timeframe = QStringLiteral("15m");
    AlertCondition study;
    study.field = AlertCondition::Study;
    study.op = AlertEntry::Below;
    study.value = 30;
    study.comb = AlertCondition::Or;
    study.studyTypeId = QStringLiteral("rsi");
    study.studyOutput = 2;
    study.studyLabel = QStringLiteral("RSI · signal");
    entry.conditions = {priceCondition(AlertEntry::Above, 100), study};

    // Fields are compared one by one so that a failure names the one that was lost; only the
    // conditions are compared as a whole.
    const AlertEntry back = alertEntryFromJson(alertEntryToJson(entry));
    EXPECT_EQ(back.id, entry.id);
    EXPECT_EQ(back.symbol, entry.symbol);
    EXPECT_EQ(back.op, entry.op);
    EXPECT_EQ(back.threshold, entry.threshold);
    EXPECT_EQ(back.armed, entry.armed);
    EXPECT_EQ(back.fired, entry.fired);
    EXPECT_EQ(back.firedAtMs, entry.firedAtMs);
    EXPECT_EQ(back.firedPrice, entry.firedPrice);
    EXPECT_EQ(back.created, entry.created);
    EXPECT_EQ(back.note, entry.note);
    EXPECT_EQ(back.book_metric, entry.book_metric);
    EXPECT_EQ(back.firedDetail, entry.firedDetail);
    EXPECT_EQ(back.cooldown_secs, entry.cooldown_secs);
    EXPECT_EQ(back.next_eligible_ms, entry.next_eligible_ms);
    EXPECT_EQ(back.timeframe, entry.timeframe);
    EXPECT_EQ(back.conditions, entry.conditions);
}

TEST_F(AlertEntryTest, OutOfRangeCodesComeBackAsTheirDefaults)
{
    // Op 7, metric 9, timeframe "2h" and a cooldown of -5 are all outside what an alert may hold,
    // as are the condition's op 5, joiner 4 and field 8. Each one falls back on its own, so a bad
    // code does not cost the user the whole alert.
    AlertEntry entry = alertOn("ES", 7, 1);
    entry.book_metric = 9;
    entry.timeframe = QStringLiteral("2h");
    entry.cooldown_secs = -5;
    AlertCondition odd = priceCondition(5, 1, 4);
    odd.field = 8;
    entry.conditions = {odd};
    const QJsonObject object = alertEntryToJson(entry);
    EXPECT_EQ(object.value("op").toString(), QStringLiteral("above"));
    // An unknown metric is written as an empty text or not at all; both read back as 0, an
    // ordinary alert.
    EXPECT_EQ(object.value("book_metric").toString(), QString());
    EXPECT_FALSE(object.contains("cooldown_secs"));
    const AlertEntry back = alertEntryFromJson(object);
    EXPECT_EQ(back.op, 0);
    EXPECT_EQ(back.book_metric, 0);
    EXPECT_EQ(back.timeframe, QStringLiteral("1D"));
    ASSERT_EQ(back.conditions.size(), 1u);
    EXPECT_EQ(back.conditions[0].field, AlertCondition::Price);
    EXPECT_EQ(back.conditions[0].op, 0);
    EXPECT_EQ(back.conditions[0].comb, AlertCondition::And);
}

TEST_F(AlertEntryTest, ReaderFallsBackKeyByKey)
{
    struct Case {
        const char* name;
        const char* json;
        int op;
        bool armed;
        bool fired;
        const char* timeframe;
        int cooldown;
        int metric;
    };
    // A value of the wrong type counts as missing and is not converted: "armed":0 still gives an
    // armed alert, and neither a cooldown of "60" nor one of 1.5 is taken. Words are matched by
    // case. Blanks around a timeframe or metric key are trimmed, while 1e12 seconds is cut to the
    // largest int instead of overflowing.
    const Case cases[] = {
        {"missing flags", R"j({"op":"below"})j", 1, true, false, "1D", 0, 0},
        {"flags of the wrong type", R"j({"armed":0,"fired":"yes"})j", 0, true, false, "1D", 0, 0},
        {"op symbol", R"j({"op":"<="})j", 0, true, false, "1D", 0, 0},
        {"op in capitals", R"j({"op":"BELOW"})j", 0, true, false, "1D", 0, 0},
        {"op with a blank", R"j({"op":"crosses up"})j", 0, true, false, "1D", 0, 0},
        {"lower-case day", R"j({"timeframe":"1d"})j", 0, true, false, "1D", 0, 0},
        {"unknown timeframe", R"j({"timeframe":"2h"})j", 0, true, false, "1D", 0, 0},
        {"empty timeframe", R"j({"timeframe":""})j", 0, true, false, "1D", 0, 0},
        {"padded timeframe", R"j({"timeframe":" 5m "})j", 0, true, false, "5m", 0, 0},
        {"fractional cooldown", R"j({"cooldown_secs":1.5})j", 0, true, false, "1D", 0, 0},
        {"text cooldown", R"j({"cooldown_secs":"60"})j", 0, true, false, "1D", 0, 0},
        {"huge cooldown saturates", R"j({"cooldown_secs":1e12})j", 0, true, false, "1D",
         std::numeric_limits<int>::max(), 0},
        {"padded metric key", R"j({"book_metric":" gamma_regime "})j", 0, true, false, "1D", 0, 1},
        {"metric key in capitals", R"j({"book_metric":"GAMMA_REGIME"})j", 0, true, false, "1D", 0, 0},
        {"metric as a number", R"j({"book_metric":2})j", 0, true, false, "1D", 0, 0},
    };
    for (const Case& c : cases) {
        const AlertEntry entry = alertEntryRead(c.json);
        EXPECT_EQ(entry.op, c.op) << c.name;
        EXPECT_EQ(entry.armed, c.armed) << c.name;
        EXPECT_EQ(entry.fired, c.fired) << c.name;
        EXPECT_EQ(entry.timeframe, QString::fromUtf8(c.timeframe)) << c.name;
        EXPECT_EQ(entry.cooldown_secs, c.cooldown) << c.name;
        EXPECT_EQ(entry.book_metric, c.metric) << c.name;
    }
}

TEST_F(AlertEntryTest, MissingIdAndCreationAreFilledWhenRead)
{
    // Read before the entries are made, so that a creation time filled in by the reader cannot be
    // earlier.
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    // Zero and negative creation times are handled like a missing one, and an empty id like no id.
    for (const char* json : {R"j({})j", R"j({"id":"","created_ms":0})j", R"j({"created_ms":-5})j"}) {
        const AlertEntry entry = alertEntryRead(json);
        EXPECT_EQ(entry.id.size(), 36) << json;
        EXPECT_FALSE(entry.id.startsWith(QLatin1Char('{'))) << json;
        EXPECT_GE(entry.created.toMSecsSinceEpoch(), before) << json;
        EXPECT_EQ(entry.created.timeSpec(), Qt::UTC) << json;
    }
    // A number far below the int64_t range ends at its minimum; a plain cast from such a double
    // would be undefined.
    EXPECT_EQ(alertEntryRead(R"j({"firedAtMs":-1e30})j").firedAtMs, std::numeric_limits<int64_t>::min());
}

TEST_F(AlertEntryTest, ConditionFieldsReadByTheirTexts)
{
    struct Case {
        const char* json;
        int field;
        const char* studyTypeId;
        int comb;
    };
    // RSI is accepted in either case and with other text behind it, but "vol" is not taken for
    // volume and falls back to Price. A study id makes the condition a study whatever its field
    // says. The joiner is strict: only "OR" in capitals gives Or, so "or" reads as And.
    const Case cases[] = {
        {R"j({"field":"RSI(14)"})j", AlertCondition::Rsi14, "", 0},
        {R"j({"field":"rsi"})j", AlertCondition::Rsi14, "", 0},
        {R"j({"field":"Rsi-fast"})j", AlertCondition::Rsi14, "", 0},
        {R"j({"field":"VWAP"})j", AlertCondition::Vwap5, "", 0},
        {R"j({"field":"volume"})j", AlertCondition::Volume, "", 0},
        {R"j({"field":"vol"})j", AlertCondition::Price, "", 0},
        {R"j({"field":"Study"})j", AlertCondition::Study, "", 0},
        {R"j({"field":"Price","studyTypeId":"ema","studyOutput":1})j", AlertCondition::Study, "ema", 0},
        {R"j({"field":"Price","comb":"or"})j", AlertCondition::Price, "", 0},
        {R"j({"field":"Price","comb":"OR"})j", AlertCondition::Price, "", 1},
        {R"j({"field":7})j", AlertCondition::Price, "", 0},
    };
    for (const Case& c : cases) {
        const AlertCondition condition = alertConditionRead(c.json);
        EXPECT_EQ(condition.field, c.field) << c.json;
        EXPECT_EQ(condition.studyTypeId, QString::fromUtf8(c.studyTypeId)) << c.json;
        EXPECT_EQ(condition.comb, c.comb) << c.json;
    }
    // The number and the text are dropped and the order of the rest is kept, so the object in
    // fourth place becomes condition 1.
    const AlertEntry entry = alertEntryRead(R"j({"conditions":[1,{"field":"rsi"},"x",{"op":"below"}]})j");
    ASSERT_EQ(entry.conditions.size(), 2u) << "elements that are not objects are skipped";
    EXPECT_EQ(entry.conditions[1].op, AlertEntry::Below);
}

TEST_F(AlertEntryTest, ModelListReplacesOnArraysOnly)
{
    AlertsModel model;
    model.addAlert(alertOn("ES", 0, 5000));
    // Attached after the first addAlert, so it counts only what the JSON calls below cause.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // An object, broken text, a bare JSON string and no bytes at all: none is an array, so the
    // existing row stays.
    for (const char* text : {"{}", "not json", "\"text\"", ""}) {
        model.alertEntriesFromJson(QByteArray(text));
        EXPECT_EQ(model.rowCount(), 1) << text;
    }
    // Refused input does not even signal a reset, so attached views keep their selection and
    // scroll position.
    EXPECT_EQ(resets.count(), 0);
    // The list goes through the same tolerant reading as a single entry: "<=" becomes above, "or"
    // becomes And, and the stray 3 is skipped.
    model.alertEntriesFromJson(R"j([{"symbol":"NQ","op":"<=","conditions":[{"field":"Price","comb":"or"}]},3])j");
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.entries().front().symbol, QStringLiteral("NQ"));
    EXPECT_EQ(model.entries().front().op, 0);
    EXPECT_EQ(model.entries().front().conditions.at(0).comb, AlertCondition::And);
    // An empty array is a valid list, so it clears the model, where empty bytes left it alone.
    model.alertEntriesFromJson("[]");
    EXPECT_EQ(model.rowCount(), 0);
    // One reset for each of the two arrays.
    EXPECT_EQ(resets.count(), 2);
}

TEST_F(AlertEntryTest, ModelWritesItsRowsInOrder)
{
    AlertsModel model;
    model.addAlert(alertOn("ES", 0, 1));
    model.addAlert(alertOn("NQ", 1, 2));
    const QJsonArray array = QJsonDocument::fromJson(model.alertEntriesToJson()).array();
    ASSERT_EQ(array.size(), 2);
    // addAlert puts the newest rule on top, so NQ, added second, is written first.
    EXPECT_EQ(array.at(0).toObject().value("symbol").toString(), QStringLiteral("NQ"));
    EXPECT_EQ(array.at(1).toObject().value("symbol").toString(), QStringLiteral("ES"));
    EXPECT_FALSE(model.alertEntriesToJson().contains(' ')) << "compact";
}

TEST_F(AlertEntryTest, WorkspaceRowsTakeTheSideFieldsFromTheJson)
{
    // One price alert, one rule with conditions and one book alert, each leaving out different
    // keys. The first one's next eligible time lies 30000 ms after its creation, in line with its
    // cooldown of 30 s.
    const QByteArray snapshot = R"j({"alerts":[
        {"id":"p1","symbol":"ES","op":"below","threshold":5000,"armed":true,"fired":false,"created_ms":1772704800000,
         "note":"VAH","cooldown_secs":30,"next_eligible_ms":1772704830000,"timeframe":"5m"},
        {"id":"r1","symbol":"NQ","op":"above","threshold":1,"armed":false,
         "conditions":[{"field":"RSI(14)","op":"below","value":30,"comb":"AND"}]},
        {"id":"b1","symbol":"SPX","op":"above","threshold":5,"armed":true,"fired":true,"book_metric":"call_wall_move",
         "firedDetail":"moved"}]})j";
    AlertsModel model;
    rebuildThroughEngine(model, snapshot);
    ASSERT_EQ(model.rowCount(), 3);
    // These references point into the model's own list and hold only while the model is not
    // changed.
    const AlertEntry& price = model.entries()[0];
    EXPECT_EQ(price.id, QStringLiteral("p1"));
    EXPECT_EQ(price.op, AlertEntry::Below);
    EXPECT_EQ(price.note, QStringLiteral("VAH"));
    EXPECT_EQ(price.cooldown_secs, 30);
    EXPECT_EQ(price.next_eligible_ms, 1772704830000);
    EXPECT_EQ(price.timeframe, QStringLiteral("5m"));
    EXPECT_EQ(price.created.toMSecsSinceEpoch(), kAlertsTenAm);
    EXPECT_TRUE(price.armed);
    EXPECT_FALSE(price.fired);
    const AlertEntry& rule = model.entries()[1];
    EXPECT_FALSE(rule.armed);
    // The rule's object has no "fired" key, which reads as not fired.
    EXPECT_FALSE(rule.fired);
    ASSERT_EQ(rule.conditions.size(), 1u);
    EXPECT_EQ(rule.conditions[0].field, AlertCondition::Rsi14);
    EXPECT_EQ(rule.timeframe, QStringLiteral("1D")) << "no timeframe in its object";
    const AlertEntry& book = model.entries()[2];
    EXPECT_TRUE(book.armed);
    EXPECT_TRUE(book.fired);
    EXPECT_EQ(book.book_metric, 2);
    EXPECT_EQ(book.firedDetail, QStringLiteral("moved"));
    // The fire time is absent from the object and stays 0 although the alert is marked as fired,
    // so the flag alone does not promise a time.
    EXPECT_EQ(book.firedAtMs, 0);
}

TEST_F(AlertEntryTest, WorkspaceRowWithoutTheRuleFlagDropsItsConditions)
{
    // A stored "kind" other than a rule word makes the engine flag the row as no rule.
    const QByteArray snapshot =
        R"j({"alerts":[{"id":"r2","symbol":"ES","kind":"price","conditions":[{"field":"rsi","value":30}]}]})j";
    AlertsModel model;
    rebuildThroughEngine(model, snapshot);
    ASSERT_EQ(model.rowCount(), 1);
    // The JSON does contain a condition, but the engine's flag decides. The NQ rule in the test
    // above has no "kind" and keeps its condition.
    EXPECT_TRUE(model.entries()[0].conditions.empty());
}

TEST_F(AlertEntryTest, LongIdsAndSymbolsComeBackWhole)
{
    // 46 characters, longer than the 36 of a generated id.
    const QString longId = QStringLiteral("level-alert-0123456789-abcdefghij-klmnopqrstuv");
    const QString longSymbol = QStringLiteral("BTCUSDT-PERP-XYZ");  // 16 characters, as the dialog allows
    // The UTF-8 buffer is a temporary that lives to the end of this statement, long enough for
    // alertOn to build the entry from it.
    AlertEntry book = alertOn(longSymbol.toUtf8().constData(), 0, 5);
    book.id = longId;
    book.book_metric = 2;
    // The Greek letter checks that text outside ASCII also survives the trip.
    book.note = QStringLiteral("γ-auto wall");
    book.cooldown_secs = 600;
    AlertsModel saved;
    saved.addAlert(book);
    // The model writes a bare array, while the workspace expects it under an "alerts" key.
    const QByteArray snapshot = "{\"alerts\":" + saved.alertEntriesToJson() + "}";

    AlertsModel model;
    rebuildThroughEngine(model, snapshot);
    ASSERT_EQ(model.rowCount(), 1);
    const AlertEntry& back = model.entries()[0];
    EXPECT_EQ(back.id, longId);
    EXPECT_EQ(back.symbol, longSymbol);
    // The metric, note and cooldown are checked as well, since a row whose id or symbol came back
    // shortened could fail to find its own object in the JSON.
    EXPECT_EQ(back.book_metric, 2) << "still a book rule";
    EXPECT_EQ(back.note, book.note);
    EXPECT_EQ(back.cooldown_secs, 600);
}

TEST_F(AlertEntryTest, UnparseableWorkspaceJsonStillGivesTheRows)
{
    const QByteArray snapshot = R"j({"alerts":[{"id":"x1","symbol":"ES","op":"crosses_up","threshold":7}]})j";
    // The workspace is computed from good JSON and only the second argument is spoiled, which
    // shows what the rows carry by themselves: id and operator arrive, and the timeframe takes its
    // default.
    const AlertsV2Workspace workspace = AlertsV2Workspace::computeFromJson(snapshot);
    AlertsModel model;
    model.replaceFromWorkspace(workspace, QByteArray("garbage"));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.entries()[0].id, QStringLiteral("x1"));
    EXPECT_EQ(model.entries()[0].op, AlertEntry::CrossesUp);
    EXPECT_EQ(model.entries()[0].timeframe, QStringLiteral("1D"));
}

} // namespace
} // namespace veltrane
