// The security master against the backend stand-in over a real socket: what it asks for,
// what it keeps of an answer, its failure words and the card it paints.
#include "panels/fundamentals/SecurityMasterWindow.h"

#include "ui/UiPalette.h"

#include "CompanyPanelTestSupport.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <utility>

namespace veltrane {
namespace {

using testing_support::jsonBody;
using testing_support::PaintRecord;
using testing_support::paintOf;

// Answers are queued and requests counted by this path; the symbol is in the query and plays no
// part in that.
constexpr char kSecMasterPath[] = "/api/panels/security-master";
// The cik is a string, so its leading zeros must survive to the screen. In former_names only the
// first entry is usable: 7 is not a string and the last one is empty.
constexpr char kAppleAnswer[] =
    R"({"name":"Apple Inc.","cik":"0000320193","sic":"3571","sector":"Technology","security_type":"Common Stock",)"
    R"("exchange":"NASDAQ","former_names":["Apple Computer Inc",7,""]})";
// The panel's minimum size, as the last test checks. It is too narrow for all the chips, so the
// test of the full card paints a wider one.
const QSize kSecMasterSize(360, 320);

// A test starts with a panel that is never shown and has no symbol. It fetches all the same,
// because here setting a symbol is enough to send a request.
class SecurityMasterWindowTest : public testing_support::CompanyPanelFixture {
protected:
    void answerWith(const QByteArray& body)
    {
        backend->queueReply(QLatin1String(kSecMasterPath), jsonBody(body));
    }

    // Sends a request for `symbol` with `body` queued as its answer and waits for it.
    void loadAnswer(const char* symbol, const QByteArray& body)
    {
        // The answer has to be waiting before the symbol is set, and the spy attached too, as that
        // call sends the request. It needs a symbol differing from the current one: repeating it
        // sends nothing, and the wait would time out.
        answerWith(body);
        QSignalSpy answered(panel.fetcher(), &PanelDataFetcher::fetched);
        panel.setSymbol(QLatin1String(symbol));
        ASSERT_TRUE(answered.wait(testing_support::kCompanyWaitMs)) << symbol;
    }

    PaintRecord painted() { return paintOf(panel, kSecMasterSize); }

    SecurityMasterWindow panel{nullptr};
};

// The header's short code comes from the command line's table.
TEST_F(SecurityMasterWindowTest, TheHeaderShowsThePanelsShortCode)
{
    EXPECT_TRUE(painted().has(QStringLiteral("  \u2502 SECM"))) << painted().joined().toStdString();
}

TEST_F(SecurityMasterWindowTest, ANewSymbolIsNormalisedAndAskedForOnceWithTheFetchersHeaders)
{
    // Shows that the request below does not depend on the panel being visible, unlike the peer
    // comparison.
    ASSERT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.frame().status, QStringLiteral("Select a symbol"));
    answerWith(kAppleAnswer);
    panel.setSymbol(QStringLiteral(" aapl "));
    EXPECT_EQ(panel.symbol, QStringLiteral("AAPL"));
    EXPECT_EQ(panel.frame().status, QStringLiteral("Loading AAPL..."));
    // The status and the reply are read straight after the call, before the event loop can finish
    // the request. The timeout is 20000 milliseconds.
    QNetworkReply* inFlight = replyInFlight(panel);
    ASSERT_NE(inFlight, nullptr);
    EXPECT_EQ(inFlight->request().transferTimeout(), 20000);

    ASSERT_TRUE(waitForRequests(kSecMasterPath, 1));
    const standin::HttpRequest request = requestsTo(kSecMasterPath).first();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.target, QByteArray("/api/panels/security-master?symbol=AAPL"));
    EXPECT_EQ(request.header("User-Agent"), QByteArray("veltrane-desktop"));
    EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
    EXPECT_TRUE(request.header("Authorization").isEmpty()) << "no session, no token";
    // The first answer must be in before the repeats, or its own reply would still be found in
    // flight below.
    ASSERT_TRUE(waitFor([&] { return panel.frame().hasData; }));

    // After trimming and upper-casing, the first two equal the current symbol and the third is
    // empty.
    panel.setSymbol(QStringLiteral("AAPL"));
    panel.setSymbol(QStringLiteral("aapl "));
    panel.setSymbol(QStringLiteral("   "));
    EXPECT_EQ(replyInFlight(panel), nullptr) << "the same or a blank symbol sends nothing";
    EXPECT_EQ(requestsTo(kSecMasterPath).size(), 1);
}

