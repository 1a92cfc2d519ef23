/*
 * Checks the capture gallery: which trades and files become tiles, how thumbnails are decoded and
 * kept, how scrolling, chips and clicks behave, and how a new capture is attached. Painting drives
 * most of it, since a paint rebuilds the tiles and chips and hands missing thumbnails to a worker
 * pool. The tests therefore change the store or a filter field, paint, and only then read the
 * gallery's lists. Work that ends on another thread is awaited by polling with a time limit. The
 * attach tests replace the dialogs with callbacks and put real fills through the store.
 */
#include "journal/TradeGalleryWindow.h"

#include "journal/CaptureLightbox.h"
#include "journal/TradeBlackBox.h"
#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"

#include "GuiThreadStatements.h"
#include "JournalViewsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QScopeGuard>
#include <QUuid>
#include <QWheelEvent>

#include <array>

#include <memory>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

// A capture file of one colour in the black-box folder (or wherever `folder` says).
QString writeCapture(const QString& name, const QColor& colour, QSize size = QSize(400, 100),
                     QString folder = QString())
{
    // An empty folder means the black-box folder, the place the gallery accepts captures from.
    // Tests pass another folder to make a file that must be refused, or one that is still to be
    // attached.
    if (folder.isEmpty())
        folder = TradeStore::blackboxDir();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

QList<int64_t> tileTradeIds(const TradeGalleryWindow& gallery)
{
    // Several captures of one trade collapse into one id, and the order of first appearance is
    // kept, so a comparison also checks the sorting.
    QList<int64_t> ids;
    for (const GalleryTile& tile : gallery.tiles) {
        if (!ids.contains(tile.tradeId))
            ids.append(tile.tradeId);
    }
    return ids;
}

// Shared set-up for the gallery tests. The window is never shown: it is rendered into an image and
// sent events directly.
class TradeGalleryWindowTest : public testing_support::JournalViewsTest {
protected:
    void SetUp() override
    {
        JournalViewsTest::SetUp();
        gallery = std::make_unique<TradeGalleryWindow>();
        // The width of 612 gives three columns, which the tile positions and scroll distances in
        // the tests below count on.
        gallery->resize(612, 420);
    }
    void TearDown() override
    {
        // The gallery goes before the base class tears down what it was built on. The label
        // setting lives outside the fixture, so it is put back for the tests that follow.
        gallery.reset();
        setHideTradeModeLabels(false);
        JournalViewsTest::TearDown();
    }

    // A closed trade in the book with these captures.
    JournalTrade& addTrade(int64_t id, double net, const QStringList& captures, int64_t closeMs = 0)
    {
        // The store is handed this local trade, while the caller gets a reference to the copy in
        // trades. Changing that copy does nothing to the store until storeTrade is called again,
        // and the next addTrade may move the list and leave the reference dangling.
        JournalTrade trade = closedTradeFixture(id, net, closeMs);
        trade.screenshots = captures;
        store->storeTrade(trade);
        trades.append(trade);
        return trades.last();
    }
    // Paints the gallery (which rebuilds it) and returns the picture.
    QImage paint() { return render(*gallery); }
    // Meant to follow a paint, because it is the paint that queues the decodes; without one there
    // may be nothing to wait for.
    void waitForThumbnails()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !gallery->decodingThumbnails(); }, 10000));
    }
    void press(const QPoint& point)
    {
        QTest::mouseClick(gallery.get(), Qt::LeftButton, {}, point);
    }
    // Returns a pointer into the gallery's own chip list, or null if no chip matches. A rebuild
    // may replace that list, so the chip has to be looked up again after each paint.
    const GalleryChip* chip(GalleryChipKind kind, const QString& text) const
    {
        for (const GalleryChip& c : gallery->chips) {
            if (c.kind == kind && c.text == text)
                return &c;
        }
        return nullptr;
    }
    void wheel(int delta)
    {
        // The event goes straight to the gallery, with only the angle delta filled in. A negative
        // delta scrolls down.
        const QPointF at(100, 200);
        QWheelEvent event(at, gallery->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(gallery.get(), &event);
    }

    std::unique_ptr<TradeGalleryWindow> gallery;
    QList<JournalTrade> trades;
};

TEST(GalleryFormatTest, SideQuantityAndRMultipleTexts)
{
    struct Case {
        int direction;
        double quantity;
        const char* text;
    };
    // A direction of 0 counts as long. Quantities carry at most four significant digits, so
    // 1.23456 becomes 1.235 and 12500 switches to exponent form.
    for (const Case& c : {Case{1, 2, "LONG 2"}, Case{-1, 1.5, "SHORT 1.5"}, Case{0, 3, "LONG 3"},
                          Case{-1, 1.23456, "SHORT 1.235"}, Case{1, 12500, "LONG 1.25e+04"}})
        EXPECT_EQ(formatSideQty(c.direction, c.quantity), QString::fromLatin1(c.text)) << c.text;
    struct RCase {
        double r;
        const char* text;
    };
    // The sign comes from the value and not from the rounded text: 0.004 shows as +0.00R, while an
    // exact 0 carries no sign.
    for (const RCase& c : {RCase{1.25, "+1.25R"}, RCase{-0.5, "-0.50R"}, RCase{0.0, "0.00R"}, RCase{0.004, "+0.00R"}})
        EXPECT_EQ(formatRMultiple(c.r), QString::fromLatin1(c.text)) << c.text;
}

