// The headline feed against the backend stand-in: when it fetches, which headlines it keeps,
// their times in the display zone, read marks, the symbol filter and the count label.
#include "panels/news/NewsFeedWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "settings/DisplayZone.h"
#include "ui/PanelDataState.h"
#include "ui/UiPalette.h"

#include "NewsTestSupport.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr int kNewsWaitMs = 5000;
const QString kNewsPath = QStringLiteral("/api/news");

// The braces at the call sites build the array, so newsBody({item}) sends a list of one.
QByteArray newsBody(const QJsonArray& headlines)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("headlines"), headlines}}).toJson(QJsonDocument::Compact);
}

// An empty time leaves the key out altogether, while id and title are written even when empty, so
// tests can send items without a usable id or title.
QJsonObject headline(const QString& id, const QString& title, const QString& time = {})
{
    QJsonObject item{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
    if (!time.isEmpty())
        item.insert(QStringLiteral("time"), time);
    return item;
}

// As most tests check what one body leaves behind, they hand it to onFetched() directly; the spies
// serve those that go through show() or the timer.
class NewsFeedWindowTest : public testing_support::StandinPanelFixture {
protected:
    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        // The expected clock times below hold in exchange time alone. A fatal failure in SetUp()
        // keeps the test body from running under another zone.
        ASSERT_EQ(displayZoneMode(), DisplayZoneMode::Exchange);
    }

    void TearDown() override
    {
        window.reset();
        StandinPanelFixture::TearDown();
    }

    // A symbol set on the bus before this call is the one the window starts with. The spies attach
    // before show() so that the first reply is counted.
    NewsFeedWindow& make()
    {
        window = std::make_unique<NewsFeedWindow>(&bus);
        auto* fetcher = window->findChild<PanelDataFetcher*>();
        answers = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::fetched);
        failures = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::failed);
        return *window;
    }

    // The total runs from make() and includes failures, so the second fetch of a test waits for 2.
    bool waitForReplies(qsizetype count) const
    {
        return QTest::qWaitFor([&] { return answers->size() + failures->size() >= count; }, kNewsWaitMs);
    }

    // The row must exist: item() returns null for a cell that was never filled. Column 0 holds the
    // time, 1 the source and 2 the title.
    QString cell(int row, int column) const { return window->table()->item(row, column)->text(); }
    QColor colour(int row, int column) const
    {
        return window->table()->item(row, column)->foreground().color();
    }
    // Unread headlines are told apart by a bold title, so the weight is read from column 2.
    bool bold(int row) const { return window->table()->item(row, 2)->font().weight() == QFont::Bold; }
    QString count() const { return window->countLabel()->text(); }

    // Declared before the window, which holds a pointer to it, so it is destroyed after the window
    // even if TearDown() did not run.
    SymbolBus bus;
    std::unique_ptr<NewsFeedWindow> window;
    std::unique_ptr<QSignalSpy> answers;
    std::unique_ptr<QSignalSpy> failures;
};

TEST_F(NewsFeedWindowTest, FetchesOnShowAndOnTheTimerOnlyWhileShown)
{
    make();
    EXPECT_EQ(window->refreshTimer()->interval(), 30000);
    EXPECT_EQ(count(), QStringLiteral("Connecting… · 0 entries · 0 unread"));
    testing_support::fireTimer(window->refreshTimer());
    QTest::qWait(50);
    EXPECT_TRUE(targets(kNewsPath).isEmpty());

    window->show();
    ASSERT_TRUE(waitForReplies(1));  // the stand-in's own headlines
    EXPECT_EQ(targets(kNewsPath), QStringList{kNewsPath});
    EXPECT_EQ(window->statusText(), QStringLiteral("LIVE"));
    EXPECT_GT(window->table()->rowCount(), 0);

    testing_support::fireTimer(window->refreshTimer());
    ASSERT_TRUE(waitForReplies(2));
    window->hide();
    testing_support::fireTimer(window->refreshTimer());
    // The same pause as above, so that a third request would show up in the count.
    QTest::qWait(50);
    EXPECT_EQ(targets(kNewsPath).size(), 2);
}

