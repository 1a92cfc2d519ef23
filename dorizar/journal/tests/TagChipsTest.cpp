/*
 * Checks tag chips, the tag wall, the star rater and the view tabs by drawing them into images and
 * sending them mouse presses. The width from tagChipWidth ties the chip cases together: a drawn
 * chip must match it, and the delegate's pixel positions are worked out from it. Chip fills are
 * read one pixel inside the chip and compared with the palette. The fixture's cases use the tags
 * the shared store already holds; the grouped wall needs a tag list of its own and deletes every
 * tag first, so it runs in a child process with its own home directory.
 */
#include "journal/JournalBlotterModel.h"
#include "journal/StarRater.h"
#include "journal/TagChipDelegate.h"
#include "journal/TagChipWall.h"
#include "journal/TagPalette.h"
#include "journal/ViewTabButton.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "ChildTestProcess.h"
#include "JournalViewsTestSupport.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

namespace veltrane {
namespace {

using testing_support::ChildEnv;
using testing_support::expectPassesInChild;

class TagChipsTest : public testing_support::JournalViewsTest {
protected:
    // sendEvent delivers before it returns, so signals and ratings can be checked on the next
    // line.
    static void press(QWidget& widget, QPointF at)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    }
    // Exact match on red, green and blue, alpha ignored: one fully covered pixel is enough, while
    // blended edge pixels do not count. QRect's right and bottom are its last pixels, hence the
    // inclusive loops.
    static bool hasColour(const QImage& image, const QRect& area, const QColor& colour)
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y).rgb() == colour.rgb())
                    return true;
        return false;
    }
};