TEST_F(TradeGalleryWindowTest, TheGridHasThreeColumnsAtTheMinimumWidthAndFiveAt1018)
{
    EXPECT_EQ(gallery->columns(), 3);
    gallery->resize(1018, 420);
    EXPECT_EQ(gallery->columns(), 5);
    // Tile 4 ends the first row of five: at a pitch of 202 px after a margin of 6 its left edge is
    // at 814.
    EXPECT_EQ(gallery->tileRect(4).left(), 4 * 202 + 6);
}

TEST_F(TradeGalleryWindowTest, MissingAndForeignCapturesGiveNoTileButAreCounted)
{
    const QString first = writeCapture(QStringLiteral("trade_1.png"), Qt::green);
    const QString second = writeCapture(QStringLiteral("trade_1b.png"), Qt::green);
    // A file outside the black-box folder, as a restored journal could name, and a link
    // from inside the folder to it.
    const QString outside = writeCapture(QStringLiteral("id_rsa.png"), Qt::red, QSize(10, 10), temp_.path());
    // The link's own name is inside the folder and only its target is not, so comparing the path
    // text alone would let it through.
    const QString link = TradeStore::blackboxDir() + QStringLiteral("/link.png");
    ASSERT_TRUE(QFile::link(outside, link));
    // A folder inside that leads outside, and a path that climbs out.
    ASSERT_TRUE(QFile::link(temp_.path(), TradeStore::blackboxDir() + QStringLiteral("/sub")));
    const QString throughFolder = TradeStore::blackboxDir() + QStringLiteral("/sub/id_rsa.png");
    const QString climbing = TradeStore::blackboxDir() + QStringLiteral("/../../../../../id_rsa.png");
    // Proves that the path does lead to a real file. Its refusal below is then due to where it
    // leads, not to a file that is missing.
    ASSERT_TRUE(QFileInfo(throughFolder).isFile());
    addTrade(1, 50, {first, TradeStore::blackboxDir() + QStringLiteral("/gone.png"), second, outside, link, throughFolder,
                     climbing});

    paint();
    // Of the seven listed paths two give tiles and the other five are counted as missing.
    ASSERT_EQ(gallery->tiles.size(), 2);
    EXPECT_EQ(gallery->tiles.at(0).path, first);
    EXPECT_EQ(gallery->tiles.at(0).captureIndex, 1);
    // Indexes run over the captures that are shown: the second good file is third in the trade's
    // list but is numbered 2 of 2.
    EXPECT_EQ(gallery->tiles.at(1).captureIndex, 2);
    EXPECT_EQ(gallery->tiles.at(1).captureCount, 2);
    EXPECT_EQ(gallery->missingCount, 5);
    EXPECT_EQ(gallery->tradeCount, 1);
    waitForThumbnails();
    // Checked after the decodes are done, so that a file read by mistake would have reached the
    // cache by now.
    EXPECT_FALSE(gallery->thumbCache.contains(outside));
    EXPECT_FALSE(gallery->thumbCache.contains(link));
}

