#include "panels/planning/NewsAlerterWindow.h"

#include "services/SettingsBehind.h"

#include "marketdata/PanelDataFetcher.h"
#include "services/BackendAddress.h"
#include "ui/PanelDataState.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "panels/framework/tests/FrameworkTestSupport.h"
#include "StandinOnLoopback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Builds the body the panel reads, an object with a "headlines" array in the order given. An empty
// list still yields a readable object, which the panel treats as an answer without news and not as
// a failure.
QByteArray newsBody(const std::vector<std::pair<QString, QString>>& headlines)
{
    QJsonArray array;
    for (const auto& [id, title] : headlines)
        array.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {"source", "wire"}});
    return QJsonDocument(QJsonObject{{QStringLiteral("headlines"), array}}).toJson();
}

class NewsAlerterWindowTest : public testing_support::IsolatedHomeFixture {
protected:
    NewsAlerterWindowTest() { testing_support::frameworkTestApp(); }

    void SetUp() override
    {
        // The base set-up comes first because the window shows the saved keywords as soon as it is
        // built. The recorder is also in place before the window, so no toast can slip past it.
        IsolatedHomeFixture::SetUp();
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts.append({level, text}); });
        window = std::make_unique<NewsAlerterWindow>();
    }
    void TearDown() override
    {
        // The recorder captures this fixture while the ToastManager instance outlives it, so it
        // has to be cleared here. The window goes first, while the recorder it may still reach is
        // valid.
        window.reset();
        ToastManager::instance().setRecorder({});
        IsolatedHomeFixture::TearDown();
    }

    QString cellText(int row, int column) const { return table()->item(row, column)->text(); }
    QTableWidget* table() const { return window->feedTableWidget(); }
    QStringList keywords() const
    {
        QStringList out;
        for (int i = 0; i < window->keywordListWidget()->count(); ++i)
            out << window->keywordListWidget()->item(i)->text();
        return out;
    }
    // Calls the slot directly instead of clicking; the text has to be in the field first, since
    // that is where onAddKeyword reads it.
    void addKeyword(const QString& text)
    {
        window->keywordLineEdit()->setText(text);
        window->onAddKeyword();
    }

    std::unique_ptr<NewsAlerterWindow> window;
    QList<std::pair<int, QString>> toasts;
};

TEST_F(NewsAlerterWindowTest, TheFirstAnswerListsAndCountsWithoutToastsAndLaterMatchesToast)
{
    EXPECT_TRUE(window->isPlaceholderShown());
    EXPECT_EQ(cellText(0, 0), QStringLiteral("Awaiting newswire…"));
    // Lower-case "fomc" in the first title matches the default keyword FOMC, so matching ignores
    // case. That row alone is expected in the highlight colour and bold, and the count reads 1 of
    // 3.
    window->onFetched(newsBody({{"a", "Stocks drift ahead of fomc minutes"},
                                    {"b", "Oil slips"},
                                    {"c", "Gold steady"}}));
    ASSERT_EQ(table()->rowCount(), 3);
    EXPECT_EQ(cellText(0, 1), QStringLiteral("Stocks drift ahead of fomc minutes")) << "array's first on top";
    EXPECT_EQ(cellText(2, 1), QStringLiteral("Gold steady"));
    EXPECT_EQ(table()->item(0, 1)->foreground().color(), QColor(0xff, 0x6b, 0x35));
    EXPECT_TRUE(table()->item(0, 1)->font().bold());
    EXPECT_EQ(table()->item(1, 1)->foreground().color(), QColor(0xa0, 0xa4, 0xaa));
    EXPECT_EQ(window->matchesLabelWidget()->text(), QStringLiteral("Matches: 1 / 3"));
    EXPECT_TRUE(toasts.isEmpty()) << "the first answer primes";

    // Only "d" is new here, as "a" was listed by the first answer, so the table grows from three
    // rows to four. The new headline goes on top and matches NVDA, which gives exactly one toast.
    window->onFetched(newsBody({{"d", "NVDA's guidance beats"}, {"a", "Stocks drift ahead of fomc minutes"}}));
    ASSERT_EQ(table()->rowCount(), 4);
    EXPECT_EQ(cellText(0, 1), QStringLiteral("NVDA's guidance beats"));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].first, int(ToastManager::Warning));
    EXPECT_EQ(toasts[0].second, QStringLiteral("News — NVDA's guidance beats"));

    window->onFetched(newsBody({{"d", "NVDA's guidance beats"}}));
    EXPECT_EQ(table()->rowCount(), 4) << "known ids add nothing";
    EXPECT_EQ(toasts.size(), 1);
}

