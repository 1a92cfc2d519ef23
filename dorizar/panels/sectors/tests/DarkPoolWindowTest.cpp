// The dark pool venues panel against the backend stand-in over a real socket: the per-symbol
// request, what it reads of the weekly ATS answer, what it paints and how it follows symbols.
#include "panels/sectors/DarkPoolWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "PaintRecording.h"
#include "SectorsTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

const QString kDarkPoolRoute = QStringLiteral("/api/panels/dark-pool");

// An undefined size or change leaves its key out of the object, which is how a test describes a
// venue whose answer lacks that figure.
QJsonObject venue(const char* mpid, const char* firm, double pct, QJsonValue size, QJsonValue change)
{
    QJsonObject object{{"mpid", mpid}, {"firm", firm}, {"tier", "T1"}, {"trades", 1200}, {"shares", 250000},
                       {"notional_usd", 4.5e6}, {"pct_of_ats", pct}};
    if (!size.isUndefined())
        object.insert("avg_trade_size", size);
    if (!change.isUndefined())
        object.insert("pct_change_pp", change);
    return object;
}

// The venues sit on the edges the tests check. BLKX has no firm name, a zero change and a print
// size of exactly 200, EDGE falls just short at 199.9 and has no change, and NOSZ has no size.
QJsonObject weekAnswer()
{
    return {{"state", "ok"},
            {"week", "2024-06-14"},
            {"total_shares", 1.5e6},
            {"total_notional_usd", 2.7e7},
            {"total_trades", 9000},
            {"top_venue", QJsonObject{{"firm", "Big Cross"}, {"pct_of_ats", 31.25}}},
            {"block_venue", QJsonObject{{"firm", "Blockhaven"}, {"avg_trade_size", 2400}}},
            {"venues", QJsonArray{venue("BIGX", "Big Cross", 31.25, 150, -0.26), venue("BLKX", "", 10, 200, 0),
                                  venue("EDGE", "Edge Pool", 5, 199.9, QJsonValue(QJsonValue::Undefined)),
                                  venue("NOSZ", "No Size", 1, QJsonValue(QJsonValue::Undefined), 0.4)}}};
}

class DarkPoolWindowTest : public testing_support::StandinPanelFixture {
protected:
    // Queues one reply, triggers a request and waits until it is either fetched or failed. Pass a
    // symbol only when it differs from the panel's current one, since an unchanged symbol sends
    // nothing and the wait would run out after 5 seconds; without a symbol the panel is refreshed.
    // A failed ASSERT in here leaves this helper, not the calling test.
    void answer(DarkPoolWindow& panel, const standin::HttpReply& reply, const QString& symbol = {})
    {
        auto* fetcher = panel.findChild<PanelDataFetcher*>();
        ASSERT_NE(fetcher, nullptr);
        // Both spies are attached before the request goes out, so a quick reply cannot be missed.
        QSignalSpy answers(fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failures(fetcher, &PanelDataFetcher::failed);
        backend->queueReply(kDarkPoolRoute, reply);
        if (!symbol.isEmpty())
            panel.setSymbol(symbol);
        else
            panel.refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() + failures.size() > 0; }, 5000));
    }
};

TEST_F(DarkPoolWindowTest, WeekLabels)
{
    struct Case {
        const char* week;
        const char* label;
    };
    // A label needs the padded form with a real month, so "2024-6-1" and month 00 come back
    // unchanged. Text after the tenth character is ignored, and the day loses its leading zero.
    for (const Case& c : {Case{"2024-06-14", "wk 14 Jun"}, Case{"2024-6-1", "2024-6-1"}, Case{"2024-00-14", "2024-00-14"},
                          Case{"2024-12-01T00", "wk 1 Dec"}}) {
        SCOPED_TRACE(c.week);
        EXPECT_EQ(DarkPoolWindow::atsWeekLabel(QString::fromLatin1(c.week)), QString::fromLatin1(c.label));
    }
}

TEST_F(DarkPoolWindowTest, AsksForItsSymbolOnlyWhileShown)
{
    SymbolBus bus;
    bus.setSymbol(QStringLiteral("MSFT"));
    DarkPoolWindow panel(nullptr, &bus);
    EXPECT_EQ(panel.symbol(), QStringLiteral("MSFT"));
    EXPECT_EQ(panel.status(), QStringLiteral("LOADING"));
    panel.setSymbol(QStringLiteral("brk.b"));
    // Lets the event loop run once, so a request posted by the hidden panel would have a chance to
    // show up in the count.
    QTest::qWait(0);
    EXPECT_EQ(requestCount(kDarkPoolRoute), 0);
    panel.resize(700, 300);
    panel.show();
    ASSERT_TRUE(waitForRequests(kDarkPoolRoute, 1));
    // The symbol set while hidden is the one asked for on showing, in upper case; MSFT from the
    // bus was replaced before any request went out.
    EXPECT_EQ(backend->recorder().requests(kDarkPoolRoute).first().target,
              QByteArray("/api/panels/dark-pool?symbol=BRK.B"));
}

