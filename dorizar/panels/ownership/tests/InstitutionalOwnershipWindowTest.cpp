// The ownership panel against the backend stand-in over a real socket: what it asks for,
// how it reads the holders, the chart mark, its failures, its four views and its table.
#include "panels/ownership/InstitutionalOwnershipWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "PaintRecording.h"
#include "../../sectors/tests/SectorsTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::ScopedEnv;
using View = InstitutionalOwnershipWindow::View;

// Used both to queue replies and to count requests, so it has to equal the path the panel asks
// for.
const QString kHoldingsRoute = QStringLiteral("/api/panels/institutional-holdings");
// Midnight UTC on the last day of the second and third quarters of 2024. They lie 92 days apart
// and form the span expected when 2024-Q3 is compared with 2024-Q2.
constexpr qint64 kJune30Ms = 1719705600000;
constexpr qint64 kSeptember30Ms = 1727654400000;

// Builds one filer's row. The share change is not sent as a field: the panel works it out from
// shares and shares_prior, and a prior of 0 makes the filer a new position.
QJsonObject holder(const char* name, double value, double shares, double prior, const char* quarter = "2024-Q3")
{
    return {{"manager_name", name}, {"manager_kind", "PASSIVE"}, {"quarter", quarter},   {"shares", shares},
            {"shares_prior", prior}, {"market_value_usd", value}, {"portfolio_pct", 2.5}, {"float_pct", 1.0}};
}

// Wraps the rows in a full answer. With its defaults it meets the conditions for a chart span: a
// prior quarter before the current one and a net change other than zero. Tests break one condition
// at a time.
QJsonObject holdingsAnswer(const QJsonArray& holders, const QJsonObject& summary = {{"net_shares_change", 1500000}},
                           const char* prior = "2024-Q2")
{
    return {{"quarter", "2024-Q3"}, {"quarter_prior", prior}, {"holders", holders}, {"summary", summary}};
}

// Four rows of which three count. The nameless one has the largest value, so it would lead the
// list if it were kept, and the others are deliberately out of order by value.
QJsonArray threeHolders()
{
    return {holder("Small Fund", 1e6, 100, 50), holder("", 9e9, 1, 1), holder("Big Index", 5e9, 1000, 900),
            holder("Mid Capital", 3e8, 500, 0)};
}

// Holds a window inside a parent widget, with spies on its replies, failures and marks. Tests call
// makeWindow themselves, so they can set the language or the environment before the window is
// built.
class InstitutionalOwnershipWindowTest : public testing_support::StandinPanelFixture {
protected:
    void TearDown() override
    {
        // Deleting the parent deletes the window with it, and the QPointer then reads null. This
        // happens before the base fixture is torn down.
        parent.reset();
        StandinPanelFixture::TearDown();
    }

