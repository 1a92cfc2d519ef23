// The filings document and the three panels that read it: the activist stakes panel, a
// catalog filings tape and a filings sheet, against the backend stand-in over a socket.
#include "panels/ownership/ActivistStakesWindow.h"
#include "panels/ownership/EdgarSheetWindow.h"
#include "panels/ownership/EdgarTapeWindow.h"
#include "panels/ownership/FilingRow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include "PaintRecording.h"
#include "OwnershipTestSupport.h"
#include "TranslationMissRun.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::paintOf;

// The is_new value is a real JSON boolean here and company is always present, empty by default.
// Rows that need an activist, a missing key or a flag of the wrong type are spelled out as objects
// in the tests.
QJsonObject row(const char* date, const char* ticker, const char* detail, bool isNew, const char* company = "")
{
    return {{"date", date}, {"ticker", ticker}, {"detail", detail}, {"company", company}, {"is_new", isNew}};
}

TEST(FilingsDocumentTest, EachReaderKeepsAndDropsRowsByItsOwnRule)
{
    // When bad is true the reader must return no document at all, so rows and total are not
    // compared for that case. Otherwise rows is the number kept and total is what the document
    // reports, and the two may differ.
    struct Case {
        const char* name;
        QByteArray body;
        FilingsReader reader;
        bool bad;
        qsizetype rows;
        int total;
    };
    // The first row has no detail but names a ticker and a company; the second has only a date and
    // the flag. A reader that works by its rule keeps one of the two.
    const QJsonArray twoRows{row("2026-09-21", "AAPL", "", false, "Apple"), row("2026-09-20", "", "", true, "")};
    // A missing rows key is the point where the readers part: the tape takes it as an empty list,
    // the sheet refuses the document. Without total_count the sheet counts what it kept, so two
    // rows sent give a total of 1, while a total of 0 that was sent stays 0 beside one kept row.
    const Case cases[] = {
        {"not json is bad", "not json", FilingsReader::Tape, true, 0, 0},
        {"an empty object is bad", "{}", FilingsReader::ActivistStakes, true, 0, 0},
        {"empty rows are a good empty list", R"({"rows":[]})", FilingsReader::Sheet, false, 0, 0},
        {"no rows key is empty on a tape", R"({"new_count":1})", FilingsReader::Tape, false, 0, 0},
        {"no rows key is bad on the sheet", R"({"new_count":1})", FilingsReader::Sheet, true, 0, 0},
        {"the sheet counts the rows without a total", testing_support::jsonBody({{"rows", twoRows}}), FilingsReader::Sheet, false, 1, 1},
        {"the sheet takes a total of 0", testing_support::jsonBody({{"rows", twoRows}, {"total_count", 0}}), FilingsReader::Sheet, false,
         1, 0},
        {"the stakes panel keeps a row with a company", testing_support::jsonBody({{"rows", twoRows}, {"total_count", 0}}),
         FilingsReader::ActivistStakes, false, 1, 0},
        {"a non-object row is dropped", R"({"rows":[3,"x",null]})", FilingsReader::Tape, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FilingsDocument> document = readFilingsDocument(c.body, c.reader);
        // A mismatch ends the whole test, not just this case, because the lines below read through
        // the optional.
        ASSERT_EQ(!document, c.bad);
        if (!document)
            continue;
        EXPECT_EQ(document->rows.size(), c.rows);
        EXPECT_EQ(document->totalCount, c.total);
    }
}

TEST(FilingsDocumentTest, DetailFallsBackToCompanyAndOnlyTheSheetTrims)
{
    // The first row has blanks around its ticker and a detail of three spaces. The second has
    // neither detail nor company, only an activist, and sends is_new as text.
    const QJsonObject body{{"rows", QJsonArray{row("2026-09-18", " MSFT ", "   ", false, "Microsoft"),
                                               QJsonObject{{"ticker", "X"}, {"activist", "Elm Partners"},
                                                           {"is_new", "true"}}}}};
    const std::optional<FilingsDocument> tape = readFilingsDocument(testing_support::jsonBody(body), FilingsReader::Tape);
    const std::optional<FilingsDocument> sheet = readFilingsDocument(testing_support::jsonBody(body), FilingsReader::Sheet);
    const std::optional<FilingsDocument> stakes = readFilingsDocument(testing_support::jsonBody(body), FilingsReader::ActivistStakes);
    // All three are read without a further check below, so a refused document has to stop the test
    // here.
    ASSERT_TRUE(tape && sheet && stakes);
    EXPECT_EQ(tape->rows.at(0).detail, QStringLiteral("   ")) << "the tape shows blanks as sent";
    EXPECT_EQ(tape->rows.at(0).ticker, QStringLiteral(" MSFT "));
    // The sheet trims before it tests for emptiness: three spaces become an empty detail and the
    // company steps in. The tape sees three characters, counts them as a detail and never reaches
    // the company.
    EXPECT_EQ(sheet->rows.at(0).detail, QStringLiteral("Microsoft"));
    EXPECT_EQ(sheet->rows.at(0).ticker, QStringLiteral("MSFT"));
    // Both rows stay on the stakes panel, which makes at(1) valid below. That row has no detail
    // and no company, so its text comes from the activist.
    ASSERT_EQ(stakes->rows.size(), 2);
    EXPECT_EQ(stakes->rows.at(1).detail, QStringLiteral("Elm Partners"));
    EXPECT_FALSE(stakes->rows.at(1).isNew) << "a string is not a boolean";
    // A full date loses its year and keeps month and day. Text in another form, such as 09/21,
    // comes back unchanged.
    EXPECT_EQ(filingShortDate(QStringLiteral("2026-09-21")), QStringLiteral("09-21"));
    EXPECT_EQ(filingShortDate(QStringLiteral("09/21")), QStringLiteral("09/21"));
}

// Holds no panel of its own: each test builds one after it has queued the replies it needs,
// because a panel asks for its document as soon as it is built.
class FilingsPanelsTest : public testing_support::SignedInStandinFixture {
protected:
    // Ends on a success or on an error, so a true result only says that an answer is in; the
    // caller still has to check which. The default 0 waits for a first success. To wait for a
    // later one, pass the earlier lastOkMs. An error text that is already set ends the wait at
    // once.
    template <class Panel>
    bool waitForAnswer(Panel& panel, qint64 lastOk = 0)
    {
        return QTest::qWaitFor([&] { return panel.lastOkMs() != lastOk || !panel.lastError().isEmpty(); }, 5000);
    }
};

TEST_F(FilingsPanelsTest, ActivistStakesAskOnceAtStartAndShowTheTape)
{
    // The reply has to be queued before the panel exists, since building it sends the request. The
    // counts 3 and 9 differ on purpose from the two rows, so the painted figures can only come
    // from new_count and total_count.
    backend->queueReply(QStringLiteral("/api/panels/activist-stakes"),
                        standin::HttpReply::json(200, {{"rows", QJsonArray{QJsonObject{{"date", "2026-09-21"},
                                                                                      {"ticker", "DOOM"},
                                                                                      {"company", "Doom Inc"},
                                                                                      {"activist", "Elm Partners"},
                                                                                      {"is_new", true}},
                                                                          QJsonObject{{"company", "Quiet Co"}}}},
                                                       {"new_count", 3},
                                                       {"total_count", 9}}));
    ActivistStakesWindow panel;
    // Read before the event loop has run, so no reply can have been handled yet.
    EXPECT_EQ(panel.status(), QStringLiteral("Loading…"));
    // Ten minutes in milliseconds. No tick can fall within the five-second wait, so the single
    // request counted below is the one from the start.
    EXPECT_EQ(panel.refreshTimer()->interval(), 600000);
    ASSERT_TRUE(waitForAnswer(panel));
    EXPECT_EQ(requestCount(QStringLiteral("/api/panels/activist-stakes")), 1);
    ASSERT_EQ(panel.rows().size(), 2);
    EXPECT_EQ(panel.status(), QStringLiteral("LIVE"));

    const PaintRecord shot = paintOf(panel, QSize(400, 320));
    // find looks for a whole painted text and gives null when there is none, hence the check
    // before the pen is read. The 3 is new_count; above zero it takes the positive colour, while
    // the tape test below shows a 0 in the primary text colour.
    const auto* big = shot.find(QStringLiteral("3"));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->pen, uiPalette().positive);
    EXPECT_TRUE(shot.has(QStringLiteral("NEW 5%+ STAKES")));
    EXPECT_TRUE(shot.has(QStringLiteral("activist 13D filings · last 21 days · 9 total")));
    EXPECT_TRUE(shot.has(QStringLiteral("Elm Partners")));
    EXPECT_TRUE(shot.has(QStringLiteral("—"))) << "a row without ticker";
    EXPECT_TRUE(shot.has(QStringLiteral("09-21")));

    // A failure keeps the tape under STALE; an empty good document empties it.
    panel.onFetchFailed(QStringLiteral("timeout"));
    // The failure is handed straight to the panel, with no request behind it. Rows from the last
    // good document stay, and that is what separates STALE from the OFFLINE of a panel that never
    // had any.
    EXPECT_EQ(panel.rows().size(), 2);
    EXPECT_TRUE(paintOf(panel, QSize(400, 320)).has(QStringLiteral("STALE")));
    panel.onFetched(R"({"rows":[],"new_count":0})");
    // An empty list in a good document is an answer, not a failure: it clears the two kept rows
    // and the STALE mark with them.
    EXPECT_EQ(panel.status(), QStringLiteral("NO DATA"));
    EXPECT_TRUE(paintOf(panel, QSize(400, 320)).has(QStringLiteral("Awaiting activist 13D filings…")));
}

