// The feed tables beside the halts table against the backend stand-in: the catalyst feed,
// the central-bank and regulatory wires, corporate actions and the IPO pipeline. What they
// keep of an answer, their words on failure, what they paint and what a press does.
#include "panels/news/CatalystFeedWindow.h"
#include "panels/news/CentralBankWindow.h"
#include "panels/news/CorpActionsFeedWindow.h"
#include "panels/news/EarningsCalendarWindow.h"
#include "panels/news/HaltsWindow.h"
#include "panels/news/IpoPipelineWindow.h"
#include "panels/news/PredictionMarketsWindow.h"
#include "panels/news/RegulatoryWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/InterfaceTexts.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"

#include "NewsTestSupport.h"
#include "PaintRecording.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::paintOf;
using testing_support::penOf;

constexpr int kFeedWaitMs = 8000;

// Counts the network replies below the panel's fetcher. The figure is meaningful only before the
// event loop turns, since a reply may be finished and removed after that. The panel must own a
// fetcher, because the result of findChild is used unchecked.
qsizetype requestsUnderWay(QObject* panel)
{
    return panel->findChild<PanelDataFetcher*>()->findChildren<QNetworkReply*>().size();
}

class FeedTablesTest : public testing_support::StandinPanelFixture {
protected:
    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        signInWithStandinToken();
    }

    // Undoes what a test may have changed outside its own panels, then lets the base fixture close
    // down.
    void TearDown() override
    {
        // The tests install openers that hold a reference to a list on their own stack. That list
        // is gone once the test body returns, so the opener must be replaced before anything else
        // can call it.
        setWebLinkOpener({});
        StandinPanelFixture::TearDown();
    }
};

// Every table opens with rows from the stand-in's own generated answers.
TEST_F(FeedTablesTest, EachTableShowsTheStandInsRowsOnceItFetches)
{
    // A generic lambda, because each table's rows() has its own row type and the check needs only
    // empty(). The ASSERT inside returns from the lambda alone, so the remaining tables are still
    // tried after a failure.
    const auto check = [&](auto& panel, const char* name) {
        SCOPED_TRACE(name);
        panel.resize(520, 320);
        panel.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.rows().empty(); }, kFeedWaitMs)) << panel.statusText().toStdString();
        EXPECT_EQ(panel.statusText(), QStringLiteral("LIVE"));
        const QImage shot = panel.grab().toImage();
        // Some row text in a light pen somewhere below the header: not a blank panel.
        bool bright = false;
        // The scan starts below the header and stops at the first pixel lighter than grey 150. One
        // is enough, since the question is only whether row text was painted at all.
        for (int y = 50; y < shot.height() && !bright; ++y) {
            for (int x = 0; x < shot.width() && !bright; ++x)
                bright = qGray(shot.pixel(x, y)) > 150;
        }
        EXPECT_TRUE(bright);
    };
    CatalystFeedWindow catalysts;
    check(catalysts, "catalysts");
    CentralBankWindow banks(nullptr);
    check(banks, "central banks");
    RegulatoryWindow regulatory(nullptr);
    check(regulatory, "regulatory");
    CorpActionsFeedWindow actions;
    check(actions, "corporate actions");
    IpoPipelineWindow ipo;
    check(ipo, "ipo pipeline");
}