    // Builds the window and puts new spies on it. The reference it returns stays valid until the
    // parent is replaced or reset.
    InstitutionalOwnershipWindow& makeWindow()
    {
        parent = std::make_unique<QWidget>();
        window = new InstitutionalOwnershipWindow(nullptr, parent.get());
        window->resize(1100, 600);
        fetcher = window->findChild<PanelDataFetcher*>();
        // EXPECT and not ASSERT, because the fatal form returns without a value and so cannot be
        // used in a function that returns a reference.
        EXPECT_NE(fetcher, nullptr);
        answers = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::fetched);
        failures = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::failed);
        marks = std::make_unique<QSignalSpy>(window.data(), &InstitutionalOwnershipWindow::ownershipMarkReady);
        return *window;
    }

    // Queues `reply`, moves the panel to `symbol` and waits until the reply reached it.
    void answerFor(const QString& symbol, const standin::HttpReply& reply)
    {
        backend->queueReply(kHoldingsRoute, reply);
        // Replies and failures are added together, so the wait ends whichever way the transfer
        // goes. The sum is taken before the panel asks, which keeps earlier results out of it.
        const qsizetype before = answers->size() + failures->size();
        // The panel stores symbols trimmed and in upper case, so the argument is brought to that
        // form first. For the symbol already shown setSymbol would send nothing and the wait would
        // time out; refresh asks again.
        if (window->symbol() == symbol.trimmed().toUpper())
            window->refresh();
        else
            window->setSymbol(symbol);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers->size() + failures->size() > before; }, 5000));
    }

    void answer(const QJsonObject& body, const QString& symbol = QStringLiteral("AAPL"))
    {
        answerFor(symbol, standin::HttpReply::json(200, body));
    }

    // Calls the paint routine directly on a recording device, so the window need not be visible
    // and the size may differ from the widget's own.
    PaintRecord paintAt(QSize size) const
    {
        return testing_support::recordPaint(size, [this](QPainter& p, const QRect& r) { window->paintContent(p, r); });
    }

    // A mark is the symbol, the start and end in milliseconds, and the net share change. With no
    // emission an empty list comes back, so a comparison fails in the ordinary way instead of
    // reading past an empty spy.
    QList<QVariant> lastMark() const { return marks->isEmpty() ? QList<QVariant>{} : marks->last(); }

    std::unique_ptr<QWidget> parent;
    // Owned by the parent widget. The QPointer clears itself when the window is destroyed.
    QPointer<InstitutionalOwnershipWindow> window;
    PanelDataFetcher* fetcher = nullptr;
    std::unique_ptr<QSignalSpy> answers;
    std::unique_ptr<QSignalSpy> failures;
    std::unique_ptr<QSignalSpy> marks;
    // Keeps a value set in the surrounding environment from choosing the first view, which would
    // change what the table tests see painted.
    ScopedEnv startView{"VELTRANE_OWNERSHIP_VIEW", std::nullopt};
};

TEST_F(InstitutionalOwnershipWindowTest, ASymbolIsTrimmedUpperCasedAndAskedForOnce)
{
    InstitutionalOwnershipWindow& panel = makeWindow();
    EXPECT_EQ(paintAt(QSize(1100, 600)).has(QStringLiteral("SELECT SYMBOL")), true);
    panel.setSymbol(QStringLiteral(" aapl "));
    EXPECT_EQ(panel.statusText(), QStringLiteral("Loading AAPL…"));
    EXPECT_EQ(fetcher->transferTimeoutMs(), 45000);
    // Two spellings of the current symbol and two blanks. None of them may reset the symbol or the
    // loading status.
    for (const char* same : {"AAPL", " aapl", "", "  "})
        panel.setSymbol(QLatin1String(same));
    EXPECT_EQ(panel.symbol(), QStringLiteral("AAPL"));
    EXPECT_EQ(panel.statusText(), QStringLiteral("Loading AAPL…"));

    // Requests go out in order, so the next symbol's is the second one seen.
    panel.setSymbol(QStringLiteral("msft"));
    ASSERT_TRUE(waitForRequests(kHoldingsRoute, 2));
    const auto requests = backend->recorder().requests(kHoldingsRoute);
    // Exactly two requests for six calls to setSymbol: one for AAPL and one for MSFT.
    ASSERT_EQ(requests.size(), 2);
    // Compares the whole request target, so an extra parameter or an untrimmed symbol would show
    // up here.
    EXPECT_EQ(requests.at(0).target, QByteArray("/api/panels/institutional-holdings?symbol=AAPL"));
    EXPECT_EQ(requests.at(1).queryItem(QStringLiteral("symbol")), QStringLiteral("MSFT"));
}