TEST_F(FilingsPanelsTest, AFirstFailureShowsOfflineAndTheFeedCannotBeReached)
{
    // The very first answer is the error, so there is no earlier tape to keep.
    backend->queueReply(QStringLiteral("/api/panels/activist-stakes"), standin::HttpReply::error(404, "gone"));
    ActivistStakesWindow stakes;
    ASSERT_TRUE(waitForAnswer(stakes));
    EXPECT_EQ(stakes.status(), QStringLiteral("OFFLINE"));
    EXPECT_TRUE(paintOf(stakes, QSize(400, 320)).has(QStringLiteral("Couldn't reach the 13D-filings feed")));

    EdgarTapeWindow tape(nullptr, QStringLiteral("/api/panels/not-a-tape"), QStringLiteral("NOWHERE"));
    // Only waits until the request to this path is settled, whichever way it went, so that a late
    // reply cannot replace the documents handed over below.
    ASSERT_TRUE(waitForAnswer(tape));
    // With no rows to paint, the document's own sub line takes the place of the general waiting
    // text.
    tape.onFetched(R"({"rows":[],"sub":"nothing this week"})");
    EXPECT_TRUE(paintOf(tape, QSize(400, 320)).has(QStringLiteral("nothing this week")));
    tape.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_TRUE(paintOf(tape, QSize(400, 320)).has(QStringLiteral("Couldn't reach the filings feed")))
        << "offline wins over the last sub line";
    // This document clears the failure and has no sub. The general text returns, which shows that
    // the sub of the earlier document is not carried over.
    tape.onFetched(R"({"rows":[]})");
    EXPECT_TRUE(paintOf(tape, QSize(400, 320)).has(QStringLiteral("Awaiting filings…")));
}