// What each list of the family asks for and shows: its route and array, its title, its
// columns, the answer's fields in its row and the key a press on the row hands on.
TEST_F(FeedTablesTest, EachListAsksItsRouteAndShowsItsTitleColumnsAndRowFields)
{
    // One complete expectation per list. make is called in the loop after the body has been
    // queued, because some of these panels send their request while they are being constructed.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FeedListPanel>()> make;
        const char* path;
        QByteArray body;
        const char* title;
        QStringList columns;
        QStringList cells;
        const char* pressKey;
    };
    // Several cells differ from the answer they come from: "2025-03-07" is painted as "Mar 7" and
    // "2025-03-04T13:07:55Z" as "13:07". The press key is the ticker where rows stand for a
    // symbol, and the link for the two wires.
    const Case cases[] = {
        {"corporate actions", [] { return std::make_unique<CorpActionsFeedWindow>(); }, "/api/panels/corp-actions-feed",
         R"({"rows":[{"time":"09:30","symbol":"ZZA","company":"Zeta Alpha Inc","action":"1:10","kind":"revsplit"}]})",
         "CORPORATE ACTIONS", {"Time", "Symbol", "Action", "Company"}, {"09:30", "ZZA", "1:10", "Zeta Alpha Inc"},
         "ZZA"},
        {"ipo pipeline", [] { return std::make_unique<IpoPipelineWindow>(); }, "/api/panels/ipo-pipeline",
         R"({"rows":[{"date":"2025-03-07","ticker":"QRVO","company":"Quorvane Labs","event":"S-1 filed","kind":"ipo"}]})",
         "IPO / M&A PIPELINE", {"Date", "Ticker", "Event", "Company"}, {"Mar 7", "QRVO", "S-1 filed", "Quorvane Labs"},
         "QRVO"},
        {"halts", [] { return std::make_unique<HaltsWindow>(); }, "/api/panels/halts",
         R"({"halts":[{"symbol":"HLTX","reason":"Volatility pause","kind":"VOL","halt_time":"10:01",
             "resume_time":"10:06"}]})",
         "ZOREVAV HALTS", {"Halted", "Symbol", "Reason", "Resume"}, {"10:01", "HLTX", "Volatility pause", "10:06"},
         "HLTX"},
        {"regulatory", [] { return std::make_unique<RegulatoryWindow>(nullptr); }, "/api/panels/regulatory",
         R"({"items":[{"date":"03-04","agency":"SEC","kind":"rule","title":"Final rule on custody",
             "link":"https://example.org/rule"}]})",
         "REGULATORY WIRE", {"Date", "Agency", "Document"}, {"03-04", "SEC", "Final rule on custody"},
         "https://example.org/rule"},
        {"central banks", [] { return std::make_unique<CentralBankWindow>(nullptr); }, "/api/panels/central-banks",
         R"({"speeches":[{"speaker":"Gov. Marrow","topic":"Outlook for rates","date":"03-05",
             "link":"https://example.org/speech"}]})",
         "CENTRAL BANK MONITOR", {"Date", "Speaker", "Speech"}, {"03-05", "Gov. Marrow", "Outlook for rates"},
         "https://example.org/speech"},
        {"catalysts", [] { return std::make_unique<CatalystFeedWindow>(); }, "/api/panels/catalysts",
         R"({"events":[{"ticker":"CTLY","company":"Catalyne Corp","form":"8-K","kind":"OTHER",
             "time":"2025-03-04T13:07:55Z"}]})",
         "CATALYST FEED", {"Time", "Ticker", "Form", "Filing"}, {"13:07", "CTLY", "8-K", "Catalyne Corp"}, "CTLY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queueJson(QString::fromLatin1(c.path), c.body);
        const std::unique_ptr<FeedListPanel> panel = c.make();
        panel->resize(520, 320);
        panel->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->statusText() == QStringLiteral("LIVE"); }, kFeedWaitMs))
            << panel->statusText().toStdString();
        // Exactly one request, whichever way the panel starts: one that asks on construction must
        // not ask again when shown, and one that waits for being shown must then ask once.
        EXPECT_EQ(targets(QString::fromLatin1(c.path)).size(), 1);
        const PaintRecord picture = paintOf(*panel, {520, 320});
        EXPECT_TRUE(picture.has(QString::fromUtf8(c.title)));
        for (const QString& text : c.columns + c.cells)
            EXPECT_TRUE(picture.has(text)) << text.toStdString();
        // The pressable areas are recorded while painting, so they are read after paintOf. One row
        // was sent and it has a key, hence one area.
        ASSERT_EQ(panel->rowHits().size(), 1u);
        EXPECT_EQ(panel->rowHits().front().key, QString::fromUtf8(c.pressKey));
    }
}