// A matching headline's toast is titled in the language shown; the headline stays as it came.
TEST_F(NewsAlerterWindowTest, TheToastTitleReadsInTheLanguageShown)
{
    // The language is shared by the whole process, and a failed ASSERT returns early; the guard
    // puts English back on that path too.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const std::pair<const char*, const char*> cases[] = {
        {"ja", "ニュース — NVDA's guidance beats"}, {"ar", "الأخبار — NVDA's guidance beats"}};
    for (const auto& [code, toast] : cases) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        toasts.clear();
        // Priming belongs to a window, so a new one per language needs its own silent first answer
        // before the second can raise a toast.
        window = std::make_unique<NewsAlerterWindow>();
        window->onFetched(newsBody({{"a", "Oil slips"}}));
        window->onFetched(newsBody({{"d", "NVDA's guidance beats"}, {"a", "Oil slips"}}));
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts[0].second, QString::fromUtf8(toast));
    }
}

TEST_F(NewsAlerterWindowTest, UnreadableAnswersAndElementsArePassedOver)
{
    struct Case {
        const char* name;
        QByteArray body;
    };
    const std::vector<Case> cases{
        {"not json", "<html>"},
        {"an array", "[1,2]"},
        {"no headlines", "{\"items\":[]}"},
        {"ids missing or numeric", "{\"headlines\":[{\"title\":\"x\"},{\"id\":5,\"title\":\"y\"}]}"},
        {"empty title", "{\"headlines\":[{\"id\":\"z\",\"title\":\"   \"}]}"},
    };
    // The bodies go to the same window one after another, so the placeholder has to survive the
    // whole series. Priming is checked once at the end, because the first two bodies are not
    // objects while the later ones are.
    for (const Case& c : cases) {
        window->onFetched(c.body);
        EXPECT_TRUE(window->isPlaceholderShown()) << c.name;
        EXPECT_EQ(window->headlines(), 0) << c.name;
    }
    EXPECT_TRUE(window->isPrimed()) << "an object answer primes even with nothing new";
}

TEST_F(NewsAlerterWindowTest, KeywordEditsDropBlanksAndDuplicatesAndPersist)
{
    EXPECT_EQ(keywords(), NewsAlerterWindow::defaultKeywords());
    // Settings are written behind the caller, so storage is read after this wait. Without it the
    // check below could pass merely because a write had not landed yet. The defaults are shown
    // without being saved.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(NewsAlerterWindow::kKeywordsKey)));

    // The text is trimmed and compared without case, so this equals FOMC and adds nothing, yet the
    // field is still cleared.
    addKeyword(QStringLiteral("  fomc "));
    EXPECT_TRUE(window->keywordLineEdit()->text().isEmpty());
    EXPECT_EQ(keywords().size(), 4) << "case-insensitive duplicate";
    addKeyword(QStringLiteral("   "));
    EXPECT_EQ(window->keywordLineEdit()->text(), QStringLiteral("   ")) << "a blank keeps the field";
    addKeyword(QStringLiteral(" CPI "));
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(NewsAlerterWindow::kKeywordsKey)).toStringList(),
              (QStringList{"FOMC", "rate cut", "NVDA", "earnings", "CPI"}));

    // Row 0 is selected and removed until the five keywords are gone, which saves an empty list.
    while (window->keywordListWidget()->count() > 0) {
        window->keywordListWidget()->setCurrentRow(0);
        window->onRemoveKeyword();
    }
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QLatin1String(NewsAlerterWindow::kKeywordsKey)).toStringList().isEmpty());
    NewsAlerterWindow next;
    EXPECT_EQ(next.keywordListWidget()->count(), 4) << "an empty list shows the defaults again";
}

