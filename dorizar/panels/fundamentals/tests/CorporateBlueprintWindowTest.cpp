// The corporate blueprint against the backend stand-in: its four feeds, what each answer
// changes, the clusters of the company and focus maps, the painted map and the walk from
// entity to entity.
#include "panels/fundamentals/CorporateBlueprintWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "CompanyPanelTestSupport.h"
#include "PointerMoves.h"

#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>

namespace veltrane {
namespace {

using testing_support::jsonBody;
using testing_support::ScopedEnv;

constexpr char kBlueprintPath[] = "/api/panels/corporate-blueprint";
constexpr char kHoldingsPath[] = "/api/panels/institutional-holdings";
constexpr char kQuotePath[] = "/api/panels/batch-quote";
constexpr char kRelationshipsPath[] = "/api/panels/company-relationships";

// A company with subsidiaries in three jurisdictions, the same name once in lower case.
constexpr char kAcmeBlueprint[] = R"({"symbol":"acme","data_state":"live",
  "identity":{"name":"Acme Corp","cik":"0000000042","sic_description":"Widgets","incorporated":"DE","hq":"Austin, TX",
              "former_names":["Acme Tools Inc"]},
  "profile":{"wikidata_id":"Q1","founded":"1999-04-01","employees":"many","ceo":"R. Roe","brands":["Acme"]},
  "ownership":{"insiders_pct":null,"institutions_pct":"n/a","institutions_count":7},
  "subsidiaries":[
    {"name":"Acme Widgets Holdings LLC","jurisdiction":"Delaware","offshore":true},
    {"name":"Acme Europe B.V.","jurisdiction":"Cayman Islands"},
    {"name":"Widgets Canada Inc.","jurisdiction":"Delaware"},
    {"name":"Global Holdings Ltd","jurisdiction":"Cayman Islands"},
    {"name":"Acmeco Zorevav LLC","jurisdiction":"Ireland"},
    {"name":"Acme Tools LLC","jurisdiction":"Delaware"},
    {"name":"Acme Labs Ltd","jurisdiction":"Cayman Islands","offshore":"yes"},
    {"name":"Acme Lower","jurisdiction":"delaware"}],
  "sub_source":{"form":"10-K","filed":"2024-02-21"}})";

// Helpers shared by the window tests. Panels are locals of a test body, so they are destroyed
// before the bus and the environment guards held here.
class CorporateBlueprintWindowTest : public testing_support::CompanyPanelFixture {
protected:
    // The key can be chosen because the quote route names its parameter `symbols`, while the other
    // three use `symbol`.
    QStringList askedSymbols(const char* path, const char* key = "symbol") const
    {
        QStringList symbols;
        for (const standin::HttpRequest& request : requestsTo(path))
            symbols << request.queryItem(QLatin1String(key));
        return symbols;
    }
    void answerBlueprint(const QByteArray& body)
    {
        backend->queueReply(QLatin1String(kBlueprintPath), jsonBody(body));
    }
    // Shows the panel and waits for its blueprint answer or failure.
    static bool settled(CorporateBlueprintWindow& panel, const std::function<void()>& act)
    {
        // Only the blueprint fetcher is watched. Holders, quote and relationships may still be
        // under way when this returns, so a test that reads them has to wait for them as well.
        return settledBy(panel.fetcher(), act);
    }
    // Listens for `fetched` alone: if the feed fails, this runs into the 5000 ms limit and returns
    // false.
    static bool fed(PanelDataFetcher* feed, const std::function<void()>& act)
    {
        QSignalSpy answered(feed, &PanelDataFetcher::fetched);
        act();
        return waitFor([&] { return !answered.isEmpty(); });
    }
    // Raises the timer's own signal directly, so the connected refresh runs before this returns. A
    // failed assertion leaves only this helper, not the calling test.
    static void fireRefresh(CorporateBlueprintWindow& panel)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(panel.refreshTimer(), "timeout", Qt::DirectConnection));
    }
    // Returns the first match in map order, or null when there is none. The pointer leads into the
    // given list, so that list has to be kept alive while the result is used.
    static const BlueprintCluster* clusterTitled(const QList<BlueprintCluster>& clusters, const QString& prefix)
    {
        for (const BlueprintCluster& cluster : clusters)
            if (cluster.title.startsWith(prefix))
                return &cluster;
        return nullptr;
    }
    static QStringList labelsOf(const BlueprintCluster& cluster)
    {
        QStringList labels;
        for (const BlueprintItem& item : cluster.items)
            labels << item.label;
        return labels;
    }

    // Panels get the address of this bus, so it has to outlive them.
    SymbolBus symbolBus;
    // The reveal holds still at a known progress, so a test sees when one starts.
    ScopedEnv panelShot{"VELTRANE_PANELSHOT", "1"};
    // Held in an optional so that a test can put in its own value with `emplace`, which destroys
    // the old guard before it builds the new one.
    std::optional<ScopedEnv> animT{std::in_place, "VELTRANE_BLUEPRINT_ANIM_T", std::nullopt};
    // A test that wants a preset focus has to set it before building the panel, because
    // `focusName` already holds it right after construction.
    std::optional<ScopedEnv> focus{std::in_place, "VELTRANE_BLUEPRINT_FOCUS", std::nullopt};
};