// In the desk's own face the dated wires' heads and first cells read whole in every language:
// each ends before the next column begins, and a head ends more than a word space before the
// next head, so two heads never read as one phrase (a right-to-left reader takes a narrower
// gap for a space between the words of one head).
// An event as the feed words it is data, whole or cut to its column: the census never reads it
// as the interface's English.
TEST_F(FeedTablesTest, AnEventCutToItsColumnStaysData)
{
    // The event field holds just the first word of the event. The rest may be cut away at the
    // column's edge, so a longer text could not be relied on.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FeedListPanel>()> make;
        const char* body;
        const char* event;
    };
    const Case cases[] = {
        {"corporate actions", [] { return std::make_unique<CorpActionsFeedWindow>(); },
         R"({"rows":[{"time":"09:30","symbol":"ZZA","company":"Zeta Alpha Inc","action":"tender offer at $18.50 a share",
             "kind":"mna"}]})",
         "tender"},
        {"ipo pipeline", [] { return std::make_unique<IpoPipelineWindow>(); },
         R"({"rows":[{"date":"2025-03-07","ticker":"QRVO","company":"Quorvane Labs","event":"priced at $18 a share",
             "kind":"ipo"}]})",
         "priced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<FeedListPanel> panel = c.make();
        // The pipeline panel fetches even while hidden. With its fetcher silenced, the body handed
        // over below is the only answer that counts.
        panel->findChild<PanelDataFetcher*>()->blockSignals(true);
        panel->onFetched(c.body);
        // The minimum size gives the event column little room, which is the situation wanted: a
        // shortened event no longer equals the text the feed sent, and must still be known as
        // data.
        panel->resize(panel->minimumSize());
        const PaintRecord picture = paintOf(*panel, panel->minimumSize());
        // Without this check the loop below would also pass for a panel that painted no event at
        // all.
        ASSERT_TRUE(picture.hasContaining(QString::fromUtf8(c.event))) << "the event is cut, not left out";
        for (const QString& text : interfaceTextsOfView(*panel))
            EXPECT_FALSE(text.contains(QString::fromUtf8(c.event))) << text.toStdString();
    }
}

// For every language the panel is built and painted in the desk font, and neighbouring texts are
// then compared by position: where one ends against where the next begins. Heads are looked up in
// translation, cells as the feed sent them, since data is not translated.
TEST_F(FeedTablesTest, DatedWireHeadsReadWholeInTheDesksFaceInEveryLanguage)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FeedListPanel>()> make;
        const char* body;
        std::vector<const char*> heads;
        std::vector<const char*> cells;  // the first row's leading cells
    };
    const Case cases[] = {
        {"central banks", [] { return std::make_unique<CentralBankWindow>(nullptr); },
         R"({"speeches":[{"speaker":"Gov. Marrow","topic":"Outlook for rates","date":"03-05",
             "link":"https://example.org/speech"}]})",
         {"Date", "Speaker", "Speech"}, {"03-05", "Gov. Marrow"}},
        {"regulatory", [] { return std::make_unique<RegulatoryWindow>(nullptr); },
         R"({"items":[{"date":"03-04","agency":"SEC","kind":"rule","title":"Final rule on custody",
             "link":"https://example.org/rule"}]})",
         {"Date", "Agency", "Document"}, {"03-04", "SEC"}},
    };
    // Font and language belong to the whole application, so a change left behind would reach later
    // tests. The guard also runs when an ASSERT leaves the test early.
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&] {
        QApplication::setFont(before);
        setLanguage(QStringLiteral("en"));
    });
    for (const char* code : {"en", "de", "fr", "ar", "es", "it", "pt", "ja", "ko", "zh"}) {
        setLanguage(QString::fromLatin1(code));
        const QFont desk = deskFont(true);
        QApplication::setFont(desk);
        // QFontInfo names the font really in use after matching. If the family were not available,
        // Qt would quietly take another, and widths measured with that would say nothing about the
        // desk's face.
        ASSERT_EQ(QFontInfo(desk).family(), QStringLiteral("B612 Mono"));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(code) + " " + c.name);
            // Built anew for each language and case, after language and font are set, so that
            // nothing laid out under the previous ones is carried over.
            const std::unique_ptr<FeedListPanel> panel = c.make();
            panel->findChild<PanelDataFetcher*>()->blockSignals(true);
            panel->onFetched(c.body);
            const PaintRecord picture = paintOf(*panel, panel->minimumSize());
            // Found from the first head on: a head's word may also stand in the panel's title.
            const int from = picture.indexOf(translate(QString::fromUtf8(c.heads.front())));
            ASSERT_GE(from, 0);
            // Compares whole painted texts, starting at the first head. It reports a missing text
            // with ADD_FAILURE because ASSERT macros need a function that returns nothing, and
            // this one returns a pointer. The pointer reaches into picture.texts and is good for
            // as long as picture lives.
            const auto shown = [&](const QString& text) -> const testing_support::PaintedText* {
                for (std::size_t i = std::size_t(from); i < picture.texts.size(); ++i)
                    if (picture.texts[i].text == text)
                        return &picture.texts[i];
                ADD_FAILURE() << text.toStdString() << " is not painted";
                return nullptr;
            };
            // Each column is clipped four pixels before the next one starts.
            constexpr double kGap = 4;
            // Compares each text with its right-hand neighbour, so n texts give n − 1 comparisons.
            // The same order from left to right is expected in every language, Arabic included.
            const auto inOrder = [&](const std::vector<QString>& texts, bool apart) {
                for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
                    const auto* one = shown(texts[i]);
                    const auto* next = shown(texts[i + 1]);
                    // The missing text has already been recorded as a failure by the lookup, so
                    // this pair is skipped and the others are still compared.
                    if (!one || !next)
                        continue;
                    // If the next column begins at x = 60, this text has to end at 56 or before.
                    // Beyond that the clipping would cut into it.
                    EXPECT_LE(one->right, next->at.x() - kGap) << texts[i].toStdString() << " is cut";
                    // Heads need more than the width of one space between them, measured in the
                    // font the head was painted with, because the four pixels alone can be
                    // narrower than a space.
                    if (apart)
                        EXPECT_GT(next->at.x() - one->right, QFontMetricsF(one->font).horizontalAdvance(QLatin1Char(' ')))
                            << texts[i].toStdString() << " runs into " << texts[i + 1].toStdString();
                }
            };
            std::vector<QString> heads;
            for (const char* head : c.heads)
                heads.push_back(translate(QString::fromUtf8(head)));
            inOrder(heads, true);
            std::vector<QString> cells;
            for (const char* cell : c.cells)
                cells.push_back(QString::fromUtf8(cell));
            // Cells only have to be uncut. The wider gap is not asked of them, as the test treats
            // only heads as liable to be read together.
            inOrder(cells, false);
        }
    }
}