TEST_F(TradeGalleryWindowTest, TheFiltersPickTheTilesAndTheRangeAloneThePresentChoices)
{
    const QString shot = writeCapture(QStringLiteral("shot.png"), Qt::green);
    // Noon on a pinned day: the wall clock's first minutes after midnight would put the
    // newest trades' opens on the day before.
    const QDateTime noon(QDate(2026, 6, 15), QTime(12, 0));
    gallery->clock = [noon] { return noon; };
    const int64_t now = noon.toMSecsSinceEpoch();
    const int64_t midnight = noon.date().startOfDay().toMSecsSinceEpoch();
    // The edits made through the returned references reach the store only in the loop further
    // down, which stores every trade again. The trades left alone keep the fixture's symbol, ES.
    addTrade(1, 120, {shot}, now - 1000).symbol = QStringLiteral("es");
    addTrade(2, 0, {shot}, now - 2000);
    addTrade(3, -40, {shot}, now - 3000).symbol = QStringLiteral("NQ");
    addTrade(4, 10, {shot}, now - 4000).account = QStringLiteral("sim");
    // Opened yesterday, closed today.
    JournalTrade& overnight = addTrade(5, 30, {shot}, midnight + 1000);
    // Opened an hour before midnight and closed a second after it. It must drop out of the today
    // range and still count within 7D.
    overnight.openMs = midnight - 3600'000;
    store->storeTrade(overnight);
    addTrade(6, 80, {shot}, now - 10 * 86400'000LL);
    for (const JournalTrade& trade : trades)
        store->storeTrade(trade);

    struct Case {
        const char* name;
        int range;
        int result;
        const char* symbol;
        QList<int64_t> ids; // newest close first
    };
    // Trade 4 is in no list because its account is sim. Trade 6 closed ten days back and falls out
    // of 7D, and trade 2 with a net of 0 is neither a win nor a loss.
    const Case cases[] = {
        {"every filter at its start", 3, 0, "", {1, 2, 3, 5, 6}},
        {"wins leave out a net of 0", 3, 1, "", {1, 5, 6}},
        {"losses", 3, 2, "", {3}},
        {"a symbol in either case", 3, 0, "ES", {1, 2, 5, 6}},
        {"7D", 1, 0, "", {1, 2, 3, 5}},
        {"today by open time, not by close", 0, 0, "", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        gallery->rangeIndex = c.range;
        gallery->resultIndex = c.result;
        gallery->symbolFilter = QString::fromLatin1(c.symbol);
        // The fields are set directly and not through a chip, so the rebuild has to be asked for
        // by hand.
        gallery->dirty = true;
        paint();
        EXPECT_EQ(tileTradeIds(*gallery), c.ids) << c.name;
    }
    gallery->rangeIndex = 3;
    gallery->dirty = true;
    paint();
    // Plain string order puts capitals before small letters, so NQ comes ahead of es.
    EXPECT_EQ(gallery->symbolsPresent, (QStringList{QStringLiteral("NQ"), QStringLiteral("es")}))
        << "es and ES are one choice, in the form met first (newest first), in plain string order";
}

TEST_F(TradeGalleryWindowTest, AChipPressSetsItsFilterAndScrollsBackToTheTop)
{
    const QString shot = writeCapture(QStringLiteral("shot.png"), Qt::green);
    // Odd ids win and even ids lose, which leaves six tiles under WINS.
    for (int i = 1; i <= 12; ++i)
        addTrade(i, i % 2 ? 10 : -10, {shot});
    paint();
    // Set directly to some distance from the top, so that the return to 0 after the press can be
    // seen.
    gallery->scrollY = 200;
    const GalleryChip* wins = chip(GalleryChipKind::Result, QStringLiteral("WINS"));
    ASSERT_NE(wins, nullptr);
    press(wins->rect.center());
    EXPECT_EQ(gallery->resultIndex, 1);
    EXPECT_EQ(gallery->scrollY, 0);
    paint();
    EXPECT_EQ(gallery->tiles.size(), 6);
    // Looked up only after the new paint, because the press changed a filter and the chips were
    // rebuilt.
    const GalleryChip* symbolAll = chip(GalleryChipKind::Symbol, QStringLiteral("ALL"));
    ASSERT_NE(symbolAll, nullptr);
    EXPECT_TRUE(symbolAll->active);
    const GalleryChip* es = chip(GalleryChipKind::Symbol, QStringLiteral("ES"));
    ASSERT_NE(es, nullptr);
    press(es->rect.center());
    EXPECT_EQ(gallery->symbolFilter, QStringLiteral("ES"));
}

TEST_F(TradeGalleryWindowTest, TagChipsComeForLiveTagsAndPickTradesCarryingAny)
{
    const QString shot = writeCapture(QStringLiteral("shot.png"), Qt::green);
    // The random part keeps the name from clashing with a tag that already exists, in which case
    // the id might not be a new one.
    const int32_t tagId =
        store->createTag(QStringLiteral("Gallery ") + QUuid::createUuid().toString(QUuid::Id128).left(6), 0, 2, 0);
    ASSERT_GT(tagId, 0);
    // 987654 names no tag. It must still be listed among the ids present in the range but must not
    // get a chip.
    addTrade(1, 10, {shot}).tagIds = {987654, tagId};
    store->storeTrade(trades.last());
    addTrade(2, 10, {shot});
    paint();
    EXPECT_EQ(gallery->tagIdsPresent, (QList<int32_t>{987654, tagId}));
    QList<const GalleryChip*> tagChips;
    for (const GalleryChip& c : gallery->chips) {
        if (c.kind == GalleryChipKind::Tag)
            tagChips.append(&c);
    }
    ASSERT_EQ(tagChips.size(), 1) << "an id that names no tag gets no chip";
    EXPECT_EQ(tagChips.at(0)->value, tagId);
    press(tagChips.at(0)->rect.center());
    EXPECT_EQ(gallery->selectedTagIds, QList<int32_t>{tagId});
    paint();
    // Trade 2 carries no tag and disappears. Trade 1 stays because one matching tag is enough,
    // although its other id was not picked.
    EXPECT_EQ(tileTradeIds(*gallery), QList<int64_t>{1});
    EXPECT_EQ(gallery->tagIdsPresent.size(), 2) << "the choices follow the range alone";

    // Hovering a tile marks it and shows the pointing hand.
    const QPointF at = gallery->tileRect(0).center();
    // A move with no button held counts as a hover and not as a drag.
    QMouseEvent move(QEvent::MouseMove, at, gallery->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(gallery.get(), &move);
    EXPECT_EQ(gallery->hoveredTile, 0);
    EXPECT_EQ(gallery->cursor().shape(), Qt::PointingHandCursor);
    // Removes the tag made above, and the flush sees to it that the deletion is written before the
    // test ends.
    store->deleteTag(tagId);
    store->flushWrites();
}

TEST_F(TradeGalleryWindowTest, TheThumbnailCacheKeepsTheNewest240)
{
    QStringList paths;
    for (int i = 0; i < 250; ++i) {
        paths.append(writeCapture(QStringLiteral("t%1.png").arg(i, 3, 10, QLatin1Char('0')), Qt::green, QSize(4, 4)));
        // Closes are a second apart, so the 250 trades have a definite order.
        addTrade(1 + i, 10, {paths.last()}, QDateTime::currentMSecsSinceEpoch() - 1000 * (i + 1));
    }
    // Five columns put 250 tiles in 50 rows, and a window 7688 px high has room for all of them.
    // One paint then asks for every thumbnail, which the pending count confirms.
    gallery->resize(1018, 52 * 144 + 200);
    paint();
    ASSERT_EQ(gallery->thumbsPending.size(), 250);
    waitForThumbnails();
    EXPECT_EQ(gallery->thumbOrder.size(), 240);
    EXPECT_EQ(gallery->thumbCache.size(), 240);
    // The first entry in the order list is the oldest one kept and must still have its picture;
    // the list and the cache have to be trimmed together.
    const QString oldest = gallery->thumbOrder.first();
    EXPECT_TRUE(gallery->thumbCache.contains(oldest));
    int evicted = 0;
    for (const QString& path : paths)
        evicted += gallery->thumbCache.contains(path) ? 0 : 1;
    // 250 decoded less 240 kept leaves 10 dropped.
    EXPECT_EQ(evicted, 10);
}

TEST_F(TradeGalleryWindowTest, WheelKeysAndTheScrollBarMoveThroughTheGrid)
{
    const QString shot = writeCapture(QStringLiteral("shot.png"), Qt::green);
    for (int i = 1; i <= 60; ++i)
        addTrade(i, 10, {shot});
    // Taken before any scrolling, since the scroll bar pixels at the end of the test are read from
    // this picture with the thumb at the top.
    const QImage picture = paint();
    // The furthest scroll position, at which the last row meets the bottom of the view.
    const int maxScroll = gallery->contentHeight() - gallery->viewport().height();
    ASSERT_GT(maxScroll, 1000);

    wheel(-480);
    // A delta of -480 is four ordinary wheel notches and still moves a single step of 216 px.
    EXPECT_EQ(gallery->scrollY, 216) << "one step per event, whatever its size";
    wheel(-120);
    EXPECT_EQ(gallery->scrollY, 432);
    wheel(120);
    EXPECT_EQ(gallery->scrollY, 216);
    QTest::keyClick(gallery.get(), Qt::Key_End);
    EXPECT_EQ(gallery->scrollY, maxScroll);
    QTest::keyClick(gallery.get(), Qt::Key_Down);
    // Already at the end, so one more step down must not go past the limit.
    EXPECT_EQ(gallery->scrollY, maxScroll);
    QTest::keyClick(gallery.get(), Qt::Key_Home);
    EXPECT_EQ(gallery->scrollY, 0);

    // The thumb at the top of the track: at least 18 px of border colour, then the track.
    const QRect view = gallery->viewport();
    // Three pixels in from the right edge, inside the scroll bar's track.
    const int x = gallery->width() - 3;
    EXPECT_EQ(picture.pixelColor(x, view.top() + 17).rgb(), uiPalette().border.rgb());
    EXPECT_EQ(picture.pixelColor(x, view.bottom() - 1).rgb(), uiPalette().raisedBackground.rgb());
}

TEST_F(TradeGalleryWindowTest, ThumbnailsAreDecodedOffThePaintAndScaledToTheWell)
{
    const QString wide = writeCapture(QStringLiteral("wide.png"), QColor(0, 200, 0), QSize(800, 200));
    const QString oversized = writeCapture(QStringLiteral("huge.png"), Qt::blue, QSize(4, 4));
    // The file stays a valid small PNG with padding after it, so only its size on disk can turn it
    // down.
    ASSERT_TRUE(QFile::resize(oversized, kBlackBoxCaptureMaxBytes + 1));
    const QString text = TradeStore::blackboxDir() + QStringLiteral("/notes.png");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image");
    }
    addTrade(1, 10, {wide, oversized, text});

    const QImage first = paint();
    ASSERT_EQ(gallery->tiles.size(), 3);
    // Read straight after the paint and before any wait, so nothing can have reached the cache
    // yet.
    EXPECT_TRUE(gallery->decodingThumbnails()) << "the paint hands the decoding to the pool";
    EXPECT_TRUE(gallery->thumbCache.isEmpty());
    // The tile's well begins 7 px below its top; this point lies in its middle, where the wide
    // picture must appear later.
    const QPoint wellCentre = gallery->tileRect(0).topLeft() + QPoint(98, 7 + 52);
    EXPECT_EQ(first.pixelColor(wellCentre).rgb(), uiPalette().insetBackground.rgb()) << "an empty well while it loads";

    waitForThumbnails();
    ASSERT_TRUE(gallery->thumbCache.contains(wide));
    // 800 by 200 scaled to a width of 192 gives a height of 48, so the proportions are kept.
    EXPECT_EQ(gallery->thumbCache.value(wide).size(), QSize(192, 48));
    EXPECT_TRUE(gallery->thumbCache.value(oversized).isNull()) << "over the black box's size limit";
    EXPECT_TRUE(gallery->thumbCache.value(text).isNull());
    // Files that fail are entered as well, with a null picture, so all three paths count here.
    EXPECT_EQ(gallery->thumbOrder.size(), 3);
    const QImage loaded = paint();
    EXPECT_EQ(loaded.pixelColor(wellCentre).rgb(), QColor(0, 200, 0).rgb());
    // "will not decode" writes faint text into the third tile's well.
    const QRect well = gallery->tileRect(2).adjusted(1, 7, -1, -(138 - 111));
    // Any pixel that is not the well's background proves that something was written, and the
    // search ends at the first one found.
    bool lettered = false;
    for (int y = well.top(); y <= well.bottom() && !lettered; ++y) {
        for (int x = well.left(); x <= well.right() && !lettered; ++x)
            lettered = loaded.pixelColor(x, y).rgb() != uiPalette().insetBackground.rgb();
    }
    EXPECT_TRUE(lettered);
}

TEST_F(TradeGalleryWindowTest, TheEmptyStateAndTheFooterFollowTheFilters)
{
    // With no trades at all the gallery shows its start text. Choosing WINS then must change the
    // wording, although the list of tiles is empty both times.
    const QImage start = paint();
    ASSERT_TRUE(gallery->tiles.isEmpty());
    gallery->resultIndex = 1;
    gallery->dirty = true;
    const QImage filtered = paint();
    const QRect view = gallery->viewport();
    EXPECT_NE(start.copy(view), filtered.copy(view)) << "the start text differs from the filtered one";
    // Only gives the size and format. Its pixels are undefined until the copy below is filled, and
    // the comparison needs both pictures in one format.
    const QImage blank(view.size(), filtered.format());
    QImage background = blank;
    background.fill(uiPalette().appBackground);
    EXPECT_NE(filtered.copy(view), background) << "the empty-state text is painted";

    // The footer loses its "SIM excluded" with trade-mode labels hidden.
    const QRect footer(0, gallery->height() - 15, gallery->width(), 15);
    setHideTradeModeLabels(true);
    gallery->update();
    const QImage hidden = paint();
    EXPECT_NE(filtered.copy(footer), hidden.copy(footer));
}

// The footer's notes are joined at run time, one with a count; each reads in the language
// shown, and so do the legend's words. A painter splits a line into runs of one script, so
// the runs are read joined.
TEST_F(TradeGalleryWindowTest, TheFooterReadsInTheLanguageShown)
{
    // The language applies to the whole program, so it is restored by a guard that also runs when
    // an ASSERT leaves the test early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // One capture exists and one does not, which makes the count in the footer's note exactly 1.
    addTrade(1, 50, {writeCapture(QStringLiteral("a.png"), Qt::green), TradeStore::blackboxDir() + QStringLiteral("/gone.png")});
    // Wide enough to give the joined notes room on the single footer line.
    gallery->resize(1600, 600);
    const struct {
        const char* language;
        std::array<const char*, 4> texts;
    } cases[] = {
        {"de",
         {"Kachel anklicken für die ganze Aufnahme", "SIM ausgenommen", "1 Aufnahme verzeichnet, aber nicht auf der Platte",
          "VERLUST"}},
        {"ja", {"タイルをクリックするとキャプチャ全体を表示", "を除外", "記録済みのキャプチャ 1 件がディスクにありません", "負け"}},
        {"ar", {"انقر على مربع لرؤية اللقطة كاملة", "مستبعد", "لقطة مسجّلة لكنها غير موجودة على القرص", "خسارة"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // The rows share one gallery, so each one asks for a rebuild after the language has
        // changed.
        gallery->dirty = true;
        const QString painted = paintedTexts(*gallery).join(QString());
        ASSERT_EQ(gallery->missingCount, 1);
        for (const char* text : c.texts)
            EXPECT_TRUE(painted.contains(QString::fromUtf8(text))) << text << "\n" << painted.toStdString();
    }
}

TEST_F(TradeGalleryWindowTest, HiddenTradeModeLabelsPaintTheBarFaint)
{
    addTrade(1, 100, {writeCapture(QStringLiteral("a.png"), Qt::green)});
    const QImage shown = paint();
    const QRect tile = gallery->tileRect(0);
    // Three pixels below the tile's top is above the well, which starts at 7, so this point falls
    // on the coloured bar.
    const QPoint inBar = tile.topLeft() + QPoint(98 + 20, 3);
    EXPECT_EQ(shown.pixelColor(inBar).rgb(), uiPalette().positive.rgb());
    setHideTradeModeLabels(true);
    const QImage hidden = paint();
    // The trade and its net are unchanged, so only the setting can have turned the bar from the
    // winning colour to the faint one.
    EXPECT_EQ(hidden.pixelColor(inBar).rgb(), uiPalette().textDim.rgb());
}

TEST_F(TradeGalleryWindowTest, AClickedTileOpensTheLightboxAtItsCapture)
{
    const QString a = writeCapture(QStringLiteral("a.png"), Qt::green);
    const QString b = writeCapture(QStringLiteral("b.png"), Qt::green);
    JournalTrade& trade = addTrade(1, 12.5, {a, b});
    // The R value is set on the test's copy and stored again, so that the caption has one to show.
    trade.rMultiple = 1.25;
    store->storeTrade(trade);
    paint();
    press(gallery->tileRect(1).center());
    // The lightbox is found as a child of the gallery, which ties its lifetime to that window.
    auto* lightbox = gallery->findChild<CaptureLightbox*>();
    ASSERT_NE(lightbox, nullptr);
    // It gets both captures of the trade but starts at index 1, the tile that was clicked. The
    // caption numbers captures from 1, hence 2/2.
    EXPECT_EQ(lightbox->current, 1);
    ASSERT_EQ(lightbox->entries.size(), 2);
    EXPECT_EQ(lightbox->entries.at(1).first, b);
    EXPECT_TRUE(lightbox->entries.at(1).second.endsWith(QStringLiteral(" · ES · LONG 1 · +$12.50 · +1.25R · 2/2")))
        << lightbox->entries.at(1).second.toStdString();
    EXPECT_TRUE(lightbox->isModal());
    EXPECT_GE(lightbox->width(), 640);
    lightbox->close();
}

class CaptureLightboxTest : public testing_support::JournalViewsTest {};

TEST_F(CaptureLightboxTest, ArrowsWrapThroughTheCapturesAndEachIsReadOffThePaint)
{
    const QString a = writeCapture(QStringLiteral("a.png"), QColor(0, 200, 0));
    const QString b = writeCapture(QStringLiteral("b.png"), Qt::blue);
    const QString outside = writeCapture(QStringLiteral("c.png"), Qt::red, QSize(20, 20), temp_.path());
    // Built without a parent and never shown. Reading the first file starts in the constructor, so
    // isLoading() is already true on the next lines.
    CaptureLightbox lightbox(nullptr, {{a, QStringLiteral("first")}, {b, QStringLiteral("second")},
                                       {outside, QStringLiteral("third")}},
                             0);
    lightbox.resize(640, 420);
    EXPECT_TRUE(lightbox.isLoading());
    EXPECT_TRUE(lightbox.image.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lightbox.isLoading(); }, 10000));
    // The picture is kept at its full size and not cut down to the window, unlike the gallery's
    // thumbnails.
    EXPECT_EQ(lightbox.image.size(), QSize(400, 100));
    QImage picture(lightbox.size(), QImage::Format_ARGB32);
    lightbox.render(&picture);
    EXPECT_EQ(picture.pixelColor(320, 200).rgb(), QColor(0, 200, 0).rgb());

    QTest::keyClick(&lightbox, Qt::Key_Left);
    EXPECT_EQ(lightbox.current, 2) << "Left on the first shows the last";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lightbox.isLoading(); }, 10000));
    // The load has ended here, so a null picture means a refusal and not a read that is still
    // running.
    EXPECT_TRUE(lightbox.image.isNull()) << "a file outside the black-box folder is never read";
    QTest::keyClick(&lightbox, Qt::Key_Right);
    EXPECT_EQ(lightbox.current, 0);

    // A start index of 5 with a single entry has to come back into range, and Right then wraps
    // from 0 to 0.
    CaptureLightbox single(nullptr, {{a, QStringLiteral("only")}}, 5);
    EXPECT_EQ(single.current, 0);
    QTest::keyClick(&single, Qt::Key_Right);
    EXPECT_EQ(single.current, 0);
}