TEST_F(InstitutionalOwnershipWindowTest, FuturesAndControlBytesAreNeverAskedFor)
{
    struct Case {
        const char* symbol;
        const char* status;
    };
    // The lower-case es shows that upper-casing comes before the check for a future. Both 0x01 and
    // 0x7f count as control bytes, and each escape ends at the P, which is no hex digit.
    const Case cases[] = {{"ESZ5", "EQUITY ONLY"}, {"es", "EQUITY ONLY"}, {"AA\x01PL", "OFFLINE — invalid symbol"},
                         {"AA\x7fPL", "OFFLINE — invalid symbol"}};
    InstitutionalOwnershipWindow& panel = makeWindow();
    for (const Case& c : cases) {
        panel.setSymbol(QString::fromUtf8(c.symbol));
        EXPECT_EQ(panel.statusText(), QString::fromUtf8(c.status)) << c.symbol;
        EXPECT_FALSE(panel.hasData());
    }
    EXPECT_TRUE(marks->isEmpty());
    // The loop ended on an invalid symbol, so the message about futures from the earlier cases
    // must be gone.
    EXPECT_EQ(paintAt(QSize(1100, 600)).hasContaining(QStringLiteral("is a future")), false);
    panel.setSymbol(QStringLiteral("ESH6"));
    EXPECT_TRUE(paintAt(QSize(1100, 600)).has(QStringLiteral("Equity symbol required — ESH6 is a future")));
    panel.setSymbol(QStringLiteral("IBM"));
    // The first request the backend sees is the one for IBM, so none of the symbols before it was
    // sent.
    ASSERT_TRUE(waitForRequests(kHoldingsRoute, 1));
    EXPECT_EQ(backend->recorder().requests(kHoldingsRoute).first().queryItem(QStringLiteral("symbol")),
              QStringLiteral("IBM"));
}

TEST_F(InstitutionalOwnershipWindowTest, AGoodAnswerSortsHoldersAndMarksTheSpan)
{
    InstitutionalOwnershipWindow& panel = makeWindow();
    answer(holdingsAnswer(threeHolders()));
    ASSERT_EQ(panel.holders().size(), 3);
    // Sorted by market value, largest first: 5e9, 3e8, 1e6. The nameless row worth 9e9 is left
    // out.
    EXPECT_EQ(panel.holders().at(0).managerName, QStringLiteral("Big Index"));
    EXPECT_EQ(panel.holders().at(1).managerName, QStringLiteral("Mid Capital"));
    EXPECT_EQ(panel.holders().at(2).managerName, QStringLiteral("Small Fund"));
    EXPECT_EQ(panel.statusText(), QStringLiteral("LIVE"));
    ASSERT_EQ(marks->size(), 1);
    // The span runs from the end of the prior quarter to the end of the current one, and the net
    // change is passed on as it stood in the summary.
    EXPECT_EQ(lastMark(), (QList<QVariant>{QStringLiteral("AAPL"), kJune30Ms, kSeptember30Ms, 1500000.0}));
}

TEST_F(InstitutionalOwnershipWindowTest, NoSpanForMixedPeriodsNoNetChangeOrABackwardPrior)
{
    struct Case {
        const char* name;
        QJsonObject body;
    };
    // One row from 2024-Q2, one from 2024-Q3 and one without a quarter. Such rows have no common
    // period that a span could describe.
    const QJsonArray mixed = {holder("A", 2, 1, 1, "2024-Q2"), holder("B", 1, 1, 1, "2024-Q3"), holder("C", 0, 1, 1, "")};
    const Case cases[] = {
        {"mixed periods", holdingsAnswer(mixed)},
        {"zero net change", holdingsAnswer(threeHolders(), {{"net_shares_change", 0}})},
        {"no net change", holdingsAnswer(threeHolders(), {{"total_holders", 3}})},
        {"prior equals end", holdingsAnswer(threeHolders(), {{"net_shares_change", 5}}, "2024-Q3")},
        {"prior after end", holdingsAnswer(threeHolders(), {{"net_shares_change", 5}}, "2024-Q4")},
    };
    InstitutionalOwnershipWindow& panel = makeWindow();
    for (const Case& c : cases) {
        answer(c.body);
        // A mark is still emitted when there is no span: the symbol with zeros. This replaces a
        // span sent for an earlier answer.
        EXPECT_EQ(lastMark(), (QList<QVariant>{QStringLiteral("AAPL"), qint64(0), qint64(0), 0.0})) << c.name;
    }
    // Asked for once more because the loop ended on an answer whose rows are all from 2024-Q3.
    answer(holdingsAnswer(mixed));
    EXPECT_TRUE(panel.mixedPeriods());
}