// Pins down which tables save requests while hidden and which keep themselves filled. The counts
// rest on the event loop not having run yet, so the waiting part comes last.
TEST_F(FeedTablesTest, VisibleGatedTablesFetchOnlyWhileShownAndTheOthersAlways)
{
    CatalystFeedWindow catalysts;
    CorpActionsFeedWindow actions;
    // Intervals in milliseconds: 30 seconds for the two tables that fetch only while shown,
    // against 30 minutes for the two wires and 5 minutes for the pipeline further down.
    EXPECT_EQ(catalysts.refreshTimer()->interval(), 30000);
    EXPECT_EQ(actions.refreshTimer()->interval(), 30000);
    // The timers are fired by hand on panels that were never shown. With no request under way
    // afterwards, the tick itself must be looking at visibility, not just the constructor.
    testing_support::fireTimer(catalysts.refreshTimer());
    testing_support::fireTimer(actions.refreshTimer());
    EXPECT_EQ(requestsUnderWay(&catalysts), 0);
    EXPECT_EQ(requestsUnderWay(&actions), 0);

    // Hidden, constructed: these fetch at once.
    CentralBankWindow banks(nullptr);
    RegulatoryWindow regulatory(nullptr);
    IpoPipelineWindow ipo;
    EXPECT_EQ(banks.refreshTimer()->interval(), 1800000);
    EXPECT_EQ(regulatory.refreshTimer()->interval(), 1800000);
    EXPECT_EQ(ipo.refreshTimer()->interval(), 300000);
    // Read right after construction, before an answer can remove the reply. The exact 1 also rules
    // out a constructor that asks twice.
    EXPECT_EQ(requestsUnderWay(&banks), 1);
    EXPECT_EQ(requestsUnderWay(&regulatory), 1);
    EXPECT_EQ(requestsUnderWay(&ipo), 1);
    // Carries the check through to the end for one of them: the answer is taken in and rows are
    // kept although the panel has never been visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ipo.rows().empty(); }, kFeedWaitMs)) << ipo.statusText().toStdString();
    EXPECT_FALSE(ipo.isVisible());
}

