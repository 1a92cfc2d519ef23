// The fund browser against the backend stand-in: the roster, one filer's holdings, the
// keys, clicks and wheel that move through them, its failures and its painting.
#include "panels/ownership/FundBrowserWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "InventedNames.h"
#include "OwnershipTestSupport.h"
#include "PaintRecording.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using testing_support::jsonBody;
using testing_support::PaintRecord;
using testing_support::paintOf;

// Roster and holdings share this path; a holdings request only adds ?cik=. A reply queued for it
// before the panel is shown therefore goes to the first request, the roster.
const QString kFundRoute = QStringLiteral("/api/panels/fund-holdings");

// The cik is a JSON value, not text, so that a test can send a number and see it refused.
QJsonObject fund(const QJsonValue& cik, const char* name, double book = 1e9)
{
    return {{"cik", cik}, {"name", name}, {"book_value_usd", book}};
}

// The book share and the change are JSON values so that null can stand for a figure the filing
// does not give.
QJsonObject holding(const char* issuer, const char* state, double value, QJsonValue book = 2.0,
                    QJsonValue change = 10.0)
{
    return {{"issuer", issuer}, {"state", state}, {"shares", 1000}, {"value_usd", value}, {"book_pct", book},
            {"change_pct", change}};
}

// The panel is built but not shown in SetUp, because the first show is what starts the requests.
// Tests can queue their replies before that.
class FundBrowserWindowTest : public testing_support::SignedInStandinFixture {
protected:
    void SetUp() override
    {
        SignedInStandinFixture::SetUp();
        panel = std::make_unique<FundBrowserWindow>();
        panel->resize(900, 400);
        // The fetcher belongs to the panel; this pointer is valid only as long as the panel lives.
        fetcher = panel->findChild<PanelDataFetcher*>();
        ASSERT_NE(fetcher, nullptr);
        // Both spies are attached before the first show, so no reply can slip past the count in
        // showAndWait.
        answers = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::fetched);
        failures = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::failed);
    }
    void TearDown() override
    {
        // The spies listen to the fetcher, which goes with the panel, so they are released first.
        answers.reset();
        failures.reset();
        panel.reset();
        SignedInStandinFixture::TearDown();
    }

    // The full targets with their query, in the order asked, which lets a test tell a roster
    // request from one for a fund.
    QList<QByteArray> targets() const
    {
        QList<QByteArray> all;
        for (const auto& request : backend->recorder().requests(kFundRoute))
            all.append(request.target);
        return all;
    }

    // The number is the total since SetUp, not the replies still to come. A timeout here is
    // recorded as a failure but leaves only this helper, so the test itself runs on.
    void showAndWait(qsizetype replies)
    {
        panel->show();
        // A fund the stand-in does not know fails; either way the reply is in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers->size() + failures->size() >= replies; }, 5000));
    }

    std::unique_ptr<FundBrowserWindow> panel;
    PanelDataFetcher* fetcher = nullptr;
    std::unique_ptr<QSignalSpy> answers;
    std::unique_ptr<QSignalSpy> failures;
};

TEST_F(FundBrowserWindowTest, NothingIsAskedBeforeTheFirstShowThenRosterAndFirstFund)
{
    EXPECT_EQ(panel->status(), QStringLiteral("LOADING"));
    // Half an hour in milliseconds, so no tick of its own can add to the requests counted here.
    EXPECT_EQ(panel->refreshTimer()->interval(), 1'800'000);
    EXPECT_EQ(requestCount(kFundRoute), 0);
    // Two replies: the roster, then the holdings of its first fund, which can only be asked for
    // once the roster has named it.
    showAndWait(2);
    ASSERT_TRUE(panel->rosterLoaded());
    const QList<QByteArray> asked = targets();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QByteArray("/api/panels/fund-holdings"));
    EXPECT_EQ(asked[1], "/api/panels/fund-holdings?cik=" + panel->roster().first().cik.toLatin1());
    EXPECT_EQ(panel->status(), QStringLiteral("LIVE"));
    EXPECT_FALSE(panel->holdings().isEmpty());

    // A tick (the timer calls refresh) asks for the selected fund again, never the roster.
    QMetaObject::invokeMethod(panel.get(), "refresh");
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestCount(kFundRoute) == 3; }, 5000));
    // A refresh that started again from the roster would have no cik in its target.
    EXPECT_TRUE(targets().last().contains("?cik="));

    const PaintRecord shot = paintOf(*panel, QSize(900, 400));
    EXPECT_TRUE(shot.has(QStringLiteral("BOOK VALUE")));
    EXPECT_TRUE(shot.has(panel->roster().first().name));
    EXPECT_TRUE(shot.hasContaining(QStringLiteral("not reporting: ") + standin::lateFilerName()));
}