// A plain TEST, since the function is static and needs neither a window nor a backend.
TEST(InstitutionalOwnershipQuarters, QuarterEndDates)
{
    struct Case {
        const char* text;
        QDate expected;
    };
    // The quarter may have a leading zero, but a small q, trailing text, a quarter above 4 or a
    // two-digit year gives an invalid date. 1899 and 3000 are well formed and refused for the year
    // alone.
    const Case cases[] = {{"2024-Q01", QDate(2024, 3, 31)}, {"2024-Q2", QDate(2024, 6, 30)},
                          {"2023-Q4", QDate(2023, 12, 31)}, {"2024-Q5", QDate()},
                          {"2024-q1", QDate()},             {"24Q1", QDate()},
                          {"1899-Q4", QDate()},             {"2024-Q1-x", QDate()},
                          {"", QDate()},                    {"3000-Q1", QDate()}};
    for (const Case& c : cases)
        EXPECT_EQ(InstitutionalOwnershipWindow::quarterEndDate(QLatin1String(c.text)), c.expected) << c.text;
}

TEST_F(InstitutionalOwnershipWindowTest, WrongTypesReadTheirDefaults)
{
    InstitutionalOwnershipWindow& panel = makeWindow();
    QJsonObject nullBook = holder("Null Book", 3, 10, 0);
    // Null and text are both tried for the book percentage, because neither is a number even when
    // the text reads 12.
    nullBook.insert(QStringLiteral("portfolio_pct"), QJsonValue::Null);
    QJsonObject textBook = holder("Text Book", 2, 10, 0);
    textBook.insert(QStringLiteral("portfolio_pct"), QStringLiteral("12"));
    textBook.insert(QStringLiteral("shares"), QStringLiteral("10"));
    answer(holdingsAnswer({nullBook, textBook}, {{"sold_out_positions", 2.5}, {"net_shares_change", 1}}));
    ASSERT_EQ(panel.holders().size(), 2);
    // An unreadable percentage becomes -1, which cannot be mistaken for a true 0%. An unreadable
    // share count becomes 0.
    EXPECT_DOUBLE_EQ(panel.holders().at(0).bookPercent, -1.0);
    EXPECT_DOUBLE_EQ(panel.holders().at(1).bookPercent, -1.0);
    EXPECT_DOUBLE_EQ(panel.holders().at(1).shares, 0.0);
    // The count 2.5 is not a whole number, so it reads as 0 and is not rounded to 2 or 3.
    EXPECT_EQ(panel.soldOutPositions(), 0);

    // A single row without a name leaves nothing to list. The panel then says there is no data,
    // although the answer itself was well formed.
    answer(holdingsAnswer({holder("", 1, 1, 1)}));
    EXPECT_EQ(panel.statusText(), QStringLiteral("NO 13F DATA"));
    EXPECT_FALSE(panel.hasData());
    EXPECT_TRUE(paintAt(QSize(1100, 600)).has(QStringLiteral("No 13F holdings found for AAPL")));
}

TEST_F(InstitutionalOwnershipWindowTest, FailuresKeepHoldersAndEmitNoMark)
{
    InstitutionalOwnershipWindow& panel = makeWindow();
    // While the first answer is still on its way the panel reads as loading.
    backend->queueReply(kHoldingsRoute, testing_support::rawJsonReply("[]", 2000));
    panel.setSymbol(QStringLiteral("AAPL"));
    EXPECT_TRUE(paintAt(QSize(1100, 600)).has(QStringLiteral("No 13F holdings found for AAPL")));
    // The delayed reply must be taken by the AAPL request before the next one is queued, or the
    // NVDA request could receive it.
    ASSERT_TRUE(waitForRequests(kHoldingsRoute, 1));

    // Valid JSON, yet an array where the panel needs an object, so it counts as bad json. No
    // holders are held at this point, hence OFFLINE.
    answerFor(QStringLiteral("NVDA"), testing_support::rawJsonReply("[1]"));
    EXPECT_EQ(panel.statusText(), QStringLiteral("OFFLINE — bad json"));
    EXPECT_TRUE(paintAt(QSize(1100, 600)).has(QStringLiteral("Couldn't reach the institutional-holdings feed for NVDA")));

    answer(holdingsAnswer(threeHolders()), QStringLiteral("NVDA"));
    // Counted after the good answer, so the failure that follows must leave the number as it is.
    const qsizetype marksBefore = marks->size();
    answer(QJsonObject{{"error", "upstream"}}, QStringLiteral("NVDA"));
    // The three holders from the last good answer are still shown, which turns the status from
    // OFFLINE into STALE.
    EXPECT_EQ(panel.statusText(), QStringLiteral("STALE — upstream"));
    EXPECT_EQ(panel.lastError(), QStringLiteral("upstream"));
    EXPECT_EQ(panel.holders().size(), 3);
    EXPECT_EQ(marks->size(), marksBefore);
    EXPECT_TRUE(paintAt(QSize(1100, 600)).has(QStringLiteral("STALE")));

    // An error that is not text still makes the answer a failure. Its message reads as empty, so
    // nothing follows the dash.
    answer(QJsonObject{{"error", 42}}, QStringLiteral("NVDA"));
    EXPECT_EQ(panel.statusText(), QStringLiteral("STALE — "));
}