TEST_F(CorporateBlueprintWindowTest, AShownPanelReadsItsFourFeedsFromTheStandIn)
{
    symbolBus.setSymbol(QStringLiteral("AAPL"));
    CorporateBlueprintWindow panel(nullptr, &symbolBus);
    panel.resize(900, 560);
    EXPECT_EQ(panel.minimumSize(), QSize(760, 420));
    EXPECT_EQ(panel.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(panel.refreshTimer()->interval(), 21'600'000);
    QTest::qWait(30);
    EXPECT_TRUE(askedSymbols(kBlueprintPath).isEmpty()) << "nothing while hidden";

    panel.show();
    // The four feeds finish in no fixed order, so the wait asks for one sign of each: `loaded` for
    // the blueprint, holders for the holdings, mentions for the relationships and a price above 0
    // for the quote.
    ASSERT_TRUE(waitFor([&] {
        return panel.loaded && !panel.holders.isEmpty() && !panel.mentions.isEmpty() && panel.last > 0;
    }));
    EXPECT_EQ(askedSymbols(kBlueprintPath), QStringList{QStringLiteral("AAPL")});
    EXPECT_EQ(askedSymbols(kHoldingsPath), QStringList{QStringLiteral("AAPL")});
    EXPECT_EQ(askedSymbols(kQuotePath, "symbols"), QStringList{QStringLiteral("AAPL")});
    EXPECT_EQ(askedSymbols(kRelationshipsPath), QStringList{QStringLiteral("AAPL")});
    EXPECT_EQ(panel.name, QStringLiteral("Apple Inc"));
    EXPECT_FALSE(panel.subsidiaries.isEmpty());
    EXPECT_FALSE(panel.lei.isEmpty());
    EXPECT_LE(panel.holders.size(), 12);
    int counted = 0;
    int offshore = 0;
    // The jurisdiction counts have to add up to the length of the subsidiary list: an entity is
    // counted in exactly one place and none is left out. The offshore total is checked against the
    // list in the same way.
    for (const JurisdictionCount& place : panel.jurisdictions)
        counted += place.count;
    for (const BlueprintSubsidiary& subsidiary : panel.subsidiaries)
        offshore += subsidiary.offshore ? 1 : 0;
    EXPECT_EQ(counted, panel.subsidiaries.size());
    EXPECT_EQ(offshore, panel.offshoreCount);
    EXPECT_TRUE(panel.subsidiarySource.startsWith(QStringLiteral("10-K \u00b7 filed ")));
}

TEST_F(CorporateBlueprintWindowTest, AnAnswerCountsOnlyForTheShareClassRootItWasAskedFor)
{
    symbolBus.setSymbol(QStringLiteral("BRK.B"));
    CorporateBlueprintWindow panel(nullptr, &symbolBus);
    // The panel asks for "BRK" and compares the answer's symbol with that, not with the "BRK.B" on
    // the bus. The fetcher still reports this reply, which ends the wait; it is the panel that
    // drops it.
    answerBlueprint(R"({"symbol":"BRK.B","identity":{"name":"Wrong"}})");
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_EQ(askedSymbols(kBlueprintPath), QStringList{QStringLiteral("BRK")});
    EXPECT_TRUE(panel.name.isEmpty()) << "an answer for another symbol text is dropped";
    // A dropped answer does not count as a good one, so the time of the last good answer stays at
    // 0.
    EXPECT_EQ(panel.frame().lastOkMs, 0);

    // Letter case is ignored in the comparison: "brk" is accepted for "BRK".
    answerBlueprint(R"({"symbol":"brk","identity":{"name":"Berkshire Hathaway"}})");
    ASSERT_TRUE(settled(panel, [&] { fireRefresh(panel); }));
    EXPECT_EQ(panel.name, QStringLiteral("Berkshire Hathaway"));
    EXPECT_TRUE(panel.loaded);
    EXPECT_GT(panel.frame().lastOkMs, 0);
}

TEST_F(CorporateBlueprintWindowTest, TheBlueprintAnswerFillsTheModelWithItsDefaults)
{
    symbolBus.setSymbol(QStringLiteral("ACME"));
    CorporateBlueprintWindow panel(nullptr, &symbolBus);
    answerBlueprint(kAcmeBlueprint);
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));

    // -1 stands for "not reported" and so stays apart from a real 0. Null gives -1, while the text
    // "n/a" counts as present and reads as 0. The head count follows a different rule: there a
    // string gives -1.
    EXPECT_DOUBLE_EQ(panel.insiders_pct, -1.0) << "null is not reported";
    EXPECT_DOUBLE_EQ(panel.institutions_pct, 0.0) << "a present non-number reads as 0";
    EXPECT_EQ(panel.institutions_count, 7);
    EXPECT_DOUBLE_EQ(panel.employees, -1.0) << "a string is not a head count";
    EXPECT_EQ(panel.former_names, QStringList{QStringLiteral("Acme Tools Inc")});
    EXPECT_EQ(panel.offshoreCount, 1) << "only a JSON true is offshore";
    EXPECT_EQ(panel.subsidiarySource, QStringLiteral("10-K \u00b7 filed 2024-02-21"));
    ASSERT_EQ(panel.jurisdictions.size(), 4);
    // Sorted by count from high to low, then by name with capitals before small letters, which
    // puts "Ireland" ahead of "delaware". Names are grouped by exact spelling, so "delaware" is a
    // place of its own. One offshore entity is enough to mark a place: Delaware has one, while the
    // "yes" in the Cayman Islands does not count.
    const std::tuple<const char*, int, bool> expected[] = {
        {"Cayman Islands", 3, false}, {"Delaware", 3, true}, {"Ireland", 1, false}, {"delaware", 1, false}};
    for (qsizetype i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(panel.jurisdictions[i].jurisdiction, QString::fromLatin1(std::get<0>(expected[i])));
        EXPECT_EQ(panel.jurisdictions[i].count, std::get<1>(expected[i]));
        EXPECT_EQ(panel.jurisdictions[i].offshore, std::get<2>(expected[i]));
    }
}

