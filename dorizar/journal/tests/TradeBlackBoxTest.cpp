/*
 * Checks how a trade's captured context becomes rich text, which capture file is picked as its
 * picture, and how the journal window shows the two together. The text and file checks call their
 * functions directly from tables of cases. The window checks store a trade, refresh the blotter,
 * select the trade and read the card's widgets once blackBoxPendingKey is empty. That key marks a
 * decode still under way, so widgets read before it clears may not show the picture yet.
 */
#include "journal/TradeBlackBox.h"

#include "journal/JournalBlotterModel.h"
#include "journal/JournalWindow.h"
#include "journal/TradeStore.h"

#include "JournalViewsTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>

#include <memory>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

// Expected whenever the context gives no line of its own, whether it is empty, malformed or holds
// only keys with nothing usable in them.
const char* const kMutedCaptured = "<span style='color:#70777f'>context captured</span>";

TEST(BlackBoxContextTest, TheContextLinesComeInTheirOrderWithTheTradesTextsEscaped)
{
    struct Case {
        const char* name;
        const char* json;
        const char* html;
    };
    // Unusable values drop out singly: of the four vitals, the empty string and the number 7
    // vanish and the two texts stay. Levels are counted whatever their type, so 1, an object, "x"
    // and null make 4. A laggard without a leader gives no line, and wall prices are rounded to
    // two decimals, 4987.126 to 4987.13. The placeholder row guards against filling the line
    // through chained QString::arg calls, which could replace a %2 that arrived inside a value.
    const Case cases[] = {
        {"empty object", "{}", kMutedCaptured},
        {"not JSON", "vitals: none", kMutedCaptured},
        {"an array, not an object", "[{\"entry\":{\"vitals\":[\"x\"]}}]", kMutedCaptured},
        {"vitals escaped, captions bold", R"({"entry":{"vitals":["VIX <20 & falling","",7,"breadth +"]}})",
         "<b>At entry</b> VIX &lt;20 &amp; falling<br><b>At entry</b> breadth +"},
        {"gex walls", R"({"gex":{"walls":[{"label":"Call wall","price":5050},{"label":"<Put>","price":4987.126}]}})",
         "<b>GEX</b> Call wall 5050.00 · &lt;Put&gt; 4987.13"},
        {"gex without walls", R"({"gex":{"flip":5000}})", kMutedCaptured},
        {"gex with empty walls", R"({"gex":{"walls":[]}})", kMutedCaptured},
        {"leader only", R"({"mag7":{"leader":"NVDA","laggard":""}})", "<b>MAG-7</b> leader NVDA"},
        {"laggard without leader", R"({"mag7":{"laggard":"TSLA"}})", kMutedCaptured},
        {"levels count only", R"({"levels":[1,{"a":2},"x",null]})", "<b>Levels</b> 4 drawn"},
        {"chart muted", R"({"chart":{"symbol":"ES&NQ","timeframe":"1m"}})",
         "<span style='color:#70777f'>chart ES&amp;NQ · 1m</span>"},
        {"every line, keys out of order",
         R"({"chart":{"symbol":"ES","timeframe":"5m"},"levels":[1,2],"eurex":{"leader":"DAX","laggard":"SMI"},)"
         R"("mag7":{"leader":"AAPL","laggard":"MSFT"},"gex":{"walls":[{"label":"Zero","price":1}]},)"
         R"("entry":{"vitals":["v1"]}})",
         "<b>At entry</b> v1<br><b>GEX</b> Zero 1.00<br><b>MAG-7</b> leader AAPL · laggard MSFT<br><b>EUREX</b> "
         "leader DAX · laggard SMI<br><b>Levels</b> 2 drawn<br><span style='color:#70777f'>chart ES · 5m</span>"},
        {"a leader holding a placeholder", R"({"eurex":{"leader":"%1 <b>","laggard":"%2"}})",
         "<b>EUREX</b> leader %1 &lt;b&gt; · laggard %2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blackBoxContextHtml(QString::fromUtf8(c.json)).toStdString(), std::string(c.html)) << c.name;
}

class BlackBoxCaptureTest : public testing_support::JournalViewsTest {
protected:
    // Writes a 40 by 20 picture of one colour and returns its path. PNG loses nothing, so a test
    // can compare a decoded pixel with the fill colour exactly.
    QString png(const QString& name, const QColor& colour)
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(BlackBoxCaptureTest, OnlyRegularReadableImagesWithinTheSizeCapAreShown)
{
    ASSERT_TRUE(dir.isValid());
    const QString red = png(QStringLiteral("red.png"), Qt::red);
    const QString blue = png(QStringLiteral("blue.png"), Qt::blue);
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    // A plain open of a FIFO for reading waits for a writer, and none ever comes here, so a reader
    // that opened it like a file would hang the test.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QFile source(red);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        // The content begins as a real PNG, so only the length, one byte over the cap, can rule
        // this file out.
        file.write(source.readAll());
        // Sparse: past the cap without writing 32 MiB.
        ASSERT_TRUE(file.resize(kBlackBoxCaptureMaxBytes + 1));
    }
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The name ends in .png but the bytes do not, so the content has to decide.
        file.write("not an image");
    }

    struct Case {
        const char* name;
        QStringList paths;
        QColor colour; // invalid: no image
    };
    // Where a bad path comes first, blue behind it proves that the reader moves on to the next
    // path. In the deleted-file row red follows blue, so getting blue also proves that it stops at
    // the first usable one. The row without a picture includes a folder and an empty path.
    const Case cases[] = {
        {"first readable", {red, blue}, Qt::red},
        {"a deleted file is skipped", {dir.filePath(QStringLiteral("gone.png")), blue, red}, Qt::blue},
        {"a FIFO never blocks", {fifo, blue}, Qt::blue},
        {"over the size cap", {huge, blue}, Qt::blue},
        {"not an image", {text, dir.path(), QString()}, QColor()},
        {"nothing", {}, QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = readFirstBlackBoxCapture(c.paths);
        EXPECT_EQ(image.isNull(), !c.colour.isValid());
        if (!image.isNull()) {
            EXPECT_EQ(image.pixelColor(5, 5), c.colour);
        }
    }
}

TEST_F(BlackBoxCaptureTest, TheCardShowsTheCaptureAndTheContextOrHides)
{
    ASSERT_TRUE(dir.isValid());
    const QString red = png(QStringLiteral("red.png"), Qt::red);
    struct Case {
        const char* name;
        QStringList screenshots;
        QString context;
        bool card;
        bool image;
        const char* text;
    };
    // A recorded capture path or a non-empty context string is enough for the card: "{}" shows it,
    // an empty string does not. A capture that cannot be read leaves the card up with its text
    // alone.
    const Case cases[] = {
        {"nothing captured", {}, QString(), false, false, ""},
        {"empty context object", {}, QStringLiteral("{}"), true, false, kMutedCaptured},
        {"one capture, no context", {red}, QString(), true, true, kMutedCaptured},
        {"unreadable capture, vitals", {dir.filePath(QStringLiteral("gone.png"))},
         QStringLiteral(R"({"entry":{"vitals":["tape thin"]}})"), true, false, "<b>At entry</b> tape thin"},
    };
    JournalWindow window;
    window.resize(1280, 800);
    // Qt reports a child of a hidden window as not visible, so without this the visibility checks
    // below would fail for widgets that are meant to show.
    window.show();
    window.selectAllRange();
    int64_t id = 9100;
    // One window serves all rows, so a selection must also clear what the row before left: the
    // last row has to hide the red picture of the third.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalTrade trade = closedTradeFixture(++id, 5.0);
        trade.screenshots = c.screenshots;
        trade.contextJson = c.context;
        store->storeTrade(trade);
        window.blotterModel->refresh();
        ASSERT_TRUE(window.selectTradeForTest(trade.id));
        // The picture arrives after the selection returns; an empty key means that the decode for
        // this trade is settled, or that none was needed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.blackBoxPendingKey.isEmpty(); }, 10000));
        EXPECT_EQ(window.blackBoxCard->isVisible(), c.card);
        EXPECT_EQ(window.blackBoxImage->isVisible(), c.image);
        EXPECT_EQ(window.blackBoxText->text().toStdString(), std::string(c.text));
        if (c.image) {
            const QPixmap shown = window.blackBoxImage->pixmap();
            ASSERT_FALSE(shown.isNull());
            EXPECT_LE(shown.height(), 148);
            // The source is one flat colour, so scaling it down leaves the middle pixel pure red.
            EXPECT_EQ(shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
        }
    }
}

TEST_F(BlackBoxCaptureTest, TheCaptureIsDecodedOffTheGuiThreadShownForTheSelectedTradeAndKept)
{
    ASSERT_TRUE(dir.isValid());
    JournalWindow window;
    window.resize(1280, 800);
    window.show();
    window.selectAllRange();
    // Stores a closed trade with a single capture and returns its id; the blotter is refreshed
    // once after both trades are in.
    const auto stored = [this](int64_t id, const QString& capture) {
        JournalTrade trade = closedTradeFixture(id, 5.0);
        trade.screenshots = {capture};
        store->storeTrade(trade);
        return trade.id;
    };
    const int64_t redTrade = stored(9201, png(QStringLiteral("red.png"), Qt::red));
    const int64_t blueTrade = stored(9202, png(QStringLiteral("blue.png"), Qt::blue));
    window.blotterModel->refresh();
    const auto shownColour = [&] {
        const QImage shown = window.blackBoxImage->pixmap().toImage();
        return shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };

    ASSERT_TRUE(window.selectTradeForTest(redTrade));
    // Read straight after the selection, before the test waits for anything, so the decode has to
    // be still pending here.
    EXPECT_FALSE(window.blackBoxImage->isVisible()) << "decoded on a worker, not inside the selection";
    EXPECT_FALSE(window.blackBoxPendingKey.isEmpty());
    // A second selection before the first capture arrives: only its own is shown.
    ASSERT_TRUE(window.selectTradeForTest(blueTrade));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.blackBoxPendingKey.isEmpty(); }, 10000));
    ASSERT_TRUE(window.blackBoxImage->isVisible());
    // The red decode may finish after the blue one. Draining the pool and then the event queue
    // lets a late red result arrive before the colour is read, so a stale overwrite would be
    // caught.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownColour(), QColor(Qt::blue));

    // Seen before at the card's width: shown at once from the scaled copy.
    for (const int64_t id : {redTrade, blueTrade}) {
        ASSERT_TRUE(window.selectTradeForTest(id));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.blackBoxPendingKey.isEmpty(); }, 10000));
    }
    // Both trades have been shown by now, so this selection is checked without a wait: the pending
    // key must be empty as soon as it returns.
    ASSERT_TRUE(window.selectTradeForTest(redTrade));
    EXPECT_TRUE(window.blackBoxPendingKey.isEmpty()) << "kept scaled, not decoded again";
    ASSERT_TRUE(window.blackBoxImage->isVisible());
    EXPECT_EQ(shownColour(), QColor(Qt::red));
}

} // namespace
} // namespace veltrane