TEST_F(FeedTablesTest, CatalystFailuresSayRetryingAndKeepTheFilings)
{
    // The fetcher needs no silencing here: this table sends nothing while hidden, and the panel is
    // not shown in this test.
    CatalystFeedWindow panel;
    panel.onFetchFailed(QStringLiteral("Connection refused"));
    EXPECT_EQ(panel.statusText(), QStringLiteral("OFFLINE — RETRYING"));
    PaintRecord picture = paintOf(panel, {420, 240});
    EXPECT_EQ(picture.count(QStringLiteral("OFFLINE — RETRYING")), 1);
    EXPECT_TRUE(picture.joined().contains(QStringLiteral("The filings wire is unreachable")));

    // The second filing has no ticker and is kept; the third has no company and, besides, neither
    // kind nor time, and is dropped. The two kinds differ only in case, which decides the colours
    // checked below.
    panel.onFetched(R"({"events":[{"ticker":"ABCD","company":"Abcd Corp","form":"424B5","kind":"DILUTION",
                       "time":"2025-03-04T13:07:55Z"},{"company":"No Ticker Ltd","form":"8-K","kind":"dilution",
                       "time":"13:07"},{"ticker":"DROP","form":"S-1"}]})");
    ASSERT_EQ(panel.rows().size(), 2u);
    // Valid JSON, but an array where an object is expected. It is treated as a failed fetch: the
    // two filings stay and the status becomes STALE, not empty.
    panel.onFetched("[]");
    EXPECT_EQ(panel.statusText(), QStringLiteral("STALE — RETRYING"));
    ASSERT_EQ(panel.rows().size(), 2u);

    picture = paintOf(panel, {420, 240});
    ASSERT_TRUE(picture.has(QStringLiteral("424B5")));
    EXPECT_EQ(penOf(picture, "424B5"), uiPalette().negative);
    EXPECT_EQ(penOf(picture, "8-K"), uiPalette().accent) << "the kind is compared exactly";
    // Comes from the first filing. The second one's plain "13:07" holds no "T", so no clock time
    // can be taken from it and its cell shows a dash.
    EXPECT_TRUE(picture.has(QStringLiteral("13:07")));
    EXPECT_EQ(picture.count(QStringLiteral("—")), 2);  // the second row's time and ticker
    ASSERT_EQ(panel.rowHits().size(), 1u) << "a filing without a ticker is not clickable";
    EXPECT_EQ(panel.rowHits()[0].key, QStringLiteral("ABCD"));
}