TEST_F(SecurityMasterWindowTest, TheSessionTokenTravelsAsABearerHeader)
{
    // Installed before the symbol is set, so that the token is available when the request is
    // built.
    setSessionTokenSource([] { return QStringLiteral("session-token-1"); });
    panel.setSymbol(QStringLiteral("MSFT"));
    ASSERT_TRUE(waitForRequests(kSecMasterPath, 1));
    EXPECT_EQ(requestsTo(kSecMasterPath).first().header("Authorization"), QByteArray("Bearer session-token-1"));
}

TEST_F(SecurityMasterWindowTest, SymbolsThatWouldChangeTheQueryArePercentEncodedOrRefused)
{
    struct Case {
        const char* given;
        const char* target;  // empty: refused, nothing sent
        const char* status;
    };
    // Unescaped, an & would end the symbol and begin another parameter, and a # would cut the rest
    // off as a fragment, so M&T must travel as M%26T. The dot needs no escape. Control characters
    // are refused instead of encoded. In the fifth row the hex escape ends before the P, which is
    // not a hex digit.
    const Case cases[] = {
        {"m&t", "/api/panels/security-master?symbol=M%26T", "Loading M&T..."},
        {"a b", "/api/panels/security-master?symbol=A%20B", "Loading A B..."},
        {"brk.b", "/api/panels/security-master?symbol=BRK.B", "Loading BRK.B..."},
        {"x=1#y", "/api/panels/security-master?symbol=X%3D1%23Y", "Loading X=1#Y..."},
        {"AA\x01PL", "", "OFFLINE - invalid symbol"},
        {"AA\nPL", "", "OFFLINE - invalid symbol"},
    };
    // Counts the accepted symbols only, so it ends at 4 for the six cases.
    qsizetype sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        panel.setSymbol(QString::fromLatin1(c.given));
        EXPECT_EQ(panel.frame().status, QString::fromLatin1(c.status));
        // A refused symbol must leave no requested symbol behind, and there is no request to wait
        // for.
        if (!*c.target) {
            EXPECT_EQ(panel.requestedSymbol, QString());
            continue;
        }
        ASSERT_TRUE(waitForRequests(kSecMasterPath, ++sent));
        EXPECT_EQ(requestsTo(kSecMasterPath).last().target, QByteArray(c.target));
    }
    // Gives a request sent by mistake for the last two cases time to arrive before the final
    // count.
    QTest::qWait(50);
    EXPECT_EQ(requestsTo(kSecMasterPath).size(), sent) << "a refused symbol never reaches the backend";
}

TEST_F(SecurityMasterWindowTest, AFutureIsRefusedBeforeAnyRequest)
{
    // No answer is queued because none should be needed: the refusal is already in the status when
    // the call returns.
    panel.setSymbol(QStringLiteral("ESZ5"));
    EXPECT_EQ(panel.frame().status, QStringLiteral("EQUITY ONLY"));
    EXPECT_FALSE(panel.frame().hasData);
    EXPECT_EQ(replyInFlight(panel), nullptr);
    const PaintRecord shown = painted();
    EXPECT_TRUE(shown.has(QStringLiteral("EQUITY ONLY")));
    // Looks for the sentence within the joined text, so it does not have to be a drawn piece of
    // its own.
    EXPECT_TRUE(shown.joined().contains(QStringLiteral("Equity symbol required \u2014 ESZ5 is a future")))
        << shown.joined().toStdString();
    QTest::qWait(50);
    EXPECT_TRUE(requestsTo(kSecMasterPath).isEmpty());
}