TEST_F(DarkPoolWindowTest, ASymbolWithAControlByteIsRefusedNotAsked)
{
    DarkPoolWindow panel(nullptr, nullptr);
    panel.resize(700, 300);
    panel.show();
    for (const QString& symbol : {QStringLiteral("MS\nFT"), QStringLiteral("MS\u007fFT"), QStringLiteral("M\tS")}) {
        SCOPED_TRACE(symbol.toStdString());
        panel.setSymbol(symbol);
        EXPECT_EQ(panel.status(), QStringLiteral("REFUSED - the symbol holds control characters"));
    }
    answer(panel, standin::HttpReply::json(200, weekAnswer()), QStringLiteral("MSFT"));
    // A count of one after the good symbol also proves that neither the refused symbols nor the
    // initial show sent a request.
    EXPECT_EQ(requestCount(kDarkPoolRoute), 1) << "only the plain symbol was asked";
    EXPECT_EQ(backend->recorder().requests(kDarkPoolRoute).first().target, QByteArray("/api/panels/dark-pool?symbol=MSFT"));
}

TEST_F(DarkPoolWindowTest, PaintsVenuesBlocksAndChanges)
{
    DarkPoolWindow panel(nullptr, nullptr);
    panel.resize(900, 300);
    panel.show();
    answer(panel, standin::HttpReply::json(200, weekAnswer()), QStringLiteral("AAPL"));
    ASSERT_EQ(panel.status(), QStringLiteral("LIVE"));
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(panel.venues().size(), 4u);
    // With an empty firm the venue falls back to its market id as the name.
    EXPECT_EQ(panel.venues()[1].firm, QStringLiteral("BLKX"));
    // The block threshold is inclusive: 200 shares per print counts, 199.9 does not.
    EXPECT_TRUE(panel.venues()[1].isBlockVenue());
    EXPECT_FALSE(panel.venues()[2].isBlockVenue());

    const auto record = testing_support::paintOf(panel, panel.size());
    const auto& palette = uiPalette();
    EXPECT_TRUE(record.has(QStringLiteral("wk 14 Jun")));
    // 31.25 lies exactly halfway between two one-decimal values, so either rounding is accepted.
    EXPECT_TRUE(record.has(QStringLiteral("Big Cross 31.3%")) || record.has(QStringLiteral("Big Cross 31.2%")));
    EXPECT_TRUE(record.has(QStringLiteral("Blockhaven 2400/print")));
    EXPECT_EQ(record.find(QStringLiteral("BLKX"))->pen, palette.accent);
    EXPECT_EQ(record.find(QStringLiteral("200"))->pen, palette.accent);
    EXPECT_EQ(record.find(QStringLiteral("Edge Pool"))->pen, palette.textPrimary);
    // The change of -0.26 is rounded to 0.3 and written with the typographic minus U+2212, not a
    // hyphen. Zero gets a plus sign and the positive colour, and a venue without a change reads
    // "new".
    EXPECT_EQ(record.find(QStringLiteral("\u22120.3"))->pen, palette.negative);
    EXPECT_EQ(record.find(QStringLiteral("+0.0"))->pen, palette.positive);
    EXPECT_EQ(record.find(QStringLiteral("new"))->pen, palette.accent);
    EXPECT_TRUE(record.has(QStringLiteral("—")));
    EXPECT_EQ(record.find(QStringLiteral("LIVE"))->pen, palette.statusOk);

    // The HTTP status is 200 here, so the error has to be recognised from the body. Neither this
    // reply nor the unparsable one after it may clear the venues.
    answer(panel, standin::HttpReply::json(200, {{"error", "rate limited"}}));
    EXPECT_EQ(panel.status(), QStringLiteral("rate limited"));
    EXPECT_EQ(panel.venues().size(), 4u);
    answer(panel, testing_support::rawJsonReply("<html>"));
    EXPECT_EQ(panel.status(), QStringLiteral("bad json"));
    EXPECT_EQ(panel.venues().size(), 4u);
}

// The week and the block venue's size per print read in the language shown.
TEST_F(DarkPoolWindowTest, WeekAndBlockSizeReadInTheLanguageShown)
{
    // Runs on every way out of the test, including a failed ASSERT, so the tests that compare
    // English texts are not left with another language.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* week;
        const char* block;
    };
    const Case cases[] = {
        {"de", "Wo. 14. Juni", "Blockhaven 2400/Abschluss"},
        {"ja", "6月14日 の週", "Blockhaven 2400株/約定"},
        {"ar", "أسبوع 14 يونيو", "Blockhaven 2400/صفقة"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        EXPECT_EQ(DarkPoolWindow::atsWeekLabel(QStringLiteral("2024-06-14")), QString::fromUtf8(c.week));
        DarkPoolWindow panel(nullptr, nullptr);
        panel.resize(900, 300);
        panel.show();
        answer(panel, standin::HttpReply::json(200, weekAnswer()), QStringLiteral("AAPL"));
        const auto record = testing_support::paintOf(panel, panel.size());
        // A text may be painted in runs of one script each, right to left in visual order: each
        // word of it is painted.
        QString painted;
        // Joining the runs and looking for single words leaves their order unchecked, which is
        // what lets the Arabic case pass through the same check as the others.
        for (const auto& item : record.texts)
            painted += item.text;
        for (const QString& word : QString::fromUtf8(c.week).split(u' ') + QString::fromUtf8(c.block).split(u' '))
            EXPECT_TRUE(painted.contains(word)) << word.toStdString();
        // Guards against a panel that paints the English wording in spite of the language set.
        EXPECT_FALSE(record.has(QStringLiteral("Blockhaven 2400/print")));
    }
}