// The seconds and the zone are ignored. When fewer than five characters follow the T, as in
// "T13:0", or when there is no T at all, the result is empty and not a part of a time.
TEST_F(FeedTablesTest, CatalystClockTimeIsTheFiveCharactersAfterTheT)
{
    const struct {
        const char* time;
        const char* clock;
    } cases[] = {{"2025-03-04T13:07:55Z", "13:07"}, {"2025-03-04T13:07", "13:07"}, {"2025-03-04T13:0", ""},
                 {"13:07", ""}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(catalystClockTime(QString::fromUtf8(c.time)), QString::fromUtf8(c.clock)) << c.time;
}

TEST_F(FeedTablesTest, CentralBankPillFooterAndFailureWords)
{
    CentralBankWindow panel(nullptr);
    panel.findChild<PanelDataFetcher*>()->blockSignals(true);  // only the answers below count
    PaintRecord picture = paintOf(panel, {420, 260});
    // Before the first answer the status pill holds only the ellipsis and the body explains what
    // is awaited. After a failure the pill is the bare word OFFLINE, and the reason goes into the
    // body.
    EXPECT_TRUE(picture.has(QStringLiteral("…")));
    EXPECT_TRUE(picture.has(QStringLiteral("Awaiting central-bank feed…")));

    panel.onFetchFailed(QStringLiteral("timeout"));
    picture = paintOf(panel, {420, 260});
    ASSERT_TRUE(picture.has(QStringLiteral("OFFLINE")));
    EXPECT_EQ(penOf(picture, "OFFLINE"), uiPalette().statusError);
    EXPECT_TRUE(picture.has(QStringLiteral("OFFLINE — timeout")));

    QString body = QStringLiteral(R"({"speeches":[)");
    // Twelve speeches whose days run through 1 to 9 and start again: number 11 gives 11 % 9 + 1 =
    // 3, hence "03-03". Number 1 gets an empty link, so one of the rows drawn cannot be pressed.
    for (int i = 0; i < 12; ++i)
        body += QStringLiteral(R"(%1{"speaker":"Gov %2","topic":"Topic %2","date":"03-0%3","link":"%4"})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i)
                    .arg(i % 9 + 1)
                    .arg(i == 1 ? QString() : QStringLiteral("https://www.bank.example/speech/%1").arg(i));
    // The leading comma is right because twelve entries always precede this one. It names a
    // speaker but no topic, so it has to be dropped and the total stays at 12.
    body += QStringLiteral(R"(,{"speaker":"Nobody"}]})");
    panel.onFetched(body.toUtf8());
    ASSERT_EQ(panel.rows().size(), 12u) << "a speech without a topic is dropped";
    // A good answer also clears the error left by the earlier timeout and records the time of the
    // success.
    EXPECT_TRUE(panel.lastError().isEmpty());
    EXPECT_GT(panel.lastSuccessMs(), 0);

    picture = paintOf(panel, {420, 260});
    EXPECT_TRUE(picture.hasContaining(QStringLiteral("12 speeches · ")));
    EXPECT_TRUE(picture.hasContaining(QStringLiteral(" shown · click a row to open")));
    // Only rows with a link leave a pressable area, so the number drawn is one more than the
    // number of areas. This counts on row 1 being among the rows that fit, which it is near the
    // top of the list.
    const int drawn = int(panel.rowHits().size()) + 1;  // row 1 has no link
    EXPECT_LT(drawn, 12);
    // At 600 pixels every speech fits, and the footer leaves out the "shown" part. At 260 it is
    // there because fewer than twelve were drawn.
    picture = paintOf(panel, {420, 600});
    EXPECT_TRUE(picture.has(QStringLiteral("12 speeches · click a row to open")));
}

// A link from the wire opens only as a web address; anything else never reaches the system.
TEST_F(FeedTablesTest, OnlyHttpAndHttpsLinksWithAHostAreOpened)
{
    // The opener records addresses in place of starting a browser. It returns true, as if the
    // system had accepted the address, so a false from openWebLink means the link was turned away
    // beforehand.
    QList<QUrl> opened;
    setWebLinkOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    const struct {
        const char* link;
        bool opens;
    } cases[] = {{"https://www.federalreserve.gov/newsevents/speech/a.htm", true},
                 {"http://www.ecb.europa.eu/press/key/speech.html", true},
                 {"HTTPS://WWW.BOE.CO.UK/speech", true},
                 {"file:///etc/passwd", false},
                 {"C:\\Windows\\System32\\calc.exe", false},
                 {"/usr/bin/xterm", false},
                 {"javascript:alert(1)", false},
                 {"ftp://ftp.example.org/file", false},
                 {"https:///nohost", false},
                 {"www.federalreserve.gov/speech", false},
                 {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        opened.clear();
        // The returned value and the recorded calls are checked separately: a refused link must
        // give false and must also never have been passed to the opener.
        EXPECT_EQ(openWebLink(QString::fromUtf8(c.link)), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    }
}

TEST_F(FeedTablesTest, APressOnALinkRowOpensItOnceAndARowWithoutALinkDoesNothing)
{
    QList<QUrl> opened;
    setWebLinkOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    RegulatoryWindow panel(nullptr);
    panel.findChild<PanelDataFetcher*>()->blockSignals(true);
    panel.resize(440, 260);
    // Four items, three kept: the last has a link but no title. The first has a web link, the
    // second none, and the third a link that is not a web address, which sets up the three presses
    // below.
    panel.onFetched(R"({"items":[{"date":"03-04","agency":"SEC","kind":"sec","title":"Rule A",
                       "link":"https://www.sec.gov/rules/a"},{"agency":"FERC","kind":"Rule","title":"No link"},
                       {"agency":"CFTC","kind":"proposed","title":"Bad link","link":"file:///etc/hosts"},
                       {"link":"https://dropped.example"}]})");
    ASSERT_EQ(panel.rows().size(), 3u);
    const PaintRecord picture = paintOf(panel, {440, 260});
    EXPECT_EQ(penOf(picture, "SEC"), uiPalette().positive);
    EXPECT_EQ(penOf(picture, "FERC"), uiPalette().textMuted) << "\"Rule\" is not \"rule\"";
    // The colour for a proposed rule is given as a number because the panel uses a fixed one here
    // and not an entry of the palette. A change of palette therefore leaves it alone.
    EXPECT_EQ(penOf(picture, "CFTC"), QColor(201, 144, 51));
    // Shown and painted again at its own size, so the pressable areas match the positions used
    // below.
    panel.show();
    panel.repaint();
    QTest::mousePress(&panel, Qt::RightButton, {}, QPoint(30, 50));  // row 0
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(30, 70));   // row 1: no link
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(30, 90));   // row 2: refused
    // Three presses, one opening. The right button on row 0 works like the left, row 1 has nothing
    // to open, and the file link of row 2 is stopped before it reaches the opener.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://www.sec.gov/rules/a")));
}