TEST_F(CorporateBlueprintWindowTest, TheCompanionFeedsReplaceOnlyTheirOwnFields)
{
    symbolBus.setSymbol(QStringLiteral("ACME"));
    CorporateBlueprintWindow panel(nullptr, &symbolBus);
    // Thirty holders are sent, more than the panel keeps. The first twelve stay in the order
    // received, "Fund 0" to "Fund 11".
    QByteArray holders = R"({"symbol":"ACME","quarter":"2024Q4","holders":[)";
    for (int i = 0; i < 30; ++i)
        holders += QByteArray(i ? "," : "") + R"({"manager_name":"Fund )" + QByteArray::number(i)
                   + R"(","shares":100,"shares_prior":50,"float_pct":null})";
    holders += "]}";
    backend->queueReply(QLatin1String(kHoldingsPath), jsonBody(holders));
    // The quote's symbol is in small letters and still matches ACME.
    backend->queueReply(QLatin1String(kQuotePath),
                        jsonBody(R"({"quotes":[{"symbol":"acme","last":12.5,"change_pct":-1.25}]})"));
    // Two fields have the wrong kind on purpose: a count of 2.5, and an `lei` that is a string
    // where an object is expected. Neither stops the mention or the concentration beside it from
    // being read.
    backend->queueReply(QLatin1String(kRelationshipsPath),
                        jsonBody(R"({"symbol":"ACME","mentions":[{"name":"Beta","ticker":"BETA","count":2.5}],
                                     "concentration":[{"kind":"customer","pct":12.345,"basis":"revenue"}],
                                     "lei":"5493001KJTIIGC8Y1R12"})"));
    answerBlueprint(kAcmeBlueprint);
    // `fed` covers the relationships feed only; the wait after it covers holdings and quote, which
    // may arrive earlier or later.
    ASSERT_TRUE(fed(panel.relationshipsFetcher, [&] { panel.show(); }));
    ASSERT_TRUE(waitFor([&] { return !panel.holders.isEmpty() && panel.last > 0; }));

    ASSERT_EQ(panel.holders.size(), 12);
    EXPECT_EQ(panel.holders.first().manager_name, QStringLiteral("Fund 0"));
    EXPECT_EQ(panel.holders.last().manager_name, QStringLiteral("Fund 11"));
    EXPECT_DOUBLE_EQ(panel.holders.first().float_pct, -1.0);
    EXPECT_EQ(panel.quarter, QStringLiteral("2024Q4"));
    EXPECT_DOUBLE_EQ(panel.last, 12.5);
    EXPECT_TRUE(panel.hasChangePct);
    ASSERT_EQ(panel.mentions.size(), 1);
    EXPECT_EQ(panel.mentions.first().count, 0) << "a count that is not whole reads as 0";
    EXPECT_TRUE(panel.lei.isEmpty()) << "an LEI that is no object gives no tree";
    EXPECT_EQ(panel.leiChildrenTotal, 0);

    // A quote at 0 keeps the last price; one without a change clears the flag.
    backend->queueReply(QLatin1String(kQuotePath), jsonBody(R"({"quotes":[{"symbol":"ACME","last":0}]})"));
    backend->queueReply(QLatin1String(kHoldingsPath), jsonBody("{}", 0, 500));
    backend->queueReply(QLatin1String(kHoldingsPath), jsonBody("{}", 0, 500));
    backend->queueReply(QLatin1String(kHoldingsPath), jsonBody("{}", 0, 500));
    backend->queueReply(QLatin1String(kHoldingsPath), jsonBody("{}", 0, 500));
    answerBlueprint(kAcmeBlueprint);
    ASSERT_TRUE(fed(panel.quoteFetcher, [&] { fireRefresh(panel); }));
    EXPECT_DOUBLE_EQ(panel.last, 12.5);
    // Without `change_pct` the value falls back to 0, so only this flag tells a missing change
    // from a real change of 0.
    EXPECT_FALSE(panel.hasChangePct);
    EXPECT_DOUBLE_EQ(panel.change_pct, 0.0);
    ASSERT_TRUE(waitFor([&] { return panel.holders.size() == 12 && panel.frame().errorText.isEmpty() && panel.loaded; }));
}