TEST_F(InstitutionalOwnershipWindowTest, AReplyForAnEarlierSymbolNeverLandsUnderAFuture)
{
    InstitutionalOwnershipWindow& panel = makeWindow();
    // Built by hand and not with the json helper so that the reply can be held back until the
    // symbol has changed.
    backend->queueReply(kHoldingsRoute, standin::HttpReply{200, {{"Content-Type", "application/json"}},
                                                           QJsonDocument(holdingsAnswer(threeHolders())).toJson(), 300});
    panel.setSymbol(QStringLiteral("AAPL"));
    // The request for AAPL has to be out before the switch, since a future sends none and no reply
    // would arrive late.
    ASSERT_TRUE(waitForRequests(kHoldingsRoute, 1));
    panel.setSymbol(QStringLiteral("ESZ5"));
    // The checks wait for the late reply to come in. Before that moment they would hold no matter
    // how the panel treats it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers->size() == 1; }, 5000));
    EXPECT_EQ(panel.statusText(), QStringLiteral("EQUITY ONLY"));
    EXPECT_FALSE(panel.hasData());
    EXPECT_TRUE(panel.holders().isEmpty());
    EXPECT_TRUE(marks->isEmpty());
}

TEST_F(InstitutionalOwnershipWindowTest, KeysAndChipsSelectTheViewWithoutAsking)
{
    InstitutionalOwnershipWindow& panel = makeWindow();
    answer(holdingsAnswer(threeHolders()));
    parent->show();
    panel.setFocus();
    struct KeyCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        View expected;
    };
    // The order matters, since each case starts from the view the one before it left. Modifiers
    // make no difference, and 5 names no view, so NewPositions stays selected.
    const KeyCase keys[] = {{Qt::Key_2, Qt::NoModifier, View::Movers},
                            {Qt::Key_3, Qt::ControlModifier, View::Conviction},
                            {Qt::Key_4, Qt::ShiftModifier | Qt::AltModifier, View::NewPositions},
                            {Qt::Key_5, Qt::NoModifier, View::NewPositions},
                            {Qt::Key_1, Qt::KeypadModifier, View::Holders}};
    for (const KeyCase& c : keys) {
        QTest::keyClick(&panel, c.key, c.modifiers);
        EXPECT_EQ(panel.view(), c.expected) << c.key;
    }

    // Forces a paint before the chip rectangles are read.
    panel.grab();
    ASSERT_EQ(panel.chipRects().size(), 4u);
    // The keys left the view on Holders, so reaching Conviction through the third chip is a real
    // change.
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, panel.chipRects()[2].center());
    EXPECT_EQ(panel.view(), View::Conviction);
    // A point in the lower left corner, away from the chips; a click there must leave the view
    // alone.
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 590));
    EXPECT_EQ(panel.view(), View::Conviction);
    // Gives pending events one turn, so a request set off by a key or a click would have its
    // chance to start before the count. The single request is the one made by answer.
    QTest::qWait(0);
    EXPECT_EQ(requestCount(kHoldingsRoute), 1);

    // Each new window reads the variable while it is built. Views count from 1, so 3 is
    // Conviction; text and a number beyond the four views fall back to Holders.
    for (const char* value : {"3", "x", "7"}) {
        ScopedEnv env("VELTRANE_OWNERSHIP_VIEW", value);
        InstitutionalOwnershipWindow fresh(nullptr);
        EXPECT_EQ(fresh.view(), *value == '3' ? View::Conviction : View::Holders) << value;
    }
}