TEST_F(TagChipsTest, AColourIndexOutsideThePaletteIsSlate)
{
    // The palette runs from 0 to 11, so 12 and -1 lie just outside at either end; 3 is Slate
    // itself, and all three must give the same pixel.
    for (int index : {12, -1, 3}) {
        QImage image(120, 20, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        JournalTag tag;
        tag.name = QStringLiteral("FOMO");
        tag.colorIndex = index;
        const int width = drawTagChip(painter, 2, 2, 16, tag, true, QFont());
        painter.end();
        EXPECT_EQ(width, tagChipWidth(tag.name, QFont()));
        EXPECT_EQ(image.pixelColor(3, 3), QColor(0x94, 0xa3, 0xb8)) << index;
    }
    EXPECT_EQ(TagPalette::name(0), QStringLiteral("Green"));
    EXPECT_EQ(TagPalette::name(11), QStringLiteral("Pink"));
    EXPECT_EQ(TagPalette::color(6), QColor(0xec, 0x48, 0x99));
}

// The journal seeds its tags in English: a seeded tag's chip reads in the language shown and
// is measured as it reads; a tag the trader named stays as typed.
TEST_F(TagChipsTest, ASeededTagReadsInTheLanguageShownAndATradersOwnAsTyped)
{
    // The language holds for the whole process, so without the guard later cases would run in this
    // one's last language.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* seeded;
        const char* shown;
    } cases[] = {{"en", "Chased", "Chased"},
                 {"de", "Chased", "Hinterhergelaufen"},
                 {"ja", "Early Entry", "早すぎる仕掛け"},
                 {"ar", "Late Exit", "خروج متأخر"},
                 {"zh", "Revenge Trade", "报复性交易"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // Made after the switch: a language sets the application font's shaping.
        QFont chipFont;
        chipFont.setPointSize(8);
        const QString shown = QString::fromUtf8(c.shown);
        EXPECT_EQ(tagShownName(QString::fromUtf8(c.seeded)), shown);
        // The seeded English name goes in, yet the width is that of the shown text: its advance at
        // 8 points plus 10 px, although the font passed in is the default one.
        EXPECT_EQ(tagChipWidth(QString::fromUtf8(c.seeded), QFont()), QFontMetrics(chipFont).horizontalAdvance(shown) + 10);
        EXPECT_EQ(tagShownName(QStringLiteral("ORB fade 9:45")), QStringLiteral("ORB fade 9:45"));
    }
}

TEST_F(TagChipsTest, AnUnfilledChipIsTheTagColourOnTheRaisedSurface)
{
    QImage image(120, 20, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    JournalTag tag;
    tag.name = QStringLiteral("A+ SETUP");
    tag.colorIndex = 0;
    const int width = drawTagChip(painter, 0, 0, 18, tag, false, QFont());
    painter.end();
    EXPECT_EQ(image.pixelColor(1, 1), uiPalette().raisedBackground);
    EXPECT_TRUE(hasColour(image, QRect(0, 0, width, 18), QColor(0x22, 0xc5, 0x5e))) << "the name in the tag colour";
    EXPECT_EQ(image.pixelColor(width + 1, 1), QColor(Qt::black)) << "nothing past the chip";
}

TEST_F(TagChipsTest, TheDelegateSkipsDeletedTagsAndEndsWithAnEllipsisWhenFull)
{
    const QList<JournalTag>& tags = store->tags();
    ASSERT_GE(tags.size(), 6) << "the seeded tags";
    QStandardItemModel model(1, 1);
    // 999'999 stands for a tag that was deleted while the row still lists it.
    model.setData(model.index(0, 0), QVariant::fromValue(QList<int>{tags[0].id, 999'999, tags[1].id}), TagIdsRole);
    TagChipDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 400, 22);
    option.font = QFont();
    QImage image(400, 22, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    const int first = tagChipWidth(tags[0].name, option.font);
    EXPECT_EQ(image.pixelColor(5, 3), TagPalette::color(tags[0].colorIndex));
    // The first chip starts at x 4 and the gap is 3 px: with a 60 px chip the second starts at 67
    // and is read at 68.
    EXPECT_EQ(image.pixelColor(4 + first + 3 + 1, 3), TagPalette::color(tags[1].colorIndex))
        << "the second chip follows the first without a gap for the deleted tag";

    QList<int> many;
    for (const JournalTag& tag : tags)
        many.append(tag.id);
    model.setData(model.index(0, 0), QVariant::fromValue(many), TagIdsRole);
    // After the first chip x is 4 + width + 3, within 8 px of the cell's right edge.
    option.rect = QRect(0, 0, first + 12, 22);
    QImage full(option.rect.size(), QImage::Format_ARGB32);
    full.fill(Qt::black);
    {
        QPainter painter(&full);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    EXPECT_EQ(full.pixelColor(5, 3), TagPalette::color(tags[0].colorIndex));
    // The first chip's gap ends at first + 7, which leaves 5 columns in the cell; on black, any
    // other colour there is ink.
    int ellipsisInk = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = first + 7; x < first + 12; ++x)
            ellipsisInk += full.pixelColor(x, y) != QColor(Qt::black);
    EXPECT_GT(ellipsisInk, 0) << "an ellipsis after the chips that fit";
    EXPECT_NE(full.pixelColor(first + 8, 3), TagPalette::color(tags[1].colorIndex)) << "no second chip";
}

TEST_F(TagChipsTest, PressingAChipAnnouncesItWithoutFillingIt)
{
    TagChipWall wall(false);
    wall.resize(500, 40);
    // A widget that is not shown gets no resize event yet, so the layout is run by hand.
    wall.relayout();
    ASSERT_FALSE(wall.chips.isEmpty());
    const TagChipSlot slot = wall.chips.first();
    QSignalSpy toggled(&wall, &TagChipWall::tagToggled);
    press(wall, slot.rect.center());
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled.first().first().toInt(), slot.tagId);
    // The wall only reports the press; a chip fills once its owner calls setActiveTags.
    EXPECT_TRUE(wall.activeTagIds.isEmpty());
    press(wall, QPointF(wall.width() - 2, wall.height() - 2));
    EXPECT_EQ(toggled.count(), 1) << "a press outside every chip";

    // Relies on the wall keeping the store's order: the first chip is the first tag.
    const JournalTag& tag = store->tags().first();
    const QImage before = render(wall);
    EXPECT_EQ(before.pixelColor(slot.rect.x() + 1, slot.rect.y() + 1), uiPalette().raisedBackground);
    wall.setActiveTags({tag.id});
    const QImage after = render(wall);
    EXPECT_EQ(after.pixelColor(slot.rect.x() + 1, slot.rect.y() + 1), TagPalette::color(tag.colorIndex));
}

TEST_F(TagChipsTest, ANarrowWallLaysOutAsSixtyPixelsAndNeverLoops)
{
    TagChipWall wall(false);
    wall.resize(10, 24);
    wall.relayout();
    ASSERT_EQ(wall.chips.size(), store->tags().size());
    int y = 0;
    for (const TagChipSlot& slot : wall.chips) {
        // Sixty pixels less 8 leave 52 for a chip; a wider one fits no row, and must be placed at
        // the left margin rather than wrapped again and again.
        if (slot.rect.width() > 52) {
            EXPECT_EQ(slot.rect.x(), 4) << "a chip wider than the row stays alone";
        }
        EXPECT_GE(slot.rect.y(), y);
        y = slot.rect.y();
    }
    EXPECT_EQ(wall.minimumHeight(), wall.chips.last().rect.y() + 20);
    EXPECT_EQ(wall.maximumHeight(), wall.minimumHeight());
}

// The walls' layout over a tag list of the test's own, in a journal of its own.
constexpr const char* kTagWallChildVar = "VELTRANE_TAG_WALL_CHILD";

TEST(TagChipWallLayoutTest, GroupedCaptionsAndAnEmptyWallOnTheirOwnTags)
{
    testing_support::journalApp();
    // The child empties its journal of tags, so that must not be the journal the other cases
    // share.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/journal-tag-wall-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    expectPassesInChild("TagChipWallChild.GroupedAndEmpty",
                        ChildEnv{{QStringLiteral("HOME"), home.path()}, {QString::fromLatin1(kTagWallChildVar), QStringLiteral("1")}});
    testing_support::expectStartsEveryChild("TagChipWallChild", {"GroupedAndEmpty"});
}

TEST(TagChipWallChild, GroupedAndEmpty)
{
    // Without the variable this is an ordinary run, whose journal must keep its tags.
    if (!qEnvironmentVariableIsSet(kTagWallChildVar))
        GTEST_SKIP() << "runs only as a child of TagChipWallLayoutTest";
    testing_support::startJournalChild();
    ASSERT_TRUE(JournalDb::instance().open());
    TradeStore& store = TradeStore::instance();
    while (!store.tags().isEmpty()) {
        store.deleteTag(store.tags().first().id);
        // The delete lands only when the writer has run; without the flush the loop would meet the
        // same tag again.
        store.flushWrites();
    }

    TagChipWall empty(true);
    empty.resize(300, 24);
    empty.relayout();
    EXPECT_EQ(empty.minimumHeight(), 24);
    const QImage emptyShot = [&] {
        QImage image(empty.size(), QImage::Format_ARGB32);
        empty.render(&image);
        return image;
    }();
    // Row 12 is the middle of the 24 px wall. One pixel of the exact dim colour proves the notice
    // without fixing its text.
    bool dimInk = false;
    for (int x = 0; x < emptyShot.width() && !dimInk; ++x)
        dimInk = emptyShot.pixelColor(x, 12) == uiPalette().textDim;
    EXPECT_TRUE(dimInk) << "the no-tags notice across the middle";

    ASSERT_GT(store.createTag(QStringLiteral("ORB"), 0, 4, 1), 0);
    ASSERT_GT(store.createTag(QStringLiteral("CHASE"), 1, 1, -1), 0);
    ASSERT_GT(store.createTag(QStringLiteral("FADE"), 1, 7, -1), 0);
    TagChipWall wall(true);
    wall.resize(600, 24);
    wall.relayout();
    // Four kinds exist, but only the two that have tags get a caption.
    ASSERT_EQ(wall.groupCaptions.size(), 2);
    EXPECT_EQ(wall.groupCaptions[0].text, QStringLiteral("SETUPS"));
    // From the top: caption at 4, its chips 12 px lower at 16, the next caption 20 px below those
    // at 36, its chips at 48, and the end at 48 + 20 = 68.
    EXPECT_EQ(wall.groupCaptions[0].rect.y(), 4);
    EXPECT_EQ(wall.groupCaptions[1].text, QStringLiteral("MISTAKES"));
    EXPECT_EQ(wall.groupCaptions[1].rect.y(), 36);
    ASSERT_EQ(wall.chips.size(), 3);
    EXPECT_EQ(wall.chips[0].rect.y(), 16);
    EXPECT_EQ(wall.chips[1].rect.y(), 48);
    EXPECT_EQ(wall.chips[2].rect.y(), 48);
    EXPECT_EQ(wall.minimumHeight(), 68);
    wall.resize(600, 68);
    QImage shot(wall.size(), QImage::Format_ARGB32);
    wall.render(&shot);
    EXPECT_EQ(shot.pixelColor(wall.chips[1].rect.x() + 1, 49), uiPalette().raisedBackground);
    EXPECT_EQ(shot.pixelColor(wall.chips[0].rect.right() + 2, 17), uiPalette().appBackground);
    shutdownLogging();
}

struct StarPress {
    const char* name;
    int rating;
    double x;
    int expected;
    bool emits;
};

TEST_F(TagChipsTest, AStarPressSetsClearsOrKeepsTheRating)
{
    // Stars are 18 px wide: x 20 lies in the second (18 to 35) and x 40 in the third (36 to 53).
    // The last 4 px of the 58 and anything left of 0 go to the nearest star. A press on the star
    // that equals the rating gives 0.
    const StarPress cases[] = {{"third star from two", 2, 40, 3, true},
                               {"current rating clears", 3, 40, 0, true},
                               {"last pixel is the third star", 0, 57, 3, true},
                               {"negative x is the first star", 0, -5, 1, true},
                               {"first star again clears", 1, 2, 0, true},
                               {"second star", 0, 20, 2, true}};
    for (const StarPress& c : cases) {
        StarRater rater;
        rater.setRating(c.rating);
        QSignalSpy changed(&rater, &StarRater::ratingChanged);
        press(rater, QPointF(c.x, 9));
        EXPECT_EQ(rater.rating, c.expected) << c.name;
        ASSERT_EQ(changed.count(), c.emits ? 1 : 0) << c.name;
        if (c.emits) {
            EXPECT_EQ(changed.first().first().toInt(), c.expected) << c.name;
        }
    }
}

TEST_F(TagChipsTest, SetRatingClampsAndEmitsNothingAndTheStarsPaintInTheAccent)
{
    StarRater rater;
    EXPECT_EQ(rater.size(), QSize(58, 18));
    QSignalSpy changed(&rater, &StarRater::ratingChanged);
    // Only presses signal: setting the rating from code must not look like an edit by the trader.
    rater.setRating(7);
    EXPECT_EQ(rater.rating, 3);
    rater.setRating(-1);
    EXPECT_EQ(rater.rating, 0);
    EXPECT_EQ(changed.count(), 0);

    rater.setRating(1);
    QImage shot(rater.size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    // DrawChildren alone leaves out the window background, so the black stays and every other
    // colour is star ink.
    rater.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    auto accentInk = [&](int cell) {
        int count = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = cell * 18; x < cell * 18 + 18; ++x)
                count += shot.pixelColor(x, y) != QColor(Qt::black);
        return count;
    };
    EXPECT_GT(accentInk(0), accentInk(1)) << "a filled star holds more ink than a hollow one";
    EXPECT_GT(accentInk(1), 0);
    EXPECT_EQ(accentInk(1), accentInk(2));
}

TEST_F(TagChipsTest, AViewTabReservesTheWidthOfItsBolderText)
{
    for (const char* text : {"BLOTTER", "DAY", ""}) {
        // The minimum is the widened hint too.
        ViewTabButton tab(QString::fromLatin1(text));
        QPushButton plain(QString::fromLatin1(text));
        QFont heavy = tab.font();
        heavy.setWeight(QFont::DemiBold);
        // The tab reserves room for the demi-bold text plus 2 px: with 60 px normal and 64 px
        // demi-bold it is 6 px wider than a plain button. An empty text grows by 0 and gets no
        // extra, not even the 2 px.
        const int grow = QFontMetrics(heavy).horizontalAdvance(tab.text()) - QFontMetrics(tab.font()).horizontalAdvance(tab.text());
        const int extra = grow > 0 ? grow + 2 : 0;
        EXPECT_EQ(tab.sizeHint().width(), plain.sizeHint().width() + extra) << text;
        EXPECT_EQ(tab.sizeHint().height(), plain.sizeHint().height()) << text;
        EXPECT_EQ(tab.minimumSizeHint(), tab.sizeHint()) << text;
    }
}

} // namespace
} // namespace veltrane