TEST_F(SecurityMasterWindowTest, AnAnswerWithANameFillsTheCardWithItsSectionsChipsAndFooter)
{
    loadAnswer("AAPL", kAppleAnswer);
    EXPECT_TRUE(panel.frame().hasData);
    EXPECT_EQ(panel.frame().status, QStringLiteral("LIVE"));
    EXPECT_EQ(panel.formerNames, QStringList{QStringLiteral("Apple Computer Inc")}) << "7 and \"\" are skipped";
    EXPECT_GT(panel.frame().lastOkMs, 0);

    // Wide enough for all four chips and the whole footer caption.
    const PaintRecord shown = paintOf(panel, QSize(520, 320));
    const UiPalette& palette = uiPalette();
    // These are positions in drawing order. Checking only the first against 0 is enough, as the
    // chain of comparisons then forces the others to be found as well.
    const int type = shown.indexOf(QStringLiteral("TYPE"));
    const int exch = shown.indexOf(QStringLiteral("EXCH"));
    const int sic = shown.indexOf(QStringLiteral("SIC"));
    const int sector = shown.indexOf(QStringLiteral("SECTOR"));
    EXPECT_TRUE(type >= 0 && type < exch && exch < sic && sic < sector) << shown.joined().toStdString();
    EXPECT_EQ(shown.after(QStringLiteral("TYPE"))->text, QStringLiteral("Common Stock"));
    // The band starts at y 22 and is 15 high, and 22 + 15 gives the 37 named in the message.
    EXPECT_TRUE(shown.filled(QRectF(0, 22, 520, 15), palette.raisedBackground)) << "the chip band ends the header at 37";
    // This is the row label in the identity section; the chip is spelled SECTOR, and the case
    // keeps the two apart. The row joins the sector and the SIC code with a slash.
    EXPECT_EQ(shown.after(QStringLiteral("Sector"))->text, QStringLiteral("Technology / 3571"));
    EXPECT_EQ(shown.after(QStringLiteral("CIK"))->text, QStringLiteral("0000320193"));
    EXPECT_TRUE(shown.has(QStringLiteral("RENAME HISTORY")));
    const testing_support::PaintedText* former = shown.find(QStringLiteral("Apple Computer Inc"));
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(former->pen, palette.textMuted);
    // The answer has no legal details such as a headquarters, so the section must vanish along
    // with its heading.
    EXPECT_FALSE(shown.has(QStringLiteral("LEGAL ENTITY")));
    EXPECT_FALSE(shown.has(QStringLiteral("7")));
    EXPECT_TRUE(shown.has(QStringLiteral("per-symbol entity master - identity / identifiers / legal")));
    // Found by its beginning because the pill may carry an age: both "LIVE" and "LIVE · 3s" are
    // accepted by the pattern below.
    const testing_support::PaintedText* pill = nullptr;
    for (const testing_support::PaintedText& drawn : shown.texts)
        if (drawn.text.startsWith(QStringLiteral("LIVE")))
            pill = &drawn;
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^LIVE( \u00b7 \\d+s)?$")).match(pill->text).hasMatch())
        << pill->text.toStdString();
    EXPECT_EQ(pill->pen, palette.statusOk);
}