TEST_F(InstitutionalOwnershipWindowTest, TableCellsFormatAndColourTheirFigures)
{
    InstitutionalOwnershipWindow& panel = makeWindow();
    QJsonObject accentBook = holder("Gamma", 6e6, 105, 100);
    // The two book percentages sit on either side of the accent threshold: 10.0 is drawn in the
    // accent colour and 9.99 stays muted.
    accentBook.insert(QStringLiteral("portfolio_pct"), 10.0);
    QJsonObject mutedBook = holder("Delta", 5e6, 0, 100);
    mutedBook.insert(QStringLiteral("portfolio_pct"), 9.99);
    // The change is shares against the prior count. Alpha goes from 100 to 250, +150%; Beta from
    // 100 to 1300 is +1200%, shortened to +1k%; Gamma gives +5.0%, Delta falls to 0 for -100%, and
    // Omega stays level. Fresh has a prior of 0, so no percentage exists and the cell says no
    // prior.
    answer(holdingsAnswer({holder("Alpha", 9e6, 250, 100), holder("Beta", 8e6, 1300, 100), holder("Omega", 7e6, 100, 100),
                           accentBook, mutedBook, holder("Fresh", 1e6, 40, 0)}));
    const PaintRecord record = paintAt(QSize(1100, 600));
    const UiPalette& palette = uiPalette();
    struct Cell {
        const char* text;
        QColor colour;
    };
    const Cell cells[] = {{"+150%", palette.positive}, {"+1k%", palette.positive}, {"+5.0%", palette.positive},
                          {"-100%", palette.negative}, {"+0.0%", palette.textMuted}, {"10.00%", palette.accent},
                          {"9.99%", palette.textMuted}, {"no prior", palette.textDim}};
    for (const Cell& c : cells) {
        const auto* text = record.find(QString::fromUtf8(c.text));
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_EQ(text->pen, c.colour) << c.text;
    }

    // The fourth view lists only filers whose prior count is 0: Fresh is shown, while Alpha, which
    // had 100 shares, is not.
    QTest::keyClick(&panel, Qt::Key_4);
    EXPECT_TRUE(paintAt(QSize(1100, 600)).has(QStringLiteral("Fresh")));
    EXPECT_FALSE(paintAt(QSize(1100, 600)).has(QStringLiteral("Alpha")));

    // The view chosen by key survives a new answer. Its only filer already held 5 shares, so the
    // view shows its empty message.
    answer(holdingsAnswer({holder("Old", 1, 5, 5)}));
    EXPECT_TRUE(paintAt(QSize(1100, 600)).has(QStringLiteral("No filer opened a position this quarter")));
}

// On the screen the table's cells are drawn from kept layouts; an Arabic filer's name there
// reads as on any other device: right to left, a Latin word left of the Arabic before it and
// a signed figure whole.
TEST_F(InstitutionalOwnershipWindowTest, AnArabicFilerNameReadsRightToLeftOnTheScreen)
{
    // The language applies to the whole process. The guard puts English back even when an ASSERT
    // leaves the test early, so later tests find the texts they look for.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    setLanguage(QStringLiteral("ar"));
    makeWindow();
    // The +4.00% can only come from the second name: the change columns of these rows work out to
    // +150% and +30%.
    answer(holdingsAnswer({holder("الراجحي REIT", 9e6, 250, 100), holder("ارتفع +4.00% صندوق", 8e6, 130, 100)}));
    // The raster engine type stands for the screen and the user type for other devices. Both
    // passes have to meet the same expectations.
    for (const QPaintEngine::Type type : {QPaintEngine::Raster, QPaintEngine::User}) {
        SCOPED_TRACE(type == QPaintEngine::Raster ? "screen" : "elsewhere");
        testing_support::RecordingDevice device(QSize(1100, 600), type);
        testing_support::recordPaint(device, [this](QPainter& p) { window->paintContent(p, QRect(0, 0, 1100, 600)); });
        const auto* latin = device.find(QStringLiteral("REIT"));
        const testing_support::PaintedText* arabic = nullptr;
        // Text is recorded run by run, so the Arabic part is looked up separately from the Latin
        // word. The positions of the two runs then give the reading order.
        for (const auto& text : device.texts())
            if (text.text.contains(QStringLiteral("الراجحي")))
                arabic = &text;
        ASSERT_NE(latin, nullptr);
        ASSERT_NE(arabic, nullptr);
        EXPECT_LT(latin->at.x(), arabic->at.x());
        // The sign and the digits must be in one run; split by direction, the plus could end up on
        // the wrong side of the number.
        EXPECT_TRUE(device.has(QStringLiteral("+4.00%")));
    }
}