TEST_F(FeedTablesTest, CorpActionAndIpoRowsColourTheirKindsAndOnlyTickerRowsClick)
{
    CorpActionsFeedWindow actions;
    // An action is what keeps a row here: the second has no symbol, the third neither symbol nor
    // company, and both stay, while the one with only a symbol goes.
    actions.onFetched(R"({"rows":[{"time":"09:30","symbol":"ABC","company":"Abc Inc","action":"1:10 R/S",
                         "kind":"revsplit"},{"company":"No Action Co","kind":"dist"},{"action":"Merger","kind":"RevSplit"},
                         {"symbol":"DROP"}]})");
    ASSERT_EQ(actions.rows().size(), 3u);
    PaintRecord picture = paintOf(actions, {420, 240});
    EXPECT_EQ(penOf(picture, "1:10 R/S"), uiPalette().negative);
    // "RevSplit" is not "revsplit": the kind is compared with its case, so this row gets the muted
    // pen and not the negative one.
    EXPECT_EQ(penOf(picture, "Merger"), uiPalette().textMuted);
    // Gives the layout in numbers: rows start at y = 48 and are 19 pixels high, so row 0 covers 48
    // to 67 and row 1 begins at 67. The tint lies on the first row and leaves out the second.
    EXPECT_TRUE(picture.filled(QRectF(10, 48, 400, 19), uiPalette().alternateRow));
    EXPECT_FALSE(picture.filled(QRectF(10, 67, 400, 19), uiPalette().alternateRow));
    ASSERT_EQ(actions.rowHits().size(), 1u);
    EXPECT_EQ(actions.rowHits()[0].key, QStringLiteral("ABC"));

    IpoPipelineWindow ipo;
    // Needed here but not for the table above: the pipeline asks as soon as it is constructed, and
    // that answer could replace the rows handed over below once the event loop runs.
    ipo.findChild<PanelDataFetcher*>()->blockSignals(true);
    ipo.onFetched(R"({"rows":[{"date":"2025-03-07","ticker":"NEWC","company":"NewCo","event":"IPO priced","kind":"ipo"},
                     {"date":"Q3 2025","company":"SpinCo","event":"Spin-off","kind":"spinoff"},
                     {"company":"Gone Inc","event":"Withdrawn","kind":"WITHDRAWN"},{"ticker":"NOCO","event":"x"}]})");
    ASSERT_EQ(ipo.rows().size(), 3u) << "a filing without a company is dropped";
    picture = paintOf(ipo, {440, 240});
    // A full date is shortened to month and day. "Q3 2025" cannot be read as a day and is painted
    // as the feed sent it.
    EXPECT_TRUE(picture.has(QStringLiteral("Mar 7")));
    EXPECT_TRUE(picture.has(QStringLiteral("Q3 2025")));
    EXPECT_EQ(penOf(picture, "Spin-off"), uiPalette().positive);
    EXPECT_EQ(penOf(picture, "Withdrawn"), uiPalette().textMuted);
    ASSERT_EQ(ipo.rowHits().size(), 1u);

    ipo.show();
    ipo.repaint();
    QSignalSpy picks(&ipo, &IpoPipelineWindow::symbolActivated);
    // y = 55 falls on the first row, which has the ticker NEWC, and the middle button picks it as
    // well as the left would. y = 75 falls on the second, which has no ticker, so only one signal
    // is expected from the two presses.
    QTest::mousePress(&ipo, Qt::MiddleButton, {}, QPoint(30, 55));
    QTest::mousePress(&ipo, Qt::LeftButton, {}, QPoint(30, 75));
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0][0].toString(), QStringLiteral("NEWC"));
}

