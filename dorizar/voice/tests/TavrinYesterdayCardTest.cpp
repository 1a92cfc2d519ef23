// The persona's card of yesterday against the backend stand-in over a real socket: the
// receipt it shows and paints, its line's audio cached under the receipt's day, and the
// receipt texts it refuses to turn into a file name or another host.
#include "voice/TavrinYesterdayCard.h"

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "VoiceTestApp.h"

#include "services/SettingsBehind.h"
#include "ui/Translate.h"
#include "StandinOnLoopback.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

class TavrinYesterdayCardTest : public testing_support::IsolatedHomeFixture, protected testing_support::StandinOnLoopback {
protected:
    TavrinYesterdayCardTest() { testing_support::voiceTestApp(); }

    // The cache folder is emptied before and after each test, because a file left from an earlier
    // one could pass for a fresh download. A failed assertion here makes the test body be skipped,
    // while TearDown() still runs.
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        QDir(cacheDir()).removeRecursively();
        ASSERT_TRUE(startStandin());
        // Not on the first receipt of this store unless a test wants it.
        testing_support::TestSettings().setValue(QLatin1String(TavrinYesterdayCard::kAutoplayedKey), true);
    }
    void TearDown() override
    {
        // The delay is a static shared by the cards, and one test sets it to 0. Without putting it
        // back, cards in later tests could start playing by themselves at once.
        TavrinYesterdayCard::autoplayDelayMs = 12000;
        QDir(cacheDir()).removeRecursively();
        IsolatedHomeFixture::TearDown();
    }

    static QString cacheDir()
    {
        // The folder constant is joined on without a separator, and file names are later added
        // with a leading slash.
        return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
               QLatin1String(TavrinYesterdayCard::kCacheFolder);
    }
    // Polls up to 300 times for 10 ms, about 3 seconds in all. qWait() runs the event loop, which
    // lets the network replies arrive. A timeout is not reported, so the caller has to check the
    // condition again afterwards.
    static void waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i)
            QTest::qWait(10);
    }
    // The reply must be queued before the card exists, because the card starts its fetch by itself
    // when it is built.
    std::unique_ptr<TavrinYesterdayCard> cardWith(const QJsonObject& receipt)
    {
        backend->queueReply(QLatin1String(TavrinYesterdayCard::kTodayPath),
                           standin::HttpReply::json(200, QJsonObject{{QStringLiteral("receipt"), receipt}}));
        return settled();
    }
    static std::unique_ptr<TavrinYesterdayCard> settled()
    {
        auto card = std::make_unique<TavrinYesterdayCard>();
        waitFor([&] { return !card->isFetching(); });
        return card;
    }
    // Clicks the middle of the rectangle the card itself reports, and returns without waiting for
    // the audio.
    static void clickPlay(TavrinYesterdayCard& card)
    {
        QTest::mouseClick(&card, Qt::LeftButton, {}, card.playButtonRect().center());
    }

};

// The default line and the English one differ in wording, so a test can tell which of them was
// chosen. There is no other language in it.
QJsonObject receiptOf(const QString& date, const QString& audio, const QString& chart = QString())
{
    return {{"date", date}, {"symbol", "ES"}, {"wall", "put"}, {"price", 5310.5}, {"time_et", "10:42"},
            {"held", false}, {"line", "It broke."}, {"lines", QJsonObject{{"en", "It gave way."}}},
            {"audio", audio}, {"chart", chart}};
}