TEST_F(FilingsPanelsTest, ATapeShowsItsOwnDocumentsTextsAndPaintsItsRows)
{
    // Two tapes live side by side on different paths, so state shared between instances would show
    // up as equal rows.
    EdgarTapeWindow tape(nullptr, QStringLiteral("/api/panels/going-concern"), QStringLiteral("GOING CONCERN"));
    EdgarTapeWindow other(nullptr, QStringLiteral("/api/panels/buyback-filings"), QStringLiteral("BUYBACKS"));
    ASSERT_TRUE(waitForAnswer(tape));
    ASSERT_TRUE(waitForAnswer(other));
    EXPECT_TRUE(tape.hasData()) << tape.lastError().toStdString();
    EXPECT_FALSE(tape.heroLabel().isEmpty());
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/api/panels/going-concern")).size(), 1);
    EXPECT_NE(tape.rows().first().detail, other.rows().first().detail) << "each instance reads its own path";

    // The first row has only a detail, the second takes its company as detail, the third has
    // nothing to show, so two of three remain. new_count is sent as 0 although one kept row is
    // flagged new: the big figure follows the field, not a count of the rows.
    tape.onFetched(testing_support::jsonBody({{"rows", QJsonArray{row("2026-09-21", "", "substantial doubt", false),
                                               row("2026-09-20", "MSFT", "", true, "Microsoft"),
                                               row("2026-09-19", "", "", true, "")}},
                           {"new_count", 0}}));
    ASSERT_EQ(tape.rows().size(), 2) << "a row with neither detail, company nor ticker is dropped";
    const PaintRecord shot = paintOf(tape, QSize(400, 320));
    const auto* big = shot.find(QStringLiteral("0"));
    ASSERT_NE(big, nullptr);
    // Zero is not highlighted: the figure falls back to the primary text colour.
    EXPECT_EQ(big->pen, uiPalette().textPrimary);
    EXPECT_TRUE(shot.has(QStringLiteral("Microsoft")));
    // No delivered row has AMD as its ticker. The sheet test below reads the same word in the
    // place of NEW for a row whose is_new is false, as it is in the first row here.
    EXPECT_TRUE(shot.has(QStringLiteral("AMD")));
    EXPECT_TRUE(shot.has(QStringLiteral("new")));

    // More rows than fit stop above the footer.
    QJsonArray many;
    for (int i = 0; i < 40; ++i)
        many.append(row("2026-09-01", "T", "d", true));
    tape.onFetched(testing_support::jsonBody({{"rows", many}}));
    // Every row has the same date, so the number of times its short form is painted is the number
    // of rows drawn. The lower bound shows that rows are painted at all, the upper one that the
    // list is cut to the height.
    const int drawn = paintOf(tape, QSize(400, 320)).count(QStringLiteral("09-01"));
    EXPECT_GT(drawn, 5);
    EXPECT_LT(drawn, 40);
}