TEST_F(CorporateBlueprintWindowTest, AFirstLoadRevealsTheMapAndARefreshOrANoFilerAnswerDoesNot)
{
    // Pins a started reveal at 0.5, a value the panel has only if a reveal began. Together with
    // the 1.0 set by hand below, this makes a start visible without any timing.
    animT.emplace("VELTRANE_BLUEPRINT_ANIM_T", "0.5");
    symbolBus.setSymbol(QStringLiteral("ACME"));
    CorporateBlueprintWindow panel(nullptr, &symbolBus);
    panel.revealT = 1.0;
    answerBlueprint(kAcmeBlueprint);
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_DOUBLE_EQ(panel.revealT, 0.5) << "the first load starts the reveal";
    EXPECT_FALSE(panel.revealTimer->isActive()) << "a screenshot holds the progress still";

    // Back to the finished state, so that a reveal started by the refresh would show as a drop to
    // 0.5.
    panel.revealT = 1.0;
    answerBlueprint(kAcmeBlueprint);
    ASSERT_TRUE(settled(panel, [&] { fireRefresh(panel); }));
    EXPECT_DOUBLE_EQ(panel.revealT, 1.0) << "a refresh only repaints";

    const qint64 before = panel.frame().lastOkMs;
    // "no_filer" is an answer and not a failure: it sets `noFiler`, takes back `loaded` and starts
    // no reveal.
    answerBlueprint(R"({"symbol":"ACME","data_state":"no_filer"})");
    ASSERT_TRUE(settled(panel, [&] { fireRefresh(panel); }));
    EXPECT_TRUE(panel.noFiler);
    EXPECT_FALSE(panel.loaded);
    // Not strictly greater, because two answers can fall within the same millisecond.
    EXPECT_GE(panel.frame().lastOkMs, before);
    EXPECT_DOUBLE_EQ(panel.revealT, 1.0);
}

TEST_F(CorporateBlueprintWindowTest, FailuresSetOnlyTheErrorTextAndTheDataStays)
{
    symbolBus.setSymbol(QStringLiteral("ACME"));
    CorporateBlueprintWindow panel(nullptr, &symbolBus);
    // Valid JSON, but an array and not an object, so it is treated as a failure with the reason
    // "bad json".
    answerBlueprint("[1]");
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_EQ(panel.frame().errorText, QStringLiteral("bad json"));
    EXPECT_FALSE(panel.loaded);

    answerBlueprint(kAcmeBlueprint);
    ASSERT_TRUE(settled(panel, [&] { fireRefresh(panel); }));
    EXPECT_TRUE(panel.frame().errorText.isEmpty());
    // A failure after a good answer sets the error text and leaves the model alone, so the map can
    // still be shown from the last good data.
    backend->queueReply(QLatin1String(kBlueprintPath), jsonBody("{}", 0, 404));
    ASSERT_TRUE(settled(panel, [&] { fireRefresh(panel); }));
    EXPECT_FALSE(panel.frame().errorText.isEmpty());
    EXPECT_TRUE(panel.loaded);
    EXPECT_EQ(panel.name, QStringLiteral("Acme Corp"));
}

TEST_F(CorporateBlueprintWindowTest, AHiddenSymbolChangeClearsTheCompanyAndAsksAtTheNextShow)
{
    // Has to come before the panel is built, which takes its first focus from this variable.
    focus.emplace("VELTRANE_BLUEPRINT_FOCUS", "Acme Europe B.V.");
    symbolBus.setSymbol(QStringLiteral("ACME"));
    CorporateBlueprintWindow panel(nullptr, &symbolBus);
    EXPECT_EQ(panel.focusName, QStringLiteral("Acme Europe B.V."));
    answerBlueprint(kAcmeBlueprint);
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    // Stands for a walk to another entity. The symbol change below has to discard it and return to
    // the preset, not to an empty focus.
    panel.focusName = QStringLiteral("Acme Tools LLC");
    panel.hide();

    symbolBus.setSymbol(QStringLiteral("AAPL"));
    // Checked straight after the bus call, with no event loop in between: the old company is
    // cleared at once, so none of it can appear under the new symbol.
    EXPECT_TRUE(panel.subsidiaries.isEmpty());
    EXPECT_TRUE(panel.name.isEmpty());
    EXPECT_FALSE(panel.loaded);
    // Cleared means "not reported", so the share goes back to -1 and not to 0.
    EXPECT_DOUBLE_EQ(panel.institutions_pct, -1.0);
    EXPECT_EQ(panel.focusName, QStringLiteral("Acme Europe B.V.")) << "the preset focus comes back";
    QTest::qWait(30);
    // The hidden panel has taken over the new symbol but sent nothing for it; the request follows
    // at the next show.
    EXPECT_EQ(askedSymbols(kBlueprintPath), QStringList{QStringLiteral("ACME")});
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_EQ(askedSymbols(kBlueprintPath), (QStringList{QStringLiteral("ACME"), QStringLiteral("AAPL")}));
}

// A symbol's own "&", "=" or "#" never becomes part of the query; control bytes send nothing.
TEST_F(CorporateBlueprintWindowTest, OddSymbolsAreEncodedAndControlBytesRefused)
{
    symbolBus.setSymbol(QStringLiteral("A&B=C#D"));
    CorporateBlueprintWindow panel(nullptr, &symbolBus);
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    EXPECT_EQ(askedSymbols(kBlueprintPath), QStringList{QStringLiteral("A&B=C#D")});
    EXPECT_EQ(askedSymbols(kQuotePath, "symbols"), QStringList{QStringLiteral("A&B=C#D")});
    // Sent unencoded, "A&B=C#D" would end the symbol at "A" and add a parameter "B" with the value
    // "C". That "B" is missing shows the text travelled as one value.
    EXPECT_EQ(requestsTo(kBlueprintPath).first().queryItem(QStringLiteral("B")), QString());

    // The slot is called directly with a line break in the symbol. The panel reports "invalid
    // symbol", and the request counts below stay at the one made for the earlier symbol.
    panel.onSymbolChanged(QStringLiteral("AB\nC"));
    QTest::qWait(30);
    EXPECT_EQ(panel.frame().errorText, QStringLiteral("invalid symbol"));
    EXPECT_EQ(requestsTo(kBlueprintPath).size(), 1);
    EXPECT_EQ(requestsTo(kHoldingsPath).size(), 1);
}