TEST_F(FundBrowserWindowTest, OnlyDigitKeysOfOneToTenDigitsJoinTheRoster)
{
    // Each entry breaks one rule: a cik sent as a number, one with an ampersand that would add a
    // second parameter to the request, one of eleven digits, an empty one, and a valid one without
    // a name. None is left, which counts as no roster.
    backend->queueReply(kFundRoute,
                        standin::HttpReply::json(
                            200, {{"funds", QJsonArray{fund(1067983, "Number Cik"), fund("123&cik=9", "Injected"),
                                                       fund("12345678901", "Too Long"), fund("", "No Cik"),
                                                       fund("0001067983", "")}}}));
    showAndWait(1);
    EXPECT_EQ(panel->status(), QStringLiteral("NO ROSTER"));
    EXPECT_FALSE(panel->rosterLoaded());
    // Lets the event loop run for a moment, so that a request sent by mistake would be counted.
    QTest::qWait(50);
    EXPECT_EQ(requestCount(kFundRoute), 1) << "no fund request without a usable roster";
    EXPECT_TRUE(paintOf(*panel, QSize(900, 400)).has(QStringLiteral("Roster not loaded")));
    EXPECT_TRUE(FundBrowserWindow::isValidCik(QStringLiteral("0001067983")));
    EXPECT_FALSE(FundBrowserWindow::isValidCik(QStringLiteral("12a")));
}