// In German a help line the terminal has no row for is the feed's own, shown as sent and not
// recorded as a miss; the legend's word beside it is the tape's and reads translated.
TEST_F(FilingsPanelsTest, AGermanTapeShowsTheFeedsHelpLineAsSentBesideTheTranslatedLegend)
{
    EdgarTapeWindow tape(nullptr, QStringLiteral("/api/panels/passive-stakes"), QStringLiteral("PASSIVE STAKES"));
    // The reply to the request from the constructor must be in first, or it could arrive later and
    // replace the document handed over below.
    ASSERT_TRUE(waitForAnswer(tape));
    // Lives to the end of the test, so the paint below runs in German and its missed lookups are
    // the ones read from misses().
    const testing_support::TranslationMissRun german("de");
    tape.onFetched(testing_support::jsonBody({{"rows", QJsonArray{row("2026-09-21", "MSFT", "Vanguard", true)}},
                                              {"footer", "13Z = a form the feed alone knows"}}));
    const PaintRecord shot = paintOf(tape, QSize(400, 320));
    EXPECT_TRUE(shot.has(QStringLiteral("13Z = a form the feed alone knows"))) << shot.joined().toStdString();
    EXPECT_TRUE(shot.has(QStringLiteral("neu")));
    EXPECT_FALSE(german.misses().contains(QStringLiteral("13Z = a form the feed alone knows")));
}