TEST_F(TavrinYesterdayCardTest, TheStandInReceiptIsShownWithItsChartAndPainted)
{
    auto card = settled();
    ASSERT_TRUE(card->hasShownReceipt());
    EXPECT_EQ(card->shownReceipt().symbol, QStringLiteral("ES"));
    EXPECT_TRUE(card->shownReceipt().audioUrl.startsWith(backend->httpUrl().toString()));
    waitFor([&] { return card->chartLoaded(); });
    ASSERT_TRUE(card->chartLoaded());

    card->resize(900, 240);
    const QImage shot = card->grab().toImage();
    const QRect button = card->playButtonRect();
    // Taken 3 px in from the left edge rather than at the centre, where the button's own symbol
    // could cover its colour.
    EXPECT_EQ(shot.pixelColor(button.left() + 3, button.center().y()), QColor(0xff, 0x6b, 0x35)) << "the play button";
    const QColor background(0x0a, 0x0a, 0x0c);
    // Counts pixels that differ from the background, which proves that something was drawn there
    // but not which words.
    int lit = 0;
    for (int y = 40; y < 120; ++y) {
        for (int x = 14; x < 500; ++x)
            lit += shot.pixelColor(x, y) != background;
    }
    EXPECT_GT(lit, 200) << "her line is written";
    // Follows the column at x = 900 - 14 - 150 = 736, the middle of a 300 px chart with a 14 px
    // margin. More than half of the 80 sampled pixels must differ from the background.
    int chart = 0;
    for (int y = 20; y < 100; ++y)
        chart += shot.pixelColor(900 - 14 - 150, y) != background;
    EXPECT_GT(chart, 40) << "the chart stands at the right, 300 px wide";

    // At this width a chart would cover x from 186 to 486, so the pixel at 470 would be part of
    // it.
    card->resize(500, 240);
    const QImage narrow = card->grab().toImage();
    EXPECT_EQ(narrow.pixelColor(500 - 30, 60), background) << "520 px or narrower: no chart";
}

// A language missing from the receipt's lines falls back to the plain line, while a missing date
// rejects the whole receipt.
TEST_F(TavrinYesterdayCardTest, ALineIsInTheLanguageOrTheDefaultAndNeedsADate)
{
    testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QStringLiteral("ja"));
    // The language in use is kept between calls, so it has to be reset after each change of the
    // setting, or the next card would still use the old one.
    detail::resetTranslationStateForTesting();
    auto card = cardWith(receiptOf(QStringLiteral("2026-12-24"), QString()));
    ASSERT_TRUE(card->hasShownReceipt());
    EXPECT_EQ(card->shownReceipt().line, QStringLiteral("It broke.")) << "no Japanese line: the default";
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
    auto english = cardWith(receiptOf(QStringLiteral("2026-12-24"), QString()));
    EXPECT_EQ(english->shownReceipt().line, QStringLiteral("It gave way."));
    EXPECT_FALSE(cardWith(receiptOf(QString(), QString()))->hasShownReceipt());
}

// The audio and chart are backend paths: text that would name another host is dropped.
TEST_F(TavrinYesterdayCardTest, MediaAddressesArePathsOnTheBackendOnly)
{
    const QString base = backend->httpUrl().toString();
    // Joined straight onto a base of host and port, the first form would turn the base into user
    // information and make evil.invalid the host. The third is a network-path reference, which
    // replaces the host when it is resolved. The receipt is still shown in each case; its media
    // address is either empty or stays on the backend.
    for (const char* path : {"@evil.invalid/line.mp3", "evil.invalid/line.mp3", "//evil.invalid/line.mp3"}) {
        auto card = cardWith(receiptOf(QStringLiteral("2026-12-24"), QLatin1String(path), QLatin1String(path)));
        ASSERT_TRUE(card->hasShownReceipt()) << path;
        EXPECT_TRUE(card->shownReceipt().audioUrl.isEmpty() || QUrl(card->shownReceipt().audioUrl).host() ==
                                                                     QUrl(base).host()) << path;
        EXPECT_TRUE(card->shownReceipt().chartUrl.isEmpty() ||
                    QUrl(card->shownReceipt().chartUrl).host() == QUrl(base).host()) << path;
        EXPECT_NE(QUrl(card->shownReceipt().audioUrl).host(), QStringLiteral("evil.invalid")) << path;
    }
}

// The date becomes the file name, so it has to be four, two and two digits with dashes. "2026-1-4"
// is refused for its missing zeros as firmly as text with path parts in it. Such a receipt is
// still shown, but nothing is stored for it.
TEST_F(TavrinYesterdayCardTest, TheLineIsCachedUnderItsDayAndOnlyAStrictDayNamesAFile)
{
    auto card = cardWith(receiptOf(QStringLiteral("2026-12-24"), QStringLiteral("/live/tavrin/yesterday.mp3")));
    clickPlay(*card);
    waitFor([&] { return !card->cachedMp3().isEmpty(); });
    EXPECT_EQ(card->cachedMp3(), cacheDir() + QStringLiteral("/2026-12-24.mp3"));
    EXPECT_GT(QFileInfo(card->cachedMp3()).size(), 44);

    for (const char* date : {"../../evil", "2026-12-24/../../x", "24.12.2026", "2026-1-4"}) {
        auto bad = cardWith(receiptOf(QLatin1String(date), QStringLiteral("/live/tavrin/yesterday.mp3")));
        ASSERT_TRUE(bad->hasShownReceipt()) << date;
        clickPlay(*bad);
        // Nothing signals that a file will not come, so this gives the click a fixed time to do
        // its work before the check.
        QTest::qWait(50);
        EXPECT_TRUE(bad->cachedMp3().isEmpty()) << date;
    }
    // Looks at the folder as a whole, which would also reveal a file stored under an altered name.
    EXPECT_EQ(QDir(cacheDir()).entryList(QDir::Files), QStringList{QStringLiteral("2026-12-24.mp3")});
    EXPECT_FALSE(QFileInfo::exists(QDir(cacheDir()).absoluteFilePath(QStringLiteral("../../evil.mp3"))));
}