TEST(CorporateBlueprintTickerTest, OnlyAPlainTickerIsClickable)
{
    // The length limit is 15 characters: the run from A to O passes and the one from A to P, with
    // 16, does not. An empty text, a blank and a control byte are refused too.
    const std::pair<const char*, bool> cases[] = {
        {"AAPL", true}, {"BRK.B", true}, {"", false}, {"BAD TICKER", false},
        {"A\x01", false}, {"ABCDEFGHIJKLMNOP", false}, {"ABCDEFGHIJKLMNO", true},
    };
    for (const auto& [ticker, clickable] : cases)
        EXPECT_EQ(isClickableTicker(QString::fromLatin1(ticker)), clickable) << ticker;
}

// Starts a test with ACME loaded, one holder and one mention. The tests then write model fields
// directly and call `buildClusters`, which reads the model as it stands at that moment, so no new
// request is needed.
class CorporateBlueprintClustersTest : public CorporateBlueprintWindowTest {
protected:
    void SetUp() override
    {
        CorporateBlueprintWindowTest::SetUp();
        symbolBus.setSymbol(QStringLiteral("ACME"));
        panel = std::make_unique<CorporateBlueprintWindow>(nullptr, &symbolBus);
        panel->resize(1000, 600);
        backend->queueReply(QLatin1String(kHoldingsPath),
                            jsonBody(R"({"symbol":"ACME","quarter":"2024Q4","holders":[{"manager_name":"Fund",
                                         "shares":10,"shares_prior":5,"float_pct":1.5}]})"));
        backend->queueReply(QLatin1String(kRelationshipsPath),
                            jsonBody(R"({"symbol":"ACME","mentions":[{"name":"Beta Corp","ticker":"BETA","count":3}]})"));
        answerBlueprint(kAcmeBlueprint);
        ASSERT_TRUE(settled(*panel, [&] { panel->show(); }));
        ASSERT_TRUE(waitFor([&] { return !panel->holders.isEmpty() && !panel->mentions.isEmpty(); }));
    }
    void TearDown() override
    {
        // The panel goes first, before the base fixture takes down what it works with.
        panel.reset();
        CorporateBlueprintWindowTest::TearDown();
    }
    std::unique_ptr<CorporateBlueprintWindow> panel;
};