TEST_F(SecurityMasterWindowTest, WhatAnAnswerHoldsDecidesTheCardAndItsRows)
{
    struct Case {
        const char* name;
        const char* body;
        const char* status;
        bool card;
        QStringList shown;
        QStringList notShown;
    };
    // The name decides whether there is a card: a CIK and a sector without one give NO DATA. A CIK
    // sent as the number 320193 is dropped together with its label, while the FIGI beside it
    // stays. One legal field is enough to bring up that section, and former names count only as an
    // array.
    const Case cases[] = {
        {"no name", R"({"cik":"1","sector":"Tech"})", "NO DATA", false, {"NO DATA"}, {"IDENTITY"}},
        {"empty name", R"({"name":""})", "NO DATA", false, {"NO DATA"}, {"IDENTITY"}},
        {"cik as a number", R"({"name":"Acme","cik":320193,"figi":"BBG000B9XRY4"})", "LIVE", true,
         {"IDENTITY", "IDENTIFIERS", "FIGI"}, {"CIK", "320193"}},
        {"name only", R"({"name":"Acme"})", "LIVE", true, {"IDENTITY", "IDENTIFIERS"},
         {"Sector", "CIK", "LEGAL ENTITY", "RENAME HISTORY"}},
        {"sector without sic", R"({"name":"Acme","sector":"Energy","hq":"Houston"})", "LIVE", true,
         {"Energy", "LEGAL ENTITY", "Houston"}, {"Jurisdiction"}},
        {"former names not an array", R"({"name":"Acme","former_names":"Old Acme"})", "LIVE", true, {},
         {"RENAME HISTORY", "Old Acme"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a new symbol, as a repeated one would send nothing. The temporary byte
        // array behind constData lives until the whole call has returned, so the pointer stays
        // valid during the wait.
        loadAnswer(QStringLiteral("CASE%1").arg(index++).toLatin1().constData(), c.body);
        EXPECT_EQ(panel.frame().status, QLatin1String(c.status));
        EXPECT_EQ(panel.frame().hasData, c.card);
        EXPECT_GT(panel.frame().lastOkMs, 0) << "an answer without a name still counts as an answer";
        const PaintRecord shown = painted();
        for (const QString& text : c.shown)
            EXPECT_TRUE(shown.has(text)) << text.toStdString();
        for (const QString& text : c.notShown)
            EXPECT_FALSE(shown.has(text)) << text.toStdString();
    }
}

TEST_F(SecurityMasterWindowTest, FailuresSayOfflineOrStaleWithAPlainHyphenAndKeepTheCard)
{
    struct Step {
        const char* body;
        int httpStatus;
        const char* status;
        bool card;
    };
    // The order carries the test: before the first good answer a failure reads OFFLINE and shows
    // no card, after it the same failure reads STALE and the card stays. An error of 5 is still a
    // failure but gives no text, hence the empty reason. The list ends with a good answer for the
    // check after the loop.
    const Step steps[] = {
        {"[1]", 200, "OFFLINE - bad json", false},
        {R"("just text")", 200, "OFFLINE - bad json", false},
        {R"({"error":5})", 200, "OFFLINE - ", false},
        {kAppleAnswer, 200, "LIVE", true},
        {R"({"error":"upstream down"})", 200, "STALE - upstream down", true},
        {"{not json", 200, "STALE - bad json", true},
        {kAppleAnswer, 200, "LIVE", true},
    };
    bool first = true;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.body);
        backend->queueReply(QLatin1String(kSecMasterPath), jsonBody(step.body, 0, step.httpStatus));
        QSignalSpy answered(panel.fetcher(), &PanelDataFetcher::fetched);
        // exchange returns true once and false from then on. Only the first step may use
        // setSymbol, since setting AAPL again would send nothing; the later ones have to refresh.
        if (std::exchange(first, false))
            panel.setSymbol(QStringLiteral("AAPL"));
        else
            panel.refresh();
        ASSERT_TRUE(answered.wait(testing_support::kCompanyWaitMs));
        EXPECT_EQ(panel.frame().status, QString::fromLatin1(step.status));
        EXPECT_EQ(panel.frame().hasData, step.card);
        const PaintRecord shown = painted();
        EXPECT_EQ(shown.has(QStringLiteral("Apple Inc.")), step.card);
        // Under STALE the name must survive in the field as well as on screen, and the failure
        // itself is written in the muted colour.
        if (step.card && panel.frame().status.startsWith(QLatin1String("STALE"))) {
            EXPECT_EQ(panel.name, QStringLiteral("Apple Inc."));
            ASSERT_TRUE(shown.has(panel.frame().status));
            EXPECT_EQ(shown.find(panel.frame().status)->pen, uiPalette().textMuted);
        }
    }
    EXPECT_TRUE(panel.lastError.isEmpty()) << "the good answer clears the reason";
}

TEST_F(SecurityMasterWindowTest, AnHttpFailureBeforeDataIsOfflineWithTheNetworkReason)
{
    backend->queueReply(QLatin1String(kSecMasterPath), jsonBody(R"({"detail":"nope"})", 0, 404));
    panel.setSymbol(QStringLiteral("ZZZZ"));
    // Waits for the status to change instead of for the fetcher's signal, because the status is
    // what this test is about.
    ASSERT_TRUE(waitFor([&] { return panel.frame().status.startsWith(QLatin1String("OFFLINE - ")); })) << panel.frame().status.toStdString();
    EXPECT_GT(panel.frame().status.size(), QStringLiteral("OFFLINE - ").size()) << "the reason follows the word";
    // "OFFLINE - " is 10 characters long, so what follows it must be exactly the stored reason.
    EXPECT_EQ(panel.lastError, panel.frame().status.mid(10));
    EXPECT_TRUE(painted().joined().contains(QStringLiteral("OFFLINE - ")));
}

TEST_F(SecurityMasterWindowTest, ThePanelIsShellFedAndOpaque)
{
    EXPECT_EQ(panel.minimumSize(), QSize(360, 320));
    // Qt leaves the background alone for such a widget, so the panel must cover its whole area
    // when it paints.
    EXPECT_TRUE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(painted().has(QStringLiteral("Select a symbol (links to the active chart group)")));
    // Lets the event loop run, so a request started from the constructor would be recorded by now.
    QTest::qWait(20);
    EXPECT_TRUE(backend->recorder().requests().isEmpty()) << "it waits for a symbol";
}

} // namespace
} // namespace veltrane