TEST_F(NewsFeedWindowTest, KeepsTheFirst200TitledHeadlinesInServerOrder)
{
    // The first two elements are dropped before the cap is applied. If they took up places, the
    // last headline kept would be 197 and not 199.
    QJsonArray items;
    items.append(headline(QStringLiteral("untitled-a"), QString()));
    items.append(QStringLiteral("not an object"));
    for (int i = 0; i < 250; ++i)
        items.append(headline(QStringLiteral("n%1").arg(i), QStringLiteral("Headline %1").arg(i)));
    make();
    queueJson(kNewsPath, newsBody(items));
    window->show();
    ASSERT_TRUE(waitForReplies(1));
    ASSERT_EQ(window->headlines().size(), 200u);
    EXPECT_EQ(window->headlines().front().title, QStringLiteral("Headline 0"));
    EXPECT_EQ(window->headlines().back().title, QStringLiteral("Headline 199"));
    EXPECT_EQ(count(), QStringLiteral("LIVE · 200 entries · 200 unread"));
    // These items name no source, so the column falls back to this word.
    EXPECT_EQ(cell(0, 1), QStringLiteral("Newswire"));
    EXPECT_EQ(colour(0, 1), uiPalette().textDim);
}

TEST_F(NewsFeedWindowTest, TimesShowInExchangeTimeOrAsDashes)
{
    // 13:30 UTC is 09:30 in March, under daylight time, and 08:30 in January. 15:30 at +02:00 is
    // the same instant as the first case. A value that is missing, not a string or not an ISO time
    // gives dashes.
    const struct {
        const char* name;
        QJsonValue time;
        const char* shown;
    } cases[] = {{"utc", QStringLiteral("2024-03-11T13:30:00Z"), "09:30:00"},
                 {"winter", QStringLiteral("2024-01-11T13:30:00Z"), "08:30:00"},
                 {"offset", QStringLiteral("2024-03-11T15:30:00+02:00"), "09:30:00"},
                 {"missing", QJsonValue(), "--:--:--"},
                 {"not iso", QStringLiteral("yesterday"), "--:--:--"},
                 {"number", 1710163800, "--:--:--"}};
    make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject item = headline(QStringLiteral("t"), QStringLiteral("Title"));
        // A null stands for "leave the key out", which is how the missing case is made.
        if (!c.time.isNull())
            item.insert(QStringLiteral("time"), c.time);
        window->onFetched(newsBody({item}));
        EXPECT_EQ(cell(0, 0), QString::fromLatin1(c.shown));
        EXPECT_EQ(colour(0, 0), uiPalette().textMuted);
    }
}

TEST_F(NewsFeedWindowTest, MarkAllReadCoversHiddenRowsAndStaysAcrossFetches)
{
    bus.setSymbol(QStringLiteral("AAPL"));
    make();
    QJsonArray items;
    // Even numbers get "Other" and odd ones "AAPL", so the mention filter shows 100 of the 200 and
    // hides the other 100.
    for (int i = 0; i < 200; ++i)
        items.append(headline(QStringLiteral("n%1").arg(i), i % 2 ? QStringLiteral("AAPL story %1").arg(i)
                                                                   : QStringLiteral("Other %1").arg(i)));
    // This is item 201, so the cap cuts it off and its empty id is never marked read. The last
    // count in this test depends on that.
    items.append(headline(QString(), QStringLiteral("Past the cap")));
    window->onFetched(newsBody(items));
    window->filterBox()->setCurrentIndex(1);
    EXPECT_EQ(count(), QStringLiteral("LIVE · 100 entries · 100 unread"));
    EXPECT_TRUE(bold(0));
    // The click comes while half the rows are filtered out; the unread count of 0 after switching
    // back shows that those were marked as well.
    window->markReadButton()->click();
    EXPECT_EQ(count(), QStringLiteral("LIVE · 100 entries · 0 unread"));
    EXPECT_FALSE(bold(0));
    window->filterBox()->setCurrentIndex(0);
    EXPECT_EQ(count(), QStringLiteral("LIVE · 200 entries · 0 unread"));
    EXPECT_EQ(colour(0, 2), uiPalette().textMuted);  // read, no mention

    // Read ids outlive the fetch; a new id arrives unread. No empty id was held, so an
    // untitled-id item still arrives unread.
    window->onFetched(newsBody({headline(QStringLiteral("n0"), QStringLiteral("Other 0")),
                                headline(QStringLiteral("fresh"), QStringLiteral("Fresh")),
                                headline(QString(), QStringLiteral("No id"))}));
    // n0 was marked read above and stays so; "fresh" and the item without an id make up the 2
    // unread.
    EXPECT_EQ(count(), QStringLiteral("LIVE · 3 entries · 2 unread"));
    EXPECT_FALSE(bold(0));
    EXPECT_TRUE(bold(1));
    EXPECT_EQ(colour(1, 2), uiPalette().textPrimary);
}