// Attach runs against real rows: the store writes the capture list through.
class GalleryAttachTest : public TradeGalleryWindowTest {
protected:
    void SetUp() override
    {
        TradeGalleryWindowTest::SetUp();
        // A random symbol lets storedTrade pick out its own round trip among whatever else the
        // book holds.
        symbol = QStringLiteral("A") + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
        // The three callbacks take the place of the dialogs. They record each message and the
        // labels offered, and answer with pickedFile and chooseIndex, so a test steers an attach
        // by setting those two first.
        gallery->tellUser = [this](QWidget*, const QString& title, const QString& text) {
            told.append(title + QLatin1Char('|') + text);
        };
        gallery->pickCaptureFile = [this](QWidget*) { return pickedFile; };
        gallery->pickTradeLabel = [this](QWidget*, const QStringList& labels, bool* ok) {
            offered = labels;
            *ok = chooseIndex >= 0;
            // A negative index plays a cancelled choice. An index past the end reports ok with an
            // empty label, so chooseIndex has to match the number of labels offered.
            return chooseIndex >= 0 && chooseIndex < labels.size() ? labels.at(chooseIndex) : QString();
        };
    }
    int64_t storedTrade(double exitPrice, int64_t closeMs)
    {
        // Buys one at 100 and sells it half a second later, so an exit price above 100 makes a
        // winner and one below it a loser.
        EXPECT_TRUE(store->recordFill(symbol, QStringLiteral("BUY"), 1, 100.0, 0.0, QString(), 0.0,
                                      QStringLiteral("MANUAL"), closeMs - 500, QString(), QString(), 1, QString()));
        EXPECT_TRUE(store->recordFill(symbol, QStringLiteral("SELL"), 1, exitPrice, 0.0, QString(), 0.0,
                                      QStringLiteral("MANUAL"), closeMs, QString(), QString(), 1, QString()));
        // In the book once it is stored.
        store->flushWrites();
        // The store assigns the id itself, so the trade is found again by its symbol and close
        // time. The 0 returned on failure comes with a recorded test failure.
        for (const JournalTrade& trade : store->closedTrades()) {
            if (trade.symbol == symbol && trade.closeMs == closeMs)
                return trade.id;
        }
        ADD_FAILURE() << "the round trip was not booked";
        return 0;
    }
    void attachAndWait()
    {
        // The starting counts are taken before the attach, because its result may come later from
        // another thread. Either a new message or a changed tile count ends the wait. An attach
        // that is cancelled produces neither and would run into the time limit, so those cases
        // call attachCapture() directly.
        const int toldBefore = int(told.size());
        const auto tilesBefore = gallery->tiles.size();
        gallery->attachCapture();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return told.size() > toldBefore || gallery->tiles.size() != tilesBefore; }, 10000));
    }

    QString symbol;
    QStringList told;
    QStringList offered;
    QString pickedFile;
    int chooseIndex = 0;
};