TEST_F(FilingsPanelsTest, TheTapeRendersItsRowsOnAnImage)
{
    EdgarTapeWindow tape(nullptr, QStringLiteral("/api/panels/going-concern"), QStringLiteral("GOING CONCERN"));
    ASSERT_TRUE(waitForAnswer(tape));
    QImage image(400, 320, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels. The white fill gives a spot that the panel leaves
    // unpainted a known colour.
    image.fill(Qt::white);
    {
        // The painter sits in its own block so that it has finished with the image before any
        // pixel is read.
        QPainter painter(&image);
        tape.paintContent(painter, image.rect());
    }
    // The two samples lie in different zones: one near the top in the middle, the other by the
    // right edge low down, where only the background is expected.
    EXPECT_EQ(image.pixelColor(200, 10), uiPalette().panelBackground) << "the header strip";
    EXPECT_EQ(image.pixelColor(395, 300), uiPalette().appBackground);
    int inked = 0;
    // Each line is compared with its own pixel near the left edge. A row background that spans
    // both columns cancels out, and only ink at x = 20 counts. Of the 180 lines more than 20 must
    // differ.
    for (int y = 100; y < 280; ++y)
        inked += image.pixelColor(20, y) != image.pixelColor(5, y) ? 1 : 0;
    EXPECT_GT(inked, 20) << "ticker text in the rows";
}

// One sheet of three feeds under two tabs, whose documents the tests hand over by feed index. The
// last value of a feed is its tab: 0 is CATALYSTS, 1 is DISTRESS. Views are numbered one higher,
// because view 0 is ALL; view 2 therefore shows tab 1, which holds only GOING CONCERN.
class FilingsSheetTest : public FilingsPanelsTest {
protected:
    void SetUp() override
    {
        // The base comes first because the faults below are set on the backend it provides.
        FilingsPanelsTest::SetUp();
        // No answers from the stand-in: the test delivers them.
        for (const char* path : {"/a", "/b", "/c"})
            backend->setFault(QLatin1String(path), standin::Fault{standin::Fault::Kind::Delay, 0, 60000});
        sheet = std::make_unique<EdgarSheetWindow>(
            nullptr, QStringLiteral("SHEET"),
            QList<EdgarSheetWindow::Feed>{{QStringLiteral("BUYBACKS"), QStringLiteral("/a"), 0},
                                          {QStringLiteral("SPIN-OFFS"), QStringLiteral("/b"), 0},
                                          {QStringLiteral("GOING CONCERN"), QStringLiteral("/c"), 1}},
            QStringList{QStringLiteral("CATALYSTS"), QStringLiteral("DISTRESS")}, QStringLiteral("caption"));
    }
    void TearDown() override
    {
        // The sheet still has requests open, so it goes before the base takes down what SetUp
        // prepared.
        sheet.reset();
        FilingsPanelsTest::TearDown();
    }

    // Leaves the third feed without an answer, so the sheet is in a mixed state afterwards. Both
    // feeds have a row dated 2026-09-21, which tests the order on equal dates, and the newest row
    // has no ticker.
    void deliverFirstTwo()
    {
        sheet->onFeedFetched(0, testing_support::jsonBody({{"rows", QJsonArray{row("2026-09-21", "AAPL", "$90B repurchase", true),
                                                            row("2026-09-18", "MSFT", "", false, "Microsoft")}}}));
        sheet->onFeedFetched(1, testing_support::jsonBody({{"rows", QJsonArray{row("2026-09-22", "", "separation of the energy unit", true),
                                                            row("2026-09-21", "XYZ", "spin-off record date", true)}}}));
    }

    std::unique_ptr<EdgarSheetWindow> sheet;
};

TEST_F(FilingsSheetTest, FeedsMergeNewestFirstInFeedOrderAndCountTheirHealth)
{
    // Before any feed has answered, the sheet counts as offline; there is no separate loading
    // state in its status.
    EXPECT_EQ(sheet->statusText(), QStringLiteral("OFFLINE"));
    EXPECT_TRUE(sheet->rowTexts().isEmpty());
    EXPECT_TRUE(paintOf(*sheet, QSize(500, 400)).has(QStringLiteral("Couldn't reach the filings feeds")));
    ASSERT_TRUE(waitForRequests(QStringLiteral("/c"), 1)) << "every feed is asked at construction";

    deliverFirstTwo();
    const QStringList texts = sheet->rowTexts();
    // Must hold before the entries are read by index.
    ASSERT_EQ(texts.size(), 4);
    // The newest date leads although it comes from the second feed, and an empty ticker is written
    // as a dash. The two rows of 2026-09-21 follow in feed order, BUYBACKS before SPIN-OFFS, and
    // the one of 2026-09-18 comes last.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("2026-09-22 | SPIN-OFFS | - | NEW")));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("2026-09-21 | BUYBACKS | AAPL")));
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("2026-09-21 | SPIN-OFFS | XYZ")));
    EXPECT_TRUE(texts[3].contains(QStringLiteral("| MSFT | AMD | Microsoft")));
    // A feed that has not answered shows a dash, so it can be told from one that answered with 0
    // rows. The status counts feeds, not rows: two of three have a good document.
    EXPECT_EQ(sheet->feedCountsText(), QStringLiteral("BUYBACKS 2 · SPIN-OFFS 2 · GOING CONCERN -"));
    EXPECT_EQ(sheet->statusText(), QStringLiteral("2/3 FEEDS"));

    sheet->onFeedFetched(2, testing_support::jsonBody({{"rows", QJsonArray{row("2026-09-20", "DOOM", "substantial doubt", true)}}}));
    // LIVE needs all three feeds to be good at once.
    EXPECT_EQ(sheet->statusText(), QStringLiteral("LIVE"));
    EXPECT_EQ(sheet->rowTexts().size(), 5);

    sheet->onFeedFailed(0, QStringLiteral("timeout"));
    EXPECT_EQ(sheet->statusText(), QStringLiteral("2/3 FEEDS"));
    // A document that cannot be read takes its feed down just as a failed fetch does. Feeds 0 and
    // 1 are now down and only feed 2 counts.
    sheet->onFeedFetched(1, "not json");
    EXPECT_EQ(sheet->statusText(), QStringLiteral("1/3 FEEDS"));
    EXPECT_EQ(sheet->rowTexts().size(), 5) << "a down feed keeps its rows";
    // Feeds 1 and 2 are good again while feed 0 is still down. An empty list is enough for that,
    // since health depends on the document and not on its rows.
    sheet->onFeedFetched(1, R"({"rows":[]})");
    EXPECT_EQ(sheet->statusText(), QStringLiteral("2/3 FEEDS")) << "a good document clears the down state";
    // Only indexes 0 to 2 exist. Calls for 7 and -1 are ignored and change neither the rows nor
    // the health count.
    sheet->onFeedFetched(7, R"({"rows":[]})");
    sheet->onFeedFailed(-1, QStringLiteral("x"));
    EXPECT_EQ(sheet->statusText(), QStringLiteral("2/3 FEEDS"));
}