// Follows from the row layout: with rows starting at 48 and 19 pixels high, ten end at 48 + 10 ×
// 19 = 238 and still fit into 240. An eleventh would reach 257.
TEST_F(FeedTablesTest, At240PixelsTenActionRowsAreDrawn)
{
    CorpActionsFeedWindow actions;
    QString body = QStringLiteral(R"({"rows":[)");
    // Fourteen rows, more than can fit, named S0 to S13. The tenth is thus S9 and the first one
    // left out is S10.
    for (int i = 0; i < 14; ++i)
        body += QStringLiteral(R"(%1{"symbol":"S%2","action":"a"})").arg(i ? QStringLiteral(",") : QString()).arg(i);
    actions.onFetched((body + QStringLiteral("]}")).toUtf8());
    const PaintRecord picture = paintOf(actions, {420, 240});
    EXPECT_TRUE(picture.has(QStringLiteral("S9")));
    EXPECT_FALSE(picture.has(QStringLiteral("S10")));
    // Rows that are not drawn leave no pressable area, so the number of areas equals the number of
    // visible rows and not the fourteen held.
    EXPECT_EQ(actions.rowHits().size(), 10u);
}

// The panel shot tells a panel showing data from a placeholder by the state it reports.
TEST_F(FeedTablesTest, EachPanelReportsWhatItHoldsThroughAnswersAndFailures)
{
    // The panels share only the PerfPanel base here, so each case brings its own constructor
    // together with an empty body and a filled one in the form that its feed uses.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<PerfPanel>()> make;
        QByteArray empty;
        QByteArray rows;
    };
    const Case cases[] = {
        {"halts", [] { return std::make_unique<HaltsWindow>(nullptr); }, R"({"halts":[]})",
         R"({"halts":[{"symbol":"AAPL","reason":"News pending","kind":"NEWS"}]})"},
        {"central banks", [] { return std::make_unique<CentralBankWindow>(nullptr); }, R"({"speeches":[]})",
         R"({"speeches":[{"speaker":"Chair","topic":"Outlook","date":"2025-03-04"}]})"},
        {"earnings", [] { return std::make_unique<EarningsCalendarWindow>(nullptr); }, R"({"entries":[]})",
         R"({"entries":[{"symbol":"W7","days_to_report":7}]})"},
        {"prediction markets", [] { return std::make_unique<PredictionMarketsWindow>(nullptr); },
         R"({"contracts":[]})", R"({"contracts":[{"venue":"V","title":"Rate cut","category":"Fed"}]})"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<PerfPanel> panel = c.make();
        // The method is called by name because the loop knows the panel only as a PerfPanel.
        // invokeMethod returns false when no such method can be called, so renaming it in one
        // panel fails here. Within one thread the call runs at once, and the state can be read
        // directly afterwards.
        const auto answer = [&](const QByteArray& body) {
            ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "onFetched", Q_ARG(QByteArray, body)));
        };
        const auto fail = [&](const char* reason) {
            ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "onFetchFailed", Q_ARG(QString, QLatin1String(reason))));
        };
        // Panels that already sent a request in their constructor are still Loading at this point.
        // The event loop does not run in this test, so no answer of their own can come in between
        // the steps.
        EXPECT_EQ(panel->dataState(), PanelDataState::Loading) << c.name;
        // The order of the steps is the point. A failure with nothing held gives Offline, an
        // answer without rows Empty, one with rows Live, and the last failure Stale and not
        // Offline, because rows are held by then.
        fail("refused");
        EXPECT_EQ(panel->dataState(), PanelDataState::Offline) << c.name;
        answer(c.empty);
        EXPECT_EQ(panel->dataState(), PanelDataState::Empty) << c.name;
        answer(c.rows);
        EXPECT_EQ(panel->dataState(), PanelDataState::Live) << c.name;
        fail("timeout");
        EXPECT_EQ(panel->dataState(), PanelDataState::Stale) << c.name;
    }
}

} // namespace
} // namespace veltrane