TEST_F(CorporateBlueprintClustersTest, TheCompanyMapHoldsItsClustersInOrderWithTheirLimits)
{
    // Seven holders, one more than the cluster lists. The first went from 20 to 10 shares and gets
    // the down arrow; the rest stayed at 10.
    panel->holders.clear();
    for (int i = 0; i < 7; ++i)
        panel->holders.append({QStringLiteral("A manager with a rather long name %1").arg(i), 10, i == 0 ? 20.0 : 10.0, -1});
    panel->quarter = QStringLiteral("2024Q4");
    // With no reported count, the title takes its total from the list, which gives "6/7".
    panel->institutions_count = 0;
    // Nine mentions and three concentrations go in, and both are cut: six mentions, a row for the
    // other three and two concentrations make the nine rows checked below.
    panel->mentions.clear();
    for (int i = 0; i < 9; ++i)
        panel->mentions.append({QStringLiteral("Named %1").arg(i), i == 0 ? QStringLiteral("BAD TICKER") : QStringLiteral("N%1").arg(i), 2});
    panel->concentration = {{QStringLiteral("customer"), 12.345, QStringLiteral("revenue")},
                            {QStringLiteral("supplier"), 8, QStringLiteral("cost")},
                            {QStringLiteral("region"), 50, QStringLiteral("sales")}};
    panel->lei = QStringLiteral("LEI1");
    panel->leiChildren = {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3"), QStringLiteral("C4")};
    // The total is larger than the list of four names. Three children are shown and the rest is
    // counted from the total: 10 - 3 = 7.
    panel->leiChildrenTotal = 10;

    const QList<BlueprintCluster> clusters = panel->buildClusters();
    QStringList titles;
    for (const BlueprintCluster& cluster : clusters)
        titles << cluster.title;
    // The three largest places get a cluster each, and the fourth, "delaware", falls into the last
    // one. "OFC" marks a place with an offshore entity.
    EXPECT_EQ(titles, (QStringList{"IDENTITY", "HOLDERS \u00b7 6/7 \u00b7 2024Q4", "PROFILE \u00b7 WIKIDATA",
                                   "NAMED IN THE 10-K", "LEI TREE \u00b7 GLEIF", "Cayman Islands \u00b7 \u00d73",
                                   "Delaware \u00b7 \u00d73 \u00b7 OFC", "Ireland \u00b7 \u00d71",
                                   "OFFSHORE \u00b7 \u00d71", "OTHER JURISDICTIONS"}));

    const BlueprintCluster& holders = clusters[1];
    ASSERT_EQ(holders.items.size(), 7);
    // The long name is cut and ends in an ellipsis, with the arrow in front of it.
    EXPECT_EQ(holders.items[0].label, QStringLiteral("\u2193 A manager with a rather\u2026"));
    EXPECT_TRUE(holders.items[1].label.startsWith(QStringLiteral("\u2191 ")));
    // An unchanged holding counts as not falling: it has the up arrow and reads "+0".
    EXPECT_EQ(holders.items[1].hoverLines[3], QStringLiteral("Change: +0"));
    EXPECT_EQ(holders.items[6].label, QStringLiteral("+1 more filers"));

    const BlueprintCluster& named = clusters[3];
    EXPECT_EQ(named.items.size(), 9);
    EXPECT_EQ(named.items[6].label, QStringLiteral("+3 more named"));
    EXPECT_EQ(named.items[7].label, QStringLiteral("customer \u00b7 12.3% of revenue"));
    EXPECT_TRUE(named.items[0].symbol.isEmpty()) << "a ticker with a blank opens nothing";
    EXPECT_EQ(named.items[1].symbol, QStringLiteral("N1"));

    EXPECT_EQ(labelsOf(clusters[4]),
              (QStringList{"C1", "C2", "C3", "+7 registered children"}));
    EXPECT_EQ(labelsOf(*clusterTitled(clusters, QStringLiteral("OTHER"))),
              QStringList{"+1 jurisdiction \u00b7 1 entity"});
    // An entity's row carries its full filed name as the focus key, legal form included; this is
    // the name a click puts into `focusName`.
    EXPECT_EQ(clusterTitled(clusters, QStringLiteral("Delaware"))->items.first().focusKey,
              QStringLiteral("Acme Widgets Holdings LLC"));
}

// The clusters' counted titles and rows read in the language shown, their numbers filled in.
TEST_F(CorporateBlueprintClustersTest, CountedTitlesAndRowsReadInTheLanguageShown)
{
    // The language holds for the whole process. The guard puts English back even when an assertion
    // leaves the test early, so later tests still find their English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    panel->holders.clear();
    // Seven holders against six listed rows, so the row for the remaining filer appears.
    for (int i = 0; i < 7; ++i)
        panel->holders.append({QStringLiteral("Manager %1").arg(i), 10, 10.0, -1});
    panel->quarter = QStringLiteral("2024Q4");
    const struct {
        const char* code;
        const char* holdersTitle;
        const char* moreFilers;
        const char* offshoreTitle;
    } cases[] = {
        {"de", "HALTER · 6/7 · 2024Q4", "+1 weitere Melder", "OFFSHORE · ×1"},
        {"ja", "保有者 · 6/7 · 2024Q4", "ほか 1 件の提出者", "オフショア · ×1"},
        {"ar", "الحائزون · 6/7 · 2024Q4", "+1 مُقدِّمين آخرين", "خارجية · ×1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // Titles and rows are worded anew on each build, so a change of language needs no new
        // answer here.
        const QList<BlueprintCluster> clusters = panel->buildClusters();
        ASSERT_GE(clusters.size(), 2);
        EXPECT_EQ(clusters[1].title, QString::fromUtf8(c.holdersTitle));
        ASSERT_EQ(clusters[1].items.size(), 7);
        EXPECT_EQ(clusters[1].items[6].label, QString::fromUtf8(c.moreFilers));
        EXPECT_NE(clusterTitled(clusters, QString::fromUtf8(c.offshoreTitle)), nullptr);
    }
}

// The map's cluster titles, hover cards and remark rows, and the source filing's note, read in
// the language shown, company map and focus map alike.
TEST_F(CorporateBlueprintClustersTest, HoverCardsAndNotesReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // Enough same-name, same-place, same-form entities that every remark row shows.
    for (int i = 0; i < 4; ++i)
        panel->subsidiaries.append({QStringLiteral("Acme Extra %1 LLC").arg(i), QStringLiteral("Delaware"), false});
    // One expected text per place where the map words something itself. Names, form types and
    // dates come from the data and stay as they are in all three languages.
    struct Case {
        const char* code;
        const char* identity;
        const char* change;
        const char* profile;
        const char* named;
        const char* counterparty;
        const char* others;
        const char* filed;
        const char* place;
        const char* family;
        const char* sameName;
        const char* mapLinks;
        const char* moreHere;
        const char* moreForm;
        const char* parent;
        const char* registrant;
        const char* back;
    };
    // The numbers come from the ACME data plus four extra LLCs in Delaware. The holder went from 5
    // to 10 shares, "+5". Delaware has 3 + 4 = 7 entities, six without the focused one; five are
    // listed, leaving "+1". Six other LLCs with four listed leave "+2", and a name family of ten
    // with six listed leaves "+4".
    const Case cases[] = {
        {"de", "IDENTITÄT", "Veränderung: +5", "PROFIL · WIKIDATA", "IM 10-K GENANNT",
         "Eine Gegenpartei, ein Wettbewerber oder Partner, den", "WEITERE RECHTSRÄUME", "10-K · eingereicht 2024-02-21",
         "Delaware · 6 weitere · OFC", "+4 weitere in der Familie", "Teilt einen Namen mit der gewählten Einheit",
         "→ klicken, um die Verbindungen dieser Einheit zu zeigen", "+1 weitere hier", "+2 weitere LLC", "MUTTER",
         "Der Registrant, der diese Einheit", "→ klicken, um zur Unternehmenskarte zurückzukehren"},
        {"ja", "基本情報", "増減: +5", "プロフィール · WIKIDATA", "10-K で言及", "取引相手・競合・提携先として", "その他の管轄",
         "10-K · 2024-02-21 提出", "Delaware · ほか 6 件 · OFC", "同系列にほか 4 件", "注目中の法人と名称が共通",
         "→ クリックでこの法人のつながりを表示", "ここにほか 1 件", "LLC がほか 2 件", "親会社", "この法人を届け出た登録者",
         "→ クリックで会社の構造図に戻る"},
        {"ar", "الهوية", "التغيّر: +5", "الملف · WIKIDATA", "المذكورة في 10-K", "طرف مقابل أو منافس أو شريك ذكرته",
         "ولايات قضائية أخرى", "10-K · أُودع 2024-02-21", "Delaware · 6 أخرى · OFC", "+4 أخرى في العائلة",
         "تشارك الكيانَ المحدد اسمًا", "→ انقر لعرض روابط هذا الكيان", "+1 أخرى هنا", "+2 LLC أخرى", "الشركة الأم",
         "المسجِّل الذي أودع هذا الكيان", "→ انقر للعودة إلى مخطط الشركة"},
    };
    const auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // The pass before left a focus behind; without this the company map would not be built.
        panel->focusName.clear();
        const QList<BlueprintCluster> company = panel->buildClusters();
        ASSERT_GE(company.size(), 4);
        EXPECT_EQ(company[0].title, text(c.identity));
        ASSERT_GE(company[1].items.first().hoverLines.size(), 4);
        EXPECT_EQ(company[1].items.first().hoverLines[3], text(c.change));
        EXPECT_NE(clusterTitled(company, text(c.profile)), nullptr);
        const BlueprintCluster* named = clusterTitled(company, text(c.named));
        ASSERT_NE(named, nullptr);
        ASSERT_GE(named->items.first().hoverLines.size(), 3);
        EXPECT_EQ(named->items.first().hoverLines[2], text(c.counterparty));
        EXPECT_NE(clusterTitled(company, text(c.others)), nullptr);

        // The source note is built from the answer, so a fresh answer reads in the language now shown.
        answerBlueprint(kAcmeBlueprint);
        // The fresh answer replaces the subsidiary list, which is why the four extra entities are
        // added again right after it.
        ASSERT_TRUE(settled(*panel, [&] { fireRefresh(*panel); }));
        for (int i = 0; i < 4; ++i)
            panel->subsidiaries.append({QStringLiteral("Acme Extra %1 LLC").arg(i), QStringLiteral("Delaware"), false});
        EXPECT_EQ(panel->subsidiarySource, text(c.filed));

        // From here `buildClusters` gives the focus map: name family, place, legal form and
        // parent, in that order.
        panel->focusName = QStringLiteral("Acme Widgets Holdings LLC");
        const QList<BlueprintCluster> focus = panel->buildClusters();
        ASSERT_EQ(focus.size(), 4);
        EXPECT_EQ(focus[0].items.last().label, text(c.family));
        ASSERT_GE(focus[0].items.first().hoverLines.size(), 5);
        EXPECT_EQ(focus[0].items.first().hoverLines[3], text(c.sameName));
        EXPECT_EQ(focus[0].items.first().hoverLines[4], text(c.mapLinks));
        EXPECT_EQ(focus[1].title, text(c.place));
        EXPECT_EQ(focus[1].items.last().label, text(c.moreHere));
        EXPECT_EQ(focus[2].items.last().label, text(c.moreForm));
        EXPECT_EQ(focus[3].title, text(c.parent));
        ASSERT_EQ(focus[3].items.first().hoverLines.size(), 4);
        EXPECT_EQ(focus[3].items.first().hoverLines[1], text(c.registrant));
        EXPECT_EQ(focus[3].items.first().hoverLines[3], text(c.back));
    }
}

TEST_F(CorporateBlueprintClustersTest, TheFocusMapShowsNameFamilyJurisdictionFormAndParent)
{
    panel->focusName = QStringLiteral("Acme Widgets Holdings LLC");
    const QList<BlueprintCluster> clusters = panel->buildClusters();
    ASSERT_EQ(clusters.size(), 4);
    // Labels leave out the legal form. "Widgets Canada" is in the family through "Widgets", and
    // "Acmeco Zorevav" although it only begins like "Acme".
    EXPECT_EQ(clusters[0].title, QStringLiteral("NAME FAMILY \u00b7 6"));
    EXPECT_EQ(labelsOf(clusters[0]), (QStringList{"Acme Europe", "Widgets Canada", "Acmeco Zorevav", "Acme Tools",
                                                  "Acme Labs", "Acme Lower"}))
        << "Global Holdings shares only a stop word";
    // Delaware holds three entities, and the focused one is not counted among the others, which
    // leaves two. The lower-case "delaware" is not added to them.
    EXPECT_EQ(clusters[1].title, QStringLiteral("Delaware \u00b7 2 more \u00b7 OFC"));
    // Counts the other entities with the same form: Acmeco Zorevav and Acme Tools.
    EXPECT_EQ(clusters[2].title, QStringLiteral("FORM \u00b7 LLC \u00b7 2"));
    EXPECT_EQ(clusters[3].title, QStringLiteral("PARENT"));
    // The parent row carries a reserved key in place of an entity name, as it leads back to the
    // company map.
    EXPECT_EQ(clusters[3].items[0].focusKey, kBlueprintRootFocusKey);
    EXPECT_EQ(clusters[3].items[1].label, QStringLiteral("10-K \u00b7 filed 2024-02-21"));

    // A focus need not be in the filing. The name family then stays, with one filler row, next to
    // the parent.
    panel->focusName = QStringLiteral("Xy Zz");
    const QList<BlueprintCluster> unknown = panel->buildClusters();
    ASSERT_EQ(unknown.size(), 2) << "no jurisdiction and no form of an entity the filing does not list";
    EXPECT_EQ(labelsOf(unknown[0]), QStringList{"no name siblings filed"});
}

TEST_F(CorporateBlueprintClustersTest, ThePaintedMapShowsTheCardRowsAndFooterAndRecordsItsRows)
{
    // `grab` paints at once, and painting is what fills `mapRect`, `hitAreas` and
    // `centreCardRect`; the checks below need it to have run.
    const QImage picture = panel->grab().toImage();
    ASSERT_TRUE(panel->mapRect.isValid());
    ASSERT_FALSE(panel->hitAreas.isEmpty());
    const QRect card = panel->centreCardRect;
    // One pixel of play, because the centre of a rectangle in whole pixels is rounded.
    EXPECT_LE(std::abs(card.center().x() - panel->mapRect.center().x()), 1);
    const qreal dpr = picture.devicePixelRatio();
    // The card's rectangle is in widget coordinates and the picture in device pixels: at a ratio
    // of 2, a left edge at 300 is read at 600.
    EXPECT_EQ(picture.pixelColor(int(card.left() * dpr), int(card.center().y() * dpr)), uiPalette().accent)
        << "the centre card's outline";

    const testing_support::PaintRecord record = testing_support::paintOf(*panel, panel->size());
    EXPECT_NE(record.find(QStringLiteral("IDENTITY")), nullptr);
    EXPECT_NE(record.find(QStringLiteral("Acme Corp")), nullptr);
    EXPECT_NE(record.find(QStringLiteral("adding")), nullptr);
    // Only the beginning is compared, so the test does not depend on what follows the symbol in
    // that line.
    EXPECT_TRUE(std::any_of(record.texts.begin(), record.texts.end(), [](const testing_support::PaintedText& text) {
        return text.text.startsWith(QStringLiteral("ACME"));
    })) << "the card's first line";
}

TEST_F(CorporateBlueprintClustersTest, ClicksWalkFromEntityToEntityAndBackAndOpenNamedCompanies)
{
    // The hit areas exist only after a paint, so the map is painted before a row is looked up, and
    // again after each change of map.
    panel->grab();
    // Gives an invalid rectangle when no row has the key, which the assertion below catches before
    // the pointer is moved.
    const auto areaWith = [&](const QString& focusKey) -> QRect {
        for (const HitArea& area : panel->hitAreas)
            if (area.focusKey == focusKey)
                return area.rect;
        return {};
    };
    const QRect entity = areaWith(QStringLiteral("Acme Europe B.V."));
    ASSERT_TRUE(entity.isValid());
    testing_support::movePointerOnto(panel.get(), entity.center());
    EXPECT_GE(panel->hoverIndex, 0);
    EXPECT_EQ(panel->cursor().shape(), Qt::ArrowCursor) << "a focus row keeps the arrow";

    // Walking to an entity works with the right button too.
    QTest::mouseClick(panel.get(), Qt::RightButton, {}, entity.center());
    EXPECT_EQ(panel->focusName, QStringLiteral("Acme Europe B.V."));
    // The index refers to the rows of the map just left, so it is reset together with the focus.
    EXPECT_EQ(panel->hoverIndex, -1);
    // The new map's reveal starts from the clicked row; on the way back with Escape it starts from
    // the centre card.
    EXPECT_EQ(panel->revealOrigin, entity);

    panel->grab();
    QTest::keyClick(panel.get(), Qt::Key_Escape);
    EXPECT_TRUE(panel->focusName.isEmpty());
    EXPECT_EQ(panel->revealOrigin, panel->centreCardRect);

    panel->grab();
    QRect company;
    // Keeps the last row that carries a ticker. In this data only the mention has one, so order
    // does not matter.
    for (const HitArea& area : panel->hitAreas)
        if (!area.symbol.isEmpty())
            company = area.rect;
    ASSERT_TRUE(company.isValid()) << "the mention BETA";
    testing_support::movePointerOnto(panel.get(), company.center());
    EXPECT_EQ(panel->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(panel.get(), Qt::LeftButton, {}, company.center());
    // The click puts the ticker on the bus, and the panel follows that same bus, so both end up at
    // "BETA".
    EXPECT_EQ(symbolBus.symbol(), QStringLiteral("BETA"));
    EXPECT_EQ(panel->symbol, QStringLiteral("BETA"));
}

} // namespace
} // namespace veltrane