// An error answer never reads as data: the venues stay and the header names the error, in
// a word of its own when the answer gives none.
TEST_F(DarkPoolWindowTest, AnErrorAnswerKeepsTheVenuesAndNamesTheError)
{
    struct Case {
        const char* name;
        QJsonValue error;
        const char* shown;
    };
    // A number is shown as its digits. An empty text and a null still count as errors because the
    // key is present, and both read "error".
    const Case cases[] = {
        {"a text", QStringLiteral("rate limited"), "rate limited"},
        {"a number", 429, "429"},
        {"an empty text", QStringLiteral(""), "error"},
        {"null", QJsonValue(QJsonValue::Null), "error"},
    };
    DarkPoolWindow panel(nullptr, nullptr);
    panel.resize(900, 300);
    panel.show();
    answer(panel, standin::HttpReply::json(200, weekAnswer()), QStringLiteral("AAPL"));
    ASSERT_EQ(panel.status(), QStringLiteral("LIVE"));
    // The four replies go to the same panel through refresh, so the venues counted each time are
    // those of the first answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(panel, standin::HttpReply::json(200, {{"error", c.error}}));
        EXPECT_EQ(panel.status(), QString::fromLatin1(c.shown));
        EXPECT_EQ(panel.venues().size(), 4u);
        EXPECT_TRUE(testing_support::paintOf(panel, panel.size()).has(QString::fromLatin1(c.shown)));
    }
}

// A new symbol's empty table must not sit under the previous symbol's "LIVE".
TEST_F(DarkPoolWindowTest, ANewSymbolShowsLoadingUntilItsAnswer)
{
    DarkPoolWindow panel(nullptr, nullptr);
    panel.resize(900, 300);
    panel.show();
    answer(panel, standin::HttpReply::json(200, weekAnswer()), QStringLiteral("AAPL"));
    ASSERT_EQ(panel.status(), QStringLiteral("LIVE"));
    standin::HttpReply slow = standin::HttpReply::json(200, weekAnswer());
    // Holds the reply back long enough for the checks below to see the state between the two
    // symbols.
    slow.delayMs = 400;
    backend->queueReply(kDarkPoolRoute, slow);
    panel.setSymbol(QStringLiteral("MSFT"));
    // Checked without running the event loop, so setSymbol itself must have emptied the table and
    // changed the status.
    EXPECT_TRUE(panel.venues().empty());
    EXPECT_EQ(panel.status(), QStringLiteral("LOADING"));
    EXPECT_TRUE(testing_support::paintOf(panel, panel.size()).has(QStringLiteral("Awaiting the weekly ATS report…")));

    panel.setSymbol(QStringLiteral("msft"));  // unchanged: no new request
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.status() == QStringLiteral("LIVE"); }, 5000));
}

TEST_F(DarkPoolWindowTest, NoDataShowsTheNote)
{
    DarkPoolWindow panel(nullptr, nullptr);
    panel.resize(700, 220);
    panel.show();
    answer(panel,
           standin::HttpReply::json(200, {{"state", "no_data"}, {"note", "No ATS prints this week"}, {"venues", QJsonArray{}}}),
           QStringLiteral("TINY"));
    // An empty week is an answer in its own right: it gets its own status, and the backend's note
    // takes the place of the table.
    EXPECT_EQ(panel.status(), QStringLiteral("NO ATS PRINTS"));
    EXPECT_TRUE(testing_support::paintOf(panel, panel.size()).has(QStringLiteral("No ATS prints this week")));
}

TEST_F(DarkPoolWindowTest, StandinAnswerFollowsTheAskedSymbol)
{
    signInWithStandinToken(QStringLiteral("demo"), QStringLiteral("pro"));
    DarkPoolWindow panel(nullptr, nullptr);
    panel.resize(900, 300);
    panel.show();
    panel.setSymbol(QStringLiteral("NVDA"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.status() == QStringLiteral("LIVE"); }, 5000)) << panel.status().toStdString();
    EXPECT_GE(panel.venues().size(), 8u);
    // Renders the real widget without checking the picture, so that painting runs once on this
    // larger answer.
    panel.grab();
}

} // namespace
} // namespace veltrane