TEST_F(NewsAlerterWindowTest, TheTableKeepsFiftyRowsAndTheSeenSetEmptiesPastFourThousand)
{
    std::vector<std::pair<QString, QString>> many;
    // Ids 0 to 50 make 51 headlines, one more than the table holds, so the last of the array is
    // cut. Its id still counts as seen.
    for (int i = 0; i < 51; ++i)
        many.emplace_back(QString::number(i), QStringLiteral("Headline %1").arg(i));
    window->onFetched(newsBody(many));
    ASSERT_EQ(table()->rowCount(), NewsAlerterWindow::kMaxRows);
    EXPECT_EQ(cellText(0, 1), QStringLiteral("Headline 0"));
    EXPECT_EQ(cellText(49, 1), QStringLiteral("Headline 49")) << "the oldest (50) pushed out";

    std::vector<std::pair<QString, QString>> flood;
    // The first batch left 51 ids in the seen set, and this adds kMaxSeenIds - 50 more. The total
    // is kMaxSeenIds + 1, one past the limit, which empties the set.
    for (int i = 51; i <= NewsAlerterWindow::kMaxSeenIds; ++i)
        flood.emplace_back(QString::number(i), QStringLiteral("Filler %1").arg(i));
    window->onFetched(newsBody(flood));
    const int before = window->headlines();
    // Id 7 came with the first batch, so it can count as new only if the set was emptied.
    // headlines() rises although the table is already full, so it is a running count and not the
    // number of rows. The title matches "earnings", and its toast shows that emptying the set does
    // not undo the priming.
    window->onFetched(newsBody({{"7", "Earnings season opens"}}));
    EXPECT_EQ(window->headlines(), before + 1) << "a known id is new again once the set was emptied";
    EXPECT_EQ(toasts.size(), 1);
}

class NewsAlerterFeedTest : public NewsAlerterWindowTest, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        NewsAlerterWindowTest::SetUp();
        ASSERT_TRUE(startStandin());
        signInWithStandinToken();
    }
    void TearDown() override
    {
        // The window goes before signing out, so no panel is left to react to the change. The
        // reset in the base tear-down then finds an empty pointer and does nothing.
        window.reset();
        signOut();
        NewsAlerterWindowTest::TearDown();
    }
    qsizetype newsRequests() { return requestCount(QLatin1String(NewsAlerterWindow::kNewsPath)); }

};

TEST_F(NewsAlerterFeedTest, ShowingFetchesTheStandInsHeadlinesAndHiddenMakesNoRequest)
{
    QTest::qWait(50);
    EXPECT_EQ(newsRequests(), 0) << "nothing before the first show";
    QSignalSpy fetched(window->newsFetcher(), &PanelDataFetcher::fetched);
    window->show();
    ASSERT_TRUE(fetched.wait(10000));
    EXPECT_FALSE(window->isPlaceholderShown());
    EXPECT_GT(window->headlines(), 0);
    EXPECT_TRUE(window->feedStatusLabel()->text().isEmpty());
}

TEST_F(NewsAlerterFeedTest, AFailedFetchMarksTheHeaderOfflineThenStale)
{
    backend->setFault(QLatin1String(NewsAlerterWindow::kNewsPath), {standin::Fault::Kind::Empty});
    QSignalSpy failed(window->newsFetcher(), &PanelDataFetcher::failed);
    window->show();
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(window->feedStatusLabel()->text(), QStringLiteral("OFFLINE")) << "never answered";

    backend->clearFault(QLatin1String(NewsAlerterWindow::kNewsPath));
    QSignalSpy fetched(window->newsFetcher(), &PanelDataFetcher::fetched);
    // Hiding and showing again makes the panel fetch anew, which spares the test from waiting for
    // its timer.
    window->hide();
    window->show();
    ASSERT_TRUE(fetched.wait(10000));
    EXPECT_TRUE(window->feedStatusLabel()->text().isEmpty()) << "an answer clears the mark";

    // The same fault as at the start now yields STALE instead of OFFLINE, because headlines have
    // been listed in the meantime.
    backend->setFault(QLatin1String(NewsAlerterWindow::kNewsPath), {standin::Fault::Kind::Empty});
    window->hide();
    window->show();
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(window->feedStatusLabel()->text(), QStringLiteral("STALE"));
    EXPECT_FALSE(window->isPlaceholderShown()) << "the rows stay";
}