TEST_F(NewsFeedWindowTest, OnceAnEmptyIdIsMarkedReadEveryItemWithoutAnIdArrivesRead)
{
    make();
    window->onFetched(newsBody({headline(QString(), QStringLiteral("No id"))}));
    // Read marks are kept by id alone, so this stores the empty id. The next item without one
    // matches it although its title differs, while "x" does not.
    window->onMarkRead();
    window->onFetched(newsBody({headline(QString(), QStringLiteral("Another without id")),
                                headline(QStringLiteral("x"), QStringLiteral("With id"))}));
    EXPECT_FALSE(window->headlines()[0].unread);
    EXPECT_TRUE(window->headlines()[1].unread);
}

TEST_F(NewsFeedWindowTest, FailuresAreOfflineBeforeDataAndStaleAfterItKeepingRows)
{
    make();
    window->onFetchFailed(QStringLiteral("Connection refused"));
    EXPECT_EQ(count(), QStringLiteral("OFFLINE — Connection refused · 0 entries · 0 unread"));
    // "[1]" parses, but a root that is not an object is reported as bad json. With no headlines
    // held yet, that means Offline.
    window->onFetched("[1]");
    EXPECT_EQ(count(), QStringLiteral("OFFLINE — bad json · 0 entries · 0 unread"));
    EXPECT_EQ(window->dataState(), PanelDataState::Offline);

    window->onFetched(newsBody({headline(QStringLiteral("a"), QStringLiteral("Kept"))}));
    // With one headline held, both kinds of unreadable body turn the state to Stale and leave the
    // row in place.
    for (const QByteArray& unreadable : {QByteArray("[1]"), QByteArray("not json")}) {
        window->onFetched(unreadable);
        EXPECT_EQ(count(), QStringLiteral("STALE — bad json · 1 entry · 1 unread"));
        EXPECT_EQ(cell(0, 2), QStringLiteral("Kept"));
        EXPECT_EQ(window->dataState(), PanelDataState::Stale);
    }
    // A readable object without "headlines" is an answer with nothing in it: it replaces the held
    // row and the state becomes Empty, not Stale.
    window->onFetched(R"({"other":[]})");
    EXPECT_EQ(count(), QStringLiteral("NO DATA · 0 entries · 0 unread"));
    EXPECT_EQ(window->dataState(), PanelDataState::Empty);
}

TEST_F(NewsFeedWindowTest, TheSymbolFilterIsAPlainCaseInsensitiveSubstring)
{
    bus.setSymbol(QStringLiteral("ES"));
    make();
    // "ES" is found inside "Tesla" as well as in "ES futures", and nowhere in "Gold firms", which
    // leaves two rows.
    window->onFetched(newsBody({headline(QStringLiteral("1"), QStringLiteral("Tesla deliveries")),
                                headline(QStringLiteral("2"), QStringLiteral("Gold firms")),
                                headline(QStringLiteral("3"), QStringLiteral("ES futures climb"))}));
    window->filterBox()->setCurrentIndex(1);
    ASSERT_EQ(window->table()->rowCount(), 2);
    EXPECT_EQ(cell(0, 2), QStringLiteral("Tesla deliveries"));
    window->onMarkRead();
    EXPECT_EQ(colour(0, 2), uiPalette().accent);  // still a mention once read
    EXPECT_FALSE(bold(0));

    // An empty symbol is ignored, so the filter goes on using ES.
    window->onSymbolChanged(QString());
    EXPECT_EQ(window->workspaceSymbol(), QStringLiteral("ES"));
    EXPECT_EQ(window->table()->rowCount(), 2);

    // The bus change filters the held headlines again at once, with no new fetch.
    bus.setSymbol(QStringLiteral("GOLD"));
    EXPECT_EQ(window->table()->rowCount(), 1);
    EXPECT_EQ(cell(0, 2), QStringLiteral("Gold firms"));
}

TEST_F(NewsFeedWindowTest, AnEmptyWorkspaceSymbolShowsEverythingInMentionMode)
{
    make();
    ASSERT_TRUE(window->workspaceSymbol().isEmpty());
    window->onFetched(newsBody({headline(QStringLiteral("1"), QStringLiteral("One")),
                                headline(QStringLiteral("2"), QStringLiteral("Two"))}));
    // With no symbol the filter lets both rows through, yet neither counts as a mention, so the
    // title keeps the primary colour and not the accent.
    window->filterBox()->setCurrentIndex(1);
    EXPECT_EQ(window->table()->rowCount(), 2);
    EXPECT_EQ(colour(0, 2), uiPalette().textPrimary);
}

} // namespace
} // namespace veltrane