TEST_F(TavrinYesterdayCardTest, AnAudioBodyOverSixteenMebibytesIsNotKept)
{
    standin::HttpReply huge;
    huge.headers.emplaceBack("Content-Type", "audio/mpeg");
    // Exceeds the limit by 1024 bytes, so the size is the reason for the refusal.
    huge.body = QByteArray(TavrinYesterdayCard::kMaxMediaBytes + 1024, 'x');
    backend->queueReply(QStringLiteral("/live/tavrin/huge.mp3"), huge);
    auto card = cardWith(receiptOf(QStringLiteral("2026-12-23"), QStringLiteral("/live/tavrin/huge.mp3")));
    clickPlay(*card);
    // The log line is the sign that the download has ended. Testing for an empty cachedMp3() at
    // once would pass before anything had arrived.
    waitFor([&] { return logged("tavrin-yesterday: audio not fetched ("); });
    EXPECT_TRUE(logged("tavrin-yesterday: audio not fetched ("));
    EXPECT_TRUE(card->cachedMp3().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(cacheDir() + QStringLiteral("/2026-12-23.mp3")));
}

// SetUp() marks the store as already played, so the mark is removed first. Both replies are queued
// by hand because the cards are shown before the wait, which cardWith() doesn't do.
TEST_F(TavrinYesterdayCardTest, TheFirstReceiptOfAStorePlaysByItselfOnce)
{
    testing_support::TestSettings().remove(QLatin1String(TavrinYesterdayCard::kAutoplayedKey));
    TavrinYesterdayCard::autoplayDelayMs = 0;
    const QJsonObject receipt = receiptOf(QStringLiteral("2026-12-22"), QStringLiteral("/live/tavrin/yesterday.mp3"));
    backend->queueReply(QLatin1String(TavrinYesterdayCard::kTodayPath),
                       standin::HttpReply::json(200, QJsonObject{{QStringLiteral("receipt"), receipt}}));
    auto first = std::make_unique<TavrinYesterdayCard>();
    first->show();
    waitFor([&] { return !first->cachedMp3().isEmpty(); });
    EXPECT_FALSE(first->cachedMp3().isEmpty()) << "played by itself";
    // The mark is written behind the caller's back, so reading it without this wait could still
    // find the old state.
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QLatin1String(TavrinYesterdayCard::kAutoplayedKey)).toBool());

    // With the old file gone, a path in the second card could only come from a new playback.
    QDir(cacheDir()).removeRecursively();
    backend->queueReply(QLatin1String(TavrinYesterdayCard::kTodayPath),
                       standin::HttpReply::json(200, QJsonObject{{QStringLiteral("receipt"), receipt}}));
    auto second = std::make_unique<TavrinYesterdayCard>();
    second->show();
    waitFor([&] { return !second->isFetching(); });
    // The fetch is finished here, but an automatic start would follow it through the event loop,
    // so it gets another 100 ms to show itself.
    QTest::qWait(100);
    EXPECT_TRUE(second->cachedMp3().isEmpty()) << "once per settings store";
}

TEST_F(TavrinYesterdayCardTest, AnUnreachableBackendShowsNoReceipt)
{
    // Must come before the card is built, since building it starts the fetch. The card without a
    // receipt still has to paint its background.
    pointTerminalAt(QStringLiteral("http://127.0.0.1:9"));
    auto card = settled();
    EXPECT_FALSE(card->hasShownReceipt());
    EXPECT_TRUE(logged("tavrin-yesterday: receipt not fetched ("));
    card->resize(420, 210);
    const QImage shot = card->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0x0a, 0x0a, 0x0c));
}

} // namespace
} // namespace veltrane