TEST_F(GalleryAttachTest, AFiledImageShowsAsANewTileScrolledIntoView)
{
    const QString shot = writeCapture(QStringLiteral("shot.png"), Qt::green);
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // Twelve trades that closed within the last twelve seconds fill the list ahead of the stored
    // one, which closed an hour ago and so has index 12.
    for (int i = 1; i <= 12; ++i)
        addTrade(1000 + i, 10, {shot}, now - i * 1000);
    const int64_t id = storedTrade(101.0, now - 3600'000);
    paint();
    // Made outside the black-box folder, so the tile can only appear if the attach copies the file
    // in.
    pickedFile = writeCapture(QStringLiteral("mine.png"), Qt::blue, QSize(30, 30), temp_.path());
    chooseIndex = 12; // the stored trade closed last of all
    attachAndWait();
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
    const QString filed = TradeStore::blackboxDir() + QStringLiteral("/attach_%1_1.png").arg(id);
    // The stored trade had no capture and therefore no tile; the copy adds the thirteenth, last
    // because its trade closed first.
    ASSERT_EQ(gallery->tiles.size(), 13);
    EXPECT_EQ(gallery->tiles.last().path, filed);
    EXPECT_GT(gallery->scrollY, 0);
    EXPECT_TRUE(gallery->viewport().intersects(gallery->tileRect(12))) << "the new tile's row is in view";

    // The same image again: a second copy and the trade's tiles 1/2 and 2/2.
    attachAndWait();
    ASSERT_EQ(gallery->tiles.size(), 14);
    EXPECT_EQ(gallery->tiles.last().path, TradeStore::blackboxDir() + QStringLiteral("/attach_%1_2.png").arg(id));
    EXPECT_EQ(gallery->tiles.last().captureIndex, 2);
    EXPECT_EQ(gallery->tiles.last().captureCount, 2);
}

// Filing the copy is the writer's: the GUI thread runs no statement, the tile shows once the
// captures are on disk, and a refused write leaves no copy and the trade's captures as they were.
TEST_F(GalleryAttachTest, AFiledCaptureIsWrittenOnTheWriterAndARefusedOneLeavesNothing)
{
    // With the writer running, the store's writes leave this thread, which is what the statement
    // checks below rely on.
    TradeStoreTestHooks::setWriterRunning(*store, true);
    const int64_t id = storedTrade(101.0, QDateTime::currentMSecsSinceEpoch() - 3600'000);
    store->flushWrites();
    // Builds the tiles first, so that attachAndWait has a true count to compare with.
    paint();
    pickedFile = writeCapture(QStringLiteral("mine.png"), Qt::blue, QSize(30, 30), temp_.path());
    // Reads the column from the journal itself, so it shows what was written and not what the
    // store holds in memory.
    const auto onDisk = [id] {
        return testing_support::readJournalFile(QStringLiteral("SELECT screenshots FROM trades WHERE id = %1").arg(id))
            .toString();
    };
    const auto journal = [](const char* sql) {
        // Uses the journal's existing connection; the false stops Qt from opening it if it is
        // closed.
        QSqlQuery query(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false));
        return query.exec(QString::fromLatin1(sql));
    };
    const QString filed = TradeStore::blackboxDir() + QStringLiteral("/attach_%1_1.png").arg(id);

    // The trigger aborts every UPDATE of trades, which makes the store's write of the capture list
    // fail. It is created before the statement watch starts, because this call is itself a
    // statement on the GUI thread.
    ASSERT_TRUE(
        journal("CREATE TRIGGER refuse_capture BEFORE UPDATE ON trades BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    {
        // The inner scope ends the watch before the trigger is dropped, so that the DROP is not
        // part of it.
        testing_support::GuiThreadStatements gui;
        attachAndWait();
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    }
    ASSERT_TRUE(journal("DROP TRIGGER refuse_capture"));
    EXPECT_EQ(told.size(), 1) << "the refusal is told";
    // The file is copied before the row is written, so a refused write has to take the copy away
    // again.
    EXPECT_FALSE(QFile::exists(filed)) << "the copy goes with the refused write";
    // The trade in memory and the row on disk must agree that nothing was attached.
    EXPECT_TRUE(store->findTrade(id)->screenshots.isEmpty());
    EXPECT_TRUE(onDisk().isEmpty());

    // Cleared so that the second attempt, with the trigger gone, is judged by its own messages
    // alone.
    told.clear();
    testing_support::GuiThreadStatements gui;
    attachAndWait();
    // Checked before onDisk() issues its own SELECT.
    EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(onDisk(), filed) << "on disk before the tile shows";
    ASSERT_FALSE(gallery->tiles.isEmpty());
    EXPECT_EQ(gallery->tiles.last().path, filed);
}

TEST_F(GalleryAttachTest, EveryWayOutTellsTheUserOrStaysSilentAndFilesNothing)
{
    const QString notAnImage = temp_.filePath(QStringLiteral("notes.png"));
    {
        QFile file(notAnImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plain text");
    }
    // Kept out of the black-box folder, so the closing check that this folder holds no files stays
    // meaningful.
    const QString image = writeCapture(QStringLiteral("ok.png"), Qt::blue, QSize(8, 8), temp_.path());
    const QString noTrades = QStringLiteral(
        "Attach Capture|No closed trades in this filter to attach to. Widen the range or clear the filters and try again.");
    const QString notFiled = QStringLiteral("Attach Capture|That image could not be filed. It has to be a readable "
                                            "image file, and the journal folder has to be writable.");

    gallery->attachCapture();
    // With nothing to attach to, the message is there as soon as the call returns, so no wait is
    // needed.
    EXPECT_EQ(told, QStringList{noTrades});

    storedTrade(99.0, QDateTime::currentMSecsSinceEpoch() - 5000); // a loser
    told.clear();
    // No paint follows the change, so attachCapture() has to apply the current filter by itself.
    gallery->resultIndex = 1;
    gallery->attachCapture();
    EXPECT_EQ(told, QStringList{noTrades}) << "WINS offers no losing trade";

    gallery->resultIndex = 0;
    told.clear();
    // An empty path is how a cancelled file dialog is reported.
    pickedFile.clear();
    gallery->attachCapture();
    EXPECT_TRUE(told.isEmpty()) << "a cancelled file dialog says nothing";
    pickedFile = image;
    chooseIndex = -1;
    gallery->attachCapture();
    EXPECT_TRUE(told.isEmpty()) << "a cancelled choice says nothing";

    chooseIndex = 0;
    pickedFile = notAnImage;
    // This way out comes after both choices were accepted, so the refusal is awaited and not read
    // at once.
    attachAndWait();
    EXPECT_EQ(told, QStringList{notFiled});
    EXPECT_TRUE(QDir(TradeStore::blackboxDir()).entryList(QDir::Files).isEmpty()) << "nothing was copied";
}

TEST_F(GalleryAttachTest, TheChoicesAreTheNewestClosedTradesWithRepeatsTold)
{
    const int64_t close = QDateTime::currentMSecsSinceEpoch() - 10'000;
    // Two trades that differ only in id give the same label. The second one listed gets its id
    // appended, since the choice comes back as text and could not be told apart otherwise. Either
    // twin may be listed first.
    JournalTrade twin = closedTradeFixture(5000, 10, close);
    store->storeTrade(twin);
    twin.id = 5001;
    store->storeTrade(twin);
    for (int i = 0; i < 250; ++i)
        store->storeTrade(closedTradeFixture(6000 + i, 5, close - 60'000 * (i + 1)));
    // Closes after all the others, so it would head the list if trades on the Sim account were
    // offered.
    JournalTrade sim = closedTradeFixture(7000, 10, close + 1000);
    sim.account = QStringLiteral("Sim");
    store->storeTrade(sim);
    // The path is not empty, so the file choice counts as made; the index of -1 then cancels the
    // list. Nothing is filed, and only the labels offered are looked at.
    chooseIndex = -1;
    pickedFile = QStringLiteral("/any.png");

    gallery->attachCapture();
    // The list stops at 200 although 252 trades qualify.
    ASSERT_EQ(offered.size(), 200);
    const QString first = offered.at(0);
    EXPECT_TRUE(first.endsWith(QStringLiteral("  ES  LONG 1  +$10.00"))) << first.toStdString();
    EXPECT_TRUE(offered.at(1) == first + QStringLiteral("  ·5000") || offered.at(1) == first + QStringLiteral("  ·5001"))
        << offered.at(1).toStdString();
    // The label opens with the close time, and its date and time format is 19 characters long.
    EXPECT_EQ(offered.at(1).left(19),
              QDateTime::fromMSecsSinceEpoch(close).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The twins take two of the 200 places, so the last label belongs to the 198th of the older
    // trades, which closed 198 minutes before the twins.
    EXPECT_EQ(offered.last().left(19), QDateTime::fromMSecsSinceEpoch(close - 60'000 * 198)
                                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace
} // namespace veltrane