TEST_F(FundBrowserWindowTest, KeysClicksAndTheWheelMoveThroughRosterAndHoldings)
{
    // Fund i has the cik 1000 + i, so the target of a request tells which row it was made for.
    QJsonArray funds;
    for (int i = 0; i < 30; ++i)
        funds.append(fund(QString::number(1000 + i), qPrintable(QStringLiteral("Fund %1").arg(i))));
    backend->queueReply(kFundRoute, standin::HttpReply::json(200, {{"funds", funds}}));
    showAndWait(2);
    ASSERT_EQ(panel->roster().size(), 30);

    QTest::keyClick(panel.get(), Qt::Key_Up);
    QTest::qWait(30);
    EXPECT_EQ(panel->selected(), 0);
    const qsizetype before = requestCount(kFundRoute);
    EXPECT_EQ(before, 2) << "Up on the first fund asks nothing";
    QTest::keyClick(panel.get(), Qt::Key_Down);
    // The selection moves at once with the key; the request for the new fund may follow later,
    // which is why it is waited for below.
    EXPECT_EQ(panel->selected(), 1);
    EXPECT_TRUE(panel->holdings().isEmpty()) << "the old holdings go at once";
    ASSERT_TRUE(waitForRequests(kFundRoute, 3));
    EXPECT_TRUE(targets().last().endsWith("?cik=1001"));

    // The row rectangles are read after a paint, and index 2 is used below, hence the check for at
    // least three.
    paintOf(*panel, QSize(900, 400));
    ASSERT_GE(panel->rosterRowRects().size(), 3u);
    // The list still starts at fund 0, so rectangle 1 is the fund already selected with the key.
    QTest::mouseClick(panel.get(), Qt::LeftButton, Qt::NoModifier, panel->rosterRowRects()[1].center());
    QTest::qWait(30);
    EXPECT_EQ(requestCount(kFundRoute), 3) << "the selected row asks nothing";
    QTest::mouseClick(panel.get(), Qt::LeftButton, Qt::NoModifier, panel->rosterRowRects()[2].center());
    EXPECT_EQ(panel->selected(), 2);

    // The roster's first row follows the selection: 10 rows fit 240 px.
    panel->resize(900, 240);
    // Twelve steps from fund 2 lead to fund 14, beyond the ten rows that fit.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(panel.get(), Qt::Key_Down);
    EXPECT_EQ(panel->selected(), 14);
    paintOf(*panel, QSize(900, 240));
    // The selected fund sits on the last visible row: with ten rows the first one is 14 - 10 + 1 =
    // 5, so funds 5 to 14 are in view.
    EXPECT_EQ(panel->firstRosterRow(), 14 - int(panel->rosterRowRects().size()) + 1);

    QWheelEvent idle(QPointF(500, 200), QPointF(500, 200), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // Empties the table before the wheel is turned. With nothing to scroll the event has to stay
    // unaccepted, so that Qt can offer it to the parent widget.
    panel->onFetched(jsonBody({{"holdings", QJsonArray{}}}));
    QApplication::sendEvent(panel.get(), &idle);
    EXPECT_FALSE(idle.isAccepted()) << "nothing to scroll";
}

TEST_F(FundBrowserWindowTest, AFilingPaintsItsTilesStatesAndChanges)
{
    backend->queueReply(kFundRoute, standin::HttpReply::json(200, {{"funds", QJsonArray{fund("1", "Alpha")}}}));
    // Roster and first holdings must be settled first, or their replies could replace the filing
    // handed over next.
    showAndWait(2);
    panel->onFetched(jsonBody({{"name", "Alpha Capital"},
                               {"kind", "HEDGEFUND"},
                               {"quarter", "2024-12-31"},
                               {"quarter_prior", "2024-09-30"},
                               {"top10_pct", 50},
                               {"new_count", 3},
                               {"holdings", QJsonArray{holding("APPLE INC", "NEW", 5e8, 5.0, 0.0),
                                                       holding("", "ADD", 1e8),
                                                       holding("MICROSOFT", "hold", 1e8, 4.99, QJsonValue()),
                                                       holding("NVIDIA", "CUT", 1e8, QJsonValue(), -12.5)}}}));
    ASSERT_EQ(panel->holdings().size(), 3);
    // The holding without an issuer is dropped, so index 2 is NVIDIA. Its null share is stored as
    // -1, which keeps a missing figure apart from a real 0.
    EXPECT_EQ(panel->holdings()[2].book_pct, -1.0);
    const PaintRecord shot = paintOf(*panel, QSize(900, 400));
    const UiPalette& palette = uiPalette();
    EXPECT_TRUE(shot.has(QStringLiteral("Hedge · 2024-Q4")));
    EXPECT_EQ(shot.find(QStringLiteral("50.0%"))->pen, palette.accent);
    EXPECT_TRUE(shot.hasContaining(QStringLiteral("vs 2024-Q3  ·  +3 new")));
    // A share of exactly 5 is already highlighted, 4.99 is not.
    EXPECT_EQ(shot.find(QStringLiteral("5.00%"))->pen, palette.accent);
    EXPECT_EQ(shot.find(QStringLiteral("4.99%"))->pen, palette.textMuted);
    // A change of zero counts as positive and gets a plus sign.
    EXPECT_EQ(shot.find(QStringLiteral("+0.0%"))->pen, palette.positive);
    // The painted minus is U+2212, not the hyphen, so a search with an ordinary "-" would find
    // nothing.
    EXPECT_EQ(shot.find(QStringLiteral("\u221212.5%"))->pen, palette.negative);
    const auto* lowerHold = shot.find(QStringLiteral("hold"));
    ASSERT_NE(lowerHold, nullptr);
    // The state is painted as sent, lower case included, and still gets the dim colour and the
    // bold font.
    EXPECT_EQ(lowerHold->pen, palette.textDim);
    EXPECT_TRUE(lowerHold->font.bold());

    panel->onFetched(R"({"error":"sec down"})");
    EXPECT_EQ(panel->status(), QStringLiteral("sec down"));
    EXPECT_EQ(panel->holdings().size(), 3) << "an error keeps the table";
    // Not reporting is an answer about the filer and not a failure, so here the reason takes the
    // place of the table, which an error leaves standing.
    panel->onFetched(jsonBody({{"state", "not_reporting"}, {"reason", "no 13F since 2023"}, {"name", "Alpha"}}));
    EXPECT_EQ(panel->status(), QStringLiteral("NOT REPORTING"));
    const PaintRecord notReporting = paintOf(*panel, QSize(900, 400));
    EXPECT_TRUE(notReporting.has(QStringLiteral("no 13F since 2023 — last holdings table unknown")));
    EXPECT_FALSE(notReporting.has(QStringLiteral("BOOK VALUE")));
}

// A failed fetch's reason reads in the language shown, its size filled in.
TEST_F(FundBrowserWindowTest, AFailedFetchsReasonReadsInTheLanguageShown)
{
    // The language outlives this test, so the guard sets it back on every way out, a failed
    // assertion included.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* runs; // as the painter records the runs of one script
    } cases[] = {{"de", "Antwort größer als 64 MiB"}, {"ja", "応答 が 64 MiB を 超過"}, {"ar", "الرد أكبر من 64 MiB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // Handed over directly on a panel that was never shown; neither a request nor a roster is
        // needed for the reason to be painted.
        panel->onFetchFailed(QStringLiteral("reply larger than 64 MiB"));
        const QString painted = paintOf(*panel, QSize(900, 400)).joined();
        // Runs are looked for one by one, since a change of script or direction splits the line
        // when it is painted.
        for (const QString& run : QString::fromUtf8(c.runs).split(u' '))
            EXPECT_TRUE(painted.contains(run)) << run.toStdString() << " in " << painted.toStdString();
        EXPECT_FALSE(painted.contains(QStringLiteral("larger"))) << painted.toStdString();
    }
}

TEST(FundBrowserQuarterTest, QuarterEndsBecomeQuartersAndOtherTextsStay)
{
    // Only the last day of a quarter is turned into one: 2024-09-30 gives month 9 / 3 = Q3. The
    // ends of August and November are month ends but not quarter ends, and they stay as they are,
    // like text that is no full date.
    const std::pair<const char*, const char*> cases[] = {
        {"2024-09-30", "2024-Q3"}, {"2024-12-31", "2024-Q4"}, {"2024-08-31", "2024-08-31"},
        {"2024-11-30", "2024-11-30"}, {"Q4 2024", "Q4 2024"}, {"2024", "2024"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(FundBrowserWindow::quarterLabel(QLatin1String(text)), QLatin1String(expected)) << text;
}

} // namespace
} // namespace veltrane