TEST_F(FilingsSheetTest, ViewsNarrowTheSheetByKeyClickAndCall)
{
    // With the next line all three feeds have rows: four under the first tab, one under the
    // second.
    deliverFirstTwo();
    sheet->onFeedFetched(2, testing_support::jsonBody({{"rows", QJsonArray{row("2026-09-20", "DOOM", "substantial doubt", true)}}}));
    sheet->selectView(2);
    ASSERT_EQ(sheet->rowTexts().size(), 1);
    EXPECT_TRUE(sheet->rowTexts().first().contains(QStringLiteral("GOING CONCERN | DOOM")));
    sheet->selectView(1);
    EXPECT_EQ(sheet->rowTexts().size(), 4);
    // A number past the end is clamped to the last view, not ignored: the sheet was on view 1 and
    // ends on view 2.
    sheet->selectView(9);
    EXPECT_EQ(sheet->view(), 2);

    // Sent straight to the widget, so the test needs neither a shown window nor keyboard focus.
    // Key 1 stands for view 0.
    QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QApplication::sendEvent(sheet.get(), &one);
    EXPECT_EQ(sheet->view(), 0);
    // Key 4 would mean view 3, but the views end at 2. Unlike selectView(9), a key beyond the tabs
    // is not clamped.
    QKeyEvent four(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, QStringLiteral("4"));
    QApplication::sendEvent(sheet.get(), &four);
    EXPECT_EQ(sheet->view(), 0) << "beyond the tabs the key is passed on";

    const PaintRecord shot = paintOf(*sheet, QSize(500, 400));
    EXPECT_TRUE(shot.has(QStringLiteral("1 ALL")));
    EXPECT_TRUE(shot.has(QStringLiteral("3 DISTRESS")));
    // ALL and the two tabs make three chips. The click below reads index 2, so a smaller number
    // has to stop the test.
    ASSERT_EQ(sheet->chipRects().size(), 3u);
    const auto* type = shot.find(QStringLiteral("GOING CONCERN"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->pen, uiPalette().negative) << "a second-tab feed is coloured down";
    QTest::mouseClick(sheet.get(), Qt::LeftButton, Qt::NoModifier, sheet->chipRects()[2].center());
    EXPECT_EQ(sheet->view(), 2);
}

TEST_F(FilingsSheetTest, WithOneTabNoChipsAndNoViews)
{
    // A second sheet beside the one from the fixture, on a path whose replies are held back as
    // well. With a single tab, ALL and that tab would show the same rows, so view 0 is the only
    // one.
    EdgarSheetWindow single(nullptr, QStringLiteral("ONE"),
                            {{QStringLiteral("BUYBACKS"), QStringLiteral("/a"), 0}}, {QStringLiteral("ONLY")},
                            QString());
    single.onFeedFetched(0, testing_support::jsonBody({{"rows", QJsonArray{row("2026-09-21", "AAPL", "x", true)}}}));
    // View 1 was valid on the sheet with two tabs; here the request ends at 0.
    single.selectView(1);
    EXPECT_EQ(single.view(), 0);
    QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    QApplication::sendEvent(&single, &two);
    EXPECT_EQ(single.view(), 0);
    // The recording is not needed. The paint runs so that the empty chip list is that of a sheet
    // that has been drawn.
    paintOf(single, QSize(500, 400));
    EXPECT_TRUE(single.chipRects().empty());
}


// Every word of `expected` in what was painted. A line is painted run by run (a figure
// apart from the Japanese around it, a right-to-left line in its visual order, its figures
// inside directional isolates): the runs are read without their spacing.
bool paintedWords(const PaintRecord& shot, const QString& expected)
{
    // Each word is looked for on its own, so neither order nor neighbourhood is checked, and an
    // expected text without words passes.
    QString all = shot.joined();
    // Covers the four directional isolates U+2066 to U+2069. Left in, one of them could stand
    // between a figure and the letters beside it and hide the match.
    for (char16_t isolate = 0x2066; isolate <= 0x2069; ++isolate)
        all.remove(QChar(isolate));
    // Runs recorded as 計, 12 and 件 close up to 計12件, which then contains the expected word in one
    // piece.
    all.remove(u' ');
    const QStringList words = expected.split(u' ', Qt::SkipEmptyParts);
    return std::all_of(words.cbegin(), words.cend(), [&all](const QString& word) { return all.contains(word); });
}

// A catalogue tape answered by the stand-in reads its caption, its count line (a line of
// fixed pieces with the figures kept as sent) and its legend in the language shown.
TEST_F(FilingsPanelsTest, ATapesCaptionCountLineAndLegendReadInTheLanguageShown)
{
    EdgarTapeWindow tape(nullptr, QStringLiteral("/api/panels/passive-stakes"), QStringLiteral("PASSIVE STAKES"));
    ASSERT_TRUE(waitForAnswer(tape));
    // The lines below cut the total out of this text by position, so its form is checked first.
    ASSERT_TRUE(tape.sub().startsWith(QStringLiteral("SC 13G filings \u00b7 last 14 days \u00b7 "))) << tape.sub().toStdString();
    // Split at the middle dots, "SC 13G filings · last 14 days · 12 total" has "12 total" as part
    // 2, and its first word is 12. It stays text, so the figure is compared exactly as the feed
    // wrote it.
    const QString total = tape.sub().section(QStringLiteral(" \u00b7 "), 2).section(u' ', 0, 0);
    const struct {
        const char* code;
        const char* caption;
        QString countLine;
        const char* legend;
    } cases[] = {
        {"de", "NEUE PASSIVE BETEILIGUNGEN AB 5 %",
         QStringLiteral("SC-13G-Meldungen \u00b7 letzte 14 Tage \u00b7 %1 insgesamt").arg(total),
         "13G = passiv gehaltene Beteiligung ab 5 %"},
        {"ja", "新規5%超パッシブ保有", QStringLiteral("SC 13G 届出 \u00b7 過去14日 \u00b7 計%1件").arg(total),
         "13G = 5%超のパッシブ保有"},
        // Arabic paints "5%+" in its visual order: the words around it are read.
        {"ar", "حصص سلبية جديدة",
         QStringLiteral("إفصاحات SC 13G \u00b7 آخر 14 يومًا \u00b7 %1 إجمالًا").arg(total),
         "13G = حصة محتفظ بها بشكل سلبي"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Made anew in each round, so the language holds for this paint and ends before the next
        // case starts.
        const testing_support::TranslationMissRun language(c.code);
        // The same tape is painted again with no new document in between, so the texts have to be
        // translated while painting and not when the document comes in.
        const PaintRecord shot = paintOf(tape, QSize(400, 320));
        EXPECT_TRUE(paintedWords(shot, QString::fromUtf8(c.caption))) << shot.joined().toStdString();
        EXPECT_TRUE(paintedWords(shot, c.countLine)) << shot.joined().toStdString();
        EXPECT_TRUE(paintedWords(shot, QString::fromUtf8(c.legend))) << shot.joined().toStdString();
        // Catches a line that was translated only in part: the words expected above could all be
        // there with English left beside them.
        for (const char* english : {"PASSIVE STAKES", "filings", "last 14 days", "stake held"})
            EXPECT_FALSE(shot.hasContaining(QString::fromLatin1(english))) << english;
    }
}

} // namespace
} // namespace veltrane