// Through the frame against the stand-in: what the panel then reports on the widget, which
// is what the census reads, and the word its header shows.
TEST_F(NewsAlerterFeedTest, TheFrameReportsLiveNoDataOfflineAndStaleAndTheHeaderAgrees)
{
    const auto answer = [](const std::vector<std::pair<QString, QString>>& headlines) {
        return standin::HttpReply::json(200, QJsonDocument::fromJson(newsBody(headlines)).object());
    };
    const standin::HttpReply failure = standin::HttpReply::error(404, QStringLiteral("gone"));
    standin::HttpReply notJson;
    notJson.body = "<html>";
    struct Case {
        const char* name;
        std::vector<standin::HttpReply> replies;
        PanelDataState state;
        QString frameWord;
        QString header;
    };
    // Replies are used in order, one per fetch. After a failure the state depends on whether the
    // table has rows: Stale with them, Offline without. Likewise an empty answer is Live while
    // earlier rows remain, as in the last case, and Empty when there were none. The header stays
    // blank for Live and Empty.
    const std::vector<Case> cases{
        {"headlines", {answer({{"a", "Oil slips"}})}, PanelDataState::Live, "LIVE", ""},
        {"no headline", {answer({})}, PanelDataState::Empty, "NO DATA", ""},
        {"a failure before any answer", {failure}, PanelDataState::Offline, "OFFLINE", "OFFLINE"},
        {"not json", {notJson}, PanelDataState::Offline, "OFFLINE", "OFFLINE"},
        {"a failure after headlines", {answer({{"a", "Oil slips"}}), failure}, PanelDataState::Stale, "STALE", "STALE"},
        // Nothing in the table to be stale: the header says what the census says.
        {"a failure after an answer with no headline", {answer({}), failure}, PanelDataState::Offline, "OFFLINE",
         "OFFLINE"},
        {"an answer after a failure", {answer({{"a", "Oil slips"}}), failure, answer({})}, PanelDataState::Live, "LIVE",
         ""},
    };
    const QString path = QLatin1String(NewsAlerterWindow::kNewsPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend->clearQueuedReplies();
        // The replies have to be queued before show(), which sends the first request at once.
        for (const standin::HttpReply& reply : c.replies)
            backend->queueReply(path, reply);
        window = std::make_unique<NewsAlerterWindow>();
        QSignalSpy fetched(window->newsFetcher(), &PanelDataFetcher::fetched);
        QSignalSpy failed(window->newsFetcher(), &PanelDataFetcher::failed);
        EXPECT_EQ(window->dataState(), PanelDataState::Loading);
        window->show();
        // show() triggers the first fetch and refresh() the later ones. Waiting until i + 1
        // fetches have ended, by either signal, keeps a refresh from overlapping the previous
        // request and the replies in step with the loop.
        for (size_t i = 0; i < c.replies.size(); ++i) {
            if (i > 0)
                window->refresh();
            ASSERT_TRUE(QTest::qWaitFor([&] { return size_t(fetched.size() + failed.size()) == i + 1; }, 10000));
        }
        EXPECT_EQ(window->dataState(), c.state);
        EXPECT_EQ(window->frame().status, c.frameWord);
        EXPECT_EQ(window->feedStatusLabel()->text(), c.header);
        // The state reported on the widget may follow the panel's own state a little later, so it
        // is polled instead of read once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reportedPanelDataState(window.get()) == c.state; }, 5000))
            << panelDataStateName(reportedPanelDataState(window.get()));
    }
}

} // namespace
} // namespace veltrane