// Checks the row arithmetic first through the static function, then on a painted table where the
// line for excluded filers costs one row.
TEST_F(InstitutionalOwnershipWindowTest, ExcludedFilersTakeARowOfTheTable)
{
    struct Case {
        int firstRowTop;
        bool excluded;
        int rows;
    };
    // Table tops within a height of 320: from 200 there is room for 5 rows, or 4 when excluded
    // filers need a line. From 300 only 20 px are left, which gives 0 and not a negative count.
    for (const Case& c : {Case{200, false, 5}, Case{200, true, 4}, Case{300, false, 0}})
        EXPECT_EQ(InstitutionalOwnershipWindow::tableRowCapacity(c.firstRowTop, 320, c.excluded), c.rows);

    InstitutionalOwnershipWindow& panel = makeWindow();
    QJsonArray many;
    // Forty rows are more than the table can hold, so the number drawn depends on the room and not
    // on the data. Values fall from 50 million to 11 million, which keeps the rows in the order
    // built. The temporary Latin-1 bytes live until the call ends, and holder has copied the name
    // by then.
    for (int i = 0; i < 40; ++i)
        many.append(holder(QStringLiteral("Filer %1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), 1e6 * (50 - i), 10, 5));
    const auto drawnFilers = [&](const PaintRecord& record) {
        int n = 0;
        for (const auto& text : record.texts)
            n += text.text.startsWith(QStringLiteral("Filer ")) ? 1 : 0;
        return n;
    };
    answer(holdingsAnswer(many));
    const int without = drawnFilers(paintAt(QSize(1100, 600)));
    QJsonObject withExcluded = holdingsAnswer(many);
    // The second entry has no name and is dropped, so one excluded filer remains.
    withExcluded.insert(QStringLiteral("excluded"),
                        QJsonArray{QJsonObject{{"name", "Late Capital"}, {"reason", "late"}, {"as_of", "2024-Q1"}},
                                   QJsonObject{{"name", ""}, {"reason", "dropped"}}});
    answer(withExcluded);
    EXPECT_EQ(panel.excludedFilers().size(), 1);
    const PaintRecord record = paintAt(QSize(1100, 600));
    // The holders are the same in both answers, so the one row less comes from the excluded line
    // alone.
    EXPECT_EQ(drawnFilers(record), without - 1);
    EXPECT_TRUE(record.hasContaining(QStringLiteral("Late Capital — late (last book 2024-Q1)")));
}

// A late filer's line reads in the language shown: the known reason and the last book around its
// date; a reason the panel does not know stays as it came.
TEST_F(InstitutionalOwnershipWindowTest, ALateFilersLineReadsInTheLanguageShown)
{
    // Restores English on every way out of the test, as the language is shared by the whole
    // process.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* late;
        const char* unknown;
    } cases[] = {
        {"de", "Late Capital — 13F noch nicht eingereicht (letzter Bestand 2024-Q1)", "Odd Fund — sold out"},
        {"ja", "Late Capital — 13F 未提出（最終保有報告 2024-Q1）", "Odd Fund — sold out"},
        {"ar", "Late Capital — لم يُودَع 13F بعد (آخر محفظة 2024-Q1)", "Odd Fund — sold out"},
    };
    InstitutionalOwnershipWindow& panel = makeWindow();
    QJsonObject late = holdingsAnswer(threeHolders());
    late.insert(QStringLiteral("excluded"),
                QJsonArray{QJsonObject{{"name", "Late Capital"}, {"reason", "13F not yet filed"}, {"as_of", "2024-Q1"}},
                           QJsonObject{{"name", "Odd Fund"}, {"reason", "sold out"}}});
    // One answer serves all three languages. The line is translated when it is painted, so a
    // change of language needs no new request.
    answer(late);
    ASSERT_EQ(panel.excludedFilers().size(), 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // The search needs the complete line, so the panel is painted wider here than in the table
        // tests.
        const PaintRecord record = paintAt(QSize(1600, 600));
        // The recorded pieces are joined before searching, because one line may be painted as
        // several texts.
        QString painted;
        for (const auto& text : record.texts)
            painted += text.text;
        // Arabic is painted in runs of one direction each: its own words are looked for one by one.
        const QString late = QString::fromUtf8(c.late);
        QStringList words{late};
        if (QLatin1String(c.code) == QLatin1String("ar")) {
            // Picks out only the runs of Arabic letters from the expected line; 13F and the
            // quarter are not looked for in this case.
            static const QRegularExpression arabicWord(QStringLiteral("[\\x{0600}-\\x{06FF}]+"));
            words.clear();
            for (auto match = arabicWord.globalMatch(late); match.hasNext();)
                words << match.next().captured();
        }
        for (const QString& word : words)
            EXPECT_TRUE(painted.contains(word)) << word.toStdString();
        EXPECT_TRUE(painted.contains(QString::fromUtf8(c.unknown)));
        // The English wording for the last book must not show through in a translated line.
        EXPECT_FALSE(painted.contains(QStringLiteral("last book")));
    }
}


// The holders' manager kinds read in the language shown; a kind the panel does not know reads
// as the other kind.
TEST_F(InstitutionalOwnershipWindowTest, ManagerKindsReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        std::vector<const char*> kinds; // passive, value, other, hedge fund
    } cases[] = {
        {"de", {"Passiv", "Value-Stil", "Sonstige", "Hedgefonds"}},
        {"ja", {"パッシブ", "バリュー", "その他", "ヘッジファンド"}},
        {"ar", {"مؤشري", "قيمة", "أخرى", "صناديق التحوط"}},
    };
    InstitutionalOwnershipWindow& panel = makeWindow();
    QJsonObject value = holder("Deep Value", 2e9, 100, 90);
    // Replaces the PASSIVE that holder writes by default. The four rows of the answer thus have
    // one kind each.
    value["manager_kind"] = "VALUE";
    QJsonObject odd = holder("Odd Kind", 1e9, 100, 90);
    odd["manager_kind"] = "NOT A KIND";
    // A hedge fund, not the act of hedging.
    QJsonObject hedge = holder("Macro Fund", 8e8, 100, 90);
    hedge["manager_kind"] = "HEDGEFUND";
    answer(holdingsAnswer({holder("Big Index", 5e9, 1000, 900), value, odd, hedge}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // Labels are checked first from the static function, then in the painted table. The text
        // NOT A KIND must give the same label as the other kind.
        EXPECT_EQ(InstitutionalOwnershipWindow::managerKindLabel(QStringLiteral("PASSIVE")), QString::fromUtf8(c.kinds[0]));
        EXPECT_EQ(InstitutionalOwnershipWindow::managerKindLabel(QStringLiteral("VALUE")), QString::fromUtf8(c.kinds[1]));
        EXPECT_EQ(InstitutionalOwnershipWindow::managerKindLabel(QStringLiteral("NOT A KIND")), QString::fromUtf8(c.kinds[2]));
        EXPECT_EQ(InstitutionalOwnershipWindow::managerKindLabel(QStringLiteral("HEDGEFUND")), QString::fromUtf8(c.kinds[3]));
        QString painted;
        // Painted again for each language from the same answer, so the labels cannot have been
        // stored when the rows were read.
        for (const auto& text : paintAt(QSize(1600, 600)).texts)
            painted += text.text;
        for (const char* kind : c.kinds)
            EXPECT_TRUE(painted.contains(QString::fromUtf8(kind))) << kind;
    }
}

} // namespace
} // namespace veltrane
